/*
 * Lays out plain widgets with FlowLayout and compares the rectangles they get with worked-out
 * tables. Most checks call setGeometry directly, so no window has to be shown and the area is
 * exact. heightForWidth is asked separately and has to agree with the placed lines in the
 * horizontal flow.
 */
#include "flowlayout.h"

#include <QSpacerItem>
#include <QtTest>

Q_DECLARE_METATYPE(QList<QRect>)

namespace {

// A widget that asks for 100 x 20 but may be made wider (single-column mode).
class Chip : public QWidget
{
public:
    using QWidget::QWidget;
    // Only a hint and no fixed size, so the layout is free to stretch the chip in single-column
    // mode.
    QSize sizeHint() const override { return QSize(100, 20); }
};

} // namespace

// Geometry tables of the flow layout: free, single-column and column modes
// at several widths, the vertical flow, and what the pass skips.
class TestFlowLayout : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data();
    void geometry();
    void emptyAndSkippedItems();
    void insertWidgetAndDirectionChange();
};

// In the first row the third chip would start at 212 and end past 300, so it wraps. Two lines then
// need 20 + 6 + 20 = 46.
void TestFlowLayout::geometry_data()
{
    QTest::addColumn<int>("columnWidth");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QList<QRect>>("expected");
    QTest::addColumn<int>("needed");  // heightForWidth of the horizontal flow; -1: not checked

    // Four 100 x 20 items, spacing 6 both ways.
    QTest::newRow("free, third item wraps") << 0 << false << QSize(300, 200) << 0
        << QList<QRect>{{0, 0, 100, 20}, {106, 0, 100, 20}, {0, 26, 100, 20}, {106, 26, 100, 20}} << 46;
    QTest::newRow("free, three fit") << 0 << false << QSize(318, 200) << 0
        << QList<QRect>{{0, 0, 100, 20}, {106, 0, 100, 20}, {212, 0, 100, 20}, {0, 26, 100, 20}} << 46;
    // Three chips and two gaps take 3 * 100 + 2 * 6 = 312, the whole width, and the third still
    // wraps.
    QTest::newRow("free, last pixel on the right edge wraps") << 0 << false << QSize(312, 200) << 0
        << QList<QRect>{{0, 0, 100, 20}, {106, 0, 100, 20}, {0, 26, 100, 20}, {106, 26, 100, 20}} << 46;
    // The first chip of a line stays there even if it is too wide, and keeps its 100. Four lines
    // need 4 * 20 + 3 * 6 = 98.
    QTest::newRow("free, too narrow: one per line") << 0 << false << QSize(50, 200) << 0
        << QList<QRect>{{0, 0, 100, 20}, {0, 26, 100, 20}, {0, 52, 100, 20}, {0, 78, 100, 20}} << 98;
    // The margins leave 310 of 330, less than the 312 three chips need. The height is 46 plus 10
    // above and below.
    QTest::newRow("free, with margins") << 0 << false << QSize(330, 200) << 10
        << QList<QRect>{{10, 10, 100, 20}, {116, 10, 100, 20}, {10, 36, 100, 20}, {116, 36, 100, 20}} << 66;
    QTest::newRow("columns, width 350: three per line") << 100 << false << QSize(350, 200) << 0
        << QList<QRect>{{0, 0, 100, 20}, {106, 0, 100, 20}, {212, 0, 100, 20}, {0, 26, 100, 20}} << 46;
    // Three columns of 100 would fit only without the gaps between them.
    QTest::newRow("columns, width 300 (exact multiple): two per line") << 100 << false << QSize(300, 200) << 0
        << QList<QRect>{{0, 0, 100, 20}, {106, 0, 100, 20}, {0, 26, 100, 20}, {106, 26, 100, 20}} << 46;
    // Four columns need 4 * 100 + 3 * 6 = 418, so all chips share one line.
    QTest::newRow("columns, width 420: four per line") << 100 << false << QSize(420, 200) << 0
        << QList<QRect>{{0, 0, 100, 20}, {106, 0, 100, 20}, {212, 0, 100, 20}, {318, 0, 100, 20}} << 20;
    // Two columns of 200 and a gap need 406, so one is left, and its chips take the whole 350.
    QTest::newRow("single column: full width") << 200 << false << QSize(350, 200) << 0
        << QList<QRect>{{0, 0, 350, 20}, {0, 26, 350, 20}, {0, 52, 350, 20}, {0, 78, 350, 20}} << 98;
    QTest::newRow("single column, narrower than the column") << 200 << false << QSize(150, 200) << 0
        << QList<QRect>{{0, 0, 150, 20}, {0, 26, 150, 20}, {0, 52, 150, 20}, {0, 78, 150, 20}} << 98;
    // Two chips end at 46; a third would end at 72, below the area's 50, so it starts the next
    // column at 100 + 6.
    QTest::newRow("vertical, two per column") << 0 << true << QSize(500, 50) << 0
        << QList<QRect>{{0, 0, 100, 20}, {0, 26, 100, 20}, {106, 0, 100, 20}, {106, 26, 100, 20}} << -1;
    QTest::newRow("vertical, tall area: one column") << 0 << true << QSize(500, 200) << 0
        << QList<QRect>{{0, 0, 100, 20}, {0, 26, 100, 20}, {0, 52, 100, 20}, {0, 78, 100, 20}} << -1;
}

void TestFlowLayout::geometry()
{
    QFETCH(int, columnWidth);
    QFETCH(bool, vertical);
    QFETCH(QSize, area);
    QFETCH(int, margin);
    QFETCH(QList<QRect>, expected);
    QFETCH(int, needed);

    QWidget container;
    auto *layout = new FlowLayout(&container, margin, 6, 6, columnWidth);
    if (vertical)
        layout->setDirections(Qt::Vertical);
    QList<QWidget *> items;
    // The number of expected rectangles decides how many chips are made.
    for (int i = 0; i < expected.size(); ++i) {
        items << new Chip(&container);
        layout->addWidget(items.last());
    }
    layout->setGeometry(QRect(QPoint(0, 0), area));
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(items.at(i)->geometry(), expected.at(i));
    // For the vertical flow the answer is 418 for both areas, whatever the column height used in
    // setGeometry.
    if (!vertical)
        QCOMPARE(layout->heightForWidth(area.width()), needed);
    else
        QCOMPARE(layout->heightForWidth(area.width()), 100 + 3 * 106);  // every item a column of its own
}

void TestFlowLayout::emptyAndSkippedItems()
{
    QWidget container;
    auto *layout = new FlowLayout(&container, 4, 6, 6);
    // With no items only the two margins of 4 remain. The minimum is one less each way, which is
    // what an invalid QSize of -1 x -1 gives with 8 added.
    QCOMPARE(layout->heightForWidth(200), 8);
    QCOMPARE(layout->minimumSize(), QSize(7, 7));

    // A spacer counts but is not placed; a zero-height item never wraps.
    layout->addItem(new QSpacerItem(500, 30));
    auto *flat = new QWidget(&container);
    flat->setFixedSize(300, 0);
    layout->addWidget(flat);
    auto *next = new QWidget(&container);
    next->setFixedSize(50, 10);
    layout->addWidget(next);
    QCOMPARE(layout->count(), 3);
    // The largest item counts, not the sum: the spacer's 500 x 30 plus 8 each way.
    QCOMPARE(layout->minimumSize(), QSize(508, 38));
    layout->setGeometry(QRect(0, 0, 200, 100));
    QCOMPARE(flat->geometry(), QRect(4, 4, 300, 0));
    // 4 + 300 + 6 = 310 lies beyond the area's 200, yet the widget stays on the line, whose height
    // is still zero.
    QCOMPARE(next->geometry(), QRect(310, 4, 50, 10));
    // Index 3 is one past the end. Indexes out of range give null.
    QVERIFY(!layout->itemAt(3));
    QVERIFY(!layout->takeAt(-1));
}

void TestFlowLayout::insertWidgetAndDirectionChange()
{
    QWidget container;
    auto *layout = new FlowLayout(&container, 0, 6, 6);
    QWidget *a = new QWidget(&container), *b = new QWidget(&container), *c = new QWidget(&container);
    for (QWidget *w : {a, b, c})
        w->setFixedSize(100, 20);
    layout->addWidget(a);
    layout->addWidget(b);
    // The order is now c, a, b, which makes b the third item at 2 * 106 = 212.
    layout->insertWidget(0, c);
    QCOMPARE(layout->itemAt(0)->widget(), c);
    QCOMPARE(layout->itemAt(2)->widget(), b);

    layout->setGeometry(QRect(0, 0, 400, 200));
    QCOMPARE(b->geometry(), QRect(212, 0, 100, 20));
    layout->setDirections(Qt::Vertical);
    QCOMPARE(b->geometry(), QRect(212, 0, 100, 20));  // no relayout until the next geometry
    // Stacked in one column, b comes at 2 * 26 = 52.
    layout->setGeometry(QRect(0, 0, 400, 200));
    QCOMPARE(b->geometry(), QRect(0, 52, 100, 20));
}

QTEST_MAIN(TestFlowLayout)
#include "tst_flowlayout.moc"
