// The paged table model over a data source.
#include "table/basetablemodel.h"

#include "datasource/basedatasource.h"

#include "objectdataunit.h"
#include "objectitem.h"

#include <QColor>

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace {

const char senderName[] = "baseTable";

QString displayText(const FieldInfo &field, const QVariant &value, const QString &view)
{
    if (!view.isEmpty())
        return view;
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.type()) {
    case QVariant::Bool:
        return value.toBool() ? QStringLiteral("\u2713") : QString();
    case QVariant::Date:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QVariant::DateTime:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    default:
        break;
    }
    Q_UNUSED(field)
    return value.toString();
}

} // namespace

BaseTableModel::BaseTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void BaseTableModel::setDataSource(BaseDataSource *dataSource)
{
    if (source)
        disconnect(source, nullptr, this, nullptr);
    source = dataSource;
    if (source) {
        connect(source, &BaseDataSource::refreshed, this, &BaseTableModel::reset);
        connect(source, &BaseDataSource::refreshAllFinished, this, &BaseTableModel::reset);
    }
    reset();
}

void BaseTableModel::reset()
{
    beginResetModel();
    pendingRow = -1;
    pendingValues.clear();
    invalid.clear();
    columns.clear();
    rows = 0;
    if (source) {
        if (ObjectDataUnit *unit = source->getObjectDataUnit()) {
            columns = unit->getObjectFields(false);
            rows = qMax(0, source->getRowCount());
        }
    }
    endResetModel();
}

int BaseTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows;
}

int BaseTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns.size());
}

QString BaseTableModel::columnAlias(int column) const
{
    return column >= 0 && column < columns.size() ? columns.at(column).fieldMetaAlias : QString();
}

DBSerial BaseTableModel::rowId(int row) const
{
    return source && row >= 0 && row < rows ? source->getItemId(row) : 0;
}

QVariant BaseTableModel::data(const QModelIndex &index, int role) const
{
    if (!source || !index.isValid() || index.row() >= rows || index.column() >= columns.size())
        return QVariant();
    const FieldInfo &field = columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        if (index.row() == pendingRow && pendingValues.contains(field.fieldMetaAlias))
            return displayText(field, pendingValues.value(field.fieldMetaAlias), QString());
        const QVariant value = source->getItemValue(index.row(), field.fieldMetaAlias);
        const QString view = source->getItemView(index.row(), field.fieldMetaAlias).toString();
        return displayText(field, value, view);
    }
    case Qt::EditRole:
        return cellValue(index.row(), field.fieldMetaAlias);
    case ValidRole:
        return !(index.row() == pendingRow && invalid.contains(field.fieldMetaAlias));
    case Qt::BackgroundRole:
        if (index.row() == pendingRow && invalid.contains(field.fieldMetaAlias))
            return QColor(255, 205, 205);
        return QVariant();
    case Qt::TextAlignmentRole: {
        const QVariant value = source->getItemValue(index.row(), field.fieldMetaAlias);
        switch (value.type()) {
        case QVariant::Int:
        case QVariant::LongLong:
        case QVariant::UInt:
        case QVariant::ULongLong:
        case QVariant::Double:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    case IdRole:
        return QVariant::fromValue(source->getItemId(index.row()));
    case FieldAliasRole:
        return field.fieldMetaAlias;
    default:
        return QVariant();
    }
}

QVariant BaseTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return section + 1;
        return QVariant();
    }
    if (section < 0 || section >= columns.size())
        return QVariant();
    const FieldInfo &field = columns.at(section);
    if (role == Qt::DisplayRole)
        // The field's full name; its alias when it has none.
        return field.comment.isEmpty() ? field.fieldMetaAlias : field.comment;
    if (role == Qt::ToolTipRole)
        return field.fieldMetaAlias;
    return QVariant();
}

Qt::ItemFlags BaseTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (isEditable && index.isValid())
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant BaseTableModel::cellValue(int row, const QString &alias) const
{
    if (row == pendingRow && pendingValues.contains(alias))
        return pendingValues.value(alias);
    return source ? source->getItemValue(row, alias) : QVariant();
}

bool BaseTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!source || !isEditable || !index.isValid() || role != Qt::EditRole || index.row() >= rows
        || index.column() >= columns.size())
        return false;
    // Edits of another row are saved first; a row that cannot be saved
    // keeps the edit where it is.
    if (pendingRow >= 0 && pendingRow != index.row() && !submit())
        return false;
    pendingRow = index.row();
    pendingValues.insert(columns.at(index.column()).fieldMetaAlias, value);
    emit dataChanged(this->index(pendingRow, 0), this->index(pendingRow, columns.size() - 1));
    return true;
}

void BaseTableModel::dropPending()
{
    const int row = pendingRow;
    pendingRow = -1;
    pendingValues.clear();
    invalid.clear();
    if (row >= 0 && row < rows)
        emit dataChanged(index(row, 0), index(row, columns.size() - 1));
}

bool BaseTableModel::submit()
{
    if (pendingRow < 0 || !source)
        return true;
    ObjectDataUnit *unit = source->getObjectDataUnit();
    if (!unit)
        return false;
    const int row = pendingRow;
    // Every displayed field goes with the row: the save writes the fields
    // it is given and nothing else.
    invalid.clear();
    ObjectItem item;
    item.id = source->getItemId(row);
    item.state = Edited;
    for (const FieldInfo &field : qAsConst(columns)) {
        ObjectItem::DataField cell = unit->getObjectDataField(field.fieldMetaAlias, row);
        if (pendingValues.contains(field.fieldMetaAlias)) {
            cell.value = pendingValues.value(field.fieldMetaAlias);
            cell.view = cell.value.toString();
        }
        const bool empty = cell.value.isNull() || !cell.value.isValid()
                           || (cell.value.type() == QVariant::String && cell.value.toString().trimmed().isEmpty());
        if (field.necessaryField && empty)
            invalid << field.fieldMetaAlias;
        item.setDataField(field.fieldMetaAlias, cell);
    }
    if (!invalid.isEmpty()) {
        emit dataChanged(index(row, 0), index(row, columns.size() - 1));
        emit invalidNecessaryFields(invalid);
        emit source->allotmentInvalidNecessaryFields(invalid);
        return false;
    }
    if (item.id == 0)
        return false;
    source->saveObjectItem(&item);
    if (item.newId == 0) {
        // The save was refused: the edit stays for the user to mend.
        return false;
    }
    for (auto it = pendingValues.cbegin(); it != pendingValues.cend(); ++it) {
        source->setItemValue(row, it.key(), it.value());
        source->setItemView(row, it.key(), it.value().toString());
    }
    dropPending();
    emit rowSaved(row, item.id);
    return true;
}

void BaseTableModel::revert()
{
    dropPending();
}

QStringList BaseTableModel::sortOrders() const
{
    QStringList result;
    for (const auto &sorted : sorting) {
        const QString alias = columnAlias(sorted.first);
        if (alias.isEmpty())
            continue;
        result << QStringLiteral("@tableMetaAlias@.%1 %2")
                      .arg(alias, sorted.second == Qt::AscendingOrder ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    }
    return result;
}

void BaseTableModel::sort(int column, Qt::SortOrder order)
{
    if (columnAlias(column).isEmpty())
        return;
    sorting.clear();
    sorting.append(qMakePair(column, order));
    applyConditions();
    emit sortChanged(sortOrders());
}

void BaseTableModel::addSortColumn(int column, Qt::SortOrder order)
{
    if (columnAlias(column).isEmpty())
        return;
    for (int i = 0; i < sorting.size(); ++i) {
        if (sorting.at(i).first == column) {
            sorting[i].second = order;
            applyConditions();
            emit sortChanged(sortOrders());
            return;
        }
    }
    sorting.append(qMakePair(column, order));
    applyConditions();
    emit sortChanged(sortOrders());
}

void BaseTableModel::filterByValue(int column, const QVariant &value)
{
    const QString alias = columnAlias(column);
    if (alias.isEmpty())
        return;
    for (int i = 0; i < filters.size(); ++i) {
        if (filters.at(i).first == alias) {
            filters.removeAt(i);
            break;
        }
    }
    filters.append(qMakePair(alias, value));
    applyConditions();
    emit filtersChanged(true);
    if (source)
        emit source->featureChanged(QStringLiteral("haveFilters"), true);
}

void BaseTableModel::clearFilters()
{
    if (filters.isEmpty())
        return;
    filters.clear();
    applyConditions();
    emit filtersChanged(false);
    if (source)
        emit source->featureChanged(QStringLiteral("haveFilters"), false);
}

void BaseTableModel::applyConditions()
{
    if (!source)
        return;
    // Field names come from the table's own fields, values only ever as
    // bound values.
    ObjectDataUnit *unit = source->getObjectDataUnit();
    const QString table = unit && unit->getDataUnit() ? unit->getDataUnit()->tableMetaAlias : QString();
    QStringList conditions;
    QList<QueryBindValue> binds;
    for (int i = 0; i < filters.size(); ++i) {
        const QString bindName = QStringLiteral("tableFilter%1").arg(i);
        if (filters.at(i).second.isNull()) {
            conditions << QStringLiteral("%1.%2 IS NULL").arg(table, filters.at(i).first);
        } else {
            conditions << QStringLiteral("%1.%2 = :%3").arg(table, filters.at(i).first, bindName);
            binds << QueryBindValue(bindName, filters.at(i).second);
        }
    }
    source->select(conditions, binds, sortOrders(), QStringList(), QLatin1String(senderName));
    source->refresh();
    reset();
}
