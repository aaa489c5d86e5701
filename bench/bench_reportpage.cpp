// The data of a report page: what the report's object "QT" gives the page
// for one query (getDataQueries: the parameters put in, the query run, a row
// per record, the answer as the web channel's JSON) against a bare
// QSqlQuery reading the same rows (the same columns, the same condition and
// order, the value bound) in the same run, at two sizes a decade apart
// (10,000 and 100,000 stores by default, or the sizes given as arguments).
// The growth per decade is the time at the larger size over the time at the
// smaller one (10 is linear in the rows).
//
// The check: the page's rows are the bare read's rows, and the page's JSON
// is, byte for byte, the JSON of the answer as the report object made it
// before (the rows through the query executor's field rows, a map per
// record, the web channel's conversion of the whole answer).
//
// Needs the throwaway server (ZV_TEST_DB_*), as the database tests do.
#include "benchstoresdb.h"
#include "benchtiming.h"

#include "queryexecutor.h"
#include "reportprint.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace {

using benchtiming::loadAverage;

QString ms(qint64 micros)
{
    return QString::number(double(micros) / 1000.0, 'f', 1);
}

// The answer as the report object made it before: the query executor's
// rows of all fields (value, view and type), a map of the values by field
// alias per record, wrapped as getDataQueries wraps it.
QVariantMap answerBefore(const QString &queryName, const QString &textQuery, const QString &bareText,
                         const QueryBindValueList &binds)
{
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        bareText, QueryExecutor::QueryParams(5), false, binds, QueryBindValueList(), true, false,
        DBUtils::defaultConnectionName);
    QVariantList rows;
    const QStringList aliases = result.getFieldMetaAliases();
    for (const QVariant &record : result.records) {
        QVariantMap row;
        for (const QString &alias : aliases)
            row.insert(alias, result.getRecordValue(alias, record));
        rows.append(row);
    }
    return QVariantMap{{queryName, QVariantMap{{QStringLiteral("textQuery"), textQuery},
                                               {QStringLiteral("dataQuery"),
                                                QVariantMap{{QStringLiteral("views"), rows}}}}}};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.size() != 2 || sizes[0] < 10 || sizes[1] <= sizes[0])
        sizes = {10000, 100000};
    const std::unique_ptr<zvtest::TestDatabase> db =
        benchdb::openStoresDemo(QStringLiteral("zvbenchreport"), sizes[0], out);
    if (!db)
        return 1;
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    QSqlDatabase bare = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bare"));
    bare.setHostName(server.host);
    bare.setPort(server.port);
    bare.setUserName(server.user);
    bare.setPassword(server.password);
    bare.setDatabaseName(db->name());
    if (!bare.open()) {
        out << "bench_reportpage: no bare connection: " << bare.lastError().text() << "\n";
        return 1;
    }

    const QString queryName = QStringLiteral("Склады");
    const QString text = QStringLiteral("SELECT Скл.Код AS Код, Скл.Наименование AS Наименование FROM Склады Скл "
                                        "WHERE Скл.Наименование != '#Имя' ORDER BY Скл.Код");
    const QString bareText = QString(text).replace(QStringLiteral("'#Имя'"), QStringLiteral(":zvParam1"));
    const QueryBindValueList bind{QueryBindValue(QStringLiteral("zvParam1"), QStringLiteral("-"))};
    const QString params = QStringLiteral("[{\"Параметр\": \"Имя\", \"Тип\": \"\", \"ЗначениеПоУмолчанию\": \"-\"}]");
    const int rounds = benchtiming::defaultRounds();
    out << "load average: " << loadAverage() << ", best of " << rounds << " rounds\n";

    QList<qint64> pageTimes, bareTimes;
    for (const int size : sizes) {
        QString error;
        if (!db->runSql(QStringLiteral("INSERT INTO s_content.dict_stores (name) SELECT 'Склад ' || n "
                                       "FROM generate_series((SELECT count(*) FROM s_content.dict_stores) + 1, %1) n;"
                                       "ANALYZE s_content.dict_stores;")
                            .arg(size),
                        &error)) {
            out << "fill: " << error << "\n";
            return 1;
        }
        ReportPrint report(nullptr, nullptr);
        report.requests.insert(queryName, text);
        QByteArray json;
        QVariantMap answer;
        const qint64 page = benchtiming::bestMicros([&]() {
            answer = report.getDataQueries(params);
            json = QJsonDocument::fromVariant(answer).toJson(QJsonDocument::Compact);
        }, rounds);

        // The bare read: the same rows by hand-written SQL, every value read.
        QSqlQuery query(bare);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT t.id, t.name FROM s_content.dict_stores t WHERE t.name <> :name "
                                     "ORDER BY t.id"));
        QVector<QVariant> values;
        const qint64 bareTime = benchtiming::bestMicros([&]() {
            query.bindValue(QStringLiteral(":name"), QStringLiteral("-"));
            query.exec();
            values.clear();
            while (query.next()) {
                values.append(query.value(0));
                values.append(query.value(1));
            }
        }, rounds);

        // The same rows; the same JSON as before.
        const QJsonArray views = QJsonDocument::fromJson(json).object().value(queryName).toObject()
                                     .value(QStringLiteral("dataQuery")).toObject()
                                     .value(QStringLiteral("views")).toArray();
        bool same = views.size() * 2 == values.size() && views.size() >= size;
        for (int i = 0; same && i < views.size(); ++i) {
            const QJsonObject row = views.at(i).toObject();
            same = row.value(QStringLiteral("Код")).toVariant().toString() == values.at(2 * i).toString()
                   && row.value(QStringLiteral("Наименование")).toString() == values.at(2 * i + 1).toString();
        }
        const QString textQuery = answer.value(queryName).toMap().value(QStringLiteral("textQuery")).toString();
        const QByteArray before =
            QJsonDocument::fromVariant(answerBefore(queryName, textQuery, bareText, bind)).toJson(QJsonDocument::Compact);
        if (!same || json != before) {
            out << "rows: the page " << views.size() << ", the bare read " << values.size() / 2
                << (same ? "" : " (other rows)") << (json == before ? "" : "; the JSON is not the one of before")
                << "\n";
            return 1;
        }
        if (qEnvironmentVariableIsSet("ZV_BENCH_PARTS")) {
            const QString sent = report.replaceParamsValues(report.getRequests(), params).value(queryName).toString();
            const qint64 rowsOnly = benchtiming::bestMicros([&]() {
                queryExecutor->execQueryRows([](const QueryExecutor::QueryResult &, QueryExecutor::QueryResult::CompactRow &) {},
                                             bareText, QueryExecutor::QueryParams(5), false, bind);
            }, rounds);
            const qint64 jsonOnly = benchtiming::bestMicros([&]() {
                json = QJsonDocument::fromVariant(answer).toJson(QJsonDocument::Compact);
            }, rounds);
            out << "  parts: executor rows alone " << ms(rowsOnly) << " ms, the answer's JSON text " << ms(jsonOnly)
                << " ms (" << sent.size() << " characters of query)\n";
        }
        pageTimes << page;
        bareTimes << bareTime;
        out << "\nrows: " << views.size() << " (" << json.size() / 1024 << " KiB of JSON, the same as before)\n";
        out << "  bare read (QSqlQuery):                    " << ms(bareTime) << " ms\n";
        out << "  report page data (getDataQueries + JSON): " << ms(page) << " ms\n";
        out << "  ratio page / bare: " << QString::number(double(page) / double(bareTime), 'f', 2) << "\n";
    }
    out << "\ngrowth per decade (" << sizes[1] << " rows against " << sizes[0] << "; 10 linear): page "
        << QString::number(double(pageTimes[1]) / double(pageTimes[0]), 'f', 2) << ", bare "
        << QString::number(double(bareTimes[1]) / double(bareTimes[0]), 'f', 2) << "\n";
    out << "load average: " << loadAverage() << "\n";
    return 0;
}
