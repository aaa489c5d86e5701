// The groups tree on the demo catalogue ("КаталогТоваров": groups 1 and 2 at
// the top, 3 and 4 in 1, 5 in 2, records below them): only the top groups
// load at first, a group has an expander exactly when it has groups below it,
// a group loads once on its first expansion; choosing a group restricts the
// list's data source through the form controller; the four view modes switch
// without losing the current record; a selection form accepts a record on a
// double click and hands its id to the calling line edit.
#include "formtestutil.h"
#include "groupstreeenv.h"
#include "modalanswer.h"

#include "controller/basecontroller.h"
#include "datasource/basedatasource.h"
#include "fieldshelper/fieldshelper.h"
#include "containers/basebuttons.h"
#include "groupstree/basegroupstree.h"
#include "objectguihelper/objectguihelper.h"

#include "advancedlineedit.h"
#include "dbutils.h"
#include "guihelper.h"
#include "hierarchicaltable.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "usersettings.h"
#include "../../zvgui/themefixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QScopeGuard>
#include <QtTest>

namespace {

const char secondConnection[] = "groupsTreeSecond";

QList<DBSerial> idsBySql(const QString &sql)
{
    return zvformtest::idsBySql(QLatin1String(secondConnection), sql);
}

QList<DBSerial> childIds(QTreeWidgetItem *item)
{
    QList<DBSerial> ids;
    for (int i = 0; item && i < item->childCount(); ++i)
        ids << item->child(i)->data(0, BaseGroupsTree::IdRole).toULongLong();
    return ids;
}

bool hasPlaceholder(QTreeWidgetItem *item)
{
    return item && item->childCount() == 1 && item->child(0)->data(0, BaseGroupsTree::IdRole).toString() == QLatin1String("fake");
}

QTreeWidgetItem *itemOf(HierarchicalTreeWidget *tree, DBSerial id)
{
    return FieldsHelper::findItem(id, tree);
}

QList<DBSerial> rowIds(BaseDataSource *ds)
{
    QList<DBSerial> ids;
    for (int row = 0; row < ds->getRowCount(); ++row)
        ids << ds->getItemId(row);
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

// Closes a whole form when a signal reaches it, its close deleting the form
// at once (a form's script handing it to the GUI helper).
class FormCloser : public QObject
{
    Q_OBJECT

public:
    QPointer<ObjectWidget> form;

public slots:
    void closeForm()
    {
        if (form)
            objectGuiHelper->deleteObject(form.data());
    }
};

class TestDbGroupsTree : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;

    struct Form
    {
        ObjectWidget *root = nullptr;
        BaseGroupsTree *tree = nullptr;
        BaseDataSource *treeSource = nullptr;
        BaseDataSource *listSource = nullptr;
        BaseController *controller = nullptr;
    };

    // A dictionary form: the groups tree with a data source of its own, the
    // list's data source, the controller; the tree joined to both by the
    // connection files, as the form does it.
    Form openForm(const ObjectPropertyList &rootProperties = ObjectPropertyList(), const QString &treeProperties = QString())
    {
        Form form;
        form.root = zvformtest::buildForm(
            QString::fromUtf8("<widget class=\"baseBoxLayout\" name=\"form\">"
                              "<widget class=\"baseGroupsTree\" name=\"tree\">%1</widget>"
                              "<dataSource class=\"baseDataSource\" name=\"treeSource\"/>"
                              "<dataSource class=\"baseDataSource\" name=\"listSource\"/>"
                              "<controller class=\"baseController\" name=\"КонтроллерСправочника\">"
                              "<property name=\"mainDataSourceObjectName\"><string>listSource</string></property>"
                              "</controller></widget>").arg(treeProperties),
            rootProperties);
        if (!form.root)
            return form;
        form.tree = qobject_cast<BaseGroupsTree *>(form.root->findObjectInChildObjects(QStringLiteral("tree")));
        form.treeSource = qobject_cast<BaseDataSource *>(form.root->findObjectInChildObjects(QStringLiteral("treeSource")));
        form.listSource = qobject_cast<BaseDataSource *>(form.root->findObjectInChildObjects(QStringLiteral("listSource")));
        form.controller = qobject_cast<BaseController *>(
            form.root->findObjectInChildObjects(QString::fromUtf8("КонтроллерСправочника")));
        if (!form.tree || !form.treeSource || !form.listSource || !form.controller)
            return Form();
        ObjectBase::makeAutoConnections(form.tree, form.treeSource, QString());
        ObjectBase::makeAutoConnections(form.tree, form.controller, QString());
        form.tree->connectCallHandlers(false);
        form.treeSource->connectCallHandlers(false);
        form.controller->connectCallHandlers(false);
        // The list would make the record current and report it.
        connect(form.listSource, &BaseDataSource::selectItem, form.controller,
                QOverload<DBSerial, int>::of(&BaseController::itemSelected));
        form.treeSource->setObjectInfo(zvgroupstreetest::catalogueInfo());
        form.listSource->setObjectInfo(zvgroupstreetest::catalogueInfo());
        form.root->refreshObject();
        return form;
    }

    void closeForm(Form &form)
    {
        if (form.root)
            objectGuiHelper->deleteObject(form.root);
        form = Form();
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvtest::initObjectDataGlobals(0x00FFFFFF);
        if (zvformtest::initFormGlobals(0x00ff0000)) {
            createObjectGuiHelper();
            if (!styleHelper)
                new StyleHelper();
            objectGuiHelper->preInit();
            objectGuiHelper->init();
        }
        if (!guiHelper)
            guiHelper = new GuiHelper();
        QString error;
        QVERIFY2(zvtest::createPlatformDatabase(m_db, true, &error), qPrintable(error));
        // The catalogue's groups carry a universal storage attribute
        // ("Поставщик": setting, value, view), read with the metadata.
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "ALTER TABLE s_content.dict_catalogue ADD COLUMN us_setting_supplier bigint, "
                                 "ADD COLUMN us_value_supplier text, ADD COLUMN us_view_supplier text;"
                                 "INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, "
                                 "alias, name_short, name_full, view_field, necessary_field, unique_field, "
                                 "for_text_search, purpose, view_order, delete_action) VALUES "
                                 "(9901, 2, 1065, 6212, 1, 'УХ_Н_Поставщик', 'us_setting_supplier', 'Настройка поставщика', "
                                 "false, false, false, false, '', 90, ''),"
                                 "(9902, 2, 1065, 10, 1, 'УХ_З_Поставщик', 'us_value_supplier', 'Значение поставщика', "
                                 "false, false, false, false, '', 91, ''),"
                                 "(9903, 2, 1065, 6213, 1, 'УХ_П_Поставщик', 'us_view_supplier', 'Поставщик', "
                                 "false, false, false, false, '', 92, '');"
                                 "INSERT INTO s_content.dict_measure_settings (id, name, alias, measure_kind, "
                                 "input_format, output_format) VALUES (30, 'Поставщик', 'supplier', 1, "
                                 "'[link:Организации]', '');"
                                 "UPDATE s_content.dict_catalogue SET us_setting_supplier = 30, us_value_supplier = "
                                 "(SELECT uuid::text FROM s_content.dict_organizations WHERE id = 1), "
                                 "us_view_supplier = 'ООО' WHERE id = 7;"
                                 "DELETE FROM s_service.object_cache"),
                             &error),
                 qPrintable(error));
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error, false), qPrintable(error));
        QVERIFY2(zvtest::openPlainConnection(m_db, QLatin1String(secondConnection), &error), qPrintable(error));
        UserInfo user = globalProjectSettings.getUser();
        user.id = 1;
        user.appName = QStringLiteral("admin");
        globalProjectSettings.setUser(user);
        QVERIFY(!zvgroupstreetest::catalogueInfo().isEmpty());
        if (systemUtils)
            systemUtils->setShowErrorMessages(false);
    }

    void cleanupTestCase()
    {
        QSqlDatabase::removeDatabase(QLatin1String(secondConnection));
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void loadsGroupsLevelByLevel()
    {
        Form form = openForm();
        QVERIFY(form.root);
        HierarchicalTreeWidget *tree = form.tree->tree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *root = tree->topLevelItem(0);
        QVERIFY(hasPlaceholder(root));
        QSignalSpy selects(form.tree, &BaseGroupsTree::select);
        root->setExpanded(true);
        QCOMPARE(selects.count(), 1);
        // Only the top groups, each with an expander: both hold groups.
        QCOMPARE(childIds(root),
                 idsBySql(QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE parent_id IS NULL AND is_group ORDER BY name, id")));
        QCOMPARE(childIds(root), (QList<DBSerial>{2, 1}));
        QVERIFY(hasPlaceholder(itemOf(tree, 1)));
        QVERIFY(hasPlaceholder(itemOf(tree, 2)));
        QVERIFY(!itemOf(tree, 3));
        // A group is loaded on its first expansion, and only then.
        itemOf(tree, 1)->setExpanded(true);
        QCOMPARE(selects.count(), 2);
        QCOMPARE(childIds(itemOf(tree, 1)), (QList<DBSerial>{4, 3}));
        // Groups 3 and 4 hold records only: no expander.
        QCOMPARE(itemOf(tree, 3)->childCount(), 0);
        QCOMPARE(itemOf(tree, 4)->childCount(), 0);
        QVERIFY(itemOf(tree, 3)->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator);
        itemOf(tree, 1)->setExpanded(false);
        itemOf(tree, 1)->setExpanded(true);
        QCOMPARE(selects.count(), 2);
        // The child query is bound: the condition names the parameter.
        const QStringList where = selects.last().at(0).toStringList();
        QVERIFY(where.join(QLatin1Char(' ')).contains(QStringLiteral(":parentGroupId")));
        const QList<QueryBindValue> binds = selects.last().at(1).value<QList<QueryBindValue>>();
        QCOMPARE(binds.size(), 1);
        QCOMPARE(binds.first().value().toULongLong(), DBSerial(1));
        // Reloading a loaded group reads it again and leaves no current item.
        tree->setCurrentItem(itemOf(tree, 3));
        QVERIFY(tree->currentItem());
        form.tree->reloadGroup(1);
        QCOMPARE(selects.count(), 3);
        QVERIFY(!tree->currentItem());
        QCOMPARE(childIds(itemOf(tree, 1)), (QList<DBSerial>{4, 3}));
        form.tree->getWidget()->resize(320, 240);
        zvformtest::savePng(form.tree->getWidget(), QStringLiteral("groupstree-levels"));
        closeForm(form);
    }

    // Outside the list-hidden mode the tree's last column takes the width
    // left, whatever the form's template says of it: a tree placed by a
    // template without the property does not keep one narrow column.
    void lastColumnTakesTheWidthLeft_data()
    {
        QTest::addColumn<QString>("treeProperties");
        QTest::newRow("no property") << QString();
        QTest::newRow("property false")
            << QStringLiteral("<property name=\"baseGroupsTreeStretchLastSection\"><bool>false</bool></property>");
    }
    void lastColumnTakesTheWidthLeft()
    {
        QFETCH(QString, treeProperties);
        Form form = openForm(ObjectPropertyList(), treeProperties);
        QVERIFY(form.root);
        HierarchicalTreeWidget *tree = form.tree->tree();
        QVERIFY(tree->header()->stretchLastSection());
        form.root->getWidget()->resize(600, 300);
        form.root->getWidget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.root->getWidget()));
        QHeaderView *header = tree->header();
        int shown = 0;
        for (int section = 0; section < header->count(); ++section)
            shown += header->isSectionHidden(section) ? 0 : header->sectionSize(section);
        QCOMPARE(shown, tree->viewport()->width());
        closeForm(form);
    }

    // The folder images of the tree come from the theme's constants file
    // "icons": a closed group, a group once opened, as the table's do; the
    // names of the file "default" are not read.
    void folderIconsFromTheThemeIcons()
    {
        QVERIFY(styleHelper);
        // The form is built from the real storages; the theme's constants
        // come from throwaway ones for the groups loaded after that.
        Form form = openForm();
        QVERIFY(form.root);
        HierarchicalTreeWidget *tree = form.tree->tree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *root = tree->topLevelItem(0);
        const QString platformDir = globalProjectSettings.getDataDir(0);
        const QString appDir = globalProjectSettings.getDataDir(1);
        auto restore = qScopeGuard([&] {
            globalProjectSettings.setDataDir(0, platformDir);
            globalProjectSettings.setDataDir(1, appDir);
            styleHelper->reloadContantsByFileName(QStringLiteral("icons"));
            styleHelper->reloadContantsByFileName(QStringLiteral("default"));
            closeForm(form);
        });
        ThemeFixture fx;
        const QString theme = QStringLiteral("default");
        fx.constants(0, theme, QStringLiteral("icons"),
                     "{ \"folderClosed\": \"tree/theme_closed\", \"folderOpened\": \"tree/theme_opened\" }");
        fx.constants(0, theme, QStringLiteral("default"),
                     "{ \"folderClosed\": \"tree/wrong_closed\", \"folderOpened\": \"tree/wrong_opened\" }");
        for (const char *name : {"theme_closed", "theme_opened", "wrong_closed", "wrong_opened", "folder_closed", "folder_opened"})
            fx.image(0, theme, QStringLiteral("tree/") + QLatin1String(name), Qt::red);
        styleHelper->reloadContantsByFileName(QStringLiteral("icons"));
        styleHelper->reloadContantsByFileName(QStringLiteral("default"));
        const QIcon closed = styleHelper->getIcon(QStringLiteral("tree/theme_closed"));
        const QIcon opened = styleHelper->getIcon(QStringLiteral("tree/theme_opened"));
        QVERIFY(!closed.isNull() && !opened.isNull());

        root->setExpanded(true);
        QCOMPARE(root->icon(0).cacheKey(), opened.cacheKey());
        QCOMPARE(childIds(root), (QList<DBSerial>{2, 1}));
        QCOMPARE(itemOf(tree, 1)->icon(0).cacheKey(), closed.cacheKey());
        QCOMPARE(itemOf(tree, 2)->icon(0).cacheKey(), closed.cacheKey());
    }

    // A universal storage view among the tree's fields (the records shown in
    // the tree) links to the record its value names when its setting names
    // a table: the current item's cell offers the button that opens that
    // record; another item, whose attribute is empty, offers none.
    void universalStorageLinkButtonInTheTree()
    {
        Form form = openForm();
        QVERIFY(form.root);
        form.tree->setListHiddenMode(true);
        HierarchicalTreeWidget *tree = form.tree->tree();
        form.tree->getWidget()->show();
        form.tree->scrollToItem(7, -1);
        QTreeWidgetItem *linked = itemOf(tree, 7);
        QTreeWidgetItem *plain = itemOf(tree, 6);
        QVERIFY(linked && plain);
        QVERIFY(form.tree->fieldsHelper());
        const int column = form.tree->fieldsHelper()->getFieldIndex(QStringLiteral("УХ_П_Поставщик"));
        QVERIFY(column >= 0);
        const auto buttonOf = [tree, column](QTreeWidgetItem *item) -> QToolButton * {
            QWidget *widget = tree->itemWidget(item, column);
            return widget ? widget->findChild<QToolButton *>(QStringLiteral("openButton")) : nullptr;
        };
        tree->setCurrentItem(plain);
        QVERIFY(!buttonOf(plain));
        // A plain link cell of the current item has its button too: the
        // record's group.
        const int parent = form.tree->fieldsHelper()->getFieldIndex(QStringLiteral("ИдентификаторРодительскойЗаписи"));
        QVERIFY(parent >= 0);
        QWidget *groupLink = tree->itemWidget(plain, parent);
        QVERIFY(groupLink);
        auto *openGroup = groupLink->findChild<QToolButton *>(QStringLiteral("openButton"));
        QVERIFY(openGroup);
        QCOMPARE(openGroup->property("objectId").toULongLong(),
                 idsBySql(QStringLiteral("SELECT parent_id FROM s_content.dict_catalogue WHERE id = 6")).value(0));
        tree->setCurrentItem(linked);
        QToolButton *open = buttonOf(linked);
        QVERIFY(open);
        QCOMPARE(open->property("objectId").toULongLong(), 1ULL);
        tree->setCurrentItem(plain);
        QVERIFY(!buttonOf(linked));
        closeForm(form);
    }

    // The link cells of the current item: the linked field with its value
    // is asked of the data source for the item's record, and the cell's
    // button opens the record the answer names.
    void linkButtonsAskForTheLinkedField()
    {
        Form form = openForm();
        QVERIFY(form.root);
        HierarchicalTreeWidget *tree = form.tree->tree();
        // The parent group as a second column.
        FieldsHelper *helper = form.tree->fieldsHelper();
        QVERIFY(helper);
        const QString parentAlias = QStringLiteral("ИдентификаторРодительскойЗаписи");
        QList<FieldInfo> shown = helper->getFields();
        for (const FieldInfo &field : helper->getAllFields()) {
            if (field.fieldMetaAlias == parentAlias)
                shown.append(field);
        }
        QVERIFY(shown.size() > helper->getFields().size());
        helper->setFields(shown);
        helper->setHeader();
        form.tree->refreshTree();
        form.tree->getWidget()->show();
        tree->topLevelItem(0)->setExpanded(true);
        QVERIFY(itemOf(tree, 1));
        itemOf(tree, 1)->setExpanded(true);
        QTreeWidgetItem *three = itemOf(tree, 3);
        QVERIFY(three);
        int parentColumn = -1;
        for (int c = 0; c < tree->columnCount(); ++c) {
            if (helper->getField(c).fieldMetaAlias == parentAlias)
                parentColumn = c;
        }
        QVERIFY(parentColumn >= 0);
        QList<QPair<QString, DBSerial>> asked;
        DBSerial answered = 0;
        connect(form.tree, &BaseGroupsTree::getFieldWithValue, form.tree,
                [&](QString alias, FieldInfo *info, DBSerial objectId) {
                    asked.append({alias, objectId});
                    if (alias != parentAlias || !info)
                        return;
                    answered = info->currentValue.toULongLong();
                    info->currentValue = QVariant::fromValue<DBSerial>(2);
                });
        tree->setCurrentItem(three);
        QVERIFY(asked.contains(qMakePair(parentAlias, DBSerial(3))));
        // The data source (joined before this receiver) knows group 3's parent.
        QCOMPARE(answered, DBSerial(1));
        QWidget *frame = tree->itemWidget(three, parentColumn);
        QVERIFY(frame);
        auto *open = frame->findChild<QToolButton *>(QStringLiteral("openButton"));
        QVERIFY(open);
        QCOMPARE(open->property("objectId").toULongLong(), DBSerial(2));
        closeForm(form);
    }

    void choosingAGroupRestrictsTheList()
    {
        Form form = openForm();
        QVERIFY(form.root);
        HierarchicalTreeWidget *tree = form.tree->tree();
        // A group that is not loaded yet is found through its record's
        // parents; a loaded one is chosen directly.
        form.tree->scrollToItem(6, -1);
        QCOMPARE(form.tree->getCurrentItemGroupId(), DBSerial(3));
        QCOMPARE(rowIds(form.listSource),
                 idsBySql(QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE parent_id = 3 ORDER BY id")));
        form.tree->scrollToItem(22, -1);
        QCOMPARE(rowIds(form.listSource),
                 idsBySql(QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE parent_id = 5 ORDER BY id")));
        // The root: the records without a parent (none but the top groups).
        tree->setCurrentItem(tree->topLevelItem(0));
        QCOMPARE(rowIds(form.listSource),
                 idsBySql(QStringLiteral("SELECT id FROM s_content.dict_catalogue WHERE parent_id IS NULL ORDER BY id")));
        closeForm(form);
    }

    void selectionHandlerThatReloadsTheTree_data()
    {
        QTest::addColumn<bool>("records");
        QTest::newRow("groups") << false;
        QTest::newRow("groups and records, no list") << true;
    }

    // A form's handler of "an item is chosen" may read the tree again
    // (refreshTree frees every item): choosing an item by its id reads
    // nothing of the freed item afterwards (run under valgrind for the freed
    // reads), and the item the reloaded tree shows is the last told.
    void selectionHandlerThatReloadsTheTree()
    {
        QFETCH(bool, records);
        Form form = openForm();
        QVERIFY(form.root);
        form.tree->scrollToItem(6, -1);
        QCOMPARE(form.tree->getCurrentItemGroupId(), DBSerial(3));
        if (records)
            form.controller->setListHiddenMode();
        form.tree->tree()->setCurrentItem(form.tree->tree()->topLevelItem(0));
        int reloads = 0;
        connect(form.tree, qOverload<bool>(&BaseGroupsTree::itemSelected), form.tree, [&] {
            if (!reloads++)
                form.tree->refreshTree();
        });
        QSignalSpy chosen(form.tree, SIGNAL(itemSelected(DBSerial,int)));
        form.tree->selectItem(3, 0, false);
        QVERIFY(reloads >= 1);
        // The reload made its root current: the group it took away is not
        // told as chosen after it (the form's record was the group the tree
        // no longer showed), the item the tree shows is.
        QTreeWidgetItem *shown = form.tree->tree()->currentItem();
        QVERIFY(shown);
        QVERIFY(!chosen.isEmpty());
        QCOMPARE(chosen.last().at(0).toULongLong(), shown->data(0, Qt::UserRole).toULongLong());
        QVERIFY(chosen.last().at(0).toULongLong() != 3ULL);
        QVERIFY(form.tree->tree()->topLevelItemCount() > 0);
        closeForm(form);
    }

    // A form's handler of "an item is chosen" may choose another group (a
    // script that goes on to a group of its own): the group it chose is the
    // last one told, to the form and to the data source, as the tree shows
    // it; the change it answered told its own group after it, so the form
    // acted on a group the tree no longer showed as current.
    void aHandlerThatChoosesAnotherGroupIsTheLastTold_data()
    {
        QTest::addColumn<bool>("records");
        QTest::newRow("groups") << false;
        QTest::newRow("groups and records, no list") << true;
    }

    void aHandlerThatChoosesAnotherGroupIsTheLastTold()
    {
        QFETCH(bool, records);
        Form form = openForm();
        QVERIFY(form.root);
        if (records)
            form.controller->setListHiddenMode();
        form.tree->scrollToItem(6, -1);
        form.tree->tree()->setCurrentItem(form.tree->tree()->topLevelItem(0));
        QSignalSpy current(form.tree, SIGNAL(setCurrentObjectId(DBSerial,int)));
        QSignalSpy chosen(form.tree, SIGNAL(itemSelected(DBSerial,int)));
        bool redirected = false;
        connect(form.tree, qOverload<DBSerial, int>(&BaseGroupsTree::itemSelected), form.tree,
                [&](DBSerial id, int) {
                    if (id == 3 && !redirected) {
                        redirected = true;
                        form.tree->selectItem(4, 0, false);
                    }
                });
        current.clear();
        chosen.clear();
        form.tree->selectItem(3, 0, false);
        QTreeWidgetItem *shown = form.tree->tree()->currentItem();
        QVERIFY(shown);
        QCOMPARE(shown->data(0, Qt::UserRole).toULongLong(), 4ULL);
        // Once the group chosen is told, the group left behind is not.
        const auto told = [](const QSignalSpy &spy) {
            QStringList ids;
            for (const QList<QVariant> &report : spy)
                ids << report.at(0).toString();
            return ids;
        };
        for (const QSignalSpy *spy : {&current, &chosen}) {
            const QStringList ids = told(*spy);
            QVERIFY2(ids.contains(QStringLiteral("4")), qPrintable(ids.join(QLatin1Char(' '))));
            QVERIFY2(!ids.mid(ids.indexOf(QStringLiteral("4"))).contains(QStringLiteral("3")),
                     qPrintable(ids.join(QLatin1Char(' '))));
        }
        closeForm(form);
    }

    void activationHandlerThatClosesTheForm_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("double click") << false;
        QTest::newRow("F3") << true;
    }

    // A form's handler of "a record is activated" may close the form (as a
    // close whose end deletes it at once): the activation ends there. It
    // went on in the freed tree to look for the form's controller, and the
    // program crashed.
    void activationHandlerThatClosesTheForm()
    {
        QFETCH(bool, byKey);
        Form form = openForm();
        QVERIFY(form.root);
        form.controller->setListHiddenMode();
        form.tree->scrollToItem(6, -1);
        QTreeWidgetItem *record = itemOf(form.tree->tree(), 6);
        QVERIFY(record);
        QVERIFY(!record->data(0, BaseGroupsTree::GroupMarkRole).toBool());
        form.tree->tree()->setCurrentItem(record);
        QPointer<ObjectWidget> root(form.root);
        int activated = 0;
        connect(form.tree, qOverload<>(&BaseGroupsTree::itemActivated), this, [&form, &activated] {
            ++activated;
            objectGuiHelper->deleteObject(form.root);
        });
        if (byKey)
            QCOMPARE(form.tree->processKeyPress(Qt::Key_F3, Qt::NoModifier), 3);
        else
            emit form.tree->tree()->itemActivated(record, 0);
        QCOMPARE(activated, 1);
        QVERIFY(root.isNull());
        form = Form();
    }

    // A form's handler of a chosen group (each of the tree's reports of
    // it) may close the form, its close deleting it at once: the change
    // ends there, chosen by the form (selectItem) or by the tree itself.
    // It went on in the freed tree to tell the group's id, its data source's
    // group and the next reports, and the program crashed.
    void aChoiceHandlerThatClosesTheFormEndsTheChange_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<bool>("bySelectItem");
        for (const char *signal : {"itemSelected(DBSerial,int)", "setCurrentObjectId(DBSerial,int)",
                                   "itemSelected(bool)", "currentItemChanged()"}) {
            QTest::addRow("%s, chosen by the form", signal) << QString::fromLatin1(signal) << true;
            QTest::addRow("%s, chosen in the tree", signal) << QString::fromLatin1(signal) << false;
        }
    }

    void aChoiceHandlerThatClosesTheFormEndsTheChange()
    {
        QFETCH(QString, signal);
        QFETCH(bool, bySelectItem);
        Form form = openForm();
        QVERIFY(form.root);
        form.tree->scrollToItem(6, -1);
        form.tree->tree()->setCurrentItem(form.tree->tree()->topLevelItem(0));
        QPointer<ObjectWidget> root(form.root);
        FormCloser closer;
        closer.form = form.root;
        const QByteArray signature = "2" + signal.toLatin1();
        QVERIFY(connect(form.tree, signature.constData(), &closer, SLOT(closeForm())));
        if (bySelectItem) {
            form.tree->selectItem(3, 0, false);
        } else {
            QTreeWidgetItem *group = itemOf(form.tree->tree(), 3);
            QVERIFY(group);
            form.tree->tree()->setCurrentItem(group);
        }
        QVERIFY(root.isNull());
        form = Form();
    }

    // The tree's own commands choose a group or a record on their way (the
    // form choosing the record it shows, view, edit, copy and add, in a form
    // or in place, the reload after an edit, a sort): a form's handler of
    // that choice may close the form, its close deleting it at once. The
    // command ends there. It went on in the freed tree to choose the record,
    // reload the group or open the row, and the program crashed.
    void aChoiceHandlerThatClosesTheFormEndsTheCommand_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("command");
        // The form's commands keep the current group: only the choice of it
        // again is reported, not a change of the current item.
        const QStringList keepTheCurrent{"view", "edit in a form", "copy in a form"};
        const QStringList commands = keepTheCurrent + QStringList{"the form's record", "edit in place", "copy in place",
                                                                  "add in place", "reload after the edit", "sort"};
        for (const QString &signal : {QStringLiteral("itemSelected(bool)"), QStringLiteral("currentItemChanged()")}) {
            for (const QString &command : commands) {
                if (signal == QLatin1String("currentItemChanged()") && keepTheCurrent.contains(command))
                    continue;
                QTest::newRow(qPrintable(command + QStringLiteral(", ") + signal)) << signal << command;
            }
        }
    }

    void aChoiceHandlerThatClosesTheFormEndsTheCommand()
    {
        QFETCH(QString, signal);
        QFETCH(QString, command);
        Form form = openForm();
        QVERIFY(form.root);
        HierarchicalTreeWidget *tree = form.tree->tree();
        form.tree->scrollToItem(6, -1);
        QTreeWidgetItem *start = itemOf(tree, command == QLatin1String("the form's record") ? 2 : 3);
        QVERIFY(start);
        tree->setCurrentItem(start);
        if (command.endsWith(QLatin1String("in place")) || command == QLatin1String("reload after the edit")) {
            form.tree->tableFeaturesChanged(QStringList{QStringLiteral("hierarchical"), QStringLiteral("directedit")}, 0);
            form.tree->setEditMode(QStringLiteral("directedit"));
        } else {
            form.tree->setEditMode(QStringLiteral("formedit"));
        }
        QPointer<ObjectWidget> root(form.root);
        FormCloser closer;
        closer.form = form.root;
        const QByteArray signature = "2" + signal.toLatin1();
        QVERIFY(connect(form.tree, signature.constData(), &closer, SLOT(closeForm())));
        if (command == QLatin1String("the form's record"))
            form.tree->setCurrentObjectIdInTree(3, 0);
        else if (command == QLatin1String("view"))
            form.tree->onView();
        else if (command.startsWith(QLatin1String("edit")))
            form.tree->onEditInForm();
        else if (command.startsWith(QLatin1String("copy")))
            form.tree->onCopy();
        else if (command == QLatin1String("add in place"))
            form.tree->onAdd();
        else if (command == QLatin1String("reload after the edit"))
            form.tree->onAcceptOrRejectReload();
        else
            form.tree->setSorts(0, false, 0);
        QVERIFY(root.isNull());
        form = Form();
    }

    // A command given while a row is open in place commits the row first;
    // a form's handler of the commit may close the form, its close deleting
    // it at once. The command ends there: it went on in the freed tree.
    void aCommitHandlerThatClosesTheFormEndsTheCommand_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *command : {"view", "edit in a form", "add in place", "accept the edit"})
            QTest::newRow(command) << QString::fromLatin1(command);
    }

    void aCommitHandlerThatClosesTheFormEndsTheCommand()
    {
        QFETCH(QString, command);
        Form form = openForm();
        QVERIFY(form.root);
        // The tree and the list both shown, whatever mode an earlier form
        // left in the user's settings.
        form.controller->setNoHiddenMode();
        HierarchicalTreeWidget *tree = form.tree->tree();
        form.tree->scrollToItem(6, -1);
        QTreeWidgetItem *start = itemOf(tree, 3);
        QVERIFY(start);
        tree->setCurrentItem(start);
        form.tree->tableFeaturesChanged(QStringList{QStringLiteral("hierarchical"), QStringLiteral("directedit"),
                                                    QStringLiteral("formedit")},
                                        0);
        form.tree->setEditMode(QStringLiteral("directedit"));
        form.tree->onEditInForm();
        QPointer<ObjectWidget> root(form.root);
        FormCloser closer;
        closer.form = form.root;
        QVERIFY(connect(form.tree, SIGNAL(itemCommited()), &closer, SLOT(closeForm())));
        if (command == QLatin1String("view")) {
            form.tree->onView();
        } else if (command == QLatin1String("edit in a form")) {
            form.tree->onEditInForm();
        } else if (command == QLatin1String("add in place")) {
            form.tree->onAdd();
        } else {
            form.tree->onCommitAccept();
        }
        QVERIFY(root.isNull());
        form = Form();
    }

    void viewModesKeepTheCurrentRecord()
    {
        Form form = openForm();
        QVERIFY(form.root);
        BaseController *controller = form.controller;
        form.tree->scrollToItem(8, -1);
        controller->itemSelected(8, 0);
        const QString setting = QStringLiteral("%1.%2.representation")
                                    .arg(dataHelper->fillSchemaName(form.listSource->getDataPurpose()),
                                         dataHelper->fillTableName(form.listSource->getDataPurpose()));
        auto mode = [&] {
            const QMap<QString, bool> map = controller->getViewModeFeaturesMap();
            for (const char *name : {"isInExplorerViewMode", "isInListViewMode", "isInHierarchyViewMode",
                                     "isInHierarchicalListViewMode"}) {
                if (map.value(QLatin1String(name)))
                    return QString::fromLatin1(name);
            }
            return QString();
        };
        controller->setTreeHiddenMode();
        QCOMPARE(mode(), QStringLiteral("isInListViewMode"));
        QCOMPARE(form.listSource->getCurrentObjectId(), qulonglong(8));
        QCOMPARE(globalUserSettings.getSettingValue(setting, 99), QStringLiteral("treeHiddenMode"));

        controller->setListHiddenMode();
        QCOMPARE(mode(), QStringLiteral("isInHierarchyViewMode"));
        // The tree shows records now and makes the record current in it.
        QCOMPARE(form.tree->getCurrentRowId(), DBSerial(8));
        QCOMPARE(form.tree->getCurrentRowGroupMark(), false);
        QCOMPARE(globalUserSettings.getSettingValue(setting, 99), QStringLiteral("listHiddenMode"));
        form.tree->getWidget()->resize(320, 400);
        zvformtest::savePng(form.tree->getWidget(), QStringLiteral("groupstree-hierarchy-mode"));

        controller->setHierarchicalMode();
        QCOMPARE(mode(), QStringLiteral("isInHierarchicalListViewMode"));
        QCOMPARE(form.listSource->getCurrentObjectId(), qulonglong(8));
        QCOMPARE(globalUserSettings.getSettingValue(setting, 99), QStringLiteral("showHierarchicalMode"));

        controller->setNoHiddenMode();
        QCOMPARE(mode(), QStringLiteral("isInExplorerViewMode"));
        QCOMPARE(form.listSource->getCurrentObjectId(), qulonglong(8));
        QCOMPARE(globalUserSettings.getSettingValue(setting, 99), QStringLiteral("noHiddenMode"));

        // And back to the list: the record is still the one remembered.
        controller->setTreeHiddenMode();
        QCOMPARE(form.listSource->getCurrentObjectId(), qulonglong(8));
        closeForm(form);
    }

    void selectionFormAcceptsOnDoubleClick()
    {
        // The line edit of a link field keeps the chosen id in the property
        // that "dict_field" names.
        AdvancedLineEdit lineEdit;
        lineEdit.setProperty("dict_field", QStringLiteral("catalogueId"));
        ObjectPropertyList properties{
            ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("lineEdit"), &lineEdit, true))};
        Form form = openForm(properties);
        QVERIFY(form.root);
        QSignalSpy closed(form.controller, SIGNAL(close()));
        form.tree->setSelectionMode(true);
        form.tree->setListHiddenMode(true);
        HierarchicalTreeWidget *tree = form.tree->tree();
        form.tree->scrollToItem(7, -1);
        QTreeWidgetItem *record = itemOf(tree, 7);
        QVERIFY(record);
        QWidget *widget = form.root->getWidget();
        widget->resize(360, 480);
        widget->show();
        QCoreApplication::processEvents();
        tree->scrollToItem(record);
        const QRect rect = tree->visualItemRect(record);
        QVERIFY(rect.isValid());
        const QPoint at(rect.left() + 20, rect.center().y());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(form.tree->getCurrentRowId(), DBSerial(7));
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(guiHelper->getSelectedFromLineEdit(&lineEdit).toULongLong(), 7ULL);
        // A group is not accepted by a double click.
        QTreeWidgetItem *group = itemOf(tree, 3);
        QVERIFY(group);
        const QRect groupRect = tree->visualItemRect(group);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                           QPoint(groupRect.left() + 20, groupRect.center().y()));
        QCOMPARE(closed.count(), 1);
        // With the ban on groups, accepting a group is refused and the form
        // stays open; a record still goes.
        form.controller->featuresChanged(QMap<QString, bool>{{QStringLiteral("forbiddenGroupChoice"), true}});
        form.controller->itemSelected(4, 0);
        form.controller->onSelectAccept();
        QCOMPARE(closed.count(), 1);
        QCOMPARE(guiHelper->getSelectedFromLineEdit(&lineEdit).toULongLong(), 7ULL);
        form.controller->itemSelected(11, 0);
        form.controller->onSelectAccept();
        QCOMPARE(closed.count(), 2);
        QCOMPARE(guiHelper->getSelectedFromLineEdit(&lineEdit).toULongLong(), 11ULL);
        zvformtest::savePng(widget, QStringLiteral("groupstree-selection-form"));
        widget->hide();
        closeForm(form);
    }

    // In the list hidden mode the tree tells the form's actions whether the
    // current item is a record they may act on and whether it is committed.
    // In move mode a record is not an item the form may take (only a group
    // is), so it is reported neither selected nor committed; outside move
    // mode the same record is both.
    void moveModeReportsARecordAsNeitherSelectedNorCommitted()
    {
        Form form = openForm();
        QVERIFY(form.root);
        form.tree->setListHiddenMode(true);
        HierarchicalTreeWidget *tree = form.tree->tree();
        form.tree->scrollToItem(7, -1);
        QTreeWidgetItem *record = itemOf(tree, 7);
        QTreeWidgetItem *group = itemOf(tree, 3);
        QVERIFY(record && group);
        // A record committed (as a posted one is).
        record->setData(0, BaseGroupsTree::CommitedRole, true);
        QSignalSpy features(form.tree, &BaseGroupsTree::featureChanged);
        const auto reported = [&features](const char *name) {
            QVariant last;
            for (const QList<QVariant> &call : features)
                if (call.at(0).toString() == QLatin1String(name))
                    last = call.at(1);
            return last;
        };
        for (const bool move : {false, true}) {
            form.tree->setMoveMode(move);
            tree->setCurrentItem(group);
            features.clear();
            tree->setCurrentItem(record);
            QVERIFY2(!features.isEmpty(), move ? "move" : "plain");
            QCOMPARE(reported("isItemSelected").toBool(), !move);
            QCOMPARE(reported("isItemCommited").toBool(), !move);
        }
        closeForm(form);
    }

    // Accepting a new record (id 0) or one marked for deletion asks through
    // the real question box whether to go on: "Да" hands the id back and
    // closes the form, "Нет" leaves the form open and the line edit as it
    // was.
    void selectionQuestionsGoOnOnYesOnly()
    {
        QSqlQuery sql(QSqlDatabase::database(QLatin1String(secondConnection)));
        QVERIFY2(sql.exec(QStringLiteral("UPDATE s_content.dict_catalogue SET deletion_mark = true WHERE id = 11")),
                 qPrintable(sql.lastError().text()));
        const auto unmark = qScopeGuard([&sql]() {
            sql.exec(QStringLiteral("UPDATE s_content.dict_catalogue SET deletion_mark = false WHERE id = 11"));
        });
        AdvancedLineEdit lineEdit;
        lineEdit.setProperty("dict_field", QStringLiteral("catalogueId"));
        ObjectPropertyList properties{
            ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("lineEdit"), &lineEdit, true))};
        Form form = openForm(properties);
        QVERIFY(form.root);
        QSignalSpy closed(form.controller, SIGNAL(close()));
        form.tree->setSelectionMode(true);
        form.root->getWidget()->show();
        // The questions go to the real box (this test's own connection).
        const auto box = connect(systemUtils, &SystemUtils::showQuestionMessageInGui, guiHelper,
                                 &GuiHelper::showQuestionMessage, Qt::DirectConnection);
        const auto unbox = qScopeGuard([box]() { QObject::disconnect(box); });
        const QString newRecord = QString::fromUtf8(
            "Выбрана новая запись, которая возможно не будет сохранена при закрытии окна выбора.\nПродолжить работу?");
        const QString markedRecord = QString::fromUtf8("Выбрана запись, имеющая пометку удаления.\nПродолжить работу?");
        const struct
        {
            DBSerial id;
            const char *button;
            bool accepted;
        } cases[] = {{11, "Да", true}, {11, "Нет", false}, {0, "Нет", false}, {0, "Да", true}};
        DBSerial shown = 0;
        for (const auto &c : cases) {
            const QString what = QStringLiteral("id %1, %2").arg(c.id).arg(QString::fromUtf8(c.button));
            const int closedBefore = closed.count();
            QString asked;
            bool pressed = false;
            QObject context;
            zvtest::whenModal<QMessageBox>(&context, [&](QMessageBox *box) {
                asked = box->text();
                pressed = zvtest::pressButton(box, QString::fromUtf8(c.button));
            });
            form.controller->itemSelected(c.id, 0);
            form.controller->onSelectAccept();
            QVERIFY2(pressed, qPrintable(what));
            QCOMPARE(asked, c.id == 0 ? newRecord : markedRecord);
            if (c.accepted)
                shown = c.id;
            QVERIFY2(closed.count() == closedBefore + (c.accepted ? 1 : 0), qPrintable(what));
            QVERIFY2(guiHelper->getSelectedFromLineEdit(&lineEdit).toULongLong() == shown, qPrintable(what));
        }
        form.root->getWidget()->hide();
        closeForm(form);
    }

    // In the template editor the partners of the tree are chosen from the
    // component's objects of their class, by name, as the table offers its
    // own.
    void editorOffersTheComponentsPartners()
    {
        Form form = openForm();
        QVERIFY(form.root);
        const ObjectPropertyList properties = form.tree->getProperties();
        const auto choices = [&properties](const char *name) {
            const auto property = qSharedPointerObjectCast<ObjectQVariantProperty>(
                ObjectProperty::findInList(properties, QLatin1String(name)));
            if (!property)
                return QStringList{QStringLiteral("<none>")};
            QStringList values = property->attributes.value(QStringLiteral("values")).toStringList();
            values.sort();
            return values;
        };
        QCOMPARE(choices("groupsTreeDataSource"), (QStringList{QStringLiteral("listSource"), QStringLiteral("treeSource")}));
        QCOMPARE(choices("groupsTreeController"), QStringList{QString::fromUtf8("КонтроллерСправочника")});
        QCOMPARE(choices("groupsTreeNavigationPanel"), QStringList());
        closeForm(form);
    }

    // destructWidget lets the frame go, and with it the tree and its items:
    // no separate freeing of the items (the GUI helper has no such step).
    void destructWidgetTakesTheTreeWithItsItems()
    {
        Form form = openForm();
        QVERIFY(form.root);
        QPointer<QWidget> frame = form.tree->getWidget();
        QPointer<HierarchicalTreeWidget> tree = form.tree->tree();
        QVERIFY(frame && tree);
        QVERIFY(tree->topLevelItemCount() > 0);
        form.tree->destructWidget();
        QTRY_VERIFY(frame.isNull());
        QVERIFY(tree.isNull());
        closeForm(form);
    }

    // The context menu holds the form's tool buttons the tree names, in
    // order, with their texts and states; separators only between entries;
    // unknown names left out; an entry clicks its button.
    void contextMenuShowsTheNamedButtons()
    {
        ObjectWidget *root = zvformtest::buildForm(QString::fromUtf8(
            "<widget class=\"baseBoxLayout\" name=\"form\">"
            "<widget class=\"baseGroupsTree\" name=\"tree\">"
            "<property name=\"contextMenuItems\"><string>separator,КнопкаДобавить,separator,separator,Нет,"
            "КнопкаУдалить,КнопкаОбновить</string></property></widget>"
            "<widget class=\"baseToolButton\" name=\"КнопкаДобавить\">"
            "<property name=\"buttonText\"><string>Добавить</string></property></widget>"
            "<widget class=\"baseToolButton\" name=\"КнопкаУдалить\">"
            "<property name=\"buttonText\"><string>Удалить</string></property></widget>"
            "<widget class=\"baseToolButton\" name=\"КнопкаОбновить\">"
            "<property name=\"buttonText\"><string>Обновить</string></property></widget>"
            "</widget>"));
        QVERIFY(root);
        auto *tree = qobject_cast<BaseGroupsTree *>(root->findObjectInChildObjects(QStringLiteral("tree")));
        QVERIFY(tree);
        auto *removeButton = qobject_cast<BaseToolButton *>(
            root->findObjectInChildObjects(QString::fromUtf8("КнопкаУдалить"), QStringLiteral("baseToolButton")));
        auto *refreshButton = qobject_cast<BaseToolButton *>(
            root->findObjectInChildObjects(QString::fromUtf8("КнопкаОбновить"), QStringLiteral("baseToolButton")));
        QVERIFY(removeButton && refreshButton);
        root->refreshObject();
        removeButton->setEnabled(false);
        root->getWidget()->resize(320, 300);
        root->getWidget()->show();
        QSignalSpy refreshClicked(refreshButton, &BaseToolButton::clicked);
        QStringList entries;
        bool removeEnabled = true;
        QObject answering;
        zvtest::whenPopup(&answering, [&](QMenu *menu) {
            for (QAction *action : menu->actions()) {
                entries << (action->isSeparator() ? QStringLiteral("|") : action->text());
                if (action->text() == QString::fromUtf8("Удалить"))
                    removeEnabled = action->isEnabled();
            }
            zvformtest::savePng(menu, QStringLiteral("groupstree-context-menu"));
            for (QAction *action : menu->actions()) {
                if (action->text() == QString::fromUtf8("Обновить"))
                    action->trigger();
            }
            menu->close();
        });
        emit tree->tree()->customContextMenuRequested(QPoint(10, 10));
        QCOMPARE(entries, (QStringList{QString::fromUtf8("Добавить"), QStringLiteral("|"), QString::fromUtf8("Удалить"),
                                       QString::fromUtf8("Обновить")}));
        QVERIFY(!removeEnabled);
        QCOMPARE(refreshClicked.count(), 1);
        root->getWidget()->hide();
        objectGuiHelper->deleteObject(root);
    }

    // A click on a header section sorts the tree by that column and then by
    // the record code: ascending, descending, then by the code alone; with
    // Ctrl a column joins the sort before the code, and a column sorted
    // descending among several keys leaves it, the code taking the
    // direction of the key before it. A click that keeps the order on the
    // column of the sort indicator changes nothing.
    void headerClicksCycleThroughTheSorts()
    {
        Form form = openForm();
        QVERIFY(form.root);
        form.tree->setListHiddenMode(true);
        FieldsHelper *helper = form.tree->fieldsHelper();
        QVERIFY(helper);
        HierarchicalTreeWidget *tree = form.tree->tree();
        const auto columnOf = [helper, tree](const char *alias) {
            for (int column = 0; column < tree->columnCount(); ++column) {
                if (helper->getField(column).fieldMetaAlias == QString::fromUtf8(alias))
                    return column;
            }
            return -1;
        };
        const int name = columnOf("Наименование");
        const int price = columnOf("Цена");
        const int serial = columnOf("ПорядковыйНомер");
        QVERIFY(name >= 0 && price >= 0 && serial >= 0);
        const auto sorts = [helper] {
            QStringList result;
            for (const FieldInfo &sort : helper->getSorts())
                result << sort.fieldMetaAlias + QLatin1Char(' ') + sort.properties.value(QStringLiteral("so")).toString();
            return result.join(QStringLiteral(", "));
        };
        QSignalSpy selects(form.tree, &BaseGroupsTree::select);
        const auto lastOrder = [&selects] {
            return selects.isEmpty() ? QString() : selects.last().at(2).toStringList().join(QStringLiteral(", "));
        };
        helper->removeSorts();
        helper->saveSorts();
        const struct
        {
            const char *sorts;
            const char *order;
        } clicks[] = {
            {"Наименование ASC NULLS FIRST, Код ASC", "КаталогТоваров.Наименование ASC NULLS FIRST, @tableMetaAlias@.Код ASC"},
            {"Наименование DESC NULLS LAST, Код DESC", "КаталогТоваров.Наименование DESC NULLS LAST, @tableMetaAlias@.Код DESC"},
            {"Код ASC", "КаталогТоваров.ПризнакГруппы DESC NULLS LAST, @tableMetaAlias@.Код ASC"},
            {"Наименование ASC NULLS FIRST, Код ASC", "КаталогТоваров.Наименование ASC NULLS FIRST, @tableMetaAlias@.Код ASC"},
        };
        for (const auto &click : clicks) {
            QVERIFY(QMetaObject::invokeMethod(form.tree, "onTreeWidgetSectionClicked", Q_ARG(int, name), Q_ARG(int, 0)));
            QCOMPARE(sorts(), QString::fromUtf8(click.sorts));
            // The groups first, then the order clicked.
            QVERIFY2(lastOrder().endsWith(QString::fromUtf8(click.order)), qPrintable(lastOrder()));
        }
        const int ctrl = int(Qt::ControlModifier);
        const struct
        {
            int column;
            const char *sorts;
        } ctrlClicks[] = {
            // A column not sorted yet goes in before the code.
            {price, "Наименование ASC NULLS FIRST, Цена ASC NULLS FIRST, Код ASC"},
            {serial, "Наименование ASC NULLS FIRST, Цена ASC NULLS FIRST, ПорядковыйНомер ASC NULLS FIRST, Код ASC"},
            // It turns round, and the code with it.
            {price, "Наименование ASC NULLS FIRST, Цена DESC NULLS LAST, ПорядковыйНомер ASC NULLS FIRST, Код DESC"},
            // Descending among several keys: out, the code taking the
            // direction of the key before it.
            {price, "Наименование ASC NULLS FIRST, ПорядковыйНомер ASC NULLS FIRST, Код ASC"},
        };
        for (const auto &click : ctrlClicks) {
            form.tree->setSorts(click.column, false, ctrl);
            QCOMPARE(sorts(), QString::fromUtf8(click.sorts));
        }
        // Kept across a new fields helper: the sorts are the user's setting.
        const QString kept = sorts();
        helper->setSorts(QVariantList(), true);
        QCOMPARE(sorts(), kept);
        // Keeping the order on the column of the sort indicator changes
        // nothing; on another column it sorts as a click does.
        tree->header()->setSortIndicator(name, Qt::AscendingOrder);
        const int before = selects.count();
        form.tree->setSorts(name, true, 0);
        QCOMPARE(sorts(), kept);
        QCOMPARE(selects.count(), before);
        form.tree->setSorts(price, true, 0);
        QCOMPARE(sorts(), QString::fromUtf8("Цена ASC NULLS FIRST, Код ASC"));
        // No column: nothing.
        const QString priceOnly = sorts();
        form.tree->setSorts(-1, false, 0);
        QCOMPARE(sorts(), priceOnly);
        // An order written in lower case (the settings take it in any case)
        // is the same direction: a descending column clicked leaves the code
        // alone.
        helper->removeSorts();
        FieldInfo lower = helper->getField(price);
        lower.properties.insert(QStringLiteral("so"), QStringLiteral("desc nulls last"));
        helper->addSort(lower);
        helper->addSort(FieldsHelper::makeRecordCodeSort(QStringLiteral("desc")));
        form.tree->setSorts(price, false, 0);
        QCOMPARE(sorts(), QString::fromUtf8("Код ASC"));
        closeForm(form);
    }
};

QTEST_MAIN(TestDbGroupsTree)
#include "tst_db_groupstree.moc"
