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
// The row forms held in a result are also set against the bare read keeping
// the same rows (a QVector of every column per row, and the map forms of
// result types 4 and 3 made by hand: a map per row of a map per cell or per
// field), which is what the forms themselves cost; execQuery's rows are
// checked against those, and type 3's map rows against its compact rows
// expanded.
// Everything runs at a tenth of the rows and then at the rows (two sizes a
// decade apart), and the growth of each time per decade is printed.
// Needs the throwaway server (ZV_TEST_DB_*), as the database tests do.
// Usage: bench_dataroad [rows]   (default 100000; the small size a tenth)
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

#include <cmath>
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

// Whether two lists of result rows hold the same rows, compact rows compared
// by their cells (a QVariant compares user types by address).
bool sameRows(const QVariantList &a, const QVariantList &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const QueryExecutor::QueryResult::CompactRow *left = QueryExecutor::QueryResult::compactRow(a.at(i));
        const QueryExecutor::QueryResult::CompactRow *right = QueryExecutor::QueryResult::compactRow(b.at(i));
        if (left || right) {
            if (!left || !right || *left != *right)
                return false;
        } else if (a.at(i) != b.at(i)) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rowCount = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;
    const int smallCount = qMax(1, rowCount / 10);
    const std::unique_ptr<zvtest::TestDatabase> db =
        benchdb::openStoresDemo(QStringLiteral("zvbenchroad"), smallCount, out);
    if (!db)
        return 1;
    out << "load average: " << benchtiming::loadAverage() << "\n";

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
    QSqlDatabase connection = dbUtils->getDb(DBUtils::defaultConnectionName);
    const bool forwardOnly = !qEnvironmentVariableIsSet("ZV_BENCH_SCROLLABLE");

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

    // The fastest round of every read at each size, by its name, for the
    // growth per decade; the names in the order printed.
    QStringList names;
    QHash<QString, qint64> timesAt[2];
    qint64 checksum = 0;

    const auto measure = [&](int rows, QHash<QString, qint64> &times) -> int {
        const QueryExecutor::QueryResult probe =
            queryExecutor->execQuery(metaQuery, QueryExecutor::QueryParams(4), true);
        if (!probe.result || probe.size() != rows) {
            out << "the probe read " << probe.size() << " rows: " << probe.errorDetailStr << "\n";
            return 1;
        }
        const QString sql = probe.queryStr;
        if (qEnvironmentVariableIsSet("ZV_BENCH_SQL"))
            out << sql << "\n";
        qint64 bareRowBytes = 0;
        // The bare reads: every column of the SQL, and the columns a reader
        // needs (each table column once, no type numbers written in the
        // text), which is what the unit reads of the answer.
        QVector<int> allColumns;
        QVector<int> needed;
        {
            QSqlQuery query(connection);
            query.exec(sql);
            for (int c = 0; c < query.record().count(); ++c)
                allColumns.append(c);
            needed = benchrowcheck::neededColumns(sql, query.record());
        }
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
        bareRowBytes /= rows;
        // The bare read keeping its rows as the result forms do, given back
        // at the end: every column of a row in one QVector (execQuery's
        // compact rows of result type 4), and a map per row of a map per
        // cell under "vl" (its map rows of result type 4).
        const auto bareCompactRows = [&]() {
            QVariantList kept;
            QSqlQuery query(connection);
            query.setForwardOnly(forwardOnly);
            query.exec(sql);
            const int columns = allColumns.size();
            while (query.next()) {
                QueryExecutor::QueryResult::CompactRow row(columns);
                for (int c = 0; c < columns; ++c)
                    row[c] = query.value(c);
                kept.append(QVariant::fromValue(row));
            }
            return kept;
        };
        const QString valueKey = QStringLiteral("vl");
        QStringList keys;
        for (int c : qAsConst(allColumns))
            keys.append(QString::number(c));
        const auto bareMapRows = [&]() {
            QVariantList kept;
            QSqlQuery query(connection);
            query.setForwardOnly(forwardOnly);
            query.exec(sql);
            const int columns = allColumns.size();
            while (query.next()) {
                QVariantMap row;
                for (int c = 0; c < columns; ++c)
                    row.insert(keys.at(c), QVariantMap{{valueKey, query.value(c)}});
                kept.append(row);
            }
            return kept;
        };

        // Type 3's map form by hand: a map per row of a map per field
        // ("t", "v", "vl") under its position in the field list, its value,
        // view and type columns each read.
        struct FieldColumns
        {
            int value;
            int view;
            int type;
        };
        QVector<FieldColumns> fieldColumns;
        {
            QSqlQuery query(connection);
            query.exec(sql);
            const QSqlRecord record = query.record();
            for (const QString &alias : qAsConst(fieldList)) {
                const FieldInfo field = probe.fieldInfos.value(alias);
                fieldColumns.append({record.indexOf(field.valueFieldName()), record.indexOf(field.viewFieldName()),
                                     record.indexOf(field.typeFieldName())});
            }
        }
        const QString viewKey = QStringLiteral("v");
        const QString typeKey = QStringLiteral("t");
        const auto bareFieldMapRows = [&]() {
            QVariantList kept;
            QSqlQuery query(connection);
            query.setForwardOnly(forwardOnly);
            query.exec(sql);
            const auto valueAt = [&query](int column) { return column < 0 ? QVariant() : query.value(column); };
            while (query.next()) {
                QVariantMap row;
                for (int f = 0; f < fieldColumns.size(); ++f) {
                    const FieldColumns &columns = fieldColumns.at(f);
                    row.insert(keys.value(f, QString::number(f)),
                               QVariantMap{{valueKey, valueAt(columns.value)},
                                           {viewKey, valueAt(columns.view)},
                                           {typeKey, valueAt(columns.type)}});
                }
                kept.append(row);
            }
            return kept;
        };

        // The rows of each form checked once, untimed: against the bare rows
        // kept in the same form, and type 3's map rows against its compact
        // rows expanded too.
        {
            QueryExecutor::QueryParams compact4(4);
            compact4.compactRows = true;
            QueryExecutor::QueryParams compact3(3, fieldList);
            compact3.compactRows = true;
            const bool same4Compact =
                sameRows(queryExecutor->execQuery(metaQuery, compact4, true).records, bareCompactRows());
            const bool same4Maps =
                sameRows(queryExecutor->execQuery(metaQuery, QueryExecutor::QueryParams(4), true).records, bareMapRows());
            const QVariantList maps3 =
                queryExecutor->execQuery(metaQuery, QueryExecutor::QueryParams(3, fieldList), true).records;
            const bool same3 = sameRows(maps3, queryExecutor->execQuery(metaQuery, compact3, true).mapRecords())
                               && sameRows(maps3, bareFieldMapRows());
            if (!same4Compact || !same4Maps || !same3) {
                out << "execQuery's rows differ: type 4 compact " << same4Compact << ", type 4 maps " << same4Maps
                    << ", type 3 maps " << same3 << "\n";
                return 1;
            }
        }

        // Every measured read and the bare reads run one after the other in
        // each round, so that a change of the machine's speed during the run
        // touches them alike; each prints its fastest round.
        benchtiming::Interleaved runs;
        const int bareAllRun = runs.add([&]() { bareRead(allColumns, false); });
        const int bareRun = runs.add([&]() { bareRead(needed, false); });
        int keptRows = 0;
        const int bareCompactRun = unitOnly ? -1 : runs.add([&]() { keptRows = bareCompactRows().size(); });
        const int bareMapRun = unitOnly ? -1 : runs.add([&]() { keptRows = bareMapRows().size(); });
        const int bareFieldMapRun = unitOnly ? -1 : runs.add([&]() { keptRows = bareFieldMapRows().size(); });
        // Each row form of execQuery: the map form (rows of cell maps, what
        // most callers and the application server take) and the compact
        // form.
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
                    entry.run =
                        runs.add([&metaQuery, &fieldList, compact, type, &execRuns, at = execRuns.size() - 1]() {
                            QueryExecutor::QueryParams params = type == 4 ? QueryExecutor::QueryParams(4)
                                                                          : QueryExecutor::QueryParams(3, fieldList);
                            params.compactRows = compact;
                            execRuns[at].rows = queryExecutor->execQuery(metaQuery, params, true).size();
                        });
                }
            }
        }
        // Refresh and read every row page by page as a view asks for them
        // (the unit keeps what it read), once with every page text
        // translated again.
        int seen = 0;
        const auto readPages = [&]() {
            unit->clearDataItems(false);
            unit->refresh(true);
            const int count = unit->getDataItemsCount();
            seen = 0;
            for (int i = 0; i < count; ++i)
                seen += unit->getObjectDataItem(i, 100).id != 0 ? 1 : 0;
        };
        // A full read as an export or a report makes it: the whole answer
        // asked for in one window, then every row read from memory.
        const auto readWindow = [&]() {
            unit->clearDataItems(false);
            unit->refresh(true);
            const int count = unit->getDataItemsCount();
            unit->prepareDataItems(0, count);
            seen = 0;
            for (int i = 0; i < count; ++i)
                seen += unit->getObjectDataItem(i, 100).id != 0 ? 1 : 0;
        };
        int seenUncached = rows;
        int seenPages = rows;
        int seenWindow = rows;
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
        out << "\nrows: " << rows << ", columns: " << probe.fieldNames.size() << ", best of "
            << benchtiming::defaultRounds() << " rounds, every read in each round\n";
        runs.run();
        if (seenUncached != rows || seenPages != rows || seenWindow != rows || (!unitOnly && keptRows != rows)) {
            out << "the unit read " << seenUncached << " / " << seenPages << " / " << seenWindow
                << " rows, the bare reads kept " << keptRows << "\n";
            return 1;
        }
        const qint64 bareAll = runs.best(bareAllRun);
        const qint64 bare = runs.best(bareRun);
        const auto note = [&](const QString &name, int run) {
            if (run < 0)
                return;
            if (!names.contains(name))
                names.append(name);
            times.insert(name, runs.best(run));
        };
        note(QStringLiteral("bare read, every column"), bareAllRun);
        note(QStringLiteral("bare read, the needed columns"), bareRun);
        out << "bare QSqlQuery read of the same SQL, every column:   " << bareAll / 1000 << " ms\n";
        out << "bare QSqlQuery read of the same SQL, the " << needed.size() << " columns a reader needs: "
            << bare / 1000 << " ms\n";
        // The ratios of the fastest rounds, and in brackets the median of the
        // ratios within each round.
        const auto against = [&](int run) {
            const qint64 measured = runs.best(run);
            return QStringLiteral("%1 ms  ratio %2 (%3) against every column, %4 (%5) against the needed ones")
                .arg(measured / 1000)
                .arg(ratio(measured, bareAll), QString::number(runs.roundRatio(run, bareAllRun), 'f', 2),
                     ratio(measured, bare), QString::number(runs.roundRatio(run, bareRun), 'f', 2));
        };
        const auto againstKept = [&](int run, int keptRun) {
            return QStringLiteral("ratio %1 (%2) against the bare rows kept in that form")
                .arg(ratio(runs.best(run), runs.best(keptRun)),
                     QString::number(runs.roundRatio(run, keptRun), 'f', 2));
        };
        if (bareCompactRun >= 0) {
            note(QStringLiteral("bare rows kept, compact"), bareCompactRun);
            note(QStringLiteral("bare rows kept, maps"), bareMapRun);
            note(QStringLiteral("bare rows kept, maps of fields"), bareFieldMapRun);
            out << "bare rows kept as compact rows (every column): " << against(bareCompactRun) << "\n";
            out << "bare rows kept as map rows (type 4's form):    " << against(bareMapRun) << "\n";
            out << "bare rows kept as map rows (type 3's form):    " << against(bareFieldMapRun) << "\n";
        }
        for (const ExecRun &entry : qAsConst(execRuns)) {
            const QString form = entry.compact ? QStringLiteral("compact rows") : QStringLiteral("map rows");
            note(QStringLiteral("execQuery type %1, %2").arg(entry.type).arg(form), entry.run);
            out << "execQuery, result type " << entry.type << (entry.compact ? ", compact rows: " : ", map rows:     ")
                << against(entry.run) << " (" << entry.rows << " rows)";
            if (entry.rows != rows) {
                out << "\nexecQuery read " << entry.rows << " rows\n";
                return 1;
            }
            if (entry.type == 4)
                out << "; " << againstKept(entry.run, entry.compact ? bareCompactRun : bareMapRun);
            else if (!entry.compact)
                out << "; " << againstKept(entry.run, bareFieldMapRun);
            out << "\n";
        }
        if (readerRun >= 0) {
            if (readerRows != rows) {
                out << "the reader was handed " << readerRows << " rows\n";
                return 1;
            }
            note(QStringLiteral("execQueryRows type 3"), readerRun);
            out << "execQueryRows, result type 3, rows to a reader: " << against(readerRun) << "\n";
        }

        // The memory the unit keeps per row: it keeps its rows' storage for
        // the next refresh (rows read again go into it), so each is measured
        // on one more read after the storage is given back.
        const auto heldAfter = [&](const std::function<void()> &read) {
            unit->clearDataItems(false);
            unit->dataItems.release();
            const qint64 before = heapBytes();
            read();
            return heapBytes() - before;
        };
        const qint64 heldBytes = only == "window" ? 0 : heldAfter(readPages);
        const qint64 windowBytes = only == "pages" ? 0 : heldAfter(readWindow);
        if (seen != rows) {
            out << "the unit read " << seen << " rows\n";
            return 1;
        }
        // Every cell the unit holds after the read, value and view, against
        // the bare read of the same SQL.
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
        out << "checked " << checkedCells << " cells of the unit (value and view) against the bare read, and "
            << "execQuery's rows of both forms\n";
        if (uncachedRun >= 0) {
            note(QStringLiteral("unit, pages translated each time"), uncachedRun);
            out << "ObjectDataUnit refresh + full read, pages translated each time: " << against(uncachedRun)
                << "\n";
        }
        if (pagesRun >= 0) {
            note(QStringLiteral("unit, page by page"), pagesRun);
            out << "ObjectDataUnit refresh + full read page by page: " << against(pagesRun) << " ("
                << (rows + 99) / 100 << " pages of 100 rows asked for)\n";
        }
        if (windowRun >= 0) {
            note(QStringLiteral("unit, one window"), windowRun);
            out << "ObjectDataUnit refresh + full read in one window: " << against(windowRun) << "\n";
        }
        out << "memory: about " << (heldBytes > 0 ? heldBytes / rows : 0) << " bytes per row held by the unit ("
            << (windowBytes > 0 ? windowBytes / rows : 0) << " read in one window), " << bareRowBytes
            << " bytes of values per bare row (the needed columns)\n";
        return 0;
    };

    const int sizes[2] = {smallCount, rowCount};
    for (int at = 0; at < 2; ++at) {
        if (at == 1) {
            QString error;
            if (!db->runSql(QStringLiteral("INSERT INTO s_content.dict_stores (name) SELECT 'Склад ' || n FROM "
                                           "generate_series((SELECT count(*) FROM s_content.dict_stores) + 1, %1) n; "
                                           "ANALYZE s_content.dict_stores")
                                .arg(sizes[1]),
                            &error)) {
                out << "fill: " << error << "\n";
                return 1;
            }
        }
        const int failed = measure(sizes[at], timesAt[at]);
        if (failed)
            return failed;
    }
    // The growth of each read's fastest round from the small size to the
    // large one, scaled to a decade (x10 rows: 10 is linear).
    const double decades = std::log10(double(sizes[1]) / double(sizes[0]));
    out << "\ngrowth per decade of rows (" << sizes[0] << " to " << sizes[1] << "; x10 is linear):\n";
    for (const QString &name : qAsConst(names)) {
        const qint64 small = timesAt[0].value(name);
        const qint64 large = timesAt[1].value(name);
        if (small <= 0 || large <= 0 || decades <= 0)
            continue;
        out << "  " << name << ": x"
            << QString::number(std::pow(double(large) / double(small), 1.0 / decades), 'f', 2) << "\n";
    }
    out << "load average at the end: " << benchtiming::loadAverage() << "\n";
    return checksum > 0 ? 0 : 1;
}
