// The login server against raw peers on the loopback: each peer is a plain
// TCP socket bound to an address of its own in 127.0.0.0/8 that writes the
// command lines itself, so it can name any sender it likes. Failed logins
// count against the connection they came on and its answers reach that
// connection only; the block's end is the real one; without TLS the server
// is reachable on 127.0.0.1 only.
#include "freeport.h"
#include "appcontroltestenv.h"
#include "baseappcontroller.h"
#include "command.h"
#include "dbutils.h"
#include "log.h"
#include "loginclient.h"
#include "loginserver.h"
#include "logmask.h"
#include "../zvnet/nettestutil.h"
#include "netserver.h"
#include "objecthelper.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "testdatabase.h"
#include "usershelper.h"
#include "tablelock.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QString demoPassword = QStringLiteral("демо-Pass 7");
const int waitMs = 15000;

// A peer that writes its own command lines from a loopback address of its
// own, and keeps every command the server sends it.
class RawPeer
{
public:
    RawPeer(const QString &localAddress, const QString &name, quint16 port) : name(name)
    {
        socket.bind(QHostAddress(localAddress));
        socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
        connected = socket.waitForConnected(waitMs);
        if (connected)
            write(Command(name, QStringLiteral("-"), QStringLiteral("1"), QStringLiteral("REG"), QStringLiteral("REG")));
    }

    void write(const Command &cmd)
    {
        QByteArray line = cmd.MakeXml(false).toUtf8();
        line += '\n';
        socket.write(line);
        socket.flush();
    }

    // A login as sender (its own name unless another is given).
    void checkUser(const QString &login, const QString &password, const QString &sender = QString())
    {
        Command cmd(sender.isEmpty() ? name : sender, QStringLiteral("LoginServer"), QStringLiteral("0"),
                    QStringLiteral("MSG"), QStringLiteral("CheckUser"));
        cmd.AddArgument(QStringLiteral("AppName"), login);
        cmd.AddArgument(QStringLiteral("Password"), password);
        cmd.AddArgument(QStringLiteral("ModeAuthorization"), QStringLiteral("app"));
        write(cmd);
    }

    // Reads what arrived; the answers to logins in order.
    QList<Command> results()
    {
        socket.waitForReadyRead(20);
        while (socket.canReadLine()) {
            const QByteArray line = socket.readLine().trimmed();
            Command cmd;
            if (line.isEmpty() || !cmd.ParseXml(QString::fromUtf8(line)))
                continue;
            if (cmd.Cmd() == QLatin1String("CheckUserResult"))
                answers.append(cmd);
            else if (cmd.Cmd() == QLatin1String("Users"))
                userLists.append(cmd);
        }
        return answers;
    }

    bool waitForResults(int count)
    {
        QElapsedTimer timer;
        timer.start();
        while (results().size() < count && timer.elapsed() < waitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return answers.size() >= count;
    }

    static QVariantMap errorOf(const Command &answer)
    {
        return QJsonDocument::fromJson(answer.GetArgument(QStringLiteral("Error")).toString().toUtf8())
            .object()
            .toVariantMap();
    }

    QString name;
    QTcpSocket socket;
    bool connected = false;
    QList<Command> answers;
    QList<Command> userLists;
};

// Messages come from the connections' threads too.
QMutex capturedLock;
QStringList capturedLog;
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    QMutexLocker lock(&capturedLock);
    capturedLog.append(text);
}

QDateTime timeOf(const QVariantMap &error, const char *key)
{
    const QVariant value = error.value(QString::fromLatin1(key));
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!time.isValid())
        time = value.toDateTime();
    return time;
}

} // namespace

class TestLoginServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void failuresCountByTheConnection();
    void oneLoginsFailuresLeaveTheOthers();
    void theBlockEndsWhereItReallyEnds();
    void withoutTlsOnlyTheLoopback_data();
    void withoutTlsOnlyTheLoopback();
    void commandLogsMaskSecrets();
    void aLoginAtTheMostVerboseLevelLogsNoSecret();
    void aHiddenUserListIsNotSent();
    void aListWhoseOptionCannotBeReadIsNotSent();
    void connectionCapsFromTheSettings();
    void remoteFailuresLockOutOnlyTheirSource();
    void oneAddressSprayingEveryLoginIsBounded();
    void tlsFromTheProjectSettings_data();
    void tlsFromTheProjectSettings();
    void clientTlsFromTheProjectSettings();
    void aTakenPortIsNoStart_data();
    void aTakenPortIsNoStart();
    void anAnswerForAnotherLoginIsNotTaken();
    void portsThatAreNoPortsAreNotCut_data();
    void portsThatAreNoPortsAreNotCut();
    void aCloseWhileTheServerIsAskedWaitsForTheAsking();

private:
    zvtest::TestDatabase db{QStringLiteral("zvloginsrv")};
    BaseAppController *controller = nullptr;
    LoginServer *loginServer = nullptr;
    quint16 port = 0;
};

void TestLoginServer::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    logLevel = 0x000f0000;
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    qputenv("ZV_DEMO_USERS_PASSWORD", demoPassword.toUtf8());
    QString error;
    QVERIFY2(zvtest::createPlatformDatabase(db, true, &error), qPrintable(error));
    controller = new BaseAppController(QStringLiteral("1.2.0"), QStringLiteral("1"), QStringLiteral("ZVTest"),
                                       QStringLiteral("zvloginservertest"), QStringLiteral("s_content_meta"));
    appcontroltest::setConnectionSettings(db, server);
    dbUtils->init(true);
    objectHelper->init();
    QVERIFY(controller->init());
    QVERIFY(controller->openDB());
    appcontroltest::startHelpers();
    QVERIFY(usersHelper);

    port = zvtest::freePort();
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), port);
    loginServer = new LoginServer();
    loginServer->setClientAccount(QStringLiteral("zv_login_client"), QStringLiteral("client-secret"));
    QVERIFY(loginServer->init());
}

void TestLoginServer::cleanupTestCase()
{
    delete loginServer;
    if (controller) {
        controller->destroy();
        controller->destroyFinished();
    }
}

// A peer that names another client as the sender of its wrong passwords
// gets the answers itself and blocks itself only: the client it named
// still logs in, and hears nothing of the other's attempts.
void TestLoginServer::failuresCountByTheConnection()
{
    RawPeer victim(QStringLiteral("127.0.0.2"), QStringLiteral("Victim"), port);
    RawPeer intruder(QStringLiteral("127.0.0.3"), QStringLiteral("Intruder"), port);
    QVERIFY(victim.connected && intruder.connected);
    QTest::qWait(200);
    for (int i = 0; i < 4; ++i)
        intruder.checkUser(QStringLiteral("admin"), QStringLiteral("guess-%1").arg(i), QStringLiteral("Victim"));
    QVERIFY(intruder.waitForResults(4));
    for (const Command &answer : intruder.answers)
        QVERIFY(!answer.ExistsArgument(QStringLiteral("Id")));
    // The fourth attempt found the intruder blocked.
    QVERIFY(timeOf(RawPeer::errorOf(intruder.answers.at(3)), "blockFinishTime").isValid());

    victim.checkUser(QStringLiteral("admin"), demoPassword);
    QVERIFY(victim.waitForResults(1));
    QCOMPARE(victim.answers.size(), 1);
    QCOMPARE(victim.answers.first().GetArgument(QStringLiteral("Id")).toString(), QStringLiteral("1"));
    QCOMPARE(UsersHelper::decodeString(victim.answers.first().GetArgument(QStringLiteral("UserName")).toString()),
             QStringLiteral("zv_login_client"));
    // The intruder, still blocked, is refused even the right password.
    intruder.checkUser(QStringLiteral("admin"), demoPassword);
    QVERIFY(intruder.waitForResults(5));
    QVERIFY(!intruder.answers.at(4).ExistsArgument(QStringLiteral("Id")));
}

// Without TLS every client comes from 127.0.0.1. A peer's wrong logins for
// a login that does not exist block that peer and that login from the
// address, never the administrator's right password on another connection;
// a reconnect does not clear the login's block, and another login of the
// same address still gets in.
void TestLoginServer::oneLoginsFailuresLeaveTheOthers()
{
    const QString local = QStringLiteral("127.0.0.1");
    const QString nobody = QStringLiteral("no-such-login");
    RawPeer sprayer(local, QStringLiteral("Sprayer"), port);
    RawPeer admin(local, QStringLiteral("Admin"), port);
    QVERIFY(sprayer.connected && admin.connected);
    QTest::qWait(200);
    for (int i = 0; i < 3; ++i)
        sprayer.checkUser(nobody, QStringLiteral("guess-%1").arg(i));
    QVERIFY(sprayer.waitForResults(3));
    QVERIFY(timeOf(RawPeer::errorOf(sprayer.answers.at(2)), "blockFinishTime").isValid());
    // The peer itself is blocked for every login.
    sprayer.checkUser(QStringLiteral("admin"), demoPassword);
    QVERIFY(sprayer.waitForResults(4));
    QVERIFY(!sprayer.answers.at(3).ExistsArgument(QStringLiteral("Id")));

    admin.checkUser(QStringLiteral("admin"), demoPassword);
    QVERIFY(admin.waitForResults(1));
    QCOMPARE(admin.answers.first().GetArgument(QStringLiteral("Id")).toString(), QStringLiteral("1"));

    RawPeer again(local, QStringLiteral("Sprayer2"), port);
    QVERIFY(again.connected);
    QTest::qWait(200);
    again.checkUser(nobody, QStringLiteral("guess-4"));
    again.checkUser(QStringLiteral("storekeeper"), demoPassword);
    QVERIFY(again.waitForResults(2));
    QVERIFY(timeOf(RawPeer::errorOf(again.answers.at(0)), "blockFinishTime").isValid());
    QVERIFY2(again.answers.at(1).ExistsArgument(QStringLiteral("Id")), qPrintable(again.answers.at(1).MakeXml(false)));
}

// Three failures block a client until 180 s after the first of them; the
// answers name that end, also one given later to a client still blocked.
void TestLoginServer::theBlockEndsWhereItReallyEnds()
{
    RawPeer peer(QStringLiteral("127.0.0.4"), QStringLiteral("Guesser"), port);
    QVERIFY(peer.connected);
    QTest::qWait(200);
    const QDateTime first = QDateTime::currentDateTime();
    peer.checkUser(QStringLiteral("storekeeper"), QStringLiteral("wrong-1"));
    QVERIFY(peer.waitForResults(1));
    const QDateTime firstAnswered = QDateTime::currentDateTime();
    QTest::qWait(1500);
    peer.checkUser(QStringLiteral("storekeeper"), QStringLiteral("wrong-2"));
    peer.checkUser(QStringLiteral("storekeeper"), QStringLiteral("wrong-3"));
    QVERIFY(peer.waitForResults(3));
    const QDateTime end = timeOf(RawPeer::errorOf(peer.answers.at(2)), "blockFinishTime");
    QVERIFY(end.isValid());
    // 180 s after the first failure, which the server met between the ask
    // and its answer (the later failures would give a later end).
    QVERIFY2(end >= first.addSecs(180) && end <= firstAnswered.addSecs(180),
             qPrintable(QStringLiteral("%1 against %2 .. %3")
                            .arg(end.toString(Qt::ISODateWithMs), first.addSecs(180).toString(Qt::ISODateWithMs),
                                 firstAnswered.addSecs(180).toString(Qt::ISODateWithMs))));
    QTest::qWait(1500);
    peer.checkUser(QStringLiteral("storekeeper"), demoPassword);
    QVERIFY(peer.waitForResults(4));
    QVERIFY(!peer.answers.at(3).ExistsArgument(QStringLiteral("Id")));
    const QDateTime later = timeOf(RawPeer::errorOf(peer.answers.at(3)), "blockFinishTime");
    QVERIFY2(qAbs(later.msecsTo(end)) < 200, qPrintable(later.toString(Qt::ISODateWithMs)));
}

// Without TLS the server listens on 127.0.0.1 only, and the client sends
// a password without TLS only to a server on the loopback.
void TestLoginServer::withoutTlsOnlyTheLoopback_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("loopback");
    QTest::newRow("127.0.0.1") << QStringLiteral("127.0.0.1") << true;
    QTest::newRow("127.8.9.10") << QStringLiteral("127.8.9.10") << true;
    QTest::newRow("::1") << QStringLiteral("::1") << true;
    QTest::newRow("mapped") << QStringLiteral("::ffff:127.0.0.1") << true;
    QTest::newRow("localhost") << QStringLiteral("localhost") << true;
    QTest::newRow("private") << QStringLiteral("192.168.1.10") << false;
    QTest::newRow("mapped private") << QStringLiteral("::ffff:10.0.0.1") << false;
    QTest::newRow("any") << QStringLiteral("0.0.0.0") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestLoginServer::withoutTlsOnlyTheLoopback()
{
    QFETCH(QString, host);
    QFETCH(bool, loopback);
    QCOMPARE(LoginClient::isLoopbackHost(host), loopback);
    QVERIFY(!loginServer->usesTls());
    QTcpSocket other;
    other.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), port);
    QVERIFY(!other.waitForConnected(3000));
    QTcpSocket own;
    own.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    QVERIFY(own.waitForConnected(3000));
}

// The command texts the net layer logs keep a secret argument's place, not
// its value, in the XML and the JSON form, also when the line is cut.
void TestLoginServer::commandLogsMaskSecrets()
{
    Command cmd(QStringLiteral("Client"), QStringLiteral("LoginServer"), QStringLiteral("0"), QStringLiteral("MSG"),
                QStringLiteral("CheckUser"));
    cmd.AddArgument(QStringLiteral("AppName"), QStringLiteral("admin"));
    cmd.AddArgument(QStringLiteral("Password"), QStringLiteral("s3cr\"t&<пароль>"));
    cmd.AddArgument(QStringLiteral("Пароль"), QStringLiteral("второй-секрет"));
    cmd.AddArgument(QStringLiteral("ClientSecret"), QStringLiteral("третий"));
    const QStringList secrets{QStringLiteral("s3cr"), QStringLiteral("второй-секрет"), QStringLiteral("третий")};
    const QString filler(300, QLatin1Char('x'));
    for (const QString &text : {cmd.MakeXml(false), cmd.MakeJson(false), filler + cmd.MakeXml(false).left(200)}) {
        const int before = logLevel;
        for (const int level : {0x000f0000, int(Log::MaximumWithDebug | Log::NetFullCommands)}) {
            logLevel = level;
            const QString logged = Command::logText(text.toUtf8());
            for (const QString &secret : secrets)
                QVERIFY2(!logged.contains(secret), qPrintable(logged));
        }
        logLevel = before;
    }
    const QString masked = zvnet::maskSecrets(cmd.MakeXml(false));
    QVERIFY2(masked.contains(QStringLiteral("name=\"Password\" val=\"***\"")), qPrintable(masked));
    QVERIFY(masked.contains(QStringLiteral("val=\"admin\"")));
}

// Every line the process logs at the most verbose level while the real
// server takes a wrong and a right password and hands out the client
// account: the logins and commands are there, no password in any form.
void TestLoginServer::aLoginAtTheMostVerboseLevelLogsNoSecret()
{
    RawPeer peer(QStringLiteral("127.0.0.9"), QStringLiteral("Verbose"), port);
    QVERIFY(peer.connected);
    QTest::qWait(200);
    const int before = logLevel;
    capturedLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    logLevel = int(Log::MaximumWithDebug | Log::NetFullCommands);
    peer.checkUser(QStringLiteral("admin"), QStringLiteral("wrong-Тайна-9"));
    peer.checkUser(QStringLiteral("admin"), demoPassword);
    const bool answered = peer.waitForResults(2);
    logLevel = before;
    qInstallMessageHandler(previous);
    QVERIFY(answered);
    QCOMPARE(peer.answers.at(1).GetArgument(QStringLiteral("Id")).toString(), QStringLiteral("1"));
    QString log;
    {
        QMutexLocker lock(&capturedLock);
        log = capturedLog.join(QLatin1Char('\n'));
    }
    QVERIFY2(log.contains(QStringLiteral("CheckUser")), qPrintable(log.left(2000)));
    const QStringList secrets{QStringLiteral("wrong-Тайна-9"), demoPassword, QStringLiteral("client-secret"),
                              UsersHelper::encodeString(QStringLiteral("client-secret")),
                              peer.answers.at(1).GetArgument(QStringLiteral("Password")).toString()};
    for (const QString &secret : secrets)
        QVERIFY2(!secret.isEmpty() && !log.contains(secret), qPrintable(secret));
}

// With "СкрыватьСписокПользователей" on, the answer to "GetUsers" carries
// no login at all, only that the list is hidden; with it off the list comes.
void TestLoginServer::aHiddenUserListIsNotSent()
{
    auto setHidden = [](bool on) {
        QSqlQuery query(dbUtils->getDb(DBUtils::defaultConnectionName));
        query.prepare(QStringLiteral("UPDATE %1.t_option SET default_value = :value WHERE alias = :alias")
                          .arg(objectHelper->getCurrentMetaSchema()));
        query.bindValue(QStringLiteral(":value"), on ? QStringLiteral("true") : QStringLiteral("false"));
        query.bindValue(QStringLiteral(":alias"), QStringLiteral("СкрыватьСписокПользователей"));
        return query.exec() && query.numRowsAffected() == 1;
    };
    RawPeer peer(QStringLiteral("127.0.0.5"), QStringLiteral("Lister"), port);
    QVERIFY(peer.connected);
    QTest::qWait(200);
    const Command ask(QStringLiteral("Lister"), QStringLiteral("LoginServer"), QStringLiteral("0"),
                      QStringLiteral("MSG"), QStringLiteral("GetUsers"));
    auto nextList = [&](int count) {
        QElapsedTimer timer;
        timer.start();
        while (peer.userLists.size() < count && timer.elapsed() < waitMs) {
            peer.results();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return peer.userLists.size() >= count;
    };
    for (const bool hidden : {false, true, false}) {
        QVERIFY(setHidden(hidden));
        peer.write(ask);
        QVERIFY(nextList(peer.userLists.size() + 1));
        const Command &answer = peer.userLists.last();
        QStringList logins;
        for (const Argument &login : answer.GetArgs(QStringLiteral("AppName")))
            logins.append(login.toString());
        QCOMPARE(answer.GetArgument(QStringLiteral("HideUserList")).toString(),
                 hidden ? QStringLiteral("yes") : QStringLiteral("no"));
        if (hidden)
            QVERIFY2(logins.isEmpty() && !answer.MakeXml(false).contains(QStringLiteral("admin")),
                     qPrintable(answer.MakeXml(false)));
        else
            QVERIFY2(logins.contains(QStringLiteral("admin")), qPrintable(answer.MakeXml(false)));
    }
}

// Whether the project hides its logins is read from the meta schema at each
// request: a read that fails (another session holding the options table past
// the statement timeout) says nothing, and the list is not sent, rather than
// sent to whoever asks as if the project showed it.
void TestLoginServer::aListWhoseOptionCannotBeReadIsNotSent()
{
    const QString options = QStringLiteral("%1.t_option").arg(objectHelper->getCurrentMetaSchema());
    QSqlQuery session(dbUtils->getDb(DBUtils::defaultConnectionName));
    QVERIFY(session.exec(QStringLiteral("SELECT default_value FROM %1 WHERE alias = 'СкрыватьСписокПользователей'")
                             .arg(options)) && session.first());
    const QString kept = session.value(0).toString();
    const auto restore = qScopeGuard([&] {
        session.exec(QStringLiteral("SET statement_timeout = 0"));
        session.exec(QStringLiteral("UPDATE %1 SET default_value = '%2' WHERE alias = 'СкрыватьСписокПользователей'")
                         .arg(options, kept));
    });
    QVERIFY(session.exec(
        QStringLiteral("UPDATE %1 SET default_value = 'true' WHERE alias = 'СкрыватьСписокПользователей'").arg(options)));
    RawPeer peer(QStringLiteral("127.0.0.6"), QStringLiteral("Lister2"), port);
    QVERIFY(peer.connected);
    QTest::qWait(200);
    const Command ask(QStringLiteral("Lister2"), QStringLiteral("LoginServer"), QStringLiteral("0"),
                      QStringLiteral("MSG"), QStringLiteral("GetUsers"));
    {
        zvtest::TableLock lock(db.name(), options);
        QVERIFY2(lock.held(), qPrintable(lock.error()));
        QVERIFY(session.exec(QStringLiteral("SET statement_timeout = '200ms'")));
        peer.write(ask);
        QElapsedTimer timer;
        timer.start();
        while (peer.userLists.isEmpty() && timer.elapsed() < waitMs) {
            peer.results();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QVERIFY(session.exec(QStringLiteral("SET statement_timeout = 0")));
    }
    QCOMPARE(peer.userLists.size(), 1);
    const Command &answer = peer.userLists.last();
    QVERIFY2(answer.GetArgs(QStringLiteral("AppName")).isEmpty() && !answer.MakeXml(false).contains(QStringLiteral("admin")),
             qPrintable(answer.MakeXml(false)));
    QCOMPARE(answer.GetArgument(QStringLiteral("HideUserList")).toString(), QStringLiteral("yes"));
}

// The login server's own net server takes the connection caps set for it;
// unset, they are the net engine's defaults.
void TestLoginServer::connectionCapsFromTheSettings()
{
    // The platform's options: 256 in all and 32 from one address, never
    // above the engine's share of the descriptors.
    QCOMPARE(objectHelper->getOptionValue(QStringLiteral("МаксимумСоединенийСервераАвторизации"), QVariant()).toInt(),
             256);
    QCOMPARE(
        objectHelper->getOptionValue(QStringLiteral("МаксимумСоединенийСАдресаСервераАвторизации"), QVariant()).toInt(),
        32);
    QCOMPARE(loginServer->getNetServer()->maxConnections(), qMin(256, NetServer::defaultMaxConnections()));
    QCOMPARE(loginServer->getNetServer()->maxConnectionsPerAddress(), qMin(32, NetServer::defaultMaxConnections()));
    const quint16 ownPort = zvtest::freePort();
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), ownPort);
    LoginServer capped;
    capped.setConnectionLimits(3, 2);
    QVERIFY(capped.init());
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), port);
    QCOMPARE(capped.getNetServer()->maxConnections(), 3);
    QCOMPARE(capped.getNetServer()->maxConnectionsPerAddress(), 2);
    QList<QTcpSocket *> sockets;
    auto open = [&](const QString &address) {
        auto *socket = new QTcpSocket;
        sockets.append(socket);
        socket->bind(QHostAddress(address));
        socket->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), ownPort);
        return socket->waitForConnected(3000);
    };
    // Two from one address stay, the third from it is closed; another
    // address gets the last place of the three, and a third address, with
    // the server full, takes the place of the oldest of the address
    // holding two.
    const QStringList addresses{QStringLiteral("127.0.0.6"), QStringLiteral("127.0.0.6"), QStringLiteral("127.0.0.6"),
                                QStringLiteral("127.0.0.7"), QStringLiteral("127.0.0.8")};
    for (const QString &address : addresses) {
        QVERIFY(open(address));
        QTest::qWait(150);
    }
    QTest::qWait(500);
    QList<bool> open_;
    for (QTcpSocket *socket : sockets) {
        socket->waitForReadyRead(50);
        open_.append(socket->state() == QAbstractSocket::ConnectedState);
    }
    QCOMPARE(open_, (QList<bool>{false, true, false, true, true}));
    qDeleteAll(sockets);
}

namespace {

int userLogFailures(const QString &host)
{
    QSqlQuery query(dbUtils->getDb(DBUtils::defaultConnectionName));
    query.prepare(QStringLiteral("SELECT count(*) FROM s_content.dict_user_log WHERE host_name = :host "
                                 "AND action = 'Ошибка входа в систему'"));
    query.bindValue(QStringLiteral(":host"), host);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

} // namespace

// A remote guesser's wrong passwords are recorded under its own address:
// it blocks itself, while the users of the server's machine itself still
// log in (their count is this machine's entries only).
void TestLoginServer::remoteFailuresLockOutOnlyTheirSource()
{
    const QString guesser = QStringLiteral("127.0.0.11");
    RawPeer peer(guesser, QStringLiteral("Guesser2"), port);
    QVERIFY(peer.connected);
    QTest::qWait(200);
    for (int i = 0; i < 3; ++i)
        peer.checkUser(QStringLiteral("admin"), QStringLiteral("remote-guess-%1").arg(i));
    QVERIFY(peer.waitForResults(3));
    QVERIFY(timeOf(RawPeer::errorOf(peer.answers.at(2)), "blockFinishTime").isValid());

    QCOMPARE(userLogFailures(guesser), 3);
    QCOMPARE(userLogFailures(globalProjectSettings.getHost().hostName), 0);
    QCOMPARE(dbUtils->getLastConnectionErrors(guesser), 3);
    QCOMPARE(dbUtils->getLastConnectionErrors(QString()), 0);

    // The local login of the same user goes through, with no block.
    UserInfo local;
    local.appName = QStringLiteral("admin");
    local.password = demoPassword;
    const UserInfo accepted = usersHelper->checkUser(local, QStringLiteral("app"), QString(), QString(), true);
    QCOMPARE(accepted.id, quint64(1));
    QVERIFY(!usersHelper->getLastErrorMap().contains(QStringLiteral("blockFinishTime")));
    // The guesser stays blocked, even with the right password.
    peer.checkUser(QStringLiteral("admin"), demoPassword);
    QVERIFY(peer.waitForResults(4));
    QVERIFY(!peer.answers.at(3).ExistsArgument(QStringLiteral("Id")));
}

// Password spraying: one address tries two wrong passwords for each of many
// logins (below the count of one login), on a fresh connection every two
// logins. The address has a budget of failures over all logins: once it is
// spent every login from that address is refused, the right password too,
// until the oldest of the budget's failures leaves the window; a user at
// another address still gets in. Before, every attempt was checked.
void TestLoginServer::oneAddressSprayingEveryLoginIsBounded()
{
    const QString sprayer = QStringLiteral("127.0.0.21");
    const int budget = UsersHelper::addressAttempts;
    QVERIFY(budget > 3);
    int attempts = 0;
    int firstBlocked = -1;
    for (int login = 0; attempts < budget + 6; ++login) {
        RawPeer peer(sprayer, QStringLiteral("Sprayer-%1").arg(login), port);
        QVERIFY(peer.connected);
        QTest::qWait(50);
        // The demo's two users among logins that do not exist.
        const QString name = login == 0   ? QStringLiteral("storekeeper")
                             : login == 1 ? QStringLiteral("admin")
                                          : QStringLiteral("spray-%1").arg(login);
        for (int i = 0; i < 2; ++i)
            peer.checkUser(name, QStringLiteral("spray-guess-%1-%2").arg(login).arg(i));
        QVERIFY(peer.waitForResults(2));
        for (const Command &answer : qAsConst(peer.answers)) {
            ++attempts;
            QVERIFY(!answer.ExistsArgument(QStringLiteral("Id")));
            const bool blocked = timeOf(RawPeer::errorOf(answer), "blockFinishTime").isValid();
            if (blocked && firstBlocked < 0)
                firstBlocked = attempts;
            QCOMPARE(blocked, firstBlocked > 0);
        }
    }
    // The failure that spends the budget answers with the block's end.
    QCOMPARE(firstBlocked, budget);

    RawPeer last(sprayer, QStringLiteral("Sprayer-last"), port);
    RawPeer elsewhere(QStringLiteral("127.0.0.22"), QStringLiteral("Elsewhere"), port);
    QVERIFY(last.connected && elsewhere.connected);
    QTest::qWait(200);
    last.checkUser(QStringLiteral("admin"), demoPassword);
    elsewhere.checkUser(QStringLiteral("admin"), demoPassword);
    QVERIFY(last.waitForResults(1) && elsewhere.waitForResults(1));
    QVERIFY(!last.answers.first().ExistsArgument(QStringLiteral("Id")));
    QVERIFY(timeOf(RawPeer::errorOf(last.answers.first()), "blockFinishTime").isValid());
    QCOMPARE(elsewhere.answers.first().GetArgument(QStringLiteral("Id")).toString(), QStringLiteral("1"));
}

// The server's TLS files come from the project settings; files that cannot
// serve TLS stop the start with a clear reason, and nothing listens.
void TestLoginServer::tlsFromTheProjectSettings_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("reason");
    QTest::newRow("usable") << "good.crt" << "good.key" << QString();
    QTest::newRow("missing certificate") << "absent.crt" << "good.key" << QStringLiteral("absent.crt");
    QTest::newRow("not a certificate") << "garbage.crt" << "good.key" << QStringLiteral("нет сертификата");
    QTest::newRow("missing key") << "good.crt" << "absent.key" << QStringLiteral("absent.key");
    QTest::newRow("not a key") << "good.crt" << "garbage.crt" << QStringLiteral("нет закрытого ключа");
    QTest::newRow("certificate only") << "good.crt" << QString() << QStringLiteral("оба файла");
    QTest::newRow("key only") << QString() << "good.key" << QStringLiteral("оба файла");
}

void TestLoginServer::tlsFromTheProjectSettings()
{
    QFETCH(QString, certificate);
    QFETCH(QString, key);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString certificateFile;
    QString keyFile;
    QVERIFY2(zvnettest::makeCertificate(dir.path(), &certificateFile, &keyFile), "openssl failed");
    QVERIFY(QFile::copy(certificateFile, dir.filePath(QStringLiteral("good.crt"))));
    QVERIFY(QFile::copy(keyFile, dir.filePath(QStringLiteral("good.key"))));
    QFile garbage(dir.filePath(QStringLiteral("garbage.crt")));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write("-----BEGIN CERTIFICATE-----\nnot base64 at all\n-----END CERTIFICATE-----\n");
    garbage.close();
    const auto path = [&dir](const QString &name) { return name.isEmpty() ? QString() : dir.filePath(name); };
    globalProjectSettings.setLoginServerCertificateFile(path(certificate));
    globalProjectSettings.setLoginServerKeyFile(path(key));
    const quint16 ownPort = zvtest::freePort();
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), ownPort);
    LoginServer server;
    const bool started = server.init();
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), port);
    globalProjectSettings.setLoginServerCertificateFile(QString());
    globalProjectSettings.setLoginServerKeyFile(QString());
    QTcpSocket probe;
    probe.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), ownPort);
    const bool listening = probe.waitForConnected(3000);
    if (reason.isEmpty()) {
        QVERIFY2(started, qPrintable(server.getLastError()));
        QVERIFY(server.usesTls());
        QVERIFY(listening);
        QVERIFY(server.getLastError().isEmpty());
    } else {
        QVERIFY(!started);
        QVERIFY(!server.getNetServer());
        QVERIFY(!listening);
        QVERIFY2(server.getLastError().startsWith(QStringLiteral("Сервер авторизации не запущен")),
                 qPrintable(server.getLastError()));
        QVERIFY2(server.getLastError().contains(reason), qPrintable(server.getLastError()));
    }
}

void TestLoginServer::aTakenPortIsNoStart_data()
{
    QTest::addColumn<bool>("byLoginServer");
    QTest::newRow("another program's listener") << false;
    QTest::newRow("the running login server") << true;
}

// A port another listener holds: init gives false, names the port, keeps
// no network server; the one that holds the port still answers.
void TestLoginServer::aTakenPortIsNoStart()
{
    QFETCH(bool, byLoginServer);
    QTcpServer other;
    quint16 taken = port;
    if (!byLoginServer) {
        taken = zvtest::freePort();
        QVERIFY2(other.listen(QHostAddress(QStringLiteral("127.0.0.1")), taken), qPrintable(other.errorString()));
    }
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), taken);
    const auto restore =
        qScopeGuard([this] { objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), port); });
    LoginServer second;
    QVERIFY2(!second.init(), "a login server started on a port it does not hold");
    QVERIFY(!second.getNetServer());
    QVERIFY2(second.getLastError().startsWith(QStringLiteral("Сервер авторизации не запущен"))
                 && second.getLastError().contains(QString::number(taken)),
             qPrintable(second.getLastError()));
    QTcpSocket probe;
    probe.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), taken);
    QVERIFY(probe.waitForConnected(3000));
    if (byLoginServer) {
        RawPeer peer(QStringLiteral("127.0.0.19"), QStringLiteral("TakenPortLister"), port);
        QVERIFY(peer.connected);
        QTest::qWait(200);
        peer.write(Command(QStringLiteral("TakenPortLister"), QStringLiteral("LoginServer"), QStringLiteral("0"),
                           QStringLiteral("MSG"), QStringLiteral("GetUsers")));
        QElapsedTimer timer;
        timer.start();
        while (peer.userLists.isEmpty() && timer.elapsed() < waitMs) {
            peer.results();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        QVERIFY2(!peer.userLists.isEmpty(), "the login server that holds the port no longer answers");
    }
}

// The users helper's client takes TLS from the project settings: with the
// server's certificate as the trusted file it gets the logins over TLS; a
// trusted file that gives no certificate is an error before any connection.
void TestLoginServer::clientTlsFromTheProjectSettings()
{
    QTemporaryDir dir;
    QString certificateFile;
    QString keyFile;
    QVERIFY2(zvnettest::makeCertificate(dir.path(), &certificateFile, &keyFile), "openssl failed");
    const quint16 ownPort = zvtest::freePort();
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), ownPort);
    globalProjectSettings.setLoginServerCertificateFile(certificateFile);
    globalProjectSettings.setLoginServerKeyFile(keyFile);
    LoginServer server;
    QVERIFY2(server.init(), qPrintable(server.getLastError()));
    globalProjectSettings.setLoginServerCertificateFile(QString());
    globalProjectSettings.setLoginServerKeyFile(QString());
    QVERIFY(server.usesTls());
    const QString address = QStringLiteral("127.0.0.1:%1").arg(ownPort);

    globalProjectSettings.setLoginServerTls(true);
    globalProjectSettings.setLoginServerCaFile(dir.filePath(QStringLiteral("absent.pem")));
    QStringList users;
    QVariantMap params;
    usersHelper->getUsers(address, users, params);
    QVERIFY(!usersHelper->hasLoginClient());
    QCOMPARE(usersHelper->getLastErrorMap().value(QStringLiteral("text")).toString(),
             QStringLiteral("Не удалось прочитать сертификаты сервера авторизации"));
    QVERIFY(usersHelper->getLastErrorMap().value(QStringLiteral("detailedText")).toString().contains(
        QStringLiteral("absent.pem")));
    UserInfo typed;
    typed.appName = QStringLiteral("admin");
    typed.password = demoPassword;
    QCOMPARE(usersHelper->checkUser(typed, QStringLiteral("app"), address, QString(), true).id, quint64(0));
    QVERIFY(!usersHelper->hasLoginClient());

    globalProjectSettings.setLoginServerCaFile(certificateFile);
    params.clear();
    usersHelper->getUsers(address, users, params);
    QVERIFY2(params.contains(QStringLiteral("hideUserList")),
             qPrintable(usersHelper->getLastErrorMap().value(QStringLiteral("detailedText")).toString()));
    const UserInfo accepted = usersHelper->checkUser(typed, QStringLiteral("app"), address, QString(), true);
    QCOMPARE(accepted.id, quint64(1));
    usersHelper->close(address);
    globalProjectSettings.setLoginServerTls(false);
    globalProjectSettings.setLoginServerCaFile(QString());
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), port);
}

// The login window checks a login (and closes the login client, as it does
// after every check) while the start-up still waits for the login server's
// list of users through the same client: a server that takes the
// connection and never answers keeps that wait going. The client is closed
// when the waiting is over, not under it (the list's wait went on in the
// deleted client and read its error: a segmentation fault).
void TestLoginServer::aCloseWhileTheServerIsAskedWaitsForTheAsking()
{
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            held << socket;
    });
    const quint16 ownPort = silent.serverPort();
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), ownPort);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(ownPort);
    bool checked = false;
    bool stillThereAfterTheCheck = false;
    QTimer::singleShot(200, &silent, [&] {
        UserInfo typed;
        typed.appName = QStringLiteral("admin");
        typed.password = demoPassword;
        checked = usersHelper->checkUser(typed, QStringLiteral("app"), address, QString(), true).id == 0;
        usersHelper->close(address);
        stillThereAfterTheCheck = usersHelper->hasLoginClient();
    });
    QStringList users;
    QVariantMap params;
    usersHelper->getUsers(address, users, params);
    QVERIFY(checked);
    QVERIFY(stillThereAfterTheCheck);
    QVERIFY(users.isEmpty());
    QCOMPARE(usersHelper->getLastErrorMap().value(QStringLiteral("text")).toString(),
             QStringLiteral("Ошибка соединения с сервером аутентификации"));
    // Closed once the list's wait was over.
    QVERIFY(!usersHelper->hasLoginClient());
    qDeleteAll(held);
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), port);
}

QTEST_GUILESS_MAIN(TestLoginServer)
void TestLoginServer::anAnswerForAnotherLoginIsNotTaken()
{
    // A server stand-in that answers a check twice: first with the late
    // acceptance of an earlier login (the administrator's, whose wait had
    // timed out), then with the refusal of the login asked for now.
    const quint16 stubPort = zvtest::freePort();
    NetServer stub(QStringLiteral("LoginServer"), stubPort);
    stub.setListenAddress(QStringLiteral("127.0.0.1"));
    int checks = 0;
    connect(&stub, &NetServer::ProcessCommandFromNetServer, &stub, [&](const Command &received) {
        if (received.Cmd() != QLatin1String("CheckUser"))
            return;
        ++checks;
        Command late(QStringLiteral("LoginServer"), received.Origin(), QStringLiteral("0"), QStringLiteral("MSG"),
                     QStringLiteral("CheckUserResult"));
        late.AddArgument(QStringLiteral("Id"), QStringLiteral("1"));
        late.AddArgument(QStringLiteral("AppName"), QStringLiteral("admin"));
        late.AddArgument(QStringLiteral("ViewName"), QStringLiteral("Администратор"));
        late.AddArgument(QStringLiteral("UserName"), UsersHelper::encodeString(QStringLiteral("zv_login_client")));
        late.AddArgument(QStringLiteral("Password"), UsersHelper::encodeString(QStringLiteral("client-secret")));
        stub.SendCommand(late, received.Origin());
        Command refusal(QStringLiteral("LoginServer"), received.Origin(), QStringLiteral("0"), QStringLiteral("MSG"),
                        QStringLiteral("CheckUserResult"));
        refusal.AddArgument(QStringLiteral("Error"),
                            QStringLiteral("{\"text\":\"Неверное имя пользователя или пароль\",\"informativeText\":\"\","
                                           "\"detailedText\":\"\"}"));
        const QString origin = received.Origin();
        QTimer::singleShot(300, &stub, [&stub, refusal, origin] { stub.SendCommand(refusal, origin); });
    }, Qt::QueuedConnection);
    QVERIFY(stub.Init());

    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), stubPort);
    LoginClient client;
    client.setTimeoutSeconds(5);
    client.init(QStringLiteral("127.0.0.1"));
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), port);
    QVERIFY(client.waitConnection());

    UserInfo storekeeper;
    storekeeper.appName = QStringLiteral("storekeeper");
    storekeeper.password = QStringLiteral("wrong");
    const UserInfo checked = client.checkUser(storekeeper, QStringLiteral("app"));
    QCOMPARE(checks, 1);
    QCOMPARE(checked.id, quint64(0));
    QVERIFY(checked.userName.isEmpty());
    QVERIFY(checked.password.isEmpty());
    QCOMPARE(client.getLastErrorMap().value(QStringLiteral("text")).toString(),
             QStringLiteral("Ошибка проверки пользователя"));
    QVERIFY(client.getLastErrorMap().value(QStringLiteral("detailedText")).toString().contains(
        QStringLiteral("Неверное имя пользователя или пароль")));
    client.destroy();
}

void TestLoginServer::portsThatAreNoPortsAreNotCut_data()
{
    QTest::addColumn<QVariant>("option");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("taken");
    QTest::addColumn<QString>("said");
    const QString optionSaid = QStringLiteral("Option ПортСервераАвторизации is no port from 0 to 65535");
    const QString addressSaid = QStringLiteral("names no port from 1 to 65535");
    // 99999 would reach the socket as 34463.
    QTest::newRow("option beyond 65535") << QVariant(99999) << "127.0.0.1" << 3103 << optionSaid;
    QTest::newRow("option negative, the address's port")
        << QVariant(QStringLiteral("-1")) << "127.0.0.1:4100" << 4100 << optionSaid;
    QTest::newRow("address beyond 65535") << QVariant(0) << "127.0.0.1:99999" << 3103 << addressSaid;
    QTest::newRow("address's port") << QVariant(0) << "127.0.0.1:4100" << 4100 << QString();
    QTest::newRow("option's port") << QVariant(5000) << "127.0.0.1:4100" << 5000 << QString();
    QTest::newRow("neither") << QVariant() << "127.0.0.1" << 3103 << QString();
}

// The login client connects to the option's port, else the address's,
// else 3103; a number that is no port is passed over with a log line
// naming it, never cut to 16 bits.
void TestLoginServer::portsThatAreNoPortsAreNotCut()
{
    QFETCH(QVariant, option);
    QFETCH(QString, address);
    QFETCH(int, taken);
    QFETCH(QString, said);
    objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), option);
    const auto restore =
        qScopeGuard([this] { objectHelper->setOptionValue(QStringLiteral("ПортСервераАвторизации"), port); });
    capturedLog.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    LoginClient client;
    client.init(address);
    qInstallMessageHandler(previous);
    QCOMPARE(client.getPort(), taken);
    QMutexLocker lock(&capturedLock);
    const QStringList lines = capturedLog.filter(QStringLiteral("no port from"));
    if (said.isEmpty()) {
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    } else {
        QVERIFY2(lines.size() == 1 && lines.first().contains(said), qPrintable(capturedLog.join(QLatin1Char('\n'))));
    }
    lock.unlock();
    client.destroy();
}

#include "tst_db_loginserver.moc"
