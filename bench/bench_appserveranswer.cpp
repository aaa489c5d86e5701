// What an answer of the application server costs the desktop program: the
// controller's request (BaseAppController::makeAppServerRequest: the HTTP
// exchange, the expansion of a compressed answer, its bounds and its map)
// against a bare client doing the same work on the same answer in the same
// run (a plain POST on its own network manager, the whole body read and, for
// a compressed answer, decoded and expanded: the answer's own bytes and
// nothing more). Each client runs in a process of its own, started from this
// one, so that the peak resident size of each is its own; the answers come
// from a plain HTTP server in this process on 127.0.0.1.
// The answers: "bomb", a compressed answer of a few tens of kilobytes that
// expands to 60 MB of zeros in one list; "plain", the same 60 MB sent as they
// are; "rows", a compressed answer of rows of five short texts inside the
// bounds (the form a query's rows come back in). For each: the growth of the
// peak resident size of the controller's client and of the bare client, its
// ratio, their times and whether the controller took the answer.
// Argument: the values of the "bomb" and "plain" lists (default 30,000,000).
#include "baseappcontroller.h"
#include "projectsettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

#include <cstdio>

namespace {

qint64 statusKb(const char *key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix(key);
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

class Controller : public BaseAppController
{
public:
    Controller()
        : BaseAppController(QStringLiteral("1.0"), QStringLiteral("1"), QStringLiteral("ZVBench"),
                            QStringLiteral("zvbenchappserver"), QStringLiteral("s_content_meta"))
    {
    }
};

// The client side, in its own process: prints "growthKb ms taken".
int runClient(const QString &mode, const QString &url)
{
    const qint64 before = statusKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    bool taken = false;
    if (mode == QLatin1String("controller")) {
        Controller controller;
        globalProjectSettings.setAppServerExist(url, QString());
        QObject sender;
        sender.setObjectName(QStringLiteral("DBUtils"));
        QVariant result;
        // The controller's own set-up is not the answer's: the peak is
        // measured from here.
        const qint64 start = statusKb("VmRSS:");
        timer.restart();
        taken = controller.makeAppServerRequest(&sender, QStringLiteral("1execDBOperation(QVariantMap)"),
                                                QVariantMap(), &result);
        const qint64 ms = timer.elapsed();
        std::printf("%lld %lld %d\n", statusKb("VmHWM:") - start, ms, int(taken));
        std::fflush(stdout);
        std::_Exit(0);
    }
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply *reply = manager.post(request, QByteArray("or=%7B%7D"));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    QByteArray body = reply->readAll();
    delete reply;
    if (body.startsWith("{\"raw\"")) {
        const int open = body.indexOf(':') + 2;
        const int close = body.lastIndexOf('"');
        const QByteArray text = qUncompress(QByteArray::fromBase64(body.mid(open, close - open)));
        body.clear();
        taken = !text.isEmpty();
    } else {
        taken = !body.isEmpty();
    }
    const qint64 ms = timer.elapsed();
    std::printf("%lld %lld %d\n", statusKb("VmHWM:") - before, ms, int(taken));
    std::fflush(stdout);
    return 0;
}

// A plain HTTP server that answers every request with one body.
class Server : public QObject
{
public:
    QByteArray body;
    bool listen()
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                auto *buffer = new QByteArray;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const int head = buffer->indexOf("\r\n\r\n");
                    if (head < 0)
                        return;
                    const int lengthAt = buffer->toLower().indexOf("content-length:");
                    const qint64 length =
                        lengthAt < 0 ? 0 : buffer->mid(lengthAt + 15, buffer->indexOf('\r', lengthAt) - lengthAt - 15)
                                               .trimmed()
                                               .toLongLong();
                    if (buffer->size() < head + 4 + length)
                        return;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n");
                    socket->write(body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                    delete buffer;
                    socket->deleteLater();
                });
            }
        });
        return server.listen(QHostAddress::LocalHost);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()); }

private:
    QTcpServer server;
};

struct Figures
{
    qint64 kb = 0;
    qint64 ms = 0;
    bool taken = false;
};

Figures runChild(const QString &mode, const QString &url)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QObject::connect(&child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--client"), mode, url});
    loop.exec();
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    Figures f;
    f.kb = parts.value(0).toLongLong();
    f.ms = parts.value(1).toLongLong();
    f.taken = parts.value(2) == "1";
    return f;
}

QByteArray zeros(qint64 count)
{
    QByteArray text("{\"r\":[0");
    text.reserve(int(count * 2 + 16));
    for (qint64 i = 1; i < count; ++i)
        text.append(",0", 2);
    text.append("]}");
    return text;
}

QByteArray compressed(const QByteArray &json)
{
    return "{\"raw\":\"" + qCompress(json, 9).toBase64() + "\"}";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--client"))
        return runClient(args.value(2), args.value(3));

    const qint64 values = args.size() > 1 ? args.value(1).toLongLong() : 30000000;
    QTextStream out(stdout);
    Server server;
    if (!server.listen()) {
        out << "no loopback server\n";
        return 1;
    }
    QJsonArray rows;
    for (int i = 0; i < 100000; ++i)
        rows.append(QJsonArray{QString::number(i), QStringLiteral("Товар %1").arg(i), QStringLiteral("шт"),
                               QStringLiteral("12.50"), QStringLiteral("2027-01-01")});
    const QByteArray rowsJson = QJsonDocument(QJsonObject{{QStringLiteral("r"), rows}}).toJson(QJsonDocument::Compact);

    struct Case
    {
        const char *name;
        QByteArray body;
        qint64 answerBytes;
    };
    const QByteArray plain = zeros(values);
    QVector<Case> cases;
    cases.append({"bomb", compressed(plain), plain.size()});
    cases.append({"plain", plain, plain.size()});
    cases.append({"rows", compressed(rowsJson), rowsJson.size()});
    int failures = 0;
    for (const Case &c : cases) {
        server.body = c.body;
        const Figures bare = runChild(QStringLiteral("bare"), server.url());
        const Figures client = runChild(QStringLiteral("controller"), server.url());
        out << c.name << ": " << c.body.size() << " bytes on the wire, " << c.answerBytes
            << " expanded; controller +" << client.kb << " KB in " << client.ms << " ms ("
            << (client.taken ? "taken" : "refused") << "), bare +" << bare.kb << " KB in " << bare.ms
            << " ms; memory ratio " << QString::number(double(qMax<qint64>(client.kb, 1)) / qMax<qint64>(bare.kb, 1), 'f', 2)
            << ", time ratio " << QString::number(double(qMax<qint64>(client.ms, 1)) / qMax<qint64>(bare.ms, 1), 'f', 2)
            << "\n";
        out.flush();
        if (QByteArray(c.name) == "rows" && !client.taken)
            ++failures;
    }
    return failures ? 1 : 0;
}
