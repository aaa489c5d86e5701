// Comparing two tables of 100,000 rows: the comparison run of
// zvtablescompare (grouping by key, matching, empty rows, display order and
// filter of both models) against a bare QHash match of the same keys that
// only finds each row's state and partner. Prints both times and the ratio
// (median over interleaved rounds; ZV_BENCH_ROUNDS sets their number).
#include "benchtiming.h"

#include "compare.h"
#include "modeltablecompare.h"

#include <QCoreApplication>
#include <QHash>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

constexpr int rowCount = 100000;

// Keys 0..149,999 drawn at random, values from three words: every state
// occurs, and some keys repeat on a side.
QVector<QVector<QString>> makeRows(quint32 seed)
{
    QRandomGenerator random(seed);
    const QString words[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QVector<QVector<QString>> rows;
    rows.reserve(rowCount);
    for (int i = 0; i < rowCount; ++i)
        rows.append({QString::number(random.bounded(150000)), words[random.bounded(3)]});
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QVector<QVector<QString>> leftRows = makeRows(1);
    const QVector<QVector<QString>> rightRows = makeRows(2);
    int counts[4] = {0, 0, 0, 0};
    int bareCounts[4] = {0, 0, 0, 0};

    benchtiming::Interleaved runs;
    const int measured = runs.add([&]() {
        ModelTableCompare left;
        ModelTableCompare right;
        setFields(&left);
        setFields(&right);
        left.rows = leftRows;
        right.rows = rightRows;
        Compare compare;
        compare.run(&left, &right, true);
        counts[0] = compare.countNone;
        counts[1] = compare.countModified;
        counts[2] = compare.countAdded;
        counts[3] = compare.countDelited;
    });
    // The bare match: the same key and value strings, the target's rows by
    // key in a QHash, each source row looked up; equal values pair as
    // identical, a key once on each side with other values as changed.
    const int bare = runs.add([&]() {
        auto keyOf = [](const QVector<QString> &row) {
            return QLatin1Char('|') + row.at(0).rightJustified(6, QLatin1Char('0'));
        };
        QHash<QString, QVector<int>> target;
        target.reserve(rowCount);
        QHash<QString, int> sourceKeys;
        sourceKeys.reserve(rowCount);
        for (int i = 0; i < rightRows.size(); ++i)
            target[keyOf(rightRows.at(i))].append(i);
        for (int i = 0; i < leftRows.size(); ++i)
            ++sourceKeys[keyOf(leftRows.at(i))];
        QVector<int> leftPartner(leftRows.size(), -1);
        QVector<int> rightPartner(rightRows.size(), -1);
        int none = 0;
        int modified = 0;
        for (int i = 0; i < leftRows.size(); ++i) {
            const QString key = keyOf(leftRows.at(i));
            const auto it = target.constFind(key);
            if (it == target.constEnd())
                continue;
            const QString value = QLatin1Char('|') + leftRows.at(i).at(1);
            for (int r : *it) {
                if (rightPartner.at(r) == -1 && QLatin1Char('|') + rightRows.at(r).at(1) == value) {
                    leftPartner[i] = r;
                    rightPartner[r] = i;
                    ++none;
                    break;
                }
            }
            if (leftPartner.at(i) == -1 && it->size() == 1 && sourceKeys.value(key) == 1
                && rightPartner.at(it->first()) == -1) {
                leftPartner[i] = it->first();
                rightPartner[it->first()] = i;
                ++modified;
            }
        }
        bareCounts[0] = none;
        bareCounts[1] = modified;
        bareCounts[2] = rightRows.size() - none - modified;
        bareCounts[3] = leftRows.size() - none - modified;
    });
    runs.run();

    QTextStream out(stdout);
    out << "bench_tablescompare: " << rowCount << " rows on each side\n";
    out << "  counts (identical, changed, only target, only source): " << counts[0] << ", " << counts[1] << ", "
        << counts[2] << ", " << counts[3] << "\n";
    out << "  bare match counts:                                    " << bareCounts[0] << ", " << bareCounts[1]
        << ", " << bareCounts[2] << ", " << bareCounts[3] << "\n";
    out << "  Compare::run      " << runs.best(measured) / 1000 << " ms\n";
    out << "  bare QHash match  " << runs.best(bare) / 1000 << " ms\n";
    out << "  ratio " << QString::number(runs.roundRatio(measured, bare), 'f', 2) << " (goal <= 2)\n";
    const bool same = std::equal(std::begin(counts), std::end(counts), std::begin(bareCounts));
    out << (same ? "  the counts agree\n" : "  THE COUNTS DIFFER\n");
    return same ? 0 : 1;
}
