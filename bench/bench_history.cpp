// The change history of a record's part-table lines at 10,000, 100,000 and
// 1,000,000 history rows of that part table (or the sizes given as
// arguments): the meta queries the form controller opens the history with
// (the changes that linked or unlinked a line, and the other changes of the
// lines ever linked; zvcontroller::partHistoryQueries), translated and run
// through the query executor on the platform's history table, against a
// bare read of the same rows by their primary key on a plain connection.
// Beside it the statement of the history before its index: the link's text
// under its path compared with the id, which reads every history row of the
// part table. The record has 5 lines with 4 history rows each at every size
// (the other rows belong to 1,000 other records), so a path that uses the
// index stays flat while the table grows. Medians of at least 5 rounds
// (ZV_BENCH_ROUNDS sets more), each running the three once; the growth per
// decade is printed. Checked: both statements find exactly the record's 20
// rows (exits 1 otherwise).
//   eval "$(bash scripts/pg-throwaway.sh start)"
//   ZV_SOURCE_DIR=$PWD ZV_STORAGE_DIR=$PWD/build/storage build/bin/bench_history
#include "benchtiming.h"
#include "bizlogictestenv.h"
#include "controller/controller_p.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "queryexecutor.h"
#include "translator.h"

#include <QCoreApplication>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cmath>

namespace {

QTextStream out(stdout);

const char partAlias[] = "БенчСтроки";
const char partSchema[] = "s_content";
const char partTable[] = "bench_lines";
const char linkColumn[] = "link";
// The record whose history is opened.
const qulonglong recordId = 7;

// The statement before the index: the link's text under its path.
const char formerQuery[] =
    "SELECT %2.Код AS Код FROM %1.%2 AS %2 WHERE %2.Псевдоним = '%3' AND ("
    "(%2.ИзмененныеДанные->'%4.%5'->'%6'->>'o') = :currentItemId OR "
    "(%2.ИзмененныеДанные->'%4.%5'->'%6'->>'n') = :currentItemId OR ("
    "(%2.ИзмененныеДанные->'%4.%5'->'%6') IS NULL AND %2.УУИДЗаписи IN ("
    "SELECT %2.УУИДЗаписи FROM %1.%2 AS %2 WHERE %2.Псевдоним = '%3' AND ("
    "(%2.ИзмененныеДанные->'%4.%5'->'%6'->>'o') = :currentItemId OR "
    "(%2.ИзмененныеДанные->'%4.%5'->'%6'->>'n') = :currentItemId))))";

// History rows of lines first..last-1: line i belongs to the record when
// i < 5, else to one of 1,000 others; each line has its insertion (the
// link set) and three changes of its quantity.
QString fillSql(int first, int last)
{
    return QStringLiteral(
               "INSERT INTO s_content.dict_change_history (uuid, alias, id_record, operation, changed_data) "
               "SELECT 'line-' || i, '%1', i, CASE WHEN k = 0 THEN 'INSERT' ELSE 'UPDATE' END, "
               "CASE WHEN k = 0 THEN jsonb_build_object('%2.%3', jsonb_build_object('id', jsonb_build_object('o', "
               "NULL, 'n', i), '%4', jsonb_build_object('o', NULL, 'n', CASE WHEN i < 5 THEN %5 ELSE 1000 + i % 1000 "
               "END), 'qty', jsonb_build_object('o', NULL, 'n', 1))) "
               "ELSE jsonb_build_object('%2.%3', jsonb_build_object('qty', jsonb_build_object('o', k, 'n', k + 1))) END "
               "FROM generate_series(%6, %7) i, generate_series(0, 3) k")
        .arg(QString::fromUtf8(partAlias), QLatin1String(partSchema), QLatin1String(partTable),
             QLatin1String(linkColumn))
        .arg(recordId)
        .arg(first)
        .arg(last - 1);
}

QSet<qulonglong> idsOf(const QueryExecutor::QueryResult &result, bool *ok)
{
    QSet<qulonglong> ids;
    if (!result.result) {
        *ok = false;
        return ids;
    }
    for (const auto &record : result.records)
        ids.insert(result.getRecordValue(QStringLiteral("Код"), record).toULongLong());
    return ids;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!zvtest::DbServer::fromEnvironment().isValid()) {
        out << "bench_history: no test database server (start scripts/pg-throwaway.sh)\n";
        return 1;
    }
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLatin1(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {10000, 100000, 1000000};
    std::sort(sizes.begin(), sizes.end());
    const int rounds = qMax(5, benchtiming::defaultRounds());

    zvtest::TestDatabase db(QStringLiteral("zvbenchhist"));
    QString error;
    if (!zvbizlogictest::startUp(db, &error, zvbizlogictest::adminId)) {
        out << "bench_history: " << error << "\n";
        return 1;
    }
    if (!zvtest::openPlainConnection(db, QStringLiteral("bare"), &error)) {
        out << "bench_history: bare connection failed: " << error << "\n";
        return 1;
    }
    QSqlDatabase bare = QSqlDatabase::database(QStringLiteral("bare"), false);

    const ObjectHelper::ObjectInfo history = objectHelper->getHistoryTableObjectInfo();
    const QString historyAlias = objectHelper->getHistoryTableAlias();
    const QString historyType = objectHelper->fillObjectTypeAlias(history, false, DBUtils::defaultConnectionName);
    QStringList parts = zvcontroller::partHistoryQueries(historyType, historyAlias, QString::fromUtf8(partAlias),
                                                         QLatin1String(partSchema), QLatin1String(partTable),
                                                         QLatin1String(linkColumn), false);
    const QString fields = historyAlias + QStringLiteral(".Код AS Код");
    for (QString &part : parts)
        part.replace(QStringLiteral("@fields@"), fields);
    const QString platformText = parts.join(QStringLiteral("\nUNION\n"));
    const QString formerText = QString::fromUtf8(formerQuery)
                                   .arg(historyType, historyAlias, QString::fromUtf8(partAlias),
                                        QLatin1String(partSchema), QLatin1String(partTable), QLatin1String(linkColumn));
    const QueryBindValueList binds{
        QueryBindValue(QStringLiteral("currentItemId"), QVariant::fromValue<qulonglong>(recordId))};
    const QueryExecutor::QueryParams params(3, QStringList{QStringLiteral("Код")});
    // ZV_BENCH_SHOW_STATEMENT=1 prints the SQL of both statements.
    if (qEnvironmentVariableIsSet("ZV_BENCH_SHOW_STATEMENT") && objectTranslator)
        for (const QString &text : {platformText, formerText})
            out << objectTranslator->translate(text).textSQL << "\n\n";

    out << "bench_history: the history of a record's part-table lines, " << rounds << " rounds a size, load "
        << benchtiming::loadAverage() << "\n";
    bool ok = true;
    int filled = 0;
    double previous[3] = {0, 0, 0};
    for (int size : qAsConst(sizes)) {
        // Four history rows a line.
        const int lines = size / 4;
        if (!db.runSql(fillSql(filled, lines) + QStringLiteral("; ANALYZE s_content.dict_change_history;"), &error)) {
            out << "fill: " << error << "\n";
            return 1;
        }
        filled = lines;
        const QStringList expectedIds = db.query(QStringLiteral(
            "SELECT id FROM s_content.dict_change_history WHERE alias = '%1' AND uuid IN ('line-0', 'line-1', "
            "'line-2', 'line-3', 'line-4') ORDER BY id").arg(QString::fromUtf8(partAlias)));
        QSet<qulonglong> expected;
        for (const QString &id : expectedIds)
            expected.insert(id.toULongLong());
        QSet<qulonglong> platformIds;
        QSet<qulonglong> formerIds;
        QSet<qulonglong> bareIds;
        QSqlQuery bareQuery(bare);
        const QString bareSql = QStringLiteral("SELECT id FROM s_content.dict_change_history WHERE id IN (%1)")
                                    .arg(expectedIds.join(QLatin1Char(',')));
        benchtiming::Interleaved runs;
        const int platform = runs.add([&]() {
            platformIds = idsOf(queryExecutor->execQuery(platformText, params, true, binds), &ok);
        });
        const int former = runs.add([&]() {
            formerIds = idsOf(queryExecutor->execQuery(formerText, params, true, binds), &ok);
        });
        const int bareRead = runs.add([&]() {
            bareIds.clear();
            if (!bareQuery.exec(bareSql)) {
                ok = false;
                return;
            }
            while (bareQuery.next())
                bareIds.insert(bareQuery.value(0).toULongLong());
        });
        runs.run(rounds);
        zvtest::takeLogLines();
        if (qEnvironmentVariableIsSet("ZV_BENCH_SHOW_STATEMENT") && objectTranslator) {
            QSqlQuery explain(bare);
            QString sql = objectTranslator->translate(platformText).textSQL;
            sql.replace(QStringLiteral(":currentItemId"), QString::number(recordId));
            if (explain.exec(QStringLiteral("EXPLAIN ANALYZE ") + sql))
                while (explain.next())
                    out << explain.value(0).toString() << "\n";
            else
                out << explain.lastError().text() << "\n";
        }
        const bool right = expected.size() == 20 && platformIds == expected && formerIds == expected
                           && bareIds == expected;
        ok = ok && right;
        const double times[3] = {runs.medianMicros(platform) / 1000.0, runs.medianMicros(former) / 1000.0,
                                 runs.medianMicros(bareRead) / 1000.0};
        out << size << " history rows: the history statement " << QString::number(times[0], 'f', 2) << " ms ("
            << QString::number(runs.roundRatio(platform, bareRead), 'f', 1) << "x the bare read), the former statement "
            << QString::number(times[1], 'f', 2) << " ms ("
            << QString::number(runs.roundRatio(former, bareRead), 'f', 1) << "x), the bare read by key "
            << QString::number(times[2], 'f', 2) << " ms; rows found " << platformIds.size() << " / "
            << formerIds.size() << " of " << expected.size() << (right ? "" : " (DIFFERENT)");
        if (previous[0] > 0)
            out << "; growth per decade x" << QString::number(times[0] / previous[0], 'f', 2) << " / x"
                << QString::number(times[1] / previous[1], 'f', 2) << " / x"
                << QString::number(times[2] / previous[2], 'f', 2);
        out << " [load " << benchtiming::loadAverage() << "]\n";
        out.flush();
        for (int i = 0; i < 3; ++i)
            previous[i] = times[i];
    }
    if (!ok)
        out << "THE ROWS FOUND DIFFER\n";
    return ok ? 0 : 1;
}
