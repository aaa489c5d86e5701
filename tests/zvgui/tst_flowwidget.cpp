#include "flowlayout.h"
#include "flowwidget.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// The flow widget's chips: adding, loading, editing, deleting, clearing.
// Reordering by a real drag is in the window test tst_itemdrags.
class TestFlowWidget : public QObject
{
    Q_OBJECT

private slots:
    void addButtonAddsAnEmptyChip();
    void loadEditDeleteClear();
};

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

QTEST_MAIN(TestFlowWidget)
#include "tst_flowwidget.moc"
