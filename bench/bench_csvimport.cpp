// The CSV import by exchange protocol (CsvDataImporter) of a goods file
// (name with quotes, separators and line breaks, a parent group by name, a
// price) into the demo's goods dictionary, against a bare prepared INSERT
// loop of the same rows on a plain connection in one transaction and against
// the same rows inserted 1,000 to a statement (the import inserts new records
// together as well); then a
// second import of the same file with new prices, which finds every row by
// its search field and updates it, against a bare prepared UPDATE loop by id
// (the ids read once into a hash). The same two imports with a query per row
// (the former way, setSearchEachRow) show what the search index saves, and
// an import of a quarter of the rows shows the time per row staying flat;
// the update by the search field is measured again at a tenth of the rows
// against its own bare loop (two sizes a decade apart). The updates run in
// rounds (ZV_BENCH_ROUNDS, default 3) on the rows the import inserted, the
// bare loop and the import one after the other in each round, each writing
// new prices: the ratio of the fastest rounds and the median of the rounds'
// ratios are printed.
// Each round also runs the bare loop's statements through the import's own
// connection (the platform's connection thread: the UPDATE prepared once,
// then one run a row, each a visit to that thread), which is the bare loop
// plus the visit a row and nothing of the importer; the growth per decade
// of the update's time (the tenth of the rows to the rows) and the load
// average are printed.
// The update by the search field prints the CPU time of this process beside
// its time. The insert runs in at least five rounds (ZV_BENCH_ROUNDS sets
// more), the bare loop, the statements of 1,000 rows and the import one
// after the other on an emptied table each: the medians of the rounds'
// ratios are printed beside the fastest rounds'. The goods each leaves
// (name, parent's name, price) are compared with the bare loop's, and those
// after the updates with what the last file holds: exits 1 on a difference.
// After the inserts and after the first update the most records the search
// index held at once and the process's peak resident size are printed.
// Arguments: rows (default 10,000), rows of the query-per-row run (default
// the same; 0 skips it), the dictionary size the index reads whole and
// keeps (default the importer's, 200,000). Needs the test server
// (ZV_TEST_DB_*).
#include "csvdataimporter.h"
#include "csvmodel.h"

#include "benchdemodb.h"
#include "benchtiming.h"
#include "dbsession.h"
#include "dbutils.h"
#include "objectdatatestenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include "benchcsvprotocol.h"

#include <sys/resource.h>

#include <algorithm>

namespace {

// CPU time of the whole process (every thread) in milliseconds.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}


const int groups = 20;

QString goodsName(int i)
{
    QString name = QString::fromUtf8("Товар №%1; «ёлка» \"%2\"").arg(i).arg(i % 7);
    if (i % 10 == 3)
        name += QString::fromUtf8("\nвторая строка");
    return name;
}

QString groupName(int i)
{
    return QString::fromUtf8("Группа %1").arg(i % groups);
}

QString price(int i, int shift)
{
    return QString::number(i + shift) + QStringLiteral(".25");
}

QString quoted(QString value)
{
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\n')))
        return value;
    return QLatin1Char('"') + value.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

bool writeFile(const QString &path, int rows, int shift)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes = QString::fromUtf8("Наименование;ИдентификаторРодительскойЗаписи;Цена\r\n").toUtf8();
    for (int i = 0; i < rows; ++i)
        bytes += (quoted(goodsName(i)) + QLatin1Char(';') + groupName(i) + QLatin1Char(';') + price(i, shift) +
                  QStringLiteral("\r\n"))
                     .toUtf8();
    return file.write(bytes) == bytes.size();
}

bool clearGoods(zvtest::TestDatabase &db, QTextStream &out)
{
    QString error;
    if (db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE name LIKE 'Товар №%' OR name LIKE 'Группа %'"),
                  &error) &&
        db.runSql(QStringLiteral("VACUUM ANALYZE s_content.dict_goods"), &error))
        return true;
    out << "clear: " << error << "\n";
    return false;
}

// The goods rows of the files as stored: name, parent's name and price, in
// one digest.
QString goodsDigest(zvtest::TestDatabase &db)
{
    return db
        .query(QStringLiteral("SELECT count(*) || ' ' || md5(string_agg(g.name || '|' || COALESCE(p.name, '') || '|' "
                              "|| COALESCE(round(g.price, 2)::text, ''), E'\\n' ORDER BY g.name COLLATE \"C\", "
                              "g.price)) FROM s_content.dict_goods g LEFT JOIN s_content.dict_goods p ON p.id = "
                              "g.parent WHERE g.name LIKE 'Товар №%'"))
        .value(0);
}

// One import of the file; its time in microseconds, -1 on failure.
// The dictionary size the index reads whole (negative: the importer's
// default), and the most records the last import's index held.
qint64 wholeUpTo = -1;
int lastIndexPeak = 0;

// The process's peak resident size in MB.
double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

qint64 import(const QString &path, bool eachRow, int expectInserted, int expectUpdated, QTextStream &out)
{
    CsvDataImporter importer;
    importer.setSeparator(QStringLiteral(";"));
    importer.setTextSeparator(QStringLiteral("\""));
    importer.setSearchEachRow(eachRow);
    if (wholeUpTo >= 0)
        importer.setSearchBatch(1000, wholeUpTo);
    QElapsedTimer timer;
    timer.start();
    importer.importEntityByProtocol(20, QStringLiteral("Номенклатура"), path);
    const qint64 micros = qMax<qint64>(1, timer.nsecsElapsed() / 1000);
    lastIndexPeak = importer.largestSearchIndex();
    if (importer.getError() || importer.getCountInsertesItems() != expectInserted ||
        importer.getCountUpdatedItems() != expectUpdated) {
        out << "import failed: " << importer.getLastErrorText() << " (inserted " << importer.getCountInsertesItems()
            << ", updated " << importer.getCountUpdatedItems() << ")\n";
        return -1;
    }
    return micros;
}

// -1 with the error printed.
qint64 failedQuery(const QSqlQuery &query, QTextStream &out)
{
    out << "bare: " << query.lastError().text() << "\n";
    return -1;
}

// The parent groups of the bare inserts, by name.
bool insertGroups(QSqlDatabase &bare, QHash<QString, qulonglong> &ids, QTextStream &out)
{
    QSqlQuery query(bare);
    if (!query.prepare(QStringLiteral("INSERT INTO s_content.dict_goods (name, is_group) VALUES (?, false) "
                                      "RETURNING id")))
        return failedQuery(query, out) >= 0;
    for (int g = 0; g < groups; ++g) {
        query.addBindValue(groupName(g));
        if (!query.exec() || !query.next())
            return failedQuery(query, out) >= 0;
        ids.insert(groupName(g), query.value(0).toULongLong());
    }
    return true;
}

void bindGoods(QSqlQuery &query, int i, const QHash<QString, qulonglong> &groupIds, int shift)
{
    query.addBindValue(goodsName(i));
    query.addBindValue(groupIds.value(groupName(i)));
    query.addBindValue(price(i, shift).toDouble());
}

// The bare inserts: the groups, then every row with its group's id, one
// prepared statement (or 1,000 rows a statement), one transaction.
qint64 bareInsert(QSqlDatabase &bare, int rows, int rowsPerStatement, QTextStream &out)
{
    QElapsedTimer timer;
    timer.start();
    bare.transaction();
    QHash<QString, qulonglong> groupIds;
    if (!insertGroups(bare, groupIds, out))
        return -1;
    QSqlQuery query(bare);
    int prepared = 0;
    for (int first = 0; first < rows; first += rowsPerStatement) {
        const int count = qMin(rowsPerStatement, rows - first);
        if (count != prepared) {
            QStringList values;
            for (int i = 0; i < count; ++i)
                values << QStringLiteral("(?, ?, ?, false)");
            if (!query.prepare(QStringLiteral("INSERT INTO s_content.dict_goods (name, parent, price, is_group) "
                                              "VALUES ") +
                               values.join(QLatin1Char(','))))
                return failedQuery(query, out);
            prepared = count;
        }
        for (int i = first; i < first + count; ++i)
            bindGoods(query, i, groupIds, 0);
        if (!query.exec())
            return failedQuery(query, out);
    }
    bare.commit();
    return qMax<qint64>(1, timer.nsecsElapsed() / 1000);
}

// The bare updates: the ids by name read once, then one prepared UPDATE
// per row (the prices shifted by `shift`).
qint64 bareUpdate(QSqlDatabase &bare, int rows, QTextStream &out, int shift = 1000)
{
    QElapsedTimer timer;
    timer.start();
    bare.transaction();
    QSqlQuery read(bare);
    if (!read.exec(QStringLiteral("SELECT id, name FROM s_content.dict_goods ORDER BY id")))
        return failedQuery(read, out);
    QHash<QString, qulonglong> ids;
    while (read.next()) {
        const QString name = read.value(1).toString();
        if (!ids.contains(name))
            ids.insert(name, read.value(0).toULongLong());
    }
    QSqlQuery query(bare);
    if (!query.prepare(QStringLiteral("UPDATE s_content.dict_goods SET name = ?, parent = ?, price = ? WHERE id = ?")))
        return failedQuery(query, out);
    for (int i = 0; i < rows; ++i) {
        bindGoods(query, i, ids, shift);
        query.addBindValue(ids.value(goodsName(i)));
        if (!query.exec())
            return failedQuery(query, out);
    }
    bare.commit();
    return qMax<qint64>(1, timer.nsecsElapsed() / 1000);
}

// The bare updates through the connection thread of the platform's own
// connection: the same statements as bareUpdate (the ids read once, the
// UPDATE prepared on the first row and run with each row's values), each a
// visit to that thread as the import's statements are.
qint64 threadUpdate(int rows, QTextStream &out, int shift)
{
    QElapsedTimer timer;
    timer.start();
    if (!dbUtils->startTransaction()) {
        out << "through the connection's thread: no transaction\n";
        return -1;
    }
    QSqlQuery read(dbUtils->getDb());
    if (!dbUtils->execQueryWithoutPrepare(QStringLiteral("SELECT id, name FROM s_content.dict_goods ORDER BY id"), read,
                                          false)) {
        out << "through the connection's thread: " << read.lastError().text() << "\n";
        return -1;
    }
    QHash<QString, qulonglong> ids;
    while (read.next()) {
        const QString name = read.value(1).toString();
        if (!ids.contains(name))
            ids.insert(name, read.value(0).toULongLong());
    }
    dbUtils->clearQuery(read);
    const QString sql =
        QStringLiteral("UPDATE s_content.dict_goods SET name = :name, parent = :parent, price = :price WHERE id = :id");
    QSqlQuery query(dbUtils->getDb());
    for (int i = 0; i < rows; ++i) {
        const QueryBindValueList values{QueryBindValue(QStringLiteral("name"), goodsName(i)),
                                        QueryBindValue(QStringLiteral("parent"), ids.value(groupName(i))),
                                        QueryBindValue(QStringLiteral("price"), price(i, shift).toDouble()),
                                        QueryBindValue(QStringLiteral("id"), ids.value(goodsName(i)))};
        const bool ran = i == 0 ? dbUtils->execQuery(sql, values, query, false)
                                : dbUtils->execPreparedQuery(values, query, false);
        if (!ran) {
            out << "through the connection's thread: " << query.lastError().text() << "\n";
            dbUtils->rollbackTransaction();
            return -1;
        }
    }
    dbUtils->clearQuery(query);
    if (!dbUtils->commitTransaction()) {
        out << "through the connection's thread: the commit failed\n";
        return -1;
    }
    return qMax<qint64>(1, timer.nsecsElapsed() / 1000);
}

QString ms(qint64 micros)
{
    return QString::number(double(micros) / 1000.0, 'f', 0) + QStringLiteral(" ms");
}

// The update by the search field and its bare loop in rounds on the same
// rows (those the import inserted): each round the bare loop writes new
// prices, then the import writes others, so that both change every row and
// a round's two times are taken at the same speed of the machine.
struct UpdateRounds
{
    bool ok = false;
    qint64 importBest = 0;
    qint64 bareBest = 0;
    qint64 threadBest = 0;
    double roundRatio = 0; // the median of import / bare within a round
    double threadRatio = 0; // the median of through the thread / bare
    double importThreadRatio = 0; // the median of import / through the thread
    double cpuMs = 0;      // of this process, per import round
    double threadCpuMs = 0; // of this process, per round of the bare loop through the connection's thread
    double statements = 0; // per updated row
    double visits = 0;
};

UpdateRounds updateRounds(QSqlDatabase &bare, const QTemporaryDir &dir, int rows, int rounds, QTextStream &out)
{
    UpdateRounds result;
    QVector<qint64> imports;
    QVector<qint64> bares;
    QVector<qint64> threads;
    QVector<double> ratios;
    QVector<double> threadRatios;
    QVector<double> importThreadRatios;
    double cpu = 0;
    double threadCpu = 0;
    quint64 statements = 0;
    quint64 visits = 0;
    for (int r = 0; r < rounds; ++r) {
        const QString prices = dir.filePath(QStringLiteral("prices%1_%2.csv").arg(rows).arg(r));
        if (!writeFile(prices, rows, 2000 * r + 2000)) {
            out << "files could not be written\n";
            return result;
        }
        const qint64 bareMicros = bareUpdate(bare, rows, out, 2000 * r + 1000);
        if (bareMicros < 0)
            return result;
        const double threadCpuBefore = cpuMs();
        const qint64 threadMicros = threadUpdate(rows, out, 2000 * r + 1500);
        if (threadMicros < 0)
            return result;
        threadCpu += cpuMs() - threadCpuBefore;
        const quint64 statementsBefore = zvdb::statementsSent();
        const quint64 visitsBefore = zvdb::connectionThreadVisits();
        const double cpuBefore = cpuMs();
        const qint64 importMicros = import(prices, false, 0, rows, out);
        if (importMicros < 0)
            return result;
        if (r == 0)
            out << "  update: the search index held at most " << lastIndexPeak << " records; peak resident size "
                << QString::number(peakRssMb(), 'f', 0) << " MB\n";
        cpu += cpuMs() - cpuBefore;
        statements += zvdb::statementsSent() - statementsBefore;
        visits += zvdb::connectionThreadVisits() - visitsBefore;
        imports << importMicros;
        bares << bareMicros;
        threads << threadMicros;
        ratios << double(importMicros) / double(bareMicros);
        threadRatios << double(threadMicros) / double(bareMicros);
        importThreadRatios << double(importMicros) / double(threadMicros);
    }
    result.ok = rounds > 0;
    result.importBest = *std::min_element(imports.begin(), imports.end());
    result.bareBest = *std::min_element(bares.begin(), bares.end());
    result.threadBest = *std::min_element(threads.begin(), threads.end());
    result.roundRatio = benchtiming::median(ratios);
    result.threadRatio = benchtiming::median(threadRatios);
    result.importThreadRatio = benchtiming::median(importThreadRatios);
    result.cpuMs = cpu / qMax(1, rounds);
    result.threadCpuMs = threadCpu / qMax(1, rounds);
    result.statements = double(statements) / qMax(1, rounds * rows);
    result.visits = double(visits) / qMax(1, rounds * rows);
    return result;
}

QString roundsText(const UpdateRounds &rounds)
{
    return QStringLiteral("import %1, bare prepared UPDATE loop %2, ratio %3 (the fastest rounds; median of the rounds' "
                          "ratios %4); the bare loop through the connection's thread %5, ratio %6 (%7) to the bare "
                          "loop, the import %8 (%9) to it")
        .arg(ms(rounds.importBest), ms(rounds.bareBest), benchtiming::ratio(rounds.importBest, rounds.bareBest),
             QString::number(rounds.roundRatio, 'f', 2), ms(rounds.threadBest),
             benchtiming::ratio(rounds.threadBest, rounds.bareBest), QString::number(rounds.threadRatio, 'f', 2),
             benchtiming::ratio(rounds.importBest, rounds.threadBest))
        .arg(rounds.importThreadRatio, 0, 'f', 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 10000;
    const int eachRowRows = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : rows;
    if (argc > 3)
        wholeUpTo = QString::fromLatin1(argv[3]).toLongLong();
    zvtest::TestDatabase db(QStringLiteral("zvbenchcsvimp"));
    if (!openDemoWithProtocol(db, out))
        return 1;
    QString error;
    if (!zvtest::openPlainConnection(db, QStringLiteral("bare"), &error)) {
        out << "bare connection failed: " << error << "\n";
        return 1;
    }
    QSqlDatabase bare = QSqlDatabase::database(QStringLiteral("bare"), false);
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("goods.csv"));
    const QString quarter = dir.filePath(QStringLiteral("quarter.csv"));
    if (!writeFile(first, rows, 0) || !writeFile(quarter, rows / 4, 0)) {
        out << "files could not be written\n";
        return 1;
    }
    out << "CSV import of " << rows << " goods rows (" << groups << " parent groups made by the import), load average "
        << benchtiming::loadAverage() << "\n";

    // The bare baselines, then the import, each on an emptied table, in
    // rounds; the import of the last round stays for the updates.
    const int insertRounds = qMax(5, benchtiming::defaultRounds());
    QVector<qint64> bareIns, bareBatches, inserts;
    QVector<double> insertRatios, batchedRatios;
    qint64 bareUp = -1;
    bool sameRows = true;
    QString bareDigest;
    for (int round = 0; round < insertRounds; ++round) {
        if (!clearGoods(db, out))
            return 1;
        const qint64 bareIn = bareInsert(bare, rows, 1, out);
        if (bareIn < 0)
            return 1;
        if (round == 0) {
            bareDigest = goodsDigest(db);
            bareUp = bareUpdate(bare, rows, out);
            if (bareUp < 0)
                return 1;
        }
        if (!clearGoods(db, out))
            return 1;
        const qint64 bareBatched = bareInsert(bare, rows, 1000, out);
        if (bareBatched < 0)
            return 1;
        sameRows = sameRows && goodsDigest(db) == bareDigest;
        if (!clearGoods(db, out))
            return 1;
        const qint64 insert = import(first, false, rows, 0, out);
        if (insert < 0)
            return 1;
        sameRows = sameRows && goodsDigest(db) == bareDigest;
        bareIns << bareIn;
        bareBatches << bareBatched;
        inserts << insert;
        insertRatios << double(insert) / double(bareIn);
        batchedRatios << double(insert) / double(bareBatched);
    }
    const qint64 insert = *std::min_element(inserts.begin(), inserts.end());
    const qint64 bareIn = *std::min_element(bareIns.begin(), bareIns.end());
    const qint64 bareBatched = *std::min_element(bareBatches.begin(), bareBatches.end());
    out << "  insert (" << insertRounds << " rounds, the fastest): import " << ms(insert)
        << ", bare prepared INSERT loop " << ms(bareIn) << ", ratio " << benchtiming::ratio(insert, bareIn)
        << " (median of the rounds' ratios " << QString::number(benchtiming::median(insertRatios), 'f', 2)
        << "); bare INSERT of 1,000 rows a statement " << ms(bareBatched) << ", ratio "
        << benchtiming::ratio(insert, bareBatched) << " (median " << QString::number(benchtiming::median(batchedRatios), 'f', 2)
        << "); the goods stored against the bare loop's: " << (sameRows ? "equal" : "DIFFERENT") << "\n";
    out << "  insert: the search index held at most " << lastIndexPeak << " records; peak resident size "
        << QString::number(peakRssMb(), 'f', 0) << " MB\n";
    const int rounds = benchtiming::defaultRounds();
    const UpdateRounds updates = updateRounds(bare, dir, rows, rounds, out);
    if (!updates.ok)
        return 1;
    const qint64 update = updates.importBest;
    out << "  update by the search field (" << rounds << " rounds): " << roundsText(updates) << "; "
        << qRound(updates.cpuMs) << " ms CPU in this process a round (the bare loop through the connection's thread "
        << qRound(updates.threadCpuMs) << " ms), " << QString::number(updates.statements, 'f', 2)
        << " statements and " << QString::number(updates.visits, 'f', 2)
        << " visits to the connection's thread per row (the bare loop: 1 statement, no visit)\n";
    // After the rounds the import's last prices stand: the goods as the
    // bare loop writes that file's rows.
    {
        if (!clearGoods(db, out) || bareInsert(bare, rows, 1, out) < 0)
            return 1;
        const QString lastPrices = dir.filePath(QStringLiteral("prices%1_%2.csv").arg(rows).arg(rounds - 1));
        if (import(lastPrices, false, 0, rows, out) < 0)
            return 1;
        const QString updated = goodsDigest(db);
        if (bareUpdate(bare, rows, out, 2000 * (rounds - 1) + 2000) < 0)
            return 1;
        const bool equal = updated == goodsDigest(db);
        sameRows = sameRows && equal;
        out << "  the goods the update leaves against the bare loop's of the same file: "
            << (equal ? "equal" : "DIFFERENT") << "\n";
    }

    // Linear: a quarter of the rows takes a quarter of the time.
    if (rows >= 4) {
        if (!clearGoods(db, out))
            return 1;
        const qint64 small = import(quarter, false, rows / 4, 0, out);
        if (small < 0)
            return 1;
        out << "  time per row, " << rows / 4 << " rows against " << rows << ": "
            << QString::number(double(small) / (rows / 4), 'f', 0) << " us against "
            << QString::number(double(insert) / rows, 'f', 0) << " us (ratio "
            << QString::number((double(insert) / rows) / (double(small) / (rows / 4)), 'f', 2) << ")\n";
    }

    // The update at a tenth of the rows, against its own bare loop.
    const int tenth = rows / 10;
    if (tenth > 0) {
        const QString tenthFirst = dir.filePath(QStringLiteral("tenth.csv"));
        if (!writeFile(tenthFirst, tenth, 0) || !clearGoods(db, out) || import(tenthFirst, false, tenth, 0, out) < 0)
            return 1;
        const UpdateRounds tenthUpdates = updateRounds(bare, dir, tenth, rounds, out);
        if (!tenthUpdates.ok)
            return 1;
        out << "  update by the search field, " << tenth << " rows: " << roundsText(tenthUpdates) << "; time per row "
            << tenth << " against " << rows
            << " rows: " << QString::number(double(tenthUpdates.importBest) / tenth, 'f', 0) << " us against "
            << QString::number(double(update) / rows, 'f', 0) << " us\n";
        // A tenth of the rows is a decade: the time's growth per decade
        // (x10 is linear).
        out << "  growth per decade of the update (" << tenth << " to " << rows << " rows): import x"
            << QString::number(double(update) / double(tenthUpdates.importBest), 'f', 2) << ", bare loop x"
            << QString::number(double(updates.bareBest) / double(tenthUpdates.bareBest), 'f', 2)
            << ", through the connection's thread x"
            << QString::number(double(updates.threadBest) / double(tenthUpdates.threadBest), 'f', 2) << "\n";
    }

    if (eachRowRows > 0) {
        const QString each = dir.filePath(QStringLiteral("each.csv"));
        const QString eachPrices = dir.filePath(QStringLiteral("eachprices.csv"));
        if (!writeFile(each, eachRowRows, 0) || !writeFile(eachPrices, eachRowRows, 1000) || !clearGoods(db, out))
            return 1;
        const qint64 eachIn = import(each, true, eachRowRows, 0, out);
        const qint64 eachUp = import(eachPrices, true, 0, eachRowRows, out);
        if (eachIn < 0 || eachUp < 0)
            return 1;
        out << "  a query per row (" << eachRowRows << " rows): insert " << ms(eachIn) << ", update " << ms(eachUp);
        if (eachRowRows == rows)
            out << " (ratios " << benchtiming::ratio(eachIn, bareIn) << " and " << benchtiming::ratio(eachUp, bareUp)
                << ")";
        out << "\n";
    }
    // A header that names one column 200,001 times (3.8 MB) over 2,000 and
    // 4,000 rows of the goods file: the import's time against a bare read
    // of the same file's records (csv::RecordReader), and against the plain
    // file's import of as many rows. Refused once the header is read, it
    // costs less than the bare read; each column was looked up through the
    // whole header for every row (10.8 s for 2,000 rows, 21.9 s for 4,000).
    for (const int hostileRows : {2000, 4000}) {
        const QString plain = dir.filePath(QStringLiteral("plain%1.csv").arg(hostileRows));
        const QString hostile = dir.filePath(QStringLiteral("hostile%1.csv").arg(hostileRows));
        if (!writeFile(plain, hostileRows, 0))
            return 1;
        {
            QFile in(plain);
            QFile outFile(hostile);
            if (!in.open(QIODevice::ReadOnly) || !outFile.open(QIODevice::WriteOnly))
                return 1;
            in.readLine();
            QByteArray header = QString::fromUtf8("Наименование").toUtf8();
            const QByteArray more = ";" + header;
            header.reserve(header.size() * 200001 + 2);
            for (int i = 1; i < 200001; ++i)
                header += more;
            outFile.write(header + "\r\n" + in.readAll());
        }
        const qint64 bareRead = benchtiming::bestMicros([&] {
            QFile file(hostile);
            file.open(QIODevice::ReadOnly);
            csv::RecordReader reader(&file, QStringLiteral(";"), QStringLiteral("\""));
            QStringList values;
            while (reader.next(&values)) {
            }
        });
        CsvDataImporter importer;
        importer.setSeparator(QStringLiteral(";"));
        importer.setTextSeparator(QStringLiteral("\""));
        if (!clearGoods(db, out))
            return 1;
        QElapsedTimer timer;
        timer.start();
        importer.importEntityByProtocol(20, QStringLiteral("Номенклатура"), hostile);
        const qint64 refused = qMax<qint64>(1, timer.nsecsElapsed() / 1000);
        if (!clearGoods(db, out))
            return 1;
        const qint64 plainImport = import(plain, false, hostileRows, 0, out);
        if (plainImport < 0)
            return 1;
        out << "  a header naming one column 200,001 times over " << hostileRows << " rows: import " << ms(refused)
            << " (" << (importer.getError() ? "refused: " + importer.getLastErrorText() : QStringLiteral("imported"))
            << "), bare read of the file " << ms(bareRead) << ", ratio " << benchtiming::ratio(refused, bareRead)
            << "; the plain header's import " << ms(plainImport) << "\n";
    }
    out << "load average at the end: " << benchtiming::loadAverage() << "\n";
    return sameRows ? 0 : 1;
}
