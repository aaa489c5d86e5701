// The query executor's forwarding to an application server. The test plays
// both sides on the loopback interface: a stand-in for the application
// controller sends each request as the form field "or" over HTTP, and a
// small HTTP server runs it on a plain executor of its own, answering with
// the compressed "raw" form.
#include "metadatatestenv.h"

#include "dbutils.h"
#include "loopbackappserver.h"
#include "queryexecutor.h"
#include "systemutils.h"

#include <QThread>
#include <QtTest>

using zvtest::AppControllerStandIn;
using zvtest::LoopbackAppServer;

using QueryExecutor::QueryParams;
using QueryExecutor::QueryResult;

// Two executors share this process: the global queryExecutor acts as the client and m_serverSide
// runs what arrives over HTTP. Flipping m_controller.enabled picks who runs a query, and the
// length of m_server->requests tells which one did, so the tests check that count next to the
// rows.
class DbQueryExecutorProxyTest : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    // Owned here and by hand, like m_server; both start as null so that cleanupTestCase can delete
    // them even when initTestCase stopped before creating them.
    QueryExecutor::QueryExecutor *m_serverSide = nullptr;
    LoopbackAppServer *m_server = nullptr;
    AppControllerStandIn m_controller;

    // Needs at least one logged request, since last() must not be called on an empty list. Callers
    // check or cause a request first.
    QVariantMap lastParams() const { return m_server->requests.last().value(QStringLiteral("p")).toMap(); }

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        zvmetadatatest::initGlobals();
        QString error;
        QVERIFY2(zvmetadatatest::openDemoDatabase(m_db, &error), qPrintable(error));
        // Has to exist before the disconnect below, which cuts every connection from dbUtils to
        // this object.
        m_serverSide = new QueryExecutor::QueryExecutor();
        // Only the client's executor answers the database layer.
        QObject::disconnect(dbUtils, nullptr, m_serverSide, nullptr);
        m_server = new LoopbackAppServer(m_serverSide, &m_controller);
        QVERIFY(m_server->listen());
        // The address is read only once listen() has succeeded, and the controller gets it before
        // it is connected, so no request can go out without a target.
        m_controller.serverUrl = m_server->url();
        m_controller.connectToSystemUtils();
    }

    void cleanupTestCase()
    {
        // Forwarding ends before the server is deleted, so nothing run during teardown is sent to
        // an object that is gone. The server goes before the executor it was given a pointer to.
        m_controller.enabled = false;
        delete m_server;
        delete m_serverSide;
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // Runs before each test. Several tests leave forwarding off at their end, and every request
    // count below starts from zero.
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
        // The leading 1 is the mark Qt's SLOT() macro puts before a signature, so the method
        // travels in the form that macro produces.
        QCOMPARE(request.value(QStringLiteral("m")).toString(), QStringLiteral("1execQuery(QVariantMap)"));
        const QVariantMap params = lastParams();
        QCOMPARE(params.value(QStringLiteral("q")).toString(), text);
        // The parameters cross as a map, and QueryParams is rebuilt from it here, which checks the
        // round trip rather than the layout of the map.
        QCOMPARE(QueryParams(params.value(QStringLiteral("p")).toMap()).fieldNames, QStringList{QStringLiteral("Имя")});
        QCOMPARE(params.value(QStringLiteral("bv")).toList().size(), 1);
        QVERIFY(params.contains(QStringLiteral("rv")));
        QCOMPARE(params.value(QStringLiteral("cN")).toString(), DBUtils::defaultConnectionName);
        QVERIFY2(result.result, qPrintable(result.errorDetailStr));
        QCOMPARE(result.queryParams.resultType, 3);
        QCOMPARE(result.getRecordValue(QStringLiteral("Имя")).toString(), QStringLiteral("Кофе молотый"));

        // Invoked by name on the global object, the proxy's override runs.
        QueryResult invoked;
        // The method is looked up at run time by name and argument types, so a changed signature
        // fails this check, not the build. The result can be returned directly because caller and
        // object live in the same thread.
        QVERIFY(QMetaObject::invokeMethod(
            queryExecutor, "execQuery", Q_RETURN_ARG(QueryResult, invoked), Q_ARG(QString, text),
            Q_ARG(QueryParams, QueryParams(1, 1)), Q_ARG(bool, false),
            Q_ARG(QueryBindValueList, QueryBindValueList{QueryBindValue(QStringLiteral("id"), 2)}),
            Q_ARG(QueryBindValueList, QueryBindValueList()), Q_ARG(bool, false), Q_ARG(bool, false),
            Q_ARG(QString, DBUtils::defaultConnectionName)));
        // A rise from 1 to 2 shows that the call by name was forwarded too; the right row alone
        // would also come from a local run.
        QCOMPARE(m_server->requests.size(), 2);
        QCOMPARE(invoked.getRecordValue(0).toString(), QStringLiteral("Чай чёрный"));
    }

    // The all-columns form reads its rows by the column names, which cross
    // the server with the result; so does the count of changed rows.
    void allColumnsAndChangedRowsCrossTheServer()
    {
        const QString text = QStringLiteral("SELECT Т.Код AS Код, Т.Наименование AS Имя FROM Номенклатура Т WHERE Т.Код = 2");
        QVariant answer;
        queryExecutor->execQuery(answer, text);
        QCOMPARE(m_server->requests.size(), 1);
        const QVariantList rows = answer.toList();
        QCOMPARE(rows.size(), 1);
        const QVariantMap row = rows.first().toMap();
        // Looks for the value under any column name and prints the names on failure; the
        // comparison with the local rows below covers the names themselves.
        QVERIFY2(row.values().contains(QVariant(QStringLiteral("Чай чёрный"))), qPrintable(row.keys().join(',')));
        // The same rows as a local run gives.
        m_controller.enabled = false;
        QVariant local;
        queryExecutor->execQuery(local, text);
        m_controller.enabled = true;
        // Still 1, so the second run did not reach the server and the comparison really sets a
        // remote answer against a local one.
        QCOMPARE(m_server->requests.size(), 1);
        QCOMPARE(rows, local.toList());

        // Setting the price to itself leaves the goods as the other tests expect them, while
        // matched rows still count: codes 2 and 3 give 2.
        const QueryResult changed = queryExecutor->execQuery(
            QStringLiteral("UPDATE Справочник.Номенклатура SET Цена = Цена WHERE Код IN (2, 3)"), QueryParams());
        QCOMPARE(m_server->requests.size(), 2);
        QVERIFY2(changed.result, qPrintable(changed.errorDetailStr));
        QCOMPARE(changed.rowsAffected, 2);
    }

    // A list spread over its placeholder and an option written into the text
    // keep their kinds on the way to the server: the server's run gives the
    // rows a local run gives, for the plain, the simple and the kept forms.
    void listAndOptionBindValuesKeepTheirKindsOnTheServer()
    {
        const QString text = QStringLiteral("SELECT Т.Наименование AS Имя, :cur AS Валюта FROM Номенклатура Т "
                                            "WHERE Т.Код IN (:ids) ORDER BY Т.Код");
        const QueryBindValueList binds{
            QueryBindValue(QStringLiteral("ids"), QVariantList{2, 3}, QueryBindValue::TypeQueryBind(3)),
            QueryBindValue(QStringLiteral("cur"), QStringLiteral("ВалютаУчета"), QueryBindValue::TypeQueryBind(2))};
        const QueryParams params(3, QStringList{QStringLiteral("Имя"), QStringLiteral("Валюта")});
        // Joins both columns of each record into one text, for example "Чай чёрный/RUB", so a
        // single comparison covers the row order, the spread list and the option's value.
        const auto names = [](const QueryResult &result) {
            QStringList texts;
            for (const QVariant &record : result.records)
                texts << result.getRecordValue(QStringLiteral("Имя"), record).toString() + QLatin1Char('/') +
                             result.getRecordValue(QStringLiteral("Валюта"), record).toString();
            return texts;
        };
        const QStringList expected{QStringLiteral("Чай чёрный/RUB"), QStringLiteral("Кофе молотый/RUB")};

        // The local run comes first and logs nothing, so the remote run after it must bring the
        // count to exactly 1.
        m_controller.enabled = false;
        const QueryResult local = queryExecutor->execQuery(text, params, false, binds);
        QVERIFY2(local.result, qPrintable(local.errorDetailStr));
        QCOMPARE(names(local), expected);

        m_controller.enabled = true;
        const QueryResult remote = queryExecutor->execQuery(text, params, false, binds);
        QCOMPARE(m_server->requests.size(), 1);
        const QVariantList sent = lastParams().value(QStringLiteral("bv")).toList();
        // The list travels as one bind value: ids and cur make 2 entries. Spreading 2 and 3 before
        // sending would have made 3.
        QCOMPARE(sent.size(), 2);
        QVERIFY2(remote.result, qPrintable(remote.errorDetailStr));
        QCOMPARE(names(remote), expected);
        // The query text comes back with the result and shows the list spread on the server, one
        // numbered placeholder for each of its two elements.
        QVERIFY(remote.queryStr.contains(QLatin1String(":ids_1,:ids_2")));

        const QVariantList simple =
            queryExecutor->execMetaQuerySimple(text, false, binds).toMap().value(QStringLiteral("records")).toList();
        QCOMPARE(m_server->requests.size(), 2);
        QCOMPARE(simple.size(), 2);

        const QString alias = QStringLiteral("remoteListed");
        const QVariantList kept = queryExecutor->execMetaQueryForReuse(alias, text, false, binds).toList();
        QCOMPARE(kept.size(), 2);
        // In this form a row maps each column name to another map, whose "value" entry holds the
        // cell.
        QCOMPARE(kept.first().toMap().value(QStringLiteral("Валюта")).toMap().value(QStringLiteral("value")).toString(),
                 QStringLiteral("RUB"));
        queryExecutor->clearPreparedMetaQuery(alias);
    }

    void keptQueriesLiveOnTheServer()
    {
        const QString alias = QStringLiteral("remoteGoods");
        const QString text = QStringLiteral("SELECT Т.Наименование AS Имя FROM Номенклатура Т WHERE Т.Код = :id");
        QVariantList rows = queryExecutor->execMetaQueryForReuse(alias, text, false,
                                                                 {QueryBindValue(QStringLiteral("id"), 2)}).toList();
        QCOMPARE(rows.size(), 1);
        // Asks the server's executor directly, without HTTP, so the last logged request checked
        // below stems from the client's own call.
        QVERIFY(m_serverSide->havePreparedMetaQuery(alias));
        QVERIFY(queryExecutor->havePreparedMetaQuery(alias));
        QCOMPARE(m_server->requests.last().value(QStringLiteral("m")).toString(),
                 QStringLiteral("1havePreparedMetaQuery(QVariantMap)"));
        // Only the alias and a new value are passed; the text is the one kept above. Going from id
        // 2 to 3 must change the row to the coffee.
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
        // The log still holds the forwarded calls from above and has to be emptied before its
        // emptiness can prove anything.
        m_server->requests.clear();
        queryExecutor->execMetaQueryForReuse(alias, text, false, {QueryBindValue(QStringLiteral("id"), 2)});
        QVERIFY(m_server->requests.isEmpty());
        QVERIFY(queryExecutor->havePreparedMetaQuery(alias));
        QVERIFY(!m_serverSide->havePreparedMetaQuery(alias));
        // Cleared while forwarding is still off, because this time the query is kept on the
        // client's side.
        queryExecutor->clearPreparedMetaQuery(alias);
    }

    // A statement its caller keeps goes to the server as a plain run each
    // time (nothing prepared stays on either side), and is kept locally
    // again without the server.
    void keptStatementsRunAsPlainRunsOnTheServer()
    {
        const QString text = QStringLiteral("UPDATE Справочник.Номенклатура SET Цена = Цена WHERE Код = :id");
        // Belongs to the caller and is handed to every run. The same object serves the remote runs
        // and then the local one, so a remote run must leave it fit for use.
        QueryExecutor::QueryExecutor::KeptStatement kept;
        for (int id : {2, 3}) {
            const QueryResult result = queryExecutor->execQueryKept(
                kept, text, QueryParams(), false, QueryBindValueList{QueryBindValue(QStringLiteral("id"), id)});
            QVERIFY2(result.result, qPrintable(result.errorDetailStr));
            QCOMPARE(result.rowsAffected, 1);
            // Checked after each run, not just at the end, so that the second run is also seen to
            // start from an unprepared statement.
            QVERIFY(!kept.prepared);
        }
        QCOMPARE(m_server->requests.size(), 2);
        QCOMPARE(m_server->requests.last().value(QStringLiteral("m")).toString(),
                 QStringLiteral("1execQuery(QVariantMap)"));

        m_controller.enabled = false;
        const QueryResult local = queryExecutor->execQueryKept(
            kept, text, QueryParams(), false, QueryBindValueList{QueryBindValue(QStringLiteral("id"), 2)});
        QVERIFY2(local.result, qPrintable(local.errorDetailStr));
        QCOMPARE(local.rowsAffected, 1);
        QVERIFY(kept.prepared);
        queryExecutor->releaseKept(kept);
        QVERIFY(!kept.prepared);
        // Neither the local run nor the release added to the two requests of the loop.
        QCOMPARE(m_server->requests.size(), 2);
    }

    void otherThreadsRunLocally()
    {
        // Written by the worker through a reference and read only after wait() has returned, so it
        // needs no lock.
        QueryResult result;
        QThread *thread = QThread::create([&result]() {
            result = queryExecutor->execQuery(QStringLiteral("SELECT Т.Код AS Код FROM Номенклатура Т"),
                                              QueryParams(1, 1), false, {}, {}, false, false,
                                              QStringLiteral("worker"));
        });
        QString error;
        // Off while the connection is opened, so that set-up cannot put a request into the log
        // that must stay empty.
        m_controller.enabled = false;
        QVERIFY2(zvmetadatatest::openConnection(m_db.name(), QStringLiteral("worker"), &error), qPrintable(error));
        // Configured, but a worker thread never asks the server.
        m_controller.enabled = true;
        thread->start();
        // The HTTP server lives in this thread, so events must keep running: a query wrongly sent
        // to it would then be answered and logged, and fail the check below, where a plain wait()
        // could hang.
        while (!thread->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        thread->wait();
        // QThread::create leaves the thread to its caller, and it may be deleted only once it has
        // finished.
        delete thread;
        QVERIFY(m_server->requests.isEmpty());
        QVERIFY2(result.result, qPrintable(result.errorDetailStr));
        QCOMPARE(result.size(), 3);
        m_controller.enabled = false;
        dbUtils->closeDB(QStringLiteral("worker"));
    }
};

// Provides a main() with a core application but no GUI, which is enough for the event loop the
// sockets need. The moc file below is included because the Q_OBJECT class is declared in a source
// file.
QTEST_GUILESS_MAIN(DbQueryExecutorProxyTest)
#include "tst_db_queryexecutorproxy.moc"
