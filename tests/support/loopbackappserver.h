#pragma once

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

class QTcpSocket;

// Both sides of an application server on the loopback interface, for the
// tests of the proxies that forward calls to one.
namespace zvtest {

// What the application controller does for the system's requests: it sends
// each request as the form field "or" over HTTP to serverUrl and unpacks the
// compressed "raw" answer.
class AppControllerStandIn : public QObject
{
    Q_OBJECT
public:
    QUrl serverUrl;
    // Whether the stand-in reports an application server.
    bool enabled = false;
    quint64 requestNumber = 0;

    // Answers systemUtils' questions for the application controller.
    void connectToSystemUtils();

public slots:
    void isAppServerExist(bool *result) { *result = enabled; }
    bool makeAppServerRequest(QObject *sender, QString method, QVariantMap params, QVariant *result);

private:
    QNetworkAccessManager m_network;
};

// The application server: one request per connection, answered at once by
// the slot the request names on the server's object of that name.
class LoopbackAppServer : public QObject
{
    Q_OBJECT
public:
    // With a controller, it reports no application server while the slot
    // runs, as in the server process: the target may share this process's
    // globals and its calls must not be forwarded again.
    explicit LoopbackAppServer(QObject *target, AppControllerStandIn *controller = nullptr);

    bool listen();
    QUrl url() const;

    // Every request received, in map form ("on", "m", "p", ...).
    QList<QVariantMap> requests;
    // Answers every request with an error.
    bool refuse = false;
    // When valid, the answer to every request in place of the slot's result.
    QVariant cannedAnswer;

private:
    void accept();
    void read(QTcpSocket *socket);
    QVariant invoke(const QVariantMap &request);

    QTcpServer m_server;
    QObject *m_target;
    AppControllerStandIn *m_controller;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

} // namespace zvtest
