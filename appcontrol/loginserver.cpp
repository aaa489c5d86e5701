#include "loginserver.h"

#include "command.h"
#include "log.h"
#include "netserver.h"
#include "objecthelper.h"
#include "systemutils.h"
#include "usershelper.h"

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

bool LoginServer::init()
{
    serverName = objectHelper
                     ? objectHelper->getOptionValue(QStringLiteral("ИмяСервераАвторизации"), QVariant()).toString()
                     : QString();
    if (serverName.isEmpty())
        serverName = QStringLiteral("LoginServer");
    const int optionPort =
        objectHelper ? objectHelper->getOptionValue(QStringLiteral("ПортСервераАвторизации"), QVariant()).toInt() : 0;
    port = optionPort > 0 && optionPort < 65536 ? quint16(optionPort) : quint16(3103);
    netServer = new NetServer(serverName, port, usesTls(), certificateFile, privateKeyFile);
    netServer->SetHostInfoUsed(false);
    connect(netServer, &NetServer::ProcessCommandFromNetServer, this, &LoginServer::processCommandFromNetServer,
            Qt::QueuedConnection);
    netServer->Init();
    return true;
}

bool LoginServer::destroy()
{
    return true;
}

void LoginServer::processCommandFromNetServer(Command recvCmd)
{
    Command cmd = recvCmd;
    if (!cmd.CmdData().isEmpty() && !cmd.ParseXml(QString::fromUtf8(cmd.CmdData())))
        return;
    ZV_LOG(Log::NetCommands) << "LoginServer::Process command" << cmd.Cmd();
    if (!usersHelper || !netServer)
        return;
    const QString receiver = cmd.Sender();
    if (cmd.Cmd() == QLatin1String("GetUsers")) {
        QStringList users;
        QVariantMap params;
        usersHelper->getUsers(QString(), users, params);
        Command answer(serverName, receiver, QStringLiteral("0"), QStringLiteral("MSG"), QStringLiteral("Users"));
        for (const QString &login : users)
            answer.AddArgument(QStringLiteral("AppName"), login);
        if (params.contains(QStringLiteral("hideUserList")))
            answer.AddArgument(QStringLiteral("HideUserList"),
                               params.value(QStringLiteral("hideUserList")).toBool() ? QStringLiteral("yes")
                                                                                      : QStringLiteral("no"));
        netServer->SendCommand(answer, receiver);
    } else if (cmd.Cmd() == QLatin1String("CheckUser")) {
        UserInfo user;
        user.appName = cmd.GetArgument(QStringLiteral("AppName")).toString();
        user.password = cmd.GetArgument(QStringLiteral("Password")).toString();
        // The client's "ModeAuthorization" is not trusted: a remote login is
        // always a login of an application user whose password is checked.
        const QString clientAddr = netServer->GetConnectionAddr(receiver);
        const UserInfo checked = usersHelper->checkUser(user, QStringLiteral("app"), QString(), clientAddr, false);
        Command answer(serverName, receiver, QStringLiteral("0"), QStringLiteral("MSG"),
                       QStringLiteral("CheckUserResult"));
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
        netServer->SendCommand(answer, receiver);
    }
}
