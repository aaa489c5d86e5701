// Comparing a module of 20,000 metabase rows (fields of one table) with a
// changed copy by uuid: the module metadata loader reading both sides (the
// copy is the module loaded a second time and then changed as the bare
// copy is: one row of a hundred renamed, one of a thousand gone; the change
// is not timed) plus ModuleComparator::compare, against one bare
// "FULL JOIN ... ON a.uuid = b.uuid" of the module's rows with the same
// changed copy, read row by row with every column of both sides over a
// plain Qt SQL connection. The comparator's actions must be the join's rows:
// an update for each row on both sides, a delete for each row the copy
// lacks, no insert; exits 1 when they are not. Prints the medians of five
// rounds and their ratios. Needs the test server (ZV_TEST_DB_*) and
// ZV_SOURCE_DIR / ZV_STORAGE_DIR pointing at the tree and the build's
// storage copy.
#include "modulemetadata.h"

#include "benchdemodb.h"
#include "objectdatatestenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>

#include <algorithm>

namespace {

const int rounds = 5;

qint64 median(QVector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 20000;
    zvtest::TestDatabase db(QStringLiteral("zvbenchmodcmp"));
    if (!benchdemodb::openDemo(db, out))
        return 1;
    QString error;
    // Module 50: one table with `rows` fields; the copy differs in one row
    // of a hundred and lacks one of a thousand.
    if (!db.runSql(QStringLiteral(
                       "INSERT INTO s_meta.t_module (id, name_short, name_full, alias) VALUES (50, 'bench', 'Bench', "
                       "'Bench');"
                       "INSERT INTO s_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full) VALUES "
                       "(5001, 50, 1, 'Bench', 'dict_bench', 'Bench');"
                       "INSERT INTO s_meta.t_table_field (module_id, table_id, type_id, field_type_id, alias, "
                       "name_short, name_full, view_order) SELECT 50, 5001, 11, 1, 'Поле' || n, 'f' || n, 'Поле ' || "
                       "n, n FROM generate_series(1, %1) n;"
                       "CREATE TABLE public.bench_copy AS SELECT * FROM s_meta.t_table_field WHERE module_id = 50;"
                       "UPDATE public.bench_copy SET name_full = name_full || '*' WHERE view_order % 100 = 0;"
                       "DELETE FROM public.bench_copy WHERE view_order % 1000 = 7;"
                       "ANALYZE;")
                       .arg(rows),
                   &error)) {
        out << "fill: " << error << "\n";
        return 1;
    }
    if (!zvtest::openPlainConnection(db, QStringLiteral("bare"), &error)) {
        out << "bare connection failed: " << error << "\n";
        return 1;
    }
    QSqlDatabase bare = QSqlDatabase::database(QStringLiteral("bare"), false);

    QVector<qint64> loadTimes;
    QVector<qint64> compareTimes;
    QVector<qint64> bareTimes;
    int actions = 0;
    int actionKinds[4] = {0, 0, 0, 0};
    qint64 bareCells = 0;
    int bothSides = 0, currentOnly = 0, copyOnly = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        metadata::MetadataLoader current;
        metadata::MetadataLoader incoming;
        if (!current.loadModel(50, QStringLiteral("1"), false, true) ||
            !incoming.loadModel(50, QStringLiteral("1"), false, true)) {
            out << "load failed\n";
            return 1;
        }
        loadTimes.append(timer.nsecsElapsed());
        // The incoming side made into the copy the bare join reads.
        metadata::MetadataEntity &fields = incoming.getModel()->entities[QStringLiteral("t_table_field")];
        const QVector<QString> order = fields.elements.value(QStringLiteral("view_order"));
        QVector<int> kept;
        for (int row = 0; row < fields.size; ++row) {
            const int n = order.value(row).toInt();
            if (n % 1000 != 7)
                kept << row;
            if (n % 100 == 0)
                fields.elements[QStringLiteral("name_full")][row] += QLatin1Char('*');
        }
        for (auto column = fields.elements.begin(); column != fields.elements.end(); ++column) {
            QVector<QString> values;
            values.reserve(kept.size());
            for (int row : qAsConst(kept))
                values << column.value().value(row);
            column.value() = values;
        }
        fields.size = kept.size();
        timer.restart();
        const auto list = metadata::ModuleComparator::compare(current.getModel(), incoming.getModel(),
                                                              QStringLiteral("uuid"));
        compareTimes.append(timer.nsecsElapsed());
        actions = list->size();
        for (int kind = 1; kind <= 3; ++kind)
            actionKinds[kind] = int(std::count_if(list->cbegin(), list->cend(), [kind](const auto &a) {
                return a.action == kind;
            }));

        timer.restart();
        QSqlQuery query(bare);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT a.*, b.* FROM (SELECT * FROM s_meta.t_table_field WHERE module_id = 50) a "
                                       "FULL JOIN public.bench_copy b ON a.uuid = b.uuid"))) {
            out << "bare query failed\n";
            return 1;
        }
        const int columns = query.record().count();
        const int side = columns / 2;
        const int uuidColumn = query.record().indexOf(QStringLiteral("uuid"));
        bareCells = 0;
        bothSides = currentOnly = copyOnly = 0;
        while (query.next()) {
            for (int i = 0; i < columns; ++i)
                bareCells += query.value(i).toString().size() > 0 ? 1 : 0;
            const bool inCurrent = !query.value(uuidColumn).isNull();
            const bool inCopy = !query.value(side + uuidColumn).isNull();
            ++(inCurrent && inCopy ? bothSides : inCurrent ? currentOnly : copyOnly);
        }
        bareTimes.append(timer.nsecsElapsed());
    }
    const double load = median(loadTimes) / 1e6;
    const double compare = median(compareTimes) / 1e6;
    const double bareMs = median(bareTimes) / 1e6;
    out << "module rows: " << rows << ", actions: " << actions << ", bare cells: " << bareCells << "\n";
    out << QStringLiteral("load both sides: %1 ms, compare: %2 ms, loader+comparator: %3 ms\n")
               .arg(load, 0, 'f', 1)
               .arg(compare, 0, 'f', 1)
               .arg(load + compare, 0, 'f', 1);
    out << QStringLiteral("bare FULL JOIN ON uuid: %1 ms\n").arg(bareMs, 0, 'f', 1);
    out << QStringLiteral("ratio (loader+comparator / bare): %1\n").arg((load + compare) / bareMs, 0, 'f', 2);
    out << QStringLiteral("ratio (comparator alone / bare): %1\n").arg(compare / bareMs, 0, 'f', 2);
    // The module's t_table row is an update too (t_module is matched apart).
    const bool same = actionKinds[1] == copyOnly && actionKinds[3] == currentOnly && actionKinds[2] == bothSides + 1;
    out << QStringLiteral("actions: %1 updates, %2 inserts, %3 deletes; join: %4 on both sides, %5 copy only, %6 "
                          "module only: %7\n")
               .arg(actionKinds[2]).arg(actionKinds[1]).arg(actionKinds[3]).arg(bothSides).arg(copyOnly)
               .arg(currentOnly).arg(same ? QStringLiteral("the same") : QStringLiteral("DIFFERENT"));
    return same ? 0 : 1;
}
