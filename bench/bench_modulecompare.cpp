// Comparing a module of 20,000 metabase rows (fields of one table) by uuid:
// the module metadata loader reading both sides (the module of the database
// and a copy of its rows as the other side is the same work as loading it
// twice) plus ModuleComparator::compare, against one bare
// "FULL JOIN ... USING (uuid)" of the module's rows with that copy, read row
// by row with every column over a plain Qt SQL connection. Prints the times
// and their ratios. Needs the test server (ZV_TEST_DB_*) and ZV_SOURCE_DIR /
// ZV_STORAGE_DIR pointing at the tree and the build's storage copy.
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
    qint64 bareCells = 0;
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
        timer.restart();
        const auto list = metadata::ModuleComparator::compare(current.getModel(), incoming.getModel(),
                                                              QStringLiteral("uuid"));
        compareTimes.append(timer.nsecsElapsed());
        actions = list->size();

        timer.restart();
        QSqlQuery query(bare);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT * FROM (SELECT * FROM s_meta.t_table_field WHERE module_id = 50) a "
                                       "FULL JOIN public.bench_copy b USING (uuid)"))) {
            out << "bare query failed\n";
            return 1;
        }
        const int columns = query.record().count();
        bareCells = 0;
        while (query.next()) {
            for (int i = 0; i < columns; ++i)
                bareCells += query.value(i).toString().size() > 0 ? 1 : 0;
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
    out << QStringLiteral("bare FULL JOIN USING (uuid): %1 ms\n").arg(bareMs, 0, 'f', 1);
    out << QStringLiteral("ratio (loader+comparator / bare): %1\n").arg((load + compare) / bareMs, 0, 'f', 2);
    out << QStringLiteral("ratio (comparator alone / bare): %1\n").arg(compare / bareMs, 0, 'f', 2);
    return 0;
}
