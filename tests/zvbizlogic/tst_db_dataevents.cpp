// Data events of the suppliers dictionary: the order in which the
// subscriptions run, how their answers are read, and the commit handling
// around a record write ("Зафиксирован" and the commit events).
#include "basebusinesslogic.h"
#include "bizlogictestenv.h"
#include "businesslogichelper.h"
#include "objectdatahelper.h"
#include "scripthelper.h"
#include "dbutils.h"
#include "systemutils.h"
#include "tablelock.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <QtTest>

typedef ObjectHelper::ObjectInfo ObjectInfo;

namespace {

// Replaces the test's subscriptions of the suppliers: (id, event, script).
const char subscriptionSql[] =
    "INSERT INTO s_content_meta.t_subscription (id, module_id, subscription_event_type_id, name_short, name_full, "
    "script_name, script_text, create_trigger) VALUES (%1, 2, (SELECT id FROM s_content_meta.t_subscription_event_type "
    "WHERE name_short = '%2'), 'test%1', 'test', 'test%1', $zv$%3$zv$, false); "
    "INSERT INTO s_content_meta.t_subscription_table (module_id, subscription_id, table_id, view_order) "
    "VALUES (2, %1, %4, 0);";

QStringList propertyNames(const ObjectPropertyList &properties, int from)
{
    QStringList names;
    for (int i = from; i < properties.size(); ++i)
        names.append(properties.at(i)->name);
    return names;
}

} // namespace

class DbDataEventsTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    ObjectInfo m_suppliers;
    BaseBusinessLogic *m_logic = nullptr;

    // The suppliers' fields with their defaults and the name given, each
    // valid but a required one left empty.
    static QList<FieldInfo> supplierFields(ObjectDataUnit *table, const QString &name)
    {
        QList<FieldInfo> fields = table->getObjectFieldsWithDefaultValues();
        ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Наименование"), name);
        for (FieldInfo &field : fields)
            field.setValid(!(field.necessaryField && field.currentValue.toString().isEmpty()));
        return fields;
    }

    // The head of a subscription script that, on its first run only (the
    // global "nestedStage" at 1, then 2), adds a supplier "Вложенный"
    // through the record logic, its id in "made".
    static QString nestedSupplierInsert()
    {
        return QStringLiteral("function nested(event, properties) {\n"
                              "  if (scriptHelper.getGlobalVariable('nestedStage') != 1) return 'SUCCESS';\n"
                              "  scriptHelper.setGlobalVariable('nestedStage', 2);\n"
                              "  var odh = scriptHelper.getModule('objectDataHelper');\n"
                              "  var u = odh.getContentDataUnitByAlias('Поставщики', 'dict_table', 'dict_tables', 'nested');\n"
                              "  odh.refreshContentDataUnit(u, ['Поставщики.Код = 0'], [], [], []);\n"
                              "  odh.setContentDataUnitDataItemsCount(u, 1);\n"
                              "  odh.setContentDataUnitFieldValue(u, 'Наименование', 'Вложенный', 0);\n"
                              "  var made = scriptHelper.getModule('businessLogicHelper').insertObject(u, 0);\n");
    }

    void setSubscriptions(const QList<std::tuple<int, QString, QString>> &subscriptions)
    {
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content_meta.t_subscription_table WHERE subscription_id >= 9000; "
                                           "DELETE FROM s_content_meta.t_subscription WHERE id >= 9000")));
        for (const auto &s : subscriptions)
            QVERIFY(m_db.runSql(QString::fromUtf8(subscriptionSql)
                                    .arg(std::get<0>(s))
                                    .arg(std::get<1>(s), std::get<2>(s))
                                    .arg(m_suppliers.objectId)));
        objectHelper->prepareCache();
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(m_db, &error), qPrintable(error));
        m_suppliers = zvbizlogictest::dictionary(QStringLiteral("Поставщики"));
        m_logic = businessLogicHelper->createBusinessLogic(ObjectInfo(QStringLiteral("dict_item"), 1), m_suppliers);
        QVERIFY(m_logic);
    }

    // The subscriptions of each event run by ascending id, the events in the
    // order asked; what a script returns under "properties" joins the
    // caller's list.
    void subscriptionsRunInIdOrder()
    {
        const QString trace = QStringLiteral(
            "function trace(event, properties) { return {result: \"SUCCESS\", properties: {\"%1\": event}}; }");
        setSubscriptions({{9005, QStringLiteral("event_before_update"), trace.arg(QStringLiteral("five"))},
                          {9003, QStringLiteral("event_before_update"), trace.arg(QStringLiteral("three"))},
                          {9001, QStringLiteral("event_before_save"), trace.arg(QStringLiteral("one"))}});
        ObjectPropertyList properties{BaseBusinessLogic::privateValue(QStringLiteral("given"), 1)};
        const ObjectOperationResult result = m_logic->executeSubscriptions(
            m_suppliers, {QStringLiteral("event_before_update"), QStringLiteral("event_before_save")}, properties);
        QCOMPARE(result.result, QStringLiteral("SUCCESS"));
        QCOMPARE(propertyNames(properties, 1), (QStringList{"three", "five", "one"}));
        QCOMPARE(BaseBusinessLogic::propertyValue(properties, QStringLiteral("one")).toString(),
                 QStringLiteral("event_before_save"));
    }

    // The tables of a subscription that could not be read when the metadata
    // was (another session holding them past the statement timeout) are
    // asked again when its event comes: kept as none, the suppliers' check
    // before a save ran for no table for the rest of the session (the
    // records it refuses were saved), and ran instead where no particular
    // object is given.
    void aSubscriptionWhoseTablesWereNotReadIsAskedAgain()
    {
        setSubscriptions({{9040, QStringLiteral("event_before_save"),
                           QStringLiteral("function no(event, properties) { return [\"Нет\"]; }")}});
        const auto applies = [](const ObjectInfo &object) {
            for (const ObjectHelper::SubscriptionCache &subscription :
                 objectHelper->getSubscriptionsOfSubscriber(object, QStringLiteral("event_before_save")))
                if (subscription.id == 9040)
                    return true;
            return false;
        };
        QVERIFY(applies(m_suppliers));
        {
            zvtest::TableLock lock(m_db.name(), QStringLiteral("s_content_meta.t_subscription_table"));
            QVERIFY2(lock.held(), qPrintable(lock.error()));
            QSqlQuery session(dbUtils->getDb(DBUtils::defaultConnectionName));
            QVERIFY(session.exec(QStringLiteral("SET statement_timeout = '200ms'")));
            objectHelper->prepareCache();
            const bool appLevel = applies(ObjectInfo());
            QVERIFY(session.exec(QStringLiteral("SET statement_timeout = 0")));
            QVERIFY2(!appLevel, "a subscription whose tables were not read applied where no object is given");
        }
        ObjectPropertyList properties;
        QCOMPARE(m_logic->executeSubscriptions(m_suppliers, {QStringLiteral("event_before_save")}, properties).result,
                 QStringLiteral("FAIL"));
        QVERIFY(!applies(ObjectInfo()));
        setSubscriptions({});
    }

    // A subscription taken out of the metadata stops running once the
    // metadata is read again.
    void removedSubscriptionStops()
    {
        setSubscriptions({{9030, QStringLiteral("event_after_copy"),
                           QStringLiteral("function mark(event, properties) { return {result: \"SUCCESS\", "
                                          "properties: {marked: true}}; }")}});
        ObjectPropertyList properties;
        m_logic->executeSubscriptions(m_suppliers, {QStringLiteral("event_after_copy")}, properties);
        QCOMPARE(propertyNames(properties, 0), QStringList{"marked"});
        setSubscriptions({});
        properties.clear();
        m_logic->executeSubscriptions(m_suppliers, {QStringLiteral("event_after_copy")}, properties);
        QCOMPARE(propertyNames(properties, 0), QStringList());
    }

    // Each record's subscriptions start afresh: what an earlier record's run
    // declared, assigned or added to the standard objects is not there.
    void eachRunStartsAfresh()
    {
        setSubscriptions({{9020, QStringLiteral("event_before_copy"),
                           QStringLiteral("var loaded = (typeof loaded == 'number' ? loaded : 0) + 1;"
                                          "function first(event, properties) {"
                                          "  var had = typeof ''.shout;"
                                          "  String.prototype.shout = function () { return 'x'; };"
                                          "  runs = (typeof runs == 'number' ? runs : 0) + 1;"
                                          "  return {result: \"SUCCESS\", properties: {seen: [loaded, runs, had].join()}};"
                                          "}")},
                          {9021, QStringLiteral("event_before_copy"),
                           QStringLiteral("function second(event, properties) {"
                                          "  return {result: \"SUCCESS\", properties: {after: typeof first}}; }")}});
        for (int record = 0; record < 3; ++record) {
            ObjectPropertyList properties;
            const ObjectOperationResult result =
                m_logic->executeSubscriptions(m_suppliers, {QStringLiteral("event_before_copy")}, properties);
            QCOMPARE(result.result, QStringLiteral("SUCCESS"));
            QCOMPARE(BaseBusinessLogic::propertyValue(properties, QStringLiteral("seen")).toString(),
                     QStringLiteral("1,1,undefined"));
            // The subscriptions of one record share their run.
            QCOMPARE(BaseBusinessLogic::propertyValue(properties, QStringLiteral("after")).toString(),
                     QStringLiteral("function"));
        }
    }

    // How an answer is read: a status, a detail and a message type name, or
    // a map with "result" and "properties".
    void answers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<int>("messageType");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("success") << "\"SUCCESS\"" << "SUCCESS" << "" << "" << 3 << QStringList();
        QTest::newRow("success with more elements") << "[\"SUCCESS\", \"x\"]" << "SUCCESS" << "" << "" << 3
                                                    << QStringList();
        QTest::newRow("warning") << "[\"Ошибка проверки\", \"детали\", \"MessageTypeWarning\"]" << "FAIL"
                                 << "Ошибка проверки" << "детали" << 2 << QStringList();
        QTest::newRow("unknown type name") << "[\"Нет\", \"\", \"Другое\"]" << "FAIL" << "Нет" << "" << 3
                                           << QStringList();
        QTest::newRow("nothing returned") << "undefined" << "FAIL" << "" << "" << 3 << QStringList();
        QTest::newRow("map that continues") << "{result: \"SUCCESS\", properties: {a: 1}}" << "SUCCESS" << ""
                                            << "" << 3 << QStringList{"a"};
        QTest::newRow("map that fails still adds")
            << "{result: [\"Нет\", \"d\", \"MessageTypeInformation\"], properties: {b: 2}}" << "FAIL" << "Нет" << "d"
            << 1 << QStringList{"b"};
    }

    void answers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, status);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        QFETCH(int, messageType);
        QFETCH(QStringList, added);
        setSubscriptions({{9010, QStringLiteral("event_before_copy"),
                           QStringLiteral("function answer(event, properties) { return %1; }").arg(answer)},
                          {9011, QStringLiteral("event_before_copy"),
                           QStringLiteral("function later(event, properties) { return {result: \"SUCCESS\", "
                                          "properties: {later: true}}; }")}});
        ObjectPropertyList properties;
        const ObjectOperationResult result =
            m_logic->executeSubscriptions(m_suppliers, {QStringLiteral("event_before_copy")}, properties);
        QCOMPARE(result.result, status);
        QCOMPARE(result.errorMessage, message);
        QCOMPARE(result.detailErrorMessage, detail);
        QCOMPARE(result.messageType, messageType);
        // A failure stops the run: the later subscription adds nothing.
        if (status == QLatin1String("SUCCESS"))
            added.append(QStringLiteral("later"));
        QCOMPARE(propertyNames(properties, 0).join(","), added.join(","));
    }

    // Commit handling around a write: the field before, the events after.
    void commitTable_data()
    {
        QTest::addColumn<bool>("committed");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("fieldAfter");
        QTest::addColumn<QString>("event");
        QTest::newRow("commit") << false << "COMMIT" << true << "event_commit";
        QTest::newRow("commit again") << true << "COMMIT" << true << "event_edit_commit";
        QTest::newRow("cancel") << true << "CANCELCOMMIT" << false << "event_cancel_commit";
        QTest::newRow("cancel of an uncommitted record") << false << "CANCELCOMMIT" << false << "";
        QTest::newRow("save of a committed record") << true << "" << true << "event_edit_commit";
        QTest::newRow("save") << false << "" << false << "";
    }

    void commitTable()
    {
        QFETCH(bool, committed);
        QFETCH(QString, operation);
        QFETCH(bool, fieldAfter);
        QFETCH(QString, event);
        const QString trace = QStringLiteral(
            "function trace(event, properties) { return {result: \"SUCCESS\", properties: {ran: event, "
            "registers: properties.commitRegisters !== undefined && properties.registrarTypeAlias !== undefined}}; }");
        setSubscriptions({{9021, QStringLiteral("event_commit"), trace},
                          {9022, QStringLiteral("event_cancel_commit"), trace},
                          {9023, QStringLiteral("event_edit_commit"), trace}});
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(ObjectInfo(QStringLiteral("dict_item"), 0),
                                                                    m_suppliers, ObjectInfo(QStringLiteral("commitTest")));
        unit->refresh(false);
        unit->setDataItemsCount(1, true);
        unit->setObjectFieldValue(QStringLiteral("Зафиксирован"), committed, 0, false);
        ObjectPropertyList properties;
        if (!operation.isEmpty())
            properties.append(BaseBusinessLogic::privateValue(QStringLiteral("commitOperation"), operation));
        if (operation == QLatin1String("CANCELCOMMIT") && !committed) {
            // Nothing to cancel: the write stops before it, and says why.
            const ObjectOperationResult refused = m_logic->performCommitOperation(m_suppliers, unit, properties, true,
                                                                                  QString());
            QCOMPARE(refused.result, QStringLiteral("FAIL"));
            QCOMPARE(refused.errorMessage, BaseBusinessLogic::notCommittedText());
            QCOMPARE(unit->getObjectFieldValue(QStringLiteral("Зафиксирован"), 0).toBool(), fieldAfter);
            return;
        }
        QCOMPARE(m_logic->performCommitOperation(m_suppliers, unit, properties, true, QString()).result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(unit->getObjectFieldValue(QStringLiteral("Зафиксирован"), 0).toBool(), fieldAfter);
        QCOMPARE(m_logic->performCommitOperation(m_suppliers, unit, properties, false, QString()).result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(BaseBusinessLogic::propertyValue(properties, QStringLiteral("ran")).toString(), event);
        if (!event.isEmpty())
            QVERIFY(BaseBusinessLogic::propertyValue(properties, QStringLiteral("registers")).toBool());
    }

    // A stored record's committed state before a write is the stored one,
    // not the one in the record's unit: item 0 holds the record as it is
    // about to be written, and a commit whose write failed (a missing
    // required field, a refusing subscription) leaves the field set there.
    // Read from the unit, committing again would count as a change of a
    // committed record, and a cleared field would pass for a record never
    // committed (docs/zvbizlogic.md "The committed state before a write").
    void committedStateBeforeAWriteIsTheStoredRecords_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("inUnit");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("event");
        QTest::newRow("commit again after a failed write") << false << true << "COMMIT" << "event_commit";
        QTest::newRow("save after a failed commit") << false << true << "" << "";
        QTest::newRow("save of a committed record, field cleared") << true << false << "" << "event_edit_commit";
        QTest::newRow("cancel of a committed record, field cleared") << true << false << "CANCELCOMMIT"
                                                                     << "event_cancel_commit";
    }

    void committedStateBeforeAWriteIsTheStoredRecords()
    {
        QFETCH(bool, stored);
        QFETCH(bool, inUnit);
        QFETCH(QString, operation);
        QFETCH(QString, event);
        const QString trace = QStringLiteral("function trace(event, properties) { return {result: \"SUCCESS\", "
                                             "properties: {ran: event}}; }");
        setSubscriptions({{9041, QStringLiteral("event_commit"), trace},
                          {9042, QStringLiteral("event_cancel_commit"), trace},
                          {9043, QStringLiteral("event_edit_commit"), trace}});
        const QString id = m_db.query(QStringLiteral("INSERT INTO s_content.dict_suppliers (name, committed) "
                                                     "VALUES ('Хранимый', %1) RETURNING id")
                                          .arg(stored ? QStringLiteral("true") : QStringLiteral("false")))
                               .value(0);
        QVERIFY(!id.isEmpty());
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(ObjectInfo(QStringLiteral("dict_item"), 0),
                                                                    m_suppliers, ObjectInfo(QStringLiteral("storedCommit")));
        unit->refresh(false);
        unit->setDataItemsCount(1, true);
        unit->setObjectFieldValue(QStringLiteral("Зафиксирован"), inUnit, 0, false);
        ObjectPropertyList properties;
        properties.append(BaseBusinessLogic::privateValue(QStringLiteral("objectId"), id.toULongLong()));
        if (!operation.isEmpty())
            properties.append(BaseBusinessLogic::privateValue(QStringLiteral("commitOperation"), operation));
        const ObjectOperationResult before = m_logic->performCommitOperation(m_suppliers, unit, properties, true,
                                                                             QString());
        QCOMPARE(before.result + before.errorMessage, QStringLiteral("SUCCESS"));
        QCOMPARE(BaseBusinessLogic::propertyValue(properties, QStringLiteral("originalCommitedField")).toBool(), stored);
        QCOMPARE(m_logic->performCommitOperation(m_suppliers, unit, properties, false, QString()).result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(BaseBusinessLogic::propertyValue(properties, QStringLiteral("ran")).toString(), event);
    }

    // commitObject writes the record with the commit set and runs the commit
    // event; a refusing commit subscription leaves the record as it was.
    void commitObjectWritesTheField()
    {
        setSubscriptions({});
        ObjectDataUnit *table = objectDataHelper->getContentDataUnit(m_suppliers, ObjectInfo(), ObjectInfo());
        table->refresh(true);
        QList<FieldInfo> fields = table->getObjectFieldsWithDefaultValues();
        ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Наименование"), QStringLiteral("Проводимый"));
        for (FieldInfo &field : fields)
            field.setValid(true);
        quint64 id = 0;
        QCOMPARE(BaseBusinessLogic::insertObject(table, id, fields).result, QStringLiteral("SUCCESS"));
        QCOMPARE(BaseBusinessLogic::commitObject(table, id).result, QStringLiteral("SUCCESS"));
        QCOMPARE(m_db.query(QStringLiteral("SELECT committed FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                 QStringList{QStringLiteral("t")});

        setSubscriptions({{9031, QStringLiteral("event_cancel_commit"),
                           QStringLiteral("function no(e, p) { return [\"Отмена запрещена\"]; }")}});
        QCOMPARE(BaseBusinessLogic::cancelCommitObject(table, id).errorMessage, QStringLiteral("Отмена запрещена"));
        QCOMPARE(m_db.query(QStringLiteral("SELECT committed FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                 QStringList{QStringLiteral("t")});
        // The same subscription, now accepting, lets the cancel through: the
        // stored record is committed, whatever the refused try left in the
        // record's unit. (A subscription deleted from the metabase stays in
        // the object helper's cache until it is cleared: the refresh only
        // adds and replaces.)
        setSubscriptions({{9031, QStringLiteral("event_cancel_commit"),
                           QStringLiteral("function yes(e, p) { return {result: \"SUCCESS\"}; }")}});
        const ObjectOperationResult cancelled = BaseBusinessLogic::cancelCommitObject(table, id);
        QCOMPARE(cancelled.result + cancelled.errorMessage, QStringLiteral("SUCCESS"));
        QCOMPARE(m_db.query(QStringLiteral("SELECT committed FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                 QStringList{QStringLiteral("f")});
    }

    // A subscription after the update of a record writes another record,
    // and that write is refused (its own subscription says no): the refusal
    // rolls back the transaction the update's write went in. The update
    // answered "SUCCESS" with nothing of it stored; it fails now, telling
    // why, and the record is as it was.
    void aNestedWriteThatFailsFailsTheSaveAroundIt()
    {
        setSubscriptions({});
        ObjectDataUnit *table = objectDataHelper->getContentDataUnit(m_suppliers, ObjectInfo(), ObjectInfo());
        table->refresh(true);
        QList<FieldInfo> fields = supplierFields(table, QStringLiteral("Прежний"));
        quint64 id = 0;
        QCOMPARE(BaseBusinessLogic::insertObject(table, id, fields).result, QStringLiteral("SUCCESS"));
        setSubscriptions({{9033, QStringLiteral("event_after_update"),
                           QStringLiteral("function another(event, properties) {\n"
                                          "  var odh = scriptHelper.getModule('objectDataHelper');\n"
                                          "  var u = odh.getContentDataUnitByAlias('Поставщики', 'dict_table', "
                                          "'dict_tables', 'another');\n"
                                          "  odh.refreshContentDataUnit(u, ['Поставщики.Код = 0'], [], [], []);\n"
                                          "  odh.setContentDataUnitDataItemsCount(u, 1);\n"
                                          "  odh.setContentDataUnitFieldValue(u, 'Наименование', 'Другой', 0);\n"
                                          "  var made = scriptHelper.getModule('businessLogicHelper').insertObject(u, 0);\n"
                                          "  scriptHelper.setGlobalVariable('anotherMade', made);\n"
                                          "  odh.deleteContentDataUnit(u);\n"
                                          "  return 'SUCCESS';\n"
                                          "}")},
                          {9034, QStringLiteral("event_before_insert"),
                           QStringLiteral("function refuse(event, properties) { return ['Добавление запрещено']; }")}});
        const auto end = qScopeGuard([this] {
            setSubscriptions({{9033, QStringLiteral("event_after_update"),
                               QStringLiteral("function done(e, p) { return 'SUCCESS'; }")},
                              {9034, QStringLiteral("event_before_insert"),
                               QStringLiteral("function done(e, p) { return 'SUCCESS'; }")}});
        });
        zvbizlogictest::MessageRecorder messages;
        systemUtils->setGlobalVariable(QStringLiteral("anotherMade"), QVariant());
        ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Наименование"), QStringLiteral("Новый"));
        const ObjectOperationResult saved = BaseBusinessLogic::updateObject(table, id, fields);
        // The nested insert ran and was refused.
        QCOMPARE(systemUtils->getGlobalVariable(QStringLiteral("anotherMade")).toInt(), 0);
        QVERIFY2(messages.errors.contains(QStringLiteral("Добавление запрещено")), qPrintable(messages.errors.join('|')));
        QCOMPARE(saved.result, QStringLiteral("FAIL"));
        QVERIFY(!saved.errorMessage.isEmpty());
        QCOMPARE(m_db.query(QStringLiteral("SELECT name FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                 QStringList{QStringLiteral("Прежний")});
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers WHERE name = 'Другой'")),
                 QStringList{QStringLiteral("0")});
    }

    // A record operation refused inside the caller's transaction rolls that
    // transaction back (its rows must not stay locked while the refusal is
    // shown). The caller's commit then answered true with nothing of the
    // transaction kept: it fails now, telling why; its rollback ends it as
    // ever, and the next transaction commits.
    void aCommitAfterARefusedOperationInsideTheCallersTransactionFails_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::addColumn<bool>("saveAfter");
        QTest::newRow("commit") << true << false;
        QTest::newRow("rollback") << false << false;
        // Another record saved between the refusal and the caller's end
        // runs in a transaction of its own: the caller's commit still
        // answers for the one the refusal rolled back.
        QTest::newRow("commit after another save") << true << true;
        QTest::newRow("rollback after another save") << false << true;
    }

    void aCommitAfterARefusedOperationInsideTheCallersTransactionFails()
    {
        QFETCH(bool, commit);
        QFETCH(bool, saveAfter);
        // The insert that follows the raised flag "refuseNext" is refused.
        setSubscriptions({{9035, QStringLiteral("event_before_insert"),
                           QStringLiteral("function refuse(event, properties) {\n"
                                          "  if (scriptHelper.getGlobalVariable('refuseNext')) {\n"
                                          "    scriptHelper.setGlobalVariable('refuseNext', false);\n"
                                          "    return ['Добавление запрещено'];\n"
                                          "  }\n"
                                          "  return 'SUCCESS';\n"
                                          "}")}});
        const auto end = qScopeGuard([this] {
            setSubscriptions({{9035, QStringLiteral("event_before_insert"),
                               QStringLiteral("function done(e, p) { return 'SUCCESS'; }")}});
        });
        ObjectDataUnit *table = objectDataHelper->getContentDataUnit(m_suppliers, ObjectInfo(), ObjectInfo());
        table->refresh(true);
        const auto named = [table](const QString &name) { return supplierFields(table, name); };
        const auto count = [this](const char *name) {
            return m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers WHERE name = '%1'")
                                  .arg(QString::fromUtf8(name)));
        };
        const auto removeSaved = qScopeGuard([this] {
            m_db.query(QString::fromUtf8("DELETE FROM s_content.dict_suppliers WHERE name IN ('Принятый до отказа', "
                                         "'Принятый после отказа')"));
        });
        zvbizlogictest::MessageRecorder messages;
        QVERIFY(dbUtils->startTransaction());
        quint64 id = 0;
        systemUtils->setGlobalVariable(QStringLiteral("refuseNext"), false);
        QCOMPARE(BaseBusinessLogic::insertObject(table, id, named(QString::fromUtf8("Принятый до отказа"))).result,
                 QStringLiteral("SUCCESS"));
        systemUtils->setGlobalVariable(QStringLiteral("refuseNext"), true);
        id = 0;
        QCOMPARE(BaseBusinessLogic::insertObject(table, id, named(QStringLiteral("Отказанный"))).result,
                 QStringLiteral("FAIL"));
        QVERIFY2(messages.errors.contains(QStringLiteral("Добавление запрещено")), qPrintable(messages.errors.join('|')));
        if (saveAfter) {
            id = 0;
            QCOMPARE(BaseBusinessLogic::insertObject(table, id, named(QString::fromUtf8("Принятый после отказа"))).result,
                     QStringLiteral("SUCCESS"));
        }
        if (commit)
            QVERIFY2(!dbUtils->commitTransaction(), "the commit answered true after its transaction was rolled back");
        else
            QVERIFY(dbUtils->rollbackTransaction());
        QVERIFY(!dbUtils->isHaveTransaction());
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers WHERE name = 'Отказанный'")),
                 QStringList{QStringLiteral("0")});
        // What went in the caller's transaction before the refusal went
        // with it; a record saved after it was written on its own.
        QCOMPARE(count("Принятый до отказа"), QStringList{QStringLiteral("0")});
        QCOMPARE(count("Принятый после отказа"), QStringList{saveAfter ? QStringLiteral("1") : QStringLiteral("0")});
        // The next transaction is the caller's own again.
        QVERIFY(dbUtils->startTransaction());
        QVERIFY(dbUtils->commitTransaction());
    }

    // An operation told to begin its own transaction ("operationWithTransaction"
    // true) inside one the caller began runs in the caller's: the connection
    // keeps one at a time. Refused, it rolled that one back as its own, and
    // the caller's commit answered true with what it wrote before lost.
    void aRefusedOperationToldToOwnTheTransactionFailsTheCallersCommit()
    {
        setSubscriptions({{9035, QStringLiteral("event_before_insert"),
                           QStringLiteral("function refuse(event, properties) {\n"
                                          "  if (scriptHelper.getGlobalVariable('refuseNext'))\n"
                                          "    return ['Добавление запрещено'];\n"
                                          "  return 'SUCCESS';\n"
                                          "}")}});
        systemUtils->setGlobalVariable(QStringLiteral("refuseNext"), false);
        const auto end = qScopeGuard([this] {
            systemUtils->setGlobalVariable(QStringLiteral("refuseNext"), false);
            setSubscriptions({});
            m_db.query(QString::fromUtf8("DELETE FROM s_content.dict_suppliers WHERE name IN ('Принятый до отказа', "
                                         "'Отказанный своей')"));
        });
        ObjectDataUnit *table = objectDataHelper->getContentDataUnit(m_suppliers, ObjectInfo(), ObjectInfo());
        table->refresh(true);
        QList<FieldInfo> fields = supplierFields(table, QString::fromUtf8("Принятый до отказа"));
        zvbizlogictest::MessageRecorder messages;
        QVERIFY(dbUtils->startTransaction());
        quint64 id = 0;
        QCOMPARE(BaseBusinessLogic::insertObject(table, id, fields).result, QStringLiteral("SUCCESS"));
        const ObjectInfo record(QStringLiteral("dict_item"), 0, 0, {{QStringLiteral("uuid"), QStringLiteral("own-1")}});
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(record, m_suppliers, ObjectInfo());
        QVERIFY(unit);
        unit->refresh(false);
        unit->setObjectFieldValue(QStringLiteral("Наименование"), QString::fromUtf8("Отказанный своей"), 0, false);
        systemUtils->setGlobalVariable(QStringLiteral("refuseNext"), true);
        BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(
            record, m_suppliers, QStringLiteral("POST"),
            {BaseBusinessLogic::privateValue(QStringLiteral("operationWithTransaction"), true)});
        QVERIFY(logic);
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("FAIL"));
        QVERIFY2(messages.errors.contains(QStringLiteral("Добавление запрещено")), qPrintable(messages.errors.join('|')));
        QVERIFY2(!dbUtils->commitTransaction(), "the commit answered true after its transaction was rolled back");
        QVERIFY(!dbUtils->isHaveTransaction());
        QCOMPARE(m_db.query(QString::fromUtf8("SELECT count(*) FROM s_content.dict_suppliers WHERE name IN "
                                              "('Принятый до отказа', 'Отказанный своей')")),
                 QStringList{QStringLiteral("0")});
        businessLogicHelper->deleteBusinessLogic(logic);
        objectDataHelper->deleteObjectDataUnit(unit, false, true);
    }

    // A subscription before the write that runs another record operation,
    // which is refused, and answers success all the same: the refusal rolled
    // back the transaction the operation began for its write, which then
    // went to the database on its own and stayed there while the operation
    // answered that it failed (the insert stored the refused record's
    // values, which had come into the same record's unit).
    void aWriteAfterASwallowedRefusalInsideItsTransactionIsNotKept_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("write");
        QTest::newRow("insert") << QStringLiteral("event_before_insert") << QStringLiteral("insert");
        QTest::newRow("save, insert") << QStringLiteral("event_before_save") << QStringLiteral("insert");
        QTest::newRow("update") << QStringLiteral("event_before_update") << QStringLiteral("update");
        QTest::newRow("delete") << QStringLiteral("event_before_delete") << QStringLiteral("delete");
    }

    void aWriteAfterASwallowedRefusalInsideItsTransactionIsNotKept()
    {
        QFETCH(QString, event);
        QFETCH(QString, write);
        // Stage 1: the outer write's subscription inserts another supplier
        // and ignores its answer; stage 2: that insert is refused.
        const QString nested = QStringLiteral(
            "function nested(event, properties) {\n"
            "  var stage = scriptHelper.getGlobalVariable('nestedStage');\n"
            "  if (stage == 2) return ['Вложенное добавление запрещено'];\n"
            "  if (stage != 1) return 'SUCCESS';\n"
            "  scriptHelper.setGlobalVariable('nestedStage', 2);\n"
            "  var odh = scriptHelper.getModule('objectDataHelper');\n"
            "  var u = odh.getContentDataUnitByAlias('Поставщики', 'dict_table', 'dict_tables', 'nested');\n"
            "  odh.refreshContentDataUnit(u, ['Поставщики.Код = 0'], [], [], []);\n"
            "  odh.setContentDataUnitDataItemsCount(u, 1);\n"
            "  odh.setContentDataUnitFieldValue(u, 'Наименование', 'Вложенный', 0);\n"
            "  scriptHelper.getModule('businessLogicHelper').insertObject(u, 0);\n"
            "  odh.deleteContentDataUnit(u);\n"
            "  scriptHelper.setGlobalVariable('nestedStage', 3);\n"
            "  return 'SUCCESS';\n"
            "}");
        setSubscriptions({{9036, event, nested}, {9037, QStringLiteral("event_before_insert"),
                           QStringLiteral("function refuse(event, properties) {\n"
                                          "  if (scriptHelper.getGlobalVariable('nestedStage') == 2)\n"
                                          "    return ['Вложенное добавление запрещено'];\n"
                                          "  return 'SUCCESS';\n"
                                          "}")}});
        systemUtils->setGlobalVariable(QStringLiteral("nestedStage"), 0);
        const auto end = qScopeGuard([this] {
            systemUtils->setGlobalVariable(QStringLiteral("nestedStage"), 0);
            setSubscriptions({});
            m_db.query(QString::fromUtf8("DELETE FROM s_content.dict_suppliers WHERE name IN ('Внешний', "
                                         "'Внешний до записи', 'Вложенный')"));
        });
        ObjectDataUnit *table = objectDataHelper->getContentDataUnit(m_suppliers, ObjectInfo(), ObjectInfo());
        table->refresh(true);
        const auto named = [table](const QString &name) { return supplierFields(table, name); };
        const auto count = [this](const char *name) {
            return m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers WHERE name = '%1'")
                                  .arg(QString::fromUtf8(name)));
        };
        quint64 id = 0;
        if (write != QLatin1String("insert"))
            QCOMPARE(BaseBusinessLogic::insertObject(table, id, named(QString::fromUtf8("Внешний до записи"))).result,
                     QStringLiteral("SUCCESS"));
        zvbizlogictest::MessageRecorder messages;
        systemUtils->setGlobalVariable(QStringLiteral("nestedStage"), 1);
        ObjectOperationResult written;
        if (write == QLatin1String("insert"))
            written = BaseBusinessLogic::insertObject(table, id, named(QString::fromUtf8("Внешний")));
        else if (write == QLatin1String("update"))
            written = BaseBusinessLogic::updateObject(table, id, named(QString::fromUtf8("Внешний")));
        else
            written = BaseBusinessLogic::deleteObject(table, id);
        QCOMPARE(systemUtils->getGlobalVariable(QStringLiteral("nestedStage")).toInt(), 3);
        QVERIFY2(messages.errors.contains(QString::fromUtf8("Вложенное добавление запрещено")),
                 qPrintable(messages.errors.join('|')));
        QCOMPARE(written.result, QStringLiteral("FAIL"));
        QVERIFY(!dbUtils->isHaveTransaction());
        // Nothing of the failed write is stored, and nothing of the refused one.
        QCOMPARE(count("Внешний"), QStringList{QStringLiteral("0")});
        QCOMPARE(count("Вложенный"), QStringList{QStringLiteral("0")});
        QCOMPARE(count("Внешний до записи"), QStringList{write == QLatin1String("insert") ? QStringLiteral("0")
                                                                                          : QStringLiteral("1")});
    }

    // A subscription of a new record's write that writes another new record
    // of the same table through the record operations: each record keeps
    // its own values. The second took the first one's logic and unit (both
    // "a new record" of the table), and the first then stored the second's
    // values again: two records of the second, the first one's lost.
    void aNestedNewRecordOfTheSameTableKeepsItsOwnValues_data()
    {
        QTest::addColumn<QString>("event");
        QTest::newRow("before insert") << QStringLiteral("event_before_insert");
        QTest::newRow("before save") << QStringLiteral("event_before_save");
    }

    void aNestedNewRecordOfTheSameTableKeepsItsOwnValues()
    {
        QFETCH(QString, event);
        setSubscriptions({{9038, event,
                           nestedSupplierInsert() +
                               QStringLiteral("  scriptHelper.setGlobalVariable('nestedMade', made);\n"
                                              "  odh.deleteContentDataUnit(u);\n"
                                              "  return 'SUCCESS';\n"
                                              "}")}});
        systemUtils->setGlobalVariable(QStringLiteral("nestedStage"), 1);
        systemUtils->setGlobalVariable(QStringLiteral("nestedMade"), QVariant());
        const auto end = qScopeGuard([this] {
            systemUtils->setGlobalVariable(QStringLiteral("nestedStage"), 0);
            setSubscriptions({});
            m_db.query(QString::fromUtf8("DELETE FROM s_content.dict_suppliers WHERE name IN ('Внешний', 'Вложенный')"));
        });
        ObjectDataUnit *table = objectDataHelper->getContentDataUnit(m_suppliers, ObjectInfo(), ObjectInfo());
        table->refresh(true);
        QList<FieldInfo> fields = supplierFields(table, QString::fromUtf8("Внешний"));
        zvbizlogictest::MessageRecorder messages;
        quint64 id = 0;
        QCOMPARE(BaseBusinessLogic::insertObject(table, id, fields).result, QStringLiteral("SUCCESS"));
        QVERIFY2(messages.errors.isEmpty(), qPrintable(messages.errors.join('|')));
        const quint64 nestedId = systemUtils->getGlobalVariable(QStringLiteral("nestedMade")).toULongLong();
        QVERIFY(nestedId != 0);
        QVERIFY(id != 0 && id != nestedId);
        QCOMPARE(m_db.query(QStringLiteral("SELECT name FROM s_content.dict_suppliers WHERE id IN (%1, %2) ORDER BY id")
                                .arg(qMin(id, nestedId))
                                .arg(qMax(id, nestedId))),
                 (id < nestedId ? QStringList{QString::fromUtf8("Внешний"), QString::fromUtf8("Вложенный")}
                                : QStringList{QString::fromUtf8("Вложенный"), QString::fromUtf8("Внешний")}));
        QCOMPARE(m_db.query(QString::fromUtf8("SELECT count(*) FROM s_content.dict_suppliers WHERE name IN "
                                              "('Внешний', 'Вложенный')")),
                 QStringList{QStringLiteral("2")});
    }

    // A record operation run inside the caller's transaction whose
    // subscription runs another one that is refused: the refusal rolled back
    // the caller's transaction and marked it; the failure of the operation
    // around it then rolled back again and took the mark, or, told to own
    // the transaction, found it gone and forgot the mark. The caller's
    // commit answered true with what it wrote before lost.
    void aNestedRefusalInsideTheCallersTransactionFailsItsCommit_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("passedOn");
        QTest::addColumn<bool>("toldToOwn");
        QTest::newRow("before insert, refusal passed on") << QStringLiteral("event_before_insert") << true << false;
        QTest::newRow("before insert, refusal swallowed") << QStringLiteral("event_before_insert") << false << false;
        QTest::newRow("before insert, told to own") << QStringLiteral("event_before_insert") << true << true;
        QTest::newRow("after insert, passed on") << QStringLiteral("event_after_insert") << true << false;
        QTest::newRow("after insert, told to own") << QStringLiteral("event_after_insert") << false << true;
        QTest::newRow("after insert, told to own, passed on") << QStringLiteral("event_after_insert") << true << true;
    }

    void aNestedRefusalInsideTheCallersTransactionFailsItsCommit()
    {
        QFETCH(QString, event);
        QFETCH(bool, passedOn);
        QFETCH(bool, toldToOwn);
        setSubscriptions({{9039, event,
                           nestedSupplierInsert() +
                               QStringLiteral("  odh.deleteContentDataUnit(u);\n"
                                              "  scriptHelper.setGlobalVariable('nestedStage', 3);\n"
                                              "  if (made == 0 && scriptHelper.getGlobalVariable('passedOn'))\n"
                                              "    return ['Вложенная запись не добавлена'];\n"
                                              "  return 'SUCCESS';\n"
                                              "}")},
                          {9040, QStringLiteral("event_before_insert"),
                           QStringLiteral("function refuse(event, properties) {\n"
                                          "  if (scriptHelper.getGlobalVariable('nestedStage') == 2)\n"
                                          "    return ['Вложенное добавление запрещено'];\n"
                                          "  return 'SUCCESS';\n"
                                          "}")}});
        systemUtils->setGlobalVariable(QStringLiteral("nestedStage"), 0);
        systemUtils->setGlobalVariable(QStringLiteral("passedOn"), passedOn);
        const auto end = qScopeGuard([this] {
            if (dbUtils->isHaveTransaction())
                dbUtils->rollbackTransaction();
            systemUtils->setGlobalVariable(QStringLiteral("nestedStage"), 0);
            setSubscriptions({});
            m_db.query(QString::fromUtf8("DELETE FROM s_content.dict_suppliers WHERE name IN ('Принятый до отказа', "
                                         "'Внешний', 'Вложенный')"));
        });
        ObjectDataUnit *table = objectDataHelper->getContentDataUnit(m_suppliers, ObjectInfo(), ObjectInfo());
        table->refresh(true);
        const auto named = [table](const QString &name) { return supplierFields(table, name); };
        zvbizlogictest::MessageRecorder messages;
        QVERIFY(dbUtils->startTransaction());
        quint64 id = 0;
        QCOMPARE(BaseBusinessLogic::insertObject(table, id, named(QString::fromUtf8("Принятый до отказа"))).result,
                 QStringLiteral("SUCCESS"));
        systemUtils->setGlobalVariable(QStringLiteral("nestedStage"), 1);
        QString answer;
        BaseBusinessLogic *logic = nullptr;
        ObjectDataUnit *unit = nullptr;
        if (toldToOwn) {
            const ObjectInfo record(QStringLiteral("dict_item"), 0, 0,
                                    {{QStringLiteral("uuid"), QStringLiteral("nested-own-1")}});
            unit = objectDataHelper->getContentDataUnit(record, m_suppliers, ObjectInfo());
            QVERIFY(unit);
            unit->refresh(false);
            unit->setObjectFieldValue(QStringLiteral("Наименование"), QString::fromUtf8("Внешний"), 0, false);
            logic = BaseBusinessLogic::executeOperation(
                record, m_suppliers, QStringLiteral("POST"),
                {BaseBusinessLogic::privateValue(QStringLiteral("operationWithTransaction"), true)});
            QVERIFY(logic);
            answer = logic->lastOperationResult.result;
        } else {
            id = 0;
            answer = BaseBusinessLogic::insertObject(table, id, named(QString::fromUtf8("Внешний"))).result;
        }
        QCOMPARE(systemUtils->getGlobalVariable(QStringLiteral("nestedStage")).toInt(), 3);
        QVERIFY2(messages.errors.contains(QString::fromUtf8("Вложенное добавление запрещено")),
                 qPrintable(messages.errors.join('|')));
        QCOMPARE(answer, QStringLiteral("FAIL"));
        QVERIFY2(!dbUtils->commitTransaction(), "the commit answered true after its transaction was rolled back");
        QVERIFY(!dbUtils->isHaveTransaction());
        QCOMPARE(m_db.query(QString::fromUtf8("SELECT count(*) FROM s_content.dict_suppliers WHERE name IN "
                                              "('Принятый до отказа', 'Внешний', 'Вложенный')")),
                 QStringList{QStringLiteral("0")});
        if (logic)
            businessLogicHelper->deleteBusinessLogic(logic);
        if (unit)
            objectDataHelper->deleteObjectDataUnit(unit, false, true);
        // The next transaction is the caller's own again.
        QVERIFY(dbUtils->startTransaction());
        QVERIFY(dbUtils->commitTransaction());
    }

    // An after-update subscription that saves its own record again saved,
    // run after run, until the program's stack ran out: the program ended
    // on a signal. The runs nest to a bound; the one past it is refused
    // with a script error, and every save answers.
    void aSubscriptionThatSavesItsOwnRecordStaysBounded()
    {
        setSubscriptions({});
        ObjectDataUnit *table = objectDataHelper->getContentDataUnit(m_suppliers, ObjectInfo(), ObjectInfo());
        table->refresh(true);
        auto fieldsNamed = [table](const QString &name) { return supplierFields(table, name); };
        quint64 id = 0;
        QCOMPARE(BaseBusinessLogic::insertObject(table, id, fieldsNamed(QStringLiteral("Вложенный"))).result,
                 QStringLiteral("SUCCESS"));
        setSubscriptions({{9032, QStringLiteral("event_after_update"),
                           QStringLiteral("function again(event, properties) {\n"
                                          "  var d = (scriptHelper.getGlobalVariable('nestedSaves') || 0) + 1;\n"
                                          "  scriptHelper.setGlobalVariable('nestedSaves', d);\n"
                                          "  var odh = scriptHelper.getModule('objectDataHelper');\n"
                                          "  var u = odh.getContentDataUnitByAlias('Поставщики', 'dict_table', "
                                          "'dict_tables', 'again' + d);\n"
                                          "  odh.refreshContentDataUnit(u, ['Поставщики.Код = ' + properties.objectId], "
                                          "[], [], []);\n"
                                          "  odh.setContentDataUnitFieldValue(u, 'Наименование', 'Вложенный ' + d, 0);\n"
                                          "  scriptHelper.getModule('businessLogicHelper').updateObject(u, 0);\n"
                                          "  odh.deleteContentDataUnit(u);\n"
                                          "  return 'SUCCESS';\n"
                                          "}")}});
        const auto end = qScopeGuard([this] {
            setSubscriptions({{9032, QStringLiteral("event_after_update"),
                               QStringLiteral("function done(e, p) { return 'SUCCESS'; }")}});
        });
        zvbizlogictest::MessageRecorder messages;
        systemUtils->setGlobalVariable(QStringLiteral("nestedSaves"), 0);
        const ObjectOperationResult saved = BaseBusinessLogic::updateObject(table, id, fieldsNamed(QStringLiteral("Верхний")));
        QCOMPARE(systemUtils->getGlobalVariable(QStringLiteral("nestedSaves")).toInt(), ScriptHelper::maxNestedRuns);
        QVERIFY2(messages.details.value(0).contains(QString::number(ScriptHelper::maxNestedRuns)),
                 qPrintable(messages.details.value(0)));
        // The innermost save failed, which rolled the transaction of them
        // all back: the outermost save says so, and nothing of it is kept.
        QCOMPARE(saved.result, QStringLiteral("FAIL"));
        QCOMPARE(m_db.query(QStringLiteral("SELECT name FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                 QStringList{QStringLiteral("Вложенный")});
    }
};

QTEST_GUILESS_MAIN(DbDataEventsTest)
#include "tst_db_dataevents.moc"
