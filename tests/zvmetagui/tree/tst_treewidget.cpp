#include "formtestutil.h"

#include "tree/basetreewidget.h"

#include "advancedtreewidget.h"
#include "systemutils.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

QVariantMap row(const QString &name, const QString &group = QString(), bool isGroup = false, quint64 id = 0)
{
    QVariantMap map{{QStringLiteral("name"), name},
                    {QStringLiteral("columns"), QVariantList{QVariantMap{{QStringLiteral("caption"), name}}}}};
    if (!group.isNull())
        map.insert(QStringLiteral("group"), group);
    if (isGroup)
        map.insert(QStringLiteral("isGroup"), true);
    if (id)
        map.insert(QStringLiteral("id"), id);
    return map;
}

} // namespace

// The tree widget: groups filled with their rows, a group inside a group as
// a nested tree, a removed group never reached again, pending rows of a
// group that is never filled freed with the tree, simplified-mode check
// boxes and read-back rows.
class TestTreeWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        zvformtest::initGuiFormGlobals(0, false);
        if (systemUtils)
            systemUtils->setShowErrorMessages(false);
    }

    void groupsAndNestedGroupTrees()
    {
        BaseTreeWidget tree;
        tree.tree()->setColumnCount(1);
        tree.addRowsToTree(QVariantList{row(QStringLiteral("G"), QString(), true, 1),
                                        row(QStringLiteral("a"), QStringLiteral("G"), false, 2),
                                        row(QStringLiteral("S"), QStringLiteral("G"), true, 3),
                                        row(QStringLiteral("deep"), QStringLiteral("S"), false, 4)});
        QCOMPARE(tree.tree()->topLevelItemCount(), 1);
        QTreeWidgetItem *group = tree.tree()->topLevelItem(0);
        // "a" directly, "S" in a group box whose nested tree holds it.
        QCOMPARE(group->childCount(), 2);
        QCOMPARE(group->child(0)->text(0), QStringLiteral("a"));
        QCOMPARE(group->child(1)->data(0, BaseTreeWidget::GroupBoxRole).toString(), QStringLiteral("groupBoxItem"));
        auto *nested = qobject_cast<AdvancedTreeWidget *>(tree.tree()->itemWidget(group->child(1), 0));
        QVERIFY(nested);
        QCOMPARE(nested->objectName(), QStringLiteral("advancedGroupTreeWidget"));
        QCOMPARE(nested->topLevelItem(0)->text(0), QStringLiteral("S"));
        QCOMPARE(nested->topLevelItem(0)->child(0)->text(0), QStringLiteral("deep"));
        QVERIFY(tree.getItemById(4));
        QCOMPARE(tree.getItemDataByItemId(4, 0, 70).toString(), QStringLiteral("deep"));
        QCOMPARE(tree.getAllItemsData().size(), 2);
        // A group removed by name is out of the group map: a later row of
        // that group makes a new automatic group.
        tree.removeRowsFromTree(QVariantList{QVariantMap{{QStringLiteral("group"), QStringLiteral("G")},
                                                         {QStringLiteral("name"), QStringLiteral("a")}}});
        QCOMPARE(group->childCount(), 1);
        tree.removeRowsFromTree(QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("G")}}});
        QCOMPARE(tree.tree()->topLevelItemCount(), 0);
        QVERIFY(!tree.getItemById(4));
        tree.addRowsToTree(QVariantList{row(QStringLiteral("b"), QStringLiteral("G"), false, 5)});
        QCOMPARE(tree.tree()->topLevelItemCount(), 1);
        QCOMPARE(tree.tree()->topLevelItem(0)->text(0), QStringLiteral("G"));
        QCOMPARE(tree.tree()->topLevelItem(0)->child(0)->text(0), QStringLiteral("b"));
    }

    void linkedGroupFillsOnExpansionAndPendingRowsAreFreed()
    {
        auto *tree = new BaseTreeWidget();
        tree->tree()->setColumnCount(1);
        QVariantMap linked = row(QStringLiteral("L"), QStringLiteral("G"), false, 2);
        linked.insert(QStringLiteral("isLinkedGroup"), true);
        linked.insert(QStringLiteral("linkedGroupName"), QStringLiteral("linked"));
        tree->addRowsToTree(QVariantList{row(QStringLiteral("G"), QString(), true, 1), linked,
                                         row(QStringLiteral("x"), QStringLiteral("linked"), false, 3)});
        QTreeWidgetItem *group = tree->tree()->topLevelItem(0);
        auto *nested = qobject_cast<AdvancedTreeWidget *>(tree->tree()->itemWidget(group->child(0), 0));
        QVERIFY(nested);
        QCOMPARE(nested->objectName(), QStringLiteral("advancedLinkedGroupTreeWidget"));
        QTreeWidgetItem *linkedItem = nested->topLevelItem(0);
        QCOMPARE(linkedItem->childCount(), 0);
        linkedItem->setExpanded(true);
        QCOMPARE(linkedItem->childCount(), 1);
        QCOMPARE(linkedItem->child(0)->text(0), QStringLiteral("x"));
        // A second linked group never expanded: its pending row goes with
        // the tree (the address sanitizer build sees no leak).
        QVariantMap other = row(QStringLiteral("M"), QStringLiteral("G"), false, 4);
        other.insert(QStringLiteral("isLinkedGroup"), true);
        other.insert(QStringLiteral("linkedGroupName"), QStringLiteral("other"));
        tree->addRowsToTree(QVariantList{other, row(QStringLiteral("y"), QStringLiteral("other"), false, 5)});
        delete tree;
    }

    void simplifiedModeChecksAndReadsBack()
    {
        BaseTreeWidget tree(ObjectPropertyList{ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("baseTreeWidgetSimplifiedMode"), true))});
        tree.refreshWidget();
        tree.tree()->setColumnCount(2);
        auto checkable = [](const QString &name, const QString &group, bool isGroup) {
            QVariantMap map = row(name, group, isGroup);
            map.insert(QStringLiteral("columns"),
                       QVariantList{QVariantMap{{QStringLiteral("caption"), name}},
                                    QVariantMap{{QStringLiteral("caption"), QString()}, {QStringLiteral("isChecked"), false}}});
            return map;
        };
        QVariantMap waiting = checkable(QStringLiteral("leaf"), QStringLiteral("g"), false);
        waiting.insert(QStringLiteral("autoGroup"), false);
        tree.addRowsToTree(QVariantList{waiting, checkable(QStringLiteral("g"), QString(), true),
                                        checkable(QStringLiteral("leaf2"), QStringLiteral("g"), false)});
        QTreeWidgetItem *group = tree.tree()->topLevelItem(0);
        QCOMPARE(group->childCount(), 2);
        QCOMPARE(group->child(0)->text(0), QStringLiteral("leaf"));
        tree.connectToHandleItemChecked(true);
        group->child(0)->setCheckState(1, Qt::Checked);
        QCOMPARE(group->checkState(1), Qt::Checked);
        group->child(0)->setCheckState(1, Qt::Unchecked);
        QCOMPARE(group->checkState(1), Qt::Unchecked);
        const QVariantList rows = tree.getRowsFromTree();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(1).toMap().value(QStringLiteral("group")).toString(), QStringLiteral("g"));
        QVERIFY(!tree.getItemById(1));
        tree.setSelectionMode(QStringLiteral("ExtendedSelection"));
        QCOMPARE(tree.tree()->selectionMode(), QAbstractItemView::ExtendedSelection);
        tree.setSelectionMode(QStringLiteral("extendedselection"));
        QCOMPARE(tree.tree()->selectionMode(), QAbstractItemView::ExtendedSelection);
    }
};

QTEST_MAIN(TestTreeWidget)
#include "tst_treewidget.moc"
