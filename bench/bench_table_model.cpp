// Filling the table model from a 100,000-row dictionary against a bare
// forward-only QSqlQuery of the same rows. The model path: the data
// source's refresh, then BaseTableModel::data(index(r, c), DisplayRole) for
// every displayed column of every row, the pages read as the rows are asked
// for; once with OFFSET paging and once with keyset paging. Also prints the
// time from refresh to the first 30 rows, the time of a cold page at row
// 90,000 against one at row 0, and the heap the loaded rows hold per row.
// Needs the test server (ZV_TEST_DB_* as scripts/pg-throwaway.sh exports
// them); runs offscreen. ZV_BENCH_ROWS and ZV_BENCH_ROUNDS change the size.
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
#include "dbutils.h"
#include "stylehelper.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <algorithm>

#include <malloc.h>

namespace {

const int extraRows = qEnvironmentVariableIsSet("ZV_BENCH_ROWS") ? qEnvironmentVariableIntValue("ZV_BENCH_ROWS") : 100000;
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

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    zvtest::TestDatabase db(QStringLiteral("zvbenchtable"));
    if (!benchcatalogue::openCatalogue(db, extraRows, out))
        return 1;

    int ok = 0;
    for (const bool keyset : {false, true}) {
        BaseDataSource *ds = nullptr;
        BaseTable *table = openTable(keyset, &ds);
        if (!table || !ds->getObjectDataUnit()) {
            out << "table not built\n";
            return 1;
        }
        // The baseline runs the SQL the unit's pages are made from (its meta
        // query translated, without the paging clause) on the same
        // connection and reads every column of every row.
        ObjectDataUnit *unit = ds->getObjectDataUnit();
        const QueryExecutor::QueryResult probe = queryExecutor->execQuery(
            unit->getMetaQueryStr(true), QueryExecutor::QueryParams(4), unit->isPrivilegeMode());
        if (!probe.result) {
            out << "the probe failed: " << probe.errorDetailStr << "\n";
            return 1;
        }
        const QString bareText = probe.queryStr;
        if (qEnvironmentVariableIsSet("ZV_BENCH_SQL"))
            out << bareText << "\n";
        QSqlDatabase bare = dbUtils->getDb(DBUtils::defaultConnectionName);
        BaseTableModel &model = *table->model();
        table->setDataSource(ds);
        QVector<qint64> fills, bares, baresAll, firsts;
        QVector<int> readColumns, allColumns;
        const QStringList displayed = unit->getObjectFieldMetaAliases(false);
        qint64 checkedCells = 0;
        int modelRows = 0, bareRows = 0, cells = 0, columns = 0;
        qint64 bytesPerRow = 0;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            ds->refresh();
            readRows(model, 0, qMin(30, model.rowCount()), cells);
            firsts.append(timer.nsecsElapsed());
            timer.restart();
            ds->refresh();
            modelRows = readRows(model, 0, model.rowCount(), cells);
            fills.append(timer.nsecsElapsed());
            columns = model.columnCount();

            if (round == 0) {
                // Every displayed cell the model read, value and view, against
                // the bare read of the same SQL (not timed).
                qint64 checked = 0;
                const int differ = benchrowcheck::compareWithUnit(bare, bareText, probe, unit, displayed, checked);
                if (differ != 0 || checked != qint64(displayed.size()) * modelRows) {
                    out << "the model's cells differ from the bare read: " << differ << " of " << checked << "\n";
                    return 1;
                }
                checkedCells += checked;
            }

            for (const bool every : {false, true}) {
                timer.restart();
                QSqlQuery query(bare);
                query.setForwardOnly(true);
                query.exec(bareText);
                if (readColumns.isEmpty()) {
                    for (int c = 0; c < query.record().count(); ++c)
                        allColumns.append(c);
                    readColumns = benchrowcheck::neededColumns(bareText, query.record());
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
        // refresh to the next, so this is one more fill after the storage
        // is given back.
        unit->clearDataItems(false);
        unit->dataItems.release();
        ds->refresh();
        const qint64 before = heapInUse();
        const int heldRows = readRows(model, 0, model.rowCount(), cells);
        bytesPerRow = heldRows > 0 ? (heapInUse() - before) / heldRows : 0;

        // A cold page at the start and one near the end.
        ds->refresh();
        QElapsedTimer page;
        page.start();
        readRows(model, 0, 100, cells);
        const qint64 pageAtStart = page.nsecsElapsed();
        const int farRow = qMin(90000, model.rowCount() - 100);
        ds->refresh();
        if (keyset) {
            // Keyset paging reaches a row through the pages before it.
            readRows(model, 0, farRow, cells);
        }
        page.restart();
        readRows(model, farRow, farRow + 100, cells);
        const qint64 pageFar = page.nsecsElapsed();

        // The fastest round of each (as the other database benches print):
        // a machine that changes speed between rounds then touches each
        // alike; the medians are printed beside them.
        const double fill = *std::min_element(fills.begin(), fills.end()) / 1e6;
        const double plain = *std::min_element(bares.begin(), bares.end()) / 1e6;
        const double plainAll = *std::min_element(baresAll.begin(), baresAll.end()) / 1e6;
        const double fillMedian = benchtiming::median(fills) / 1e6;
        const double plainAllMedian = benchtiming::median(baresAll) / 1e6;
        out << (keyset ? "keyset paging" : "offset paging") << ": model " << modelRows << " rows x " << columns
            << " columns, best " << fill << " ms; bare forward-only QSqlQuery of the same SQL " << bareRows
            << " rows, the " << readColumns.size() << " columns a reader needs, best " << plain
            << " ms; ratio model/bare " << (plain > 0 ? fill / plain : 0) << "\n";
        out << "  against the bare read of every column (" << allColumns.size() << "): best " << plainAll
            << " ms, ratio " << (plainAll > 0 ? fill / plainAll : 0) << " (of the medians "
            << (plainAllMedian > 0 ? fillMedian / plainAllMedian : 0) << "); checked " << checkedCells
            << " displayed cells (value and view) against the bare read\n";
        out << "  refresh to first 30 rows: " << benchtiming::median(firsts) / 1e6 << " ms; page at row " << farRow << " / page at row 0: "
            << (pageAtStart > 0 ? double(pageFar) / double(pageAtStart) : 0) << " (" << pageFar / 1e6 << " ms / "
            << pageAtStart / 1e6 << " ms)\n";
        out << "  heap held per loaded row: " << bytesPerRow << " bytes\n";
        if (modelRows == bareRows && modelRows == extraRows + 30)
            ++ok;
        objectGuiHelper->deleteObject(table);
    }
    return ok == 2 ? 0 : 1;
}
