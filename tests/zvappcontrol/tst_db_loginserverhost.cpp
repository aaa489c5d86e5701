// The login server's host program on a demo database: started with TLS
// files that cannot serve it, it ends with 1, names the file and the reason
// on standard error and never listens; started on a port another program
// holds, it ends with 1 naming the port; started with a usable certificate
// and key, it answers a login client over TLS (the logins, an accepted
// password) and ends with 0 on SIGTERM.
#include "freeport.h"
#include "loginclient.h"
#include "../zvnet/nettestutil.h"
#include "command.h"
#include "testdatabase.h"

#include <QProcess>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Holds Cyrillic letters and a space, so an accepted login also shows that such a password
// survives the environment (set as UTF-8) and the login exchange.
const QString demoPassword = QStringLiteral("демо-Pass 7");

// A plain TCP connect with no TLS handshake: true as soon as something accepts on the loopback
// port within a second. It serves a host with or without TLS, and the probe's connection closes on
// return.
bool listening(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    return probe.waitForConnected(1000);
}

} // namespace

// Qt Test runs initTestCase() first, then the other slots in the order declared. Each test starts
// its own host process on the one shared port, so a host must have ended before the next test
// starts another.
class TestLoginServerHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unusableTlsFilesStopTheStart_data();
    void unusableTlsFilesStopTheStart();
    void aTakenPortStopsTheStart();
    void answersOverTls();
    void longLineDropsThePeer();

private:
    // The -p here is the database server's port, not the login port. Anything in more comes last;
    // tests that pass an empty list start the host without certificate and key options.
    QStringList arguments(const QStringList &more) const
    {
        return QStringList{QStringLiteral("--nr"), QStringLiteral("-dr"), QStringLiteral("QPSQL"),
                           QStringLiteral("-h"), server.host, QStringLiteral("-p"), QString::number(server.port),
                           QStringLiteral("-d"), db.name(), QStringLiteral("-U"), server.user,
                           QStringLiteral("-P"), server.password, QStringLiteral("--LL"), QStringLiteral("0")}
            + more;
    }

    zvtest::TestDatabase db{QStringLiteral("zvloginhost")};
    zvtest::DbServer server;
    QTemporaryDir dir;
    QString certificateFile;
    QString keyFile;
    // Stays 0 until initTestCase() picks a free port, which is then both written to the database
    // and probed by the tests.
    quint16 port = 0;
};

void TestLoginServerHost::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvnet::registerCommandTypes();
    server = zvtest::DbServer::fromEnvironment();
    // The logins below type this same constant, so it has to be in the environment before the demo
    // database is created.
    qputenv("ZV_DEMO_USERS_PASSWORD", demoPassword.toUtf8());
    QString error;
    QVERIFY2(zvtest::createPlatformDatabase(db, true, &error), qPrintable(error));
    QVERIFY(QFile::exists(QStringLiteral(ZV_LOGINSERVER_HOST)));
    port = zvtest::freePort();
    // No command line option carries the login port: the host learns it from this option's default
    // value in the database.
    QVERIFY2(db.runSql(QStringLiteral("UPDATE s_content_meta.t_option SET default_value = '%1' "
                                      "WHERE alias = 'ПортСервераАвторизации'")
                           .arg(port),
                       &error),
             qPrintable(error));
    QVERIFY2(zvnettest::makeCertificate(dir.path(), &certificateFile, &keyFile), "openssl failed");
}

// Each row has exactly one unusable file, so the expected text can only come from that file. The
// first row expects the missing file's name, the other two a complaint about the content of a file
// that exists.
void TestLoginServerHost::unusableTlsFilesStopTheStart_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing certificate") << "absent.crt" << "server.key" << "absent.crt";
    QTest::newRow("key as certificate") << "server.key" << "server.key" << "нет сертификата";
    QTest::newRow("certificate as key") << "server.crt" << "server.crt" << "нет закрытого ключа";
}

void TestLoginServerHost::unusableTlsFilesStopTheStart()
{
    QFETCH(QString, certificate);
    QFETCH(QString, key);
    QFETCH(QString, reason);
    QProcess host;
    host.start(QStringLiteral(ZV_LOGINSERVER_HOST),
               arguments({QStringLiteral("--login-cert"), dir.filePath(certificate), QStringLiteral("--login-key"),
                          dir.filePath(key)}));
    QVERIFY(host.waitForStarted());
    QVERIFY(host.waitForFinished(90000));
    // Readable here because the process keeps its default separate channels; the tests that
    // forward standard error could not read it back.
    const QString err = QString::fromUtf8(host.readAllStandardError());
    QCOMPARE(host.exitCode(), 1);
    QVERIFY2(err.contains(QStringLiteral("Сервер авторизации не запущен")) && err.contains(reason),
             qPrintable(err));
    QVERIFY(!listening(port));
}

// The port is held by another listener: the host does not run on without
// listening, it ends with 1 and says which port it could not open.
void TestLoginServerHost::aTakenPortStopsTheStart()
{
    // Declared before the host, so it is destroyed after it and holds the port for the host's
    // whole run.
    QTcpServer other;
    QVERIFY2(other.listen(QHostAddress(QStringLiteral("127.0.0.1")), port), qPrintable(other.errorString()));
    QProcess host;
    host.start(QStringLiteral(ZV_LOGINSERVER_HOST), arguments({}));
    QVERIFY(host.waitForStarted());
    // The result is kept instead of asserted at once: a failed QVERIFY returns immediately, and a
    // host still running has to be killed and its output collected first.
    const bool ended = host.waitForFinished(90000);
    if (!ended) {
        host.kill();
        host.waitForFinished();
    }
    const QString err = QString::fromUtf8(host.readAllStandardError());
    QVERIFY2(ended, "the host runs on a port it does not hold");
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 1);
    QVERIFY2(err.contains(QStringLiteral("Сервер авторизации не запущен")) && err.contains(QString::number(port)),
             qPrintable(err));
}

void TestLoginServerHost::answersOverTls()
{
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QStringLiteral(ZV_LOGINSERVER_HOST),
               arguments({QStringLiteral("--login-cert"), certificateFile, QStringLiteral("--login-key"), keyFile}));
    QVERIFY(host.waitForStarted());
    // The second condition stops the wait as soon as the host dies, instead of after 90 seconds.
    // The wait therefore succeeds in both cases, and the next check tells them apart.
    QTRY_VERIFY_WITH_TIMEOUT(listening(port) || host.state() != QProcess::Running, 90000);
    QVERIFY(host.state() == QProcess::Running);

    LoginClient client;
    client.setTls(true, QSslCertificate::fromPath(certificateFile));
    QVERIFY(client.init(QStringLiteral("127.0.0.1:%1").arg(port)));
    QVERIFY2(client.waitConnection(), qPrintable(client.getLastErrorMap().value(QStringLiteral("text")).toString()));
    // The demo hides its list: the answer says so and carries no login.
    QVERIFY(client.getUsers().isEmpty());
    // An empty list alone would not tell a hidden list from one without users, so the flag is
    // checked as well.
    QVERIFY(client.isHideUserList());
    UserInfo typed;
    typed.appName = QStringLiteral("admin");
    typed.password = demoPassword;
    QCOMPARE(client.checkUser(typed, QStringLiteral("app")).id, quint64(1));
    typed.password = QStringLiteral("wrong");
    // Id 0 means refused. The wrong password goes over the connection that has just had the right
    // one accepted, so an earlier success must not carry over.
    QCOMPARE(client.checkUser(typed, QStringLiteral("app")).id, quint64(0));
    client.destroy();

    ::kill(pid_t(host.processId()), SIGTERM);
    QVERIFY(host.waitForFinished(30000));
    // A process killed by an unhandled SIGTERM is reported as CrashExit; NormalExit with code 0
    // shows that the host caught the signal and shut itself down.
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
}

void TestLoginServerHost::longLineDropsThePeer()
{
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QStringLiteral(ZV_LOGINSERVER_HOST), arguments({}));
    QVERIFY(host.waitForStarted());
    // Runs on every return, a failed check included, so the port is released. The guard is
    // declared after the host and so fires while the process object still exists.
    const auto stop = qScopeGuard([&host] {
        ::kill(pid_t(host.processId()), SIGTERM);
        host.waitForFinished(30000);
    });
    QTRY_VERIFY_WITH_TIMEOUT(listening(port) || host.state() != QProcess::Running, 90000);
    QVERIFY(host.state() == QProcess::Running);

    // A peer registers and, before any login, sends one CheckUser whose
    // login is a megabyte: no command of this server needs such a line, so
    // the peer is dropped unanswered.
    QTcpSocket peer;
    peer.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    QVERIFY(peer.waitForConnected(5000));
    peer.write(Command(QStringLiteral("Peer"), QStringLiteral("-"), QStringLiteral("x"), QStringLiteral("REG"),
                       QStringLiteral("REG"))
                   .MakeXml(true)
                   .toUtf8());
    Command check(QStringLiteral("Peer"), QStringLiteral("LoginServer"), QStringLiteral("0"), QStringLiteral("MSG"),
                  QStringLiteral("CheckUser"));
    // 1024 * 1024 = 1048576 letters, one byte each in UTF-8, so the command exceeds a megabyte
    // once its XML is added.
    check.AddArgument(QStringLiteral("AppName"), QString(1024 * 1024, QLatin1Char('a')));
    check.AddArgument(QStringLiteral("Password"), QStringLiteral("x"));
    peer.write(check.MakeXml(true).toUtf8());
    QByteArray received;
    QElapsedTimer timer;
    timer.start();
    // Three ways out: the host disconnects, an answer arrives, or 20 seconds pass. The waits
    // inside also push out the buffered megabyte, since write() only queues it.
    while (peer.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 20000) {
        peer.waitForReadyRead(100);
        // Accumulated because the searched name may be split between two reads.
        received += peer.readAll();
        if (received.contains("CheckUserResult"))
            break;
    }
    // Bytes that arrived together with the disconnect are still buffered after the loop ends.
    received += peer.readAll();
    QVERIFY2(!received.contains("CheckUserResult"), received.left(300).constData());
    // Separates a drop from mere silence: a host that ignored the line would leave the peer
    // connected after the timeout, and the check above would still pass.
    QCOMPARE(peer.state(), QAbstractSocket::UnconnectedState);

    // A login of a usual size is served as before.
    LoginClient client;
    // A new client on the same host process: dropping one peer must not stop the service for
    // others.
    QVERIFY(client.init(QStringLiteral("127.0.0.1:%1").arg(port)));
    QVERIFY(client.waitConnection());
    UserInfo typed;
    typed.appName = QStringLiteral("admin");
    typed.password = demoPassword;
    QCOMPARE(client.checkUser(typed, QStringLiteral("app")).id, quint64(1));
    client.destroy();
}

QTEST_GUILESS_MAIN(TestLoginServerHost)
#include "tst_db_loginserverhost.moc"
