// The model of one side of a table comparison and the object that carries a
// finished comparison to the comparison frame.
#include "modeltablecompare.h"

#include <QColor>
#include <QFont>

namespace {

// Weight 75: the bold of the views.
QFont boldFont()
{
    QFont font;
    font.setWeight(75);
    return font;
}

} // namespace

ModelTableCompare::ModelTableCompare(QObject *parent)
    : QAbstractItemModel(parent)
{
}

ModelTableCompare::~ModelTableCompare() = default;

// Only stores the number and sends no column signal; Compare::run calls it inside its rebuild
// bracket, where the views are reset afterwards.
void ModelTableCompare::setColumnCount(int count)
{
    viewColumnCount = count;
}

// Takes a data row and a field index, not view coordinates. Anything out of range, including a
// cell missing from a short row, reads as an empty string.
QString ModelTableCompare::cell(int dataRow, int field) const
{
    if (dataRow < 0 || dataRow >= rows.size() || field < 0)
        return QString();
    const QVector<QString> &row = rows.at(dataRow);
    return field < row.size() ? row.at(field) : QString();
}

void ModelTableCompare::clearData()
{
    // The removal covers the rows the views know (the visible ones), not
    // every stored row: a larger range than rowCount() would be a bad
    // signal for a view whose filter hides rows.
    const bool notify = visibleRowCount > 0;
    // With nothing visible the range would be 0 to -1, which is not a valid removal, so both
    // signals are left out together.
    if (notify)
        beginRemoveRows(QModelIndex(), 0, visibleRowCount - 1);
    rows.clear();
    viewRows.clear();
    viewColumns.clear();
    rowInfos.clear();
    displayOrder.clear();
    visibleRowCount = 0;
    if (notify)
        endRemoveRows();
}

// Rebuilds viewRows from displayOrder, so the rows that pass the filter keep the order the
// comparison gave them. It also refreshes viewRow in each record, visibleRowCount and
// realRowCount. With notify false no row signals go out, and the caller has to inform the views,
// as Compare::run does by ending its rebuild.
void ModelTableCompare::refilter(bool notify)
{
    const int oldCount = visibleRowCount;
    int hidden = 0;
    int shownEmpty = 0;
    viewRows.clear();
    const int positions = displayOrder.size();
    viewRows.reserve(positions);
    for (int p = 0; p < positions; ++p) {
        const int r = displayOrder.value(p, 0);
        // A reference, since viewRow is written back into the stored record below.
        TablesCompareModelRowsInfo &info = rowInfos[r];
        if (compareStatePasses(info.state, filter)) {
            if (info.isEmptyRow)
                ++shownEmpty;
            // Subtracting the rows hidden so far closes the gaps: if position 1 of 0 to 3 is
            // hidden, positions 2 and 3 become view rows 1 and 2. followVertical reads this number
            // to find a partner's place.
            info.viewRow = p - hidden;
            viewRows.insert(p - hidden, r);
        } else {
            ++hidden;
            info.viewRow = -1;
        }
    }
    // The count changes between the begin and the end of its signal: a view
    // asked in between still sees the rows it is told about.
    const int newCount = rows.size() - hidden;
    if (!notify || newCount == oldCount) {
        visibleRowCount = newCount;
    } else if (newCount < oldCount) {
        // The change is announced at the tail: going from 10 rows to 7 reports rows 7 to 9 as
        // removed.
        beginRemoveRows(QModelIndex(), newCount, oldCount - 1);
        visibleRowCount = newCount;
        endRemoveRows();
    } else {
        beginInsertRows(QModelIndex(), oldCount, newCount - 1);
        visibleRowCount = newCount;
        endInsertRows();
    }
    // Empty rows that pass the filter are shown but are not records of the table, so they are left
    // out of this count.
    realRowCount = visibleRowCount - shownEmpty;
}

QModelIndex ModelTableCompare::index(int row, int column, const QModelIndex &parent) const
{
    // A flat table: rows and columns of the view; the cells of short rows
    // read as invalid in data().
    if (parent.isValid() || row < 0 || row >= rows.size() || column < 0 || column >= viewColumnCount)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex ModelTableCompare::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int ModelTableCompare::rowCount(const QModelIndex &parent) const
{
    // Cells have no children: answering 0 for a valid parent keeps the model flat.
    return parent.isValid() ? 0 : visibleRowCount;
}

int ModelTableCompare::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : viewColumnCount;
}

// An unknown state gives an invalid QVariant, which leaves the colour to the view.
QVariant ModelTableCompare::stateBackground(int state)
{
    switch (state) {
    case StateNone:
        return QColor(255, 255, 255);
    case StateModified:
        return QColor(200, 200, 255);
    case StateAdded:
        return QColor(200, 255, 200);
    case StateDelited:
        return QColor(255, 200, 200);
    default:
        return QVariant();
    }
}

QVariant ModelTableCompare::stateForeground(int state)
{
    switch (state) {
    case StateNone:
        return QColor(0, 0, 0);
    case StateModified:
        return QColor(0, 0, 100);
    case StateAdded:
        return QColor(0, 100, 0);
    case StateDelited:
        return QColor(100, 0, 0);
    default:
        return QVariant();
    }
}

// Translates view coordinates into a data row and a field first; all the roles below work on
// those. Colours and user roles come from the row's record, the text from the stored cells.
QVariant ModelTableCompare::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int dataRow = viewRows.value(index.row(), 0);
    const int field = viewColumns.value(index.column(), 0);
    switch (role) {
    case Qt::DisplayRole:
        if (dataRow < 0 || dataRow >= rows.size() || field < 0 || field >= rows.at(dataRow).size())
            return QVariant();
        return rows.at(dataRow).at(field);
    // Bold marks the cells that differ within a changed row. For that the row must be
    // StateModified and paired, and partner must be set, because the other cell is read straight
    // from the partner's rows by the same field index.
    case Qt::FontRole: {
        const auto it = rowInfos.constFind(dataRow);
        if (it == rowInfos.constEnd() || it->state != StateModified || it->pairedRow == -1 || !partner)
            return QVariant();
        // Both cells must exist: a partner row shorter than this one (or
        // this row shorter than its fields) shows plain.
        if (dataRow >= rows.size() || field >= rows.at(dataRow).size())
            return QVariant();
        const int paired = it->pairedRow;
        if (paired < 0 || paired >= partner->rows.size() || field >= partner->rows.at(paired).size())
            return QVariant();
        if (rows.at(dataRow).at(field) != partner->rows.at(paired).at(field))
            return boldFont();
        return QVariant();
    }
    case Qt::BackgroundRole:
        return stateBackground(rowInfos.value(dataRow).state);
    case Qt::ForegroundRole:
        return stateForeground(rowInfos.value(dataRow).state);
    case Qt::UserRole:
        // The value Compare::run left in the record; on the right side it is the left row of the
        // pair for paired rows.
        return rowInfos.value(dataRow).userValue;
    case Qt::UserRole + 1:
        return rowInfos.value(dataRow).state;
    default:
        return QVariant();
    }
}

// Sections are view columns, so hidden fields are skipped through viewColumns before the field is
// looked up. Key fields stand out by a bold italic font and a dark blue text.
QVariant ModelTableCompare::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    const int field = viewColumns.value(section, 0);
    const bool known = field >= 0 && field < fields.size();
    switch (role) {
    case Qt::DisplayRole:
        return known ? QVariant(fields.at(field).name) : QVariant();
    case Qt::FontRole: {
        QFont font;
        if (known && fields.at(field).type == FieldKey) {
            font.setWeight(75);
            font.setItalic(true);
        }
        return font;
    }
    case Qt::ForegroundRole:
        return known && fields.at(field).type == FieldKey ? QVariant(QColor(0, 0, 80)) : QVariant();
    default:
        return QVariant();
    }
}

CompareDataObject::CompareDataObject(QObject *parent)
    : QObject(parent)
{
}

// Picks the Russian plural form for the number and closes the bracket opened in the return line.
// Examples: 1 and 21 take "запись", 3 and 42 take "записи", 0, 5 and 11 take "записей".
QString countRecordsToString(int n)
{
    const QString digits = QString::number(n);
    const int lastTwo = digits.right(2).toInt();
    const QChar last = digits.at(digits.size() - 1);
    QString suffix;
    // This test has to come before those on the last digit: 112 ends in 2, but its last two digits
    // are 12, so it takes "записей" and not "записи".
    if (lastTwo >= 11 && lastTwo <= 19)
        suffix = QStringLiteral(" записей)");
    else if (last == QLatin1Char('1'))
        suffix = QStringLiteral(" запись)");
    else if (last >= QLatin1Char('2') && last <= QLatin1Char('4'))
        suffix = QStringLiteral(" записи)");
    else
        suffix = QStringLiteral(" записей)");
    return QLatin1Char('(') + digits + suffix;
}
