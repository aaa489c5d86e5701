// A menu click to the first painted page of a big list, against the bare
// SQL of the same rows, at two sizes a decade apart (default 100,000 and
// 1,000,000 rows; `bench_list_open 20000 200000` gives others) with the
// growth of both times and the heap the open window holds. The measured
// path is what the program's menu runs: the dictionary's GUI logic "SHOW"
// builds the list window from its template (data source, table,
// controller), the data source counts and reads its first page, and the
// window is painted; the window is closed again after each round. The baseline, on a connection of its own: the count and the first
// page of the same rows in the same order (SELECT count(*); SELECT id, uuid,
// name ... ORDER BY id LIMIT 100), every value read. Also checks the list's
// count and first rows against the baseline's (the same names) and prints
// the statements the open sent and the rows the list's unit read (one
// page). Needs the test server
// (ZV_TEST_DB_* as scripts/pg-throwaway.sh exports them); runs offscreen.
// ZV_BENCH_ROWS (one size) and ZV_BENCH_ROUNDS change it.
//
// The paint measured is the one the user sees: the event loop's paint of
// the shown window (of the shown view, for the bare list); the bench counts
// the paints the window's table and the bare view get. ZV_BENCH_GRAB=1
// grabs each window once more after it (the figures of the earlier runs:
// two paints a side).
#include "benchstart.h"
#include "benchtiming.h"

#include "guilogictestenv.h"

#include "baseguilogic.h"
#include "datasource/basedatasource.h"
#include "guilogichelper.h"
#include "table/basetable.h"
#include "table/basetablemodel.h"
#include "table/dicttablewindow.h"

#include "dbsession.h"
#include "dbutils.h"
#include "objecthelper.h"
#include "testdatabase.h"

#include <QAbstractTableModel>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QList>
#include <QTableView>
#include <QPixmap>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

#include <algorithm>
#include <malloc.h>

namespace {

// The bytes the allocator has handed out and not got back.
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

// The bare Qt list: a table view over the counted rows, the first page's
// names in the first column.
class BareListModel : public QAbstractTableModel
{
public:
    BareListModel(int rows, const QStringList &names) : rows(rows), names(names) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || index.column() != 0 || index.row() >= names.size())
            return QVariant();
        return names.at(index.row());
    }

private:
    int rows;
    QStringList names;
};

// Counts the paint events one widget gets.
class PaintCounter : public QObject
{
public:
    QPointer<QWidget> watched;
    int paints = 0;

    void watch(QWidget *widget)
    {
        if (watched)
            watched->removeEventFilter(this);
        watched = widget;
        paints = 0;
        if (widget)
            widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (object == watched && event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchstart::offscreenUnlessSet();
    QApplication app(argc, argv);
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    if (!benchstart::testServerNamed(out, "bench_list_open"))
        return 0;
    zvtest::TestDatabase db(QStringLiteral("benchlistopen"));
    QString error;
    if (!zvguilogictest::startUp(db, &error)) {
        out << "bench_list_open: start-up failed: " << error << '\n';
        return 1;
    }
    const ObjectHelper::ObjectInfo stores = zvbizlogictest::dictionary(QStringLiteral("Склады"));
    const ObjectHelper::ObjectInfo tables(QStringLiteral("dict_tables"));

    if (!benchstart::openBare(db.name(), out, "bench_list_open"))
        return 1;
    QSqlDatabase bare = QSqlDatabase::database(QStringLiteral("bare"));

    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty() && qEnvironmentVariableIsSet("ZV_BENCH_ROWS"))
        sizes << qEnvironmentVariableIntValue("ZV_BENCH_ROWS");
    if (sizes.isEmpty())
        sizes = {100000, 1000000};
    std::sort(sizes.begin(), sizes.end());

    const bool grabAfter = qEnvironmentVariableIntValue("ZV_BENCH_GRAB") == 1;
    PaintCounter listPaints;
    PaintCounter barePaints;
    QStringList listNames;
    QStringList bareNames;
    int listRows = 0;
    int unitRows = 0;
    qint64 heapBefore = 0;
    qint64 windowHeap = 0;
    quint64 openStatements = 0;
    const auto openList = [&] {
        const quint64 statementsBefore = zvdb::statementsSent();
        heapBefore = heapInUse();
        BaseGuiLogic *logic = BaseGuiLogic::executeOperation(stores, tables, QStringLiteral("SHOW"), ObjectPropertyList());
        auto *window = logic && !logic->getObjectWidgets().isEmpty()
                           ? qobject_cast<DictTableWindow *>(logic->getObjectWidgets().last().data())
                           : nullptr;
        if (window && window->getWidget()) {
            QAbstractItemView *view = window->getTable() ? window->getTable()->view() : nullptr;
            listPaints.watch(view ? view->viewport() : nullptr);
            QApplication::processEvents();
            if (grabAfter) {
                const QPixmap painted = window->getWidget()->grab();
                Q_UNUSED(painted)
            }
            windowHeap = heapInUse() - heapBefore;
            openStatements = zvdb::statementsSent() - statementsBefore;
            BaseTableModel *model = window->getTable() ? window->getTable()->model() : nullptr;
            listRows = model ? model->rowCount() : 0;
            ObjectDataUnit *unit = model && model->dataSource() ? model->dataSource()->getObjectDataUnit() : nullptr;
            unitRows = unit ? unit->getPreparedDataItemsCount() : -1;
            listNames.clear();
            for (int r = 0; model && r < 100 && r < model->rowCount(); ++r)
                listNames << model->index(r, 0).data().toString();
        }
        guiLogicHelper->deleteGuiLogics();
    };
    int bareCount = 0;
    const auto bareSql = [&] {
        QSqlQuery count(bare);
        count.exec(QStringLiteral("SELECT count(*) FROM s_content.dict_stores"));
        bareCount = count.next() ? count.value(0).toInt() : 0;
        QSqlQuery page(bare);
        page.setForwardOnly(true);
        page.exec(QStringLiteral("SELECT id, uuid, name FROM s_content.dict_stores ORDER BY id LIMIT 100"));
        bareNames.clear();
        while (page.next()) {
            page.value(0);
            page.value(1);
            bareNames << page.value(2).toString();
        }
    };

    // The bare SQL shown in a bare Qt list: a table view over the count with
    // the first page, shown and painted.
    qint64 bareListHeap = 0;
    const auto bareList = [&] {
        const qint64 before = heapInUse();
        bareSql();
        BareListModel model(bareCount, bareNames);
        QTableView view;
        view.setModel(&model);
        view.resize(1000, 600);
        barePaints.watch(view.viewport());
        view.show();
        QApplication::processEvents();
        if (grabAfter) {
            const QPixmap painted = view.grab();
            Q_UNUSED(painted)
        }
        bareListHeap = heapInUse() - before;
        barePaints.watched = nullptr;
    };

    bool same = true;
    int added = 0;
    int previousRows = 0;
    qint64 previousList = 0;
    qint64 previousBare = 0;
    qint64 previousHeap = 0;
    qint64 previousBareListHeap = 0;
    for (const int rows : qAsConst(sizes)) {
        if (rows > added) {
            if (!db.runSql(QStringLiteral("INSERT INTO s_content.dict_stores (name) SELECT 'Склад ' || lpad(g::text, 7, "
                                          "'0') FROM generate_series(%1, %2) g; ANALYZE s_content.dict_stores")
                               .arg(added + 1)
                               .arg(rows),
                           &error)) {
                out << "bench_list_open: " << error << '\n';
                return 1;
            }
            added = rows;
        }
        // One open before the rounds: the caches of the first open (forms,
        // templates, settings) are not what is measured.
        openList();
        benchtiming::Interleaved runs;
        const int list = runs.add(openList);
        const int baseline = runs.add(bareSql);
        const int qtList = runs.add(bareList);
        runs.run(benchtiming::defaultRounds());
        const qint64 listTime = runs.best(list);
        const qint64 bareTime = runs.best(baseline);
        const qint64 qtListTime = runs.best(qtList);

        out << "bench_list_open: " << bareCount << QStringLiteral(" rows of \"Склады\", ") << benchtiming::defaultRounds()
            << " rounds\n";
        out << "  menu click to the first painted page (GUI logic SHOW, window, count, first page, paint): "
            << listTime << " us\n";
        out << "  bare SQL of the same rows (count, first 100 rows by id):                              "
            << bareTime << " us\n";
        out << "  ratio " << benchtiming::ratio(listTime, bareTime) << " (median of the rounds' ratios "
            << QString::number(runs.roundRatio(list, baseline), 'f', 2) << ")\n";
        out << "  bare Qt list (the same SQL, a table view over the count, one paint):                  "
            << qtListTime << " us, ratio " << benchtiming::ratio(listTime, qtListTime) << " (median "
            << QString::number(runs.roundRatio(list, qtList), 'f', 2) << ")\n";
        out << "  paints of the list's table in the last open: " << listPaints.paints << " (the bare view's "
            << barePaints.paints << ")" << (grabAfter ? ", each window grabbed once more" : "") << '\n';
        out << "  statements the last open sent (a prepared one counts three): " << openStatements << '\n';
        out << "  rows the list's unit read: " << unitRows << "; heap the open window holds: " << windowHeap / 1024
            << " KiB, the bare Qt list " << bareListHeap / 1024 << " KiB\n";
        if (previousRows > 0) {
            out << "  growth for x" << QString::number(double(rows) / previousRows, 'f', 0) << " rows: list time x"
                << QString::number(double(listTime) / previousList, 'f', 2) << ", bare time x"
                << QString::number(double(bareTime) / previousBare, 'f', 2) << ", window heap "
                << (windowHeap - previousHeap) / 1024 << " KiB more (the bare Qt list "
                << (bareListHeap - previousBareListHeap) / 1024 << " KiB more)\n";
        }
        const bool sameHere = listRows == bareCount && listNames == bareNames;
        out << "  the list shows the same rows: " << (sameHere ? "yes" : "NO") << " (" << listRows << " rows)\n";
        out.flush();
        same = same && sameHere;
        previousRows = rows;
        previousList = listTime;
        previousBare = bareTime;
        previousHeap = windowHeap;
        previousBareListHeap = bareListHeap;
    }
    return same ? 0 : 1;
}
