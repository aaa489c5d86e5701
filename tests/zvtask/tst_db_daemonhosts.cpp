// The daemon host programs out of process, against the demo database on the
// throwaway server: the task daemon's start-up, a reload on a changed
// setting, its session among the active users, SIGTERM, and a database
// that is down; the mail daemon's host started and ended the same way. In
// process, the hosts' shared run with a controller that opens a database
// connection: no connection's thread is left running when it returns.

#include "freeport.h"
#include "platformtestenv.h"
#include "testdatabase.h"

#include "baseappcontroller.h"
#include "dbconnection.h"
#include "dbthreadpool.h"
#include "dbutils.h"
#include "hostprogram.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Error, application and ordinary messages.
const QString logLevel = QString::number(0x00070000);

const QString hostConnection = QStringLiteral("hostEnd");

// A host's controller whose start opens a database connection of its own
// (to the database given; one the server refuses leaves the connection's
// thread running all the same) and then succeeds, raising SIGTERM for the
// loop to end on, or is refused; its destroy closes the connection.
class ConnectionController : public BaseAppController
{
public:
    ConnectionController(const QString &database, bool startSucceeds)
        : BaseAppController(QStringLiteral("1.2.0"), QStringLiteral("1"), QStringLiteral("ZVTest"),
                            QStringLiteral("zvhostend"), QStringLiteral("s_content_meta")),
          database(database),
          startSucceeds(startSucceeds)
    {
    }

    bool init() override
    {
        opened = zvtest::openConnection(database, hostConnection, &error);
        thread = dbThreadPool->connectionFor(hostConnection);
        if (startSucceeds)
            ::raise(SIGTERM);
        return startSucceeds;
    }

    bool destroy() override
    {
        destroyed = true;
        dbUtils->closeDB(hostConnection);
        return true;
    }

    const QString database;
    const bool startSucceeds;
    bool opened = false;
    QString error;
    bool destroyed = false;
    QSharedPointer<DBConnection> thread;
};

} // namespace

class TestDaemonHosts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runsReloadsAndEndsOnSigterm();
    void databaseDown();
    void mailDaemonHost();
    void runEndsTheDatabaseThreads_data();
    void runEndsTheDatabaseThreads();

private:
    QStringList arguments(int port, const QString &logFile) const;
    QString log(const QString &logFile) const;
    int count(const QString &logFile, const QString &text) const { return log(logFile).count(text); }

    zvtest::TestDatabase db{QStringLiteral("zvtaskhost")};
    zvtest::DbServer server;
    QTemporaryDir dir;
};

void TestDaemonHosts::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    server = zvtest::DbServer::fromEnvironment();
    QString error;
    QVERIFY2(zvtest::createPlatformDatabase(db, true, &error), qPrintable(error));
    QVERIFY(dir.isValid());
    QVERIFY(QFile::exists(QStringLiteral(ZV_TASKDAEMON_HOST)));
}

QStringList TestDaemonHosts::arguments(int port, const QString &logFile) const
{
    return {QStringLiteral("--nr"), QStringLiteral("-dr"), QStringLiteral("QPSQL"), QStringLiteral("-h"), server.host,
            QStringLiteral("-p"), QString::number(port), QStringLiteral("-d"), db.name(), QStringLiteral("-U"),
            server.user, QStringLiteral("-P"), server.password, QStringLiteral("--LL"), logLevel,
            QStringLiteral("--LFN"), logFile};
}

QString TestDaemonHosts::log(const QString &logFile) const
{
    QFile file(logFile);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TestDaemonHosts::runsReloadsAndEndsOnSigterm()
{
    const QString logFile = dir.filePath(QStringLiteral("daemon.log"));
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(QStringLiteral(ZV_TASKDAEMON_HOST), arguments(server.port, logFile));
    QVERIFY(host.waitForStarted());

    // The scheduler's first look at the settings within 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(count(logFile, QStringLiteral("checkSettingTasks:begin")) >= 1, 5000);
    QTRY_COMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_active_users")),
                 QStringList{QStringLiteral("1")});

    // A new setting, then a change of it: each reloads the settings.
    const int before = count(logFile, QStringLiteral("checkSettingTasks:begin"));
    QVERIFY(db.runSql(QStringLiteral(
        "INSERT INTO s_content.dict_task_settings (name, is_active, is_group, creation_method, execution_method, "
        "author, start_time, sched_month, sched_day, sched_weekday, sched_hour, sched_minute, max_tasks) VALUES "
        "('Раз в час', true, false, 1, 1, 1, now() - interval '1 day', '*', '*', '*', '*', '0', 2)")));
    QTRY_VERIFY_WITH_TIMEOUT(count(logFile, QStringLiteral("checkSettingTasks:begin")) > before, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(count(logFile, QStringLiteral("tasksetting.size= 1")) >= 1, 2000);
    const int afterInsert = count(logFile, QStringLiteral("checkSettingTasks:begin"));
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_task_settings SET is_active = false")));
    QTRY_VERIFY_WITH_TIMEOUT(count(logFile, QStringLiteral("checkSettingTasks:begin")) > afterInsert, 2000);

    // SIGTERM: an orderly end, code 0, and the session's row is gone.
    ::kill(pid_t(host.processId()), SIGTERM);
    QVERIFY(host.waitForFinished(15000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_active_users")), QStringList{QStringLiteral("0")});
    QVERIFY(log(logFile).contains(QStringLiteral("TaskDaemon::Destroy")));
}

void TestDaemonHosts::databaseDown()
{
    // A port nobody listens on.
    int port = 0;
    port = zvtest::freePort();
    const QString logFile = dir.filePath(QStringLiteral("down.log"));
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(QStringLiteral(ZV_TASKDAEMON_HOST), arguments(port, logFile));
    QVERIFY(host.waitForFinished(30000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 1);
    const QString text = log(logFile);
    QVERIFY2(text.contains(QStringLiteral("DBTaskDaemonBaseController::Can't login to database, exiting...")),
             qPrintable(text.right(2000)));
    QVERIFY(!text.contains(QStringLiteral("checkSettingTasks:begin")));
    // The password never reaches the log.
    QVERIFY(!text.contains(server.password));
}

void TestDaemonHosts::mailDaemonHost()
{
    if (QStringLiteral(ZV_MAILDAEMON_HOST).isEmpty())
        QSKIP("the mail daemon's host is not built");
    // Its server on a free port of this machine.
    int mailPort = 0;
    mailPort = zvtest::freePort();
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content_meta.t_option SET default_value = '%1' WHERE alias = "
                                     "'ПортСервераПочтовогоДемона'")
                          .arg(mailPort)));
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_active_users")));
    const QString logFile = dir.filePath(QStringLiteral("mail.log"));
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(QStringLiteral(ZV_MAILDAEMON_HOST), arguments(server.port, logFile));
    QVERIFY(host.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(log(logFile).contains(QStringLiteral("MailDaemon::Init")), 5000);
    QTRY_COMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_active_users")),
                 QStringList{QStringLiteral("1")});
    ::kill(pid_t(host.processId()), SIGTERM);
    QVERIFY(host.waitForFinished(15000));
    QCOMPARE(host.exitCode(), 0);
    QVERIFY(log(logFile).contains(QStringLiteral("MailDaemon::Destroy")));
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_active_users")), QStringList{QStringLiteral("0")});

    host.start(QStringLiteral(ZV_MAILDAEMON_HOST), arguments(mailPort, dir.filePath(QStringLiteral("maildown.log"))));
    QVERIFY(host.waitForFinished(30000));
    QCOMPARE(host.exitCode(), 1);
    QVERIFY(log(dir.filePath(QStringLiteral("maildown.log")))
                .contains(QStringLiteral("DBMailDaemonBaseController::Can't login to database, exiting...")));
}

void TestDaemonHosts::runEndsTheDatabaseThreads_data()
{
    QTest::addColumn<bool>("realDatabase");
    QTest::addColumn<bool>("startSucceeds");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("opened");
    QTest::newRow("ended by SIGTERM") << true << true << 0 << true;
    // A start refused after the login (a user not allowed, a port taken):
    // the connection is still open when run returns.
    QTest::newRow("start refused, connection open") << true << false << 1 << true;
    QTest::newRow("login refused") << false << false << 1 << false;
}

void TestDaemonHosts::runEndsTheDatabaseThreads()
{
    QFETCH(bool, realDatabase);
    QFETCH(bool, startSucceeds);
    QFETCH(int, code);
    QFETCH(bool, opened);
    zvtest::initCoreGlobals(0);
    ConnectionController controller(realDatabase ? db.name() : db.name() + QStringLiteral("_missing"), startSucceeds);
    const mode_t mask = ::umask(0);
    const int result = zvhost::run(*QCoreApplication::instance(), controller);
    ::umask(mask);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    QCOMPARE(result, code);
    QVERIFY2(controller.opened == opened, qPrintable(controller.error));
    QCOMPARE(controller.destroyed, startSucceeds);
    QVERIFY(controller.thread);
    // Ended, not about to end: what is left of it would run on into the
    // application object's destruction.
    QVERIFY(controller.thread->isFinished());
    QVERIFY(!dbThreadPool->connectionFor(hostConnection));
}

QTEST_GUILESS_MAIN(TestDaemonHosts)
#include "tst_db_daemonhosts.moc"
