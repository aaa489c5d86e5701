// Comparing two tables of 100,000 rows (or the first argument's count) in
// the database, against SQL's own comparison of the same tables: the rows
// of each side that the other lacks, `EXCEPT ALL` both ways, read to the
// end on the same connection. Two figures against it:
//  - `Compare::run` alone on the rows held (grouping by key, matching,
//    empty rows, display order and filter of both models);
//  - the rows read from both tables into the models and compared, the
//    whole path of a comparison of two tables.
// Every round runs the three once (medians of the rounds' ratios; at least 5
// rounds, ZV_BENCH_ROUNDS sets more). Checked after the rounds: the rows of
// each side the comparison does not pair as identical are, as a multiset,
// exactly the rows of that side's `EXCEPT ALL`; exits 1 when they differ.
// Needs the test server (ZV_TEST_DB_*).
#include "benchtiming.h"
#include "testdatabase.h"

#include "compare.h"
#include "modeltablecompare.h"

#include <QCoreApplication>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace {

// Keys 0..1.5 n drawn at random, values from three words: every state
// occurs, and some keys repeat on a side.
QVector<QVector<QString>> makeRows(quint32 seed, int count)
{
    QRandomGenerator random(seed);
    const QString words[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QVector<QVector<QString>> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append({QString::number(random.bounded(count + count / 2)), words[random.bounded(3)]});
    return rows;
}

void setFields(ModelTableCompare *model)
{
    CompareField key;
    key.name = QStringLiteral("Ключ");
    key.type = FieldKey;
    key.justified = 6;
    CompareField value;
    value.name = QStringLiteral("Значение");
    value.type = FieldData;
    model->fields = {key, value};
}

// Every row of a statement, forward only, as the comparison's cells.
QVector<QVector<QString>> readRows(QSqlDatabase &db, const QString &sql, bool *ok)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    QVector<QVector<QString>> rows;
    if (!query.exec(sql)) {
        *ok = false;
        return rows;
    }
    while (query.next())
        rows.append({query.value(0).toString(), query.value(1).toString()});
    return rows;
}

// A multiset of rows as counts by "key|value".
QHash<QString, int> counted(const QVector<QVector<QString>> &rows)
{
    QHash<QString, int> counts;
    for (const QVector<QString> &row : rows)
        ++counts[row.at(0) + QLatin1Char('|') + row.at(1)];
    return counts;
}

// The rows of a model the comparison did not pair as identical.
QVector<QVector<QString>> unpaired(const ModelTableCompare &model, int dataRows)
{
    QVector<QVector<QString>> rows;
    for (int i = 0; i < dataRows; ++i)
        if (model.rowInfo(i).state != StateNone)
            rows.append(model.rows.at(i));
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int rowCount = argc > 1 ? qMax(10, QString::fromLatin1(argv[1]).toInt()) : 100000;
    const int rounds = qMax(5, benchtiming::defaultRounds());
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    if (!server.isValid()) {
        out << zvtest::DbServer::missingMessage() << "\n";
        return 1;
    }
    zvtest::TestDatabase database(QStringLiteral("zvbenchtc"));
    QString error;
    if (!database.create(&error)) {
        out << "bench_tablescompare: " << error << "\n";
        return 1;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench"));
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setUserName(server.user);
    db.setPassword(server.password);
    db.setDatabaseName(database.name());
    if (!db.open()) {
        out << "bench_tablescompare: no connection: " << db.lastError().text() << "\n";
        return 1;
    }
    const QVector<QVector<QString>> leftRows = makeRows(1, rowCount);
    const QVector<QVector<QString>> rightRows = makeRows(2, rowCount);
    {
        QSqlQuery setup(db);
        bool made = setup.exec(QStringLiteral("CREATE TABLE tc_source (k text, v text)"))
                    && setup.exec(QStringLiteral("CREATE TABLE tc_target (k text, v text)"));
        // The rows in statements of 5,000 (QPSQL sends no COPY data).
        for (int side = 0; made && side < 2; ++side) {
            const QVector<QVector<QString>> &rows = side == 0 ? leftRows : rightRows;
            for (int from = 0; made && from < rows.size(); from += 5000) {
                QString sql = QStringLiteral("INSERT INTO %1 (k, v) VALUES ")
                                  .arg(side == 0 ? QStringLiteral("tc_source") : QStringLiteral("tc_target"));
                for (int i = from; i < qMin(rows.size(), from + 5000); ++i)
                    sql += QStringLiteral("%1('%2', '%3')")
                               .arg(i > from ? QStringLiteral(", ") : QString(), rows.at(i).at(0), rows.at(i).at(1));
                made = setup.exec(sql);
            }
        }
        made = made && setup.exec(QStringLiteral("ANALYZE tc_source")) && setup.exec(QStringLiteral("ANALYZE tc_target"));
        if (!made) {
            out << "bench_tablescompare: fill failed: " << setup.lastError().text() << "\n";
            return 1;
        }
    }
    const QString readSource = QStringLiteral("SELECT k, v FROM tc_source");
    const QString readTarget = QStringLiteral("SELECT k, v FROM tc_target");
    const QString sourceOnly = QStringLiteral("SELECT k, v FROM tc_source EXCEPT ALL SELECT k, v FROM tc_target");
    const QString targetOnly = QStringLiteral("SELECT k, v FROM tc_target EXCEPT ALL SELECT k, v FROM tc_source");

    bool ok = true;
    int counts[4] = {0, 0, 0, 0};
    QVector<QVector<QString>> unpairedSource;
    QVector<QVector<QString>> unpairedTarget;
    QVector<QVector<QString>> exceptSource;
    QVector<QVector<QString>> exceptTarget;
    const auto compareRows = [&](const QVector<QVector<QString>> &source, const QVector<QVector<QString>> &target,
                                 bool keep) {
        ModelTableCompare left;
        ModelTableCompare right;
        setFields(&left);
        setFields(&right);
        left.rows = source;
        right.rows = target;
        Compare compare;
        compare.run(&left, &right, true);
        counts[0] = compare.countNone;
        counts[1] = compare.countModified;
        counts[2] = compare.countAdded;
        counts[3] = compare.countDelited;
        if (keep) {
            unpairedSource = unpaired(left, source.size());
            unpairedTarget = unpaired(right, target.size());
        }
    };

    benchtiming::Interleaved runs;
    const int alone = runs.add([&]() { compareRows(leftRows, rightRows, false); });
    const int read = runs.add([&]() {
        const QVector<QVector<QString>> source = readRows(db, readSource, &ok);
        const QVector<QVector<QString>> target = readRows(db, readTarget, &ok);
        compareRows(source, target, true);
    });
    const int bare = runs.add([&]() {
        exceptSource = readRows(db, sourceOnly, &ok);
        exceptTarget = readRows(db, targetOnly, &ok);
    });
    out << "bench_tablescompare: " << rowCount << " rows on each side, " << rounds << " rounds, load "
        << benchtiming::loadAverage() << "\n";
    runs.run(rounds);

    const bool sameSource = counted(unpairedSource) == counted(exceptSource);
    const bool sameTarget = counted(unpairedTarget) == counted(exceptTarget);
    const bool sameCounts = counts[1] + counts[3] == exceptSource.size() && counts[1] + counts[2] == exceptTarget.size()
                            && counts[0] + counts[1] + counts[3] == rowCount;
    out << "  counts (identical, changed, only target, only source): " << counts[0] << ", " << counts[1] << ", "
        << counts[2] << ", " << counts[3] << "\n";
    out << "  EXCEPT ALL rows: source " << exceptSource.size() << ", target " << exceptTarget.size() << "\n";
    out << "  EXCEPT ALL both ways           " << QString::number(runs.medianMicros(bare) / 1000.0, 'f', 1) << " ms\n";
    out << "  Compare::run alone             " << QString::number(runs.medianMicros(alone) / 1000.0, 'f', 1)
        << " ms, ratio " << QString::number(runs.roundRatio(alone, bare), 'f', 2) << "\n";
    out << "  rows read and Compare::run     " << QString::number(runs.medianMicros(read) / 1000.0, 'f', 1)
        << " ms, ratio " << QString::number(runs.roundRatio(read, bare), 'f', 2) << " (goal <= 1.5, both)\n";
    out << "  load at the end " << benchtiming::loadAverage() << "\n";
    const bool same = ok && sameSource && sameTarget && sameCounts;
    out << (same ? "  the unpaired rows of both sides are those of EXCEPT ALL\n"
                 : "  THE ROWS DIFFER FROM EXCEPT ALL\n");
    return same ? 0 : 1;
}
