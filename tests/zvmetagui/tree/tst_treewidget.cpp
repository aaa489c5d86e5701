#include "formtestutil.h"

#include "tree/basetreewidget.h"

#include "advancedtreewidget.h"
#include "systemutils.h"

#include <QDropEvent>
#include <QMimeData>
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

ObjectPropertyPointer value(const char *name, const QVariant &data)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(QLatin1String(name), data));
}

// A row as a field settings dialog gives it: draggable, a group also a
// drop target, a disabled row for a table's frozen column.
QVariantMap settingRow(const QString &name, const QString &group, bool isGroup, bool enabled = true,
                       bool checked = false)
{
    QVariantMap flags{{QStringLiteral("itemIsUserCheckable"), true},
                      {QStringLiteral("itemIsDragEnabled"), true},
                      {QStringLiteral("itemIsSelectable"), true},
                      {QStringLiteral("itemIsEnabled"), true}};
    if (isGroup)
        flags.insert(QStringLiteral("itemIsDropEnabled"), true);
    return QVariantMap{{QStringLiteral("name"), name},
                       {QStringLiteral("group"), group},
                       {QStringLiteral("isGroup"), isGroup},
                       {QStringLiteral("isEnabled"), enabled},
                       {QStringLiteral("flags"), flags},
                       {QStringLiteral("columns"), QVariantList{QVariantMap{{QStringLiteral("name"), name},
                                                                            {QStringLiteral("caption"), name},
                                                                            {QStringLiteral("isChecked"), checked}}}}};
}

// "f0 G1(a1 a2) f1": the rows by their names, a group's children in brackets.
QString layoutOf(QTreeWidgetItem *holder)
{
    QStringList parts;
    for (int i = 0; i < holder->childCount(); ++i) {
        QTreeWidgetItem *item = holder->child(i);
        parts << (item->childCount() ? QStringLiteral("%1(%2)").arg(item->text(0), layoutOf(item)) : item->text(0));
    }
    return parts.join(QLatin1Char(' '));
}

QTreeWidgetItem *itemNamed(QTreeWidget *tree, const QString &name)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// The tree with its drop handler in reach: a drop event sent through the
// application reaches a view only while a drag runs.
class DropTree : public AdvancedTreeWidget
{
public:
    using AdvancedTreeWidget::dropEvent;
};

} // namespace

// The tree widget: groups filled with their rows, a group inside a group as
// a nested tree, a removed group never reached again, pending rows of a
// group that is never filled freed with the tree, simplified-mode check
// boxes and read-back rows, rows moved by dragging (within their own
// group only when the form asks so, frozen rows kept in place).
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

    void waitDialogRefreshedOncePerThousandVisits_data()
    {
        QTest::addColumn<int>("plainRows");
        QTest::addColumn<int>("refreshes");
        // The rows visited in both passes and the group filled at the end.
        QTest::newRow("9 visits") << 5 << 1;
        QTest::newRow("1000 visits") << 996 << 1;
        QTest::newRow("2504 visits") << 2500 << 3;
    }

    // Adding rows in the tree mode refreshes the wait dialog on the first
    // visit and then on every thousandth (rows visited in the passes and
    // groups filled), as the tree view does (docs/zvmetagui-tree.md).
    void waitDialogRefreshedOncePerThousandVisits()
    {
        QFETCH(int, plainRows);
        QFETCH(int, refreshes);
        QVERIFY(systemUtils);
        BaseTreeWidget tree;
        tree.tree()->setColumnCount(1);
        QVariantMap waiting = row(QStringLiteral("w"), QStringLiteral("late"), false, 1);
        waiting.insert(QStringLiteral("autoGroup"), false);
        QVariantList rows{waiting};
        for (int i = 0; i < plainRows; ++i)
            rows << row(QStringLiteral("r%1").arg(i), QString(), false, quint64(10 + i));
        rows << row(QStringLiteral("late"), QString(), true, 2);
        QSignalSpy refreshed(systemUtils, &SystemUtils::refreshWaitDialogInGui);
        tree.addRowsToTree(rows);
        QCOMPARE(tree.tree()->topLevelItemCount(), plainRows + 1);
        QCOMPARE(itemNamed(tree.tree(), QStringLiteral("late"))->childCount(), 1);
        QCOMPARE(refreshed.size(), refreshes);
    }

    void everyCallExpandsAllGroupsAgain_data()
    {
        QTest::addColumn<bool>("expandItems");
        QTest::newRow("expanding") << true;
        QTest::newRow("not expanding") << false;
    }

    void everyCallExpandsAllGroupsAgain()
    {
        // Each finished call opens every group of the main tree again, also
        // one filled by an earlier call and collapsed since; without the
        // switch none is opened.
        QFETCH(bool, expandItems);
        BaseTreeWidget tree(ObjectPropertyList{value("baseTreeWidgetExpandItems", expandItems)});
        tree.refreshWidget();
        tree.tree()->setColumnCount(1);
        tree.addRowsToTree(QVariantList{row(QStringLiteral("G1"), QString(), true, 1),
                                        row(QStringLiteral("a"), QStringLiteral("G1"), false, 2)});
        QTreeWidgetItem *g1 = itemNamed(tree.tree(), QStringLiteral("G1"));
        QVERIFY(g1);
        QCOMPARE(g1->isExpanded(), expandItems);
        g1->setExpanded(false);
        tree.addRowsToTree(QVariantList{row(QStringLiteral("G2"), QString(), true, 3),
                                        row(QStringLiteral("b"), QStringLiteral("G2"), false, 4)});
        QTreeWidgetItem *g2 = itemNamed(tree.tree(), QStringLiteral("G2"));
        QVERIFY(g2);
        QCOMPARE(g2->isExpanded(), expandItems);
        QCOMPARE(g1->isExpanded(), expandItems);
        g1->setExpanded(false);
        g2->setExpanded(false);
        tree.addRowsToTree(QVariantList{row(QStringLiteral("c"), QString(), false, 5)});
        QCOMPARE(g1->isExpanded(), expandItems);
        QCOMPARE(g2->isExpanded(), expandItems);
        QCOMPARE(layoutOf(tree.tree()->invisibleRootItem()), QStringLiteral("G1(a) G2(b) c"));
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

    // The tree of a field settings dialog: a dragged row moves through the
    // tree's drop; with "baseTreeWidgetOnlyLocalMoved" only within its own
    // group. No drop moves a disabled row or shifts one from its place,
    // and none puts a group into itself.
    void draggedRowsMoveWithinTheirGroup()
    {
        const QVariantList rows{settingRow(QStringLiteral("f0"), QString(), false, false),
                                settingRow(QStringLiteral("G1"), QString(), true),
                                settingRow(QStringLiteral("a1"), QStringLiteral("G1"), false, true, true),
                                settingRow(QStringLiteral("a2"), QStringLiteral("G1"), false),
                                settingRow(QStringLiteral("G2"), QString(), true),
                                settingRow(QStringLiteral("b1"), QStringLiteral("G2"), false),
                                settingRow(QStringLiteral("f1"), QString(), false)};
        BaseTreeWidget tree(ObjectPropertyList{
            value("baseTreeWidgetSimplifiedMode", true), value("baseTreeWidgetInternalMoveMode", true),
            value("baseTreeWidgetOnlyLocalMoved", true),
            value("baseTreeWidgetColumns", systemUtils->variantListToJson(
                                               QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("n")},
                                                                        {QStringLiteral("caption"), QStringLiteral("N")}}},
                                               true)),
            value("baseTreeWidgetRows", systemUtils->variantListToJson(rows, true))});
        tree.refreshWidget();
        AdvancedTreeWidget *view = tree.tree();
        QCOMPARE(view->dragDropMode(), QAbstractItemView::InternalMove);
        QVERIFY(view->hasOnlyLocalMoves());
        QTreeWidgetItem *root = view->invisibleRootItem();
        QCOMPARE(layoutOf(root), QStringLiteral("f0 G1(a1 a2) G2(b1) f1"));
        QSignalSpy moved(view, &AdvancedTreeWidget::itemsMoved);

        // Each drop with a payload made for it, as a drag makes one.
        const auto drop = [view](const QString &name, const QString &parent, int row, bool *allowed) {
            QTreeWidgetItem *target = parent.isEmpty() ? nullptr : itemNamed(view, parent);
            QScopedPointer<QMimeData> data(
                view->model()->mimeData(QModelIndexList{view->indexFromItem(itemNamed(view, name))}));
            *allowed = view->canDropMimeData(target, row, data.data(), Qt::MoveAction);
            return view->model()->dropMimeData(data.data(), Qt::MoveAction, row, 0,
                                               target ? view->indexFromItem(target) : QModelIndex());
        };
        const struct
        {
            bool onlyLocal;
            const char *name;
            const char *parent;
            int row;
            bool moves;
            const char *after;
        } moves[] = {
            {true, "a2", "G1", 0, true, "f0 G1(a2 a1) G2(b1) f1"},
            {true, "a1", "G2", 0, false, "f0 G1(a2 a1) G2(b1) f1"},  // into another group
            {true, "a1", "", 1, false, "f0 G1(a2 a1) G2(b1) f1"},    // out to the top level
            {true, "G2", "G1", -1, false, "f0 G1(a2 a1) G2(b1) f1"}, // a group into a group
            {true, "f1", "", 0, false, "f0 G1(a2 a1) G2(b1) f1"},    // above the frozen row
            {true, "f0", "", 3, false, "f0 G1(a2 a1) G2(b1) f1"},    // the frozen row itself
            {true, "f1", "", 1, true, "f0 f1 G1(a2 a1) G2(b1)"},
            {false, "a1", "G2", -1, true, "f0 f1 G1(a2) G2(b1 a1)"},
            {false, "G2", "G1", 0, true, "f0 f1 G1(G2(b1 a1) a2)"},
            {false, "G1", "b1", -1, false, "f0 f1 G1(G2(b1 a1) a2)"}, // below itself
            {false, "G1", "G2", 0, false, "f0 f1 G1(G2(b1 a1) a2)"},
        };
        for (const auto &move : moves) {
            view->setOnlyLocalMoves(move.onlyLocal);
            bool allowed = false;
            const bool dropped = drop(QLatin1String(move.name), QLatin1String(move.parent), move.row, &allowed);
            const QString label = QStringLiteral("%1 under '%2' at %3")
                                      .arg(QLatin1String(move.name), QLatin1String(move.parent))
                                      .arg(move.row);
            QVERIFY2(allowed == move.moves, qPrintable(label));
            QVERIFY2(dropped == move.moves, qPrintable(label));
            QCOMPARE(layoutOf(root), QLatin1String(move.after));
        }
        // The moved row keeps its tick, and the items read back name its new
        // group (what a settings dialog saves).
        QCOMPARE(itemNamed(view, QStringLiteral("a1"))->checkState(0), Qt::Checked);
        QVERIFY(itemNamed(view, QStringLiteral("G2"))->isExpanded());
        const QVariantMap a1 = tree.getItemData(itemNamed(view, QStringLiteral("a1")));
        QCOMPARE(a1.value(QStringLiteral("columnsData")).toList().first().toMap().value(QStringLiteral("groupRowData")).toString(),
                 QStringLiteral("G2"));
        QCOMPARE(moved.size(), 4);
        bool changed = false;
        tree.haveDataChanges(&changed);
        QVERIFY(changed);

        // A payload of another drag, or of another tree, moves nothing here.
        QScopedPointer<QMimeData> stale(view->model()->mimeData(QModelIndexList{view->indexFromItem(itemNamed(view, QStringLiteral("a2")))}));
        QScopedPointer<QMimeData> fresh(view->model()->mimeData(QModelIndexList{view->indexFromItem(itemNamed(view, QStringLiteral("f1")))}));
        QVERIFY(!view->canDropMimeData(nullptr, 0, stale.data(), Qt::MoveAction));
        AdvancedTreeWidget other;
        other.setColumnCount(1);
        new QTreeWidgetItem(&other, QStringList{QStringLiteral("x")});
        QScopedPointer<QMimeData> foreign(other.model()->mimeData(QModelIndexList{other.model()->index(0, 0)}));
        QVERIFY(!view->canDropMimeData(nullptr, 0, foreign.data(), Qt::MoveAction));
        QVERIFY(!view->canDropMimeData(nullptr, 2, fresh.data(), Qt::IgnoreAction));
    }

    // A drop on the view lands where the view shows it: over the upper part
    // of a row that takes no drops, before that row; on a group, into it;
    // below the rows, at the end of the top level. A drop the tree refuses
    // is ignored and changes nothing.
    void dropEventPlacesTheRow()
    {
        DropTree view;
        view.setColumnCount(1);
        view.setDragDropMode(QAbstractItemView::InternalMove);
        view.setOnlyLocalMoves(true);
        const auto add = [](QTreeWidgetItem *holder, const QString &name, bool isGroup) {
            auto *item = new QTreeWidgetItem(holder, QStringList{name});
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled
                           | (isGroup ? Qt::ItemIsDropEnabled : Qt::NoItemFlags));
            return item;
        };
        QTreeWidgetItem *root = view.invisibleRootItem();
        QTreeWidgetItem *g1 = add(root, QStringLiteral("G1"), true);
        add(g1, QStringLiteral("a1"), false);
        add(g1, QStringLiteral("a2"), false);
        add(add(root, QStringLiteral("G2"), true), QStringLiteral("b1"), false);
        view.expandAll();
        view.resize(300, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto dropAt = [&view](const QString &name, const QPoint &pos) {
            QScopedPointer<QMimeData> data(
                view.model()->mimeData(QModelIndexList{view.indexFromItem(itemNamed(&view, name))}));
            QDropEvent event(pos, Qt::MoveAction, data.data(), Qt::LeftButton, Qt::NoModifier);
            view.dropEvent(&event);
            return event.isAccepted() && event.dropAction() != Qt::IgnoreAction;
        };
        const QRect a1 = view.visualItemRect(itemNamed(&view, QStringLiteral("a1")));
        const QPoint upperA1(a1.center().x(), a1.center().y() - 1);
        QTreeWidgetItem *parent = nullptr;
        int index = -2;
        QVERIFY(view.dropPlace(upperA1, &parent, &index));
        QCOMPARE(parent, g1);
        QCOMPARE(index, 0);
        QVERIFY(dropAt(QStringLiteral("a2"), upperA1));
        QCOMPARE(layoutOf(root), QStringLiteral("G1(a2 a1) G2(b1)"));
        // On the other group: refused with local moves only.
        const QPoint onG2 = view.visualItemRect(itemNamed(&view, QStringLiteral("G2"))).center();
        QVERIFY(view.dropPlace(onG2, &parent, &index));
        QCOMPARE(parent, itemNamed(&view, QStringLiteral("G2")));
        QCOMPARE(index, -1);
        QVERIFY(!dropAt(QStringLiteral("a2"), onG2));
        QCOMPARE(layoutOf(root), QStringLiteral("G1(a2 a1) G2(b1)"));
        view.setOnlyLocalMoves(false);
        QVERIFY(dropAt(QStringLiteral("a2"), onG2));
        QCOMPARE(layoutOf(root), QStringLiteral("G1(a1) G2(b1 a2)"));
        const QRect last = view.visualItemRect(itemNamed(&view, QStringLiteral("a2")));
        const QPoint below(last.center().x(), last.bottom() + 40);
        QVERIFY(view.dropPlace(below, &parent, &index));
        QVERIFY(!parent);
        QCOMPARE(index, -1);
        QVERIFY(dropAt(QStringLiteral("a1"), below));
        QCOMPARE(layoutOf(root), QStringLiteral("G1 G2(b1 a2) a1"));
    }
};

QTEST_MAIN(TestTreeWidget)
#include "tst_treewidget.moc"
