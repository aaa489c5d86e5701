// The full-text search over a large dictionary: the search's own statement
// (every searchable column of every table, the UNION the procedure "Search"
// runs through the query executor) against the bare indexed query doing the
// same work in the same run: the same statement prepared once and run through
// a bare QSqlQuery with the same bound values (every column of its rows
// read, as the search hands them on), as the search keeps its
// statement prepared from one search to the next (beside them the statement
// run once: through the executor with its values in the text, and bare,
// prepared, run and let go). Every block runs once in each round. Beside it the large table's
// own indexed query alone (its match, and its rows highlighted), and the
// statement with the indexes switched off (the whole columns read, as the
// search did before its columns were indexed). Two sizes a decade apart
// (100,000 and 1,000,000 organisations by default, or the sizes given as
// arguments), for a word ("Незабуд": words and fragments) and for a
// fragment inside a word ("абудк": the trigrams only). The growth per
// decade is the time at the larger size over the time at the smaller one
// (1 is flat, 10 linear).
//
// The check: the rows the search finds (table, record, highlighted text,
// rank) are the rows the same statement finds with the indexes switched off
// on a bare connection (the plain reading of every row, what the search did
// before its columns were indexed), and the large table's records among
// them are the bare query's records.
//
// Needs the throwaway server (ZV_TEST_DB_*), as the database tests do.
#include "benchstoresdb.h"
#include "benchtiming.h"
#include "dbsession.h"
#include "objectdatatestenv.h"

#include "fulltextfindprocedure.h"
#include "queryexecutor.h"
#include "searchcore.h"

#include <QApplication>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace {

const quint64 organisationsTable = 1002;
const int markedRows = 30;

using benchtiming::loadAverage;

QString ms(qint64 micros)
{
    return QString::number(double(micros) / 1000.0, 'f', 2);
}

// The organisations up to `size` rows: names of two common words and a
// number, and `markedRows` of them named "Незабудка <n>" (the hits).
bool fill(zvtest::TestDatabase &db, int size, QString *error)
{
    return db.runSql(QStringLiteral(
                         "SET session_replication_role = replica;"
                         "INSERT INTO s_content.dict_organizations (id, name, inn) "
                         "SELECT 1000000 + n, (ARRAY['Альфа','Бета','Гамма','Дельта','Сигма','Омега','Вектор',"
                         "'Ресурс','Сервис','Торг'])[1 + n % 10] || ' ' || (ARRAY['Плюс','Групп','Строй','Снаб',"
                         "'Трейд','Маркет','Холдинг','Центр'])[1 + (n / 10) % 8] || ' ' || n, 'B' || n "
                         "FROM generate_series((SELECT count(*) FROM s_content.dict_organizations "
                         "WHERE id >= 1000000) + 1, %1 - %2) n;"
                         "INSERT INTO s_content.dict_organizations (id, name, inn) "
                         "SELECT 900000 + n, 'Незабудка ' || n, 'M' || n FROM generate_series(1, %2) n "
                         "ON CONFLICT DO NOTHING;"
                         // The rows the GIN indexes keep pending go into them
                         // (as a vacuum does), then the statistics.
                         "SELECT gin_clean_pending_list(c.oid) FROM pg_class c JOIN pg_index i ON i.indexrelid = c.oid "
                         "JOIN pg_am a ON a.oid = c.relam WHERE a.amname = 'gin' "
                         "AND i.indrelid = 's_content.dict_organizations'::regclass;"
                         "ANALYZE s_content.dict_organizations;")
                         .arg(size)
                         .arg(markedRows),
                     error);
}

// The rows of a result as "table|record|text|rank", sorted.
QStringList rowsOf(const QueryExecutor::QueryResult &result)
{
    QStringList rows;
    for (const QVariant &record : result.records)
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(result.getRecordValue(0, record).toString(), result.getRecordValue(6, record).toString(),
                         result.getRecordValue(8, record).toString(),
                         QString::number(result.getRecordValue(9, record).toDouble(), 'g', 6));
    rows.sort();
    return rows;
}

// The statement on the bare connection with its bound values, the rows as
// rowsOf gives them.
QStringList bareRows(QSqlDatabase &bare, const QString &statement, const QueryBindValueList &binds, QString *error)
{
    QSqlQuery query(bare);
    query.setForwardOnly(true);
    if (!query.prepare(QString(statement).remove(0, int(qstrlen("NATIVE "))))) {
        *error = query.lastError().text();
        return {};
    }
    for (const QueryBindValue &bind : binds)
        query.bindValue(QLatin1Char(':') + bind.name(), bind.value());
    if (!query.exec()) {
        *error = query.lastError().text();
        return {};
    }
    QStringList rows;
    while (query.next())
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(query.value(0).toString(), query.value(6).toString(), query.value(8).toString(),
                         QString::number(query.value(9).toDouble(), 'g', 6));
    rows.sort();
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    benchdb::useBuildTreeDefaults();
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    if (!server.isValid()) {
        out << zvtest::DbServer::missingMessage() << "\n";
        return 1;
    }
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.size() != 2 || sizes[0] <= markedRows || sizes[1] <= sizes[0])
        sizes = {100000, 1000000};

    zvtest::initObjectDataGlobals(0);
    zvtest::TestDatabase db(QStringLiteral("zvbenchsearch"));
    QString error;
    if (!zvtest::openObjectDataDemo(db, &error)) {
        out << "database: " << error << "\n";
        return 1;
    }
    if (!zvtest::openPlainConnection(db, QStringLiteral("bare"), &error)) {
        out << "bench_fulltextsearch: no bare connection: " << error << "\n";
        return 1;
    }
    QSqlDatabase bare = QSqlDatabase::database(QStringLiteral("bare"));
    // The bare statement's runs planned as the search plans its own, each
    // for its values: after five runs the server would keep one plan for
    // any pattern, and at 1,000,000 rows that plan (for thousands of rows,
    // with parallel workers) takes 12-15 ms where the pattern's own takes
    // 1.3-1.8 (0.7-1.0 of it the planning).
    if (!QSqlQuery(bare).exec(QStringLiteral("SET plan_cache_mode = force_custom_plan"))) {
        out << "bench_fulltextsearch: the bare session's plan mode was not set\n";
        return 1;
    }
    const int rounds = qMax(15, benchtiming::defaultRounds());
    out << "load average: " << loadAverage() << ", best of " << rounds << " rounds\n";

    const QStringList texts{QStringLiteral("Незабуд"), QStringLiteral("абудк")};
    // time[text][size index]: the search, the bare indexed query.
    QMap<QString, QList<qint64>> searchTimes, bareTimes;
    for (const int size : sizes) {
        if (!fill(db, size, &error)) {
            out << "fill: " << error << "\n";
            return 1;
        }
        out << "\norganisations: " << db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations")).value(0)
            << "\n";
        for (const QString &text : texts) {
            const QString statement = FullTextFindProcedureBusinessLogic::searchStatement(text, false);
            const QueryBindValueList binds = FullTextFindProcedureBusinessLogic::searchBinds(text);
            // The search as the procedure runs it: its statement kept
            // prepared from one search to the next (zvsearch::SearchRun).
            zvsearch::SearchRun searchRun;
            QStringList found;
            const auto search = [&]() {
                const QueryExecutor::QueryResult result = searchRun.run(statement, binds, false);
                if (!result.result)
                    error = result.errorStr + QLatin1Char(' ') + result.errorDetailStr;
                found = rowsOf(result);
            };
            // The statement run once through the executor (its values in
            // the text, planned each time), as the search ran before.
            QStringList foundOnce;
            const auto searchOnce = [&]() {
                foundOnce = rowsOf(queryExecutor->execQuery(statement, QueryExecutor::QueryParams(1, 10), true, binds,
                                                            QueryBindValueList(), false, false,
                                                            DBUtils::defaultConnectionName));
            };
            // The bare indexed query of the large table: its found rows
            // read (the match alone), and the same rows with their
            // highlighted text and rank (the same work the search does for
            // them; "OFFSET 0" keeps the match a query of its own, so the
            // highlight is made for the found rows only).
            const QString match = QStringLiteral(
                "SELECT t.id, CAST(t.name AS text) AS v FROM s_content.dict_organizations t "
                "WHERE to_tsvector('russian', CAST(t.name AS text)) @@ to_tsquery('russian', :search_query) "
                "OR CAST(t.name AS text) ILIKE :search_text");
            QSqlQuery matchQuery(bare);
            matchQuery.setForwardOnly(true);
            matchQuery.prepare(match);
            QSqlQuery bareQuery(bare);
            bareQuery.setForwardOnly(true);
            bareQuery.prepare(QStringLiteral(
                "SELECT f.id, ts_headline('russian', f.v, q, 'StartSel = \"%1\", StopSel = \"%2\", "
                "HighlightAll = true'), ts_rank(to_tsvector('russian', f.v), q) FROM (%3 OFFSET 0) f, "
                "to_tsquery('russian', :search_query) q")
                                  .arg(zvsearch::startMark(), zvsearch::stopMark(), match));
            const auto readAll = [&binds](QSqlQuery &query, QSet<QString> *ids) {
                for (const QueryBindValue &bind : binds)
                    query.bindValue(QLatin1Char(':') + bind.name(), bind.value());
                query.exec();
                ids->clear();
                while (query.next()) {
                    ids->insert(query.value(0).toString());
                    query.value(1).toString();
                    query.value(2).toDouble();
                }
            };
            // The same statement through a bare QSqlQuery, prepared once and
            // run with the values each time (what the search's kept
            // statement does), and prepared, run and let go each time (what
            // the statement run once does).
            QSqlQuery keptBare(bare);
            keptBare.setForwardOnly(true);
            if (!keptBare.prepare(QString(statement).remove(0, int(qstrlen("NATIVE "))))) {
                out << "the bare statement was not prepared: " << keptBare.lastError().text() << "\n";
                return 1;
            }
            QStringList direct, directOnce;
            // Every value of every row read, as the search's result holds
            // them for the procedure (before, the bare read took 4 of the 10
            // columns: less work than reading the rows).
            const int columns = 10;
            QVector<QVariant> values(columns);
            const auto bareKept = [&]() {
                for (const QueryBindValue &bind : binds)
                    keptBare.bindValue(QLatin1Char(':') + bind.name(), bind.value());
                direct.clear();
                if (!keptBare.exec())
                    error = keptBare.lastError().text();
                while (keptBare.next()) {
                    for (int column = 0; column < columns; ++column)
                        values[column] = keptBare.value(column);
                    direct << QStringLiteral("%1|%2|%3|%4")
                                  .arg(values.at(0).toString(), values.at(6).toString(), values.at(8).toString(),
                                       QString::number(values.at(9).toDouble(), 'g', 6));
                }
                direct.sort();
            };
            QSet<QString> bareIds, matchIds;
            // Every block once in each round, so that a change of the
            // machine's speed touches them alike.
            benchtiming::Interleaved timing;
            const int searchWork = timing.add(search);
            const int bareWork = timing.add(bareKept);
            const int onceWork = timing.add(searchOnce);
            const int bareOnceWork = timing.add([&]() { directOnce = bareRows(bare, statement, binds, &error); });
            const int matchWork = timing.add([&]() { readAll(matchQuery, &matchIds); });
            const int highlightWork = timing.add([&]() { readAll(bareQuery, &bareIds); });
            timing.run(rounds);
            const qint64 searchTime = timing.best(searchWork);
            const qint64 statementBare = timing.best(bareWork);
            const qint64 matchTime = timing.best(matchWork);
            const qint64 bareTime = timing.best(highlightWork);
            if (found.isEmpty()) {
                out << "the search found nothing for " << text << ": " << error << "\n";
                return 1;
            }
            if (matchIds != bareIds) {
                out << "the bare queries found other rows for " << text << "\n";
                return 1;
            }
            if (direct != found || directOnce != found || foundOnce != found) {
                out << "the statement through a bare QSqlQuery or run once found other rows for " << text << "\n";
                return 1;
            }
            if (!searchRun.isKept()) {
                out << "the search's statement was not kept for " << text << "\n";
                return 1;
            }
            // What one more search sends, and its visits to the connection's thread.
            const quint64 statementsBefore = zvdb::statementsSent();
            const quint64 visitsBefore = zvdb::connectionThreadVisits();
            search();
            const quint64 searchStatements = zvdb::statementsSent() - statementsBefore;
            const quint64 searchVisits = zvdb::connectionThreadVisits() - visitsBefore;
            if (qEnvironmentVariableIsSet("ZV_BENCH_SHOW_STATEMENT"))
                out << statement << "\n";
            // The same statement reading every row (no index).
            QSqlQuery(bare).exec(QStringLiteral("SET enable_bitmapscan = off"));
            QSqlQuery(bare).exec(QStringLiteral("SET enable_indexscan = off"));
            qint64 unindexed = 0;
            QStringList plain;
            unindexed = benchtiming::bestMicros([&]() { plain = bareRows(bare, statement, binds, &error); }, 1);
            QSqlQuery(bare).exec(QStringLiteral("RESET enable_bitmapscan"));
            QSqlQuery(bare).exec(QStringLiteral("RESET enable_indexscan"));
            QSet<QString> foundIds;
            for (const QString &row : found) {
                if (row.section(QLatin1Char('|'), 0, 0) == QString::number(organisationsTable))
                    foundIds.insert(row.section(QLatin1Char('|'), 1, 1));
            }
            if (found != plain || foundIds != bareIds || foundIds.size() != markedRows) {
                out << "rows differ for " << text << ": search " << found.size() << ", without indexes "
                    << plain.size() << ", the large table's " << foundIds.size() << " against the bare query's "
                    << bareIds.size() << " " << error << "\n";
                return 1;
            }
            searchTimes[text] << searchTime;
            bareTimes[text] << statementBare;
            out << "  \"" << text << "\": " << found.size() << " rows (" << foundIds.size()
                << " of the large table), the same without indexes\n";
            out << "    bare indexed match (QSqlQuery):         " << ms(matchTime) << " ms\n";
            out << "    bare indexed query, highlighted:        " << ms(bareTime) << " ms\n";
            out << "    search statement (kept, the search):    " << ms(searchTime) << " ms\n";
            out << "    search statement (kept, bare QSqlQuery): " << ms(statementBare) << " ms\n";
            out << "    statement run once (query executor):    " << ms(timing.best(onceWork)) << " ms\n";
            out << "    statement run once (bare, prepared):    " << ms(timing.best(bareOnceWork)) << " ms\n";
            out << "    search statement without indexes:       " << ms(unindexed) << " ms\n";
            out << "    a search sends " << searchStatements << " statement(s) in " << searchVisits
                << " visit(s) to the connection's thread\n";
            const double goalRatio = double(searchTime) / double(statementBare);
            const double roundRatio = timing.roundRatio(searchWork, bareWork);
            out << "    ratio search / bare statement: " << QString::number(goalRatio, 'f', 2)
                << " (median of the rounds " << QString::number(roundRatio, 'f', 2)
                << "; run once " << benchtiming::ratio(timing.best(onceWork), timing.best(bareOnceWork))
                << "; against the large table's highlighted query alone "
                << QString::number(double(searchTime) / double(bareTime), 'f', 2) << ")"
                << (goalRatio <= 1.5 ? " goal 1.5x met" : " goal 1.5x NOT met") << "\n";
        }
    }
    out << "\ngrowth per decade (" << sizes[1] << " rows against " << sizes[0] << "; 1 flat, 10 linear):\n";
    for (const QString &text : texts) {
        out << "  \"" << text << "\": search "
            << QString::number(double(searchTimes[text][1]) / double(searchTimes[text][0]), 'f', 2) << ", bare statement "
            << QString::number(double(bareTimes[text][1]) / double(bareTimes[text][0]), 'f', 2) << "\n";
    }
    out << "load average: " << loadAverage() << "\n";
    return 0;
}
