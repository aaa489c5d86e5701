// The query executor's forwarding to an application server. The test plays
// both sides on the loopback interface: a stand-in for the application
// controller sends each request as the form field "or" over HTTP, and a
// small HTTP server runs it on a plain executor of its own, answering with
// the compressed "raw" form.
#include "metadatatestenv.h"

#include "dbutils.h"
#include "queryexecutor.h"
#include "systemutils.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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
    explicit LoopbackAppServer(QObject *target, bool *forwarding) : m_target(target), m_forwarding(forwarding)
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
        // The server shares this process's database facade; its own calls
        // must not be forwarded again.
        const bool forwarding = *m_forwarding;
        *m_forwarding = false;
        const QVariantMap params = request.value(QStringLiteral("p")).toMap();
        if (method.returnType() == QMetaType::Void)
            method.invoke(m_target, Qt::DirectConnection, Q_ARG(QVariantMap, params));
        else
            method.invoke(m_target, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariantMap, params));
        *m_forwarding = forwarding;
        return result;
    }

    QTcpServer m_server;
    QObject *m_target;
    bool *m_forwarding;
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

using QueryExecutor::QueryParams;
using QueryExecutor::QueryResult;

class DbQueryExecutorProxyTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QueryExecutor::QueryExecutor *m_serverSide = nullptr;
    LoopbackAppServer *m_server = nullptr;
    AppControllerStandIn m_controller;

    QVariantMap lastParams() const { return m_server->requests.last().value(QStringLiteral("p")).toMap(); }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvmetadatatest::initGlobals();
        QString error;
        QVERIFY2(zvmetadatatest::openDemoDatabase(m_db, &error), qPrintable(error));
        m_serverSide = new QueryExecutor::QueryExecutor();
        // Only the client's executor answers the database layer.
        QObject::disconnect(dbUtils, nullptr, m_serverSide, nullptr);
        m_server = new LoopbackAppServer(m_serverSide, &m_controller.enabled);
        QVERIFY(m_server->listen());
        m_controller.serverUrl = m_server->url();
        connect(systemUtils, &SystemUtils::isAppServerExistInAppController, &m_controller,
                &AppControllerStandIn::isAppServerExist);
        connect(systemUtils, &SystemUtils::makeAppServerRequestInAppController, &m_controller,
                &AppControllerStandIn::makeAppServerRequest);
    }

    void cleanupTestCase()
    {
        m_controller.enabled = false;
        delete m_server;
        delete m_serverSide;
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void init()
    {
        m_controller.enabled = true;
        m_server->requests.clear();
    }

    void queryRunsOnTheServer()
    {
        const QString text = QStringLiteral("SELECT Т.Наименование AS Имя FROM Номенклатура Т WHERE Т.Код = :id");
        const QueryResult result = queryExecutor->execQuery(
            text, QueryParams(3, QStringList{QStringLiteral("Имя")}), false,
            QueryBindValueList{QueryBindValue(QStringLiteral("id"), 3)});
        QCOMPARE(m_server->requests.size(), 1);
        const QVariantMap request = m_server->requests.first();
        QCOMPARE(request.value(QStringLiteral("on")).toString(), QStringLiteral("QueryExecutor"));
        QCOMPARE(request.value(QStringLiteral("m")).toString(), QStringLiteral("1execQuery(QVariantMap)"));
        const QVariantMap params = lastParams();
        QCOMPARE(params.value(QStringLiteral("q")).toString(), text);
        QCOMPARE(QueryParams(params.value(QStringLiteral("p")).toMap()).fieldNames, QStringList{QStringLiteral("Имя")});
        QCOMPARE(params.value(QStringLiteral("bv")).toList().size(), 1);
        QVERIFY(params.contains(QStringLiteral("rv")));
        QCOMPARE(params.value(QStringLiteral("cN")).toString(), DBUtils::defaultConnectionName);
        QVERIFY2(result.result, qPrintable(result.errorDetailStr));
        QCOMPARE(result.queryParams.resultType, 3);
        QCOMPARE(result.getRecordValue(QStringLiteral("Имя")).toString(), QStringLiteral("Кофе молотый"));
        QVERIFY(result.getFieldNames().isEmpty());

        // Invoked by name on the global object, the proxy's override runs.
        QueryResult invoked;
        QVERIFY(QMetaObject::invokeMethod(
            queryExecutor, "execQuery", Q_RETURN_ARG(QueryResult, invoked), Q_ARG(QString, text),
            Q_ARG(QueryParams, QueryParams(1, 1)), Q_ARG(bool, false),
            Q_ARG(QueryBindValueList, QueryBindValueList{QueryBindValue(QStringLiteral("id"), 2)}),
            Q_ARG(QueryBindValueList, QueryBindValueList()), Q_ARG(bool, false), Q_ARG(bool, false),
            Q_ARG(QString, DBUtils::defaultConnectionName)));
        QCOMPARE(m_server->requests.size(), 2);
        QCOMPARE(invoked.getRecordValue(0).toString(), QStringLiteral("Чай чёрный"));
    }

    void keptQueriesLiveOnTheServer()
    {
        const QString alias = QStringLiteral("remoteGoods");
        const QString text = QStringLiteral("SELECT Т.Наименование AS Имя FROM Номенклатура Т WHERE Т.Код = :id");
        QVariantList rows = queryExecutor->execMetaQueryForReuse(alias, text, false,
                                                                 {QueryBindValue(QStringLiteral("id"), 2)}).toList();
        QCOMPARE(rows.size(), 1);
        QVERIFY(m_serverSide->havePreparedMetaQuery(alias));
        QVERIFY(queryExecutor->havePreparedMetaQuery(alias));
        QCOMPARE(m_server->requests.last().value(QStringLiteral("m")).toString(),
                 QStringLiteral("1havePreparedMetaQuery(QVariantMap)"));
        rows = queryExecutor->execPreparedQuery(alias, {QueryBindValue(QStringLiteral("id"), 3)}).toList();
        QCOMPARE(rows.first().toMap().value(QStringLiteral("Имя")).toMap().value(QStringLiteral("value")).toString(),
                 QStringLiteral("Кофе молотый"));
        queryExecutor->clearPreparedMetaQuery(alias);
        QVERIFY(!m_serverSide->havePreparedMetaQuery(alias));

        const QVariantMap simple = queryExecutor->execMetaQuerySimple(
            QStringLiteral("SELECT Т.Код AS Код FROM Номенклатура Т ORDER BY Т.Код")).toMap();
        QCOMPARE(simple.value(QStringLiteral("records")).toList().size(), 3);
        QCOMPARE(lastParams().value(QStringLiteral("ss")).toBool(), true);

        // Without an application server everything stays local.
        m_controller.enabled = false;
        m_server->requests.clear();
        queryExecutor->execMetaQueryForReuse(alias, text, false, {QueryBindValue(QStringLiteral("id"), 2)});
        QVERIFY(m_server->requests.isEmpty());
        QVERIFY(queryExecutor->havePreparedMetaQuery(alias));
        QVERIFY(!m_serverSide->havePreparedMetaQuery(alias));
        queryExecutor->clearPreparedMetaQuery(alias);
    }

    void otherThreadsRunLocally()
    {
        QueryResult result;
        QThread *thread = QThread::create([&result]() {
            result = queryExecutor->execQuery(QStringLiteral("SELECT Т.Код AS Код FROM Номенклатура Т"),
                                              QueryParams(1, 1), false, {}, {}, false, false,
                                              QStringLiteral("worker"));
        });
        QString error;
        m_controller.enabled = false;
        QVERIFY2(zvmetadatatest::openConnection(m_db.name(), QStringLiteral("worker"), &error), qPrintable(error));
        // Configured, but a worker thread never asks the server.
        m_controller.enabled = true;
        thread->start();
        while (!thread->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        thread->wait();
        delete thread;
        QVERIFY(m_server->requests.isEmpty());
        QVERIFY2(result.result, qPrintable(result.errorDetailStr));
        QCOMPARE(result.size(), 3);
        m_controller.enabled = false;
        dbUtils->closeDB(QStringLiteral("worker"));
    }
};

QTEST_GUILESS_MAIN(DbQueryExecutorProxyTest)
#include "tst_db_queryexecutorproxy.moc"
