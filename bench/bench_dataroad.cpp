// The data road from the database to the rows a form reads, each step
// against a bare QSqlQuery reading the same SQL on the same connection in
// the same run:
//   1. QueryExecutor::execQuery in the row forms data units use (result
//      types 3 and 4, map rows and compact rows held in the result) on the
//      translated text of the stores dictionary, and execQueryRows, the form
//      a data unit reads its windows in (each compact row handed to a reader
//      as it is read, the reader taking its cells);
//   2. an ObjectDataUnit refresh plus a read of every row, page by page as
//      a view does (one statement per 100 rows) and in one window as an
//      export does, with the memory the unit keeps per row beside the bytes
//      of the bare row's values.
// Needs the throwaway server (ZV_TEST_DB_*), as the database tests do.
// Usage: bench_dataroad [rows]   (default 100000)
#include "dbutils.h"
#include "objectdatahelper.h"
#include "benchstoresdb.h"
#include "benchtiming.h"
#include "queryexecutor.h"
#include "translator.h"
#include "benchrowcheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <malloc.h>

#include <functional>

namespace {

using benchtiming::bestMicros;
using benchtiming::ratio;

// Heap bytes in use.
qint64 heapBytes()
{
    return qint64(mallinfo2().uordblks);
}

// Bytes of the values of one row as the driver hands them over.
qint64 valueBytes(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QString:
        return value.toString().toUtf8().size();
    case QMetaType::QByteArray:
        return value.toByteArray().size();
    default:
        return value.isNull() ? 0 : 8;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rowCount = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;
    const std::unique_ptr<zvtest::TestDatabase> db = benchdb::openStoresDemo(QStringLiteral("zvbenchroad"), rowCount, out);
    if (!db)
        return 1;

    const ObjectHelper::ObjectInfo stores = objectHelper->getObjectByAlias(
        QStringLiteral("Склады"), ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
        ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    ObjectDataUnit *unit =
        objectDataHelper->getContentDataUnit(stores, ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
    unit->refresh(true);
    const QString metaQuery = unit->getMetaQueryStr(true);
    QStringList fieldList;
    for (const FieldInfo &field : unit->getObjectFields())
        fieldList.append(field.fieldMetaAlias);
    fieldList.append(QStringLiteral("Код"));
    fieldList.append(QStringLiteral("УУИД"));

    const QueryExecutor::QueryResult probe =
        queryExecutor->execQuery(metaQuery, QueryExecutor::QueryParams(4), true);
    if (!probe.result || probe.size() != rowCount) {
        out << "the probe read " << probe.size() << " rows: " << probe.errorDetailStr << "\n";
        return 1;
    }
    const QString sql = probe.queryStr;
    if (qEnvironmentVariableIsSet("ZV_BENCH_SQL")) out << sql << "\n";
    QSqlDatabase connection = dbUtils->getDb(DBUtils::defaultConnectionName);
    qint64 checksum = 0;
    qint64 bareRowBytes = 0;
    // The bare reads: every column of the SQL, and the columns a reader
    // needs (each table column once, no type numbers written in the text),
    // which is what the unit reads of the answer.
    QVector<int> allColumns;
    QVector<int> needed;
    {
        QSqlQuery query(connection);
        query.exec(sql);
        for (int c = 0; c < query.record().count(); ++c)
            allColumns.append(c);
        needed = benchrowcheck::neededColumns(sql, query.record());
    }
    const bool forwardOnly = !qEnvironmentVariableIsSet("ZV_BENCH_SCROLLABLE");
    const auto bareRead = [&](const QVector<int> &columns, bool measureBytes) {
        QSqlQuery query(connection);
        query.setForwardOnly(forwardOnly);
        query.exec(sql);
        while (query.next()) {
            for (int c : columns) {
                const QVariant value = query.value(c);
                checksum += value.isNull() ? 0 : 1;
                if (measureBytes)
                    bareRowBytes += valueBytes(value);
            }
        }
    };
    bareRead(needed, true);
    bareRowBytes /= rowCount;

    // For profiling: ZV_BENCH_UNIT_ONLY skips the executor and translation
    // parts ("pages" or "window": only that unit read).
    const QByteArray only = qgetenv("ZV_BENCH_UNIT_ONLY");
    const bool unitOnly = qEnvironmentVariableIsSet("ZV_BENCH_UNIT_ONLY");

    // The page text translated again and again: a translator of its own
    // (every call translates) against the process translator, which keeps
    // translations per metadata and rights generation.
    if (!unitOnly) {
        const int translations = 5000;
        Translator plain;
        const QVariantMap mode{{QStringLiteral("privilegMode"), true}};
        int failed = 0;
        const qint64 uncached = bestMicros([&]() {
            for (int i = 0; i < translations; ++i)
                failed += plain.translate(metaQuery, mode).success ? 0 : 1;
        });
        const qint64 cached = bestMicros([&]() {
            for (int i = 0; i < translations; ++i)
                failed += objectTranslator->translate(metaQuery, mode).success ? 0 : 1;
        });
        if (failed) {
            out << failed << " translations failed\n";
            return 1;
        }
        out << translations << " translations of the page text, each translated: " << uncached / 1000 << " ms ("
            << qint64(translations) * 1000000 / uncached << "/s)\n";
        out << translations << " translations of the page text, kept:            " << cached / 1000 << " ms ("
            << qint64(translations) * 1000000 / cached << "/s)  ratio kept / translated " << ratio(cached, uncached)
            << "\n";
    }

    // Every measured read and the bare reads run one after the other in each
    // round, so that a change of the machine's speed during the run touches
    // them alike; each prints its fastest round.
    benchtiming::Interleaved runs;
    const int bareAllRun = runs.add([&]() { bareRead(allColumns, false); });
    const int bareRun = runs.add([&]() { bareRead(needed, false); });
    // Each row form of execQuery: the map form (rows of cell maps, what most
    // callers and the application server take) and the compact form.
    struct ExecRun
    {
        bool compact;
        int type;
        int run;
        int rows;
    };
    QVector<ExecRun> execRuns;
    // The reader takes the cells out of each row as a data unit does.
    int readerRows = 0;
    QVector<QVariant> taken;
    const int readerRun = unitOnly ? -1 : runs.add([&]() {
        QueryExecutor::QueryParams params(3, fieldList);
        params.compactRows = true;
        readerRows = 0;
        queryExecutor->execQueryRows(
            [&](const QueryExecutor::QueryResult &, QueryExecutor::QueryResult::CompactRow &row) {
                ++readerRows;
                taken.resize(row.size());
                for (int c = 0; c < row.size(); ++c)
                    taken[c] = std::move(row[c]);
            },
            metaQuery, params, true);
    });
    if (!unitOnly) {
        for (bool compact : {false, true}) {
            for (int type : {3, 4}) {
                execRuns.append({compact, type, -1, 0});
                ExecRun &entry = execRuns.last();
                entry.run = runs.add([&metaQuery, &fieldList, compact, type, &execRuns, at = execRuns.size() - 1]() {
                    QueryExecutor::QueryParams params =
                        type == 4 ? QueryExecutor::QueryParams(4) : QueryExecutor::QueryParams(3, fieldList);
                    params.compactRows = compact;
                    execRuns[at].rows = queryExecutor->execQuery(metaQuery, params, true).size();
                });
            }
        }
    }
    // Refresh and read every row page by page as a view asks for them (the
    // unit keeps what it read), once with every page text translated again.
    int seen = 0;
    const auto readPages = [&]() {
        unit->clearDataItems(false);
        unit->refresh(true);
        const int count = unit->getDataItemsCount();
        seen = 0;
        for (int i = 0; i < count; ++i)
            seen += unit->getObjectDataItem(i, 100).id != 0 ? 1 : 0;
    };
    // A full read as an export or a report makes it: the whole answer asked
    // for in one window, then every row read from memory.
    const auto readWindow = [&]() {
        unit->clearDataItems(false);
        unit->refresh(true);
        const int count = unit->getDataItemsCount();
        unit->prepareDataItems(0, count);
        seen = 0;
        for (int i = 0; i < count; ++i)
            seen += unit->getObjectDataItem(i, 100).id != 0 ? 1 : 0;
    };
    int seenUncached = rowCount;
    int seenPages = rowCount;
    int seenWindow = rowCount;
    const int uncachedRun = unitOnly ? -1 : runs.add([&]() {
        objectTranslator->setUseCacheQuery(false);
        readPages();
        objectTranslator->setUseCacheQuery(true);
        seenUncached = seen;
    });
    const int pagesRun = only == "window" ? -1 : runs.add([&]() {
        readPages();
        seenPages = seen;
    });
    const int windowRun = only == "pages" ? -1 : runs.add([&]() {
        readWindow();
        seenWindow = seen;
    });
    out << "rows: " << rowCount << ", columns: " << probe.fieldNames.size() << ", best of "
        << benchtiming::defaultRounds() << " rounds, every read in each round\n";
    runs.run();
    if (seenUncached != rowCount || seenPages != rowCount || seenWindow != rowCount) {
        out << "the unit read " << seenUncached << " / " << seenPages << " / " << seenWindow << " rows\n";
        return 1;
    }
    const qint64 bareAll = runs.best(bareAllRun);
    const qint64 bare = runs.best(bareRun);
    out << "bare QSqlQuery read of the same SQL, every column:   " << bareAll / 1000 << " ms\n";
    out << "bare QSqlQuery read of the same SQL, the " << needed.size() << " columns a reader needs: " << bare / 1000
        << " ms\n";
    // The ratios of the fastest rounds, and in brackets the median of the
    // ratios within each round.
    const auto against = [&](int run) {
        const qint64 measured = runs.best(run);
        return QStringLiteral("%1 ms  ratio %2 (%3) against every column, %4 (%5) against the needed ones")
            .arg(measured / 1000)
            .arg(ratio(measured, bareAll), QString::number(runs.roundRatio(run, bareAllRun), 'f', 2),
                 ratio(measured, bare), QString::number(runs.roundRatio(run, bareRun), 'f', 2));
    };
    for (const ExecRun &entry : qAsConst(execRuns)) {
        out << "execQuery, result type " << entry.type << (entry.compact ? ", compact rows: " : ", map rows:     ")
            << against(entry.run) << " (" << entry.rows << " rows)\n";
    }
    if (readerRun >= 0) {
        if (readerRows != rowCount) {
            out << "the reader was handed " << readerRows << " rows\n";
            return 1;
        }
        out << "execQueryRows, result type 3, rows to a reader: " << against(readerRun) << "\n";
    }

    // The memory the unit keeps per row: it keeps its rows' storage for the
    // next refresh (rows read again go into it), so each is measured on one
    // more read after the storage is given back.
    const auto heldAfter = [&](const std::function<void()> &read) {
        unit->clearDataItems(false);
        unit->dataItems.release();
        const qint64 before = heapBytes();
        read();
        return heapBytes() - before;
    };
    const qint64 heldBytes = only == "window" ? 0 : heldAfter(readPages);
    const qint64 windowBytes = only == "pages" ? 0 : heldAfter(readWindow);
    if (seen != rowCount) {
        out << "the unit read " << seen << " rows\n";
        return 1;
    }
    // Every cell the unit holds after the read, value and view, against the
    // bare read of the same SQL.
    qint64 checkedCells = 0;
    QStringList checkedAliases = unit->getObjectFieldMetaAliases(true);
    for (const QString &key : {QStringLiteral("Код"), QStringLiteral("УУИД")}) {
        if (!checkedAliases.contains(key))
            checkedAliases.append(key);
    }
    const int differ = benchrowcheck::compareWithUnit(connection, sql, probe, unit, checkedAliases, checkedCells);
    if (differ != 0 || checkedCells == 0) {
        out << "the unit's cells differ from the bare read: " << differ << " of " << checkedCells << "\n";
        return 1;
    }
    out << "checked " << checkedCells << " cells of the unit (value and view) against the bare read\n";
    if (uncachedRun >= 0)
        out << "ObjectDataUnit refresh + full read, pages translated each time: " << against(uncachedRun) << "\n";
    if (pagesRun >= 0) {
        out << "ObjectDataUnit refresh + full read page by page: " << against(pagesRun) << " ("
            << (rowCount + 99) / 100 << " pages of 100 rows asked for)\n";
    }
    if (windowRun >= 0)
        out << "ObjectDataUnit refresh + full read in one window: " << against(windowRun) << "\n";
    out << "memory: about " << (heldBytes > 0 ? heldBytes / rowCount : 0) << " bytes per row held by the unit ("
        << (windowBytes > 0 ? windowBytes / rowCount : 0) << " read in one window), " << bareRowBytes
        << " bytes of values per bare row (the needed columns)\n";
    return checksum > 0 ? 0 : 1;
}
