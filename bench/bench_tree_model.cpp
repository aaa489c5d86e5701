// The tree model of the tree view: 50,000 rows in 500 groups added in one
// call in tree mode, then a filter, a sort by value, 1,000 look-ups by id and
// checking a group of 10,000 children; each against a bare QStandardItemModel
// (appendRow, a text walk, sort, a QHash of ids, setCheckState per child)
// doing the same work in the same run.
#include "benchtiming.h"

#include "tree/basetreemodel.h"
#include "tree/basetreeview.h"

#include "advancedtreewidget.h"

#include <QApplication>
#include <QHash>
#include <QStandardItemModel>
#include <QTextStream>
#include <QTreeView>

#include <random>

using benchtiming::bestMicros;
using benchtiming::ratio;

namespace {

// The total counts the group rows too: 50,000 less 500 groups leaves 49,500 plain rows, 99 in each
// group.
const int groups = 500;
const int rowsTotal = 50000;

// The groups come first because fillStandard looks a row's parent up by name and must already have
// met it. Ids run from 1 to rowsTotal without a gap, which the random look-ups in main rely on.
QVariantList makeRows()
{
    QVariantList rows;
    rows.reserve(rowsTotal);
    for (int g = 0; g < groups; ++g) {
        const QString name = QStringLiteral("group %1").arg(g);
        rows.append(QVariantMap{{QStringLiteral("name"), name},
                                {QStringLiteral("isGroup"), true},
                                {QStringLiteral("id"), quint64(g + 1)},
                                {QStringLiteral("columns"), QVariantList{QVariantMap{{QStringLiteral("caption"), name}}}}});
    }
    // Starting at groups carries the ids on after the last group: i = 500 gives id 501 in "group
    // 0", and i = 49999 gives id 50000 in "group 499".
    for (int i = groups; i < rowsTotal; ++i) {
        const QString name = QStringLiteral("row %1").arg(i);
        rows.append(QVariantMap{{QStringLiteral("name"), name},
                                {QStringLiteral("group"), QStringLiteral("group %1").arg(i % groups)},
                                {QStringLiteral("id"), quint64(i + 1)},
                                {QStringLiteral("columns"), QVariantList{QVariantMap{{QStringLiteral("caption"), name}}}}});
    }
    return rows;
}

// The same items in a QStandardItemModel, read from the same row maps.
void fillStandard(QStandardItemModel &model, const QVariantList &rows, QHash<quint64, QStandardItem *> *ids)
{
    // Parents by name, filled while walking. An unknown group name would yield a null pointer and
    // crash on appendRow, so a group row has to precede its children. The model owns the items, so
    // pointers handed out through ids are good only while it lives.
    QHash<QString, QStandardItem *> groupItems;
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        auto *item = new QStandardItem(row.value(QStringLiteral("columns")).toList().first().toMap().value(
            QStringLiteral("caption")).toString());
        item->setData(row.value(QStringLiteral("id")), Qt::UserRole);
        const QString group = row.value(QStringLiteral("group")).toString();
        if (group.isEmpty())
            model.appendRow(item);
        else
            groupItems.value(group)->appendRow(item);
        if (row.value(QStringLiteral("isGroup")).toBool())
            groupItems.insert(row.value(QStringLiteral("name")).toString(), item);
        // The timed fill passes null here, so its time holds no id hash; the hash is filled only
        // for the model kept for the look-ups.
        if (ids)
            ids->insert(row.value(QStringLiteral("id")).toULongLong(), item);
    }
}

} // namespace

// The tree and the bare model are filled once and shared by the filter, sort and look-up timings,
// so the order of these steps matters: each leaves both models as the next expects them.
int main(int argc, char *argv[])
{
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin;
    // the views then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QVariantList rows = makeRows();

    // The model lives inside the lambda, so each repeat starts empty and its time includes
    // building and destroying the model. The row maps are made beforehand and are not timed.
    const qint64 addTree = bestMicros([&] {
        BaseTreeModel model;
        model.addColumn(QStringLiteral("Name"), {});
        model.addRowsToTree(rows, true);
    });
    const qint64 addBare = bestMicros([&] {
        QStandardItemModel model;
        fillStandard(model, rows, nullptr);
    });

    BaseTreeModel tree;
    tree.addColumn(QStringLiteral("Name"), {});
    tree.addRowsToTree(rows, true);
    QStandardItemModel bare;
    QHash<quint64, QStandardItem *> bareIds;
    fillStandard(bare, rows, &bareIds);

    const qint64 filterTree = bestMicros([&] {
        // Setting and clearing the filter in one repeat gives the next repeat an unfiltered tree
        // to start from.
        tree.setFilter(0, Qt::DisplayRole, QStringLiteral("7"));
        tree.setFilter(0, Qt::DisplayRole, QString());
    });
    const qint64 filterBare = bestMicros([&] {
        // The same two passes: mark every item by its text, then all shown.
        for (int pass = 0; pass < 2; ++pass) {
            for (int g = 0; g < bare.rowCount(); ++g) {
                QStandardItem *group = bare.item(g);
                // A group counts as a match through its own text or any child's: "group 3" has no
                // 7, but its child "row 7003" marks it.
                bool any = group->text().toLower().contains(QLatin1String("7"));
                for (int c = 0; c < group->rowCount(); ++c) {
                    // In the second pass the test on pass short-circuits, so child texts are read
                    // only in the first.
                    const bool match = pass == 1 || group->child(c)->text().toLower().contains(QLatin1String("7"));
                    // A role apart from Qt::UserRole, which holds the row's id.
                    group->child(c)->setData(match, Qt::UserRole + 100);
                    any = any || match;
                }
                group->setData(any, Qt::UserRole + 100);
            }
        }
    });

    // Switched on only now, so the fill and filter timings above ran with the model's default.
    tree.sortEnabled = true;
    const qint64 sortTree = bestMicros([&] {
        // Going down and then up makes each repeat reorder the rows again and end in ascending
        // order.
        tree.sort(0, Qt::DescendingOrder);
        tree.sort(0, Qt::AscendingOrder);
    });
    const qint64 sortBare = bestMicros([&] {
        bare.sort(0, Qt::DescendingOrder);
        bare.sort(0, Qt::AscendingOrder);
    });

    // The fixed seed draws the same ids on each run. Both bounds are inclusive, so every drawn id
    // exists; an id may be drawn twice.
    std::mt19937 random(7);
    std::uniform_int_distribution<quint64> pick(1, rowsTotal);
    QList<quint64> wanted;
    for (int i = 0; i < 1000; ++i)
        wanted << pick(random);
    // Counts the hits and is printed at the end, so the compiler cannot drop the look-ups as
    // unused.
    quint64 sink = 0;
    // The first look-up after a change of the tree builds the id index
    // (timed apart); the look-ups after it are hash look-ups.
    const qint64 indexTree = bestMicros([&] {
        // The sort is the change that makes the next look-up rebuild the index. Its own cost is
        // timed alone below and subtracted when printing.
        tree.sort(0, Qt::AscendingOrder);
        sink += tree.findItemById(1) ? 1 : 0;
    });
    const qint64 sortOnly = bestMicros([&] { tree.sort(0, Qt::AscendingOrder); });
    // The sort just timed left the index stale again; this untimed look-up rebuilds it, so
    // findTree measures hash look-ups alone.
    sink += tree.findItemById(1) ? 1 : 0;
    const qint64 findTree = bestMicros([&] {
        for (quint64 id : wanted)
            sink += tree.findItemById(id) ? 1 : 0;
    });
    const qint64 findBare = bestMicros([&] {
        for (quint64 id : wanted)
            sink += bareIds.value(id) ? 1 : 0;
    });

    // One group of 10,000 checkable children, checked and unchecked.
    QVariantList checkRows{QVariantMap{{QStringLiteral("name"), QStringLiteral("big")},
                                       {QStringLiteral("isGroup"), true},
                                       {QStringLiteral("id"), quint64(1)},
                                       {QStringLiteral("columns"), QVariantList{QVariantMap{
                                                                       {QStringLiteral("caption"), QStringLiteral("big")},
                                                                       {QStringLiteral("isChecked"), false}}}}}};
    // Ids start at 2 because the group holds 1, and end at 10001.
    for (int i = 0; i < 10000; ++i)
        checkRows.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("c%1").arg(i)},
                                     {QStringLiteral("group"), QStringLiteral("big")},
                                     {QStringLiteral("id"), quint64(i + 2)},
                                     {QStringLiteral("columns"), QVariantList{QVariantMap{
                                                                     {QStringLiteral("caption"), QStringLiteral("c%1").arg(i)},
                                                                     {QStringLiteral("isChecked"), false}}}}});
    BaseTreeView view;
    view.model()->addColumn(QStringLiteral("Name"), {});
    view.addRowsToTree(checkRows);
    view.view()->expandAll();
    const qint64 checkTree = bestMicros([&] {
        // 2 and 0 are the values of Qt::Checked and Qt::Unchecked, the states the bare loop sets.
        // Only the group's id is passed.
        view.setItemCheckStateByItemId(1, 0, 2);
        view.setItemCheckStateByItemId(1, 0, 0);
    });
    QStandardItemModel checkBare;
    auto *bigGroup = new QStandardItem(QStringLiteral("big"));
    bigGroup->setCheckable(true);
    for (int i = 0; i < 10000; ++i) {
        auto *child = new QStandardItem(QStringLiteral("c%1").arg(i));
        child->setCheckable(true);
        bigGroup->appendRow(child);
    }
    // The group is attached after its children, so the model takes the whole branch in one
    // insertion and owns it from here.
    checkBare.appendRow(bigGroup);
    // The same expanded view over it as the component has.
    QTreeView bareView;
    // setModel takes no ownership; checkBare is declared earlier and so outlives the view.
    bareView.setModel(&checkBare);
    bareView.expandAll();
    const qint64 checkBareTime = bestMicros([&] {
        for (Qt::CheckState state : {Qt::Checked, Qt::Unchecked}) {
            // A QStandardItem does not hand its check state down, so each child is set explicitly.
            // Ending unchecked matters: setting a state an item already has changes nothing and
            // would make the next repeat cheaper.
            bigGroup->setCheckState(state);
            for (int i = 0; i < bigGroup->rowCount(); ++i)
                bigGroup->child(i)->setCheckState(state);
        }
    });

    out << "tree model, " << rowsTotal << " rows in " << groups << " groups (best of 3, microseconds)\n";
    out << "add in one call:   " << addTree << " vs QStandardItemModel appendRow " << addBare << "  ratio "
        << ratio(addTree, addBare) << "\n";
    out << "filter and clear:  " << filterTree << " vs text walk " << filterBare << "  ratio "
        << ratio(filterTree, filterBare) << "\n";
    out << "sort desc and asc: " << sortTree << " vs QStandardItemModel::sort " << sortBare << "  ratio "
        << ratio(sortTree, sortBare) << "\n";
    // Two separately taken best times can differ by zero or less, so the result is held at 1 or
    // more.
    out << "id index built after a change: " << qMax<qint64>(1, indexTree - sortOnly) << "\n";
    out << "1,000 findItemById: " << findTree << " vs QHash " << findBare << "  ratio "
        << ratio(findTree, findBare) << "\n";
    out << "check/uncheck a group of 10,000: " << checkTree << " vs setCheckState per child " << checkBareTime
        << "  ratio " << ratio(checkTree, checkBareTime) << "\n";
    out << "(checksum " << sink << ")\n";
    // Not timed: the tree and the bare model hold the same groups, and each
    // finds every id looked up.
    int foundTree = 0, foundBare = 0;
    for (quint64 id : wanted) {
        foundTree += tree.findItemById(id) ? 1 : 0;
        foundBare += bareIds.value(id) ? 1 : 0;
    }
    // Ids drawn twice are counted twice on both sides, so the target is the full list of 1,000.
    // rowCount() without a parent counts top-level rows, here the groups.
    const bool right = foundTree == wanted.size() && foundBare == wanted.size()
                       && tree.rowCount() == bare.rowCount();
    out << "ids found " << foundTree << " / " << foundBare << " of " << wanted.size() << ", groups " << tree.rowCount()
        << " / " << bare.rowCount() << (right ? "" : " DIFFERENT") << "\n";
    // The exit code depends on this comparison only, not on any timing.
    return right ? 0 : 1;
}
