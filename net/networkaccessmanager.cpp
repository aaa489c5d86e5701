/*
 * Answers credential challenges with the stored user and password. With Kerberos switched on, each
 * request is preceded by a probe with an empty body, and the real request carries a Negotiate
 * token if that probe was challenged. The caller gets only the second reply. The stored settings
 * are read when a request or challenge comes, so they must be set before it.
 */
#include "networkaccessmanager.h"

#include "log.h"
#include "negotiate.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QEventLoop>
#include <QNetworkReply>

NetworkAccessManager::NetworkAccessManager()
{
    // The authenticator has to be filled before the signal returns, so this must stay a direct
    // call on the manager's thread.
    connect(this, &QNetworkAccessManager::authenticationRequired, this, &NetworkAccessManager::authentication);
}

void NetworkAccessManager::authentication(QNetworkReply *, QAuthenticator *auth)
{
    auth->setUser(userName);
    auth->setPassword(userPass);
}

// Only SEC_E_OK and SEC_I_CONTINUE_NEEDED give a token; for another status the result is empty and
// createRequest adds no Authorization header.
QByteArray NetworkAccessManager::negotiateToken()
{
    negotiate::Context context;
    const negotiate::Status acquired = context.acquireCredentials();
    ZV_LOG(Log::Net) << "NetworkAccessManager::Acquire" << qint32(acquired);
    QByteArray token;
    const negotiate::Status status = context.initSecurityContext(serviceName.toUtf8(), &token);
    if (status == negotiate::SEC_E_OK)
        return token;
    if (negotiate::isNamedFailure(status))
        ZV_LOG(Log::NetError) << "NetworkAccessManager::SSPI Error: Something goes wrong in initialize security context"
                              << negotiate::statusName(status);
    ZV_LOG(Log::NetError) << "NetworkAccessManager::SSPI Error: Something goes wrong in initialize security context."
                          << context.lastError();
    // A continuation still carries the first token of the exchange.
    return status == negotiate::SEC_I_CONTINUE_NEEDED ? token : QByteArray();
}

QNetworkReply *NetworkAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                   QIODevice *outgoingData)
{
    if (!useKerberos)
        return QNetworkAccessManager::createRequest(op, request, outgoingData);

    // The probe goes out with an empty body; its answer says whether the
    // server asks for Negotiate. Its finished signal is not the caller's.
    QBuffer empty;
    empty.open(QIODevice::ReadOnly);
    QNetworkReply *probe = QNetworkAccessManager::createRequest(op, request, &empty);
    // A finished reply does not emit finished again, so the loop would never quit.
    if (!probe->isFinished()) {
        QEventLoop loop;
        connect(probe, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const bool challenged = probe->rawHeader("WWW-Authenticate") == "Negotiate";
    probe->deleteLater();

    QNetworkRequest proper(request);
    if (challenged) {
        const QByteArray token = negotiateToken();
        if (!token.isEmpty())
            proper.setRawHeader("Authorization", "Negotiate " + token.toBase64());
    }
    // The probe did not read outgoingData, so the body is still whole here.
    return QNetworkAccessManager::createRequest(op, proper, outgoingData);
}
