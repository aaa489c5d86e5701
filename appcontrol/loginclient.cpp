/*
 * Asks a login server for its user list and for the check of a typed login, and turns its
 * asynchronous answers into plain return values. init picks host, port and server name and starts
 * the NetClient; waitConnection, getUsers and checkUser then each clear the error map and spin a
 * local event loop until a flag or the connection state changes. The flags and results are filled
 * by processCommandFromNetClient, a queued slot that can run only while events are processed.
 * Texts for the caller collect in lastErrorMap, which the next request wipes, so it has to be read
 * first.
 */
#include "loginclient.h"

#include "command.h"
#include "log.h"
#include "loginserver.h"
#include "netclient.h"
#include "objecthelper.h"
#include "optionvalues.h"
#include "systemutils.h"
#include "usershelper.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QTimer>

namespace {
// LoginServer falls back to the same number when its port option is unset; the two must stay equal
// for an unconfigured pair to meet.
constexpr int defaultPort = 3103;

// Gives an empty text when there is no objectHelper, so callers test for emptiness and put in
// their own default.
QString optionText(const QString &name)
{
    if (!objectHelper)
        return QString();
    return objectHelper->getOptionValue(name, QVariant()).toString();
}
} // namespace

LoginClient::LoginClient(QObject *parent) : QObject(parent) {}

bool LoginClient::isLoopbackHost(const QString &hostName)
{
    if (hostName.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // A literal address is judged directly, without a lookup; an IPv4 loopback mapped into IPv6
    // counts as loopback too.
    if (!QHostAddress(hostName).isNull())
        return LoginServer::isLoopbackAddress(hostName);
    // A name: loopback only when every address it has is.
    const QHostInfo info = QHostInfo::fromName(hostName);
    // fromName blocks until the lookup ends. A name that does not resolve counts as remote, so
    // checkUser then refuses to send a password without TLS.
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
        return false;
    for (const QHostAddress &address : info.addresses()) {
        // One outside address is enough to refuse: a name with both ::1 and a LAN address gives
        // false, since the connection might take either.
        if (!LoginServer::isLoopbackAddress(address.toString()))
            return false;
    }
    return true;
}

LoginClient::~LoginClient()
{
    delete netClient;
}

void LoginClient::setTls(bool tls, const QList<QSslCertificate> &caCertificates)
{
    useTls = tls;
    trusted = caCertificates;
}

bool LoginClient::init(const QString &serverAddr)
{
    QString clientName = optionText(QStringLiteral("ИмяКлиентаАвторизации"));
    if (clientName.isEmpty())
        clientName = QStringLiteral("LoginClient*");
    clientName = NetClient::generateName(clientName);
    // Commands are addressed to this name. The server reads the same option and has the same
    // fallback, so both sides agree when it is unset.
    serverName = optionText(QStringLiteral("ИмяСервераАвторизации"));
    if (serverName.isEmpty())
        serverName = QStringLiteral("LoginServer");
    // value() gives an empty text for a missing part: "srv:4000" yields host "srv" and port text
    // "4000", plain "srv" leaves the port to the option or the default.
    const QStringList parts = serverAddr.split(QLatin1Char(':'));
    host = parts.value(0);
    // The option's port, else the address's, else the default; a number
    // that is no port (99999 would reach the socket cut to 16 bits) is
    // passed over with a log line.
    const QString portName = QStringLiteral("ПортСервераАвторизации");
    // 0 stands for "not set" here and lets the next source decide. With the address "srv:4000", an
    // option of 5000 wins; without the option 4000 is used.
    port = zvoptionvalues::portOption(portName, optionText(portName), 0, "LoginClient");
    if (port == 0 && !parts.value(1).isEmpty()) {
        bool ok = false;
        port = zvoptionvalues::port(parts.value(1), 1, &ok);
        if (!ok)
            ZV_LOG(Log::ErrorMessages) << "LoginClient::Server address" << serverAddr
                                       << "names no port from 1 to 65535, port" << defaultPort << "taken";
    }
    if (port == 0)
        port = defaultPort;
    // useTls is read at this point, so a later setTls does not affect this client.
    netClient = new NetClient(clientName, host, port, -1, 1000, useTls, 1);
    if (useTls && !trusted.isEmpty())
        netClient->addCaCertificates(trusted);
    // Connected before Init so that no early command is missed. Being queued, the slot runs from
    // the event loop, which wait() keeps turning.
    connect(netClient, &NetClient::ProcessCommand, this, &LoginClient::processCommandFromNetClient,
            Qt::QueuedConnection);
    netClient->Init();
    // True says only that the client was started; whether the server is reached is learnt from
    // waitConnection.
    return true;
}

// Waits in a local event loop (woken every few milliseconds to test the
// condition) until the condition holds or the time-out has passed.
template <typename Condition>
bool LoginClient::wait(Condition condition)
{
    // On the monotonic clock: a wall clock set back or forward meanwhile
    // neither stretches the wait nor ends it early.
    QElapsedTimer start;
    start.start();
    while (!condition()) {
        // Whole seconds are compared with "greater than": with the default 30, 30999 ms still
        // counts as 30 and waiting goes on, and the wait gives up from 31000 ms.
        if (start.elapsed() / 1000 > timeoutSeconds)
            return false;
        // Other events are handled in here as well, so code elsewhere may run in the middle of a
        // request. This object must outlive the loop; UsersHelper postpones its close for that
        // reason.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void LoginClient::setLastErrorMap(const QString &text, const QString &informativeText, const QString &detailedText)
{
    UsersHelper::fillErrorMap(lastErrorMap, text, informativeText, detailedText);
}

void LoginClient::setBlockFinishTime(const QDateTime &currentTime, const QDateTime &blockFinishTime)
{
    UsersHelper::addBlockTimes(lastErrorMap, currentTime, blockFinishTime);
}

bool LoginClient::waitConnection()
{
    setLastErrorMap(QString(), QString(), QString());
    if (!netClient)
        return false;
    if (wait([this] { return netClient->HaveConnection(); }))
        return true;
    setLastErrorMap(QStringLiteral("Ошибка соединения с сервером аутентификации"), QString(),
                    QStringLiteral("Адрес сервера аутентификации: %1\nПорт сервера аутентификации: %2")
                        .arg(host)
                        .arg(port));
    return false;
}

QStringList LoginClient::getUsers()
{
    setLastErrorMap(QString(), QString(), QString());
    // Reset before sending, since the wait would otherwise end at once on the flag of an earlier
    // request.
    usersReceived = false;
    users.clear();
    hideUserListFlag = false;
    if (netClient) {
        Command cmd(netClient->getName(), serverName, QStringLiteral("0"), QStringLiteral("MSG"),
                    QStringLiteral("GetUsers"));
        netClient->SendCommand(cmd);
        wait([this] { return usersReceived; });
    }
    // An empty list gets this error whatever the cause: no client, a time-out, or a server that
    // hides its logins. isHideUserList tells the last case apart.
    if (users.isEmpty())
        setLastErrorMap(QStringLiteral("Ошибка получения списка пользователей"), QString(),
                        QStringLiteral("Адрес сервера аутентификации: %1\nПорт сервера аутентификации: %2\n"
                                       "Имя сервера аутентификации: %3")
                            .arg(host)
                            .arg(port)
                            .arg(serverName));
    return users;
}

UserInfo LoginClient::checkUser(const UserInfo &user, const QString &modeAuthorization)
{
    setLastErrorMap(QString(), QString(), QString());
    checkAnswered = false;
    checkResult.clear();
    // Set beforehand so that a time-out still returns the login asked for. The answer never
    // carries appPassword, so that value stays the caller's.
    checkResult.appName = user.appName;
    checkResult.appPassword = user.appPassword;
    // The typed password and the database account of the answer travel in
    // clear only over the loopback; anywhere else TLS is required.
    if (netClient && !useTls && !isLoopbackHost(host)) {
        setLastErrorMap(QString::fromUtf8(LoginServer::insecureConnectionText), QString(),
                        QStringLiteral("Адрес сервера аутентификации: %1").arg(host));
        return checkResult;
    }
    if (netClient) {
        Command cmd(netClient->getName(), serverName, QStringLiteral("0"), QStringLiteral("MSG"),
                    QStringLiteral("CheckUser"));
        cmd.AddArgument(QStringLiteral("AppName"), user.appName);
        cmd.AddArgument(QStringLiteral("Password"), user.password);
        cmd.AddArgument(QStringLiteral("ModeAuthorization"), modeAuthorization);
        checkLogin = user.appName;
        checkWaiting = true;
        netClient->SendCommand(cmd);
        wait([this] { return checkAnswered; });
        // From here on the slot drops a late answer, so it cannot change a result already
        // returned.
        checkWaiting = false;
    }
    // A nonzero id is the only sign of success; a refusal and a time-out both leave 0 and go on to
    // build the error text.
    if (checkResult.id != 0)
        return checkResult;

    QString serverAnswer = QStringLiteral("Нет");
    if (!lastErrorMap.isEmpty())
        serverAnswer = QStringLiteral("%1: %2 - %3")
                           .arg(lastErrorMap.value(QStringLiteral("text")).toString(),
                                lastErrorMap.value(QStringLiteral("detailedText")).toString(),
                                lastErrorMap.value(QStringLiteral("informativeText")).toString());
    // Both times are taken out now because the setLastErrorMap call below clears the map they are
    // in.
    QDateTime current = lastErrorMap.value(QStringLiteral("currentTime")).toDateTime();
    QDateTime blockEnd = lastErrorMap.value(QStringLiteral("blockFinishTime")).toDateTime();
    setLastErrorMap(QStringLiteral("Ошибка проверки пользователя"), QString(),
                    QStringLiteral("Адрес сервера аутентификации: %1\nПорт сервера аутентификации: %2\n"
                                   "Имя сервера аутентификации: %3\nИмя пользователя: %4\nОтвет сервера: %5")
                        .arg(host)
                        .arg(port)
                        .arg(serverName, user.appName, serverAnswer));
    // The server's times are moved onto the local clock so that the remaining block keeps its
    // length. If the server says 12:00:00 with the block ending at 12:03:00 and it is 14:00:05
    // here, the difference is 7205 s and the end becomes 14:03:05.
    if (!blockEnd.isNull()) {
        if (!current.isNull()) {
            const QDateTime localNow = QDateTime::currentDateTime();
            const qint64 difference = current.msecsTo(localNow);
            current = localNow;
            blockEnd = blockEnd.addMSecs(difference);
        }
        setBlockFinishTime(current, blockEnd);
    }
    return checkResult;
}

bool LoginClient::destroy()
{
    // Only tells the client to exit; the object itself is freed in the destructor.
    if (netClient)
        netClient->Exit();
    return true;
}

void LoginClient::processCommandFromNetClient(Command recvCmd)
{
    Command cmd = recvCmd;
    // A payload that does not parse is dropped without an answer flag, so the waiting request runs
    // on to its time-out.
    if (!cmd.CmdData().isEmpty() && !cmd.ParseXml(QString::fromUtf8(cmd.CmdData())))
        return;
    ZV_LOG(Log::NetCommands) << "LoginClient::Process command" << cmd.Cmd();
    if (cmd.Cmd() == QLatin1String("Users")) {
        for (const Argument &arg : cmd.GetArgs(QStringLiteral("AppName")))
            users.append(arg.toString());
        // Without the argument the flag keeps the false that getUsers gave it.
        if (cmd.ExistsArgument(QStringLiteral("HideUserList")))
            hideUserListFlag = cmd.GetArgument(QStringLiteral("HideUserList")).toString() == QLatin1String("yes");
        usersReceived = true;
    } else if (cmd.Cmd() == QLatin1String("CheckUserResult")) {
        if (!checkWaiting || checkAnswered)
            return;
        bool ok = false;
        const quint64 id = cmd.GetArgument(QStringLiteral("Id")).toString().toULongLong(&ok);
        // Only an accepting answer is matched against the login: the server's refusal carries just
        // "Error", with no "AppName" to compare.
        if (ok && id != 0 && cmd.GetArgument(QStringLiteral("AppName")).toString() != checkLogin) {
            ZV_LOG(Log::ErrorMessages) << "LoginClient::Answer for another login ignored";
            return;
        }
        checkResult.id = ok ? id : 0;
        checkResult.appName = cmd.GetArgument(QStringLiteral("AppName")).toString();
        checkResult.viewName = cmd.GetArgument(QStringLiteral("ViewName")).toString();
        // The database account comes compressed and in Base64, as encodeString wrote it; an empty
        // value decodes to an empty text.
        checkResult.userName = UsersHelper::decodeString(cmd.GetArgument(QStringLiteral("UserName")).toString());
        checkResult.password = UsersHelper::decodeString(cmd.GetArgument(QStringLiteral("Password")).toString());
        // An answer without "Error" empties the map, so an accepted login leaves no old error
        // behind.
        lastErrorMap = cmd.ExistsArgument(QStringLiteral("Error")) && systemUtils
                           ? systemUtils->variantMapFromJson(cmd.GetArgument(QStringLiteral("Error")).toString())
                           : QVariantMap();
        checkAnswered = true;
    }
}
