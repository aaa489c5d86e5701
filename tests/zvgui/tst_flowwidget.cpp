#include "flowlayout.h"
#include "flowwidget.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The flow widget's chips: adding, loading, editing, deleting, clearing.
// Where a dragged chip lands is found here from the drag's move events;
// reordering by a real drag is in the window test tst_itemdrags.
class TestFlowWidget : public QObject
{
    Q_OBJECT

private slots:
    void addButtonAddsAnEmptyChip();
    void loadEditDeleteClear();
    void draggedChipLandsUnderTheCursor_data();
    void draggedChipLandsUnderTheCursor();
};

namespace {

// The chips' names in the order the layout shows them.
QStringList shownOrder(const FlowWidget &flow)
{
    QStringList names;
    for (int i = 0; i < flow.flowLayout()->count(); ++i)
        if (auto *chip = qobject_cast<FlowWidgetItem *>(flow.flowLayout()->itemAt(i)->widget()))
            names << qobject_cast<LabelEdit *>(chip->contentWidget())->text();
    return names;
}

} // namespace

void TestFlowWidget::addButtonAddsAnEmptyChip()
{
    FlowWidget flow;
    QCOMPARE(flow.flowLayout()->count(), 1);
    auto *add = flow.findChild<QPushButton *>(QStringLiteral("addButton"));
    QVERIFY(add);
    QCOMPARE(add->size(), QSize(26, 26));
    QSignalSpy changed(&flow, &FlowWidget::changed);
    add->click();
    QCOMPARE(flow.getChildrenNames(), QStringList{QStringLiteral("Empty")});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toBool(), true);
    // The "+" button stays last.
    QCOMPARE(flow.flowLayout()->itemAt(flow.flowLayout()->count() - 1)->widget(), add);
}

void TestFlowWidget::loadEditDeleteClear()
{
    FlowWidget flow;
    flow.resize(400, 100);
    flow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&flow));
    QSignalSpy changed(&flow, &FlowWidget::changed);
    flow.addChildrenWidgets({"one", "two", "three"});
    QCOMPARE(changed.count(), 3);
    QCOMPARE(flow.getChildrenNames(), (QStringList{"one", "two", "three"}));

    // Editing: read-only until a double click; finishing emits changed even unchanged.
    auto *edit = qobject_cast<LabelEdit *>(flow.chips().at(1)->contentWidget());
    QVERIFY(edit->isReadOnly());
    QTest::mouseDClick(edit, Qt::LeftButton);
    QVERIFY(!edit->isReadOnly());
    emit edit->editingFinished();
    QVERIFY(edit->isReadOnly());
    QCOMPARE(changed.count(), 4);

    // The "x" button removes the name at once, the chip itself later.
    QPointer<FlowWidgetItem> chip = flow.chips().at(0);
    chip->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
    QCOMPARE(flow.getChildrenNames(), (QStringList{"two", "three"}));
    QCOMPARE(changed.count(), 5);
    QVERIFY(chip);
    QTRY_VERIFY(!chip);

    flow.clearChildWidgets();
    QVERIFY(flow.getChildrenNames().isEmpty());
    QCOMPARE(flow.flowLayout()->count(), 1);
    QCOMPARE(changed.count(), 5);
}

// A chip dragged over another lands before it when the cursor is on that
// chip's left half and after it on its right half, whichever way it is
// dragged (forward, counting the place it leaves, it landed one chip
// beyond the cursor).
void TestFlowWidget::draggedChipLandsUnderTheCursor_data()
{
    QTest::addColumn<int>("dragged");
    QTest::addColumn<int>("under");
    QTest::addColumn<double>("across");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("forward, a quarter across the next") << 0 << 1 << 0.25 << QStringList{"A", "B", "C"};
    QTest::newRow("forward, three quarters across the next") << 0 << 1 << 0.75 << QStringList{"B", "A", "C"};
    QTest::newRow("backward, a quarter across the one before") << 2 << 1 << 0.25 << QStringList{"A", "C", "B"};
    QTest::newRow("backward, three quarters across the one before") << 2 << 1 << 0.75 << QStringList{"A", "B", "C"};
}

void TestFlowWidget::draggedChipLandsUnderTheCursor()
{
    QFETCH(int, dragged);
    QFETCH(int, under);
    QFETCH(double, across);
    QFETCH(QStringList, order);
    FlowWidget flow;
    flow.resize(400, 100);
    flow.addChildrenWidgets({"A", "B", "C"});
    flow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&flow));
    FlowWidgetItem *target = flow.chips().at(under);
    QVERIFY(target->width() > 4);
    FlowWidgetItem::tempItem = flow.chips().at(dragged);
    QMimeData data;
    data.setData(QStringLiteral("mime_flow_widget_item"), QByteArray());
    const QPoint point(int(target->width() * across), target->height() / 2);
    QDragEnterEvent enter(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    FlowWidgetItem::tempItem = nullptr;
    QCOMPARE(shownOrder(flow), order);
    // The "+" button stays last.
    QCOMPARE(flow.flowLayout()->itemAt(flow.flowLayout()->count() - 1)->widget()->objectName(),
             QStringLiteral("addButton"));
}

QTEST_MAIN(TestFlowWidget)
#include "tst_flowwidget.moc"
