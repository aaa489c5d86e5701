// The host programs (task daemon, mail daemon, login server) against a
// database server of their own that is stopped, as an administrator stops
// it, and started again a while later: each host waits for its database
// and goes on with the same session row when it is back; the session ends
// only when its row is really gone.

#include "freeport.h"
#include "testdatabase.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// Error, application and ordinary messages.
const QString logLevel = QString::number(0x00070000);
const QString notReadLine = QStringLiteral("BaseAppController::Active user's row not read");

// The throwaway-server script of the project: start, halt, resume, stop.
QString serverScript()
{
    return zvtest::sourceDir() + QStringLiteral("/scripts/pg-throwaway.sh");
}

bool runScript(const QStringList &arguments, QString *output)
{
    QProcess script;
    script.start(QStringLiteral("bash"), QStringList{serverScript()} + arguments);
    if (!script.waitForFinished(120000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        if (output)
            *output = QString::fromUtf8(script.readAllStandardError());
        return false;
    }
    if (output)
        *output = QString::fromUtf8(script.readAllStandardOutput());
    return true;
}

} // namespace

class TestHostsOutage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void aHostWaitsOutADatabaseThatIsDown_data();
    void aHostWaitsOutADatabaseThatIsDown();
    void aHostWhoseRowIsRemovedEnds_data();
    void aHostWhoseRowIsRemovedEnds();

private:
    QStringList arguments(const QString &logFile) const
    {
        const zvtest::DbServer server = db->server();
        return {QStringLiteral("--nr"), QStringLiteral("-dr"), QStringLiteral("QPSQL"), QStringLiteral("-h"),
                server.host, QStringLiteral("-p"), QString::number(server.port), QStringLiteral("-d"), db->name(),
                QStringLiteral("-U"), server.user, QStringLiteral("-P"), server.password, QStringLiteral("--LL"),
                logLevel, QStringLiteral("--LFN"), logFile};
    }
    QString log(const QString &logFile) const
    {
        QFile file(logFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The host of the row, started against the database; false when it
    // did not come up with its session row.
    bool startHost(QProcess &host, const QString &program, const QString &logFile);
    QString sessionRows() const
    {
        return db->query(QStringLiteral("SELECT count(*) FROM s_content.dict_active_users")).join(QString());
    }
    QString lastUpdate() const
    {
        return db->query(QStringLiteral("SELECT max(last_update) FROM s_content.dict_active_users")).join(QString());
    }

    QString clusterDir;
    std::unique_ptr<zvtest::TestDatabase> db;
    QTemporaryDir dir;
};

void TestHostsOutage::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    QVERIFY(dir.isValid());
    // A server of this test's own: the one the suite shares stays up.
    QString output;
    QVERIFY2(runScript({QStringLiteral("start")}, &output), qPrintable(output));
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^export (\\w+)='(.*)'$")).match(line);
        if (!match.hasMatch())
            continue;
        qputenv(match.captured(1).toUtf8().constData(), match.captured(2).toUtf8());
        if (match.captured(1) == QLatin1String("ZV_TEST_DB_DIR"))
            clusterDir = match.captured(2);
    }
    QVERIFY(!clusterDir.isEmpty());
    db = std::make_unique<zvtest::TestDatabase>(QStringLiteral("zvoutage"));
    QString error;
    QVERIFY2(zvtest::createPlatformDatabase(*db, true, &error), qPrintable(error));
    // The check of the session's row every half second, so that it meets
    // the outage at once.
    QVERIFY2(db->runSql(QStringLiteral("UPDATE s_content_meta.t_option SET default_value = '500' "
                                       "WHERE alias = 'ТаймаутОбновленияАктивныеПользователи'"),
                        &error),
             qPrintable(error));
    QVERIFY2(db->runSql(QStringLiteral("UPDATE s_content_meta.t_option SET default_value = '%1' "
                                       "WHERE alias = 'ПортСервераПочтовогоДемона'; "
                                       "UPDATE s_content_meta.t_option SET default_value = '%2' "
                                       "WHERE alias = 'ПортСервераАвторизации'")
                            .arg(zvtest::freePort())
                            .arg(zvtest::freePort()),
                        &error),
             qPrintable(error));
}

void TestHostsOutage::cleanupTestCase()
{
    if (!clusterDir.isEmpty()) {
        runScript({QStringLiteral("resume"), clusterDir}, nullptr);
        db.reset();
        runScript({QStringLiteral("stop"), clusterDir}, nullptr);
    }
}

void TestHostsOutage::init()
{
    QVERIFY(db->runSql(QStringLiteral("DELETE FROM s_content.dict_active_users")));
}

bool TestHostsOutage::startHost(QProcess &host, const QString &program, const QString &logFile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));
    host.setProcessEnvironment(env);
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(program, arguments(logFile));
    if (!host.waitForStarted())
        return false;
    // Its session's row, renewed by the check at least once.
    const QString none = QStringLiteral("");
    return QTest::qWaitFor([&] { return sessionRows() == QLatin1String("1") && lastUpdate() != none; }, 60000)
           && host.state() == QProcess::Running;
}

namespace {
void addHostRows()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("task daemon") << QStringLiteral(ZV_TASKDAEMON_HOST);
    if (!QStringLiteral(ZV_MAILDAEMON_HOST).isEmpty())
        QTest::newRow("mail daemon") << QStringLiteral(ZV_MAILDAEMON_HOST);
    QTest::newRow("login server") << QStringLiteral(ZV_LOGINSERVER_HOST);
}
} // namespace

void TestHostsOutage::aHostWaitsOutADatabaseThatIsDown_data()
{
    addHostRows();
}

// The server goes down for longer than several rounds of the check: the
// host neither ends nor takes the failed reads for a removal; once the
// server is back it renews the same row, and SIGTERM still ends it in
// order (code 0, its row gone).
void TestHostsOutage::aHostWaitsOutADatabaseThatIsDown()
{
    QFETCH(QString, program);
    const QString logFile = dir.filePath(QStringLiteral("%1.log").arg(QTest::currentDataTag()));
    QProcess host;
    QVERIFY2(startHost(host, program, logFile), qPrintable(log(logFile).right(3000)));
    const QString rowBefore = db->query(QStringLiteral("SELECT id FROM s_content.dict_active_users")).join(QString());

    QString output;
    QVERIFY2(runScript({QStringLiteral("halt"), clusterDir}, &output), qPrintable(output));
    // Rounds of the check that could not read the row, or the host gone.
    const bool waited = QTest::qWaitFor(
        [&] { return host.state() != QProcess::Running || log(logFile).count(notReadLine) >= 3; }, 120000);
    Q_UNUSED(waited) // told by the host's state below
    const bool ranThrough = host.state() == QProcess::Running;
    QVERIFY2(runScript({QStringLiteral("resume"), clusterDir}, &output), qPrintable(output));
    QVERIFY2(ranThrough, qPrintable(QStringLiteral("ended with %1 while the database was down: %2")
                                        .arg(host.exitCode())
                                        .arg(log(logFile).right(3000))));
    QVERIFY(!log(logFile).contains(QStringLiteral("BaseAppController::Disconnect user")));

    // Back: the same row, renewed again.
    const QString resumed = db->query(QStringLiteral("SELECT localtimestamp")).join(QString());
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return db->query(QStringLiteral("SELECT count(*) FROM s_content.dict_active_users "
                                                     "WHERE last_update > timestamp '%1'")
                                          .arg(resumed))
                            == QStringList{QStringLiteral("1")};
                 },
                 120000),
             qPrintable(log(logFile).right(3000)));
    QCOMPARE(db->query(QStringLiteral("SELECT id FROM s_content.dict_active_users")).join(QString()), rowBefore);
    QCOMPARE(host.state(), QProcess::Running);

    ::kill(pid_t(host.processId()), SIGTERM);
    QVERIFY(host.waitForFinished(60000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
    QCOMPARE(sessionRows(), QStringLiteral("0"));
}

void TestHostsOutage::aHostWhoseRowIsRemovedEnds_data()
{
    addHostRows();
}

// An administrator's removal of the session's row, read as such, still
// ends the host, with code 0 (its unit leaves it stopped).
void TestHostsOutage::aHostWhoseRowIsRemovedEnds()
{
    QFETCH(QString, program);
    const QString logFile = dir.filePath(QStringLiteral("%1-removed.log").arg(QTest::currentDataTag()));
    QProcess host;
    QVERIFY2(startHost(host, program, logFile), qPrintable(log(logFile).right(3000)));
    QVERIFY(db->runSql(QStringLiteral("DELETE FROM s_content.dict_active_users")));
    QVERIFY(host.waitForFinished(60000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
    const QString text = log(logFile);
    QVERIFY(text.contains(QStringLiteral("BaseAppController::Disconnect user")));
    QVERIFY(!text.contains(notReadLine));
}

QTEST_GUILESS_MAIN(TestHostsOutage)
#include "tst_db_hostsoutage.moc"
