#include "loginserver.h"

#include "command.h"
#include "log.h"
#include "netserver.h"
#include "objecthelper.h"
#include "optionvalues.h"
#include "systemutils.h"
#include "usershelper.h"

#include "projectsettings.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslKey>

LoginServer::LoginServer(QObject *parent) : QObject(parent) {}

LoginServer::~LoginServer()
{
    delete netServer;
}

void LoginServer::setClientAccount(const QString &userName, const QString &password)
{
    clientUserName = userName;
    clientPassword = password;
}

void LoginServer::setTls(const QString &certificate, const QString &privateKey)
{
    certificateFile = certificate;
    privateKeyFile = privateKey;
}

void LoginServer::setConnectionLimits(int total, int perAddress)
{
    maxTotal = total;
    maxPerAddress = perAddress;
}

namespace {

// Why the certificate and key files cannot serve TLS; empty when they can.
QString tlsFilesError(const QString &certificate, const QString &key)
{
    if (certificate.isEmpty() || key.isEmpty())
        return QStringLiteral("Для TLS нужны оба файла: сертификат (loginServerCertificateFile) и закрытый ключ "
                              "(loginServerKeyFile)");
    QFile certificateFile(certificate);
    if (!certificateFile.open(QIODevice::ReadOnly))
        return QStringLiteral("Не удалось открыть файл сертификата %1: %2")
            .arg(certificate, certificateFile.errorString());
    if (QSslCertificate::fromDevice(&certificateFile, QSsl::Pem).isEmpty())
        return QStringLiteral("В файле %1 нет сертификата в формате PEM").arg(certificate);
    QFile keyFile(key);
    if (!keyFile.open(QIODevice::ReadOnly))
        return QStringLiteral("Не удалось открыть файл закрытого ключа %1: %2").arg(key, keyFile.errorString());
    const QByteArray pem = keyFile.readAll();
    bool readable = false;
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        if (!QSslKey(pem, algorithm, QSsl::Pem, QSsl::PrivateKey).isNull()) {
            readable = true;
            break;
        }
    }
    if (!readable)
        return QStringLiteral("В файле %1 нет закрытого ключа в формате PEM без пароля").arg(key);
    return QString();
}

} // namespace

namespace {
const qint64 maxCommandLine = 64 * 1024;
} // namespace

bool LoginServer::init()
{
    lastError.clear();
    // TLS: the files given in code, else those of the project settings. A
    // server told to use TLS whose files do not serve it does not start: it
    // never falls back to clear text.
    if (certificateFile.isEmpty() && privateKeyFile.isEmpty()) {
        certificateFile = globalProjectSettings.getLoginServerCertificateFile();
        privateKeyFile = globalProjectSettings.getLoginServerKeyFile();
    }
    if (!certificateFile.isEmpty() || !privateKeyFile.isEmpty()) {
        const QString error = tlsFilesError(certificateFile, privateKeyFile);
        if (!error.isEmpty()) {
            lastError = QStringLiteral("Сервер авторизации не запущен: %1").arg(error);
            ZV_LOG(Log::ErrorMessages) << "LoginServer::Not started, TLS files unusable:" << error;
            return false;
        }
    }
    serverName = objectHelper
                     ? objectHelper->getOptionValue(QStringLiteral("ИмяСервераАвторизации"), QVariant()).toString()
                     : QString();
    if (serverName.isEmpty())
        serverName = QStringLiteral("LoginServer");
    // 0 or empty: the default port; a number that is no port is passed
    // over with a log line.
    const QString portName = QStringLiteral("ПортСервераАвторизации");
    const int optionPort = objectHelper ? zvoptionvalues::portOption(
                                              portName, objectHelper->getOptionValue(portName, QVariant()), 0, "LoginServer")
                                        : 0;
    port = optionPort > 0 ? quint16(optionPort) : quint16(3103);
    netServer = new NetServer(serverName, port, usesTls(), certificateFile, privateKeyFile);
    netServer->SetHostInfoUsed(false);
    // Its commands carry a login, a password and a mode: a line of 64 KiB
    // holds any of them many times over. A longer line drops the peer as
    // soon as it passes the cap, before it costs more than the cap.
    netServer->SetMaxLineLength(maxCommandLine);
    // The connection caps, in all and per source address: set in code, else
    // by the options, else the engine's defaults (0 stands for those).
    int total = maxTotal;
    int perAddress = maxPerAddress;
    // A cap below 0 is the default, with a log line.
    const auto cap = [](const QString &name) {
        return zvoptionvalues::wholeNumberOption(name, objectHelper->getOptionValue(name, QVariant()), 0,
                                                 "LoginServer");
    };
    if (objectHelper && total <= 0)
        total = cap(QStringLiteral("МаксимумСоединенийСервераАвторизации"));
    if (objectHelper && perAddress <= 0)
        perAddress = cap(QStringLiteral("МаксимумСоединенийСАдресаСервераАвторизации"));
    // An option may lower the engine's cap, not raise it past what the
    // process's descriptors allow.
    const int ceiling = NetServer::defaultMaxConnections();
    netServer->setConnectionLimits(qMin(total, ceiling), qMin(perAddress, ceiling));
    // Passwords and the database account travel in these commands: in clear
    // they stay on this machine.
    if (!usesTls())
        netServer->setListenAddress(QStringLiteral("127.0.0.1"));
    connect(netServer, &NetServer::ProcessCommandFromNetServer, this, &LoginServer::processCommandFromNetServer,
            Qt::QueuedConnection);
    // A port another program holds (or one this process may not open):
    // no server, told as such, so that its host does not run on deaf.
    if (!netServer->Init()) {
        lastError = QStringLiteral("Сервер авторизации не запущен: не удалось открыть порт %1").arg(port);
        ZV_LOG(Log::ErrorMessages) << "LoginServer::Not started, port not opened:" << port;
        delete netServer;
        netServer = nullptr;
        return false;
    }
    return true;
}

bool LoginServer::destroy()
{
    return true;
}

QString LoginServer::connectionAddress(const QString &connectionName) const
{
    if (!netServer)
        return QString();
    for (const NetServer::ConnectionInfo &info : netServer->GetConnections(true)) {
        if (info.name != connectionName)
            continue;
        // A listener on every address sees an IPv4 peer as "::ffff:a.b.c.d":
        // the peer is counted and recorded under its IPv4 address, the same
        // whichever way the server listens.
        QHostAddress peer(info.address);
        bool mapped = false;
        const quint32 v4 = peer.protocol() == QAbstractSocket::IPv6Protocol ? peer.toIPv4Address(&mapped) : 0;
        return mapped ? QHostAddress(v4).toString() : info.address;
    }
    return QString();
}

bool LoginServer::isLoopbackAddress(const QString &address)
{
    QHostAddress host(address);
    if (host.protocol() == QAbstractSocket::IPv6Protocol) {
        bool mapped = false;
        const QHostAddress v4(host.toIPv4Address(&mapped));
        if (mapped)
            host = v4;
    }
    return !host.isNull() && host.isLoopback();
}

void LoginServer::processCommandFromNetServer(Command recvCmd)
{
    // The connection the command came on answers for it: its registered
    // name, stamped by the server, not the sender the peer wrote into the
    // command, receives the answer, and its failed logins count against it
    // and against the login it named from its address.
    const QString origin = recvCmd.Origin();
    if (origin.isEmpty())
        return;
    Command cmd = recvCmd;
    if (!cmd.CmdData().isEmpty() && !cmd.ParseXml(QString::fromUtf8(cmd.CmdData())))
        return;
    ZV_LOG(Log::NetCommands) << "LoginServer::Process command" << cmd.Cmd() << "from" << origin;
    if (!usersHelper || !netServer)
        return;
    if (cmd.Cmd() == QLatin1String("GetUsers")) {
        QStringList users;
        QVariantMap params;
        usersHelper->getUsers(QString(), users, params);
        Command answer(serverName, origin, QStringLiteral("0"), QStringLiteral("MSG"), QStringLiteral("Users"));
        // A hidden list is not sent at all: the answer says only that it is
        // hidden, and the client asks for the login to be typed.
        const bool hidden = params.value(QStringLiteral("hideUserList")).toBool();
        if (!hidden) {
            for (const QString &login : users)
                answer.AddArgument(QStringLiteral("AppName"), login);
        }
        if (params.contains(QStringLiteral("hideUserList")))
            answer.AddArgument(QStringLiteral("HideUserList"), hidden ? QStringLiteral("yes") : QStringLiteral("no"));
        netServer->SendCommand(answer, origin);
    } else if (cmd.Cmd() == QLatin1String("CheckUser")) {
        Command answer(serverName, origin, QStringLiteral("0"), QStringLiteral("MSG"),
                       QStringLiteral("CheckUserResult"));
        const QString clientAddr = connectionAddress(origin);
        if (clientAddr.isEmpty()) {
            // The connection went meanwhile: nobody to answer.
            return;
        }
        // The password and the database account never travel in clear
        // beyond this machine.
        if (!usesTls() && !isLoopbackAddress(clientAddr)) {
            QVariantMap error;
            UsersHelper::fillErrorMap(error, QString::fromUtf8(insecureConnectionText), QString(), QString());
            answer.AddArgument(QStringLiteral("Error"),
                               systemUtils ? systemUtils->variantMapToJson(error, true) : QStringLiteral("{}"));
            netServer->SendCommand(answer, origin);
            return;
        }
        UserInfo user;
        user.appName = cmd.GetArgument(QStringLiteral("AppName")).toString();
        user.password = cmd.GetArgument(QStringLiteral("Password")).toString();
        // The client's "ModeAuthorization" is not trusted: a remote login is
        // always a login of an application user whose password is checked.
        // Failures count for that login from this address and for this
        // connection (by the number it was accepted under, whatever name it
        // registers next): without TLS every client comes from 127.0.0.1,
        // so an address alone would let one peer block every login.
        const QString connection = QString::number(netServer->connectionSerial(origin));
        const UserInfo checked =
            usersHelper->checkUser(user, QStringLiteral("app"), QString(), clientAddr, false, connection);
        if (checked.id != 0) {
            answer.AddArgument(QStringLiteral("Id"), QString::number(checked.id));
            answer.AddArgument(QStringLiteral("AppName"), checked.appName);
            answer.AddArgument(QStringLiteral("ViewName"), checked.viewName);
            answer.AddArgument(QStringLiteral("UserName"), UsersHelper::encodeString(clientUserName));
            answer.AddArgument(QStringLiteral("Password"), UsersHelper::encodeString(clientPassword));
        } else {
            answer.AddArgument(QStringLiteral("Error"),
                               systemUtils ? systemUtils->variantMapToJson(usersHelper->getLastErrorMap(), true)
                                           : QStringLiteral("{}"));
        }
        netServer->SendCommand(answer, origin);
    }
}
