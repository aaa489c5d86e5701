// Filling the table model from the catalogue grown by generated goods
// against a bare forward-only QSqlQuery of the same rows, at two sizes a
// decade apart (10,000 and 100,000 rows by default; the arguments, or
// ZV_BENCH_ROWS for the larger with a tenth of it for the smaller). The
// model path: the data source's refresh, then
// BaseTableModel::data(index(r, c), DisplayRole) for every displayed column
// of every row, the pages read as the rows are asked for; once with OFFSET
// paging and once with keyset paging. Every round runs the fill and both
// baselines once (the columns a reader needs, the joined parent's name
// among them, and every column); the ratios printed are those of the
// fastest rounds and, in brackets, the median of each round's own ratio.
// Also prints the time from refresh to the first 30 rows, the time of a
// cold page at row 90 % against one at row 0, the heap the loaded rows hold
// per row (the rows themselves and what the connection still holds of the
// last answer), the growth of each time from the smaller size to the larger
// and the load average. Needs the test server (ZV_TEST_DB_* as
// scripts/pg-throwaway.sh exports them); runs offscreen. ZV_BENCH_ROUNDS
// sets the rounds (default 3).
#include "benchcatalogue.h"
#include "benchrowcheck.h"
#include "benchtiming.h"
#include "datasource/basedatasource.h"
#include "objectguihelper/objectguihelper.h"
#include "table/basetable.h"
#include "table/basetablemodel.h"

#include "objectbasetemplate.h"

#include "objectdatatestenv.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "queryexecutor.h"
#include "dbsession.h"
#include "dbutils.h"
#include "stylehelper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <algorithm>
#include <vector>

#include <malloc.h>

namespace {

const int rounds = benchtiming::defaultRounds();

// The heap in use: unlike the resident size it also counts memory the
// allocator hands out again after an earlier round freed it.
qint64 heapInUse()
{
    return qint64(mallinfo2().uordblks);
}

// A table component with its data source on the catalogue, as a form
// built from a template has it.
BaseTable *openTable(bool keyset, BaseDataSource **source)
{
    ObjectBaseTemplate *root = ObjectBaseTemplate::parseObjectTemplate(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><gui version=\"0.1\"><widget class=\"baseTable\" name=\"table\">"
        "<dataSource class=\"baseDataSource\" name=\"catalogue\"/></widget></gui>");
    ObjectWidget *form = ObjectWidgetCreator::createObjectWidget(root, ObjectPropertyList(), nullptr, nullptr, true);
    auto *table = qobject_cast<BaseTable *>(form);
    auto *ds = form ? qobject_cast<BaseDataSource *>(form->findObjectInChildObjects(QStringLiteral("catalogue"))) : nullptr;
    if (!table || !ds)
        return nullptr;
    ds->setObjectInfo(objectHelper->getObjectByAlias(QStringLiteral("КаталогТоваров"),
                                                     ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                                     ObjectHelper::ObjectInfo(QStringLiteral("dict_tables"))));
    form->refreshObject();
    if (ds->getObjectDataUnit())
        ds->getObjectDataUnit()->setNeedUseWhereInsteadOfOffset(keyset);
    *source = ds;
    return table;
}

// Every displayed cell of rows [from, to).
int readRows(BaseTableModel &model, int from, int to, int &cells)
{
    const int columns = model.columnCount();
    for (int r = from; r < to; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (model.data(model.index(r, c), Qt::DisplayRole).isValid())
                ++cells;
        }
    }
    return to - from;
}

// What one paging gave at one size.
struct Figures
{
    int rows = 0;
    double fill = 0;          // ms, fastest round
    double fillMedian = 0;    // ms, median of the rounds
    double bareMedian = 0;    // every column, ms, median of the rounds
    bool ok = false;
};

// Adds the generated goods numbered (from, to] as benchcatalogue makes them.
bool addGoods(zvtest::TestDatabase &db, int from, int to, QTextStream &out)
{
    QString error;
    if (!db.runSql(QStringLiteral("INSERT INTO s_content.dict_catalogue (id, name, parent_id, is_group, deletion_mark, "
                                  "serial_number, price) SELECT 1000 + n, 'Товар ' || n, 3 + n % 3, false, false, n, "
                                  "n % 1000 + 0.5 FROM generate_series(%1, %2) n; ANALYZE s_content.dict_catalogue;")
                       .arg(from + 1)
                       .arg(to),
                   &error)) {
        out << "fill: " << error << "\n";
        return false;
    }
    return true;
}

double ratioOf(double measured, double bare)
{
    return bare > 0 ? measured / bare : 0;
}

// The median over the rounds of measured / bare in the same round.
double roundRatio(const QVector<qint64> &measured, const QVector<qint64> &bare)
{
    QVector<double> ratios;
    for (int r = 0; r < measured.size() && r < bare.size(); ++r)
        ratios.append(ratioOf(double(measured[r]), double(bare[r])));
    return benchtiming::median(ratios);
}

Figures measure(bool keyset, int expectedRows, QTextStream &out)
{
    Figures figures;
    BaseDataSource *ds = nullptr;
    BaseTable *table = openTable(keyset, &ds);
    if (!table || !ds->getObjectDataUnit()) {
        out << "table not built\n";
        return figures;
    }
    // The baseline runs the SQL the unit's pages are made from (its meta
    // query translated, without the paging clause) on the same connection
    // and reads the columns of every row.
    ObjectDataUnit *unit = ds->getObjectDataUnit();
    const QueryExecutor::QueryResult probe = queryExecutor->execQuery(
        unit->getMetaQueryStr(true), QueryExecutor::QueryParams(4), unit->isPrivilegeMode());
    if (!probe.result) {
        out << "the probe failed: " << probe.errorDetailStr << "\n";
        objectGuiHelper->deleteObject(table);
        return figures;
    }
    const QString bareText = probe.queryStr;
    if (qEnvironmentVariableIsSet("ZV_BENCH_SQL"))
        out << bareText << "\n";
    QSqlDatabase bare = dbUtils->getDb(DBUtils::defaultConnectionName);
    BaseTableModel &model = *table->model();
    table->setDataSource(ds);
    QVector<qint64> fills, bares, baresAll, firsts;
    QVector<int> readColumns, allColumns;
    QStringList needed;
    const QStringList displayed = unit->getObjectFieldMetaAliases(false);
    qint64 checkedCells = 0;
    int modelRows = 0, bareRows = 0, cells = 0, columns = 0;
    quint64 statements = 0, visits = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        ds->refresh();
        readRows(model, 0, qMin(30, model.rowCount()), cells);
        firsts.append(timer.nsecsElapsed());
        const quint64 statementsBefore = zvdb::statementsSent();
        const quint64 visitsBefore = zvdb::connectionThreadVisits();
        timer.restart();
        ds->refresh();
        modelRows = readRows(model, 0, model.rowCount(), cells);
        fills.append(timer.nsecsElapsed());
        statements = zvdb::statementsSent() - statementsBefore;
        visits = zvdb::connectionThreadVisits() - visitsBefore;
        columns = model.columnCount();
        // Whatever answer the connection's thread still holds goes with a
        // visit (not timed) before the bare reads below use the
        // connection's session from this thread.
        dbUtils->isConnected(DBUtils::defaultConnectionName);

        if (round == 0) {
            // Every displayed cell the model read, value and view, against
            // the bare read of the same SQL (not timed).
            qint64 checked = 0;
            const int differ = benchrowcheck::compareWithUnit(bare, bareText, probe, unit, displayed, checked);
            if (differ != 0 || checked != qint64(displayed.size()) * modelRows) {
                out << "the model's cells differ from the bare read: " << differ << " of " << checked << "\n";
                objectGuiHelper->deleteObject(table);
                return figures;
            }
            checkedCells += checked;
        }

        for (const bool every : {false, true}) {
            timer.restart();
            QSqlQuery query(bare);
            query.setForwardOnly(true);
            query.exec(bareText);
            if (readColumns.isEmpty()) {
                const QSqlRecord record = query.record();
                for (int c = 0; c < record.count(); ++c)
                    allColumns.append(c);
                readColumns = benchrowcheck::neededColumns(bareText, record);
                for (int c : qAsConst(readColumns))
                    needed.append(record.fieldName(c));
            }
            bareRows = 0;
            for (const QVector<int> &columnsRead = every ? allColumns : readColumns; query.next(); ++bareRows) {
                for (int column : columnsRead) {
                    if (query.value(column).isValid())
                        ++cells;
                }
            }
            (every ? baresAll : bares).append(timer.nsecsElapsed());
        }
    }
    // The heap the rows hold: the unit keeps its rows' storage from one
    // refresh to the next, so this is one more fill after the storage is
    // given back. The unit has the last window's answer let go with a
    // visit; one more visit and a statement after it tell the rows from
    // whatever would still be held of the answer until the next statement.
    unit->clearDataItems(false);
    unit->dataItems.release();
    ds->refresh();
    const qint64 before = heapInUse();
    const int heldRows = qMax(1, readRows(model, 0, model.rowCount(), cells));
    dbUtils->isConnected(DBUtils::defaultConnectionName);
    const qint64 filled = heapInUse();
    queryExecutor->execQuery(QStringLiteral("SELECT 1"), QueryExecutor::QueryParams(0), true, QueryBindValueList(),
                             QueryBindValueList(), true, true);
    const qint64 afterStatement = heapInUse();

    // A cold page at the start and one near the end.
    ds->refresh();
    QElapsedTimer page;
    page.start();
    readRows(model, 0, 100, cells);
    const qint64 pageAtStart = page.nsecsElapsed();
    const int farRow = qMax(0, qMin(model.rowCount() * 9 / 10, model.rowCount() - 100));
    ds->refresh();
    if (keyset) {
        // Keyset paging reaches a row through the pages before it.
        readRows(model, 0, farRow, cells);
    }
    page.restart();
    readRows(model, farRow, farRow + 100, cells);
    const qint64 pageFar = page.nsecsElapsed();

    const auto best = [](const QVector<qint64> &times) { return *std::min_element(times.begin(), times.end()) / 1e6; };
    figures.rows = modelRows;
    figures.fill = best(fills);
    figures.fillMedian = benchtiming::median(fills) / 1e6;
    figures.bareMedian = benchtiming::median(baresAll) / 1e6;
    const double plain = best(bares);
    const double plainAll = best(baresAll);
    out << (keyset ? "keyset paging" : "offset paging") << ", " << modelRows << " rows x " << columns
        << " columns: model best " << figures.fill << " ms (median " << figures.fillMedian << ")\n";
    out << "  against the bare read of every column (" << allColumns.size() << "): best " << plainAll
        << " ms, ratio " << ratioOf(figures.fill, plainAll) << " (median of the rounds' ratios "
        << roundRatio(fills, baresAll) << ")\n";
    out << "  against the bare read of the " << readColumns.size() << " columns a reader needs (" << needed.join(", ")
        << "): best " << plain << " ms, ratio " << ratioOf(figures.fill, plain) << " (median of the rounds' ratios "
        << roundRatio(fills, bares) << ")\n";
    out << "  one fill (the refresh with its count included): " << statements << " statements, " << visits
        << " visits to the connection's thread; the bare read 1 statement\n";
    out << "  checked " << checkedCells << " displayed cells (value and view) against the bare read\n";
    out << "  refresh to first 30 rows: " << benchtiming::median(firsts) / 1e6 << " ms; page at row " << farRow
        << " / page at row 0: " << ratioOf(double(pageFar), double(pageAtStart)) << " (" << pageFar / 1e6 << " ms / "
        << pageAtStart / 1e6 << " ms)\n";
    out << "  heap held per loaded row: " << (afterStatement - before) / heldRows
        << " bytes (still held by the connection from the last answer until its next statement: "
        << (filled - afterStatement) / heldRows << " bytes)\n";
    figures.ok = modelRows == bareRows && modelRows == expectedRows;
    if (!figures.ok)
        out << "  rows: model " << modelRows << ", bare " << bareRows << ", expected " << expectedRows << "\n";
    objectGuiHelper->deleteObject(table);
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    int larger = qEnvironmentVariableIsSet("ZV_BENCH_ROWS") ? qEnvironmentVariableIntValue("ZV_BENCH_ROWS") : 100000;
    int smaller = larger / 10;
    if (argc > 2) {
        smaller = QString::fromLocal8Bit(argv[1]).toInt();
        larger = QString::fromLocal8Bit(argv[2]).toInt();
    } else if (argc > 1) {
        larger = QString::fromLocal8Bit(argv[1]).toInt();
        smaller = larger / 10;
    }
    if (smaller < 1 || larger < smaller) {
        out << "usage: bench_table_model [smaller rows] [larger rows]\n";
        return 2;
    }
    zvtest::TestDatabase db(QStringLiteral("zvbenchtable"));
    if (!benchcatalogue::openCatalogue(db, smaller, out))
        return 1;
    // The demo's own rows come with the generated ones.
    const int demoRows = 30;
    out << "load average " << benchtiming::loadAverage() << ", " << rounds << " rounds\n";

    int ok = 0;
    std::vector<Figures> at[2];
    for (int size = 0; size < 2; ++size) {
        const int extra = size == 0 ? smaller : larger;
        if (size == 1 && !addGoods(db, smaller, larger, out))
            return 1;
        out << "--- " << extra + demoRows << " rows (load average " << benchtiming::loadAverage() << ")\n";
        for (const bool keyset : {false, true}) {
            const Figures figures = measure(keyset, extra + demoRows, out);
            if (figures.ok)
                ++ok;
            at[size].push_back(figures);
        }
    }
    // The time per row at the larger size over that at the smaller (1: the
    // time grows as the rows do), from the medians of the rounds.
    const bool both = at[0].size() == 2 && at[1].size() == 2;
    const double rowsRatio = !both || at[0][0].rows == 0 ? 0 : double(at[1][0].rows) / at[0][0].rows;
    out << "--- growth from " << (both ? at[0][0].rows : 0) << " to " << (both ? at[1][0].rows : 0) << " rows (x"
        << rowsRatio << "), the time per row:\n";
    for (int paging = 0; both && paging < 2; ++paging) {
        const Figures &small = at[0][paging];
        const Figures &large = at[1][paging];
        out << "  " << (paging ? "keyset" : "offset") << ": model x" << ratioOf(large.fillMedian, small.fillMedian * rowsRatio)
            << " (" << small.fillMedian << " ms to " << large.fillMedian << " ms), bare read of every column x"
            << ratioOf(large.bareMedian, small.bareMedian * rowsRatio) << " (" << small.bareMedian << " ms to "
            << large.bareMedian << " ms)\n";
    }
    out << "load average at the end " << benchtiming::loadAverage() << "\n";
    return ok == 4 ? 0 : 1;
}
