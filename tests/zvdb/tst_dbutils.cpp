// DBUtils against the throwaway PostgreSQL server: connections, bind
// values, failures and their messages, transactions, notifications,
// reconnection, the persistent cache and files in the database.

#include "dbtestenv.h"
#include "fulldisk.h"

#include "dbconnection.h"
#include "dbstoredfile.h"
#include "dbthreadpool.h"
#include "dbsession.h"
#include "dbutils.h"
#include "log.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

namespace {
// The other connection of the tests, besides the default one.
const QString otherConnection = QStringLiteral("other");

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

// A thread of a test ended within 30 s, joined and deleted; false (and
// left as it is) if it runs on.
bool joined(QThread *thread)
{
    if (!QTest::qWaitFor([thread] { return thread->isFinished(); }, 30000))
        return false;
    thread->wait();
    delete thread;
    return true;
}

// Stands between connections and the test server on the loopback
// interface and counts the sessions asked of it, each passed on to the
// server as it is. It runs on a thread of its own: the test's thread waits
// inside the statement while the connection's thread reopens its session.
class SessionRelay
{
public:
    SessionRelay()
    {
        m_home.moveToThread(&m_thread);
        m_thread.start();
    }
    ~SessionRelay()
    {
        QMetaObject::invokeMethod(&m_home, [this] { qDeleteAll(m_home.children()); },
                                  Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    // Listens on a free loopback port; 0 if it cannot.
    quint16 listen(const QString &serverHost, quint16 serverPort)
    {
        quint16 port = 0;
        QMetaObject::invokeMethod(
            &m_home,
            [&] {
                auto *listener = new QTcpServer(&m_home);
                QObject::connect(listener, &QTcpServer::newConnection, listener, [=] {
                    while (QTcpSocket *client = listener->nextPendingConnection()) {
                        m_sessions.fetchAndAddRelease(1);
                        auto *server = new QTcpSocket(client);
                        QObject::connect(client, &QTcpSocket::readyRead, server,
                                         [=] { server->write(client->readAll()); });
                        QObject::connect(server, &QTcpSocket::readyRead, client,
                                         [=] { client->write(server->readAll()); });
                        QObject::connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
                        QObject::connect(server, &QAbstractSocket::errorOccurred, client,
                                         &QTcpSocket::disconnectFromHost);
                        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
                        server->connectToHost(serverHost, serverPort);
                    }
                });
                if (listener->listen(QHostAddress::LocalHost))
                    port = listener->serverPort();
            },
            Qt::BlockingQueuedConnection);
        return port;
    }

    int sessions() const { return m_sessions.loadAcquire(); }

private:
    QThread m_thread;
    QObject m_home;
    QAtomicInt m_sessions;
};

// A query made on the name now runs and reads its answer.
void freshQueryAnswers(QSqlQuery &fresh, const QString &name)
{
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT 7"), fresh, false, name));
    QVERIFY(fresh.next());
    QCOMPARE(fresh.value(0).toInt(), 7);
    dbUtils->clearQuery(fresh, name);
}
}

class DBUtilsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void openDBReportsMissingParameter_data();
    void openDBReportsMissingParameter();
    void openDBWithoutDriverCreatorGivesEmptyError();
    void openDBWithWrongPasswordReportsServerTextButNeverThePassword();
    void checkDBAnswers();
    void aPeerThatNeverAnswersEndsTheOpenInWords();
    void closeDBEndsTheConnection();
    void standardConformingStringsIsOnWhateverTheServerSays();

    void namedBindValuesOfEveryType_data();
    void namedBindValuesOfEveryType();
    void bindValuesAreBoundByNameInListOrder();
    void valuesWrittenIntoTheText_data();
    void valuesWrittenIntoTheText();
    void oneStatementTexts_data();
    void oneStatementTexts();
    void severalStatementsTexts_data();
    void severalStatementsTexts();
    void secondStatementOfAPreparedTextNeverRuns();
    void execQueryWithIdReadsTheFirstColumn();
    void statementsAreCountedAsTheServerGetsThem();
    void rowsReadOnTheConnectionsThread();
    void givenBackQueryIsLetGoBeforeTheNextStatementWithoutAVisit();
    void givenBackQueryWaitsWhileTheCallerUsesTheSession();
    void failedRunWithValuesInTextShowsItsPlaceholders();
    void sessionSettingIsSentOnlyWhenTheSessionMayLackIt();
    void keptRunsArePlannedAsTheyAsk();
    void positionalStatements_data();
    void positionalStatements();
    void statementKeptOnTheSessionIsPreparedOnceASession();
    void statementKeptOnTheSessionFollowsItsTable();
    void textTheServerCannotPrepareRunsAsBeforeInItsTransaction();
    void bindValuesAreLoggedShortOrFull();
    void failingStatementIsReportedOnceWithMappedCode();
    void readOnlyRefusalIsToldInWords();
    void failingStatementWithoutMessageStillFailsItsTransaction();
    void failureOnNamedConnectionLeavesDefaultTransactionAlone();
    void constraintViolationTexts_data();
    void constraintViolationTexts();
    void silencedErrorKindIsReturnedAndNotShown();

    void transactionOnNamedConnectionIsInvisibleUntilCommit();
    void rollbackDiscardsTheWork();
    void transactionsDoNotNest();
    void aTransactionBeginsWithTheNextOperation();
    void refusedCommitIsReported();

    void notificationArrivesAsMap_data();
    void notificationArrivesAsMap();
    void twoChannelsOnOneConnectionEachArriveOnce();
    void subscribingOnClosedConnectionFails();
    void channelsOfAConnectionOpenedAgainArrive();
    void columnNamesAreReadWhileNotificationsArrive();
    void answersReadByColumnsAloneAskNoTableNames();

    void endedBackendReconnectsOnNextQueryAndKeepsItsChannels();
    void aTransactionWhoseSessionEndsIsLostUntilItsCallerEndsIt_data();
    void aTransactionWhoseSessionEndsIsLostUntilItsCallerEndsIt();
    void aLostTransactionIsToldOnceInWords();
    void aTransactionWhoseStatementFailsStaysFailedUntilItsCallerEndsIt_data();
    void aTransactionWhoseStatementFailsStaysFailedUntilItsCallerEndsIt();
    void aFailedStatementIsTakenBackToItsSavepointAndToldOnce();
    void aStatementThatEndsTheCallersTransactionFailsIt_data();
    void aStatementThatEndsTheCallersTransactionFailsIt();
    void anotherConnectionsFailureIsToldAtOnce();
    void aStartNotBegunWhenTheSessionEndsBeginsOnTheNewSession();
    void aTransactionWhoseNameAnotherThreadClosesIsLost();
    void aReconnectionThatCannotSucceedEndsWithAnError();
    void reconnectionIsOverWhenItsSignalIsHandled();
    void callsFromAnotherThreadGiveTheSameResults();
    void connectionsRunInParallel();
    void operationsForAClosedConnectionEndWithAnError();
    void statementsRacingTheCloseOfTheirNameEndWithTheClosedError_data();
    void statementsRacingTheCloseOfTheirNameEndWithTheClosedError();
    void everyKindOfOperationRacingTheCloseOfItsName_data();
    void everyKindOfOperationRacingTheCloseOfItsName();
    void guiWaitKeepsTheWaitDialogAliveAndCannotBeCancelled();
    void statementsRunOnTheCallersThreadWhereItsWaitHasNothingToRefresh_data();
    void statementsRunOnTheCallersThreadWhereItsWaitHasNothingToRefresh();
    void callersOfOneSessionAndItsNotificationsTakeTurns();

    void cacheValuesRoundTrip();
    void everyRowOfAKeyTakesTheLaterValue();
    void aCacheRowAnotherSessionHoldsIsLeftToIt_data();
    void aCacheRowAnotherSessionHoldsIsLeftToIt();
    void fileRoundTripIsByteForByte();
    void anEmptyFileIsStoredAndComesBackEmpty();
    void fileOperationsWithoutDriverCreatorFail();
    void aFileTheDiskRefusesIsAFailure_data();
    void aFileTheDiskRefusesIsAFailure();
    void aFetchTellsWhy_data();
    void aFetchTellsWhy();
    void serverDateTimeComesFromTheServer();

private:
    QSqlQuery queryOn(const QString &connectionName) { return QSqlQuery(dbUtils->getDb(connectionName)); }
    // The first value of a statement run without binds (NULL as invalid).
    QVariant valueOf(const QString &sql, const QString &connectionName = DBUtils::defaultConnectionName)
    {
        QSqlQuery query = queryOn(connectionName);
        QVariant value;
        if (dbUtils->execQueryWithoutPrepare(sql, query, true, connectionName) && query.next())
            value = query.value(0);
        dbUtils->clearQuery(query, connectionName);
        return value;
    }

    zvtest::TestDatabase m_db{QStringLiteral("zvdb")};
};

void DBUtilsTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvdbtest::initGlobals(Log::Default);
    QString error;
    // The platform database brings the persistent cache table s_service.object_cache.
    QVERIFY2(zvtest::createPlatformDatabase(m_db, false, &error), qPrintable(error));
    QVERIFY2(m_db.runSql(QStringLiteral(
                             "CREATE TABLE t_items(id serial PRIMARY KEY, name text);"
                             "CREATE TABLE t_unique(code text UNIQUE, a text, b text, UNIQUE (a, b));"
                             "CREATE TABLE t_parent(id int PRIMARY KEY);"
                             "CREATE TABLE t_child(id int, parent int REFERENCES t_parent(id));"
                             "INSERT INTO t_parent VALUES (1); INSERT INTO t_child VALUES (1, 1);"
                             "CREATE TABLE t_deferred(code text UNIQUE DEFERRABLE INITIALLY DEFERRED);"
                             "CREATE FUNCTION f_refuse() RETURNS int AS $$ BEGIN "
                             "RAISE EXCEPTION 'Store closed until %', 'Monday'; END $$ LANGUAGE plpgsql;"),
                         &error),
             qPrintable(error));
    zvdbtest::setProjectDatabase(m_db.name());
    QVERIFY2(zvdbtest::openConnection(m_db.name(), DBUtils::defaultConnectionName, &error), qPrintable(error));
    QVERIFY2(zvdbtest::openConnection(m_db.name(), otherConnection, &error), qPrintable(error));
}

void DBUtilsTest::cleanupTestCase()
{
    if (!dbUtils)
        return;
    dbUtils->closeDB(otherConnection);
    dbUtils->closeDB(DBUtils::defaultConnectionName);
}

void DBUtilsTest::init()
{
    m_db.runSql(QStringLiteral("TRUNCATE t_items, t_unique, t_deferred, s_service.object_cache"));
    zvdbtest::takeLogLines();
}

// ---- connections ----------------------------------------------------------------

void DBUtilsTest::openDBReportsMissingParameter_data()
{
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("logged");

    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    QVariantMap all;
    all.insert(QStringLiteral("driver"), QStringLiteral("QPSQL"));
    all.insert(QStringLiteral("hostName"), server.host);
    all.insert(QStringLiteral("port"), server.port);
    all.insert(QStringLiteral("databaseName"), m_db.name());

    // An empty host is reported first even when everything else is missing too.
    QVariantMap noneGiven;
    noneGiven.insert(QStringLiteral("hostName"), QString());
    noneGiven.insert(QStringLiteral("port"), 0);
    noneGiven.insert(QStringLiteral("driver"), QString());
    noneGiven.insert(QStringLiteral("databaseName"), QString());
    QTest::newRow("host first") << noneGiven << utf8("имя хоста") << "Can't found host name";
    // A port present and 0 wins over the project's port.
    QVariantMap portZero = all;
    portZero.insert(QStringLiteral("port"), 0);
    QTest::newRow("port 0") << portZero << utf8("номер порта") << "Can't found port number";
    QVariantMap noDriver = all;
    noDriver.insert(QStringLiteral("driver"), QString());
    QTest::newRow("driver") << noDriver << utf8("драйвер базы данных") << "Can't found database driver";
    QVariantMap noDatabase = all;
    noDatabase.insert(QStringLiteral("databaseName"), QString());
    QTest::newRow("database") << noDatabase << utf8("имя базы данных") << "Can't found database name";
}

void DBUtilsTest::openDBReportsMissingParameter()
{
    QFETCH(QVariantMap, params);
    QFETCH(QString, missing);
    QFETCH(QString, logged);

    QString errorStr = QStringLiteral("left over");
    QVERIFY(!dbUtils->openDB(params, errorStr, QStringLiteral("missing")));
    QCOMPARE(errorStr, utf8("Ошибка подключения к базе данных\nНе задан необходимый параметр подключения: ") + missing);
    QVERIFY(zvdbtest::takeLogLines().join('\n').contains(QStringLiteral("DBUtils::DBOperation::") + logged));
    dbUtils->closeDB(QStringLiteral("missing"));
}

void DBUtilsTest::openDBWithoutDriverCreatorGivesEmptyError()
{
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    QString errorStr = QStringLiteral("left over");
    QVERIFY(!dbUtils->openDB(QStringLiteral("QNOSUCHDRIVER"), server.host, server.port, m_db.name(), server.user,
                             server.password, errorStr, QStringLiteral("nodriver")));
    QVERIFY(errorStr.isEmpty());
    QVERIFY(zvdbtest::takeLogLines().join('\n').contains(
        QStringLiteral("DBUtils::DBOperation::Can't found database driver")));
    dbUtils->closeDB(QStringLiteral("nodriver"));
}

void DBUtilsTest::openDBWithWrongPasswordReportsServerTextButNeverThePassword()
{
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    const QString wrongPassword = QStringLiteral("wrong-secret-4711");
    const QString name = QStringLiteral("wrongpassword");
    QString errorStr;
    QVERIFY(!dbUtils->openDB(QStringLiteral("QPSQL"), server.host, server.port, m_db.name(), server.user,
                             wrongPassword, errorStr, name));
    const QStringList errorLines = errorStr.split('\n');
    QCOMPARE(errorLines.value(0), utf8("Ошибка подключения к базе данных"));
    QVERIFY2(errorLines.value(1).startsWith(utf8("Сообщение БД: ")), qPrintable(errorStr));
    QVERIFY(!dbUtils->isConnected(name));

    // A successful open clears a text the caller passed in.
    errorStr = QStringLiteral("left over");
    QVERIFY(dbUtils->openDB(QStringLiteral("QPSQL"), server.host, server.port, m_db.name(), server.user,
                            server.password, errorStr, name));
    QVERIFY(errorStr.isEmpty());
    QVERIFY(dbUtils->isConnected(name));
    dbUtils->closeDB(name);

    const QString log = zvdbtest::takeLogLines().join('\n');
    QVERIFY(log.contains(QStringLiteral("DBUtils::DBOperation::Connect to DB")));
    QVERIFY(!log.contains(wrongPassword));
    if (!server.password.isEmpty())
        QVERIFY(!log.contains(server.password));
}

// A peer that accepts the connection and never answers (the kernel
// completes the handshake of a listening socket nobody reads): the open
// and the check end after the connect timeout with an error in words,
// instead of holding their caller for good.
void DBUtilsTest::aPeerThatNeverAnswersEndsTheOpenInWords()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QByteArray before = qgetenv("ZV_DB_CONNECT_TIMEOUT");
    qputenv("ZV_DB_CONNECT_TIMEOUT", "2");
    const auto restored = qScopeGuard([&] {
        if (before.isNull())
            qunsetenv("ZV_DB_CONNECT_TIMEOUT");
        else
            qputenv("ZV_DB_CONNECT_TIMEOUT", before);
    });
    const QString name = QStringLiteral("silentpeer");
    QString error;
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    dbUtils->openDB(QStringLiteral("QPSQL"), QStringLiteral("127.0.0.1"), silent.serverPort(), m_db.name(),
                    server.user, server.password, error, name);
    QVERIFY2(error.contains(utf8("Сервер базы данных не ответил за 2 с")), qPrintable(error));
    QVERIFY(!dbUtils->isConnected(name));
    dbUtils->closeDB(name);
    const QString checked = dbUtils->checkDB(QStringLiteral("QPSQL"), QStringLiteral("127.0.0.1"), silent.serverPort(),
                                             m_db.name(), QStringLiteral("nobody"), QStringLiteral("x"));
    QVERIFY2(checked.contains(utf8("Сервер базы данных не ответил за 2 с")), qPrintable(checked));
}

void DBUtilsTest::checkDBAnswers()
{
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    QCOMPARE(dbUtils->checkDB(QStringLiteral("QNOSUCHDRIVER"), server.host, server.port, m_db.name(), server.user,
                              server.password),
             utf8("Ошибка подключения к базе данных\nНе найден драйвер: QNOSUCHDRIVER"));
    const QString refused = dbUtils->checkDB(QStringLiteral("QPSQL"), server.host, server.port, m_db.name(),
                                             server.user, QStringLiteral("wrong-secret-4711"));
    QVERIFY2(refused.split('\n').value(1).startsWith(utf8("Сообщение БД: ")), qPrintable(refused));
    QCOMPARE(dbUtils->checkDB(QStringLiteral("QPSQL"), server.host, server.port, m_db.name(), server.user,
                              server.password),
             QString());
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("testDb")));
    QVERIFY(!zvdbtest::takeLogLines().join('\n').contains(QStringLiteral("wrong-secret-4711")));
}

void DBUtilsTest::closeDBEndsTheConnection()
{
    const QString name = QStringLiteral("shortlived");
    // Looking at a name that was never used creates no thread.
    QVERIFY(!dbUtils->getDb(name).isValid());
    QVERIFY(!zvdbtest::takeLogLines().join('\n').contains(QStringLiteral("Creating thread")));

    QVERIFY(!dbUtils->getDbDriverHandle(name).isValid());
    QVERIFY(!dbUtils->getDbLink(name));
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    QVERIFY(dbUtils->getDb(name).isOpen());
    QVERIFY(dbUtils->getDbLink(name) && dbUtils->getDbLink(name)->isOpen());
    QCOMPARE(QByteArray(dbUtils->getDbDriverHandle(name).typeName()), QByteArray("PGconn*"));
    QVERIFY(QSqlDatabase::contains(name));
    dbUtils->closeDB(name);
    QVERIFY(!dbUtils->getDb(name).isValid());
    QVERIFY(!QSqlDatabase::contains(name));
    // The next operation starts a fresh thread whose database was never opened.
    QVERIFY(!dbUtils->isConnected(name));
    const QString log = zvdbtest::takeLogLines().join('\n');
    QCOMPARE(log.count(QStringLiteral("DBThreadPool::Creating thread for connection")), 2);
    QVERIFY(log.contains(QStringLiteral("DBThreadPool::Executing waiting loop...")));
    QVERIFY(log.contains(QStringLiteral("DBThreadPool::Executing thread")));
    dbUtils->closeDB(name);
}

void DBUtilsTest::standardConformingStringsIsOnWhateverTheServerSays()
{
    m_db.runSql(QStringLiteral("ALTER DATABASE %1 SET standard_conforming_strings = off").arg(m_db.name()));
    const QString name = QStringLiteral("conforming");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    QSqlQuery query = queryOn(name);
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT current_setting('standard_conforming_strings'), 'a\\b'"),
                               query, true, name));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("on"));
    QCOMPARE(query.value(1).toString(), QStringLiteral("a\\b"));
    dbUtils->clearQuery(query, name);
    dbUtils->closeDB(name);
    m_db.runSql(QStringLiteral("ALTER DATABASE %1 RESET standard_conforming_strings").arg(m_db.name()));
}

// ---- queries ------------------------------------------------------------------------

void DBUtilsTest::namedBindValuesOfEveryType_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("sqlType");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("int") << QVariant(42) << "integer" << QVariant(42);
    QTest::newRow("64-bit") << QVariant(Q_INT64_C(1) << 40) << "bigint" << QVariant(Q_INT64_C(1) << 40);
    QTest::newRow("id above 2^63") << QVariant::fromValue<DBSerial>(Q_UINT64_C(18446744073709551615)) << "numeric"
                                   << QVariant(QStringLiteral("18446744073709551615"));
    QTest::newRow("double") << QVariant(1.25) << "double precision" << QVariant(1.25);
    QTest::newRow("bool") << QVariant(true) << "boolean" << QVariant(true);
    QTest::newRow("quotes and backslash stay data")
        << QVariant(QStringLiteral("O'Neil \\' ; DROP TABLE t_items; --")) << "text"
        << QVariant(QStringLiteral("O'Neil \\' ; DROP TABLE t_items; --"));
    QTest::newRow("cyrillic") << QVariant(utf8("Справочник.Пользователи")) << "text"
                              << QVariant(utf8("Справочник.Пользователи"));
    QTest::newRow("date") << QVariant(QDate(2026, 12, 17)) << "date" << QVariant(QDate(2026, 12, 17));
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678)))
                                   << "timestamp" << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 678)));
    QTest::newRow("time") << QVariant(QTime(23, 59, 58)) << "time" << QVariant(QTime(23, 59, 58));
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    QTest::newRow("bytes") << QVariant(bytes) << "bytea" << QVariant(bytes);
    QTest::newRow("null") << QVariant(QVariant::String) << "text" << QVariant();
    QTest::newRow("invalid") << QVariant() << "integer" << QVariant();
}

void DBUtilsTest::namedBindValuesOfEveryType()
{
    QFETCH(QVariant, value);
    QFETCH(QString, sqlType);
    QFETCH(QVariant, expected);

    // Stored and read back, so the value crosses the connection both ways.
    m_db.runSql(QStringLiteral("DROP TABLE IF EXISTS t_binds; CREATE TABLE t_binds(v %1)").arg(sqlType));
    QueryBindValueList bindValues{QueryBindValue(QStringLiteral("v"), value)};
    QVERIFY(dbUtils->execQuery(QStringLiteral("INSERT INTO t_binds(v) VALUES (:v)"), bindValues));
    QSqlQuery query = queryOn(DBUtils::defaultConnectionName);
    // Numeric values come back as doubles, so the exact digits are compared as text.
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT v, v IS NULL, v::text FROM t_binds"), query));
    QVERIFY(query.next());
    if (!expected.isValid()) {
        QVERIFY(query.value(1).toBool());
    } else if (expected.type() == QVariant::String && sqlType == QLatin1String("numeric")) {
        QCOMPARE(query.value(2).toString(), expected.toString());
    } else {
        QVariant actual = query.value(0);
        QVERIFY(actual.convert(expected.userType()));
        QCOMPARE(actual, expected);
    }
    dbUtils->clearQuery(query);
}

void DBUtilsTest::bindValuesAreBoundByNameInListOrder()
{
    QSqlQuery query = queryOn(DBUtils::defaultConnectionName);
    const QueryBindValueList bindValues{QueryBindValue(QStringLiteral("b"), QVariant()),
                                        QueryBindValue(QStringLiteral("a"), 1),
                                        QueryBindValue(QStringLiteral("c"), 2)};
    // A name the statement does not use is handed over all the same.
    QVERIFY(dbUtils->execQueryPrepared(QStringLiteral("SELECT CAST(:a AS int), CAST(:b AS int) IS NULL"), bindValues,
                                       query));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 1);
    QVERIFY(query.value(1).toBool());

    // A prepared statement runs again with new values without being prepared again.
    QVERIFY(dbUtils->execPreparedQuery({QueryBindValue(QStringLiteral("a"), 7), QueryBindValue(QStringLiteral("b"), 8)},
                                       query));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 7);
    QVERIFY(!query.value(1).toBool());
    dbUtils->clearQuery(query);
}

void DBUtilsTest::valuesWrittenIntoTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("written");
    const QString select = QStringLiteral("SELECT :v = 2, ':v' AS \":v\", 1::int, :v2 IS NULL");
    QTest::newRow("integer in quotes") << select << QVariant(2)
                                       << QStringLiteral("SELECT '2' = 2, ':v' AS \":v\", 1::int, NULL IS NULL");
    QTest::newRow("text with quotes") << QStringLiteral("SELECT :v") << QVariant(QStringLiteral("it's :v ?"))
                                      << QStringLiteral("SELECT 'it''s :v ?'");
    QTest::newRow("null") << QStringLiteral("SELECT :v") << QVariant(QVariant::Int) << QStringLiteral("SELECT NULL");
    QTest::newRow("null text") << QStringLiteral("SELECT :v") << QVariant(QVariant::String)
                               << QStringLiteral("SELECT NULL");
    QTest::newRow("text with a backslash") << QStringLiteral("SELECT :v") << QVariant(QStringLiteral("a\\'b"))
                                           << QStringLiteral("SELECT 'a\\''b'");
    QTest::newRow("large unsigned") << QStringLiteral("SELECT :v") << QVariant(Q_UINT64_C(18446744073709551615))
                                    << QStringLiteral("SELECT '18446744073709551615'");
    QTest::newRow("negative") << QStringLiteral("SELECT :v") << QVariant(qlonglong(-42))
                              << QStringLiteral("SELECT '-42'");
    QTest::newRow("boolean") << QStringLiteral("SELECT :v") << QVariant(true) << QStringLiteral("SELECT 'TRUE'");
    QTest::newRow("date") << QStringLiteral("SELECT :v") << QVariant(QDate(2026, 12, 18))
                          << QStringLiteral("SELECT '2026-12-18'");
    // Left to the prepared run: nothing is written.
    QTest::newRow("fraction") << QStringLiteral("SELECT :v") << QVariant(0.5) << QString();
    QTest::newRow("moment") << QStringLiteral("SELECT :v") << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4)))
                            << QString();
    QTest::newRow("positional placeholder") << QStringLiteral("SELECT :v, ?") << QVariant(1) << QString();
}

void DBUtilsTest::oneStatementTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("one");
    QTest::newRow("plain") << QStringLiteral("SELECT a FROM t WHERE b = :b") << true;
    QTest::newRow("ends in a semicolon") << QStringLiteral("SELECT 1;  \n") << true;
    QTest::newRow("semicolon in quotes") << QStringLiteral("SELECT ';', \"a;b\" FROM t") << true;
    QTest::newRow("two statements") << QStringLiteral("SELECT 1; SELECT 2") << false;
    QTest::newRow("line comment") << QStringLiteral("SELECT 1 -- ; DROP") << false;
    QTest::newRow("block comment") << QStringLiteral("SELECT /* ; */ 1") << false;
    QTest::newRow("dollar quote") << QStringLiteral("SELECT $$;$$") << false;
    QTest::newRow("escaped quote") << QStringLiteral("SELECT E'\\''; SELECT 2 '") << false;
    QTest::newRow("open quote") << QStringLiteral("SELECT 'a") << false;
}

void DBUtilsTest::oneStatementTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, one);
    QCOMPARE(DBUtils::isOneStatement(text), one);
}

void DBUtilsTest::severalStatementsTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("several");
    QTest::newRow("plain") << QStringLiteral("SELECT a FROM t WHERE b = :b") << false;
    QTest::newRow("ends in semicolons and a comment") << QStringLiteral("SELECT 1; ; -- done\n /* end */ ") << false;
    QTest::newRow("two statements") << QStringLiteral("SELECT 1; SELECT 2") << true;
    QTest::newRow("after a line comment") << QStringLiteral("SELECT 1 -- ; DROP\n; DROP TABLE t") << true;
    QTest::newRow("in a line comment") << QStringLiteral("SELECT 1 -- ; DROP TABLE t") << false;
    QTest::newRow("in a nested block comment") << QStringLiteral("SELECT /* a /* ; */ ; */ 1") << false;
    QTest::newRow("after a nested block comment") << QStringLiteral("SELECT /* a /* */ ; */ 1; DROP TABLE t") << true;
    QTest::newRow("in quotes, doubled quote") << QStringLiteral("SELECT 'it''s; fine', \"a;\"\"b\" FROM t") << false;
    QTest::newRow("after quotes") << QStringLiteral("SELECT 'a'';'; DROP TABLE t") << true;
    QTest::newRow("escaped quote in E string") << QStringLiteral("SELECT E'\\'; DROP TABLE t'") << false;
    QTest::newRow("backslash in a plain string") << QStringLiteral("SELECT '\\'; DROP TABLE t") << true;
    QTest::newRow("in a dollar quote") << QStringLiteral("SELECT $x$; DROP$x$, $$;$$") << false;
    QTest::newRow("after a dollar quote") << QStringLiteral("SELECT $$;$$; DROP TABLE t") << true;
    QTest::newRow("a parameter, not a quote") << QStringLiteral("SELECT $1; SELECT $2") << true;
    QTest::newRow("open quote") << QStringLiteral("SELECT 'a; DROP TABLE t") << false;
}

void DBUtilsTest::severalStatementsTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, several);
    QCOMPARE(DBUtils::holdsSeveralStatements(text), several);
}

// The driver prepares with "PREPARE ... AS <text>" in one simple query: a
// second statement in a text to be prepared would run there. Every road to
// a preparation refuses it before anything is sent, and the transaction it
// stood in fails as after any failed statement (until its caller ends it).
void DBUtilsTest::secondStatementOfAPreparedTextNeverRuns()
{
    const QString second = QStringLiteral("SELECT CAST(:id AS int) /* kept */; INSERT INTO t_items(name) VALUES ('второй')");
    const QueryBindValueList id{QueryBindValue(QStringLiteral("id"), 1)};
    const QueryBindValueList fraction{QueryBindValue(QStringLiteral("id"), 0.5)};
    const auto count = [this] { return valueOf(QStringLiteral("SELECT count(*) FROM t_items WHERE name = 'второй'")).toInt(); };
    QSqlQuery query = queryOn(DBUtils::defaultConnectionName);
    const quint64 start = zvdb::statementsSent();
    QVERIFY(!dbUtils->execQuery(second, id, query, false));
    QVERIFY(!dbUtils->execQueryPrepared(second, id, query, false));
    bool prepared = true;
    while (dbUtils->prepareQuery(prepared, second, id, query, false)) {
    }
    QVERIFY(!prepared);
    // Values the text cannot take leave even this form to a preparation.
    QVERIFY(!dbUtils->execQueryWithValues(second, fraction, query, false));
    QList<QVariantList> rows;
    QVERIFY(!dbUtils->execQueryWithValuesRows(second, fraction, rows, false));
    QCOMPARE(int(zvdb::statementsSent() - start), 0);
    dbUtils->clearQuery(query);
    QCOMPARE(count(), 0);
    QVERIFY(dbUtils->startTransaction());
    QVERIFY(dbUtils->execQuery(QStringLiteral("INSERT INTO t_items(name) VALUES ('второй')")));
    QVERIFY(!dbUtils->execQueryPrepared(second, id, query, false));
    QVERIFY(dbUtils->isHaveTransaction());
    QVERIFY(!dbUtils->commitTransaction());
    QVERIFY(!dbUtils->isHaveTransaction());
    QCOMPARE(count(), 0);
    // The connection goes on.
    QVERIFY(dbUtils->execQueryPrepared(QStringLiteral("SELECT CAST(:id AS int) /* kept */;"), id, query, false));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 1);
    dbUtils->clearQuery(query);
}

void DBUtilsTest::valuesWrittenIntoTheText()
{
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    QFETCH(QString, written);
    const QueryBindValueList values{QueryBindValue(QStringLiteral("v"), value)};
    const QSqlDriver *driver = dbUtils->getDb(DBUtils::defaultConnectionName).driver();
    QCOMPARE(DBUtils::statementWithValues(text, values, driver), written);
    // The run of a statement kept on the session writes it alike.
    const QString alone = DBUtils::statementWithValues(QStringLiteral(":v"), values, driver);
    QCOMPARE(DBUtils::executeStatement(QStringLiteral("s"), DBUtils::bindPositions({QStringLiteral("v")}, values),
                                       values, driver),
             alone.isEmpty() ? QString() : QStringLiteral("EXECUTE s(") + alone + QLatin1Char(')'));
    // Written or prepared, the statement runs with the value.
    if (text.contains(QLatin1Char('?')))
        return;
    QSqlQuery query = queryOn(DBUtils::defaultConnectionName);
    QVERIFY(dbUtils->execQueryWithValues(text, values, query));
    QVERIFY(query.next());
    if (!value.isNull() && !written.isEmpty() && text == QLatin1String("SELECT :v"))
        QCOMPARE(query.value(0).toString(), value.type() == QVariant::Bool ? QStringLiteral("TRUE") : value.toString());
    dbUtils->clearQuery(query);
}

void DBUtilsTest::statementsAreCountedAsTheServerGetsThem()
{
    auto sent = [](auto run) {
        const quint64 start = zvdb::statementsSent();
        run();
        return int(zvdb::statementsSent() - start);
    };
    const QString text = QStringLiteral("SELECT name FROM t_items WHERE id = :id");
    const QueryBindValueList bindValues{QueryBindValue(QStringLiteral("id"), -1)};
    QSqlQuery query = queryOn(DBUtils::defaultConnectionName);
    // Run once: one statement, with or without values, and nothing left
    // prepared in the session; kept for other runs: PREPARE, EXECUTE and
    // the DEALLOCATE that ends it, the statement there until then.
    const QString preparedHere = QStringLiteral("SELECT count(*) FROM pg_prepared_statements");
    const auto preparedInSession = [&] {
        QSqlQuery count = queryOn(DBUtils::defaultConnectionName);
        const bool ran = dbUtils->execQueryWithoutPrepare(preparedHere, count) && count.next();
        const int n = ran ? count.value(0).toInt() : -1;
        dbUtils->clearQuery(count);
        return n;
    };
    QCOMPARE(sent([&] { QVERIFY(dbUtils->execQuery(text, bindValues, query)); }), 1);
    QCOMPARE(preparedInSession(), 0);
    QCOMPARE(sent([&] { QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT count(*) FROM t_items"), query)); }), 1);
    QCOMPARE(sent([&] { QVERIFY(dbUtils->execQueryPrepared(text, bindValues, query)); }), 3);
    QCOMPARE(preparedInSession(), 1);
    dbUtils->clearQuery(query);
    QCOMPARE(preparedInSession(), 0);
    QCOMPARE(sent([&] { QVERIFY(dbUtils->execQueryWithValues(text, bindValues, query)); }), 1);
    QCOMPARE(preparedInSession(), 0);
    QCOMPARE(sent([&] { QVERIFY(dbUtils->execQueryWithoutPrepare(QStringLiteral("SELECT 1"), query)); }), 1);
    // A value the text cannot take (a fraction) is left to a prepared run.
    QCOMPARE(sent([&] {
                 QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT CAST(:f AS float8) * 2"),
                                            {QueryBindValue(QStringLiteral("f"), 0.25)}, query));
             }),
             3);
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toDouble(), 0.5);
    dbUtils->clearQuery(query);
    // A text that may hold more than one statement (a comment here) is
    // left to the prepared run, as before.
    QCOMPARE(sent([&] {
                 QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT CAST(:id AS int) -- the id"), bindValues, query));
             }),
             3);
    dbUtils->clearQuery(query);
    QCOMPARE(sent([&] {
                 QVERIFY(dbUtils->startTransaction());
                 QVERIFY(dbUtils->commitTransaction());
             }),
             2);
    // A statement run once for an id is written with its values.
    DBSerial id = 0;
    QCOMPARE(sent([&] {
                 QVERIFY(dbUtils->execQuery(QStringLiteral("INSERT INTO t_items(name) VALUES (:name) RETURNING id"),
                                            {QueryBindValue(QStringLiteral("name"), utf8("один раз"))}, &id));
             }),
             1);
    QVERIFY(id > 0);
    QCOMPARE(valueOf(QStringLiteral("SELECT name FROM t_items WHERE id = %1").arg(id)).toString(), utf8("один раз"));
}

void DBUtilsTest::rowsReadOnTheConnectionsThread()
{
    QVERIFY(dbUtils->execQuery(QStringLiteral("INSERT INTO t_items(name) VALUES ('b'), ('a'), (NULL)"), nullptr));
    QList<QVariantList> rows{{QStringLiteral("left over")}};
    const quint64 start = zvdb::statementsSent();
    const quint64 visits = zvdb::sessionRuns();
    QVERIFY(dbUtils->execQueryWithValuesRows(
        QStringLiteral("SELECT name, id > :min, :tag FROM t_items ORDER BY name NULLS LAST"),
        {QueryBindValue(QStringLiteral("min"), 0), QueryBindValue(QStringLiteral("tag"), utf8("метка"))}, rows));
    // One statement in one visit (no clearQuery after it), every row with
    // every column, NULL kept as NULL.
    QCOMPARE(int(zvdb::statementsSent() - start), 1);
    QCOMPARE(int(zvdb::sessionRuns() - visits), 1);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), (QVariantList{QStringLiteral("a"), true, utf8("метка")}));
    QCOMPARE(rows.at(1).at(0).toString(), QStringLiteral("b"));
    QVERIFY(rows.at(2).at(0).isNull());
    QCOMPARE(rows.at(2).size(), 3);

    // No row: success with nothing; a failure: false, nothing, and the
    // connection goes on (its result was let go on its thread).
    QVERIFY(dbUtils->execQueryWithValuesRows(QStringLiteral("SELECT id FROM t_items WHERE id = :id"),
                                             {QueryBindValue(QStringLiteral("id"), -1)}, rows));
    QVERIFY(rows.isEmpty());
    rows = {{1}};
    QVERIFY(!dbUtils->execQueryWithValuesRows(QStringLiteral("SELECT 10 / CAST(:divisor AS int)"),
                                              {QueryBindValue(QStringLiteral("divisor"), 0)}, rows, false));
    QVERIFY(rows.isEmpty());
    QCOMPARE(valueOf(QStringLiteral("SELECT count(*) FROM t_items")).toInt(), 3);
    // On a named connection, inside its transaction: the rows are its own.
    QVERIFY(dbUtils->startTransaction(otherConnection));
    QVERIFY(dbUtils->execQuery(QStringLiteral("INSERT INTO t_items(name) VALUES ('mine')"), nullptr, true,
                               otherConnection));
    QVERIFY(dbUtils->execQueryWithValuesRows(QStringLiteral("SELECT count(*) FROM t_items WHERE name = :n"),
                                             {QueryBindValue(QStringLiteral("n"), QStringLiteral("mine"))}, rows,
                                             true, otherConnection));
    QCOMPARE(rows, (QList<QVariantList>{{QVariant(1LL)}}));
    // Whether a transaction runs is answered without a visit to the thread.
    const quint64 beforeAsking = zvdb::sessionRuns();
    QVERIFY(dbUtils->isHaveTransaction(otherConnection));
    QVERIFY(!dbUtils->isHaveTransaction(DBUtils::defaultConnectionName));
    QCOMPARE(zvdb::sessionRuns(), beforeAsking);
    QVERIFY(dbUtils->rollbackTransaction(otherConnection));
    QVERIFY(!dbUtils->isHaveTransaction(otherConnection));
}

void DBUtilsTest::givenBackQueryIsLetGoBeforeTheNextStatementWithoutAVisit()
{
    const QString preparedCount = QStringLiteral("SELECT count(*) FROM pg_prepared_statements");
    // A statement the driver keeps prepared on the server.
    QSqlQuery prepared = queryOn(DBUtils::defaultConnectionName);
    QVERIFY(dbUtils->execQueryPrepared(QStringLiteral("SELECT CAST(:a AS int)"),
                                       {QueryBindValue(QStringLiteral("a"), 5)}, prepared));
    QVERIFY(prepared.next());
    QCOMPARE(prepared.value(0).toInt(), 5);
    QCOMPARE(valueOf(preparedCount).toInt(), 1);
    QSqlQuery selected = queryOn(DBUtils::defaultConnectionName);
    QVERIFY(dbUtils->execQueryWithoutPrepare(QStringLiteral("SELECT 1 UNION ALL SELECT 2"), selected));

    // Given back: no visit to the connection's thread, and the caller's
    // objects no longer show the old rows.
    const quint64 visits = zvdb::sessionRuns();
    const quint64 statements = zvdb::statementsSent();
    dbUtils->clearQuery(prepared);
    dbUtils->clearQuery(selected);
    QCOMPARE(int(zvdb::sessionRuns() - visits), 0);
    QVERIFY(!prepared.isActive());
    QVERIFY(!selected.isActive());
    QVERIFY(!selected.next());
    // The prepared statement is gone when the next one runs: its release
    // goes first, in the same visit.
    QCOMPARE(valueOf(preparedCount).toInt(), 0);
    QCOMPARE(int(zvdb::sessionRuns() - visits), 1);
    QCOMPARE(int(zvdb::statementsSent() - statements), 1);

    // A query object given back runs a new statement as a fresh one.
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT CAST(:a AS int) + 1"), {QueryBindValue(QStringLiteral("a"), 5)},
                               prepared));
    QVERIFY(prepared.next());
    QCOMPARE(prepared.value(0).toInt(), 6);
    dbUtils->clearQuery(prepared);

    // Results still held when the connection closes are let go first; a
    // name without a running thread takes the visit as before.
    const QString name = QStringLiteral("givenback");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    QSqlQuery held = queryOn(name);
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT CAST(:a AS int)"), {QueryBindValue(QStringLiteral("a"), 1)},
                               held, true, name));
    dbUtils->clearQuery(held, name);
    dbUtils->closeDB(name);
    QVERIFY(!dbUtils->getDb(name).isValid());
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    QCOMPARE(valueOf(preparedCount, name).toInt(), 0);
    dbUtils->closeDB(name);
    QSqlQuery unused;
    const quint64 before = zvdb::sessionRuns();
    dbUtils->clearQuery(unused, QStringLiteral("nothread"));
    QCOMPARE(int(zvdb::sessionRuns() - before), 1);
    dbUtils->closeDB(QStringLiteral("nothread"));
}

void DBUtilsTest::givenBackQueryWaitsWhileTheCallerUsesTheSession()
{
    // Between operations the caller's thread uses the session itself: a
    // prepared query it owns runs its DEALLOCATE when destroyed there, and
    // code reads a setting straight from the session. A query given back
    // must not be let go on the connection's thread meanwhile (two threads
    // on one session hang or mix their answers): it waits for the next
    // operation, while the caller waits.
    const QString preparedCount = QStringLiteral("SELECT count(*) FROM pg_prepared_statements");
    QCOMPARE(valueOf(preparedCount).toInt(), 0);
    const auto countedHere = [&preparedCount]() {
        QSqlQuery direct(dbUtils->getDb(DBUtils::defaultConnectionName));
        return direct.exec(preparedCount) && direct.next() ? direct.value(0).toInt() : -1;
    };
    constexpr int rounds = 200;
    for (int round = 0; round < rounds; ++round) {
        QSqlQuery given = queryOn(DBUtils::defaultConnectionName);
        QVERIFY(dbUtils->execQueryPrepared(QStringLiteral("SELECT CAST(:a AS int)"),
                                           {QueryBindValue(QStringLiteral("a"), round)}, given));
        QVERIFY(given.next());
        QCOMPARE(given.value(0).toInt(), round);
        dbUtils->clearQuery(given);
        // Straight on the session from this thread, at once.
        QSqlQuery own(dbUtils->getDb(DBUtils::defaultConnectionName));
        QVERIFY(own.prepare(QStringLiteral("SELECT CAST(? AS int) * 2")));
        own.addBindValue(round);
        QVERIFY2(own.exec() && own.next(), qPrintable(own.lastError().text()));
        QCOMPARE(own.value(0).toInt(), round * 2);
    }
    // Each round's operation let the round before go; the last one given
    // back is still prepared on the session, however long the thread has
    // been idle...
    QTest::qWait(100);
    QCOMPARE(countedHere(), 1);
    // ...and the next operation lets them all go before its statement.
    QCOMPARE(valueOf(preparedCount).toInt(), 0);
}

void DBUtilsTest::failedRunWithValuesInTextShowsItsPlaceholders()
{
    const QString text = QStringLiteral("SELECT 10 / CAST(:divisor AS int)");
    QSqlQuery query = queryOn(DBUtils::defaultConnectionName);
    QSignalSpy shown(systemUtils, &SystemUtils::showErrorMessageInGui);
    QVERIFY(!dbUtils->execQueryWithValues(text, {QueryBindValue(QStringLiteral("divisor"), 0)}, query, false));
    QCOMPARE(shown.count(), 0);
    QVariantMap lastErrorStrings;
    QCOMPARE(dbUtils->showErrorMessage(query, {}, {}, lastErrorStrings), QString());
    QCOMPARE(lastErrorStrings.value(QStringLiteral("lastErrorCode")).toString(), QStringLiteral("22012"));
    // The statement as written, as for a prepared one, not with the value.
    QCOMPARE(lastErrorStrings.value(QStringLiteral("lastExecutedQueryString")).toString(), text);
    QVERIFY(shown.first().at(2).toString().startsWith(text));
    dbUtils->clearQuery(query);
}

void DBUtilsTest::sessionSettingIsSentOnlyWhenTheSessionMayLackIt()
{
    const QString name = QStringLiteral("zv.test_setting");
    const QString read = QStringLiteral("SELECT current_setting('zv.test_setting', true)");
    auto set = [&](const QString &value) {
        const quint64 start = zvdb::statementsSent();
        const bool done = zvdb::setSessionSetting(name, value, DBUtils::defaultConnectionName);
        return done ? int(zvdb::statementsSent() - start) : -1;
    };
    QVERIFY(set(QStringLiteral("first")) > 0);
    QCOMPARE(valueOf(read).toString(), QStringLiteral("first"));
    QCOMPARE(set(QStringLiteral("first")), 0);
    QVERIFY(set(QStringLiteral("second")) > 0);
    QCOMPARE(valueOf(read).toString(), QStringLiteral("second"));
    // The other connection's session has its own settings.
    QVERIFY(zvdb::setSessionSetting(name, QStringLiteral("other"), otherConnection));
    QCOMPARE(valueOf(read, otherConnection).toString(), QStringLiteral("other"));
    QCOMPARE(set(QStringLiteral("second")), 0);

    // Committed, it stays; rolled back, the server has the value from
    // before, and the value set inside is sent again.
    QVERIFY(dbUtils->startTransaction());
    QVERIFY(set(QStringLiteral("committed")) > 0);
    QVERIFY(dbUtils->commitTransaction());
    QCOMPARE(set(QStringLiteral("committed")), 0);
    QVERIFY(dbUtils->startTransaction());
    QVERIFY(set(QStringLiteral("rolled back")) > 0);
    QCOMPARE(set(QStringLiteral("rolled back")), 0);
    QVERIFY(dbUtils->rollbackTransaction());
    QCOMPARE(valueOf(read).toString(), QStringLiteral("committed"));
    QCOMPARE(set(QStringLiteral("committed")), 0);
    QVERIFY(set(QStringLiteral("rolled back")) > 0);
    QCOMPARE(valueOf(read).toString(), QStringLiteral("rolled back"));

    // A failed statement ends the transaction (its failure handling rolls
    // it back): the setting made in it is undone and sent again.
    QVERIFY(dbUtils->startTransaction());
    QVERIFY(set(QStringLiteral("in a failed transaction")) > 0);
    QSqlQuery failing = queryOn(DBUtils::defaultConnectionName);
    QVERIFY(!dbUtils->execQueryWithoutPrepare(QStringLiteral("SELECT 1 / 0"), failing, false));
    dbUtils->clearQuery(failing);
    dbUtils->commitTransaction();
    QCOMPARE(valueOf(read).toString(), QStringLiteral("rolled back"));
    QVERIFY(set(QStringLiteral("in a failed transaction")) > 0);
    QCOMPARE(valueOf(read).toString(), QStringLiteral("in a failed transaction"));

    // Several at once: those the session may lack go by one statement, the
    // values as data (a quote in one), and a rollback undoes all of them.
    const QString secondName = QStringLiteral("zv.test_second");
    const QString secondRead = QStringLiteral("SELECT current_setting('zv.test_second', true)");
    const auto setBoth = [&](const QString &first, const QString &second) {
        const quint64 start = zvdb::statementsSent();
        const bool done = zvdb::setSessionSettings({qMakePair(name, first), qMakePair(secondName, second)},
                                                   DBUtils::defaultConnectionName);
        return done ? int(zvdb::statementsSent() - start) : -1;
    };
    QCOMPARE(setBoth(QStringLiteral("both"), QStringLiteral("it's")), 1);
    QCOMPARE(valueOf(read).toString(), QStringLiteral("both"));
    QCOMPARE(valueOf(secondRead).toString(), QStringLiteral("it's"));
    QCOMPARE(setBoth(QStringLiteral("both"), QStringLiteral("it's")), 0);
    QCOMPARE(set(QStringLiteral("both")), 0);
    QCOMPARE(setBoth(QStringLiteral("both"), QStringLiteral("changed")), 1);
    QCOMPARE(valueOf(read).toString(), QStringLiteral("both"));
    QCOMPARE(valueOf(secondRead).toString(), QStringLiteral("changed"));
    QVERIFY(dbUtils->startTransaction());
    QCOMPARE(setBoth(QStringLiteral("inside"), QStringLiteral("inside too")), 2); // the BEGIN goes with it
    QVERIFY(dbUtils->rollbackTransaction());
    QCOMPARE(valueOf(read).toString(), QStringLiteral("both"));
    QCOMPARE(valueOf(secondRead).toString(), QStringLiteral("changed"));
    QCOMPARE(setBoth(QStringLiteral("both"), QStringLiteral("changed")), 0);
    QCOMPARE(setBoth(QStringLiteral("inside"), QStringLiteral("inside too")), 1);
}

// A kept statement's runs that ask to be planned for their values get a
// plan each (the server would keep one plan for any value after five runs);
// the session's plan mode is sent only when it changes, and a rollback
// undoes it.
void DBUtilsTest::positionalStatements_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("positional");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("names numbered by first use")
        << QStringLiteral("INSERT INTO t (a, b, c) VALUES (:a, :b_1, :a) RETURNING id, xmin::text")
        << QStringLiteral("INSERT INTO t (a, b, c) VALUES ($1, $2, $1) RETURNING id, xmin::text")
        << QStringList{QStringLiteral("a"), QStringLiteral("b_1")};
    QTest::newRow("colon in a quoted name") << QStringLiteral("SELECT \"a:b\", CAST(:v AS text[])")
                                            << QStringLiteral("SELECT \"a:b\", CAST($1 AS text[])")
                                            << QStringList{QStringLiteral("v")};
    QTest::newRow("no placeholder") << QStringLiteral("SELECT 1") << QStringLiteral("SELECT 1") << QStringList();
    // Refused: a literal would be read once, at the preparation ('now'),
    // and the rest could hide a placeholder or a second statement.
    QTest::newRow("quoted literal") << QStringLiteral("INSERT INTO t (d) VALUES ('now'), (:d)") << QString()
                                    << QStringList();
    QTest::newRow("dollar") << QStringLiteral("SELECT $1, :a") << QString() << QStringList();
    QTest::newRow("question mark") << QStringLiteral("SELECT ?, :a") << QString() << QStringList();
    QTest::newRow("line comment") << QStringLiteral("SELECT :a -- :b") << QString() << QStringList();
    QTest::newRow("block comment") << QStringLiteral("SELECT /* :b */ :a") << QString() << QStringList();
    QTest::newRow("semicolon") << QStringLiteral("SELECT :a; SELECT 2") << QString() << QStringList();
    QTest::newRow("open quoted name") << QStringLiteral("SELECT \"a, :b") << QString() << QStringList();
}

void DBUtilsTest::positionalStatements()
{
    QFETCH(QString, text);
    QFETCH(QString, positional);
    QFETCH(QStringList, names);
    QStringList found{QStringLiteral("left over")};
    QCOMPARE(DBUtils::positionalStatement(text, &found), positional);
    QCOMPARE(found, names);
}

// A statement marked to be kept on the session is prepared there once and
// each later run is one EXECUTE with its values; a new session (the old
// one ended under the connection) prepares it again instead of running a
// statement it lacks.
void DBUtilsTest::statementKeptOnTheSessionIsPreparedOnceASession()
{
    const QString name = QStringLiteral("kept");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    const QString text = QStringLiteral("INSERT INTO t_items (name) VALUES (:name) RETURNING id, name");
    const auto insert = [&](const QString &value, int *sent) {
        QSqlQuery query = queryOn(name);
        const quint64 start = zvdb::statementsSent();
        bool ran = false;
        {
            zvdb::KeptOnSessionRun kept;
            ran = dbUtils->execQueryWithValues(text, {QueryBindValue(QStringLiteral("name"), value)}, query, true,
                                               name);
        }
        *sent = int(zvdb::statementsSent() - start);
        const bool answered = ran && query.next() && query.value(1).toString() == value;
        dbUtils->clearQuery(query, name);
        return answered;
    };
    const auto stored = [&](const QString &value) {
        return valueOf(QStringLiteral("SELECT count(*) FROM t_items WHERE name = '%1'").arg(value)).toInt();
    };
    const QString prepared = QStringLiteral("SELECT count(*) FROM pg_prepared_statements");
    int sent = 0;
    // A text run once in a session goes with its values written in; from
    // its second run on it is kept.
    QVERIFY(insert(QStringLiteral("первая"), &sent));
    QCOMPARE(sent, 1);
    QCOMPARE(zvdb::keptOnSession(name), 0);
    QVERIFY(insert(QStringLiteral("вторая"), &sent));
    QCOMPARE(sent, 2); // PREPARE, EXECUTE
    QVERIFY(insert(QStringLiteral("вторая, снова"), &sent));
    QCOMPARE(sent, 1);
    QCOMPARE(zvdb::keptOnSession(name), 1);
    QCOMPARE(valueOf(prepared, name).toInt(), 1);
    // Inside a transaction it is the same statement.
    QVERIFY(dbUtils->startTransaction(name));
    QVERIFY(insert(QStringLiteral("третья"), &sent));
    QCOMPARE(sent, 2); // BEGIN, EXECUTE
    QVERIFY(dbUtils->commitTransaction(name));
    QCOMPARE(stored(QStringLiteral("первая")) + stored(QStringLiteral("вторая")) + stored(QStringLiteral("вторая, снова"))
                 + stored(QStringLiteral("третья")),
             4);
    // Without the mark the text runs with its values written in, as before.
    QSqlQuery plain = queryOn(name);
    QVERIFY(dbUtils->execQueryWithValues(text, {QueryBindValue(QStringLiteral("name"), QStringLiteral("без"))}, plain,
                                         true, name));
    dbUtils->clearQuery(plain, name);
    QCOMPARE(valueOf(prepared, name).toInt(), 1);

    // The session ends under the connection: the next run reconnects and
    // prepares the statement in the new session.
    QSqlQuery pidQuery = queryOn(name);
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT pg_backend_pid()"), pidQuery, true, name));
    QVERIFY(pidQuery.next());
    const QString pid = pidQuery.value(0).toString();
    dbUtils->clearQuery(pidQuery, name);
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)),
             QStringList{QStringLiteral("t")});
    QTRY_COMPARE_WITH_TIMEOUT(
        zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid)),
        QStringList{QStringLiteral("0")}, 30000);
    QSignalSpy shown(systemUtils, &SystemUtils::showErrorMessageInGui);
    QVERIFY(insert(QStringLiteral("после"), &sent));
    QCOMPARE(shown.count(), 0);
    QCOMPARE(stored(QStringLiteral("после")), 1);
    QCOMPARE(zvdb::keptOnSession(name), 0);
    QVERIFY(insert(QStringLiteral("после, вторая"), &sent));
    QCOMPARE(sent, 2);
    QVERIFY(insert(QStringLiteral("после, третья"), &sent));
    QCOMPARE(sent, 1);
    QCOMPARE(zvdb::keptOnSession(name), 1);
    QCOMPARE(valueOf(prepared, name).toInt(), 1);
    // A reopening by the program itself starts a new session too.
    QVERIFY(dbUtils->reconnectDB(name));
    QCOMPARE(zvdb::keptOnSession(name), 0);
    QVERIFY(insert(QStringLiteral("после переоткрытия"), &sent));
    QCOMPARE(sent, 1);
    QVERIFY(insert(QStringLiteral("после переоткрытия, вторая"), &sent));
    QCOMPARE(sent, 2);
    QCOMPARE(stored(QStringLiteral("после переоткрытия")) + stored(QStringLiteral("после переоткрытия, вторая")), 2);
    dbUtils->closeDB(name);
}

// The server plans a kept statement again when its table changes: a table
// made anew with its columns in another order still gets each value in its
// own column. A change of a column the statement answers fails that one
// run (as the server refuses a prepared statement's new answer type); the
// statement is let go and the next run prepares it anew.
void DBUtilsTest::statementKeptOnTheSessionFollowsItsTable()
{
    const QString name = QStringLiteral("kept");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    QVERIFY(m_db.runSql(QStringLiteral("DROP TABLE IF EXISTS t_kept; CREATE TABLE t_kept (a int, b text)")));
    const QString text = QStringLiteral("INSERT INTO t_kept (a, b) VALUES (:a, :b) RETURNING a");
    const auto insert = [&](int a, const QString &b) {
        QSqlQuery query = queryOn(name);
        bool ran = false;
        {
            zvdb::KeptOnSessionRun kept;
            ran = dbUtils->execQueryWithValues(
                text, {QueryBindValue(QStringLiteral("a"), a), QueryBindValue(QStringLiteral("b"), b)}, query, false,
                name);
        }
        const bool answered = ran && query.next() && query.value(0).toInt() == a;
        dbUtils->clearQuery(query, name);
        return answered;
    };
    QVERIFY(insert(1, QStringLiteral("один")));
    QVERIFY(insert(1, QStringLiteral("один, снова")));
    QCOMPARE(zvdb::keptOnSession(name), 1);
    QVERIFY(m_db.runSql(QStringLiteral(
        "DROP TABLE t_kept; CREATE TABLE t_kept (c int DEFAULT 7, b text, a int)")));
    QVERIFY(insert(2, QStringLiteral("два")));
    QCOMPARE(valueOf(QStringLiteral("SELECT a || b || c FROM t_kept"), name).toString(), QStringLiteral("2два7"));
    QVERIFY(m_db.runSql(QStringLiteral("ALTER TABLE t_kept ALTER COLUMN a TYPE bigint")));
    QVERIFY(!insert(3, QStringLiteral("три")));
    QCOMPARE(zvdb::keptOnSession(name), 0);
    QVERIFY(insert(4, QStringLiteral("четыре")));
    QCOMPARE(zvdb::keptOnSession(name), 1);
    QCOMPARE(valueOf(QStringLiteral("SELECT string_agg(a || b, ',' ORDER BY a) FROM t_kept"), name).toString(),
             QStringLiteral("2два,4четыре"));
    // The statement let go was deallocated outside a transaction.
    QCOMPARE(valueOf(QStringLiteral("SELECT count(*) FROM pg_prepared_statements"), name).toInt(), 1);
    // The values go by their names whatever their order, a name bound
    // again with its later value.
    QSqlQuery reordered = queryOn(name);
    {
        zvdb::KeptOnSessionRun kept;
        QVERIFY(dbUtils->execQueryWithValues(text,
                                             {QueryBindValue(QStringLiteral("b"), QStringLiteral("шесть")),
                                              QueryBindValue(QStringLiteral("a"), 5),
                                              QueryBindValue(QStringLiteral("a"), 6)},
                                             reordered, false, name));
    }
    QVERIFY(reordered.next());
    QCOMPARE(reordered.value(0).toInt(), 6);
    dbUtils->clearQuery(reordered, name);
    QCOMPARE(valueOf(QStringLiteral("SELECT b FROM t_kept WHERE a = 6"), name).toString(), QStringLiteral("шесть"));
    dbUtils->closeDB(name);
    QVERIFY(m_db.runSql(QStringLiteral("DROP TABLE t_kept")));
}

// A text the server will not prepare alone (the type of a parameter is
// not told by where it stands) runs with its values written in, as
// before, and the transaction it stands in goes on.
void DBUtilsTest::textTheServerCannotPrepareRunsAsBeforeInItsTransaction()
{
    const QString name = QStringLiteral("kept");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    QVERIFY(dbUtils->startTransaction(name));
    QVERIFY(dbUtils->execQuery(QStringLiteral("INSERT INTO t_items (name) VALUES ('до')"), nullptr, true, name));
    QVERIFY(dbUtils->isHaveTransaction(name));
    for (int run = 0; run < 3; ++run) {
        QSqlQuery query = queryOn(name);
        const quint64 start = zvdb::statementsSent();
        bool ran = false;
        {
            zvdb::KeptOnSessionRun kept;
            ran = dbUtils->execQueryWithValues(QStringLiteral("SELECT :v IS NULL"),
                                               {QueryBindValue(QStringLiteral("v"), QStringLiteral("x"))}, query,
                                               true, name);
        }
        QVERIFY(ran);
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toBool(), false);
        dbUtils->clearQuery(query, name);
        // The statement alone the first time (a text is kept from its
        // second run on); SAVEPOINT, the refused PREPARE, ROLLBACK TO,
        // RELEASE and the statement the second; the statement alone after.
        QCOMPARE(int(zvdb::statementsSent() - start), run == 1 ? 5 : 1);
    }
    QVERIFY(dbUtils->isHaveTransaction(name));
    QVERIFY(dbUtils->commitTransaction(name));
    QCOMPARE(zvdb::keptOnSession(name), 0);
    QCOMPARE(valueOf(QStringLiteral("SELECT count(*) FROM t_items WHERE name = 'до'")).toInt(), 1);
    dbUtils->closeDB(name);
}

void DBUtilsTest::keptRunsArePlannedAsTheyAsk()
{
    const QString conn = DBUtils::defaultConnectionName;
    const QString mode = QStringLiteral("SELECT current_setting('plan_cache_mode')");
    QCOMPARE(valueOf(mode).toString(), QStringLiteral("auto"));
    QSqlQuery kept = queryOn(conn);
    QVERIFY(dbUtils->execQueryPrepared(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = :name -- plans"),
                                       {QueryBindValue(QStringLiteral("name"), QStringLiteral("pg_class"))}, kept));
    // The plans the server made for it so far: generic and custom.
    const auto plans = [&]() {
        const QStringList counts =
            valueOf(QStringLiteral("SELECT generic_plans || ' ' || custom_plans FROM pg_prepared_statements "
                                   "WHERE statement LIKE '%-- plans'"))
                .toString()
                .split(QLatin1Char(' '));
        return counts.size() == 2 ? qMakePair(counts.at(0).toInt(), counts.at(1).toInt()) : qMakePair(-1, -1);
    };
    // The statements each run sent, -1 for a failed run.
    const auto run = [&](DBUtils::PlanRuns planRuns) {
        const quint64 start = zvdb::statementsSent();
        const bool done = dbUtils->execPreparedQuery(
            {QueryBindValue(QStringLiteral("name"), QStringLiteral("pg_type"))}, kept, true, conn, planRuns);
        const bool read = done && kept.next() && kept.value(0).toInt() == 1;
        kept.finish();
        return read ? int(zvdb::statementsSent() - start) : -1;
    };
    for (int i = 0; i < 8; ++i)
        QCOMPARE(run(DBUtils::PlanRuns::AsServerChooses), 1);
    const auto serverChose = plans();
    QVERIFY2(serverChose.first > 0, "the server kept no plan for any value: the test shows nothing");

    QCOMPARE(run(DBUtils::PlanRuns::EachForItsValues), 2);
    QCOMPARE(valueOf(mode).toString(), QStringLiteral("force_custom_plan"));
    for (int i = 0; i < 7; ++i)
        QCOMPARE(run(DBUtils::PlanRuns::EachForItsValues), 1);
    QCOMPARE(plans(), qMakePair(serverChose.first, serverChose.second + 8));
    // A run that does not ask gives the session the server's own mode back.
    QCOMPARE(run(DBUtils::PlanRuns::AsServerChooses), 2);
    QCOMPARE(valueOf(mode).toString(), QStringLiteral("auto"));
    QCOMPARE(plans(), qMakePair(serverChose.first + 1, serverChose.second + 8));

    // Set inside a transaction that is rolled back: the server has the mode
    // from before, and the next run that asks sends it again.
    QVERIFY(dbUtils->startTransaction());
    QCOMPARE(run(DBUtils::PlanRuns::EachForItsValues), 3); // the BEGIN goes with the first statement
    QVERIFY(dbUtils->rollbackTransaction());
    QCOMPARE(valueOf(mode).toString(), QStringLiteral("auto"));
    QCOMPARE(run(DBUtils::PlanRuns::EachForItsValues), 2);
    QCOMPARE(valueOf(mode).toString(), QStringLiteral("force_custom_plan"));
    QCOMPARE(run(DBUtils::PlanRuns::AsServerChooses), 2);

    // One plan for every value from the first run on.
    QSqlQuery oneForAll = queryOn(conn);
    const quint64 before = zvdb::statementsSent();
    QVERIFY(dbUtils->execQueryPrepared(
        QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = :name -- one plan"),
        {QueryBindValue(QStringLiteral("name"), QStringLiteral("pg_class"))}, oneForAll, true, conn,
        DBUtils::PlanRuns::OneForAllValues));
    QVERIFY(oneForAll.next());
    QCOMPARE(oneForAll.value(0).toInt(), 1);
    oneForAll.finish();
    // The mode, then the PREPARE, EXECUTE and the DEALLOCATE to come.
    QCOMPARE(int(zvdb::statementsSent() - before), 4);
    QCOMPARE(valueOf(mode).toString(), QStringLiteral("force_generic_plan"));
    QCOMPARE(valueOf(QStringLiteral("SELECT generic_plans || ' ' || custom_plans FROM pg_prepared_statements "
                                    "WHERE statement LIKE '%-- one plan'"))
                 .toString(),
             QStringLiteral("1 0"));
    dbUtils->clearQuery(oneForAll);
    QCOMPARE(run(DBUtils::PlanRuns::AsServerChooses), 2);
    QCOMPARE(valueOf(mode).toString(), QStringLiteral("auto"));
    dbUtils->clearQuery(kept);
}

void DBUtilsTest::execQueryWithIdReadsTheFirstColumn()
{
    DBSerial id = 5;
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT CAST(:v AS text)"),
                               {QueryBindValue(QStringLiteral("v"), QStringLiteral("18446744073709551615"))}, &id));
    QCOMPARE(id, Q_UINT64_C(18446744073709551615));
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT 'no number'"), &id));
    QCOMPARE(id, DBSerial(0));
    id = 9;
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT 1 WHERE false"), &id));
    QCOMPARE(id, DBSerial(9));
    QVERIFY(dbUtils->execQuery(QStringLiteral("INSERT INTO t_items(name) VALUES ('x')")));
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_items")), QStringList{QStringLiteral("1")});
}

void DBUtilsTest::bindValuesAreLoggedShortOrFull()
{
    const QString exact(36, QLatin1Char('x'));
    const QString longer = exact + QLatin1Char('y');
    const QueryBindValueList bindValues{QueryBindValue(QStringLiteral("exact"), exact),
                                        QueryBindValue(QStringLiteral("longer"), longer),
                                        QueryBindValue(QStringLiteral("nothing"), QVariant())};
    logLevel = Log::QueriesShortBinds;
    dbUtils->logBindValues(bindValues);
    QStringList lines = zvdbtest::takeLogLines();
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).endsWith(QStringLiteral("\"exact\" \"%1\"").arg(exact)));
    QVERIFY(lines.at(1).endsWith(QStringLiteral("\"longer\" \"%1...\"").arg(exact)));
    QVERIFY(lines.at(2).endsWith(QStringLiteral("\"nothing\" \"\"")));
    QVERIFY(lines.at(0).contains(QStringLiteral("[QueriesShortBinds]")));

    logLevel = Log::QueriesBinds;
    dbUtils->logBindValues(bindValues);
    lines = zvdbtest::takeLogLines();
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(1).contains(longer));
    QVERIFY(lines.at(1).contains(QStringLiteral("QVariant(QString")));
    logLevel = Log::Default;
}

void DBUtilsTest::failingStatementIsReportedOnceWithMappedCode()
{
    logLevel = Log::Default | Log::Queries;
    QSignalSpy shown(systemUtils, &SystemUtils::showErrorMessageInGui);
    QSignalSpy asked(systemUtils, &SystemUtils::showQuestionMessageInGui);
    const QString sql = QStringLiteral("SELECT name FROM t_no_such_table WHERE id = :id");
    QSqlQuery query = queryOn(DBUtils::defaultConnectionName);
    QVERIFY(!dbUtils->execQuery(sql, {QueryBindValue(QStringLiteral("id"), 1)}, query));
    logLevel = Log::Default;

    QCOMPARE(shown.count(), 1);
    QCOMPARE(asked.count(), 0);
    const QList<QVariant> message = shown.takeFirst();
    QCOMPARE(message.at(0).toString(), utf8("Возникла ошибка (код ошибки: 42P01)"));
    QCOMPARE(message.at(1).toString(), dbUtils->getErrorCodeMessage(QStringLiteral("42P01")));
    QVERIFY(!message.at(1).toString().isEmpty());
    const QString details = message.at(2).toString();
    QVERIFY(details.startsWith(sql));
    QVERIFY(details.contains(query.lastError().driverText()));
    QVERIFY(details.contains(QStringLiteral("t_no_such_table")));
    QCOMPARE(message.at(5).toInt(), 3);

    const QString log = zvdbtest::takeLogLines().join('\n');
    QCOMPARE(log.count(QStringLiteral("DBUtils::Prepare error")) + log.count(QStringLiteral("DBUtils::Exec error")), 1);
    QVERIFY(log.contains(QStringLiteral("DBUtils::Exec query (with binds):")));
}

// A server that refuses writes is told in words: a read-only session
// (as a database made read-only gives) refuses an INSERT with 25006, and
// the box says what that means, not only its code.
void DBUtilsTest::readOnlyRefusalIsToldInWords()
{
    QSignalSpy shown(systemUtils, &SystemUtils::showErrorMessageInGui);
    QVERIFY(dbUtils->execQuery(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")));
    const bool inserted = dbUtils->execQuery(QStringLiteral("INSERT INTO t_items(name) VALUES ('read-only')"));
    QVERIFY(dbUtils->execQuery(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE")));
    QVERIFY(!inserted);
    QCOMPARE(shown.count(), 1);
    const QList<QVariant> message = shown.takeFirst();
    QCOMPARE(message.at(0).toString(), utf8("Возникла ошибка (код ошибки: 25006)"));
    QCOMPARE(message.at(1).toString(),
             utf8("База данных открыта только для чтения: изменения не сохранены"));
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_items WHERE name = 'read-only'")),
             QStringList{QStringLiteral("0")});
}

void DBUtilsTest::failingStatementWithoutMessageStillFailsItsTransaction()
{
    QSignalSpy shown(systemUtils, &SystemUtils::showErrorMessageInGui);
    QVERIFY(dbUtils->startTransaction());
    QVERIFY(dbUtils->execQuery(QStringLiteral("INSERT INTO t_items(name) VALUES ('lost')")));
    QVERIFY(!dbUtils->execQuery(QStringLiteral("SELECT 1/0"), nullptr, false));
    QCOMPARE(shown.count(), 0);
    QVERIFY(dbUtils->isHaveTransaction());
    QVERIFY(!dbUtils->commitTransaction());
    QVERIFY(!dbUtils->isHaveTransaction());
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_items")), QStringList{QStringLiteral("0")});

    // With the log level 0 nothing is shown either, even when asked for.
    const int level = logLevel;
    logLevel = 0;
    QVERIFY(!dbUtils->execQuery(QStringLiteral("SELECT 1/0")));
    logLevel = level;
    QCOMPARE(shown.count(), 0);
}

void DBUtilsTest::failureOnNamedConnectionLeavesDefaultTransactionAlone()
{
    QVERIFY(dbUtils->startTransaction());
    QVERIFY(dbUtils->execQuery(QStringLiteral("INSERT INTO t_items(name) VALUES ('kept')")));
    QVERIFY(dbUtils->startTransaction(otherConnection));
    QVERIFY(!dbUtils->execQuery(QStringLiteral("SELECT 1/0"), nullptr, false, otherConnection));
    QVERIFY(dbUtils->isHaveTransaction(otherConnection));
    QVERIFY(dbUtils->isHaveTransaction());
    QVERIFY(dbUtils->commitTransaction());
    QVERIFY(dbUtils->rollbackTransaction(otherConnection));
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT name FROM t_items")), QStringList{QStringLiteral("kept")});
}

void DBUtilsTest::constraintViolationTexts_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QVariantMap>("aliases");
    QTest::addColumn<QString>("expected");

    QVariantMap codeAlias;
    codeAlias.insert(QStringLiteral("code"), utf8("Код"));
    QVariantMap aAlias;
    aAlias.insert(QStringLiteral("a"), utf8("Поле А"));

    QTest::newRow("one column with its alias")
        << "INSERT INTO t_unique(code) VALUES ('A1')" << "INSERT INTO t_unique(code) VALUES ('A1')" << codeAlias
        << utf8("Поле \"Код\" содержит повторяющееся значение \"A1\", которое нарушает ограничение "
                "уникальности");
    QTest::newRow("two columns, one alias")
        << "INSERT INTO t_unique(a, b) VALUES ('x', 'y')" << "INSERT INTO t_unique(a, b) VALUES ('x', 'y')" << aAlias
        << utf8("Поля \"Поле А, b\" содержат комбинацию повторяющихся значений \"x, y\", которые "
                "нарушают ограничение уникальности");
    QTest::newRow("markup in the value is kept as it is (plain text)")
        << "INSERT INTO t_unique(code) VALUES ('<i>&')" << "INSERT INTO t_unique(code) VALUES ('<i>&')" << codeAlias
        << utf8("Поле \"Код\" содержит повторяющееся значение \"<i>&\", которое нарушает "
                "ограничение уникальности");
    QTest::newRow("no aliases: the table's text")
        << "INSERT INTO t_unique(code) VALUES ('A1')" << "INSERT INTO t_unique(code) VALUES ('A1')" << QVariantMap()
        << "table:23505";
    QTest::newRow("reference to a missing record")
        << QString() << "INSERT INTO t_child VALUES (2, 99)" << QVariantMap()
        << utf8("Неверное значение для ссылки (внешнего ключа) при выполнении добавления или изменения записи");
    QTest::newRow("deleting a referenced record: the table's text")
        << QString() << "DELETE FROM t_parent" << QVariantMap() << "table:23503";
    // The table's general advice would hide the reason the database's own
    // rule gave the user for refusing the statement.
    QTest::newRow("a refusal the database raises: its own words")
        << QString() << "SELECT f_refuse()" << QVariantMap() << "Store closed until Monday";
    // A meta query refuses a complex field's value without a part when the
    // statement runs, by a text the server cannot read as a boolean: the box
    // names the field in words (the value, with its quote and line break,
    // stays in the details); any other unreadable value keeps the table's
    // text.
    QTest::newRow("a complex field's value without a part: the field in words")
        << QString()
        << utf8("SELECT ('Поле «Контрагент» комплексного типа: значение без указания типа (::ТипЧасти): ' "
                "|| E'2\"x\\n«»')::boolean")
        << QVariantMap() << utf8("Поле «Контрагент» комплексного типа: значение без указания типа (::ТипЧасти)");
    QTest::newRow("another value the server cannot read: the table's text")
        << QString() << utf8("SELECT 'Поле «Контрагент»'::boolean") << QVariantMap() << "table:22P02";
}

void DBUtilsTest::constraintViolationTexts()
{
    QFETCH(QString, setup);
    QFETCH(QString, failing);
    QFETCH(QVariantMap, aliases);
    QFETCH(QString, expected);

    if (!setup.isEmpty())
        QVERIFY(dbUtils->execQuery(setup));
    QSqlQuery query = queryOn(DBUtils::defaultConnectionName);
    QSignalSpy shown(systemUtils, &SystemUtils::showErrorMessageInGui);
    QVERIFY(!dbUtils->execQuery(failing, query, false));
    QCOMPARE(shown.count(), 0);

    QMap<QString, QString> aliasFields;
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
        aliasFields.insert(it.key(), it.value().toString());
    QVariantMap lastErrorStrings;
    QCOMPARE(dbUtils->showErrorMessage(query, aliasFields, {}, lastErrorStrings), QString());
    QCOMPARE(shown.count(), 1);
    const QString code = lastErrorStrings.value(QStringLiteral("lastErrorCode")).toString();
    if (expected.startsWith(QLatin1String("table:"))) {
        QCOMPARE(code, expected.mid(6));
        expected = dbUtils->getErrorCodeMessage(code);
    }
    QCOMPARE(shown.first().at(1).toString(), expected);
    // The details carry the same text without the bold marks.
    QVERIFY(!shown.first().at(2).toString().contains(QStringLiteral("<b>")));
    QCOMPARE(lastErrorStrings.value(QStringLiteral("lastExecutedQueryString")).toString(), failing);
    dbUtils->clearQuery(query);
}

void DBUtilsTest::silencedErrorKindIsReturnedAndNotShown()
{
    QVERIFY(dbUtils->execQuery(QStringLiteral("INSERT INTO t_unique(code) VALUES ('A1')")));
    QSqlQuery query = queryOn(DBUtils::defaultConnectionName);
    QVERIFY(!dbUtils->execQuery(QStringLiteral("INSERT INTO t_unique(code) VALUES ('A1')"), query, false));
    QSignalSpy shown(systemUtils, &SystemUtils::showErrorMessageInGui);
    QVariantMap lastErrorStrings;
    QCOMPARE(dbUtils->showErrorMessage(query, {}, {QStringLiteral("haveUniques")}, lastErrorStrings),
             QStringLiteral("haveUniques"));
    QCOMPARE(shown.count(), 0);
    QCOMPARE(lastErrorStrings.value(QStringLiteral("lastErrorCode")).toString(), QStringLiteral("23505"));
    QVERIFY(lastErrorStrings.value(QStringLiteral("lastErrorDatabaseText")).toString().contains(QStringLiteral("A1")));
    QVERIFY(!lastErrorStrings.value(QStringLiteral("lastErrorDriverText")).toString().isEmpty());
    dbUtils->clearQuery(query);
}

// ---- transactions --------------------------------------------------------------------

void DBUtilsTest::transactionOnNamedConnectionIsInvisibleUntilCommit()
{
    QVERIFY(!dbUtils->isHaveTransaction(otherConnection));
    QVERIFY(dbUtils->startTransaction(otherConnection));
    QVERIFY(dbUtils->isHaveTransaction(otherConnection));
    QVERIFY(!dbUtils->isHaveTransaction());
    QVERIFY(dbUtils->execQuery(QStringLiteral("INSERT INTO t_items(name) VALUES (:name)"),
                               {QueryBindValue(QStringLiteral("name"), QStringLiteral("pending"))}, nullptr, true,
                               otherConnection));

    // Neither the default connection nor an outside session sees it yet.
    QSqlQuery query = queryOn(DBUtils::defaultConnectionName);
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT count(*) FROM t_items"), query));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 0);
    dbUtils->clearQuery(query);
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_items")), QStringList{QStringLiteral("0")});

    QVERIFY(dbUtils->commitTransaction(otherConnection));
    QVERIFY(!dbUtils->isHaveTransaction(otherConnection));
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT name FROM t_items")), QStringList{QStringLiteral("pending")});
}

void DBUtilsTest::rollbackDiscardsTheWork()
{
    QVERIFY(dbUtils->startTransaction(otherConnection));
    QVERIFY(dbUtils->execQuery(QStringLiteral("INSERT INTO t_items(name) VALUES ('gone')"), nullptr, true,
                               otherConnection));
    QVERIFY(dbUtils->rollbackTransaction(otherConnection));
    QVERIFY(!dbUtils->isHaveTransaction(otherConnection));
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_items")), QStringList{QStringLiteral("0")});
    // Without a transaction a commit or rollback issues nothing and succeeds.
    zvdbtest::takeLogLines();
    QVERIFY(dbUtils->commitTransaction(otherConnection));
    QVERIFY(dbUtils->rollbackTransaction(otherConnection));
    const QString log = zvdbtest::takeLogLines().join('\n');
    QVERIFY(!log.contains(QStringLiteral("DBUtils::DBOperation::Commit transaction")));
    QVERIFY(!log.contains(QStringLiteral("DBUtils::DBOperation::Rollback transaction")));
}

void DBUtilsTest::transactionsDoNotNest()
{
    QVERIFY(dbUtils->startTransaction(otherConnection));
    QVERIFY(dbUtils->startTransaction(otherConnection));
    QVERIFY(dbUtils->isHaveTransaction(otherConnection));
    QVERIFY(dbUtils->execQuery(QStringLiteral("INSERT INTO t_items(name) VALUES ('one')"), nullptr, true,
                               otherConnection));
    QVERIFY(dbUtils->commitTransaction(otherConnection));
    QVERIFY(!dbUtils->isHaveTransaction(otherConnection));
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_items")), QStringList{QStringLiteral("1")});
    const QString log = zvdbtest::takeLogLines().join('\n');
    QCOMPARE(log.count(QStringLiteral("DBUtils::DBOperation::Start transaction")), 1);
    QCOMPARE(log.count(QStringLiteral("DBUtils::DBOperation::Commit transaction")), 1);

    // Opening the connection again ends what was asked of the old session.
    QVERIFY(dbUtils->startTransaction(otherConnection));
    QVERIFY(zvdbtest::openConnection(m_db.name(), otherConnection));
    QVERIFY(!dbUtils->isHaveTransaction(otherConnection));
}

void DBUtilsTest::aTransactionBeginsWithTheNextOperation()
{
    const auto count = [this]() { return zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_items")); };
    // The start costs no visit and is seen at once; its BEGIN goes in the
    // visit of the next statement, which runs inside the transaction.
    const auto insert = [](const char *name) {
        return dbUtils->execQuery(QStringLiteral("INSERT INTO t_items(name) VALUES ('%1')").arg(QLatin1String(name)),
                                  nullptr, true, otherConnection);
    };
    quint64 statements = zvdb::statementsSent();
    QVERIFY(insert("outside"));
    const int alone = int(zvdb::statementsSent() - statements);
    QVERIFY(dbUtils->execQuery(QStringLiteral("DELETE FROM t_items"), nullptr, true, otherConnection));
    const quint64 visits = zvdb::sessionRuns();
    statements = zvdb::statementsSent();
    QVERIFY(dbUtils->startTransaction(otherConnection));
    QVERIFY(dbUtils->isHaveTransaction(otherConnection));
    QCOMPARE(int(zvdb::sessionRuns() - visits), 0);
    QVERIFY(insert("inside"));
    QCOMPARE(int(zvdb::sessionRuns() - visits), 1);
    QCOMPARE(int(zvdb::statementsSent() - statements), alone + 1);
    QCOMPARE(count(), QStringList{QStringLiteral("0")});
    QVERIFY(dbUtils->rollbackTransaction(otherConnection));
    QCOMPARE(count(), QStringList{QStringLiteral("0")});

    // A start ended before anything ran leaves no transaction behind: the
    // next statement is its own.
    QVERIFY(dbUtils->startTransaction(otherConnection));
    QVERIFY(dbUtils->commitTransaction(otherConnection));
    QVERIFY(!dbUtils->isHaveTransaction(otherConnection));
    QVERIFY(insert("alone"));
    QCOMPARE(count(), QStringList{QStringLiteral("1")});

    // A failed statement of a transaction begun this way fails it; its
    // rollback ends it, and the next start begins anew.
    QVERIFY(dbUtils->startTransaction(otherConnection));
    QVERIFY(insert("lost"));
    QVERIFY(!dbUtils->execQuery(QStringLiteral("SELECT 1 / 0"), nullptr, false, otherConnection));
    QVERIFY(dbUtils->isHaveTransaction(otherConnection));
    QVERIFY(dbUtils->rollbackTransaction(otherConnection));
    QVERIFY(!dbUtils->isHaveTransaction(otherConnection));
    QCOMPARE(count(), QStringList{QStringLiteral("1")});
    QVERIFY(dbUtils->startTransaction(otherConnection));
    QVERIFY(insert("kept"));
    QVERIFY(dbUtils->commitTransaction(otherConnection));
    QCOMPARE(count(), QStringList{QStringLiteral("2")});
}

void DBUtilsTest::refusedCommitIsReported()
{
    QVERIFY(dbUtils->startTransaction(otherConnection));
    QVERIFY(dbUtils->execQuery(QStringLiteral("INSERT INTO t_deferred VALUES ('twice'), ('twice')"), nullptr, true,
                               otherConnection));
    // The deferred constraint is checked at commit, which the server refuses.
    QVERIFY(!dbUtils->commitTransaction(otherConnection));
    QVERIFY(!dbUtils->isHaveTransaction(otherConnection));
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_deferred")), QStringList{QStringLiteral("0")});
    QVERIFY(zvdbtest::takeLogLines().join('\n').contains(QStringLiteral("DBUtils::DBOperation::Can't commit transaction")));
    // The connection goes on working.
    QVERIFY(dbUtils->execQuery(QStringLiteral("INSERT INTO t_deferred VALUES ('once')"), nullptr, true,
                               otherConnection));
}

// ---- notifications -------------------------------------------------------------------

void DBUtilsTest::notificationArrivesAsMap_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QVariantMap>("expected");

    QVariantMap json;
    json.insert(QStringLiteral("alias"), utf8("АктивныеПользователи"));
    json.insert(QStringLiteral("operation"), QStringLiteral("INSERT"));
    json.insert(QStringLiteral("id_record"), 5);
    QTest::newRow("JSON object")
        << utf8("{\"alias\": \"АктивныеПользователи\", \"operation\": \"INSERT\", \"id_record\": 5}") << json;
    QVariantMap plain;
    plain.insert(QStringLiteral("payload"), QStringLiteral("plain text"));
    QTest::newRow("plain text") << "plain text" << plain;
    QVariantMap emptyObject;
    emptyObject.insert(QStringLiteral("payload"), QStringLiteral("{}"));
    QTest::newRow("empty object") << "{}" << emptyObject;
    QVariantMap empty;
    empty.insert(QStringLiteral("payload"), QString());
    QTest::newRow("empty") << "" << empty;
}

void DBUtilsTest::notificationArrivesAsMap()
{
    QFETCH(QString, payload);
    QFETCH(QVariantMap, expected);

    QVERIFY(dbUtils->subscribeToNotification(QStringLiteral("zvtest_channel")));
    QSignalSpy spy(dbUtils, &DBUtils::notification);
    m_db.runSql(QStringLiteral("SELECT pg_notify('zvtest_channel', '%1')").arg(payload));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 30000);
    QCOMPARE(spy.first().at(0).toString(), QStringLiteral("zvtest_channel"));
    QCOMPARE(spy.first().at(1).value<QSqlDriver::NotificationSource>(), QSqlDriver::OtherSource);
    const QVariantMap map = spy.first().at(2).toMap();
    QCOMPARE(map.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(map.value(it.key()).toString(), it.value().toString());
    QVERIFY(dbUtils->unsubscribeFromNotification(QStringLiteral("zvtest_channel")));
}

void DBUtilsTest::twoChannelsOnOneConnectionEachArriveOnce()
{
    QVERIFY(dbUtils->subscribeToNotification(QStringLiteral("zvtest_first"), otherConnection));
    QVERIFY(dbUtils->subscribeToNotification(QStringLiteral("zvtest_second"), otherConnection));
    QSignalSpy spy(dbUtils, &DBUtils::notification);
    m_db.runSql(QStringLiteral("SELECT pg_notify('zvtest_first', 'a'); SELECT pg_notify('zvtest_second', 'b');"
                               "SELECT pg_notify('zvtest_unsubscribed', 'c');"));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 30000);
    // A marker sent last: once it is here, nothing else is still on its way.
    QVERIFY(dbUtils->subscribeToNotification(QStringLiteral("zvtest_marker"), otherConnection));
    m_db.runSql(QStringLiteral("SELECT pg_notify('zvtest_marker', '')"));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 3, 30000);
    QStringList names;
    for (const QList<QVariant> &arguments : qAsConst(spy))
        names << arguments.at(0).toString();
    QCOMPARE(names, (QStringList{QStringLiteral("zvtest_first"), QStringLiteral("zvtest_second"),
                                 QStringLiteral("zvtest_marker")}));
    for (const char *name : {"zvtest_first", "zvtest_second", "zvtest_marker"})
        QVERIFY(dbUtils->unsubscribeFromNotification(QLatin1String(name), otherConnection));
}

void DBUtilsTest::subscribingOnClosedConnectionFails()
{
    const QString name = QStringLiteral("neveropened");
    QVERIFY(!dbUtils->subscribeToNotification(QStringLiteral("zvtest_channel"), name));
    QVERIFY(!dbUtils->unsubscribeFromNotification(QStringLiteral("zvtest_channel"), name));
    const QString log = zvdbtest::takeLogLines().join('\n');
    QVERIFY(log.contains(QStringLiteral("Can't subscribe to notification")));
    QVERIFY(log.contains(QStringLiteral(" - db is not open")));
    dbUtils->closeDB(name);
}

// A connection opened again under its name has a new driver: a channel
// subscribed on it then arrives, also while a query of the first session is
// still held somewhere (which keeps the old driver alive).
void DBUtilsTest::channelsOfAConnectionOpenedAgainArrive()
{
    const QString name = QStringLiteral("openedtwice");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    QVERIFY(dbUtils->subscribeToNotification(QStringLiteral("zvtest_before"), name));
    QSqlQuery held = queryOn(name);
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT 1"), held, true, name));

    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    QVERIFY(dbUtils->subscribeToNotification(QStringLiteral("zvtest_after"), name));
    QSignalSpy spy(dbUtils, &DBUtils::notification);
    m_db.runSql(QStringLiteral("SELECT pg_notify('zvtest_after', 'x')"));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 30000);
    QCOMPARE(spy.first().at(0).toString(), QStringLiteral("zvtest_after"));
    held = QSqlQuery();
    dbUtils->closeDB(name);
}

void DBUtilsTest::answersReadByColumnsAloneAskNoTableNames()
{
    // The driver asks the server for the name of each table it meets in an
    // answer ("SELECT relname FROM pg_class ..."). What the connection sent
    // last is read from another session: an answer read by its columns
    // alone (the rows read on the connection's thread, or a run marked so
    // and read by zvdb::columnsOf) leaves its own statement there.
    QVERIFY(m_db.runSql(QStringLiteral("CREATE TABLE t_cols_a(name text, n int); CREATE TABLE t_cols_b(name text);"
                                       "CREATE TABLE t_cols_c(name text); INSERT INTO t_cols_a VALUES ('x', 1), "
                                       "('y', 2), ('z', 3); INSERT INTO t_cols_b VALUES ('b'); "
                                       "INSERT INTO t_cols_c VALUES ('c');")));
    const QString pid = valueOf(QStringLiteral("SELECT pg_backend_pid()"), otherConnection).toString();
    QVERIFY(!pid.isEmpty());
    const auto lastSent = [&] {
        return m_db.query(QStringLiteral("SELECT query FROM pg_stat_activity WHERE pid = %1").arg(pid)).value(0);
    };

    QSqlQuery query = queryOn(otherConnection);
    {
        const zvdb::ColumnsOnlyRun columnsOnly;
        QVERIFY(dbUtils->execQueryWithoutPrepare(QStringLiteral("SELECT name, n FROM t_cols_a ORDER BY n"), query,
                                                 true, otherConnection));
    }
    const QSqlRecord columns = zvdb::columnsOf(query);
    QCOMPARE(columns.count(), 2);
    QCOMPARE(columns.fieldName(1), QStringLiteral("n"));
    QCOMPARE(columns.field(1).type(), QVariant::Int);
    QVERIFY(columns.field(0).tableName().isEmpty());
    QCOMPARE(lastSent(), QStringLiteral("SELECT name, n FROM t_cols_a ORDER BY n"));
    // The query reads its rows as before: every one, by position.
    QStringList names;
    while (query.next())
        names << query.value(0).toString() + query.value(1).toString();
    QCOMPARE(names, (QStringList{QStringLiteral("x1"), QStringLiteral("y2"), QStringLiteral("z3")}));
    QVERIFY(!query.isForwardOnly());
    dbUtils->clearQuery(query, otherConnection);

    QList<QVariantList> rows;
    QVERIFY(dbUtils->execQueryWithValuesRows(QStringLiteral("SELECT name FROM t_cols_b WHERE name = :name"),
                                             {QueryBindValue(QStringLiteral("name"), QStringLiteral("b"))}, rows,
                                             true, otherConnection));
    QCOMPARE(rows, (QList<QVariantList>{{QStringLiteral("b")}}));
    QCOMPARE(lastSent(), QStringLiteral("SELECT name FROM t_cols_b WHERE name = 'b'"));

    // Any other answer has its tables named on the connection's thread, for
    // record() and value(name) on the caller's: the mark is the next
    // statement's alone.
    QSqlQuery named = queryOn(otherConnection);
    {
        const zvdb::ColumnsOnlyRun columnsOnly;
        QSqlQuery first = queryOn(otherConnection);
        QVERIFY(dbUtils->execQueryWithoutPrepare(QStringLiteral("SELECT 1"), first, true, otherConnection));
        dbUtils->clearQuery(first, otherConnection);
        QVERIFY(dbUtils->execQueryWithoutPrepare(QStringLiteral("SELECT name FROM t_cols_c"), named, true,
                                                 otherConnection));
    }
    QVERIFY(lastSent().startsWith(QStringLiteral("SELECT relname FROM pg_class")));
    QCOMPARE(named.record().field(0).tableName(), QStringLiteral("t_cols_c"));
    dbUtils->clearQuery(named, otherConnection);
    QVERIFY(m_db.runSql(QStringLiteral("DROP TABLE t_cols_a; DROP TABLE t_cols_b; DROP TABLE t_cols_c;")));
}

void DBUtilsTest::columnNamesAreReadWhileNotificationsArrive()
{
    // The caller reads a result's columns on its own thread while the
    // connection's thread consumes notifications from the same socket. Each
    // result comes from a table the driver has not seen, so any name lookup
    // left to the caller's side would go to the server while notifications
    // pour in; such a lookup could lose its reply and wait for ever.
    const int tables = 120;
    QStringList ddl;
    for (int i = 0; i < tables; ++i)
        ddl << QStringLiteral("CREATE TABLE t_race_%1(name text); INSERT INTO t_race_%1 VALUES ('r%1');").arg(i);
    QVERIFY(m_db.runSql(ddl.join(QLatin1Char(' '))));
    QVERIFY(dbUtils->subscribeToNotification(QStringLiteral("zvtest_busy"), otherConnection));
    bool sent = false;
    QScopedPointer<QThread> sender(QThread::create([this, &sent] {
        sent = m_db.runSql(QStringLiteral("DO $$ BEGIN FOR i IN 1..4000 LOOP PERFORM pg_notify('zvtest_busy', i::text);"
                                          " COMMIT; END LOOP; END $$;"));
    }));
    sender->start();
    for (int i = 0; i < tables; ++i) {
        QSqlQuery query = queryOn(otherConnection);
        QVERIFY(dbUtils->execQueryWithoutPrepare(QStringLiteral("SELECT name FROM t_race_%1").arg(i), query, true,
                                                 otherConnection));
        QCOMPARE(query.record().field(0).tableName(), QStringLiteral("t_race_%1").arg(i));
        QVERIFY(query.next());
        QCOMPARE(query.value(QStringLiteral("name")).toString(), QStringLiteral("r%1").arg(i));
        QCoreApplication::processEvents();
    }
    QVERIFY(sender->wait(60000));
    QVERIFY(sent);
    QVERIFY(dbUtils->unsubscribeFromNotification(QStringLiteral("zvtest_busy"), otherConnection));
    QStringList drop;
    for (int i = 0; i < tables; ++i)
        drop << QStringLiteral("DROP TABLE t_race_%1;").arg(i);
    QVERIFY(m_db.runSql(drop.join(QLatin1Char(' '))));
}

// ---- reconnection and threads -----------------------------------------------------------

void DBUtilsTest::endedBackendReconnectsOnNextQueryAndKeepsItsChannels()
{
    const QString name = QStringLiteral("victim");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    QVERIFY(dbUtils->subscribeToNotification(QStringLiteral("zvtest_renewed"), name));
    QSqlQuery query = queryOn(name);
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT pg_backend_pid()"), query, true, name));
    QVERIFY(query.next());
    const QString pid = query.value(0).toString();
    dbUtils->clearQuery(query, name);
    // A session setting of the ended session.
    QVERIFY(zvdb::setSessionSetting(QStringLiteral("zv.test_setting"), QStringLiteral("before"), name));

    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)),
             QStringList{QStringLiteral("t")});
    QTRY_COMPARE_WITH_TIMEOUT(
        zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid)),
        QStringList{QStringLiteral("0")}, 30000);

    // The question is answered "yes" when nothing shows it.
    QSignalSpy reconnected(dbUtils, &DBUtils::reconnectedDB);
    QSignalSpy asked(systemUtils, &SystemUtils::showQuestionMessageInGui);
    QSignalSpy shown(systemUtils, &SystemUtils::showErrorMessageInGui);
    QSqlQuery again = queryOn(name);
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT pg_backend_pid()"), again, true, name));
    QVERIFY(again.next());
    QVERIFY(again.value(0).toString() != pid);
    dbUtils->clearQuery(again, name);
    QCOMPARE(reconnected.count(), 1);
    QCOMPARE(asked.count(), 1);
    QCOMPARE(shown.count(), 0);
    QVERIFY(!dbUtils->isReconnecting(name));
    // The new session does not have it: it is sent again.
    const quint64 sentBefore = zvdb::statementsSent();
    QVERIFY(zvdb::setSessionSetting(QStringLiteral("zv.test_setting"), QStringLiteral("before"), name));
    QVERIFY(zvdb::statementsSent() > sentBefore);
    QCOMPARE(valueOf(QStringLiteral("SELECT current_setting('zv.test_setting', true)"), name).toString(),
             QStringLiteral("before"));

    // The channel subscribed before the loss is subscribed again.
    QSignalSpy notified(dbUtils, &DBUtils::notification);
    m_db.runSql(QStringLiteral("SELECT pg_notify('zvtest_renewed', 'back')"));
    QTRY_COMPARE_WITH_TIMEOUT(notified.count(), 1, 30000);
    QCOMPARE(notified.first().at(2).toMap().value(QStringLiteral("payload")).toString(), QStringLiteral("back"));
    dbUtils->closeDB(name);
}

namespace {
// How a statement of the transaction goes to the server.
enum class StatementForm { Prepared, Internal, KeptPrepared, WithoutPrepare };

// Runs text in the given form on the connection (the kept prepared form
// runs preparedText with binds when one is given); the statement's error
// goes to error.
bool runInForm(StatementForm form, const QString &text, const QString &connectionName, QSqlError *error,
               const QString &preparedText = QString(), const QueryBindValueList &binds = {})
{
    QSqlQuery query(dbUtils->getDb(connectionName));
    bool done = false;
    switch (form) {
    case StatementForm::Prepared:
        done = dbUtils->execQuery(text, query, false, connectionName);
        break;
    case StatementForm::Internal:
        done = dbUtils->execQuery(text, static_cast<DBSerial *>(nullptr), false, connectionName);
        break;
    case StatementForm::KeptPrepared:
        done = dbUtils->execQueryPrepared(preparedText.isEmpty() ? text : preparedText, binds, query, false,
                                          connectionName);
        break;
    case StatementForm::WithoutPrepare:
        done = dbUtils->execQueryWithoutPrepare(text, query, false, connectionName);
        break;
    }
    if (error)
        *error = query.lastError();
    dbUtils->clearQuery(query, connectionName);
    return done;
}

bool insertItem(StatementForm form, const QString &name, const QString &connectionName, QSqlError *error)
{
    return runInForm(form, QStringLiteral("INSERT INTO t_items(name) VALUES ('%1')").arg(name), connectionName, error,
                     QStringLiteral("INSERT INTO t_items(name) VALUES (:name)"),
                     {QueryBindValue(QStringLiteral("name"), name)});
}

// Ends the connection's session from another one, and waits until it is gone.
bool endSessionOf(const zvtest::TestDatabase &db, const QString &pid)
{
    if (zvdbtest::psql(db, QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)) != QStringList{"t"})
        return false;
    return QTest::qWaitFor(
        [&] {
            return zvdbtest::psql(db, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid))
                   == QStringList{"0"};
        },
        30000);
}
} // namespace

void DBUtilsTest::aTransactionWhoseSessionEndsIsLostUntilItsCallerEndsIt_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("rollback");
    const QList<QPair<const char *, StatementForm>> forms{{"prepared", StatementForm::Prepared},
                                                         {"internal", StatementForm::Internal},
                                                         {"kept prepared", StatementForm::KeptPrepared},
                                                         {"without prepare", StatementForm::WithoutPrepare}};
    for (const auto &form : forms) {
        QTest::addRow("%s, rolled back", form.first) << int(form.second) << true;
        QTest::addRow("%s, committed", form.first) << int(form.second) << false;
    }
}

// The session that held a begun transaction is ended by the server: the
// statement that meets the end is not run again on the new session, nor is
// any later one, until the caller ends the transaction; its end answers
// that the work was lost. Nothing of it is stored, one row at a time or
// otherwise.
void DBUtilsTest::aTransactionWhoseSessionEndsIsLostUntilItsCallerEndsIt()
{
    QFETCH(int, form);
    QFETCH(bool, rollback);
    const auto statement = StatementForm(form);
    const QString name = QStringLiteral("lostwork");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    const QString pid = valueOf(QStringLiteral("SELECT pg_backend_pid()"), name).toString();
    QVERIFY(!pid.isEmpty());

    QVERIFY(dbUtils->startTransaction(name));
    QVERIFY(insertItem(statement, QStringLiteral("one"), name, nullptr));
    QVERIFY(endSessionOf(m_db, pid));

    QSignalSpy asked(systemUtils, &SystemUtils::showQuestionMessageInGui);
    QSignalSpy shown(systemUtils, &SystemUtils::showErrorMessageInGui);
    QSqlError error;
    // The statement that met the end: the session is opened again (the
    // question asked once), the statement is not run there.
    QVERIFY(!insertItem(statement, QStringLiteral("two"), name, &error));
    QCOMPARE(asked.count(), 1);
    QVERIFY(dbUtils->isHaveTransaction(name));
    // Every later statement of the transaction fails with the lost
    // session's error, without a question and without reaching the server.
    const quint64 sent = zvdb::statementsSent();
    QVERIFY(!insertItem(statement, QStringLiteral("three"), name, &error));
    QCOMPARE(int(zvdb::statementsSent() - sent), 0);
    // (The internal form keeps its query to itself.)
    if (statement != StatementForm::Internal) {
        QCOMPARE(error.type(), QSqlError::ConnectionError);
        QCOMPARE(error.databaseText(), utf8("Соединение с базой данных потеряно во время транзакции, "
                                            "её изменения не сохранены"));
    }
    QVERIFY(!insertItem(statement, QStringLiteral("four"), name, nullptr));
    QCOMPARE(asked.count(), 1);
    QCOMPARE(shown.count(), 0);
    QVERIFY(dbUtils->startTransaction(name));
    QVERIFY(!insertItem(statement, QStringLiteral("five"), name, nullptr));
    QVERIFY(dbUtils->isHaveTransaction(name));
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_items")), QStringList{"0"});

    // Its end, either way, answers that nothing was kept, and ends it.
    QVERIFY(!(rollback ? dbUtils->rollbackTransaction(name) : dbUtils->commitTransaction(name)));
    QVERIFY(!dbUtils->isHaveTransaction(name));
    QVERIFY(zvdbtest::takeLogLines().join('\n').contains(QStringLiteral("DBUtils::DBOperation::Transaction lost")));
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_items")), QStringList{"0"});
    // The connection goes on: a statement of its own, a new transaction.
    QVERIFY(insertItem(statement, QStringLiteral("after"), name, nullptr));
    QVERIFY(dbUtils->startTransaction(name));
    QVERIFY(insertItem(statement, QStringLiteral("again"), name, nullptr));
    QVERIFY(dbUtils->commitTransaction(name));
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT name FROM t_items ORDER BY id")),
             (QStringList{"after", "again"}));
    QCOMPARE(asked.count(), 1);
    dbUtils->closeDB(name);
}

// Statements that show their failures, inside a transaction whose
// session ends: the loss is told once, in words (a form's save, and every
// list refreshed in the modal loop of its box, would otherwise each raise
// a box with an empty error code, one inside another, and the save never
// got to its rollback); the next loss is told again.
void DBUtilsTest::aLostTransactionIsToldOnceInWords()
{
    const QString name = QStringLiteral("losttold");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    QSignalSpy shown(systemUtils, &SystemUtils::showErrorMessageInGui);
    const auto shownWithError = [&](const QString &item) {
        QSqlQuery query = queryOn(name);
        const bool done = dbUtils->execQuery(QStringLiteral("INSERT INTO t_items(name) VALUES ('%1')").arg(item),
                                             query, true, name);
        dbUtils->clearQuery(query, name);
        return done;
    };
    // The third round's reconnection is followed by a handler whose own
    // statement meets the lost transaction first (the active users' check
    // runs from the signal): the loss is still told once.
    QMetaObject::Connection handler;
    const auto disconnected = qScopeGuard([&] { disconnect(handler); });
    for (int round = 0; round < 3; ++round) {
        shown.clear();
        if (round == 2)
            handler = connect(dbUtils, &DBUtils::reconnectedDB, this,
                              [&] { QVERIFY(!shownWithError(QStringLiteral("handler"))); }, Qt::DirectConnection);
        const QString pid = valueOf(QStringLiteral("SELECT pg_backend_pid()"), name).toString();
        QVERIFY(dbUtils->startTransaction(name));
        QVERIFY(shownWithError(QStringLiteral("one")));
        QVERIFY(endSessionOf(m_db, pid));
        QVERIFY(!shownWithError(QStringLiteral("two")));
        QVERIFY(!shownWithError(QStringLiteral("three")));
        QVERIFY(!shownWithError(QStringLiteral("four")));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first().at(0).toString(), utf8("Соединение с базой данных потеряно во время транзакции, "
                                                      "её изменения не сохранены"));
        QVERIFY(!dbUtils->rollbackTransaction(name));
        QCOMPARE(shown.count(), 1);
        disconnect(handler);
    }
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_items")), QStringList{"0"});
    dbUtils->closeDB(name);
}

namespace {
// A statement of the given form that fails on the server, or is refused
// before it is sent, by the kind asked for.
bool failStatement(StatementForm form, const QString &kind, const QString &connectionName, QSqlError *error)
{
    QString text = QStringLiteral("SELECT 1 / 0");
    if (kind == QLatin1String("statement timeout")) {
        if (!dbUtils->execQuery(QStringLiteral("SET LOCAL statement_timeout = '50ms'"), nullptr, false,
                                connectionName))
            return true;
        text = QStringLiteral("SELECT pg_sleep(5)");
    } else if (kind == QLatin1String("several statements")) {
        text = QStringLiteral("SELECT 1; SELECT 2");
    }
    return runInForm(form, text, connectionName, error);
}
} // namespace

void DBUtilsTest::aTransactionWhoseStatementFailsStaysFailedUntilItsCallerEndsIt_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("rollback");
    const QList<QPair<const char *, StatementForm>> forms{{"prepared", StatementForm::Prepared},
                                                         {"internal", StatementForm::Internal},
                                                         {"kept prepared", StatementForm::KeptPrepared},
                                                         {"without prepare", StatementForm::WithoutPrepare}};
    for (const auto &form : forms) {
        QTest::addRow("%s, division by zero, committed", form.first)
            << int(form.second) << QStringLiteral("division by zero") << false;
        QTest::addRow("%s, division by zero, rolled back", form.first)
            << int(form.second) << QStringLiteral("division by zero") << true;
    }
    QTest::newRow("statement timeout, committed")
        << int(StatementForm::Prepared) << QStringLiteral("statement timeout") << false;
    QTest::newRow("statement timeout, rolled back")
        << int(StatementForm::WithoutPrepare) << QStringLiteral("statement timeout") << true;
    QTest::newRow("several statements refused, committed")
        << int(StatementForm::Prepared) << QStringLiteral("several statements") << false;
    QTest::newRow("several statements refused, kept prepared, committed")
        << int(StatementForm::KeptPrepared) << QStringLiteral("several statements") << false;
}

// A statement of a begun transaction fails for any reason (the server's
// error, a statement timeout, a text refused before it is sent): nothing
// of the transaction is stored, before or after the failure. The
// transaction stays, failed, until its caller ends it: every later
// statement of it is refused with the first error without reaching the
// server (they ran in autocommit and were stored one by one, and the
// commit answered true), a start inside it begins nothing, the commit
// answers false and the rollback ends it; the connection then goes on.
void DBUtilsTest::aTransactionWhoseStatementFailsStaysFailedUntilItsCallerEndsIt()
{
    QFETCH(int, form);
    QFETCH(QString, kind);
    QFETCH(bool, rollback);
    const auto statement = StatementForm(form);
    const QString name = QStringLiteral("failedwork");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    // A check that fails leaves no transaction behind for the next test.
    const std::unique_ptr<void, std::function<void(void *)>> closed(this, [&](void *) { dbUtils->closeDB(name); });
    QSignalSpy shown(systemUtils, &SystemUtils::showErrorMessageInGui);
    const auto stored = [this] {
        return zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) || ':' || coalesce(string_agg(name, ',' ORDER BY id), '') "
                                                   "FROM t_items"));
    };

    QVERIFY(dbUtils->startTransaction(name));
    QVERIFY(insertItem(statement, QStringLiteral("one"), name, nullptr));
    QSqlError first;
    QVERIFY(!failStatement(statement, kind, name, &first));
    QVERIFY(dbUtils->isHaveTransaction(name));
    const quint64 sent = zvdb::statementsSent();
    for (const StatementForm later : {StatementForm::Prepared, StatementForm::Internal, StatementForm::KeptPrepared,
                                      StatementForm::WithoutPrepare}) {
        QSqlError error;
        QVERIFY(!insertItem(later, QStringLiteral("two"), name, &error));
        if (later != StatementForm::Internal && statement != StatementForm::Internal) {
            QCOMPARE(error.nativeErrorCode(), first.nativeErrorCode());
            QCOMPARE(error.databaseText(), first.databaseText());
        }
    }
    QVERIFY(dbUtils->startTransaction(name));
    QVERIFY(!insertItem(statement, QStringLiteral("three"), name, nullptr));
    QCOMPARE(int(zvdb::statementsSent() - sent), 0);
    QVERIFY(dbUtils->isHaveTransaction(name));
    QCOMPARE(shown.count(), 0);
    QCOMPARE(stored(), QStringList{QStringLiteral("0:")});

    // A commit answers that nothing was kept; either end ends it.
    if (rollback)
        QVERIFY(dbUtils->rollbackTransaction(name));
    else
        QVERIFY(!dbUtils->commitTransaction(name));
    QVERIFY(!dbUtils->isHaveTransaction(name));
    QCOMPARE(stored(), QStringList{QStringLiteral("0:")});
    QVERIFY(insertItem(statement, QStringLiteral("after"), name, nullptr));
    QVERIFY(dbUtils->startTransaction(name));
    QVERIFY(insertItem(statement, QStringLiteral("again"), name, nullptr));
    QVERIFY(dbUtils->commitTransaction(name));
    QCOMPARE(stored(), QStringList{QStringLiteral("2:after,again")});
    QCOMPARE(valueOf(QStringLiteral("SHOW statement_timeout"), name).toString(), QStringLiteral("0"));
}

// A caller that expects a statement may fail takes it back to a savepoint:
// the transaction goes on from there and its commit keeps the rest. The
// failure is told once, asked by the statement that failed or by the first
// refused one that asks when the failure itself did not, and only once its
// caller has ended the transaction: what runs in the box's modal loop (a
// notification's handler reading the user's rights again) met the failed
// transaction, its statements refused (the user's rights read as none).
void DBUtilsTest::aFailedStatementIsTakenBackToItsSavepointAndToldOnce()
{
    const QString name = QStringLiteral("savepoint");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    const std::unique_ptr<void, std::function<void(void *)>> closed(this, [&](void *) { dbUtils->closeDB(name); });
    QSignalSpy shown(systemUtils, &SystemUtils::showErrorMessageInGui);
    const auto run = [&](const QString &text, bool show) {
        QSqlQuery query = queryOn(name);
        const bool done = dbUtils->execQuery(text, query, show, name);
        dbUtils->clearQuery(query, name);
        return done;
    };
    QVERIFY(dbUtils->startTransaction(name));
    QVERIFY(run(QStringLiteral("INSERT INTO t_items(name) VALUES ('one')"), true));
    QVERIFY(run(QStringLiteral("SAVEPOINT maybe"), true));
    QVERIFY(!run(QStringLiteral("SELECT 1 / 0"), false));
    QVERIFY(run(QStringLiteral("ROLLBACK TO SAVEPOINT maybe"), true));
    QVERIFY(run(QStringLiteral("INSERT INTO t_items(name) VALUES ('two')"), true));
    QVERIFY(dbUtils->commitTransaction(name));
    QCOMPARE(shown.count(), 0);
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT string_agg(name, ',' ORDER BY id) FROM t_items")),
             QStringList{QStringLiteral("one,two")});

    QStringList inTheBox;
    const QMetaObject::Connection box = connect(
        systemUtils, &SystemUtils::showErrorMessageInGui, this,
        [&] {
            inTheBox << QString::number(dbUtils->isHaveTransaction(name))
                     << valueOf(QStringLiteral("SELECT count(*) FROM t_items"), name).toString();
        },
        Qt::DirectConnection);
    const auto disconnected = qScopeGuard([&] { disconnect(box); });
    for (const bool shownByTheFailure : {true, false}) {
        shown.clear();
        inTheBox.clear();
        QVERIFY(dbUtils->startTransaction(name));
        QVERIFY(!run(QStringLiteral("SELECT 1 / 0"), shownByTheFailure));
        QVERIFY(!run(QStringLiteral("INSERT INTO t_items(name) VALUES ('three')"), true));
        QVERIFY(!run(QStringLiteral("INSERT INTO t_items(name) VALUES ('four')"), true));
        QCOMPARE(shown.count(), 0);
        if (shownByTheFailure)
            QVERIFY(!dbUtils->commitTransaction(name));
        else
            QVERIFY(dbUtils->rollbackTransaction(name));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first().at(0).toString(), utf8("Возникла ошибка (код ошибки: 22012)"));
        // In the box, the connection is free for the work of its modal loop.
        QCOMPARE(inTheBox, (QStringList{QStringLiteral("0"), QStringLiteral("2")}));
        QVERIFY(run(QStringLiteral("SELECT 1"), true));
        QCOMPARE(shown.count(), 1);
    }
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_items")), QStringList{"2"});
}

void DBUtilsTest::aStatementThatEndsTheCallersTransactionFailsIt_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("prepared");
    QTest::addColumn<bool>("endByCommit");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<QString>("stored");

    // A text of the caller's own (a script's "COMMIT") ended the server's
    // transaction: what came after it was stored statement by statement,
    // and the caller's rollback answered true over stored rows.
    QTest::newRow("COMMIT, then a rollback") << "COMMIT" << false << false << true << "A";
    QTest::newRow("COMMIT, then a commit") << "COMMIT" << false << true << true << "A";
    QTest::newRow("end work, prepared") << "end work" << true << false << true << "A";
    QTest::newRow("ROLLBACK, then a commit") << "ROLLBACK" << false << true << true << "-";
    QTest::newRow("abort, prepared") << "ABORT" << true << true << true << "-";
    // Statements that leave the transaction running change nothing.
    QTest::newRow("BEGIN inside") << "BEGIN" << false << true << false << "A,B";
    // The chained forms end it and begin the next at once: the session
    // holds a transaction again, yet what came before is stored or gone.
    QTest::newRow("COMMIT AND CHAIN, then a rollback") << "COMMIT AND CHAIN" << false << false << true << "A";
    QTest::newRow("commit and chain, prepared") << "commit and chain" << true << false << true << "A";
    QTest::newRow("ROLLBACK AND CHAIN, then a commit") << "ROLLBACK AND CHAIN" << false << true << true << "-";
    QTest::newRow("a savepoint") << "SAVEPOINT s1" << true << true << false << "A,B";
    // Statements on lines of their own run one after the other.
    QTest::newRow("back to a savepoint") << "SAVEPOINT s1\nROLLBACK TO s1" << false << true << false << "A,B";
    QTest::newRow("back to a savepoint, prepared") << "SAVEPOINT s1\nROLLBACK TRANSACTION TO SAVEPOINT s1" << true << true
                                                   << false << "A,B";
}

void DBUtilsTest::aStatementThatEndsTheCallersTransactionFailsIt()
{
    QFETCH(QString, statement);
    QFETCH(bool, prepared);
    QFETCH(bool, endByCommit);
    QFETCH(bool, ended);
    QFETCH(QString, stored);

    const QString name = QStringLiteral("ended_by_statement");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    const std::unique_ptr<void, std::function<void(void *)>> closed(this, [&](void *) { dbUtils->closeDB(name); });
    auto run = [&](const QString &sql, bool asPrepared) {
        if (!asPrepared)
            return dbUtils->execQuery(sql, static_cast<DBSerial *>(nullptr), false, name);
        QSqlQuery query = queryOn(name);
        const bool done = dbUtils->execQuery(sql, query, false, name);
        dbUtils->clearQuery(query, name);
        return done;
    };

    QVERIFY(dbUtils->startTransaction(name));
    QVERIFY(run(QStringLiteral("INSERT INTO t_items(name) VALUES ('A')"), prepared));
    for (const QString &each : statement.split(QLatin1Char('\n')))
        QVERIFY(run(each, prepared));
    QCOMPARE(run(QStringLiteral("INSERT INTO t_items(name) VALUES ('B')"), prepared), !ended);
    QVERIFY(dbUtils->isHaveTransaction(name));
    const bool end = endByCommit ? dbUtils->commitTransaction(name) : dbUtils->rollbackTransaction(name);
    QCOMPARE(end, !ended);
    QVERIFY(!dbUtils->isHaveTransaction(name));
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT coalesce(string_agg(name, ',' ORDER BY id), '-') FROM t_items")),
             QStringList{stored});

    // The connection works as before once the caller has ended it.
    QVERIFY(run(QStringLiteral("INSERT INTO t_items(name) VALUES ('later')"), prepared));
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_items WHERE name = 'later'")),
             QStringList{QStringLiteral("1")});
}

// A failure of another connection's own statement (no transaction there)
// while a failed transaction's box waits is told at once, as its own: the
// box that waits for its transaction's end is that transaction's only.
void DBUtilsTest::anotherConnectionsFailureIsToldAtOnce()
{
    const QString name = QStringLiteral("waiting");
    const QString other = QStringLiteral("otherfailure");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    QVERIFY(zvdbtest::openConnection(m_db.name(), other));
    const std::unique_ptr<void, std::function<void(void *)>> closed(this, [&](void *) {
        dbUtils->rollbackTransaction(name);
        dbUtils->closeDB(name);
        dbUtils->closeDB(other);
    });
    QSignalSpy shown(systemUtils, &SystemUtils::showErrorMessageInGui);
    const auto run = [&](const QString &text, const QString &on) {
        QSqlQuery query = queryOn(on);
        const bool done = dbUtils->execQuery(text, query, true, on);
        dbUtils->clearQuery(query, on);
        return done;
    };
    QVERIFY(dbUtils->startTransaction(name));
    QVERIFY(!run(QStringLiteral("SELECT 1 / 0"), name));
    QCOMPARE(shown.count(), 0);
    QVERIFY(!run(QStringLiteral("SELECT 1 / 0"), other));
    QCOMPARE(shown.count(), 1);
    QVERIFY(dbUtils->rollbackTransaction(name));
    QCOMPARE(shown.count(), 2);
}

// A start whose BEGIN had not gone yet when the session ended has lost
// nothing: its first statement runs on the new session, inside the
// transaction asked for.
void DBUtilsTest::aStartNotBegunWhenTheSessionEndsBeginsOnTheNewSession()
{
    const QString name = QStringLiteral("lostbegin");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    const QString pid = valueOf(QStringLiteral("SELECT pg_backend_pid()"), name).toString();
    QVERIFY(dbUtils->startTransaction(name));
    QVERIFY(endSessionOf(m_db, pid));
    QSignalSpy asked(systemUtils, &SystemUtils::showQuestionMessageInGui);
    QVERIFY(insertItem(StatementForm::Prepared, QStringLiteral("first"), name, nullptr));
    QCOMPARE(asked.count(), 1);
    QVERIFY(dbUtils->isHaveTransaction(name));
    QVERIFY(insertItem(StatementForm::Prepared, QStringLiteral("second"), name, nullptr));
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_items")), QStringList{"0"});
    QVERIFY(dbUtils->rollbackTransaction(name));
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_items")), QStringList{"0"});
    dbUtils->closeDB(name);
}

// Another thread closes the name and opens it again while this one is
// inside a transaction on it: this thread's work went with the closed
// session, and nothing more of it goes to the new one until it ends the
// transaction (which answers false); the other thread's own statements
// on the new session run as they are.
void DBUtilsTest::aTransactionWhoseNameAnotherThreadClosesIsLost()
{
    const QString name = QStringLiteral("closedunder");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    QVERIFY(dbUtils->startTransaction(name));
    QVERIFY(insertItem(StatementForm::Prepared, QStringLiteral("one"), name, nullptr));

    std::atomic<bool> reopened{false};
    std::atomic<bool> ownRan{false};
    QString otherText;
    QThread *other = QThread::create([&] {
        dbUtils->closeDB(name);
        reopened = zvdbtest::openConnection(m_db.name(), name);
        QSqlError otherError;
        ownRan = insertItem(StatementForm::Prepared, QStringLiteral("others"), name, &otherError);
        otherText = otherError.text();
    });
    other->start();
    QVERIFY(joined(other));
    QVERIFY(reopened);
    QVERIFY2(ownRan, qPrintable(otherText));

    QSqlError error;
    QVERIFY(!insertItem(StatementForm::Prepared, QStringLiteral("two"), name, &error));
    QCOMPARE(error.type(), QSqlError::ConnectionError);
    QCOMPARE(error.databaseText(), utf8("Соединение с базой данных потеряно во время транзакции, "
                                        "её изменения не сохранены"));
    QVERIFY(!insertItem(StatementForm::WithoutPrepare, QStringLiteral("three"), name, nullptr));
    QVERIFY(dbUtils->isHaveTransaction(name));
    QVERIFY(!dbUtils->rollbackTransaction(name));
    QVERIFY(!dbUtils->isHaveTransaction(name));
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT name FROM t_items ORDER BY id")), QStringList{"others"});
    // Ended: the name is this thread's again.
    QVERIFY(insertItem(StatementForm::Prepared, QStringLiteral("after"), name, nullptr));
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_items")), QStringList{"2"});

    // A thread that closes under its own transaction ends it: nothing is
    // lost for it after it opens the name again.
    QVERIFY(dbUtils->startTransaction(name));
    QVERIFY(insertItem(StatementForm::Prepared, QStringLiteral("dropped"), name, nullptr));
    dbUtils->closeDB(name);
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    QVERIFY(!dbUtils->isHaveTransaction(name));
    QVERIFY(insertItem(StatementForm::Prepared, QStringLiteral("own"), name, nullptr));
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_items")), QStringList{"3"});
    dbUtils->closeDB(name);
}

// The database of a connection is dropped under it: the question is asked
// once, the reopening is tried a bounded number of times, and the statement
// fails with one error message instead of trying again for ever.
void DBUtilsTest::aReconnectionThatCannotSucceedEndsWithAnError()
{
    zvtest::TestDatabase gone(QStringLiteral("zvdbgone"));
    QString error;
    QVERIFY2(gone.create(&error), qPrintable(error));
    const QString name = QStringLiteral("dropped");
    // The connection goes through a relay that counts the sessions it asks
    // for: the first is the opening, every later one a try to reopen.
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    SessionRelay relay;
    const quint16 relayPort = relay.listen(server.host, quint16(server.port));
    QVERIFY(relayPort != 0);
    QVERIFY2(dbUtils->openDB(QStringLiteral("QPSQL"), QStringLiteral("127.0.0.1"), int(relayPort), gone.name(),
                             server.user, server.password, error, name),
             qPrintable(error));
    QCOMPARE(valueOf(QStringLiteral("SELECT 1"), name).toInt(), 1);
    QCOMPARE(relay.sessions(), 1);
    QVERIFY2(gone.drop(&error), qPrintable(error));

    QSignalSpy reconnected(dbUtils, &DBUtils::reconnectedDB);
    QSignalSpy asked(systemUtils, &SystemUtils::showQuestionMessageInGui);
    QSignalSpy shown(systemUtils, &SystemUtils::showErrorMessageInGui);
    QSqlQuery query = queryOn(name);
    QVERIFY(!dbUtils->execQuery(QStringLiteral("SELECT 1"), query, true, name));
    dbUtils->clearQuery(query, name);
    QCOMPARE(asked.count(), 1);
    QCOMPARE(reconnected.count(), 0);
    // Three tries to reopen, each a session asked of the server, and no more.
    QCOMPARE(relay.sessions() - 1, 3);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().at(0).toString(), QStringLiteral("Не удалось восстановить соединение с базой данных"));
    QCOMPARE(shown.first().at(2).toString(), QStringLiteral("Попыток соединения: 3"));
    QVERIFY(!dbUtils->isReconnecting(name));
    // The other connections are untouched.
    QCOMPARE(valueOf(QStringLiteral("SELECT 2")).toInt(), 2);
    dbUtils->closeDB(name);
}

// The receivers of the reconnection signal find the reconnection over: the
// controller's check of the active users, run by the signal, skips its work
// while one is under way, so with the flag still set it never ran after a
// reconnection.
void DBUtilsTest::reconnectionIsOverWhenItsSignalIsHandled()
{
    const QString name = QStringLiteral("signalled");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    const QString pid = valueOf(QStringLiteral("SELECT pg_backend_pid()"), name).toString();
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)),
             QStringList{QStringLiteral("t")});
    QTRY_COMPARE_WITH_TIMEOUT(
        zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid)),
        QStringList{QStringLiteral("0")}, 30000);

    QList<bool> seen;
    const QMetaObject::Connection link = connect(dbUtils, &DBUtils::reconnectedDB, this,
                                                 [&]() { seen << dbUtils->isReconnecting(QString()); });
    QCOMPARE(valueOf(QStringLiteral("SELECT 1"), name).toInt(), 1);
    disconnect(link);
    QCOMPARE(seen, QList<bool>{false});
    QVERIFY(!dbUtils->isReconnecting(name));
    dbUtils->closeDB(name);
}

void DBUtilsTest::callsFromAnotherThreadGiveTheSameResults()
{
    QSignalSpy refreshed(systemUtils, &SystemUtils::refreshWaitDialogInGui);
    bool connected = false;
    int count = -1;
    QThread *thread = QThread::create([&]() {
        connected = dbUtils->isConnected();
        QSqlQuery query(dbUtils->getDb());
        if (dbUtils->execQuery(QStringLiteral("SELECT count(*) FROM t_parent"), query) && query.next())
            count = query.value(0).toInt();
        dbUtils->clearQuery(query);
    });
    thread->start();
    QVERIFY(thread->wait(60000));
    delete thread;
    QVERIFY(connected);
    QCOMPARE(count, 1);
    // The waits off the GUI thread do not touch the wait dialog.
    QCOMPARE(refreshed.count(), 0);
}

void DBUtilsTest::connectionsRunInParallel()
{
    const QString holder = QStringLiteral("lockholder");
    const QString waiter = QStringLiteral("lockwaiter");
    QVERIFY(zvdbtest::openConnection(m_db.name(), holder));
    QVERIFY(zvdbtest::openConnection(m_db.name(), waiter));
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT pg_advisory_lock(4711)"), nullptr, true, holder));

    // One connection blocks on the lock in the server...
    QAtomicInt waiterDone;
    QThread *thread = QThread::create([&]() {
        dbUtils->execQuery(QStringLiteral("SELECT pg_advisory_lock(4711)"), nullptr, true, waiter);
        waiterDone.storeRelease(1);
    });
    thread->start();
    QTRY_COMPARE_WITH_TIMEOUT(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                                                   "wait_event_type = 'Lock' AND datname = '%1'")
                                                        .arg(m_db.name())),
                              QStringList{QStringLiteral("1")}, 30000);
    // ...while the others go on.
    QVERIFY(dbUtils->isConnected(otherConnection));
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT 1"), nullptr, true, otherConnection));
    QCOMPARE(waiterDone.loadAcquire(), 0);

    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT pg_advisory_unlock(4711)"), nullptr, true, holder));
    QVERIFY(thread->wait(60000));
    delete thread;
    QCOMPARE(waiterDone.loadAcquire(), 1);
    dbUtils->closeDB(waiter);
    dbUtils->closeDB(holder);
}

namespace {
// The operations of a name posted to its connection's thread, as the pool
// tells them (on the posting thread).
class PostedOperations
{
public:
    explicit PostedOperations(const QString &connectionName)
    {
        m_link = QObject::connect(dbThreadPool, &DBThreadPool::execDBOperationSignal, dbThreadPool,
                                  [this, connectionName](DBOperationPointer operation) {
                                      if (operation && operation->getConnectionName() == connectionName) {
                                          QMutexLocker locker(&m_mutex);
                                          m_names.append(operation->getOperationName());
                                      }
                                  },
                                  Qt::DirectConnection);
    }
    ~PostedOperations() { QObject::disconnect(m_link); }
    int count(const QString &name) const
    {
        QMutexLocker locker(&m_mutex);
        return m_names.count(name);
    }

private:
    QMetaObject::Connection m_link;
    mutable QMutex m_mutex;
    QStringList m_names;
};
} // namespace

void DBUtilsTest::operationsForAClosedConnectionEndWithAnError()
{
    const QString name = QStringLiteral("closedunder");
    const QString holder = QStringLiteral("closelock");
    const QString closedText = utf8("Соединение с базой данных закрыто");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    QVERIFY(zvdbtest::openConnection(m_db.name(), holder));
    int questions = 0;
    const QMetaObject::Connection asked =
        connect(systemUtils, &SystemUtils::showQuestionMessageInGui, this, [&questions]() { ++questions; });
    const auto cleanup = qScopeGuard([&]() {
        disconnect(asked);
        dbUtils->closeDB(holder);
    });

    // A statement of one thread holds the session, waiting on a lock in
    // the server; the close queued by a second thread waits for it, and an
    // operation a third thread queues meanwhile lands behind the close.
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT pg_advisory_lock(4712)"), nullptr, true, holder));
    PostedOperations posted(name);
    QThread *statement = QThread::create(
        [&]() { dbUtils->execQuery(QStringLiteral("SELECT pg_advisory_lock(4712)"), nullptr, false, name); });
    statement->start();
    QTRY_COMPARE_WITH_TIMEOUT(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                                                   "wait_event_type = 'Lock' AND datname = '%1'")
                                                        .arg(m_db.name())),
                              QStringList{QStringLiteral("1")}, 30000);
    QThread *closer = QThread::create([&]() { dbUtils->closeDB(name); });
    closer->start();
    QTRY_COMPARE_WITH_TIMEOUT(posted.count(QStringLiteral("closeDB")), 1, 30000);
    bool answered = true;
    QVariantMap results;
    QThread *late = QThread::create([&]() {
        answered = dbUtils->execDBOperation(DBOperation::createOperation(QStringLiteral("isConnected"), name,
                                                                         QVariantMap(), nullptr),
                                            results);
    });
    late->start();
    QTRY_COMPARE_WITH_TIMEOUT(posted.count(QStringLiteral("isConnected")), 1, 30000);
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT pg_advisory_unlock(4712)"), nullptr, true, holder));
    // Each comes back: the late one with the error that tells why.
    for (QThread *thread : {statement, closer, late}) {
        QVERIFY(joined(thread));
    }
    QVERIFY(!answered);
    QVERIFY2(results.value(QStringLiteral("errorStr")).toString().startsWith(closedText),
             qPrintable(results.value(QStringLiteral("errorStr")).toString()));

    // Threads that keep asking while the name is opened and closed again
    // and again each get every answer (an answer or that error), none
    // waits for ever; an operation that found the closed connection asks
    // no reconnection.
    // What the askers share outlives a failed wait here (a thread that
    // waits for ever keeps it).
    struct Asking
    {
        std::atomic<bool> stop{false};
        std::atomic<int> answers{0};
        std::atomic<int> closedAnswers{0};
    };
    const auto asking = std::make_shared<Asking>();
    const auto stopAsking = qScopeGuard([asking]() { asking->stop = true; });
    QList<QThread *> askers;
    for (int i = 0; i < 4; ++i) {
        askers.append(QThread::create([asking, name, closedText]() {
            while (!asking->stop.load()) {
                QVariantMap asked;
                dbUtils->execDBOperation(
                    DBOperation::createOperation(QStringLiteral("isConnected"), name, QVariantMap(), nullptr), asked);
                if (asked.value(QStringLiteral("errorStr")).toString().startsWith(closedText))
                    ++asking->closedAnswers;
                ++asking->answers;
            }
        }));
        askers.last()->start();
    }
    for (int round = 0; round < 40; ++round) {
        QVERIFY(zvdbtest::openConnection(m_db.name(), name));
        const int before = asking->answers.load();
        QTRY_VERIFY_WITH_TIMEOUT(asking->answers.load() > before + 4, 30000);
        dbUtils->closeDB(name);
    }
    asking->stop = true;
    for (QThread *thread : askers) {
        QVERIFY(joined(thread));
    }
    dbUtils->closeDB(name);
    QCOMPARE(questions, 0);
    qInfo() << "answers" << asking->answers.load() << "of them for a closed connection"
            << asking->closedAnswers.load();
}

void DBUtilsTest::statementsRacingTheCloseOfTheirNameEndWithTheClosedError_data()
{
    // heldQuery: the caller makes its query once, on the name's database
    // as it was before the close, and runs it again and again; else each
    // statement makes its query on the name's database of the moment.
    // closes: how often the name is closed (and, but for the last time,
    // opened again) while the statements run.
    QTest::addColumn<bool>("heldQuery");
    QTest::addColumn<int>("closes");
    QTest::newRow("a query per statement, one close") << false << 1;
    QTest::newRow("a query per statement, closed and opened again") << false << 20;
    QTest::newRow("a held query, one close") << true << 1;
    QTest::newRow("a held query, closed and opened again") << true << 20;
}

void DBUtilsTest::statementsRacingTheCloseOfTheirNameEndWithTheClosedError()
{
    QFETCH(bool, heldQuery);
    QFETCH(int, closes);
    const QString name = QStringLiteral("racedclose");
    const QString closedText = utf8("Соединение с базой данных закрыто");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));

    // A second thread runs statements on the name while this one closes
    // it: a statement whose query was made on the closed connection's
    // driver never runs on the name's next connection (that driver is
    // gone), it ends with the closed connection's error.
    struct Running
    {
        std::atomic<bool> stop{false};
        std::atomic<int> runs{0};
        std::atomic<int> failed{0};
        std::atomic<int> closedAnswers{0};
    };
    const auto running = std::make_shared<Running>();
    const auto stopRunning = qScopeGuard([running]() { running->stop = true; });
    QThread *statements = QThread::create([running, name, heldQuery, closedText]() {
        QSqlQuery held(dbUtils->getDb(name));
        while (!running->stop.load()) {
            bool ran = false;
            if (heldQuery) {
                ran = dbUtils->execQuery(QStringLiteral("SELECT 1"), held, false, name);
                if (!ran && held.lastError().text().startsWith(closedText))
                    ++running->closedAnswers;
                dbUtils->clearQuery(held, name);
            } else {
                ran = dbUtils->execQuery(QStringLiteral("SELECT 1"), nullptr, false, name);
            }
            if (!ran)
                ++running->failed;
            ++running->runs;
        }
    });
    statements->start();
    QTRY_VERIFY_WITH_TIMEOUT(running->runs.load() > 4, 30000);
    QCOMPARE(running->failed.load(), 0);
    for (int round = 0; round < closes; ++round) {
        dbUtils->closeDB(name);
        int before = running->runs.load();
        QTRY_VERIFY_WITH_TIMEOUT(running->runs.load() > before + 4, 30000);
        if (round + 1 < closes) {
            QVERIFY(zvdbtest::openConnection(m_db.name(), name));
            before = running->runs.load();
            QTRY_VERIFY_WITH_TIMEOUT(running->runs.load() > before + 4, 30000);
        }
    }
    running->stop = true;
    QVERIFY(joined(statements));
    QVERIFY(running->failed.load() > 0);
    if (heldQuery)
        QCOMPARE(running->closedAnswers.load(), running->failed.load());

    // The name opened again runs a query made on it, but not one made
    // before the close.
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    QSqlQuery fresh(dbUtils->getDb(name));
    freshQueryAnswers(fresh, name);
    if (QTest::currentTestFailed())
        return;
    dbUtils->closeDB(name);
    QVERIFY(!dbUtils->execQuery(QStringLiteral("SELECT 7"), fresh, false, name));
    QVERIFY2(fresh.lastError().text().startsWith(closedText), qPrintable(fresh.lastError().text()));
    dbUtils->clearQuery(fresh, name);
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    QVERIFY(!dbUtils->execQuery(QStringLiteral("SELECT 7"), fresh, false, name));
    QVERIFY2(fresh.lastError().text().startsWith(closedText), qPrintable(fresh.lastError().text()));
    dbUtils->clearQuery(fresh, name);
    dbUtils->closeDB(name);
}

void DBUtilsTest::everyKindOfOperationRacingTheCloseOfItsName_data()
{
    // The kind of work a second thread does on the name again and again
    // while this one closes it and opens it again (replace: opens it again
    // in its place, without a close).
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("replace");
    for (const char *kind : {"exec and read", "prepare, exec and read", "without prepare and read", "transaction",
                             "rows", "held query read after its run"})
        QTest::newRow(kind) << QString::fromLatin1(kind) << false;
    QTest::newRow("held query read after its run, opened in its place")
        << QStringLiteral("held query read after its run") << true;
}

void DBUtilsTest::everyKindOfOperationRacingTheCloseOfItsName()
{
    QFETCH(QString, kind);
    QFETCH(bool, replace);
    const QString name = QStringLiteral("racedkinds");
    QVERIFY(zvdbtest::openConnection(m_db.name(), name));
    struct Running
    {
        std::atomic<bool> stop{false};
        std::atomic<int> runs{0};
        std::atomic<int> wrong{0};
    };
    const auto running = std::make_shared<Running>();
    const auto stopRunning = qScopeGuard([running]() { running->stop = true; });
    QThread *worker = QThread::create([running, name, kind]() {
        const QString text = QStringLiteral("SELECT 'текст'::text, 5");
        while (!running->stop.load()) {
            const auto readRow = [&](QSqlQuery &query) {
                if (query.next() && (query.value(0).toString() != QStringLiteral("текст") || query.value(1).toInt() != 5))
                    ++running->wrong;
            };
            if (kind == QLatin1String("exec and read")) {
                QSqlQuery query(dbUtils->getDb(name));
                if (dbUtils->execQuery(text, query, false, name))
                    readRow(query);
                dbUtils->clearQuery(query, name);
            } else if (kind == QLatin1String("prepare, exec and read")) {
                QSqlQuery query(dbUtils->getDb(name));
                bool result = false;
                dbUtils->prepareQuery(result, QStringLiteral("SELECT :a::text, 5"),
                                      {QueryBindValue(QStringLiteral("a"), QStringLiteral("текст"))}, query, false, name);
                if (result && dbUtils->execPreparedQuery({QueryBindValue(QStringLiteral("a"), QStringLiteral("текст"))},
                                                         query, false, name))
                    readRow(query);
                dbUtils->clearQuery(query, name);
            } else if (kind == QLatin1String("without prepare and read")) {
                QSqlQuery query(dbUtils->getDb(name));
                if (dbUtils->execQueryWithoutPrepare(text, query, false, name))
                    readRow(query);
                dbUtils->clearQuery(query, name);
            } else if (kind == QLatin1String("transaction")) {
                dbUtils->startTransaction(name);
                dbUtils->execQuery(QStringLiteral("SELECT 1"), nullptr, false, name);
                if (running->runs.load() % 2)
                    dbUtils->commitTransaction(name);
                else
                    dbUtils->rollbackTransaction(name);
                dbUtils->isHaveTransaction(name);
            } else if (kind == QLatin1String("rows")) {
                QList<QVariantList> rows;
                if (dbUtils->execQueryWithValuesRows(text, {}, rows, false, name)
                    && (rows.size() != 1 || rows.at(0).value(0).toString() != QStringLiteral("текст")))
                    ++running->wrong;
            } else {
                // The answer is read a while after its run, the close
                // coming between.
                QSqlQuery query(dbUtils->getDb(name));
                if (dbUtils->execQuery(text, query, false, name)) {
                    QThread::usleep(200);
                    readRow(query);
                    QThread::usleep(200);
                    query.record();
                }
                dbUtils->clearQuery(query, name);
            }
            ++running->runs;
        }
    });
    worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(running->runs.load() > 4, 30000);
    for (int round = 0; round < 40; ++round) {
        int before = running->runs.load();
        if (!replace) {
            dbUtils->closeDB(name);
            QTRY_VERIFY_WITH_TIMEOUT(running->runs.load() > before + 2, 30000);
        }
        QVERIFY(zvdbtest::openConnection(m_db.name(), name));
        before = running->runs.load();
        QTRY_VERIFY_WITH_TIMEOUT(running->runs.load() > before + 2, 30000);
    }
    running->stop = true;
    QVERIFY(joined(worker));
    QCOMPARE(running->wrong.load(), 0);
    // The closed connections are kept only while a query refers to them.
    QCOMPARE(DBConnection::keptClosedDrivers(), 0);
    // The name still serves a query made on it.
    QSqlQuery fresh(dbUtils->getDb(name));
    freshQueryAnswers(fresh, name);
    if (QTest::currentTestFailed())
        return;
    dbUtils->closeDB(name);
}

namespace {
bool dialogShown()
{
    return true;
}

bool noDialog()
{
    return false;
}
}

void DBUtilsTest::statementsRunOnTheCallersThreadWhereItsWaitHasNothingToRefresh_data()
{
    QTest::addColumn<bool>("refreshTaken");
    QTest::addColumn<int>("probe");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("visits");

    // probe: 0 none, 1 no wait dialog there, 2 a wait dialog there.
    QTest::newRow("nothing takes the refreshes") << false << 0 << "statement" << 0;
    QTest::newRow("refreshes taken, the GUI tells no dialog") << true << 1 << "statement" << 0;
    QTest::newRow("refreshes taken, the GUI tells nothing") << true << 0 << "statement" << 1;
    QTest::newRow("refreshes taken, a dialog there") << true << 2 << "statement" << 1;
    QTest::newRow("a transaction's steps") << false << 0 << "transaction" << 0;
    QTest::newRow("a subscription is the connection thread's") << false << 0 << "subscription" << 2;
}

void DBUtilsTest::statementsRunOnTheCallersThreadWhereItsWaitHasNothingToRefresh()
{
    QFETCH(bool, refreshTaken);
    QFETCH(int, probe);
    QFETCH(QString, operation);
    QFETCH(int, visits);

    QMetaObject::Connection taker;
    if (refreshTaken)
        taker = connect(systemUtils, &SystemUtils::refreshWaitDialogInGui, this,
                        [](qlonglong, bool *, bool) {}, Qt::DirectConnection);
    zvdb::setWaitDialogProbe(probe == 1 ? &noDialog : probe == 2 ? &dialogShown : nullptr);
    const quint64 visitsBefore = zvdb::connectionThreadVisits();
    const quint64 runsBefore = zvdb::sessionRuns();
    int runs = 1;
    if (operation == QLatin1String("statement")) {
        // Its answer is let go without a run of its own (releaseLater).
        QCOMPARE(valueOf(QStringLiteral("SELECT 40 + 2"), otherConnection).toInt(), 42);
    } else if (operation == QLatin1String("transaction")) {
        QVERIFY(dbUtils->startTransaction(otherConnection));
        QVERIFY(dbUtils->execQuery(QStringLiteral("INSERT INTO t_items(name) VALUES ('caller')"), nullptr, true,
                                   otherConnection));
        QVERIFY(dbUtils->rollbackTransaction(otherConnection));
        runs = 2;
    } else {
        QVERIFY(dbUtils->subscribeToNotification(QStringLiteral("zvtest_visit"), otherConnection));
        QVERIFY(dbUtils->unsubscribeFromNotification(QStringLiteral("zvtest_visit"), otherConnection));
        runs = 2;
    }
    zvdb::setWaitDialogProbe(nullptr);
    disconnect(taker);
    QCOMPARE(int(zvdb::sessionRuns() - runsBefore), runs);
    QCOMPARE(int(zvdb::connectionThreadVisits() - visitsBefore), visits);
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM t_items WHERE name = 'caller'")),
             QStringList{QStringLiteral("0")});
}

// Two threads of callers and the GUI thread use one session at once, run
// on their own threads and handed over, while notifications pour in on its
// socket: every answer is the statement's own, every notification arrives
// once, the session's own too.
void DBUtilsTest::callersOfOneSessionAndItsNotificationsTakeTurns()
{
    QVERIFY(dbUtils->subscribeToNotification(QStringLiteral("zvtest_turns"), otherConnection));
    QSignalSpy spy(dbUtils, &DBUtils::notification);
    const int sent = 2000;
    const int rounds = 300;
    bool sentAll = false;
    QScopedPointer<QThread> sender(QThread::create([this, &sentAll] {
        sentAll = m_db.runSql(QStringLiteral("DO $$ BEGIN FOR i IN 1..%1 LOOP PERFORM pg_notify('zvtest_turns', "
                                             "i::text); COMMIT; END LOOP; END $$;")
                                  .arg(sent));
    }));
    QAtomicInt wrong;
    const auto caller = [&wrong, rounds](int base) {
        return QThread::create([&wrong, rounds, base] {
            for (int i = 0; i < rounds; ++i) {
                QSqlQuery query(dbUtils->getDb(otherConnection));
                const int expected = base + i;
                if (!dbUtils->execQueryWithoutPrepare(QStringLiteral("SELECT %1").arg(expected), query, true,
                                                      otherConnection)
                    || !query.next() || query.value(0).toInt() != expected)
                    wrong.fetchAndAddRelaxed(1);
                dbUtils->clearQuery(query, otherConnection);
            }
        });
    };
    QScopedPointer<QThread> first(caller(100000));
    QScopedPointer<QThread> second(caller(200000));
    sender->start();
    first->start();
    second->start();
    for (int i = 0; i < rounds / 3; ++i) {
        if (!dbUtils->isConnected(otherConnection)) // handed over
            wrong.fetchAndAddRelaxed(1);
        if (valueOf(QStringLiteral("SELECT %1").arg(i), otherConnection).toInt() != i)
            wrong.fetchAndAddRelaxed(1);
    }
    if (valueOf(QStringLiteral("SELECT 1 FROM pg_notify('zvtest_turns', 'self')"), otherConnection).toInt() != 1)
        wrong.fetchAndAddRelaxed(1);
    QVERIFY(first->wait(120000));
    QVERIFY(second->wait(120000));
    QVERIFY(sender->wait(120000));
    QVERIFY(sentAll);
    QCOMPARE(wrong.loadAcquire(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), sent + 1, 30000);
    QSet<QString> payloads;
    int own = 0;
    for (const QList<QVariant> &arguments : qAsConst(spy)) {
        payloads.insert(arguments.at(2).toMap().value(QStringLiteral("payload")).toString());
        if (arguments.at(1).value<QSqlDriver::NotificationSource>() == QSqlDriver::SelfSource)
            ++own;
    }
    QCOMPARE(payloads.size(), sent + 1);
    QVERIFY(payloads.contains(QStringLiteral("self")));
    QCOMPARE(own, 1);
    QVERIFY(dbUtils->unsubscribeFromNotification(QStringLiteral("zvtest_turns"), otherConnection));
}

void DBUtilsTest::guiWaitKeepsTheWaitDialogAliveAndCannotBeCancelled()
{
    int refreshes = 0;
    // The user cancels at once; the wait goes on until the worker is done.
    QMetaObject::Connection cancel = connect(
        systemUtils, &SystemUtils::refreshWaitDialogInGui, this,
        [&](qlonglong current, bool *isRunning, bool needProcessEvents) {
            QCOMPARE(current, qlonglong(-1));
            QVERIFY(!needProcessEvents);
            ++refreshes;
            *isRunning = false;
        },
        Qt::DirectConnection);
    QSqlQuery query = queryOn(DBUtils::defaultConnectionName);
    const bool done = dbUtils->execQuery(QStringLiteral("SELECT 7 FROM pg_sleep(0.3)"), query);
    disconnect(cancel);
    QVERIFY(done);
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 7);
    QVERIFY(refreshes > 0);
    dbUtils->clearQuery(query);
}

// ---- cache, files, server time -----------------------------------------------------------

void DBUtilsTest::cacheValuesRoundTrip()
{
    const QString version = QStringLiteral("QT.object.1.0");
    QVariantMap first;
    first.insert(QStringLiteral("alias"), utf8("Справочник.Пользователи"));
    first.insert(QStringLiteral("n"), 1);
    QVariantMap second = first;
    second.insert(QStringLiteral("n"), 2);
    second.insert(QStringLiteral("list"), QVariantList{1, QStringLiteral("two")});

    dbUtils->saveCacheValue(version, QStringLiteral("users"), first);
    dbUtils->saveCacheValue(version, QStringLiteral("users"), second);
    dbUtils->saveCacheValue(QStringLiteral("QT.dataunit.1.0"), QStringLiteral("users"), first);
    QCOMPARE(zvdbtest::psql(m_db, QStringLiteral("SELECT count(*) FROM s_service.object_cache WHERE class_version = "
                                                 "'QT.object.1.0'")),
             QStringList{QStringLiteral("1")});
    const QVariantList values = dbUtils->getCacheValues(version);
    QCOMPARE(values.size(), 1);
    const QVariantMap back = values.first().toMap();
    QCOMPARE(back.value(QStringLiteral("alias")).toString(), first.value(QStringLiteral("alias")).toString());
    QCOMPARE(back.value(QStringLiteral("n")).toInt(), 2);
    QCOMPARE(back.value(QStringLiteral("list")).toList().value(1).toString(), QStringLiteral("two"));

    // Only maps and lists survive the text form.
    dbUtils->saveCacheValue(version, QStringLiteral("scalar"), 17);
    QCOMPARE(dbUtils->getCacheValues(version).size(), 2);

    dbUtils->clearCacheValue(version, QStringLiteral("users"));
    dbUtils->clearCacheValue(version, QStringLiteral("no such key"));
    const QVariantList rest = dbUtils->getCacheValues(version);
    QCOMPARE(rest.size(), 1);
    QVERIFY(!rest.first().isValid());
    QCOMPARE(dbUtils->getCacheValues(QStringLiteral("QT.dataunit.1.0")).size(), 1);
    QVERIFY(dbUtils->getCacheValues(QStringLiteral("no version")).isEmpty());
}

// Two programs that store one key at the same moment both find no row and
// both insert one. A later store of that key must reach both rows, and
// clearing it must take both: otherwise the row it missed keeps the older
// value, and a load, which reads every row, takes whichever comes last.
void DBUtilsTest::everyRowOfAKeyTakesTheLaterValue()
{
    const QString version = QStringLiteral("QT.object.1.0");
    QVariantMap older;
    older.insert(QStringLiteral("c"), utf8("Склады"));
    QVariantMap later;
    later.insert(QStringLiteral("c"), utf8("Склады и магазины"));
    dbUtils->saveCacheValue(version, QStringLiteral("seed"), older);
    for (int program = 0; program < 2; ++program)
        zvdbtest::psql(m_db, QStringLiteral("INSERT INTO s_service.object_cache (class_version, table_name, "
                                            "serialized_data) SELECT class_version, 'twice', serialized_data FROM "
                                            "s_service.object_cache WHERE table_name = 'seed'"));
    dbUtils->clearCacheValue(version, QStringLiteral("seed"));
    QCOMPARE(dbUtils->getCacheValues(version).size(), 2);

    dbUtils->saveCacheValue(version, QStringLiteral("twice"), later);
    const QVariantList values = dbUtils->getCacheValues(version);
    QCOMPARE(values.size(), 2);
    for (const QVariant &value : values)
        QCOMPARE(value.toMap().value(QStringLiteral("c")).toString(), later.value(QStringLiteral("c")).toString());

    dbUtils->clearCacheValue(version, QStringLiteral("twice"));
    QVERIFY(dbUtils->getCacheValues(version).isEmpty());
}

// Another program stored a key inside its own transaction (a lookup during
// a long save or an import) and holds that row until it ends: this
// program's store or clearing of the key leaves the row to it instead of
// waiting for it, which froze the program for as long as the other's
// transaction ran (here the wait is cut by a lock timeout, which the store
// then reported as a failed statement).
void DBUtilsTest::aCacheRowAnotherSessionHoldsIsLeftToIt_data()
{
    QTest::addColumn<bool>("clearing");
    QTest::newRow("store") << false;
    QTest::newRow("clear") << true;
}

void DBUtilsTest::aCacheRowAnotherSessionHoldsIsLeftToIt()
{
    QFETCH(bool, clearing);
    const QString version = QStringLiteral("QT.object.1.0");
    const QString key = QStringLiteral("held");
    const auto captionsOf = [&]() {
        QStringList captions;
        for (const QVariant &value : dbUtils->getCacheValues(version))
            captions << value.toMap().value(QStringLiteral("c")).toString();
        return captions;
    };
    dbUtils->saveCacheValue(version, key, QVariantMap{{QStringLiteral("c"), utf8("Склады")}});
    dbUtils->saveCacheValue(version, QStringLiteral("free"), QVariantMap{{QStringLiteral("c"), utf8("Цены")}});
    const auto removed = qScopeGuard([&] {
        dbUtils->rollbackTransaction(otherConnection);
        dbUtils->execQuery(QStringLiteral("RESET lock_timeout"));
        zvdbtest::psql(m_db, QStringLiteral("DELETE FROM s_service.object_cache WHERE table_name IN ('held', 'free')"));
    });
    QVERIFY(dbUtils->startTransaction(otherConnection));
    QVERIFY(dbUtils->execQuery(QStringLiteral("UPDATE s_service.object_cache SET serialized_data = serialized_data "
                                              "WHERE table_name = 'held'"),
                               static_cast<DBSerial *>(nullptr), true, otherConnection));
    QVERIFY(dbUtils->execQuery(QStringLiteral("SET lock_timeout = '2s'")));

    QSignalSpy shown(systemUtils, &SystemUtils::showErrorMessageInGui);
    if (clearing)
        dbUtils->clearCacheValue(version, key);
    else
        dbUtils->saveCacheValue(version, key, QVariantMap{{QStringLiteral("c"), utf8("Склады и магазины")}});
    QCOMPARE(shown.count(), 0);
    // The key nobody holds is written as before.
    if (clearing)
        dbUtils->clearCacheValue(version, QStringLiteral("free"));
    else
        dbUtils->saveCacheValue(version, QStringLiteral("free"), QVariantMap{{QStringLiteral("c"), utf8("Цены и скидки")}});
    QCOMPARE(shown.count(), 0);
    QVERIFY(dbUtils->rollbackTransaction(otherConnection));
    QStringList captions = captionsOf();
    captions.sort();
    QCOMPARE(captions, clearing ? QStringList{utf8("Склады")} : (QStringList{utf8("Склады"), utf8("Цены и скидки")}));
}

// A fetch that fails tells why, for the boxes that show it: the disk's
// refusal with the system's reason (on a device that refuses every byte and
// on a disk that takes no more), and a file the database has not by its
// number; nothing is left under the name.
void DBUtilsTest::aFetchTellsWhy_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("/dev/full") << "/dev/full";
    QTest::newRow("full disk") << "full disk";
    QTest::newRow("a file the database has not") << "gone";
}

void DBUtilsTest::aFetchTellsWhy()
{
    QFETCH(QString, where);
    QTemporaryDir dir;
    QFile source(dir.filePath(QStringLiteral("source.bin")));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write(QByteArray(3000, 'd'));
    source.close();
    const quint32 oid = dbUtils->addFileToDB(source.fileName());
    QVERIFY(oid != 0);
    FullDisk disk;
    QString path = dir.filePath(QStringLiteral("fetched.bin"));
    QString reason = QString::number(oid);
    if (where == QLatin1String("/dev/full")) {
        if (!QFileInfo::exists(where))
            QSKIP("no /dev/full");
        path = where;
        reason = QStringLiteral("No space left on device");
    } else if (where == QLatin1String("full disk")) {
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        QVERIFY(disk.fill());
        path = disk.filePath(QStringLiteral("Договор.pdf"));
        reason = QStringLiteral("No space left on device");
    }
    if (where == QLatin1String("gone"))
        QVERIFY(dbUtils->deleteFileFromDB(oid));
    QString error;
    QVERIFY(!storedfile::fetch(oid, path, DBUtils::defaultConnectionName, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    if (where != QLatin1String("/dev/full"))
        QVERIFY(!QFileInfo::exists(path));
    if (where != QLatin1String("gone"))
        QVERIFY(dbUtils->deleteFileFromDB(oid));
}

void DBUtilsTest::fileRoundTripIsByteForByte()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray content;
    for (int i = 0; i < 256; ++i)
        content.append(char(i));
    QRandomGenerator generator(4711);
    for (int i = 0; i < 300000; ++i)
        content.append(char(generator.bounded(256)));
    QFile source(dir.filePath(QStringLiteral("source.bin")));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write(content);
    source.close();

    const quint32 oid = dbUtils->addFileToDB(source.fileName());
    QVERIFY(oid != 0);
    const QString copyPath = dir.filePath(QStringLiteral("copy.bin"));
    QVERIFY(dbUtils->getFileFromDB(oid, copyPath));
    QFile copy(copyPath);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), content);
    copy.close();

    QVERIFY(dbUtils->deleteFileFromDB(oid));
    QVERIFY(!dbUtils->deleteFileFromDB(oid));
    QVERIFY(!dbUtils->getFileFromDB(oid, dir.filePath(QStringLiteral("again.bin"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("again.bin"))));
    QCOMPARE(dbUtils->addFileToDB(dir.filePath(QStringLiteral("missing.bin"))), quint32(0));

    // A file stored inside a transaction goes with it on a rollback.
    QVERIFY(dbUtils->startTransaction(otherConnection));
    const quint32 rolledBack = dbUtils->addFileToDB(source.fileName(), otherConnection);
    QVERIFY(rolledBack != 0);
    QVERIFY(dbUtils->rollbackTransaction(otherConnection));
    QVERIFY(!dbUtils->getFileFromDB(rolledBack, copyPath, otherConnection));
}

// A file of no bytes (an empty text a user attaches, an empty file of an
// exchange package) is a file like any other: it is stored, comes back
// empty over the file it replaces, and is deleted. Its content was bound as
// NULL, so the store answered 0, the failure.
void DBUtilsTest::anEmptyFileIsStoredAndComesBackEmpty()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile source(dir.filePath(QStringLiteral("пусто.txt")));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.close();
    const quint32 oid = dbUtils->addFileToDB(source.fileName());
    QVERIFY(oid != 0);
    const QString target = dir.filePath(QStringLiteral("copy.txt"));
    {
        QFile older(target);
        QVERIFY(older.open(QIODevice::WriteOnly));
        QCOMPARE(older.write("older"), qint64(5));
    }
    QVERIFY(dbUtils->getFileFromDB(oid, target));
    QCOMPARE(QFileInfo(target).size(), qint64(0));
    QVERIFY(dbUtils->deleteFileFromDB(oid));
}

// A stored file written out onto a disk that refuses its bytes (none
// left for a small file, 4 KB left for one of 300 KB, /dev/full) is a
// false answer, and the file it was to replace stays as it was, nothing
// left beside it: the small file sat in the file's buffer, the refused
// flush at its close went unseen, and a true answer left an empty file in
// place of the old one.
void DBUtilsTest::aFileTheDiskRefusesIsAFailure_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<qint64>("left");
    QTest::addColumn<bool>("devFull");
    QTest::newRow("small, a full disk") << 200 << qint64(0) << false;
    QTest::newRow("large, 4 KB left") << 300000 << qint64(4096) << false;
    QTest::newRow("/dev/full") << 200 << qint64(0) << true;
}

void DBUtilsTest::aFileTheDiskRefusesIsAFailure()
{
    QFETCH(int, size);
    QFETCH(qint64, left);
    QFETCH(bool, devFull);
    QTemporaryDir dir;
    QByteArray content(size, Qt::Uninitialized);
    QRandomGenerator generator(99);
    for (char &c : content)
        c = char(generator.bounded(256));
    QFile source(dir.filePath(QStringLiteral("source.bin")));
    QVERIFY(source.open(QIODevice::WriteOnly));
    QCOMPARE(source.write(content), qint64(size));
    source.close();
    const quint32 oid = dbUtils->addFileToDB(source.fileName());
    QVERIFY(oid != 0);
    const auto dropped = qScopeGuard([oid] { dbUtils->deleteFileFromDB(oid); });
    if (devFull) {
        if (!QFileInfo(QStringLiteral("/dev/full")).exists())
            QSKIP("no /dev/full");
        QVERIFY(!dbUtils->getFileFromDB(oid, QStringLiteral("/dev/full")));
        return;
    }
    FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.reason()));
    const QString target = disk.filePath(QStringLiteral("файл.bin"));
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write("older"), qint64(5));
    }
    QVERIFY(disk.fill(left));
    QVERIFY(!dbUtils->getFileFromDB(oid, target));
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("older"));
    QCOMPARE(disk.entries(), QStringList{QStringLiteral("файл.bin")});
}

void DBUtilsTest::fileOperationsWithoutDriverCreatorFail()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("f.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    globalProjectSettings.setDbDriver(QStringLiteral("QNOSUCHDRIVER"));
    const quint32 oid = dbUtils->addFileToDB(file.fileName());
    const bool fetched = dbUtils->getFileFromDB(1, dir.filePath(QStringLiteral("g.txt")));
    const bool deleted = dbUtils->deleteFileFromDB(1);
    globalProjectSettings.setDbDriver(QStringLiteral("QPSQL"));
    QCOMPARE(oid, quint32(0));
    QVERIFY(!fetched);
    QVERIFY(!deleted);
}

void DBUtilsTest::serverDateTimeComesFromTheServer()
{
    const QVariant now = dbUtils->getServerDateTime();
    QVERIFY(now.toDateTime().isValid());
    QSqlQuery query = queryOn(DBUtils::defaultConnectionName);
    QVERIFY(dbUtils->execQuery(QStringLiteral("SELECT current_timestamp"), query));
    QVERIFY(query.next());
    QVERIFY(qAbs(query.value(0).toDateTime().secsTo(now.toDateTime())) < 3600);
    dbUtils->clearQuery(query);
}

QTEST_GUILESS_MAIN(DBUtilsTest)
#include "tst_dbutils.moc"
