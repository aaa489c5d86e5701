// Sorting 100,000 rows of a HierarchicalTableWidget (items ordered by their
// stored value, 64-bit, double and text columns) against QTableWidget's own
// sort of the same values held as display data, in the same run; both must
// end with the same values in every row of the sorted column (exits 1).
// Run by hand: bench_itemviews (offscreen unless QT_QPA_PLATFORM says otherwise).
#include "hierarchicaltable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTableWidget>

#include <cstdio>

namespace {

const int Rows = 100000;

QVariant valueOf(int column, quint32 seed)
{
    switch (column) {
    case 0:
        return qlonglong(seed) * 7919LL;
    case 1:
        return double(seed) / 977.0;
    default:
        return QStringLiteral("Item %1").arg(seed % 50000);
    }
}

double sortOnce(QTableWidget *table, int column)
{
    QElapsedTimer timer;
    timer.start();
    table->sortItems(column, Qt::AscendingOrder);
    table->sortItems(column, Qt::DescendingOrder);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QRandomGenerator random(42);
    QVector<quint32> seeds(Rows);
    for (quint32 &s : seeds)
        s = random.generate() % 1000000;

    HierarchicalTableWidget ours;
    QTableWidget bare;
    for (QTableWidget *table : {static_cast<QTableWidget *>(&ours), &bare}) {
        table->setColumnCount(3);
        table->setRowCount(Rows);
    }
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < 3; ++c) {
            const QVariant value = valueOf(c, seeds.at(r));
            auto *item = new HierarchicalTableWidgetItem(&ours);
            item->setData(HierarchicalRoles::ValueRole, value);
            item->setText(value.toString());
            ours.setItem(r, c, item);
            auto *plain = new QTableWidgetItem();
            plain->setData(Qt::DisplayRole, value);
            bare.setItem(r, c, plain);
        }
    const char *names[] = {"64-bit", "double", "text"};
    bool same = true;
    for (int c = 0; c < 3; ++c) {
        const double a = sortOnce(&ours, c);
        const double b = sortOnce(&bare, c);
        // Both end in descending order of the column's values.
        int misplaced = 0;
        for (int r = 0; r < Rows; ++r)
            misplaced += ours.item(r, c)->data(HierarchicalRoles::ValueRole) == bare.item(r, c)->data(Qt::DisplayRole)
                             ? 0
                             : 1;
        same = same && misplaced == 0;
        std::printf("sort %d rows, %-6s column: HierarchicalTableWidget %8.1f ms, QTableWidget %8.1f ms, ratio %.2f; "
                    "%d rows differ\n",
                    Rows, names[c], a, b, a / b, misplaced);
    }
    return same ? 0 : 1;
}
