/*
 * Runs the data layer against a PostgreSQL database created for the test, using two connections:
 * m_db prepares tables and counts cache rows, dbUtils carries the calls under test. Data units are
 * saved by one DataHelper and read by another, so the cache table is the only way between them.
 * Field values and filter conditions produced by FieldInfo are executed as SQL, and the rows or
 * values that come back are compared. The cases that use zvdata_probe depend on initTestCase()
 * creating it, and both filter cases empty it before they start.
 */
#include "datahelper.h"
#include "fieldinfo.h"

#include "dbutils.h"
#include "dbutilsproxy.h"
#include "log.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

// Against a real database: data units written to the persistent cache table
// and registered again from it, and values holding quotes, backslashes and
// semicolons carried through the literal, bind, database and filter forms.
class TestDataDatabase : public QObject
{
    Q_OBJECT

private:
    // Released by hand in cleanupTestCase(), after dbUtils has closed its own connection.
    std::unique_ptr<zvtest::TestDatabase> m_db;

    // Gives the count as text, or the error message in its place, so a failed query shows its
    // reason in the QCOMPARE output. It reads through m_db and therefore sees only what dbUtils
    // has really committed. The key is pasted into the literal as it is, so it has to be a plain
    // name.
    QString cacheRows(const QString &key)
    {
        QString error;
        const QStringList rows = m_db->query(
            QStringLiteral("SELECT count(*) FROM s_service.object_cache WHERE class_version = 'QT.dataunit.1.0' "
                           "AND table_name = '%1'")
                .arg(key),
            &error);
        return error.isEmpty() ? rows.value(0) : error;
    }

    // The first column of the first row, or an invalid value when the
    // statement fails or gives no row.
    static QVariant firstValue(const QString &sql, const QueryBindValueList &binds = QueryBindValueList())
    {
        // This uses the dbUtils connection, the same one the code under test works with. An
        // invalid result thus means either a refused statement or no row, and callers that care
        // about the difference between that and 0 must check isValid().
        QSqlQuery query(dbUtils->getDb());
        const bool ok = binds.isEmpty() ? dbUtils->execQuery(sql, query, false)
                                        : dbUtils->execQuery(sql, binds, query, false);
        QVariant value;
        if (ok && query.next())
            value = query.value(0);
        // The value has been copied out by now, so clearing the query does not affect it.
        dbUtils->clearQuery(query);
        return value;
    }

    // Only the edit type and the name vary. The name is given without the "t_" of the real
    // columns: a field "name" must produce a condition on t_name, or the query on zvdata_probe
    // would fail.
    static FieldInfo tableField(const QString &editType, const QString &name)
    {
        return FieldInfo(name, QString(), QStringLiteral("public"), QStringLiteral("t"), QStringLiteral("Т"),
                         QStringLiteral("dict_table"), QString(), QString(), FieldType(editType), true, true,
                         QVariant(), QString(), QString(), false, false, QString(), QString(), QString(), 0, false,
                         false, false, 0, QString(), QString(), QString(), false, QString(), false, false, false,
                         100);
    }

    // Each value would change the meaning of a statement if pasted in unescaped: a lone quote, a
    // backslash before a quote or at the end, a closed literal followed by a condition or a second
    // statement, dollar quoting. The last one is a text of exactly two quotes, which must not be
    // taken for an empty literal.
    static QStringList awkwardValues()
    {
        return {QStringLiteral("O'Brien"), QStringLiteral("a\\'b; c"), QStringLiteral("back\\slash\\"),
                QStringLiteral("x' OR '1'='1"), QStringLiteral("'; DROP TABLE zvdata_probe; --"),
                QStringLiteral("$$; SELECT 1; $$"), QStringLiteral("''")};
    }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        logLevel = Log::ErrorMessages;
        new SystemUtils(this);
        createScriptHelper();
        // These directories serve the setup only; once the connection is open they are exchanged
        // for the fixtures.
        globalProjectSettings.setDataDir(0, zvtest::platformStorageDir());
        globalProjectSettings.setDataDir(1, zvtest::storageDir() + QStringLiteral("/app"));
        globalProjectSettings.setDbDriver(QStringLiteral("QPSQL"));
        createDBUtils();
        dbUtils->init(true);

        m_db = std::make_unique<zvtest::TestDatabase>(QStringLiteral("zvdata"));
        QString error;
        QVERIFY2(zvtest::createPlatformDatabase(*m_db, false, &error), qPrintable(error));
        // The columns match the field names used below: t_name for "name" and t_n for "n". The
        // serial id lets a case read back exactly the row it inserted.
        QVERIFY2(m_db->runSql(QStringLiteral("CREATE TABLE zvdata_probe (id serial PRIMARY KEY, t_name text, "
                                             "t_n integer)"),
                              &error),
                 qPrintable(error));
        const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
        // Opens the database that m_db has just created, so rows written through one connection
        // can be checked through the other.
        QVERIFY2(dbUtils->openDB(QStringLiteral("QPSQL"), server.host, server.port, m_db->name(), server.user,
                                 server.password, error),
                 qPrintable(error));

        // The operator tables of the filter paths are the fixtures'.
        globalProjectSettings.setDataDir(0, QStringLiteral(ZVDATA_FIXTURES_DIR "/platform"));
        globalProjectSettings.setDataDir(1, QStringLiteral(ZVDATA_FIXTURES_DIR "/missing"));
    }

    void cleanupTestCase()
    {
        // Qt Test calls this even when initTestCase() stopped early, so dbUtils may not exist yet.
        // The connection is closed before m_db goes because PostgreSQL does not drop a database
        // that still has a session.
        if (dbUtils)
            dbUtils->closeDB();
        m_db.reset();
    }

    // A unit is saved by writer, read by reader, removed, stored again and cleared, with the row
    // count checked after each change to the table.
    void dataUnitsTravelThroughTheCacheTable()
    {
        DataHelper::DataUnit people(QStringLiteral("people"));
        people.objectPurpose = QStringLiteral("dict_table");
        // Larger than 2^32, so an id cut to 32 bits on the way would not compare equal later.
        people.objectId = Q_UINT64_C(123456789012);
        people.moduleId = 3;
        people.properties.insert(QStringLiteral("uuid"), QStringLiteral("u-1"));
        people.tableName = QStringLiteral("t_people");
        people.titleForOne = QStringLiteral("Человек");
        people.tableShowBasement = true;
        FieldInfo name = tableField(QStringLiteral("string"), QStringLiteral("name_full"));
        name.currentValue = QStringLiteral("O'Brien; \\ 'x'");
        name.properties.insert(QStringLiteral("dso"), 1);
        people.setFields({name, tableField(QStringLiteral("link"), QStringLiteral("parent_id"))});
        people.makeQueryFields();
        people.makeTableViews();

        {
            // The inner block ends writer's life before reader starts, so nothing can be handed
            // over in memory.
            DataHelper writer;
            writer.addDataUnit(people);
            // Nothing is written before the cache has been loaded.
            writer.saveDataUnitToCache(people);
            QCOMPARE(cacheRows(QStringLiteral("people")), QStringLiteral("0"));
            writer.loadDataUnitsFromCache();
            QVERIFY(writer.cacheLoaded);
            // The table is still empty, and loading from it keeps the unit that was added
            // beforehand.
            QCOMPARE(writer.dataUnits.size(), 1);
            writer.saveDataUnitToCache(people);
            // A second save under the same name must replace the row: one row is expected, and
            // reader later has to find this newer title.
            people.titleForOne = QStringLiteral("Персона");
            writer.saveDataUnitToCache(people);
            QCOMPARE(cacheRows(QStringLiteral("people")), QStringLiteral("1"));
            // Stored without a title, while reader registers its own "other" with one; the title
            // therefore tells which of the two won.
            DataHelper::DataUnit other(QStringLiteral("other"));
            other.objectPurpose = QStringLiteral("part_table");
            writer.addDataUnit(other);
            writer.saveDataUnitToCache(other);
        }

        DataHelper reader;
        DataHelper::DataUnit platform(QStringLiteral("other"));
        platform.titleForOne = QStringLiteral("платформа");
        reader.addDataUnit(platform);
        reader.loadDataUnitsFromCache();
        // The two are reader's own "other" and the stored "people"; the stored "other" does not
        // become a third.
        QCOMPARE(reader.dataUnits.size(), 2);
        // A unit registered before the load wins over the stored one.
        QCOMPARE(reader.findDataUnit(QStringLiteral("other")).titleForOne, QStringLiteral("платформа"));
        const DataHelper::DataUnit loaded = reader.findDataUnit(QStringLiteral("people"));
        QCOMPARE(loaded.titleForOne, QStringLiteral("Персона"));
        QCOMPARE(loaded.objectId, Q_UINT64_C(123456789012));
        QCOMPARE(loaded.moduleId, DBSerial(3));
        QCOMPARE(loaded.properties, people.properties);
        QVERIFY(loaded.tableShowBasement);
        QCOMPARE(loaded.tableId, QStringLiteral("id"));
        // The order of the fields has to survive as well, since the checks below pick them by
        // position.
        QCOMPARE(FieldInfo::getFieldInfoListMetaAliases(loaded.fields), (QStringList{"name_full", "parent_id"}));
        QCOMPARE(loaded.fields.first().currentValue.toString(), QStringLiteral("O'Brien; \\ 'x'"));
        QCOMPARE(loaded.fields.first().properties.value(QStringLiteral("dso")).toInt(), 1);
        QCOMPARE(loaded.fields.at(1).fieldType.editType, QStringLiteral("link"));
        QCOMPARE(loaded.queryFields.size(), 2);

        // Removals reach the table only once the cache has been loaded.
        DataHelper unloaded;
        // This helper holds the unit but has never loaded the cache, so its removal must leave the
        // row in place.
        unloaded.addDataUnit(loaded);
        unloaded.removeDataUnit(QStringLiteral("people"), QString());
        QCOMPARE(cacheRows(QStringLiteral("people")), QStringLiteral("1"));
        reader.removeDataUnit(QStringLiteral("people"), QString());
        QCOMPARE(cacheRows(QStringLiteral("people")), QStringLiteral("0"));
        // An unknown name gives an empty unit, not an error.
        QVERIFY(reader.findDataUnit(QStringLiteral("people")).isEmpty());

        // Puts the unit back so that clearCache() meets both kinds: "people", saved by this
        // helper, and "other", registered before the load while a stored row of that name exists.
        reader.addDataUnit(people);
        reader.saveDataUnitToCache(people);
        QCOMPARE(cacheRows(QStringLiteral("people")), QStringLiteral("1"));
        reader.clearCache();
        QCOMPARE(cacheRows(QStringLiteral("people")), QStringLiteral("0"));
        // The platform unit of the same purpose as a stored one stays, and so does the stored entry.
        QCOMPARE(reader.dataUnits.size(), 1);
        QCOMPARE(cacheRows(QStringLiteral("other")), QStringLiteral("1"));
    }

    // Every value takes three routes: as a literal inside the SQL text, as a bound parameter, and
    // from database text back to a value.
    void valuesComeBackUnchanged()
    {
        const FieldInfo text = tableField(QStringLiteral("string"), QStringLiteral("name"));
        for (const QString &value : awkwardValues()) {
            // The literal form, run by the database.
            bool quoted = true;
            // The result is pasted in without quotes around it, so convertFieldValueForDb() has to
            // supply both the quotes and the escaping.
            const QString literal = FieldInfo::convertFieldValueForDb(value, text, quoted);
            QCOMPARE(firstValue(QStringLiteral("SELECT %1::text").arg(literal)).toString(), value);

            // The bind form, stored and read back.
            const QVariant id = firstValue(
                QStringLiteral("INSERT INTO zvdata_probe (t_name) VALUES (:v) RETURNING id"),
                {QueryBindValue(QStringLiteral("v"), FieldInfo::convertFieldValueForBind(value, text))});
            // Without this stop a failed insert would go on as id 0 and hide the real cause.
            QVERIFY(id.isValid());
            const QString stored =
                firstValue(QStringLiteral("SELECT t_name FROM zvdata_probe WHERE id = %1").arg(id.toInt())).toString();
            QCOMPARE(stored, value);

            // The database text read as a value, as stored and as a literal.
            QString cast;
            // Text with a quote at either edge looks like a literal itself, so the plain form is
            // not checked for it. That leaves out two of the values, the one beginning with "';"
            // and the one made of two quotes.
            if (!value.startsWith(QLatin1Char('\'')) && !value.endsWith(QLatin1Char('\'')))
                QCOMPARE(FieldInfo::convertFieldValueFromDb(stored, text, cast).toString(), value);
            // Here the text has the form 'value'::text: the quotes and escapes must be undone, and
            // the type after the colons is returned separately in cast.
            QCOMPARE(FieldInfo::convertFieldValueFromDb(literal + QStringLiteral("::text"), text, cast).toString(),
                     value);
            QCOMPARE(cast, QStringLiteral("text"));
        }
    }

    void filtersMatchExactlyTheirValue()
    {
        QString error;
        // Starts from two rows that match none of the values. Later passes add one row each and
        // remove none, so a count of 1 also proves that a condition does not catch the rows of
        // earlier values.
        QVERIFY2(m_db->runSql(QStringLiteral("DELETE FROM zvdata_probe; INSERT INTO zvdata_probe (t_name, t_n) "
                                             "VALUES ('other', 5), ('more', 6)"),
                              &error),
                 qPrintable(error));
        const FieldInfo text = tableField(QStringLiteral("string"), QStringLiteral("name"));
        for (const QString &value : awkwardValues()) {
            // Called for the insert alone; the returned id is not needed.
            firstValue(QStringLiteral("INSERT INTO zvdata_probe (t_name) VALUES (:v) RETURNING id"),
                       {QueryBindValue(QStringLiteral("v"), value)});
            // The finished condition lies two levels down, under "cpSQL" in the map stored as
            // property "f".
            const FieldInfo filterField = FieldInfo::getFieldFilter(text, value, QStringLiteral("="), false, false);
            const QString condition = filterField.properties.value("f").toMap().value("cpSQL").toString();
            QCOMPARE(firstValue(QStringLiteral("SELECT count(*) FROM zvdata_probe WHERE %1").arg(condition)).toInt(), 1);
            // The meta form names the field by the alias and bare name given in tableField(), not
            // by the column t_name.
            QVERIFY(FieldInfo::getFilterContentForMetaSQL(filterField).startsWith(QStringLiteral("(Т.name = '")));

            // Without an operator the value is still one literal.
            const QVariantMap fallback = FieldInfo::getFieldFilterByValueWithOperator(
                tableField(QStringLiteral("json"), QStringLiteral("name")), value, QStringLiteral("="), QVariant(),
                false, QVariant());
            QCOMPARE(firstValue(QStringLiteral("SELECT count(*) FROM zvdata_probe WHERE %1")
                                    .arg(fallback.value("cpSQL").toString()))
                         .toInt(),
                     1);
        }

        const FieldInfo number = tableField(QStringLiteral("integer"), QStringLiteral("n"));
        // Returns the QVariant and not an int, because toInt() would turn a refused statement into
        // 0, the same as a count without matches.
        auto countFor = [&](const QString &value, const QString &sign) {
            const FieldInfo filterField = FieldInfo::getFieldFilter(number, value, sign, false, false);
            return firstValue(QStringLiteral("SELECT count(*) FROM zvdata_probe WHERE %1")
                                  .arg(filterField.properties.value("f").toMap().value("cpSQL").toString()));
        };
        // Of the values in t_n, 5 and 6 and nulls from the rows added above, only the first
        // matches.
        QCOMPARE(countFor(QStringLiteral("5"), QStringLiteral("=")).toInt(), 1);
        // Text typed where a number belongs is refused by the database, never read as a condition.
        QVERIFY(!countFor(QStringLiteral("0 OR 1=1"), QStringLiteral("=")).isValid());
        // The brackets here would balance if the text were pasted into a bracketed condition, so
        // this covers a case the previous value does not.
        QVERIFY(!countFor(QStringLiteral("5) OR (1=1"), QStringLiteral("=")).isValid());
        // This time the sign carries the extra text. Pasted in as it is, it would read t_n = 5 OR
        // 1 = 5 and match the row holding 5; the expected 0 shows that it is not used that way.
        const QVariantMap refused = FieldInfo::getFieldFilterByValueWithOperator(
            tableField(QStringLiteral("json"), QStringLiteral("n")), QStringLiteral("5"), QStringLiteral("= 5 OR 1 ="),
            QVariant(), false, QVariant());
        QCOMPARE(firstValue(QStringLiteral("SELECT count(*) FROM zvdata_probe WHERE %1")
                                .arg(refused.value("cpSQL").toString()))
                     .toInt(),
                 0);
    }

    // "содержит", "не содержит" and "начинается с" take the typed text as
    // itself: a "%", "_" or backslash in it is no wildcard.
    void patternFiltersMatchTheTypedText()
    {
        QString error;
        // Seven rows, several of them in pairs that differ only where a wildcard would match: 5%
        // and 50, код_1 and код-1, a\b and ab.
        QVERIFY2(m_db->runSql(QStringLiteral("DELETE FROM zvdata_probe; INSERT INTO zvdata_probe (t_name) VALUES "
                                             "('скидка 5%'), ('скидка 50'), ('код_1'), ('код-1'), ('a\\b'), "
                                             "('ab'), ('O''Brien')"),
                              &error),
                 qPrintable(error));
        // The platform's own operator table, where these operators are.
        globalProjectSettings.setDataDir(0, zvtest::platformStorageDir());
        globalProjectSettings.setDataDir(1, zvtest::storageDir() + QStringLiteral("/app"));
        // The failing branch of a QVERIFY2 returns from the function, so the fixture directories
        // are restored by a guard and not by code at the end.
        const auto fixtures = qScopeGuard([] {
            globalProjectSettings.setDataDir(0, QStringLiteral(ZVDATA_FIXTURES_DIR "/platform"));
            globalProjectSettings.setDataDir(1, QStringLiteral(ZVDATA_FIXTURES_DIR "/missing"));
        });
        const FieldInfo text = tableField(QStringLiteral("string"), QStringLiteral("name"));
        // The counts separate plain text from patterns. "5%" must find one row, while as a
        // wildcard it would also find "скидка 50"; "код_" would likewise take in "код-1". "%"
        // occurs in one row of seven, so the negated operator leaves 6.
        const struct
        {
            const char *value;
            const char *sign;
            int count;
        } cases[] = {
            {"5%", "содержит", 1},       {"%", "содержит", 1},          {"_", "содержит", 1},
            {"\\", "содержит", 1},       {"код_", "начинается с", 1},  {"%", "не содержит", 6},
            {"O'B", "содержит", 1},      {"скидка", "содержит", 2},
        };
        for (const auto &c : cases) {
            const FieldInfo filterField = FieldInfo::getFieldFilter(text, QString::fromUtf8(c.value),
                                                                    QString::fromUtf8(c.sign), false, false);
            const QString condition = filterField.properties.value("f").toMap().value("cpSQL").toString();
            // A refused statement becomes 0 here, and since no case expects 0, it still fails the
            // check.
            const int count =
                firstValue(QStringLiteral("SELECT count(*) FROM zvdata_probe WHERE %1").arg(condition)).toInt();
            // The cases run in a plain loop without row names, so the message carries the
            // condition to show which one failed.
            QVERIFY2(count == c.count, qPrintable(QStringLiteral("%1 (%2 instead of %3)").arg(condition).arg(count).arg(
                                           c.count)));
        }
    }
};

// Creates a QCoreApplication only, so the test runs without a display.
QTEST_GUILESS_MAIN(TestDataDatabase)
#include "tst_datadatabase.moc"
