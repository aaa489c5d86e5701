// The data source: record states, cells, the current record, the link to a
// parent data source, and single records and fields read again.
#include "datasource/basedatasource.h"

#include "objects/objects_p.h"
#include "table/basetable.h"

#include "dbutils.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objectproperty.h"

using zvobjects::codecText;

// ---- record states -----------------------------------------------------------------------------

void BaseDataSource::setItemPointerState(DBSerial objectId, ObjectItemState state)
{
    setItemPointerState(objectId, state, false);
}

// Notes what has happened to a record, in the one map of the top data source. The first mark for
// an id is stored as given, whatever force says; a later one has to outrank the stored state or be
// forced.
void BaseDataSource::setItemPointerState(DBSerial objectId, ObjectItemState state, bool force)
{
    BaseDataSource *top = topDataSource();
    auto it = top->itemPointers.find(objectId);
    if (it == top->itemPointers.end()) {
        ObjectItemPointer pointer;
        pointer.objectId = objectId;
        pointer.state = state;
        top->itemPointers.insert(objectId, pointer);
        // Keeps maxItemId at or above each id marked here, which is what lets
        // generateNextNewItemId() hand out an unused number.
        if (objectId > top->maxItemId)
            top->maxItemId = objectId;
        return;
    }
    // States are ranked by their enum number. A mark with a lower number is ignored, so a weaker
    // event reported later does not hide a stronger one; force is the way to lower a state.
    if (int(state) > int(it->state) || force)
        it->state = state;
}

void BaseDataSource::setItemPointerStateAdded(DBSerial objectId)
{
    setItemPointerState(objectId, ObjectItemState::Added);
}

void BaseDataSource::setItemPointerStateChanged(DBSerial objectId)
{
    setItemPointerState(objectId, ObjectItemState::Changed);
}

void BaseDataSource::setItemPointerStateEdited(DBSerial objectId)
{
    setItemPointerState(objectId, ObjectItemState::Edited);
}

// This is a mark only: the entry stays in the map and the row stays in the data unit.
void BaseDataSource::setItemPointerStateDeleted(DBSerial objectId)
{
    setItemPointerState(objectId, ObjectItemState::Deleted);
}

// An id that was not marked gives NoState, and asking does not create an entry for it.
int BaseDataSource::getItemPointerState(DBSerial objectId) const
{
    const BaseDataSource *top = topDataSource();
    const auto it = top->itemPointers.constFind(objectId);
    return it == top->itemPointers.constEnd() ? int(ObjectItemState::NoState) : int(it->state);
}

// Walks the whole map and compares state numbers. Ids that were not marked are not in the map, so
// asking for NoState does not list them, although getItemPointerState() answers NoState for each.
QVariantList BaseDataSource::getItemPointersForState(int state) const
{
    QVariantList ids;
    const BaseDataSource *top = topDataSource();
    for (auto it = top->itemPointers.cbegin(); it != top->itemPointers.cend(); ++it) {
        if (int(it->state) == state)
            ids << QVariant::fromValue<qulonglong>(it.key());
    }
    return ids;
}

// The number is not reserved by asking. With a highest id of 41 two calls in a row both give 42;
// the next call gives 43 only after 42 has been passed to setItemPointerState(), as
// refreshNewItem() does.
DBSerial BaseDataSource::generateNextNewItemId() const
{
    return topDataSource()->maxItemId + 1;
}

// ---- cells -------------------------------------------------------------------------------------

bool BaseDataSource::validRow(int row) const
{
    // Rows are counted from 0 in the top source's unit. With three items, rows 0 to 2 pass while 3
    // and -1 fail; without a unit no row is valid. The cell methods below rely on this check
    // before touching the unit.
    ObjectDataUnit *rows = topDataSource()->objectDataUnit.data();
    return rows && row >= 0 && row < rows->getDataItemsCount();
}

// A column number is a position in the unit's alias list. A negative number, one past the end, or
// a null unit gives an empty alias, which the column overloads below treat as no such column.
QString BaseDataSource::fieldAliasOfColumn(int column) const
{
    ObjectDataUnit *rows = topDataSource()->objectDataUnit.data();
    if (!rows || column < 0)
        return QString();
    const QStringList aliases = rows->getObjectFieldMetaAliases(false);
    return column < aliases.size() ? aliases.at(column) : QString();
}

// True for a field that the description lists but the loaded rows hold no data for. The id and
// UUID fields are excluded. The field argument may be null when only the answer matters; otherwise
// it receives the described field, and it stays untouched when the result is false.
bool BaseDataSource::unreadField(const QString &fieldMetaAlias, FieldInfo *field) const
{
    ObjectDataUnit *rows = topDataSource()->objectDataUnit.data();
    const DataHelper::DataUnit *description = rows ? rows->getDataUnit() : nullptr;
    if (!description || fieldMetaAlias.isEmpty() || fieldMetaAlias == description->tableIdMetaAlias
        || fieldMetaAlias == description->tableUuidMetaAlias || rows->getDataFieldsIndex().contains(fieldMetaAlias))
        return false;
    for (const FieldInfo &described : description->fields) {
        if (described.fieldMetaAlias == fieldMetaAlias) {
            if (field)
                *field = described;
            return true;
        }
    }
    return false;
}

// Fetches one field of one saved record when the loaded rows lack it. A false result means the
// caller should turn to the loaded row; data is written only when the result is true.
bool BaseDataSource::storedUnreadField(int row, const QString &fieldMetaAlias,
                                       ObjectDataUnit::DataItem::DataField *data) const
{
    const BaseDataSource *top = topDataSource();
    if (!validRow(row) || !objectDataHelper || !unreadField(fieldMetaAlias, nullptr))
        return false;
    const DBSerial id = top->objectDataUnit->getObjectDataItem(row, 100).getId();
    // A new record has a temporary id or none, so there is no stored record to look up and the
    // query is skipped.
    if (id == 0 || isTemporaryId(id))
        return false;
    // A unit of its own: the unit for queries holds what the save and the
    // new records read into it.
    ObjectDataUnit *stored = objectDataHelper->getContentDataUnit(
        top->objectInfo, top->parentObjectInfo, ObjectHelper::ObjectInfo(QStringLiteral("unreadFieldsDataUnit")));
    if (!stored)
        return false;
    if (!stored->isRefreshed())
        stored->refresh(false);
    const DataHelper::DataUnit *unit = stored->getDataUnit();
    if (!unit)
        return false;
    // Asks for one record by its id and for one field only, so the answer is in row 0. This runs
    // again at each call, so reading such a field for 50 rows means 50 refreshes; keep that in
    // mind before calling it in a loop.
    stored->refresh(QStringList{QStringLiteral("%1.%2 = :objectId").arg(unit->tableMetaAlias, unit->tableIdMetaAlias)},
                    QueryBindValueList{QueryBindValue(QStringLiteral("objectId"), QVariant::fromValue<qulonglong>(id))},
                    QStringList(), QStringList(), QStringList{fieldMetaAlias}, true);
    // A field the user has no right to read gives nothing, as in the rows.
    if (stored->getDataItemsCount() < 1 || !stored->getObjectFieldMetaAliases(false).contains(fieldMetaAlias))
        return false;
    *data = stored->getObjectDataField(fieldMetaAlias, 0);
    return true;
}

// Tries the stored record first, for a field the rows were loaded without, and then the loaded
// row. getItemView() and getItemType() take the same path, so a cell's value, view and type come
// from the same place.
QVariant BaseDataSource::getItemValue(int row, QString fieldMetaAlias) const
{
    if (!validRow(row))
        return QVariant();
    ObjectDataUnit::DataItem::DataField stored;
    if (storedUnreadField(row, fieldMetaAlias, &stored))
        return stored.getValue();
    return topDataSource()->objectDataUnit->getObjectFieldValue(fieldMetaAlias, row);
}

// The column is translated to an alias and the alias overload does the work, as in the other
// column overloads. An unknown column gives an invalid QVariant.
QVariant BaseDataSource::getItemValue(int row, int column) const
{
    const QString alias = fieldAliasOfColumn(column);
    return alias.isEmpty() ? QVariant() : getItemValue(row, alias);
}

// Changes the loaded row and nothing else: this method itself sets no record state and no change
// flag. A row out of range is ignored without a report.
void BaseDataSource::setItemValue(int row, QString fieldMetaAlias, QVariant value)
{
    if (validRow(row))
        topDataSource()->objectDataUnit->setObjectFieldValue(fieldMetaAlias, value, row, false);
}

void BaseDataSource::setItemValue(int row, int column, QVariant value)
{
    const QString alias = fieldAliasOfColumn(column);
    if (!alias.isEmpty())
        setItemValue(row, alias, value);
}

QVariant BaseDataSource::getItemView(int row, QString fieldMetaAlias) const
{
    if (!validRow(row))
        return QVariant();
    ObjectDataUnit::DataItem::DataField stored;
    if (storedUnreadField(row, fieldMetaAlias, &stored))
        return stored.getView();
    return topDataSource()->objectDataUnit->getObjectFieldView(fieldMetaAlias, row);
}

QVariant BaseDataSource::getItemView(int row, int column) const
{
    const QString alias = fieldAliasOfColumn(column);
    return alias.isEmpty() ? QVariant() : getItemView(row, alias);
}

// The view is kept as text, so a null QVariant is written as an empty string.
void BaseDataSource::setItemView(int row, QString fieldMetaAlias, QVariant value)
{
    if (validRow(row))
        topDataSource()->objectDataUnit->setObjectFieldView(fieldMetaAlias, value.toString(), row, false);
}

void BaseDataSource::setItemView(int row, int column, QVariant value)
{
    const QString alias = fieldAliasOfColumn(column);
    if (!alias.isEmpty())
        setItemView(row, alias, value);
}

QVariant BaseDataSource::getItemType(int row, QString fieldMetaAlias) const
{
    if (!validRow(row))
        return QVariant();
    ObjectDataUnit::DataItem::DataField stored;
    if (storedUnreadField(row, fieldMetaAlias, &stored))
        return stored.getType();
    return topDataSource()->objectDataUnit->getObjectFieldType(fieldMetaAlias, row);
}

QVariant BaseDataSource::getItemType(int row, int column) const
{
    const QString alias = fieldAliasOfColumn(column);
    return alias.isEmpty() ? QVariant() : getItemType(row, alias);
}

void BaseDataSource::setItemType(int row, QString fieldMetaAlias, QVariant value)
{
    if (validRow(row))
        topDataSource()->objectDataUnit->setObjectFieldType(fieldMetaAlias, value.toString(), row, false);
}

void BaseDataSource::setItemType(int row, int column, QVariant value)
{
    const QString alias = fieldAliasOfColumn(column);
    if (!alias.isEmpty())
        setItemType(row, alias, value);
}

// Returns 0 for a row out of range. Callers in this class read an id of 0 as no record.
DBSerial BaseDataSource::getItemId(int row) const
{
    if (!validRow(row))
        return 0;
    return topDataSource()->objectDataUnit->getObjectDataItem(row, 100).getId();
}

int BaseDataSource::getRowByItemId(qulonglong itemId) const
{
    return getRowByItemId(itemId, false);
}

// The result is a row of the data unit, not a position in visibleRows; showCurrentObjectId() shows
// how the one becomes the other. Without a unit it is -1.
int BaseDataSource::getRowByItemId(qulonglong itemId, bool findOnlyInPreparedDataItems) const
{
    ObjectDataUnit *rows = topDataSource()->objectDataUnit.data();
    return rows ? rows->findDataItem(itemId, findOnlyInPreparedDataItems) : -1;
}

void BaseDataSource::getItemRow(DBSerial objectId, int *itemPos) const
{
    if (itemPos)
        *itemPos = getRowByItemId(objectId, false);
}

int BaseDataSource::getRowCount() const
{
    if (mainDataSource)
        return mainDataSource->getItemCount();
    return objectDataUnit ? objectDataUnit->getDataItemsCount() : 0;
}

int BaseDataSource::getItemsCount() const
{
    return getRowCount();
}

// Counts the rows of the top source's unit, or 0 without one. With the items buffer in use this
// can differ from the number of rows on view, which visibleRows holds.
int BaseDataSource::getItemCount() const
{
    ObjectDataUnit *rows = topDataSource()->objectDataUnit.data();
    return rows ? rows->getDataItemsCount() : 0;
}

// Searches the same alias list that fieldAliasOfColumn() indexes, so the two undo each other as
// long as the list stays the same. An alias not in the list gives -1.
int BaseDataSource::getColumnByAlias(QString fieldMetaAlias) const
{
    ObjectDataUnit *rows = topDataSource()->objectDataUnit.data();
    return rows ? int(rows->getObjectFieldMetaAliases(false).indexOf(fieldMetaAlias)) : -1;
}

QString BaseDataSource::getFieldAliasByColumn(int column) const
{
    return fieldAliasOfColumn(column);
}

void BaseDataSource::getField(QString fieldMetaAlias, FieldInfo *fieldInfo) const
{
    ObjectDataUnit *rows = topDataSource()->objectDataUnit.data();
    // unreadField() does two jobs in this condition: for a field the rows lack it fills fieldInfo
    // from the description and the assignment below is skipped. Any other field is taken from the
    // loaded rows.
    if (rows && fieldInfo && !unreadField(fieldMetaAlias, fieldInfo))
        *fieldInfo = rows->getObjectField(fieldMetaAlias);
}

// Gives a field's description together with its value, view and type for one record. An objectId
// of 0 stands for the first row, which suits a source that holds a single record.
void BaseDataSource::getFieldWithValue(QString fieldMetaAlias, FieldInfo *fieldInfo, DBSerial objectId) const
{
    ObjectDataUnit *rows = topDataSource()->objectDataUnit.data();
    if (!rows || !fieldInfo)
        return;
    const int row = objectId == 0 ? 0 : rows->findDataItem(objectId, false);
    FieldInfo unread;
    if (unreadField(fieldMetaAlias, &unread)) {
        ObjectDataUnit::DataItem::DataField stored;
        // When the stored record cannot be read, as for a new one, the caller still gets the
        // field's description, with the current values just as the description holds them.
        if (storedUnreadField(row, fieldMetaAlias, &stored)) {
            unread.currentValue = stored.getValue();
            unread.currentView = stored.getView();
            unread.currentType = stored.getType();
        }
        *fieldInfo = unread;
        return;
    }
    *fieldInfo = rows->fillFieldInfoValue(rows->getObjectField(fieldMetaAlias), row);
}

bool BaseDataSource::isItemTypeIsLinkedType(QString fieldMetaAlias) const
{
    ObjectDataUnit *rows = topDataSource()->objectDataUnit.data();
    return rows && FieldInfo::isLinkedType(rows->getObjectField(fieldMetaAlias).fieldType.editType);
}

// Takes the object id from this source's own info but lets the top source look it up. The string
// stays empty when the lookup cannot run.
QString BaseDataSource::getObjectUuid()
{
    QString uuid;
    topDataSource()->getObjectUuid(getObjectInfo().objectId, &uuid);
    return uuid;
}

void BaseDataSource::getObjectUuid(DBSerial objectId, QString *objectUuid)
{
    BaseDataSource *top = topDataSource();
    // Moves to the top source first, because the rest uses the unit for queries of the object it
    // runs on.
    if (top != this) {
        top->getObjectUuid(objectId, objectUuid);
        return;
    }
    if (!objectDataUnitForQueries || !objectUuid)
        return;
    // Replaces whatever the unit for queries held, and leaves the wanted record in row 0. Code
    // that still needs the earlier content of that unit must read it before this call.
    refreshSingleRecord(objectId);
    *objectUuid = objectDataUnitForQueries->getObjectFieldValue(codecText("УУИД"), 0).toString();
}

// ---- current record, group, selection -----------------------------------------------------------

void BaseDataSource::setCurrentObjectId(DBSerial objectId)
{
    setCurrentObjectId(objectId, -1);
}

void BaseDataSource::setCurrentObjectId(DBSerial objectId, int column)
{
    BaseDataSource *target = this;
    // Climbs only through main sources that have a data unit. One without a unit is not taken as
    // the target, and the climb ends below it.
    while (target->mainDataSource && target->mainDataSource->getObjectDataUnit())
        target = target->mainDataSource;
    // The linked child sources get their new filter values first; only then is the id stored and
    // currentObjectChanged() sent. A listener of that signal therefore finds the new id in place
    // and the children already told.
    target->onParentDatasourceTableItemSelected(objectId, column);
    target->currentObjectId = objectId;
    // A column of -1 means not given: the remembered column stays, although the signal still
    // carries -1.
    if (column != -1)
        target->currentColumn = column;
    emit target->currentObjectChanged(objectId, column);
}

qulonglong BaseDataSource::getCurrentObjectId() const
{
    return topDataSource()->currentObjectId;
}

qulonglong BaseDataSource::getCurrentGroupId() const
{
    return topDataSource()->currentGroupId;
}

void BaseDataSource::showCurrentObjectId()
{
    showCurrentObjectId(false);
}

// Asks the views to scroll to the current record and then to select it. With no current record the
// scroll is left out, but selectItem() is still sent with id 0.
void BaseDataSource::showCurrentObjectId(bool findOnlyInPreparedDataItems)
{
    BaseDataSource *top = topDataSource();
    ObjectDataUnit *rows = top->objectDataUnit.data();
    if (!rows)
        return;
    if (top->currentObjectId != 0) {
        int row = rows->findDataItem(top->currentObjectId, findOnlyInPreparedDataItems);
        // In the items buffer a view counts positions in visibleRows, not rows of the unit. With
        // visibleRows {4, 7, 9} unit row 7 is scrolled to as position 1. A row that is not in the
        // list keeps its unit number.
        if (top->useItemsBuffer) {
            const int visible = top->visibleRows.indexOf(row);
            if (visible >= 0)
                row = visible;
        }
        emit top->scrollToItem(top->currentObjectId, row);
    }
    emit top->selectItem(top->currentObjectId, top->currentColumn);
}

void BaseDataSource::selectCurrentItem()
{
    emit selectItem(currentObjectId, currentColumn);
}

void BaseDataSource::setCurrentGroupId(DBSerial groupId)
{
    topDataSource()->currentGroupId = groupId;
}

// Makes the group that holds the given record the current one, by reading the record's parent id.
// A record without a parent gives group 0.
void BaseDataSource::setCurrentGroupIdByObjectId(DBSerial objectId)
{
    BaseDataSource *top = topDataSource();
    ObjectDataUnit *rows = top->objectDataUnit.data();
    if (!rows)
        return;
    const ObjectDataUnit::DataItem item = rows->getObjectDataItemById(objectId);
    const QString parentAlias = codecText("ИдентификаторРодительскойЗаписи");
    // A record that is not loaded, or one whose data has no parent field, leaves the current group
    // as it was.
    if (item.getId() != 0 && item.findDataField(parentAlias))
        top->currentGroupId = item.getDataField(parentAlias).getValue().toULongLong();
}

void BaseDataSource::showCurrentGroupId()
{
    BaseDataSource *top = topDataSource();
    emit top->selectGroup(top->currentGroupId);
}

void BaseDataSource::currentGroupSelected()
{
    emit topDataSource()->selectCurrentGroup();
}

void BaseDataSource::setSelectedObjectIds(QList<DBSerial> objectIds)
{
    topDataSource()->selectedObjectIds = objectIds;
}

void BaseDataSource::focusField(FieldInfo fieldInfo)
{
    emit topDataSource()->focusedField(fieldInfo);
}

// Looks the field up in the loaded unit, so without a unit no signal is sent. The overloads that
// receive a whole field send it as it comes.
void BaseDataSource::focusField(QString fieldMetaAlias)
{
    BaseDataSource *top = topDataSource();
    if (top->objectDataUnit)
        emit top->focusedField(top->objectDataUnit->getObjectField(fieldMetaAlias));
}

void BaseDataSource::focusField(QVariantMap data)
{
    FieldInfo field;
    field.deserializeFromMap(data);
    emit topDataSource()->focusedField(field);
}

// Sets the marks that other methods combine: dataChangedFlag answers getDataChanged(), while
// changedBesideUndo, lineChangePending and changedParts together answer hasChangesBesideUndo().
// The top source holds them and sends dataChanged().
void BaseDataSource::setDataChanged(bool haveChanges)
{
    BaseDataSource *top = topDataSource();
    // A line being edited in its table: its commit reports it to the undo
    // list, so it is no change beside the list once committed.
    const auto *table = qobject_cast<const BaseTable *>(sender());
    // sender() gives a table only when this runs as a slot for that table's signal. A direct call
    // gives null and falls through to the general case below.
    if (haveChanges && table && table->isReportingLineChange()) {
        top->dataChangedFlag = true;
        top->lineChangePending = true;
        emit top->dataChanged(true);
        return;
    }
    top->lineChangePending = false;
    top->dataChangedFlag = haveChanges;
    // Whoever says so has changed something no undo list keeps; without
    // changes, none is left beside the list either.
    top->changedBesideUndo = haveChanges;
    // A report of no changes covers the whole record, so the marks left by its parts go too. A
    // report of changes leaves them in place.
    if (!haveChanges)
        top->changedParts.clear();
    emit top->dataChanged(haveChanges);
}

// Clears each of the change marks and tells the form once. If none was set it returns silently, so
// listeners do not get a needless dataChanged(false).
void BaseDataSource::dropBufferedChanges()
{
    BaseDataSource *top = topDataSource();
    if (!top->dataChangedFlag && !top->changedBesideUndo && !top->lineChangePending && top->changedParts.isEmpty())
        return;
    top->dataChangedFlag = false;
    top->changedBesideUndo = false;
    top->lineChangePending = false;
    top->changedParts.clear();
    emit top->dataChanged(false);
}

// Leaves dataChangedFlag out on purpose of the result: that flag can be set by a part whose mark
// has since been removed, so on its own it does not show that something lies beside the undo list.
bool BaseDataSource::hasChangesBesideUndo() const
{
    const BaseDataSource *top = topDataSource();
    return top->changedBesideUndo || top->lineChangePending || !top->changedParts.isEmpty();
}

void BaseDataSource::undoReportKept()
{
    reportKept = true;
}

void BaseDataSource::dropLineChangePending()
{
    topDataSource()->lineChangePending = false;
}

// Removes the parts that no longer have changes beside the undo list. dataChangedFlag is not
// altered; the signal repeats its present value so that listeners look at the state again, and it
// is sent only if a part was removed.
void BaseDataSource::dropPartsKeptByUndo()
{
    BaseDataSource *top = topDataSource();
    const int before = top->changedParts.size();
    // Goes from the end to the start, so removing an entry does not shift the ones still to be
    // visited.
    for (int i = top->changedParts.size() - 1; i >= 0; --i) {
        const BaseDataSource *part = top->changedParts.at(i);
        if (part && !part->hasChangesBesideUndo())
            top->changedParts.removeAt(i);
    }
    if (top->changedParts.size() != before)
        emit top->dataChanged(top->dataChangedFlag);
}

// Records a change in a part of the record, such as another data source on the same form, under
// that part's own mark. A null part, or the top source itself, counts as the record and goes to
// setDataChanged().
void BaseDataSource::setPartDataChanged(const BaseDataSource *part, bool haveChanges)
{
    BaseDataSource *top = topDataSource();
    if (!part || part == top) {
        setDataChanged(haveChanges);
        return;
    }
    if (haveChanges) {
        // A part that reports several changes is listed once. The flag is set and the signal sent
        // each time regardless.
        if (!top->changedParts.contains(part))
            top->changedParts.append(part);
        top->dataChangedFlag = true;
        emit top->dataChanged(true);
        return;
    }
    // The part is as it was: its mark goes, the record's own changes and
    // those of its other parts stay. The form reads its state again.
    if (!top->changedParts.removeAll(part))
        return;
    emit top->dataChanged(top->dataChangedFlag);
}

bool BaseDataSource::getDataChanged() const
{
    return topDataSource()->dataChangedFlag;
}

void BaseDataSource::haveDataChanges(bool *_isDataChanged) const
{
    if (_isDataChanged)
        *_isDataChanged = topDataSource()->dataChangedFlag;
}

// ---- link to a parent data source ---------------------------------------------------------------

void BaseDataSource::linkDataSource()
{
    // A link needs both the alias of the parent's table and the field of this source that refers
    // to the parent. If either is empty the source stands alone.
    if (parentTable.isEmpty() || parentLinkTableField.isEmpty())
        return;
    if (parentTableField.isEmpty())
        parentTableField = codecText("УУИД");
    // The main source holds the rows and gets filtered, so the link settings are copied to it and
    // it takes this source's place in the link.
    BaseDataSource *linked = mainDataSource ? mainDataSource.data() : this;
    linked->parentTable = parentTable;
    linked->parentTableField = parentTableField;
    linked->parentLinkTableField = parentLinkTableField;
    ObjectBase *root = getRootObject();
    if (!root || !objectHelper)
        return;
    BaseDataSource *candidate = nullptr;
    // Looks through all child objects of the root for a data source whose filled alias equals
    // parentTable. The first match wins, so the order of the objects decides when two sources show
    // the same table.
    for (const ObjectBasePointer &object : root->getAllChildObjects()) {
        auto *source = qobject_cast<BaseDataSource *>(object.data());
        if (!source)
            continue;
        if (objectHelper->fillObjectAlias(source->getObjectInfo(), ObjectHelper::ObjectInfo(), false,
                                          DBUtils::defaultConnectionName)
            == parentTable) {
            candidate = source;
            break;
        }
    }
    if (!candidate)
        return;
    // The parent's side is also moved to its main source, which is where setCurrentObjectId()
    // sends its selection signal.
    BaseDataSource *parent = candidate->mainDataSource ? candidate->mainDataSource.data() : candidate;
    // Two sources naming each other stay unlinked; a source is never its own
    // parent; a repeated link adds nothing.
    if (parent == linked || linked->childDataSources.contains(parent))
        return;
    // Nor is a source linked below its own descendant: parent tables that
    // close a circle of three or more sources made an empty load empty the
    // next child round the circle without end.
    QList<const BaseDataSource *> above;
    // Climbs from the intended parent towards the root. With B linked below A and C below B,
    // linking A below C visits B, then meets A and gives up. The list of visited sources ends the
    // climb if it runs into a circle that does not contain the linked source.
    for (const BaseDataSource *up = parent->parentDataSource; up && !above.contains(up); up = up->parentDataSource) {
        if (up == linked)
            return;
        above.append(up);
    }
    linked->parentDataSource = parent;
    if (!parent->childDataSources.contains(linked))
        parent->childDataSources.append(linked);
    // From here on the parent drives the child: a selected record sets the child's filter, and a
    // refresh without rows empties it. The unique connection type keeps a repeated call from
    // making either slot run twice.
    connect(parent, QOverload<QVariantMap, int>::of(&BaseDataSource::itemSelected), linked,
            &BaseDataSource::onParentDataSourceItemSelected, Qt::UniqueConnection);
    connect(parent, &BaseDataSource::refreshed, linked, &BaseDataSource::onParentTableRefreshed, Qt::UniqueConnection);
    // While the parent has no current record there is nothing for new rows to belong to, so the
    // child becomes read-only and is filtered by a null link value. Selecting a parent record
    // lifts this in onParentDataSourceItemSelected().
    if (parent->currentObjectId == 0) {
        linked->readOnlyByParentTable = true;
        emit featureChanged(QStringLiteral("isReadOnlyByParentTableControls"), true);
        linked->filterByField(parentLinkTableField, QVariant());
    }
}

// Collects, for each linked child, the value its link field must have for the selected record, and
// sends them all in one map. The key is the child's link field and the value comes from the parent
// field that child names, by default the UUID.
void BaseDataSource::onParentDatasourceTableItemSelected(DBSerial objectId, int column)
{
    BaseDataSource *parent = this;
    while (parent->mainDataSource && parent->mainDataSource->getObjectDataUnit())
        parent = parent->mainDataSource;
    ObjectDataUnit *rows = parent->objectDataUnit.data();
    if (parent->childDataSources.isEmpty() || !rows)
        return;
    QVariantMap values;
    if (objectId != 0) {
        // Only a loaded record gives link values; any other gives none.
        int number = 0;
        // The call also stores the record's row in number, which the lookup below uses. Comparing
        // the ids tells a record that was found from an empty item; without it row 0 would supply
        // the values of another record.
        const bool loaded = rows->getObjectDataItemById(objectId, number).getId() == objectId;
        for (BaseDataSource *child : parent->childDataSources) {
            if (!child || child->parentTableField.isEmpty() || child->parentLinkTableField.isEmpty())
                continue;
            values.insert(child->parentLinkTableField,
                          loaded ? rows->getObjectFieldValue(child->parentTableField, number) : QVariant());
        }
    }
    // Sent for an objectId of 0 too, with an empty map. Each child then finds no value for its
    // link field and treats that as no parent record.
    emit parent->itemSelected(values, column);
}

// The child's side of the link: picks its own value out of the parent's map and filters by it. A
// null value makes the child read-only; any other makes it editable again and clears its current
// record.
void BaseDataSource::onParentDataSourceItemSelected(QVariantMap parentDataSourceSelectedItemLinkedFieldValuesMap,
                                                    int column)
{
    Q_UNUSED(column)
    if (parentLinkTableField.isEmpty())
        return;
    const QVariant value = parentDataSourceSelectedItemLinkedFieldValuesMap.value(parentLinkTableField);
    filterByField(parentLinkTableField, value);
    if (value.isNull()) {
        readOnlyByParentTable = true;
        emit featureChanged(QStringLiteral("isReadOnlyByParentTableControls"), true);
        return;
    }
    readOnlyByParentTable = false;
    emit featureChanged(QStringLiteral("isReadOnlyByParentTableControls"), false);
    // The rows now belong to another parent record, so the old selection no longer applies.
    // Resetting it to 0 also passes an empty selection to the sources linked below this one, which
    // carries the change down the chain.
    if (mainDataSource && mainDataSource->getObjectDataUnit()) {
        mainDataSource->setCurrentObjectId(0, -1);
    } else {
        onParentDatasourceTableItemSelected(0, -1);
        currentObjectId = 0;
        emit currentObjectChanged(0, -1);
    }
}

// Acts only on an empty load: with no parent rows there can be no matching child rows, so the
// filter is set to null. After a load with rows the filter waits for the next selection.
void BaseDataSource::onParentTableRefreshed(int itemsCount)
{
    if (itemsCount != 0)
        return;
    filterByField(parentLinkTableField, QVariant());
    emit featureChanged(QStringLiteral("isReadOnlyByParentTableControls"), true);
}

// Ties the rows to an owner record through one field. The three values are replaced together
// before the refresh, so it does not run with a mix of the old link and the new one.
void BaseDataSource::setLinkParams(QVariantMap _linkFieldInfoMap, DBSerial _linkObjectId, QString _linkObjectTypeAlias)
{
    linkFieldInfo = FieldInfo();
    linkFieldInfo.fromMap(_linkFieldInfoMap);
    linkObjectId = _linkObjectId;
    linkObjectTypeAlias = _linkObjectTypeAlias;
    refresh(false);
}

void BaseDataSource::fillLinkParams(FieldInfo &_linkFieldInfo, DBSerial &_linkObjectId,
                                    QString &_linkObjectTypeAlias) const
{
    _linkFieldInfo = linkFieldInfo;
    _linkObjectId = linkObjectId;
    _linkObjectTypeAlias = linkObjectTypeAlias;
}

// Packs the link of the topmost main source into named properties. An empty list means that no
// link field is set; an id or type alias without a field is not reported.
ObjectPropertyList BaseDataSource::getLinkParams() const
{
    if (mainDataSource)
        return mainDataSource->getLinkParams();
    ObjectPropertyList result;
    if (linkFieldInfo.isEmpty())
        return result;
    result << ObjectPropertyPointer(new ObjectFieldInfoProperty(QStringLiteral("linkFieldInfo"), linkFieldInfo))
           << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("linkObjectId"),
                                                               QVariant::fromValue<qulonglong>(linkObjectId)))
           << ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("linkObjectTypeAlias"), linkObjectTypeAlias));
    return result;
}

// Changes the owner's id without a refresh. Besides storing it, this writes it into the link field
// of loaded rows when the unit has prepared items, so those lines point to the same owner as the
// source. Without a link field the call does nothing.
void BaseDataSource::setLinkObjectId(DBSerial _linkObjectId)
{
    BaseDataSource *top = topDataSource();
    if (top->linkFieldInfo.isEmpty())
        return;
    top->linkObjectId = _linkObjectId;
    ObjectDataUnit *rows = top->objectDataUnit.data();
    if (!rows)
        return;
    const int prepared = rows->getPreparedDataItemsCount();
    // values() gives a separate list of row numbers, so the loop does not depend on the unit's own
    // container while rows are being written.
    const QList<quint32> numbers = rows->getObjectItemNumbers().values();
    for (quint32 number : numbers) {
        if (int(number) < prepared || prepared > 0)
            rows->setObjectFieldValue(top->linkFieldInfo.fieldMetaAlias,
                                      QVariant::fromValue<qulonglong>(_linkObjectId), int(number), false);
    }
}

void BaseDataSource::fillRootParams(DBSerial &_rootObjectId, QString &_rootChildObjectIds) const
{
    _rootObjectId = rootObjectId;
    _rootChildObjectIds = rootChildObjectIds;
}

void BaseDataSource::setRootObjectId(DBSerial _rootObjectId)
{
    BaseDataSource *top = topDataSource();
    // A root applies only to a hierarchy, that is, when the link field is the parent record field.
    // For any other link the id is ignored.
    if (top->linkFieldInfo.fieldMetaAlias == codecText("ИдентификаторРодительскойЗаписи"))
        top->rootObjectId = _rootObjectId;
}

// ---- single records and fields ------------------------------------------------------------------

void BaseDataSource::refreshSingleRecord(DBSerial objectId)
{
    // Reads one record into the unit for queries, where callers then find it in row 0. It uses the
    // unit of the object it is called on, so callers move to the main or top source first. Without
    // a unit or its description it returns without a report.
    ObjectDataUnit *queries = objectDataUnitForQueries.data();
    if (!queries || !queries->getDataUnit())
        return;
    const DataHelper::DataUnit *description = queries->getDataUnit();
    queries->refresh(QStringList{QStringLiteral("%1.%2 = :objectId").arg(description->tableMetaAlias,
                                                                         description->tableIdMetaAlias)},
                     QueryBindValueList{QueryBindValue(QStringLiteral("objectId"), QVariant::fromValue<qulonglong>(objectId))},
                     QStringList(), QStringList(), QStringList(), true);
}

// Converts the item to a map, lets the map overload do the work and reads the result back. A null
// item is ignored.
void BaseDataSource::refreshItem(ObjectDataUnit::DataItem *item)
{
    if (!item)
        return;
    QVariantMap map = item->toMap(false);
    refreshItem(&map);
    item->fromMap(map, false);
}

// Replaces the item by the present content of the record with the same id. An id of 0 gives an
// empty item; otherwise the loaded row is preferred, so values set there are kept, and the
// database is the last resort.
void BaseDataSource::refreshItem(QVariantMap *item)
{
    if (mainDataSource) {
        mainDataSource->refreshItem(item);
        return;
    }
    ObjectDataUnit *queries = objectDataUnitForQueries.data();
    if (!queries || !item)
        return;
    ObjectDataUnit::DataItem current;
    current.fromMap(*item, false);
    const DBSerial id = current.getId();
    ObjectDataUnit::DataItem result;
    if (id == 0) {
        result = queries->makeEmptyDataItem();
    } else {
        if (objectDataUnit)
            result = objectDataUnit->getObjectDataItemById(id);
        // An id of 0 means the record was not among the loaded rows. Reading it replaces the
        // content of the unit for queries.
        if (result.getId() == 0) {
            refreshSingleRecord(id);
            result = queries->getObjectDataItem(0, 100);
        }
    }
    *item = result.toMap(false);
}

// Finds a readable text for a link to an owner, trying in turn the view that came with it, a row
// with the same link, and the parent source's record. If value 15 has the view "15", that does not
// count as text; a row that links to 15 with the view "Order 7" supplies "Order 7". If all fail,
// the original view is returned.
QString BaseDataSource::ownerLinkView(const QString &linkAlias, const ObjectDataUnit::DataItem::DataField &owner) const
{
    const QString value = owner.getValue().toString();
    if (!owner.getView().isEmpty() && owner.getView() != value)
        return owner.getView();
    // The owner's record as the lines show it: a line of the same owner
    // already has it, else the owner's own view field.
    if (ObjectDataUnit *rows = objectDataUnit.data()) {
        // The scan is linear over the loaded rows and stops at the first usable view. A negative
        // count is treated as no rows.
        const int count = qMax(0, rows->getDataItemsCount());
        for (int row = 0; row < count; ++row) {
            const ObjectDataUnit::DataItem::DataField link = rows->getObjectDataField(linkAlias, row);
            if (link.getValue().toString() == value && !link.getView().isEmpty() && link.getView() != value)
                return link.getView();
        }
    }
    ObjectDataUnit *parentRows = parentDataSource ? parentDataSource->objectDataUnit.data() : nullptr;
    if (parentRows && parentRows->getDataUnit()) {
        int number = 0;
        const DBSerial current = owner.getValue().toULongLong();
        // This step needs a numeric id. When the link holds a UUID, toULongLong() gives 0 and the
        // parent's rows are not searched.
        if (current != 0 && parentRows->getObjectDataItemById(current, number).getId() == current) {
            const ObjectDataUnit::DataItem::DataField view =
                parentRows->getObjectDataField(parentRows->getDataUnit()->tableViewMetaAlias, number);
            // Takes the view of the owner's view field, or its plain value when that view is
            // empty.
            const QString text = view.getView().isEmpty() ? view.getValue().toString() : view.getView();
            if (!text.isEmpty())
                return text;
        }
    }
    return owner.getView();
}

void BaseDataSource::refreshNewItem(ObjectDataUnit::DataItem *item)
{
    if (!item)
        return;
    QVariantMap map = item->toMap(false);
    refreshNewItem(&map, true);
    item->fromMap(map, false);
}

void BaseDataSource::refreshNewItem(QVariantMap *item)
{
    refreshNewItem(item, true);
}

// Builds a new record and returns it through item: start values from an empty item or a copy, then
// the link to the owner, a new id, the line number and the group mark. What comes later overrides
// what a copy brought along, so the order matters. Pass false to use the unit for queries as it
// stands, without a refresh.
void BaseDataSource::refreshNewItem(QVariantMap *item, bool needRefreshObjectDataUnitForQueries)
{
    if (mainDataSource) {
        mainDataSource->refreshNewItem(item, needRefreshObjectDataUnitForQueries);
        return;
    }
    if (parentDataSource && parentDataSource->objectDataUnit) {
        ObjectDataUnit *parentRows = parentDataSource->objectDataUnit.data();
        int number = 0;
        const DBSerial current = parentDataSource->currentObjectId;
        const bool loaded = current != 0 && parentRows->getObjectDataItemById(current, number).getId() == current;
        // Read anew for each record, from the parent's current row. If that row is not loaded the
        // value is cleared, so a new record does not inherit the owner of the one made before it.
        parentLinkDataField = loaded ? parentRows->getObjectDataField(parentTableField, number)
                                     : ObjectDataUnit::DataItem::DataField();
    }
    ObjectDataUnit *queries = objectDataUnitForQueries.data();
    if (!queries || !item)
        return;
    if (needRefreshObjectDataUnitForQueries)
        queries->refresh(false);
    // Both requests travel inside the incoming map and must be read now, because the finished
    // record overwrites that map at the end.
    const bool groupMark = item->value(QStringLiteral("groupMark")).toBool();
    const DBSerial copyObjectId = item->value(QStringLiteral("copyObjectId")).toULongLong();
    ObjectDataUnit::DataItem record;
    if (copyObjectId != 0) {
        // The original is looked for among the loaded rows only. If it is not there, the new
        // record starts empty and the call still succeeds.
        record = objectDataUnit ? objectDataUnit->getObjectDataItemById(copyObjectId) : ObjectDataUnit::DataItem();
        if (record.getId() == 0) {
            record = queries->makeEmptyDataItem();
        } else {
            // A copy carries no secret, as a record's copy does not: a
            // password's digest, and every field the form never shows
            // (such as the salt beside it), start empty.
            for (const FieldInfo &field : objectDataUnit->getObjectFields(true)) {
                if (field.fieldType.editType != QLatin1String("password")
                    && field.fieldType.fieldKind != QLatin1String("hidden"))
                    continue;
                ObjectDataUnit::DataItem::DataField emptied = record.getDataField(field.fieldMetaAlias);
                emptied.setValue(QVariant());
                emptied.setView(QString());
                record.setDataField(field.fieldMetaAlias, emptied);
            }
        }
    } else {
        record = queries->makeEmptyDataItem();
    }
    // A link to a parent data source comes first and replaces any owner a copy carried. The link
    // set through setLinkParams() is used only when there is no such value, and only if the rows
    // have the link field.
    if (!parentLinkTableField.isEmpty() && !parentLinkDataField.getValue().isNull()) {
        ObjectDataUnit::DataItem::DataField field = record.getDataField(parentLinkTableField);
        field.setValue(parentLinkDataField.getValue());
        field.setView(ownerLinkView(parentLinkTableField, parentLinkDataField));
        record.setDataField(parentLinkTableField, field);
    } else if (!linkFieldInfo.fieldMetaAlias.isEmpty() && linkObjectId != 0 && objectDataUnit
               && objectDataUnit->getObjectFieldMetaAliases(true).contains(linkFieldInfo.fieldMetaAlias)) {
        // The lines of a record: a new one belongs to the record, and shows
        // it as the other lines do.
        ObjectDataUnit::DataItem::DataField field = record.getDataField(linkFieldInfo.fieldMetaAlias);
        // Here an owner that is already filled in, for instance by a copy, is kept. The branch
        // below only completes its view when that is empty or merely repeats the id.
        if (field.getValue().toULongLong() == 0) {
            ObjectDataUnit::DataItem::DataField owner;
            owner.setValue(QVariant::fromValue<DBSerial>(linkObjectId));
            field.setValue(owner.getValue());
            field.setView(ownerLinkView(linkFieldInfo.fieldMetaAlias, owner));
            record.setDataField(linkFieldInfo.fieldMetaAlias, field);
        } else if (field.getView().isEmpty() || field.getView() == field.getValue().toString()) {
            field.setView(ownerLinkView(linkFieldInfo.fieldMetaAlias, field));
            record.setDataField(linkFieldInfo.fieldMetaAlias, field);
        }
    }
    // Gives the record its own identity in place of the copied one: a new id above those marked so
    // far and an empty UUID. With 41 as the highest marked id the record gets 42.
    const DBSerial id = generateNextNewItemId();
    record.setId(id);
    record.setUuid(QString());
    record.setEmptyItem(false);
    // Besides marking the record as added, this raises maxItemId, so the next new record gets a
    // different id even before this one is saved.
    setItemPointerState(id, ObjectItemState::Added, false);
    const QString serialAlias = codecText("ПорядковыйНомер");
    if (useItemsBuffer && objectDataUnit
        && (useSerialNumberColumn || objectDataUnit->getObjectFieldMetaAliases(true).contains(serialAlias))) {
        // The next line number at once (the buffer's lines are numbered
        // when they are read; a line added later follows the highest).
        int n = 0;
        const int count = qMax(0, objectDataUnit->getDataItemsCount());
        for (int row = 0; row < count; ++row)
            n = qMax(n, objectDataUnit->getObjectFieldValue(serialAlias, row).toInt());
        ObjectDataUnit::DataItem::DataField serial = record.getDataField(serialAlias);
        serial.setValue(n + 1);
        serial.setView(QString::number(n + 1));
        serial.setType(codecText("АвтоинкрементныйИдентификатор"));
        record.setDataField(serialAlias, serial);
    }
    // Set after the copy, so a group can be made from an ordinary record. Without the request the
    // field keeps the value it started with, which for a copied group is the original's mark.
    if (groupMark) {
        const QString groupAlias = codecText("ПризнакГруппы");
        ObjectDataUnit::DataItem::DataField mark = record.getDataField(groupAlias);
        mark.setValue(true);
        record.setDataField(groupAlias, mark);
    }
    *item = record.toMap(false);
}

// Announces the field exactly as the map describes it. Nothing is read from the rows, unlike in
// the overloads below, which fill in the value first.
void BaseDataSource::refreshField(QVariantMap data)
{
    if (mainDataSource) {
        mainDataSource->refreshField(data);
        return;
    }
    FieldInfo field;
    field.deserializeFromMap(data);
    emit refreshedField(field);
}

// Takes the value from row 0, so it fits a source with a single record. For lines of a table use
// the overload with an objectId.
void BaseDataSource::refreshField(FieldInfo fieldInfo)
{
    BaseDataSource *top = topDataSource();
    if (top->objectDataUnit)
        emit top->refreshedField(top->objectDataUnit->fillFieldInfoValue(fieldInfo, 0));
}

void BaseDataSource::refreshField(QString fieldMetaAlias)
{
    BaseDataSource *top = topDataSource();
    if (top->objectDataUnit)
        top->refreshField(top->objectDataUnit->getObjectField(fieldMetaAlias));
}

// Finds the row by id and sends the field with that row's value; an id of 0 means the first row.
// The value comes from the loaded rows, without a new read.
void BaseDataSource::refreshField(DBSerial objectId, FieldInfo fieldInfo)
{
    BaseDataSource *top = topDataSource();
    ObjectDataUnit *rows = top->objectDataUnit.data();
    if (!rows)
        return;
    const int number = objectId == 0 ? 0 : rows->findDataItem(objectId, false);
    emit top->refreshedField(rows->fillFieldInfoValue(fieldInfo, number));
}

// Unlike the overloads that send refreshedField(), this one reads the record again through the
// unit for queries and writes the result into the caller's field without a signal. The loaded rows
// stay as they are.
void BaseDataSource::refreshField(FieldInfo *fieldInfo, DBSerial objectId)
{
    if (mainDataSource) {
        mainDataSource->refreshField(fieldInfo, objectId);
        return;
    }
    if (!objectDataUnitForQueries || !fieldInfo)
        return;
    refreshSingleRecord(objectId);
    *fieldInfo = objectDataUnitForQueries->fillFieldInfoValue(*fieldInfo, 0);
}
