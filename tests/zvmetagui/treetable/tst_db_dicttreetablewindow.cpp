// The list window of a hierarchical dictionary (the demo catalogue), opened
// the way the program opens it: the dictionary's GUI logic "SHOW" builds the
// window from the dictionary's template; the business logic names the tree
// window's class for a hierarchical dictionary, the window adds the groups
// tree and its data source beside the table. Choosing a group restricts the
// list to the group's records; the four view modes show and hide the tree
// and the list. The group's record form comes from its own template.
#include "formtestutil.h"

#include "guilogictestenv.h"

#include "baseguilogic.h"
#include "guilogichelper.h"

#include "basebusinesslogic.h"
#include "businesslogichelper.h"
#include "controller/basecontroller.h"
#include "datasource/basedatasource.h"
#include "fieldshelper/fieldshelper.h"
#include "groupstree/basegroupstree.h"
#include "objectguihelper/objectguihelper.h"
#include "table/basetable.h"
#include "table/basetablemodel.h"
#include "treetable/dicttreetablewindow.h"

#include "advancedlineedit.h"
#include "hierarchicaltable.h"
#include "objectbasetemplate.h"
#include "scripthelper.h"
#include "stylehelper.h"
#include "testdatabase.h"

#include <QAction>
#include <QBrush>
#include <QHeaderView>
#include <QIcon>
#include <QSignalSpy>
#include <QTableView>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

typedef ObjectHelper::ObjectInfo ObjectInfo;

// The opener of a selection form: the method it names takes the choice.
class GoodsChoice : public QObject
{
    Q_OBJECT

public slots:
    void chosen(DBSerial id) { ids << id; }

public:
    QList<DBSerial> ids;
};

class TestDbDictTreeTableWindow : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase db;
    ObjectInfo catalogue;
    const ObjectInfo tables{QStringLiteral("dict_tables")};

    DictTreeTableWindow *openCatalogue()
    {
        BaseGuiLogic *logic = BaseGuiLogic::executeOperation(catalogue, tables, QStringLiteral("SHOW"), ObjectPropertyList());
        if (!logic || logic->getObjectWidgets().isEmpty())
            return nullptr;
        return qobject_cast<DictTreeTableWindow *>(logic->getObjectWidgets().last().data());
    }

    QList<DBSerial> listIds(BaseDataSource *ds)
    {
        QList<DBSerial> ids;
        for (int row = 0; row < ds->getRowCount(); ++row)
            ids << ds->getItemId(row);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    QList<DBSerial> sqlIds(const QString &sql)
    {
        QList<DBSerial> ids;
        for (const QString &value : db.query(sql))
            ids << value.toULongLong();
        return ids;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvguilogictest::startUp(db, &error), qPrintable(error));
        // Number texts go through the numeral library, as in the program.
        if (scriptHelper)
            scriptHelper->init();
        // The row icons and colours of the theme.
        if (!styleHelper)
            new StyleHelper();
        catalogue = zvbizlogictest::dictionary(QStringLiteral("КаталогТоваров"));
        QVERIFY(catalogue.objectId != 0);
    }

    void cleanupTestCase()
    {
        if (guiLogicHelper)
            guiLogicHelper->deleteGuiLogics();
    }

    void showsTheGroupsTreeBesideTheTable()
    {
        DictTreeTableWindow *window = openCatalogue();
        QVERIFY(window);
        QCOMPARE(window->getObjectClass(), QStringLiteral("dictTreeTableWindow"));
        QVERIFY(window->getTable());
        QVERIFY(window->getGroupsTree());
        QVERIFY(window->getTreeDataSource());
        QVERIFY(window->getTreeDataSource() != window->getDataSource());
        QVERIFY(window->getController());
        QVERIFY(window->getSplitter());
        QCOMPARE(window->getSplitter()->count(), 2);
        QCOMPARE(window->getSplitter()->widget(0), window->getGroupsTree()->getWidget());
        QCOMPARE(window->getSplitter()->widget(1), window->getTable()->getWidget());

        // Under the root, the top groups of the dictionary, nothing else.
        HierarchicalTreeWidget *tree = window->getGroupsTree()->tree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        tree->expandItem(tree->topLevelItem(0));
        QList<DBSerial> top;
        for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
            top << tree->topLevelItem(0)->child(i)->data(0, BaseGroupsTree::IdRole).toULongLong();
        std::sort(top.begin(), top.end());
        QCOMPARE(top, sqlIds(QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE is_group AND parent_id IS NULL "
                                            "ORDER BY id")));

        // A group chosen in the tree restricts the list to its records.
        window->getGroupsTree()->scrollToItem(22, -1);
        QCOMPARE(window->getGroupsTree()->getCurrentItemGroupId(), DBSerial(5));
        QCOMPARE(listIds(window->getDataSource()),
                 sqlIds(QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE parent_id = 5 ORDER BY id")));
        window->getGroupsTree()->scrollToItem(6, -1);
        QCOMPARE(window->getGroupsTree()->getCurrentItemGroupId(), DBSerial(3));
        QCOMPARE(listIds(window->getDataSource()),
                 sqlIds(QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE parent_id = 3 ORDER BY id")));
        window->getWidget()->resize(1180, 400);
        zvformtest::savePng(window->getWidget(), QStringLiteral("dicttreetablewindow-catalogue"));
        guiLogicHelper->deleteGuiLogics();
    }

    void groupActivationHandlerThatClosesTheForm_data()
    {
        QTest::addColumn<bool>("parentGroup");
        QTest::newRow("a parent group above the records") << true;
        QTest::newRow("a group among the records") << false;
    }

    // A form's handler of "a group is activated" may close the form (as a
    // close whose end deletes it at once): the activation ends there. It
    // went on in the freed table to read its properties, and the program
    // crashed.
    void groupActivationHandlerThatClosesTheForm()
    {
        QFETCH(bool, parentGroup);
        DictTreeTableWindow *window = openCatalogue();
        QVERIFY(window);
        BaseTable *table = window->getTable();
        ObjectPropertyList properties;
        for (const ObjectPropertyPointer &property : table->getAllProperties()) {
            if (property && property->name != QLatin1String("showTree"))
                properties << property;
        }
        properties << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("showTree"), true));
        table->setProperties(properties);
        ObjectBase::makeAutoConnections(table, window->getController(), QString());
        table->connectCallHandlers(false);
        if (parentGroup) {
            window->getGroupsTree()->scrollToItem(6, -1);
            QCOMPARE(table->getFixedGroupIds(), (QList<DBSerial>{1, 3}));
        } else {
            const int groupTwo = window->getDataSource()->getRowByItemId(2, false);
            QVERIFY(groupTwo >= 0);
            table->setRowIsCurrent(groupTwo, 0);
        }
        QPointer<ObjectWidget> form(window);
        int activated = 0;
        connect(table, &BaseTable::groupActivated, this, [&activated, window] {
            ++activated;
            objectGuiHelper->deleteObject(window);
        });
        if (parentGroup)
            table->fixedGroupActivated(table->fixedGroupsView()->model()->index(1, 0));
        else
            table->onActivateCurrentItem();
        QCOMPARE(activated, 1);
        QVERIFY(form.isNull());
    }

    // The tree mode of the table: with "showTree" the groups from the top
    // down to the shown group stand above its records in the parent-group
    // colours; activating one shows the level above it with that group
    // current, up to the top level, which has none.
    void parentGroupsAboveTheRecords()
    {
        DictTreeTableWindow *window = openCatalogue();
        QVERIFY(window);
        BaseTable *table = window->getTable();
        ObjectPropertyList properties;
        for (const ObjectPropertyPointer &property : table->getAllProperties()) {
            if (property && property->name != QLatin1String("showTree"))
                properties << property;
        }
        properties << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("showTree"), true));
        table->setProperties(properties);
        // Joined to the form's controller as a template's "tableController".
        ObjectBase::makeAutoConnections(table, window->getController(), QString());
        table->connectCallHandlers(false);
        QSignalSpy groupSelected(table, SIGNAL(groupSelected(DBSerial)));
        QSignalSpy groupActivated(table, SIGNAL(groupActivated()));
        window->getWidget()->resize(1180, 400);
        window->getWidget()->show();

        // Group 3 "Чай и кофе" under group 1: both above the five records.
        window->getGroupsTree()->scrollToItem(6, -1);
        QCOMPARE(table->getFixedGroupIds(), (QList<DBSerial>{1, 3}));
        QTableView *groups = table->fixedGroupsView();
        QVERIFY(groups);
        QCOMPARE(groups->model()->rowCount(), 2);
        QCOMPARE(table->getRowCount(), 5);
        QCOMPARE(listIds(window->getDataSource()),
                 sqlIds(QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE parent_id = 3 ORDER BY id")));
        const int nameColumn = table->getColumnByAlias(QStringLiteral("Наименование"));
        QVERIFY(nameColumn >= 0);
        const QModelIndex top = groups->model()->index(0, nameColumn);
        QCOMPARE(top.data().toString(), QStringLiteral("Продукты питания"));
        QCOMPARE(groups->model()->index(1, nameColumn).data().toString(), QStringLiteral("Чай и кофе"));
        // The rows' own colours (the default theme gives parent groups none
        // of their own), a time stamp as the rows show one, an icon in the
        // first column, never selectable.
        QVERIFY(!top.data(Qt::BackgroundRole).isValid());
        QVERIFY(!top.data(Qt::ForegroundRole).isValid());
        const int versionColumn = table->getColumnByAlias(QStringLiteral("Версия"));
        if (versionColumn >= 0) {
            const QString stamp = groups->model()->index(0, versionColumn).data().toString();
            QVERIFY2(stamp.isEmpty()
                         || QRegularExpression(QStringLiteral("^\\d{2}\\.\\d{2}\\.\\d{4} \\d{2}:\\d{2}:\\d{2}$")).match(stamp).hasMatch(),
                     qPrintable(stamp));
        }
        const QIcon icon = groups->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.cacheKey(), styleHelper->getIcon(QStringLiteral("tree/folder_opened-disabled")).cacheKey());
        QCOMPARE(groups->model()->flags(top), Qt::ItemIsEnabled);
        // The parent groups say so by their roles, and their flags (32: not
        // selectable); the records below are no parent groups, a record's
        // flags 33.
        QVERIFY(top.data(BaseTableModel::GroupRole).toBool());
        QVERIFY(top.data(BaseTableModel::ParentGroupRole).toBool());
        QCOMPARE(top.data(BaseTableModel::ItemFlagsRole).toInt(), 32);
        const QModelIndex record = table->model()->index(0, nameColumn);
        QCOMPARE(record.data(BaseTableModel::ParentGroupRole), QVariant(false));
        QCOMPARE(record.data(BaseTableModel::ItemFlagsRole).toInt(), int(table->model()->flags(record)));
        QCOMPARE(record.data(BaseTableModel::ItemFlagsRole).toInt() & 33, 33);
        // Between the header and the records, which start under them.
        QCoreApplication::processEvents();
        QTableView *rows = table->view();
        QCOMPARE(groups->geometry().top(), rows->horizontalHeader()->geometry().bottom() + 1);
        QCOMPARE(rows->viewport()->geometry().top(), groups->geometry().bottom() + 1);
        QCOMPARE(rows->verticalHeader()->geometry().top(), rows->viewport()->geometry().top());
        zvformtest::savePng(window->getWidget(), QStringLiteral("basetable-tree-parentgroups"));
        // With a frozen column its rows stay level with the others, the
        // parent groups over both.
        table->setFrozenColumnCount(1);
        QCoreApplication::processEvents();
        QTableView *frozen = table->view()->frozenView();
        QVERIFY(frozen);
        QCOMPARE(frozen->mapTo(rows, frozen->viewport()->geometry().topLeft()).y(),
                 rows->viewport()->geometry().top());
        // Its header is the table header's height and stands where that
        // one stands, above the parent groups, not under them.
        QCOMPARE(frozen->horizontalHeader()->height(), rows->horizontalHeader()->height());
        QCOMPARE(frozen->mapTo(rows, frozen->horizontalHeader()->geometry().topLeft()).y(),
                 rows->horizontalHeader()->geometry().top());
        QVERIFY(frozen->mapTo(rows, frozen->horizontalHeader()->geometry().bottomLeft()).y() < groups->geometry().top());
        zvformtest::savePng(window->getWidget(), QStringLiteral("basetable-tree-parentgroups-frozen"));
        table->setFrozenColumnCount(0);

        // "Обновить" in the tree mode reloads the tree's current level too:
        // a group another user added there is in the tree afterwards.
        QSignalSpy treeReloads(table, SIGNAL(refreshTree()));
        const DBSerial parentOfCurrent = window->getGroupsTree()->getCurrentItemParentId();
        const DBSerial added = 9001;
        db.query(QStringLiteral("INSERT INTO s_content.dict_catalogue (id, name, parent_id, is_group) "
                                "VALUES (%1, 'Новая группа', %2, true)")
                     .arg(added)
                     .arg(parentOfCurrent == 0 ? QStringLiteral("NULL") : QString::number(parentOfCurrent)));
        QCOMPARE(sqlIds(QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE id = 9001")), QList<DBSerial>{added});
        const auto inTree = [window](DBSerial id) {
            for (QTreeWidgetItemIterator it(window->getGroupsTree()->tree()); *it; ++it)
                if ((*it)->data(0, BaseGroupsTree::IdRole).toULongLong() == id)
                    return true;
            return false;
        };
        QVERIFY(!inTree(added));
        window->onRefresh();
        QCOMPARE(treeReloads.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(inTree(added), 5000);
        QCOMPARE(table->getFixedGroupIds(), (QList<DBSerial>{1, 3}));

        // "Чай и кофе" activated: the level above (group 1) with it current.
        table->fixedGroupActivated(groups->model()->index(1, nameColumn));
        QCOMPARE(groupActivated.count(), 1);
        QCOMPARE(groupSelected.count(), 1);
        QCOMPARE(groupSelected.last().at(0).value<DBSerial>(), DBSerial(1));
        QCOMPARE(listIds(window->getDataSource()),
                 sqlIds(QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE parent_id = 1 ORDER BY id")));
        QCOMPARE(table->getCurrentObjectId(), DBSerial(3));
        QCOMPARE(table->getFixedGroupIds(), QList<DBSerial>{1});

        // The top group activated: the top level, no parent groups left.
        table->fixedGroupActivated(table->fixedGroupsView()->model()->index(0, 0));
        QCOMPARE(groupSelected.last().at(0).value<DBSerial>(), DBSerial(0));
        QCOMPARE(listIds(window->getDataSource()),
                 sqlIds(QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE parent_id IS NULL ORDER BY id")));
        QCOMPARE(table->getCurrentObjectId(), DBSerial(1));
        QVERIFY(table->getFixedGroupIds().isEmpty());
        QVERIFY(!table->fixedGroupsView());
        QCoreApplication::processEvents();
        QCOMPARE(rows->viewport()->geometry().top(), rows->horizontalHeader()->geometry().bottom() + 1);

        // A group among the records goes down into it.
        const int groupTwo = window->getDataSource()->getRowByItemId(2, false);
        QVERIFY(groupTwo >= 0);
        table->setRowIsCurrent(groupTwo, nameColumn);
        QVERIFY(table->onActivateCurrentItem());
        QCOMPARE(groupSelected.last().at(0).value<DBSerial>(), DBSerial(2));
        QCOMPARE(table->getFixedGroupIds(), QList<DBSerial>{2});

        // With the tree hidden the table shows no parent groups, and a
        // reload leaves the tree alone.
        table->setTreeHiddenMode(true);
        window->getDataSource()->refresh();
        QVERIFY(table->getFixedGroupIds().isEmpty());
        QVERIFY(!table->fixedGroupsView());
        window->onRefresh();
        QCOMPARE(treeReloads.count(), 1);
        db.query(QStringLiteral("DELETE FROM s_content.dict_catalogue WHERE id = %1").arg(added));
        guiLogicHelper->deleteGuiLogics();
    }

    void goodsOpenOnTheirTopLevel()
    {
        // The demo's goods keep their hierarchy in the platform's fields:
        // the window opens on the top level, not on every record.
        const ObjectInfo goods = zvbizlogictest::dictionary(QStringLiteral("Номенклатура"));
        BaseGuiLogic *logic = BaseGuiLogic::executeOperation(goods, tables, QStringLiteral("SHOW"), ObjectPropertyList());
        QVERIFY(logic && !logic->getObjectWidgets().isEmpty());
        auto *window = qobject_cast<DictTableWindow *>(logic->getObjectWidgets().last().data());
        QVERIFY(window && window->getDataSource());
        QCOMPARE(listIds(window->getDataSource()),
                 sqlIds(QStringLiteral("SELECT id FROM s_content.dict_goods WHERE parent IS NULL ORDER BY id")));
        guiLogicHelper->deleteGuiLogics();
    }

    // "Переместить в группу" cancelled after the move form was browsed to
    // another group: the list window still shows the group its tree has
    // chosen, so its current row (the record "Удалить" names) is one of
    // that group; the move form's rows were its own.
    void cancelledMoveKeepsTheListsRows()
    {
        // The move form is asked for as the program asks for it: the
        // table's business logic "GET", whose form the GUI logic shows.
        const QMetaObject::Connection asked = connect(
            objectGuiHelper, &ObjectGuiHelper::executeOperationSignal, this,
            [](ObjectInfo object, ObjectInfo parent, ObjectHelper::ObjectOperation operation,
               ObjectPropertyList properties, ObjectOperationResult &result) {
                if (BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(object, parent, operation, properties))
                    result = logic->lastOperationResult;
            },
            Qt::DirectConnection);
        const QMetaObject::Connection shown = connect(
            businessLogicHelper, &BusinessLogicHelper::executeGuiOperationSignal, this,
            [](ObjectInfo object, ObjectInfo parent, ObjectHelper::ObjectOperation operation,
               ObjectPropertyList properties, ObjectOperationResult &result) {
                if (BaseGuiLogic *logic = BaseGuiLogic::executeOperation(object, parent, operation, properties))
                    result = logic->operationResult;
            },
            Qt::DirectConnection);
        const auto unhook = qScopeGuard([&] {
            disconnect(asked);
            disconnect(shown);
            guiLogicHelper->deleteGuiLogics();
        });
        DictTreeTableWindow *window = openCatalogue();
        QVERIFY(window);
        BaseDataSource *list = window->getDataSource();
        window->getGroupsTree()->scrollToItem(6, -1);
        const QList<DBSerial> group3 =
            sqlIds(QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE parent_id = 3 ORDER BY id"));
        QCOMPARE(listIds(list), group3);

        QList<ObjectWidget *> formsBefore;
        for (BaseGuiLogic *logic : guiLogicHelper->getGuiLogics())
            for (const ObjectWidgetPointer &form : logic->getObjectWidgets())
                formsBefore << form.data();
        list->moveItemsToGroup(QList<DBSerial>{6});
        DictTreeTableWindow *moveForm = nullptr;
        for (BaseGuiLogic *logic : guiLogicHelper->getGuiLogics())
            for (const ObjectWidgetPointer &form : logic->getObjectWidgets())
                if (form && !formsBefore.contains(form.data()))
                    moveForm = qobject_cast<DictTreeTableWindow *>(form.data());
        QVERIFY(moveForm);
        QVERIFY(moveForm != window);
        // Browsed to group 5 there.
        moveForm->getGroupsTree()->scrollToItem(22, -1);
        QCOMPARE(listIds(moveForm->getDataSource()),
                 sqlIds(QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE parent_id = 5 AND id <> 6 ORDER BY id")));
        QCOMPARE(listIds(list), group3);
        // Cancelled: the form goes, nothing moved, the list as it was.
        moveForm->getController()->onSelectReject();
        QCoreApplication::processEvents();
        QCOMPARE(db.query(QStringLiteral("SELECT parent_id FROM s_content.dict_catalogue WHERE id = 6")).value(0),
                 QStringLiteral("3"));
        QCOMPARE(window->getGroupsTree()->getCurrentItemGroupId(), DBSerial(3));
        QCOMPARE(listIds(list), group3);
        window->getTable()->view()->setCurrentIndex(window->getTable()->model()->index(0, 0));
        QVERIFY(group3.contains(window->getCurrentObjectId()));
    }

    void viewModesShowAndHideTheParts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("feature");
        QTest::addColumn<bool>("treeShown");
        QTest::addColumn<bool>("listShown");
        QTest::newRow("list") << "actionListMode" << "isInListViewMode" << false << true;
        QTest::newRow("hierarchy") << "actionHierarchyMode" << "isInHierarchyViewMode" << true << false;
        QTest::newRow("hierarchical list") << "actionHierarchicalListMode" << "isInHierarchicalListViewMode" << false
                                           << true;
        QTest::newRow("explorer") << "actionExplorerMode" << "isInExplorerViewMode" << true << true;
    }

    void viewModesShowAndHideTheParts()
    {
        QFETCH(QString, action);
        QFETCH(QString, feature);
        QFETCH(bool, treeShown);
        QFETCH(bool, listShown);
        DictTreeTableWindow *window = openCatalogue();
        QVERIFY(window);
        QAction *mode = window->getToolBar()->findChild<QAction *>(action);
        QVERIFY(mode);
        mode->trigger();
        QVERIFY(window->getController()->getViewModeFeaturesMap().value(feature));
        QVERIFY(mode->isChecked());
        QCOMPARE(window->getGroupsTree()->getWidget()->isVisible(), treeShown);
        QCOMPARE(window->getTable()->getWidget()->isVisible(), listShown);
        if (action == QLatin1String("actionHierarchyMode")) {
            window->getWidget()->resize(1180, 400);
            zvformtest::savePng(window->getWidget(), QStringLiteral("dicttreetablewindow-hierarchy"));
        }
        // Back to the tree and the list for the next case (the mode is kept
        // in the user's settings).
        window->setExplorerMode();
        guiLogicHelper->deleteGuiLogics();
    }

    // "Иерархия" shows the tree alone, records among the groups: a double
    // click or Enter on a record of the tree opens that record, not the
    // hidden list's current one.
    void hierarchyModeOpensTheTreesRecord_data()
    {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("double click") << false;
        QTest::newRow("Enter") << true;
    }

    void hierarchyModeOpensTheTreesRecord()
    {
        QFETCH(bool, byEnter);
        DictTreeTableWindow *window = openCatalogue();
        QVERIFY(window);
        window->getWidget()->resize(1180, 400);
        window->getWidget()->show();
        QAction *mode = window->getToolBar()->findChild<QAction *>(QStringLiteral("actionHierarchyMode"));
        QVERIFY(mode);
        mode->trigger();
        QVERIFY(!window->getTable()->getWidget()->isVisible());
        // Record 6 (in group 3) in the tree; the hidden list on another row.
        window->getGroupsTree()->setCurrentObjectIdInTree(6, 0);
        BaseTable *table = window->getTable();
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (table->model()->rowId(row) != 6) {
                table->view()->setCurrentIndex(table->model()->index(row, 0));
                break;
            }
        }
        HierarchicalTreeWidget *tree = window->getGroupsTree()->tree();
        QTreeWidgetItem *item = tree->currentItem();
        QVERIFY(item);
        QCOMPARE(item->data(0, BaseGroupsTree::IdRole).toULongLong(), 6ULL);
        QVERIFY(!item->data(0, BaseGroupsTree::GroupMarkRole).toBool());
        QVERIFY(window->DictTableWindow::getCurrentObjectId() != 6);
        QSignalSpy opened(window, &DictTableWindow::recordFormRequested);
        QCoreApplication::processEvents();
        zvformtest::savePng(window->getWidget(), QStringLiteral("dicttreetablewindow-hierarchy-record"));
        if (byEnter) {
            tree->setFocus();
            QTest::keyClick(tree, Qt::Key_Return);
        } else {
            const QPoint at = tree->visualItemRect(item).center();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        }
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.first().at(0).value<DBSerial>(), DBSerial(6));
        // "Копировать" copies the tree's record too: the record's "COPY"
        // of record 6, not of the hidden list's current one.
        QAction *copy = window->getAction(QStringLiteral("actionCopy"));
        QVERIFY(copy && copy->isEnabled());
        QStringList asked;
        const QMetaObject::Connection asking = connect(
            objectGuiHelper, &ObjectGuiHelper::executeChildOperationSignal, this,
            [&asked](ObjectHelper::ObjectInfo, ObjectHelper::ObjectInfo, QString operation, ObjectPropertyList properties,
                     ObjectOperationResult &) {
                const ObjectPropertyPointer id = ObjectProperty::findInList(properties, QStringLiteral("objectId"));
                const auto value = qSharedPointerObjectCast<ObjectQVariantProperty>(id);
                asked << QStringLiteral("%1 %2").arg(operation, value ? value->value.toString() : QString());
            },
            Qt::DirectConnection);
        copy->trigger();
        disconnect(asking);
        QCOMPARE(opened.count(), 2);
        QCOMPARE(asked, QStringList{QStringLiteral("COPY 6")});
        window->setExplorerMode();
        guiLogicHelper->deleteGuiLogics();
    }

    // "Удалить" in the hierarchy mode acts on the tree's record and follows
    // the user's rights as the list's does: the administrator is asked
    // about the tree's record (by its name, not the hidden list's), by the
    // command and by the Delete key; the storekeeper, without the right,
    // is not offered the command, and the key tells him at once which
    // right he lacks instead of asking. "Нет" deletes nothing.
    void hierarchyModeDeleteFollowsTheRights_data()
    {
        QTest::addColumn<quint64>("user");
        QTest::addColumn<QString>("dictionary");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("record");
        QTest::newRow("administrator, catalogue") << zvbizlogictest::adminId << QStringLiteral("КаталогТоваров")
                                                  << QStringLiteral("dict_catalogue") << 6;
        QTest::newRow("administrator, goods") << zvbizlogictest::adminId << QStringLiteral("Номенклатура")
                                              << QStringLiteral("dict_goods") << 2;
        QTest::newRow("storekeeper, goods") << zvbizlogictest::storekeeperId << QStringLiteral("Номенклатура")
                                            << QStringLiteral("dict_goods") << 2;
    }

    void hierarchyModeDeleteFollowsTheRights()
    {
        QFETCH(quint64, user);
        QFETCH(QString, dictionary);
        QFETCH(QString, rows);
        QFETCH(int, record);
        const bool admin = user == zvbizlogictest::adminId;
        zvbizlogictest::setUser(user);
        const auto restore = qScopeGuard([]() {
            zvbizlogictest::setUser(zvbizlogictest::adminId);
            if (guiLogicHelper)
                guiLogicHelper->deleteGuiLogics();
        });
        zvbizlogictest::MessageRecorder messages;
        messages.answer = 0;
        BaseGuiLogic *logic = BaseGuiLogic::executeOperation(zvbizlogictest::dictionary(dictionary), tables,
                                                             QStringLiteral("SHOW"), ObjectPropertyList());
        QVERIFY(logic && !logic->getObjectWidgets().isEmpty());
        QPointer<DictTreeTableWindow> window =
            qobject_cast<DictTreeTableWindow *>(logic->getObjectWidgets().last().data());
        QVERIFY(window);
        // The view mode is kept for the next window: back to the explorer.
        const auto explorer = qScopeGuard([&window]() {
            if (window)
                window->setExplorerMode();
        });
        window->getWidget()->resize(1180, 400);
        window->getWidget()->show();
        QAction *mode = window->getToolBar()->findChild<QAction *>(QStringLiteral("actionHierarchyMode"));
        QVERIFY(mode);
        mode->trigger();
        window->getGroupsTree()->setCurrentObjectIdInTree(DBSerial(record), 0);
        BaseTable *table = window->getTable();
        DBSerial other = 0;
        for (int row = 0; row < table->model()->rowCount() && other == 0; ++row) {
            if (table->model()->rowId(row) != DBSerial(record)) {
                table->view()->setCurrentIndex(table->model()->index(row, 0));
                other = table->model()->rowId(row);
            }
        }
        QVERIFY(other != 0);
        QCOMPARE(window->getCurrentObjectId(), DBSerial(record));
        const QString recordName =
            db.query(QStringLiteral("SELECT name FROM s_content.%1 WHERE id = %2").arg(rows).arg(record)).value(0);
        const QString nameOther =
            db.query(QStringLiteral("SELECT name FROM s_content.%1 WHERE id = %2").arg(rows).arg(other)).value(0);
        QVERIFY(!recordName.isEmpty() && recordName != nameOther);
        QAction *remove = window->getAction(QStringLiteral("actionDelete"));
        QVERIFY(remove);
        QCOMPARE(remove->isEnabled(), admin);

        HierarchicalTreeWidget *tree = window->getGroupsTree()->tree();
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_Delete);
        // The command's own slot, as a script or a template calls it.
        window->deleteRecord();
        if (admin) {
            QCOMPARE(messages.questions.size(), 2);
            for (const QString &question : qAsConst(messages.questions)) {
                QVERIFY2(question.startsWith(QStringLiteral("Удалить запись")), qPrintable(question));
                QVERIFY2(question.contains(recordName), qPrintable(question));
            }
            QCOMPARE(messages.errors, QStringList());
        } else {
            QCOMPARE(messages.questions, QStringList());
            // The same reason from the key and from the command: the
            // list's rights (or its view-only state) refuse the delete.
            QCOMPARE(messages.errors.size(), 2);
            QCOMPARE(messages.errors.at(1), messages.errors.at(0));
            QVERIFY2(messages.errors.first().contains(QStringLiteral("удалять записи")), qPrintable(messages.errors.first()));
        }
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.%1 WHERE id IN (%2, %3)")
                              .arg(rows)
                              .arg(record)
                              .arg(other))
                     .value(0),
                 QStringLiteral("2"));
    }

    // The goods' selection form of a link that takes records only: a double
    // click or Enter on the group «Продукты» opens it (its records are the
    // rows, nothing is chosen, the form stays), a record is chosen; the
    // group handed to "Выбрать" is refused with the ban's message.
    void selectionFormOpensAGroup_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("double click") << "double click";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("Выбрать") << "button";
    }

    void selectionFormOpensAGroup()
    {
        QFETCH(QString, how);
        zvbizlogictest::MessageRecorder messages;
        AdvancedLineEdit field;
        GoodsChoice receiver;
        const ObjectInfo goods = zvbizlogictest::dictionary(QStringLiteral("Номенклатура"));
        ObjectPropertyList properties{
            ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("lineEdit"), &field)),
            ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), &receiver)),
            ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("refreshMethod"),
                                                             QStringLiteral("1chosen(DBSerial)"))),
            ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("additionalTableFeatures"),
                                                             QStringLiteral("forbiddenGroupChoice")))};
        BaseGuiLogic *logic = BaseGuiLogic::executeOperation(goods, tables, QStringLiteral("SHOW"), properties);
        QVERIFY(logic && !logic->getObjectWidgets().isEmpty());
        auto *window = qobject_cast<DictTableWindow *>(logic->getObjectWidgets().last().data());
        QVERIFY(window && window->isSelectMode() && window->getTable() && window->getTable()->model());
        window->getWidget()->resize(1000, 400);
        window->getWidget()->show();
        BaseTable *table = window->getTable();
        BaseTableModel *model = table->model();
        QTableView *view = table->view();
        const auto rowOf = [model](DBSerial id) {
            for (int row = 0; row < model->rowCount(); ++row) {
                if (model->rowId(row) == id)
                    return row;
            }
            return -1;
        };
        const DBSerial group =
            db.query(QStringLiteral("SELECT id FROM s_content.dict_goods WHERE name = 'Продукты' AND is_group")).value(0).toULongLong();
        QVERIFY(group != 0);
        const int groupRow = rowOf(group);
        QVERIFY(groupRow >= 0);
        const auto activate = [&](int row) {
            const QModelIndex index = model->index(row, 0);
            view->setCurrentIndex(index);
            if (how == QLatin1String("enter")) {
                QTest::keyClick(view, Qt::Key_Return);
            } else {
                const QPoint at = view->visualRect(index).center();
                QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            }
        };
        if (how == QLatin1String("button")) {
            view->setCurrentIndex(model->index(groupRow, 0));
            window->getAction(QStringLiteral("actionSelect"))->trigger();
            QVERIFY(receiver.ids.isEmpty());
            QCOMPARE(messages.errors.size(), 1);
            QVERIFY2(messages.errors.first().contains(QStringLiteral("запрет на выбор групп")),
                     qPrintable(messages.errors.first()));
            QVERIFY(window->getWidget()->isVisible());
            guiLogicHelper->deleteGuiLogics();
            return;
        }
        activate(groupRow);
        QVERIFY(receiver.ids.isEmpty());
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('|')));
        QVERIFY(window->getWidget()->isVisible());
        QCOMPARE(listIds(window->getDataSource()),
                 sqlIds(QStringLiteral("SELECT id FROM s_content.dict_goods WHERE parent = %1 ORDER BY id").arg(group)));
        const DBSerial record =
            db.query(QStringLiteral("SELECT min(id) FROM s_content.dict_goods WHERE parent = %1").arg(group)).value(0).toULongLong();
        QVERIFY(rowOf(record) >= 0);
        activate(rowOf(record));
        QCOMPARE(receiver.ids, QList<DBSerial>{record});
        guiLogicHelper->deleteGuiLogics();
    }

    // "Добавить группу" and "Переместить в группу" belong to a hierarchy: a
    // table marked hierarchical without the hierarchy fields (the demo's
    // goods) offers neither, and asking for a group there opens nothing.
    void groupCommandsOnlyWithTheHierarchyFields_data()
    {
        QTest::addColumn<QString>("dictionary");
        QTest::addColumn<bool>("hierarchical");
        QTest::newRow("catalogue") << "КаталогТоваров" << true;
        QTest::newRow("goods") << "Номенклатура" << true;
        QTest::newRow("stores") << "Склады" << false;
    }

    void groupCommandsOnlyWithTheHierarchyFields()
    {
        QFETCH(QString, dictionary);
        QFETCH(bool, hierarchical);
        const ObjectInfo info = zvbizlogictest::dictionary(dictionary);
        BaseGuiLogic *logic = BaseGuiLogic::executeOperation(info, tables, QStringLiteral("SHOW"), ObjectPropertyList());
        QVERIFY(logic && !logic->getObjectWidgets().isEmpty());
        auto *window = qobject_cast<DictTableWindow *>(logic->getObjectWidgets().last().data());
        QVERIFY(window && window->getDataSource());
        QCOMPARE(window->getDataSource()->isHierarchical(), hierarchical);
        for (const char *name : {"actionAddGroup", "actionMoveToGroup"}) {
            QAction *action = window->getAction(QLatin1String(name));
            QVERIFY(action);
            QVERIFY2(action->isVisible() == hierarchical, name);
        }
        QSignalSpy opened(window, &DictTableWindow::recordFormRequested);
        window->onAddGroup();
        QCOMPARE(opened.count(), hierarchical ? 1 : 0);
        guiLogicHelper->deleteGuiLogics();
    }

    // A group's record form comes from its own template.
    void groupFormTemplate()
    {
        ObjectInfo group = catalogue;
        group.objectPurpose = QStringLiteral("dict_item");
        group.objectId = 1;
        BaseBusinessLogic *logic = businessLogicHelper->createBusinessLogic(group, catalogue);
        QVERIFY(logic);
        ObjectPropertyList properties{ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("alternativeTemplate"), QStringLiteral("ГруппаСправочника")))};
        ObjectBaseTemplate *form = logic->getObjectTemplate(properties);
        QVERIFY(form);
        QCOMPARE(form->getObjectName(), QStringLiteral("ФормаГруппыСправочника"));
        delete form;
    }
};

QTEST_MAIN(TestDbDictTreeTableWindow)
#include "tst_db_dicttreetablewindow.moc"
