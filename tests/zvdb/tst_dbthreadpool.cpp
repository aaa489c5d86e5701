// Operations, the connection thread pool, driver plug-in loading and the
// reconnection question, without a database server.

#include "dbtestenv.h"

#include "dbconnection.h"
#include "dbthreadpool.h"
#include "dbutils.h"
#include "dbutilsdrivercreator.h"
#include "log.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPluginLoader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {
// Finds a built plug-in by wildcard, so that the base name "fakedrivercreator" also matches a file
// with a prefix and a suffix around it, such as libfakedrivercreator.so. With no match the answer
// is an empty string, which callers must test before they use it as a path.
QString testPlugin(const QString &baseName)
{
    const QDir dir(QStringLiteral(ZVDB_TEST_PLUGIN_DIR));
    const QStringList found = dir.entryList({QStringLiteral("*%1*").arg(baseName)}, QDir::Files);
    return found.isEmpty() ? QString() : dir.absoluteFilePath(found.first());
}

// A storage directory holding copies of the given plug-ins and files.
bool makeStorage(const QString &root, const QStringList &plugins, const QStringList &textFiles = QStringList())
{
    // The same relative directory that loadPlugins looks for under a storage root; a storage laid
    // out otherwise would be taken as one without plug-ins.
    const QString dir = root + QStringLiteral("/plugins/sqldrivers");
    if (!QDir().mkpath(dir))
        return false;
    for (const QString &plugin : plugins) {
        // Each entry reads "base name:target name": "otherplugin:libaother" copies the built
        // otherplugin to libaother.so. The part before the colon picks the source, the part after
        // it names the copy.
        const QString source = testPlugin(plugin.section(QLatin1Char(':'), 0, 0));
        const QString target = dir + QLatin1Char('/') + plugin.section(QLatin1Char(':'), 1) + QStringLiteral(".so");
        // QFile::copy does not overwrite, so a target that is already there makes the whole call
        // fail. Each test therefore builds its storage under a root of its own.
        if (source.isEmpty() || !QFile::copy(source, target))
            return false;
    }
    // These files only have to exist and be no library, so that a test can see the loader pass
    // over them.
    for (const QString &name : textFiles) {
        QFile file(dir + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("not a library");
    }
    return true;
}
}

// Qt Test runs the slots in the order they are declared, and some of them build on that. No
// creator for "QFAKE" may exist when storageWithoutPluginDirectory runs;
// onlyDriverCreatorsAreRegistered then registers it, and the two tests after it need it in place.
// The pool and the global helpers live on between tests, so a slot that is moved can fail, or pass
// for the wrong reason.
class DBThreadPoolTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void operationMapForm();
    void mapFormEntryRunsTheOperation();
    void unknownOperationCompletesWithParamsUnchanged();
    void firstOperationStartsItsThread();
    void closedConnectionStaysWhileItIsHeld();
    void smallHelpers();
    void invalidNotificationPayloadIsDropped();
    void jsonArrayPayloadIsKeptWhole();

    void errorCodesFile_data();
    void errorCodesFile();

    void storageWithoutPluginDirectory();
    void onlyDriverCreatorsAreRegistered();
    void applicationStorageWinsForTheSameDriver();
    void driverThatCannotBeMadeFailsToOpen();

    void reconnectionQuestion();
    // Last: a refusal asks the application to quit, after which no local
    // event loop of this thread runs any more.
    void refusedReconnectionIsFinal();

private:
    // Parent of every plug-in storage the tests make, each in its own subdirectory. It is a
    // member, not a local of one test, so the copied libraries stay on disk while later tests
    // still use the creators loaded from them.
    QTemporaryDir m_dir;
};

void DBThreadPoolTest::initTestCase()
{
    zvdbtest::initGlobals(Log::Default);
    QVERIFY(m_dir.isValid());
    // A plug-in that was not built is reported here with the directory searched, instead of later
    // as a bare false from makeStorage.
    QVERIFY2(!testPlugin(QStringLiteral("fakedrivercreator")).isEmpty(), ZVDB_TEST_PLUGIN_DIR);
}

// Runs before each test function and each data row. Dropping the lines held so far means that
// counts and searches in the log see only what the test itself caused.
void DBThreadPoolTest::init()
{
    zvdbtest::takeLogLines();
}

void DBThreadPoolTest::operationMapForm()
{
    DBOperationPointer operation =
        DBOperation::createOperation(QStringLiteral("isConnected"), DBUtils::defaultConnectionName, {}, nullptr);
    QVariantMap expected;
    expected.insert(QStringLiteral("o"), QStringLiteral("isConnected"));
    // The default connection appears under "cN" as an empty string.
    expected.insert(QStringLiteral("cN"), QString());
    expected.insert(QStringLiteral("p"), QVariantMap());
    expected.insert(QStringLiteral("r"), false);
    QCOMPARE(operation->toMap(), expected);
    // An empty map is no "change nothing": keys that are absent reset name, parameters and result.
    operation->fromMap(QVariantMap());
    QVERIFY(operation->getOperationName().isEmpty());
    QVERIFY(operation->getParams().isEmpty());
    QVERIFY(!operation->getResult());
    // This operation was never handed over to be run, so the test deletes it. The pointer only
    // watches the object and turns null with it.
    delete operation.data();
    QVERIFY(operation.isNull());
}

void DBThreadPoolTest::mapFormEntryRunsTheOperation()
{
    // The answer uses the same keys as the request. Without a "p" entry the parameters come back
    // as an empty map, and "r" is false because nothing has opened "mapform".
    QVariantMap map;
    map.insert(QStringLiteral("o"), QStringLiteral("isConnected"));
    map.insert(QStringLiteral("cN"), QStringLiteral("mapform"));
    const QVariantMap answer = dbUtils->execDBOperation(map).toMap();
    QCOMPARE(answer.value(QStringLiteral("o")).toString(), QStringLiteral("isConnected"));
    QCOMPARE(answer.value(QStringLiteral("cN")).toString(), QStringLiteral("mapform"));
    QVERIFY(answer.value(QStringLiteral("p")).toMap().isEmpty());
    QCOMPARE(answer.value(QStringLiteral("r")), QVariant(false));

    // Results written by the worker come back under "p".
    map.insert(QStringLiteral("o"), QStringLiteral("openDB"));
    QVariantMap params;
    // An empty host name is enough to make openDB fail with a message about the host, so the way
    // an error travels back is tested with no server at hand.
    params.insert(QStringLiteral("hostName"), QString());
    map.insert(QStringLiteral("p"), params);
    const QVariantMap failed = dbUtils->execDBOperation(map).toMap();
    QCOMPARE(failed.value(QStringLiteral("r")), QVariant(false));
    QVERIFY(failed.value(QStringLiteral("p")).toMap().value(QStringLiteral("errorStr")).toString().contains(
        QString::fromUtf8("имя хоста")));
    // An operation on a new name, even isConnected, starts a connection thread for it; closing the
    // name keeps that thread from outliving the test.
    dbUtils->closeDB(QStringLiteral("mapform"));
}

void DBThreadPoolTest::unknownOperationCompletesWithParamsUnchanged()
{
    QVariantMap params;
    params.insert(QStringLiteral("kept"), 1);
    QVariantMap results;
    // A name that no operation has is not a failure: the call returns true and the results are the
    // parameters as given, here kept = 1.
    QVERIFY(dbUtils->execDBOperation(
        DBOperation::createOperation(QStringLiteral("noSuchOperation"), QStringLiteral("unknown"), params, nullptr),
        results));
    QCOMPARE(results, params);
    // The query operations without a query object fail without touching anything.
    for (const char *name : {"prepareQuery", "prepareAndExecQuery", "execQuery", "execPreparedQuery",
                             "execQueryWithoutPrepare", "clearQuery"})
        QVERIFY2(!dbUtils->execDBOperation(
                     DBOperation::createOperation(QLatin1String(name), QStringLiteral("unknown"), params, nullptr)),
                 name);
    dbUtils->closeDB(QStringLiteral("unknown"));
}

void DBThreadPoolTest::firstOperationStartsItsThread()
{
    // The raised level brings out the thread and operation lines searched for below. It goes back
    // to the default before the log is read, so later tests are not flooded.
    logLevel = Log::Default | Log::Debug | Log::QueriesExecution;
    QVERIFY(!dbUtils->isConnected(QStringLiteral("fresh")));
    QVERIFY(!dbUtils->isConnected(QStringLiteral("fresh")));
    logLevel = Log::Default;
    const QStringList lines = zvdbtest::takeLogLines();
    const QString log = lines.join('\n');
    // Two operations on "fresh" but one creation line: the second call uses the thread the first
    // one started.
    QCOMPARE(log.count(QStringLiteral("DBThreadPool::Creating thread for connection \"fresh\"")), 1);
    // The thread runs before the first operation reaches it.
    const int started = log.indexOf(QStringLiteral("DBThreadPool::Executing thread"));
    const int executed = log.indexOf(QStringLiteral("DBUtils::DBConnection::Exec db operation \"isConnected\""));
    // A line that is not found gives -1, and any found position is greater than that. The start
    // line must be checked on its own, or the comparison after it would hold without it.
    QVERIFY(started >= 0);
    QVERIFY(executed > started);
    QVERIFY(log.contains(QStringLiteral("in connection \"fresh\"")));
    QVERIFY(log.contains(QStringLiteral("[QueriesExecution] (")));
    dbUtils->closeDB(QStringLiteral("fresh"));
    QVERIFY(!dbUtils->getDb(QStringLiteral("fresh")).isValid());
}

void DBThreadPoolTest::closedConnectionStaysWhileItIsHeld()
{
    // A caller that has looked its connection up holds it: a "closeDB" of
    // the same name finishing meanwhile ends the thread, but the object
    // stays until the caller lets go of it.
    const QString name = QStringLiteral("held");
    // The operation is run for its side effect: it makes the pool create the connection that
    // connectionFor then finds.
    QVERIFY(!dbUtils->isConnected(name));
    auto held = dbThreadPool->connectionFor(name);
    QVERIFY(held);
    // A QPointer watches the object without keeping it alive, so from here on only "held" decides
    // whether the connection survives closeDB.
    const QPointer<DBConnection> watched(&*held);
    dbUtils->closeDB(name);
    QVERIFY(watched->wait(30000));
    // Deferred deletes are not carried out by processEvents here, so they are flushed by hand,
    // once more after it for those posted meanwhile. Without this the connection could look alive
    // below merely because its deletion was still waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(watched);
    QVERIFY(watched->isClosing());
    // The pool has already forgotten the name while the object still exists: the holder sees a
    // closing connection, a new lookup finds none.
    QVERIFY(!dbThreadPool->connectionFor(name));
    QVERIFY(!dbUtils->getDb(name).isValid());
    held = {};
    // The object may go through the event loop on its way out, so the check is repeated while
    // events are processed instead of being made once.
    QTRY_VERIFY(watched.isNull());

    // Another thread looking the name up while it is opened and closed
    // again and again reads each connection whole.
    std::atomic<bool> done{false};
    // Counts the reader's rounds, to prove that it ran at all.
    std::atomic<int> looks{0};
    std::thread reader([&]() {
        bool known = false;
        while (!done.load()) {
            // The answers are of no interest, since they depend on where the other thread stands.
            // The calls are made to look the name up while its connection comes and goes.
            DBConnection::sessionHasSetting(name, QStringLiteral("search_path"), QStringLiteral("x"));
            DBConnection::transactionRunning(name, &known);
            DBConnection::keptOnSession(name);
            ++looks;
        }
    });
    for (int i = 0; i < 20; ++i) {
        QVERIFY(!dbUtils->isConnected(name));
        dbUtils->closeDB(name);
    }
    // The twenty rounds may be over before the reader is first scheduled; waiting for one look
    // keeps the test from ending with nothing read.
    QTRY_VERIFY(looks.load() > 0);
    // Must come before join, because the reader leaves its loop only on this flag.
    done = true;
    reader.join();
    QVERIFY(!dbThreadPool->connectionFor(name));
}

void DBThreadPoolTest::smallHelpers()
{
    // The second id is the largest 64-bit unsigned number; read as signed it would come out as -1.
    QCOMPARE(dbUtils->idListToStringList({0, Q_UINT64_C(18446744073709551615)}),
             (QStringList{QStringLiteral("0"), QStringLiteral("18446744073709551615")}));
    QVERIFY(dbUtils->idListToStringList({}).isEmpty());
    // Without a query executor connected a native query has no answer.
    QVERIFY(!dbUtils->execQueryThroughQueryExecutor(QStringLiteral("SELECT 1"), {}).isValid());
    QCOMPARE(dbUtils->getLastConnectionErrors(QStringLiteral("host")), 0);
    QVERIFY(!dbUtils->hasDuplicateConnection(5));
}

void DBThreadPoolTest::invalidNotificationPayloadIsDropped()
{
    QSignalSpy spy(dbUtils, &DBUtils::notification);
    // The handler is invoked by name, and the direct connection runs it on this thread before
    // invokeMethod returns. The invalid QVariant stands in the payload's place.
    QVERIFY(QMetaObject::invokeMethod(dbThreadPool, "notificationHandler", Qt::DirectConnection,
                                      Q_ARG(QString, QStringLiteral("channel")),
                                      Q_ARG(QSqlDriver::NotificationSource, QSqlDriver::OtherSource),
                                      Q_ARG(QVariant, QVariant())));
    // The signal is delivered through the event loop, so a count of zero proves something only
    // after the events have been processed.
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 0);
    QVERIFY(zvdbtest::takeLogLines().join('\n').contains(
        QStringLiteral("DBUtils::DBThreadPool::Notification handler invalid payload")));
}

void DBThreadPoolTest::jsonArrayPayloadIsKeptWhole()
{
    QSignalSpy spy(dbUtils, &DBUtils::notification);
    QVERIFY(QMetaObject::invokeMethod(dbThreadPool, "notificationHandler", Qt::DirectConnection,
                                      Q_ARG(QString, QStringLiteral("channel")),
                                      Q_ARG(QSqlDriver::NotificationSource, QSqlDriver::SelfSource),
                                      Q_ARG(QVariant, QStringLiteral("[1, 2]"))));
    // Delivered through the event loop, after the handler has returned.
    QCOMPARE(spy.count(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);
    // An array has no keys to fill the map with, so the text "[1, 2]" is handed on unparsed under
    // "payload".
    QVariantMap expected;
    expected.insert(QStringLiteral("payload"), QStringLiteral("[1, 2]"));
    QCOMPARE(spy.first().at(2).toMap(), expected);
    QCOMPARE(spy.first().at(1).value<QSqlDriver::NotificationSource>(), QSqlDriver::SelfSource);
}

// An empty file column means that the storage has no such file, not that the file is empty. An
// empty message means that the code is unknown, and an empty "logged" that no complaint may appear
// in the log.
void DBThreadPoolTest::errorCodesFile_data()
{
    QTest::addColumn<QString>("appFile");
    QTest::addColumn<QString>("platformFile");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged");

    QTest::newRow("later entry wins, any tag, comments skipped")
        << "<codes><a code=\"T1\" message=\"first\"/><!-- note --><b code=\"T1\" message=\"second\">"
           "<c code=\"T9\" message=\"nested\"/></b></codes>"
        << QString() << "T1" << "second" << QString();
    QTest::newRow("nested elements are not entries") << "<codes><b><c code=\"T2\" message=\"nested\"/></b></codes>"
                                                     << QString() << "T2" << QString() << QString();
    QTest::newRow("no code attribute: the empty code") << "<codes><e message=\"for no code\"/></codes>" << QString()
                                                       << QString() << "for no code" << QString();
    QTest::newRow("platform file when the application has none")
        << QString() << "<codes><e code=\"T3\" message=\"platform\"/></codes>" << "T3" << "platform" << QString();
    QTest::newRow("malformed") << "<codes><e code=\"T4\" message=\"x\"></codes>" << QString() << "T4" << QString()
                               << "DBUtils::Can't parse file";
    QTest::newRow("missing everywhere") << QString() << QString() << "T5" << QString()
                                        << "DBUtils::Can't open error codes file";
}

void DBThreadPoolTest::errorCodesFile()
{
    QFETCH(QString, appFile);
    QFETCH(QString, platformFile);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, logged);

    QTemporaryDir dir;
    for (const auto &[storage, content] : {qMakePair(QStringLiteral("app"), appFile),
                                          qMakePair(QStringLiteral("platform"), platformFile)}) {
        // The directory is made even when the file is not, so the rows differ only in the file
        // itself.
        QVERIFY(QDir().mkpath(dir.filePath(storage + QStringLiteral("/models"))));
        if (content.isEmpty())
            continue;
        QFile file(dir.filePath(storage + QStringLiteral("/models/error_codes.xml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content.toUtf8());
    }
    // Index 0 is the platform's data directory and 1 the application's. Both are put back right
    // after the load and before the first check, because a failing QCOMPARE leaves the function at
    // once and later tests would go on with directories that are gone.
    const QString oldPlatform = globalProjectSettings.getDataDir(0);
    const QString oldApp = globalProjectSettings.getDataDir(1);
    globalProjectSettings.setDataDir(0, dir.filePath(QStringLiteral("platform")));
    globalProjectSettings.setDataDir(1, dir.filePath(QStringLiteral("app")));
    dbUtils->loadErrorCodes();
    globalProjectSettings.setDataDir(0, oldPlatform);
    globalProjectSettings.setDataDir(1, oldApp);

    QCOMPARE(dbUtils->getErrorCodeMessage(code), message);
    const QString log = zvdbtest::takeLogLines().join('\n');
    // A row that expects no line demands silence: neither the message about opening the file nor
    // the one about parsing it may be there.
    if (logged.isEmpty())
        QVERIFY(!log.contains(QStringLiteral("error codes")) && !log.contains(QStringLiteral("Can't parse")));
    else
        QVERIFY2(log.contains(logged), qPrintable(log));
}

void DBThreadPoolTest::storageWithoutPluginDirectory()
{
    const QString root = m_dir.filePath(QStringLiteral("empty"));
    // The root exists but has no plugins/sqldrivers below it, so changing to that directory is
    // what fails. The loader logs this and returns, and nothing gets registered.
    QVERIFY(QDir().mkpath(root));
    dbUtils->loadPlugins(QStringLiteral("CHECK"), root);
    const QString log = zvdbtest::takeLogLines().join('\n');
    QVERIFY(log.contains(QStringLiteral("DBUtils::Loading database driver creator plugins from data storage \"CHECK\"")));
    QVERIFY(log.contains(QStringLiteral("DBUtils::Can't change dir \"%1/plugins/sqldrivers\"").arg(root)));
    QVERIFY(!dbThreadPool->hasDriverCreator(QStringLiteral("QFAKE")));
}

void DBThreadPoolTest::onlyDriverCreatorsAreRegistered()
{
    const QString root = m_dir.filePath(QStringLiteral("mixed"));
    // Three files for the loader: a library without a driver creator, one with it, and a text
    // file. The counts below follow from them: two load attempts, one skip, and no mention of
    // readme.txt.
    QVERIFY(makeStorage(root, {QStringLiteral("otherplugin:libaother"), QStringLiteral("fakedrivercreator:libfake")},
                        {QStringLiteral("readme.txt")}));
    dbUtils->loadPlugins(QStringLiteral("CHECK"), root);
    const QStringList lines = zvdbtest::takeLogLines();
    const QString log = lines.join('\n');
    QCOMPARE(log.count(QStringLiteral("DBUtils::Load plugin")), 2);
    QCOMPARE(log.count(QStringLiteral("DBUtils:: Skip plugin.")), 1);
    QVERIFY(!log.contains(QStringLiteral("readme.txt")));
    QVERIFY(log.contains(QStringLiteral("DBUtils::Add database driver creator \"QFAKE\"")));
    QVERIFY(dbThreadPool->hasDriverCreator(QStringLiteral("QFAKE")));
    // The creator answers the interface id through qt_metacast.
    DBUtilsDriverCreator *creator = dbThreadPool->getDriverCreator(QStringLiteral("QFAKE"));
    // Loaders for the same file share one root object, so this one leads to the instance the pool
    // took its creator from. The pointers are compared as void because that is what qt_metacast
    // returns.
    QCOMPARE(static_cast<void *>(creator),
             QPluginLoader(root + QStringLiteral("/plugins/sqldrivers/libfake.so")).instance()->qt_metacast(
                 DBUtilsDriverCreator_iid));
}

void DBThreadPoolTest::applicationStorageWinsForTheSameDriver()
{
    // A second plug-in naming a driver that is taken is loaded but not
    // registered: the first creator keeps the name (the application storage
    // is loaded first, so its plug-ins win over the platform's).
    QVERIFY(dbThreadPool->hasDriverCreator(QStringLiteral("QFAKE")));
    DBUtilsDriverCreator *first = dbThreadPool->getDriverCreator(QStringLiteral("QFAKE"));
    const QString root = m_dir.filePath(QStringLiteral("second"));
    // The same plug-in under another file name: libfakeagain.so is a different file for the loader
    // but names "QFAKE" again.
    QVERIFY(makeStorage(root, {QStringLiteral("fakedrivercreator:libfakeagain")}));
    dbUtils->loadPlugins(QStringLiteral("APP"), root);
    const QString log = zvdbtest::takeLogLines().join('\n');
    QVERIFY(log.contains(QStringLiteral("DBUtils::Load plugin")));
    QVERIFY(!log.contains(QStringLiteral("DBUtils::Add database driver creator")));
    QCOMPARE(dbThreadPool->getDriverCreator(QStringLiteral("QFAKE")), first);

    // The no-argument form loads the application storage before the platform one.
    const QString app = m_dir.filePath(QStringLiteral("app"));
    const QString platform = m_dir.filePath(QStringLiteral("platform"));
    // The plug-in directories exist but are empty, so these loads add no creator and only their
    // order is observed.
    QVERIFY(makeStorage(app, {}));
    QVERIFY(makeStorage(platform, {}));
    const QString oldPlatform = globalProjectSettings.getDataDir(0);
    const QString oldApp = globalProjectSettings.getDataDir(1);
    globalProjectSettings.setDataDir(0, platform);
    globalProjectSettings.setDataDir(1, app);
    dbUtils->loadPlugins();
    globalProjectSettings.setDataDir(0, oldPlatform);
    globalProjectSettings.setDataDir(1, oldApp);
    // Each storage writes one such line when its loading begins, so the position in the filtered
    // list is the order of loading.
    const QStringList lines = zvdbtest::takeLogLines().filter(QStringLiteral("from data storage"));
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).contains(QStringLiteral("\"APP\"")));
    QVERIFY(lines.at(1).contains(QStringLiteral("\"HALCYON\"")));
}

void DBThreadPoolTest::driverThatCannotBeMadeFailsToOpen()
{
    QVERIFY(dbThreadPool->hasDriverCreator(QStringLiteral("QFAKE")));
    // Filled beforehand, so that finding it empty shows that openDB cleared it and did not just
    // leave it alone.
    QString errorStr = QStringLiteral("left over");
    // The plug-in's factory returns a null driver, so opening fails whatever the host and port
    // are. The reason goes to the log only; the error string stays empty, and a caller has to go
    // by the returned false.
    QVERIFY(!dbUtils->openDB(QStringLiteral("QFAKE"), QStringLiteral("localhost"), 5432, QStringLiteral("db"),
                             QStringLiteral("user"), QStringLiteral("secret"), errorStr, QStringLiteral("fake")));
    QVERIFY(errorStr.isEmpty());
    QVERIFY(zvdbtest::takeLogLines().join('\n').contains(QStringLiteral("DBUtils::DBOperation::Error register database")));
    QVERIFY(!dbUtils->isConnected(QStringLiteral("fake")));
    dbUtils->closeDB(QStringLiteral("fake"));
}

void DBThreadPoolTest::reconnectionQuestion()
{
    int asked = 0;
    // Both flags start at the opposite of what is expected, so the checks fail if the question is
    // never asked.
    bool nestedAnswer = true;
    bool reconnectingWhileAsked = false;
    // The answer is written through the pointer that the signal carries, so the slot has to run
    // inside the emit. With a queued connection the asker would read the result before it was set.
    QMetaObject::Connection answer = connect(
        systemUtils, &SystemUtils::showQuestionMessageInGui, this,
        [&](QString, int *result) {
            ++asked;
            // Asked with a name other than "gone": while the question is open, every connection
            // counts as reconnecting.
            reconnectingWhileAsked = dbUtils->isReconnecting(QStringLiteral("any name"));
            // A second loss reported while the question is open asks nothing.
            nestedAnswer = dbUtils->reconnectDB();
            *result = 1;
        },
        Qt::DirectConnection);
    QSignalSpy reconnected(dbUtils, &DBUtils::reconnectedDB);
    QSignalSpy shown(systemUtils, &SystemUtils::showErrorMessageInGui);
    // Agreed, but nothing can be reopened: after the bounded tries the
    // answer is false, with one error and no signal (it was true, so the
    // caller tried its statement again for ever).
    QVERIFY(!dbUtils->reconnectDB(QStringLiteral("gone")));
    // The lambda refers to locals of this function and would also answer the next test's question
    // with 1, so it is taken off as soon as the call is over.
    disconnect(answer);
    QCOMPARE(asked, 1);
    QVERIFY(!nestedAnswer);
    QVERIFY(reconnectingWhileAsked);
    QCOMPARE(reconnected.count(), 0);
    QCOMPARE(shown.count(), 1);
    // The failed attempt leaves no reconnecting state behind; otherwise the next test's loss would
    // be taken for a nested one and never asked about.
    QVERIFY(!dbUtils->isReconnecting());
    QVERIFY(!dbUtils->isConnected(QStringLiteral("gone")));
    dbUtils->closeDB(QStringLiteral("gone"));
}

void DBThreadPoolTest::refusedReconnectionIsFinal()
{
    int asked = 0;
    connect(
        systemUtils, &SystemUtils::showQuestionMessageInGui, this,
        [&](QString, int *result) {
            ++asked;
            *result = 0;
        },
        Qt::DirectConnection);
    QSignalSpy reconnected(dbUtils, &DBUtils::reconnectedDB);
    // The first call asks and is answered 0. The second returns false without asking, which is why
    // the count stays at 1: a refusal holds for the rest of the process.
    QVERIFY(!dbUtils->reconnectDB());
    QVERIFY(!dbUtils->reconnectDB());
    QCOMPARE(asked, 1);
    QCOMPARE(reconnected.count(), 0);
}

// The guiless main makes a QCoreApplication, which gives the tests their event loop without a
// display; the questions meant for a GUI are answered by the lambdas above.
QTEST_GUILESS_MAIN(DBThreadPoolTest)
#include "tst_dbthreadpool.moc"
