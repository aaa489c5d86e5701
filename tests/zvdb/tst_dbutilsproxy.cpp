// Forwarding of database calls to an application server. The test plays
// both sides on the loopback interface: a stand-in for the application
// controller sends each request as the form field "or" over HTTP, and a
// small HTTP server runs it on a DBUtils of its own, answering with the
// compressed "raw" form.

#include "dbtestenv.h"

#include "dbutils.h"
#include "log.h"
#include "loopbackappserver.h"
#include "systemutils.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using zvtest::AppControllerStandIn;
using zvtest::LoopbackAppServer;

// Tests one global dbUtils as the client while m_server runs the forwarded calls on m_serverSide
// in the same process. Qt Test runs the private slots in declaration order, and the order matters
// here: the first test opens the connection "remote", which the failure and thread tests later
// expect to find open. m_controller.enabled decides whether a call from the main thread is sent or
// runs locally, and m_server->requests shows which of the two happened. init() puts both switches
// back and empties the records before each test.
class DBUtilsProxyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void openDBIsSentAndTheServersAnswerComesBack();
    void serverTimeIsAskedOfTheServer();
    void cacheIsSwitchedOffWithAnApplicationServer();
    void failedRequestReportsFalseWithEmptyResults();
    void otherThreadsAlwaysRunLocally();
    void initWithAnApplicationServerLoadsNoPlugins();

private:
    // Needs at least one recorded request, since last() may not be called on an empty list. A
    // request without "p" gives an empty map.
    QVariantMap lastOperation() const { return m_server->requests.last().value(QStringLiteral("p")).toMap(); }

    zvtest::TestDatabase m_db{QStringLiteral("zvdbproxy")};
    DBUtils *m_serverSide = nullptr;
    LoopbackAppServer *m_server = nullptr;
    AppControllerStandIn m_controller;
};

void DBUtilsProxyTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvdbtest::initGlobals(Log::Default);
    QString error;
    QVERIFY2(m_db.create(&error), qPrintable(error));
    // The server's own facade: a plain DBUtils, named like the client's.
    m_serverSide = new DBUtils();
    m_server = new LoopbackAppServer(m_serverSide);
    QVERIFY(m_server->listen());
    // The address is read only after listen() has succeeded, and the controller is connected last,
    // when there is a server to send to.
    m_controller.serverUrl = m_server->url();
    m_controller.connectToSystemUtils();
}

void DBUtilsProxyTest::cleanupTestCase()
{
    // Forwarding goes off first, so that closeDB() runs in this process and sends no request to a
    // server about to be deleted.
    m_controller.enabled = false;
    // Qt Test calls this function even when initTestCase() stopped early, so dbUtils may still be
    // null. The two deletes accept null as well.
    if (dbUtils)
        dbUtils->closeDB(QStringLiteral("remote"));
    // The server was given a pointer to m_serverSide, so it goes before the object it uses.
    delete m_server;
    delete m_serverSide;
}

void DBUtilsProxyTest::init()
{
    m_controller.enabled = true;
    m_server->refuse = false;
    m_server->requests.clear();
    // Drops what earlier tests logged, so a test that reads the log sees only its own lines.
    zvdbtest::takeLogLines();
}

void DBUtilsProxyTest::openDBIsSentAndTheServersAnswerComesBack()
{
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    QString errorStr;
    QVERIFY(dbUtils->openDB(QStringLiteral("QPSQL"), server.host, server.port, m_db.name(), server.user,
                            server.password, errorStr, QStringLiteral("remote")));
    QVERIFY(errorStr.isEmpty());
    QCOMPARE(m_server->requests.size(), 1);
    const QVariantMap request = m_server->requests.first();
    QCOMPARE(request.value(QStringLiteral("on")).toString(), QStringLiteral("DBUtils"));
    // The leading "1" is what Qt's SLOT() macro puts before a signature, so the method travels in
    // the form that SLOT() yields.
    QCOMPARE(request.value(QStringLiteral("m")).toString(), QStringLiteral("1execDBOperation(QVariantMap)"));
    QCOMPARE(request.value(QStringLiteral("c")).toBool(), true);
    QCOMPARE(request.value(QStringLiteral("u")).toString(), QStringLiteral("a1b2c3d4"));
    const QVariantMap operation = lastOperation();
    QCOMPARE(operation.value(QStringLiteral("o")).toString(), QStringLiteral("openDB"));
    QCOMPARE(operation.value(QStringLiteral("cN")).toString(), QStringLiteral("remote"));
    QCOMPARE(operation.value(QStringLiteral("r")).toBool(), false);
    const QVariantMap params = operation.value(QStringLiteral("p")).toMap();
    QCOMPARE(params.value(QStringLiteral("databaseName")).toString(), m_db.name());
    QCOMPARE(params.value(QStringLiteral("port")).toInt(), server.port);

    // The server's error text comes back in the caller's errorStr.
    QVERIFY(!dbUtils->openDB(QStringLiteral("QPSQL"), server.host, server.port, QStringLiteral("zvdb_no_such_db"),
                             server.user, server.password, errorStr, QStringLiteral("missing")));
    QVERIFY2(errorStr.contains(QString::fromUtf8("Сообщение БД: ")), qPrintable(errorStr));
    QCOMPARE(m_server->requests.size(), 2);
    // The number "n" must grow from one request to the next.
    QVERIFY(m_server->requests.at(1).value(QStringLiteral("n")).toULongLong()
            > m_server->requests.at(0).value(QStringLiteral("n")).toULongLong());

    // The connection was opened by the server, on its side.
    QVERIFY(dbUtils->isConnected(QStringLiteral("remote")));
    // The question itself was forwarded too, so the last request is now isConnected and no longer
    // openDB.
    QCOMPARE(lastOperation().value(QStringLiteral("o")).toString(), QStringLiteral("isConnected"));
    // From here on calls run locally. m_serverSide is asked directly, then drops the name that the
    // failed attempt used.
    m_controller.enabled = false;
    QVERIFY(m_serverSide->isConnected(QStringLiteral("remote")));
    m_serverSide->closeDB(QStringLiteral("missing"));
}

void DBUtilsProxyTest::serverTimeIsAskedOfTheServer()
{
    const QVariant answer = dbUtils->getServerDateTime();
    QCOMPARE(m_server->requests.size(), 1);
    QCOMPARE(m_server->requests.first().value(QStringLiteral("m")).toString(), QStringLiteral("1getServerDateTime()"));
    // This call goes out under its own method name, not through execDBOperation, so it carries no
    // operation map.
    QVERIFY(lastOperation().isEmpty());
    // It comes back as the transport gave it: here the JSON text of a date.
    QVERIFY(QDateTime::fromString(answer.toString(), Qt::ISODate).isValid());
}

void DBUtilsProxyTest::cacheIsSwitchedOffWithAnApplicationServer()
{
    QVERIFY(dbUtils->getCacheValues(QStringLiteral("QT.object.1.0")).isEmpty());
    QVariantMap value;
    value.insert(QStringLiteral("a"), 1);
    dbUtils->saveCacheValue(QStringLiteral("QT.object.1.0"), QStringLiteral("k"), value);
    dbUtils->clearCacheValue(QStringLiteral("QT.object.1.0"), QStringLiteral("k"));
    // Reading, saving and clearing must all leave the request list empty: cache calls are not
    // forwarded either.
    QVERIFY(m_server->requests.isEmpty());
}

void DBUtilsProxyTest::failedRequestReportsFalseWithEmptyResults()
{
    m_server->refuse = true;
    QVERIFY(!dbUtils->isConnected(QStringLiteral("remote")));
    // Filled beforehand to show that a failed request clears the caller's text; the "stale" entry
    // below does the same for the result map.
    QString errorStr = QStringLiteral("left over");
    QVERIFY(!dbUtils->openDB(QStringLiteral("user"), QStringLiteral("secret"), errorStr, QStringLiteral("remote")));
    QVERIFY(errorStr.isEmpty());
    QVariantMap results;
    results.insert(QStringLiteral("stale"), 1);
    QVERIFY(!dbUtils->execDBOperation(
        DBOperation::createOperation(QStringLiteral("noSuchOperation"), QStringLiteral("remote"), {}, nullptr),
        results));
    QVERIFY(results.isEmpty());
    QVERIFY(!dbUtils->getServerDateTime().isValid());
    // Refused requests are recorded as well: isConnected, openDB, execDBOperation and
    // getServerDateTime make four.
    QCOMPARE(m_server->requests.size(), 4);
    // Nothing ran on the client's own side.
    m_server->refuse = false;
    m_controller.enabled = false;
    // "remote" is still open from the first test, so a local run answers true. The false answer
    // above therefore came from the refused request and not from a fallback to local work.
    QVERIFY(dbUtils->isConnected(QStringLiteral("remote")));
}

void DBUtilsProxyTest::otherThreadsAlwaysRunLocally()
{
    bool connected = false;
    QThread *thread = QThread::create([&]() { connected = dbUtils->isConnected(QStringLiteral("remote")); });
    thread->start();
    // The wait has to end before the thread object is deleted, and it puts the lambda's write to
    // connected before the read below.
    QVERIFY(thread->wait(60000));
    delete thread;
    QVERIFY(connected);
    QVERIFY(m_server->requests.isEmpty());
}

void DBUtilsProxyTest::initWithAnApplicationServerLoadsNoPlugins()
{
    dbUtils->init();
    // Takes the lines of the first init() out of the log, so the count at the end covers only the
    // two local calls.
    const QString log = zvdbtest::takeLogLines().join('\n');
    QVERIFY(log.contains(QStringLiteral("DBUtils::Init finished")));
    QVERIFY(!log.contains(QStringLiteral("Loading database driver creator plugins")));
    m_controller.enabled = false;
    dbUtils->init(false);
    dbUtils->init(true);
    // One line for init(false) and one for init(true): without forwarding, both load the plugins.
    QVERIFY(zvdbtest::takeLogLines().join('\n').count(QStringLiteral("Loading database driver creator plugins")) == 2);
}

QTEST_GUILESS_MAIN(DBUtilsProxyTest)
#include "tst_dbutilsproxy.moc"
