// Saving through the business logic: the form's record with "POST" or
// "PUT", the records of a buffered part table packed into "objectItems" and
// taken back with their database ids, single records into the buffer, and
// the field changes the form reports.
#include "datasource/basedatasource.h"

#include "objectguihelper/objectguihelper.h"
#include "objects/objectholdingproperties.h"

#include "datahelper.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "systemutils.h"

#ifdef ZVMETAGUI_HAS_ZVBIZLOGIC
#include "basebusinesslogic.h"
#endif

#include <QDateTime>
#include <QTextCodec>

namespace {

// Turns the source's string literals into QString, for captions and for field aliases compared in
// Cyrillic. The codec of systemUtils is used when that object exists; without it the bytes are
// read as UTF-8.
QString codec(const char *utf8)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

// Takes over the validity of the field as well as its value, view and type, so a field marked
// invalid in the form stays invalid in the record.
ObjectItem::DataField dataFieldOf(const FieldInfo &field)
{
    ObjectItem::DataField data;
    data.setValue(field.currentValue);
    data.setView(field.currentView);
    data.setType(field.currentType);
    data.setValid(field.valid);
    return data;
}

// For values the code itself supplies. View and type are left at their defaults and the field is
// marked valid, also when the value is a null QVariant, as for a record without a parent group.
ObjectItem::DataField plainDataField(const QVariant &value)
{
    ObjectItem::DataField data;
    data.setValue(value);
    data.setValid(true);
    return data;
}

} // namespace

// ---- the form's record ---------------------------------------------------------------------------

void BaseDataSource::saveStart(ObjectPropertyList *saveProperties)
{
    // A source linked to a main source passes the whole save on, so the record, the operation and
    // the receiver of the call back below all belong to the main source.
    if (mainDataSource) {
        mainDataSource->saveStart(saveProperties);
        return;
    }
    ObjectDataUnit *rows = objectDataUnit.data();
    if (!rows || !saveProperties || !objectDataHelper || !objectGuiHelper)
        return;
    // The operation works from the content unit the data helper gives for this object and its
    // parent, not from the form's own unit, so the form's values have to be copied into that unit
    // before the operation starts.
    ObjectDataUnit *unit =
        objectDataHelper->getContentDataUnit(getObjectInfo(), getParentObjectInfo(), ObjectHelper::ObjectInfo());
    if (!unit)
        return;
    // The unit needs its data description before values can be put in. A unit that was refreshed
    // and has one is not read again.
    if (!unit->isRefreshed() || !unit->getDataUnit())
        unit->refresh(false);
    // One row is enough: the form's record is row 0 of its unit, and it goes to row 0 here.
    unit->setDataItemsCount(1, true);
    for (const FieldInfo &field : rows->getObjectFieldsWithValues(0)) {
        unit->setObjectField(field);
        unit->setObjectFieldInfo(field, 0, false);
    }
    // The record's own id is copied by name after the loop, so row 0 of the unit carries the same
    // id as the form.
    unit->setObjectFieldValue(QStringLiteral("Код"), rows->getObjectFieldValue(QStringLiteral("Код"), 0), 0, false);
    saveProperties->append(ObjectPropertyPointer(new ObjectDataSourceProperty(QStringLiteral("objectDataSource"), this)));
    saveProperties->append(ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("objectInfo"), getObjectInfo())));
    saveProperties->append(
        ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("parentObjectInfo"), getParentObjectInfo())));
    // An executor object is passed on only if the source was given one among its properties;
    // without it the list simply lacks the entry.
    if (ObjectPropertyPointer executor = ObjectProperty::findInList(getAllProperties(), QStringLiteral("operationExecutorObject")))
        saveProperties->append(executor);
    // The id chooses the operation: 0 means the record is not stored yet and goes as "POST", while
    // an id such as 15 goes as "PUT" with an extra "objectId" property. The receiver and the
    // method name tell the operation whom to call back.
    const DBSerial objectId = getObjectInfo().objectId;
    saveProperties->append(ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), this)));
    ObjectOperationResult result;
    if (objectId != 0) {
        // The leading "1" is the mark Qt's SLOT() macro puts before a slot's signature. The text
        // is matched at run time, so renaming updateAlmostComplete or changing its parameter has
        // to be repeated here; the compiler will not notice. The same goes for
        // insertAlmostComplete below.
        saveProperties->append(ObjectPropertyPointer(new ObjectQVariantProperty(
            QStringLiteral("refreshMethod"), QStringLiteral("1updateAlmostComplete(ObjectPropertyList)"))));
        saveProperties->append(ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("objectId"), QVariant::fromValue<quint64>(objectId))));
        // An empty list goes out before an update starts, so listeners hear that no field is
        // reported invalid until the new result names some.
        emit allotmentInvalidNecessaryFields(QStringList());
        result = objectGuiHelper->executeOperation(getObjectInfo(), getParentObjectInfo(), QStringLiteral("PUT"),
                                                   *saveProperties);
    } else {
        saveProperties->append(ObjectPropertyPointer(new ObjectQVariantProperty(
            QStringLiteral("refreshMethod"), QStringLiteral("1insertAlmostComplete(ObjectPropertyList)"))));
        result = objectGuiHelper->executeOperation(getObjectInfo(), getParentObjectInfo(), QStringLiteral("POST"),
                                                   *saveProperties);
    }
    // The caller owns saveProperties and gets no return value, so the reason of a failure travels
    // back in that list. Results other than "FAIL" are not looked at here.
    if (result.result == QLatin1String("FAIL")) {
        // The stored record changed after the form read it: the controller
        // asks the user (nothing was written).
        if (result.properties.value(QStringLiteral("versionChanged")).toBool())
            saveProperties->append(
                ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("versionChanged"), true)));
        // Called for each failure, a changed version included; it emits nothing unless the result
        // names invalid fields.
        errorHandlingValidityFields(result);
    }
}

// The test is for the presence of the key, not for a filled list: a result that holds the key with
// an empty list is still emitted, and a result without it leaves the listeners as they are.
void BaseDataSource::errorHandlingValidityFields(ObjectOperationResult operationResult)
{
    const QString key = QStringLiteral("invalidNecessaryFieldMetaAliases");
    if (operationResult.properties.contains(key))
        emit allotmentInvalidNecessaryFields(operationResult.properties.value(key).toStringList());
}

// Returns the messages that speak against saving, and appends the part table's records to
// _properties as a side effect. An empty return means no objection from this source, also when it
// had nothing to append.
QStringList BaseDataSource::prepareDataForSave(ObjectPropertyList &_properties)
{
    QStringList errors;
    ObjectDataUnit *rows = objectDataUnit.data();
    // This check comes before the one for "user_data_unit" and before the buffer is looked at, so
    // it holds for those sources too. It counts the rows of the unit, whatever their state.
    if (necessaryTable && rows && rows->getDataItemsCount() == 0) {
        // The message names the virtual part if one with a purpose is set, and the source's own
        // object otherwise.
        const ObjectHelper::ObjectInfo named =
            getVirtualPartObjectInfo().objectPurpose.isEmpty() ? getObjectInfo() : getVirtualPartObjectInfo();
        const QString caption = objectHelper ? objectHelper->fillObjectCaption(named, false) : QString();
        return QStringList{codec("Обязательная табличная часть '%1' не заполнена.").arg(caption)};
    }
    if (getObjectInfo().objectPurpose == QLatin1String("user_data_unit") || !rows)
        return errors;
    // Without a buffer the rows are stored one by one as they are edited, so the only rows left to
    // send are prefilled ones whose owner is not stored yet.
    if (!useItemsBuffer) {
        packPrefilledRows(rows, _properties);
        return errors;
    }
    // The purpose travels with the records. One save can carry "objectItems" of several part
    // tables, and updateDataAfterSave compares this value to find the list that belongs to its own
    // unit.
    ObjectItems items;
    if (rows->getDataUnit())
        items.dataPurpose = rows->getDataUnit()->dataPurpose;
    // The states of the records are kept in the top source, while the values are read from this
    // source's own unit.
    BaseDataSource *top = topDataSource();
    if (!top->itemPointers.isEmpty()) {
        const QHash<DBSerial, quint32> numbers = rows->getObjectItemNumbers();
        QList<DBSerial> ids = top->itemPointers.keys();
        // Records are packed by ascending id, so their order in the save does not depend on the
        // order the container gives its keys in: 12, 7, 9 go as 7, 9, 12.
        std::sort(ids.begin(), ids.end());
        for (DBSerial id : ids) {
            const ObjectItemPointer pointer = top->itemPointers.value(id);
            auto record = ObjectItemSharedPointer::create();
            record->id = id;
            record->state = pointer.state;
            // Changed and edited records are sent with their values and need a row to take them
            // from; one without a row is skipped. Deleted ones are sent as id and state, and just
            // when the id is a stored one: a line added and deleted before the save has nothing in
            // the database to delete.
            if (pointer.state == Changed || pointer.state == Edited) {
                if (!numbers.contains(id))
                    continue;
                const ObjectDataUnit::DataItem rowItem = rows->getObjectDataItem(int(numbers.value(id)), 100);
                // The service fields go in first and the row's fields after them. Where the unit
                // has a field of the same alias, the row's value is therefore the one that is
                // sent.
                fillObjectItemServiceFields(record);
                for (const FieldInfo &field : rows->getObjectFields(false))
                    record->setDataField(field.fieldMetaAlias, rowItem.getDataField(field.fieldMetaAlias));
                // A handler of the signal may change the record or put another one into the
                // wrapper. If the wrapper comes back empty, the record packed here is kept.
                ObjectItemWrapper wrapper(record);
                emit processObjectItem(&wrapper);
                if (wrapper.getObjectItem())
                    record = wrapper.getObjectItem();
                items.append(record);
            } else if (pointer.state == Deleted && id != 0 && !isTemporaryId(id)) {
                items.append(record);
            }
        }
    }
    // A second signal offers the whole list, where handlers can add or drop records. The list is
    // taken back in either case, but the buffer below is touched only if the wrapper says it was
    // changed.
    ObjectItemsWrapper wrapper(items);
    emit processObjectItems(&wrapper);
    items = wrapper.getObjectItems();
    if (wrapper.isChanged()) {
        for (const ObjectItemSharedPointer &record : items.objectItems) {
            if (!record)
                continue;
            // Two kinds count as new: a temporary id with a changed or edited state, and id 0 with
            // the state Added. An Added record with a stored id matches neither this nor the
            // deletion branch, so no row is made for it.
            const bool newRecord = (isTemporaryId(record->id) && (record->state == Changed || record->state == Edited))
                                   || (record->id == 0 && record->state == Added);
            if (newRecord) {
                // The row starts from what the unit gives for id 0 and takes the record's fields
                // over it. The id is generated here and set on both the row and the record, since
                // updateDataAfterSave later finds the row by the record's id.
                ObjectDataUnit::DataItem item = rows->getObjectDataItemById(0);
                const DBSerial newId = generateNextNewItemId();
                item.setId(newId);
                for (auto it = record->dataFields.cbegin(); it != record->dataFields.cend(); ++it)
                    item.setDataField(it.key(), it.value());
                item.setEmptyItem(false);
                record->id = newId;
                // The index equals the current row count, which is the place right after the last
                // row: with 4 rows (0 to 3) the new one is written at 4.
                rows->setObjectDataItem(item, rows->getDataItemsCount(), true);
                setItemPointerState(newId, record->state, false);
            } else if (record->id != 0 && !isTemporaryId(record->id) && record->state == Deleted) {
                // A deletion added by a handler is marked in the buffer as well, so the states
                // agree with the list being sent.
                setItemPointerState(record->id, Deleted, false);
            }
        }
        // A separate pass after the ids are given out, because the service fields depend on the
        // id: the group and the group mark are set just for id 0 or a temporary one. Here they are
        // written last and replace values a handler set in the same fields.
        for (const ObjectItemSharedPointer &record : items.objectItems) {
            if (record)
                fillObjectItemServiceFields(record);
        }
    }
    // The list goes as a map under the name updateDataAfterSave looks for. When there is nothing
    // to send the property is left out altogether.
    if (!items.isEmpty())
        _properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("objectItems"), items.toMap())));
    return errors;
}

// Rows stored row by row need a stored owner: the rows a prefill put under
// an owner not stored yet (a copy's lines) go with the owner's save as new
// rows, as a buffer's would, and are its rows from then on.
void BaseDataSource::packPrefilledRows(ObjectDataUnit *rows, ObjectPropertyList &_properties)
{
    // The same condition as in holdsUnstoredRows, with a data description required too, since the
    // purpose is read from it. Once the owner has an id, linkObjectId is not 0 and nothing is
    // packed here.
    if (mainDataSource || linkFieldInfo.fieldMetaAlias.isEmpty() || linkObjectId != 0
        || rows->getPrefilledType() == ObjectDataUnit::NotPrefilled || !rows->getDataUnit())
        return;
    ObjectItems items;
    items.dataPurpose = rows->getDataUnit()->dataPurpose;
    const QList<FieldInfo> fields = rows->getObjectFields(false);
    const int count = rows->getDataItemsCount();
    for (int i = 0; i < count; ++i) {
        const ObjectDataUnit::DataItem rowItem = rows->getObjectDataItem(i, count);
        // Empty rows are left out: a prefill of 3 rows with one empty gives 2 records.
        if (rowItem.getEmptyItem())
            continue;
        auto record = ObjectItemSharedPointer::create();
        // Id and state have to be set before the service fields are filled: with id 0 the record
        // also gets its parent group and its group mark.
        record->id = 0;
        record->state = Added;
        fillObjectItemServiceFields(record);
        for (const FieldInfo &field : fields) {
            // The row's id and its link are not taken over. They come from the prefill, and the
            // link would overwrite the one fillObjectItemServiceFields has just set to this
            // source's owner.
            if (field.fieldMetaAlias != codec("Код") && field.fieldMetaAlias != linkFieldInfo.fieldMetaAlias)
                record->setDataField(field.fieldMetaAlias, rowItem.getDataField(field.fieldMetaAlias));
        }
        items.append(record);
    }
    if (!items.isEmpty())
        _properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("objectItems"), items.toMap())));
}

// A part table stored row by row whose owner is not stored yet: its rows
// came with the form (a copy's lines) and live there until the owner's save.
bool BaseDataSource::holdsUnstoredRows() const
{
    // The answer is taken from this source alone; a source with a main source gives false.
    // saveObjectItem asks it to decide whether a line with a temporary id stays in the form or
    // goes to the database.
    ObjectDataUnit *rows = objectDataUnit.data();
    return !useItemsBuffer && !mainDataSource && !linkFieldInfo.fieldMetaAlias.isEmpty() && linkObjectId == 0 && rows
           && rows->getPrefilledType() != ObjectDataUnit::NotPrefilled;
}

// The prefilled unit is where a refresh takes these rows from again.
void BaseDataSource::keepUnstoredRow(const ObjectDataUnit::DataItem &item, bool removed)
{
    ObjectDataUnit *prefilled = prefilledObjectDataUnit.data();
    if (!prefilled)
        return;
    // The lookup reports the row number through its second argument. Whether the row was really
    // found is seen by comparing the ids afterwards.
    int row = 0;
    ObjectDataUnit::DataItem kept = prefilled->getObjectDataItemById(item.getId(), row);
    // Not among the prefilled rows: a removal has nothing to do, and a changed line is added at
    // the end. With 3 prefilled rows it gets index 3 and the count becomes 4.
    if (kept.getId() != item.getId()) {
        if (removed)
            return;
        row = prefilled->getDataItemsCount();
        prefilled->setDataItemsCount(row + 1, false);
        kept = item;
    }
    if (removed) {
        prefilled->removeObjectDataItemById(item.getId(), true);
        return;
    }
    // Only the fields the prefilled unit knows are copied. For a row that was found, whatever else
    // it holds stays as it was.
    for (const FieldInfo &field : prefilled->getObjectFields(false))
        kept.setDataField(field.fieldMetaAlias, item.getDataField(field.fieldMetaAlias));
    prefilled->setObjectDataItem(kept, row, false);
}

// Fills the fields the program sets rather than the user: the link to the owner, the parent link,
// the group data of a new record, and the version. The pointer is passed by value, but the record
// behind it is the caller's and is changed in place.
void BaseDataSource::fillObjectItemServiceFields(ObjectItemSharedPointer objectItem)
{
    if (!objectItem)
        return;
    // linkObjectId is written as it stands, so the link is 0 as long as the owner is not stored.
    if (!linkFieldInfo.fieldMetaAlias.isEmpty()) {
        ObjectItem::DataField link = plainDataField(QVariant::fromValue<DBSerial>(linkObjectId));
        link.setType(linkObjectTypeAlias);
        // Shown as the owner (a line of the buffer keeps this view).
        link.setView(ownerLinkView(linkFieldInfo.fieldMetaAlias, link));
        objectItem->setDataField(linkFieldInfo.fieldMetaAlias, link);
        objectItem->linkField = linkFieldInfo.fieldMetaAlias;
    }
    // The parent link is written only if it has both a field to go to and a value; it is marked
    // valid whatever the kept field says.
    if (!parentLinkTableField.isEmpty() && !parentLinkDataField.getValue().isNull()) {
        ObjectItem::DataField parentLink = parentLinkDataField;
        parentLink.setValid(true);
        objectItem->setDataField(parentLinkTableField, parentLink);
    }
    // The current group is the place of a new record, and its group mark
    // says what it is made as. A stored one keeps the group it is stored in
    // (or the one its own fields name) and what it is: a row edited in a
    // list is not moved into the group the list shows (another session may
    // have moved it meanwhile, a list may show rows of other groups or of
    // none), nor made an item because the list does not read group marks.
    if (objectItem->id == 0 || isTemporaryId(objectItem->id)) {
        QVariant parent;
        // A record does not become its own parent: with the current group 5, a new record with id
        // 0 gets parent 5, while a record whose own id is 5 gets none from here.
        if (currentGroupId != 0 && currentGroupId != objectItem->id)
            parent = QVariant::fromValue<DBSerial>(currentGroupId);
        // If the rows are linked to their owner through the parent field itself, the owner serves
        // as the parent when no group is current. The write below then replaces the link set
        // earlier: with owner 3 and current group 5 the parent is 5, with no current group it is
        // 3.
        if (linkFieldInfo.fieldMetaAlias == QStringLiteral("ИдентификаторРодительскойЗаписи")
            && (parent.isNull() || parent.toULongLong() == 0))
            parent = QVariant::fromValue<DBSerial>(linkObjectId);
        objectItem->setDataField(QStringLiteral("ИдентификаторРодительскойЗаписи"), plainDataField(parent));
        objectItem->setDataField(QStringLiteral("ПризнакГруппы"), plainDataField(objectItem->isGroup));
    }
    // Each record that passes here gets the current local time as its version, stored and new ones
    // alike.
    objectItem->setDataField(QStringLiteral("Версия"), plainDataField(QDateTime::currentDateTime()));
}

// A stored record takes the stored values of the fields the user does not
// edit (hidden and system fields the table does not show as hidden
// columns), so that a save writes them back unchanged.
void BaseDataSource::fillObjectItemHiddenAndSystemFields(ObjectItemSharedPointer objectItem)
{
    if (mainDataSource) {
        mainDataSource->fillObjectItemHiddenAndSystemFields(objectItem);
        return;
    }
    ObjectDataUnit *queries = objectDataUnitForQueries.data();
    // A new record has no stored values to read, so it is left as it is.
    if (!objectItem || !queries || objectItem->id == 0 || isTemporaryId(objectItem->id))
        return;
    // The first refresh makes the unit's field list available, from which the names are chosen;
    // the values of the one record are read by the second refresh below.
    queries->refresh(false);
    const DataHelper::DataUnit *unit = queries->getDataUnit();
    if (!unit)
        return;
    QStringList names;
    for (const FieldInfo &field : queries->getObjectFields(false)) {
        const QString kind = field.fieldType.fieldKind;
        if ((kind == QLatin1String("hidden") || kind == QLatin1String("system"))
            && !field.properties.value(QStringLiteral("ps")).toString().contains(QLatin1String("columnHidden")))
            names << field.fieldMetaAlias;
    }
    if (names.isEmpty())
        return;
    // The id is bound as a parameter and the names limit the query to the hidden and system
    // fields, so fields the user edits are not read and cannot be overwritten in the record.
    queries->refresh(QStringList{QStringLiteral("%1.%2 = :objectId").arg(unit->tableMetaAlias, unit->tableIdMetaAlias)},
                     QueryBindValueList{QueryBindValue(QStringLiteral("objectId"),
                                                       QVariant::fromValue<qulonglong>(objectItem->id))},
                     QStringList(), QStringList(), names, true);
    // A record deleted meanwhile gives nothing to keep.
    if (queries->getDataItemsCount() < 1)
        return;
    // Values the record already carried in these fields are replaced by the stored ones.
    for (const FieldInfo &field : queries->getObjectFieldsWithValues(0))
        objectItem->setDataField(field.fieldMetaAlias, dataFieldOf(field));
}

void BaseDataSource::saveObjectItem(ObjectItemSharedPointer objectItem, bool fillObjectItemHiddenAndSystemFieldsBeforeSave,
                                    bool fillObjectItemServiceFieldsBeforeSave)
{
    // Both flags are passed on unchanged; the choice between buffer, form and database is then
    // made by the main source's own settings.
    if (mainDataSource) {
        mainDataSource->saveObjectItem(objectItem, fillObjectItemHiddenAndSystemFieldsBeforeSave,
                                       fillObjectItemServiceFieldsBeforeSave);
        return;
    }
    ObjectDataUnit *rows = objectDataUnit.data();
    ObjectDataUnit *queries = objectDataUnitForQueries.data();
    if (!rows || !queries || !objectItem)
        return;
    // The stored values come first and the service fields second. The other way round, an old
    // version or link read from the database could replace the fresh one.
    if (fillObjectItemHiddenAndSystemFieldsBeforeSave)
        fillObjectItemHiddenAndSystemFields(objectItem);
    if (fillObjectItemServiceFieldsBeforeSave)
        fillObjectItemServiceFields(objectItem);
    // The row number decides later whether the record is new to the table: a value at or past the
    // row count means there is no row for it yet.
    int row = 0;
    ObjectDataUnit::DataItem item = rows->getObjectDataItemById(objectItem->id, row);
    if (item.getEmptyItem()) {
        item.setId(objectItem->id);
        item.setEmptyItem(false);
    }
    // Old item and state are taken before anything is changed, since the undo report needs them as
    // they were. For an automatic change they stay empty and -1, and no report is made.
    ObjectDataUnit::DataItem oldItem, newItem;
    int oldState = -1, newState = -1;
    if (!objectItem->isAuto) {
        oldItem = newItem = item;
        oldState = newState = getItemPointerState(objectItem->id);
    }
    // Fields the record does not carry keep the row's value, so a record with a few fields changes
    // just those.
    for (const FieldInfo &field : rows->getObjectFields(false)) {
        if (objectItem->findDataField(field.fieldMetaAlias))
            item.setDataField(field.fieldMetaAlias, objectItem->getDataField(field.fieldMetaAlias));
    }
    if (useItemsBuffer) {
        item.setId(objectItem->id);
        objectItem->newId = objectItem->id;
        rows->setObjectDataItem(item, row, false);
        // The history fields are filled in the unit's row, not in the local item. The row is
        // therefore read back, so that the item reported below contains them.
        rows->fillChangesHistoryFields(row);
        item = rows->getObjectDataItem(row, 100);
        setItemPointerState(objectItem->id, Edited, false);
        if (!objectItem->isAuto) {
            newItem = item;
            newState = getItemPointerState(objectItem->id);
        }
        // A row past the end becomes part of the table: it is listed as visible and the count
        // grows by one, from 4 to 5 for row 4. The signal with the number of visible rows goes out
        // for an added row, not for a change of an existing one.
        if (row >= rows->getDataItemsCount()) {
            visibleRows.append(row);
            rows->setDataItemsCount(row + 1, false);
            objectItem->state = Added;
            emit refreshed(visibleRows.size());
        }
    } else if (holdsUnstoredRows() && isTemporaryId(objectItem->id)) {
        // A line of an owner not stored yet stays in the form: written by
        // itself it would be a line of no record, and the owner's save
        // stores it with the others.
        if (row >= rows->getDataItemsCount()) {
            // A line added there: one more of the form's lines.
            visibleRows.append(row);
            rows->setDataItemsCount(row + 1, false);
            objectItem->state = Added;
        }
        rows->setObjectDataItem(item, row, false);
        keepUnstoredRow(item, false);
        objectItem->newId = objectItem->id;
        if (!objectItem->isAuto) {
            newItem = item;
            newState = getItemPointerState(objectItem->id);
        }
    } else {
#ifdef ZVMETAGUI_HAS_ZVBIZLOGIC
        // A temporary id means nothing to the database, so such a record is handed over with 0,
        // like one without an id.
        quint64 objectId = objectItem->id != 0 && !isTemporaryId(objectItem->id) ? objectItem->id : 0;
        // The loop below gives each field the unit lists the record's value. For a stored record
        // the refresh is therefore given the names of the fields the record carries; a new record
        // uses the unit's full refresh.
        if (objectId != 0)
            queries->refresh(QStringList(), QueryBindValueList(), QStringList(), QStringList(),
                             objectItem->getDataFieldsMetaAliases(), false);
        else
            queries->refresh(false);
        QList<FieldInfo> fields = queries->getObjectFields(false);
        for (FieldInfo &field : fields) {
            const ObjectItem::DataField data = objectItem->getDataField(field.fieldMetaAlias);
            field.currentValue = data.getValue();
            field.currentView = data.getView();
            field.currentType = data.getType();
            field.valid = data.isValid();
        }
        const ObjectOperationResult result = BaseBusinessLogic::saveObject(queries, objectId, fields);
        // A failed save ends here. The changes so far were made in a local item, so the table's
        // row stays as it was, and neither the change report nor savedObjectItem goes out.
        if (result.result != QLatin1String("SUCCESS")) {
            ZV_LOG(Log::ErrorMessages) << "BaseDataSource::Can't save object item" << objectItem->id;
            return;
        }
        item.setId(objectId);
        objectItem->newId = objectId;
        rows->setObjectDataItem(item, row, false);
        if (!objectItem->isAuto) {
            newItem = item;
            newState = getItemPointerState(objectItem->id);
        }
#else
        ZV_LOG(Log::ErrorMessages) << "BaseDataSource::Can't save object item without the business logic";
        return;
#endif
    }
    if (!objectItem->isAuto) {
        // The maps are built for the log alone, so the level is tested first to spare the work on
        // each save.
        if ((::logLevel & Log::ObjectsData) == Log::ObjectsData) {
            ZV_LOG(Log::ObjectsData) << "BaseDataSource::Data item map" << newItem.toMap();
            const QHash<QString, quint32> index = rows->getDataFieldsIndex();
            ZV_LOG(Log::ObjectsData) << "BaseDataSource::Data fields index" << index;
            for (auto it = index.cbegin(); it != index.cend(); ++it)
                ZV_LOG(Log::ObjectsData) << "BaseDataSource::Object field" << it.key();
        }
        // Sends the change on to scripts and to the undo list. Automatic changes skip this, but
        // savedObjectItem below is emitted for them as well.
        onSuccessfulRecordChanged(newItem, newState, oldItem, oldState);
    }
    emit savedObjectItem(objectItem);
}

// The call back of a child form that edited one buffered record.
void BaseDataSource::saveChildData(ObjectPropertyList _properties)
{
    if (mainDataSource) {
        mainDataSource->saveChildData(_properties);
        return;
    }
    const auto idProperty = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(_properties, QStringLiteral("objectId")));
    // A missing property counts as id 0, which below means a new line.
    DBSerial objectId = idProperty ? idProperty->value.toULongLong() : 0;
    const auto object = qSharedPointerObjectCast<ObjectInfoProperty>(
        ObjectProperty::findInList(_properties, QStringLiteral("objectInfo")));
    const auto parent = qSharedPointerObjectCast<ObjectInfoProperty>(
        ObjectProperty::findInList(_properties, QStringLiteral("parentObjectInfo")));
    if (!object || !parent || !objectDataHelper || !objectDataUnit)
        return;
    ObjectDataUnit *childUnit =
        objectDataHelper->getContentDataUnit(object->objectInfo, parent->objectInfo, ObjectHelper::ObjectInfo());
    // The child form's values are expected in this unit already. If it was not refreshed there is
    // nothing to take over, and the call ends without a change.
    if (!childUnit || !childUnit->isRefreshed())
        return;
    // A new line gets its id from refreshNewItem, through the map it fills. The same id is then
    // used for the record, for its buffer unit and for the child source, so the three mean one
    // line.
    if (objectId == 0) {
        QVariantMap fresh;
        refreshNewItem(&fresh);
        objectId = fresh.value(QStringLiteral("id")).toULongLong();
    }
    ObjectItem record;
    record.id = objectId;
    for (const FieldInfo &field : childUnit->getObjectFieldsWithValues(0)) {
        record.setDataField(field.fieldMetaAlias, dataFieldOf(field));
    }
    // Saved before the child's unit is filled below: that part reads the row back, and so gets the
    // service fields and history fields added by the save too.
    saveObjectItem(&record);
    const auto childSource = qSharedPointerObjectCast<ObjectDataSourceProperty>(
        ObjectProperty::findInList(_properties, QStringLiteral("objectDataSource")));
    auto *child = childSource ? qobject_cast<BaseDataSource *>(childSource->heldDataSource.data()) : nullptr;
    if (child && objectHelper) {
        const ObjectHelper::ObjectInfo bufferedRecord(objectHelper->getTableItemPurpose(getObjectInfo()), objectId, 0,
                                                      QVariantMap());
        // The unit belongs to the single line: its purpose is the table's item purpose with the
        // line's id. It is marked as prefilled, so the child form works on the values from the
        // buffer, and no serial number is generated for it.
        ObjectDataUnit *buffer =
            objectDataHelper->getContentDataUnit(bufferedRecord, getObjectInfo(), child->prefilledUniqueObjectInfo);
        if (buffer) {
            if (!buffer->isRefreshed())
                buffer->refresh(false);
            buffer->setPrefilledType(ObjectDataUnit::Prefilled);
            buffer->setGenerateSerialNumberOnPrefill(false);
            buffer->setDataItemsCount(1, true);
            int row = 0;
            const ObjectDataUnit::DataItem rowItem = objectDataUnit->getObjectDataItemById(objectId, row);
            // A copy of each field description receives the row's value. The value is looked up by
            // the alias the data unit uses, which is asked from the field rather than taken to be
            // fieldMetaAlias.
            for (FieldInfo field : objectDataUnit->getObjectFields(false)) {
                const ObjectDataUnit::DataItem::DataField data =
                    rowItem.getDataField(field.dataUnitFieldMetaAlias(false));
                field.currentValue = data.getValue();
                field.currentView = data.getView();
                field.currentType = data.getType();
                field.valid = data.isValid();
                buffer->setObjectFieldInfo(field, 0, false);
            }
        }
        // From here on the child source names the line by its id, also when the form was opened
        // for a new line with id 0.
        ObjectHelper::ObjectInfo info = child->getObjectInfo();
        info.objectId = objectId;
        child->setNewObjectInfo(info, true);
    }
    // Set after saveObjectItem, so the change counts beside the undo list whatever the report made
    // during the save decided.
    dataChangedFlag = true;
    changedBesideUndo = true;
    emit dataChanged(true);
    refreshChildData(_properties);
}

// For callers that own a plain record, such as one on the stack. The work is done on a shared
// copy, and the result, for instance a new id, is copied back. The copy goes back after a failed
// save too, so it is no sign of success. Stored hidden and system values are read just when the
// record is not buffered.
void BaseDataSource::saveObjectItem(ObjectItem *objectItem)
{
    if (!objectItem)
        return;
    auto copy = ObjectItemSharedPointer::create();
    copy->fromObjectItem(objectItem);
    saveObjectItem(copy, !useItemsBuffer, true);
    objectItem->fromObjectItem(copy.data());
}

void BaseDataSource::onSuccessfulRecordChanged(ObjectDataUnit::DataItem newDataItem, int newState,
                                               ObjectDataUnit::DataItem oldDataItem, int oldState)
{
    // The change is reported twice: with the items themselves, and as JSON text with the same four
    // parts.
    emit objectItemChanged(newDataItem, newState, oldDataItem, oldState);
    const QVariantMap json{{QStringLiteral("newDataItem"), newDataItem.toMap(true)},
                           {QStringLiteral("newState"), newState},
                           {QStringLiteral("oldDataItem"), oldDataItem.toMap(true)},
                           {QStringLiteral("oldState"), oldState}};
    emit objectItemChanged(systemUtils->variantMapToJson(json, true));
    // Rows stored directly are not offered to the undo list; the rest concerns buffered lines.
    if (!useItemsBuffer)
        return;
    const QString kind = newState == 0   ? codec("Добавление записи")
                         : newState == 3 ? codec("Удаление записи")
                                         : codec("Изменение записи");
    // The two maps have the shape restoreData reads back: "dataItem", "objectId" and "state". The
    // id comes from the side that has the record: from the new item when the old state is 0, and
    // from the old item when the new state is 3.
    const QVariantMap oldData{{QStringLiteral("cv"), kind},
                              {QStringLiteral("dataItem"), oldDataItem.toMap(true)},
                              {QStringLiteral("objectId"), QVariant::fromValue<quint64>(
                                                               oldState != 0 ? oldDataItem.getId() : newDataItem.getId())},
                              {QStringLiteral("state"), oldState}};
    const QVariantMap newData{{QStringLiteral("cv"), kind},
                              {QStringLiteral("dataItem"), newDataItem.toMap(true)},
                              {QStringLiteral("objectId"), QVariant::fromValue<quint64>(
                                                               newState == 3 ? oldDataItem.getId() : newDataItem.getId())},
                              {QStringLiteral("state"), newState}};
    // Reported for the form's undo list: a line's edit the list keeps is no
    // change beside it any more; one it does not keep counts beside it.
    reportKept = false;
    emit dataChanged(codec("Изменение табличной части \"%1\"").arg(getObjectAlias()), oldData, newData);
    // The flag was cleared just before the signal, so it can be true here only if something called
    // during the emit set it. A receiver connected through a queue would answer too late, and the
    // edit would count as not kept.
    if (reportKept)
        lineChangePending = false;
    else
        changedBesideUndo = true;
    reportKept = false;
}

// Puts back one step of the undo list. A map with "dataItem" is a line as reported by
// onSuccessfulRecordChanged; other maps are read as a serialized field, as reported by
// updateField. The result itself counts as a change of the form.
void BaseDataSource::restoreData(QVariantMap data)
{
    BaseDataSource *top = topDataSource();
    if (top != this) {
        top->restoreData(data);
        return;
    }
    ObjectDataUnit *rows = objectDataUnit.data();
    if (!rows)
        return;
    if (data.contains(QStringLiteral("dataItem"))) {
        ZV_LOG(Log::ObjectsData) << "BaseDataSource::Restore data item" << data;
        ObjectDataUnit::DataItem item;
        item.setObjectDataUnit(rows);
        item.fromMap(data.value(QStringLiteral("dataItem")).toMap(), true);
        const DBSerial objectId = data.value(QStringLiteral("objectId")).toULongLong();
        const int state = data.value(QStringLiteral("state")).toInt();
        // The state says what the line was at that step. With 0 or 3 it was not in the table, so
        // it is removed; with another value its fields are written back. Undoing an addition whose
        // old state is 0 thus takes the new line out.
        if (state != 0 && state != 3) {
            int row = 0;
            ObjectDataUnit::DataItem rowItem = rows->getObjectDataItemById(objectId, row);
            // The line may be missing now, as when a deletion is undone. It is then made anew
            // under its old id, and the count grows below.
            if (rowItem.getEmptyItem()) {
                rowItem.setId(objectId);
                rowItem.setEmptyItem(false);
            }
            for (const FieldInfo &field : rows->getObjectFields(false))
                rowItem.setDataField(field.fieldMetaAlias, item.getDataField(field.fieldMetaAlias));
            rows->setObjectDataItem(rowItem, row, false);
            setItemPointerState(objectId, Edited, true);
            if (row >= rows->getDataItemsCount()) {
                visibleRows.append(row);
                rows->setDataItemsCount(row + 1, false);
            }
            // The refresh comes before the selection, so a line that was put back is shown by the
            // time it is selected.
            refresh();
            emit selectItem(objectId, currentColumn);
        } else {
            rows->removeObjectDataItemById(objectId, true);
            rows->recalcDataItemsNumbers();
            setItemPointerState(objectId, Deleted, true);
            refresh();
        }
    } else {
        FieldInfo field;
        field.deserializeFromMap(data);
        // The field's description is taken from the unit if it knows the field, and only value,
        // view, type and validity come from the map. The map's own description serves when the
        // unit has none.
        const FieldInfo stored = rows->getObjectFieldInfo(field.fieldMetaAlias, 0);
        FieldInfo restored = stored.fieldName.isEmpty() ? field : stored;
        restored.currentValue = field.currentValue;
        restored.currentView = field.currentView;
        restored.currentType = field.currentType;
        restored.valid = field.valid;
        rows->setObjectFieldInfo(restored, 0, false);
        refreshField(restored);
        emit focusedField(restored);
    }
    dataChangedFlag = true;
    emit dataChanged(true);
}

// ---- the call back of the business logic ---------------------------------------------------------

void BaseDataSource::saveAlmostComplete(ObjectPropertyList _properties)
{
    if (mainDataSource) {
        mainDataSource->saveAlmostComplete(_properties);
        return;
    }
    // Handlers get the properties by name. Null entries are skipped, and of two properties with
    // the same name the later one remains.
    QVariantMap map;
    for (const ObjectPropertyPointer &property : _properties) {
        if (property)
            map.insert(property->name, property->toVariant());
    }
    // A handler may delete the whole form (a form's script).
    const QPointer<BaseDataSource> alive(this);
    emit savePostProcessing(map);
    if (alive)
        emit saveAlmostCompleted();
}

// Called by name when a "POST" started in saveStart is through. The signal goes out from the top
// source, and the guarded pointer is checked afterwards because a handler may have deleted that
// source.
void BaseDataSource::insertAlmostComplete(ObjectPropertyList _properties)
{
    const QPointer<BaseDataSource> top = topDataSource();
    emit top->insertAlmostCompleted();
    if (top)
        top->saveAlmostComplete(_properties);
}

// The counterpart for a "PUT", with the same guard; the two differ in the signal that comes before
// the common saveAlmostComplete.
void BaseDataSource::updateAlmostComplete(ObjectPropertyList _properties)
{
    const QPointer<BaseDataSource> top = topDataSource();
    emit top->updateAlmostCompleted();
    if (top)
        top->saveAlmostComplete(_properties);
}

// Ends the changed state of the form. The flags are kept in the top source, so they are cleared
// there whichever linked source receives the call.
void BaseDataSource::saveCompleted()
{
    BaseDataSource *top = topDataSource();
    top->dataChangedFlag = false;
    // The record is stored with its parts' lines: nothing is left beside
    // the undo list either.
    top->changedBesideUndo = false;
    top->changedParts.clear();
    emit top->dataChanged(false);
}

// Brings the buffer in line with the database after a save: new lines get their stored ids,
// deleted ones leave the unit, and the states are cleared. It reads the "objectItems" lists packed
// by prepareDataForSave, with the new ids filled in.
void BaseDataSource::updateDataAfterSave(const ObjectPropertyList &_properties)
{
    ObjectDataSource::updateDataAfterSave(_properties);
    if (!useItemsBuffer)
        return;
    // A source linked to a main source with child sources deletes the
    // records the save deleted through the main source, which takes their
    // rows in the child sources with them. Only the main rows' own records
    // count: the save carries the deletions of every buffered source, and a
    // line's id names another order just as well.
    if (mainDataSource && !mainDataSource->childDataSources.isEmpty()) {
        ObjectDataUnit *mainRows = topDataSource()->objectDataUnit.data();
        const QString mainPurpose =
            mainRows && mainRows->getDataUnit() ? mainRows->getDataUnit()->dataPurpose : QString();
        for (const ObjectPropertyPointer &property : _properties) {
            if (!property || property->name != QLatin1String("objectItems"))
                continue;
            ObjectItems items;
            items.fromMap(property->toVariant().toMap());
            if (mainPurpose.isEmpty() || items.dataPurpose != mainPurpose)
                continue;
            for (const ObjectItemSharedPointer &record : items.objectItems) {
                if (!record || record->state != Deleted || !mainRows)
                    continue;
                // One the main source has dropped already is gone: deleting
                // it again would only mark a stored id deleted once more.
                int row = 0;
                if (mainRows->getObjectDataItemById(record->id, row).getId() != record->id)
                    continue;
                bool ok = false;
                del(record->id, &ok);
            }
        }
    }
    ObjectDataUnit *rows = objectDataUnit.data();
    if (getObjectInfo().objectPurpose == QLatin1String("user_data_unit") || !rows)
        return;
    // Compared with the purpose written into the list when it was packed; lists of other part
    // tables are passed over.
    const QString purpose = rows->getDataUnit() ? rows->getDataUnit()->dataPurpose : QString();
    bool changed = false;
    for (const ObjectPropertyPointer &property : _properties) {
        if (!property || property->name != QLatin1String("objectItems"))
            continue;
        ObjectItems items;
        items.fromMap(property->toVariant().toMap());
        if (items.dataPurpose != purpose)
            continue;
        // The row numbers are read once for each list, and the loop goes by them. The unit
        // recounts its rows only after the loop is done.
        const QHash<DBSerial, quint32> numbers = rows->getObjectItemNumbers();
        for (const ObjectItemSharedPointer &record : items.objectItems) {
            if (!record || !numbers.contains(record->id))
                continue;
            // A line with a temporary id and newId 812 gets 812 as its row id and in its "Код"
            // field, and the current record follows if it was this line. With newId 0 no id came
            // back, and the line keeps its temporary one.
            if (isTemporaryId(record->id) && (record->state == Changed || record->state == Edited)) {
                const int row = int(numbers.value(record->id));
                ObjectDataUnit::DataItem item = rows->getObjectDataItem(row, 100);
                if (item.getEmptyItem() || record->newId == 0)
                    continue;
                item.setId(record->newId);
                item.setDataField(QStringLiteral("Код"), plainDataField(QVariant::fromValue<DBSerial>(record->newId)));
                rows->setObjectDataItem(item, row, false);
                changed = true;
                if (currentObjectId == record->id)
                    currentObjectId = record->newId;
            } else if (!isTemporaryId(record->id) && record->state == Deleted) {
                rows->removeObjectDataItemById(record->id, true);
                changed = true;
            }
        }
        rows->recalcDataItemsNumbers();
    }
    // Left in place, these states would make the next prepareDataForSave send the same lines once
    // more.
    topDataSource()->itemPointers.clear();
    // The lines went with the record's save: a part's mark of its changes
    // ends with it (else a new line dropped later found the part changed
    // and left the record's form asking to save what was stored).
    dropBufferedChanges();
    // The view is rebuilt only if ids or rows really changed; the current record is then shown
    // again, by its new id if it got one.
    if (changed) {
        refresh();
        showCurrentObjectId(false);
    }
}

// Clears the invalid mark of one cell in the top source's unit. A row outside the table is
// ignored.
void BaseDataSource::checkAndSetItemValid(int row, QString fieldMetaAlias)
{
    ObjectDataUnit *rows = topDataSource()->objectDataUnit.data();
    if (rows && row >= 0 && row < rows->getDataItemsCount())
        rows->setObjectFieldValid(fieldMetaAlias, true, row, false);
}

// ---- a field of the form's record ----------------------------------------------------------------

void BaseDataSource::updateField(FieldInfo fieldInfo)
{
    if (mainDataSource) {
        mainDataSource->updateField(fieldInfo);
        return;
    }
    ObjectDataUnit *rows = objectDataUnit.data();
    if (!rows)
        return;
    // Read before the new value is written, because it is the state the undo list goes back to.
    const FieldInfo old = rows->getObjectFieldInfo(fieldInfo.fieldMetaAlias, 0);
    if (fieldInfo.fieldName.isEmpty() && !old.fieldName.isEmpty()) {
        // A value alone (the controller's version stamp, a status): the
        // description of the field stays the unit's own.
        FieldInfo stored = old;
        stored.currentValue = fieldInfo.currentValue;
        stored.currentView = fieldInfo.currentView;
        stored.currentType = fieldInfo.currentType;
        stored.valid = fieldInfo.valid;
        rows->setObjectFieldInfo(stored, 0, false);
    } else {
        rows->setObjectField(fieldInfo);
        rows->setObjectFieldInfo(fieldInfo, 0, false);
    }
    // The value is stored by now, but such a field is neither reported nor counted: the form is
    // not marked as changed by it.
    if (fieldInfo.properties.value(QStringLiteral("ncd")).toBool() || fieldInfo.comment.isEmpty())
        return;
    // Reported for the form's undo list; a change the list does not keep
    // counts beside it.
    reportKept = false;
    // A field with this mark is not offered to the undo list. reportKept then stays false, so the
    // change counts beside the list, as does one the list refuses.
    if (!fieldInfo.properties.value(QStringLiteral("ps")).toString().contains(QLatin1String("notUseUndoRedo")))
        emit dataChanged(codec("Изменение поля \"%1\"").arg(fieldInfo.comment), old.serializeToMap(),
                         fieldInfo.serializeToMap());
    if (!reportKept)
        changedBesideUndo = true;
    reportKept = false;
    dataChangedFlag = true;
    emit dataChanged(true);
}
