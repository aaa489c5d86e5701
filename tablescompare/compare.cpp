// The comparison run: grouping by key, matching, empty rows, display order.
#include "compare.h"

#include "modeltablecompare.h"
#include "tablescomparescripthelpermodule.h"

#include "log.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <algorithm>

namespace {

// A row of either side under its key: the first eight UTF-16 units of the
// key packed (zero-padded) order most keys without reading the strings.
struct KeyEntry
{
    quint64 high;
    quint64 low;
    // A left data row j is j, a right data row k is leftCount + k.
    int item;
    // The key's length in UTF-16 units.
    int length;
};

void packKey(const QString &key, KeyEntry *entry)
{
    const ushort *units = key.utf16();
    const int n = qMin(key.size(), 8);
    quint64 words[2] = {0, 0};
    for (int i = 0; i < n; ++i)
        words[i / 4] |= quint64(units[i]) << (48 - 16 * (i % 4));
    entry->high = words[0];
    entry->low = words[1];
    entry->length = key.size();
}

// One cell of a key or compared-values string: "|", the cell padded on the
// left with "0" to padTo, each "|" and each backslash of the cell preceded
// by a backslash.
// Marked so, the "|" only ever stands between cells: ("x|", "y") and
// ("x", "|y") stay two different strings.
void appendCell(QString *to, const QString &cell, int padTo)
{
    to->append(QLatin1Char('|'));
    for (int pad = cell.size(); pad < padTo; ++pad)
        to->append(QLatin1Char('0'));
    if (!cell.contains(QLatin1Char('|')) && !cell.contains(QLatin1Char('\\'))) {
        to->append(cell);
        return;
    }
    for (const QChar c : cell) {
        if (c == QLatin1Char('|') || c == QLatin1Char('\\'))
            to->append(QLatin1Char('\\'));
        to->append(c);
    }
}

// The key and compared-values strings of a row, built in place (no
// temporary per cell).
void buildStrings(const ModelTableCompare *model, const QVector<QString> &cells, QString *key, QString *values)
{
    int keyLength = 0;
    int valuesLength = 0;
    for (int i = 0; i < model->fields.size(); ++i) {
        const CompareField &field = model->fields.at(i);
        const int size = i < cells.size() ? cells.at(i).size() : 0;
        if (field.type == FieldKey)
            keyLength += 1 + qMax(size, field.justified);
        else if (field.type == FieldData)
            valuesLength += 1 + size;
    }
    key->reserve(keyLength);
    values->reserve(valuesLength);
    for (int i = 0; i < model->fields.size(); ++i) {
        const CompareField &field = model->fields.at(i);
        // A row short of cells reads the missing ones as empty text.
        const QString &cell = i < cells.size() ? cells.at(i) : QString();
        if (field.type == FieldKey)
            appendCell(key, cell, field.justified);
        else if (field.type == FieldData)
            appendCell(values, cell, 0);
    }
}

// Reorders rows (items of one side of one key, in row order) so that the
// rows of each compared-values string stand together, the strings in the
// order they were first met and their rows in row order. Returns the
// number of distinct strings.
int orderByValues(int *rows, int n, const QVector<QString> &values, QVector<int> *scratch)
{
    if (n <= 1)
        return n;
    scratch->resize(n);
    int *out = scratch->data();
    int classes = 0;
    if (n <= 16) {
        bool taken[16] = {};
        int o = 0;
        for (int i = 0; i < n; ++i) {
            if (taken[i])
                continue;
            ++classes;
            const QString &v = values.at(rows[i]);
            out[o++] = rows[i];
            for (int j = i + 1; j < n; ++j) {
                if (!taken[j] && values.at(rows[j]) == v) {
                    taken[j] = true;
                    out[o++] = rows[j];
                }
            }
        }
    } else {
        // Sort by (string, row), then by (first row of the string, row).
        std::copy(rows, rows + n, out);
        std::sort(out, out + n, [&values](int a, int b) {
            const int c = QString::compare(values.at(a), values.at(b), Qt::CaseSensitive);
            return c != 0 ? c < 0 : a < b;
        });
        QVector<QPair<int, int>> firsts(n);
        int first = out[0];
        for (int i = 0; i < n; ++i) {
            if (i == 0 || values.at(out[i]) != values.at(out[i - 1])) {
                first = out[i];
                ++classes;
            }
            firsts[i] = qMakePair(first, out[i]);
        }
        std::sort(firsts.begin(), firsts.end());
        for (int i = 0; i < n; ++i)
            out[i] = firsts.at(i).second;
    }
    std::copy(out, out + n, rows);
    return classes;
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
    buildStrings(model, row >= 0 && row < model->rows.size() ? model->rows.at(row) : empty, &key, &values);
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
    ZV_LOG(Log::Messages) << "TablesCompare : Группировка данных";

    Progress progress;
    const int leftCount = left->rows.size();
    const int rightCount = right->rows.size();
    const int total = leftCount + rightCount;
    // The records are worked on in vectors indexed by data row and written
    // into the models' hashes once, at the end.
    QVector<TablesCompareModelRowsInfo> leftInfo(leftCount);
    QVector<TablesCompareModelRowsInfo> rightInfo(rightCount);
    // Both sides' key and compared-values strings, by item (left rows, then
    // right rows).
    QVector<QString> keys(total);
    QVector<QString> values(total);
    QVector<KeyEntry> entries(total);

    // 7. The left rows, all only in the source to begin with.
    for (int j = 0; j < leftCount; ++j) {
        buildStrings(left, left->rows.at(j), &keys[j], &values[j]);
        packKey(keys.at(j), &entries[j]);
        entries[j].item = j;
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
        const int item = leftCount + k;
        buildStrings(right, right->rows.at(k), &keys[item], &values[item]);
        packKey(keys.at(item), &entries[item]);
        entries[item].item = item;
        TablesCompareModelRowsInfo &info = rightInfo[k];
        info.state = StateAdded;
        info.userValue = -1;
        info.pairedRow = -1;
        info.isEmptyRow = false;
        ++countAdded;
        progress.step();
    }
    // The rows in ascending key order (UTF-16 code units, as QString's <);
    // rows of one key stay in item order: the left rows first, each side in
    // row order. The rows of one key are a group.
    auto keyCompare = [&keys](const KeyEntry &a, const KeyEntry &b) {
        if (a.high != b.high)
            return a.high < b.high ? -1 : 1;
        if (a.low != b.low)
            return a.low < b.low ? -1 : 1;
        // Equal prefixes of keys of one length up to eight are equal keys.
        if (a.length == b.length && a.length <= 8)
            return 0;
        return QString::compare(keys.at(a.item), keys.at(b.item), Qt::CaseSensitive);
    };
    std::sort(entries.begin(), entries.end(), [&keyCompare](const KeyEntry &a, const KeyEntry &b) {
        const int c = keyCompare(a, b);
        return c != 0 ? c < 0 : a.item < b.item;
    });

    // 9.
    if (systemUtils) {
        systemUtils->changeWaitDialogText(QStringLiteral("Сравнение данных"));
        systemUtils->refreshWaitDialog(progress.counter, true);
    }
    ZV_LOG(Log::Messages) << "TablesCompare : Сравнение данных";

    // 10. Matching, key by key. Within a group each side's rows are put in
    // the order of their compared-values strings as first met (rows of one
    // string in row order): the order the empty rows and the display order
    // take them in. The i-th left row of a string pairs with the i-th right
    // row of the same string.
    QVector<int> leftSeq;
    QVector<int> rightSeq;
    leftSeq.reserve(leftCount);
    rightSeq.reserve(rightCount);
    QVector<int> scratch;
    QVector<int> leftGroup;
    QVector<int> rightGroup;
    QVector<char> rightTaken;
    auto pair = [&](int l, int r) {
        TablesCompareModelRowsInfo &li = leftInfo[l];
        li.state = StateNone;
        li.userValue = StateNone;
        li.pairedRow = r;
        li.isEmptyRow = false;
        TablesCompareModelRowsInfo &ri = rightInfo[r];
        ri.state = StateNone;
        ri.userValue = l;
        ri.pairedRow = l;
        ri.isEmptyRow = false;
        --countAdded;
        --countDelited;
        ++countNone;
    };
    for (int begin = 0; begin < total;) {
        int end = begin + 1;
        while (end < total && keyCompare(entries.at(begin), entries.at(end)) == 0)
            ++end;
        leftGroup.clear();
        rightGroup.clear();
        for (int e = begin; e < end; ++e) {
            const int item = entries.at(e).item;
            if (item < leftCount)
                leftGroup.append(item);
            else
                rightGroup.append(item);
        }
        begin = end;
        const int leftClasses = orderByValues(leftGroup.data(), leftGroup.size(), values, &scratch);
        orderByValues(rightGroup.data(), rightGroup.size(), values, &scratch);
        const int nl = leftGroup.size();
        const int nr = rightGroup.size();
        if (nl > 0 && nr > 0) {
            if (nl * nr <= 256) {
                // Each left row takes the first free right row of its string.
                rightTaken.fill(0, nr);
                for (int a = 0; a < nl; ++a) {
                    const QString &v = values.at(leftGroup.at(a));
                    for (int b = 0; b < nr; ++b) {
                        if (!rightTaken.at(b) && values.at(rightGroup.at(b)) == v) {
                            rightTaken[b] = 1;
                            pair(leftGroup.at(a), rightGroup.at(b) - leftCount);
                            break;
                        }
                    }
                }
            } else {
                // The strings of the right side stand together: where each
                // begins, then pairing run against run.
                QHash<QString, int> runStart;
                for (int b = 0; b < nr; ++b) {
                    const QString &v = values.at(rightGroup.at(b));
                    if (b == 0 || values.at(rightGroup.at(b - 1)) != v)
                        runStart.insert(v, b);
                }
                for (int a = 0; a < nl;) {
                    const QString &v = values.at(leftGroup.at(a));
                    int b = runStart.value(v, -1);
                    for (; a < nl && values.at(leftGroup.at(a)) == v; ++a) {
                        if (b >= 0 && b < nr && values.at(rightGroup.at(b)) == v)
                            pair(leftGroup.at(a), rightGroup.at(b++) - leftCount);
                    }
                }
            }
        }
        for (int c = 0; c < leftClasses; ++c)
            progress.step();
        if (nl == 1 && nr == 1 && leftInfo.at(leftGroup.at(0)).state == StateDelited
            && rightInfo.at(rightGroup.at(0) - leftCount).state == StateAdded) {
            const int l = leftGroup.at(0);
            const int r = rightGroup.at(0) - leftCount;
            TablesCompareModelRowsInfo &li = leftInfo[l];
            li.state = StateModified;
            li.userValue = StateModified;
            li.pairedRow = r;
            TablesCompareModelRowsInfo &ri = rightInfo[r];
            ri.state = StateModified;
            ri.userValue = l;
            ri.pairedRow = l;
            --countDelited;
            --countAdded;
            ++countModified;
        }
        progress.step();
        leftSeq += leftGroup;
        for (int item : qAsConst(rightGroup))
            rightSeq.append(item - leftCount);
    }
    keys = QVector<QString>();
    values = QVector<QString>();

    // 11. Empty rows opposite every one-sided row.
    if (addEmptyRows) {
        ZV_LOG(Log::Messages) << "TablesCompare : Добавление пустых";
        const QVector<QString> emptyRight(right->fields.size());
        right->rows.reserve(rightCount + countDelited);
        left->rows.reserve(leftCount + countAdded);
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
        for (int row : qAsConst(rightSeq)) {
            progress.tenth(row);
            if (rightInfo.at(row).state != StateAdded)
                continue;
            left->rows.append(emptyLeft);
            const int newRow = left->rows.size() - 1;
            TablesCompareModelRowsInfo li;
            li.state = StateAdded;
            li.userValue = StateAdded;
            li.pairedRow = row;
            li.isEmptyRow = true;
            leftInfo.append(li);
            TablesCompareModelRowsInfo &ri = rightInfo[row];
            ri.pairedRow = newRow;
            ri.userValue = newRow;
        }
    }

    // 12., 13. The left display order: identical, changed, only in the
    // source, then the empty rows standing for rows only in the target.
    if (systemUtils)
        systemUtils->changeWaitDialogText(QStringLiteral("Сортировка данных"));
    ZV_LOG(Log::Messages) << "TablesCompare : Сортировка данных исходной модели";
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
    for (int row : qAsConst(leftSeq)) {
        progress.tenth(placed);
        const int state = leftInfo.at(row).state;
        if (state == StateNone || state == StateModified || state == StateDelited) {
            place(row, counters[state == StateNone ? 0 : state == StateModified ? 1 : 2]);
            ++placed;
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
    ZV_LOG(Log::Messages) << "TablesCompare : Переиндексация и сортировка целевой модели";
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
    ZV_LOG(Log::Messages) << "TablesCompare : Сравнение заверешно";
}
