// The record path without a GUI: records of the demo's suppliers
// dictionary created, changed, unlocked and deleted by the storekeeper (a
// limited user with his rights loaded) through the registry and through the
// record operations, with scripts from the demo storage; every outcome is
// checked in the database.
#include "basebusinesslogic.h"
#include "bizlogictestenv.h"
#include "businesslogichelper.h"
#include "dbsession.h"
#include "dbutils.h"
#include "dictbusinesslogic.h"
#include "objectdatahelper.h"
#include "objectitem.h"
#include "queryexecutor.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "securityhelper.h"
#include "usersettings.h"
#include "zvconstants.h"

#include <QScopeGuard>
#include <QUuid>
#include <QtTest>

using zvbizlogictest::MessageRecorder;
// Drives supplier, order, delivery, catalogue and contact records of a PostgreSQL test database
// through the business logic, then reads the tables back with SQL. Two roads lead to the database:
// the operations under test go through businessLogicHelper, BaseBusinessLogic, objectDataHelper or
// a script, while m_db runs the plain SQL that prepares rows, plays the second client and reads
// outcomes. The tests share one database, one message recorder and the global current user, and Qt
// Test runs them in declaration order. A test that changes the user, the script source or a field
// alias therefore sets it back, mostly before its own checks. Many stored rows stay behind, so
// checks look for names of their own or compare with a value read beforehand.
typedef ObjectHelper::ObjectInfo ObjectInfo;

namespace {

// A constraint checked at commit: a supplier named "COMMITFAIL" cannot be
// committed. Statement triggers count the statements that write the
// contacts part table.
const char fixtureSql[] = R"sql(
CREATE FUNCTION s_content.zvtest_refuse_commit() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.name = 'COMMITFAIL' THEN
        RAISE EXCEPTION 'refused at commit';
    END IF;
    RETURN NULL;
END $$;
CREATE CONSTRAINT TRIGGER zvtest_refuse_commit AFTER INSERT OR UPDATE ON s_content.dict_suppliers
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION s_content.zvtest_refuse_commit();
CREATE TABLE s_content.zvtest_statements (operation text);
CREATE FUNCTION s_content.zvtest_count_statement() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO s_content.zvtest_statements VALUES (TG_OP);
    RETURN NULL;
END $$;
CREATE TRIGGER zvtest_count_statement AFTER INSERT OR DELETE ON s_content.part_supplier_contacts
    FOR EACH STATEMENT EXECUTE FUNCTION s_content.zvtest_count_statement();
CREATE FUNCTION s_content.zvtest_refuse_contact() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.contact = 'ОТКАЗ' THEN
        RAISE EXCEPTION 'contact refused';
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER zvtest_refuse_contact BEFORE INSERT OR UPDATE ON s_content.part_supplier_contacts
    FOR EACH ROW EXECUTE FUNCTION s_content.zvtest_refuse_contact();
-- A contact "ПЕРЕЗАПИСЬ" writes its supplier's row again in a subtransaction
-- (a block with an exception handler), which gives the row a new xmin.
CREATE FUNCTION s_content.zvtest_rewrite_owner() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.contact = 'ПЕРЕЗАПИСЬ' THEN
        BEGIN
            UPDATE s_content.dict_suppliers SET note = 'переписан' WHERE id = NEW.link;
        EXCEPTION WHEN others THEN
            RAISE;
        END;
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER zvtest_rewrite_owner AFTER INSERT ON s_content.part_supplier_contacts
    FOR EACH ROW EXECUTE FUNCTION s_content.zvtest_rewrite_owner();
)sql";

} // namespace

// Qt Test runs the private slots as tests, except the reserved initTestCase, cleanupTestCase and
// init, and the "_data" slots, which only fill the table of the test of the same name. The helpers
// above "private slots" are plain methods and are not run by themselves. A failing QVERIFY or
// QCOMPARE returns from the function it stands in, so a line after it is skipped; whatever must be
// undone in any case belongs in a qScopeGuard or before the first check that can fail.
class DbRecordPathTest : public QObject
{
    Q_OBJECT

private:
    // The plain side of each test: its SQL does not pass through the business logic, so it can
    // play another client and judge what was really stored. The queries here select a single
    // column and glue several values with || or concat_ws, so that one entry of the returned list
    // stands for one row.
    zvtest::TestDatabase m_db;
    // Filled once in initTestCase from the alias "Поставщики". It serves in two roles: as the
    // object itself when the list unit of the suppliers is asked for, and as the parent when a
    // "dict_item" record of the dictionary is addressed.
    ObjectInfo m_suppliers;
    // Owned here: created as the last step of initTestCase and deleted in cleanupTestCase, where a
    // null pointer left by a failed start does no harm. It collects errors and questions and holds
    // the answer given to a question. init() empties the two lists but leaves the answer, so a
    // test that depends on the answer sets it itself.
    MessageRecorder *m_messages = nullptr;

    // Gives the first row of the query, or an empty string when there is none, because
    // QStringList::value(0) returns a default instead of failing. A look-up of an id that finds
    // nothing thus becomes 0 after toULongLong(), which the tests check for before they go on.
    QString one(const QString &sql)
    {
        return m_db.query(sql).value(0);
    }

    // The list unit of the suppliers, without parent or purpose. It is loaded only while it
    // reports itself not refreshed, so repeated calls do not read the table again for a unit
    // already loaded. A null unit is handed back as it is, without the refresh.
    ObjectDataUnit *suppliersUnit()
    {
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(m_suppliers, ObjectInfo(), ObjectInfo());
        if (unit && !unit->isRefreshed())
            unit->refresh(true);
        return unit;
    }

    // Starts from the default values of the dictionary's fields and overwrites the name and the
    // "ИНН", so the list covers the fields a new record needs and not just the two arguments. The
    // validity flags are worked out last, after the values are in place, since they depend on
    // them.
    QList<FieldInfo> supplierFields(const QString &name, const QString &inn = QString())
    {
        QList<FieldInfo> fields = suppliersUnit()->getObjectFieldsWithDefaultValues();
        ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Наименование"), name);
        ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("ИНН"), inn);
        // Only a necessary field without a value is marked invalid. With an empty name the
        // necessary "Наименование" gives !(true && true), false; an empty field that is not
        // necessary gives !(false && true), true. The row "required field empty" of
        // failuresRollBack rests on this flag.
        for (FieldInfo &field : fields)
            field.setValid(!(field.necessaryField && field.currentValue.toString().isEmpty()));
        return fields;
    }

    // Condenses the result to the id, or 0 for anything but "SUCCESS", so a caller needs one
    // check. The reason of a refusal is dropped here (the recorder may still hold it); tests that
    // examine the reason call insertObject themselves.
    quint64 insertSupplier(const QString &name)
    {
        quint64 id = 0;
        const ObjectOperationResult result = BaseBusinessLogic::insertObject(suppliersUnit(), id, supplierFields(name));
        return result.result == QLatin1String("SUCCESS") ? id : 0;
    }

    // A record of the dictionary with its name alone.
    quint64 insertNamed(ObjectDataUnit *records, const QString &name)
    {
        // Defaults first, then the name. A dictionary with a further necessary field that has no
        // default would have that field marked invalid by the loop below and would be unsuitable
        // for this helper.
        QList<FieldInfo> fields = records->getObjectFieldsWithDefaultValues();
        ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Наименование"), name);
        for (FieldInfo &field : fields)
            field.setValid(!(field.necessaryField && field.currentValue.toString().isEmpty()));
        quint64 id = 0;
        const ObjectOperationResult result = BaseBusinessLogic::insertObject(records, id, fields);
        return result.result == QLatin1String("SUCCESS") ? id : 0;
    }

    // The record opened as its form opens it: "GET", which takes the lock
    // (a save without a form or a version needs it).
    DictItemBusinessLogic *openForEditing(quint64 id)
    {
        // The logic remains in the registry after the call. A later
        // BaseBusinessLogic::executeOperation with the same record and parent reaches this very
        // object, which is why tests may discard the returned pointer, or send a "PUT" through the
        // static call and then read lastOperationResult from the pointer they kept.
        auto *logic = qobject_cast<DictItemBusinessLogic *>(BaseBusinessLogic::executeOperation(
            ObjectInfo(QStringLiteral("dict_item"), id, 0, QVariantMap()), m_suppliers, QStringLiteral("GET"),
            ObjectPropertyList()));
        // Null stands for both failures: no logic of the expected class, and a record opened
        // without its lock. One QVERIFY on the result therefore covers them, and a test does not
        // go on to a "PUT" that would be refused for the missing lock instead of for the reason it
        // examines.
        return logic && logic->isLocked() ? logic : nullptr;
    }

    // A contact row of a supplier, written by a plain connection.
    quint64 newContact(quint64 owner, const QString &contact, const QString &phone)
    {
        // The texts are placed between single quotes as they are, so callers pass names without a
        // quote. The two-argument arg() replaces %2 and %3 in one pass, so a percent sign in the
        // contact is not taken for a marker. RETURNING hands back the new id; a failed insert
        // gives an empty string and so 0.
        return one(QStringLiteral("INSERT INTO s_content.part_supplier_contacts (link, contact, phone) VALUES (%1, '%2', "
                                  "'%3') RETURNING id")
                       .arg(owner)
                       .arg(contact, phone))
            .toULongLong();
    }

    // The rows of the contacts part table as the form's items buffer sends
    // them: one row of that id and state with the given fields only.
    ObjectItems contactRow(quint64 id, ObjectItemState state, const QVariantMap &fields)
    {
        // Only the fields in the map are put into the row. A field left out is absent, not empty,
        // and that difference is what aChangedPartRowWritesOnlyTheFieldsItCarries examines: an
        // absent contact keeps its stored text. The row names its link field but carries no value
        // for it.
        ObjectItems items;
        items.objectInfo = objectHelper->getObjectByAlias(QStringLiteral("КонтактыПоставщика"));
        ObjectItemSharedPointer row(new ObjectItem());
        row->state = state;
        row->id = id;
        row->linkField = QStringLiteral("Ссылка");
        // Marks the carried values valid one by one, as a form does for cells whose input it
        // accepted. The map's keys are meta aliases such as "Телефон", not column names such as
        // phone.
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
            ObjectItem::DataField field;
            field.setValue(it.value());
            field.setValid(true);
            row->setDataField(it.key(), field);
        }
        items.append(row);
        return items;
    }

private slots:
    // The order of the steps matters. startUp() builds the demo tables, the fixture then hangs its
    // triggers on them, and only after that are the dictionary looked up and the recorder created.
    // When one of these checks fails, Qt Test runs none of the test functions, so they may take
    // m_suppliers and m_messages as set.
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(zvbizlogictest::startUp(m_db, &error), qPrintable(error));
        // Decoded as UTF-8 because the trigger functions compare with Cyrillic words such as
        // 'ОТКАЗ' and 'ПЕРЕЗАПИСЬ'. Decoded otherwise, the functions would still be created but
        // would match none of the contacts the tests send, and the refusals expected from them
        // would not come.
        QVERIFY2(m_db.runSql(QString::fromUtf8(fixtureSql), &error), qPrintable(error));
        m_suppliers = zvbizlogictest::dictionary(QStringLiteral("Поставщики"));
        QVERIFY(m_suppliers.objectId != 0);
        m_messages = new MessageRecorder();
    }

    void cleanupTestCase()
    {
        delete m_messages;
    }

    // Qt Test calls this before each test function and, for a test with data, before each of its
    // rows. That is what allows a test to read errors.value(0) as the first message of its own
    // operation, or to compare the whole list with one expected text.
    void init()
    {
        m_messages->errors.clear();
        m_messages->questions.clear();
    }

    // "POST", "PUT", "UNLOCK" and "DELETE" of one record through the
    // registry's entry point, as the GUI controller sends them.
    void operationsThroughTheRegistry()
    {
        // A record not stored yet has id 0 and is told from others by the uuid in its properties.
        // The unit fetched for the pair of record and parent holds the edited values, and "POST"
        // is sent with an empty property list for the same pair: the values reach the save through
        // that unit, so the two calls must name the record alike.
        const QString uuid = QStringLiteral("5a4b0c1e-0000-4000-8000-000000000001");
        const ObjectInfo record(QStringLiteral("dict_item"), 0, 0, {{QStringLiteral("uuid"), uuid}});
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(record, m_suppliers, ObjectInfo());
        QVERIFY(unit);
        // refresh(false) prepares the unit for a record without a stored row. The stored record
        // further down uses refresh(true), after which the unit shows the name read from the
        // database.
        unit->refresh(false);
        unit->setObjectFieldValue(QStringLiteral("Наименование"), QStringLiteral("ООО «Снабжение»"), 0, false);
        unit->setObjectFieldValue(QStringLiteral("Рейтинг"), 5, 0, false);

        businessLogicHelper->executeOperation(record, m_suppliers, QStringLiteral("POST"), ObjectPropertyList());
        // The id is looked up by name, since this entry point returns nothing to the caller. An
        // empty answer means the insert failed, and the recorded errors are then printed as the
        // reason.
        const QString id = one(QStringLiteral("SELECT id FROM s_content.dict_suppliers WHERE name = 'ООО «Снабжение»'"));
        QVERIFY2(!id.isEmpty(), qPrintable(m_messages->errors.join(QLatin1Char('\n'))));
        QCOMPARE(one(QStringLiteral("SELECT rating FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                 QStringLiteral("5"));
        // The two journals identify the record differently: the user log by its uuid, the change
        // history by its numeric id together with the table alias. Both are needed below, and both
        // must be read before the record is deleted.
        const QString rowUuid = one(QStringLiteral("SELECT uuid FROM s_content.dict_suppliers WHERE id = %1").arg(id));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_user_log WHERE action = 'Добавление записи' "
                                    "AND object_uuid = '%1' AND user_id = 2").arg(rowUuid)),
                 QStringLiteral("1"));
        QCOMPARE(one(QStringLiteral("SELECT operation FROM s_content.dict_change_history WHERE id_record = %1 "
                                    "AND alias = 'Поставщики'").arg(id)),
                 QStringLiteral("INSERT"));

        // The logic of the new record now answers for the stored id.
        const ObjectInfo stored(QStringLiteral("dict_item"), id.toULongLong(), 0, QVariantMap());
        // Found by id with empty properties, although it was created under id 0 and a uuid. The
        // later operations on "stored" reach this same object, so its lastOperationResult and
        // lastOperation can be read after each of them without another look-up.
        BaseBusinessLogic *logic = businessLogicHelper->findBusinessLogic(stored, m_suppliers, QString());
        QVERIFY(logic);
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("SUCCESS"));

        // The record's form reads it (and takes its lock), the user changes a
        // field, the form saves.
        businessLogicHelper->executeOperation(stored, m_suppliers, QStringLiteral("GET"), ObjectPropertyList());
        QVERIFY(qobject_cast<DictItemBusinessLogic *>(logic)->isLocked());
        ObjectDataUnit *storedUnit = objectDataHelper->getContentDataUnit(stored, m_suppliers, ObjectInfo());
        storedUnit->refresh(true);
        QCOMPARE(storedUnit->getObjectFieldValue(QStringLiteral("Наименование")).toString(),
                 QStringLiteral("ООО «Снабжение»"));
        storedUnit->setObjectFieldValue(QStringLiteral("ИНН"), QStringLiteral("7701234567"), 0, false);
        // The id is sent as the property "objectId" although "stored" already names it.
        // putWithoutIdIsRefused shows that the id in the ObjectInfo alone is not accepted for a
        // "PUT".
        businessLogicHelper->executeOperation(
            stored, m_suppliers, QStringLiteral("PUT"),
            {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), id.toULongLong())});
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("SUCCESS"));
        QCOMPARE(one(QStringLiteral("SELECT inn FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                 QStringLiteral("7701234567"));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_user_log WHERE action = 'Изменение записи' "
                                    "AND object_uuid = '%1'").arg(rowUuid)),
                 QStringLiteral("1"));

        // The lock goes before the delete is sent: recordLocks shows that a record which is still
        // locked refuses "DELETE", even from the logic that holds the lock.
        businessLogicHelper->executeOperation(stored, m_suppliers, QStringLiteral("UNLOCK"), ObjectPropertyList());
        QCOMPARE(logic->lastOperation, QStringLiteral("UNLOCK"));
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("SUCCESS"));

        businessLogicHelper->executeOperation(
            stored, m_suppliers, QStringLiteral("DELETE"),
            {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), id.toULongLong())});
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("SUCCESS"));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                 QStringLiteral("0"));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_user_log WHERE action = 'Удаление записи' "
                                    "AND object_uuid = '%1'").arg(rowUuid)),
                 QStringLiteral("1"));
        // Aggregated in the order of writing, the history must read exactly one insert, one update
        // and one delete. Opening and unlocking the record leave no entry there, and a write done
        // twice would show as a repeated word.
        QCOMPARE(one(QStringLiteral("SELECT string_agg(operation, ',' ORDER BY id) FROM s_content.dict_change_history "
                                    "WHERE id_record = %1 AND alias = 'Поставщики'").arg(id)),
                 QStringLiteral("INSERT,UPDATE,DELETE"));
        QVERIFY(m_messages->errors.isEmpty());
    }

    // The record operations write through the same flow; a written record
    // leaves no logic behind.
    void recordOperations()
    {
        // Counted before the first record operation on the suppliers in this run. The insert,
        // update and delete below each leave no record logic, but the logic of the table itself is
        // created on the way and stays, hence the one more at the end. A test placed earlier that
        // used these operations on the suppliers would create it sooner, and the difference would
        // become 0.
        const int logicsBefore = businessLogicHelper->businessLogicsCount();
        quint64 id = 0;
        // saveObject decides by the id it is given: with 0 it inserts and writes the new id back
        // through the reference, with an id it updates that record. The second call below passes
        // the id just received and must leave it unchanged.
        ObjectOperationResult result = BaseBusinessLogic::saveObject(suppliersUnit(), id,
                                                                     supplierFields(QStringLiteral("АО «Поставка»")));
        QCOMPARE(result.result, QStringLiteral("SUCCESS"));
        QVERIFY(id != 0);
        QCOMPARE(one(QStringLiteral("SELECT name FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                 QStringLiteral("АО «Поставка»"));

        const quint64 sameId = id;
        result = BaseBusinessLogic::saveObject(suppliersUnit(), id, supplierFields(QStringLiteral("АО «Поставка-2»")));
        QCOMPARE(result.result, QStringLiteral("SUCCESS"));
        QCOMPARE(id, sameId);
        QCOMPARE(one(QStringLiteral("SELECT name FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                 QStringLiteral("АО «Поставка-2»"));

        result = BaseBusinessLogic::deleteObject(suppliersUnit(), id);
        QCOMPARE(result.result, QStringLiteral("SUCCESS"));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                 QStringLiteral("0"));
        QCOMPARE(businessLogicHelper->businessLogicsCount(), logicsBefore + 1); // the table's own logic
    }

    // A field "uuid" without a meta alias among the fields of an insert
    // gives the new record that uuid (its log row names it too); one with
    // an empty value leaves the uuid to the database.
    void aUuidFieldGivesTheNewRecordItsUuid()
    {
        const QString uuid = QStringLiteral("5a4b0c1e-0000-4000-8000-0000000000ab");
        FieldInfo uuidField(QStringLiteral("uuid"), uuid);
        // Without a meta alias the field is known by its column name alone, which is the case
        // under test: it is not one of the dictionary's described fields, yet its value must reach
        // the row.
        uuidField.fieldMetaAlias.clear();
        QList<FieldInfo> fields = supplierFields(QStringLiteral("ООО «Свой uuid»"));
        fields.append(uuidField);
        quint64 id = 0;
        const ObjectOperationResult result = BaseBusinessLogic::insertObject(suppliersUnit(), id, fields);
        QCOMPARE(result.result, QStringLiteral("SUCCESS"));
        QVERIFY(id != 0);
        QCOMPARE(one(QStringLiteral("SELECT uuid FROM s_content.dict_suppliers WHERE id = %1").arg(id)), uuid);
        // Exactly one log row under the uuid chosen here shows that the log was written with the
        // same uuid as the record. Had the database generated another one for the row, this count
        // or the comparison before it would fail.
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_user_log WHERE object_uuid = '%1'").arg(uuid)),
                 QStringLiteral("1"));

        QList<FieldInfo> withoutValue = supplierFields(QStringLiteral("ООО «Без uuid»"));
        // The same field is used again with its value emptied. The record must still be stored,
        // and the check at the end asks only that some uuid is there, because the database chooses
        // it.
        uuidField.currentValue = QString();
        withoutValue.append(uuidField);
        quint64 other = 0;
        QCOMPARE(BaseBusinessLogic::insertObject(suppliersUnit(), other, withoutValue).result, QStringLiteral("SUCCESS"));
        QVERIFY(other != 0 && other != id);
        QVERIFY(!one(QStringLiteral("SELECT uuid FROM s_content.dict_suppliers WHERE id = %1").arg(other)).isEmpty());
    }

    // Failures of the flow: nothing of the operation stays in the database
    // and the caller hears "FAIL", never "SUCCESS".
    void failuresRollBack_data()
    {
        // The rows fail at different stages. The name "!Отказ" is refused by the demo's
        // subscription, the empty name by the check of necessary fields, and "COMMITFAIL" passes
        // both and is even inserted: its constraint trigger is deferred, so the exception comes
        // with the COMMIT. Only that last row proves that work already done in the transaction
        // disappears again.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("messageType");
        QTest::addColumn<QString>("errorMessage");
        QTest::newRow("subscription answers with a warning")
            << QStringLiteral("!Отказ") << 2 << QStringLiteral("Наименование поставщика не может начинаться с «!»");
        QTest::newRow("required field empty") << QString() << 2
                                              << QStringLiteral("Не заполнены обязательные поля:\n Наименование");
        QTest::newRow("commit refused by the database") << QStringLiteral("COMMITFAIL") << 3
                                                        << QStringLiteral("Не удалось зафиксировать изменения в базе данных");
    }

    // Does the same insert for each row and compares three tables with their state before: the
    // record itself, the user log and the change history. Counts taken beforehand are used,
    // because rows of other tests are in these tables.
    void failuresRollBack()
    {
        QFETCH(QString, name);
        QFETCH(int, messageType);
        QFETCH(QString, errorMessage);
        const QString suppliersBefore = one(QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers"));
        const QString logBefore = one(QStringLiteral("SELECT count(*) FROM s_content.dict_user_log"));
        const QString historyBefore = one(QStringLiteral("SELECT count(*) FROM s_content.dict_change_history"));
        quint64 id = 0;
        const ObjectOperationResult result = BaseBusinessLogic::insertObject(suppliersUnit(), id, supplierFields(name));
        QCOMPARE(result.result, QStringLiteral("FAIL"));
        QCOMPARE(result.messageType, messageType);
        QCOMPARE(result.errorMessage, errorMessage);
        // The id must remain 0 for the refused commit too, although the INSERT had already been
        // given one. A caller that tests the id alone is then not led to a record that was rolled
        // back.
        QCOMPARE(id, quint64(0));
        // The recorder joins the parts of a message with "|", and the first part is the text shown
        // to the user. It must equal the errorMessage the caller received, so both sides hear the
        // same reason.
        QCOMPARE(m_messages->errors.value(0).section(QLatin1Char('|'), 0, 0), errorMessage);
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers")), suppliersBefore);
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_user_log")), logBefore);
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_change_history")), historyBefore);
        // Only the row with the empty name is refused because of a particular necessary field, so
        // only there are the aliases of the fields to be marked expected in the result.
        if (name.isEmpty())
            QCOMPARE(result.properties.value(QStringLiteral("invalidNecessaryFieldMetaAliases")).toStringList(),
                     QStringList{QStringLiteral("Наименование")});
    }

    // The history names the application user also after a save whose
    // transaction the database refused: the user's setting was sent inside
    // that transaction and went with it, so the next save sends it again
    // (the connection sends it only when its session may lack it).
    void historyNamesTheUserAfterARefusedSave()
    {
        // The whole user is kept, though only his application name changes, so that setUser()
        // further down can restore him in one step.
        const UserInfo user = globalProjectSettings.getUser();
        // The name has to differ from the one the session already knows, otherwise no setting
        // would have to be sent. The sequence is then: the name is sent within the first save, the
        // refused commit rolls it back together with the record, and the second save has to send
        // it again. If it did not, the history row would name the earlier user.
        globalProjectSettings.setUserAppName(QStringLiteral("кладовщик после отказа"));
        quint64 id = 0;
        QCOMPARE(BaseBusinessLogic::insertObject(suppliersUnit(), id, supplierFields(QStringLiteral("COMMITFAIL"))).result,
                 QStringLiteral("FAIL"));
        const ObjectOperationResult saved =
            BaseBusinessLogic::insertObject(suppliersUnit(), id, supplierFields(QStringLiteral("ООО «После отказа»")));
        // Restored before the first check on the second save, so a mismatch there does not leave
        // the changed name to the tests that follow.
        globalProjectSettings.setUser(user);
        QCOMPARE(saved.result, QStringLiteral("SUCCESS"));
        QCOMPARE(one(QStringLiteral("SELECT user_name FROM s_content.dict_change_history WHERE alias = 'Поставщики' "
                                    "AND id_record = %1 AND operation = 'INSERT'")
                         .arg(id)),
                 QStringLiteral("кладовщик после отказа"));
        // The uuid of the new record (read with its stamp) is the stored one.
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_user_log l JOIN s_content.dict_suppliers s "
                                    "ON s.uuid::text = l.object_uuid WHERE s.id = %1")
                         .arg(id)),
                 QStringLiteral("1"));
    }

    // Records written one after the other each carry a log row of their
    // own, the one the log write after the record would store: the row
    // made for the record before is not taken again with its view, its user
    // or its action once any of them is another. A view with a quote goes
    // into the statement's text with the quote doubled.
    void consecutiveRecordsEachGetTheirOwnLogRow()
    {
        // Turns a log row into one text without the three values that differ between any two rows:
        // the id, the row's own uuid and the time. Whatever else the table holds is compared,
        // including columns added to it later. The order by id puts the row written with the
        // insert before the reference row.
        const QString content = QStringLiteral("SELECT (to_jsonb(l) - 'id' - 'uuid' - 'action_time')::text FROM "
                                               "s_content.dict_user_log l WHERE object_uuid = '%1' ORDER BY id");
        // The last records are written as the administrator. The guard sets the storekeeper back
        // on each way out, including an early return from a failed check inside the loop.
        const auto restore = qScopeGuard([]() { zvbizlogictest::setUser(zvbizlogictest::storekeeperId); });
        // The order of the entries is the test. The second repeats the user and action of the
        // first with another view, the third brings quotes into the view, the fourth changes the
        // user, and the last repeats that user with a removal logged in between. At each step a
        // kept log row could be reused wrongly in a different respect.
        const struct
        {
            quint64 user;
            QString name;
        } records[] = {
            {zvbizlogictest::storekeeperId, QStringLiteral("Подряд, первая")},
            {zvbizlogictest::storekeeperId, QStringLiteral("Подряд, вторая")},
            {zvbizlogictest::storekeeperId, QStringLiteral("Подряд, O'Брайен и ''сыновья''")},
            {zvbizlogictest::adminId, QStringLiteral("Подряд, от другого пользователя")},
            {zvbizlogictest::adminId, QStringLiteral("Подряд, от него же")},
        };
        quint64 user = globalProjectSettings.getUser().id;
        for (const auto &record : records) {
            // Switches only when the user really changes, and keeps the new id by the assignment
            // inside the call. Consecutive records of one user are thus written without anything
            // between them that might renew the kept state.
            if (record.user != user)
                zvbizlogictest::setUser(user = record.user);
            const quint64 id = insertSupplier(record.name);
            QVERIFY2(id != 0, qPrintable(record.name));
            const QString uuid =
                one(QStringLiteral("SELECT uuid::text FROM s_content.dict_suppliers WHERE id = %1").arg(id));
            // A removal between the records: its log row comes between theirs.
            if (record.user == zvbizlogictest::adminId)
                globalUserSettings.writeToUserLog(QStringLiteral("Удаление записи"), QStringLiteral("Поставщики"),
                                                  QStringLiteral("00000000-0000-4000-8000-00000000abcd"),
                                                  record.name);
            // Writes the reference: the same action, dictionary, uuid and view through the
            // ordinary log call. The record then has two log rows, the one that went with its
            // INSERT and this one, and they must be equal in content.
            globalUserSettings.writeToUserLog(QStringLiteral("Добавление записи"), QStringLiteral("Поставщики"), uuid,
                                              record.name);
            const QStringList rows = m_db.query(content.arg(uuid));
            QCOMPARE(rows.size(), 2);
            QCOMPARE(rows.at(0), rows.at(1));
            // For the name with quotes, the stored view must contain them exactly as typed: the
            // doubling belongs to the statement's text and must not reach the table. For a name
            // without a quote the second operand is true and the check says nothing.
            QVERIFY2(rows.at(0).contains(QStringLiteral("O'Брайен и ''сыновья''")) ||
                         !record.name.contains(QLatin1Char('\'')),
                     qPrintable(rows.at(0)));
        }
    }

    // A new record's user-log row goes with its INSERT: the record costs no
    // statement more than with the log switched off, and the row is the one
    // the log write after the record would store. The log is the
    // platform's (written privileged, no user has a right to write it): a
    // right on it given to his role, with a record filter, changes nothing.
    void aNewRecordsLogRowGoesWithItsInsert()
    {
        // What a log row holds apart from its id, own uuid and time.
        const QString content = QStringLiteral("SELECT (to_jsonb(l) - 'id' - 'uuid' - 'action_time')::text FROM "
                                               "s_content.dict_user_log l WHERE object_uuid = '%1' ORDER BY id");
        // Counts the statements around one insertSupplier() call and nothing else. The id comes
        // back through the reference, so the look-up of the uuid can be made outside the counted
        // span.
        auto statementsOf = [this](const QString &name, quint64 &id) {
            const quint64 before = zvdb::statementsSent();
            id = insertSupplier(name);
            return zvdb::statementsSent() - before;
        };
        auto uuidOf = [this](quint64 id) {
            return one(QStringLiteral("SELECT uuid::text FROM s_content.dict_suppliers WHERE id = %1").arg(id));
        };
        quint64 id = 0;
        // A form's statement is kept on the session from its second run on.
        statementsOf(QStringLiteral("Журнал, разогрев"), id);
        statementsOf(QStringLiteral("Журнал, разогрев 2"), id);
        QVERIFY(id != 0);

        // Adds the option with the value false, which switches the user log off. Two inserts
        // without the log follow as preparation, since the statement without a log row is another
        // text and has to become prepared as well; the third is the one that counts.
        ObjectHelper::OptionCache option;
        option.name = QStringLiteral("ВестиЗаписьВЖурналДействийПользователей");
        option.value = false;
        objectHelper->addOption(option);
        // The second record of each form prepares its statement on the
        // session (the form with the log row was prepared above).
        statementsOf(QStringLiteral("Журнал выключен, разогрев"), id);
        statementsOf(QStringLiteral("Журнал выключен, разогрев 2"), id);
        const quint64 withoutLog = statementsOf(QStringLiteral("Журнал выключен"), id);
        // The log is switched on again before the first check that can leave the function, so that
        // a failure does not leave later tests without a user log.
        objectHelper->setOptionValue(option.name, true);
        QVERIFY(id != 0);
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_user_log WHERE object_uuid = '%1'")
                         .arg(uuidOf(id))),
                 QStringLiteral("0"));

        const quint64 withLog = statementsOf(QStringLiteral("Журнал с записью"), id);
        QVERIFY(id != 0);
        // Equal counts mean that the log row costs no statement of its own. The comparison holds
        // only because both forms were warmed up; a first run could include preparation that the
        // other count lacks.
        QCOMPARE(withLog, withoutLog);
        const QString uuid = uuidOf(id);
        globalUserSettings.writeToUserLog(QStringLiteral("Добавление записи"), QStringLiteral("Поставщики"), uuid,
                                          QStringLiteral("Журнал с записью"));
        QStringList rows = m_db.query(content.arg(uuid));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0), rows.at(1));

        // A log right with a record filter (his own rows only) given to him.
        QString error;
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "INSERT INTO s_service.access_filters (id, metaquery, name_full) VALUES (9301, "
                                 "'ВЫБРАТЬ ж.УУИД ИЗ ЖурналДействийПользователей ж ГДЕ ж.Пользователь = #currentUserId', "
                                 "'Свой журнал'); INSERT INTO s_service.access_objects (id_role, id_action, id_filter, "
                                 "nameentity, access) SELECT 2, id, 9301, 'dict_user_log', true FROM "
                                 "s_service.access_actions WHERE abbreviation = 'INSERT'"),
                             &error),
                 qPrintable(error));
        // He is the current user already and is set once more: the right and its filter were just
        // written by plain SQL into the service tables, and this call lies between them and the
        // insert they are to be tried on. The same is done again after the filter is deleted.
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        const quint64 filtered = statementsOf(QStringLiteral("Журнал под фильтром"), id);
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_service.access_filters WHERE id = 9301")));
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        QVERIFY(id != 0);
        // Still with the record, not after it.
        QVERIFY2(filtered == withLog, qPrintable(QStringLiteral("%1 / %2").arg(filtered).arg(withLog)));
        const QString filteredUuid = uuidOf(id);
        globalUserSettings.writeToUserLog(QStringLiteral("Добавление записи"), QStringLiteral("Поставщики"),
                                          filteredUuid, QStringLiteral("Журнал под фильтром"));
        rows = m_db.query(content.arg(filteredUuid));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0), rows.at(1));
        QVERIFY(m_messages->errors.isEmpty());
    }

    // A name longer than its column holds ("Наименование": 150 characters)
    // is refused by a write without a form, new or changed, with the field
    // and its limit named and nothing written; one at the limit is stored.
    void aTextLongerThanItsColumnIsRefused()
    {
        // Counts the names of 150 characters or more, so both a stored 151-character name and one
        // cut down to the limit would change the number. The record that is at the limit is
        // inserted only after this count has been compared.
        const QString names = QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers WHERE length(name) >= 150");
        const QString before = one(names);
        quint64 id = 0;
        // Three cases around the limit: 151 characters refused on insert, 150 stored, 151 refused
        // on update. Different letters are used for them, so the last comparison shows that the
        // stored "y" text was neither replaced nor cut from the "z" text.
        ObjectOperationResult result =
            BaseBusinessLogic::insertObject(suppliersUnit(), id, supplierFields(QString(151, QLatin1Char('x'))));
        QCOMPARE(result.result, QStringLiteral("FAIL"));
        QVERIFY2(result.errorMessage.contains(QStringLiteral("Наименование: не более 150 символов")),
                 qPrintable(result.errorMessage));
        QCOMPARE(one(names), before);
        id = insertSupplier(QString(150, QLatin1Char('y')));
        QVERIFY(id != 0);
        // Takes the field's description from the unit and sends it alone, so the update carries
        // one value. The flag is set to true by hand: the length has to be refused by the write
        // itself and not by a field marked invalid in advance.
        FieldInfo name = suppliersUnit()->getObjectField(QStringLiteral("Наименование"));
        name.currentValue = QString(151, QLatin1Char('z'));
        name.setValid(true);
        result = BaseBusinessLogic::updateObject(suppliersUnit(), id, {name});
        QCOMPARE(result.result, QStringLiteral("FAIL"));
        QVERIFY2(result.errorMessage.contains(QStringLiteral("не более 150 символов")), qPrintable(result.errorMessage));
        QCOMPARE(one(QStringLiteral("SELECT name FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                 QString(150, QLatin1Char('y')));
        m_messages->errors.clear();
    }

    // A number its column cannot hold (the suppliers' "Рейтинг" an integer,
    // the goods' "Цена" a numeric(15,2)) is refused before the write,
    // whether a script writes it or a caller of the record operations,
    // with the field and its limits named and nothing written; one at the
    // limit is stored. A fraction is rounded as the column rounds it.
    void aNumberOutsideItsColumnIsRefused_data()
    {
        // "stored" decides what a row expects: an empty text means that the value is refused,
        // anything else is the text the column gives back afterwards, with "NULL" for no value.
        // "field" is the alias that the message names, "column" the name used in the checking SQL.
        QTest::addColumn<QString>("dictionary");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("stored");
        const QString rating = QStringLiteral("Рейтинг");
        const QString price = QStringLiteral("Цена");
        const QString suppliers = QStringLiteral("Поставщики");
        const QString goods = QStringLiteral("Номенклатура");
        // The first value past the top of a 32-bit integer: 2147483647 is the highest. The 64-bit
        // literal keeps the QVariant from holding anything already cut to 32 bits, so it is the
        // write that has to notice.
        QTest::newRow("integer above") << suppliers << rating << "rating" << QVariant(Q_INT64_C(2147483648)) << "";
        QTest::newRow("integer below") << suppliers << rating << "rating" << QVariant(Q_INT64_C(-2147483649)) << "";
        QTest::newRow("integer at the top") << suppliers << rating << "rating" << QVariant(2147483647) << "2147483647";
        // Written as a subtraction because 2147483648 does not fit an int: the literal with a
        // minus before it would have a wider type, and the variant would then not hold an int as
        // in the row above.
        QTest::newRow("integer at the bottom")
            << suppliers << rating << "rating" << QVariant(-2147483647 - 1) << "-2147483648";
        QTest::newRow("integer as a text above") << suppliers << rating << "rating" << QVariant("3000000000") << "";
        // The limit is judged after rounding. 2147483647.5 lies less than one above the top but
        // rounds to 2147483648 and is refused, while 2147483646.6 in the next row rounds to
        // 2147483647 and is stored as exactly that.
        QTest::newRow("fraction rounded past the top")
            << suppliers << rating << "rating" << QVariant(2147483647.5) << "";
        QTest::newRow("fraction rounded to the top")
            << suppliers << rating << "rating" << QVariant(2147483646.6) << "2147483647";
        // A numeric(15,2) has 15 digits, two of them after the point, which leaves 13 before it:
        // the highest value is 9999999999999.99. 1e13 needs 14 digits before the point and is the
        // first whole number outside.
        QTest::newRow("money above") << goods << price << "price" << QVariant(1e13) << "";
        QTest::newRow("money below") << goods << price << "price" << QVariant(-1e13) << "";
        QTest::newRow("money as a text above") << goods << price << "price" << QVariant("12345678901234.5") << "";
        QTest::newRow("money at the top")
            << goods << price << "price" << QVariant("9999999999999.99") << "9999999999999.99";
        // Given as text so that no double rounds it on the way. To two decimals 9999999999999.995
        // becomes 10000000000000.00, which has one digit too many, although the number as written
        // is below 1e13.
        QTest::newRow("money rounded past the top")
            << goods << price << "price" << QVariant("9999999999999.995") << "";
        // A text with blanks around reads as its number; a text a number
        // column cannot read (a decimal comma, a group separator) is refused
        // here with the field named, where the server would refuse it
        // naming none; nothing (NULL) is stored as nothing.
        QTest::newRow("integer as a text with blanks above")
            << suppliers << rating << "rating" << QVariant(" 3000000000 ") << "";
        QTest::newRow("integer as a text with blanks at the top")
            << suppliers << rating << "rating" << QVariant(" 2147483647 ") << "2147483647";
        QTest::newRow("integer nothing") << suppliers << rating << "rating" << QVariant() << "NULL";
        QTest::newRow("integer as a double far above") << suppliers << rating << "rating" << QVariant(1e10) << "";
        QTest::newRow("money with a decimal comma") << goods << price << "price" << QVariant("12,5") << "";
        QTest::newRow("money with a decimal comma above")
            << goods << price << "price" << QVariant("12345678901234,5") << "";
        // The comma is not read as a separator of thousands or of decimals. "1,500" must not
        // become 1500 or 1.5; it is refused like "12,5", with the message that names the field and
        // its limits.
        QTest::newRow("money with a group separator") << goods << price << "price" << QVariant("1,500") << "";
        QTest::newRow("money in an exponent form above") << goods << price << "price" << QVariant("1e13") << "";
    }

    // Sends one value over three roads: a script that inserts, a caller of insertObject and, for a
    // refused value, an updateObject of a stored record. The expected answers all follow from
    // whether "stored" is empty, so a new data row needs no change here.
    void aNumberOutsideItsColumnIsRefused()
    {
        QFETCH(QString, dictionary);
        QFETCH(QString, field);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, stored);
        const ObjectInfo table = zvbizlogictest::dictionary(dictionary);
        QVERIFY(table.objectId != 0);
        // Both dictionaries are written as the administrator, so the limited user's rights play no
        // part in the result. The guard on the next line gives the storekeeper back even when a
        // check returns early.
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        const auto restore = qScopeGuard([]() { zvbizlogictest::setUser(zvbizlogictest::storekeeperId); });
        const QString entity = dictionary == QStringLiteral("Поставщики") ? QStringLiteral("dict_suppliers")
                                                                          : QStringLiteral("dict_goods");
        const QString limits = column == QLatin1String("rating")
                                   ? QStringLiteral("от -2147483648 до 2147483647")
                                   : QStringLiteral("от -9999999999999.99 до 9999999999999.99");
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // The data tag is part of the record names, which lets the count see only this row's
        // records. The match is by beginning: "money with a decimal comma" also begins "money with
        // a decimal comma above", so the shorter tag has to run first, as it does, or its count
        // would include the record that the longer one leaves.
        const QString countSql =
            QStringLiteral("SELECT count(*) FROM s_content.%1 WHERE name LIKE 'Предел %2%'").arg(entity, tag);

        // A script sets the value and writes a new record.
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
            table, ObjectInfo(), ObjectInfo(QStringLiteral("zvtestNumbers")));
        QVERIFY(unit);
        unit->refresh(false);
        // Gives the unit its single row, which the script then fills as item 0. The purpose
        // "zvtestNumbers" makes this a unit apart from the list unit fetched further down for the
        // same table.
        unit->setDataItemsCount(1, true);
        // The script receives the unit as a global and the name, field and value as arguments.
        // insertObject gives the new id or 0, so the comparison with 0 is all that is needed to
        // tell "stored" from "refused".
        const QString script = QStringLiteral(
            "function run(name, field, value) {\n"
            "    unit.setObjectFieldValue(\"Наименование\", name, 0, false);\n"
            "    unit.setObjectFieldValue(field, value, 0, false);\n"
            "    return scriptHelper.getModule(\"businessLogicHelper\").insertObject(unit) > 0 ? \"stored\" : \"refused\";\n"
            "}\n");
        const QVariant answer = scriptHelper->executeScriptByName(
            script, QStringLiteral("run"), {{QStringLiteral("unit"), QVariant::fromValue<QObject *>(unit)}},
            QVariantMap(), {QStringLiteral("Предел %1 скрипт").arg(tag), field, value}, QVariantMap(),
            QList<QScriptValue>());
        QCOMPARE(answer.toString(), stored.isEmpty() ? QStringLiteral("refused") : QStringLiteral("stored"));

        // A caller of the record operations writes a new record, then
        // changes a stored one.
        ObjectDataUnit *records = objectDataHelper->getContentDataUnit(table, ObjectInfo(), ObjectInfo());
        QVERIFY(records);
        if (!records->isRefreshed())
            records->refresh(true);
        // The same insert without a script: default values, then the name and the value, then the
        // validity flags. An empty value in a field that is not necessary stays valid, as the row
        // "integer nothing" needs.
        QList<FieldInfo> fields = records->getObjectFieldsWithDefaultValues();
        ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Наименование"),
                                            QStringLiteral("Предел %1 запись").arg(tag));
        ObjectDataUnit::setObjectFieldValue(fields, field, value);
        for (FieldInfo &each : fields)
            each.setValid(!(each.necessaryField && each.currentValue.toString().isEmpty()));
        quint64 id = 0;
        ObjectOperationResult result = BaseBusinessLogic::insertObject(records, id, fields);
        QCOMPARE(result.result, stored.isEmpty() ? QStringLiteral("FAIL") : QStringLiteral("SUCCESS"));
        if (stored.isEmpty()) {
            QVERIFY2(result.errorMessage.contains(QStringLiteral("%1: число %2").arg(field, limits)),
                     qPrintable(result.errorMessage));
            QCOMPARE(result.properties.value(QStringLiteral("invalidNecessaryFieldMetaAliases")).toStringList(),
                     QStringList{field});
            // The script's refusal was told the same way.
            QVERIFY2(!m_messages->errors.filter(QStringLiteral("%1: число %2").arg(field, limits)).isEmpty(),
                     qPrintable(m_messages->errors.join(QLatin1Char('\n'))));
            // The count is taken before the record for the update is made, because that record's
            // name begins with the same words and would be counted too.
            QCOMPARE(one(countSql), QStringLiteral("0"));
            id = insertNamed(records, QStringLiteral("Предел %1 изменяемый").arg(tag));
            QVERIFY(id != 0);
            const QString valueSql =
                QStringLiteral("SELECT coalesce(%1::text, 'NULL') FROM s_content.%2 WHERE id = %3").arg(column, entity).arg(id);
            const QString before = one(valueSql);
            // Sends only the refused field to a record stored without it. The column is read
            // before and after as text, with NULL spelled out, so that a value which was never set
            // can be compared as well.
            FieldInfo changed = records->getObjectField(field);
            changed.currentValue = value;
            changed.setValid(true);
            result = BaseBusinessLogic::updateObject(records, id, {changed});
            QCOMPARE(result.result, QStringLiteral("FAIL"));
            QVERIFY2(result.errorMessage.contains(limits), qPrintable(result.errorMessage));
            QCOMPARE(one(valueSql), before);
        } else {
            QCOMPARE(one(QStringLiteral("SELECT coalesce(%1::text, 'NULL') FROM s_content.%2 WHERE id = %3")
                             .arg(column, entity)
                             .arg(id)),
                     stored);
            // Two records are expected for an accepted value, one written by the script and one by
            // insertObject. That the script's insert took place is thereby checked in the table
            // and not just by its answer.
            QCOMPARE(one(countSql), QStringLiteral("2"));
        }
        m_messages->errors.clear();
    }

    // A new record without a serial number gets the next one of its group
    // (the catalogue numbers its rows within their parent group); a number
    // given is kept.
    void aNewRecordGetsTheNextSerialNumber_data()
    {
        // A null parent is the root group. "given" covers three ways to say it: nothing, 0 and a
        // real number. 0 counts as not given, so the row "zero given" expects the next number just
        // as the row with nothing does.
        QTest::addColumn<QVariant>("parent");
        QTest::addColumn<QVariant>("given");
        QTest::newRow("root group") << QVariant() << QVariant();
        QTest::newRow("group below a group") << QVariant(1) << QVariant();
        QTest::newRow("zero given") << QVariant(1) << QVariant(0);
        QTest::newRow("number given") << QVariant(1) << QVariant(17);
    }

    void aNewRecordGetsTheNextSerialNumber()
    {
        QFETCH(QVariant, parent);
        QFETCH(QVariant, given);
        // The root needs its own condition, since a comparison "= NULL" is not true for any row in
        // SQL. With it the highest number would be taken as 0 even where the root already has
        // groups.
        const QString scope = parent.isNull() ? QStringLiteral("parent_id IS NULL")
                                              : QStringLiteral("parent_id = %1").arg(parent.toInt());
        // Read before the insert, for the record's own group only. COALESCE turns an empty group
        // into 0, so its first record is expected to get 1.
        const int highest =
            one(QStringLiteral("SELECT COALESCE(MAX(serial_number), 0) FROM s_content.dict_catalogue WHERE %1")
                    .arg(scope))
                .toInt();
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        const auto restore = qScopeGuard([]() { zvbizlogictest::setUser(zvbizlogictest::storekeeperId); });
        const ObjectInfo catalogue = zvbizlogictest::dictionary(QStringLiteral("КаталогТоваров"));
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(catalogue, ObjectInfo(), ObjectInfo());
        QVERIFY(unit);
        if (!unit->isRefreshed())
            unit->refresh(true);
        QList<FieldInfo> fields = unit->getObjectFieldsWithDefaultValues();
        ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Наименование"), QStringLiteral("Новая группа"));
        ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("ИдентификаторРодительскойЗаписи"), parent);
        ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("ПризнакГруппы"), true);
        ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("ПорядковыйНомер"), given);
        for (FieldInfo &field : fields)
            field.setValid(!(field.necessaryField && field.currentValue.toString().isEmpty()));
        quint64 id = 0;
        const ObjectOperationResult result = BaseBusinessLogic::insertObject(unit, id, fields);
        // Joining the two texts makes a failure print its reason: with an error the left side
        // reads "FAIL" followed by the message, while a success has an empty message and equals
        // "SUCCESS". The same form is used in other tests of this class.
        QCOMPARE(result.result + result.errorMessage, QStringLiteral("SUCCESS"));
        QVERIFY(id != 0);
        // With 17 given, 17 is expected. With nothing or 0, toInt() gives 0 and the next number is
        // expected: if the group's highest is 4, the record gets 5.
        const int expected = given.toInt() != 0 ? given.toInt() : highest + 1;
        QCOMPARE(one(QStringLiteral("SELECT serial_number FROM s_content.dict_catalogue WHERE id = %1").arg(id)),
                 QString::number(expected));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_catalogue WHERE id = %1").arg(id)));
    }

    // "PUT" without a record id is refused before any subscription runs.
    void putWithoutIdIsRefused()
    {
        // The id 77 stands only in the ObjectInfo and is not passed as "objectId", which counts as
        // no id at all. No record 77 has to exist, since the refusal comes before the database is
        // asked for it.
        const ObjectInfo record(QStringLiteral("dict_item"), 77, 0, QVariantMap());
        BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(record, m_suppliers, QStringLiteral("PUT"),
                                                                       ObjectPropertyList());
        QVERIFY(logic);
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("FAIL"));
        // The whole list is compared, not just its first entry: a subscription that had run on the
        // incomplete operation could have added a message of its own.
        QCOMPARE(m_messages->errors, QStringList{QStringLiteral("Не задан идентификатор изменяемого объекта")});
        businessLogicHelper->deleteBusinessLogic(logic);
    }

    // The stamp a new record's logic keeps is its row's as the save left
    // it (a later save compares it with the stored one), and the uuid it
    // names is the row's: without part rows both come back with the INSERT
    // (no statement of their own); with a part row that writes the owner
    // again in a subtransaction (a new xmin) they are read after it.
    void theStampOfANewRecordIsItsRowsAsSaved_data()
    {
        // The contact decides what happens in the save: none, an ordinary one, or the word on
        // which the fixture's trigger updates the supplier again. "rewritten" says whether that
        // second write of the owner's row is expected.
        QTest::addColumn<QString>("contact");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("no part rows") << QString() << false;
        QTest::newRow("a part row") << QStringLiteral("Обычный") << false;
        QTest::newRow("owner written again") << QStringLiteral("ПЕРЕЗАПИСЬ") << true;
    }

    void theStampOfANewRecordIsItsRowsAsSaved()
    {
        QFETCH(QString, contact);
        QFETCH(bool, rewritten);
        const QString name = QStringLiteral("Штамп %1").arg(QTest::currentDataTag());
        // Without braces, the form in which the database prints a uuid, so that the texts can be
        // compared directly at the end.
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const ObjectInfo record(QStringLiteral("dict_item"), 0, 0, {{QStringLiteral("uuid"), uuid}});
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(record, m_suppliers, ObjectInfo());
        QVERIFY(unit);
        unit->refresh(false);
        unit->setObjectFieldValue(QStringLiteral("Наименование"), name, 0, false);
        ObjectPropertyList properties;
        // The part row is left out entirely for the first case, so the save carries no
        // "objectItems" property. In the other cases the link is added without a value: the
        // supplier has no id yet, and the save has to supply it.
        if (!contact.isEmpty()) {
            ObjectItems items;
            items.objectInfo = objectHelper->getObjectByAlias(QStringLiteral("КонтактыПоставщика"));
            ObjectItemSharedPointer row(new ObjectItem());
            row->state = Added;
            row->linkField = QStringLiteral("Ссылка");
            row->setDataField(QStringLiteral("Ссылка"), ObjectItem::DataField());
            ObjectItem::DataField value;
            value.setValue(contact);
            row->setDataField(QStringLiteral("Контакт"), value);
            items.append(row);
            properties.append(BaseBusinessLogic::privateValue(QStringLiteral("objectItems"), items.toMap()));
        }
        businessLogicHelper->executeOperation(record, m_suppliers, QStringLiteral("POST"), properties);
        const QString id = one(QStringLiteral("SELECT id FROM s_content.dict_suppliers WHERE name = '%1'").arg(name));
        QVERIFY2(!id.isEmpty(), qPrintable(m_messages->errors.join(QLatin1Char('\n'))));
        const ObjectInfo stored(QStringLiteral("dict_item"), id.toULongLong(), 0, QVariantMap());
        auto *logic = qobject_cast<DictItemBusinessLogic *>(
            businessLogicHelper->findBusinessLogic(stored, m_suppliers, QString()));
        QVERIFY(logic);
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("SUCCESS"));
        // Makes sure that the case really occurred: the note was rewritten by the trigger in the
        // third row and in no other. Without this, a trigger that did not fire would let the stamp
        // comparison pass for the wrong reason.
        QCOMPARE(one(QStringLiteral("SELECT note = 'переписан' FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                 QString(rewritten ? "t" : "f"));
        // xmin is PostgreSQL's system column with the id of the transaction that wrote the row
        // version, and a subtransaction has an id of its own. In the rewritten case the stamp
        // returned by the INSERT is therefore out of date, and only one read after the part rows
        // can equal this.
        QCOMPARE(logic->rowStamp,
                 one(QStringLiteral("SELECT xmin::text FROM s_content.dict_suppliers WHERE id = %1").arg(id)));
        QCOMPARE(logic->itemUuid,
                 one(QStringLiteral("SELECT uuid::text FROM s_content.dict_suppliers WHERE id = %1").arg(id)));

        // The next save of the same logic is not told the record changed.
        ObjectDataUnit *storedUnit = objectDataHelper->getContentDataUnit(stored, m_suppliers, ObjectInfo());
        storedUnit->refresh(true);
        storedUnit->setObjectFieldValue(QStringLiteral("ИНН"), QStringLiteral("7700000001"), 0, false);
        // As the form sends it: with the version it read (the suppliers keep
        // none), so that the row's stamp is compared.
        businessLogicHelper->executeOperation(
            stored, m_suppliers, QStringLiteral("PUT"),
            {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), id.toULongLong()),
             BaseBusinessLogic::privateValue(QStringLiteral("expectedVersion"), QDateTime())});
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("SUCCESS"));
        businessLogicHelper->executeOperation(stored, m_suppliers, QStringLiteral("UNLOCK"), ObjectPropertyList());
        businessLogicHelper->deleteBusinessLogic(logic);
    }

    // A one-record insert hands back its row's stamp and uuid, for that
    // record only and only until the next statement goes to the server.
    void anInsertHandsBackItsRowsStampUntilTheNextStatement()
    {
        ObjectDataUnit *unit = suppliersUnit();
        QVERIFY(unit);
        const QString purpose = unit->getDataPurpose();
        quint64 id = 0;
        // The transaction is opened here because the data helper is called directly, below the
        // business logic that otherwise surrounds a save with one. The stamp is asked for inside
        // it, before the commit goes out.
        QVERIFY(dbUtils->startTransaction());
        QCOMPARE(objectDataHelper->insertObject(purpose, id, supplierFields(QStringLiteral("Штамп вставки")), false).result,
                 QStringLiteral("SUCCESS"));
        QVERIFY(id != 0);
        QString stamp;
        QString uuid;
        // The two wrong questions come first, another id and another purpose, and the right one
        // after them. This shows both that the stamp is bound to its record and that a question
        // which does not match leaves it available.
        QVERIFY(!ObjectDataHelper::insertedRowStamp(purpose, id + 1, stamp, uuid));
        QVERIFY(!ObjectDataHelper::insertedRowStamp(purpose + QStringLiteral("_другая"), id, stamp, uuid));
        QVERIFY(ObjectDataHelper::insertedRowStamp(purpose, id, stamp, uuid));
        // The order around this line carries the test: before it the stamp can be had, after it no
        // longer. The values obtained are compared with the table only after the commit, when the
        // plain connection can see the row.
        QVERIFY(dbUtils->commitTransaction());
        QCOMPARE(stamp, one(QStringLiteral("SELECT xmin::text FROM s_content.dict_suppliers WHERE id = %1").arg(id)));
        QCOMPARE(uuid, one(QStringLiteral("SELECT uuid::text FROM s_content.dict_suppliers WHERE id = %1").arg(id)));
        // The commit was a statement: the row may have changed since.
        QVERIFY(!ObjectDataHelper::insertedRowStamp(purpose, id, stamp, uuid));
    }

    // A save whose part-table row is refused fails with a reason the user
    // reads (before, the owner's success result went on with FAIL and an
    // empty message); nothing of the save stays.
    void aRefusedPartRowTellsWhy()
    {
        // The owner is stored first, in a save of its own, so the refused save is a change of an
        // existing record. What must vanish is only what that later save brought.
        const quint64 owner = insertSupplier(QStringLiteral("С отказом"));
        QVERIFY(owner != 0);
        const ObjectInfo contacts = objectHelper->getObjectByAlias(QStringLiteral("КонтактыПоставщика"));
        ObjectItems items;
        items.objectInfo = contacts;
        // An accepted contact goes before the refused one. The final count of 0 then means that
        // the good row was taken back as well, not merely that the bad one was kept out.
        for (const QString &text : {QStringLiteral("Принятый"), QStringLiteral("ОТКАЗ")}) {
            ObjectItemSharedPointer row(new ObjectItem());
            row->state = Added;
            row->linkField = QStringLiteral("Ссылка");
            row->setDataField(QStringLiteral("Ссылка"), ObjectItem::DataField());
            ObjectItem::DataField contact;
            contact.setValue(text);
            row->setDataField(QStringLiteral("Контакт"), contact);
            items.append(row);
        }
        const ObjectInfo record(QStringLiteral("dict_item"), owner, 0, QVariantMap());
        // Only the lock is wanted here. The returned pointer is not kept, because the "PUT" below
        // names the same record and is answered by the same logic.
        QVERIFY(openForEditing(owner));
        BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(
            record, m_suppliers, QStringLiteral("PUT"),
            {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), owner),
             BaseBusinessLogic::privateValue(QStringLiteral("objectItems"), items.toMap())});
        QVERIFY(logic);
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("FAIL"));
        QVERIFY2(!logic->lastOperationResult.errorMessage.isEmpty(), "the refusal carries no reason");
        QVERIFY2(!m_messages->errors.isEmpty() && !m_messages->errors.first().section(QLatin1Char('|'), 0, 0).isEmpty(),
                 qPrintable(m_messages->errors.join(QLatin1Char('\n'))));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.part_supplier_contacts WHERE link = %1").arg(owner)),
                 QStringLiteral("0"));
        // The failed save leaves the logic with its lock, so it is unlocked before it is removed
        // from the registry. Otherwise the record's row among the open documents would outlive the
        // logic that renews it.
        logic->executeOperation(QStringLiteral("UNLOCK"), ObjectPropertyList());
        businessLogicHelper->deleteBusinessLogic(logic);
    }

    // A part-table line with a number its column cannot hold (a delivery
    // line's "Количество", an integer) refuses the owner's save before any
    // line is written, the field and its limits named; a line at the limit
    // is stored.
    void aPartLineNumberOutsideItsColumnIsRefused()
    {
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        const auto restore = qScopeGuard([]() { zvbizlogictest::setUser(zvbizlogictest::storekeeperId); });
        const ObjectInfo deliveries = zvbizlogictest::dictionary(QStringLiteral("Поставки"));
        const ObjectInfo lines = objectHelper->getObjectByAlias(QStringLiteral("СтрокиПоставки"));
        QVERIFY(deliveries.objectId != 0 && lines.objectId != 0);
        // Writes the lines of the demo's delivery 2 as goods and quantity pairs. The expected text
        // at the end is this one with ";2:2147483647" added, so the delivery has to have at least
        // one line beforehand: for none, the aggregate gives nothing and there would be no place
        // for the semicolon.
        const QString linesSql = QStringLiteral(
            "SELECT string_agg(goods || ':' || quantity, ';' ORDER BY id) FROM s_content.part_delivery_lines WHERE link = 2");
        const QString before = one(linesSql);
        const ObjectInfo record(QStringLiteral("dict_item"), 2, 0, QVariantMap());
        // The lines a save carries, one per quantity.
        const auto save = [&](const QVariantList &quantities) {
            ObjectItems items;
            items.objectInfo = lines;
            for (const QVariant &quantity : quantities) {
                ObjectItemSharedPointer row(new ObjectItem());
                row->state = Added;
                row->linkField = QStringLiteral("Ссылка");
                row->setDataField(QStringLiteral("Ссылка"), ObjectItem::DataField());
                ObjectItem::DataField goods;
                goods.setValue(QVariant::fromValue<quint64>(2));
                row->setDataField(QStringLiteral("Номенклатура"), goods);
                ObjectItem::DataField count;
                count.setValue(quantity);
                row->setDataField(QStringLiteral("Количество"), count);
                items.append(row);
            }
            auto *opened = qobject_cast<DictItemBusinessLogic *>(BaseBusinessLogic::executeOperation(
                record, deliveries, QStringLiteral("GET"), ObjectPropertyList()));
            // Returned as a text that begins with neither "FAIL|" nor "SUCCESS", so a record that
            // could not be opened fails the check in either use, and the message printed names the
            // cause.
            if (!opened || !opened->isLocked())
                return QStringLiteral("not opened");
            BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(
                record, deliveries, QStringLiteral("PUT"),
                {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), 2),
                 BaseBusinessLogic::privateValue(QStringLiteral("objectItems"), items.toMap())});
            const QString answer = logic ? logic->lastOperationResult.result + QLatin1Char('|')
                                               + logic->lastOperationResult.errorMessage
                                         : QStringLiteral("no logic");
            opened->executeOperation(QStringLiteral("UNLOCK"), ObjectPropertyList());
            businessLogicHelper->deleteBusinessLogic(opened);
            return answer;
        };
        // A line past the limit, alone, as a text, or after a line that
        // fits, and one with a decimal comma: no line is written.
        const QList<QVariantList> refused{{QVariant(Q_INT64_C(2147483648))},
                                          {QVariant(QStringLiteral("-3000000000"))},
                                          {QVariant(QStringLiteral("1,5"))},
                                          {QVariant(7), QVariant(Q_INT64_C(2147483648))}};
        // In the last set a line with 7 comes before the one that does not fit. The lines must
        // read as before, which shows that the numbers of the whole set are judged before the
        // first line is written, or that a written one is taken back.
        for (const QVariantList &past : refused) {
            const QString answer = save(past);
            QVERIFY2(answer.startsWith(QStringLiteral("FAIL|"))
                         && answer.contains(QStringLiteral("Количество: число от -2147483648 до 2147483647")),
                     qPrintable(answer));
            QCOMPARE(one(linesSql), before);
        }
        const QString answer = save({2147483647});
        QVERIFY2(answer.startsWith(QStringLiteral("SUCCESS")), qPrintable(answer));
        QCOMPARE(one(linesSql), before + QStringLiteral(";2:2147483647"));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.part_delivery_lines WHERE quantity = 2147483647")));
        m_messages->errors.clear();
    }

    // A stored part-table row sent as changed with only some of its fields
    // (the form's buffer sends what was edited): the update writes those
    // and keeps the stored values of the others.
    void aChangedPartRowWritesOnlyTheFieldsItCarries()
    {
        const quint64 owner = insertSupplier(QStringLiteral("Частичная строка"));
        QVERIFY(owner != 0);
        const quint64 row = newContact(owner, QStringLiteral("Иванов"), QStringLiteral("+7 495 000-00-01"));
        // The contact exists before the record is opened, so it belongs to what the logic has
        // read. A row added after the opening would be a different case, that of another client's
        // change.
        DictItemBusinessLogic *logic = openForEditing(owner);
        QVERIFY(logic);
        BaseBusinessLogic::executeOperation(
            ObjectInfo(QStringLiteral("dict_item"), owner, 0, QVariantMap()), m_suppliers, QStringLiteral("PUT"),
            {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), owner),
             BaseBusinessLogic::privateValue(QStringLiteral("objectItems"),
                                             contactRow(row, Changed, {{QStringLiteral("Телефон"),
                                                                        QStringLiteral("+7 495 000-00-02")}})
                                                 .toMap())});
        // The result is read from the logic opened above, although the "PUT" was sent through the
        // static call: both mean the same registered object. Of the three columns compared next,
        // only the phone was sent; the link and the name "Иванов" must come from the stored row.
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("SUCCESS"));
        QCOMPARE(one(QStringLiteral("SELECT concat_ws('|', link, contact, phone) FROM s_content.part_supplier_contacts "
                                    "WHERE id = %1").arg(row)),
                 QStringLiteral("%1|Иванов|+7 495 000-00-02").arg(owner));
        logic->executeOperation(QStringLiteral("UNLOCK"), ObjectPropertyList());
    }

    // A part row another client wrote while this one had its owner open
    // (the storekeeper changed a line's price by a meta query): the form's
    // save, which sends the row whole as it read it, would put back the old
    // value; it is refused with its reason and stores nothing. Told once,
    // the form may save again knowingly.
    void aPartRowChangedMeanwhileIsNotOverwritten_data()
    {
        // The enumerator is carried as an int and cast back where the row is made. The two states
        // end differently after the second save: the changed row holds the form's values, the
        // deleted one is gone.
        QTest::addColumn<int>("state");
        QTest::newRow("changed row") << int(Changed);
        QTest::newRow("deleted row") << int(Deleted);
    }

    void aPartRowChangedMeanwhileIsNotOverwritten()
    {
        QFETCH(int, state);
        const quint64 owner = insertSupplier(QStringLiteral("Строка изменена %1").arg(state));
        QVERIFY(owner != 0);
        // The order is what makes the conflict: the contact is stored, the record opened, and only
        // then the phone changed by the other connection. Were the change made before the opening,
        // the logic would read the new phone and find nothing to object to.
        const quint64 row = newContact(owner, QStringLiteral("Петров"), QStringLiteral("+7 495 000-00-01"));
        DictItemBusinessLogic *logic = openForEditing(owner);
        QVERIFY(logic);
        // The second client changes the row's phone.
        QVERIFY(m_db.runSql(
            QStringLiteral("UPDATE s_content.part_supplier_contacts SET phone = '999' WHERE id = %1").arg(row)));
        // Sends the row whole: the contact edited to "Сидоров", the phone as it was read, "+7 495
        // 000-00-01". The rows are made anew at each call, so the second save repeats exactly what
        // the first one asked for.
        const auto save = [&]() {
            BaseBusinessLogic::executeOperation(
                ObjectInfo(QStringLiteral("dict_item"), owner, 0, QVariantMap()), m_suppliers, QStringLiteral("PUT"),
                {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), owner),
                 BaseBusinessLogic::privateValue(
                     QStringLiteral("objectItems"),
                     contactRow(row, ObjectItemState(state),
                                {{QStringLiteral("Контакт"), QStringLiteral("Сидоров")},
                                 {QStringLiteral("Телефон"), QStringLiteral("+7 495 000-00-01")}})
                         .toMap())});
            return logic->lastOperationResult;
        };
        // The coalesce gives the word "нет" when no contact is left, so the deleted case compares
        // with a definite text and not with an empty one, which one() would also give for a query
        // that returned nothing.
        const QString stored = QStringLiteral("SELECT coalesce(string_agg(concat_ws('|', contact, phone), ','), 'нет') "
                                              "FROM s_content.part_supplier_contacts WHERE link = %1")
                                   .arg(owner);
        const ObjectOperationResult refused = save();
        QCOMPARE(refused.result, QStringLiteral("FAIL"));
        QCOMPARE(refused.errorMessage, QString::fromUtf8(DictItemBusinessLogic::partRowsChangedText));
        // After the refusal the table holds the other client's work: the old contact and the phone
        // 999. Neither the form's phone nor its new contact may have arrived.
        QCOMPARE(one(stored), QStringLiteral("Петров|999"));
        // The same save again. The logic has reported the conflict once, so this one is taken as a
        // decision to overwrite, and the form's phone replaces 999.
        const ObjectOperationResult again = save();
        QCOMPARE(again.result + again.errorMessage, QStringLiteral("SUCCESS"));
        QCOMPARE(one(stored), state == Deleted ? QStringLiteral("нет") : QStringLiteral("Сидоров|+7 495 000-00-01"));
        logic->executeOperation(QStringLiteral("UNLOCK"), ObjectPropertyList());
    }

    // A part row that another client deleted while this one had its owner
    // open: the save says the row was deleted, to the administrator and to
    // the storekeeper alike, not that rights are missing; nothing is written.
    void aPartRowDeletedMeanwhileIsReportedDeleted_data()
    {
        // The message depends on what was asked of the vanished row: an update and a delete have
        // texts of their own. The administrator is included because no right could be missing for
        // him, and he must read the same as the storekeeper.
        QTest::addColumn<quint64>("userId");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        const QString updated = QString::fromUtf8(SecurityHelper::recordDeletedUpdateText);
        QTest::newRow("administrator, changed row") << zvbizlogictest::adminId << int(Changed) << updated;
        QTest::newRow("storekeeper, changed row") << zvbizlogictest::storekeeperId << int(Changed) << updated;
        QTest::newRow("storekeeper, deleted row")
            << zvbizlogictest::storekeeperId << int(Deleted) << QString::fromUtf8(SecurityHelper::recordDeletedDeleteText);
    }

    void aPartRowDeletedMeanwhileIsReportedDeleted()
    {
        QFETCH(quint64, userId);
        QFETCH(int, state);
        QFETCH(QString, message);
        // Set before the supplier is made, so the record is created, opened and saved by the same
        // user. A few lines below, the storekeeper is set again before the first check on the
        // result.
        zvbizlogictest::setUser(userId);
        const quint64 owner = insertSupplier(QStringLiteral("Строка удалена"));
        QVERIFY(owner != 0);
        const quint64 row = newContact(owner, QStringLiteral("Петров"), QString());
        DictItemBusinessLogic *logic = openForEditing(owner);
        QVERIFY(logic);
        // The second client removes the row.
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.part_supplier_contacts WHERE id = %1").arg(row)));
        BaseBusinessLogic::executeOperation(
            ObjectInfo(QStringLiteral("dict_item"), owner, 0, QVariantMap()), m_suppliers, QStringLiteral("PUT"),
            {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), owner),
             BaseBusinessLogic::privateValue(
                 QStringLiteral("objectItems"),
                 contactRow(row, ObjectItemState(state), {{QStringLiteral("Контакт"), QStringLiteral("Сидоров")}})
                     .toMap())});
        // Copied, because lastOperationResult belongs to the latest operation: after the "UNLOCK"
        // on the next line it would hold the outcome of that one.
        const ObjectOperationResult result = logic->lastOperationResult;
        logic->executeOperation(QStringLiteral("UNLOCK"), ObjectPropertyList());
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        QCOMPARE(result.result, QStringLiteral("FAIL"));
        QCOMPARE(result.errorMessage, message);
        // The property tells a caller in a form it can test that the row is gone, without
        // comparing message texts.
        QVERIFY(result.properties.value(QStringLiteral("recordDeleted")).toBool());
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.part_supplier_contacts WHERE link = %1").arg(owner)),
                 QStringLiteral("0"));
    }

    // Another client changes the table's structure while the record is
    // open here (as a classifier's re-creation does: the field "Примечание"
    // removed, a new field "Комментарий" given its column): the save is told
    // the structure changed and writes nothing, though it holds the lock.
    void aSaveAfterTheStructureChangedWritesNothing()
    {
        const quint64 id = insertSupplier(QStringLiteral("Старая структура"));
        QVERIFY(id != 0);
        DictItemBusinessLogic *logic = openForEditing(id);
        QVERIFY(logic);
        // Changes the field's alias in the metadata after the record was opened. The logic still
        // works with the fields as it read them, in which "Примечание" belongs to this column,
        // while for the database the column now has another meaning.
        QVERIFY(m_db.runSql(QStringLiteral(
            "UPDATE s_content_meta.t_table_field SET alias = 'Комментарий' WHERE id = 2155")));
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(logic->getObjectInfo(), m_suppliers, ObjectInfo());
        unit->setObjectFieldValue(QStringLiteral("Примечание"), QStringLiteral("в чужую колонку"), 0, false);
        logic->executeOperation(QStringLiteral("PUT"), {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), id)});
        const ObjectOperationResult result = logic->lastOperationResult;
        // The alias is put back before any check on the result, both for the later tests and
        // because the second "PUT" below needs the structure to agree with the fields again.
        QVERIFY(m_db.runSql(QStringLiteral(
            "UPDATE s_content_meta.t_table_field SET alias = 'Примечание' WHERE id = 2155")));
        QCOMPARE(result.result, QStringLiteral("FAIL"));
        QVERIFY(result.properties.value(QStringLiteral("structureChanged")).toBool());
        QCOMPARE(result.errorMessage, QString::fromUtf8(DictItemBusinessLogic::structureChangedText));
        // Looks for the value that was meant for "Примечание". Its count is 0 after the refused
        // save and 1 after the repeated one, which sends no new value: the refused save left the
        // change in the record's unit.
        const QString noted = QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers WHERE id = %1 AND note = "
                                             "'в чужую колонку'").arg(id);
        QCOMPARE(one(noted), QStringLiteral("0"));
        // The structure as read again: the save goes through.
        logic->executeOperation(QStringLiteral("PUT"), {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), id)});
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("SUCCESS"));
        QCOMPARE(one(noted), QStringLiteral("1"));
        logic->executeOperation(QStringLiteral("UNLOCK"), ObjectPropertyList());
    }

    // A new record's save ("POST") after another program changed the
    // table's structure writes nothing either: its values would go into the
    // columns of the fields as read.
    void aNewRecordAfterTheStructureChangedWritesNothing()
    {
        ObjectDataUnit *unit = suppliersUnit();
        QVERIFY(unit);
        QList<FieldInfo> fields = supplierFields(QStringLiteral("Новая при старой структуре"));
        // The field is taken from the unit before the alias changes, so it describes the column as
        // it was read then. It is the value that would end up in a column of another meaning if
        // the insert went through.
        FieldInfo note = unit->getObjectField(QStringLiteral("Примечание"));
        QVERIFY(!note.isEmpty());
        note.currentValue = QStringLiteral("в чужую колонку");
        note.setValid(true);
        fields << note;
        QVERIFY(m_db.runSql(QStringLiteral(
            "UPDATE s_content_meta.t_table_field SET alias = 'Комментарий' WHERE id = 2155")));
        quint64 id = 0;
        const ObjectOperationResult refused = BaseBusinessLogic::insertObject(unit, id, fields);
        // Restored at once, before the results are looked at. The insert that follows uses the
        // same unit and the same list of fields, so the only thing that differs between the
        // refusal and the success is the metadata in the database.
        QVERIFY(m_db.runSql(QStringLiteral(
            "UPDATE s_content_meta.t_table_field SET alias = 'Примечание' WHERE id = 2155")));
        QCOMPARE(refused.result, QStringLiteral("FAIL"));
        QCOMPARE(refused.errorMessage, QString::fromUtf8(DictItemBusinessLogic::structureChangedText));
        const QString written =
            QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers WHERE name = 'Новая при старой структуре'");
        QCOMPARE(one(written), QStringLiteral("0"));
        const ObjectOperationResult saved = BaseBusinessLogic::insertObject(unit, id, fields);
        QCOMPARE(saved.result + saved.errorMessage, QStringLiteral("SUCCESS"));
        QCOMPARE(one(written), QStringLiteral("1"));
    }

    // The record's INSERT with its log row is kept prepared on the
    // connection's session: a record written after the session was opened
    // anew (a reconnection) prepares it there again and is stored with its
    // log row, never run as a statement the new session lacks.
    void aRecordAfterTheSessionIsOpenedAnewIsStoredWithItsLogRow()
    {
        // A text is kept from its second run in a session on.
        QVERIFY(insertSupplier(QStringLiteral("До переоткрытия")) != 0);
        QVERIFY(insertSupplier(QStringLiteral("До переоткрытия, снова")) != 0);
        QVERIFY(zvdb::keptOnSession(DBUtils::defaultConnectionName) > 0);
        // Opens the session anew under the same connection name. Prepared statements live in a
        // PostgreSQL session and end with it, so what was remembered as kept must be forgotten
        // with it, as the 0 on the next line demands.
        QVERIFY(dbUtils->reconnectDB(DBUtils::defaultConnectionName));
        QCOMPARE(zvdb::keptOnSession(DBUtils::defaultConnectionName), 0);
        // Two records, since the first run in the new session goes out unprepared and the second
        // is the one that prepares the text. Only after both can the count at the end be above 0
        // again. The join on the uuid finds the log row of exactly this record.
        for (const QString &name : {QStringLiteral("После переоткрытия"), QStringLiteral("После переоткрытия, снова")}) {
            const quint64 id = insertSupplier(name);
            QVERIFY(id != 0);
            QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_user_log l JOIN s_content.dict_suppliers s "
                                        "ON l.object_uuid = s.uuid WHERE s.id = %1 AND s.name = '%2' "
                                        "AND l.action = 'Добавление записи'")
                             .arg(id)
                             .arg(name)),
                     QStringLiteral("1"));
        }
        QVERIFY(zvdb::keptOnSession(DBUtils::defaultConnectionName) > 0);
    }

    // The new record's structure check goes with its INSERT: the record
    // sends the statements of the plain insert in a transaction of its own
    // (BEGIN, the INSERT with its log row, COMMIT). An INSERT of another
    // form (under the user's record filter: a storekeeper's order) is
    // followed by the check's own statement, and a changed structure
    // refuses it there too, the order and its log row rolled back.
    void aNewRecordsStructureCheckGoesWithItsInsert()
    {
        // The first record reads what the next ones find kept (and the
        // second insert of each form prepares its statement on the session).
        quint64 id = 0;
        // Each round runs both forms, the save through the logic and the plain insert in a
        // transaction. Two rounds are enough for either text to be kept on the session, so the
        // counts taken afterwards compare like with like.
        for (int warm = 0; warm < 2; ++warm) {
            QVERIFY(insertSupplier(QStringLiteral("Проверка структуры, разогрев %1").arg(warm)) != 0);
            dbUtils->startTransaction();
            QCOMPARE(objectDataHelper
                         ->insertObject(suppliersUnit()->getDataPurpose(), id,
                                        supplierFields(QStringLiteral("Простая вставка, разогрев %1").arg(warm)), false)
                         .result,
                     QStringLiteral("SUCCESS"));
            QVERIFY(dbUtils->commitTransaction());
        }
        quint64 before = zvdb::statementsSent();
        QVERIFY(insertSupplier(QStringLiteral("Проверка структуры в INSERT")) != 0);
        const quint64 logic = zvdb::statementsSent() - before;
        // The counter is read again for the second form. Its span covers the start of the
        // transaction, the insert and the commit, because the save through the logic includes
        // these as well; counting the insert alone would make the logic look dearer than it is.
        before = zvdb::statementsSent();
        dbUtils->startTransaction();
        const ObjectOperationResult plain = objectDataHelper->insertObject(
            suppliersUnit()->getDataPurpose(), id, supplierFields(QStringLiteral("Простая вставка")), false);
        QVERIFY(dbUtils->commitTransaction());
        QCOMPARE(plain.result, QStringLiteral("SUCCESS"));
        QCOMPARE(logic, zvdb::statementsSent() - before);

        const ObjectInfo orders = objectHelper->getObjectByAlias(QStringLiteral("Заказы"));
        QVERIFY(orders.objectId != 0);
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(orders, ObjectInfo(), ObjectInfo());
        unit->refresh(true);
        QList<FieldInfo> fields = unit->getObjectFieldsWithDefaultValues();
        ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Номер"), QStringLiteral("З-СТРУКТУРА"));
        ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Дата"), QDate(2026, 2, 3));
        ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Организация"), 1);
        // Marked valid without exception, the empty ones too, so that nothing but the structure
        // can be the reason for a refusal here.
        for (FieldInfo &field : fields)
            field.setValid(true);
        const QString stored = QStringLiteral("SELECT count(*) FROM s_content.func_orders WHERE number = 'З-СТРУКТУРА'");
        const QString logged = QStringLiteral("SELECT count(*) FROM s_content.dict_user_log WHERE object_alias = "
                                              "'Заказы' AND object_view = 'З-СТРУКТУРА'");
        const QString rename = QStringLiteral("UPDATE s_content_meta.t_table_field SET alias = '%1' WHERE table_id = %2 "
                                              "AND alias = '%3'");
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        // The alias is renamed by table and old name, so no id of the field is needed; the second
        // call passes the names the other way round. Between the two stands only the refused
        // insert, and both results are gathered before the first check.
        QVERIFY(m_db.runSql(rename.arg(QStringLiteral("НомерЗаказа")).arg(orders.objectId).arg(QStringLiteral("Номер"))));
        const ObjectOperationResult refused = BaseBusinessLogic::insertObject(unit, id, fields);
        QVERIFY(m_db.runSql(rename.arg(QStringLiteral("Номер")).arg(orders.objectId).arg(QStringLiteral("НомерЗаказа"))));
        const ObjectOperationResult saved = BaseBusinessLogic::insertObject(unit, id, fields);
        QCOMPARE(refused.result, QStringLiteral("FAIL"));
        QCOMPARE(refused.errorMessage, QString::fromUtf8(DictItemBusinessLogic::structureChangedText));
        QVERIFY(refused.properties.value(QStringLiteral("structureChanged")).toBool());
        QCOMPARE(saved.result + saved.errorMessage, QStringLiteral("SUCCESS"));
        // One order and one log row after two attempts. The insert under the record filter is sent
        // before the structure check, so the first attempt had written both and its rollback had
        // to remove both.
        QCOMPARE(one(stored), QStringLiteral("1"));
        QCOMPARE(one(logged), QStringLiteral("1"));
    }

    // A "PUT" of a logic that never took the lock and brings no version is
    // refused, writing nothing; the writes without a form (the record
    // operations of scripts and imports) still go through, comparing the row
    // they read: another client's write between their read and their write
    // refuses them.
    void aWriteNeedsTheLockOrAVersion()
    {
        const quint64 id = insertSupplier(QStringLiteral("Без блокировки"));
        QVERIFY(id != 0);
        const ObjectInfo record(QStringLiteral("dict_item"), id, 0, QVariantMap());
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(record, m_suppliers, ObjectInfo());
        unit->refresh(true);
        unit->setObjectFieldValue(QStringLiteral("Наименование"), QStringLiteral("Перезаписано"), 0, false);
        // No "GET" came before, so the logic this call creates has no lock, and the property list
        // names only the id. The changed name is waiting in the unit, which makes the refusal the
        // only reason why it does not arrive.
        BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(
            record, m_suppliers, QStringLiteral("PUT"), {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), id)});
        QVERIFY(logic);
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("FAIL"));
        QVERIFY(logic->lastOperationResult.properties.value(QStringLiteral("notLocked")).toBool());
        QCOMPARE(logic->lastOperationResult.errorMessage, QString::fromUtf8(DictItemBusinessLogic::unlockedWriteText));
        QCOMPARE(one(QStringLiteral("SELECT name FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                 QStringLiteral("Без блокировки"));
        businessLogicHelper->deleteBusinessLogic(logic);

        // The record operation reads the row and writes it.
        QList<FieldInfo> fields = supplierFields(QStringLiteral("Сценарий"));
        // The same kind of change without a lock, but as a record operation: it reads the row
        // itself just before writing and so has a stamp to compare.
        QCOMPARE(BaseBusinessLogic::updateObject(suppliersUnit(), id, fields).result, QStringLiteral("SUCCESS"));
        QCOMPARE(one(QStringLiteral("SELECT name FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                 QStringLiteral("Сценарий"));
        // The stamp such a write brings is compared in its transaction: the
        // row as read, then written by another client, takes nothing more.
        auto *item = qobject_cast<DictItemBusinessLogic *>(businessLogicHelper->createBusinessLogic(record, m_suppliers));
        QVERIFY(item);
        // Takes the row's stamp now and sends it later as "expectedRowStamp". Between the two the
        // plain connection updates the note, which gives the row a new xmin, so the two stamps
        // differ when the "PUT" compares them.
        const QString stamp = item->currentRowStamp(id);
        QVERIFY(!stamp.isEmpty());
        unit = objectDataHelper->getContentDataUnit(record, m_suppliers, ObjectInfo());
        unit->refresh(true);
        unit->setObjectFieldValue(QStringLiteral("Наименование"), QStringLiteral("Устаревшее"), 0, false);
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_suppliers SET note = 'второй клиент' WHERE id = %1")
                                .arg(id)));
        item->executeOperation(QStringLiteral("PUT"),
                               {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), id),
                                BaseBusinessLogic::privateValue(QStringLiteral("expectedRowStamp"), stamp)});
        QCOMPARE(item->lastOperationResult.result, QStringLiteral("FAIL"));
        QVERIFY(item->lastOperationResult.properties.value(QStringLiteral("versionChanged")).toBool());
        // Both columns are read: the name is still the one from the record operation, and the note
        // is the second client's. The late save neither wrote its own value nor put back the note
        // it had read.
        QCOMPARE(one(QStringLiteral("SELECT name || '|' || note FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                 QStringLiteral("Сценарий|второй клиент"));
        businessLogicHelper->deleteBusinessLogic(item);
    }

    // The demo's orders carry the platform's commit field: the storekeeper
    // commits his order (he has COMMIT); without CANCELCOMMIT and EDITCOMMIT
    // the road refuses him the cancel, of his order and of order 1, and a
    // change of the committed order, writing nothing;
    // the administrator cancels. A cancel of an order that is not
    // committed, and a commit of a table without the field, change nothing
    // and say so.
    void commitOfTheOrders()
    {
        // An order of organization 1, the one for which rightsOfTheLimitedUser shows that the
        // storekeeper may change orders. His record filter is thus satisfied, and what refuses him
        // below is the missing commit rights.
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.func_orders (id, number, order_date, organization, "
                                           "committed) VALUES (73, 'З-0073', DATE '2026-02-03', 1, false)")));
        const ObjectInfo orders = objectHelper->getObjectByAlias(QStringLiteral("Заказы"));
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(orders, ObjectInfo(), ObjectInfo());
        unit->refresh(true);
        const QString committed = QStringLiteral("SELECT committed FROM s_content.func_orders WHERE id = 73");
        // The xmin in each text makes even a rewrite with the same values visible. Comparing the
        // lists before and after the refusals therefore shows that no order was touched, not only
        // that none looks different.
        const QString orderRows = QStringLiteral("SELECT id || ':' || number || ':' || committed || ':' || xmin "
                                                 "FROM s_content.func_orders ORDER BY id");
        QCOMPARE(BaseBusinessLogic::commitObject(unit, 73).result, QStringLiteral("SUCCESS"));
        QCOMPARE(one(committed), QStringLiteral("t"));
        const QStringList before = m_db.query(orderRows);
        // Order 73 was committed a moment ago by himself, order 1 comes from the demo. That the
        // order is his own makes no difference for the cancel.
        for (quint64 order : {quint64(73), quint64(1)}) {
            const ObjectOperationResult refused = BaseBusinessLogic::cancelCommitObject(unit, order);
            QCOMPARE(refused.result, QStringLiteral("FAIL"));
            QVERIFY2(refused.errorMessage.contains(QStringLiteral("CANCELCOMMIT")), qPrintable(refused.errorMessage));
        }
        FieldInfo number = unit->getObjectField(QStringLiteral("Номер"));
        number.currentValue = QStringLiteral("З-0073-изм");
        number.setValid(true);
        const ObjectOperationResult edited = BaseBusinessLogic::updateObject(unit, 73, {number});
        QCOMPARE(edited.result, QStringLiteral("FAIL"));
        QVERIFY2(edited.errorMessage.contains(QStringLiteral("CANCELCOMMIT"))
                     || edited.errorMessage.contains(QStringLiteral("EDITCOMMIT")),
                 qPrintable(edited.errorMessage));
        QCOMPARE(m_db.query(orderRows), before);
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        const ObjectOperationResult cancelled = BaseBusinessLogic::cancelCommitObject(unit, 73);
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        QCOMPARE(cancelled.result + cancelled.errorMessage, QStringLiteral("SUCCESS"));
        QCOMPARE(one(committed), QStringLiteral("f"));
        // The storekeeper is the user again and has no right to cancel, yet the expected text is
        // that the order is not committed. The state of the order is thus reported before the
        // missing right.
        const ObjectOperationResult again = BaseBusinessLogic::cancelCommitObject(unit, 73);
        QCOMPARE(again.result, QStringLiteral("FAIL"));
        QCOMPARE(again.errorMessage, BaseBusinessLogic::notCommittedText());
        QCOMPARE(one(committed), QStringLiteral("f"));

        // performCommitOperation is called directly so that the goods' unit, a table without the
        // commit field, can be given to it. The logic of order 73 only serves as the object to
        // call it on; the item being refused is in the other arguments.
        BaseBusinessLogic *logic = businessLogicHelper->createBusinessLogic(ObjectInfo(QStringLiteral("dict_item"), 73), orders);
        QVERIFY(logic);
        ObjectDataUnit *goods = objectDataHelper->getContentDataUnit(
            objectHelper->getObjectByAlias(QStringLiteral("Номенклатура")), ObjectInfo(), ObjectInfo());
        goods->refresh(true);
        for (const QString &operation : {QStringLiteral("COMMIT"), QStringLiteral("CANCELCOMMIT")}) {
            ObjectPropertyList properties{BaseBusinessLogic::privateValue(QStringLiteral("commitOperation"), operation)};
            const ObjectOperationResult refused =
                logic->performCommitOperation(orders, goods, properties, true, QString());
            QCOMPARE(refused.result, QStringLiteral("FAIL"));
            QCOMPARE(refused.errorMessage, operation == QLatin1String("COMMIT")
                                               ? BaseBusinessLogic::commitImpossibleText()
                                               : BaseBusinessLogic::cancelCommitImpossibleText());
        }
        businessLogicHelper->deleteBusinessLogic(logic);
    }

    // The demo's order number check before a save: a row of the orders
    // edited in place sends only its edited cells, so a stored order whose
    // number is not among them keeps its stored number and is saved; a number
    // sent empty, and a new order without one, are refused.
    void theOrderNumberCheckTakesTheStoredNumber_data()
    {
        // "sent" holds just the cells the user edited, and an empty "refusal" means that the save
        // must succeed. A number that is missing from the map and a number that is sent empty are
        // different cases: the first keeps the stored one, the second is refused.
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QVariantMap>("sent");
        QTest::addColumn<QString>("refusal");
        const QString noNumber = QStringLiteral("Не задан номер заказа");
        QTest::newRow("stored order, only its date sent")
            << true << QVariantMap{{QStringLiteral("Дата"), QDate(2026, 3, 9)}} << QString();
        QTest::newRow("stored order, only its organization sent")
            << true << QVariantMap{{QStringLiteral("Организация"), 1}} << QString();
        QTest::newRow("stored order, number sent empty")
            << true << QVariantMap{{QStringLiteral("Номер"), QString()}, {QStringLiteral("Дата"), QDate(2026, 3, 9)}}
            << noNumber;
        QTest::newRow("stored order, new number sent")
            << true << QVariantMap{{QStringLiteral("Номер"), QStringLiteral("З-НОВ")}} << QString();
        QTest::newRow("new order without a number") << false << QVariantMap{{QStringLiteral("Номер"), QString()}}
                                                    << noNumber;
        QTest::newRow("new order with a number") << false << QVariantMap{{QStringLiteral("Номер"), QStringLiteral("З-ПОСТ")}}
                                                 << QString();
    }

    void theOrderNumberCheckTakesTheStoredNumber()
    {
        QFETCH(bool, stored);
        QFETCH(QVariantMap, sent);
        QFETCH(QString, refusal);
        const QString tag = QString::fromUtf8(QTest::currentDataTag());
        // Derives an id between 5000 and 5999 from the data tag, away from the small ids of the
        // demo and of the other tests. Should two tags give the same id, the delete on the next
        // line clears the way.
        const quint64 existing = 5000 + quint64(qHash(tag) % 1000);
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.func_orders WHERE id = %1 OR number IN ('З-НОВ', "
                                           "'З-ПОСТ')").arg(existing)));
        if (stored)
            QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.func_orders (id, number, order_date, "
                                               "organization, committed) VALUES (%1, 'З-%1', DATE '2026-02-06', 1, "
                                               "false)").arg(existing)));
        const ObjectInfo orders = objectHelper->getObjectByAlias(QStringLiteral("Заказы"));
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(orders, ObjectInfo(), ObjectInfo());
        unit->refresh(true);
        QList<FieldInfo> fields;
        if (stored) {
            // A stored order gets only the fields that were sent, as from a row edited in place.
            // The other branch begins with the whole list of defaults, since a new order has no
            // stored values to fall back on.
            for (auto it = sent.constBegin(); it != sent.constEnd(); ++it) {
                FieldInfo field = unit->getObjectField(it.key());
                field.currentValue = it.value();
                field.setValid(true);
                fields.append(field);
            }
        } else {
            fields = unit->getObjectFieldsWithDefaultValues();
            ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Дата"), QDate(2026, 3, 10));
            ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Организация"), 1);
            // The sent values come after the fixed date and organization, so a row of the table
            // may override either of them.
            for (auto it = sent.constBegin(); it != sent.constEnd(); ++it)
                ObjectDataUnit::setObjectFieldValue(fields, it.key(), it.value());
            for (FieldInfo &field : fields)
                field.setValid(true);
        }
        const QString rows = QStringLiteral("SELECT id || ':' || number || ':' || order_date FROM s_content.func_orders "
                                            "ORDER BY id");
        const QStringList before = m_db.query(rows);
        // For the update this is the order to change. For the insert it is only a starting value:
        // the new id replaces it, and the query further down reads the order under whichever id
        // stands here then.
        quint64 id = existing;
        const ObjectOperationResult result = stored ? BaseBusinessLogic::updateObject(unit, id, fields)
                                                    : BaseBusinessLogic::insertObject(unit, id, fields);
        if (!refusal.isEmpty()) {
            QCOMPARE(result.result, QStringLiteral("FAIL"));
            QCOMPARE(result.errorMessage, refusal);
            QCOMPARE(m_db.query(rows), before);
            return;
        }
        QVERIFY2(result.result == QLatin1String("SUCCESS"), qPrintable(result.errorMessage));
        const QString saved =
            one(QStringLiteral("SELECT number || '|' || order_date FROM s_content.func_orders WHERE id = %1").arg(id));
        // The number expected is the sent one, or else the stored "З-" with the id, as the
        // preparing INSERT wrote it. With the id 5123 and only a date sent, that is "З-5123".
        const QString number = sent.contains(QStringLiteral("Номер")) ? sent.value(QStringLiteral("Номер")).toString()
                                                                     : QStringLiteral("З-%1").arg(existing);
        // Three sources for the date: the one sent, the stored order's 2026-02-06, or the
        // 2026-03-10 set above for a new order. A stored order with only its organization sent
        // therefore keeps 2026-02-06.
        const QDate date = sent.contains(QStringLiteral("Дата")) ? sent.value(QStringLiteral("Дата")).toDate()
                                                                 : stored ? QDate(2026, 2, 6) : QDate(2026, 3, 10);
        QCOMPARE(saved, number + QLatin1Char('|') + date.toString(Qt::ISODate));
    }

    // A commit command after another client committed or cancelled the
    // order works on the order as it is stored now, also where a logic of
    // the record was left from a form opened and closed before (its row as
    // read then is not the one the command compares).
    void aCommitCommandTakesTheOrderAsStoredNow()
    {
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.func_orders (id, number, order_date, organization, "
                                           "committed) VALUES (76, 'З-0076', DATE '2026-02-05', 1, false)")));
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        const ObjectInfo orders = objectHelper->getObjectByAlias(QStringLiteral("Заказы"));
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(orders, ObjectInfo(), ObjectInfo());
        unit->refresh(true);
        // The table's logic is asked for so that the record can be addressed with its child
        // purpose and object info. The "GET" and "UNLOCK" below then leave behind a logic for this
        // order under the table's own addressing, the state the test needs before its commands.
        BaseBusinessLogic *ordersLogic = businessLogicHelper->createBusinessLogic(
            objectHelper->getObjectInfoOfUserDataUnitObjectInfo(unit->getObjectInfo()),
            objectHelper->getObjectInfoOfUserDataUnitObjectInfo(unit->getParentObjectInfo()));
        QVERIFY(ordersLogic);
        const ObjectInfo record(ordersLogic->getChildPurpose(), 76, 0, QVariantMap());
        auto *logic = qobject_cast<DictItemBusinessLogic *>(BaseBusinessLogic::executeOperation(
            record, ordersLogic->getObjectInfo(), QStringLiteral("GET"), ObjectPropertyList()));
        QVERIFY(logic && logic->isLocked());
        BaseBusinessLogic::executeOperation(record, ordersLogic->getObjectInfo(), QStringLiteral("UNLOCK"),
                                            ObjectPropertyList());
        // Unlocked but still registered: the logic keeps what it read when the form was open, and
        // this outdated reading must not decide the commands that follow.
        QVERIFY(!logic->isLocked());
        const QString committed = QStringLiteral("SELECT committed FROM s_content.func_orders WHERE id = 76");
        // One round: what the other client writes, which command follows it (true for the commit,
        // false for the cancel), and the value of the commit column expected after it.
        struct Step
        {
            const char *otherClient;
            bool commit;
            const char *stored;
        };
        // Traced from the uncommitted order: a new number, then commit gives t. The other client
        // cancels, and a second commit gives t again. A new number, then cancel gives f. The other
        // client commits, and a second cancel gives f again. In the second and fourth rounds a
        // command that trusted its last knowledge would find the order already in the wanted
        // state.
        const Step steps[] = {{"UPDATE s_content.func_orders SET number = 'З-0076а' WHERE id = 76", true, "t"},
                              {"UPDATE s_content.func_orders SET committed = false WHERE id = 76", true, "t"},
                              {"UPDATE s_content.func_orders SET number = 'З-0076б' WHERE id = 76", false, "f"},
                              {"UPDATE s_content.func_orders SET committed = true WHERE id = 76", false, "f"}};
        for (const Step &step : steps) {
            QVERIFY(m_db.runSql(QString::fromUtf8(step.otherClient)));
            // Brings the list unit up to date with the other client's write. The logic left from
            // the form is deliberately not reopened.
            unit->refresh(true);
            const ObjectOperationResult result = step.commit ? BaseBusinessLogic::commitObject(unit, 76)
                                                             : BaseBusinessLogic::cancelCommitObject(unit, 76);
            QVERIFY2(result.result == QLatin1String("SUCCESS"), qPrintable(step.otherClient + QStringLiteral(": ")
                                                                            + result.errorMessage));
            QCOMPARE(one(committed), QString::fromLatin1(step.stored));
        }
        // The command keeps what the other client wrote.
        QCOMPARE(one(QStringLiteral("SELECT number FROM s_content.func_orders WHERE id = 76")),
                 QStringLiteral("З-0076б"));
        businessLogicHelper->deleteBusinessLogic(logic);
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
    }

    // The commit's own save of changed lines: the storekeeper (COMMIT, no
    // EDITCOMMIT) commits order 74 from its form with a line changed. The
    // road writes the order committed and then its line, in one
    // transaction; the lines of a committed order ask EDITCOMMIT, but not
    // of the save that commits it.
    void theCommitSaveWritesItsChangedLines()
    {
        zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.func_orders (id, number, order_date, organization, "
                                           "committed) VALUES (74, 'З-0074', DATE '2026-02-04', 1, false);"
                                           "INSERT INTO s_content.part_order_lines (id, link, serialNumber, goods, "
                                           "quantity, price) VALUES (740, 74, 1, 2, 1, 10)")));
        const ObjectInfo orders = objectHelper->getObjectByAlias(QStringLiteral("Заказы"));
        const ObjectInfo record(QStringLiteral("dict_item"), 74, 0, QVariantMap());
        auto *logic = qobject_cast<DictItemBusinessLogic *>(
            BaseBusinessLogic::executeOperation(record, orders, QStringLiteral("GET"), ObjectPropertyList()));
        QVERIFY(logic && logic->isLocked());
        ObjectItems items;
        items.objectInfo = objectHelper->getObjectByAlias(QStringLiteral("СтрокиЗаказа"));
        ObjectItemSharedPointer row(new ObjectItem());
        row->state = Changed;
        row->id = 740;
        row->linkField = QStringLiteral("Ссылка");
        for (const auto &value : {qMakePair(QStringLiteral("Цена"), QVariant(77)),
                                  qMakePair(QStringLiteral("Количество"), QVariant(3))}) {
            ObjectItem::DataField field;
            field.setValue(value.second);
            field.setValid(true);
            row->setDataField(value.first, field);
        }
        items.append(row);
        // The commit and the changed line travel in one "PUT". The logic holds the lock from the
        // "GET" above, so no version has to be sent along.
        logic->executeOperation(QStringLiteral("PUT"),
                                {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), quint64(74)),
                                 BaseBusinessLogic::privateValue(QStringLiteral("commitOperation"), QStringLiteral("COMMIT")),
                                 BaseBusinessLogic::privateValue(QStringLiteral("objectItems"), items.toMap())});
        QCOMPARE(logic->lastOperationResult.result + logic->lastOperationResult.errorMessage, QStringLiteral("SUCCESS"));
        // Joined into a text, a boolean reads "true", whereas the tests that select the column
        // alone expect "t". The price comes back as 77.00 because the column keeps two decimals.
        QCOMPARE(one(QStringLiteral("SELECT o.committed || ':' || l.quantity || ':' || l.price FROM s_content.func_orders o "
                                    "JOIN s_content.part_order_lines l ON l.link = o.id WHERE l.id = 740")),
                 QStringLiteral("true:3:77.00"));
        // Committed now: a line of it is no longer his to change.
        const QueryExecutor::QueryResult later = queryExecutor->execQuery(
            QStringLiteral("UPDATE СтрокиЗаказа SET Цена = 78 WHERE Код = 740"), QueryExecutor::QueryParams(1, 1), false,
            QueryBindValueList(), QueryBindValueList(), false, false, DBUtils::defaultConnectionName);
        // Two answers are accepted, a query that fails and one that runs without finding a row to
        // change. The price read afterwards is what decides that the line was left alone.
        QVERIFY(!later.result || later.rowsAffected == 0);
        QCOMPARE(one(QStringLiteral("SELECT price FROM s_content.part_order_lines WHERE id = 740")), QStringLiteral("77.00"));
        logic->executeOperation(QStringLiteral("UNLOCK"), ObjectPropertyList());
        businessLogicHelper->deleteBusinessLogic(logic);
    }

    // A save whose database session ends at its first line write (the
    // server ends it: a one-shot trap on the lines' table), the user
    // agreeing to reconnect: nothing of the save is stored, neither the
    // header written before the lines nor any line, no history row, and
    // the save fails with a reason; the logic still has the record's
    // changes to save again, and the next save stores them whole. For each
    // kind of record with lines: an order, a delivery, a supplier's
    // contacts, and a new supplier with contacts.
    void aSaveWhoseSessionEndsStoresNothing_data()
    {
        // Each row names the aliases for the logic and the tables and columns for the checking
        // SQL, plus the cells of a line. The tag matters too: the test treats a tag that begins
        // with "new" as a record still to be created.
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("ownerTable");
        QTest::addColumn<QString>("linesTable");
        QTest::addColumn<QString>("headerField");
        QTest::addColumn<QString>("headerColumn");
        QTest::addColumn<QVariantMap>("lineFields");
        const QVariantMap goodsLine{{QStringLiteral("Номенклатура"), QVariant::fromValue<quint64>(2)},
                                    {QStringLiteral("Количество"), 99}};
        QTest::newRow("order") << "Заказы" << "СтрокиЗаказа" << "func_orders" << "part_order_lines" << "Номер"
                               << "number" << goodsLine;
        QTest::newRow("delivery") << "Поставки" << "СтрокиПоставки" << "dict_deliveries" << "part_delivery_lines"
                                  << "Наименование" << "name" << goodsLine;
        const QVariantMap contactLine{{QStringLiteral("Контакт"), QStringLiteral("Петров")}};
        QTest::newRow("supplier") << "Поставщики" << "КонтактыПоставщика" << "dict_suppliers"
                                  << "part_supplier_contacts" << "Наименование" << "name" << contactLine;
        QTest::newRow("new supplier") << "Поставщики" << "КонтактыПоставщика" << "dict_suppliers"
                                      << "part_supplier_contacts" << "Наименование" << "name" << contactLine;
    }

    void aSaveWhoseSessionEndsStoresNothing()
    {
        QFETCH(QString, owner);
        QFETCH(QString, lines);
        QFETCH(QString, ownerTable);
        QFETCH(QString, linesTable);
        QFETCH(QString, headerField);
        QFETCH(QString, headerColumn);
        QFETCH(QVariantMap, lineFields);
        const bool newRecord = QByteArray(QTest::currentDataTag()).startsWith("new");
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        // The trigger has to go even after a failed check: "supplier" and "new supplier" use the
        // same lines table, and the CREATE TRIGGER of the second would fail if the first one's
        // were still there. The table name is captured by value, because the guard runs while the
        // function is being left.
        const auto restore = qScopeGuard([this, linesTable]() {
            m_db.runSql(QStringLiteral("DROP TRIGGER IF EXISTS zvtest_end_session ON s_content.%1").arg(linesTable));
            zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        });
        // The record, with two lines of its own, written by a plain session.
        quint64 id = 0;
        QString error;
        if (!newRecord) {
            const QString made = QStringLiteral("Сеанс %1").arg(QTest::currentDataTag());
            if (ownerTable == QLatin1String("func_orders"))
                id = one(QStringLiteral("INSERT INTO s_content.func_orders (number, order_date, organization, committed) "
                                        "VALUES ('%1', DATE '2026-03-01', 1, false) RETURNING id")
                             .arg(made))
                         .toULongLong();
            else
                id = one(QStringLiteral("INSERT INTO s_content.%1 (name) VALUES ('%2') RETURNING id")
                             .arg(ownerTable, made))
                         .toULongLong();
            QVERIFY(id != 0);
            // The default text fits the delivery lines; contacts have other columns, and order
            // lines also need a serial number. %1 is the owner's id and may stand twice, as arg()
            // replaces each occurrence; %2 is the table.
            QString line = QStringLiteral("INSERT INTO s_content.%2 (link, goods, quantity) VALUES (%1, 2, 10), "
                                          "(%1, 3, 2)");
            if (linesTable == QLatin1String("part_supplier_contacts"))
                line = QStringLiteral("INSERT INTO s_content.%2 (link, contact) VALUES (%1, 'Первый'), (%1, 'Второй')");
            else if (linesTable == QLatin1String("part_order_lines"))
                line = QStringLiteral("INSERT INTO s_content.%2 (link, serialNumber, goods, quantity) VALUES "
                                      "(%1, 1, 2, 10), (%1, 2, 3, 2)");
            QVERIFY2(m_db.runSql(line.arg(id).arg(linesTable), &error), qPrintable(error));
        }
        const QString ownerSql = QStringLiteral("SELECT string_agg(%1 || '', ',' ORDER BY id) FROM s_content.%2")
                                     .arg(headerColumn, ownerTable);
        // The lines are compared as JSON without their ids, so any other column that changes shows
        // up. The query covers the whole table: a line stored under a wrong owner would be noticed
        // as well.
        const QString linesSql = QStringLiteral("SELECT string_agg((to_jsonb(l) - 'id')::text, ';' ORDER BY id) FROM "
                                                "s_content.%1 l")
                                     .arg(linesTable);
        const QString historySql = QStringLiteral("SELECT count(*) FROM s_content.dict_change_history");
        const QString ownersBefore = one(ownerSql);
        const QString linesBefore = one(linesSql);
        const QString historyBefore = one(historySql);
        // A sequence makes the trap spring once, because nextval() is not undone by a rollback.
        // setval(..., 1, false) lets the next call return 1: that row ends the session and its
        // transaction, but the sequence stays advanced. The repeated save gets 2 or more and
        // passes. A counter kept in a table would be rolled back with the save and would end the
        // session every time.
        QVERIFY2(m_db.runSql(QStringLiteral(
                                 "CREATE SEQUENCE IF NOT EXISTS s_content.zvtest_end_session_seq;"
                                 "SELECT setval('s_content.zvtest_end_session_seq', 1, false);"
                                 "CREATE OR REPLACE FUNCTION s_content.zvtest_end_session() RETURNS trigger "
                                 "LANGUAGE plpgsql AS $$ BEGIN "
                                 "IF nextval('s_content.zvtest_end_session_seq') = 1 THEN "
                                 "PERFORM pg_terminate_backend(pg_backend_pid()); END IF; RETURN NEW; END $$;"
                                 "CREATE TRIGGER zvtest_end_session BEFORE INSERT OR UPDATE ON s_content.%1 "
                                 "FOR EACH ROW EXECUTE FUNCTION s_content.zvtest_end_session();")
                                 .arg(linesTable),
                             &error),
                 qPrintable(error));

        // The save as the form sends it: the header changed, the first line
        // changed, two lines added (the rows made afresh for each save, as
        // the form packs them: a save lets go of the fields it wrote).
        const ObjectInfo owners = objectHelper->getObjectByAlias(owner);
        // The ids of the two stored lines, in the order of their insertion; only the first is
        // used, for the line to be changed. For a new record there are none.
        const QStringList lineIds =
            newRecord ? QStringList()
                      : m_db.query(QStringLiteral("SELECT id FROM s_content.%1 WHERE link = %2 ORDER BY id")
                                       .arg(linesTable)
                                       .arg(id));
        // Builds the property list from nothing at each call. For a stored record the three rows
        // are one changed and two added, and "objectId" is included; for a new one all three are
        // added and no id is sent.
        const auto saveProperties = [&]() {
            ObjectItems items;
            items.objectInfo = objectHelper->getObjectByAlias(lines);
            for (int i = 0; i < 3; ++i) {
                ObjectItemSharedPointer row(new ObjectItem());
                // Only the first row of a stored record is Changed and carries a stored id. The
                // added rows get an empty link field, to be filled with the owner's id by the
                // save; the changed one already has its owner in the table.
                row->state = i == 0 && !newRecord ? Changed : Added;
                row->id = i == 0 && !newRecord ? lineIds.value(0).toULongLong() : 0;
                row->linkField = QStringLiteral("Ссылка");
                if (row->state == Added)
                    row->setDataField(QStringLiteral("Ссылка"), ObjectItem::DataField());
                for (auto it = lineFields.constBegin(); it != lineFields.constEnd(); ++it) {
                    ObjectItem::DataField field;
                    field.setValue(it.value());
                    field.setValid(true);
                    row->setDataField(it.key(), field);
                }
                items.append(row);
            }
            ObjectPropertyList properties{BaseBusinessLogic::privateValue(QStringLiteral("objectItems"), items.toMap())};
            if (!newRecord)
                properties.append(BaseBusinessLogic::privateValue(QStringLiteral("objectId"), id));
            return properties;
        };
        const QString header = QStringLiteral("Сохранение %1").arg(QTest::currentDataTag());
        const ObjectInfo record(QStringLiteral("dict_item"), id, 0,
                                newRecord ? QVariantMap{{QStringLiteral("uuid"),
                                                         QUuid::createUuid().toString(QUuid::WithoutBraces)}}
                                          : QVariantMap());
        DictItemBusinessLogic *opened = nullptr;
        if (!newRecord) {
            opened = qobject_cast<DictItemBusinessLogic *>(
                BaseBusinessLogic::executeOperation(record, owners, QStringLiteral("GET"), ObjectPropertyList()));
            QVERIFY(opened && opened->isLocked());
        }
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(record, owners, ObjectInfo());
        QVERIFY(unit);
        // Loads the stored record, or prepares an empty unit for the new one, before the header is
        // set. Setting it first would lose the change to the refresh.
        unit->refresh(!newRecord);
        unit->setObjectFieldValue(headerField, header, 0, false);
        // The answer given when the program asks whether to reconnect. It is set here because
        // init() does not reset it between tests.
        m_messages->answer = 1;
        BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(
            record, owners, newRecord ? QStringLiteral("POST") : QStringLiteral("PUT"), saveProperties());
        QVERIFY(logic);

        // The session was reopened on the user's word, and nothing of the
        // save stayed.
        QCOMPARE(m_messages->questions.size(), 1);
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("FAIL"));
        QVERIFY2(!m_messages->errors.isEmpty(), "the failed save was not told");
        QCOMPARE(one(ownerSql), ownersBefore);
        QCOMPARE(one(linesSql), linesBefore);
        QCOMPARE(one(historySql), historyBefore);
        // The transaction ended with the old session. If the program still believed in an open
        // one, the next save would join it and never be committed by itself.
        QVERIFY(!dbUtils->isHaveTransaction());

        // The trap spent: the same changes saved again are stored whole.
        m_messages->errors.clear();
        // Sets the same header again before the second save. The lines are packed anew by
        // saveProperties(), so the save has its full content once more, and the record is still
        // named by the same ObjectInfo.
        unit->setObjectFieldValue(headerField, header, 0, false);
        BaseBusinessLogic *again = BaseBusinessLogic::executeOperation(
            record, owners, newRecord ? QStringLiteral("POST") : QStringLiteral("PUT"), saveProperties());
        QVERIFY(again);
        QCOMPARE(again->lastOperationResult.result + again->lastOperationResult.errorMessage,
                 QStringLiteral("SUCCESS"));
        QVERIFY2(one(ownerSql).contains(header), qPrintable(one(ownerSql)));
        // The new supplier's id is not known to the test, so it is looked up by the header just
        // saved. The check before this line has already shown that the header is in the table.
        const quint64 saved =
            newRecord ? one(QStringLiteral("SELECT id FROM s_content.%1 WHERE %2 = '%3'").arg(ownerTable, headerColumn, header))
                            .toULongLong()
                      : id;
        // Every line written: the first changed, two added (a new record's three).
        const QString changedValue = lineFields.contains(QStringLiteral("Количество")) ? QStringLiteral("quantity = 99")
                                                                                       : QStringLiteral("contact = 'Петров'");
        // Counts the owner's lines and, after the colon, those with the saved value. A stored
        // record had two lines: one is changed and two are added, which gives "4:3", the untouched
        // second line being the difference. A new record has its three added lines, "3:3".
        QCOMPARE(one(QStringLiteral("SELECT count(*) || ':' || count(*) FILTER (WHERE %3) FROM s_content.%1 "
                                    "WHERE link = %2")
                         .arg(linesTable)
                         .arg(saved)
                         .arg(changedValue)),
                 newRecord ? QStringLiteral("3:3") : QStringLiteral("4:3"));
        if (opened) {
            opened->executeOperation(QStringLiteral("UNLOCK"), ObjectPropertyList());
            businessLogicHelper->deleteBusinessLogic(opened);
        }
    }

    // A save writes the stored part-table rows of its own record only: a
    // row of another record, changed or deleted in the save (as a form
    // that showed it by mistake sends it), refuses the whole save with its
    // reason; that row keeps its record and value, the saving record's own
    // rows are as they were.
    void aRowOfAnotherRecordIsNeverMoved_data()
    {
        // Three states that refer to a stored row by its id. Each of them would reach the other
        // supplier's contact if the save went by the id alone.
        QTest::addColumn<int>("state");
        QTest::newRow("changed") << int(Changed);
        QTest::newRow("edited") << int(Edited);
        QTest::newRow("deleted") << int(Deleted);
    }

    void aRowOfAnotherRecordIsNeverMoved()
    {
        QFETCH(int, state);
        const quint64 owner = insertSupplier(QStringLiteral("Свой %1").arg(state));
        const quint64 other = insertSupplier(QStringLiteral("Чужой %1").arg(state));
        QVERIFY(owner != 0 && other != 0);
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.part_supplier_contacts (link, contact) VALUES "
                                           "(%1, 'свой'), (%2, 'чужой')")
                                .arg(owner)
                                .arg(other)));
        // The other supplier has exactly one contact, so this single value is its id. The row sent
        // below carries it while the save names the first supplier as the owner.
        const quint64 foreign =
            one(QStringLiteral("SELECT id FROM s_content.part_supplier_contacts WHERE link = %1").arg(other)).toULongLong();
        const ObjectInfo contacts = objectHelper->getObjectByAlias(QStringLiteral("КонтактыПоставщика"));
        ObjectItems items;
        items.objectInfo = contacts;
        ObjectItemSharedPointer row(new ObjectItem());
        row->id = foreign;
        row->state = ObjectItemState(state);
        row->linkField = QStringLiteral("Ссылка");
        row->setDataField(QStringLiteral("Ссылка"), ObjectItem::DataField());
        ObjectItem::DataField contact;
        contact.setValue(QStringLiteral("перенесён"));
        row->setDataField(QStringLiteral("Контакт"), contact);
        items.append(row);
        const ObjectInfo record(QStringLiteral("dict_item"), owner, 0, QVariantMap());
        QVERIFY(openForEditing(owner));
        m_messages->errors.clear();
        BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(
            record, m_suppliers, QStringLiteral("PUT"),
            {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), owner),
             BaseBusinessLogic::privateValue(QStringLiteral("objectItems"), items.toMap())});
        QVERIFY(logic);
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("FAIL"));
        QCOMPARE(logic->lastOperationResult.errorMessage,
                 QStringLiteral("Строки табличной части принадлежат другой записи и не сохранены"));
        const QString rows = QStringLiteral(
            "SELECT string_agg(link || ':' || contact, ',' ORDER BY id) FROM s_content.part_supplier_contacts "
            "WHERE link IN (%1, %2)");
        // Both contacts must be where they were, with their own text: "свой" under the saving
        // supplier and "чужой" under the other. This covers a moved, a renamed and a deleted row
        // in one comparison.
        QCOMPARE(one(rows.arg(owner).arg(other)), QStringLiteral("%1:свой,%2:чужой").arg(owner).arg(other));
        businessLogicHelper->deleteBusinessLogic(logic);
    }

    // Part-table rows in batches: 500 added rows and one row with id 0 in
    // state Changed are inserted by two statements; 251 stored rows are
    // deleted by two statements; all carry the owner's id.
    void partTablesInBatches()
    {
        const quint64 owner = insertSupplier(QStringLiteral("Партия"));
        QVERIFY(owner != 0);
        const ObjectInfo contacts = objectHelper->getObjectByAlias(QStringLiteral("КонтактыПоставщика"));
        QVERIFY(contacts.objectId != 0);
        ObjectDataUnit *contactsUnit = objectDataHelper->getContentDataUnit(contacts, ObjectInfo(), ObjectInfo());
        QVERIFY(contactsUnit);
        contactsUnit->refresh(true);

        // Makes a number of rows in one state, each with an empty link for the save to fill.
        // ids.value(i) gives 0 where the list is shorter, so an empty list produces rows that have
        // no stored id.
        auto makeItems = [&](int added, ObjectItemState state, const QList<quint64> &ids) {
            ObjectItems items;
            items.objectInfo = contacts;
            for (int i = 0; i < added; ++i) {
                ObjectItemSharedPointer row(new ObjectItem());
                row->state = state;
                row->id = ids.value(i);
                row->linkField = QStringLiteral("Ссылка");
                ObjectItem::DataField link;
                row->setDataField(QStringLiteral("Ссылка"), link);
                ObjectItem::DataField contact;
                contact.setValue(QStringLiteral("Контакт %1").arg(i));
                row->setDataField(QStringLiteral("Контакт"), contact);
                items.append(row);
            }
            return items;
        };
        // The set is 500 added rows, then one Changed row with id 0 at index 500, then one deleted
        // row at index 501. The Changed row has nothing stored behind it and must be inserted like
        // the others, which makes 501 contacts out of 502 rows.
        ObjectItems added = makeItems(500, Added, {});
        ObjectItems changedNew = makeItems(1, Changed, {});
        added.append(changedNew.objectItems.first());
        // A row added and removed again before saving is written nowhere.
        added.append(makeItems(1, Deleted, {(quint64(1) << 50) + 7}).objectItems.first());

        QVERIFY(openForEditing(owner));
        // Empties the statement count after the supplier was stored and opened and directly before
        // the save, so that only the statements of this save are found in it.
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.zvtest_statements")));
        const ObjectInfo record(QStringLiteral("dict_item"), owner, 0, QVariantMap());
        // The property is kept in a variable because the save writes the new ids back into it; the
        // test reads them from there afterwards.
        auto itemsProperty = BaseBusinessLogic::privateValue(QStringLiteral("objectItems"), added.toMap());
        BaseBusinessLogic *logic = BaseBusinessLogic::executeOperation(
            record, m_suppliers, QStringLiteral("PUT"),
            {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), owner), itemsProperty});
        QVERIFY(logic);
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("SUCCESS"));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.part_supplier_contacts WHERE link = %1").arg(owner)),
                 QStringLiteral("501"));
        // The trigger fires once per statement, whatever the number of rows, and also for a
        // statement that touches none. Exactly two INSERT entries therefore show the batching, and
        // that no DELETE was sent for the row which had been added and removed again.
        QCOMPARE(m_db.query(QStringLiteral("SELECT operation FROM s_content.zvtest_statements")),
                 (QStringList{QStringLiteral("INSERT"), QStringLiteral("INSERT")}));
        ObjectItems written;
        written.fromMap(itemsProperty->toVariant().toMap());
        QCOMPARE(written.objectItems.size(), 502);
        // The positions tell which row was given an id: index 500 is the Changed row that became
        // an insert, index 501 the removed one that must stay without.
        QVERIFY(written.objectItems.at(500)->newId != 0);
        QCOMPARE(written.objectItems.at(501)->newId, quint64(0));

        // Takes 251 of the 501 stored contacts, so 250 must be left. One more than 250 rows is
        // what takes the delete to a second statement, as the count after it shows.
        QList<quint64> ids;
        for (const QString &id : m_db.query(QStringLiteral(
                 "SELECT id FROM s_content.part_supplier_contacts WHERE link = %1 ORDER BY id LIMIT 251").arg(owner)))
            ids.append(id.toULongLong());
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.zvtest_statements")));
        // Sent directly to the logic, which still holds the lock from openForEditing(): the
        // successful first save did not release it.
        logic->executeOperation(QStringLiteral("PUT"),
                                {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), owner),
                                 BaseBusinessLogic::privateValue(QStringLiteral("objectItems"),
                                                                 makeItems(251, Deleted, ids).toMap())});
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("SUCCESS"));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.part_supplier_contacts WHERE link = %1").arg(owner)),
                 QStringLiteral("250"));
        QCOMPARE(m_db.query(QStringLiteral("SELECT operation FROM s_content.zvtest_statements")),
                 (QStringList{QStringLiteral("DELETE"), QStringLiteral("DELETE")}));
        logic->executeOperation(QStringLiteral("UNLOCK"), ObjectPropertyList());
    }

    // The record lock: "GET" writes the lock row and the timer rewrites it;
    // "DELETE" of a locked record is refused, whoever holds the lock;
    // "UNLOCK" removes the row. A fresh lock of another holder opens the
    // record for viewing after question B; a stale one is taken over.
    void recordLocks()
    {
        const quint64 id = insertSupplier(QStringLiteral("Запертый"));
        QVERIFY(id != 0);
        const QString uuid = one(QStringLiteral("SELECT uuid FROM s_content.dict_suppliers WHERE id = %1").arg(id));
        const QString locks = QStringLiteral("SELECT count(*) FROM s_content.dict_open_documents WHERE "
                                             "table_alias = 'Поставщики' AND record_uuid = '%1'").arg(uuid);
        // Asks whether the lock was renewed within the last 10 seconds. The test first sets the
        // time 30 seconds back, so the answer can become "t" only through the renewal.
        const QString lockTime = QStringLiteral("SELECT access_time > now() - interval '10 seconds' FROM "
                                                "s_content.dict_open_documents WHERE record_uuid = '%1'").arg(uuid);
        const ObjectInfo record(QStringLiteral("dict_item"), id, 0, QVariantMap());
        const ObjectPropertyList withId{BaseBusinessLogic::privateValue(QStringLiteral("objectId"), id)};

        auto *logic = qobject_cast<DictItemBusinessLogic *>(
            BaseBusinessLogic::executeOperation(record, m_suppliers, QStringLiteral("GET"), ObjectPropertyList()));
        QVERIFY(logic);
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("SUCCESS"));
        QVERIFY(logic->isLocked());
        QCOMPARE(one(locks), QStringLiteral("1"));
        // Renewing the lock refreshes the time of its one row.
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_open_documents SET access_time = now() - "
                                           "interval '30 seconds' WHERE record_uuid = '%1'").arg(uuid)));
        // Calls the slot by name instead of waiting for the timer. invokeMethod returns false when
        // there is no such slot, so a renamed one fails here and is not silently skipped. The lock
        // row is counted again afterwards, because the renewal must update it and not add another.
        QVERIFY(QMetaObject::invokeMethod(logic, "updateLockTimerTimeout"));
        QCOMPARE(one(locks), QStringLiteral("1"));
        QCOMPARE(one(lockTime), QStringLiteral("t"));

        // The lock is held by this very logic, and the delete is refused all the same, with the
        // words used for another user's lock.
        BaseBusinessLogic::executeOperation(record, m_suppliers, QStringLiteral("DELETE"), withId);
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("FAIL"));
        QCOMPARE(m_messages->errors.value(0).section(QLatin1Char('|'), 0, 0), QStringLiteral("Ошибка удаления"));
        QVERIFY(m_messages->errors.value(0).contains(QStringLiteral("Запись редактируется другим пользователем")));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                 QStringLiteral("1"));

        BaseBusinessLogic::executeOperation(record, m_suppliers, QStringLiteral("UNLOCK"), ObjectPropertyList());
        QVERIFY(!logic->isLocked());
        QCOMPARE(one(locks), QStringLiteral("0"));

        // Another holder, 10 s ago: viewing only, nothing written.
        const QString otherLock = QStringLiteral(
            "INSERT INTO s_content.dict_open_documents (table_alias, record_uuid, host_name, os_user, app_user, "
            "access_time) VALUES ('Поставщики', '%1', 'другой-узел', 'other', 'other', now() - interval '%2 seconds')");
        // Writes a lock row of another host by plain SQL. An age of 10 seconds counts as held, and
        // the 100 seconds set further down as expired.
        QVERIFY(m_db.runSql(otherLock.arg(uuid).arg(10)));
        m_messages->answer = 1;
        BaseBusinessLogic::executeOperation(record, m_suppliers, QStringLiteral("GET"), ObjectPropertyList());
        QCOMPARE(m_messages->questions,
                 QStringList{QStringLiteral("Открытие записи в режиме редактирования в данный момент невозможно")});
        QVERIFY(!logic->isLocked());
        // Opening for viewing is a success, not a failure. What tells it from a normal opening is
        // the missing lock and the property "readOnly", so a caller has to look at these and not
        // at the result alone.
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("SUCCESS"));
        QVERIFY(BaseBusinessLogic::propertyValue(logic->lastOperationProperties, QStringLiteral("readOnly")).toBool());
        // Still one lock row, the other holder's: viewing neither adds a row nor takes over the
        // existing one.
        QCOMPARE(one(locks), QStringLiteral("1"));

        // The same lock 100 s old has expired: the record is locked anew.
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_open_documents SET access_time = now() - "
                                           "interval '100 seconds' WHERE record_uuid = '%1'").arg(uuid)));
        // Emptied within the test, so that the next check can show that taking over an expired
        // lock asks nothing.
        m_messages->questions.clear();
        BaseBusinessLogic::executeOperation(record, m_suppliers, QStringLiteral("GET"), ObjectPropertyList());
        QVERIFY(m_messages->questions.isEmpty());
        QVERIFY(logic->isLocked());
        // The record had a lock row of the other host, and the row found now names a different
        // one: the stale lock was taken over and belongs to this program.
        QCOMPARE(one(QStringLiteral("SELECT host_name <> 'другой-узел' FROM s_content.dict_open_documents WHERE "
                                    "record_uuid = '%1'").arg(uuid)),
                 QStringLiteral("t"));
        BaseBusinessLogic::executeOperation(record, m_suppliers, QStringLiteral("UNLOCK"), ObjectPropertyList());
        BaseBusinessLogic::executeOperation(record, m_suppliers, QStringLiteral("DELETE"), withId);
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("SUCCESS"));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                 QStringLiteral("0"));
        businessLogicHelper->deleteBusinessLogic(logic);
    }

    // A line stored on its own (the delivery lines, no items buffer) is
    // written only while no other client holds its delivery's edit lock:
    // changed or deleted under another's lock, nothing is written; once
    // the lock is gone the change is stored.
    void aLineIsWrittenOnlyUnderItsRecordsLock()
    {
        zvbizlogictest::setUser(zvbizlogictest::adminId);
        // Removes the other host's lock even if a check fails while it is in place. A lock left on
        // the demo's delivery 1 would refuse later writes to its lines.
        const auto restore = qScopeGuard([this]() {
            m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_open_documents WHERE host_name = 'другой-узел'"));
            zvbizlogictest::setUser(zvbizlogictest::storekeeperId);
        });
        const QString uuid = one(QStringLiteral("SELECT uuid FROM s_content.dict_deliveries WHERE id = 1"));
        // The first line of delivery 1 serves as the sample. Without any line the minimum is empty
        // and becomes 0, which the next check catches.
        const quint64 line =
            one(QStringLiteral("SELECT min(id) FROM s_content.part_delivery_lines WHERE link = 1")).toULongLong();
        QVERIFY(line != 0);
        const QString quantity =
            QStringLiteral("SELECT quantity::int FROM s_content.part_delivery_lines WHERE id = %1").arg(line);
        const QString before = one(quantity);
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_open_documents (table_alias, record_uuid, host_name, os_user, app_user, "
            "access_time) VALUES ('Поставки', '%1', 'другой-узел', 'other', 'other', now())").arg(uuid)));
        const ObjectInfo lines = objectHelper->getObjectByAlias(QStringLiteral("СтрокиПоставки"));
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(lines, ObjectInfo(), ObjectInfo());
        QVERIFY(unit);
        unit->refresh(true);
        FieldInfo changed = unit->getObjectField(QStringLiteral("Количество"));
        // Eleven more than the stored quantity, so the new value surely differs from the old one
        // and a write that slipped through would be seen. The demo's quantity is put back at the
        // end of the test.
        changed.currentValue = before.toInt() + 11;
        changed.setValid(true);
        ObjectOperationResult result = BaseBusinessLogic::updateObject(unit, line, {changed});
        QCOMPARE(result.result, QStringLiteral("FAIL"));
        QVERIFY2(result.errorMessage.contains(QStringLiteral("редактируется другим пользователем")),
                 qPrintable(result.errorMessage));
        QCOMPARE(one(quantity), before);
        result = BaseBusinessLogic::deleteObject(unit, line);
        QCOMPARE(result.result, QStringLiteral("FAIL"));
        QCOMPARE(one(quantity), before);
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_open_documents WHERE host_name = 'другой-узел'")));
        // The same change as the refused one, sent again after the lock row is gone. The lock was
        // thus the only obstacle.
        result = BaseBusinessLogic::updateObject(unit, line, {changed});
        QCOMPARE(result.result + result.errorMessage, QStringLiteral("SUCCESS"));
        QCOMPARE(one(quantity), QString::number(before.toInt() + 11));
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.part_delivery_lines SET quantity = %1 WHERE id = %2")
                                .arg(before)
                                .arg(line)));
        m_messages->errors.clear();
    }

    // The GUI answers "SHOW" in place, and a GUI logic that shows the new
    // record takes the refresh: the record is locked for its form.
    void guiRelay()
    {
        // The lambda answers by writing into the result it receives by reference, so the
        // connection has to be direct: it must run inside the emit, before the sender goes on and
        // reads the result.
        const QMetaObject::Connection refusing = connect(
            businessLogicHelper, &BusinessLogicHelper::executeGuiOperationSignal, this,
            [](ObjectInfo, ObjectInfo, QString operation, ObjectPropertyList, ObjectOperationResult &result) {
                if (operation == QLatin1String("SHOW"))
                    result = ObjectOperationResult(QStringLiteral("FAIL"), QStringLiteral("Форма не открыта"));
            },
            Qt::DirectConnection);
        // "GET" of the dictionary itself makes its table logic ask the GUI to show it. The answer
        // "FAIL" and its text must come back unchanged as the result of the "GET".
        BaseBusinessLogic *table =
            BaseBusinessLogic::executeOperation(m_suppliers, ObjectInfo(QStringLiteral("dict_tables")),
                                                QStringLiteral("GET"), ObjectPropertyList());
        // Disconnected before the checks, since a connection left in place would refuse "SHOW" in
        // the tests that follow as well.
        disconnect(refusing);
        QVERIFY(table);
        QCOMPARE(table->lastOperationResult.result, QStringLiteral("FAIL"));
        QCOMPARE(table->lastOperationResult.errorMessage, QStringLiteral("Форма не открыта"));

        const QMetaObject::Connection showing = connect(
            businessLogicHelper, &BusinessLogicHelper::refreshGuiLogicSignal, this,
            [](ObjectInfo, ObjectPropertyList properties) {
                // The list arrives by value, but the property found in it is reached through a
                // pointer, so the true set here is seen by the sender. In this way a GUI logic
                // says that it shows the record and has taken the refresh.
                if (auto refreshed = findPropertyAs<ObjectQVariantProperty>(properties, QStringLiteral("guiLogicRefreshed")))
                    refreshed->value = true;
            },
            Qt::DirectConnection);
        const ObjectInfo record(QStringLiteral("dict_item"), 0, 0, {{QStringLiteral("uuid"), QStringLiteral("g-1")}});
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(record, m_suppliers, ObjectInfo());
        unit->refresh(false);
        unit->setObjectFieldValue(QStringLiteral("Наименование"), QStringLiteral("Показанный"), 0, false);
        auto *logic = qobject_cast<DictItemBusinessLogic *>(
            BaseBusinessLogic::executeOperation(record, m_suppliers, QStringLiteral("POST"), ObjectPropertyList()));
        disconnect(showing);
        QVERIFY(logic);
        QCOMPARE(logic->lastOperationResult.result, QStringLiteral("SUCCESS"));
        // No "GET" was sent for this record; the lock comes from the "POST" itself, because
        // somebody declared that the record is on display. The query below finds its row among the
        // open documents by the uuid of the stored supplier.
        QVERIFY(logic->isLocked());
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_open_documents d JOIN s_content.dict_suppliers s "
                                    "ON s.uuid = d.record_uuid WHERE s.name = 'Показанный'")),
                 QStringLiteral("1"));
        logic->executeOperation(QStringLiteral("UNLOCK"), ObjectPropertyList());
        businessLogicHelper->deleteBusinessLogic(logic);
    }

    // The same path with the scripts taken from the scripts dictionary
    // instead of the storage files.
    void scriptsFromTheDictionary()
    {
        // The dictionary's script refuses names that begin with "#", the file's script those that
        // begin with "!". The difference in the sign tells which of the two was run. The $zv$
        // quoting lets the script contain both kinds of quotes, and the row stays in the table for
        // the next test.
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_qt_scripts (object_alias, extension, use_script, overloaded, script_text) VALUES "
            "('subscriptions/checkSupplier', 'js', true, false, $zv$function checkSupplier(event, properties) {\n"
            "    var fields = (properties.objectItem || {}).dfmap || {};\n"
            "    var name = fields[\"Наименование\"] ? String(fields[\"Наименование\"].vl) : \"\";\n"
            "    return name.charAt(0) === \"#\" ? [\"Из словаря: отказ\", name, \"MessageTypeInformation\"] : \"SUCCESS\";\n"
            "}$zv$)")));
        // Switching the source is not enough: texts already read from the files are kept, so they
        // are cleared here and again after switching back. Both are undone before the checks.
        businessLogicHelper->setUseScriptsFromFiles(false);
        BaseBusinessLogic::clearScriptTexts();
        quint64 id = 0;
        const ObjectOperationResult refused =
            BaseBusinessLogic::insertObject(suppliersUnit(), id, supplierFields(QStringLiteral("#Решётка")));
        // A name the file's script would refuse. It has to be stored while the dictionary is the
        // source, which shows that the dictionary's script replaces the file's and does not run in
        // addition to it.
        const quint64 accepted = insertSupplier(QStringLiteral("!Восклицание"));
        businessLogicHelper->setUseScriptsFromFiles(true);
        BaseBusinessLogic::clearScriptTexts();
        QCOMPARE(refused.result, QStringLiteral("FAIL"));
        QCOMPARE(refused.errorMessage, QStringLiteral("Из словаря: отказ"));
        QCOMPARE(refused.messageType, 1);
        // The file's rule ("!") is not in force while scripts come from the dictionary.
        QVERIFY(accepted != 0);
    }

    // A script whose read from the dictionary failed (the table out of
    // reach for a moment) is not taken for a script that does not exist:
    // once the dictionary answers again, the next save runs its check.
    void aScriptTheDictionaryCouldNotGiveIsAskedAgain()
    {
        // Inserts the script only if it is not there yet. The test works after
        // scriptsFromTheDictionary(), which leaves its row behind, and also when it is run alone.
        QVERIFY(m_db.runSql(QStringLiteral(
            "INSERT INTO s_content.dict_qt_scripts (object_alias, extension, use_script, overloaded, script_text) "
            "SELECT 'subscriptions/checkSupplier', 'js', true, false, $zv$function checkSupplier(event, properties) {\n"
            "    var fields = (properties.objectItem || {}).dfmap || {};\n"
            "    var name = fields[\"Наименование\"] ? String(fields[\"Наименование\"].vl) : \"\";\n"
            "    return name.charAt(0) === \"#\" ? [\"Из словаря: отказ\", name, \"MessageTypeInformation\"] : \"SUCCESS\";\n"
            "}$zv$ WHERE NOT EXISTS (SELECT 1 FROM s_content.dict_qt_scripts WHERE object_alias = "
            "'subscriptions/checkSupplier')")));
        businessLogicHelper->setUseScriptsFromFiles(false);
        BaseBusinessLogic::clearScriptTexts();
        // Renaming the table makes each read of it fail, which is not the same as a read that
        // finds no script. The kept texts were cleared just before, so the next save has to ask
        // the table.
        QVERIFY(m_db.runSql(QStringLiteral("ALTER TABLE s_content.dict_qt_scripts RENAME TO dict_qt_scripts_away")));
        quint64 id = 0;
        // Its check could not be read: the save is refused.
        const ObjectOperationResult unchecked =
            BaseBusinessLogic::insertObject(suppliersUnit(), id, supplierFields(QStringLiteral("#Недоступный словарь")));
        QVERIFY(m_db.runSql(QStringLiteral("ALTER TABLE s_content.dict_qt_scripts_away RENAME TO dict_qt_scripts")));
        // The script texts are deliberately not cleared between the two saves. If the failed read
        // had been remembered as "there is no such script", this save would go through unchecked
        // and the name with "#" would be stored.
        quint64 again = 0;
        const ObjectOperationResult refused =
            BaseBusinessLogic::insertObject(suppliersUnit(), again, supplierFields(QStringLiteral("#Словарь снова")));
        businessLogicHelper->setUseScriptsFromFiles(true);
        BaseBusinessLogic::clearScriptTexts();
        QCOMPARE(unchecked.result, QStringLiteral("FAIL"));
        QCOMPARE(refused.result, QStringLiteral("FAIL"));
        QCOMPARE(refused.errorMessage, QStringLiteral("Из словаря: отказ"));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers WHERE name = '#Словарь снова'")).toInt(),
                 0);
    }

    // The storekeeper updates only orders of the organization his filter
    // names: an order of another one is refused and stays as it was.
    void rightsOfTheLimitedUser()
    {
        // Two orders that differ in the organization: 72 belongs to organization 1, 71 to
        // organization 2. Both are sent with the organization they already have, so the change of
        // the number is what is allowed for one and refused for the other.
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.func_orders (id, number, order_date, organization, "
                                           "committed) VALUES (71, 'З-0071', DATE '2026-02-01', 2, false), "
                                           "(72, 'З-0072', DATE '2026-02-01', 1, false)")));
        const ObjectInfo orders = objectHelper->getObjectByAlias(QStringLiteral("Заказы"));
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(orders, ObjectInfo(), ObjectInfo());
        unit->refresh(true);
        // The permitted order comes first. Its success shows that the fields and the unit are
        // right, so the refusal of order 71 can only come from the filter.
        for (const quint64 id : {quint64(72), quint64(71)}) {
            QList<FieldInfo> fields = unit->getObjectFieldsWithDefaultValues();
            ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Номер"), QStringLiteral("З-%1-изм").arg(id));
            ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Дата"), QDate(2026, 2, 2));
            ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Организация"), id == 72 ? 1 : 2);
            for (FieldInfo &field : fields)
                field.setValid(true);
            const ObjectOperationResult result = BaseBusinessLogic::updateObject(unit, id, fields);
            QCOMPARE(result.result, id == 72 ? QStringLiteral("SUCCESS") : QStringLiteral("FAIL"));
            QCOMPARE(one(QStringLiteral("SELECT number FROM s_content.func_orders WHERE id = %1").arg(id)),
                     id == 72 ? QStringLiteral("З-72-изм") : QStringLiteral("З-0071"));
        }
    }

    // Events and their notifications land in the platform dictionaries.
    void eventsAndNotifications()
    {
        // The type id 7 is passed directly and must appear in the event's row, while the kind of
        // notification follows from the method called: a warning gets the type "Предупреждение".
        const quint64 eventId = BaseBusinessLogic::addWarningEvent(
            QStringLiteral("Проверка"), QStringLiteral("Остаток ниже нормы"),
            {{QStringLiteral("eventTypeId"), 7}, {QStringLiteral("users"), QVariantList{2, 1}}});
        QVERIFY(eventId != 0);
        QCOMPARE(one(QStringLiteral("SELECT e.name || '|' || e.message || '|' || t.name || '|' || e.event_type "
                                    "FROM s_content.dict_events e JOIN s_content.dict_notification_types t "
                                    "ON t.id = e.notification_type WHERE e.id = %1").arg(eventId)),
                 QStringLiteral("Проверка|Остаток ниже нормы|Предупреждение|7"));
        // The properties are stored whole as compact JSON. The exact text can be compared because
        // a QVariantMap keeps its keys sorted, so "eventTypeId" comes before "users" whatever the
        // order in the call.
        QCOMPARE(one(QStringLiteral("SELECT attributes FROM s_content.dict_events WHERE id = %1").arg(eventId)),
                 QStringLiteral("{\"eventTypeId\":7,\"users\":[2,1]}"));

        const QList<quint64> ids = BaseBusinessLogic::addEventNotifications(
            QStringLiteral("Проверка"), eventId, {{QStringLiteral("users"), QVariantList{2, 1}}});
        QCOMPARE(ids.size(), 2);
        // One unread notification per user, written in the order of the list, 2 before 1, which
        // the order by id makes visible.
        QCOMPARE(m_db.query(QStringLiteral("SELECT n.recipient || '|' || n.is_read || '|' || t.name "
                                           "FROM s_content.dict_notifications n JOIN s_content.dict_notification_types t "
                                           "ON t.id = n.notification_type WHERE n.event = %1 ORDER BY n.id").arg(eventId)),
                 (QStringList{QStringLiteral("2|false|Предупреждение"), QStringLiteral("1|false|Предупреждение")}));
        // Without "users" there is nobody to notify: the list of ids is empty, and no notification
        // is made for a default recipient.
        QVERIFY(BaseBusinessLogic::addEventNotifications(QStringLiteral("Никому"), eventId, QVariantMap()).isEmpty());

        // A script names the event by its 64-bit id: one past 2^31 is that
        // event's, not another's.
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_events (id, name, message) VALUES "
                                           "(3000000001, 'Далёкое', 'За пределом int')")));
        const QString script = QStringLiteral(
            "function run(id) {\n"
            "    var helper = scriptHelper.getModule(\"businessLogicHelper\");\n"
            "    return helper.addEventNotifications(\"Далёкое\", id, {users: [2]}) ? \"sent\" : \"none\";\n"
            "}\n");
        // A script's number is a double, which holds whole numbers exactly up to 2^53, so
        // 3000000001 arrives undamaged. It is beyond 2147483647, the highest 32-bit integer, and
        // would be lost on a way through an int.
        QCOMPARE(scriptHelper
                     ->executeScriptByName(script, QStringLiteral("run"), QVariantMap(), QVariantMap(),
                                           {QVariant(3000000001.0)}, QVariantMap(), QList<QScriptValue>())
                     .toString(),
                 QStringLiteral("sent"));
        QCOMPARE(m_db.query(QStringLiteral("SELECT recipient FROM s_content.dict_notifications WHERE event = 3000000001")),
                 QStringList{QStringLiteral("2")});
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_notifications WHERE event = 3000000001; "
                                           "DELETE FROM s_content.dict_events WHERE id = 3000000001")));

        // Look-ups by uuid are bound values; an unknown type or source is 0
        // and the event is written all the same.
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_event_types (uuid, name) VALUES "
                                           "('e0000000-0000-4000-8000-000000000001', 'Склад')")));
        // The type is a known uuid and resolves to "Склад". The source is a text with quotes in it
        // that equals no stored uuid, so it resolves to nothing and reads as 0, without keeping
        // the event from being written.
        const quint64 typed = BaseBusinessLogic::addMessageEvent(
            QStringLiteral("Типизированное"), QString(),
            {{QStringLiteral("eventType"), QStringLiteral("e0000000-0000-4000-8000-000000000001")},
             {QStringLiteral("source"), QStringLiteral("' OR ''='")}});
        QVERIFY(typed != 0);
        QCOMPARE(one(QStringLiteral("SELECT t.name || '|' || COALESCE(e.source, 0) FROM s_content.dict_events e JOIN "
                                    "s_content.dict_event_types t ON t.id = e.event_type WHERE e.id = %1").arg(typed)),
                 QStringLiteral("Склад|0"));
        // Takes the type of error events away, to show that the event is written without it. The
        // row is not put back, so a test placed after this one must not count on that type.
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_notification_types WHERE name = 'Ошибка'")));
        const quint64 error = BaseBusinessLogic::addErrorEvent(QStringLiteral("Без типа"), QString(), QVariantMap());
        QVERIFY(error != 0);
        QCOMPARE(one(QStringLiteral("SELECT COALESCE(notification_type, 0) FROM s_content.dict_events WHERE id = %1").arg(error)),
                 QStringLiteral("0"));
    }

    // The record slots of the module: a first argument that is no data unit
    // gives 0, the default item is item 0; the roles of the storekeeper.
    void scriptModuleSlots()
    {
        // The purpose "zvtestSlots" gives the test a unit of its own, with one row set up by hand.
        // The script then calls insertObject(unit) without naming an item, and item 0 must be the
        // one that is stored.
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(m_suppliers, ObjectInfo(),
                                                                    ObjectInfo(QStringLiteral("zvtestSlots")));
        unit->refresh(false);
        unit->setDataItemsCount(1, true);
        unit->setObjectFieldValue(QStringLiteral("Наименование"), QStringLiteral("Из скрипта"), 0, false);
        const QString script = QStringLiteral(
            "function run() {\n"
            "    var helper = scriptHelper.getModule(\"businessLogicHelper\");\n"
            "    return [helper.insertObject({}), helper.insertObject(unit) > 0 ? \"id\" : \"none\",\n"
            "            helper.getCurrentUserRoles()].join(\",\");\n"
            "}\n");
        // The three answers in one text: 0 for the empty object that is no data unit, "id" for the
        // record that was inserted, and the storekeeper's single role 2.
        QCOMPARE(scriptHelper
                     ->executeScriptByName(script, QStringLiteral("run"),
                                           {{QStringLiteral("unit"), QVariant::fromValue<QObject *>(unit)}},
                                           QVariantMap(), QVariantList(), QVariantMap(), QList<QScriptValue>())
                     .toString(),
                 QStringLiteral("0,id,2"));
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers WHERE name = 'Из скрипта'")),
                 QStringLiteral("1"));
    }

    // A script deletes a record: "DELETE" sent to the dictionary itself does
    // nothing (a table logic answers "GET" and "POST" only), sent as a child
    // operation it reaches the record. saveObject gives a new record's whole
    // 64-bit id back.
    void scriptModule()
    {
        const quint64 id = insertSupplier(QStringLiteral("Удаляемый скриптом"));
        QVERIFY(id != 0);
        const QString script = QStringLiteral(
            "function run(id, child) {\n"
            "    var helper = scriptHelper.getModule(\"businessLogicHelper\");\n"
            "    if (child)\n"
            "        helper.executeChildOperation(\"Поставщики\", \"dict_table\", \"dict_tables\", {objectId: id}, \"DELETE\");\n"
            "    else\n"
            "        helper.executeOperation(\"Поставщики\", \"dict_table\", \"dict_tables\", {objectId: id}, \"DELETE\");\n"
            "    return \"done\";\n"
            "}\n");
        // The order matters: the call that does nothing must come first, while the record still
        // exists, so that its count of 1 means something. The second call, sent as a child
        // operation, then deletes the same record.
        for (const bool child : {false, true}) {
            QCOMPARE(scriptHelper->executeScriptByName(script, QStringLiteral("run"), QVariantMap(), QVariantMap(),
                                                       {double(id), child}, QVariantMap(), QList<QScriptValue>()),
                     QVariant(QStringLiteral("done")));
            // The script returns "done" in both cases, so only the table tells whether the delete
            // took place.
            QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_suppliers WHERE id = %1").arg(id)),
                     child ? QStringLiteral("0") : QStringLiteral("1"));
        }

        // The next id of the sequence is then 4294967301, which is 2^32 + 5. Passed through 32
        // bits anywhere on its way to the script it would come back as 5. The suppliers stored
        // after this get ids of that size too.
        QVERIFY(m_db.runSql(QStringLiteral("SELECT setval('s_content.dict_suppliers_id_seq', 4294967300)")));
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(m_suppliers, ObjectInfo(),
                                                                    ObjectInfo(QStringLiteral("zvtestScript")));
        unit->refresh(false);
        unit->setDataItemsCount(1, true);
        unit->setObjectFieldValue(QStringLiteral("Наименование"), QStringLiteral("Большой номер"), 0, false);
        const QString saveScript = QStringLiteral(
            "function run() {\n"
            "    return scriptHelper.getModule(\"businessLogicHelper\").saveObject(unit, 0);\n"
            "}\n");
        const QVariant newId = scriptHelper->executeScriptByName(
            saveScript, QStringLiteral("run"), {{QStringLiteral("unit"), QVariant::fromValue<QObject *>(unit)}},
            QVariantMap(), QVariantList(), QVariantMap(), QList<QScriptValue>());
        // Compared in full as a 64-bit number, and the record is then looked up under the same id,
        // so the value handed to the script is the one in the table.
        QCOMPARE(newId.toULongLong(), Q_UINT64_C(4294967301));
        QCOMPARE(one(QStringLiteral("SELECT name FROM s_content.dict_suppliers WHERE id = 4294967301")),
                 QStringLiteral("Большой номер"));
    }
};

// Supplies main() with a QCoreApplication, which is enough for signals, timers and scripts without
// a display. The class is declared in a .cpp file, so the moc output has to be included after it
// for its slots to be found.
QTEST_GUILESS_MAIN(DbRecordPathTest)
#include "tst_db_recordpath.moc"
