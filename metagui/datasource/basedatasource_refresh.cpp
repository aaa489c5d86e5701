// The data source: binding the data units, loading the rows, the basement
// and the reload on changes announced by other connections.
#include "datasource/basedatasource.h"
#include "datasource/unitrefreshscope.h"

#include "objects/objects_p.h"

#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QMetaMethod>
#include <QSet>

#include <memory>

using zvobjects::codecText;

namespace zvdatasource {

namespace {
// A counter and not a flag, because scopes can nest: with two open, the end of the inner one
// leaves 1 and unitRefreshRunning() stays true until the outer one ends. It is shared by all data
// sources and is a plain int, so scopes have to be opened and closed on one thread.
int unitRefreshDepth = 0;
} // namespace

bool unitRefreshRunning()
{
    return unitRefreshDepth > 0;
}

UnitRefreshScope::UnitRefreshScope()
{
    ++unitRefreshDepth;
}

UnitRefreshScope::~UnitRefreshScope()
{
    --unitRefreshDepth;
}

} // namespace zvdatasource

namespace {

// The comparison is with the full mask, so if ObjectsData consists of several bits, all of them
// must be set.
bool objectsDataLogged()
{
    return (logLevel & Log::ObjectsData) == Log::ObjectsData;
}

} // namespace

// One of the three properties on the root is enough to mark a choice form. Without a root the info
// of the base class is returned unchanged.
ObjectHelper::ObjectInfo BaseDataSource::getUniqueObjectInfo() const
{
    ObjectHelper::ObjectInfo unique = ObjectDataSource::getUniqueObjectInfo();
    const ObjectBase *root = getRootObject();
    if (!root)
        return unique;
    // The list window and a form opened from it to choose have the same
    // names: the rows are shared by name, and the choice form's browsing
    // would be what the list window shows once the choice is cancelled.
    const ObjectPropertyList properties = root->getAllProperties();
    for (const char *name : {"lineEdit", "movingObjectId", "movingObjectIds"}) {
        if (ObjectProperty::findInList(properties, QLatin1String(name))) {
            // The root's address in hexadecimal tells apart roots that exist at the same time:
            // 0x1f40 gives "_choice_1f40". The break keeps the suffix from being added twice when
            // a root has several of these properties.
            unique.objectPurpose += QStringLiteral("_choice_%1").arg(quintptr(root), 0, 16);
            break;
        }
    }
    return unique;
}

// Call it through bindUnit(), which gives back the unit being replaced; a direct call would take
// another count in the registry with nothing to release it. Null comes back when there is no
// helper.
ObjectDataUnit *BaseDataSource::obtainUnit(const ObjectHelper::ObjectInfo &unique) const
{
    if (!objectDataHelper)
        return nullptr;
    return objectDataHelper->getContentDataUnit(getObjectInfo(), getParentObjectInfo(), unique);
}

// Brings slot in line with the current object, parent and unique infos, so these must be set
// before the call. The slot takes whatever the look-up returns, null included, and callers must
// check the result.
ObjectDataUnit *BaseDataSource::bindUnit(QPointer<ObjectDataUnit> &slot, const ObjectHelper::ObjectInfo &unique)
{
    // Each look-up counts one more user of the unit in the registry: a unit
    // that still shows the same object is kept, another one is given back.
    ObjectDataUnit *current = slot.data();
    if (current && current->getObjectInfo() == getObjectInfo()
        && current->getParentObjectInfo() == getParentObjectInfo() && current->getUniqueObjectInfo() == unique)
        return current;
    if (current && objectDataHelper)
        objectDataHelper->deleteObjectDataUnit(current, true, true);
    slot = obtainUnit(unique);
    return slot.data();
}

// The flag makes a repeated call return at once. Signals are connected to signals, so an emission
// of the main source comes out of this one with the same arguments.
void BaseDataSource::connectToMainDataSource()
{
    if (!mainDataSource || connectedToMain)
        return;
    connectedToMain = true;
    // Every signal this class declares is repeated; the signals of the
    // object model below (creation, destruction) stay each object's own.
    const QMetaObject *meta = &BaseDataSource::staticMetaObject;
    // Starting at methodOffset() leaves out what the base classes declare. A signal added to this
    // class later is repeated without any change here, while one declared in a derived class is
    // not, as the meta object is that of BaseDataSource.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal)
            continue;
        connect(mainDataSource, method, this, method, Qt::UniqueConnection);
    }
}

// Counts as an automatic refresh: a source with canManualRefreshOnly set stops before its units
// are bound.
void BaseDataSource::refreshDataSource()
{
    refreshDataSource(true, false, false);
}

// Passing the flag makes this a manual refresh, so refreshDataSource(true) loads a source with
// canManualRefreshOnly, whereas refreshDataSource() without arguments does not.
void BaseDataSource::refreshDataSource(bool emitSignals)
{
    refreshDataSource(emitSignals, true, false);
}

void BaseDataSource::refreshDataSource(bool emitSignals, bool isManualRefresh)
{
    refreshDataSource(emitSignals, isManualRefresh, false);
}

// Runs in stages that build on one another: find the main or copied source, reset the buffer, bind
// and prefill the units, collect the parameters, announce them, then report features and state. A
// unit that cannot be bound or has no description ends the method before initialized() is emitted.
// Rows under the current conditions are loaded by refresh(), not here.
void BaseDataSource::refreshDataSource(bool emitSignals, bool isManualRefresh, bool refreshMainDataSource)
{
    ObjectBase *root = getRootObject();
    if (!root)
        return;
    if (mainDataSource) {
        // The main source is refreshed only on request, and it gets false for the last argument,
        // so the request climbs one step and not the whole chain.
        if (refreshMainDataSource)
            mainDataSource->refreshDataSource(emitSignals, isManualRefresh, false);
        return;
    }
    if (!mainDataSourceObjectName.isEmpty()) {
        ObjectDataSource *found = ObjectDataSource::findDataSource(this, mainDataSourceObjectName,
                                                                   !mainDataSourcePropertyName.isEmpty(), false);
        auto *main = qobject_cast<BaseDataSource *>(found);
        // Refuses itself and any source whose chain already ends here. If A had B as main and B
        // had A, the calls passed on to the main source would go round without end. When no main
        // source is accepted, mainDataSource stays unset and the next call searches again.
        if (main && main != this && main->topDataSource() != this) {
            mainDataSource = main;
            connectToMainDataSource();
        }
        // A source that names a main one stops here whether or not it was found, so it binds no
        // units of its own.
        return;
    }
    if (!copyDataSourceObjectName.isEmpty()) {
        // A copied source lends only its description: infos, link, features and root ids. Unlike
        // with a main source, the method goes on and binds units of its own, and bindUnit()
        // compares the infos set here, so they have to be in place first.
        copyDataSource = qobject_cast<BaseDataSource *>(ObjectDataSource::findDataSource(
            this, copyDataSourceObjectName, !copyDataSourcePropertyName.isEmpty(), false));
        if (copyDataSource && copyDataSource != this) {
            setObjectInfo(copyDataSource->getObjectInfo());
            setParentObjectInfo(copyDataSource->getParentObjectInfo());
            copyDataSource->fillLinkParams(linkFieldInfo, linkObjectId, linkObjectTypeAlias);
            tableFeatures = copyDataSource->getTableFeatures();
            applyFeatureFlags(ObjectPropertyList(), false);
            copyDataSource->fillRootParams(rootObjectId, rootChildObjectIds);
        }
    }
    // Placed before the resets, so an automatic call leaves the buffer and the rows of such a
    // source as they are.
    if (!isManualRefresh && canManualRefreshOnly)
        return;

    // Pointers, visible positions and temporary ids all refer to the rows about to be replaced, so
    // they are reset together. Temporary ids are counted up again from maxStoredItemId.
    itemPointers.clear();
    maxItemId = maxStoredItemId;
    visibleRows.clear();
    // The buffered lines are read again as stored: their changes are gone.
    if (useItemsBuffer)
        dropBufferedChanges();

    if (!bindUnit(objectDataUnit, getUniqueObjectInfo()))
        return;
    objectDataUnit->setVirtualPartObjectInfo(getVirtualPartObjectInfo());
    if (doNotUseOffset)
        objectDataUnit->setDoNotUseOffset(true);
    // A unit that was kept, or that another user has already loaded, is not read a second time.
    if (!objectDataUnit->isRefreshed())
        objectDataUnit->refresh(false);
    if (!objectDataUnit->getDataUnit())
        return;

    // A second unit for queries: in a buffered source refresh() uses it to find the ids that pass
    // the filters, while objectDataUnit goes on holding the rows of the owner.
    if (!bindUnit(objectDataUnitForQueries, getUniqueObjectInfoForQueries()))
        return;
    objectDataUnitForQueries->setVirtualPartObjectInfo(getVirtualPartObjectInfo());
    if (!objectDataUnitForQueries->isRefreshed())
        objectDataUnitForQueries->refresh(false);
    if (!objectDataUnitForQueries->getDataUnit())
        return;

    // A property that is missing or of another type gives a null pointer, and the member keeps the
    // value it had.
    if (const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(rootProperty(QStringLiteral("buffered"))))
        buffered = p->value.toBool();
    if (const auto p = qSharedPointerObjectCast<ObjectInfoProperty>(rootProperty(QStringLiteral("uniqueObjectInfo"))))
        prefilledUniqueObjectInfo = p->objectInfo;

    // The unique info read just above decides which prefilled unit is bound, so the property has
    // to be read first.
    if (!bindUnit(prefilledObjectDataUnit, prefilledUniqueObjectInfo))
        return;
    prefillObjectDataUnit(objectDataUnit.data(), prefilledObjectDataUnit.data());
    // objectDataUnit is a QPointer, so this notices a unit destroyed while it was being prefilled.
    if (!objectDataUnit)
        return;
    objectDataUnit->setPrefilledType(prefilledObjectDataUnit ? prefilledObjectDataUnit->getPrefilledType()
                                                             : ObjectDataUnit::PrefilledType(0));
    // For a buffered source without prefilled rows this makes the next refresh() read the stored
    // rows even if the buffer holds records.
    objectDataUnit->setAlreadyPrefilled(false);

    QVariantMap params;
    params.insert(QStringLiteral("reinitialize"), !emitSignals);

    // The suffix under which the views keep per-user table settings.
    const FieldInfo tableInfo = getTableInfo();
    const QString untouchable = tableInfo.properties.value(QStringLiteral("u")).toString();
    const ObjectHelper::ObjectInfo virtualPart = getVirtualPartObjectInfo();
    QString parentPart;
    if (objectHelper
        && objectHelper->getSimpleObjectInfo(getParentObjectInfo()).objectPurpose == QLatin1String("dict_item")) {
        const DBSerial parentId = getParentObjectInfo().objectId;
        parentPart = QStringLiteral("_of_%1%2").arg(parentId).arg(parentId != 0 ? QString()
                                                                               : QStringLiteral("_#sws#"));
    }
    // The parts are joined in a fixed order, each empty when it does not apply. With "a" as the
    // "u" property, virtual part "p" with id 7 and parent 12 the suffix is
    // "_ut_a_vpt_p_id_7_of_12"; a parent with id 0 gives "_of_0_#sws#". Changing the format would
    // detach the settings already kept under the old suffix.
    params.insert(QStringLiteral("tableSuffix"),
                  QStringLiteral("%1%2%3")
                      .arg(untouchable.isEmpty() ? QString() : QStringLiteral("_ut_%1").arg(untouchable),
                           virtualPart.isEmpty() ? QString()
                                                 : QStringLiteral("_vpt_%1_id_%2")
                                                       .arg(virtualPart.objectPurpose)
                                                       .arg(virtualPart.objectId),
                           parentPart));

    if (const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(rootProperty(QStringLiteral("rootObjectId"))))
        rootObjectId = p->value.toULongLong();
    // Must follow the reading of the property: a link by a field other than the parent record's id
    // sets the root to 0 even if the property gave one. With no link field the value stays.
    if (!linkFieldInfo.fieldMetaAlias.isEmpty()
        && linkFieldInfo.fieldMetaAlias != codecText("ИдентификаторРодительскойЗаписи"))
        rootObjectId = 0;
    if (const auto p =
            qSharedPointerObjectCast<ObjectQVariantProperty>(rootProperty(QStringLiteral("rootChildObjectIds"))))
        rootChildObjectIds = p->value.toString();
    params.insert(QStringLiteral("rootObjectId"), QVariant::fromValue<qulonglong>(rootObjectId));
    params.insert(QStringLiteral("rootChildObjectIds"), rootChildObjectIds);

    if (useRootProperties) {
        for (const char *key : {"additionalSelection", "rootWhereCondition"}) {
            if (const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(rootProperty(QLatin1String(key))))
                params.insert(QLatin1String(key), p->value.toString());
        }
        if (const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(
                rootProperty(QStringLiteral("additionalWhereConditions"))))
            whereConditions.insert(QStringLiteral("additional"), p->value.toStringList());
        if (const auto p =
                qSharedPointerObjectCast<ObjectQVariantProperty>(rootProperty(QStringLiteral("additionalBindValues"))))
            bindValues.insert(QStringLiteral("additional"), QueryBindValue::bindValuesFromList(p->value.toList()));
    }
    // The bare texts: the unit's own order and conditions stay out, the
    // receiver adds its own.
    params.insert(QStringLiteral("metaQueryStr"), objectDataUnit->getMetaQueryStr(false));
    params.insert(QStringLiteral("countMetaQueryStr"), objectDataUnit->getCountMetaQueryStr(false, false));
    if (!linkFieldInfo.isEmpty())
        params.insert(QStringLiteral("linkFieldMetaAlias"), linkFieldInfo.fieldMetaAlias);
    // Split at the first colon only, so the text may contain more of them: "dictitemcaption:A:B"
    // gives the caption "A:B". A feature without a colon is all key, with an empty text.
    for (const QString &feature : tableFeatures) {
        const int colon = feature.indexOf(QLatin1Char(':'));
        const QString key = colon < 0 ? feature : feature.left(colon);
        const QString text = colon < 0 ? QString() : feature.mid(colon + 1);
        if (key == QLatin1String("dictitemcaption"))
            params.insert(QStringLiteral("itemCaption"), text);
        else if (key == QLatin1String("dictitemcaptiontemplate"))
            params.insert(QStringLiteral("itemCaptionTemplate"), text);
        else if (key == QLatin1String("dictrootcaption"))
            params.insert(QStringLiteral("rootCaption"), text);
    }

    const QString dataPurpose = getDataPurpose();
    // Announced twice through two overloads. This one carries no filters and goes out before they
    // are collected; the second follows with the same parameters and the filters.
    emit initialized(dataPurpose, params);

    QList<FieldInfo> filterFieldInfos;
    if (useRootProperties) {
        if (const auto p = qSharedPointerObjectCast<ObjectFieldsProperty>(rootProperty(QStringLiteral("additionalFilters"))))
            filterFieldInfos.append(p->fieldInfos);
        if (const auto p =
                qSharedPointerObjectCast<ObjectQVariantProperty>(rootProperty(QStringLiteral("additionalFilterMaps")))) {
            for (const QVariant &entry : p->value.toList()) {
                FieldInfo field;
                field.fromMap(entry.toMap());
                if (!field.isEmpty())
                    filterFieldInfos.append(field);
            }
        }
    }
    if (objectHelper)
        filterFieldInfos.append(objectHelper->getTableFilters(getObjectInfo()));
    // Each filter element carries the filter's own "e" and "p", as the
    // stored filters do: the views compare them by these flags (a filter of
    // the metadata has them on the field only, so the stored ones were found
    // different at every opening, removed, added and written again).
    for (FieldInfo &filter : filterFieldInfos) {
        // A filter without an "f" element is left alone. Otherwise a flag is copied only where the
        // element lacks it: with "e" true on the filter, an empty element receives "e" true, while
        // an element that has its own "e" keeps it.
        if (!filter.properties.contains(QStringLiteral("f")))
            continue;
        QVariantMap element = filter.properties.value(QStringLiteral("f")).toMap();
        for (const QString &flag : {QStringLiteral("e"), QStringLiteral("p")}) {
            if (!element.contains(flag) && filter.properties.contains(flag))
                element.insert(flag, filter.properties.value(flag));
        }
        // toMap() returned a copy, so the completed element has to be written back.
        filter.properties.insert(QStringLiteral("f"), element);
    }
    // Stored before the signal, so that a receiver asking for them while it runs finds the values
    // being announced.
    announcedParams = params;
    announcedFilters = filterFieldInfos;
    emit initialized(dataPurpose, params, filterFieldInfos);

    if (useRootProperties) {
        // Appended after both announcements, so these features do not affect the captions in
        // params; they reach receivers through tableFeaturesChanged() below.
        if (const auto p =
                qSharedPointerObjectCast<ObjectQVariantProperty>(rootProperty(QStringLiteral("additionalTableFeatures"))))
            tableFeatures.append(ObjectBase::getTableFeatures(p->value.toString()));
    }

    // Comes before the emitSignals check: a silent refresh subscribes as well.
    if (hasPartnership)
        subscribeToChanges();

    if (!emitSignals)
        return;
    // The list is put together only if someone listens. It is a copy, so the names added for the
    // flags do not enter tableFeatures, and a flag already present under the same spelling is not
    // added again.
    if (isSignalConnected(QMetaMethod::fromSignal(&BaseDataSource::tableFeaturesChanged))) {
        QStringList features = tableFeatures;
        const QList<QPair<bool, const char *>> flags{{useItemsBuffer, "useitemsbuffer"},
                                                     {useSerialNumberColumn, "useSerialNumberColumn"},
                                                     {noScroll, "noscroll"},
                                                     {hasPartnership, "partnership"},
                                                     {hasSilentPartnership, "silentPartnership"},
                                                     {showGroups, "hierarchical"},
                                                     {alwaysAddGroups, "groupsonly"}};
        for (const auto &flag : flags) {
            if (flag.first && !features.contains(QLatin1String(flag.second)))
                features << QLatin1String(flag.second);
        }
        if (getTableWriteHistory())
            features << QStringLiteral("writeHistory");
        if (getTablePositionInheritance())
            features << QStringLiteral("positionInheritance");
        if (getTableUseDeleteMarks())
            features << QStringLiteral("useDeleteMarks");
        emit tableFeaturesChanged(features, tableFrozenColumnCount);
    }
    if (readOnlyByParentTable) {
        emit featureChanged(QStringLiteral("isReadOnlyByParentTableControls"), true);
        filterByField(parentLinkTableField, QVariant());
    }
    // Sets the starting point for change tracking: an item with id 0 counts as changed from the
    // start, one with an id as unchanged. Leftover marks of earlier changes are dropped along with
    // it.
    if (getSimpleObjectPurpose() == QLatin1String("dict_item")) {
        dataChangedFlag = getObjectInfo().objectId == 0;
        changedBesideUndo = false;
        changedParts.clear();
        emit dataChanged(dataChangedFlag);
    }
    // Reached only when signals were asked for and the units were bound, after all the other
    // announcements of this method.
    emit initializeFinished();
}

// Copies the rows of prefilled into rows. Type 0 means there is nothing to copy and ends with a
// plain refresh; type 2 also takes over the object fields and groups. In a buffered source the
// rows become added records, otherwise they only fill the unit.
void BaseDataSource::prefillObjectDataUnit(ObjectDataUnit *rows, ObjectDataUnit *prefilled)
{
    if (!rows || !prefilled)
        return;
    if (prefilled->getPrefilledType() == ObjectDataUnit::PrefilledType(0)) {
        rows->refresh(false);
        return;
    }
    const bool logged = objectsDataLogged();
    if (logged)
        ZV_LOG(Log::ObjectsData) << "BaseDataSource::refreshDataSource" << "BaseDataSource::Prefill data unit";
    // Has to come before the copying: the prefilled fields and groups are written over what this
    // refresh loads.
    rows->refresh(false);
    DataHelper::DataUnit *rowsUnit = rows->getDataUnit();
    DataHelper::DataUnit *prefilledUnit = prefilled->getDataUnit();
    if (rowsUnit && prefilledUnit) {
        rowsUnit->setFields(prefilledUnit->getFields());
        rowsUnit->setFieldGroups(prefilledUnit->getFieldGroups());
    }
    if (prefilled->getPrefilledType() == ObjectDataUnit::PrefilledType(2)) {
        rows->setObjectFields(prefilled->getObjectFields(true));
        rows->setObjectFieldGroups(prefilled->getObjectFieldGroups());
        // Follows the replacement of both lists, so that the index matches the new fields.
        rows->fillDataFieldsIndex();
    }
    if (logged && rowsUnit) {
        for (const FieldInfo &field : rowsUnit->getFields())
            ZV_LOG(Log::ObjectsData) << "BaseDataSource::refreshDataSource" << "BaseDataSource::Data field"
                                     << field.fieldMetaAlias;
        for (const FieldInfo &group : rowsUnit->getFieldGroups())
            ZV_LOG(Log::ObjectsData) << "BaseDataSource::refreshDataSource" << "BaseDataSource::Field group"
                                     << group.fieldMetaAlias;
    }
    const int count = prefilled->getDataItemsCount();
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(codecText("Отображение записей"), count);
    // The size is set first because the loop writes each item to its position.
    rows->setDataItemsCount(count, false);
    const QString serialAlias = codecText("ПорядковыйНомер");
    for (int i = 0; i < prefilled->getDataItemsCount(); ++i) {
        ObjectDataUnit::DataItem item = prefilled->getObjectDataItem(i, count);
        if (useItemsBuffer) {
            // The id must be final before the next steps, since the pointer state and the saved
            // record are both filed under it.
            if (prefilled->isGenerateIdOnPrefill())
                item.setId(generateNextNewItemId());
            setItemPointerState(item.getId(), ObjectItemState::Added, false);
            if (useSerialNumberColumn && prefilled->isGenerateSerialNumberOnPrefill()) {
                ObjectDataUnit::DataItem::DataField serial = item.getDataField(serialAlias);
                // Numbers start at 1, so row 0 gets 1. The value is kept as a number and the view
                // as its text, and the field goes back into the item afterwards.
                serial.setValue(i + 1);
                serial.setView(QString::number(i + 1));
                serial.setType(codecText("АвтоинкрементныйИдентификатор"));
                item.setDataField(serialAlias, serial);
            }
            item.setEmptyItem(false);
            rows->setObjectDataItem(item, i, true);
            // The record enters the buffer as an added record, saved there
            // by the system (no change report): the form's save stores it
            // with the owner, touched or not.
            auto record = ObjectItemSharedPointer::create();
            record->id = item.getId();
            record->isAuto = true;
            for (const FieldInfo &field : prefilled->getObjectFields(false))
                record->setDataField(field.fieldMetaAlias, item.getDataField(field.fieldMetaAlias));
            saveObjectItem(record, false, true);
        } else {
            // Rows of a part table stored row by row under an owner not
            // stored yet (a copy's lines) have no id: each gets a temporary
            // one, kept in the prefilled unit, so that a line can be edited
            // or deleted in the form before the owner's save stores them.
            if (!mainDataSource && getObjectInfo().objectPurpose == QLatin1String("part_table") && linkObjectId == 0
                && item.getId() == 0) {
                item.setId(++maxItemId);
                prefilled->setObjectDataItem(item, i, false);
            }
            // Keeps maxItemId at the highest temporary id met. If a row brings 1005 while the
            // counter is at 1002, the next row without an id gets 1006 and not a number that may
            // already be taken.
            if (isTemporaryId(item.getId()) && item.getId() > maxItemId)
                maxItemId = item.getId();
            rows->setObjectDataItem(item, i, true);
        }
        if (systemUtils)
            systemUtils->refreshWaitDialog(i, false);
    }
    if (logged)
        ZV_LOG(Log::ObjectsData) << "BaseDataSource::refreshDataSource" << "BaseDataSource::Prefill data unit OK";
}

// ---- loading rows ------------------------------------------------------------------------------

void BaseDataSource::refresh()
{
    BaseDataSource *top = topDataSource();
    top->refresh(true);
    ObjectDataUnit *rows = top->objectDataUnit.data();
    emit top->haveRecords(rows && rows->getDataItemsCount() > 0);
}

// Without a buffer one query applies conditions and order, and the unit's rows are the result.
// With a buffer the unit keeps all rows of the owner, the visible ids are found separately, and
// visibleRows holds the positions to show.
void BaseDataSource::refresh(bool emitSignals)
{
    if (mainDataSource) {
        mainDataSource->refresh(emitSignals);
        return;
    }
    ObjectDataUnit *rows = objectDataUnit.data();
    if (!rows)
        return;
    if (!useItemsBuffer) {
        // Prefilled rows are left in place, because a query would replace them with what the
        // database holds.
        if (rows->getPrefilledType() == ObjectDataUnit::PrefilledType(0)) {
            // The scope closes with this block, before refreshed() is emitted, so views may read
            // the unit again when the signal arrives.
            const zvdatasource::UnitRefreshScope refreshing;
            rows->refresh(getAllWhereConditions(), getAllBindValues(), getAllSortOrders(), fieldTypesForRows(),
                          QStringList(), !noScroll);
        }
        if (emitSignals)
            emit refreshed(rows->getDataItemsCount());
        return;
    }

    // The unit's rows are replaced up to the end of this block: views
    // read nothing from units meanwhile (see unitrefreshscope.h).
    std::unique_ptr<zvdatasource::UnitRefreshScope> refreshing(new zvdatasource::UnitRefreshScope);
    const bool bufferHoldsRecords = !itemPointers.isEmpty();
    // An empty buffer means a reload. Once it holds records, rows that were prefilled or already
    // loaded are kept, since reading them again would overwrite the unsaved changes; only rows not
    // loaded so far are fetched.
    const bool reload = !(bufferHoldsRecords
                          && (rows->getPrefilledType() != ObjectDataUnit::PrefilledType(0) || rows->getAlreadyPrefilled()));
    DataHelper::DataUnit *description = rows->getDataUnit();
    if (reload) {
        // Only the link to the owner limits this query, for example "t.f = :linkObjectId". Filters
        // and order stay out, as the buffer must also hold the records that a filter hides.
        QStringList linkWhere;
        QueryBindValueList linkBinds;
        if (!linkFieldInfo.isEmpty()) {
            linkWhere << QStringLiteral("%1.%2 = :linkObjectId")
                             .arg(linkFieldInfo.tableMetaAlias, linkFieldInfo.fieldMetaAlias);
            linkBinds << QueryBindValue(QStringLiteral("linkObjectId"), QVariant::fromValue<qulonglong>(linkObjectId));
        }
        rows->refresh(linkWhere, linkBinds, QStringList(), QStringList(), QStringList(), true);
        rows->prepareDataItems(0, qMax(0, rows->getDataItemsCount()));
        checkAndFillSerialNumbers();
        // Set only after the load; from here on a refresh with records in the buffer keeps these
        // rows.
        rows->setAlreadyPrefilled(true);
    }
    const QStringList where = getAllWhereConditions();
    const QueryBindValueList binds = getAllBindValues();
    const QStringList sorts = getAllSortOrders();
    const QStringList types = getAllFieldTypes();

    QSet<DBSerial> visible;
    ObjectItemPointers carrier;
    // The carrier lives on the stack, so a receiver has to fill it during the emission; a queued
    // connection would come too late. If nobody fills it, the ids are found by the query below.
    emit requestVisibleObjectItemPointers(&carrier);
    if (carrier.isFilled) {
        for (const ObjectItemPointer &pointer : carrier.itemPointers)
            visible.insert(pointer.objectId);
    } else if (ObjectDataUnit *queries = objectDataUnitForQueries.data()) {
        const QString idAlias = codecText("Код");
        // Only ids are asked for. The database does not know the buffer's changes, so they are
        // laid over the answer afterwards: added and edited records are put in if they pass the
        // check, deleted ones are taken out.
        queries->refresh(where, binds, sorts, types, QStringList{idAlias}, true);
        const int count = qMax(0, queries->getDataItemsCount());
        queries->prepareDataItems(0, count);
        for (int i = 0; i < count; ++i)
            visible.insert(queries->getObjectDataItem(i, count).getId());
        for (auto it = itemPointers.cbegin(); it != itemPointers.cend(); ++it) {
            const ObjectItemState state = it.value().state;
            if ((state == ObjectItemState::Added || state == ObjectItemState::Edited)
                && checkIsVisibleObjectItem(it.key(), binds))
                visible.insert(it.key());
            else if (state == ObjectItemState::Deleted)
                visible.remove(it.key());
        }
    }
    // The "nosort" feature alone keeps the order as loaded; together with "useSerialNumberColumn"
    // the rows are sorted after all.
    if (!(tableFeatures.contains(QStringLiteral("nosort")) && !tableFeatures.contains(QStringLiteral("useSerialNumberColumn"))))
        rows->sort(sorts);
    // Filled after sorting, because it stores positions and not ids. With rows 5, 8, 9 and visible
    // ids 5 and 9 it becomes 0, 2; sorting later would make these point at other records.
    visibleRows.clear();
    const int total = qMax(0, rows->getDataItemsCount());
    for (int i = 0; i < total; ++i) {
        if (visible.contains(rows->getObjectDataItem(i, 100).getId()))
            visibleRows.append(i);
    }
    Q_UNUSED(description)
    refreshing.reset();
    // The scope has ended just before, so receivers can read the units. The number sent is that of
    // the visible rows, not of all rows in the buffer.
    if (emitSignals)
        emit refreshed(visibleRows.size());
}

void BaseDataSource::refreshAll()
{
    refreshAll(true);
}

// The question comes up only for a manual refresh of a buffered source that holds records. Answer
// 0 empties the pointers, which makes refresh() read the stored rows again; with another answer
// the records stay and the refresh runs over the buffer.
void BaseDataSource::refreshAll(bool isManualRefresh)
{
    BaseDataSource *top = topDataSource();
    if (top->useItemsBuffer && isManualRefresh && !top->itemPointers.isEmpty() && systemUtils) {
        const int answer = systemUtils->showQuestionMessage(
            codecText("Данные в таблице были изменены, но еще не сохранены.\nОбновление приведет к потере всех "
                      "несохраненных изменений!"),
            QStringList{codecText("Обновить без сохранения#default"), codecText("Отмена#escape")}, 0);
        if (answer == 0)
            top->itemPointers.clear();
    }
    emit top->refreshData();
    top->refresh();
    top->refreshBasement();
}

void BaseDataSource::refreshTree()
{
    BaseDataSource *top = topDataSource();
    if (top->objectDataUnit)
        emit top->refreshedTree(top->objectDataUnit->getDataItemsCount());
}

void BaseDataSource::refreshAllTree()
{
    BaseDataSource *top = topDataSource();
    if (top->objectDataUnit)
        emit top->refreshedAllTree(top->currentObjectId, top->currentColumn);
}

// Emitted on the topmost source alone; sources connected to it repeat the signal through
// connectToMainDataSource().
void BaseDataSource::setRefreshData()
{
    emit topDataSource()->refreshData();
}

// Builds one text per field, including fields without a formula: "Total" with the value 5 gives
// "Total 5", and without a formula the text is followed by a blank. A table that shows no basement
// returns earlier and spares the queries.
void BaseDataSource::refreshBasement()
{
    if (mainDataSource) {
        mainDataSource->refreshBasement();
        return;
    }
    ObjectDataUnit *rows = objectDataUnit.data();
    if (!rows || !rows->getDataUnit() || !objectDataUnitForQueries)
        return;
    if (!rows->getDataUnit()->tableShowBasement)
        return;
    QVariantMap texts;
    for (const FieldInfo &field : rows->getObjectFields(false)) {
        QString valueText;
        if (!field.basementFormula.isEmpty()) {
            // A buffered source computes over the query unit, since rows also holds the records
            // its filter hides.
            ObjectDataUnit *source = useItemsBuffer ? objectDataUnitForQueries.data() : rows;
            QVariant value = source->fillBasementValue(field);
            // The database's sum of no value (the rows hold none, or there
            // are no rows) is NULL, which shows as an empty number: the
            // total of nothing is 0. A largest or an average of none stays
            // empty; a query that failed gives no value at all.
            if (value.isValid() && value.isNull()
                && field.basementFormula.trimmed().compare(QLatin1String("SUM"), Qt::CaseInsensitive) == 0)
                value = QVariant(0);
            valueText = FieldInfo::convertFieldValueForShow(value, value, QVariant(), field);
        }
        texts.insert(field.fieldMetaAlias, QStringLiteral("%1 %2").arg(field.basementText, valueText));
    }
    emit showBasement(texts);
}

// ---- changes announced by other connections --------------------------------------------------

void BaseDataSource::subscribeToChanges()
{
    // Without dbUtils the flag stays false, so a later refresh can still subscribe. After that,
    // repeated calls return here.
    if (subscribedToChanges || !dbUtils)
        return;
    subscribedToChanges = true;
    dbUtils->subscribeToNotification(QLatin1String(zv::notificationVersionChanged));
    dbUtils->subscribeToNotification(QLatin1String(zv::notificationHistoryChanged));
    connect(dbUtils, &DBUtils::notification, this, &BaseDataSource::onDatabaseNotification, Qt::UniqueConnection);
}

// Skipped in a source with a main one, which reloads itself and whose signals are repeated here.
// The table alias must match, and a message without an alias is ignored; the reload covers the
// whole source, whichever record was changed.
void BaseDataSource::onDatabaseNotification(QString name, QSqlDriver::NotificationSource source, QVariantMap payload)
{
    Q_UNUSED(source)
    if (mainDataSource || !hasPartnership || !objectDataUnit)
        return;
    if (name != QLatin1String(zv::notificationVersionChanged) && name != QLatin1String(zv::notificationHistoryChanged))
        return;
    const QString alias = payload.value(QLatin1String(zv::notificationAlias)).toString();
    if (alias.isEmpty() || alias != getTableAlias())
        return;
    // Buffered records not yet saved are kept: a reload under them would
    // throw them away without a word.
    if (useItemsBuffer && !itemPointers.isEmpty())
        return;
    ZV_LOG(Log::ObjectsData) << "BaseDataSource::Reload after a change of" << alias
                             << payload.value(QLatin1String(zv::notificationOperation)).toString();
    // The same order as in refreshAll(): receivers hear of the coming reload first, then the rows
    // are loaded, and the basement is computed last.
    emit refreshData();
    refresh();
    refreshBasement();
}
