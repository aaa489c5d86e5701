// Forwarding of database calls to an application server. The test plays
// both sides on the loopback interface: a stand-in for the application
// controller sends each request as the form field "or" over HTTP, and a
// small HTTP server runs it on a DBUtils of its own, answering with the
// compressed "raw" form.

#include "dbtestenv.h"

#include "dbutils.h"
#include "log.h"
#include "systemutils.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrlQuery>
#include <QtTest>

namespace {

// The application server: one request per connection, answered at once.
class LoopbackAppServer : public QObject
{
    Q_OBJECT
public:
    explicit LoopbackAppServer(QObject *target) : m_target(target)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &LoopbackAppServer::accept);
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/zv").arg(m_server.serverPort())); }

    QList<QVariantMap> requests;
    bool refuse = false;

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        int length = 0;
        for (const QByteArray &line : buffer.left(headerEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toInt();
        }
        if (buffer.size() < headerEnd + 4 + length)
            return;
        const QByteArray body = buffer.mid(headerEnd + 4, length);
        m_buffers.remove(socket);

        const QUrlQuery form(QString::fromUtf8(body));
        const QString json = form.queryItemValue(QStringLiteral("or"), QUrl::FullyDecoded);
        const QVariantMap request = QJsonDocument::fromJson(json.toUtf8()).object().toVariantMap();
        requests.append(request);

        QJsonObject answer;
        if (refuse) {
            answer.insert(QStringLiteral("e"), QStringLiteral("refused"));
        } else {
            QJsonObject inner;
            inner.insert(QStringLiteral("r"), QJsonValue::fromVariant(invoke(request)));
            const QByteArray packed =
                qCompress(QJsonDocument(inner).toJson(QJsonDocument::Compact)).toBase64();
            answer.insert(QStringLiteral("raw"), QString::fromLatin1(packed));
        }
        const QByteArray reply = QJsonDocument(answer).toJson(QJsonDocument::Compact);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(reply.size()) + "\r\n\r\n" + reply);
        socket->disconnectFromHost();
    }

    // Runs the slot the request names on the server's object of that name.
    QVariant invoke(const QVariantMap &request)
    {
        if (request.value(QStringLiteral("on")).toString() != m_target->objectName())
            return QVariant();
        const QByteArray signature = request.value(QStringLiteral("m")).toString().mid(1).toLatin1();
        const int index = m_target->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature));
        if (index < 0)
            return QVariant();
        const QMetaMethod method = m_target->metaObject()->method(index);
        QVariant result;
        if (method.parameterCount() == 0)
            method.invoke(m_target, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result));
        else
            method.invoke(m_target, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result),
                          Q_ARG(QVariantMap, request.value(QStringLiteral("p")).toMap()));
        return result;
    }

    QTcpServer m_server;
    QObject *m_target;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// What the application controller does for the system's requests.
class AppControllerStandIn : public QObject
{
    Q_OBJECT
public:
    QUrl serverUrl;
    bool enabled = false;
    quint64 requestNumber = 0;

public slots:
    void isAppServerExist(bool *result) { *result = enabled; }

    bool makeAppServerRequest(QObject *sender, QString method, QVariantMap params, QVariant *result)
    {
        QVariantMap request;
        request.insert(QStringLiteral("on"), sender->objectName());
        request.insert(QStringLiteral("m"), method);
        request.insert(QStringLiteral("p"), params);
        request.insert(QStringLiteral("u"), QStringLiteral("a1b2c3d4"));
        request.insert(QStringLiteral("n"), ++requestNumber);
        request.insert(QStringLiteral("c"), true);
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("or"),
                          QString::fromUtf8(QUrl::toPercentEncoding(QString::fromUtf8(
                              QJsonDocument(QJsonObject::fromVariantMap(request)).toJson(QJsonDocument::Compact)))));
        QNetworkRequest httpRequest(serverUrl);
        httpRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        QNetworkReply *reply = m_network.post(httpRequest, form.query(QUrl::FullyEncoded).toUtf8());
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            return false;
        QVariantMap answer = QJsonDocument::fromJson(reply->readAll()).object().toVariantMap();
        if (answer.contains(QStringLiteral("raw")))
            answer = QJsonDocument::fromJson(
                         qUncompress(QByteArray::fromBase64(answer.value(QStringLiteral("raw")).toString().toLatin1())))
                         .object()
                         .toVariantMap();
        if (!answer.value(QStringLiteral("e")).toString().isEmpty())
            return false;
        *result = answer.value(QStringLiteral("r"));
        return true;
    }

private:
    QNetworkAccessManager m_network;
};

} // namespace

class DBUtilsProxyTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void openDBIsSentAndTheServersAnswerComesBack();
    void serverTimeIsAskedOfTheServer();
    void cacheIsSwitchedOffWithAnApplicationServer();
    void failedRequestReportsFalseWithEmptyResults();
    void otherThreadsAlwaysRunLocally();
    void initWithAnApplicationServerLoadsNoPlugins();

private:
    QVariantMap lastOperation() const { return m_server->requests.last().value(QStringLiteral("p")).toMap(); }

    zvtest::TestDatabase m_db{QStringLiteral("zvdbproxy")};
    DBUtils *m_serverSide = nullptr;
    LoopbackAppServer *m_server = nullptr;
    AppControllerStandIn m_controller;
};

void DBUtilsProxyTest::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvdbtest::initGlobals(Log::Default);
    QString error;
    QVERIFY2(m_db.create(&error), qPrintable(error));
    // The server's own facade: a plain DBUtils, named like the client's.
    m_serverSide = new DBUtils();
    m_server = new LoopbackAppServer(m_serverSide);
    QVERIFY(m_server->listen());
    m_controller.serverUrl = m_server->url();
    connect(systemUtils, &SystemUtils::isAppServerExistInAppController, &m_controller,
            &AppControllerStandIn::isAppServerExist);
    connect(systemUtils, &SystemUtils::makeAppServerRequestInAppController, &m_controller,
            &AppControllerStandIn::makeAppServerRequest);
}

void DBUtilsProxyTest::cleanupTestCase()
{
    m_controller.enabled = false;
    if (dbUtils)
        dbUtils->closeDB(QStringLiteral("remote"));
    delete m_server;
    delete m_serverSide;
}

void DBUtilsProxyTest::init()
{
    m_controller.enabled = true;
    m_server->refuse = false;
    m_server->requests.clear();
    zvdbtest::takeLogLines();
}

void DBUtilsProxyTest::openDBIsSentAndTheServersAnswerComesBack()
{
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    QString errorStr;
    QVERIFY(dbUtils->openDB(QStringLiteral("QPSQL"), server.host, server.port, m_db.name(), server.user,
                            server.password, errorStr, QStringLiteral("remote")));
    QVERIFY(errorStr.isEmpty());
    QCOMPARE(m_server->requests.size(), 1);
    const QVariantMap request = m_server->requests.first();
    QCOMPARE(request.value(QStringLiteral("on")).toString(), QStringLiteral("DBUtils"));
    QCOMPARE(request.value(QStringLiteral("m")).toString(), QStringLiteral("1execDBOperation(QVariantMap)"));
    QCOMPARE(request.value(QStringLiteral("c")).toBool(), true);
    QCOMPARE(request.value(QStringLiteral("u")).toString(), QStringLiteral("a1b2c3d4"));
    const QVariantMap operation = lastOperation();
    QCOMPARE(operation.value(QStringLiteral("o")).toString(), QStringLiteral("openDB"));
    QCOMPARE(operation.value(QStringLiteral("cN")).toString(), QStringLiteral("remote"));
    QCOMPARE(operation.value(QStringLiteral("r")).toBool(), false);
    const QVariantMap params = operation.value(QStringLiteral("p")).toMap();
    QCOMPARE(params.value(QStringLiteral("databaseName")).toString(), m_db.name());
    QCOMPARE(params.value(QStringLiteral("port")).toInt(), server.port);

    // The server's error text comes back in the caller's errorStr.
    QVERIFY(!dbUtils->openDB(QStringLiteral("QPSQL"), server.host, server.port, QStringLiteral("zvdb_no_such_db"),
                             server.user, server.password, errorStr, QStringLiteral("missing")));
    QVERIFY2(errorStr.contains(QString::fromUtf8("Сообщение БД: ")), qPrintable(errorStr));
    QCOMPARE(m_server->requests.size(), 2);
    QVERIFY(m_server->requests.at(1).value(QStringLiteral("n")).toULongLong()
            > m_server->requests.at(0).value(QStringLiteral("n")).toULongLong());

    // The connection was opened by the server, on its side.
    QVERIFY(dbUtils->isConnected(QStringLiteral("remote")));
    QCOMPARE(lastOperation().value(QStringLiteral("o")).toString(), QStringLiteral("isConnected"));
    m_controller.enabled = false;
    QVERIFY(m_serverSide->isConnected(QStringLiteral("remote")));
    m_serverSide->closeDB(QStringLiteral("missing"));
}

void DBUtilsProxyTest::serverTimeIsAskedOfTheServer()
{
    const QVariant answer = dbUtils->getServerDateTime();
    QCOMPARE(m_server->requests.size(), 1);
    QCOMPARE(m_server->requests.first().value(QStringLiteral("m")).toString(), QStringLiteral("1getServerDateTime()"));
    QVERIFY(lastOperation().isEmpty());
    // It comes back as the transport gave it: here the JSON text of a date.
    QVERIFY(QDateTime::fromString(answer.toString(), Qt::ISODate).isValid());
}

void DBUtilsProxyTest::cacheIsSwitchedOffWithAnApplicationServer()
{
    QVERIFY(dbUtils->getCacheValues(QStringLiteral("QT.object.1.0")).isEmpty());
    QVariantMap value;
    value.insert(QStringLiteral("a"), 1);
    dbUtils->saveCacheValue(QStringLiteral("QT.object.1.0"), QStringLiteral("k"), value);
    dbUtils->clearCacheValue(QStringLiteral("QT.object.1.0"), QStringLiteral("k"));
    QVERIFY(m_server->requests.isEmpty());
}

void DBUtilsProxyTest::failedRequestReportsFalseWithEmptyResults()
{
    m_server->refuse = true;
    QVERIFY(!dbUtils->isConnected(QStringLiteral("remote")));
    QString errorStr = QStringLiteral("left over");
    QVERIFY(!dbUtils->openDB(QStringLiteral("user"), QStringLiteral("secret"), errorStr, QStringLiteral("remote")));
    QVERIFY(errorStr.isEmpty());
    QVariantMap results;
    results.insert(QStringLiteral("stale"), 1);
    QVERIFY(!dbUtils->execDBOperation(
        DBOperation::createOperation(QStringLiteral("noSuchOperation"), QStringLiteral("remote"), {}, nullptr),
        results));
    QVERIFY(results.isEmpty());
    QVERIFY(!dbUtils->getServerDateTime().isValid());
    QCOMPARE(m_server->requests.size(), 4);
    // Nothing ran on the client's own side.
    m_server->refuse = false;
    m_controller.enabled = false;
    QVERIFY(dbUtils->isConnected(QStringLiteral("remote")));
}

void DBUtilsProxyTest::otherThreadsAlwaysRunLocally()
{
    bool connected = false;
    QThread *thread = QThread::create([&]() { connected = dbUtils->isConnected(QStringLiteral("remote")); });
    thread->start();
    QVERIFY(thread->wait(60000));
    delete thread;
    QVERIFY(connected);
    QVERIFY(m_server->requests.isEmpty());
}

void DBUtilsProxyTest::initWithAnApplicationServerLoadsNoPlugins()
{
    dbUtils->init();
    const QString log = zvdbtest::takeLogLines().join('\n');
    QVERIFY(log.contains(QStringLiteral("DBUtils::Init finished")));
    QVERIFY(!log.contains(QStringLiteral("Loading database driver creator plugins")));
    m_controller.enabled = false;
    dbUtils->init(false);
    dbUtils->init(true);
    QVERIFY(zvdbtest::takeLogLines().join('\n').count(QStringLiteral("Loading database driver creator plugins")) == 2);
}

QTEST_GUILESS_MAIN(DBUtilsProxyTest)
#include "tst_dbutilsproxy.moc"
