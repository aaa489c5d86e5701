// The data of a 10,000-row report page: what the report's object "QT" gives
// the page for one query (getDataQueries: the parameters put in, the query
// run, a row map per record, the answer as the web channel's JSON) against
// the bare run of the same meta query through the query executor. Needs the
// throwaway server (ZV_TEST_DB_*), as the database tests do.
#include "benchstoresdb.h"
#include "benchtiming.h"

#include "queryexecutor.h"
#include "reportprint.h"

#include <QApplication>
#include <QJsonDocument>
#include <QTextStream>

namespace {

const int rowCount = 10000;
const int rounds = 3;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const std::unique_ptr<zvtest::TestDatabase> db = benchdb::openStoresDemo(QStringLiteral("zvbenchreport"), rowCount, out);
    if (!db)
        return 1;
    const QString text = QStringLiteral("SELECT Скл.Код AS Код, Скл.Наименование AS Наименование FROM Склады Скл "
                                        "WHERE Скл.Наименование != '#Имя' ORDER BY Скл.Код");
    const QString bareText = QString(text).replace(QStringLiteral("'#Имя'"), QStringLiteral(":zvParam1"));
    const QueryBindValueList bind{QueryBindValue(QStringLiteral("zvParam1"), QStringLiteral("-"))};
    const QString params = QStringLiteral("[{\"Параметр\": \"Имя\", \"Тип\": \"\", \"ЗначениеПоУмолчанию\": \"-\"}]");

    ReportPrint report(nullptr, nullptr);
    report.requests.insert(QStringLiteral("Склады"), text);
    int pageRows = 0;
    qint64 bytes = 0;
    const qint64 page = benchtiming::bestMicros([&]() {
        const QVariantMap answer = report.getDataQueries(params);
        bytes = QJsonDocument::fromVariant(answer).toJson(QJsonDocument::Compact).size();
        pageRows = answer.value(QStringLiteral("Склады")).toMap().value(QStringLiteral("dataQuery")).toMap()
                       .value(QStringLiteral("views")).toList().size();
    }, rounds);
    int bareRows = 0;
    QString bareError;
    const qint64 bare = benchtiming::bestMicros([&]() {
        const QueryExecutor::QueryResult result =
            queryExecutor->execQuery(bareText, QueryExecutor::QueryParams(5), false, bind);
        bareRows = result.records.size();
        bareError = result.errorStr + QLatin1Char(' ') + result.errorDetailStr;
    }, rounds);
    if (pageRows < rowCount || bareRows != pageRows) {
        out << "the page got " << pageRows << " rows, the bare query " << bareRows << " " << bareError << "\n";
        return 1;
    }
    out << "rows: " << pageRows << ", best of " << rounds << " rounds\n";
    const auto ms = [](qint64 micros) { return QString::number(double(micros) / 1000.0, 'f', 1); };
    out << "bare meta query (query executor):          " << ms(bare) << " ms\n";
    out << "report page data (getDataQueries + JSON):  " << ms(page) << " ms (" << bytes / 1024 << " KiB of JSON)\n";
    out << "ratio page / bare: " << QString::number(double(page) / double(bare), 'f', 2) << "\n";
    return 0;
}
