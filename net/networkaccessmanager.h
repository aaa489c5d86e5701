#pragma once

#include "zvnet_global.h"

#include <QNetworkAccessManager>

class QAuthenticator;

// The access manager of every HTTP request: answers credential requests with
// its user and password, and, when switched on, runs the Negotiate
// (Kerberos) step for servers that challenge with "Negotiate".
class ZVNET_EXPORT NetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    NetworkAccessManager();

    void setUseKerberosAuth(bool on) { useKerberos = on; }
    bool useKerberosAuth() const { return useKerberos; }
    void setServiceName(const QString &name) { serviceName = name; }
    QString getServiceName() const { return serviceName; }
    void setUserName(const QString &name) { userName = name; }
    QString getUserName() const { return userName; }
    void setUserPass(const QString &pass) { userPass = pass; }
    QString getUserPass() const { return userPass; }

public slots:
    void authentication(QNetworkReply *reply, QAuthenticator *auth);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData = nullptr) override;

private:
    // The Negotiate token for the service, or empty when none was obtained.
    QByteArray negotiateToken();

    bool useKerberos = false;
    QString serviceName;
    QString userName;
    QString userPass;
};
