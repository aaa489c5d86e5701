// The login server's host program (zvloginserver-host) on a demo database
// against peers that send one CheckUser of a huge login each, before any
// login: the host's peak resident growth while three such peers send
// (default 200 MB each, streamed from here in pieces of 1 MiB, so that this
// process holds no line) and its resident size once they are gone, against
// the bare baseline of the same host serving logins of the usual size in the
// same run (twenty logins through LoginClient). Prints the growths, their
// ratio, the ratio of the host's peak growth to one line's bytes, and
// whether a login is still served afterwards (exits 1 when it is not).
// Argument: the megabytes of each huge login (default 200). Needs the test
// server (ZV_TEST_DB_*).
#include "freeport.h"
#include "loginclient.h"
#include "command.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>

#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <arpa/inet.h>
#include <unistd.h>

namespace {

const QString demoPassword = QStringLiteral("демо-Pass 7");

qint64 statusKb(qint64 pid, const char *key)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix(key);
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

bool listening(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    return probe.waitForConnected(1000);
}

bool login(quint16 port)
{
    LoginClient client;
    if (!client.init(QStringLiteral("127.0.0.1:%1").arg(port)) || !client.waitConnection())
        return false;
    UserInfo typed;
    typed.appName = QStringLiteral("admin");
    typed.password = demoPassword;
    const bool ok = client.checkUser(typed, QStringLiteral("app")).id == 1;
    client.destroy();
    return ok;
}

// One hostile peer: registers, then streams a CheckUser whose AppName holds
// `bytes` bytes, until the host drops it or all is sent.
void hugeCheckUser(quint16 port, const QByteArray &name, qint64 bytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return;
    }
    auto send = [fd](const QByteArray &data) {
        qint64 done = 0;
        while (done < data.size()) {
            const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    };
    send(Command(QString::fromLatin1(name), QStringLiteral("-"), QStringLiteral("x"), QStringLiteral("REG"),
                 QStringLiteral("REG"))
             .MakeXml(true)
             .toUtf8());
    QByteArray head = "<cmd sender=\"" + name + "\" receiver=\"LoginServer\" index=\"0\"><body type=\"MSG\" "
                      "cmd=\"CheckUser\"><param name=\"AppName\" val=\"";
    bool open = send(head);
    const QByteArray piece(1024 * 1024, 'a');
    for (qint64 sent = 0; open && sent < bytes; sent += piece.size())
        open = send(piece);
    if (open)
        send("\"/><param name=\"Password\" val=\"x\"/></body></cmd>\n");
    // Held open a moment, as a peer would, then gone.
    QThread::msleep(500);
    ::close(fd);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 200;
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    if (!server.isValid()) {
        out << "bench_loginline: no test server (ZV_TEST_DB_HOST); nothing measured\n";
        return 0;
    }
    zvnet::registerCommandTypes();
    qputenv("ZV_DEMO_USERS_PASSWORD", demoPassword.toUtf8());
    zvtest::TestDatabase db(QStringLiteral("benchloginline"));
    QString error;
    if (!zvtest::createPlatformDatabase(db, true, &error)) {
        out << "bench_loginline: " << error << '\n';
        return 1;
    }
    const quint16 port = zvtest::freePort();
    if (!db.runSql(QStringLiteral("UPDATE s_content_meta.t_option SET default_value = '%1' "
                                  "WHERE alias = 'ПортСервераАвторизации'")
                       .arg(port),
                   &error)) {
        out << "bench_loginline: " << error << '\n';
        return 1;
    }
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QStringLiteral(ZV_LOGINSERVER_HOST),
               {QStringLiteral("--nr"), QStringLiteral("-dr"), QStringLiteral("QPSQL"), QStringLiteral("-h"),
                server.host, QStringLiteral("-p"), QString::number(server.port), QStringLiteral("-d"), db.name(),
                QStringLiteral("-U"), server.user, QStringLiteral("-P"), server.password, QStringLiteral("--LL"),
                QStringLiteral("0")});
    host.waitForStarted();
    QElapsedTimer wait;
    wait.start();
    while (!listening(port) && host.state() == QProcess::Running && wait.elapsed() < 90000)
        QThread::msleep(200);
    if (host.state() != QProcess::Running) {
        out << "bench_loginline: the host did not start\n";
        return 1;
    }
    const qint64 pid = host.processId();
    login(port);
    const qint64 start = statusKb(pid, "VmRSS:");

    // The baseline: logins of the usual size.
    bool served = true;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 20; ++i)
        served = login(port) && served;
    const qint64 bareMs = timer.elapsed();
    const qint64 bareKb = qMax<qint64>(statusKb(pid, "VmHWM:") - start, 1);

    // Three peers at once, each with one huge login.
    timer.restart();
    QVector<QThread *> peers;
    for (int i = 0; i < 3; ++i) {
        const QByteArray name = "Huge" + QByteArray::number(i);
        peers.append(QThread::create([port, name, megabytes] { hugeCheckUser(port, name, megabytes * 1024 * 1024); }));
        peers.last()->start();
    }
    for (QThread *peer : peers) {
        peer->wait();
        delete peer;
    }
    const qint64 hostileMs = timer.elapsed();
    // The host may still be reading what the peers sent.
    QThread::msleep(3000);
    const qint64 peakKb = qMax<qint64>(statusKb(pid, "VmHWM:") - start, 1);
    const qint64 afterKb = statusKb(pid, "VmRSS:") - start;
    served = login(port) && served;

    out << "logins of the usual size: host peak +" << bareKb << " KB, 20 in " << bareMs << " ms\n";
    out << "three peers with a CheckUser of " << megabytes << " MB each: host peak +" << peakKb << " KB ("
        << QString::number(double(peakKb) / bareKb, 'f', 2) << " times the baseline's growth, "
        << QString::number(double(peakKb) * 1024 / (megabytes * 1024 * 1024), 'f', 3)
        << " times one line), +" << afterKb << " KB after they went, sent in " << hostileMs << " ms\n";
    out << "a login afterwards: " << (served ? "served" : "refused") << "\n";
    ::kill(pid_t(pid), SIGTERM);
    host.waitForFinished(30000);
    return served ? 0 : 1;
}
