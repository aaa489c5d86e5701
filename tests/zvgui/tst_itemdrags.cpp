/*
 * Drives real drags with the X pointer, through an external xdotool process, and checks what the
 * widgets hold afterwards. Each test shows its window, waits until it is exposed and for another
 * 300 ms, maps widget points to the screen and starts the detached pointer script. The script then
 * runs while the test waits in a QTRY macro, whose event processing lets the drag go on. The chip
 * tests share the static FlowWidgetItem::tempItem, which they take as set while a chip is being
 * dragged and null once the drag is over.
 */
#include "advancedtreewidget.h"
#include "flowlayout.h"
#include "flowwidget.h"
#include "hierarchicaltable.h"
#include "windowtest.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

// Runs a real drag with the X server's pointer: press at one point, move in
// steps, release at the other. Detached, so that this process's event loop
// runs the drag while the pointer moves.
void realDrag(const QPoint &from, const QList<QPoint> &path)
{
    // The 12 px hop with the button held exceeds Qt's default start distance of 10 px, so the drag
    // begins close to the pressed row or chip, before the pointer heads for the path. The pauses
    // give the event loop time to handle each step.
    QStringList args{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.3",
                     "mousedown", "1", "sleep", "0.2",
                     "mousemove", QString::number(from.x() + 12), QString::number(from.y() + 2), "sleep", "0.3"};
    for (const QPoint &p : path)
        args << "mousemove" << QString::number(p.x()) << QString::number(p.y()) << "sleep" << "0.3";
    args << "mouseup" << "1";
    // Success means that the process has started, not that the pointer has arrived, so callers
    // must wait for the outcome of the drag. On failure QVERIFY returns from this helper alone,
    // not from the calling test.
    QVERIFY(QProcess::startDetached(QStringLiteral("xdotool"), args));
}

} // namespace

// Real drags under an X server: tree rows onto a table cell, chips of a
// flow widget reordered, and a chip released outside every chip.
class TestItemDrags : public QObject
{
    Q_OBJECT

private slots:
    void treeRowsDroppedOnATableCell();
    void chipsReorderedByDrag();
    void chipReleasedOutsideKeepsEveryName();
    void aListReadOrReloadedDuringADrag();
};

void TestItemDrags::treeRowsDroppedOnATableCell()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *tree = new AdvancedTreeWidget();
    tree->setColumnCount(2);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setDragDropMode(QAbstractItemView::DragOnly);
    tree->setDefaultDropAction(Qt::CopyAction);
    QList<QTreeWidgetItem *> rows;
    for (const char *name : {"Goods", "Price", "Stock"}) {
        auto *item = new AdvancedTreeWidgetItem(tree);
        item->setText(0, QString::fromLatin1(name));
        item->setText(1, QStringLiteral("x"));
        item->setData(0, Qt::UserRole + 70, QString::fromLatin1(name).toLower());
        rows << item;
    }
    auto *table = new HierarchicalTableView();
    HierarchicalTableModel model;
    model.setRowCount(4);
    model.setColumnCount(3);
    table->setModel(&model);
    table->setAcceptDrops(true);
    table->setDragDropMode(QAbstractItemView::DropOnly);
    layout->addWidget(tree);
    layout->addWidget(table);
    window.resize(800, 400);
    window.move(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(300);

    // Rows 0 and 2 are selected with a gap between them, and the drag starts on row 2. Pressing a
    // row that is already selected keeps the whole selection for the drag; a press on row 1 would
    // replace it.
    rows.at(0)->setSelected(true);
    rows.at(2)->setSelected(true);
    QSignalSpy dropped(table, &HierarchicalTableView::dropEventOnRowSignal);
    const QPoint from = tree->viewport()->mapToGlobal(tree->visualItemRect(rows.at(2)).center());
    const QPoint to = table->viewport()->mapToGlobal(table->visualRect(model.index(2, 1)).center());
    // The path stops halfway, then 3 px short of the target, then on it, so the view gets a move
    // inside the target cell before the button is released.
    realDrag(from, {(from + to) / 2, to - QPoint(3, 0), to});
    QTRY_COMPARE_WITH_TIMEOUT(dropped.count(), 1, 15000);
    // The signal carries the target row, the target column and the dragged rows as JSON text; 2
    // and 1 are the indexes aimed at above.
    QCOMPARE(dropped.first().at(0).toInt(), 2);
    QCOMPARE(dropped.first().at(1).toInt(), 1);
    const QVariantList maps = QJsonDocument::fromJson(dropped.first().at(2).toString().toUtf8()).toVariant().toList();
    // The dragged rows' data maps, in the order the tree hands them over.
    QCOMPARE(maps.size(), 2);
    QStringList texts;
    for (const QVariant &map : maps) {
        const QString text = map.toMap().value("columnsData").toList().at(0).toMap().value("text").toString();
        QTreeWidgetItem *item = text == QLatin1String("Goods") ? rows.at(0) : rows.at(2);
        // The dropped map has been through JSON, where an int comes back as a double. Turning both
        // sides into JSON text keeps such type changes from counting as a difference.
        QCOMPARE(QJsonDocument::fromVariant(map).toJson(), QJsonDocument::fromVariant(tree->getItemData(item)).toJson());
        texts << text;
    }
    // Sorted because the order in which the tree hands over its rows is not part of this check.
    texts.sort();
    QCOMPARE(texts, (QStringList{"Goods", "Stock"}));
    QVERIFY(zvwindowtest::saveScreenshot(window.grab().toImage(), QStringLiteral("drag-tree-to-table")));
    // A copy drag leaves the source rows in the tree.
    QCOMPARE(tree->topLevelItemCount(), 3);
}

namespace {
// Gives a screen point in the chip's left or right part, 2 px below its middle. A chip 100 px wide
// gives x = 86 for the right and x = 3 for the left.
QPoint chipPoint(FlowWidgetItem *chip, bool rightHalf)
{
    const int x = rightHalf ? chip->width() - 14 : 3;
    return chip->mapToGlobal(QPoint(x, chip->height() / 2 + 2));
}
} // namespace

void TestItemDrags::chipsReorderedByDrag()
{
    FlowWidget flow;
    flow.addChildrenWidgets({"one", "two", "three"});
    flow.resize(800, 160);
    flow.move(200, 200);
    flow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&flow));
    QTest::qWait(300);
    QSignalSpy changed(&flow, &FlowWidget::changed);
    FlowWidgetItem *first = flow.chips().at(0);
    FlowWidgetItem *last = flow.chips().at(2);
    const QPoint from = chipPoint(first, false);
    // Releasing on the right part of the last chip puts the dragged one after it, so "one" goes
    // from position 0 to position 2.
    const QPoint to = chipPoint(last, true);
    realDrag(from, {(from + to) / 2, to - QPoint(4, 0), to});
    QTRY_COMPARE_WITH_TIMEOUT(flow.getChildrenNames(), (QStringList{"two", "three", "one"}), 15000);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(flow.flowLayout()->indexOf(first), 2);
    // The add button is an item of the same layout and must stay behind the chips: with three of
    // them it sits at index 3.
    QCOMPARE(flow.flowLayout()->itemAt(3)->widget()->objectName(), QStringLiteral("addButton"));
    QTRY_VERIFY(!FlowWidgetItem::tempItem);
    QVERIFY(zvwindowtest::saveScreenshot(flow.grab().toImage(), QStringLiteral("flow-widget-reordered")));
}

void TestItemDrags::chipReleasedOutsideKeepsEveryName()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *flow = new FlowWidget();
    flow->addChildrenWidgets({"one", "two", "three"});
    layout->addWidget(flow);
    // The spacing leaves bare window to the right of the flow widget; x = 750 of 800, used below
    // as the release point, falls there.
    layout->addSpacing(300);
    window.resize(800, 100);
    window.move(100, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(300);
    FlowWidgetItem *second = flow->chips().at(1);
    const QPoint from = chipPoint(second, false);
    const QPoint outside = window.mapToGlobal(QPoint(750, 50));
    // The pointer crosses the third chip on its way out, which may already move the dragged one.
    // The resulting order is therefore not fixed, and the names are compared sorted.
    realDrag(from, {chipPoint(flow->chips().at(2), true), outside});
    QTRY_VERIFY_WITH_TIMEOUT(!FlowWidgetItem::tempItem && flow->getChildrenNames().size() == 3, 15000);
    QTest::qWait(1500);
    QStringList names = flow->getChildrenNames();
    QCOMPARE(names.size(), 3);
    names.sort();
    QCOMPARE(names, (QStringList{"one", "three", "two"}));
    // The list follows the order on screen.
    QStringList shown;
    // The last layout item is the add button, not a chip, hence count() - 1. The texts come from
    // the labels themselves, independently of getChildrenNames().
    for (int i = 0; i < flow->flowLayout()->count() - 1; ++i)
        shown << qobject_cast<LabelEdit *>(
                     static_cast<FlowWidgetItem *>(flow->flowLayout()->itemAt(i)->widget())->contentWidget())
                     ->text();
    QCOMPARE(flow->getChildrenNames(), shown);
}

// While a chip is being dragged the owner may read the list (a save) or
// load another record into it (a change told by another session reloads
// the form): the list read holds every name, and the names loaded stay
// what the list holds after the drop, without the chip that was dragged.
void TestItemDrags::aListReadOrReloadedDuringADrag()
{
    FlowWidget flow;
    flow.addChildrenWidgets({"one", "two", "three"});
    flow.resize(800, 160);
    flow.move(200, 200);
    flow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&flow));
    QTest::qWait(300);

    QStringList readDuringDrag;
    bool reloaded = false;
    QTimer poll;
    poll.setInterval(50);
    // The timer fires in the event processing that goes on during the drag, which is how this code
    // gets to run between press and release.
    connect(&poll, &QTimer::timeout, &flow, [&]() {
        // One tick reads the list and a later one, 50 ms on, reloads it, so the read sees the
        // chips as the drag left them. After the reload the ticks do nothing.
        if (!FlowWidgetItem::tempItem || reloaded)
            return;
        if (readDuringDrag.isEmpty()) {
            readDuringDrag = flow.getChildrenNames();
            return;
        }
        // As the field editor shows another record's value.
        flow.clearChildWidgets();
        flow.addChildrenWidgets({"x", "y"});
        reloaded = true;
    });
    poll.start();
    FlowWidgetItem *first = flow.chips().at(0);
    FlowWidgetItem *last = flow.chips().at(2);
    const QPoint from = chipPoint(first, false);
    // These points are computed before the drag starts, so the pointer still goes to where the
    // third chip was, even after the reload has removed that chip.
    realDrag(from, {chipPoint(last, false), chipPoint(last, true), chipPoint(last, true) + QPoint(2, 0)});
    QTRY_VERIFY_WITH_TIMEOUT(reloaded && !FlowWidgetItem::tempItem, 15000);
    // Leaves time for a late reinsertion of the dragged chip to show up before the list is
    // compared.
    QTest::qWait(500);
    poll.stop();
    QCOMPARE(readDuringDrag, (QStringList{"one", "two", "three"}));
    QCOMPARE(flow.getChildrenNames(), (QStringList{"x", "y"}));
    // Two loaded chips and the add button; a third chip here would be the dragged one put back.
    QCOMPARE(flow.flowLayout()->count(), 3);
    QCOMPARE(flow.flowLayout()->itemAt(2)->widget()->objectName(), QStringLiteral("addButton"));
}

ZV_WINDOW_TEST_MAIN(TestItemDrags)
#include "tst_itemdrags.moc"
