// The "dbUtils" script module, used from scripts in engines made by the
// script helper. Native queries reach the database through a stand-in for
// the query executor, which answers DBUtils::execQuerySignal the way the
// real one does for a "NATIVE" text: the rows as a list of maps.

#include "dbtestenv.h"

#include "dbutils.h"
#include "log.h"
#include "projectsettings.h"
#include "scripthelper.h"

#include <QScriptEngine>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {
// Answers through the queryResultVariant reference, which works only while the signal is delivered
// as a direct call in the emitting thread. A request in a form it does not handle is still
// recorded, but the variant is left as it came.
class QueryExecutorStandIn : public QObject
{
    Q_OBJECT
public:
    // Counts the calls received, including those that are then turned down. init() resets this
    // field alone; the two below keep the values of the previous call.
    int calls = 0;
    QString lastText;
    QueryBindValueList lastBindValues;

public slots:
    void execQuery(QVariant &queryResultVariant, QString queryStr, bool isPrivilegeMode,
                   QueryBindValueList constBindValues, QueryBindValueList replaceValues,
                   bool isShowErrorMessageOnError, bool simpleSQL, QString connectionName, bool needFullResult)
    {
        ++calls;
        lastText = queryStr;
        lastBindValues = constBindValues;
        // Accepts only the form the script module is expected to send: a "NATIVE " text in
        // privileged mode, neither simple nor with full result, and without replace values. If the
        // module changed one of these, the script would get no rows and the tests would fail.
        if (!queryStr.startsWith(QLatin1String("NATIVE ")) || !isPrivilegeMode || simpleSQL || needFullResult
            || !replaceValues.isEmpty())
            return;
        QSqlQuery query(dbUtils->getDb(connectionName));
        QVariantList rows;
        // Seven is the length of "NATIVE " with its space, so "NATIVE SELECT 1" runs as "SELECT
        // 1". The values are bound by execQuery() and not written into the text.
        if (dbUtils->execQuery(queryStr.mid(7), constBindValues, query, isShowErrorMessageOnError, connectionName)) {
            while (query.next()) {
                QVariantMap row;
                const QSqlRecord record = query.record();
                // Columns are keyed by name, so of two columns with the same name only the later
                // one stays in the map. Queries here need distinct aliases.
                for (int i = 0; i < record.count(); ++i)
                    row.insert(record.fieldName(i), query.value(i));
                rows << row;
            }
        }
        dbUtils->clearQuery(query, connectionName);
        // Assigned after a failed statement too, so the caller gets an empty list and not an unset
        // variant. The script's empty array for a failing SELECT depends on this.
        queryResultVariant = rows;
    }
};
}

class DBUtilsScriptModuleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void nativeQueryFromAScriptGivesRowObjects();
    void bindValuesAreTakenInKeyOrder();
    void nullCellsReachTheScriptAsNull_data();
    void nullCellsReachTheScriptAsNull();
    void lowScriptLevelRunsNoQuery();
    void openDBReportsThroughItsAnswer();
    void transactionsFromAScript();
    void disconnectActiveUserEndsTheOtherSessions();
    void settingsValues();
    void passwordsReachScriptsFromLevelThreeOnly();
    void serverDate();

private:
    // An exception does not fail the test by itself: it is logged, and the error value is returned
    // for the caller's comparison to reject. Variables a script declares stay in the engine until
    // the end of the test.
    QScriptValue run(const QString &script)
    {
        const QScriptValue value = m_engine->evaluate(script);
        if (m_engine->hasUncaughtException())
            qWarning("script error: %s", qPrintable(value.toString()));
        return value;
    }

    zvtest::TestDatabase m_db{QStringLiteral("zvdbscript")};
    // A second database whose sessions can be ended without touching the connections the tests
    // themselves use on m_db.
    zvtest::TestDatabase m_other{QStringLiteral("zvdbscriptother")};
    QueryExecutorStandIn m_executor;
    QScriptEngine *m_engine = nullptr;
};

void DBUtilsScriptModuleTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvdbtest::initGlobals(Log::Default);
    QString error;
    QVERIFY2(m_db.create(&error), qPrintable(error));
    QVERIFY2(m_other.create(&error), qPrintable(error));
    QVERIFY2(m_db.runSql(QStringLiteral("CREATE TABLE t_items(id int PRIMARY KEY, name text);"), &error),
             qPrintable(error));
    // Scripts may leave out connection parameters, which are then taken from the project settings,
    // so these must name the test database.
    zvdbtest::setProjectDatabase(m_db.name());
    QVERIFY2(zvdbtest::openConnection(m_db.name(), DBUtils::defaultConnectionName, &error), qPrintable(error));
    // Sender and receiver live in the same thread, so the default connection type calls the slot
    // directly and its answer is in the variant when the emit returns.
    connect(dbUtils, &DBUtils::execQuerySignal, &m_executor, &QueryExecutorStandIn::execQuery);
}

void DBUtilsScriptModuleTest::cleanupTestCase()
{
    if (dbUtils)
        dbUtils->closeDB(DBUtils::defaultConnectionName);
}

void DBUtilsScriptModuleTest::init()
{
    // Tests rely on exactly these three rows: the counts of 3 after the refused DELETE and after
    // the rollback come from here.
    m_db.runSql(QStringLiteral("TRUNCATE t_items; INSERT INTO t_items VALUES (1, 'one'), (2, 'two'), (3, 'three');"));
    m_executor.calls = 0;
    m_engine = scriptHelper->createScriptEngine(false);
    // The module is fetched while the engine still has the level it was created with. A script
    // keeps db after the level is lowered, which is how the low level test can still call it.
    m_engine->globalObject().setProperty(QStringLiteral("db"),
                                         m_engine->evaluate(QStringLiteral("scriptHelper.getModule('dbUtils')")));
}

void DBUtilsScriptModuleTest::cleanup()
{
    // The engine was made by scriptHelper and is given back to it, not deleted here. Script values
    // must not be used after this.
    scriptHelper->deleteScriptEngine(m_engine);
    m_engine = nullptr;
}

void DBUtilsScriptModuleTest::nativeQueryFromAScriptGivesRowObjects()
{
    // With low = 2 the rows 2 and 3 match: the length is 2, the first row is 2 and "two", the
    // second is "three", joined to "2|2|two|three".
    const QScriptValue result = run(QStringLiteral(
        "var rows = db.execQuery('SELECT id, name FROM t_items WHERE id >= :low ORDER BY id', {low: 2});"
        "[rows.length, rows[0].id, rows[0].name, rows[1].name].join('|');"));
    QCOMPARE(result.toString(), QStringLiteral("2|2|two|three"));
    QCOMPARE(m_executor.calls, 1);
    // The script wrote plain SQL; the module put "NATIVE " in front and left the placeholder :low
    // in the text.
    QCOMPARE(m_executor.lastText, QStringLiteral("NATIVE SELECT id, name FROM t_items WHERE id >= :low ORDER BY id"));

    // A failing statement gives an empty array.
    QCOMPARE(run(QStringLiteral("db.execQuery('SELECT nothing FROM t_no_table', {}, false).length")).toInt32(), 0);
}

// The object lists b before a and has an entry with an empty name. The empty one is dropped and
// the rest arrive sorted, as a = 1, b = 2. The name in the last query, pasted into the text, would
// read name = 'x' OR '1'='1' and count all three rows; bound as a value it matches none.
void DBUtilsScriptModuleTest::bindValuesAreTakenInKeyOrder()
{
    run(QStringLiteral("db.execQuery('SELECT CAST(:a AS int) + CAST(:b AS int) AS s', {b: 2, a: 1, '': 9})"));
    QCOMPARE(m_executor.lastBindValues.size(), 2);
    QCOMPARE(m_executor.lastBindValues.at(0).name(), QStringLiteral("a"));
    QCOMPARE(m_executor.lastBindValues.at(1).name(), QStringLiteral("b"));
    QCOMPARE(m_executor.lastBindValues.at(1).value().toInt(), 2);
    // A value that tries to leave its literal stays a value.
    QCOMPARE(run(QStringLiteral("db.execQuery('SELECT count(*) AS c FROM t_items WHERE name = :name', "
                                "{name: \"x' OR '1'='1\"})[0].c"))
                 .toInt32(),
             0);
}


// A script that reads a row and writes it back (a copy of a record, a
// carried reference) must see NULL, not 0 or "": it stored 0 where the row
// held no reference and no amount.
void DBUtilsScriptModuleTest::nullCellsReachTheScriptAsNull_data()
{
    QTest::addColumn<QString>("cell");
    // Either "null", or the script type and the text joined by a colon, so that the number 0 and
    // the string "0" would differ.
    QTest::addColumn<QString>("expected");

    // The casts give each NULL a column type, so the conversion is tried for several types and not
    // only for an untyped NULL.
    QTest::newRow("null integer") << "NULL::int" << "null";
    QTest::newRow("null bigint") << "NULL::bigint" << "null";
    QTest::newRow("null numeric") << "NULL::numeric" << "null";
    QTest::newRow("null text") << "NULL::text" << "null";
    QTest::newRow("null timestamp") << "NULL::timestamp" << "null";
    QTest::newRow("null boolean") << "NULL::boolean" << "null";
    // Values are kept as they were.
    QTest::newRow("zero") << "0" << "number:0";
    // Nothing follows the colon because the text is empty; this row keeps an empty string apart
    // from NULL.
    QTest::newRow("empty text") << "''::text" << "string:";
    QTest::newRow("false") << "false" << "boolean:false";
    QTest::newRow("text") << "'Ж'::text" << "string:Ж";
}

void DBUtilsScriptModuleTest::nullCellsReachTheScriptAsNull()
{
    QFETCH(QString, cell);
    QFETCH(QString, expected);
    // The strict comparison accepts null but not undefined, which would come out as
    // "undefined:undefined". The cell is placed inside a double-quoted script string, so the data
    // rows may use single quotes only.
    const QScriptValue answer = run(QStringLiteral("var c = db.execQuery(\"SELECT %1 AS c\")[0].c;"
                                                   "c === null ? 'null' : typeof c + ':' + String(c)")
                                        .arg(cell));
    // The second query binds the value just read as :c and asks whether it is NULL. For the row
    // "zero" the answer is false, for "null integer" it is true.
    QCOMPARE(answer.toString(), expected);
    // Written back, NULL stays NULL.
    QCOMPARE(run(QStringLiteral("var r = db.execQuery(\"SELECT %1 AS c\")[0];"
                                "db.execQuery('SELECT CAST(:c AS text) IS NULL AS n', {c: r.c})[0].n")
                     .arg(cell))
                 .toBool(),
             expected == QLatin1String("null"));
}

void DBUtilsScriptModuleTest::lowScriptLevelRunsNoQuery()
{
    scriptHelper->setScriptLevel(m_engine, 1);
    // The module answers undefined here, not the empty array of a failed query, and the executor
    // is never reached.
    QVERIFY(run(QStringLiteral("db.execQuery('DELETE FROM t_items')")).isUndefined());
    QCOMPARE(m_executor.calls, 0);
    // Counted through psql, apart from the module under test, to show that the DELETE changed
    // nothing.
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_items")), QStringList{QStringLiteral("3")});
    // Opening a connection is not bound to the level.
    QVERIFY(run(QStringLiteral("db.openDB({hostName: ''}, 'lowlevel').openDBResult === false")).toBool());
    // The attempt failed on the empty host name, but the connection name is closed all the same so
    // that nothing is left under it.
    dbUtils->closeDB(QStringLiteral("lowlevel"));
}

void DBUtilsScriptModuleTest::openDBReportsThroughItsAnswer()
{
    const QString host = globalProjectSettings.getDbHostName();
    // The script passes no host, so the module falls back to the setting. Blanking it provokes the
    // error without a network attempt to a wrong host.
    globalProjectSettings.setDbHostName(QString());
    const QScriptValue answer = run(QStringLiteral("db.openDB({}, 'scripted')"));
    // Put back before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the host empty for the tests that follow.
    globalProjectSettings.setDbHostName(host);
    QCOMPARE(answer.property(QStringLiteral("openDBResult")).toBool(), false);
    QCOMPARE(answer.property(QStringLiteral("errorStr")).toString(),
             QString::fromUtf8("Ошибка подключения к базе данных\nНе задан необходимый параметр подключения: имя хоста"));

    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    // Handed over as engine properties, so a quote or backslash in the name or password cannot
    // break the script text.
    m_engine->globalObject().setProperty(QStringLiteral("user"), server.user);
    m_engine->globalObject().setProperty(QStringLiteral("password"), server.password);
    QVERIFY(run(QStringLiteral("var a = db.openDB({userName: user, password: password}, 'scripted');"
                               "a.openDBResult && a.errorStr === ''"))
                .toBool());
    QVERIFY(dbUtils->isConnected(QStringLiteral("scripted")));
    run(QStringLiteral("db.closeDB('scripted')"));
    // closeDB() must remove the connection name as well: getDb() then returns an invalid database,
    // not a closed one.
    QVERIFY(!dbUtils->getDb(QStringLiteral("scripted")).isValid());
}

void DBUtilsScriptModuleTest::transactionsFromAScript()
{
    // The separate calls share the default connection, so the INSERT belongs to the transaction
    // opened before it. The count runs after the rollback and finds the original three rows,
    // giving "true|false|3".
    const QScriptValue result = run(QStringLiteral(
        "db.startTransaction();"
        "var inside = db.isHaveTransaction();"
        "db.execQuery('INSERT INTO t_items VALUES (:id, :name) RETURNING id', {id: 10, name: 'ten'});"
        "db.rollbackTransaction();"
        "[inside, db.isHaveTransaction(), db.execQuery('SELECT count(*) AS c FROM t_items')[0].c].join('|');"));
    QCOMPARE(result.toString(), QStringLiteral("true|false|3"));
}

void DBUtilsScriptModuleTest::disconnectActiveUserEndsTheOtherSessions()
{
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    QVERIFY(zvdbtest::openConnection(m_other.name(), QStringLiteral("victim")));
    m_engine->globalObject().setProperty(QStringLiteral("otherDb"), m_other.name());
    m_engine->globalObject().setProperty(QStringLiteral("user"), server.user);
    QVERIFY(run(QStringLiteral("db.disconnectActiveUser(otherDb, '%1', user)").arg(server.host)).toBool());
    // Ended sessions can stay listed in pg_stat_activity for a moment, so the count is repeated
    // for up to 30 seconds. It is asked from m_db, so the asking session is not counted itself.
    QTRY_COMPARE_WITH_TIMEOUT(
        zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = '%1'")
                                 .arg(m_other.name())),
        QStringList{QStringLiteral("0")}, 30000);
    // Nobody left to end: false.
    QVERIFY(!run(QStringLiteral("db.disconnectActiveUser(otherDb, '%1', user)").arg(server.host)).toBool());
    // The server side of this connection is gone, but its name is still registered in this process
    // until it is closed.
    dbUtils->closeDB(QStringLiteral("victim"));
}

void DBUtilsScriptModuleTest::settingsValues()
{
    UserInfo user;
    // This is 2^53 + 1, which a script number cannot hold: as a double it would become
    // 9007199254740992. The exact digits show that the id reaches the script without passing
    // through a number.
    user.id = Q_UINT64_C(9007199254740993);
    user.userName = QStringLiteral("dbuser");
    globalProjectSettings.setUser(user);
    QCOMPARE(run(QStringLiteral("db.getCurrentUserId()")).toString(), QStringLiteral("9007199254740993"));
    QCOMPARE(run(QStringLiteral("db.getCurrentUserName()")).toString(), QStringLiteral("dbuser"));

    // Setting the user name from a script must not clear the password. Both stay changed after
    // this test, so a test that connects with the project settings belongs before it.
    globalProjectSettings.setDbPassword(QStringLiteral("kept"));
    run(QStringLiteral("db.setDbUserName('someone')"));
    QCOMPARE(globalProjectSettings.getDbUserName(), QStringLiteral("someone"));
    QCOMPARE(globalProjectSettings.getDbPassword(), QStringLiteral("kept"));
    QCOMPARE(run(QStringLiteral("db.getDbPort()")).toInt32(), globalProjectSettings.getDbPort());
    run(QStringLiteral("db.setLastUser('last')"));
    QCOMPARE(run(QStringLiteral("db.getLastUserName()")).toString(), QStringLiteral("last"));
    QVERIFY(globalProjectSettings.getLastUser().isDefaultUser);
}

void DBUtilsScriptModuleTest::passwordsReachScriptsFromLevelThreeOnly()
{
    // The module gives the user's and the database's passwords to the
    // scripts it is handed to, which are those of level 3 and above; below,
    // a script gets no module to ask.
    UserInfo user;
    user.userName = QStringLiteral("dbuser");
    user.password = QStringLiteral("user-secret");
    user.appPassword = QStringLiteral("app-secret");
    globalProjectSettings.setUser(user);
    const QString dbPassword = globalProjectSettings.getDbPassword();
    globalProjectSettings.setDbPassword(QStringLiteral("db-secret"));
    // Asks for the module again instead of using db, since the level is checked when the module is
    // handed out. A missing module gives "none".
    const QString asked = QStringLiteral("var m = scriptHelper.getModule('dbUtils');"
                                         "m ? [m.getCurrentUserPassword(), m.getCurrentUserAppPassword(),"
                                         " m.getDbPassword()].join('|') : 'none'");
    scriptHelper->setScriptLevel(m_engine, 3);
    const QString atThree = run(asked).toString();
    scriptHelper->setScriptLevel(m_engine, 2);
    const QString atTwo = run(asked).toString();
    // Restored before the comparisons, as a failing one would leave the function with the test
    // password still set.
    globalProjectSettings.setDbPassword(dbPassword);
    QCOMPARE(atThree, QStringLiteral("user-secret|app-secret|db-secret"));
    QCOMPARE(atTwo, QStringLiteral("none"));
}

void DBUtilsScriptModuleTest::serverDate()
{
    // -1 stands for a date that cannot be read, so the last check, with >= 0, also shows that a
    // real date was understood.
    QCOMPARE(run(QStringLiteral("db.getDifferenceWithDataBaseDate('not a date')")).toInt32(), -1);
    QVERIFY(run(QStringLiteral("db.getServerDateTime() instanceof Date")).toBool());
    // The argument is fetched first and the database clock is read again later, so the difference
    // cannot be negative while that clock runs forward.
    QVERIFY(run(QStringLiteral("db.getDifferenceWithDataBaseDate(db.getServerDateTime()) >= 0")).toBool());
}

QTEST_GUILESS_MAIN(DBUtilsScriptModuleTest)
#include "tst_dbutilsscriptmodule.moc"
