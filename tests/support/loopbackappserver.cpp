/*
 * Carries a call from a proxy over real HTTP to a slot and back within one test. The controller
 * side posts the call as JSON in a form field and waits in a nested event loop; the server side
 * gathers the request, finds the slot by its signature, invokes it and sends the result back
 * compressed. Both sides can live in one thread, because the nested loop also drives the server's
 * sockets. The controller's enabled flag is shared between them and is off while the slot runs.
 */
#include "loopbackappserver.h"

#include "systemutils.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QUrlQuery>

namespace zvtest {

void AppControllerStandIn::connectToSystemUtils()
{
    // Both slots answer through a pointer argument, so they have to run before the emit returns;
    // the default connection does that while both objects live in one thread.
    connect(systemUtils, &SystemUtils::isAppServerExistInAppController, this, &AppControllerStandIn::isAppServerExist);
    connect(systemUtils, &SystemUtils::makeAppServerRequestInAppController, this,
            &AppControllerStandIn::makeAppServerRequest);
}

bool AppControllerStandIn::makeAppServerRequest(QObject *sender, QString method, QVariantMap params, QVariant *result)
{
    QVariantMap request;
    request.insert(QStringLiteral("on"), sender->objectName());
    request.insert(QStringLiteral("m"), method);
    request.insert(QStringLiteral("p"), params);
    request.insert(QStringLiteral("u"), QStringLiteral("a1b2c3d4"));
    request.insert(QStringLiteral("n"), ++requestNumber);
    request.insert(QStringLiteral("c"), true);
    QUrlQuery form;
    // Encoded before it is added, so that characters such as "&", "+" and "%" in the JSON stay
    // part of the value: "&" travels as "%26" and does not start another form field.
    form.addQueryItem(QStringLiteral("or"),
                      QString::fromUtf8(QUrl::toPercentEncoding(QString::fromUtf8(
                          QJsonDocument(QJsonObject::fromVariantMap(request)).toJson(QJsonDocument::Compact)))));
    QNetworkRequest httpRequest(serverUrl);
    httpRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = m_network.post(httpRequest, form.query(QUrl::FullyEncoded).toUtf8());
    // Makes the call synchronous for the sender, while timers and sockets of this thread go on
    // being served.
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    // The deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return false;
    QVariantMap answer = QJsonDocument::fromJson(reply->readAll()).object().toVariantMap();
    // Undoes the server's packing in reverse order: base64 first, then qUncompress(), then the
    // JSON with the result in "r".
    if (answer.contains(QStringLiteral("raw")))
        answer = QJsonDocument::fromJson(
                     qUncompress(QByteArray::fromBase64(answer.value(QStringLiteral("raw")).toString().toLatin1())))
                     .object()
                     .toVariantMap();
    // Like a network error, a non-empty "e" returns false and leaves *result untouched.
    if (!answer.value(QStringLiteral("e")).toString().isEmpty())
        return false;
    *result = answer.value(QStringLiteral("r"));
    return true;
}

LoopbackAppServer::LoopbackAppServer(QObject *target, AppControllerStandIn *controller)
    : m_target(target), m_controller(controller)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackAppServer::accept);
}

bool LoopbackAppServer::listen()
{
    // No port is given, so the system chooses one; url() is therefore meaningful only after this
    // succeeded.
    return m_server.listen(QHostAddress::LocalHost);
}

QUrl LoopbackAppServer::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/zv").arg(m_server.serverPort()));
}

void LoopbackAppServer::accept()
{
    // One newConnection signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { read(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopbackAppServer::read(QTcpSocket *socket)
{
    // A request may arrive in pieces, so each socket's bytes are gathered here across calls until
    // the request is whole.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    int length = 0;
    for (const QByteArray &line : buffer.left(headerEnd).split('\n')) {
        // The header name with its colon is 15 characters long; trimmed() also drops the "\r" left
        // by the split. Without this header the length stays 0.
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toInt();
    }
    // With the headers ending at 120 and a length of 42, the request is whole at 120 + 4 + 42 =
    // 166 bytes.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    // Copied out first, because buffer refers to the hash entry removed next.
    const QByteArray body = buffer.mid(headerEnd + 4, length);
    m_buffers.remove(socket);

    const QUrlQuery form(QString::fromUtf8(body));
    const QString json = form.queryItemValue(QStringLiteral("or"), QUrl::FullyDecoded);
    const QVariantMap request = QJsonDocument::fromJson(json.toUtf8()).object().toVariantMap();
    // Recorded before the answer is chosen, so refused and canned requests are listed too.
    requests.append(request);

    QJsonObject answer;
    if (refuse) {
        answer.insert(QStringLiteral("e"), QStringLiteral("refused"));
    } else {
        QJsonObject inner;
        // A valid canned answer replaces the call altogether: the slot does not run.
        inner.insert(QStringLiteral("r"), QJsonValue::fromVariant(cannedAnswer.isValid() ? cannedAnswer : invoke(request)));
        const QByteArray packed = qCompress(QJsonDocument(inner).toJson(QJsonDocument::Compact)).toBase64();
        answer.insert(QStringLiteral("raw"), QString::fromLatin1(packed));
    }
    const QByteArray reply = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                  + QByteArray::number(reply.size()) + "\r\n\r\n" + reply);
    // Closes only after the pending reply has been written.
    socket->disconnectFromHost();
}

QVariant LoopbackAppServer::invoke(const QVariantMap &request)
{
    // An unknown object or method is no error to the caller: it gets an empty result.
    if (request.value(QStringLiteral("on")).toString() != m_target->objectName())
        return QVariant();
    // Drops the leading digit that Qt's SLOT() macro puts before a signature: "1load(QVariantMap)"
    // becomes "load(QVariantMap)".
    const QByteArray signature = request.value(QStringLiteral("m")).toString().mid(1).toLatin1();
    const int index = m_target->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature));
    if (index < 0)
        return QVariant();
    const QMetaMethod method = m_target->metaObject()->method(index);
    const QVariantMap params = request.value(QStringLiteral("p")).toMap();
    // The old value is kept and put back after the call, so a controller that was already disabled
    // stays so.
    const bool forwarding = m_controller && m_controller->enabled;
    if (m_controller)
        m_controller->enabled = false;
    QVariant result;
    // A slot without a result answers an empty value; one without
    // parameters is called without the request's map.
    const bool hasResult = method.returnType() != QMetaType::Void;
    if (method.parameterCount() == 0) {
        // invoke() compares the return type by name, so a slot returning something other than
        // QVariant is not run and the result stays empty.
        if (hasResult)
            method.invoke(m_target, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result));
        else
            method.invoke(m_target, Qt::DirectConnection);
    } else if (hasResult) {
        method.invoke(m_target, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariantMap, params));
    } else {
        method.invoke(m_target, Qt::DirectConnection, Q_ARG(QVariantMap, params));
    }
    if (m_controller)
        m_controller->enabled = forwarding;
    return result;
}

} // namespace zvtest
