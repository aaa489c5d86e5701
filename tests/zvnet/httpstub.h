#pragma once

// A loopback HTTP/1.1 server for the tests: it records every request and
// answers with whatever the test's handler returns.

#include <QHash>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

namespace zvnettest {

struct HttpStubRequest
{
    QByteArray method;
    QByteArray target; // path and query as sent
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

struct HttpStubResponse
{
    int status = 200; // 0: no answer at all
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

class HttpStub : public QTcpServer
{
    Q_OBJECT
public:
    std::function<HttpStubResponse(const HttpStubRequest &)> handler;
    QList<HttpStubRequest> requests;
    // Connections the client closed, and those the stub dropped.
    int closedByClient = 0;
    int dropped = 0;

    HttpStub()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    if (!s->property("zvDropped").toBool())
                        ++closedByClient;
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    // Closes every connection at once (a server gone away).
    void dropConnections()
    {
        for (QTcpSocket *s : findChildren<QTcpSocket *>()) {
            if (s->state() == QAbstractSocket::UnconnectedState)
                continue;
            ++dropped;
            s->setProperty("zvDropped", true);
            s->abort();
        }
    }

    QString url(const QString &path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

private:
    void read(QTcpSocket *s)
    {
        QByteArray &buffer = buffers[s];
        buffer.append(s->readAll());
        for (;;) {
            const int end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            HttpStubRequest request;
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (int i = 1; i < lines.size(); ++i) {
                const int colon = lines.at(i).indexOf(':');
                if (colon > 0)
                    request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                           lines.at(i).mid(colon + 1).trimmed());
            }
            const int length = request.headers.value("content-length").toInt();
            if (buffer.size() < end + 4 + length)
                return;
            request.body = buffer.mid(end + 4, length);
            buffer.remove(0, end + 4 + length);
            requests.append(request);
            const HttpStubResponse response = handler ? handler(request) : HttpStubResponse();
            if (response.status == 0)
                continue; // a server that never answers
            QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Stub\r\n";
            for (const auto &h : response.headers)
                out += h.first + ": " + h.second + "\r\n";
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n" + response.body;
            s->write(out);
        }
    }

    QHash<QTcpSocket *, QByteArray> buffers;
};

} // namespace zvnettest
