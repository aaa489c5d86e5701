#pragma once

#include "zvappcontrol_global.h"
#include "projectsettings.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QStringList>
#include <QVariantMap>

#include "command.h"
class NetClient;

// The client side of the login commands ("GetUsers"/"Users",
// "CheckUser"/"CheckUserResult") over the command protocol. Each request
// waits, processing events, for its answer or the time-out.
class ZVAPPCONTROL_EXPORT LoginClient : public QObject
{
    Q_OBJECT

public:
    explicit LoginClient(QObject *parent = nullptr);
    ~LoginClient() override;

    // Talk to the server over TLS, trusting these certificates besides the
    // system's own (a self-signed server certificate); call before init.
    void setTls(bool useTls, const QList<QSslCertificate> &caCertificates = QList<QSslCertificate>());
    bool init(const QString &serverAddr);
    bool waitConnection();
    QStringList getUsers();
    UserInfo checkUser(const UserInfo &user, const QString &modeAuthorization);
    bool isHideUserList() const { return hideUserListFlag; }
    QVariantMap getLastErrorMap() const { return lastErrorMap; }
    bool destroy();

    QString getHost() const { return host; }
    int getPort() const { return port; }
    QString getServerName() const { return serverName; }
    void setTimeoutSeconds(int seconds) { timeoutSeconds = seconds; }
    // Without TLS a login is sent only to a server on the loopback.
    static bool isLoopbackHost(const QString &hostName);

private slots:
    void processCommandFromNetClient(Command recvCmd);

private:
    template <typename Condition>
    bool wait(Condition condition);
    void setLastErrorMap(const QString &text, const QString &informativeText, const QString &detailedText);
    void setBlockFinishTime(const QDateTime &currentTime, const QDateTime &blockFinishTime);

    NetClient *netClient = nullptr;
    int timeoutSeconds = 30;
    bool useTls = false;
    QList<QSslCertificate> trusted;
    QString serverName;
    QString host;
    int port = 0;
    bool usersReceived = false;
    QStringList users;
    bool hideUserListFlag = false;
    bool checkAnswered = false;
    // The check waiting for its answer, and the login it asked for: an
    // answer that comes while none waits, or accepts another login (the
    // late answer of an earlier check), is not this check's.
    bool checkWaiting = false;
    QString checkLogin;
    UserInfo checkResult;
    QVariantMap lastErrorMap;
};
