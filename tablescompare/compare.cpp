// The comparison run: grouping by key, matching, empty rows, display order.
#include "compare.h"

#include "modeltablecompare.h"
#include "tablescomparescripthelpermodule.h"

#include "log.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <algorithm>

namespace {

// Above this many compared-values strings a group finds them by hash.
constexpr int linearValues = 8;

// Keeps the hash of a list that has outgrown the linear search complete.
void ensureIndex(const QVector<CompareValueRows> &list, QHash<QString, int> *index)
{
    if (list.size() <= linearValues || index->size() == list.size())
        return;
    index->clear();
    for (int i = 0; i < list.size(); ++i)
        index->insert(list.at(i).values, i);
}

int findValues(const QVector<CompareValueRows> &list, QHash<QString, int> *index, const QString &values)
{
    if (list.size() <= linearValues) {
        for (int i = 0; i < list.size(); ++i)
            if (list.at(i).values == values)
                return i;
        return -1;
    }
    ensureIndex(list, index);
    return index->value(values, -1);
}

void addRef(QVector<CompareValueRows> &list, QHash<QString, int> *index, const QString &values,
            const CompareRowRef &ref)
{
    const int found = findValues(list, index, values);
    if (found >= 0) {
        list[found].refs.append(ref);
        return;
    }
    list.append(CompareValueRows{values, {ref}});
    if (list.size() > linearValues) {
        if (index->size() == list.size() - 1)
            index->insert(values, list.size() - 1);
        else
            ensureIndex(list, index);
    }
}

void logStep(const char *text)
{
    ZV_LOG(Log::Messages) << text;
}

class Progress
{
public:
    // Steps of the grouping and matching: a refresh every 1000.
    void step()
    {
        ++counter;
        if (counter % 1000 == 0 && systemUtils)
            systemUtils->refreshWaitDialog(counter, true);
    }
    // Steps of the later phases: one per tenth row, a refresh every 100.
    void tenth(int row)
    {
        if (row % 10 != 0)
            return;
        ++counter;
        if (counter % 100 == 0 && systemUtils)
            systemUtils->refreshWaitDialog(counter, true);
    }
    qlonglong counter = 0;
};

} // namespace

Compare::Compare() = default;

Compare::~Compare() = default;

void Compare::init()
{
    static TablesCompareScriptHelperModule *module = nullptr;
    if (module || !scriptHelper)
        return;
    module = new TablesCompareScriptHelperModule(nullptr);
    scriptHelper->registerModule(QStringLiteral("tablesCompare"), module);
}

QPair<QString, QString> Compare::getKeyString(const ModelTableCompare *model, int row)
{
    QString key;
    QString values;
    const QVector<QString> empty;
    const QVector<QString> &cells = row >= 0 && row < model->rows.size() ? model->rows.at(row) : empty;
    for (int i = 0; i < model->fields.size(); ++i) {
        const CompareField &field = model->fields.at(i);
        // A row short of cells reads the missing ones as empty text.
        const QString cell = i < cells.size() ? cells.at(i) : QString();
        if (field.type == FieldKey) {
            key += QLatin1Char('|');
            key += cell.rightJustified(field.justified, QLatin1Char('0'));
        } else if (field.type == FieldData) {
            values += QLatin1Char('|');
            values += cell;
        }
    }
    return qMakePair(key, values);
}

void Compare::recalcColumnJustified(ModelTableCompare *left, ModelTableCompare *right)
{
    const int count = qMin(left->fields.size(), right->fields.size());
    for (int i = 0; i < count; ++i)
        left->fields[i].justified = qMax(left->fields.at(i).justified, right->fields.at(i).justified);
}

void Compare::run(ModelTableCompare *left, ModelTableCompare *right, bool _addEmptyRows)
{
    if (!left || !right)
        return;
    // 1. The models are rebuilt as a whole: views attached to them are reset
    // once at the end instead of following row signals of a half-made state.
    left->beginRebuild();
    right->beginRebuild();
    addEmptyRows = _addEmptyRows;
    groups.clear();
    for (ModelTableCompare *model : {left, right}) {
        model->rowInfos.clear();
        model->displayOrder.clear();
        model->viewRows.clear();
    }
    leftModel = left;
    rightModel = right;
    left->partner = right;
    right->partner = left;

    // 2. View columns: the visible fields in field order.
    for (ModelTableCompare *model : {left, right}) {
        model->viewColumns.clear();
        int column = 0;
        for (int i = 0; i < model->fields.size(); ++i)
            if (model->fields.at(i).visibled)
                model->viewColumns.insert(column++, i);
        model->setColumnCount(column);
    }

    // 3., 4.
    for (ModelTableCompare *model : {left, right}) {
        model->filter = 15;
        model->visibleRowCount = model->rows.size();
    }
    recalcColumnJustified(left, right);

    // 5., 6.
    if (systemUtils) {
        systemUtils->showWaitDialog(false, false);
        systemUtils->setupWaitDialogProgress(QStringLiteral("Подготовка данных к отображению"),
                                             3 * qlonglong(left->rows.size()));
    }
    countNone = countAdded = countDelited = countModified = 0;
    if (systemUtils)
        systemUtils->changeWaitDialogText(QStringLiteral("Группировка данных"));
    logStep("TablesCompare : Группировка данных");

    Progress progress;
    const int leftCount = left->rows.size();
    const int rightCount = right->rows.size();
    // The records are worked on in vectors indexed by data row and written
    // into the models' hashes once, at the end.
    QVector<TablesCompareModelRowsInfo> leftInfo(leftCount);
    QVector<TablesCompareModelRowsInfo> rightInfo(rightCount);
    QHash<QString, int> keyIndex;
    keyIndex.reserve(qMax(leftCount, rightCount));
    auto groupOf = [this, &keyIndex](const QString &key) {
        const auto it = keyIndex.constFind(key);
        if (it != keyIndex.constEnd())
            return it.value();
        CompareGroup group;
        group.key = key;
        groups.append(group);
        keyIndex.insert(key, groups.size() - 1);
        return groups.size() - 1;
    };

    // 7. The left rows, all only in the source to begin with.
    for (int j = 0; j < leftCount; ++j) {
        const QPair<QString, QString> strings = getKeyString(left, j);
        const int g = groupOf(strings.first);
        addRef(groups[g].leftRows, &groups[g].leftIndex, strings.second, CompareRowRef{j, StateDelited});
        TablesCompareModelRowsInfo &info = leftInfo[j];
        info.state = StateDelited;
        info.userValue = StateDelited;
        info.pairedRow = -1;
        info.isEmptyRow = false;
        ++countDelited;
        progress.step();
    }
    // 8. The right rows, all only in the target to begin with.
    for (int k = 0; k < rightCount; ++k) {
        const QPair<QString, QString> strings = getKeyString(right, k);
        const int g = groupOf(strings.first);
        addRef(groups[g].rightRows, &groups[g].rightIndex, strings.second, CompareRowRef{k, StateAdded});
        TablesCompareModelRowsInfo &info = rightInfo[k];
        info.state = StateAdded;
        info.userValue = -1;
        info.pairedRow = -1;
        info.isEmptyRow = false;
        ++countAdded;
        progress.step();
    }
    // The groups in ascending key order (UTF-16 code units, as QString's <).
    QVector<int> byKey(groups.size());
    for (int i = 0; i < byKey.size(); ++i)
        byKey[i] = i;
    std::sort(byKey.begin(), byKey.end(),
              [this](int a, int b) { return groups.at(a).key < groups.at(b).key; });
    {
        QVector<CompareGroup> sorted;
        sorted.reserve(groups.size());
        for (int i = 0; i < byKey.size(); ++i)
            sorted.append(std::move(groups[byKey.at(i)]));
        groups = std::move(sorted);
    }
    keyIndex.clear();

    // 9.
    if (systemUtils) {
        systemUtils->changeWaitDialogText(QStringLiteral("Сравнение данных"));
        systemUtils->refreshWaitDialog(progress.counter, true);
    }
    logStep("TablesCompare : Сравнение данных");

    // 10. Matching, key by key.
    for (int g = 0; g < groups.size(); ++g) {
        CompareGroup &group = groups[g];
        for (CompareValueRows &leftValues : group.leftRows) {
            const int found = findValues(group.rightRows, &group.rightIndex, leftValues.values);
            if (found >= 0) {
                CompareValueRows &partnerValues = group.rightRows[found];
                const int n = qMin(leftValues.refs.size(), partnerValues.refs.size());
                for (int i = 0; i < n; ++i) {
                    CompareRowRef &l = leftValues.refs[i];
                    CompareRowRef &r = partnerValues.refs[i];
                    l.state = StateNone;
                    r.state = StateNone;
                    TablesCompareModelRowsInfo &li = leftInfo[l.row];
                    li.state = StateNone;
                    li.userValue = StateNone;
                    li.pairedRow = r.row;
                    li.isEmptyRow = false;
                    TablesCompareModelRowsInfo &ri = rightInfo[r.row];
                    ri.state = StateNone;
                    ri.userValue = l.row;
                    ri.pairedRow = l.row;
                    ri.isEmptyRow = false;
                    --countAdded;
                    --countDelited;
                    ++countNone;
                }
            }
            progress.step();
        }
        if (group.leftRows.size() == 1 && group.leftRows.at(0).refs.size() == 1
            && group.leftRows.at(0).refs.at(0).state == StateDelited && group.rightRows.size() == 1
            && group.rightRows.at(0).refs.size() == 1 && group.rightRows.at(0).refs.at(0).state == StateAdded) {
            CompareRowRef &l = group.leftRows[0].refs[0];
            CompareRowRef &r = group.rightRows[0].refs[0];
            l.state = StateModified;
            r.state = StateModified;
            TablesCompareModelRowsInfo &li = leftInfo[l.row];
            li.state = StateModified;
            li.userValue = StateModified;
            li.pairedRow = r.row;
            TablesCompareModelRowsInfo &ri = rightInfo[r.row];
            ri.state = StateModified;
            ri.userValue = l.row;
            ri.pairedRow = l.row;
            --countDelited;
            --countAdded;
            ++countModified;
        }
        progress.step();
    }

    // 11. Empty rows opposite every one-sided row.
    if (addEmptyRows) {
        logStep("TablesCompare : Добавление пустых");
        const QVector<QString> emptyRight(right->fields.size());
        for (int i = 0; i < leftCount; ++i) {
            progress.tenth(i);
            if (leftInfo.at(i).state != StateDelited)
                continue;
            right->rows.append(emptyRight);
            const int newRow = right->rows.size() - 1;
            TablesCompareModelRowsInfo ri;
            ri.state = StateDelited;
            ri.userValue = i;
            ri.pairedRow = i;
            ri.isEmptyRow = true;
            rightInfo.append(ri);
            leftInfo[i].pairedRow = newRow;
        }
        const QVector<QString> emptyLeft(left->fields.size());
        for (const CompareGroup &group : qAsConst(groups)) {
            for (const CompareValueRows &values : group.rightRows) {
                for (const CompareRowRef &ref : values.refs) {
                    progress.tenth(ref.row);
                    if (rightInfo.at(ref.row).state != StateAdded)
                        continue;
                    left->rows.append(emptyLeft);
                    const int newRow = left->rows.size() - 1;
                    TablesCompareModelRowsInfo li;
                    li.state = StateAdded;
                    li.userValue = StateAdded;
                    li.pairedRow = ref.row;
                    li.isEmptyRow = true;
                    leftInfo.append(li);
                    TablesCompareModelRowsInfo &ri = rightInfo[ref.row];
                    ri.pairedRow = newRow;
                    ri.userValue = newRow;
                }
            }
        }
    }

    // 12., 13. The left display order: identical, changed, only in the
    // source, then the empty rows standing for rows only in the target.
    if (systemUtils)
        systemUtils->changeWaitDialogText(QStringLiteral("Сортировка данных"));
    logStep("TablesCompare : Сортировка данных исходной модели");
    int counters[4] = {0, countNone, countNone + countModified, countNone + countModified + countDelited};
    // Display position -> data row, both sides (-1: no row there).
    QVector<int> leftOrder(left->rows.size(), -1);
    auto place = [&leftOrder, &leftInfo](int row, int &counter) {
        while (counter >= leftOrder.size())
            leftOrder.append(-1);
        leftOrder[counter] = row;
        leftInfo[row].position = counter;
        ++counter;
    };
    int placed = 0;
    for (const CompareGroup &group : qAsConst(groups)) {
        for (const CompareValueRows &values : group.leftRows) {
            for (const CompareRowRef &ref : values.refs) {
                progress.tenth(placed);
                const int state = leftInfo.at(ref.row).state;
                if (state == StateNone || state == StateModified || state == StateDelited) {
                    place(ref.row, counters[state == StateNone ? 0 : state == StateModified ? 1 : 2]);
                    ++placed;
                }
            }
        }
    }
    if (addEmptyRows) {
        for (int row = placed; row < placed + countAdded; ++row) {
            if (row < leftInfo.size() && leftInfo.at(row).state == StateAdded)
                place(row, counters[3]);
        }
    }

    // 14. The right display order: each left position's partner at the same
    // position, then (without empty rows) the rows only in the target.
    logStep("TablesCompare : Переиндексация и сортировка целевой модели");
    QVector<int> rightOrder(right->rows.size(), -1);
    auto placeRight = [&rightOrder](int position, int row) {
        while (position >= rightOrder.size())
            rightOrder.append(-1);
        rightOrder[position] = row;
    };
    int k = 0;
    const int leftRowsNow = left->rows.size();
    for (int i = 0; i < leftRowsNow; ++i) {
        progress.tenth(i);
        const int r = i < leftOrder.size() && leftOrder.at(i) >= 0 ? leftOrder.at(i) : 0;
        const int p = r < leftInfo.size() ? leftInfo.at(r).pairedRow : -1;
        if (p < 0 || p >= rightInfo.size())
            continue;
        ++k;
        TablesCompareModelRowsInfo &ri = rightInfo[p];
        ri.userValue = r;
        ri.position = i;
        placeRight(i, p);
    }
    // Rows only in the target, in row order (a stable order).
    for (int row = 0; row < rightInfo.size(); ++row) {
        TablesCompareModelRowsInfo &ri = rightInfo[row];
        if (ri.pairedRow != -1)
            continue;
        ri.userValue = k;
        ri.position = k;
        placeRight(k, row);
        ++k;
    }

    // 15. The filter shows every state: when every row has a position the
    // view rows are the display order itself; otherwise the model filters.
    auto store = [](ModelTableCompare *model, QVector<TablesCompareModelRowsInfo> &infos, const QVector<int> &order) {
        bool dense = order.size() == model->rows.size();
        for (int p = 0; dense && p < order.size(); ++p)
            dense = order.at(p) >= 0;
        model->displayOrder.reserve(order.size());
        for (int p = 0; p < order.size(); ++p)
            if (order.at(p) >= 0)
                model->displayOrder.insert(p, order.at(p));
        int emptyRows = 0;
        if (dense) {
            for (int p = 0; p < order.size(); ++p) {
                TablesCompareModelRowsInfo &info = infos[order.at(p)];
                info.viewRow = p;
                if (info.isEmptyRow)
                    ++emptyRows;
            }
        }
        model->rowInfos.reserve(infos.size());
        for (int row = 0; row < infos.size(); ++row)
            model->rowInfos.insert(row, infos.at(row));
        if (dense) {
            model->viewRows = model->displayOrder;
            model->visibleRowCount = model->rows.size();
            model->realRowCount = model->visibleRowCount - emptyRows;
        } else {
            model->refilter(false);
        }
    };
    store(left, leftInfo, leftOrder);
    store(right, rightInfo, rightOrder);
    right->endRebuild();
    left->endRebuild();
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
    logStep("TablesCompare : Сравнение заверешно");
}
