// Record operations that open child forms ("GET", "COPY" through the
// interface), the properties every child form gets and its call back, the
// deletion mark and the group mark of a record, committing and cancelling a
// commit, the change-history and commit fields after a save, and releasing
// the data units.
#include "datasource/basedatasource.h"

#include "fieldedits/fieldedit.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectholdingproperties.h"

#include "datahelper.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objectitem.h"
#include "systemutils.h"

#ifdef ZVMETAGUI_HAS_ZVBIZLOGIC
#include "basebusinesslogic.h"
#endif

#include <QTextCodec>

namespace {

// Uses the codec that systemUtils supplies and falls back to UTF-8 while systemUtils is null, so
// decoding a literal does not depend on that object being there.
QString codec(const char *utf8)
{
    return systemUtils ? systemUtils->getCodec()->toUnicode(utf8) : QString::fromUtf8(utf8);
}

ObjectPropertyPointer valueProperty(const QString &name, const QVariant &value)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(name, value));
}

// Ids travel as quint64, which matches the toULongLong() that refreshChildData uses when it reads
// an id back from a property list.
ObjectPropertyPointer idProperty(const QString &name, DBSerial id)
{
    return valueProperty(name, QVariant::fromValue<quint64>(id));
}

// Kept as bytes and decoded with codec() where it is used. It is passed as "alternativeTemplate"
// for group records, both new ones from addGroup and existing ones recognised in
// getChildOperationProperties.
const char groupTemplate[] = "ГруппаСправочника";

} // namespace

// ---- child operations ----------------------------------------------------------------------------

ObjectOperationResult BaseDataSource::childOperation(const QString &operation, const ObjectPropertyList &properties)
{
    // The methods here that open forms ignore the returned result, so with a helper absent the
    // user action simply opens nothing.
    if (!objectGuiHelper || !objectHelper)
        return ObjectOperationResult(QStringLiteral("FAIL"), QString());
    return objectGuiHelper->executeChildOperation(
        objectHelper->getObjectInfoOfUserDataUnitObjectInfo(getObjectInfo()),
        objectHelper->getObjectInfoOfUserDataUnitObjectInfo(getParentObjectInfo()), operation, properties);
}

DBSerial BaseDataSource::parentGroupIdForNew() const
{
    // An open group wins over the link. With currentGroupId 7 the answer is 7 whatever the link
    // says. With currentGroupId 0 and a link through the parent record field to linkObjectId 42
    // the answer is 42, so the new record lands under the record whose children are listed. With
    // neither, the result is 0.
    if (currentGroupId == 0 && !linkFieldInfo.fieldMetaAlias.isEmpty()
        && linkFieldInfo.fieldMetaAlias == QStringLiteral("ИдентификаторРодительскойЗаписи"))
        return linkObjectId;
    return currentGroupId;
}

void BaseDataSource::standardRefresh()
{
    // A source that has a main one leaves the whole reload to it and emits nothing itself.
    // Otherwise the signal goes out first, then the rows are reloaded, and the basement comes
    // last.
    if (mainDataSource) {
        mainDataSource->refreshAll(false);
        return;
    }
    emit refreshData();
    refresh();
    refreshBasement();
}

void BaseDataSource::add()
{
    // With a main source set, the operation runs there, so the child form gets that source's
    // properties and calls back to it. The other public record operations here begin with the same
    // hand-over and must keep it before any use of their own state.
    if (mainDataSource) {
        mainDataSource->add();
        return;
    }
    // A new record under the parent's current record starts from the
    // parent's link value: the prefilled unit the new form will be given.
    if (parentDataSource && parentDataSource->objectDataUnit && objectDataHelper) {
        // Record id 0 is used because the new record has not been saved yet.
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
            ObjectHelper::ObjectInfo(QStringLiteral("part_item"), 0, 0, QVariantMap()), getObjectInfo(),
            ObjectHelper::ObjectInfo());
        if (unit) {
            // Values left in the unit by an earlier use would otherwise appear in the new form.
            // System and hidden fields keep what they hold, and the link is written only after
            // this clearing and the refresh.
            for (const FieldInfo &field : unit->getObjectFields(false)) {
                const QString kind = field.fieldType.fieldKind;
                if (kind != QLatin1String("system") && kind != QLatin1String("hidden"))
                    unit->setObjectFieldValue(field.fieldMetaAlias, QVariant(), 0, false);
            }
            unit->refresh(false);
            ObjectDataUnit *parentRows = parentDataSource->objectDataUnit.data();
            int row = 0;
            const ObjectDataUnit::DataItem parentItem =
                parentRows->getObjectDataItemById(parentDataSource->currentObjectId, row);
            // The look-up may return an item other than the one asked for, so its id is compared.
            // The test against 0 matters as well: with no current record, an empty item with id 0
            // would also compare equal and its blank link would be copied.
            if (parentItem.getId() == parentDataSource->currentObjectId && parentDataSource->currentObjectId != 0) {
                const ObjectDataUnit::DataItem::DataField link = parentItem.getDataField(parentTableField);
                // Value, view and type are set together, so the child's link field has the id, its
                // display text and its type without another look-up. The field is named by
                // parentTableField in the parent and by parentLinkTableField in the child.
                unit->setObjectFieldValue(parentLinkTableField, link.getValue(), 0, false);
                unit->setObjectFieldView(parentLinkTableField, link.getView(), 0, false);
                unit->setObjectFieldType(parentLinkTableField, link.getType(), 0, false);
            }
            // Set even when no parent row matched; the new form then starts from a prefilled unit
            // whose link is blank.
            unit->setPrefilledType(ObjectDataUnit::Prefilled);
        }
    }
    // Id 0 keeps "objectId" out of the list, which is how the form is told to make a new record.
    ObjectPropertyList properties = getChildOperationProperties(0);
    if (showGroups) {
        properties.append(idProperty(QStringLiteral("parentObjectId"), parentGroupIdForNew()));
        properties.append(valueProperty(QStringLiteral("groupMark"), false));
    }
    childOperation(QStringLiteral("GET"), properties);
}

void BaseDataSource::addGroup()
{
    if (mainDataSource) {
        mainDataSource->addGroup();
        return;
    }
    // Without showGroups none of the three group properties is added, so this opens the same form
    // as a plain new record would.
    ObjectPropertyList properties = getChildOperationProperties(0);
    if (showGroups) {
        properties.append(idProperty(QStringLiteral("parentObjectId"), parentGroupIdForNew()));
        properties.append(valueProperty(QStringLiteral("groupMark"), true));
        properties.append(valueProperty(QStringLiteral("alternativeTemplate"), codec(groupTemplate)));
    }
    childOperation(QStringLiteral("GET"), properties);
}

void BaseDataSource::edit(DBSerial objectId)
{
    if (mainDataSource) {
        mainDataSource->edit(objectId);
        return;
    }
    ObjectPropertyList properties = getChildOperationProperties(objectId);
    // The group itself can be edited while it is open, and must not be given as its own parent.
    // With currentGroupId 7, editing record 12 passes parentObjectId 7, while editing record 7
    // passes none.
    if (showGroups && currentGroupId != 0 && objectId != currentGroupId)
        properties.append(idProperty(QStringLiteral("parentObjectId"), currentGroupId));
    childOperation(QStringLiteral("GET"), properties);
}

void BaseDataSource::view(DBSerial objectId)
{
    if (mainDataSource) {
        mainDataSource->view(objectId);
        return;
    }
    ObjectPropertyList properties = getChildOperationProperties(objectId);
    // A prefilled unit is handed to the form directly, together with the unique info that
    // identifies it; the two properties belong together.
    if (objectDataUnit && objectDataUnit->getPrefilledType() != ObjectDataUnit::NotPrefilled) {
        properties.append(ObjectPropertyPointer(
            new ObjectQObjectProperty(QStringLiteral("prefilledObjectDataUnit"), objectDataUnit.data())));
        properties.append(ObjectPropertyPointer(
            new ObjectInfoProperty(QStringLiteral("uniqueObjectInfo"), prefilledUniqueObjectInfo)));
    }
    // This property is what separates viewing from editing, since both run the "GET" operation.
    properties.append(valueProperty(QStringLiteral("readOnly"), true));
    childOperation(QStringLiteral("GET"), properties);
}

void BaseDataSource::copy(DBSerial objectId)
{
    if (mainDataSource) {
        mainDataSource->copy(objectId);
        return;
    }
    // The id names the record to copy from; the operation name alone tells the form that the
    // result is a new record.
    childOperation(QStringLiteral("COPY"), getChildOperationProperties(objectId));
}

void BaseDataSource::askGroupMark(bool *groupMark, bool *askResult)
{
    // Both answers get their defaults before any early return, so leaving without a choice reads
    // as "group, but not confirmed". Callers must look at askResult before they trust groupMark.
    // Either pointer may be null.
    if (groupMark)
        *groupMark = true;
    if (askResult)
        *askResult = false;
    if (alwaysAddGroups) {
        if (askResult)
            *askResult = true;
        return;
    }
    if (!systemUtils)
        return;
    // The answer is the index of the button in the list: 0 is a group, 1 a record. The cancel
    // button at index 2, and any other number, leaves askResult false.
    const int answer = systemUtils->showQuestionMessage(
        codec("Выберите признак группы"),
        QStringList{codec("Группа#default"), codec("Запись"), codec("Отмена#escape")}, 0);
    if (answer != 0 && answer != 1)
        return;
    if (groupMark)
        *groupMark = answer == 0;
    if (askResult)
        *askResult = true;
}

// ---- the properties of a child form --------------------------------------------------------------

ObjectPropertyList BaseDataSource::getChildOperationProperties()
{
    // The form without an id describes a record that does not exist yet.
    return getChildOperationProperties(0);
}

ObjectPropertyList BaseDataSource::getChildOperationProperties(DBSerial objectId)
{
    ObjectPropertyList properties;
    if (objectId != 0)
        properties.append(idProperty(QStringLiteral("objectId"), objectId));
    ObjectDataUnit *rows = objectDataUnit.data();
    // Decides whether an existing record opens with the group template. New records are left out
    // here because addGroup adds the template itself.
    if (showGroups && objectId != 0 && rows) {
        int row = 0;
        const ObjectDataUnit::DataItem item = rows->getObjectDataItemById(objectId, row);
        bool group = false;
        // The record is not among the loaded rows. The group that is open need not be listed among
        // its own children, so it is recognised by its id; any other unlisted record is treated as
        // a plain one.
        if (item.getId() != objectId) {
            group = objectId == currentGroupId;
        } else {
            // The field is searched for first because a unit may have no group mark at all, in
            // which case the record counts as no group.
            for (const FieldInfo &field : rows->getObjectFields(false)) {
                if (field.fieldMetaAlias == QStringLiteral("ПризнакГруппы")) {
                    group = item.getDataField(field.fieldMetaAlias).getValue().toBool();
                    break;
                }
            }
        }
        if (group)
            properties.append(valueProperty(QStringLiteral("alternativeTemplate"), codec(groupTemplate)));
    }
    // The field, the linked record's id and its type are passed as a set, and left out altogether
    // when the source is not linked, so the form does not receive a link without a field.
    if (!linkFieldInfo.fieldMetaAlias.isEmpty() || !linkFieldInfo.fieldName.isEmpty()) {
        properties.append(ObjectPropertyPointer(new ObjectFieldInfoProperty(QStringLiteral("linkFieldInfo"), linkFieldInfo)));
        properties.append(idProperty(QStringLiteral("linkObjectId"), linkObjectId));
        properties.append(valueProperty(QStringLiteral("linkObjectTypeAlias"), linkObjectTypeAlias));
    }
    // With the items buffer the form works on a one-row unit filled here, and its result comes
    // back through another slot than without the buffer.
    if (useItemsBuffer) {
        const ObjectHelper::ObjectInfo unique(QStringLiteral("buffer"), 0, 0, QVariantMap());
        ObjectDataUnit *unit = nullptr;
        if (objectHelper && objectDataHelper) {
            const ObjectHelper::ObjectInfo record(objectHelper->getTableItemPurpose(getObjectInfo()), objectId, 0,
                                                  QVariantMap());
            unit = objectDataHelper->getContentDataUnit(record, getObjectInfo(), unique);
        }
        if (unit && rows) {
            // The unit is loaded before its row count and fields are set, since a later load could
            // replace what is written into it.
            if (!unit->isRefreshed())
                unit->refresh(false);
            unit->setPrefilledType(ObjectDataUnit::Prefilled);
            unit->setGenerateSerialNumberOnPrefill(false);
            // The form edits one record, so the unit is cut to a single row; the loop below fills
            // row 0.
            unit->setDataItemsCount(1, true);
            ObjectDataUnit::DataItem source;
            if (objectId != 0) {
                int row = 0;
                source = rows->getObjectDataItemById(objectId, row);
            } else {
                // No row exists for a new record, so its starting values come from refreshNewItem
                // as a map and are turned into an item.
                QVariantMap fresh;
                refreshNewItem(&fresh, true);
                // The new record is made by the unit for queries (its
                // fields in that unit's order).
                source.setObjectDataUnit(objectDataUnitForQueries ? objectDataUnitForQueries.data() : rows);
                source.fromMap(fresh, false);
            }
            // Taken by value on purpose: the current value, view, type and validity are put into
            // this copy, and the field descriptions of the rows stay as they are. The item is read
            // by the data unit alias of the field.
            for (FieldInfo field : rows->getObjectFields(false)) {
                const ObjectDataUnit::DataItem::DataField data = source.getDataField(field.dataUnitFieldMetaAlias(false));
                field.currentValue = data.getValue();
                field.currentView = data.getView();
                field.currentType = data.getType();
                field.valid = data.isValid();
                unit->setObjectFieldInfo(field, 0, false);
            }
        }
        properties.append(valueProperty(QStringLiteral("buffered"), true));
        properties.append(ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("uniqueObjectInfo"), unique)));
        properties.append(ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), this)));
        // The leading "1" is the mark Qt's SLOT() macro puts before a slot signature. The text has
        // to match the slot's name and argument type exactly, as the compiler does not check it.
        properties.append(valueProperty(QStringLiteral("refreshMethod"), QStringLiteral("1saveChildData(ObjectPropertyList)")));
    } else {
        properties.append(ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), this)));
        properties.append(
            valueProperty(QStringLiteral("refreshMethod"), QStringLiteral("1refreshChildData(ObjectPropertyList)")));
    }
    // The child window takes over the root window's image. The property object itself is shared,
    // not copied, and is skipped when the root has none.
    if (ObjectBase *root = getRootObject()) {
        const auto image = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(root->getAllProperties(), QStringLiteral("windowImage")));
        if (image)
            properties.append(image);
    }
    properties.append(valueProperty(QStringLiteral("modal"), isModal()));
    properties.append(valueProperty(QStringLiteral("hasPartnership"), hasPartnership));
    properties.append(valueProperty(QStringLiteral("hasSilentPartnership"), hasSilentPartnership));
    // Runs last, when the properties common to the child forms are already in the list.
    addPrivateProperties(properties);
    return properties;
}

// ---- the call backs of child forms ---------------------------------------------------------------

void BaseDataSource::refreshChildData(ObjectPropertyList _properties)
{
    if (mainDataSource) {
        mainDataSource->refreshChildData(_properties);
        return;
    }
    // Gives a null pointer when the property is absent or is not a plain value property, so each
    // use below tests it first.
    const auto valueOf = [&_properties](const char *name) {
        return qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(_properties, QLatin1String(name)));
    };
    // The signal without an id goes out on each call, the one with an id only when the form passed
    // "objectId". After a commit the list is empty, so only the first is sent.
    emit childDataChanged();
    if (const auto id = valueOf("objectId"))
        emit childDataChanged(DBSerial(id->value.toULongLong()));
    standardRefresh();
    const auto selected = valueOf("selectedObjectId");
    const auto moving = valueOf("movingObjectIdList");
    // Sent only when a move supplied both the target and the list of moved ids, and after the
    // reload, so that receivers find the new rows.
    if (selected && moving) {
        emit refreshOnMovingParentObject(DBSerial(selected->value.toULongLong()));
        emit onMovingDataChanged(selected->value.toInt(), QVariant(moving->value.toList()));
    }
}

// ---- marks of a record ---------------------------------------------------------------------------

bool BaseDataSource::toggleRecordFlag(DBSerial objectId, const QString &flagField)
{
#ifdef ZVMETAGUI_HAS_ZVBIZLOGIC
    ObjectDataUnit *queries = objectDataUnitForQueries.data();
    if (!queries || !queries->getDataUnit())
        return false;
    const DataHelper::DataUnit *unit = queries->getDataUnit();
    const QueryBindValueList bind{QueryBindValue(QStringLiteral("objectId"), QVariant::fromValue<quint64>(objectId))};
    // Reads the record afresh into the unit for queries, because the flag to turn over must be the
    // stored one and not the one on screen. The id is bound, and only metadata names go into the
    // text.
    queries->refresh(QStringList{QStringLiteral("%1.%2 = :objectId").arg(unit->tableMetaAlias, unit->tableIdMetaAlias)},
                     bind, QStringList(), QStringList(), QStringList(), true);
    // The record may have been deleted meanwhile; there is then nothing to turn over.
    if (queries->getDataItemsCount() == 0)
        return false;
    // A stored true is written as false and the other way round, so calling this twice brings the
    // flag back.
    const bool flag = queries->getObjectFieldValue(flagField, 0).toBool();
    queries->setObjectFieldValue(flagField, !flag, 0, false);
    // The mark alone is written: the record's other fields, as read here,
    // would undo a change another session committed before the write.
    const ObjectOperationResult result =
        BaseBusinessLogic::updateObject(queries, objectId, queries->getObjectFieldsWithValues(0, {flagField}));
    // False stands for a record not found as well as for a refused write.
    return result.result == QLatin1String("SUCCESS");
#else
    Q_UNUSED(objectId)
    Q_UNUSED(flagField)
    return false;
#endif
}

void BaseDataSource::delMark(DBSerial objectId)
{
    if (mainDataSource) {
        mainDataSource->delMark(objectId);
        return;
    }
    if (!objectDataUnitForQueries)
        return;
    // The result is not looked at: the reload shows the mark as it is stored, whether or not the
    // write went through.
    toggleRecordFlag(objectId, QStringLiteral("ПометкаУдаления"));
    standardRefresh();
}

void BaseDataSource::convertType(DBSerial objectId)
{
    if (mainDataSource) {
        mainDataSource->convertType(objectId);
        return;
    }
    ObjectDataUnit *queries = objectDataUnitForQueries.data();
    if (!queries || !queries->getDataUnit())
        return;
    const QueryBindValueList bind{QueryBindValue(QStringLiteral("objectId"), QVariant::fromValue<quint64>(objectId))};
    // Looks for records that name this one as their parent. This has to come before
    // toggleRecordFlag, which reloads the same unit with another condition and so replaces the
    // result.
    queries->refresh(QStringList{QStringLiteral("%1.%2 = :objectId")
                                     .arg(queries->getDataUnit()->tableMetaAlias,
                                          QStringLiteral("ИдентификаторРодительскойЗаписи"))},
                     bind, QStringList(), QStringList(), QStringList(), true);
    // A group with children may not become a plain record, as they would then hang under something
    // that is no group. The same stop applies in the other direction.
    if (queries->getDataItemsCount() > 0) {
        if (systemUtils)
            systemUtils->showErrorMessage(codec("У изменяемого элемента присутствуют дочерние записи"), QString(),
                                          QString(), QString(), 0, 3);
        return;
    }
    toggleRecordFlag(objectId, QStringLiteral("ПризнакГруппы"));
    standardRefresh();
}

// ---- commit --------------------------------------------------------------------------------------

void BaseDataSource::commit(DBSerial objectId)
{
    if (mainDataSource) {
        mainDataSource->commit(objectId);
        return;
    }
#ifdef ZVMETAGUI_HAS_ZVBIZLOGIC
    ObjectDataUnit *queries = objectDataUnitForQueries.data();
    if (!queries)
        return;
    // Rows are reloaded only after a success. The empty list makes refreshChildData announce the
    // change without an id, and the current record is shown again once the rows are fresh.
    if (BaseBusinessLogic::commitObject(queries, objectId).result == QLatin1String("SUCCESS")) {
        refreshChildData(ObjectPropertyList());
        showCurrentObjectId(false);
    }
#else
    Q_UNUSED(objectId)
#endif
}

void BaseDataSource::cancelCommit(DBSerial objectId)
{
    if (mainDataSource) {
        mainDataSource->cancelCommit(objectId);
        return;
    }
#ifdef ZVMETAGUI_HAS_ZVBIZLOGIC
    ObjectDataUnit *queries = objectDataUnitForQueries.data();
    if (!queries)
        return;
    // Follows the same steps as commit, so the two must be changed together.
    if (BaseBusinessLogic::cancelCommitObject(queries, objectId).result == QLatin1String("SUCCESS")) {
        refreshChildData(ObjectPropertyList());
        showCurrentObjectId(false);
    }
#else
    Q_UNUSED(objectId)
#endif
}

void BaseDataSource::copyStoredFieldsToEditors(const QStringList &fieldMetaAliases, const QList<FieldEdit *> &fieldEdits)
{
    if (!objectDataHelper || !objectDataUnit)
        return;
    // The stored values are taken from the object's content unit, which the caller must already
    // have reloaded after the save. It is not loaded here; one that has not been refreshed ends
    // the method without a change.
    ObjectDataUnit *stored =
        objectDataHelper->getContentDataUnit(getObjectInfo(), getParentObjectInfo(), ObjectHelper::ObjectInfo());
    if (!stored || !stored->isRefreshed())
        return;
    // The form's record takes the stored values also where no editor shows
    // them: a later save writes the record's fields as the form holds them,
    // and an old commit mark there would cancel the commit unasked.
    for (const QString &alias : fieldMetaAliases) {
        // Skips an alias that came back empty, a form without a record, and a field absent from
        // either unit.
        if (alias.isEmpty() || objectDataUnit->getDataItemsCount() <= 0 || objectDataUnit->getObjectField(alias).isEmpty()
            || stored->getObjectField(alias).isEmpty())
            continue;
        objectDataUnit->setObjectFieldValue(alias, stored->getObjectFieldValue(alias, 0), 0, false);
        objectDataUnit->setObjectFieldView(alias, stored->getObjectFieldView(alias, 0), 0, false);
    }
    for (FieldEdit *edit : fieldEdits) {
        if (!edit || !fieldMetaAliases.contains(edit->getFieldMetaAlias()))
            continue;
        const QString alias = edit->getFieldMetaAlias();
        FieldInfo field = edit->getFieldInfo();
        field.currentValue = stored->getObjectFieldValue(alias, 0);
        field.currentView = stored->getObjectFieldView(alias, 0);
        objectDataUnit->setObjectFieldValue(alias, field.currentValue, 0, false);
        objectDataUnit->setObjectFieldView(alias, field.currentView, 0, false);
        edit->setField(field);
        // Set after setField, so the mark stands whatever setField does to it. fillDerivedFields
        // deliberately leaves this out.
        edit->setChanged(true);
    }
}

void BaseDataSource::fillChangesHistoryFields(QList<FieldEdit *> fieldEdits)
{
    if (mainDataSource) {
        mainDataSource->fillChangesHistoryFields(fieldEdits);
        return;
    }
    if (!objectDataHelper)
        return;
    QString creatingDate, creator, editingDate, editor;
    if (!objectDataHelper->getChangesHistoryFieldsForObject(getObjectInfo(), getParentObjectInfo(), creatingDate,
                                                            creator, editingDate, editor))
        return;
    // Only the editing date and the editor are copied; the creation pair is fetched by the same
    // call but left alone.
    copyStoredFieldsToEditors(QStringList{editingDate, editor}, fieldEdits);
}

void BaseDataSource::fillCommitFields(QList<FieldEdit *> fieldEdits)
{
    if (mainDataSource) {
        mainDataSource->fillCommitFields(fieldEdits);
        return;
    }
    copyStoredFieldsToEditors(QStringList{QStringLiteral("Зафиксирован")}, fieldEdits);
}

void BaseDataSource::fillDerivedFields(QList<FieldEdit *> fieldEdits)
{
    if (mainDataSource) {
        mainDataSource->fillDerivedFields(fieldEdits);
        return;
    }
    // Values are read from and written to row 0, so both units must have at least one row.
    if (!objectDataHelper || !objectDataUnit || objectDataUnit->getDataItemsCount() <= 0)
        return;
    ObjectDataUnit *stored =
        objectDataHelper->getContentDataUnit(getObjectInfo(), getParentObjectInfo(), ObjectHelper::ObjectInfo());
    if (!stored || !stored->isRefreshed() || stored->getDataItemsCount() <= 0)
        return;
    // Not marked changed: the user typed none of it, and the next save
    // writes it as stored.
    QStringList derived;
    // Only fields declared read-only are taken over, which leaves alone whatever the user can
    // type. Their aliases are collected so that the second loop touches the matching editors and
    // no others.
    for (const FieldInfo &field : objectDataUnit->getObjectFields(false)) {
        if (!field.declaredReadOnly() || stored->getObjectField(field.fieldMetaAlias).isEmpty())
            continue;
        derived << field.fieldMetaAlias;
        objectDataUnit->setObjectFieldValue(field.fieldMetaAlias, stored->getObjectFieldValue(field.fieldMetaAlias, 0),
                                            0, false);
        objectDataUnit->setObjectFieldView(field.fieldMetaAlias, stored->getObjectFieldView(field.fieldMetaAlias, 0), 0,
                                           false);
    }
    for (FieldEdit *edit : fieldEdits) {
        if (!edit || !derived.contains(edit->getFieldMetaAlias()))
            continue;
        FieldInfo field = edit->getFieldInfo();
        field.currentValue = objectDataUnit->getObjectFieldValue(field.fieldMetaAlias, 0);
        field.currentView = objectDataUnit->getObjectFieldView(field.fieldMetaAlias, 0);
        edit->setField(field);
    }
}

// ---- releasing the units -------------------------------------------------------------------------

void BaseDataSource::clearDataSource()
{
    // The units are released by the topmost source, so a call on any source below it is passed up.
    BaseDataSource *top = topDataSource();
    if (top != this) {
        top->clearDataSource();
        return;
    }
    if (!objectDataUnit)
        return;
    ZV_LOG(Log::Objects) << "BaseDataSource::Clear data source";
    if (objectDataHelper) {
        objectDataHelper->deleteObjectDataUnit(objectDataUnit.data(), true, true);
        objectDataHelper->deleteObjectDataUnit(prefilledObjectDataUnit.data(), true, true);
        objectDataHelper->deleteObjectDataUnit(objectDataUnitForQueries.data(), true, true);
    }
    // The conditions and their bind values go together, because a condition that names a bind
    // would be left without its value. They are cleared even when there is no helper to delete the
    // units.
    whereConditions.clear();
    bindValues.clear();
    sortOrders.clear();
    fieldTypes.clear();
}
