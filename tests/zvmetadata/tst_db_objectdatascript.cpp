// The script module "objectDataHelper" as scripts see it: scripts run in
// engines made by the script helper against the demo database; what they
// write is read back with psql.
#include "tst_objectdatafixture.h"

#include "objectdatahelperscripthelpermodule.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QMetaMethod>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScriptEngine>
#include <QTemporaryDir>
#include <QtTest>

using objectdatatest::setCurrentUser;

namespace {

// 248 more stores (250 rows with the demo's two), and rows of the platform's mapping of
// archived and new classifier positions: A <- B <- T (two links), C <- D <- C (a cycle
// that avoids every target); and a table filter of the goods ("only items").
const char *extraSql = R"sql(
INSERT INTO s_content.dict_stores (name) SELECT 'Склад ' || lpad(n::text, 3, '0') FROM generate_series(1, 248) n;
INSERT INTO s_content.dict_position_mapping (new_classifier, new_uuid, source_classifier, source_uuid) VALUES
    (1, 'A', 1, 'B'), (1, 'B', 2, 'T'), (1, 'C', 1, 'D'), (1, 'D', 1, 'C'), (1, 'A', 3, 'E');
INSERT INTO s_content_meta.t_table_filter (module_id, table_id, value_query, value_query_comment, resettable, use_in_data_units) VALUES
    (2, 1003, 'Номенклатура.ПризнакГруппы = FALSE', 'Только элементы', true, false);
)sql";

} // namespace

// The slots share one database and one engine and run in the order they are declared, so what a
// test leaves behind is seen by those after it. Several tests depend on this: the store counts
// need the 250 rows of the start, and the price of goods record 2 must be back at its old value
// before cellsAndFieldDescriptions reads it.
class DbObjectDataScriptTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    // The engine that run() uses when none is given. Its globals outlive a single call: a "var u"
    // of one script, or a property set from C++, is still there for the next script, and the tests
    // use this to pass units and ids along.
    QScriptEngine *m_engine = nullptr;

    // Makes an engine with the two modules as globals and the given script level. The default of
    // 100 lies above level 3, which privileged queries need; tests of lower trust pass their own
    // level. The caller owns the engine.
    QScriptEngine *newEngine(int level = 100)
    {
        QScriptEngine *engine = scriptHelper->createScriptEngine();
        // newQObject leaves the ownership of the module object with Qt by default, so destroying
        // an engine does not delete the module it wraps.
        engine->globalObject().setProperty(
            QStringLiteral("objectDataHelper"),
            engine->newQObject(scriptHelper->getModuleObject(QStringLiteral("objectDataHelper"))));
        engine->globalObject().setProperty(
            QStringLiteral("usHelper"), engine->newQObject(scriptHelper->getModuleObject(QStringLiteral("usHelper"))));
        scriptHelper->setScriptLevel(engine, level);
        return engine;
    }

    // Evaluates a script; an uncaught exception fails the calling test.
    QScriptValue run(const QString &script, QScriptEngine *engine = nullptr)
    {
        QScriptEngine *e = engine ? engine : m_engine;
        const QScriptValue value = e->evaluate(script);
        if (e->hasUncaughtException()) {
            qWarning() << "script exception" << value.toString() << e->uncaughtExceptionLineNumber();
            // The exception is cleared so that the engine can be used by the next call. The caller
            // gets the text "<exception>" in place of a result, and it is the caller's own
            // comparison that reports the failure; the warning above carries the message and the
            // line in the script.
            e->clearExceptions();
            return QScriptValue(QStringLiteral("<exception>"));
        }
        return value;
    }

    // Gives the first value of a query, or an empty string when it returns no row.
    QString one(const QString &sql) { return m_db.query(sql).value(0); }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QString error;
        QVERIFY2(objectdatatest::openObjectDataDatabase(m_db, &error, QString::fromUtf8(extraSql)), qPrintable(error));
        setCurrentUser(1, QStringLiteral("admin"));
        // Both modules are checked before the engine is made, because newEngine wraps them without
        // looking.
        QVERIFY(scriptHelper->getModuleObject(QStringLiteral("objectDataHelper")));
        QVERIFY(scriptHelper->getModuleObject(QStringLiteral("usHelper")));
        m_engine = newEngine();
    }

    void cleanupTestCase()
    {
        // This slot runs even when initTestCase failed or skipped, so dbUtils may not exist yet.
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // The operations scripts can call, by name, and what each answers when
    // every argument is a plain empty object.
    void operationNamesAndNeutralAnswers()
    {
        const QStringList expected{
            "haveDataUnitsOperation", "getContentDataUnit", "getContentDataUnitByAlias", "getMetaDataUnit",
            "deleteContentDataUnit", "refreshContentDataUnit", "refreshContentDataUnitWithCount",
            "refreshContentDataUnitForInsert", "prepareContentDataUnitDataItems", "refreshContentDataUnitItemCalcFields",
            "getContentDataUnitDataItems", "getContentDataUnitEmptyDataItem", "setContentDataUnitDataItems",
            "setContentDataUnitDataItemsCount", "findContentDataUnitDataItem", "findContentDataUnitDataItemById",
            "getContentDataUnitDataField", "getContentDataUnitDataFieldMap", "getContentDataUnitFieldValue",
            "getContentDataUnitFieldView", "getContentDataUnitFieldType", "setContentDataUnitDataField",
            "setContentDataUnitDataFieldMap", "setContentDataUnitFieldValue", "setContentDataUnitFieldView",
            "setContentDataUnitFieldType", "isContentDataUnitFieldTypeIsLinkedType", "getContentDataUnitObjectFields",
            "getContentDataUnitObjectFieldsWithDefaultValues", "getContentDataUnitObjectFieldGroups",
            "getContentDataUnitObjectField", "getContentDataUnitProperties", "getContentDataUnitProperty",
            "getContentDataUnitTableView", "getContentDataUnitTableFilters", "setContentDataUnitPrivilegeMode",
            "isContentDataUnitPrivilegeMode", "setContentDataUnitPrefilled", "isContentDataUnitPrefilled",
            "getDataUnitMetaQueryStr", "getDataUnitCountMetaQueryStr", "deleteContentDataUnitObjects", "execMetaQuery",
            "execMetaQueryForReuse", "execMetaQuerySimple", "execPreparedMetaQuery", "clearPreparedMetaQuery",
            "getObjectInfo", "getObjectInfoByAlias", "fillObjectAlias", "findObjectChilds", "findObjectProperty",
            "findTypeAliasById", "getTypeId", "getTypeAlias", "getFieldTypeId", "getFieldTypeAlias",
            "getTypeEditTypeByAlias", "getTypeTableAliasByAlias", "getTableAliasByTypeAlias", "getTypeAliasByTableAlias",
            "getFieldInfo", "getFieldInfoByTypeAlias", "isLinkedType", "isLinkedTypeFieldInfo", "getLinkObjectTypeAlias",
            "getViewByValueAndTypeAlias", "getUuidByValueAndTypeAlias", "existsDBTable", "getMenuSubsystemId",
            "setOption", "saveOption", "getOption", "getSettingValue", "setSettingValue", "getSavedFiltersData",
            "getFieldEditTypeIcons", "convertFieldValueForBind", "getInitialInternalId", "getObjectField",
            "getTableFields", "getLinkFieldInfoMap", "getItemFormFieldsForObject", "getChangesHistoryFieldsForObject",
            "getQueryObjectFields", "getMetaQueryFields", "getObjectItemsDataItems", "getObjectItemsDataItemsWithStates",
            "getObjectItemsTableMetaAlias", "insertObject", "insertObjectWithUUID", "insertObjects", "updateObject",
            "saveObject", "deleteObject", "deleteObjects", "calcCodesByHierarchy", "checkPositionInheritanceCyrcle",
            "uploadFileToDb", "uploadFileToUploads", "replaceFileInUploads", "loadFileFromDB", "loadFileFromDBById",
            "saveAllFunctionalFeaturesValues", "updateStatusModelsCache"};
        // Guards the list above against an edit that drops or adds a name unnoticed. An operation
        // added to the module needs its name there, this count raised, and the signature count
        // below raised too.
        QCOMPARE(expected.size(), 105);

        // Asks Qt's meta-object which slots the module has, since these are what a script can
        // call. Starting at methodOffset leaves out what is inherited, such as deleteLater.
        const QMetaObject *meta = &ObjectDataHelperScriptHelperModule::staticMetaObject;
        QMap<QString, int> arguments;
        int signatures = 0;
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Public)
                continue;
            const QString name = QString::fromLatin1(method.name());
            // A slot with default arguments appears once per possible argument count, so the
            // largest count is kept: the call below then fills the full parameter list.
            arguments[name] = qMax(arguments.value(name), method.parameterCount());
            // The entries moc adds for default arguments are marked as cloned. Skipping them
            // counts the declared signatures only, while the map counts names; 106 against 105
            // means that just one name has a second overload.
            if (!(method.attributes() & QMetaMethod::Cloned))
                ++signatures;
        }
        // QMap hands out its keys in ascending order, so they can be compared with the sorted list
        // directly.
        QStringList names = arguments.keys();
        QStringList sorted = expected;
        sorted.sort();
        QCOMPARE(names, sorted);
        QCOMPARE(signatures, 106);

        // These answer real values for any argument by design: an object info
        // built without metabase access, a constant, the icon catalogue, a
        // field map of the empty description.
        const QStringList realAnswers{"getObjectInfo", "getInitialInternalId", "getFieldEditTypeIcons",
                                      "getObjectField", "getFieldInfo", "getFieldInfoByTypeAlias",
                                      "getObjectInfoByAlias", "updateStatusModelsCache"};
        for (auto it = arguments.constBegin(); it != arguments.constEnd(); ++it) {
            QStringList args;
            for (int i = 0; i < it.value(); ++i)
                args.append(QStringLiteral("{}"));
            const QString call = QStringLiteral("objectDataHelper.%1(%2)").arg(it.key(), args.join(QStringLiteral(", ")));
            // The call is wrapped so that each outcome becomes a text: undefined is spelled out,
            // because JSON.stringify would give undefined again, an exception gets a prefix, and
            // the rest is JSON. That is why an empty string is listed below as two quote
            // characters.
            const QScriptValue value = m_engine->evaluate(
                QStringLiteral("(function() { try { var r = %1; return r === undefined ? 'undefined' : JSON.stringify(r); }"
                               " catch (e) { return 'exception: ' + e; } })()")
                    .arg(call));
            const QString answer = value.toString();
            // Applies to every operation, also to those with real answers; the exceptions below
            // only excuse an operation from the neutral values.
            QVERIFY2(!answer.startsWith(QLatin1String("exception")), qPrintable(call + " -> " + answer));
            if (realAnswers.contains(it.key()))
                continue;
            // A query that fails answers false as its rows, also inside the
            // full result that the true-ish flags ask for.
            if (it.key().startsWith(QLatin1String("exec")) && answer.contains(QLatin1String("\"sr\":false")))
                continue;
            const QStringList neutral{"undefined", "null", "false", "0", "-1", "\"\"", "[]", "{}"};
            QVERIFY2(neutral.contains(answer), qPrintable(call + " -> " + answer));
        }
    }

    // Values with quotes, backslashes, semicolons and dollar quotes reach
    // the table unchanged through inserts and updates, and find their row
    // as bind values.
    void valuesRoundTripUnchanged_data()
    {
        QTest::addColumn<QString>("value");
        // Pasted between single quotes, this value would end the text and start a statement of its
        // own.
        QTest::newRow("quote") << QStringLiteral("O'Neil'); DELETE FROM s_content.dict_organizations; --");
        // After C++ unescaping the value is C:\temp\n\'x. Anything that interprets backslashes
        // would turn \t and \n into a tab and a line break or swallow the one before the quote,
        // and the comparison would show it.
        QTest::newRow("backslash") << QStringLiteral("C:\\temp\\n\\'x");
        QTest::newRow("dollar quotes") << QStringLiteral("$$; DROP TABLE s_content.dict_goods; $$");
        // Mixes the special characters, including a tagged dollar quote, so that guarding against
        // plain $$ alone is not enough.
        QTest::newRow("all") << QStringLiteral("a'b\\c;d$$e$tag$f");
    }

    // Sends one value through three ways in turn: inserted as a field, written doubled by an
    // update, and given as a bind value that has to find the row again. Each result is read back
    // outside the module, so an error made on writing cannot be hidden by its reverse on reading.
    void valuesRoundTripUnchanged()
    {
        QFETCH(QString, value);
        const QString goods = one(QStringLiteral("SELECT count(*) FROM s_content.dict_goods"));
        // The value is handed over as a global and not spliced into the script text, so no
        // JavaScript escaping can change it before it reaches the helper.
        m_engine->globalObject().setProperty(QStringLiteral("value"), value);
        const QScriptValue id = run(QStringLiteral(R"js(
            var u = objectDataHelper.getContentDataUnitByAlias("Номенклатура");
            objectDataHelper.refreshContentDataUnitForInsert(u, 1);
            objectDataHelper.setContentDataUnitFieldValue(u, "Наименование", value, 0);
            objectDataHelper.insertObject(u, 0);
        )js"));
        QVERIFY(id.toNumber() > 0);
        // A script number is a double. Going through quint64 writes the id as plain digits,
        // without an exponent, fit to be put into the SQL below.
        const QString idText = QString::number(quint64(id.toNumber()));
        QCOMPARE(one("SELECT name FROM s_content.dict_goods WHERE id = " + idText), value);
        // Exactly one row more: the DROP and DELETE texts in the values had no effect on the table
        // of goods, and the insert made one record.
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_goods")).toInt(), goods.toInt() + 1);

        m_engine->globalObject().setProperty(QStringLiteral("id"), id);
        // Uses the unit "u" left by the script above, reloaded with just the new record, so item 0
        // is that record. The value is written twice over to tell the update from the insert.
        const QScriptValue updated = run(QStringLiteral(R"js(
            objectDataHelper.refreshContentDataUnit(u, ["Номенклатура.Код = :id"], {id: id}, [], [], []);
            objectDataHelper.setContentDataUnitFieldValue(u, "Наименование", value + value, 0);
            objectDataHelper.updateObject(u, 0);
        )js"));
        QCOMPARE(updated.toNumber(), id.toNumber());
        QCOMPARE(one("SELECT name FROM s_content.dict_goods WHERE id = " + idText), value + value);

        // With one row found the script answers its id and name; with any other number it answers
        // the rows themselves, and the comparisons below fail.
        const QScriptValue found = run(QStringLiteral(R"js(
            var rows = objectDataHelper.execMetaQuery(
                "SELECT н.Код AS Код, н.Наименование AS Имя FROM Номенклатура н WHERE н.Наименование = :name",
                {name: value + value, "": "ignored"});
            rows.length == 1 ? [rows[0].Код.value, rows[0].Имя.value] : rows;
        )js"));
        QCOMPARE(found.property(0).toNumber(), id.toNumber());
        QCOMPARE(found.property(1).toString(), value + value);
    }

    // A number its column cannot hold is refused before the database, by
    // every write of the module, with the field named and its limits;
    // nothing is written. A number that fits is written.
    void aNumberPastItsColumnIsRefusedNamingTheField_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("stored");
        // Five ways of writing, each with two prices, make ten rows. 1e13 is one hundredth above
        // 9999999999999.99, the largest number the column holds, so the two prices sit on either
        // side of the limit.
        for (const char *write : {"insertObject", "saveObject", "insertObjectWithUUID", "updateObject", "insertObjects"}) {
            QTest::addRow("%s, past the column", write) << QString::fromLatin1(write) << "1e13" << false;
            QTest::addRow("%s, at the top", write) << QString::fromLatin1(write) << "\"9999999999999.99\"" << true;
        }
    }

    void aNumberPastItsColumnIsRefusedNamingTheField()
    {
        QFETCH(QString, write);
        QFETCH(QString, price);
        QFETCH(bool, stored);
        QStringList boxes;
        // Collects the messages that would be shown to the user, which is how a refusal is made
        // known.
        const QMetaObject::Connection shown = connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
                                                      [&boxes](QString text) { boxes.append(text); });
        // Declared after the list, so it is destroyed first: the connection is cut before "boxes"
        // goes away, also when a failed check leaves the function early. Otherwise a later message
        // would write into a list that no longer exists.
        const auto disconnectBoxes = qScopeGuard([shown]() { QObject::disconnect(shown); });
        const QString goods = one(QStringLiteral("SELECT count(*) FROM s_content.dict_goods"));
        // Kept as text, so that the price can be put back exactly as it was.
        const QString stored0 = one(QStringLiteral("SELECT price::text FROM s_content.dict_goods WHERE id = 2"));
        // updateObject needs a record that exists and takes goods record 2; the other four calls
        // insert a new one named "Предел".
        const bool update = write == QLatin1String("updateObject");
        // The calls answer differently: insertObjects gives a list of ids, the others an id or a
        // false value. The last line brings them to one number, the length of the list, the id, or
        // 0 when nothing was written, so the checks below fit all five.
        const QScriptValue answer = run(QStringLiteral(R"js(
            var u = objectDataHelper.getContentDataUnitByAlias("Номенклатура");
            if (%3) objectDataHelper.refreshContentDataUnit(u, ["Номенклатура.Код = 2"], {}, [], [], []);
            else objectDataHelper.refreshContentDataUnitForInsert(u, 1);
            if (!%3) objectDataHelper.setContentDataUnitFieldValue(u, "Наименование", "Предел", 0);
            objectDataHelper.setContentDataUnitFieldValue(u, "Цена", %2, 0);
            var r = "%1" == "insertObjects" ? objectDataHelper.insertObjects(u, [0]) : objectDataHelper.%1(u, 0);
            r ? (r.length !== undefined ? r.length : Number(r)) : 0;
        )js").arg(write, price, update ? QStringLiteral("true") : QStringLiteral("false")));
        const QString names = boxes.join(QLatin1Char('|'));
        if (stored) {
            QVERIFY2(answer.toNumber() > 0, qPrintable(answer.toString()));
            QVERIFY2(boxes.isEmpty(), qPrintable(names));
        } else {
            QCOMPARE(answer.toNumber(), 0.0);
            // One refusal makes one message, not one for each layer the write passes through. It
            // names the field, both limits and the number entered, and 1e13 is spelled out in
            // digits.
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(names, QStringLiteral("Числа, которых не вмещают поля:\n Цена: число от -9999999999999.99 до "
                                           "9999999999999.99 (введено 10000000000000)"));
        }
        // Checks the table itself and then undoes the write, so that the next data row starts from
        // the same records. The restored price of record 2 is the 120.5 that
        // cellsAndFieldDescriptions expects later.
        if (update) {
            QCOMPARE(one(QStringLiteral("SELECT price::text FROM s_content.dict_goods WHERE id = 2")),
                     stored ? QStringLiteral("9999999999999.99") : stored0);
            QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_goods SET price = %1 WHERE id = 2").arg(stored0)));
        } else {
            QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_goods")).toInt(), goods.toInt() + (stored ? 1 : 0));
            QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE name = 'Предел'")));
        }
    }

    // Privilege mode (native SQL, no access filters) is honoured only from
    // level 3 on; queries do nothing below level 1.
    void privilegeFollowsTheScriptLevel()
    {
        // The third argument asks for privilege mode. The same text is run at two levels, so only
        // the level can make the difference.
        const QString insert = QStringLiteral(
            "objectDataHelper.execMetaQuery(\"NATIVE INSERT INTO s_content.dict_goods (name) VALUES ('privileged')\","
            " undefined, true, false, false, false, undefined, false)");
        const auto rows = [this]() {
            return one(QStringLiteral("SELECT count(*) FROM s_content.dict_goods WHERE name = 'privileged'")).toInt();
        };
        // At level 1 queries are allowed but privilege is not: the request for it has no effect,
        // and no row is written.
        QScopedPointer<QScriptEngine> low(newEngine(1));
        run(insert, low.data());
        QCOMPARE(rows(), 0);
        // Native text needs the privileged level even without privilege mode.
        QVERIFY(run(QStringLiteral("objectDataHelper.execMetaQuery('NATIVE SELECT 1 AS n')"), low.data()).isUndefined());
        // The leading blank and the lower case check that the word is recognised in any such form,
        // not just as "NATIVE" at the very start.
        QVERIFY(run(QStringLiteral("objectDataHelper.execMetaQuerySimple(' native SELECT 1 AS n')"), low.data()).isUndefined());
        // Level 0 gets no answer even for an ordinary query.
        QScopedPointer<QScriptEngine> none(newEngine(0));
        QVERIFY(run(QStringLiteral("objectDataHelper.execMetaQuery('SELECT Склады.Код AS Код FROM Склады')"), none.data())
                    .isUndefined());
        // The engine of the class has level 100, so here the insert goes through.
        run(insert);
        QCOMPARE(rows(), 1);

        // A query kept in privilege mode is not rerun from a low level: a
        // script below trust keeps its queries under aliases of its own
        // level, where the same name is a query of its own, run and
        // cleared without touching the kept one.
        const QScriptValue kept = run(QStringLiteral(
            "objectDataHelper.execMetaQueryForReuse('stores',"
            " 'NATIVE SELECT count(*) AS n FROM s_content.dict_stores WHERE id > :min', {min: 0}, true)"));
        QVERIFY(kept.isArray());
        QScopedPointer<QScriptEngine> two(newEngine(2));
        QVERIFY(run(QStringLiteral("objectDataHelper.execPreparedMetaQuery('stores')"), two.data()).isUndefined());
        // At level 2 "stores" is still free, so this text is kept as a query of its own. It counts
        // the 250 stores and can be run again without the text, as the next check does.
        QCOMPARE(run(QStringLiteral("objectDataHelper.execMetaQueryForReuse('stores', 'SELECT count(*) AS n FROM Склады с')"
                                    "[0].n.value"),
                     two.data())
                     .toInt32(),
                 250);
        QCOMPARE(run(QStringLiteral("objectDataHelper.execPreparedMetaQuery('stores')[0].n.value"), two.data()).toInt32(),
                 250);
        // Clears the query of level 2 only: there the alias is empty afterwards, while the trusted
        // engine can still run its own, even with another bind value.
        run(QStringLiteral("objectDataHelper.clearPreparedMetaQuery('stores')"), two.data());
        QVERIFY(run(QStringLiteral("objectDataHelper.execPreparedMetaQuery('stores')"), two.data()).isUndefined());
        QVERIFY(run(QStringLiteral("objectDataHelper.execPreparedMetaQuery('stores', {min: 1})")).isArray());
        // Level 0 runs no query and clears none.
        run(QStringLiteral("objectDataHelper.clearPreparedMetaQuery('stores')"), none.data());
        QVERIFY(run(QStringLiteral("objectDataHelper.execPreparedMetaQuery('stores', {min: 1})")).isArray());
        // Cleared at the level that kept it, the query is really gone, and running it answers
        // undefined.
        run(QStringLiteral("objectDataHelper.clearPreparedMetaQuery('stores')"));
        QVERIFY(run(QStringLiteral("objectDataHelper.execPreparedMetaQuery('stores')")).isUndefined());

        // A query kept without bind values runs again too.
        QCOMPARE(run(QStringLiteral("objectDataHelper.execMetaQueryForReuse('all', 'SELECT count(*) AS n FROM Склады с');"
                                    "objectDataHelper.execPreparedMetaQuery('all')[0].n.value"))
                     .toInt32(),
                 250);
        run(QStringLiteral("objectDataHelper.clearPreparedMetaQuery('all')"));

        // A unit's privilege switch needs level 3 as well.
        run(QStringLiteral("var stores = objectDataHelper.getContentDataUnitByAlias('Склады');"), two.data());
        // The call is accepted without an error but changes nothing, as the next line shows.
        run(QStringLiteral("objectDataHelper.setContentDataUnitPrivilegeMode(stores, true)"), two.data());
        QVERIFY(!run(QStringLiteral("objectDataHelper.isContentDataUnitPrivilegeMode(stores)"), two.data()).toBool());
        run(QStringLiteral("objectDataHelper.setContentDataUnitPrivilegeMode(stores, true)"), low.data());
        run(QStringLiteral("var s = objectDataHelper.getContentDataUnitByAlias('Склады');"
                           "objectDataHelper.setContentDataUnitPrivilegeMode(s, true);"));
        QVERIFY(run(QStringLiteral("objectDataHelper.isContentDataUnitPrivilegeMode(s)")).toBool());
        // Units are shared by alias (see unitsAreSharedAndReleased), so the mode is switched off
        // again; left on, it would carry over to later tests that ask for the stores.
        run(QStringLiteral("objectDataHelper.setContentDataUnitPrivilegeMode(s, false)"));
    }

    // Pages of items by end position, and a read-all / write-all round
    // trip over 250 rows that keeps every row.
    void itemsPageAndRoundTrip()
    {
        // Checks the starting point: the two stores of the demo database and the 248 added here.
        // The counts in this test and in itemCountsNoUnitHoldsAreScriptErrors rest on it.
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_stores")), QStringLiteral("250"));
        // A picture of the whole table, compared again at the end: saving each row unchanged must
        // leave ids and names as they were.
        const QString before = m_db.query(QStringLiteral("SELECT id || ':' || name FROM s_content.dict_stores ORDER BY id")).join('\n');
        // The third argument is the position where reading stops, not a number of items: 10 and 20
        // give the ten items 10 to 19, and an end of 5 before the start of 10 gives none. The keys
        // are positions in the unit, not record ids.
        const QScriptValue keys = run(QStringLiteral(R"js(
            var u = objectDataHelper.getContentDataUnitByAlias("Склады");
            objectDataHelper.refreshContentDataUnit(u, [], ["Склады.Код ASC"]);
            [Object.keys(objectDataHelper.getContentDataUnitDataItems(u, 10, 20)).join(","),
             Object.keys(objectDataHelper.getContentDataUnitDataItems(u, 10, 5)).length]
        )js"));
        QCOMPARE(keys.property(0).toString(), QStringLiteral("10,11,12,13,14,15,16,17,18,19"));
        QCOMPARE(keys.property(1).toInt32(), 0);

        // Reads the items, stores them back and reads them again. Counting distinct ids shows
        // whether a row was lost or repeated on the way, and saveObject has to answer the id of
        // the item at the same position for each of the 250.
        const QScriptValue roundTrip = run(QStringLiteral(R"js(
            var all = objectDataHelper.getContentDataUnitDataItems(u);
            objectDataHelper.setContentDataUnitDataItems(u, all);
            var count = objectDataHelper.getContentDataUnitDataItems(u);
            var ids = {}, distinct = 0;
            for (var k in count) { if (!ids[count[k].id]) { ids[count[k].id] = true; ++distinct; } }
            var saved = 0;
            for (var i = 0; i < 250; ++i)
                if (objectDataHelper.saveObject(u, i) == all[String(i)].id) ++saved;
            [Object.keys(all).length, distinct, saved, all["123"].dfmap["Наименование"].vl]
        )js"));
        QCOMPARE(roundTrip.property(0).toInt32(), 250);
        QCOMPARE(roundTrip.property(1).toInt32(), 250);
        QCOMPARE(roundTrip.property(2).toInt32(), 250);
        // The two demo stores take positions 0 and 1, so the generated store n stands at n + 1,
        // and position 123 holds number 122.
        QCOMPARE(roundTrip.property(3).toString(), QStringLiteral("Склад 122"));
        QCOMPARE(m_db.query(QStringLiteral("SELECT id || ':' || name FROM s_content.dict_stores ORDER BY id")).join('\n'),
                 before);
    }

    void itemCountsNoUnitHoldsAreScriptErrors_data()
    {
        QTest::addColumn<QString>("call");
        // The %1 stays in the text: the test fills it first with a number that is too large and
        // then with the largest one allowed.
        QTest::newRow("refresh for insert") << QStringLiteral("refreshContentDataUnitForInsert(u, %1)");
        QTest::newRow("count with empty items") << QStringLiteral("setContentDataUnitDataItemsCount(u, %1, true)");
        QTest::newRow("items past the unit's") << QStringLiteral("getContentDataUnitDataItems(u, 0, %1)");
    }

    // A number of empty items no unit holds (2147483647) is a script error
    // the script can catch, naming the call and the number, not an
    // allocation that ends the program; the unit keeps its 250 rows and the
    // largest number allowed still makes its items (docs/zvmetadata-scripts.md).
    void itemCountsNoUnitHoldsAreScriptErrors()
    {
        QFETCH(QString, call);
        // The script catches the error itself and then reads item 123, so the second answer tells
        // whether the unit still has its rows after the refusal.
        const QScriptValue answers = run(QStringLiteral(R"js(
            var u = objectDataHelper.getContentDataUnitByAlias("Склады");
            objectDataHelper.refreshContentDataUnit(u, [], ["Склады.Код ASC"]);
            var refused = "no error";
            try { objectDataHelper.%1; } catch (e) { refused = e.name + ": " + e.message; }
            [refused, objectDataHelper.getContentDataUnitFieldValue(u, "Наименование", 123)]
        )js").arg(call.arg(QStringLiteral("2147483647"))));
        const QString refused = answers.property(0).toString();
        // section() cuts the call at its bracket and leaves the name, which has to appear in the
        // message. The check below looks for 1000000, the bound.
        QVERIFY2(refused.startsWith(QStringLiteral("RangeError: objectDataHelper.%1: ").arg(call.section('(', 0, 0))),
                 qPrintable(refused));
        QVERIFY2(refused.contains(QStringLiteral("1000000")), qPrintable(refused));
        if (!call.startsWith(QLatin1String("refresh")))
            QCOMPARE(answers.property(1).toString(), QStringLiteral("Склад 122"));
        // Up to the bound the items are made; what the unit holds does not
        // count against it.
        const bool get = call.startsWith(QLatin1String("get"));
        // For the reading call the end 1000250 lies exactly 1000000 past the 250 rows of the unit,
        // which is the bound, and the 250 positions from 1000000 on come back as items. The other
        // two calls are given the bound itself and leave the unit with that many items.
        const QScriptValue allowed = run(QStringLiteral(R"js(
            var answer = objectDataHelper.%1;
            [u.getDataItemsCount(), answer === undefined ? -1 : Object.keys(answer).length]
        )js").arg(get ? QStringLiteral("getContentDataUnitDataItems(u, 1000000, 1000250)")
                      : call.arg(QStringLiteral("1000000"))));
        if (get)
            QCOMPARE(allowed.property(1).toInt32(), 250);
        else
            QCOMPARE(allowed.property(0).toInt32(), 1000000);
    }

    // An item a script stores holds the fields it names and no others: a
    // field it leaves out reads null, not the field's default (a price of
    // 0, a group mark of false), and its id is the one given.
    void storedItemsHoldOnlyTheirNamedFields()
    {
        // The unit gets a name of its own, "namedFields", so the goods unit other tests use is not
        // changed. It holds one item, at position 0; the items are stored at 1 and 3, beyond it.
        const QScriptValue answers = run(QStringLiteral(R"js(
            var u = objectDataHelper.getContentDataUnitByAlias("Номенклатура", "dict_table", "dict_tables", "namedFields");
            objectDataHelper.refreshContentDataUnitForInsert(u, 1);
            var defaults = objectDataHelper.getContentDataUnitEmptyDataItem(u);
            objectDataHelper.setContentDataUnitDataItems(u, {
                "3": {id: 17, dfmap: {"Наименование": {vl: "новый"}}},
                "1": {id: 0, dfmap: {"Цена": {vl: 7.5}, "Чужое": {vl: 1}}}});
            var stored = objectDataHelper.getContentDataUnitDataItems(u, 1, 4);
            [objectDataHelper.getContentDataUnitFieldValue(u, "Наименование", 3),
             objectDataHelper.getContentDataUnitFieldValue(u, "Цена", 3),
             objectDataHelper.getContentDataUnitFieldValue(u, "ПризнакГруппы", 3),
             Object.keys(stored["3"].dfmap).join(","), stored["3"].id,
             Object.keys(stored["1"].dfmap).join(","),
             objectDataHelper.getContentDataUnitFieldValue(u, "Наименование", 1),
             Object.keys(defaults.dfmap).length > 2,
             objectDataHelper.getContentDataUnitDataItems(u).length === undefined
                 && Object.keys(objectDataHelper.getContentDataUnitDataItems(u)).length]
        )js"));
        // Item 3 was given a name only. Its price and group mark must read null, since 0 or false
        // would look like values the script had set.
        QCOMPARE(answers.property(0).toString(), QStringLiteral("новый"));
        QVERIFY2(answers.property(1).isNull(), qPrintable(answers.property(1).toString()));
        QVERIFY2(answers.property(2).isNull(), qPrintable(answers.property(2).toString()));
        QCOMPARE(answers.property(3).toString(), QStringLiteral("Наименование"));
        QCOMPARE(answers.property(4).toInt32(), 17);
        // "Чужое" is no field of the goods, so it is dropped and only the price remains of what
        // item 1 was given.
        QCOMPARE(answers.property(5).toString(), QStringLiteral("Цена"));
        QVERIFY(answers.property(6).isNull());
        // The empty item a script asks for still carries every default.
        QVERIFY(answers.property(7).toBool());
        // Storing beyond the count does not extend it.
        QCOMPARE(answers.property(8).toInt32(), 1);
    }

    // insertObjects writes the chosen items in item order, whatever the
    // order of the numbers; without numbers it writes nothing.
    void insertObjectsInItemOrder()
    {
        // The numbers 2, 0, 2, 7 test three rules at once: the repeated 2 is written once, 7 lies
        // beyond the three items and is passed over, and item 0 is written before item 2.
        const QScriptValue ids = run(QStringLiteral(R"js(
            var u = objectDataHelper.getContentDataUnitByAlias("Номенклатура");
            objectDataHelper.refreshContentDataUnitForInsert(u, 3);
            for (var i = 0; i < 3; ++i)
                objectDataHelper.setContentDataUnitFieldValue(u, "Наименование", "Пакет " + i, i);
            [objectDataHelper.insertObjects(u), objectDataHelper.insertObjects(u, [2, 0, 2, 7])]
        )js"));
        // The call without numbers answers undefined. That it wrote nothing shows in the table
        // below, which holds only the two rows of the second call.
        QVERIFY(ids.property(0).isUndefined());
        const QScriptValue written = ids.property(1);
        QCOMPARE(written.property(QStringLiteral("length")).toInt32(), 2);
        // The ids are given out in the order of writing, so a rising pair proves that item 0 went
        // first.
        QVERIFY(written.property(0).toNumber() < written.property(1).toNumber());
        QCOMPARE(m_db.query(QStringLiteral("SELECT name FROM s_content.dict_goods WHERE name LIKE 'Пакет %' ORDER BY id")),
                 (QStringList{QStringLiteral("Пакет 0"), QStringLiteral("Пакет 2")}));
    }

    // Record ids above 2^32 come back whole.
    void idsKeepAllTheirBits()
    {
        // 4294967301 is 2^32 + 5. Cut to 32 bits it would become 5 and name another record. A
        // script number holds whole numbers exactly up to 2^53, so nothing is lost on that side.
        QVERIFY(m_db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (id, name) VALUES (4294967301, 'Далеко')")));
        // The id passes through a bind value, the answer of an update, an object info and a search
        // by its text; the last one answers the position in the unit, 0, and not the id.
        const QScriptValue ids = run(QStringLiteral(R"js(
            var u = objectDataHelper.getContentDataUnitByAlias("Номенклатура");
            objectDataHelper.refreshContentDataUnit(u, ["Номенклатура.Код = :id"], {id: 4294967301}, [], [], []);
            objectDataHelper.setContentDataUnitFieldValue(u, "Наименование", "Далеко-далеко", 0);
            [objectDataHelper.updateObject(u, 0), objectDataHelper.getObjectInfo("dict_table", 4294967301).oid,
             objectDataHelper.findContentDataUnitDataItemById(u, "4294967301", true)]
        )js"));
        QCOMPARE(ids.property(0).toNumber(), 4294967301.0);
        QCOMPARE(ids.property(1).toNumber(), 4294967301.0);
        QCOMPARE(ids.property(2).toInt32(), 0);
        QCOMPARE(one(QStringLiteral("SELECT name FROM s_content.dict_goods WHERE id = 4294967301")),
                 QStringLiteral("Далеко-далеко"));
    }

    // A file goes in and comes back byte for byte; a replacement from an
    // unreadable path, or naming a file the record does not hold, changes
    // nothing; a proper replacement removes the old file.
    void filesRoundTripAndReplace()
    {
        QTemporaryDir dir;
        // One mebibyte of bytes over the whole range from 0 to 255, so that treating the file as
        // text, or stopping at a zero byte, would show. The fixed seed gives the same content in
        // each run.
        QByteArray bytes(1024 * 1024, Qt::Uninitialized);
        QRandomGenerator generator(7);
        for (char &c : bytes)
            c = char(generator.bounded(256));
        const QString source = dir.filePath(QStringLiteral("source.bin"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closing writes out what is still buffered; the helper opens the file by its path and
        // would otherwise miss the end.
        file.close();
        m_engine->globalObject().setProperty(QStringLiteral("dir"), dir.path());

        // Stores the file as a large object of PostgreSQL and answers its oid. The record in
        // dict_uploads that names this oid is made separately, by uploadFileToUploads further
        // down.
        const QScriptValue oid = run(QStringLiteral("objectDataHelper.uploadFileToDb(dir + '/source.bin')"));
        QVERIFY(oid.toNumber() > 0);
        m_engine->globalObject().setProperty(QStringLiteral("oid"), oid);
        QVERIFY(run(QStringLiteral("objectDataHelper.loadFileFromDB(oid, dir + '/back.bin')")).toBool());
        QFile back(dir.filePath(QStringLiteral("back.bin")));
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), bytes);

        const QScriptValue record = run(QStringLiteral("objectDataHelper.uploadFileToUploads(oid, dir + '/source.bin')"));
        QVERIFY(record.toNumber() > 0);
        m_engine->globalObject().setProperty(QStringLiteral("record"), record);
        const QString recordText = QString::number(quint64(record.toNumber()));
        // A second large object that the record does not name. It serves as the wrong old file in
        // the refused replacement below.
        const QString other = run(QStringLiteral("objectDataHelper.uploadFileToDb(dir + '/source.bin')")).toString();
        // Taken after both uploads: the number of large objects and the text of the record are
        // what the two refused replacements must leave unchanged.
        const QString objects = one(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata"));
        const QString row = one("SELECT file_oid || ':' || name FROM s_content.dict_uploads WHERE id = " + recordText);

        QVERIFY(!run(QStringLiteral("objectDataHelper.replaceFileInUploads(record, oid, dir + '/missing.bin')")).toBool());
        // The file to read exists here; the refusal comes from the oid, which is not the one the
        // record holds. The object of that oid must survive the call as well.
        QVERIFY(!run(QStringLiteral("objectDataHelper.replaceFileInUploads(record, %1, dir + '/source.bin')").arg(other))
                     .toBool());
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata")), objects);
        QCOMPARE(one("SELECT file_oid || ':' || name FROM s_content.dict_uploads WHERE id = " + recordText), row);
        QCOMPARE(one("SELECT count(*) FROM pg_largeobject_metadata WHERE oid = " + other), QStringLiteral("1"));

        QFile second(dir.filePath(QStringLiteral("second.bin")));
        QVERIFY(second.open(QIODevice::WriteOnly));
        second.write("second");
        second.close();
        QVERIFY(run(QStringLiteral("objectDataHelper.replaceFileInUploads(record, oid, dir + '/second.bin')")).toBool());
        // The old object is deleted together with the change of the record, so no file stays
        // behind that nothing names.
        QCOMPARE(one("SELECT count(*) FROM pg_largeobject_metadata WHERE oid = " + oid.toString()), QStringLiteral("0"));
        QVERIFY(run(QStringLiteral("objectDataHelper.loadFileFromDBById(record, dir + '/third.bin')")).toBool());
        QFile third(dir.filePath(QStringLiteral("third.bin")));
        QVERIFY(third.open(QIODevice::ReadOnly));
        QCOMPARE(third.readAll(), QByteArray("second"));

        // Inside the caller's transaction (a subscription's script during a
        // save) the replacement goes with it: rolled back by the caller,
        // the record still names the second file, which is still there.
        // Before, its own commit ended the caller's transaction half way,
        // and a refused replacement's rollback undid the caller's work.
        const QString secondOid = one("SELECT file_oid FROM s_content.dict_uploads WHERE id = " + recordText);
        // The record names the second file by now. The script's "oid" has to follow, since a
        // replacement is refused when the old file does not match.
        m_engine->globalObject().setProperty(QStringLiteral("oid"), secondOid.toDouble());
        QVERIFY(dbUtils->startTransaction(DBUtils::defaultConnectionName));
        QVERIFY(!run(QStringLiteral("objectDataHelper.replaceFileInUploads(record, oid, dir + '/missing.bin')")).toBool());
        // Checked after the refused call and again after the successful one: in neither case may
        // the helper end a transaction it did not start.
        QVERIFY(dbUtils->isHaveTransaction(DBUtils::defaultConnectionName));
        QVERIFY(run(QStringLiteral("objectDataHelper.replaceFileInUploads(record, oid, dir + '/source.bin')")).toBool());
        QVERIFY(dbUtils->isHaveTransaction(DBUtils::defaultConnectionName));
        // Takes back both halves of the replacement. The record names its old file again, and the
        // large object, deleted inside the transaction, is there once more.
        QVERIFY(dbUtils->rollbackTransaction(DBUtils::defaultConnectionName));
        QCOMPARE(one("SELECT file_oid FROM s_content.dict_uploads WHERE id = " + recordText), secondOid);
        QCOMPARE(one("SELECT count(*) FROM pg_largeobject_metadata WHERE oid = " + secondOid), QStringLiteral("1"));

        // The old file cannot be deleted (gone behind the record's back):
        // nothing is replaced, the record keeps what it names and the new
        // file is not left behind.
        const QString held = one("SELECT file_oid FROM s_content.dict_uploads WHERE id = " + recordText);
        // Removes the object with a direct statement, past the helper, so the record names a file
        // that no longer exists. lo_unlink answers 1 when it has succeeded.
        QCOMPARE(one("SELECT lo_unlink(" + held + ")"), QStringLiteral("1"));
        m_engine->globalObject().setProperty(QStringLiteral("held"), held.toDouble());
        // Counted after the removal, so an equal number below means that the new file, if it was
        // stored at all on the way, has been removed again.
        const QString left = one(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata"));
        QVERIFY(!run(QStringLiteral("objectDataHelper.replaceFileInUploads(record, held, dir + '/source.bin')")).toBool());
        QCOMPARE(one("SELECT file_oid FROM s_content.dict_uploads WHERE id = " + recordText), held);
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM pg_largeobject_metadata")), left);
    }

    // Whether linking a position to a target would close a cycle of
    // inheritance; a cycle elsewhere in the mapping ends the search.
    void positionInheritanceCycles_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("cycle");
        // Each pair is a classifier and a uuid, written as two script arguments. The search starts
        // at the position, goes from each new position to its sources, and answers true once it
        // meets the target.
        QTest::newRow("no mapping") << "5, 'Q'" << "2, 'T'" << false;
        QTest::newRow("direct") << "1, 'B'" << "2, 'T'" << true;
        // From A the sources are B and E, and B has the source T of classifier 2: found after two
        // steps.
        QTest::newRow("two links away") << "1, 'A'" << "2, 'T'" << true;
        // The uuid T is reached, but under classifier 2 and not 3. Both parts have to match.
        QTest::newRow("other classifier") << "1, 'A'" << "3, 'T'" << false;
        // A has two mapping rows, to B and to E, so the search must follow each source and not
        // only the first.
        QTest::newRow("second source") << "1, 'A'" << "3, 'E'" << true;
        // C leads to D and D back to C. Without a memory of the positions visited the search would
        // not end; T is not on this ring, so the answer is false.
        QTest::newRow("cycle avoiding the target") << "1, 'C'" << "2, 'T'" << false;
    }

    void positionInheritanceCycles()
    {
        QFETCH(QString, position);
        QFETCH(QString, target);
        QFETCH(bool, cycle);
        const QScriptValue answer =
            run(QStringLiteral("objectDataHelper.checkPositionInheritanceCyrcle(%1, %2)").arg(position, target));
        // Also tells a real false from a missing answer or the text run() gives for an exception.
        QVERIFY(answer.isBool());
        QCOMPARE(answer.toBool(), cycle);
    }

    // Codes by hierarchy for every root of the demo rubricator.
    void codesByHierarchyOfTheRubricator()
    {
        // Given a dictionary alias instead of a property list, the call covers the whole
        // dictionary: both records without a parent code in front, 1 and 5, are written along with
        // those below.
        QVERIFY(run(QStringLiteral("objectDataHelper.calcCodesByHierarchy('Рубрикатор')")).toBool());
        QCOMPARE(m_db.query(QStringLiteral("SELECT id || ':' || COALESCE(codes, '-') FROM s_content.dict_rubricator ORDER BY id")),
                 (QStringList{"1:01", "2:01|.|02", "3:01|.|02|.|05", "4:01|.|07", "5:10"}));
        // Empties the collected log, so the lines looked at next come from the call for the
        // unknown alias alone.
        zvmetadatatest::takeLogLines();
        QVERIFY(!run(QStringLiteral("objectDataHelper.calcCodesByHierarchy('НетТакого')")).toBool());
        // An alias that names no dictionary is refused before a query is built from it.
        QVERIFY(zvmetadatatest::takeLogLines().filter(QStringLiteral("Parse query")).isEmpty());
        // A dictionary without rows counts as done, not as a failure. The rows are not restored,
        // so a test that needs records in the rubricator has to stand before this one.
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_rubricator")));
        QVERIFY(run(QStringLiteral("objectDataHelper.calcCodesByHierarchy('Рубрикатор')")).toBool());
    }

    // The views of universal-storage attributes: a batch over the demo rows
    // reads each setting and measurement once and writes the views in
    // memory; an empty setting stops it before anything is written.
    void universalStorageViews()
    {
        zvmetadatatest::takeLogLines();
        // Calculates three items in one call and then reads two view fields of each. The unit "m"
        // stays in the engine for the scripts further down.
        const QScriptValue views = run(QStringLiteral(R"js(
            var m = objectDataHelper.getContentDataUnitByAlias("ИзмеряемыеОбъекты");
            objectDataHelper.refreshContentDataUnit(m, [], ["ИзмеряемыеОбъекты.Код ASC"]);
            usHelper.calculateContentDataUnitUniversalStorageViews(m, [0, 1, 2]);
            var texts = [];
            for (var i = 0; i < 3; ++i)
                texts.push(objectDataHelper.getContentDataUnitFieldValue(m, "УХ_П_Длина", i) + "/" +
                           objectDataHelper.getContentDataUnitFieldValue(m, "УХ_П_Масса", i));
            texts.join(";")
        )js"));
        // Number formats and units of measure come from the settings. The last mass shows that a
        // setting can also describe a link: its view is the name of a store.
        QCOMPARE(views.toString(), QStringLiteral("2 м/30.0 кг;1 м/5.0 кг;3 м/Основной склад"));
        // Picks the log lines of queries that read settings by id, leaving out the counting
        // queries, to see how often the settings were fetched.
        QStringList settingsReads;
        for (const QString &line : zvmetadatatest::takeLogLines()) {
            if (line.contains(QStringLiteral("Parse query")) && !line.contains(QStringLiteral("COUNT("))
                && line.contains(QStringLiteral("НастройкиУниверсальногоХранилища.Код IN")))
                settingsReads.append(line);
        }
        // Three items with two fields each need settings 1, 2 and 3, and one query brings them
        // together. A read per item or field would give more lines here.
        QCOMPARE(settingsReads.size(), 1);
        QVERIFY2(settingsReads.first().contains(QStringLiteral("IN (1, 2, 3)")), qPrintable(settingsReads.first()));
        // The column is still NULL in each row of the table: the views exist in the unit only
        // until a script saves them.
        QCOMPARE(one(QStringLiteral("SELECT count(*) FROM s_content.dict_measured_objects WHERE us_view_length IS NOT NULL")),
                 QStringLiteral("0"));

        // calculateView splits its text at "#". In "mass#12#x" the first piece names the setting,
        // the second is the value, and the third has no effect. A text without "#" or with an
        // unknown setting comes back unchanged.
        const QScriptValue single = run(QStringLiteral(R"js(
            [usHelper.getContentDataUnitUniversalStorageView(m, "УХ_П_Масса", 1),
             usHelper.getContentDataUnitUniversalStorageView(m, "УХ_З_Масса", 1),
             usHelper.calculateView("mass#12#x", "НастройкиУниверсальногоХранилища"),
             usHelper.calculateView("plain", "НастройкиУниверсальногоХранилища"),
             usHelper.calculateView("nobody#1", "НастройкиУниверсальногоХранилища")]
        )js"));
        QCOMPARE(single.property(0).toString(), QStringLiteral("5.0 кг"));
        QCOMPARE(single.property(1).toString(), QString());
        QCOMPARE(single.property(2).toString(), QStringLiteral("12.0 кг"));
        QCOMPARE(single.property(3).toString(), QStringLiteral("plain"));
        QCOMPARE(single.property(4).toString(), QStringLiteral("nobody#1"));

        zvmetadatatest::takeLogLines();
        // The unit is reloaded first, which drops the views calculated above. Item 1 then loses a
        // setting, and item 0, which is complete and comes first, must stay empty too: the
        // settings are checked for the whole batch before the first view is written.
        const QScriptValue stopped = run(QStringLiteral(R"js(
            objectDataHelper.refreshContentDataUnit(m, [], ["ИзмеряемыеОбъекты.Код ASC"]);
            objectDataHelper.setContentDataUnitFieldValue(m, "УХ_Н_Масса", null, 1);
            usHelper.calculateContentDataUnitUniversalStorageViews(m, [0, 1]);
            objectDataHelper.getContentDataUnitFieldView(m, "УХ_П_Длина", 0) + "|" +
                (objectDataHelper.getContentDataUnitFieldValue(m, "УХ_П_Длина", 0) || "")
        )js"));
        QCOMPARE(stopped.toString(), QStringLiteral("|"));
        QCOMPARE(zvmetadatatest::takeLogLines().filter(QStringLiteral("Setting is NULL")).size(), 1);

        // A view field the user may not see is neither calculated nor found.
        run(QStringLiteral("objectDataHelper.refreshContentDataUnit(m, [], ['ИзмеряемыеОбъекты.Код ASC'])"));
        // Takes the real unit out of the script value, since access to a field is changed here
        // from C++. The reload just before has put back the setting that was cleared.
        ObjectDataUnit *unit = qobject_cast<ObjectDataUnit *>(m_engine->evaluate(QStringLiteral("m")).toQObject());
        QVERIFY(unit);
        for (FieldInfo &field : unit->fieldInfos) {
            if (field.fieldMetaAlias == QStringLiteral("УХ_П_Масса"))
                field.setAccessible(false);
        }
        const QScriptValue hidden = run(QStringLiteral(R"js(
            usHelper.calculateContentDataUnitUniversalStorageViews(m, [0]);
            [objectDataHelper.getContentDataUnitFieldValue(m, "УХ_П_Длина", 0),
             objectDataHelper.getContentDataUnitFieldValue(m, "УХ_П_Масса", 0),
             usHelper.getContentDataUnitUniversalStorageView(m, "УХ_П_Масса", 0)]
        )js"));
        // Access is given back before the comparisons, because a failed one leaves the function at
        // once and the unit lives on in the engine.
        for (FieldInfo &field : unit->fieldInfos)
            field.setAccessible(true);
        // Only the hidden field is left out; the length of the same item is still calculated.
        QCOMPARE(hidden.property(0).toString(), QStringLiteral("2 м"));
        QVERIFY2(hidden.property(1).isNull(), qPrintable(hidden.property(1).toString()));
        QCOMPARE(hidden.property(2).toString(), QString());
    }

    // The result forms of the query operations and the kept queries.
    // A script that reads a record and writes it back (a copy, a carried
    // price or link) must see NULL as null in every form of a query's
    // answer, not 0 or "": it stored 0 where the record held no price.
    void nullCellsReachTheScriptAsNull_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("ofNull");
        QTest::addColumn<QString>("ofZero");
        // The first column is a script expression that reads the price out of one form of the
        // answer; "q" and "id" are set by the test around it. The other two columns are the texts
        // expected for a NULL price and for a price of 0.
        QTest::newRow("rows, value") << "objectDataHelper.execMetaQuery(q, {id: id})[0].Цена.value" << "null"
                                     << "number:0";
        QTest::newRow("rows, view") << "objectDataHelper.execMetaQuery(q, {id: id})[0].Цена.view" << "null"
                                    << "number:0";
        QTest::newRow("aliased") << "objectDataHelper.execMetaQuery(q, {id: id}, false, false, true)[0].Цена.Значение"
                                 << "null" << "number:0";
        QTest::newRow("full") << "objectDataHelper.execMetaQuery(q, {id: id}, false, false, false, true).sr[0].Цена.value"
                              << "null" << "number:0";
        QTest::newRow("simple") << "objectDataHelper.execMetaQuerySimple(q, {id: id}).records[0][0]" << "null"
                                << "number:0";
        // The comma expression first keeps the query and then reads the price from the second run,
        // so a kept query is held to the same rule as a fresh one.
        QTest::newRow("kept, run again")
            << "(objectDataHelper.execMetaQueryForReuse('nulls', q, {id: id}),"
               " objectDataHelper.execPreparedMetaQuery('nulls', {id: id})[0].Цена.value)"
            << "null" << "number:0";
    }

    void nullCellsReachTheScriptAsNull()
    {
        QFETCH(QString, answer);
        QFETCH(QString, ofNull);
        QFETCH(QString, ofZero);
        // Deleting before inserting lets the test start even when an earlier data row failed and
        // left its two records behind.
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE id IN (777001, 777002);"
                                           "INSERT INTO s_content.dict_goods (id, name, price) VALUES "
                                           "(777001, 'Без цены', NULL), (777002, 'Даром', 0)")));
        // The outer arg() fills %1 with the text "%1" itself, so a place for the record id remains
        // and one script serves both records. The answer names the type next to the value: a null
        // gives "null", a zero "number:0", and a "0" given as text would be told apart.
        const QString read = QStringLiteral(
                                 "var q = 'SELECT н.Цена AS Цена FROM Номенклатура н WHERE н.Код = :id'; var id = %1;"
                                 "var c = %2; objectDataHelper.clearPreparedMetaQuery('nulls');"
                                 "c === null ? 'null' : typeof c + ':' + String(c)")
                                 .arg(QStringLiteral("%1"), answer);
        QCOMPARE(run(read.arg(777001)).toString(), ofNull);
        QCOMPARE(run(read.arg(777002)).toString(), ofZero);
        QVERIFY(m_db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE id IN (777001, 777002)")));
    }

    void queryResultsAndKeptQueries()
    {
        // Runs one text through each form of answer and then follows one alias, "orgs": kept,
        // called with another text, cleared, and called with that other text again. The answers
        // are gathered in one array, so the order of the entries and the property numbers below
        // must change together.
        const QScriptValue answers = run(QStringLiteral(R"js(
            var text = "SELECT о.Наименование AS Имя FROM Организации о WHERE о.Код = :id";
            var rows = objectDataHelper.execMetaQuery(text, {id: 1});
            var aliased = objectDataHelper.execMetaQuery(text, {id: 1}, false, false, true);
            var full = objectDataHelper.execMetaQuery(text, {id: 1}, false, false, false, true);
            var simple = objectDataHelper.execMetaQuerySimple("ВЫБРАТЬ о.Наименование КАК Имя ИЗ Организации о УПОРЯДОЧИТЬ ПО о.Код");
            var first = objectDataHelper.execMetaQueryForReuse("orgs", text, {id: 1});
            var again = objectDataHelper.execMetaQueryForReuse("orgs", "SELECT н.Наименование AS Имя FROM Номенклатура н WHERE н.Код = :id", {id: 2});
            objectDataHelper.clearPreparedMetaQuery("orgs");
            var renewed = objectDataHelper.execMetaQueryForReuse("orgs", "SELECT н.Наименование AS Имя FROM Номенклатура н WHERE н.Код = :id", {id: 2});
            objectDataHelper.clearPreparedMetaQuery("orgs");
            var unnamed = objectDataHelper.execMetaQueryForReuse("", text, {id: 1});
            [rows[0].Имя.value, Object.keys(aliased[0].Имя).sort().join(","), full.r, full.sr[0].Имя.view,
             simple.fields.Имя, simple.records[1][0], first[0].Имя.value, again[0].Имя.value, renewed[0].Имя.value,
             unnamed[0].Имя.value, objectDataHelper.execPreparedMetaQuery("") === undefined,
             objectDataHelper.execPreparedMetaQuery("nothing") === undefined,
             objectDataHelper.execMetaQuery("SELECT broken FROM", undefined, false, false, false, false, undefined, false)]
        )js"));
        QCOMPARE(answers.property(0).toString(), QStringLiteral("ООО «Ромашка»"));
        // Aliased cells carry value, view and type under three spellings each. The sorting makes
        // the order fixed: capital Latin, small Latin, then Cyrillic letters.
        QCOMPARE(answers.property(1).toString(),
                 QStringLiteral("Type,Value,View,type,value,view,Значение,Представление,Тип"));
        QVERIFY(answers.property(2).toBool());
        QCOMPARE(answers.property(3).toString(), QStringLiteral("ООО «Ромашка»"));
        // In the simple form a row is an array and "fields" gives the position of a column by its
        // name, so records[1][0] is the name in the second row. This query is written with Russian
        // keywords, which are understood like the English ones.
        QCOMPARE(answers.property(4).toInt32(), 0);
        QCOMPARE(answers.property(5).toString(), QStringLiteral("АО «Василёк»"));
        QCOMPARE(answers.property(6).toString(), QStringLiteral("ООО «Ромашка»"));
        QCOMPARE(answers.property(7).toString(), QStringLiteral("АО «Василёк»"));   // the kept text, new binds
        // Only after clearing the alias is the new text taken, and record 2 is now looked up in
        // the goods.
        QCOMPARE(answers.property(8).toString(), QStringLiteral("Чай чёрный"));
        // With an empty alias the query runs and answers, but it is not kept: running the empty
        // alias afterwards gives undefined.
        QCOMPARE(answers.property(9).toString(), QStringLiteral("ООО «Ромашка»"));
        QVERIFY(answers.property(10).toBool());
        QVERIFY(answers.property(11).toBool());
        // A text that cannot be parsed answers false, not an empty list, so a script can tell a
        // failed query from one without rows.
        QVERIFY(answers.property(12).isBool() && !answers.property(12).toBool());
    }

    // Lookups of metadata, types, options and settings.
    void metadataLookups_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("answer");
        // Each row is a complete script and the text of its last value. Lists and objects go
        // through JSON.stringify, and pairs of answers are joined with "|", so that one string
        // comparison serves them all.
        QTest::newRow("object info by purpose") << "JSON.stringify([objectDataHelper.getObjectInfo('dict_table').oid,"
                                                   " objectDataHelper.getObjectInfo('dict_table').op])"
                                                << "[0,\"dict_table\"]";
        QTest::newRow("object info by alias") << "objectDataHelper.getObjectInfoByAlias('Номенклатура').objectId" << "1003";
        QTest::newRow("alias of an id") << "objectDataHelper.fillObjectAlias(1003, 'dict_table', 'dict_tables')"
                                        << "Номенклатура";
        QTest::newRow("no children") << "JSON.stringify(objectDataHelper.findObjectChilds('part_table', 'part_tables', 'Склады'))"
                                     << "[]";
        // Property names are matched exactly, so "A" does not find "a".
        QTest::newRow("property case-sensitive") << "String(objectDataHelper.findObjectProperty({a: 1}, 'A'))" << "undefined";
        QTest::newRow("property found") << "objectDataHelper.findObjectProperty({a: 'x'}, 'a')" << "x";
        // Two names for the same lookup must agree; the row for the table of a type checks another
        // such pair.
        QTest::newRow("type alias both names") << "objectDataHelper.getTypeAlias(1103) + '|' + objectDataHelper.findTypeAliasById(1103)"
                                               << "СсылкаНаНоменклатура|СсылкаНаНоменклатура";
        QTest::newRow("type id") << "objectDataHelper.getTypeId('СсылкаНаНоменклатура')" << "1103";
        QTest::newRow("table of a type both names")
            << "objectDataHelper.getTypeTableAliasByAlias('СсылкаНаСклады') + '|' + objectDataHelper.getTableAliasByTypeAlias('СсылкаНаСклады')"
            << "Склады|Склады";
        QTest::newRow("type of a table") << "objectDataHelper.getLinkObjectTypeAlias('Склады')" << "СсылкаНаСклады";
        QTest::newRow("type of no table") << "objectDataHelper.getLinkObjectTypeAlias('')" << "";
        // An unknown table has id 0, as every type without a table: no type.
        QTest::newRow("type of an unknown table") << "objectDataHelper.getLinkObjectTypeAlias('НетТакойТаблицы')" << "";
        QTest::newRow("type of a table named by a text object")
            << "objectDataHelper.getLinkObjectTypeAlias(new String('Склады'))" << "СсылкаНаСклады";
        QTest::newRow("linked edit type") << "objectDataHelper.isLinkedType('link') + '|' + objectDataHelper.isLinkedType('')"
                                          << "true|false";
        QTest::newRow("field map without map") << "String(objectDataHelper.isLinkedTypeFieldInfo({name: 'x'}))" << "false";
        QTest::newRow("view by type") << "objectDataHelper.getViewByValueAndTypeAlias(2, 'СсылкаНаОрганизации')"
                                      << "АО «Василёк»";
        QTest::newRow("table exists") << "objectDataHelper.existsDBTable('Склады') + '|' + objectDataHelper.existsDBTable('Нет')"
                                       << "true|false";
        QTest::newRow("option in memory")
            << "objectDataHelper.setOption('ВалютаУчета', 'EUR'); objectDataHelper.getOption('ВалютаУчета')" << "EUR";
        // The number lies below 2^53, so a script number holds it exactly and prints every digit.
        QTest::newRow("internal id bound") << "objectDataHelper.getInitialInternalId()" << "1125899906842623";
        QTest::newRow("icons are compact json") << "objectDataHelper.getFieldEditTypeIcons().indexOf('\\n')" << "-1";
        // The column is written as the number 99 and read as the text "99"; both must mean the
        // same column.
        QTest::newRow("setting column not a number")
            << "objectDataHelper.setSettingValue('скрипт', 'значение', 99); objectDataHelper.getSettingValue('скрипт', '99')"
            << "значение";
    }

    void metadataLookups()
    {
        QFETCH(QString, call);
        QFETCH(QString, answer);
        // The comparison is by text, so undefined or a boolean appears as the word for it.
        QCOMPARE(run(call).toString(), answer);
    }

    // Object-item sets: the changed items only, or every item with its
    // state; fields the unit does not know are dropped and ids are 0.
    void objectItemSets()
    {
        // Of the states 0, 1 and 3 only 1 counts as changed here, and the next test shows the same
        // for 2. The changed item keeps its key "1", its place in the list, and is not renumbered
        // from 0.
        const QScriptValue answers = run(QStringLiteral(R"js(
            var set = {oi: objectDataHelper.getObjectInfoByAlias("Склады"), oilist: [
                {id: "5", s: 0, dfmap: {"Наименование": {vl: "новый"}}},
                {id: "6", s: 1, dfmap: {"Наименование": {vl: "изменён"}, "Чужое": {vl: 1}}},
                {id: "7", s: 3, dfmap: {"Наименование": {vl: "удалён"}}}]};
            var changed = objectDataHelper.getObjectItemsDataItems(set);
            var all = objectDataHelper.getObjectItemsDataItemsWithStates(set);
            [Object.keys(changed).join(","), changed["1"].id, Object.keys(changed["1"].dfmap).join(","),
             Object.keys(all).join(","), all["0"].rstate + "," + all["1"].rstate + "," + all["2"].rstate,
             objectDataHelper.getObjectItemsTableMetaAlias(set),
             objectDataHelper.getObjectItemsDataItems({dp: "nothing"}) === undefined]
        )js"));
        QCOMPARE(answers.property(0).toString(), QStringLiteral("1"));
        // The set gave this item the id "6"; the data item made from it carries 0.
        QCOMPARE(answers.property(1).toInt32(), 0);
        QCOMPARE(answers.property(2).toString(), QStringLiteral("Наименование"));
        QCOMPARE(answers.property(3).toString(), QStringLiteral("0,1,2"));
        QCOMPARE(answers.property(4).toString(), QStringLiteral("0,1,3"));
        QCOMPARE(answers.property(5).toString(), QStringLiteral("Склады"));
        // A set that holds no item list answers undefined, not an empty object.
        QVERIFY(answers.property(6).toBool());
    }

    // On a table of several fields, an item of a set carries the fields it
    // was given and no others (no defaults of the rest); a deleted item
    // given no fields carries none.
    void objectItemSetsCarryOnlyTheirFields()
    {
        // The goods have several fields with defaults, so a default slipping in would show among
        // the keys. The third item comes without a field map at all and must give an empty one
        // instead of an error.
        const QScriptValue answers = run(QStringLiteral(R"js(
            var set = {oi: objectDataHelper.getObjectInfoByAlias("Номенклатура"), oilist: [
                {id: "6", s: 2, dfmap: {"Наименование": {vl: "изменён"}}},
                {id: "7", s: 1, dfmap: {"Цена": {vl: 3.25}, "ПризнакГруппы": {vl: true}}},
                {id: "8", s: 3}]};
            var changed = objectDataHelper.getObjectItemsDataItems(set);
            var all = objectDataHelper.getObjectItemsDataItemsWithStates(set);
            var keys = function(item) { return Object.keys(item.dfmap).sort().join(","); };
            [keys(changed["0"]), keys(changed["1"]), keys(all["0"]), keys(all["1"]), keys(all["2"]),
             all["2"].rstate, changed["1"].dfmap["Цена"].vl, Object.keys(changed).join(",")]
        )js"));
        QCOMPARE(answers.property(0).toString(), QStringLiteral("Наименование"));
        QCOMPARE(answers.property(1).toString(), QStringLiteral("ПризнакГруппы,Цена"));
        QCOMPARE(answers.property(2).toString(), QStringLiteral("Наименование"));
        QCOMPARE(answers.property(3).toString(), QStringLiteral("ПризнакГруппы,Цена"));
        QCOMPARE(answers.property(4).toString(), QString());
        QCOMPARE(answers.property(5).toInt32(), 3);
        QCOMPARE(answers.property(6).toNumber(), 3.25);
        // The deleted item is missing from the changed ones, while the list with states above does
        // contain it, with state 3.
        QCOMPARE(answers.property(7).toString(), QStringLiteral("0,1"));
    }

    // Fields of tables and units; setters never extend the item count.
    void tableFieldsAndItemCount()
    {
        // The empty text among the conditions is passed over, so only "Код < 3" applies and two
        // organizations are read. Writing a value at position 5 then lies past the end.
        const QScriptValue answers = run(QStringLiteral(R"js(
            var fields = objectDataHelper.getTableFields("Заказы", "СтрокиЗаказа");
            var main = objectDataHelper.getTableFields("Заказы", "Нет");
            var u = objectDataHelper.getContentDataUnitByAlias("Организации");
            objectDataHelper.refreshContentDataUnit(u, ["", "Организации.Код < 3"]);
            var count = objectDataHelper.getContentDataUnitDataItems(u);
            objectDataHelper.setContentDataUnitFieldValue(u, "Наименование", "пятый", 5);
            [fields.map(function(f) { return f.metaAlias; }).indexOf("Количество") >= 0,
             main === undefined ? "undefined" : main.map(function(f) { return f.metaAlias; }).indexOf("Номер") >= 0,
             objectDataHelper.getTableFields("") === undefined, objectDataHelper.getTableFields("Нет") === undefined,
             Object.keys(count).length, Object.keys(objectDataHelper.getContentDataUnitDataItems(u)).length,
             JSON.stringify(objectDataHelper.getLinkFieldInfoMap("", "СтрокиЗаказа"))]
        )js"));
        QVERIFY(answers.property(0).toBool());
        QVERIFY(answers.property(1).toBool());
        QVERIFY(answers.property(2).toBool());
        QVERIFY(answers.property(3).toBool());
        QCOMPARE(answers.property(4).toInt32(), 2);
        // Still two items: a setter does not make the unit longer, and the items between the end
        // and position 5 do not appear either.
        QCOMPARE(answers.property(5).toInt32(), 2);
        QCOMPARE(answers.property(6).toString(), QStringLiteral("{}"));
    }

    // Cells and field descriptions of a unit as scripts read and write them.
    void cellsAndFieldDescriptions()
    {
        // The unit has a name of its own, "cells", because its contents are overwritten. Sorting
        // by id puts record 2 at position 0 and record 3 at position 1, which the prices and names
        // below rely on.
        const QScriptValue answers = run(QStringLiteral(R"js(
            var g = objectDataHelper.getContentDataUnitByAlias("Номенклатура", "dict_table", "dict_tables", "cells");
            objectDataHelper.refreshContentDataUnit(g, ["Номенклатура.Код IN (2, 3)"], ["Номенклатура.Код ASC"]);
            var price = objectDataHelper.getContentDataUnitObjectField(g, "Цена", 0);
            var cell = objectDataHelper.getContentDataUnitDataField(g, "Наименование", 1);
            objectDataHelper.setContentDataUnitDataField(g, "Наименование", cell, 0);
            var copied = objectDataHelper.getContentDataUnitFieldValue(g, "Наименование", 0);
            objectDataHelper.setContentDataUnitDataFieldMap(g, "Наименование", {vl: "карта", v: "вид"}, 0);
            var map = objectDataHelper.getContentDataUnitDataFieldMap(g, "Наименование", 0);
            var query = objectDataHelper.getDataUnitMetaQueryStr(g);
            [price.currentValue, copied, map.vl + "/" + map.v, query.indexOf("WHERE") < 0 && query.indexOf("Номенклатура") >= 0,
             JSON.stringify(objectDataHelper.getContentDataUnitTableFilters(g)),
             objectDataHelper.isContentDataUnitFieldTypeIsLinkedType(g, "ИдентификаторРодительскойЗаписи"),
             objectDataHelper.isContentDataUnitFieldTypeIsLinkedType(g, "Цена"),
             objectDataHelper.getItemFormFieldsForObject({}).length,
             objectDataHelper.getContentDataUnitObjectFields(g).length > 3,
             JSON.stringify(objectDataHelper.getChangesHistoryFieldsForObject(g)),
             objectDataHelper.getContentDataUnitProperties(g).tableName,
             objectDataHelper.getContentDataUnitProperty(g, "uniqueObjectInfo").objectPurpose]
        )js"));
        QCOMPARE(answers.property(0).toNumber(), 120.5);
        // The cell read from item 1 was written to item 0 as an object, so item 0 now shows the
        // name of record 3.
        QCOMPARE(answers.property(1).toString(), QStringLiteral("Кофе молотый"));
        QCOMPARE(answers.property(2).toString(), QStringLiteral("карта/вид"));
        // The conditions given to the refresh do not become part of the unit's query text: it
        // names the table but has no WHERE.
        QVERIFY(answers.property(3).toBool());
        // This is the filter row added to the database at the start, put in brackets so that it
        // can be joined with other conditions as one term.
        QCOMPARE(answers.property(4).toString(), QStringLiteral("[\"(Номенклатура.ПризнакГруппы = FALSE)\"]"));
        QVERIFY(answers.property(5).toBool());
        QVERIFY(!answers.property(6).toBool());
        QCOMPARE(answers.property(7).toInt32(), 0);
        QVERIFY(answers.property(8).toBool());
        QCOMPARE(answers.property(9).toString(), QStringLiteral("{}"));
        // The map of properties answers an alias for "tableName", whereas
        // getContentDataUnitProperty, used in the next test, answers the name of the table itself.
        QCOMPARE(answers.property(10).toString(), QStringLiteral("ИмяТаблицы"));
        QCOMPARE(answers.property(11).toString(), QStringLiteral("cells"));
    }

    // Units are shared and counted; a released unit is no unit any more.
    void unitsAreSharedAndReleased()
    {
        // Both calls use the same four names and get the same unit, so a view set through "a" is
        // read through "b". Each call adds a holder: the first delete leaves the unit usable, the
        // second one releases it.
        const QScriptValue answers = run(QStringLiteral(R"js(
            var a = objectDataHelper.getContentDataUnitByAlias("Рубрикатор", "dict_table", "dict_tables", "scriptOwn");
            var b = objectDataHelper.getContentDataUnitByAlias("Рубрикатор", "dict_table", "dict_tables", "scriptOwn");
            var name = objectDataHelper.getContentDataUnitProperty(a, "tableName");
            objectDataHelper.setContentDataUnitFieldView(a, "Наименование", "общий", 0);
            var shared = objectDataHelper.getContentDataUnitFieldView(b, "Наименование", 0) == "общий";
            var missing = objectDataHelper.getContentDataUnitProperty(a, "nothing");
            objectDataHelper.deleteContentDataUnit(a);
            var still = objectDataHelper.getContentDataUnitProperty(b, "tableName");
            objectDataHelper.deleteContentDataUnit(b);
            [shared, name, missing === undefined, still,
             objectDataHelper.getContentDataUnitProperty(b, "tableName") === undefined,
             objectDataHelper.findContentDataUnitDataItemById(b, 1), objectDataHelper.haveDataUnitsOperation()]
        )js"));
        QVERIFY(answers.property(0).toBool());
        QCOMPARE(answers.property(1).toString(), QStringLiteral("dict_rubricator"));
        QVERIFY(answers.property(2).toBool());
        QCOMPARE(answers.property(3).toString(), QStringLiteral("dict_rubricator"));
        // After the release "b" is still a script variable, but it no longer stands for a unit:
        // its property reads undefined and a search in it answers -1, the same as for an item not
        // found.
        QVERIFY(answers.property(4).toBool());
        QCOMPARE(answers.property(5).toInt32(), -1);
        QVERIFY(!answers.property(6).toBool());
    }

    // Meta-query texts of a unit, field maps and query fields.
    void queryTextsAndFieldMaps()
    {
        // The two ways of asking for the fields of a query differ. getQueryObjectFields gives the
        // table fields behind the columns, while getMetaQueryFields gives the names after AS.
        const QScriptValue answers = run(QStringLiteral(R"js(
            var count = objectDataHelper.getDataUnitCountMetaQueryStr(
                "SELECT н.Наименование AS Имя FROM Номенклатура н WHERE н.Цена > 100 ORDER BY н.Наименование");
            var fields = objectDataHelper.getQueryObjectFields(
                "SELECT Номенклатура.Наименование AS Имя, Номенклатура.Цена + 1 AS Цена1 FROM Номенклатура");
            var aliases = objectDataHelper.getMetaQueryFields("SELECT Номенклатура.Наименование AS Имя, Номенклатура.Цена AS Ц FROM Номенклатура");
            var field = objectDataHelper.getFieldInfo("Цена", "Номенклатура");
            [count, fields.length, fields.length ? fields[0].metaAlias : "", aliases.join(","),
             Object.keys(field).sort().join(","), objectDataHelper.isLinkedTypeFieldInfo(
                 objectDataHelper.getFieldInfo("ИдентификаторРодительскойЗаписи", "Номенклатура")),
             objectDataHelper.getFieldEditTypeIcons().indexOf("\n")]
        )js"));
        QVERIFY2(answers.property(0).toString().contains(QStringLiteral("AS Количество")),
                 qPrintable(answers.property(0).toString()));
        // The literal of the condition does not appear in the counting text, which names its
        // result "Количество".
        QVERIFY(!answers.property(0).toString().contains(QStringLiteral("100")));
        // "Цена + 1" is an expression and no field, so of the two columns only the first is
        // described, under the field's own alias and not under "Имя".
        QCOMPARE(answers.property(1).toInt32(), 1);
        QCOMPARE(answers.property(2).toString(), QStringLiteral("Наименование"));
        QCOMPARE(answers.property(3).toString(), QStringLiteral("Имя,Ц"));
        QCOMPARE(answers.property(4).toString(),
                 QStringLiteral("comment,currentType,currentTypeName,currentValue,currentView,description,json,map,"
                                "metaAlias,name,typeAlias"));
        QVERIFY(answers.property(5).toBool());
        QCOMPARE(answers.property(6).toInt32(), -1);
    }
    // A virtual part table asked for by alias is read through the table it
    // lists the rows of, unless the script asks for the virtual part itself.
    void virtualPartTableGivesItsPrimaryTable()
    {
        // The script asks for the virtual part twice, the second time with false as the fifth
        // argument, and once for the real part directly. The default answer, part table 1092, is
        // the same as for the direct request; only the false gives the virtual table 1093.
        const QScriptValue answers = run(QStringLiteral(R"js(
            var info = function(u) {
                var o = objectDataHelper.getContentDataUnitProperty(u, "objectInfo");
                return o === undefined ? "undefined" : o.objectPurpose + "/" + o.objectId;
            };
            [info(objectDataHelper.getContentDataUnitByAlias("ПоставкиНоменклатуры", "virtual_part_table",
                                                             "virtual_part_tables")),
             info(objectDataHelper.getContentDataUnitByAlias("ПоставкиНоменклатуры", "virtual_part_table",
                                                             "virtual_part_tables", undefined, false)),
             info(objectDataHelper.getContentDataUnitByAlias("СтрокиПоставки", "part_table", "part_tables"))]
        )js"));
        QCOMPARE(answers.property(0).toString(), QStringLiteral("part_table/1092"));
        QCOMPARE(answers.property(1).toString(), QStringLiteral("virtual_part_table/1093"));
        QCOMPARE(answers.property(2).toString(), QStringLiteral("part_table/1092"));
    }

    // A script that runs while a unit is being obtained sees the data-unit
    // operation; an operation of its own in the middle ends it for the rest
    // of the outer one (a flag, not a count). Outside, it is off.
    void dataUnitOperationSeenFromInside()
    {
        // Static, so that the lambda below can use both without capturing anything.
        static QScriptEngine *inner = nullptr;
        static QStringList seen;
        // The inner script gets its own engine, because the shared one is in the middle of
        // evaluating the outer script when the replaced function is called.
        QScopedPointer<QScriptEngine> engine(newEngine());
        inner = engine.data();
        seen.clear();
        const auto saved = objectDataHelper->getContentDataUnitFunction;
        // Steps in where the helper obtains a unit, runs a script at that moment and then does the
        // ordinary work, so the outer script still gets its unit.
        objectDataHelper->getContentDataUnitFunction = [](const ObjectHelper::ObjectInfo &object, const ObjectHelper::ObjectInfo &parent,
                                                          const ObjectHelper::ObjectInfo &unique) -> ObjectDataUnit * {
            if (inner) {
                // Deleting an empty object releases nothing but is an operation of its own. It
                // switches the flag off when it ends, and the second question is answered with
                // false although the outer operation is still going on.
                seen.append(inner->evaluate(QStringLiteral(
                                                "var before = objectDataHelper.haveDataUnitsOperation();"
                                                "objectDataHelper.deleteContentDataUnit({});"
                                                "before + '/' + objectDataHelper.haveDataUnitsOperation()"))
                                .toString());
            }
            return ObjectDataHelper::getContentDataUnitInternal(object, parent, unique);
        };
        const QScriptValue answers = run(QStringLiteral(R"js(
            var u = objectDataHelper.getContentDataUnitByAlias("Склады");
            [u !== undefined, objectDataHelper.haveDataUnitsOperation()]
        )js"));
        // The original function is put back, and the pointer to the local engine cleared, before
        // the first check: a failed check returns at once, and later tests would otherwise run
        // with the replacement.
        objectDataHelper->getContentDataUnitFunction = saved;
        inner = nullptr;
        QVERIFY(answers.property(0).toBool());
        QVERIFY(!answers.property(1).toBool());
        QVERIFY(!seen.isEmpty());
        // The function may be called more than once for one request. Only the first call is
        // certain to find the flag as the outer operation set it, so only its answer is compared.
        QCOMPARE(seen.first(), QStringLiteral("true/false"));
    }
};

QTEST_MAIN(DbObjectDataScriptTest)
#include "tst_db_objectdatascript.moc"
