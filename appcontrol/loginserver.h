#pragma once

#include "zvappcontrol_global.h"

#include <QObject>
#include <QString>

#include "command.h"
class NetServer;

// Answers the login commands of the login clients: the list of logins and
// the check of a login and password against this process's users
// dictionary. Each answer goes to the connection the command came on,
// whatever sender the peer names, and failed logins count against that
// connection and against the login from that connection's address (never
// against the address alone: without TLS every client is 127.0.0.1). The server always checks in the application-user mode, so the
// password is verified whatever mode a client names, and it hands a client
// only the database account set with setClientAccount (never the account it
// is itself connected with), and only after an accepted check.
class ZVAPPCONTROL_EXPORT LoginServer : public QObject
{
    Q_OBJECT

public:
    explicit LoginServer(QObject *parent = nullptr);
    ~LoginServer() override;

    // Reads the options and settings and starts listening. False, with the
    // reason in getLastError(), when TLS files are named (in code or in the
    // settings "loginServerCertificateFile"/"loginServerKeyFile") and
    // cannot serve: no server then, rather than one in clear.
    bool init();
    QString getLastError() const { return lastError; }
    bool destroy();
    void setClientAccount(const QString &userName, const QString &password);
    // Serve the login commands over TLS with this certificate and private
    // key (PEM files, the key without a pass phrase); call before init.
    // Without it the project settings name the files. Without it the server listens on
    // 127.0.0.1 only and checks no login of a peer beyond the loopback: the
    // password and the database account never travel in clear.
    void setTls(const QString &certificateFile, const QString &privateKeyFile);
    // The caps on connections in all and per source address (0: the
    // options "МаксимумСоединенийСервераАвторизации" and
    // "МаксимумСоединенийСАдресаСервераАвторизации", else the net engine's
    // defaults; never above the engine's descriptor share); call before
    // init.
    void setConnectionLimits(int total, int perAddress);
    bool usesTls() const { return !certificateFile.isEmpty(); }

    QString getServerName() const { return serverName; }
    quint16 getPort() const { return port; }
    NetServer *getNetServer() const { return netServer; }
    static bool isLoopbackAddress(const QString &address);
    static constexpr const char *insecureConnectionText =
        "Соединение с сервером аутентификации не защищено: вход возможен только по TLS";

private slots:
    void processCommandFromNetServer(Command recvCmd);

private:
    // The peer address of the connection of this registered name (empty
    // when it is gone).
    QString connectionAddress(const QString &connectionName) const;

    NetServer *netServer = nullptr;
    QString serverName;
    quint16 port = 0;
    QString clientUserName;
    QString clientPassword;
    QString certificateFile;
    QString privateKeyFile;
    int maxTotal = 0;
    int maxPerAddress = 0;
    QString lastError;
};
