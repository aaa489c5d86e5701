// The record's periphery on the demo database: the change history of an
// order with its lines (the history form built from the platform's
// template and listed from the history table), the item caption, the link
// fields of a new part-table line, the print button, help and the search
// for referring records.
#include "controllerenv.h"
#include "guirelay.h"

#include "baseguilogic.h"
#include "bizlogictestenv.h"
#include "containers/basebuttons.h"
#include "controller/changehistory.h"
#include "datasource/basedatasource.h"
#include "fieldedits/fieldedit.h"
#include "guilogichelper.h"
#include "objectguihelper/objectguihelper.h"
#include "table/basetable.h"
#include "table/dicttablewindow.h"

#include "dbutils.h"
#include "guihelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "querybindvalue.h"
#include "systemutils.h"
#include "tablelock.h"
#include "testdatabase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

using namespace zvcontrollertest;

namespace {

QVariant valueOf(const ObjectPropertyList &properties, const char *name)
{
    const auto property = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(properties, QLatin1String(name)));
    return property ? property->value : QVariant();
}

ObjectHelper::ObjectInfo infoOf(const ObjectPropertyList &properties, const char *name)
{
    const auto property = qSharedPointerObjectCast<ObjectInfoProperty>(
        ObjectProperty::findInList(properties, QLatin1String(name)));
    return property ? property->objectInfo : ObjectHelper::ObjectInfo();
}

// A virtual part of the organisations: their orders (the orders keep a
// history), read before the metadata is cached.
const char organizationOrders[] = R"sql(
INSERT INTO s_content_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity,
                                    link_field_id, view_order) VALUES
    (1072, 2, 5, 'ЗаказыОрганизации', 'vpart_organization_orders', 'Заказы организации', 'vpart_organization_orders',
     2053, 14);
INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full,
                                          view_field, view_order) VALUES
    (2169, 2, 1072, 1102, 3, 'Ссылка', 'link', 'Организация', false, 0);
)sql";

// An item form of an order: a print button shown by "showPrintButtons", a
// help button, the controller of the order.
const char orderForm[] =
    "<widget class=\"baseDataWindow\" name=\"ФормаЗаказа\">"
    "<property name=\"width\"><int>520</int></property>"
    "<property name=\"height\"><int>140</int></property>"
    "<property name=\"mainDataSourceTemplate\"><string>Элемент</string></property>"
    "<property name=\"mainControllerTemplate\"><string>Контроллер</string></property>"
    "<widget class=\"baseBoxLayout\" name=\"fields\">"
    "<widget class=\"testFieldHolder\" name=\"number\">"
    "<property name=\"fieldMetaAlias\"><string>Наименование</string></property></widget>"
    "<widget class=\"baseToolButton\" name=\"КнопкаПечати\">"
    "<property name=\"buttonText\"><string>Печать</string></property>"
    "<property name=\"requirements\"><string>showPrintButtons</string></property></widget>"
    "<widget class=\"baseToolButton\" name=\"КнопкаИсторииИзменений\">"
    "<property name=\"buttonText\"><string>История изменений</string></property></widget>"
    "<widget class=\"baseToolButton\" name=\"КнопкаСправки\">"
    "<property name=\"buttonText\"><string>Справка</string></property></widget>"
    "</widget>"
    "<dataSource class=\"baseDataSource\" name=\"Элемент\"/>"
    "<controller class=\"baseController\" name=\"Контроллер\">"
    "<property name=\"mainDataSourceObjectName\"><string>Элемент</string></property></controller>"
    "<connect call=\"clicked()\" caller=\"КнопкаПечати\" handler=\"print()\" name=\"Контроллер\"/>"
    "<connect call=\"clicked()\" caller=\"КнопкаИсторииИзменений\" handler=\"showWriteHistory()\" name=\"Контроллер\"/>"
    "<connect call=\"clicked()\" caller=\"КнопкаСправки\" handler=\"showHelp()\" name=\"Контроллер\"/>"
    "</widget>";

} // namespace

class TestDbRecordPeriphery : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    GuiRelay *relay = nullptr;
    zvbizlogictest::MessageRecorder *messages = nullptr;
    // The GUI operations the business logic asked for ("SHOW <alias>"),
    // and the forms the GUI logic built for the history dictionary.
    QStringList guiOperations;
    QList<ObjectWidget *> historyForms;
    ObjectHelper::ObjectInfo m_orders;

    QString stored(const QString &sql) { return m_db.query(sql).value(0); }
    QStringList storedList(const QString &sql) { return m_db.query(sql); }

    ObjectWidget *openOrder(DBSerial orderId)
    {
        return openRecord(ObjectHelper::ObjectInfo(QStringLiteral("function_item"), orderId), m_orders);
    }

    ObjectWidget *openRecord(const ObjectHelper::ObjectInfo &record, const ObjectHelper::ObjectInfo &table)
    {
        ObjectWidget *form = zvformtest::buildForm(QString::fromUtf8(orderForm));
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Элемент"));
        if (!source)
            return form;
        source->setObjectInfo(record);
        source->setParentObjectInfo(table);
        form->refreshWidget();
        return form;
    }

    static QAbstractButton *buttonOf(ObjectWidget *form, const QString &name)
    {
        auto *button = objectOf<BaseToolButton>(form, name);
        return button ? qobject_cast<QAbstractButton *>(button->getWidget()) : nullptr;
    }

    // The ids ("Код") of the rows a form's data source holds, in its order.
    static QStringList rowIds(ObjectWidget *form)
    {
        QStringList ids;
        for (const ObjectBasePointer &child : form->getAllChildObjects()) {
            auto *source = qobject_cast<BaseDataSource *>(child.data());
            if (!source || !source->getObjectDataUnit())
                continue;
            ObjectDataUnit *unit = source->getObjectDataUnit();
            for (int i = 0; i < unit->getDataItemsCount(); ++i)
                ids << unit->getObjectFieldValue(QStringLiteral("Код"), i).toString();
        }
        return ids;
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvtest::createPlatformDatabase(m_db, true, &error), qPrintable(error));
        QVERIFY2(m_db.runSql(QString::fromUtf8(organizationOrders), &error), qPrintable(error));
        // The project has its report executor, help and link search: each
        // procedure has a form of its own (a row of the templates
        // dictionary), so printing, help and find-links run them instead of
        // saying that the feature comes later.
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "INSERT INTO s_content.dict_templates (object_alias, overloaded, use_script, "
                                 "script_text, folder) SELECT 'Процедура.' || p, false, true, "
                                 "'<gui version=\"0.1\"><widget class=\"baseDataWindow\" name=\"Окно\"/></gui>', "
                                 "'templates' FROM unnest(ARRAY['ReportExecuter', 'Help', 'FindLinks']) p"),
                             &error),
                 qPrintable(error));
        QVERIFY2(zvbizlogictest::startUp(m_db, &error, zvbizlogictest::adminId, false), qPrintable(error));
        // The history's log lines need the objects-data level.
        initGlobals(0x00ff0100);
        QObject::disconnect(systemUtils, nullptr, guiHelper, nullptr);
        relay = new GuiRelay();
        messages = new zvbizlogictest::MessageRecorder();
        if (!guiLogicHelper) {
            guiLogicHelper = new GuiLogicHelper();
            guiLogicHelper->init();
        }
        // The GUI side of the business logic's "GET": the history
        // dictionary's form is built by its GUI logic; the procedures (help,
        // the report executor, the search for links) are only recorded.
        connect(businessLogicHelper, &BusinessLogicHelper::executeGuiOperationSignal, this,
                [this](ObjectHelper::ObjectInfo object, ObjectHelper::ObjectInfo parent, QString operation,
                       ObjectPropertyList properties, ObjectOperationResult &result) {
                    const QString alias = objectHelper->fillObjectAlias(object, ObjectHelper::ObjectInfo(), false,
                                                                        DBUtils::defaultConnectionName);
                    guiOperations << operation + QLatin1Char(' ') + alias;
                    result.result = QStringLiteral("SUCCESS");
                    if (object != objectHelper->getHistoryTableObjectInfo())
                        return;
                    BaseGuiLogic *logic = BaseGuiLogic::executeOperation(object, parent, operation, properties);
                    if (!logic)
                        return;
                    result = logic->operationResult;
                    // The logic keeps every form it built; the new one is the last.
                    const QList<ObjectWidgetPointer> built = logic->getObjectWidgets();
                    if (!built.isEmpty() && built.last())
                        historyForms << built.last().data();
                },
                Qt::DirectConnection);
        m_orders = objectHelper->getObjectByAlias(QStringLiteral("Заказы"),
                                                  ObjectHelper::ObjectInfo(QStringLiteral("function_table")),
                                                  ObjectHelper::ObjectInfo(QStringLiteral("function_tables")));
        QVERIFY(m_orders.objectId != 0);
    }

    // The print road ends in the procedure "ReportExecuter": with its
    // plug-in in the build the procedure's own logic opens the executor,
    // without it the general procedure window is asked for.
    bool reportExecuterRan() const
    {
        if (!relay->lastProperties.isEmpty() && !findPropertyAs<ObjectQVariantProperty>(relay->lastProperties,
                                                                                        QStringLiteral("reportListReports")))
            return false;
        const QString key =
            QStringLiteral("%1.ReportExecuter").arg(objectHelper->getObjectTypeAlias(QStringLiteral("procedure")));
        if (businessLogicHelper->findCreator(key) && relay->operations.value(relay->operations.size() - 1) == QLatin1String("GET"))
            return guiOperations.isEmpty();
        return guiOperations == QStringList{QStringLiteral("SHOW ReportExecuter")};
    }

    void cleanupTestCase()
    {
        if (guiLogicHelper)
            guiLogicHelper->deleteGuiLogics();
        delete relay;
        delete messages;
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // An order of the demo (whose lines keep a history too) edited twice,
    // with a line changed, a line added, a line moved to another order and
    // changed there, and a line of the other order changed: the history
    // form lists the order's own rows, the rows of its lines, and the moved
    // line's rows (the move and the later change), nothing of the other
    // order's line.
    void historyOfAnOrderWithItsLines()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "INSERT INTO s_content.func_orders (id, number, order_date, organization) "
                                 "VALUES (2, 'З-0002', DATE '2026-02-01', 1);"
                                 "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) "
                                 "VALUES (2, 1, 2, 1, 10);"
                                 "UPDATE s_content.func_orders SET number = 'З-0001/1' WHERE id = 1;"
                                 "UPDATE s_content.func_orders SET order_date = DATE '2026-01-20' WHERE id = 1;"
                                 "UPDATE s_content.part_order_lines SET quantity = 11 WHERE link = 1 AND serialNumber = 1;"
                                 "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) "
                                 "VALUES (1, 3, 3, 5, 400);"
                                 "UPDATE s_content.part_order_lines SET link = 2 WHERE link = 1 AND serialNumber = 2;"
                                 "UPDATE s_content.part_order_lines SET quantity = 7 WHERE link = 2 AND serialNumber = 2;"
                                 "UPDATE s_content.part_order_lines SET price = 12 WHERE link = 2 AND serialNumber = 1;"),
                             &error),
                 qPrintable(error));
        const QString orderUuid = stored(QStringLiteral("SELECT uuid FROM s_content.func_orders WHERE id = 1"));
        const QString moved = stored(QStringLiteral("SELECT id FROM s_content.part_order_lines WHERE link = 2 AND serialNumber = 2"));
        const QString otherLine = stored(QStringLiteral("SELECT id FROM s_content.part_order_lines WHERE link = 2 AND serialNumber = 1"));
        // What must be listed, in the order of the changes, read from the
        // history table directly.
        const QStringList expected = storedList(
            QStringLiteral("SELECT id FROM s_content.dict_change_history WHERE (alias = 'Заказы' AND uuid = '%1') "
                           "OR (alias = 'СтрокиЗаказа' AND (id_record IN (SELECT id FROM s_content.part_order_lines "
                           "WHERE link = 1) OR id_record = %2)) ORDER BY action_time, id")
                .arg(orderUuid, moved));
        // The order's two edits (and its creation), the changed and the new
        // line, the moved line's creation, its move and its later change.
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM s_content.dict_change_history WHERE uuid = '%1' "
                                       "AND operation = 'UPDATE'").arg(orderUuid)),
                 QStringLiteral("2"));
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM s_content.dict_change_history WHERE id_record = %1 "
                                       "AND alias = 'СтрокиЗаказа'").arg(moved)),
                 QStringLiteral("3"));
        QVERIFY(expected.size() >= 6);
        const QStringList foreign = storedList(
            QStringLiteral("SELECT id FROM s_content.dict_change_history WHERE alias = 'СтрокиЗаказа' AND id_record = %1")
                .arg(otherLine));
        QCOMPARE(foreign.size(), 2);

        ObjectWidget *form = openOrder(1);
        QVERIFY(form);
        auto *window = qobject_cast<BaseDataWindow *>(form);
        QVERIFY(window);
        window->getWindow()->show();
        historyForms.clear();
        guiOperations.clear();
        takeLogLines();
        QAbstractButton *historyButton = buttonOf(form, QStringLiteral("КнопкаИсторииИзменений"));
        QVERIFY(historyButton);
        historyButton->click();
        QVERIFY2(guiOperations.contains(QStringLiteral("SHOW ИсторияИзменений")), qPrintable(guiOperations.join(',')));
        QCOMPARE(historyForms.size(), 1);
        ObjectWidget *history = historyForms.first();
        const QStringList log = takeLogLines();
        QVERIFY(!log.filter(QStringLiteral("Adding part table")).isEmpty());
        QCOMPARE(rowIds(history), expected);
        for (const QString &id : foreign)
            QVERIFY(!rowIds(history).contains(id));
        // Read-only, from the platform's template: its commands only show.
        QVERIFY(history->isReadOnly());
        auto *historyList = qobject_cast<DictTableWindow *>(history);
        QVERIFY(historyList);
        for (const char *name : {"actionAdd", "actionEdit", "actionDelete"})
            QVERIFY2(!historyList->getAction(QLatin1String(name))->isEnabled(), name);
        QVERIFY(historyList->getAction(QStringLiteral("actionView"))->isEnabled());
        // The columns a reader reads first (when, who, what was done and
        // what changed) open in view; the record's uuid, the table's alias
        // and the record's code follow.
        QStringList columns;
        for (QTableView *view : history->getWidget()->findChildren<QTableView *>()) {
            if (!view->model() || view->model()->columnCount() < 7)
                continue;
            const QHeaderView *header = view->horizontalHeader();
            for (int visual = 0; visual < header->count(); ++visual) {
                const int logical = header->logicalIndex(visual);
                if (!header->isSectionHidden(logical))
                    columns << view->model()->headerData(logical, Qt::Horizontal).toString();
            }
            break;
        }
        QVERIFY2(columns.mid(0, 4)
                     == (QStringList{"Время действия", "Пользователь базы данных", "Операция", "Измененные данные"}),
                 qPrintable(columns.join(',')));
        QCOMPARE(valueOf(relay->lastProperties, "template").toString(), QStringLiteral("Справочник_ИсторияИзменений"));
        QCOMPARE(infoOf(relay->lastProperties, "objectInfoChanged").objectPurpose, QStringLiteral("user_data_unit"));
        const QList<QueryBindValue> binds =
            QueryBindValue::bindValuesFromList(valueOf(relay->lastProperties, "additionalBindValues").toList());
        QCOMPARE(binds.size(), 2);
        QCOMPARE(binds.at(0).name(), QStringLiteral("currentItemId"));
        QCOMPARE(binds.at(0).value().toULongLong(), 1ULL);
        QCOMPARE(binds.at(1).value().toString(), orderUuid);
        if (auto *historyWindow = qobject_cast<BaseDataWindow *>(history)) {
            const QString title = historyWindow->getWindow()->windowTitle();
            QVERIFY2(title.startsWith(QStringLiteral("История изменений")), qPrintable(title));
            historyWindow->getWindow()->resize(1100, 420);
            historyWindow->getWindow()->show();
            QTest::qWait(200);
            zvformtest::savePng(historyWindow->getWindow(), QStringLiteral("controller-write-history"));
        }
        objectGuiHelper->deleteObject(history);
        objectGuiHelper->deleteObject(form);
    }

    // The history of an organisation with the orders of its virtual part:
    // its own rows, every row of the orders it has now, and every row of an
    // order moved to another organisation (its creation, a change before
    // the move, the move and a change after it): the order was linked and
    // unlinked between the first link and the last unlink of any order.
    // Runs after the order's history, whose second order belongs to it.
    void historyThroughAVirtualPart()
    {
        QString error;
        for (const char *statement : {"UPDATE s_content.func_orders SET number = 'З-0002/1' WHERE id = 2",
                                      "UPDATE s_content.func_orders SET organization = 2 WHERE id = 2",
                                      "UPDATE s_content.func_orders SET number = 'З-0002/2' WHERE id = 2",
                                      "INSERT INTO s_content.func_orders (id, number, order_date, organization) "
                                      "VALUES (3, 'З-0003', DATE '2026-03-01', 2)"})
            QVERIFY2(m_db.runSql(QString::fromUtf8(statement), &error), qPrintable(error));
        const QString organizationUuid = stored(QStringLiteral("SELECT uuid FROM s_content.dict_organizations WHERE id = 1"));
        const QStringList expected = storedList(
            QStringLiteral("SELECT id FROM s_content.dict_change_history WHERE (alias = 'Организации' AND uuid = '%1') "
                           "OR (alias = 'Заказы' AND (id_record IN (SELECT id FROM s_content.func_orders "
                           "WHERE organization = 1) OR id_record = 2)) ORDER BY action_time, id")
                .arg(organizationUuid));
        QCOMPARE(stored(QStringLiteral("SELECT count(*) FROM s_content.dict_change_history WHERE alias = 'Заказы' "
                                       "AND id_record = 2")),
                 QStringLiteral("4"));
        // Another organisation's orders stay out.
        const QStringList foreign = storedList(QStringLiteral(
            "SELECT h.id FROM s_content.dict_change_history h JOIN s_content.func_orders o ON o.id = h.id_record "
            "WHERE h.alias = 'Заказы' AND o.organization <> 1 AND o.id <> 2"));
        QVERIFY(!foreign.isEmpty());

        const ObjectHelper::ObjectInfo organizations = zvbizlogictest::dictionary(QStringLiteral("Организации"));
        ObjectWidget *form = openRecord(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), 1), organizations);
        QVERIFY(form);
        historyForms.clear();
        takeLogLines();
        objectOf<BaseController>(form, QStringLiteral("Контроллер"))->showWriteHistory();
        QVERIFY(!takeLogLines().filter(QStringLiteral("Adding virtual part table")).isEmpty());
        QCOMPARE(historyForms.size(), 1);
        QCOMPARE(rowIds(historyForms.first()), expected);
        for (const QString &id : foreign)
            QVERIFY(!rowIds(historyForms.first()).contains(id));
        objectGuiHelper->deleteObject(historyForms.first());
        objectGuiHelper->deleteObject(form);
    }

    // On a list form the history is the selected row's; before a selection
    // it is the first row's.
    void historyOfTheSelectedRow()
    {
        const ObjectHelper::ObjectInfo organizations = zvbizlogictest::dictionary(QStringLiteral("Организации"));
        ObjectWidget *list = openRecord(organizations, ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
        QVERIFY(list);
        auto *controller = objectOf<BaseController>(list, QStringLiteral("Контроллер"));
        auto *source = objectOf<BaseDataSource>(list, QStringLiteral("Элемент"));
        source->refresh();
        source->scroll(0, 99);
        const QString first = source->getObjectDataUnit()->getObjectFieldValue(QStringLiteral("Код"), 0).toString();
        const QString other = stored(QStringLiteral("SELECT id FROM s_content.dict_organizations WHERE id <> %1 "
                                                    "ORDER BY id LIMIT 1").arg(first));
        QVERIFY(!first.isEmpty() && !other.isEmpty());
        const auto historyOf = [this](const QString &id) {
            return storedList(QStringLiteral("SELECT h.id FROM s_content.dict_change_history h "
                                             "JOIN s_content.dict_organizations o ON o.uuid = h.uuid AND o.id = %1 "
                                             "WHERE h.alias = 'Организации' ORDER BY h.action_time, h.id")
                                  .arg(id));
        };
        for (const QString &id : {QString(), other}) {
            if (!id.isEmpty())
                controller->itemSelected(id.toULongLong(), 0);
            historyForms.clear();
            controller->showWriteHistory();
            QCOMPARE(historyForms.size(), 1);
            const QStringList rows = rowIds(historyForms.first());
            QVERIFY(!rows.isEmpty());
            // The organisations' orders come in through the virtual part;
            // the organisation's own rows are these.
            const QStringList own = historyOf(id.isEmpty() ? first : id);
            for (const QString &row : own)
                QVERIFY2(rows.contains(row), qPrintable(row));
            const QStringList foreign = historyOf(id.isEmpty() ? other : first);
            for (const QString &row : foreign)
                QVERIFY2(!rows.contains(row), qPrintable(row));
            objectGuiHelper->deleteObject(historyForms.first());
        }
        objectGuiHelper->deleteObject(list);
    }

    // A link in the history reads as the record it names: a line of the
    // order gets the coffee instead of the tea and the order goes to the
    // other organisation; the history list's changed data, the version's
    // record and its changes show the names, not the codes.
    void linksOfTheHistoryByTheirRecords()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "UPDATE s_content.part_order_lines SET goods = 3 WHERE link = 1 AND serialNumber = 1 "
                                 "AND goods = 2;"
                                 "UPDATE s_content.func_orders SET organization = 2 WHERE id = 1 AND organization = 1;"),
                             &error),
                 qPrintable(error));
        const QString lineRow = stored(QStringLiteral(
            "SELECT max(id) FROM s_content.dict_change_history WHERE alias = 'СтрокиЗаказа' AND operation = 'UPDATE' "
            "AND changed_data->'s_content.part_order_lines'->'goods'->>'n' = '3'"));
        const QString orderRow = stored(QStringLiteral(
            "SELECT max(id) FROM s_content.dict_change_history WHERE alias = 'Заказы' AND operation = 'UPDATE' "
            "AND changed_data->'s_content.func_orders'->'organization'->>'n' = '2'"));
        QVERIFY(!lineRow.isEmpty() && !orderRow.isEmpty());
        const QString tea = stored(QStringLiteral("SELECT name FROM s_content.dict_goods WHERE id = 2"));
        const QString coffee = stored(QStringLiteral("SELECT name FROM s_content.dict_goods WHERE id = 3"));
        const QString first = stored(QStringLiteral("SELECT name FROM s_content.dict_organizations WHERE id = 1"));
        const QString second = stored(QStringLiteral("SELECT name FROM s_content.dict_organizations WHERE id = 2"));

        const auto changeOf = [](const changehistory::Version &version, const QString &title) {
            for (const changehistory::Change &change : version.changes)
                if (change.title == title)
                    return QStringList{change.oldText, change.newText};
            return QStringList();
        };
        const auto fieldOf = [](const changehistory::Version &version, const QString &title) {
            for (const auto &field : version.fields)
                if (field.first == title)
                    return field.second;
            return QStringLiteral("<none>");
        };
        const changehistory::Version line = changehistory::readVersion(lineRow.toULongLong());
        QVERIFY2(line.error.isEmpty(), qPrintable(line.error));
        QCOMPARE(changeOf(line, QStringLiteral("Номенклатура")), (QStringList{tea, coffee}));
        QCOMPARE(fieldOf(line, QStringLiteral("Номенклатура")), coffee);
        const QString lineData = stored(QStringLiteral("SELECT changed_data::text FROM s_content.dict_change_history "
                                                       "WHERE id = %1").arg(lineRow));
        QCOMPARE(changehistory::changesText(QStringLiteral("СтрокиЗаказа"), lineData),
                 QStringLiteral("Номенклатура: %1 → %2").arg(tea, coffee));

        const changehistory::Version order = changehistory::readVersion(orderRow.toULongLong());
        QVERIFY2(order.error.isEmpty(), qPrintable(order.error));
        QCOMPARE(changeOf(order, QStringLiteral("Организация")), (QStringList{first, second}));
        QCOMPARE(fieldOf(order, QStringLiteral("Организация")), second);
    }

    // The fields of a table whose history is shown are read once for the
    // process; a read that failed (another session holding the fields past
    // the statement timeout) is read again at the next history, not kept as
    // a table without fields whose changes show as none.
    void historyFieldsNotReadAreReadAgain()
    {
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("UPDATE s_content.dict_organizations SET inn = '7700000077' WHERE id = 2"),
                             &error),
                 qPrintable(error));
        const QString row = stored(QStringLiteral(
            "SELECT max(id) FROM s_content.dict_change_history WHERE alias = 'Организации' AND operation = 'UPDATE'"));
        QVERIFY(!row.isEmpty());
        const QString data = stored(
            QStringLiteral("SELECT changed_data::text FROM s_content.dict_change_history WHERE id = %1").arg(row));
        QString whileLocked;
        {
            zvtest::TableLock lock(m_db.name(), QStringLiteral("s_content_meta.t_table_field"));
            QVERIFY2(lock.held(), qPrintable(lock.error()));
            QSqlQuery session(dbUtils->getDb(DBUtils::defaultConnectionName));
            QVERIFY(session.exec(QStringLiteral("SET statement_timeout = '200ms'")));
            whileLocked = changehistory::changesText(QStringLiteral("Организации"), data);
            QVERIFY(session.exec(QStringLiteral("SET statement_timeout = 0")));
        }
        const QString after = changehistory::changesText(QStringLiteral("Организации"), data);
        QCOMPARE(after, QStringLiteral("ИНН: 7701000002 → 7700000077"));
    }

    // The favourite marks of a record form: offered, and set once the user
    // has the record among his favourites (another user's does not count),
    // also for a user whose favourites are filtered to his own.
    void favouriteFeatures()
    {
        const ObjectHelper::ObjectInfo organizations = zvbizlogictest::dictionary(QStringLiteral("Организации"));
        const auto features = [&]() {
            ObjectWidget *form = openRecord(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), 1), organizations);
            auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
            const QString result =
                QStringLiteral("%1 %2").arg(QString::number(int(controller->getFeature(QStringLiteral("useFavorites")))),
                                            QString::number(int(controller->getFeature(QStringLiteral("isFavorites")))));
            objectGuiHelper->deleteObject(form);
            return result;
        };
        QCOMPARE(features(), QStringLiteral("1 0"));
        const QString insert = QStringLiteral(
            "INSERT INTO s_content.dict_favorites (name, user_id, object_purpose, object_id, object_alias) "
            "VALUES ('ООО «Ромашка»', %1, 'dict_item', 1, 'Организации') RETURNING id");
        stored(insert.arg(zvbizlogictest::storekeeperId));
        QCOMPARE(features(), QStringLiteral("1 0"));
        stored(insert.arg(zvbizlogictest::adminId));
        QCOMPARE(features(), QStringLiteral("1 1"));
        // The storekeeper reads his own favourites through his access
        // filter (the demo's filter once named its table "и", the keyword
        // AND, and every record form of his reported a query error).
        messages->errors.clear();
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        const QString storekeeperFeatures = features();
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        QCOMPARE(storekeeperFeatures, QStringLiteral("1 1"));
        QVERIFY2(messages->errors.isEmpty(), qPrintable(messages->errors.join('\n')));
    }

    // The caption of an item form and its templates.
    void itemCaption_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("caption");
        const QString longName = QString(150, QLatin1Char('x'));
        QTest::newRow("plain") << QStringLiteral("ООО «Ромашка»") << QVariantMap() << false
                               << QStringLiteral("Организации: ООО «Ромашка»");
        QTest::newRow("read-only") << QStringLiteral("ООО «Ромашка»") << QVariantMap() << true
                                   << QStringLiteral("Организации: ООО «Ромашка» [только просмотр]");
        QTest::newRow("150 characters") << longName << QVariantMap() << false
                                        << QStringLiteral("Организации: ") + longName.left(100) + QStringLiteral("...");
        QTest::newRow("line break") << QStringLiteral("Первая\nвторая") << QVariantMap() << false
                                    << QStringLiteral("Организации: Первая...");
        QTest::newRow("view only") << QStringLiteral("ООО «Ромашка»")
                                   << QVariantMap{{QStringLiteral("itemCaptionTemplate"), QStringLiteral("@itemView@")}}
                                   << false << QStringLiteral("ООО «Ромашка»");
        QTest::newRow("no placeholders")
            << QStringLiteral("ООО «Ромашка»")
            << QVariantMap{{QStringLiteral("itemCaptionTemplate"), QStringLiteral("Карточка")}} << true
            << QStringLiteral("Карточка");
        QTest::newRow("own caption")
            << QStringLiteral("ООО «Ромашка»")
            << QVariantMap{{QStringLiteral("itemCaption"), QStringLiteral("Контрагент")}} << false
            << QStringLiteral("Контрагент: ООО «Ромашка»");
        QTest::newRow("empty own caption")
            << QStringLiteral("ООО «Ромашка»") << QVariantMap{{QStringLiteral("itemCaption"), QString()}} << false
            << QStringLiteral("Организации: ООО «Ромашка»");
    }

    void itemCaption()
    {
        QFETCH(QString, name);
        QFETCH(QVariantMap, params);
        QFETCH(bool, readOnly);
        QFETCH(QString, caption);
        QString error;
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_organizations SET name = $q$%1$q$ WHERE id = 1").arg(name),
                            &error));
        ObjectWidget *form = openRecord(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), 1),
                                        zvbizlogictest::dictionary(QStringLiteral("Организации")));
        QVERIFY(form);
        auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        controller->setProperty("initializedParams", params);
        controller->setReadOnly(readOnly);
        QSignalSpy shown(controller, SIGNAL(showItemCaption(QString)));
        controller->fillItemCaption();
        QCOMPARE(controller->getItemCaption(), caption);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first().first().toString(), caption);
        objectGuiHelper->deleteObject(form);
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_organizations SET name = 'ООО «Ромашка»' WHERE id = 1"),
                            &error));
    }

    // A new record: "Новая запись*"; read-only adds the mark.
    void captionOfANewRecord()
    {
        ObjectWidget *form = openRecord(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), 0),
                                        zvbizlogictest::dictionary(QStringLiteral("Организации")));
        QVERIFY(form);
        auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        controller->setReadOnly(true);
        QCOMPARE(controller->getItemCaption(), QStringLiteral("Организации: Новая запись* [только просмотр]"));
        objectGuiHelper->deleteObject(form);
    }

    // A new line of an order: the link field gets the order with its view
    // and is locked; the parent and group fields are written as given.
    void linkFieldsOfANewLine()
    {
        const ObjectHelper::ObjectInfo lines = objectHelper->getObjectByAlias(
            QStringLiteral("СтрокиЗаказа"), ObjectHelper::ObjectInfo(QStringLiteral("part_table")),
            ObjectHelper::ObjectInfo(QStringLiteral("part_tables")));
        const FieldInfo link = objectHelper->getLinkField(m_orders, lines);
        QVERIFY(!link.fieldMetaAlias.isEmpty());
        const ObjectPropertyList properties{
            ObjectPropertyPointer(new ObjectFieldInfoProperty(QStringLiteral("linkFieldInfo"), link)),
            ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("linkObjectId"), QVariant::fromValue<quint64>(1))),
            ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("parentObjectId"), QVariant::fromValue<quint64>(7))),
            ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("groupMark"), true))};
        const auto lineForm = [&](const ObjectPropertyList &given) {
            ObjectWidget *built = zvformtest::buildForm(
                QStringLiteral("<widget class=\"baseDataWindow\" name=\"ФормаСтроки\">"
                               "<property name=\"mainDataSourceTemplate\"><string>Строка</string></property>"
                               "<widget class=\"baseBoxLayout\" name=\"fields\">"
                               "<widget class=\"testFieldHolder\" name=\"link\">"
                               "<property name=\"fieldMetaAlias\"><string>%1</string></property></widget></widget>"
                               "<dataSource class=\"baseDataSource\" name=\"Строка\"/>"
                               "<controller class=\"baseController\" name=\"Контроллер\">"
                               "<property name=\"mainDataSourceObjectName\"><string>Строка</string></property>"
                               "</controller></widget>")
                    .arg(link.fieldMetaAlias),
                given);
            if (auto *lineSource = objectOf<BaseDataSource>(built, QStringLiteral("Строка"))) {
                lineSource->setObjectInfo(ObjectHelper::ObjectInfo(QStringLiteral("part_item"), 0));
                lineSource->setParentObjectInfo(lines);
            }
            return built;
        };
        ObjectWidget *form = lineForm(properties);
        QVERIFY(form);
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Строка"));
        auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        auto *holder = objectOf<TestFieldHolder>(form, QStringLiteral("link"));
        QVERIFY(source && controller && holder);
        QList<FieldInfo> updates;
        connect(controller, &BaseController::updateField, this, [&updates](FieldInfo field) { updates << field; });
        form->refreshWidget();
        updates.clear();
        controller->fillLinkFields();
        QCOMPARE(updates.size(), 3);
        QCOMPARE(updates.at(0).fieldMetaAlias, link.fieldMetaAlias);
        QCOMPARE(updates.at(0).currentValue.toULongLong(), 1ULL);
        QCOMPARE(updates.at(0).currentView, stored(QStringLiteral("SELECT number FROM s_content.func_orders WHERE id = 1")));
        QCOMPARE(updates.at(1).fieldMetaAlias, QStringLiteral("ИдентификаторРодительскойЗаписи"));
        QCOMPARE(updates.at(1).currentValue.toULongLong(), 7ULL);
        QCOMPARE(updates.at(2).fieldMetaAlias, QStringLiteral("ПризнакГруппы"));
        QCOMPARE(updates.at(2).currentValue.toBool(), true);
        QVERIFY(holder->editor());
        const FieldInfo shown = holder->editor()->getField();
        QCOMPARE(shown.fieldMetaAlias, link.fieldMetaAlias);
        QCOMPARE(shown.currentView, updates.at(0).currentView);
        QVERIFY(holder->editor()->getReadOnly());
        // A read-only form leaves the record alone.
        updates.clear();
        controller->setReadOnly(true);
        controller->fillLinkFields();
        QVERIFY(updates.isEmpty());
        objectGuiHelper->deleteObject(form);

        // Without "linkObjectId" the stored description's value is written
        // and no view is looked up.
        FieldInfo preset = link;
        preset.currentValue = QVariant::fromValue<quint64>(1);
        form = lineForm({ObjectPropertyPointer(new ObjectFieldInfoProperty(QStringLiteral("linkFieldInfo"), preset))});
        QVERIFY(form);
        controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        connect(controller, &BaseController::updateField, this, [&updates](FieldInfo field) { updates << field; });
        form->refreshWidget();
        updates.clear();
        controller->fillLinkFields();
        QCOMPARE(updates.size(), 1);
        QCOMPARE(updates.at(0).currentValue.toULongLong(), 1ULL);
        QVERIFY(updates.at(0).currentView.isEmpty());
        objectGuiHelper->deleteObject(form);
    }

    // The print button shows when the organisations have print forms; it
    // runs the report executor for the organisation; "Нет" to the save question prints
    // nothing. Help and the search for links reach their procedures with
    // the form's objects.
    void printHelpAndLinks()
    {
        const ObjectHelper::ObjectInfo organizations = zvbizlogictest::dictionary(QStringLiteral("Организации"));
        ObjectWidget *bare = openRecord(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), 1), organizations);
        QVERIFY(bare);
        QVERIFY(!objectOf<BaseController>(bare, QStringLiteral("Контроллер"))->getFeature(QStringLiteral("showPrintButtons")));
        objectGuiHelper->deleteObject(bare);

        const QString report = stored(QStringLiteral("INSERT INTO s_content.dict_reports (name, alias) "
                                                     "VALUES ('Карточка организации', 'КарточкаОрганизации') RETURNING id"));
        stored(QStringLiteral("INSERT INTO s_content.dict_print_form_mapping (dict_alias, print_form_1, report_alias) "
                              "VALUES ('Организации', %1, 'КарточкаОрганизации') RETURNING id").arg(report));
        // An order prints through the print forms of its function table (the
        // test's report alone: the demo's bill of an order is taken out, so
        // that no choice of forms is asked).
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_print_form_mapping WHERE dict_alias = 'Заказы'"),
                             &error),
                 qPrintable(error));
        const QString orderReport = stored(QStringLiteral("INSERT INTO s_content.dict_reports (name, alias) "
                                                          "VALUES ('Бланк заказа', 'БланкЗаказа') RETURNING id"));
        stored(QStringLiteral("INSERT INTO s_content.dict_print_form_mapping (dict_alias, print_form_1, report_alias) "
                              "VALUES ('Заказы', %1, 'БланкЗаказа') RETURNING id").arg(orderReport));
        ObjectWidget *order = openOrder(1);
        QVERIFY(order);
        auto *orderController = objectOf<BaseController>(order, QStringLiteral("Контроллер"));
        QVERIFY(orderController->getFeature(QStringLiteral("showPrintButtons")));
        guiOperations.clear();
        orderController->print();
        QVERIFY2(reportExecuterRan(), qPrintable(guiOperations.join(QLatin1Char(','))));
        const QVariantMap orderDocument = valueOf(relay->lastProperties, "reportListReports")
                                              .toMap().value(QStringLiteral("1")).toMap()
                                              .value(QStringLiteral("parameters")).toMap()
                                              .value(QStringLiteral("Документ")).toMap();
        QCOMPARE(orderDocument.value(QStringLiteral("objectTableAlias")).toString(), QStringLiteral("Заказы"));
        objectGuiHelper->deleteObject(order);

        ObjectWidget *form = openRecord(ObjectHelper::ObjectInfo(QStringLiteral("dict_item"), 1), organizations);
        QVERIFY(form);
        auto *controller = objectOf<BaseController>(form, QStringLiteral("Контроллер"));
        auto *window = qobject_cast<BaseDataWindow *>(form);
        QVERIFY(controller && window);
        QVERIFY(controller->getFeature(QStringLiteral("showPrintButtons")));
        QAbstractButton *printButton = buttonOf(form, QStringLiteral("КнопкаПечати"));
        QVERIFY(printButton);
        window->getWindow()->show();
        QVERIFY(printButton->isVisible());
        zvformtest::savePng(window->getWindow(), QStringLiteral("controller-print-button"));

        relay->operations.clear();
        guiOperations.clear();
        printButton->click();
        QVERIFY2(reportExecuterRan(), qPrintable(guiOperations.join(QLatin1Char(','))));
        const QVariantMap reports = valueOf(relay->lastProperties, "reportListReports").toMap();
        const QVariantMap definition = reports.value(QStringLiteral("1")).toMap();
        QCOMPARE(definition.value(QStringLiteral("idReport")).toString(), report);
        const QVariantMap document =
            definition.value(QStringLiteral("parameters")).toMap().value(QStringLiteral("Документ")).toMap();
        QCOMPARE(document.value(QStringLiteral("idObject")).toULongLong(), 1ULL);
        QCOMPARE(document.value(QStringLiteral("objectTableAlias")).toString(), QStringLiteral("Организации"));

        // A changed form asks first; "Нет" prints nothing.
        auto *source = objectOf<BaseDataSource>(form, QStringLiteral("Элемент"));
        source->setDataChanged(true);
        messages->questions.clear();
        messages->answer = 1;
        guiOperations.clear();
        controller->print();
        QCOMPARE(messages->questions.size(), 1);
        QVERIFY(guiOperations.isEmpty());
        source->setDataChanged(false);

        // A record chosen in a list prints without a question.
        ObjectWidget *list = openRecord(organizations, ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
        QVERIFY(list);
        guiOperations.clear();
        auto *listController = objectOf<BaseController>(list, QStringLiteral("Контроллер"));
        listController->print(1);
        QVERIFY2(reportExecuterRan(), qPrintable(guiOperations.join(QLatin1Char(','))));
        // The records that refer to the chosen one.
        guiOperations.clear();
        listController->findLinks(1);
        QCOMPARE(guiOperations, QStringList{QStringLiteral("SHOW FindLinks")});
        QCOMPARE(infoOf(relay->lastProperties, "objectInfo").objectId, 1ULL);
        QCOMPARE(infoOf(relay->lastProperties, "parentObjectInfo").objectId, organizations.objectId);
        objectGuiHelper->deleteObject(list);

        guiOperations.clear();
        buttonOf(form, QStringLiteral("КнопкаСправки"))->click();
        QCOMPARE(guiOperations, QStringList{QStringLiteral("SHOW Help")});
        QCOMPARE(infoOf(relay->lastProperties, "objectInfo").objectId, 1ULL);
        QCOMPARE(infoOf(relay->lastProperties, "parentObjectInfo").objectId, organizations.objectId);
        QCOMPARE(valueOf(relay->lastProperties, "modal").toBool(), false);
        // F1 of the window asks for the same help.
        guiOperations.clear();
        controller->keyPressed(Qt::Key_F1, 0);
        QCOMPARE(guiOperations, QStringList{QStringLiteral("SHOW Help")});

        // A form without data: the help of its module (the root's class); a
        // form whose scripts show the help gets the signal only.
        for (const bool signalOnly : {false, true}) {
            ObjectWidget *bare = zvformtest::buildForm(
                QStringLiteral("<widget class=\"baseDataWindow\" name=\"Окно\">"
                               "<controller class=\"baseController\" name=\"Контроллер\">"
                               "<property name=\"useOnlyShowHelpSignal\"><bool>%1</bool></property>"
                               "</controller></widget>")
                    .arg(signalOnly ? QStringLiteral("true") : QStringLiteral("false")));
            QVERIFY(bare);
            bare->refreshWidget();
            auto *bareController = objectOf<BaseController>(bare, QStringLiteral("Контроллер"));
            QSignalSpy helpSignal(bareController, SIGNAL(showHelpSignal()));
            guiOperations.clear();
            bareController->showHelp();
            QCOMPARE(helpSignal.count(), signalOnly ? 1 : 0);
            QCOMPARE(guiOperations.size(), signalOnly ? 0 : 1);
            if (!signalOnly)
                QCOMPARE(valueOf(relay->lastProperties, "moduleName").toString(), QStringLiteral("baseDataWindow"));
            objectGuiHelper->deleteObject(bare);
        }

        objectGuiHelper->deleteObject(form);
    }
};

QTEST_MAIN(TestDbRecordPeriphery)
#include "tst_db_recordperiphery.moc"
