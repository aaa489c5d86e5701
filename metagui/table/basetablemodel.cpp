// The paged table model over a data source.
#include "table/basetablemodel.h"

#include "controller/changehistory.h"
#include "datasource/basedatasource.h"
#include "datasource/unitrefreshscope.h"
#include "fieldshelper/shownfields.h"

#include "datahelper.h"
#include "dbutils.h"
#include "hierarchicalheader.h"
#include "log.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "objectitem.h"
#include "quietsection.h"
#include "fieldshelper/storedcells.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QColor>

#include <algorithm>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>

namespace {

const char senderName[] = "baseTable";

using zvcells::isEmptyValue;
using zvcells::sameValue;

// A link whose value and view are one text ending in "#" (a query that
// gives both in one column, "Чай#42#") carries its record's id in the view:
// the id is the next-to-last "#"-section, the view what stands before it
// ("A#B#7#" is the view "A#B" of record 7).
bool splitLinkedView(const FieldInfo &field, QVariant &value, QString &view)
{
    if (!FieldInfo::isLinkedType(field.fieldType.editType) || !view.endsWith(QLatin1Char('#'))
        || value.toString() != view)
        return false;
    const QString id = view.section(QLatin1Char('#'), -2, -2);
    view = view.section(QLatin1Char('#'), 0, -3);
    value = QVariant::fromValue<quint64>(id.toULongLong());
    return true;
}

// A cell shows the first line of its text, at most 200 characters (half the
// field's width when that is more), with "..." when anything was left out;
// the whole text stays in the edit role and the tool tip.
QString cutForCell(const FieldInfo &field, const QString &text)
{
    const int limit = qMax(200, field.fieldWidth / 2);
    const int lineEnd = text.indexOf(QLatin1Char('\n'));
    if (lineEnd < 0 && text.size() <= limit)
        return text;
    QString shown = text;
    if (lineEnd >= 0) {
        shown.truncate(lineEnd);
        if (shown.endsWith(QLatin1Char('\r')))
            shown.chop(1);
    }
    if (shown.size() > limit)
        shown.truncate(limit);
    return shown + QLatin1String("...");
}

// Digits of a non-negative number, zero-padded to width, at out.
QChar *putDigits(QChar *out, int number, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = QLatin1Char(char('0' + number % 10));
        number /= 10;
    }
    return out + width;
}

// "dd.MM.yyyy" of a date of years 1000 to 9999 written directly, at out
// (the general formatting of QDate::toString cost a tenth of a table's
// fill with a time stamp column); false for any other date.
bool putDate(QChar *out, const QDate &date)
{
    if (!date.isValid() || date.year() < 1000 || date.year() > 9999)
        return false;
    out = putDigits(out, date.day(), 2);
    *out++ = QLatin1Char('.');
    out = putDigits(out, date.month(), 2);
    *out++ = QLatin1Char('.');
    putDigits(out, date.year(), 4);
    return true;
}

QString dateText(const QDate &date)
{
    QString text(10, Qt::Uninitialized);
    return putDate(text.data(), date) ? text : date.toString(QStringLiteral("dd.MM.yyyy"));
}

// zv::dateTimeFormatRu ("dd.MM.yyyy hh:mm:ss") of the stamp as it reads in
// its own time spec, as QDateTime::toString writes it.
QString dateTimeText(const QDateTime &stamp)
{
    const QTime time = stamp.time();
    QString text(19, Qt::Uninitialized);
    if (!time.isValid() || !putDate(text.data(), stamp.date()))
        return stamp.toString(QLatin1String(zv::dateTimeFormatRu));
    QChar *out = text.data() + 10;
    *out++ = QLatin1Char(' ');
    out = putDigits(out, time.hour(), 2);
    *out++ = QLatin1Char(':');
    out = putDigits(out, time.minute(), 2);
    *out++ = QLatin1Char(':');
    putDigits(out, time.second(), 2);
    return text;
}

// The ISO text of a date or time stamp field ("2020-01-01", "2020-01-01
// 10:00:00+03", "2020-01-01T10:00:00.123") as a date or a time stamp; any
// other value, and the values of other fields, as they are.
QVariant typedFromIsoText(const FieldInfo &field, const QVariant &value)
{
    const QString &kind = field.fieldType.editType;
    const bool dateKind = kind == QLatin1String("date");
    if (value.type() != QVariant::String
        || !(dateKind || kind == QLatin1String("timestamp") || kind == QLatin1String("datetime")))
        return value;
    const QString text = value.toString().trimmed();
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([T ]\\d{2}:\\d{2}(:\\d{2})?)?"));
    const QRegularExpressionMatch match = iso.match(text);
    if (!match.hasMatch())
        return value;
    if (dateKind || match.captured(1).isEmpty()) {
        const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
        return date.isValid() ? QVariant(date) : value;
    }
    // The seconds are enough: fractions and the zone are left out.
    QString stamp = match.captured(0);
    stamp[10] = QLatin1Char('T');
    if (match.captured(2).isEmpty())
        stamp += QStringLiteral(":00");
    const QDateTime time = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-ddThh:mm:ss"));
    return time.isValid() ? QVariant(time) : value;
}

} // namespace

// An interval's seconds as the interval editor splits them (a year of 372
// days, a month of 31): the whole years, months and days, then the time of
// day, "1 г. 2 мес. 3 дн. 04:05:06"; empty when the value is no count of
// seconds.
static QString intervalText(const QVariant &value)
{
    bool ok = false;
    quint64 rest = value.toString().trimmed().toULongLong(&ok, 10);
    if (!ok)
        return QString();
    static const struct { quint64 seconds; const char *unit; } units[] = {
        {32140800ULL, "г."}, {2678400ULL, "мес."}, {86400ULL, "дн."}};
    QStringList parts;
    for (const auto &unit : units) {
        if (rest >= unit.seconds)
            parts << QStringLiteral("%1 %2").arg(rest / unit.seconds).arg(QString::fromUtf8(unit.unit));
        rest %= unit.seconds;
    }
    parts << QStringLiteral("%1:%2:%3")
                 .arg(rest / 3600, 2, 10, QLatin1Char('0'))
                 .arg(rest % 3600 / 60, 2, 10, QLatin1Char('0'))
                 .arg(rest % 60, 2, 10, QLatin1Char('0'));
    return parts.join(QLatin1Char(' '));
}

QString BaseTableModel::displayText(const FieldInfo &field, const QVariant &given, const QString &view)
{
    // A password shows its mask, the same as in exports.
    if (field.fieldType.editType == QLatin1String("password"))
        return FieldInfo::convertFieldValueForShow(given, view, QVariant(), field);
    const QVariant value = typedFromIsoText(field, given);
    // An interval is stored in seconds and read as years to seconds.
    if (field.fieldType.editType == QLatin1String("interval") && !value.isNull()) {
        const QString text = intervalText(value);
        if (!text.isEmpty())
            return text;
    }
    // An empty number is an empty cell: the view a data unit makes of a
    // null number reads "0".
    const QString &kind = field.fieldType.editType;
    if (value.isNull()
        && (kind == QLatin1String("rub") || kind == QLatin1String("integer") || kind == QLatin1String("float")))
        return QString();
    // A flag shows a check mark or nothing, whatever its view says.
    if (field.fieldType.editType == QLatin1String("bool"))
        return value.toBool() || view == QLatin1String("true") ? QStringLiteral("\u2713") : QString();
    // Dates and time stamps in the program's format, whatever text the view
    // was made with (the driver's ISO text).
    if (!value.isNull() && value.isValid()) {
        switch (value.type()) {
        case QVariant::Date:
            return dateText(value.toDate());
        case QVariant::DateTime:
            return dateTimeText(value.toDateTime());
        case QVariant::Time:
            return value.toTime().toString(QStringLiteral("hh:mm:ss"));
        default:
            break;
        }
    }
    if (!view.isEmpty())
        return view == QLatin1String(zv::noRightsFieldView) ? QStringLiteral("Нет доступа") : view;
    if (value.isNull() || !value.isValid())
        return QString();
    // A link to no record (the owner of a line whose record is not saved
    // yet) shows nothing, not the id 0.
    if (FieldInfo::isLinkedType(field.fieldType.editType) && value.toString() == QLatin1String("0"))
        return QString();
    if (value.type() == QVariant::Bool)
        return value.toBool() ? QStringLiteral("\u2713") : QString();
    return value.toString();
}


BaseTableModel::BaseTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
    headerModel = new HierarchicalHeaderModel(this);
    headerModel->setObjectName(QStringLiteral("tableHeaderModel"));
    connect(this, &BaseTableModel::sortChanged, this, &BaseTableModel::rebuildHeader);
    // Rows read before the connection was lost are read again on the new one.
    if (dbUtils)
        connect(dbUtils, &DBUtils::reconnectedDB, this, [this] { queueReload(); });
}

void BaseTableModel::rebuildHeader()
{
    // The groups above a column, outermost first (a group naming itself or
    // a cycle ends the chain).
    const auto chainOf = [this](const QString &groupAlias) {
        QList<FieldInfo> chain;
        QString alias = groupAlias;
        while (!alias.isEmpty() && chain.size() < 8) {
            const FieldInfo *found = nullptr;
            for (const FieldInfo &group : qAsConst(fieldGroups)) {
                if (group.fieldMetaAlias == alias) {
                    found = &group;
                    break;
                }
            }
            if (!found)
                break;
            bool seen = false;
            for (const FieldInfo &known : qAsConst(chain))
                seen = seen || known.fieldMetaAlias == found->fieldMetaAlias;
            if (seen)
                break;
            chain.prepend(*found);
            alias = found->fieldGroupMetaAlias == found->fieldMetaAlias ? QString() : found->fieldGroupMetaAlias;
        }
        return chain;
    };
    const auto cell = [](const QString &caption, const QString &toolTip, const QString &alias) {
        auto *item = new QStandardItem(caption);
        item->setData(toolTip, Qt::ToolTipRole);
        item->setData(alias, FieldsHeaderRoles::FieldMetaAliasRole);
        // Neither sorted nor filtered until told.
        item->setData(-1, HierarchicalHeaderRoles::SortNumberRole);
        item->setData(false, HierarchicalHeaderRoles::FilteredRole);
        return item;
    };
    // Leaves go in column order: a group spans the neighbouring columns of
    // its fields only, and shows again where its fields come apart.
    QList<QStandardItem *> top;
    QList<QPair<QString, QStandardItem *>> open;
    groupedHeader = false;
    for (int c = 0; c < columns.size(); ++c) {
        const FieldInfo &field = columns.at(c);
        const QList<FieldInfo> chain = chainOf(field.fieldGroupMetaAlias);
        groupedHeader = groupedHeader || !chain.isEmpty();
        int shared = 0;
        while (shared < chain.size() && shared < open.size() && open.at(shared).first == chain.at(shared).fieldMetaAlias)
            ++shared;
        open = open.mid(0, shared);
        for (int level = shared; level < chain.size(); ++level) {
            const FieldInfo &group = chain.at(level);
            const QString cc = group.properties.value(QStringLiteral("cc")).toString();
            QStandardItem *item = cell(cc.isEmpty() ? group.comment : cc, group.description, QString());
            if (level == 0)
                top.append(item);
            else
                open.last().second->setChild(0, open.last().second->columnCount(), item);
            open.append(qMakePair(group.fieldMetaAlias, item));
        }
        QStandardItem *leaf = cell(headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                                   field.description.isEmpty() ? field.fieldMetaAlias : field.description,
                                   field.fieldMetaAlias);
        for (int n = 0; n < sorting.size(); ++n) {
            if (sorting.at(n).first != field.fieldMetaAlias)
                continue;
            // One key shows its arrow alone, several their numbers too.
            leaf->setData(sorting.size() == 1 ? 0 : n + 1, HierarchicalHeaderRoles::SortNumberRole);
            leaf->setData(sorting.at(n).second == Qt::AscendingOrder, HierarchicalHeaderRoles::SortAscendingRole);
        }
        if (open.isEmpty())
            top.append(leaf);
        else
            open.last().second->setChild(0, open.last().second->columnCount(), leaf);
    }
    headerModel->clear();
    headerModel->setColumnCount(top.size());
    for (int k = 0; k < top.size(); ++k)
        headerModel->setItem(0, k, top.at(k));
    if (!columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, columns.size() - 1);
}

void BaseTableModel::setDataSource(BaseDataSource *dataSource)
{
    if (source)
        disconnect(source, nullptr, this, nullptr);
    source = dataSource;
    if (source) {
        connect(source, &BaseDataSource::refreshed, this, [this] {
            awaitingFirstRefresh = false;
            reset();
        });
        connect(source, &BaseDataSource::refreshAllFinished, this, [this] {
            awaitingFirstRefresh = false;
            reset();
        });
    }
    reset();
    awaitingFirstRefresh = source != nullptr;
}

void BaseTableModel::reset()
{
    beginResetModel();
    pendingRow = -1;
    pendingValues.clear();
    pendingViews.clear();
    pendingTypes.clear();
    invalid.clear();
    columns.clear();
    fieldKeys.clear();
    widgetKinds.clear();
    widgetKindKnown.clear();
    fieldPlaces.clear();
    rowTypedColumns.clear();
    rowFields.clear();
    helperColumns = false;
    rows = 0;
    newRow = -1;
    editing = -1;
    lastReadRow = -1;
    sequentialRows = 0;
    requestedWindows.clear();
    lastScrolledRow = -1;
    if (source) {
        if (ObjectDataUnit *unit = source->getObjectDataUnit()) {
            // A hidden field (a password hash) is never a column.
            rowFields = zvfields::shownFields(unit->getObjectFields(false));
            columns = columnFields(&helperColumns);
            // A sort key of a field the data source no longer has goes.
            for (int i = sorting.size() - 1; i >= 0; --i) {
                bool known = false;
                for (const FieldInfo &field : qAsConst(rowFields))
                    known = known || field.fieldMetaAlias == sorting.at(i).first;
                if (!known)
                    sorting.removeAt(i);
            }
            // A unit bound before its first counted refresh has no count
            // yet: the refresh that follows the binding brings it (asking
            // now would count the rows once more).
            rows = countUnknown || unit->isDataItemsCountOpen() ? 0 : qMax(0, source->getRowCount());
        }
    }
    takeShownRows();
    // The field editors of direct edit find a column's field by its key.
    for (const FieldInfo &field : qAsConst(columns))
        fieldKeys << (dataHelper ? dataHelper->addFieldToCache(field) : QString());
    fieldGroups.clear();
    if (source && source->getObjectDataUnit())
        fieldGroups = source->getObjectDataUnit()->getObjectFieldGroups();
    rebuildHeader();
    endResetModel();
}

void BaseTableModel::setFieldsHelper(FieldsHelper *fieldsHelper)
{
    if (helper == fieldsHelper)
        return;
    helper = fieldsHelper;
    relayColumns();
}

QList<FieldInfo> BaseTableModel::columnFields(bool *fromHelper) const
{
    *fromHelper = false;
    if (!helper)
        return rowFields;
    // The displayed fields in their order, each as the data source holds
    // it (its rows are read by that field), with the caption the helper
    // gave it.
    QList<FieldInfo> shown;
    for (const FieldInfo &displayed : helper->getDisplayedFieldsList()) {
        for (const FieldInfo &field : qAsConst(rowFields)) {
            if (field.fieldMetaAlias != displayed.fieldMetaAlias)
                continue;
            FieldInfo column = field;
            const QVariant caption = displayed.properties.value(QStringLiteral("cc"));
            if (caption.isValid())
                column.properties.insert(QStringLiteral("cc"), caption);
            shown.append(column);
            break;
        }
    }
    if (shown.isEmpty())
        return rowFields;
    *fromHelper = true;
    return shown;
}

bool BaseTableModel::relayColumns()
{
    bool fromHelper = false;
    const QList<FieldInfo> next = columnFields(&fromHelper);
    bool same = next.size() == columns.size() && fromHelper == helperColumns;
    for (int c = 0; same && c < next.size(); ++c)
        same = next.at(c).fieldMetaAlias == columns.at(c).fieldMetaAlias;
    if (same)
        return false;
    reset();
    return true;
}

QList<QPair<int, Qt::SortOrder>> BaseTableModel::sortColumns() const
{
    QList<QPair<int, Qt::SortOrder>> result;
    for (const auto &sorted : sorting) {
        const int column = columnOfAlias(sorted.first);
        if (column >= 0)
            result.append(qMakePair(column, sorted.second));
    }
    return result;
}

int BaseTableModel::appendNewRow()
{
    if (newRow >= 0)
        return newRow;
    if (!source || columns.isEmpty())
        return -1;
    beginInsertRows(QModelIndex(), rows, rows);
    newRow = rows;
    ++rows;
    endInsertRows();
    return newRow;
}

void BaseTableModel::removeNewRow()
{
    if (newRow < 0)
        return;
    if (pendingRow == newRow) {
        pendingRow = -1;
        pendingValues.clear();
        pendingViews.clear();
        pendingTypes.clear();
        invalid.clear();
    }
    if (editing == newRow)
        editing = -1;
    beginRemoveRows(QModelIndex(), newRow, newRow);
    --rows;
    newRow = -1;
    endRemoveRows();
    emit newRowRemoved();
}

void BaseTableModel::setEditingRow(int row)
{
    editing = row >= 0 && row < rows ? row : -1;
    // What is stored when the editing begins: the base against which a
    // change by another session is seen at the save.
    if (editing >= 0 && !isNewRow(editing)) {
        storedAtStartId = readStored(editing, &storedAtStart) ? rowId(editing) : 0;
    } else if (editing < 0 && pendingRow < 0) {
        storedAtStart.clear();
        storedAtStartId = 0;
    }
    if (rows > 0 && !columns.isEmpty())
        emit dataChanged(index(0, 0), index(rows - 1, columns.size() - 1));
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
    if (isNewRow(row))
        // A row made here carries a temporary id until it is saved.
        return newRowId != 0 ? newRowId : BaseDataSource::maxStoredItemId + 1;
    return source && row >= 0 && row < sourceRows() ? source->getItemId(unitRow(row)) : 0;
}

bool BaseTableModel::fetchAround(int row) const
{
    if (row == lastReadRow || !source || row >= sourceRows())
        return true;
    // A view scrolled by the user asks for a screen of rows at a time; a
    // reader going down the rows one by one (an export, a walk to the end)
    // gets windows that double up to 6400 rows, so that it pays one query
    // for many pages. A jump starts again at one page.
    sequentialRows = row == lastReadRow + 1 ? sequentialRows + 1 : 0;
    lastReadRow = row;
    ObjectDataUnit *unit = source->getObjectDataUnit();
    if (!unit)
        return true;
    int window = 100;
    for (int run = sequentialRows; run >= 200 && window < 6400; run /= 2)
        window *= 2;
    // A row of no window asked for yet: its window is announced, and a
    // receiver may deliver it (showItems) before the unit is read.
    const bool requested = isRowRequested(row);
    auto *self = const_cast<BaseTableModel *>(this);
    // The receivers run inside a cell's read (a paint): one that closes the
    // form deletes the model, one that reloads the list gives it another
    // unit.
    const QPointer<BaseTableModel> alive(self);
    if (!requested) {
        lastScrolledRow = row;
        emit self->updatesEnabled(false);
        if (!alive)
            return false;
        emit self->scroll(row, row + 100);
        if (!alive)
            return false;
        emit self->updatesEnabled(true);
        if (!alive)
            return false;
        unit = source ? source->getObjectDataUnit() : nullptr;
    }
    if (unit && row < sourceRows())
        unit->getObjectDataItem(row, window);
    if (!requested) {
        requestedWindows.insert(row, row + window);
        lastScrolledRow = -1;
        emit self->itemsShowed(row, qMin(row + 99, rows - 1));
        if (!alive)
            return false;
    }
    return true;
}

bool BaseTableModel::isRowRequested(int row) const
{
    auto it = requestedWindows.upperBound(row);
    if (it == requestedWindows.begin())
        return false;
    --it;
    return row < it.value();
}

void BaseTableModel::refreshed(int itemsCount)
{
    clearData();
    QHash<quint32, ObjectDataUnit::DataItem> groupDataItems;
    emit updatesEnabled(false);
    emit getFixedGroupItems(&groupDataItems);
    emit updatesEnabled(true);
    // The parent groups stand above the rows in a strip of the table's
    // own, not among the rows.
    reset();
    if (itemsCount >= 0 && itemsCount != rows && !columns.isEmpty()) {
        beginResetModel();
        rows = itemsCount;
        takeShownRows();
        endResetModel();
    }
}

void BaseTableModel::showItems(QVariantList items)
{
    ObjectDataUnit *unit = source ? source->getObjectDataUnit() : nullptr;
    if (items.isEmpty()) {
        if (rows > 0 && lastScrolledRow < 0) {
            beginResetModel();
            rows = 0;
            newRow = -1;
            editing = -1;
            shownRows.clear();
            endResetModel();
        }
        return;
    }
    if (!unit || lastScrolledRow < 0 || lastScrolledRow >= sourceRows())
        return;
    const int first = lastScrolledRow;
    int row = first;
    for (const QVariant &map : qAsConst(items)) {
        if (row >= sourceRows())
            break;
        ObjectDataUnit::DataItem item = unit->makeEmptyDataItem();
        item.fromMap(map.toMap(), false);
        unit->setObjectDataItem(item, unitRow(row), false);
        ++row;
    }
    lastScrolledRow = -1;
    requestedWindows.insert(first, row);
    if (row > first && !columns.isEmpty())
        emit dataChanged(index(first, 0), index(row - 1, columns.size() - 1));
}

int BaseTableModel::insertItem(QVariantMap item)
{
    ObjectDataUnit *unit = source ? source->getObjectDataUnit() : nullptr;
    if (!unit || columns.isEmpty() || newRow >= 0)
        return -1;
    ObjectDataUnit::DataItem dataItem = unit->makeEmptyDataItem();
    dataItem.fromMap(item, false);
    beginResetModel();
    const int unitRows = qMax(0, unit->getDataItemsCount());
    unit->setObjectDataItem(dataItem, unitRows, true);
    if (!shownRows.isEmpty())
        shownRows.append(unitRows);
    const int row = rows;
    ++rows;
    requestedWindows.insert(row, row + 1);
    endResetModel();
    return row;
}

void BaseTableModel::clearData()
{
    appearance.clear();
    widgetKinds.clear();
    widgetKindKnown.clear();
    fieldPlaces.clear();
    rowTypedColumns.clear();
    constantTexts.clear();
    if (rows > 0 && !columns.isEmpty())
        emit dataChanged(index(0, 0), index(rows - 1, columns.size() - 1));
}

QVariant BaseTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() && role == HierarchicalHeaderRoles::HorizontalHeaderModelRole)
        return QVariant::fromValue<QObject *>(headerModel);
    // A view paints inside a nested event loop too (a question asked while
    // its data source refreshes): the unit then is half made and is not read.
    if (readFailed || zvdatasource::unitRefreshRunning())
        return QVariant();
    // No dialog opens from a paint: a failed read (the connection lost, a
    // query error) is kept back, and the list reloads once the paint is over,
    // where the reconnect question and the error may be shown.
    const QuietSection quiet;
    const QPointer<const BaseTableModel> alive(this);
    QVariant value = readData(index, role);
    if (!alive)
        return QVariant();
    if (quiet.suppressedAny()) {
        readFailed = true;
        queueReload();
        return QVariant();
    }
    return value;
}

void BaseTableModel::queueReload() const
{
    if (reloadQueued)
        return;
    reloadQueued = true;
    auto *self = const_cast<BaseTableModel *>(this);
    QTimer::singleShot(0, self, [self] {
        // Not from inside another refresh's nested event loop: later.
        if (zvdatasource::unitRefreshRunning() || (dbUtils && dbUtils->isReconnecting())) {
            self->reloadQueued = false;
            QTimer::singleShot(100, self, [self] { self->queueReload(); });
            return;
        }
        self->reloadQueued = false;
        self->readFailed = false;
        if (self->source) {
            ZV_LOG(Log::ObjectsData) << "BaseTableModel::Reload after a failed read or a reconnection";
            self->source->refresh();
        } else {
            self->reset();
        }
    });
}

QVariant BaseTableModel::readData(const QModelIndex &index, int role) const
{
    if (!source || !index.isValid() || index.row() >= rows || index.column() >= columns.size())
        return QVariant();
    const int row = index.row();
    // A receiver of the page's read may have deleted the model or reloaded
    // the list: the cell is looked at again afterwards.
    if (!fetchAround(row) || row >= rows || index.column() >= columns.size())
        return QVariant();
    const FieldInfo &field = columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        // A cell drawn as a picture shows no text.
        if (!cellWidgetOf(index.column()).isEmpty())
            return cellData(index, role);
        if (row == pendingRow && (pendingValues.contains(field.fieldMetaAlias)
                                  || pendingViews.contains(field.fieldMetaAlias)))
            return cutForCell(field, cellView(row, field.fieldMetaAlias));
        if (isNewRow(row))
            return QString();
        // Value and view in one look-up of the row (what getItemValue and
        // getItemView of the source give).
        QVariant value;
        QString view;
        ObjectDataUnit *unit = source->getObjectDataUnit();
        if (fieldPlaces.size() != columns.size()) {
            fieldPlaces = QVector<ObjectDataUnit::FieldPlace>(columns.size());
            // displayText shows a date or a time stamp from its value, and a
            // password from its view.
            for (int c = 0; c < columns.size(); ++c)
                fieldPlaces[c].datesFromValue = columns.at(c).fieldType.editType != QLatin1String("password");
        }
        const int stored = unitRow(row);
        if (unit && row >= 0 && stored < unit->getDataItemsCount())
            unit->getObjectFieldValueAndView(field.fieldMetaAlias, stored, value, view, fieldPlaces[index.column()]);
        // The changed data of the change history by the fields' titles.
        if (isHistoryDataField(field)) {
            splitLinkedView(field, value, view);
            return cutForCell(field, changehistory::changesText(
                                         source->getItemValue(stored, QStringLiteral("Псевдоним")).toString(), value));
        }
        if (takesRowType(index.column())) {
            const FieldInfo shownBy = cellField(row, index.column());
            splitLinkedView(shownBy, value, view);
            return cutForCell(shownBy, displayText(shownBy, value, view));
        }
        splitLinkedView(field, value, view);
        return cutForCell(field, displayText(field, value, view));
    }
    case Qt::EditRole:
        return cellView(row, field.fieldMetaAlias);
    case ValueRole:
        return cellValue(row, field.fieldMetaAlias);
    case ValueTypeRole:
        if (row == pendingRow && pendingTypes.contains(field.fieldMetaAlias))
            return pendingTypes.value(field.fieldMetaAlias);
        return isNewRow(row) ? QVariant() : source->getItemType(unitRow(row), field.fieldMetaAlias);
    case FieldKeyRole:
        return fieldKeys.value(index.column());
    case ValidRole:
        return !(row == pendingRow && invalid.contains(field.fieldMetaAlias));
    case Qt::BackgroundRole:
        if (row == pendingRow && invalid.contains(field.fieldMetaAlias))
            return QColor(255, 205, 205);
        return cellData(index, role);
    case Qt::TextAlignmentRole:
        // By the field's type: numbers and money to the right.
        return int(FieldsHelper::getFieldAlignment(field.fieldType) | Qt::AlignVCenter);
    case IdRole:
        return QVariant::fromValue(rowId(row));
    case FieldAliasRole:
        return field.fieldMetaAlias;
    case ParentGroupRole:
        return false;
    case ItemFlagsRole:
        return int(flags(index));
    default:
        return cellData(index, role);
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
    if (role == Qt::DisplayRole) {
        // The field's full name; its alias when it has none.
        const QString given = captionsByAlias.value(field.fieldMetaAlias);
        const QString caption = !given.isEmpty() ? given : field.shownName();
        return showColumnNumbers ? QStringLiteral("%1. %2").arg(section + 1).arg(caption) : caption;
    }
    if (role == Qt::ToolTipRole)
        return field.fieldMetaAlias;
    return QVariant();
}

Qt::ItemFlags BaseTableModel::flags(const QModelIndex &index) const
{
    // While a row is edited in place, the other rows can be neither chosen
    // nor edited.
    if (index.isValid() && editing >= 0 && index.row() != editing)
        return Qt::NoItemFlags;
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (isEditable && index.isValid())
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant BaseTableModel::cellValue(int row, const QString &alias) const
{
    if (row == pendingRow && pendingValues.contains(alias))
        return pendingValues.value(alias);
    if (isNewRow(row) || !source)
        return QVariant();
    QVariant value = source->getItemValue(unitRow(row), alias);
    for (int c = 0; c < columns.size(); ++c) {
        if (columns.at(c).fieldMetaAlias != alias)
            continue;
        const FieldInfo field = takesRowType(c) ? cellField(row, c) : columns.at(c);
        if (FieldInfo::isLinkedType(field.fieldType.editType)) {
            QString view = source->getItemView(unitRow(row), alias).toString();
            splitLinkedView(field, value, view);
        }
        break;
    }
    return value;
}

bool BaseTableModel::takesRowType(int column) const
{
    if (rowTypedColumns.size() != columns.size()) {
        rowTypedColumns = QVector<char>(columns.size());
        for (int c = 0; c < columns.size(); ++c)
            rowTypedColumns[c] = FieldsHelper::takesRowType(columns.at(c)) ? 1 : 0;
    }
    return column >= 0 && column < rowTypedColumns.size() && rowTypedColumns.at(column);
}

FieldInfo BaseTableModel::cellField(int row, int column) const
{
    const FieldInfo &field = columns.at(column);
    if (!takesRowType(column) || !source)
        return field;
    QString type;
    if (row == pendingRow && pendingTypes.contains(field.fieldMetaAlias))
        type = pendingTypes.value(field.fieldMetaAlias).toString();
    else if (!isNewRow(row))
        type = source->getItemType(unitRow(row), field.fieldMetaAlias).toString();
    return FieldsHelper::fieldOfRowType(field, type);
}

bool BaseTableModel::isHistoryDataField(const FieldInfo &field) const
{
    return field.fieldMetaAlias == QStringLiteral("ИзмененныеДанные") && changehistory::isHistoryField(field);
}

QString BaseTableModel::cellView(int row, const QString &alias) const
{
    if (row == pendingRow && pendingViews.contains(alias))
        return pendingViews.value(alias);
    const int column = [this, &alias]() {
        for (int c = 0; c < columns.size(); ++c) {
            if (columns.at(c).fieldMetaAlias == alias)
                return c;
        }
        return -1;
    }();
    const FieldInfo field = column < 0 ? FieldInfo() : takesRowType(column) ? cellField(row, column) : columns.at(column);
    if (row == pendingRow && pendingValues.contains(alias))
        return displayText(field, pendingValues.value(alias), QString());
    if (isNewRow(row) || !source)
        return QString();
    if (isHistoryDataField(field))
        return changehistory::changesText(source->getItemValue(unitRow(row), QStringLiteral("Псевдоним")).toString(),
                                          source->getItemValue(unitRow(row), alias));
    QVariant value = source->getItemValue(unitRow(row), alias);
    QString view = source->getItemView(unitRow(row), alias).toString();
    splitLinkedView(field, value, view);
    return displayText(field, value, view);
}

bool BaseTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!source || !isEditable || !index.isValid() || index.row() >= rows || index.column() >= columns.size())
        return false;
    if (role != Qt::EditRole && role != ValueRole && role != ValueTypeRole && role != ValidRole
        && role != Qt::ToolTipRole)
        return false;
    // Edits of another row are saved first; a row that cannot be saved
    // keeps the edit where it is.
    if (pendingRow >= 0 && pendingRow != index.row() && !submit())
        return false;
    pendingRow = index.row();
    const QString alias = columns.at(index.column()).fieldMetaAlias;
    switch (role) {
    case ValueRole:
        // A field editor gives the value first, then its view. An editor
        // gives back every cell of the row: a value it did not change is
        // no edit (an empty text for a NULL would be written otherwise).
        valueJustSet = alias;
        valueUnchanged =
            sameValue(isNewRow(pendingRow) ? QVariant() : source->getItemValue(unitRow(pendingRow), alias), value);
        if (valueUnchanged) {
            pendingValues.remove(alias);
            pendingViews.remove(alias);
            return true;
        }
        pendingValues.insert(alias, value);
        break;
    case Qt::EditRole:
        // The view; from a plain editor (no value before it) also the value.
        if (valueJustSet == alias && valueUnchanged) {
            valueJustSet.clear();
            return true;
        }
        pendingViews.insert(alias, value.toString());
        if (valueJustSet != alias)
            pendingValues.insert(alias, value);
        valueJustSet.clear();
        break;
    case ValueTypeRole:
        if (!pendingValues.contains(alias))
            return true;
        pendingTypes.insert(alias, value);
        break;
    default:
        // The validity and the tool tip follow from the value.
        return true;
    }
    // The cell alone: a change reported for the whole row would give the
    // other open editors of the row the model's values back before they
    // are written.
    emit dataChanged(index, index);
    return true;
}

void BaseTableModel::dropPending()
{
    const int row = pendingRow;
    pendingRow = -1;
    pendingValues.clear();
    pendingViews.clear();
    pendingTypes.clear();
    valueJustSet.clear();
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
    const bool added = isNewRow(row);
    if (!added && pendingValues.isEmpty()) {
        // Nothing changed: nothing to save.
        dropPending();
        return true;
    }
    // The save writes the fields it is given and nothing else: only the
    // edited cells go with the row, so that a cell nobody touched keeps
    // what is stored (a NULL stays NULL). The required fields are checked
    // over the whole row as it will be.
    invalid.clear();
    ObjectItem item;
    item.id = rowId(row);
    item.state = added ? Added : Edited;
    for (const FieldInfo &field : qAsConst(columns)) {
        const QString &alias = field.fieldMetaAlias;
        ObjectItem::DataField cell = added ? ObjectItem::DataField() : unit->getObjectDataField(alias, unitRow(row));
        const bool edited = pendingValues.contains(alias);
        if (edited) {
            cell.value = pendingValues.value(alias);
            cell.view = pendingViews.contains(alias) ? pendingViews.value(alias) : cell.value.toString();
            if (pendingTypes.contains(alias))
                cell.setType(pendingTypes.value(alias).toString());
        }
        FieldInfo check = field;
        check.currentValue = cell.value;
        check.checkAndSetValid(false);
        if (field.necessaryField && (isEmptyValue(cell.value) || cell.value.toString().trimmed().isEmpty()
                                     || !check.isValid()))
            invalid << alias;
        if (edited)
            item.setDataField(alias, cell);
    }
    if (!invalid.isEmpty()) {
        emit dataChanged(index(row, 0), index(row, columns.size() - 1));
        emit invalidNecessaryFields(invalid);
        emit source->allotmentInvalidNecessaryFields(invalid);
        return false;
    }
    if (item.id == 0)
        return false;
    if (!added && changedMeanwhile(row))
        return false;
    source->saveObjectItem(&item);
    if (item.newId == 0) {
        // The save was refused (the user was told why): a stored row shows
        // what is stored again, never the values the database did not take;
        // a new row keeps what was typed for the user to mend.
        if (!added)
            dropPending();
        return false;
    }
    if (added) {
        // The new record takes its place among the data source's rows.
        dropPending();
        newRow = -1;
        source->refresh();
        emit rowSaved(rowOfUnitRow(source->getRowByItemId(item.newId, false)), item.newId);
        return true;
    }
    for (auto it = pendingValues.cbegin(); it != pendingValues.cend(); ++it) {
        source->setItemValue(unitRow(row), it.key(), it.value());
        source->setItemView(unitRow(row), it.key(),
                            pendingViews.contains(it.key()) ? pendingViews.value(it.key()) : it.value().toString());
    }
    dropPending();
    emit rowSaved(row, item.id);
    return true;
}

bool BaseTableModel::readStored(int row, QHash<QString, ObjectItem::DataField> *fields)
{
    // Only a list of its own table's records read straight from it: rows of
    // a buffer, or of a source working on another's units, are not rows of
    // that table as stored. Inside a caller's transaction (a form saving its
    // record with its lines) the form's own version check stands, and a
    // failed read would end that transaction.
    fields->clear();
    if (!source || source->haveMainDataSource() || source->checkBuffered() || row < 0 || isNewRow(row)
        || (dbUtils && dbUtils->isHaveTransaction()))
        return false;
    ObjectDataUnit *unit = source->getObjectDataUnit();
    ObjectDataUnit *queries = source->getObjectDataUnitForQueries();
    if (!unit || !queries || !queries->getDataUnit() || !unit->getDataUnit()
        || queries->getDataUnit()->tableMetaAlias != unit->getDataUnit()->tableMetaAlias || columns.isEmpty())
        return false;
    const DBSerial id = rowId(row);
    FieldInfo first;
    first.fieldMetaAlias = columns.first().fieldMetaAlias;
    {
        // A read that fails (a lock held elsewhere, a timeout) says nothing
        // of its own and checks nothing: the save that follows meets the
        // same cause and tells it.
        QuietSection quiet;
        source->refreshField(&first, id);
    }
    if (queries->getDataItemsCount() != 1 || queries->getObjectDataItem(0, 1).getId() != id)
        return false;
    const QList<FieldInfo> &readable = queries->getDataUnit()->fields;
    for (const FieldInfo &column : qAsConst(columns)) {
        const QString &alias = column.fieldMetaAlias;
        const bool read = std::any_of(readable.cbegin(), readable.cend(),
                                      [&alias](const FieldInfo &field) { return field.fieldMetaAlias == alias; });
        if (read)
            fields->insert(alias, queries->getObjectDataField(alias, 0));
    }
    return !fields->isEmpty();
}

bool BaseTableModel::changedMeanwhile(int row)
{
    // The edited fields as PostgreSQL holds them now, against what it held
    // when the row's editing began: a field another session changed
    // meanwhile is not written over without a word (the form road checks
    // the record's version for the same reason). The row's own cached
    // values are no base: they hold the form's unsaved and undone changes.
    if (pendingValues.isEmpty() || storedAtStart.isEmpty() || storedAtStartId != rowId(row))
        return false;
    QHash<QString, ObjectItem::DataField> now;
    if (!readStored(row, &now))
        return false;
    QStringList captions;
    QList<QPair<QString, ObjectItem::DataField>> current;
    for (auto it = pendingValues.cbegin(); it != pendingValues.cend(); ++it) {
        if (!storedAtStart.contains(it.key()) || !now.contains(it.key()))
            continue;
        const ObjectItem::DataField stored = now.value(it.key());
        if (sameValue(storedAtStart.value(it.key()).value, stored.value))
            continue;
        current.append(qMakePair(it.key(), stored));
        for (const FieldInfo &field : qAsConst(columns)) {
            if (field.fieldMetaAlias == it.key())
                captions << field.shownName();
        }
    }
    if (current.isEmpty())
        return false;
    ZV_LOG(Log::ObjectsData) << "BaseTableModel::Changed meanwhile" << rowId(row) << captions;
    // The row shows what is stored now; the user's edit goes, as after any
    // refused save of a stored row.
    for (const auto &field : qAsConst(current)) {
        source->setItemValue(unitRow(row), field.first, field.second.value);
        source->setItemView(unitRow(row), field.first, field.second.view);
    }
    dropPending();
    storedAtStart.clear();
    emit dataChanged(index(row, 0), index(row, columns.size() - 1));
    zvcells::tellChangedMeanwhile(captions);
    return true;
}

void BaseTableModel::revert()
{
    if (revertBlocked)
        return;
    dropPending();
    removeNewRow();
}

QStringList BaseTableModel::sortOrders() const
{
    // An empty value is the least, as the sort keys the header writes say
    // ("ASC NULLS FIRST", "DESC NULLS LAST"): left to the database, an
    // empty number came first going down, above the largest.
    QStringList result;
    for (const auto &sorted : sorting) {
        const QString &alias = sorted.first;
        result << QStringLiteral("@tableMetaAlias@.%1 %2")
                      .arg(alias, sorted.second == Qt::AscendingOrder ? QStringLiteral("ASC NULLS FIRST")
                                                                      : QStringLiteral("DESC NULLS LAST"));
    }
    return result;
}

void BaseTableModel::sort(int column, Qt::SortOrder order)
{
    const QString alias = columnAlias(column);
    if (alias.isEmpty())
        return;
    sorting.clear();
    sorting.append(qMakePair(alias, order));
    applyConditions();
    emit sortChanged(sortOrders());
}

void BaseTableModel::addSortColumn(int column, Qt::SortOrder order)
{
    const QString alias = columnAlias(column);
    if (alias.isEmpty())
        return;
    for (int i = 0; i < sorting.size(); ++i) {
        if (sorting.at(i).first == alias) {
            sorting[i].second = order;
            applyConditions();
            emit sortChanged(sortOrders());
            return;
        }
    }
    sorting.append(qMakePair(alias, order));
    applyConditions();
    emit sortChanged(sortOrders());
}

void BaseTableModel::setSortColumns(const QList<QPair<int, Qt::SortOrder>> &columns_, bool apply)
{
    QList<QPair<QString, Qt::SortOrder>> keys;
    for (const auto &sorted : columns_) {
        const QString alias = columnAlias(sorted.first);
        if (!alias.isEmpty())
            keys.append(qMakePair(alias, sorted.second));
    }
    setSortKeys(keys, apply);
}

void BaseTableModel::setSortKeys(const QList<QPair<QString, Qt::SortOrder>> &keys, bool apply)
{
    const bool hadSorting = !sorting.isEmpty();
    sorting.clear();
    // Only a field of the data source goes into the ORDER text, once, a
    // column or not.
    for (const auto &sorted : keys) {
        bool known = false;
        for (const FieldInfo &field : qAsConst(rowFields))
            known = known || field.fieldMetaAlias == sorted.first;
        bool twice = false;
        for (const auto &taken : qAsConst(sorting))
            twice = twice || taken.first == sorted.first;
        if (known && !twice)
            sorting.append(sorted);
    }
    rebuildHeader();
    // Just bound, before the source's first refresh, with no sort and no
    // filter to give it: the refresh that follows the binding reads the rows
    // (one more here would count them once more).
    const bool nothingToApply =
        awaitingFirstRefresh && !hadSorting && sorting.isEmpty() && filters.isEmpty() && setupFilter.isEmpty();
    if (apply && !nothingToApply)
        applyConditions();
    else if (apply && groupsFirst)
        sendSelection(); // read by the refresh that follows the binding
}

void BaseTableModel::setSortKeysForNextRead(const QList<QPair<QString, Qt::SortOrder>> &keys)
{
    if (!awaitingFirstRefresh) {
        setSortKeys(keys, true);
        return;
    }
    setSortKeys(keys, false);
    sendSelection();
}

void BaseTableModel::setSetupCondition(const QString &condition, bool apply)
{
    setupFilter = condition.trimmed();
    if (apply)
        applyConditions();
}

void BaseTableModel::setShowColumnNumbers(bool show)
{
    if (showColumnNumbers == show)
        return;
    showColumnNumbers = show;
    rebuildHeader();
}

int BaseTableModel::columnOfAlias(const QString &alias) const
{
    for (int c = 0; c < columns.size(); ++c) {
        if (columns.at(c).fieldMetaAlias == alias)
            return c;
    }
    return -1;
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
    awaitingFirstRefresh = false;
    sendSelection();
    source->refresh();
    reset();
}

void BaseTableModel::setGroupsFirst(bool first)
{
    if (groupsFirst == first)
        return;
    groupsFirst = first;
    // A bound table reads its rows so from its source's next refresh on.
    sendSelection();
}

void BaseTableModel::setSystemFieldsSelected(bool selected)
{
    if (systemFieldsSelected == selected)
        return;
    systemFieldsSelected = selected;
    sendSelection();
}

QStringList BaseTableModel::selectedFieldKinds() const
{
    QStringList kinds{QStringLiteral("field"), QStringLiteral("readonlyfield"), QStringLiteral("viewfield")};
    if (systemFieldsSelected)
        kinds << QStringLiteral("system");
    // A hidden column is still read: scripts and the row's save use it.
    for (const FieldInfo &field : qAsConst(rowFields)) {
        const QString kind = field.fieldType.fieldKind;
        if (!kind.isEmpty() && !kinds.contains(kind)
            && field.properties.value(QStringLiteral("ps")).toString().contains(QLatin1String("columnHidden")))
            kinds << kind;
    }
    return kinds;
}

void BaseTableModel::sendSelection()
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
    if (!setupFilter.isEmpty())
        conditions << QStringLiteral("(%1)").arg(setupFilter);
    // Groups first, empty marks last, then the keys; only for a table that
    // has the group mark (the order would name a column it lacks).
    QStringList orders = sortOrders();
    const QString groupMark = QStringLiteral("ПризнакГруппы");
    bool haveGroupMark = false;
    for (const FieldInfo &field : qAsConst(rowFields))
        haveGroupMark = haveGroupMark || field.fieldMetaAlias == groupMark;
    if (groupsFirst && haveGroupMark) {
        // Without a key of the user's the records keep the list's own
        // order by record code (the code that ends an order follows the
        // direction of the key before it).
        const QString code = unit && unit->getDataUnit() ? unit->getDataUnit()->tableIdMetaAlias : QString();
        if (orders.isEmpty() && !code.isEmpty())
            orders << QStringLiteral("@tableMetaAlias@.%1 ASC").arg(code);
        orders.prepend(QStringLiteral("@tableMetaAlias@.%1 DESC NULLS LAST").arg(groupMark));
    }
    source->select(conditions, binds, orders, selectedFieldKinds(), QLatin1String(senderName));
}
