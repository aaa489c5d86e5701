// The object data helper on the demo database: the registry of object data
// units, and records inserted, updated and deleted through the data units'
// templates with bound values, with the two error signals.
#include "tst_objectdatafixture.h"

#include "dbsession.h"
#include "queryexecutor.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

using objectdatatest::dictionary;
using ObjectInfo = ObjectHelper::ObjectInfo;

namespace {

// The accessible fields of the organisations with the given values.
QList<FieldInfo> organisationFields(const QString &name, const QVariant &inn)
{
    // The lookup counts as one use of the shared unit, so it is paired with the release below. The
    // unit serves here as the source of the field definitions; no record is read, and the values
    // come from the arguments.
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(dictionary(QStringLiteral("Организации")),
                                                                ObjectInfo(), ObjectInfo());
    QList<FieldInfo> fields;
    // The loop variable is a copy, so setting currentValue leaves the shared unit's own fields
    // alone. The result follows the unit's field order, not the order of the arguments;
    // rowsWithDifferentColumnsKeepTheirValues relies on the name coming first when it cuts the
    // list with mid(0, 1).
    for (FieldInfo field : unit->getObjectFields(false)) {
        if (field.fieldMetaAlias == QStringLiteral("Наименование"))
            field.currentValue = name;
        else if (field.fieldMetaAlias == QStringLiteral("ИНН"))
            field.currentValue = inn;
        else
            continue;
        fields.append(field);
    }
    // The last argument makes this a release of one use: the unit is destroyed when nobody else
    // holds it, and a test that holds the same unit keeps it. The first flag leaves the data unit
    // definition in place, which the inserts and updates that follow need.
    objectDataHelper->deleteObjectDataUnit(unit, false, true);
    return fields;
}

// The goods fields with the given values by alias (the others left out).
QList<FieldInfo> goodsFields(const QVariantMap &values)
{
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(dictionary(QStringLiteral("Номенклатура")),
                                                                ObjectInfo(), ObjectInfo());
    QList<FieldInfo> fields;
    for (FieldInfo field : unit->getObjectFields(false)) {
        // The test is for the key, not for a value. A key with an empty QVariant stays in the list
        // and is written as no value, while a missing key keeps its column out of the statement.
        // So {"Цена", QVariant()} empties the price, and leaving "Цена" out does not touch it.
        if (!values.contains(field.fieldMetaAlias))
            continue;
        field.currentValue = values.value(field.fieldMetaAlias);
        fields.append(field);
    }
    objectDataHelper->deleteObjectDataUnit(unit, false, true);
    return fields;
}

} // namespace

// The slots run in the order of their declaration against one database and one global helper, so
// what a slot leaves behind is seen by the later ones. Several tests count on exactly three goods,
// therefore the tests that add goods also delete them. A failed check returns from its slot at
// once and skips the clean-up at its end, so in a failed run the first failure is the one to read.
class DbObjectDataHelperTest : public QObject
{
    Q_OBJECT

private:
    // Runs plain SQL beside the helper, so stored rows are checked by a way that does not use the
    // code under test.
    zvtest::TestDatabase m_db;
    // The data purpose of the organisations dictionary, the key the insert, update and delete
    // calls take. It is empty until initTestCase has opened the database and looked it up.
    QString m_organisations;

    // Gives "name|inn" of one organisation, for example "Третья|" when the tax number is NULL. The
    // COALESCE is needed because in SQL a NULL operand would make the whole concatenation NULL. An
    // empty result means that there is no such row, which the delete checks use.
    QString organisationRow(quint64 id)
    {
        const QStringList rows = m_db.query(
            QStringLiteral("SELECT name || '|' || COALESCE(inn, '') FROM s_content.dict_organizations WHERE id = %1")
                .arg(id));
        return rows.isEmpty() ? QString() : rows.first();
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        // QVERIFY2 evaluates its message after the condition, so the error text is already filled
        // in by the failed open when it is printed.
        QVERIFY2(objectdatatest::openObjectDataDatabase(m_db, &error), qPrintable(error));
        // Can be asked only now: the purpose is found through the metadata of the database opened
        // above. An empty purpose would make the later writes fail for a reason of their own, so
        // it stops the run here.
        m_organisations = objectdatatest::dataPurposeOf(QStringLiteral("Организации"));
        QVERIFY(!m_organisations.isEmpty());
    }

    void cleanupTestCase()
    {
        // Qt Test calls this slot also after initTestCase has failed or skipped, when the database
        // helper may not have been made yet.
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // Follows the use count of one unit through lookups and releases, then checks the two ways to
    // destroy units whatever their count. The object, its parent, the third argument and the kind
    // (content or metadata) together decide which unit a lookup gives.
    void unitsAreSharedByTripleAndKindAndCounted()
    {
        const ObjectInfo goods = dictionary(QStringLiteral("Номенклатура"));
        ObjectDataUnit *first = objectDataHelper->getContentDataUnit(goods, ObjectInfo(), ObjectInfo());
        QVERIFY(first);
        // The second lookup must give the same pointer and raise the count from 1 to 2; the two
        // releases below undo exactly these two lookups.
        QCOMPARE(objectDataHelper->getContentDataUnit(goods, ObjectInfo(), ObjectInfo()), first);
        QCOMPARE(first->usageCount, 2);

        // The same three arguments as for the content unit: the two differ by kind alone, so this
        // shows that the kind is part of the key.
        ObjectDataUnit *meta = objectDataHelper->getMetaDataUnit(goods, ObjectInfo(), ObjectInfo());
        QVERIFY(meta && meta != first && meta->metaDataUnit);
        // A third argument of its own gives a separate unit for the same table. Other tests use
        // this to get a unit they can destroy or change without touching the shared one.
        ObjectDataUnit *own = objectDataHelper->getContentDataUnit(goods, ObjectInfo(), ObjectInfo(QStringLiteral("forTest")));
        QVERIFY(own && own != first);

        // QPointer turns null when its object is deleted, so it can be asked after the release,
        // where the raw pointer must not be used. The first release takes the count from 2 to 1
        // and the unit lives; the second takes it to 0 and the unit goes.
        QPointer<ObjectDataUnit> guard(first);
        objectDataHelper->deleteObjectDataUnit(first, false, true);
        QVERIFY(guard);
        objectDataHelper->deleteObjectDataUnit(first, false, true);
        QVERIFY(!guard);
        // A released unit is not in the registry any more: a new lookup makes
        // a fresh one.
        ObjectDataUnit *again = objectDataHelper->getContentDataUnit(goods, ObjectInfo(), ObjectInfo());
        QCOMPARE(again->usageCount, 1);

        // A release without onlyWhenUnused destroys the unit for every holder.
        objectDataHelper->getContentDataUnit(goods, ObjectInfo(), ObjectInfo());
        // The count is 2 at this point, from the lookup into again and the one whose result was
        // dropped. With the last argument false the count is not considered, and any pointer still
        // held elsewhere is dangling after this call.
        QPointer<ObjectDataUnit> shared(again);
        objectDataHelper->deleteObjectDataUnit(again, false, false);
        QVERIFY(!shared);

        // Wiping the object's units takes the metadata unit and the private one too.
        QPointer<ObjectDataUnit> metaGuard(meta);
        QPointer<ObjectDataUnit> ownGuard(own);
        // These two units were looked up and not released one by one; this call is what ends them,
        // though each still has a user counted.
        objectDataHelper->deleteObjectDataUnitsOfObject(goods, false);
        QVERIFY(!metaGuard);
        QVERIFY(!ownGuard);
    }

    // Units their owners delete directly leave null entries in the registry;
    // the next lookup drops them instead of letting the registry grow with
    // every unit ever made, and the live units are still found.
    void deletedUnitsArePurgedFromTheRegistry()
    {
        const ObjectInfo goods = dictionary(QStringLiteral("Номенклатура"));
        const ObjectInfo stores = dictionary(QStringLiteral("Склады"));
        // A unit of another table is taken first, so that the size measured below already includes
        // its entry and the comparison at the end has a live unit to find.
        ObjectDataUnit *kept = objectDataHelper->getContentDataUnit(stores, ObjectInfo(), ObjectInfo());
        QVERIFY(kept);
        const int before = objectDataHelper->objectDataUnits.size();
        for (int i = 0; i < 5; ++i) {
            // The numbered third argument makes five different units, purge0 to purge4. With one
            // and the same name the loop would not show growth as clearly, since the key would
            // repeat.
            ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
                goods, ObjectInfo(), ObjectInfo(QStringLiteral("purge%1").arg(i)));
            QVERIFY(unit);
            delete unit;
        }
        // This lookup does two things: it must still find the live unit, and it clears the null
        // entry left by the last deleted one. Without the clearing the registry would stand above
        // the size measured before the loop.
        QCOMPARE(objectDataHelper->getContentDataUnit(stores, ObjectInfo(), ObjectInfo()), kept);
        QCOMPARE(objectDataHelper->objectDataUnits.size(), before);
        for (const QPointer<ObjectDataUnit> &entry : qAsConst(objectDataHelper->objectDataUnits))
            QVERIFY(!entry.isNull());
        // The unit was looked up twice here, so a release that respects the count would leave it
        // alive; the false ends it at once.
        objectDataHelper->deleteObjectDataUnit(kept, false, false);
    }

    void lookupsWithoutTableOrObject_data()
    {
        // The two expected columns show that the kinds have different needs: a bare id or a
        // purpose without a table is enough for a metadata unit but not for a content unit, and an
        // empty object gives neither. 1002 is the table the link defaults below name by id.
        QTest::addColumn<QString>("purpose");
        QTest::addColumn<quint64>("id");
        QTest::addColumn<bool>("content");
        QTest::addColumn<bool>("meta");
        QTest::newRow("no object") << QString() << quint64(0) << false << false;
        QTest::newRow("id without purpose") << QString() << quint64(5) << false << true;
        QTest::newRow("purpose without table") << QStringLiteral("options") << quint64(0) << false << true;
        QTest::newRow("dictionary") << QStringLiteral("dict_table") << quint64(1002) << true << true;
    }

    void lookupsWithoutTableOrObject()
    {
        QFETCH(QString, purpose);
        QFETCH(quint64, id);
        const ObjectInfo object(purpose, id);
        QFETCH(bool, content);
        QFETCH(bool, meta);
        // The pointers are only compared with null and the uses are not given back, so units found
        // here stay in the registry with a raised count. A later test must not expect a count of 1
        // for the same keys.
        QCOMPARE(objectDataHelper->getContentDataUnit(object, ObjectInfo(), ObjectInfo()) != nullptr, content);
        QCOMPARE(objectDataHelper->getMetaDataUnit(object, ObjectInfo(), ObjectInfo()) != nullptr, meta);
    }

    // A virtual part's rows are those of its link table: the look-up by
    // meta alias gives that table's unit when asked to, the part's own
    // otherwise.
    void metaAliasLookUpFollowsTheLinkTable()
    {
        // A table's own alias finds it whatever its kind.
        const QString alias = QStringLiteral("ПоставкиНоменклатуры");
        // One alias, two objects: with true the answer is the link table (part_table 1092), with
        // false the virtual part itself (virtual_part_table 1093). The checks below compare
        // purpose and id, because two non-null pointers alone would not tell which was found.
        ObjectDataUnit *linked = objectDataHelper->getContentDataUnitOnMetaAlias(alias, true);
        ObjectDataUnit *own = objectDataHelper->getContentDataUnitOnMetaAlias(alias, false);
        QVERIFY(linked && own);
        QCOMPARE(linked->getObjectInfo().objectPurpose, QStringLiteral("part_table"));
        QCOMPARE(linked->getObjectInfo().objectId, quint64(1092));
        QCOMPARE(own->getObjectInfo().objectPurpose, QStringLiteral("virtual_part_table"));
        QCOMPARE(own->getObjectInfo().objectId, quint64(1093));
        // An unknown alias gives a null pointer, not an empty unit, so callers have to check the
        // result before use.
        QVERIFY(!objectDataHelper->getContentDataUnitOnMetaAlias(QStringLiteral("Справочники.НетТакого"), true));
        objectDataHelper->deleteObjectDataUnit(linked, false, true);
        objectDataHelper->deleteObjectDataUnit(own, false, true);
    }

    // A unit given back with its data unit takes the definition out of the
    // registry too; one given back without it leaves the definition.
    void releasingAUnitMayTakeItsDefinition()
    {
        const ObjectInfo stores = dictionary(QStringLiteral("Склады"));
        // The private third argument keeps this test's definition apart from that of the shared
        // unit of the same table. The test removes the definition below, and other holders of the
        // table must not lose theirs.
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(stores, ObjectInfo(), ObjectInfo(QStringLiteral("forRelease")));
        QVERIFY(unit);
        // The refresh comes before the purpose is read and the definition looked for; the later
        // lookups in this test keep the same order.
        unit->refresh(false);
        const QString purpose = unit->getDataPurpose();
        QVERIFY(dataHelper->getDataUnit(purpose));
        objectDataHelper->deleteObjectDataUnit(unit, false, true);
        QVERIFY(dataHelper->getDataUnit(purpose));
        unit = objectDataHelper->getContentDataUnit(stores, ObjectInfo(), ObjectInfo(QStringLiteral("forRelease")));
        unit->refresh(false);
        // The same purpose as before the release shows that the new unit uses the definition that
        // was left in place, not another one under a new name.
        QCOMPARE(unit->getDataPurpose(), purpose);
        QPointer<ObjectDataUnit> guard(unit);
        // With the first flag true the definition goes with the unit. Both are checked: the guard
        // for the unit, the data helper for the definition under its purpose.
        objectDataHelper->deleteObjectDataUnit(unit, true, true);
        QVERIFY(!guard);
        QVERIFY(!dataHelper->getDataUnit(purpose));
        // Made again by the next unit that needs it.
        unit = objectDataHelper->getContentDataUnit(stores, ObjectInfo(), ObjectInfo(QStringLiteral("forRelease")));
        unit->refresh(false);
        QVERIFY(dataHelper->getDataUnit(unit->getDataPurpose()));
        objectDataHelper->deleteObjectDataUnit(unit, false, true);
    }

    // The default of a link field names the record by its id or its uuid;
    // either way it becomes the record's id and view.
    void linkDefaultsBecomeTheRecord_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("byPurpose");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("view");
        // Data functions run after initTestCase, so the database may be read here. The uuid is
        // taken from the row itself, because it is not fixed by the test.
        const QString uuid = m_db.query(QStringLiteral("SELECT uuid FROM s_content.dict_organizations WHERE id = 2")).value(0);
        QTest::newRow("id, table by id") << QStringLiteral("2") << false << QStringLiteral("2")
                                         << QStringLiteral("АО «Василёк»");
        QTest::newRow("uuid, table by id") << uuid << false << QStringLiteral("2") << QStringLiteral("АО «Василёк»");
        QTest::newRow("id, table by purpose") << QStringLiteral("1") << true << QStringLiteral("1")
                                              << QStringLiteral("ООО «Ромашка»");
        // A value that names no record stays as it was and gets an empty view. The quotes and the
        // OR would match some record if the text became part of the statement, and the expected
        // view would then not be empty.
        QTest::newRow("no such record") << QStringLiteral("x' OR 'a'='a") << false << QStringLiteral("x' OR 'a'='a")
                                        << QString();
    }

    void linkDefaultsBecomeTheRecord()
    {
        QFETCH(QString, value);
        QFETCH(bool, byPurpose);
        QFETCH(QString, id);
        QFETCH(QString, view);
        // A field as it comes from the metadata: the default stands in currentValue as text, and
        // the conversion replaces it with the record's id and fills currentView. The link's table
        // is given either as a data purpose under "ltp" or as an object id under "ltid"; each data
        // row sets one of them.
        FieldInfo field(QStringLiteral("organization"), value);
        field.fieldType = FieldType(QStringLiteral("link"));
        if (byPurpose)
            field.properties.insert(QStringLiteral("ltp"), m_organisations);
        else
            field.properties.insert(QStringLiteral("ltid"), quint64(1002));
        const FieldInfo converted = objectDataHelper->convertFieldInfoDefaultValueFromDB(field);
        // Compared as text, since the converted id and an unconverted default may have different
        // variant types.
        QCOMPARE(converted.currentValue.toString(), id);
        QCOMPARE(converted.currentView, view);
    }

    void fileDefinedObjectGetsItsMetaUnit()
    {
        // The object has no id, just a purpose and the property "fmd". The content lookup
        // nevertheless gives a unit marked as a metadata unit, and its data purpose is the plain
        // object purpose "log", not a name built from a table.
        const ObjectInfo log(QStringLiteral("log"), 0, 0, QVariantMap{{QStringLiteral("fmd"), true}});
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(log, ObjectInfo(), ObjectInfo());
        QVERIFY(unit);
        QVERIFY(unit->metaDataUnit);
        QCOMPARE(unit->getDataPurpose(), QStringLiteral("log"));
    }

    void recordRoundTripKeepsQuotesAndSemicolons()
    {
        // The text holds a quote that would end a literal, semicolons that would split a statement
        // and a comment mark that would hide its end. It has to come back letter for letter, and
        // the count of goods further down shows that none of it ran.
        const QString name = QStringLiteral("O'Brien; DROP TABLE s_content.dict_goods; --");
        quint64 id = 0;
        QCOMPARE(objectDataHelper->insertObject(m_organisations, id, organisationFields(name, QStringLiteral("7709'1")),
                                                false)
                     .result,
                 QStringLiteral("SUCCESS"));
        // The demo data has organisations 1 and 2, so a new row must have a higher id. The call
        // fills the id through its reference argument.
        QVERIFY(id > 2);
        QCOMPARE(organisationRow(id), name + QStringLiteral("|7709'1"));

        const QString changed = QStringLiteral("Новое \"имя\"; 'x'");
        QCOMPARE(objectDataHelper->updateObject(m_organisations, id, organisationFields(changed, QStringLiteral("1")),
                                                false)
                     .result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(organisationRow(id), changed + QStringLiteral("|1"));
        // The three demo goods are still there after both the insert and the update with
        // separators in their texts.
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_goods")), QStringList{"3"});

        QCOMPARE(objectDataHelper->deleteObject(m_organisations, id, false).result, QStringLiteral("SUCCESS"));
        QCOMPARE(organisationRow(id), QString());
    }

    // Without the security helper (a project that runs without security) a
    // user's digest and salt read through the data unit are nothing too, and
    // the record written back with them empty keeps them as stored; a new
    // password written clears the old salt beside it. Before, a form's save
    // of a user there wiped his password.
    void aUserWrittenBackKeepsHisPassword()
    {
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_users (id, name, login, password_hash, salt) "
                                           "VALUES (6900, 'Без охраны', 'unguarded', 'stored-digest-6900', "
                                           "'stored-salt-6900')")));
        // The guard deletes the row however the slot ends. A failed check returns early, and a
        // user left with id 6900 would make the insert above fail on the next run against the same
        // database.
        const auto forget = qScopeGuard([this] { m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_users WHERE id = 6900")); });
        const QString users = objectdatatest::dataPurposeOf(QStringLiteral("Пользователи"));
        QVERIFY(!users.isEmpty());
        ObjectDataUnit *unit =
            objectDataHelper->getContentDataUnit(dictionary(QStringLiteral("Пользователи")), ObjectInfo(), ObjectInfo());
        QVERIFY(unit);
        const auto release = qScopeGuard([unit] { objectDataHelper->deleteObjectDataUnit(unit, false, true); });
        // Reads the one user by a condition in meta aliases. The check of the count matters: with
        // no row loaded the password would read as empty too, and the next check would pass for
        // the wrong reason.
        unit->refresh({QStringLiteral("Пользователи.Код = 6900")}, QStringList(), QStringList(), QStringList(), true);
        QCOMPARE(unit->getDataItemsCount(), 1);
        QCOMPARE(unit->getObjectFieldValue(QStringLiteral("Пароль"), 0).toString(), QString());
        // The full field list with the values as read, password and salt empty among them. This is
        // what a form sends back when the user edits the name alone, and it is reused for the
        // second update below.
        QList<FieldInfo> fields = unit->getObjectFieldsWithValues(0);
        for (FieldInfo &field : fields)
            if (field.fieldMetaAlias == QStringLiteral("Наименование"))
                field.currentValue = QStringLiteral("Без охраны 2");
        // The list holds an empty password and an empty salt, yet the row read afterwards must
        // still have both stored values; the name alone changes.
        QCOMPARE(objectDataHelper->updateObject(users, 6900, fields, false).result, QStringLiteral("SUCCESS"));
        const QString row = QStringLiteral("SELECT name || '|' || coalesce(password_hash, '') || '|' || "
                                           "coalesce(salt, '') FROM s_content.dict_users WHERE id = 6900");
        QCOMPARE(m_db.query(row), QStringList{QStringLiteral("Без охраны 2|stored-digest-6900|stored-salt-6900")});
        // The same list again, now with a password set and the salt still empty. This time the
        // empty salt has to be written, because the old salt does not belong to the new digest:
        // the expected row ends in "new-digest-6900|".
        for (FieldInfo &field : fields)
            if (field.fieldMetaAlias == QStringLiteral("Пароль"))
                field.currentValue = QStringLiteral("new-digest-6900");
        QCOMPARE(objectDataHelper->updateObject(users, 6900, fields, false).result, QStringLiteral("SUCCESS"));
        QCOMPARE(m_db.query(row), QStringList{QStringLiteral("Без охраны 2|new-digest-6900|")});
    }

    // A chosen uuid is written whether the field names its column by the
    // meta alias or by the column name alone (a record operation's "uuid"
    // without a meta alias); the rows of a multi-row insert take it by the
    // column name too, one row (a VALUES row) or several (one array a
    // column).
    void chosenUuidIsWritten_data()
    {
        // The uuids here lack their last two digits; the test adds the row number. A rows value of
        // 0 takes the single insert with a uuid, 1 and 3 take the multi-row insert with that many
        // rows.
        QTest::addColumn<QString>("metaAlias");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<int>("rows");
        QTest::newRow("meta alias") << "УУИД" << "0b9a4c7e-7a0e-4d55-9c55-0000000000" << 0;
        QTest::newRow("column name as alias") << "uuid" << "0b9a4c7e-7a0e-4d55-9c55-0000000001" << 0;
        QTest::newRow("no meta alias") << "" << "0b9a4c7e-7a0e-4d55-9c55-0000000002" << 0;
        QTest::newRow("a row, column name as alias") << "uuid" << "0b9a4c7e-7a0e-4d55-9c55-0000000003" << 1;
        QTest::newRow("a row, no meta alias") << "" << "0b9a4c7e-7a0e-4d55-9c55-0000000004" << 1;
        QTest::newRow("rows, no meta alias") << "" << "0b9a4c7e-7a0e-4d55-9c55-0000000005" << 3;
    }

    void chosenUuidIsWritten()
    {
        QFETCH(QString, metaAlias);
        QFETCH(QString, uuid);
        QFETCH(int, rows);
        // Builds one row with a chosen uuid. The tax number must be unique in the table, so it is
        // cut from the end of the uuid: "...000000000501" gives "00000501". The rows are not
        // deleted afterwards, so the numbers have to differ between the data rows as well, which
        // the varying prefix ensures.
        const auto withUuid = [&metaAlias](const QString &chosen) {
            QList<FieldInfo> fields = organisationFields(QStringLiteral("С uuid"), chosen.right(8));
            FieldInfo uuidField(QStringLiteral("uuid"), chosen);
            // The alias is the point of the test: the column is named "uuid" in each case, while
            // the alias is the meta name, the column name or empty.
            uuidField.fieldMetaAlias = metaAlias;
            fields.append(uuidField);
            return fields;
        };
        QStringList chosen;
        // At least one uuid is made, since the single insert (rows = 0) needs one too. The index
        // is padded to two digits, so the last group has its 12 characters: 0000000005 with i = 2
        // becomes 000000000502.
        for (int i = 0; i < qMax(1, rows); ++i)
            chosen << uuid + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        QList<quint64> ids;
        if (rows > 0) {
            QList<QList<FieldInfo>> written;
            for (const QString &each : qAsConst(chosen))
                written << withUuid(each);
            QCOMPARE(objectDataHelper->insertObjects(m_organisations, ids, written, false).result,
                     QStringLiteral("SUCCESS"));
        } else {
            quint64 id = 0;
            QCOMPARE(objectDataHelper->insertObjectWithUUID(m_organisations, id, withUuid(chosen.first()), false).result,
                     QStringLiteral("SUCCESS"));
            ids << id;
        }
        QCOMPARE(ids.size(), chosen.size());
        // Read one id at a time in the order the ids were returned. A single query for the whole
        // set could give the rows in another order and would not show that the n-th id belongs to
        // the n-th row.
        QStringList stored;
        for (const quint64 id : qAsConst(ids))
            stored << m_db.query(QStringLiteral("SELECT uuid FROM s_content.dict_organizations WHERE id = %1").arg(id));
        QCOMPARE(stored, chosen);
    }

    void rowsWithDifferentColumnsKeepTheirValues()
    {
        // The list starts with a foreign id to show that the call appends and does not clear:
        // three rows make the size 4, and the new ids begin at index 1. The deletion below uses
        // mid(1), so 777 is not sent to the database.
        QList<quint64> ids{777};
        // The third row is cut to its first field, the name, so its column list differs from that
        // of the first two. Its tax number is not written at all and reads back as "Третья|".
        const QList<QList<FieldInfo>> rows{organisationFields(QStringLiteral("Первая"), QStringLiteral("r-1")),
                                           organisationFields(QStringLiteral("Вторая"), QStringLiteral("r-2")),
                                           organisationFields(QStringLiteral("Третья"), QVariant()).mid(0, 1)};
        QCOMPARE(objectDataHelper->insertObjects(m_organisations, ids, rows, false).result, QStringLiteral("SUCCESS"));
        QCOMPARE(ids.size(), 4);
        QCOMPARE(ids.first(), quint64(777));
        QCOMPARE(organisationRow(ids.at(1)), QStringLiteral("Первая|r-1"));
        QCOMPARE(organisationRow(ids.at(2)), QStringLiteral("Вторая|r-2"));
        QCOMPARE(organisationRow(ids.at(3)), QStringLiteral("Третья|"));

        QCOMPARE(objectDataHelper->deleteObjects(m_organisations, ids.mid(1), false).result, QStringLiteral("SUCCESS"));
        QCOMPARE(organisationRow(ids.at(2)), QString());
    }

    // Rows of equal columns go in one statement that reads one array per
    // column: every value must be stored as a row of its own stores it
    // (texts with the array form's quotes, backslashes, braces, commas and
    // the word NULL, empty texts, no value, fractions rounded by the column,
    // links, booleans), and the ids come back in the order of the rows.
    void rowsOfEqualColumnsAreStoredAsSingleInsertsStoreThem()
    {
        // Each row aims at a way the array text could go wrong: separators and quotes, the word
        // NULL as a name beside real missing values, an empty name, a line break. The columns are
        // the same in each row, which is what lets them go in one statement.
        const QList<QVariantMap> values{
            {{"Наименование", QStringLiteral("Простая; \"кавычки\" и \\обратная\\ {скобки}, запятая")},
             {"ИдентификаторРодительскойЗаписи", QVariant::fromValue<qulonglong>(1)}, {"Цена", 12.345}, {"ПризнакГруппы", false}},
            {{"Наименование", QStringLiteral("NULL")}, {"ИдентификаторРодительскойЗаписи", QVariant()}, {"Цена", 0.1}, {"ПризнакГруппы", true}},
            {{"Наименование", QString()}, {"ИдентификаторРодительскойЗаписи", QVariant::fromValue<qulonglong>(2)}, {"Цена", QVariant()},
             {"ПризнакГруппы", false}},
            {{"Наименование", QStringLiteral("Строка\nвторая '' ' ?")}, {"ИдентификаторРодительскойЗаписи", QVariant()}, {"Цена", 1e9 + 0.125},
             {"ПризнакГруппы", QVariant()}}};
        const QString goods = objectdatatest::dataPurposeOf(QStringLiteral("Номенклатура"));
        QList<QList<FieldInfo>> rows;
        QList<quint64> single;
        // Each row is first inserted alone and its id kept; these rows are the reference the joint
        // insert is compared with.
        for (const QVariantMap &row : values) {
            rows.append(goodsFields(row));
            quint64 id = 0;
            QCOMPARE(objectDataHelper->insertObject(goods, id, rows.last(), false).result, QStringLiteral("SUCCESS"));
            single.append(id);
        }
        QList<quint64> together;
        QCOMPARE(objectDataHelper->insertObjects(goods, together, rows, false).result, QStringLiteral("SUCCESS"));
        QCOMPARE(together.size(), rows.size());
        // NULL is shown as "-", so that it differs from an empty text and from false; the line
        // break becomes "<nl>" to stay visible in one line. The uuid is unique to each row and
        // cannot be compared, so the query only tells whether there is one.
        const QString row = QStringLiteral("SELECT replace(name, chr(10), '<nl>') || '|' || COALESCE(parent::text, '-') || '|' || "
                                           "COALESCE(price::text, '-') || '|' || COALESCE(is_group::text, '-') || "
                                           "'|' || (uuid <> '') FROM s_content.dict_goods WHERE id = %1");
        for (int i = 0; i < rows.size(); ++i) {
            // New ids must lie above those of the single inserts and rise with the row index.
            // Together with the comparison of the contents this shows that the n-th id returned is
            // the n-th row given.
            QVERIFY(together.at(i) > single.last());
            QVERIFY(i == 0 || together.at(i) > together.at(i - 1));
            const QStringList alone = m_db.query(row.arg(single.at(i)));
            // Without this check two empty answers would compare as equal, and a missing row would
            // go unnoticed.
            QCOMPARE(alone.size(), 1);
            QCOMPARE(m_db.query(row.arg(together.at(i))), alone);
        }
        // The comparison above would also pass if both ways stored the same wrong value, so one
        // row is checked against its literal text. The price 12.345 appears as 12.35, rounded by
        // the column.
        QCOMPARE(m_db.query(row.arg(together.first())).value(0),
                 QStringLiteral("Простая; \"кавычки\" и \\обратная\\ {скобки}, запятая|1|12.35|false|true"));
        QCOMPARE(objectDataHelper->deleteObjects(goods, single + together, false).result, QStringLiteral("SUCCESS"));
    }

    // A row the table refuses fails the whole statement: no row is stored,
    // and no id is given back.
    // One call stores all its rows or none, whether they go in one
    // statement or, with different column lists, in several: a refused
    // later run leaves nothing of the earlier ones (a retry stored them
    // twice). Inside a caller's transaction they go with it.
    void aRefusedRowStoresNoneOfTheRows_data()
    {
        // The data row lists what follows a good first row of name and price. A change of the
        // column list starts a new run: the same two columns keep one statement, a price alone
        // makes two, and a name alone followed by a price alone makes three, with the text that is
        // no number in the last.
        QTest::addColumn<QVariantList>("refused");
        QTest::addColumn<bool>("callersTransaction");
        const QVariantMap sameColumns{{"Наименование", QStringLiteral("Негодная")}, {"Цена", QStringLiteral("не число")}};
        const QVariantMap otherColumns{{"Цена", QStringLiteral("не число")}};
        QTest::newRow("one column list") << QVariantList{sameColumns} << false;
        QTest::newRow("two column lists") << QVariantList{otherColumns} << false;
        QTest::newRow("three runs, the last refused")
            << QVariantList{QVariantMap{{"Наименование", QStringLiteral("Вторая")}}, otherColumns} << false;
        QTest::newRow("two column lists, the caller's transaction") << QVariantList{otherColumns} << true;
    }

    void aRefusedRowStoresNoneOfTheRows()
    {
        QFETCH(QVariantList, refused);
        QFETCH(bool, callersTransaction);
        const QString goods = objectdatatest::dataPurposeOf(QStringLiteral("Номенклатура"));
        QList<QList<FieldInfo>> rows{goodsFields({{"Наименование", QStringLiteral("ГоднаяСмесь")}, {"Цена", 1.5}})};
        for (const QVariant &row : refused)
            rows.append(goodsFields(row.toMap()));
        // The count is taken before any transaction is opened, so it is the committed state both
        // later comparisons have to return to.
        const QString before = m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_goods")).value(0);
        if (callersTransaction)
            QVERIFY(dbUtils->startTransaction());
        QList<quint64> ids;
        QCOMPARE(objectDataHelper->insertObjects(goods, ids, rows, false).result, QStringLiteral("FAIL"));
        // Earlier runs may already have received ids when a later one is refused. Those rows are
        // gone, so handing out their ids would name records that do not exist.
        QVERIFY(ids.isEmpty());
        // No transaction of the call's own is left open; the caller's is
        // the caller's to end (a failed statement may have ended it).
        if (callersTransaction && dbUtils->isHaveTransaction())
            QVERIFY(dbUtils->rollbackTransaction());
        // Checked after the caller's transaction has been ended above, so at this point an open
        // one could come only from the insert itself.
        QVERIFY(!dbUtils->isHaveTransaction());
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_goods")).value(0), before);

        // The same rows without the refused one are stored, and stay.
        rows = rows.mid(0, rows.size() - 1);
        // The list of ids is still empty from the refused call, so its size equals the number of
        // rows stored now. That is one row in three of the cases and two in the case of three
        // runs.
        QCOMPARE(objectDataHelper->insertObjects(goods, ids, rows, false).result, QStringLiteral("SUCCESS"));
        QCOMPARE(ids.size(), rows.size());
        QVERIFY(!dbUtils->isHaveTransaction());
        // At most two rows were stored, so the first and the last id cover them; with a single row
        // the same id stands twice in the list, which does no harm.
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE id IN (%1)")
                                .arg(QStringList{QString::number(ids.first()), QString::number(ids.last())}.join(','))));
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_goods")).value(0), before);
    }

    void rowsOfDataFieldsAreInserted()
    {
        // Makes a cell with its value and the same value as its view, the form in which a unit's
        // data items hold their fields.
        auto cell = [](const QVariant &value) {
            ObjectDataUnit::DataItem::DataField field;
            field.setValue(value);
            field.setView(value.toString());
            return field;
        };
        // Maps the alias of a field to the number under which its cell stands in the row's hash.
        // The field list passed to the call gives the definitions; its own values are empty, and
        // what is stored comes from the cells.
        const QHash<QString, uint> indexes{{QStringLiteral("Наименование"), 1}, {QStringLiteral("ИНН"), 2}};
        // The second row has no cell for the tax number: it is written empty.
        const QList<QHash<uint, ObjectDataUnit::DataItem::DataField>> rows{
            {{1, cell(QStringLiteral("Из ячеек; 'a'"))}, {2, cell(QStringLiteral("c-1"))}},
            {{1, cell(QStringLiteral("Без ИНН"))}}};
        QList<quint64> ids;
        QCOMPARE(objectDataHelper
                     ->insertObjectsWithDataFields(m_organisations, ids, rows, indexes, organisationFields(QString(), QString()),
                                                   false)
                     .result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(ids.size(), 2);
        QCOMPARE(organisationRow(ids.at(0)), QStringLiteral("Из ячеек; 'a'|c-1"));
        QCOMPARE(organisationRow(ids.at(1)), QStringLiteral("Без ИНН|"));
    }

    // A complex field's value goes to the column of its type: the value's
    // placeholder carries a cast to that type in the complete insert, the
    // open one and the update alike.
    void complexValuesGoToTheirTypesColumn()
    {
        // The counterpart can link to different tables, and the table has one column for each
        // possible type. The test writes it in turn as an organisation and as goods, by the plain
        // insert, the insert with a uuid and the update, and reads both columns after each write.
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(dictionary(QStringLiteral("Поставки")), ObjectInfo(),
                                                                    ObjectInfo());
        QVERIFY(unit);
        unit->refresh(false);
        const QString purpose = unit->getDataPurpose();
        // currentType carries the alias of the value's type and so decides the column. Without it
        // the number 2 would not say whether organisation 2 or goods 2 is meant.
        const auto fields = [unit](const QString &name, const QVariant &counterpart, const QString &type) {
            QList<FieldInfo> result;
            for (FieldInfo field : unit->getObjectFields(false)) {
                if (field.fieldMetaAlias == QStringLiteral("Наименование")) {
                    field.currentValue = name;
                } else if (field.fieldMetaAlias == QStringLiteral("Контрагент")) {
                    field.currentValue = counterpart;
                    field.currentType = type;
                } else {
                    continue;
                }
                result.append(field);
            }
            return result;
        };
        // Shows both columns side by side, "-" for NULL. "2|-" is a link to organisation 2, "-|3"
        // a link to goods 3; a value in both columns or in the wrong one is seen at once.
        const auto stored = [this](quint64 id) {
            return m_db.query(QStringLiteral("SELECT COALESCE(counterpart_1::text, '-') || '|' || "
                                             "COALESCE(counterpart_2::text, '-') FROM s_content.dict_deliveries "
                                             "WHERE id = %1")
                                  .arg(id))
                .value(0);
        };
        const QString organisation = QStringLiteral("СсылкаНаОрганизации");
        const QString goods = QStringLiteral("СсылкаНаНоменклатура");
        quint64 first = 0;
        QCOMPARE(objectDataHelper->insertObject(purpose, first, fields(QStringLiteral("Первая"), 2, organisation), false)
                     .result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(stored(first), QStringLiteral("2|-"));
        quint64 second = 0;
        QCOMPARE(objectDataHelper->insertObjectWithUUID(purpose, second, fields(QStringLiteral("Вторая"), 3, goods), false)
                     .result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(stored(second), QStringLiteral("-|3"));
        // The type changes with the value here. The update has to fill the second column and empty
        // the first in the same statement, otherwise the record would link to organisation 2 and
        // goods 1 at once.
        QCOMPARE(objectDataHelper->updateObject(purpose, first, fields(QStringLiteral("Первая"), 1, goods), false).result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(stored(first), QStringLiteral("-|1"));
        // Cleared in the form: no value, its type kept or gone; both
        // columns emptied (the uncast no value clears every part).
        QCOMPARE(objectDataHelper->updateObject(purpose, first, fields(QStringLiteral("Первая"), QVariant(), goods), false)
                     .result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(stored(first), QStringLiteral("-|-"));
        QCOMPARE(objectDataHelper->updateObject(purpose, second, fields(QStringLiteral("Вторая"), QVariant(), QString()),
                                                false)
                     .result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(stored(second), QStringLiteral("-|-"));
        // The insert has to accept a counterpart with neither value nor type as well and leave
        // both columns NULL.
        quint64 third = 0;
        QCOMPARE(objectDataHelper->insertObject(purpose, third, fields(QStringLiteral("Третья"), QVariant(), QString()), false)
                     .result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(stored(third), QStringLiteral("-|-"));
        m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_deliveries WHERE id = %1").arg(third));
        m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_deliveries WHERE id IN (%1, %2)").arg(first).arg(second));
        objectDataHelper->deleteObjectDataUnit(unit, false, true);
    }

    void failuresWithoutStatement()
    {
        QList<quint64> ids;
        // An insert without rows is a failure, unlike a delete without ids, which
        // writesThatChangeNoRowFail expects to succeed.
        QCOMPARE(objectDataHelper->insertObjects(m_organisations, ids, {}, false).result, QStringLiteral("FAIL"));
        QVERIFY(ids.isEmpty());
        // The id starts at a value of its own, so that the check below can tell an untouched
        // variable from one reset to 0.
        quint64 id = 5;
        QCOMPARE(objectDataHelper->insertObject(QStringLiteral("no such purpose"), id, {}, false).result,
                 QStringLiteral("FAIL"));
        QCOMPARE(id, quint64(5));
    }

    // The change history names the application user who wrote, not the
    // database login all users share.
    void historyNamesTheApplicationUser()
    {
        // The user stands in global settings that the later tests read too, so the one found here
        // is put back before the history is checked.
        const UserInfo before = globalProjectSettings.getUser();
        objectdatatest::setCurrentUser(2, QStringLiteral("storekeeper"));
        quint64 id = 0;
        QCOMPARE(objectDataHelper->insertObject(m_organisations, id, organisationFields("История", "7790"), false).result,
                 QStringLiteral("SUCCESS"));
        // The user changes between the insert and the update of one record, on the same database
        // login. A history that took the login, or kept the first user, would show the same name
        // twice.
        objectdatatest::setCurrentUser(1, QStringLiteral("admin"));
        QCOMPARE(objectDataHelper->updateObject(m_organisations, id, organisationFields("История 2", "7790"), false).result,
                 QStringLiteral("SUCCESS"));
        globalProjectSettings.setUser(before);
        QCOMPARE(m_db.query(QStringLiteral("SELECT operation || ':' || user_name FROM s_content.dict_change_history "
                                           "WHERE alias = 'Организации' AND id_record = %1 ORDER BY id")
                                .arg(id)),
                 (QStringList{"INSERT:storekeeper", "UPDATE:admin"}));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_organizations WHERE id = %1").arg(id)));
    }

    // Updates made as one series (an import's rows: the statement made once
    // and, in a transaction, prepared once) store what single updates
    // store, row after row: texts with quotes and separators, NULLs, a
    // fraction rounded by its column, a number given as text, fewer fields
    // (the statement made again) and back. An update of the same fields
    // once prepared is one statement; the change history names the user of
    // each update (a new user between two runs of the prepared statement);
    // the prepared statement is let go with the series.
    void updatesOfASeriesStoreWhatSingleUpdatesStore()
    {
        // The rows are applied one after another to the same record. The fourth has two fields
        // where the others have four, so the statement is made anew there and again for the fifth.
        // A column missing from a row keeps what the row before it stored.
        const QList<QVariantMap> values{
            {{"Наименование", QStringLiteral("Простая; \"кавычки\" и \\обратная\\ {скобки}, запятая")},
             {"ИдентификаторРодительскойЗаписи", QVariant::fromValue<qulonglong>(1)}, {"Цена", 12.345}, {"ПризнакГруппы", false}},
            {{"Наименование", QStringLiteral("NULL")}, {"ИдентификаторРодительскойЗаписи", QVariant()}, {"Цена", 0.1}, {"ПризнакГруппы", true}},
            {{"Наименование", QStringLiteral("Текстом")}, {"ИдентификаторРодительскойЗаписи", QVariant::fromValue<qulonglong>(2)},
             {"Цена", QStringLiteral("7.125")}, {"ПризнакГруппы", false}},
            {{"Наименование", QStringLiteral("Без цены")}, {"Цена", QVariant()}},
            {{"Наименование", QStringLiteral("Строка\nвторая '' ' ?")}, {"ИдентификаторРодительскойЗаписи", QVariant()},
             {"Цена", 1e9 + 0.125}, {"ПризнакГруппы", QVariant()}}};
        const QString goods = objectdatatest::dataPurposeOf(QStringLiteral("Номенклатура"));
        const QString row = QStringLiteral("SELECT replace(name, chr(10), '<nl>') || '|' || COALESCE(parent::text, '-') || "
                                           "'|' || COALESCE(price::text, '-') || '|' || COALESCE(is_group::text, '-') "
                                           "FROM s_content.dict_goods WHERE id = %1");
        // PostgreSQL lists in this view the prepared statements of the current session alone. The
        // count therefore has to be asked through the query executor on the helper's connection;
        // from another connection it would not show them.
        const QString prepared = QStringLiteral("NATIVE SELECT count(*) AS n FROM pg_prepared_statements");
        // Reads a row inside the open transaction, whose changes other connections cannot see
        // before the commit. m_db is used for the same query only after it.
        auto storedRow = [](const QString &sql) {
            return queryExecutor->execQuery(QStringLiteral("NATIVE ") + sql, QueryExecutor::QueryParams(1, 1), true)
                .getRecordValue(0)
                .toString();
        };
        auto preparedCount = [&]() {
            return queryExecutor->execQuery(prepared, QueryExecutor::QueryParams(1, 1), true).getRecordValue(0).toInt();
        };
        // Two records that start with equal contents, those of the last row of values. The first
        // update of the loop therefore really changes them.
        quint64 single = 0;
        quint64 series = 0;
        QCOMPARE(objectDataHelper->insertObject(goods, single, goodsFields(values.last()), false).result,
                 QStringLiteral("SUCCESS"));
        QCOMPARE(objectDataHelper->insertObject(goods, series, goodsFields(values.last()), false).result,
                 QStringLiteral("SUCCESS"));
        // The session may already hold prepared statements, so the checks compare with this number
        // instead of with zero.
        const int preparedBefore = preparedCount();
        const UserInfo before = globalProjectSettings.getUser();
        QVERIFY(dbUtils->startTransaction(DBUtils::defaultConnectionName));
        {
            // The series lasts as long as this object. The block ends it before the commit, and
            // the last count of prepared statements shows that its end has let them go.
            ObjectDataHelper::UpdateSeries updates(goods);
            for (int i = 0; i < values.size(); ++i) {
                const QList<FieldInfo> fields = goodsFields(values.at(i));
                // Even rows are written by admin and odd ones by storekeeper, so the user changes
                // between two updates that could share a prepared statement. A name fixed when it
                // was prepared would show in the history below.
                objectdatatest::setCurrentUser(i % 2 ? 2 : 1, i % 2 ? QStringLiteral("storekeeper") : QStringLiteral("admin"));
                QCOMPARE(objectDataHelper->updateObject(goods, series, fields, false).result, QStringLiteral("SUCCESS"));
                QCOMPARE(objectDataHelper->updateObject(goods, single, fields, false).result, QStringLiteral("SUCCESS"));
                // Read on the connection of the transaction.
                QCOMPARE(storedRow(row.arg(series)), storedRow(row.arg(single)));
            }
            // Once prepared, an update is one statement.
            const quint64 sent = zvdb::statementsSent();
            QCOMPARE(objectDataHelper->updateObject(goods, series, goodsFields(values.last()), false).result,
                     QStringLiteral("SUCCESS"));
            // The fields are those of the loop's last row, for which the statement already exists.
            // Exactly one statement means that nothing is prepared again and the user needs no
            // statement of its own.
            QCOMPARE(zvdb::statementsSent() - sent, quint64(1));
            QVERIFY(preparedCount() > preparedBefore);
        }
        QVERIFY(dbUtils->commitTransaction(DBUtils::defaultConnectionName));
        globalProjectSettings.setUser(before);
        QCOMPARE(m_db.query(row.arg(series)), m_db.query(row.arg(single)));
        // A literal check beside the comparison of the two records: no parent, the price
        // 1000000000.125 rounded to two places, and a group flag written without a value that
        // reads back as false.
        QCOMPARE(m_db.query(row.arg(series)).value(0), QStringLiteral("Строка<nl>вторая '' ' ?|-|1000000000.13|false"));
        QCOMPARE(preparedCount(), preparedBefore);
        const QString history = QStringLiteral("SELECT string_agg(user_name, ',' ORDER BY id) FROM s_content.dict_change_history "
                                               "WHERE alias = 'Номенклатура' AND operation = 'UPDATE' AND id_record = %1");
        // Five names for six updates of this record: the sixth, which counted the statements,
        // wrote the values the fifth had already stored and is not expected to add an entry.
        QCOMPARE(m_db.query(history.arg(series)).value(0),
                 QStringLiteral("admin,storekeeper,admin,storekeeper,admin"));
        QCOMPARE(objectDataHelper->deleteObjects(goods, {single, series}, false).result, QStringLiteral("SUCCESS"));
    }

    // A refused value names its field: the captions of the written fields
    // come with the unique error of an update, single or in a series, and
    // an update of a missing record says so in a series as well.
    void refusedUpdatesNameTheirFields_data()
    {
        QTest::addColumn<bool>("inSeries");
        QTest::newRow("single") << false;
        QTest::newRow("series") << true;
    }

    void refusedUpdatesNameTheirFields()
    {
        QFETCH(bool, inSeries);
        quint64 id = 0;
        QCOMPARE(objectDataHelper->insertObject(m_organisations, id, organisationFields("Отказ", "7791"), false).result,
                 QStringLiteral("SUCCESS"));
        // The spy is made before the writes, since it records only signals sent after its
        // creation.
        QSignalSpy uniques(objectDataHelper, &ObjectDataHelper::showErrorMessageWithUniques);
        {
            // A null pointer stands for the case without a series, so both cases run the same
            // body. In the series case the object spans two transactions, with a rollback between
            // them.
            QScopedPointer<ObjectDataHelper::UpdateSeries> updates(
                inSeries ? new ObjectDataHelper::UpdateSeries(m_organisations) : nullptr);
            QVERIFY(dbUtils->startTransaction(DBUtils::defaultConnectionName));
            // Prepared by a first update in the series, refused by the next.
            QCOMPARE(objectDataHelper->updateObject(m_organisations, id, organisationFields("Отказ 2", "7791"), false)
                         .result,
                     QStringLiteral("SUCCESS"));
            // The tax number 7701000001 belongs to organisation 1, so the unique rule refuses it.
            // The statement has the same fields as the update before, which makes it a second run
            // of the prepared one when in a series.
            QCOMPARE(objectDataHelper->updateObject(m_organisations, id, organisationFields("Отказ 3", "7701000001"),
                                                    false)
                         .result,
                     QStringLiteral("FAIL"));
            // After an error PostgreSQL refuses further statements until the transaction is rolled
            // back. The rollback also takes away "Отказ 2", so the record has its inserted values
            // again.
            QVERIFY(dbUtils->rollbackTransaction(DBUtils::defaultConnectionName));
            QCOMPARE(uniques.count(), 1);
            // The second argument of the signal maps column names to captions. Two entries are
            // expected, one for each field written, and the one under "inn" must carry the caption
            // that the user knows.
            const QMap<QString, QString> captions = uniques.first().at(1).value<QMap<QString, QString>>();
            QCOMPARE(captions.size(), 2);
            QVERIFY2(captions.value(QStringLiteral("inn")).contains(QStringLiteral("ИНН")),
                     qPrintable(QStringList(captions.values()).join(QLatin1Char(','))));
            QVERIFY(uniques.first().at(2).toMap().value(QStringLiteral("lastErrorCode")) == QStringLiteral("23505"));

            // The series goes on in a new transaction after the rollback, so an earlier refusal
            // must not spoil its later updates.
            QVERIFY(dbUtils->startTransaction(DBUtils::defaultConnectionName));
            QCOMPARE(objectDataHelper->updateObject(m_organisations, id, organisationFields("Отказ 4", "7791"), false)
                         .result,
                     QStringLiteral("SUCCESS"));
            // The id lies far above the existing ones, so the statement runs without an error and
            // changes no row. That must be reported as a failure in a series too.
            const ObjectOperationResult missing =
                objectDataHelper->updateObject(m_organisations, id + 100000, organisationFields("Нет", "7792"), false);
            QCOMPARE(missing.result, QStringLiteral("FAIL"));
            QVERIFY(missing.errorMessage.startsWith(QStringLiteral("Запись не сохранена")));
            QVERIFY(dbUtils->commitTransaction(DBUtils::defaultConnectionName));
        }
        // The commit kept the good update made before the missing one. An update that finds no row
        // is no database error, so unlike the refused value it does not cost the work done earlier
        // in the transaction.
        QCOMPARE(organisationRow(id), QStringLiteral("Отказ 4|7791"));
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_organizations WHERE id = %1").arg(id)));
    }

    // A write that ran but changed fewer rows than it names did not do its
    // work (a missing id, a record deleted meanwhile): it fails and says so.
    // An empty id list changes nothing and is no error.
    void writesThatChangeNoRowFail_data()
    {
        // In rowsAffected, -1 marks the successful cases, where the value is not checked.
        // organisationsLeft counts the rows with either of the two tax numbers used, so an update
        // from 7788 to 7789 still leaves 1.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("rowsAffected");
        QTest::addColumn<int>("organisationsLeft");
        QTest::newRow("update of a missing record") << "update" << false << "FAIL" << 0 << 1;
        QTest::newRow("update of a record") << "update" << true << "SUCCESS" << -1 << 1;
        QTest::newRow("delete of a missing record") << "delete" << false << "FAIL" << 0 << 1;
        QTest::newRow("delete of a record") << "delete" << true << "SUCCESS" << -1 << 0;
        // Of two ids one exists: it is deleted, 1 row is affected and none is left, yet the answer
        // is a failure. The call reports the shortfall and does not bring the deleted record back.
        QTest::newRow("several, one missing") << "deleteMany" << true << "FAIL" << 1 << 0;
        QTest::newRow("several, none given") << "deleteNone" << true << "SUCCESS" << -1 << 1;
    }

    void writesThatChangeNoRowFail()
    {
        QFETCH(QString, operation);
        QFETCH(bool, existing);
        QFETCH(QString, result);
        QFETCH(int, rowsAffected);
        QFETCH(int, organisationsLeft);
        quint64 id = 0;
        QCOMPARE(objectDataHelper->insertObject(m_organisations, id, organisationFields(QStringLiteral("Временная"),
                                                                                         QStringLiteral("7788")), false)
                     .result,
                 QStringLiteral("SUCCESS"));
        // Serves the single update and delete. The delete of several builds its own list from the
        // existing and the missing id, and does not use it.
        const quint64 target = existing ? id : id + 100000;
        ObjectOperationResult answer;
        if (operation == QLatin1String("update"))
            answer = objectDataHelper->updateObject(m_organisations, target, organisationFields("Новая", "7789"), false);
        else if (operation == QLatin1String("delete"))
            answer = objectDataHelper->deleteObject(m_organisations, target, false);
        else if (operation == QLatin1String("deleteMany"))
            answer = objectDataHelper->deleteObjects(m_organisations, {id, id + 100000}, false);
        else
            answer = objectDataHelper->deleteObjects(m_organisations, {}, false);
        QCOMPARE(answer.result, result);
        if (result == QLatin1String("FAIL")) {
            // The beginning of the message depends on the operation. Several records have a text
            // of their own, since some of them may have been deleted.
            QVERIFY2(answer.errorMessage.startsWith(operation == QLatin1String("update") ? QStringLiteral("Запись не сохранена")
                                                    : operation == QLatin1String("delete") ? QStringLiteral("Запись не удалена")
                                                                                           : QStringLiteral("Удалены не все")),
                     qPrintable(answer.errorMessage));
            QCOMPARE(answer.properties.value(QStringLiteral("rowsAffected")).toInt(), rowsAffected);
        } else {
            QVERIFY(answer.errorMessage.isEmpty());
        }
        // Both tax numbers are counted because a successful update has moved the record from the
        // first to the second.
        QCOMPARE(m_db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations WHERE inn IN ('7788', '7789')"))
                     .value(0)
                     .toInt(),
                 organisationsLeft);
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_organizations WHERE inn IN ('7788', '7789')")));
    }

    // A delete whose statement never reached the database (not
    // translated: here a table that does not exist, as an access filter's
    // refusal is) showed the user no box: "FAIL" carries the executor's
    // reason as its detail, for the caller's one box, and nothing goes.
    void deletesRefusedBeforeTheDatabaseCarryTheirReason()
    {
        const QString purpose = QStringLiteral("organisations, a table unknown");
        // The test works on a copy under a purpose of its own. Its queries are overwritten below,
        // and a change of the original definition would break the deletes of the other tests.
        dataHelper->copyDataUnit(m_organisations, purpose);
        const auto removeUnit = qScopeGuard([&]() { dataHelper->removeDataUnit(purpose, QStringLiteral("*")); });
        DataHelper::DataUnit *unit = dataHelper->getDataUnit(purpose);
        QVERIFY(unit);
        // The single and the multiple delete use separate templates, so both are pointed at the
        // unknown table.
        unit->deleteQuery = QStringLiteral("DELETE FROM Справочник.НетТакойТаблицы WHERE НетТакойТаблицы.Код=:id");
        unit->deleteManyQuery =
            QStringLiteral("DELETE FROM Справочник.НетТакойТаблицы WHERE НетТакойТаблицы.Код IN (@objectIds@)");
        const ObjectOperationResult one = objectDataHelper->deleteObject(purpose, 2, false);
        const ObjectOperationResult many = objectDataHelper->deleteObjects(purpose, {1, 2}, false);
        for (const ObjectOperationResult &answer : {one, many}) {
            QCOMPARE(answer.result, QStringLiteral("FAIL"));
            // The user's message stays empty and the reason stands in the detail. This differs
            // from a delete that ran and found no row, where errorMessage itself is filled.
            QVERIFY(answer.errorMessage.isEmpty());
            QVERIFY2(answer.detailErrorMessage.startsWith(QStringLiteral("Ошибка разбора запроса\n")),
                     qPrintable(answer.detailErrorMessage));
            QVERIFY2(answer.detailErrorMessage.contains(QStringLiteral("Неизвестная таблица"))
                         && answer.detailErrorMessage.endsWith(QStringLiteral("НетТакойТаблицы")),
                     qPrintable(answer.detailErrorMessage));
        }
        // Both demo organisations named in the two calls are still there, with their names and
        // numbers unchanged.
        QCOMPARE(organisationRow(1), QStringLiteral("ООО «Ромашка»|7701000001"));
        QCOMPARE(organisationRow(2), QStringLiteral("АО «Василёк»|7701000002"));
    }

    void uniqueAndLinkViolationsAreSignalled()
    {
        // A duplicate value and a record still linked elsewhere have a signal each. Both spies are
        // made first, so each part of the test can check its own count.
        QSignalSpy uniques(objectDataHelper, &ObjectDataHelper::showErrorMessageWithUniques);
        QSignalSpy links(objectDataHelper, &ObjectDataHelper::showErrorMessageWithFindLinks);
        quint64 id = 0;
        QCOMPARE(objectDataHelper->insertObject(m_organisations, id, organisationFields("Дубль", "7701000001"), false)
                     .result,
                 QStringLiteral("FAIL"));
        // A refused insert leaves the id at 0, so the caller cannot take the record for a stored
        // one.
        QCOMPARE(id, quint64(0));
        QCOMPARE(uniques.count(), 1);
        const QMap<QString, QString> captions = uniques.first().at(1).value<QMap<QString, QString>>();
        QVERIFY2(captions.values().join(QLatin1Char(' ')).contains(QStringLiteral("ИНН")),
                 qPrintable(QStringList(captions.keys()).join(QLatin1Char(','))));

        // Organisation 1 has an order.
        QCOMPARE(objectDataHelper->deleteObjects(m_organisations, {2, 1}, false).result, QStringLiteral("FAIL"));
        QCOMPARE(links.count(), 1);
        QCOMPARE(links.first().at(1).value<QList<DBSerial>>(), (QList<DBSerial>{2, 1}));
        QCOMPARE(organisationRow(2), QStringLiteral("АО «Василёк»|7701000002"));
    }

    void replacedOperationsServeThePublicMethods()
    {
        struct Refuse
        {
            static ObjectOperationResult remove(const QString &, quint64, bool) { return objectDataResult(false); }
            static quint64 menu(const QString &name) { return name == QLatin1String("p") ? 42 : 0; }
        };
        // The helper is global, so the pointer has to be put back at the end of the slot; the
        // tests after this one would otherwise be unable to delete.
        const auto savedDelete = objectDataHelper->deleteObjectFunction;
        objectDataHelper->deleteObjectFunction = &Refuse::remove;
        objectDataHelper->getMenuSubsystemFunction = &Refuse::menu;
        QCOMPARE(objectDataHelper->deleteObject(m_organisations, 2, true).result, QStringLiteral("FAIL"));
        QCOMPARE(organisationRow(2), QStringLiteral("АО «Василёк»|7701000002"));
        objectDataHelper->loadAdditionalProjectSettings(QStringLiteral("p"));
        QCOMPARE(objectDataHelper->projectSettings.value(QStringLiteral("ПодсистемаМеню")).toULongLong(), 42ULL);
        objectDataHelper->deleteObjectFunction = savedDelete;
        objectDataHelper->getMenuSubsystemFunction = &ObjectDataHelper::getMenuSubsystemInternal;
    }

    void linkViewsAndRecordLookups()
    {
        // A link field with just a value and a type; the helper finds the linked table from the
        // type's alias and reads the view or the uuid of record 1.
        FieldInfo link(QStringLiteral("organization"), 1);
        link.fieldType = FieldType::getTypeFromString(QStringLiteral("link"), QStringLiteral("СсылкаНаОрганизации"),
                                                      QStringLiteral("field"), QString());
        QCOMPARE(objectDataHelper->getLinkFieldView(link), QStringLiteral("ООО «Ромашка»"));
        const QString uuid = m_db.query(QStringLiteral("SELECT uuid FROM s_content.dict_organizations WHERE id = 1")).value(0);
        QCOMPARE(objectDataHelper->getLinkFieldUuid(link), uuid);
        // The property "lvf" names another field to show. The same link then reads as its tax
        // number instead of its name.
        link.properties.insert(QStringLiteral("lvf"), QStringLiteral("ИНН"));
        QCOMPARE(objectDataHelper->getLinkFieldView(link), QStringLiteral("7701000001"));
        // No record has this id, so the view is empty; a field that is no link at all, tested
        // next, gives the same.
        link.currentValue = 999;
        QCOMPARE(objectDataHelper->getLinkFieldView(link), QString());
        FieldInfo text(QStringLiteral("name"), 1);
        QCOMPARE(objectDataHelper->getLinkFieldView(text), QString());
        QCOMPARE(objectDataHelper->getViewByValueAndTypeAlias(2, QStringLiteral("СсылкаНаОрганизации")),
                 QStringLiteral("АО «Василёк»"));

        const ObjectInfo organisations = dictionary(QStringLiteral("Организации"));
        QCOMPARE(ObjectDataHelper::getItemCaption(organisations, 2), QStringLiteral("АО «Василёк»"));
        QCOMPARE(ObjectDataHelper::getItemCaption(organisations, 999), QString());
        // The cast picks the overload that takes a unit; a bare nullptr would not say which one is
        // meant. A null unit gives an empty caption.
        QCOMPARE(ObjectDataHelper::getItemCaption(static_cast<ObjectDataUnit *>(nullptr), 2), QString());
        QCOMPARE(objectDataHelper->getItemUuidById(organisations, 1), uuid);
        QCOMPARE(objectDataHelper->getItemUuidById(organisations, 0), QString());
        // The table may be given by its object id or, further down, by the uuid of its link type.
        // Both must lead to record 1, and an unknown record or type gives 0, which is no valid id
        // here.
        QCOMPARE(objectDataHelper->getItemIdByUuid(organisations.objectId, uuid), quint64(1));
        QCOMPARE(objectDataHelper->getItemIdByUuid(organisations.objectId, QStringLiteral("x' OR 'a'='a")), quint64(0));
        const QString typeUuid = m_db.query(QStringLiteral("SELECT uuid FROM s_content_meta.t_type WHERE id = 1102")).value(0);
        QCOMPARE(objectDataHelper->getItemIdByUuid(typeUuid, uuid), quint64(1));
        QCOMPARE(objectDataHelper->getItemIdByUuid(QStringLiteral("no type"), uuid), quint64(0));

        // A record id of 0 stands for a record not stored yet. It counts as missing unless the
        // request says under isNewRecordIdCorrect that a new record is acceptable.
        QVariantMap request{{QStringLiteral("recordId"), 0}, {QStringLiteral("tableObjectInfo"), organisations.toMap(false)}};
        QVERIFY(!objectDataHelper->isTableRecordExists(request));
        request.insert(QStringLiteral("isNewRecordIdCorrect"), true);
        QVERIFY(objectDataHelper->isTableRecordExists(request));
        request.insert(QStringLiteral("recordId"), 2);
        // The flag is taken back, so the answers for 2 and 999 depend on the table's rows alone.
        request.insert(QStringLiteral("isNewRecordIdCorrect"), false);
        QVERIFY(objectDataHelper->isTableRecordExists(request));
        request.insert(QStringLiteral("recordId"), 999);
        QVERIFY(!objectDataHelper->isTableRecordExists(request));

        QVERIFY(objectDataHelper->existsDBTable(QStringLiteral("Организации")));
        QVERIFY(!objectDataHelper->existsDBTable(QStringLiteral("НетТакой")));
    }

    void fieldPathsFollowLinks()
    {
        const ObjectInfo goods = dictionary(QStringLiteral("Номенклатура"));
        // The parent link of the goods leads to the goods again, so the path can pass it twice.
        // The result has one field for each step, three here, and the last is the field the path
        // ends in.
        const QList<FieldInfo> path = objectDataHelper->getObjectFields(QStringLiteral("ИдентификаторРодительскойЗаписи.ИдентификаторРодительскойЗаписи.Цена"), goods);
        QCOMPARE(path.size(), 3);
        QCOMPARE(path.last().fieldMetaAlias, QStringLiteral("Цена"));
        QCOMPARE(objectDataHelper->getObjectField(QStringLiteral("ИдентификаторРодительскойЗаписи.Цена"), goods).fieldMetaAlias,
                 QStringLiteral("Цена"));
        // The price is no link, so a path cannot go on through it. The whole path is refused with
        // an empty list, not cut at the last good step.
        QVERIFY(objectDataHelper->getObjectFields(QStringLiteral("Цена.ИдентификаторРодительскойЗаписи"), goods).isEmpty());
        QVERIFY(objectDataHelper->getObjectField(QStringLiteral("Нет"), goods).isEmpty());
    }

    void itemsForChoiceAreSearchedWithBoundText()
    {
        QList<QPair<quint64, QString>> items;
        int count = 0;
        const QVariantMap params{{QStringLiteral("text"), QStringLiteral("чай' OR '1'='1")},
                                 {QStringLiteral("tableViewFormula"), QStringLiteral("Наименование")}};
        objectDataHelper->getContentDataUnitItems(dictionary(QStringLiteral("Номенклатура")), ObjectInfo(), ObjectInfo(),
                                                  params, items, count, 10);
        // Taken as text, the search matches no name. If its quote closed the literal, the OR would
        // hold for each row and the count would not be 0.
        QCOMPARE(count, 0);

        QVariantMap search = params;
        search.insert(QStringLiteral("text"), QStringLiteral("ЧАЙ"));
        objectDataHelper->getContentDataUnitItems(dictionary(QStringLiteral("Номенклатура")), ObjectInfo(), ObjectInfo(),
                                                  search, items, count, 10);
        // Upper case typed text finds the name in mixed case, so the search does not depend on the
        // case, for Cyrillic letters as well.
        QCOMPARE(count, 1);
        QCOMPARE(items.value(0).second, QStringLiteral("Чай чёрный"));

        // A full page asks for the total.
        items.clear();
        count = 0;
        // The limit is 2 and three goods exist: two items come back, while the count gives 3, so
        // that the caller can tell that there are more.
        objectDataHelper->getContentDataUnitItems(dictionary(QStringLiteral("Номенклатура")), ObjectInfo(), ObjectInfo(),
                                                  QVariantMap{{QStringLiteral("tableViewFormula"),
                                                               QStringLiteral("Наименование")}},
                                                  items, count, 2);
        QCOMPARE(items.size(), 2);
        QCOMPARE(count, 3);

        // Groups ("Продукты") are left out when the editor forbids them, or
        // when the table's features do.
        const auto names = [&](const QVariantMap &choice) {
            QList<QPair<quint64, QString>> found;
            int total = 0;
            objectDataHelper->getContentDataUnitItems(dictionary(QStringLiteral("Номенклатура")), ObjectInfo(),
                                                      ObjectInfo(), choice, found, total, 10);
            QStringList list;
            for (const auto &item : found)
                list.append(item.second);
            // Sorted, because the tests ask which items are found and not in which order the
            // database gives them.
            list.sort();
            return list;
        };
        QVariantMap choice{{QStringLiteral("tableViewFormula"), QStringLiteral("Наименование")}};
        QCOMPARE(names(choice).size(), 3);
        choice.insert(QStringLiteral("fieldEditHasForbiddenGroupChoice"), true);
        QCOMPARE(names(choice), (QStringList{QStringLiteral("Кофе молотый"), QStringLiteral("Чай чёрный")}));
        choice.remove(QStringLiteral("fieldEditHasForbiddenGroupChoice"));
        // The second way to forbid groups: the choice no longer carries the flag, and the table's
        // own features do instead.
        QVERIFY(m_db.runSql(QStringLiteral(
            "UPDATE s_content_meta.t_table SET purpose = 'hierarchical_forbiddenGroupChoice' WHERE id = 1003")));
        // The features are the table's metadata unit's, read when it loads.
        ObjectDataUnit *meta = objectDataHelper->getMetaDataUnit(dictionary(QStringLiteral("Номенклатура")), ObjectInfo(),
                                                                 ObjectInfo());
        // The change was made by SQL behind the helper's back. The metadata unit is shared and
        // keeps what it has read, so without this refresh the next choice would still use the old
        // features. The same holds after the value is put back below.
        meta->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
        QCOMPARE(names(choice), (QStringList{QStringLiteral("Кофе молотый"), QStringLiteral("Чай чёрный")}));
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content_meta.t_table SET purpose = 'hierarchical' WHERE id = 1003")));
        meta->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
        QCOMPARE(names(choice).size(), 3);

        // The caller's conditions are terms of their own: an OR in one of
        // them neither lets groups through nor escapes the typed text.
        choice.insert(QStringLiteral("additionalSelection"),
                      QStringLiteral("Номенклатура.ПризнакГруппы = true OR Номенклатура.Цена > 100"));
        choice.insert(QStringLiteral("fieldEditHasForbiddenGroupChoice"), true);
        QCOMPARE(names(choice), (QStringList{QStringLiteral("Кофе молотый"), QStringLiteral("Чай чёрный")}));
        choice.insert(QStringLiteral("text"), QStringLiteral("кофе"));
        QCOMPARE(names(choice), QStringList{QStringLiteral("Кофе молотый")});
        choice.remove(QStringLiteral("additionalSelection"));
        // The same condition through the other key, which takes a list of conditions. The typed
        // text "кофе" is still in the choice, so one item is expected again.
        choice.insert(QStringLiteral("forSearchFilters"),
                      QStringList{QStringLiteral("Номенклатура.ПризнакГруппы = true OR Номенклатура.Цена > 100")});
        QCOMPARE(names(choice), QStringList{QStringLiteral("Кофе молотый")});
    }

    // A table's metadata record that could not be read (the metabase table
    // out of reach for a moment) leaves its meta data unit unread: the next
    // "refresh when not refreshed" reads it again. Kept as read, the empty
    // record stood for the table's features for the rest of the process (a
    // hierarchical dictionary opened as a flat list, its restricting
    // features gone).
    void aMetaRecordThatCouldNotBeReadIsReadAgain()
    {
        ObjectDataUnit *meta = objectDataHelper->getMetaDataUnit(dictionary(QStringLiteral("Номенклатура")), ObjectInfo(),
                                                                 ObjectInfo());
        QVERIFY(meta);
        // Reads the features in the way that is tested: a refresh happens only if the unit does
        // not count as refreshed. The result therefore shows whether the failed read was
        // remembered as done.
        const auto features = [meta]() {
            if (!meta->isRefreshed())
                meta->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
            return meta->getObjectFieldValue(QStringLiteral("ОсобенностиТаблицы"), 0).toString();
        };
        meta->reset();
        QCOMPARE(features(), QStringLiteral("hierarchical"));
        meta->reset();
        // Renaming the table makes the read fail while the connection and the rest of the metabase
        // stay in order.
        QVERIFY(m_db.runSql(QStringLiteral("ALTER TABLE s_content_meta.t_table RENAME TO t_table_away")));
        const QString unread = features();
        // The name is put back before the unread value is compared. A failed comparison leaves the
        // slot at once, and the metabase would then stay without its table for the tests that
        // follow.
        QVERIFY(m_db.runSql(QStringLiteral("ALTER TABLE s_content_meta.t_table_away RENAME TO t_table")));
        QCOMPARE(unread, QString());
        // No reset stands before this call. It can give the features again only if the failed read
        // left the unit unrefreshed.
        QCOMPARE(features(), QStringLiteral("hierarchical"));
    }

    // The typed text is searched as typed: its "%", "_" and backslash are
    // no wildcards ("о_" would otherwise list every name with an "о" and a
    // letter after it).
    void itemsForChoiceSearchTheTypedTextAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // One name that holds the three special characters. As wildcards, "%" alone would match
        // each name and "К_фе" would match "Кофе молотый"; taken literally, the first finds this
        // name alone and the second finds none.
        const QStringList mix{QStringLiteral("Смесь о_5%\\x")};
        QTest::newRow("underscore") << QStringLiteral("о_") << mix;
        QTest::newRow("percent") << QStringLiteral("5%") << mix;
        QTest::newRow("percent alone") << QStringLiteral("%") << mix;
        QTest::newRow("backslash") << QStringLiteral("\\x") << mix;
        QTest::newRow("wildcard between letters") << QStringLiteral("К_фе") << QStringList();
        QTest::newRow("plain letters") << QStringLiteral("оф") << QStringList{QStringLiteral("Кофе молотый")};
    }

    void itemsForChoiceSearchTheTypedTextAsTyped()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (id, name, price, is_group) "
                                           "VALUES (9301, 'Смесь о_5%\\x', 1, false)")));
        QList<QPair<quint64, QString>> items;
        int count = 0;
        objectDataHelper->getContentDataUnitItems(
            dictionary(QStringLiteral("Номенклатура")), ObjectInfo(), ObjectInfo(),
            QVariantMap{{QStringLiteral("text"), text}, {QStringLiteral("tableViewFormula"), QStringLiteral("Наименование")}},
            items, count, 10);
        // Deleted before the result is compared, so a failed comparison does not leave a fourth
        // item for the next data rows.
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE id = 9301")));
        QStringList names;
        for (const auto &item : items)
            names.append(item.second);
        names.sort();
        QCOMPARE(names, expected);
    }
};

// Makes a main function with a core application and no GUI. The moc include after it is needed
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DbObjectDataHelperTest)
#include "tst_db_objectdatahelper.moc"
