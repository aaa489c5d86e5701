// The login check, against bare work of the same kind in the same run.
//
// Local: `UsersHelper::checkUser` of the demo's administrator ("app" mode:
// the failed-login count of the machine, the user's row by login, the salted
// hash compared, the log row of the login) against a bare prepared SELECT of
// the same row by login on a connection of its own and the hash compared.
//
// Login server: a login through `LoginClient` to a `LoginServer` on the
// loopback (the command out, the server's check, the answer back) against a
// bare loopback round trip of one line to a plain server thread that runs the
// same prepared SELECT and hash and answers one line.
//
// Exits 1 when a login is refused. Needs the test server (ZV_TEST_DB_* as
// scripts/pg-throwaway.sh exports them); ZV_BENCH_ROUNDS.
#include "benchstart.h"
#include "benchtiming.h"

#include "appcontroltestenv.h"

#include "baseappcontroller.h"
#include "freeport.h"
#include "loginclient.h"
#include "loginserver.h"
#include "objecthelper.h"
#include "projectsettings.h"
#include "testdatabase.h"
#include "usershelper.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QSemaphore>
#include <QThread>

namespace {

const QString demoPassword = QStringLiteral("демо-Pass 7");

// The bare check: the row by login through a prepared statement, the
// stored digest compared as the login check compares it.
bool bareCheck(QSqlQuery &query, const QString &login, const QString &password)
{
    query.bindValue(0, login);
    if (!query.exec() || !query.next())
        return false;
    const bool same =
        UsersHelper::passwordMatches(query.value(2).toString(), password, query.value(1).toString());
    query.finish();
    return same;
}

// A plain server thread: one line in, the bare check, one line out.
class BareServer : public QThread
{
public:
    explicit BareServer(const QString &database) : database(database) {}
    quint16 port = 0;

protected:
    void run() override
    {
        QTextStream out(stdout);
        benchstart::openBare(database, out, "bench_login_check", QStringLiteral("bareServer"));
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("bareServer"), false));
        query.prepare(QStringLiteral("SELECT id, password_hash, salt FROM s_content.dict_users WHERE login = ?"));
        QTcpServer listener;
        listener.listen(QHostAddress::LocalHost);
        port = listener.serverPort();
        ready.release();
        if (!listener.waitForNewConnection(30000))
            return;
        QTcpSocket *socket = listener.nextPendingConnection();
        while (socket->state() == QAbstractSocket::ConnectedState) {
            if (!socket->canReadLine() && !socket->waitForReadyRead(30000))
                break;
            while (socket->canReadLine()) {
                const QList<QByteArray> parts = socket->readLine().trimmed().split('\t');
                const bool ok = parts.size() == 2
                    && bareCheck(query, QString::fromUtf8(parts.at(0)), QString::fromUtf8(parts.at(1)));
                socket->write(ok ? "ok\n" : "refused\n");
                socket->flush();
            }
        }
    }

public:
    QSemaphore ready;

private:
    QString database;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    if (!benchstart::testServerNamed(out, "bench_login_check"))
        return 0;
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    qputenv("ZV_DEMO_USERS_PASSWORD", demoPassword.toUtf8());
    zvtest::TestDatabase db(QStringLiteral("benchlogincheck"));
    QString error;
    if (!zvtest::createPlatformDatabase(db, true, &error)) {
        out << "bench_login_check: " << error << '\n';
        return 1;
    }
    auto *controller = new BaseAppController(QStringLiteral("1.2.0"), QStringLiteral("1"), QStringLiteral("ZVBench"),
                                             QStringLiteral("zvlogincheckbench"), QStringLiteral("s_content_meta"));
    appcontroltest::setConnectionSettings(db, server);
    dbUtils->init(true);
    objectHelper->init();
    if (!controller->init() || !controller->openDB()) {
        out << "bench_login_check: the controller did not open the database\n";
        return 1;
    }
    appcontroltest::startHelpers();

    if (!benchstart::openBare(db.name(), out, "bench_login_check"))
        return 1;
    QSqlQuery prepared(QSqlDatabase::database(QStringLiteral("bare"), false));
    if (!prepared.prepare(QStringLiteral("SELECT id, password_hash, salt FROM s_content.dict_users WHERE login = ?"))) {
        out << "bench_login_check: no bare connection\n";
        return 1;
    }

    UserInfo user;
    user.appName = QStringLiteral("admin");
    user.password = demoPassword;
    bool localOk = true;
    bool bareOk = true;
    benchtiming::Interleaved local;
    const int check = local.add([&] {
        localOk = localOk && usersHelper->checkUser(user, QStringLiteral("app"), QString(), QString(), true).id == 1;
    });
    const int select = local.add([&] { bareOk = bareOk && bareCheck(prepared, user.appName, user.password); });
    local.run(benchtiming::defaultRounds() * 10);

    // The login server on a free port of the loopback, the client through it.
    const quint16 port = zvtest::freePort();
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), port);
    LoginServer loginServer;
    loginServer.setClientAccount(QStringLiteral("zv_bench_client"), QStringLiteral("bench-secret"));
    LoginClient client;
    client.setTimeoutSeconds(10);
    if (!loginServer.init() || !client.init(QStringLiteral("127.0.0.1")) || !client.waitConnection()) {
        out << "bench_login_check: no login server\n";
        return 1;
    }
    BareServer plain(db.name());
    plain.start();
    plain.ready.acquire();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, plain.port);
    if (!socket.waitForConnected(10000)) {
        out << "bench_login_check: no bare server\n";
        return 1;
    }
    bool remoteOk = true;
    bool roundOk = true;
    benchtiming::Interleaved remote;
    const int login = remote.add([&] { remoteOk = remoteOk && client.checkUser(user, QStringLiteral("app")).id == 1; });
    const int round = remote.add([&] {
        socket.write((user.appName + QLatin1Char('\t') + user.password + QLatin1Char('\n')).toUtf8());
        socket.flush();
        while (!socket.canReadLine() && socket.waitForReadyRead(10000)) {
        }
        roundOk = roundOk && socket.readLine().trimmed() == "ok";
    });
    remote.run(benchtiming::defaultRounds() * 10);
    socket.disconnectFromHost();
    plain.wait(10000);

    out << "bench_login_check: " << benchtiming::defaultRounds() * 10 << " rounds, the platform database\n";
    out << "  local checkUser (failed-login count, user row, hash, log row): " << local.best(check) << " us\n";
    out << "  bare prepared SELECT of the user row and the hash: " << local.best(select) << " us\n";
    out << "  ratio " << benchtiming::ratio(local.best(check), local.best(select)) << " (median of the rounds' ratios "
        << QString::number(local.roundRatio(check, select), 'f', 2) << ")\n";
    out << "  login through the login server on the loopback: " << remote.best(login) << " us\n";
    out << "  bare loopback line round trip with the same SELECT and hash: " << remote.best(round) << " us\n";
    out << "  ratio " << benchtiming::ratio(remote.best(login), remote.best(round)) << " (median of the rounds' ratios "
        << QString::number(remote.roundRatio(login, round), 'f', 2) << ")\n";
    out << "  logins accepted: local " << (localOk ? "yes" : "NO") << ", bare " << (bareOk ? "yes" : "NO")
        << ", server " << (remoteOk ? "yes" : "NO") << ", bare round trip " << (roundOk ? "yes" : "NO") << '\n';
    controller->destroy();
    controller->destroyFinished();
    return localOk && bareOk && remoteOk && roundOk ? 0 : 1;
}
