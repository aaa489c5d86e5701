// The data road from the database to the rows a form reads, each step
// against a bare QSqlQuery reading the same SQL on the same connection in
// the same run:
//   1. QueryExecutor::execQuery in the row forms data units use (result
//      types 3 and 4, map rows and compact rows) on the translated text of
//      the stores dictionary;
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

    out << "rows: " << rowCount << ", columns: " << probe.fieldNames.size() << ", best of " << benchtiming::defaultRounds()
        << " rounds\n";
    const qint64 bareAll = bestMicros([&]() { bareRead(allColumns, false); });
    const qint64 bare = bestMicros([&]() { bareRead(needed, false); });
    out << "bare QSqlQuery read of the same SQL, every column:   " << bareAll / 1000 << " ms\n";
    out << "bare QSqlQuery read of the same SQL, the " << needed.size() << " columns a reader needs: " << bare / 1000
        << " ms (the ratios below are against this one)\n";
    // Each row form: the map form (rows of cell maps, what most callers and
    // the application server take) and the compact form data units read.
    // For profiling: ZV_BENCH_UNIT_ONLY skips the executor and translation
    // parts ("pages" or "window": only that unit read).
    const QByteArray only = qgetenv("ZV_BENCH_UNIT_ONLY");
    const bool unitOnly = qEnvironmentVariableIsSet("ZV_BENCH_UNIT_ONLY");
    for (bool compact : {false, true}) {
        for (int type : {3, 4}) {
            if (unitOnly)
                continue;
            QueryExecutor::QueryParams params =
                type == 4 ? QueryExecutor::QueryParams(4) : QueryExecutor::QueryParams(3, fieldList);
            params.compactRows = compact;
            int rows = 0;
            const qint64 measured = bestMicros([&]() {
                rows = queryExecutor->execQuery(metaQuery, params, true).size();
            });
            out << "execQuery, result type " << type << (compact ? ", compact rows: " : ", map rows:     ")
                << measured / 1000 << " ms  ratio " << ratio(measured, bareAll) << " against every column, " << ratio(measured, bare) << " against the needed ones (" << rows << " rows)\n";
        }
    }

    // The unit's page text translated again and again: a translator of its
    // own (every call translates) against the process translator, which
    // keeps translations per metadata and rights generation.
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

    // Refresh and read every row page by page; the unit keeps what it read.
    int seen = 0;
    qint64 heldBytes = 0;
    objectTranslator->setUseCacheQuery(false);
    const qint64 unitReadUncached = (only == "pages" || only == "window") ? 1 : bestMicros([&]() {
        unit->clearDataItems(false);
        unit->refresh(true);
        const int count = unit->getDataItemsCount();
        for (int i = 0; i < count; ++i)
            seen += unit->getObjectDataItem(i, 100).id != 0 ? 1 : 0;
    });
    objectTranslator->setUseCacheQuery(true);
    // The unit keeps its rows' storage for the next refresh (rows read again
    // go into it); the memory is measured on one more read after the
    // storage is given back.
    const auto readPages = [&]() {
        unit->clearDataItems(false);
        unit->refresh(true);
        const int count = unit->getDataItemsCount();
        seen = 0;
        for (int i = 0; i < count; ++i)
            seen += unit->getObjectDataItem(i, 100).id != 0 ? 1 : 0;
    };
    const auto heldAfter = [&](const std::function<void()> &read) {
        unit->clearDataItems(false);
        unit->dataItems.release();
        const qint64 before = heapBytes();
        read();
        return heapBytes() - before;
    };
    const qint64 unitRead = only == "window" ? 1 : bestMicros(readPages);
    if (only != "window")
        heldBytes = heldAfter(readPages);
    if (seen != rowCount && only != "window") {
        out << "the unit read " << seen << " rows\n";
        return 1;
    }
    // A full read as an export or a report makes it: the whole answer asked
    // for in one window, then every row read from memory.
    qint64 windowBytes = 0;
    const auto readWindow = [&]() {
        unit->clearDataItems(false);
        unit->refresh(true);
        const int count = unit->getDataItemsCount();
        unit->prepareDataItems(0, count);
        seen = 0;
        for (int i = 0; i < count; ++i)
            seen += unit->getObjectDataItem(i, 100).id != 0 ? 1 : 0;
    };
    const qint64 unitWindowRead = only == "pages" ? 1 : bestMicros(readWindow);
    if (only != "pages")
        windowBytes = heldAfter(readWindow);
    if (seen != rowCount && only != "pages") {
        out << "the unit read " << seen << " rows in one window\n";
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
    out << "ObjectDataUnit refresh + full read, pages translated each time: " << unitReadUncached / 1000
        << " ms  ratio " << ratio(unitReadUncached, bare) << " (" << ratio(unitReadUncached, bareAll) << " against every column)\n";
    out << "ObjectDataUnit refresh + full read page by page: " << unitRead / 1000 << " ms  ratio "
        << ratio(unitRead, bare) << " (" << ratio(unitRead, bareAll) << " against every column; " << (rowCount + 99) / 100
        << " pages of 100 rows asked for)\n";
    out << "ObjectDataUnit refresh + full read in one window: " << unitWindowRead / 1000 << " ms  ratio "
        << ratio(unitWindowRead, bare) << " (" << ratio(unitWindowRead, bareAll) << " against every column)\n";
    out << "memory: about " << (heldBytes > 0 ? heldBytes / rowCount : 0) << " bytes per row held by the unit ("
        << (windowBytes > 0 ? windowBytes / rowCount : 0) << " read in one window), " << bareRowBytes
        << " bytes of values per bare row (the needed columns)\n";
    return checksum > 0 ? 0 : 1;
}
