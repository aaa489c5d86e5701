/*
 * Drives BaseTreeWidget in its tree mode and its simplified mode, and reads the outcome back
 * through the inner AdvancedTreeWidget or the component's own getters. Small builders turn names
 * into row and group maps, which the tests feed in after refreshWidget has applied the columns and
 * the mode. Each test makes its own widgets, while the global helpers and data folders are shared,
 * so the theme test puts the folders back. Several tests clear, refill or delete the tree from
 * within one of its signals; item pointers taken before such a signal are dead after it and have
 * to be looked up again.
 */
#include "formtestutil.h"

#include "tree/basetreewidget.h"

#include "advancedtreewidget.h"
#include "objectproperty.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "../../zvgui/themefixture.h"

#include <QFont>
#include <QSignalSpy>
#include <QPointer>
#include <QtTest>

namespace {

// The caption equals the name, so a test can find a row by its text in column 0. A null group or
// an id of 0 leaves that key out of the map altogether: row("a") has only a name and columns,
// while row("a", "g", 2) also has group "g" and id 2.
QVariantMap row(const QString &name, const QString &group = QString(), quint64 id = 0)
{
    QVariantMap map{{QStringLiteral("name"), name},
                    {QStringLiteral("columns"), QVariantList{QVariantMap{{QStringLiteral("caption"), name}}}}};
    if (!group.isNull())
        map.insert(QStringLiteral("group"), group);
    if (id)
        map.insert(QStringLiteral("id"), id);
    return map;
}

// A group is a row with a mark, so its own parent travels under the same "group" key as that of a
// plain row.
QVariantMap group(const QString &name, const QString &parent = QString(), quint64 id = 0)
{
    QVariantMap map = row(name, parent, id);
    map.insert(QStringLiteral("isGroup"), true);
    return map;
}

ObjectPropertyPointer value(const char *name, const QVariant &v)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(QString::fromLatin1(name), v));
}

// Gives a refreshed widget with two columns: column 0 for the caption and column 1 for the check
// box tests. The caller owns the result, and the tests hold it in a unique_ptr.
BaseTreeWidget *simplified()
{
    auto *widget = new BaseTreeWidget(ObjectPropertyList{value("baseTreeWidgetSimplifiedMode", true),
                                                         value("baseTreeWidgetColumns",
                                                               QStringLiteral("[{\"caption\":\"A\"},{\"caption\":\"B\"}]"))});
    widget->refreshWidget();
    return widget;
}

// Looks at top-level items only and returns null when the name is not among them, so a row nested
// in a group is not found. Tests use it after a reload to get fresh pointers, and its null result
// to show that a row has gone.
QTreeWidgetItem *topNamed(AdvancedTreeWidget *tree, const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

} // namespace

// The tree widget against the edge cases of its description: item settings
// and flags in both modes, item data, the current item, check boxes, the
// selection mode by name, rows inserted, removed and read back.
class TestTreeWidgetParts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        zvformtest::initGuiFormGlobals(0, false);
        if (systemUtils)
            systemUtils->setShowErrorMessages(false);
    }

    void folderIconsFromTheThemeIcons()
    {
        // The theme's icon names for groups and rows are read from its
        // constants file "icons", not from "default".
        QVERIFY(styleHelper && systemUtils);
        // Both data folders are remembered here, because they are set back by hand after the
        // fixture's block.
        const QString platformDir = globalProjectSettings.getDataDir(0);
        const QString appDir = globalProjectSettings.getDataDir(1);
        {
            ThemeFixture fx;
            const QString theme = QStringLiteral("default");
            // Both constants files define the same two keys with different icon names, so the icon
            // an item ends up with tells which file was read.
            fx.constants(0, theme, QStringLiteral("icons"),
                         "{ \"folderClosed\": \"tree/theme_group\", \"folderFile\": \"tree/theme_row\" }");
            fx.constants(0, theme, QStringLiteral("default"),
                         "{ \"folderClosed\": \"tree/wrong_group\", \"folderFile\": \"tree/wrong_row\" }");
            // All the images exist, including those behind the wrong names and two more folder
            // icons. A wrong choice thus gives a real but different icon, and cannot pass for a
            // picture that was not found.
            for (const char *name : {"theme_group", "theme_row", "wrong_group", "wrong_row", "folder_closed", "folder_file"})
                fx.image(0, theme, QStringLiteral("tree/") + QLatin1String(name), Qt::red);
            // The constants are read again once the fixture's files are written and before any
            // item asks for its icon; otherwise values read earlier could still be in use.
            styleHelper->reloadContantsByFileName(QStringLiteral("icons"));
            styleHelper->reloadContantsByFileName(QStringLiteral("default"));

            std::unique_ptr<BaseTreeWidget> simple(simplified());
            auto *group = new QTreeWidgetItem(simple->tree());
            simple->setTreeItemSettings(group, {{QStringLiteral("name"), QStringLiteral("g")}, {QStringLiteral("isGroup"), true}});
            auto *plain = new QTreeWidgetItem(simple->tree());
            simple->setTreeItemSettings(plain, {{QStringLiteral("name"), QStringLiteral("p")}});
            const QIcon groupIcon = styleHelper->getIcon(QStringLiteral("tree/theme_group"));
            const QIcon rowIcon = styleHelper->getIcon(QStringLiteral("tree/theme_row"));
            // The comparison below goes by cache key, which is 0 for every null icon. Two icons
            // that failed to load would compare as equal, so this check has to come first.
            QVERIFY(!groupIcon.isNull() && !rowIcon.isNull());
            QCOMPARE(group->icon(0).cacheKey(), groupIcon.cacheKey());
            QCOMPARE(plain->icon(0).cacheKey(), rowIcon.cacheKey());
        }
        // The order matters: the folders go back first, and the constants are then read from them,
        // so later tests do not see the fixture's names.
        globalProjectSettings.setDataDir(0, platformDir);
        globalProjectSettings.setDataDir(1, appDir);
        styleHelper->reloadContantsByFileName(QStringLiteral("icons"));
        styleHelper->reloadContantsByFileName(QStringLiteral("default"));
    }

    // The expected numbers are sums of Qt item flags: 1 selectable, 4 drag, 8 drop, 16 checkable,
    // 32 enabled. So 61 is all five, 57 is all but drag, and 37 is selectable, drag and enabled.
    void itemSettingsAndFlags()
    {
        std::unique_ptr<BaseTreeWidget> simple(simplified());
        // A "flags" entry replaces the item's flags as a whole and is not merged with defaults. An
        // empty map therefore gives 0, a flag set to false adds nothing, and an unknown name is
        // passed over, which leaves 32 for the enabled flag beside it.
        const struct
        {
            QVariantMap flags;
            int expected;
        } cases[] = {
            {{{QStringLiteral("itemIsSelectable"), false}}, 0},
            {{}, 0},
            {{{QStringLiteral("unknownFlag"), true}, {QStringLiteral("itemIsEnabled"), true}}, 32},
        };
        // Items of the main tree (it owns them).
        for (const auto &entry : cases) {
            auto *item = new QTreeWidgetItem(simple->tree());
            simple->setTreeItemSettings(item, {{QStringLiteral("name"), QStringLiteral("x")},
                                               {QStringLiteral("flags"), entry.flags}});
            QCOMPARE(int(item->flags()), entry.expected);
        }
        auto *newGroup = new QTreeWidgetItem(simple->tree());
        // A new QTreeWidgetItem starts with 61 in Qt itself. A group without a "flags" entry keeps
        // that, while the plain row below loses drop (8) and checkable (16) and comes to 37.
        QCOMPARE(int(newGroup->flags()), 61);
        simple->setTreeItemSettings(newGroup, {{QStringLiteral("name"), QStringLiteral("g")}, {QStringLiteral("isGroup"), true}});
        QCOMPARE(int(newGroup->flags()), 61);
        QVERIFY(newGroup->font(0).bold());
        auto *plain = new QTreeWidgetItem(simple->tree());
        simple->setTreeItemSettings(plain, {{QStringLiteral("name"), QStringLiteral("p")}});
        QCOMPARE(int(plain->flags()), 37);

        BaseTreeWidget tree;
        auto *treeGroup = new QTreeWidgetItem(tree.tree());
        const QVariantMap groupRow{{QStringLiteral("name"), QStringLiteral("tg")}, {QStringLiteral("isGroup"), true},
                                   {QStringLiteral("isLinkedGroup"), true},
                                   {QStringLiteral("linkedGroupName"), QStringLiteral("linked")}};
        tree.setTreeItemSettings(treeGroup, groupRow);
        // In tree mode the first call takes the drag flag off the linked group, 61 - 4 = 57. The
        // same call repeated on the same item gives 61 again, so the result depends on what was
        // applied before.
        QCOMPARE(int(treeGroup->flags()), 57);
        QVERIFY(treeGroup->font(0).bold());
        tree.setTreeItemSettings(treeGroup, groupRow);
        QCOMPARE(int(treeGroup->flags()), 61);
        auto *treePlain = new QTreeWidgetItem(tree.tree());
        // An overload row gets the flags of a plain row, but no icon in column 0.
        QVariantMap overload{{QStringLiteral("name"), QStringLiteral("o")}, {QStringLiteral("isOverload"), true}};
        tree.setTreeItemSettings(treePlain, overload);
        QCOMPARE(int(treePlain->flags()), 37);
        QVERIFY(treePlain->icon(0).isNull());

        // An empty column list is taken literally and gives 0 columns, where a plain QTreeWidget
        // starts with 1. Groups mode shows here in the object name of the inner tree.
        BaseTreeWidget named(ObjectPropertyList{value("baseTreeWidgetSimplifiedMode", true),
                                                value("baseTreeWidgetGroupsMode", true),
                                                value("baseTreeWidgetColumns", QStringLiteral("[]"))});
        named.refreshWidget();
        QCOMPARE(named.tree()->objectName(), QStringLiteral("advancedGroupsTreeWidget"));
        QCOMPARE(named.tree()->columnCount(), 0);
    }

    void itemDataAndCurrentItem()
    {
        BaseTreeWidget tree(ObjectPropertyList{value("baseTreeWidgetColumns", QStringLiteral("[{\"caption\":\"A\"}]"))});
        tree.refreshWidget();
        // With no current item the id is a valid variant holding 0, not an invalid one.
        QCOMPARE(tree.getCurrentItemInternalId(), QVariant(0));
        tree.addRowsToTree({row(QStringLiteral("a"), QString(), 1), row(QStringLiteral("b"), QString(), 2)});
        // A group not filled yet (inserted, filled by the next add) lists
        // its placeholder child.
        tree.insertTopLevelItem(0, group(QStringLiteral("lg"), QString(), 5));
        // The placeholder is reached through the nested record: the first entry of "childrenData",
        // then the first of its "columnsData", whose "rowData" holds the placeholder's name.
        const QVariantMap lg = tree.getItemData(topNamed(tree.tree(), QStringLiteral("lg")));
        const QVariantList children = lg.value(QStringLiteral("childrenData")).toList();
        QCOMPARE(children.size(), 1);
        QCOMPARE(children.first().toMap().value(QStringLiteral("columnsData")).toList().first().toMap().value(
                     QStringLiteral("rowData")).toString(),
                 QStringLiteral("isFictitious"));
        // The current item's record brings it back.
        tree.tree()->setCurrentItem(topNamed(tree.tree(), QStringLiteral("b")));
        // The record is taken while "b" is current, and the current item then moves to "a".
        // Without that move, setCurrentItem could do nothing and the check would still pass.
        const QVariantList current = tree.getCurrentItem();
        tree.tree()->setCurrentItem(topNamed(tree.tree(), QStringLiteral("a")));
        tree.setCurrentItem(current);
        QCOMPARE(tree.tree()->currentItem()->text(0), QStringLiteral("b"));
        QCOMPARE(tree.getValue(QStringLiteral("baseTreeWidgetAllItemsData"), QStringLiteral("any")).toList(),
                 tree.getAllItemsData());
        // Selection modes by their exact names only.
        tree.setSelectionMode(QStringLiteral("ExtendedSelection"));
        // The value 3 is Qt's ExtendedSelection. The lower-case name that follows is not
        // recognised and leaves the mode as it was, instead of switching to single selection,
        // which is 1.
        QCOMPARE(int(tree.tree()->selectionMode()), 3);
        tree.setSelectionMode(QStringLiteral("singleselection"));
        QCOMPARE(int(tree.tree()->selectionMode()), 3);
        // Tree mode reads no rows back.
        QVERIFY(tree.getRowsFromTree().isEmpty());
        // An item without an id counts as id 0, as in the tree view: the
        // first such item in the search order, here the placeholder child of
        // the group "lg" (it carries an id, "a" and "b" do too); a plain row
        // without an id put before it is found first.
        QVERIFY(tree.getItemById(0));
        QCOMPARE(tree.getItemById(0)->data(0, BaseTreeWidget::NameRole).toString(), QStringLiteral("isFictitious"));
        // Inserted at index 0, the row stands before "lg" and its placeholder, so the lookup for
        // id 0 now stops at it.
        tree.insertTopLevelItem(0, row(QStringLiteral("plain")));
        tree.setItemTextByItemId(0, 0, QStringLiteral("by id 0"));
        QCOMPARE(tree.tree()->topLevelItem(0)->text(0), QStringLiteral("by id 0"));
        // The text was changed just above, yet role 70 still gives "plain": the row's name is
        // stored apart from the text shown.
        QCOMPARE(tree.getItemDataByItemId(0, 0, 70).toString(), QStringLiteral("plain"));

        std::unique_ptr<BaseTreeWidget> simple(simplified());
        simple->addRowsToSimplifiedTree({row(QStringLiteral("x"), QString(), 7)});
        // The row was given id 7, but in simplified mode a lookup by id finds nothing: the item is
        // null, its data is an invalid variant, and a selected row gives an empty record.
        QVERIFY(!simple->getItemById(7));
        QVERIFY(!simple->getItemDataByItemId(7, 0, 0).isValid());
        simple->tree()->topLevelItem(0)->setSelected(true);
        QVERIFY(simple->getFirstSelectedItemData().isEmpty());
        const QVariantList rows = simple->getRowsFromTree();
        QCOMPARE(rows.size(), 1);
        // A row read back carries the "group" key even at top level, with an empty value, so a
        // reader cannot take the presence of the key as a sign of a parent.
        QVERIFY(rows.first().toMap().contains(QStringLiteral("group")));
        QVERIFY(rows.first().toMap().value(QStringLiteral("group")).toString().isEmpty());
    }

    // A handler of the current item's change may reload the tree: the freed
    // item is not read for the selection signal that follows (run under
    // valgrind for the freed reads).
    void currentHandlerThatReloadsTheTree()
    {
        BaseTreeWidget tree(ObjectPropertyList{value("baseTreeWidgetColumns", QStringLiteral("[{\"caption\":\"A\"}]"))});
        tree.refreshWidget();
        tree.addRowsToTree({row(QStringLiteral("a"), QString(), 1), row(QStringLiteral("b"), QString(), 2)});
        int reloads = 0;
        connect(&tree, &BaseTreeWidget::onCurrentItemChanged, &tree, [&] {
            // Clearing and refilling the tree can change the current item again and call this
            // handler from within itself. The count goes up before the reload, so only the first
            // call reloads and the nesting ends.
            if (reloads++)
                return;
            tree.clear();
            tree.addRowsToTree({row(QStringLiteral("c"), QString(), 3)});
        });
        QSignalSpy selected(&tree, &BaseTreeWidget::itemSelected);
        tree.tree()->setCurrentItem(topNamed(tree.tree(), QStringLiteral("b")));
        QVERIFY(reloads >= 1);
        QVERIFY(topNamed(tree.tree(), QStringLiteral("c")));
        QVERIFY(!topNamed(tree.tree(), QStringLiteral("b")));
        // Id 2 belonged to "b", which the handler freed. No signal at all is accepted here too;
        // what counts is that none carries the id of the freed row.
        for (const QList<QVariant> &signal : selected)
            QVERIFY(signal.at(0).toULongLong() != 2);
    }

    // A form's handler of the current item's change may close the form, and a
    // close whose end deletes it at once takes the component with it: the
    // change ends there. It went on to read the freed component's tree (run
    // under valgrind for the freed reads).
    void currentHandlerThatDeletesTheComponent()
    {
        auto *tree = new BaseTreeWidget(ObjectPropertyList{value("baseTreeWidgetColumns", QStringLiteral("[{\"caption\":\"A\"}]"))});
        tree->refreshWidget();
        tree->addRowsToTree({row(QStringLiteral("a"), QString(), 1), row(QStringLiteral("b"), QString(), 2)});
        // The component is created with plain new because the handler deletes it. The guarded
        // pointers turn null when their objects die, so the test can ask about both without
        // touching freed memory.
        QPointer<BaseTreeWidget> alive(tree);
        QPointer<AdvancedTreeWidget> widget(tree->tree());
        int calls = 0;
        // The counter goes up before the delete, and nothing captured is used after it. The
        // connection's context is the test object, not the component that is about to go.
        connect(tree, &BaseTreeWidget::onCurrentItemChanged, this, [&calls, tree] {
            if (!calls++)
                delete tree;
        });
        widget->setCurrentItem(topNamed(widget, QStringLiteral("b")));
        QCOMPARE(calls, 1);
        QVERIFY(alive.isNull());
        // The inner tree may be left to a deferred delete, which would wait for an event loop that
        // does not turn here. Sending these events by hand completes it before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!widget);
    }

    void checkHandlerThatReloadsTheTree_data()
    {
        // Two ways into the same handling: one group checked, which passes the check on to its
        // children, and the loop over all items.
        QTest::addColumn<bool>("checkAll");
        QTest::newRow("a group checked") << false;
        QTest::newRow("check all") << true;
    }

    // A form's handler of "data changed" (each check of the simplified tree
    // tells it) may reload the tree: the check handling of that change and
    // the propagation to the children and the group end there, and the
    // reloaded rows stay as the handler wrote them. The handling read the
    // freed item and walked its freed children (run under valgrind for the
    // freed reads; Qt's own item still reads itself once after its signal).
    void checkHandlerThatReloadsTheTree()
    {
        QFETCH(bool, checkAll);
        std::unique_ptr<BaseTreeWidget> simple(simplified());
        // Replaces the "columns" entry made by the row builder: column 0 keeps the name as its
        // caption, and column 1 gets an unchecked box.
        const auto checkable = [](QVariantMap map) {
            map.insert(QStringLiteral("columns"),
                       QVariantList{QVariantMap{{QStringLiteral("caption"), map.value(QStringLiteral("name"))}},
                                    QVariantMap{{QStringLiteral("caption"), QString()}, {QStringLiteral("isChecked"), false}}});
            return map;
        };
        // The prefix keeps the two generations apart: "oldg" and "newg" can never be mistaken for
        // each other. The second group has no children and gives the check-all loop another item
        // to visit after the reload.
        const auto rows = [&](const QString &prefix) {
            return QVariantList{checkable(group(prefix + QStringLiteral("g"))),
                                checkable(row(prefix + QStringLiteral("a"), prefix + QStringLiteral("g"))),
                                checkable(row(prefix + QStringLiteral("b"), prefix + QStringLiteral("g"))),
                                checkable(group(prefix + QStringLiteral("h")))};
        };
        simple->addRowsToSimplifiedTree(rows(QStringLiteral("old")));
        simple->connectToHandleItemChecked(true);
        bool reloaded = false;
        connect(simple.get(), &ObjectWidget::dataChanged, this, [&] {
            if (reloaded)
                return;
            // Set before the reload, since clearing and adding rows may send dataChanged again,
            // and a second pass would reload without end.
            reloaded = true;
            simple->clear();
            simple->addRowsToSimplifiedTree(rows(QStringLiteral("new")));
        });
        if (checkAll)
            simple->checkOrUncheckAllItems(true, 1);
        else
            topNamed(simple->tree(), QStringLiteral("oldg"))->setCheckState(1, Qt::Checked);
        QVERIFY(reloaded);
        // The items known before the change are freed by now, so the group is looked up by its new
        // name.
        QTreeWidgetItem *g = topNamed(simple->tree(), QStringLiteral("newg"));
        QVERIFY(g && g->childCount() == 2);
        QVERIFY(!topNamed(simple->tree(), QStringLiteral("oldg")));
        // Any part of the old change carried on into the new rows would show as a checked box in
        // one of these four.
        for (QTreeWidgetItem *item : {g, g->child(0), g->child(1), topNamed(simple->tree(), QStringLiteral("newh"))})
            QCOMPARE(item->checkState(1), Qt::Unchecked);
        // The handling goes on for the reloaded tree.
        g->child(0)->setCheckState(1, Qt::Checked);
        // One checked child is enough to check its group. This also shows that breaking off the
        // earlier change did not leave the handling switched off.
        QCOMPARE(g->checkState(1), Qt::Checked);
    }

    void checkBoxes()
    {
        std::unique_ptr<BaseTreeWidget> simple(simplified());
        const auto checkable = [](QVariantMap map) {
            map.insert(QStringLiteral("columns"),
                       QVariantList{QVariantMap{{QStringLiteral("caption"), map.value(QStringLiteral("name"))}},
                                    QVariantMap{{QStringLiteral("caption"), QString()}, {QStringLiteral("isChecked"), false}}});
            return map;
        };
        QVariantMap disabled = checkable(row(QStringLiteral("off")));
        disabled.insert(QStringLiteral("isEnabled"), false);
        simple->addRowsToSimplifiedTree({checkable(group(QStringLiteral("g"))), checkable(row(QStringLiteral("a"), QStringLiteral("g"))),
                                         checkable(row(QStringLiteral("b"), QStringLiteral("g"))), disabled});
        AdvancedTreeWidget *tree = simple->tree();
        QTreeWidgetItem *g = topNamed(tree, QStringLiteral("g"));
        QVERIFY(g && g->childCount() == 2);
        QTreeWidgetItem *a = g->child(0);
        QTreeWidgetItem *b = g->child(1);
        // The handling is connected only after the rows are in, so filling the tree does not set
        // it off.
        simple->connectToHandleItemChecked(true);
        // Column 0 is not propagated.
        a->setCheckState(0, Qt::Checked);
        QCOMPARE(g->checkState(0), Qt::Unchecked);
        // A group is checked as long as at least one child is. Here a on gives g on; b on and a
        // off leaves g on because of b; b off leaves no checked child, and g goes off.
        a->setCheckState(1, Qt::Checked);
        QCOMPARE(g->checkState(1), Qt::Checked);
        b->setCheckState(1, Qt::Checked);
        a->setCheckState(1, Qt::Unchecked);
        QCOMPARE(g->checkState(1), Qt::Checked);
        b->setCheckState(1, Qt::Unchecked);
        QCOMPARE(g->checkState(1), Qt::Unchecked);
        // All at once: a negative column nothing, a disabled item kept.
        simple->checkOrUncheckAllItems(true, -1);
        QCOMPARE(g->checkState(1), Qt::Unchecked);
        simple->checkOrUncheckAllItems(true, 1);
        QCOMPARE(g->checkState(1), Qt::Checked);
        QCOMPARE(topNamed(tree, QStringLiteral("off"))->checkState(1), Qt::Unchecked);
    }

    // The rows of the template are loaded when their text is new: a form
    // refreshed again shows each row once, in both modes; a changed text
    // adds its rows, and after clear the same text loads again
    // (docs/zvmetagui-tree.md, "Template rows loaded once").
    void templateRowsLoadedOnce_data()
    {
        QTest::addColumn<bool>("simplifiedMode");
        QTest::newRow("tree mode") << false;
        QTest::newRow("simplified mode") << true;
    }

    void templateRowsLoadedOnce()
    {
        // The expected counts follow the text: 2 rows at first, still 2 after the same text, 3
        // when a new text adds "c" without removing the earlier rows, and 1 after clear, because
        // only the current text is loaded.
        QFETCH(bool, simplifiedMode);
        const QString rows = QStringLiteral("[{\"name\":\"a\",\"columns\":[{\"caption\":\"a\"}]},"
                                            "{\"name\":\"b\",\"columns\":[{\"caption\":\"b\"}]}]");
        BaseTreeWidget tree(ObjectPropertyList{value("baseTreeWidgetColumns", QStringLiteral("[{\"caption\":\"A\"}]")),
                                               value("baseTreeWidgetSimplifiedMode", simplifiedMode),
                                               value("baseTreeWidgetRows", rows)});
        tree.refreshWidget();
        QCOMPARE(tree.tree()->topLevelItemCount(), 2);
        tree.refreshWidget();
        QCOMPARE(tree.tree()->topLevelItemCount(), 2);
        // The list holds properties by their base type, so the cast is needed to reach the value.
        // It is changed in place, and the widget sees the new text at its next refresh.
        const auto stored = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(tree.getAllProperties(), QStringLiteral("baseTreeWidgetRows")));
        QVERIFY(stored);
        stored->value = QStringLiteral("[{\"name\":\"c\",\"columns\":[{\"caption\":\"c\"}]}]");
        tree.refreshWidget();
        QCOMPARE(tree.tree()->topLevelItemCount(), 3);
        QCOMPARE(tree.tree()->topLevelItem(2)->text(0), QStringLiteral("c"));
        tree.clear();
        tree.refreshWidget();
        QCOMPARE(tree.tree()->topLevelItemCount(), 1);
    }

    // A row that comes before its group (and may not make one of its own)
    // is placed when the group is there, among its siblings in the order
    // the rows were given.
    void lateRowsKeepTheirOrder_data()
    {
        QTest::addColumn<QStringList>("given"); // "name>group" for a row waiting for its group, "+group" a group
        // The names expected below g, from first to last. In the second case x stands between a
        // and b, so an order by name would fail as surely as late rows put at the end.
        QTest::addColumn<QStringList>("children");
        QTest::newRow("one row before its group") << QStringList{"a>g", "+g", "b>g"} << QStringList{"a", "b"};
        QTest::newRow("two rows before their group")
            << QStringList{"a>g", "x>g", "+g", "b>g", "c>g"} << QStringList{"a", "x", "b", "c"};
        QTest::newRow("rows in their order") << QStringList{"+g", "a>g", "b>g"} << QStringList{"a", "b"};
    }
    void lateRowsKeepTheirOrder()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, children);
        BaseTreeWidget tree(ObjectPropertyList{value("baseTreeWidgetColumns", QStringLiteral("[{\"caption\":\"A\"}]"))});
        tree.refreshWidget();
        QVariantList rows;
        for (const QString &entry : given) {
            // "+g" becomes a group named g, and "a>g" becomes row a with g as its group.
            if (entry.startsWith(QLatin1Char('+'))) {
                rows << group(entry.mid(1));
            } else {
                QVariantMap waiting = row(entry.section(QLatin1Char('>'), 0, 0), entry.section(QLatin1Char('>'), 1));
                // With "autoGroup" off, the row may not create the missing group itself. Otherwise
                // g would exist from the first row on, and no row would have to wait.
                waiting.insert(QStringLiteral("autoGroup"), false);
                rows << waiting;
            }
        }
        tree.addRowsToTree(rows);
        QTreeWidgetItem *g = topNamed(tree.tree(), QStringLiteral("g"));
        QVERIFY(g);
        QStringList placed;
        for (int i = 0; i < g->childCount(); ++i)
            placed << g->child(i)->text(0);
        QCOMPARE(placed, children);
    }

    void rowsInsertedRemovedAndUpdated()
    {
        BaseTreeWidget tree(ObjectPropertyList{value("baseTreeWidgetColumns", QStringLiteral("[{\"caption\":\"A\"}]"))});
        tree.refreshWidget();
        tree.addRowsToTree({group(QStringLiteral("g"), QString(), 1), row(QStringLiteral("a"), QStringLiteral("g"), 2)});
        QTreeWidgetItem *g = topNamed(tree.tree(), QStringLiteral("g"));
        QVERIFY(g);
        // A row to remove is named by its group and its name. The group stays in the tree even
        // when its last child goes, so the pointer g can still be used below.
        tree.removeRowsFromTree({QVariantMap{{QStringLiteral("group"), QStringLiteral("g")}, {QStringLiteral("name"), QStringLiteral("a")}}});
        QVERIFY(topNamed(tree.tree(), QStringLiteral("g")));
        QCOMPARE(g->childCount(), 0);
        // The count serves twice: a negative index must leave it unchanged, and an index past the
        // end must append, which puts the new row exactly at this position.
        const int before = tree.tree()->topLevelItemCount();
        tree.insertTopLevelItem(-1, row(QStringLiteral("never")));
        QCOMPARE(tree.tree()->topLevelItemCount(), before);
        tree.insertTopLevelItem(99, row(QStringLiteral("last")));
        QCOMPARE(tree.tree()->topLevelItem(before)->text(0), QStringLiteral("last"));
        QVariantMap both = row(QStringLiteral("both"));
        // When a map has both keys, "columns" decides the text; "columnsData" is used only when it
        // stands alone, as in the next row.
        both.insert(QStringLiteral("columnsData"), QVariantList{QVariantMap{{QStringLiteral("caption"), QStringLiteral("fromData")}}});
        tree.insertTopLevelItem(0, both);
        QCOMPARE(tree.tree()->topLevelItem(0)->text(0), QStringLiteral("both"));
        QVariantMap onlyData{{QStringLiteral("name"), QStringLiteral("od")},
                             {QStringLiteral("columnsData"), QVariantList{QVariantMap{{QStringLiteral("caption"), QStringLiteral("fromData")}}}}};
        tree.insertTopLevelItem(0, onlyData);
        QCOMPARE(tree.tree()->topLevelItem(0)->text(0), QStringLiteral("fromData"));

        std::unique_ptr<BaseTreeWidget> simple(simplified());
        simple->addRowsToSimplifiedTree({row(QStringLiteral("s"))});
        // The new data has a name but no columns. The text shown comes from the columns, so it
        // stays "s".
        simple->setTopLevelItemData(0, {{QStringLiteral("name"), QStringLiteral("changed")}});
        QCOMPARE(simple->tree()->topLevelItem(0)->text(0), QStringLiteral("s"));
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included here, after the
// class.
QTEST_MAIN(TestTreeWidgetParts)
#include "tst_treewidgetparts.moc"
