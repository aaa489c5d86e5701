// Record operations: one record of a table written through the record
// logic of that table ("POST", "PUT", "DELETE"), so that it passes the same
// scripts, subscriptions, commit handling and checks as a save from a form;
// the required-field check; events and notifications.
#include "basebusinesslogic.h"

#include "businesslogichelper.h"
#include "dictbusinesslogic.h"
#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QHash>
#include <QPointer>

namespace {

typedef BaseBusinessLogic::ObjectInfo ObjectInfo;

// The table's logic, the record's logic and (unless skipped) the record's
// content unit, refreshed once with the count query when it is not yet.
struct RecordRoute
{
    BaseBusinessLogic *recordLogic = nullptr;
    ObjectDataUnit *unit = nullptr;
    bool createdHere = false;
    // A new record written while another new record of the table is being
    // written through this path (a subscription of the first one writes the
    // second) has a logic and a unit of its own, let go afterwards.
    QPointer<ObjectDataUnit> ownUnit;
};

// The record logics running an operation of this path now, with how many
// times each (a subscription may write its own record again).
QHash<const BaseBusinessLogic *, int> &runningRecordLogics()
{
    static QHash<const BaseBusinessLogic *, int> running;
    return running;
}

// refreshUnit false: the caller refreshes the unit itself right after (a
// refresh makes the record unit's state anew, so a first one would be lost
// work).
bool resolveRoute(ObjectDataUnit *dataUnit, quint64 recordId, bool withUnit, RecordRoute &route,
                  bool refreshUnit = true)
{
    if (!dataUnit || !businessLogicHelper || !objectHelper)
        return false;
    const ObjectInfo table = objectHelper->getObjectInfoOfUserDataUnitObjectInfo(dataUnit->getObjectInfo());
    const ObjectInfo tableParent =
        objectHelper->getObjectInfoOfUserDataUnitObjectInfo(dataUnit->getParentObjectInfo());
    BaseBusinessLogic *tableLogic = businessLogicHelper->createBusinessLogic(table, tableParent);
    if (!tableLogic)
        return false;
    ObjectInfo record(tableLogic->getChildPurpose(), recordId, 0, QVariantMap());
    // Every new record is "record 0" here: one whose logic is writing now
    // is another record, and the new one would take its unit and values
    // (the first then stored the second's values, its own were lost).
    bool ownIdentity = false;
    if (recordId == 0 && systemUtils) {
        const BaseBusinessLogic *busy =
            businessLogicHelper->findBusinessLogic(record, tableLogic->getObjectInfo(), QString());
        if (busy && runningRecordLogics().contains(busy)) {
            record.properties.insert(QLatin1String(zv::objectUuidProperty), systemUtils->generateUuid());
            ownIdentity = true;
        }
    }
    route.createdHere = !businessLogicHelper->findBusinessLogic(record, tableLogic->getObjectInfo(), QString());
    route.recordLogic = businessLogicHelper->createBusinessLogic(record, tableLogic->getObjectInfo());
    if (!route.recordLogic)
        return false;
    if (!withUnit)
        return true;
    if (!objectDataHelper)
        return false;
    route.unit = objectDataHelper->getContentDataUnit(route.recordLogic->getObjectInfo(),
                                                      route.recordLogic->getParentObjectInfo(), ObjectInfo());
    if (!route.unit)
        return false;
    if (ownIdentity)
        route.ownUnit = route.unit;
    if (refreshUnit && !route.unit->isRefreshed())
        route.unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    return true;
}

// The version a write without a form compares inside its "PUT": the
// stored row's stamp read before the unit reads the values the write starts
// from (so that a write of another client in between is caught, never
// overwritten). A logic whose form read the record compares the row as that
// form read it.
QString rowStampForWrite(const RecordRoute &route, quint64 recordId, bool unitReadBefore)
{
    auto *item = qobject_cast<DictItemBusinessLogic *>(route.recordLogic);
    if (!item)
        return QString();
    if (unitReadBefore && !item->rowStamp.isEmpty()) {
        // A line of the form's own written in a transaction still open
        // then: the row is the form's under whichever stamp it has now.
        if (!item->rowStampPending.isEmpty()) {
            const QString now = item->currentRowStamp(recordId);
            if (item->knowsRowStamp(now))
                return now;
        }
        return item->rowStamp;
    }
    return item->currentRowStamp(recordId);
}

ObjectPropertyPointer rowStampProperty(const QString &stamp)
{
    return BaseBusinessLogic::privateValue(QStringLiteral("expectedRowStamp"), stamp);
}

void storeFields(ObjectDataUnit *unit, const QList<FieldInfo> &fieldInfos)
{
    for (const FieldInfo &field : fieldInfos)
        unit->setObjectDataField(field.fieldMetaAlias, objectDataHelper->makeDataField(field), 0, false);
}

// Runs the operation and answers what it recorded. An operation that the
// record logic did not handle records nothing; it is answered as a failure
// instead of with the logic's earlier result, so that a write which did not
// happen is never reported as done.
ObjectOperationResult runOperation(BaseBusinessLogic *logic, const QString &operation,
                                   const ObjectPropertyList &properties)
{
    logic->lastOperation.clear();
    logic->lastOperationUnknown = false;
    QHash<const BaseBusinessLogic *, int> &running = runningRecordLogics();
    ++running[logic];
    logic->executeOperation(operation, properties);
    if (--running[logic] <= 0)
        running.remove(logic);
    if (logic->lastOperation.isEmpty())
        return BaseBusinessLogic::failResult(BaseBusinessLogic::unhandledOperationText());
    return logic->lastOperationResult;
}

// A record written without a form needs its logic and its record unit no
// longer once the operation has ended: both are released, so that writing
// many records does not keep a logic and a unit per record for the life of
// the process. A logic that existed before (a form has the record open) or
// that holds the record's lock stays.
void releaseRoute(const RecordRoute &route)
{
    if (!route.createdHere || !route.recordLogic || !businessLogicHelper)
        return;
    if (auto *item = qobject_cast<DictItemBusinessLogic *>(route.recordLogic)) {
        if (item->isLocked())
            return;
    }
    const ObjectInfo record = route.recordLogic->getObjectInfo();
    const ObjectInfo table = route.recordLogic->getParentObjectInfo();
    businessLogicHelper->deleteBusinessLogic(route.recordLogic);
    if (route.ownUnit && objectDataHelper)
        objectDataHelper->deleteObjectDataUnit(route.ownUnit.data(), false, false);
    // Only this table's record: a form may hold a record of another table
    // with the same id.
    if (record.objectId != 0 && objectDataHelper)
        objectDataHelper->deleteObjectDataUnitsOfRecord(record, table, false);
}

} // namespace

ObjectOperationResult BaseBusinessLogic::insertObject(ObjectDataUnit *dataUnit, quint64 &objectId,
                                                      const QList<FieldInfo> &fieldInfos)
{
    RecordRoute route;
    if (!resolveRoute(dataUnit, 0, true, route, false))
        return failResult();
    route.unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), false);
    storeFields(route.unit, fieldInfos);
    ObjectPropertyList properties;
    for (const FieldInfo &field : fieldInfos) {
        if (field.fieldName == QLatin1String("uuid") && field.fieldMetaAlias.isEmpty()
            && !field.currentValue.toString().isEmpty())
            properties.append(privateValue(QStringLiteral("objectUuid"), field.currentValue));
    }
    const ObjectOperationResult result = runOperation(route.recordLogic, QStringLiteral("POST"), properties);
    if (hasValueProperty(route.recordLogic->lastOperationProperties, QStringLiteral("objectId")))
        objectId = propertyValue(route.recordLogic->lastOperationProperties, QStringLiteral("objectId")).toULongLong();
    releaseRoute(route);
    return result;
}

ObjectOperationResult BaseBusinessLogic::updateObject(ObjectDataUnit *dataUnit, quint64 objectId,
                                                      const QList<FieldInfo> &fieldInfos)
{
    RecordRoute route;
    if (!resolveRoute(dataUnit, objectId, true, route, false))
        return failResult();
    QStringList metaAliases;
    for (const FieldInfo &field : fieldInfos)
        metaAliases.append(field.fieldMetaAlias);
    const QString stamp = rowStampForWrite(route, objectId, false);
    route.unit->refresh(QStringList(), QStringList(), QStringList(), metaAliases, false);
    storeFields(route.unit, fieldInfos);
    const ObjectOperationResult result =
        runOperation(route.recordLogic, QStringLiteral("PUT"),
                     {privateValue(QStringLiteral("objectId"), QVariant::fromValue<quint64>(objectId)),
                      rowStampProperty(stamp)});
    releaseRoute(route);
    return result;
}

ObjectOperationResult BaseBusinessLogic::saveObject(ObjectDataUnit *dataUnit, quint64 &objectId,
                                                    const QList<FieldInfo> &fieldInfos)
{
    if (objectId != 0)
        return updateObject(dataUnit, objectId, fieldInfos);
    return insertObject(dataUnit, objectId, fieldInfos);
}

ObjectOperationResult BaseBusinessLogic::deleteObject(ObjectDataUnit *dataUnit, quint64 objectId)
{
    // Mapped like the other record operations, so that a user data unit
    // deletes a record of the table it is built on.
    RecordRoute route;
    if (!resolveRoute(dataUnit, objectId, false, route))
        return failResult();
    const ObjectOperationResult result =
        runOperation(route.recordLogic, QStringLiteral("DELETE"),
                     {privateValue(QStringLiteral("objectId"), QVariant::fromValue<quint64>(objectId))});
    releaseRoute(route);
    return result;
}

namespace {

ObjectOperationResult commitOrCancel(ObjectDataUnit *dataUnit, quint64 objectId, const QString &commitOperation)
{
    RecordRoute route;
    if (!resolveRoute(dataUnit, objectId, true, route, false))
        return BaseBusinessLogic::failResult();
    // The row a form read and holds under its lock is the one the command
    // writes (a change by another client since is told, not overwritten).
    // Any other unit left read (an earlier command, a form closed or only
    // viewing) is read again: the command works on the record as stored
    // now, not on the row of an earlier read that another client changed.
    const auto *item = qobject_cast<DictItemBusinessLogic *>(route.recordLogic);
    const bool readBefore = route.unit->isRefreshed() && item && item->isLocked();
    const QString stamp = rowStampForWrite(route, objectId, readBefore);
    if (!readBefore)
        route.unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    const ObjectOperationResult result = runOperation(
        route.recordLogic, QStringLiteral("PUT"),
        {BaseBusinessLogic::privateValue(QStringLiteral("objectId"), QVariant::fromValue<quint64>(objectId)),
         BaseBusinessLogic::privateValue(QStringLiteral("commitOperation"), commitOperation), rowStampProperty(stamp)});
    releaseRoute(route);
    return result;
}

// A check's refusal: its heading over the refused fields' lines, the
// fields' aliases for the form to mark; no refusal when no field is.
ObjectOperationResult fieldsRefused(const QString &heading, const QStringList &lines, const QStringList &metaAliases)
{
    if (lines.isEmpty())
        return ObjectOperationResult();
    return ObjectOperationResult(QString::fromLatin1(zv::operationResultFail),
                                 heading + QStringLiteral(":\n ") + lines.join(QStringLiteral(",\n ")), QString(), 2, 0,
                                 QVariantMap{{QStringLiteral("invalidNecessaryFieldMetaAliases"), metaAliases}});
}

} // namespace

ObjectOperationResult BaseBusinessLogic::commitObject(ObjectDataUnit *dataUnit, quint64 objectId)
{
    return commitOrCancel(dataUnit, objectId, QStringLiteral("COMMIT"));
}

ObjectOperationResult BaseBusinessLogic::cancelCommitObject(ObjectDataUnit *dataUnit, quint64 objectId)
{
    return commitOrCancel(dataUnit, objectId, QStringLiteral("CANCELCOMMIT"));
}

ObjectOperationResult BaseBusinessLogic::checkNecessaryFields(const QList<FieldInfo> &fieldInfos)
{
    QStringList comments;
    QStringList metaAliases;
    for (const FieldInfo &field : fieldInfos) {
        if (field.necessaryField && !field.isValid()) {
            comments.append(field.comment);
            metaAliases.append(field.fieldMetaAlias);
        }
    }
    return fieldsRefused(QStringLiteral("Не заполнены обязательные поля"), comments, metaAliases);
}

ObjectOperationResult BaseBusinessLogic::checkFieldLengths(const QList<FieldInfo> &fieldInfos)
{
    if (!objectHelper)
        return ObjectOperationResult();
    QStringList comments;
    QStringList metaAliases;
    for (const FieldInfo &field : fieldInfos) {
        if (field.currentValue.type() != QVariant::String)
            continue;
        const int limit = objectHelper->textLengthLimit(field);
        const int length = field.currentValue.toString().length();
        if (limit <= 0 || length <= limit)
            continue;
        comments.append(QStringLiteral("%1: не более %2 символов (введено %3)")
                            .arg(field.shownName())
                            .arg(limit)
                            .arg(length));
        metaAliases.append(field.fieldMetaAlias);
    }
    return fieldsRefused(QStringLiteral("Значения длиннее, чем вмещают поля"), comments, metaAliases);
}

ObjectOperationResult BaseBusinessLogic::checkFieldNumbers(const QList<FieldInfo> &fieldInfos)
{
    if (!objectHelper)
        return ObjectOperationResult();
    QStringList comments;
    QStringList metaAliases;
    for (const FieldInfo &field : fieldInfos) {
        QString written;
        ObjectHelper::NumberLimits limits;
        if (objectHelper->numberFitsColumn(field, &written, &limits))
            continue;
        comments.append(QStringLiteral("%1: число от %2 до %3 (введено %4)")
                            .arg(field.shownName(), limits.minimum, limits.maximum, written));
        metaAliases.append(field.fieldMetaAlias);
    }
    return fieldsRefused(QStringLiteral("Числа, которых не вмещают поля"), comments, metaAliases);
}

// ---- events and notifications -----------------------------------------------

namespace {

ObjectDataUnit *dictionaryUnit(const QString &alias)
{
    if (!objectHelper || !objectDataHelper)
        return nullptr;
    const ObjectInfo object = objectHelper->getObjectByAlias(alias, ObjectInfo(QStringLiteral("dict_table")),
                                                             ObjectInfo(QStringLiteral("dict_tables")));
    if (object.objectId == 0)
        return nullptr;
    return objectDataHelper->getContentDataUnit(object, ObjectInfo(), ObjectInfo());
}

// The id ("Код") of the first record whose field equals the value; the
// value is bound, never written into the condition.
quint64 lookUpId(ObjectDataUnit *unit, const QString &alias, const QString &field, const QVariant &value)
{
    if (!unit)
        return 0;
    unit->refresh({QStringLiteral("%1.%2 = :lookupValue").arg(alias, field)},
                  {QueryBindValue(QStringLiteral("lookupValue"), value)}, QStringList(), QStringList(), QStringList(),
                  true);
    return unit->getDataItemsCount() > 0 ? unit->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong() : 0;
}

} // namespace

namespace {

// The typed events differ in their log line and notification type only.
quint64 typedEvent(quint64 (*add)(const QString &, const QString &, const QString &, const QVariantMap &),
                   const char *kind, const QString &typeName, const QString &name, const QString &text,
                   const QVariantMap &attributes)
{
    ZV_LOG(Log::Messages) << qPrintable(QStringLiteral("BaseBusinessLogic::Add %1 event").arg(QLatin1String(kind)))
                          << "name:" << name << "text:" << text << "attributes:" << attributes;
    return add(name, text, typeName, attributes);
}

} // namespace

quint64 BaseBusinessLogic::addErrorEvent(const QString &name, const QString &text, const QVariantMap &attributes)
{
    return typedEvent(&BaseBusinessLogic::addEvent, "error", QStringLiteral("Ошибка"), name, text, attributes);
}

quint64 BaseBusinessLogic::addMessageEvent(const QString &name, const QString &text, const QVariantMap &attributes)
{
    return typedEvent(&BaseBusinessLogic::addEvent, "message", QStringLiteral("Сообщение"), name, text, attributes);
}

quint64 BaseBusinessLogic::addReminderEvent(const QString &name, const QString &text, const QVariantMap &attributes)
{
    return typedEvent(&BaseBusinessLogic::addEvent, "reminder", QStringLiteral("Напоминание"), name, text, attributes);
}

quint64 BaseBusinessLogic::addWarningEvent(const QString &name, const QString &text, const QVariantMap &attributes)
{
    return typedEvent(&BaseBusinessLogic::addEvent, "warning", QStringLiteral("Предупреждение"), name, text,
                      attributes);
}

quint64 BaseBusinessLogic::addEvent(const QString &name, const QString &text, const QString &typeName,
                                    const QVariantMap &attributes)
{
    ObjectDataUnit *types = dictionaryUnit(QStringLiteral("ТипыУведомлений"));
    if (!types)
        return 0;
    const quint64 notificationType =
        lookUpId(types, QStringLiteral("ТипыУведомлений"), QStringLiteral("Наименование"), typeName);
    // A look-up dictionary that is missing gives the id 0; the event is
    // written in any case, so that no event is lost.
    quint64 eventType = 0;
    if (attributes.contains(QStringLiteral("eventTypeId")))
        eventType = attributes.value(QStringLiteral("eventTypeId")).toULongLong();
    else if (attributes.contains(QStringLiteral("eventType")))
        eventType = lookUpId(dictionaryUnit(QStringLiteral("ТипыСобытий")), QStringLiteral("ТипыСобытий"),
                             QStringLiteral("УУИД"), attributes.value(QStringLiteral("eventType")).toString());
    quint64 source = 0;
    if (attributes.contains(QStringLiteral("sourceId")))
        source = attributes.value(QStringLiteral("sourceId")).toULongLong();
    else if (attributes.contains(QStringLiteral("source")))
        source = lookUpId(dictionaryUnit(QStringLiteral("ИсточникиУведомлений")), QStringLiteral("ИсточникиУведомлений"),
                          QStringLiteral("УУИД"), attributes.value(QStringLiteral("source")).toString());

    ObjectDataUnit *events = dictionaryUnit(QStringLiteral("События"));
    if (!events)
        return 0;
    if (!events->isRefreshed())
        events->refresh(QStringList(), QStringList(), QStringList(), QStringList(), false);
    QList<FieldInfo> fields = events->getObjectFields(false);
    ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Наименование"), name);
    ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Сообщение"), text);
    ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("ТипУведомления"), QVariant::fromValue(notificationType));
    ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("ТипСобытия"), QVariant::fromValue(eventType));
    ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Источник"), QVariant::fromValue(source));
    ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Дата"), QDateTime::currentDateTime());
    ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("АтрибутыСобытия"),
                                        systemUtils ? systemUtils->variantMapToJson(attributes, true) : QString());
    quint64 eventId = 0;
    insertObject(events, eventId, fields);
    return eventId;
}

QList<quint64> BaseBusinessLogic::addEventNotifications(const QString &name, quint64 eventId,
                                                        const QVariantMap &attributes)
{
    ZV_LOG(Log::Messages) << "BaseBusinessLogic::Add event notification" << "name:" << name << "event id:" << eventId
                          << "attributes:" << attributes;
    QList<quint64> result;
    ObjectDataUnit *notifications = dictionaryUnit(QStringLiteral("Уведомления"));
    ObjectDataUnit *events = dictionaryUnit(QStringLiteral("События"));
    if (!notifications)
        return result;
    if (!notifications->isRefreshed())
        notifications->refresh(QStringList(), QStringList(), QStringList(), QStringList(), false);
    const QVariantList users = attributes.value(QStringLiteral("users")).toList();
    for (const QVariant &user : users) {
        QList<FieldInfo> fields = notifications->getObjectFields(false);
        ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Наименование"), name);
        ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Событие"), QVariant::fromValue(eventId));
        if (events) {
            events->refresh({QStringLiteral("События.Код = :eventId")},
                            {QueryBindValue(QStringLiteral("eventId"), QVariant::fromValue(eventId))}, QStringList(),
                            QStringList(), QStringList(), true);
            if (events->getDataItemsCount() > 0)
                ObjectDataUnit::setObjectFieldValue(
                    fields, QStringLiteral("ТипУведомления"),
                    QVariant::fromValue(events->getObjectFieldValue(QStringLiteral("ТипУведомления"), 0).toULongLong()));
        }
        ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Прочитано"), false);
        ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Получатель"), QVariant::fromValue(user.toULongLong()));
        quint64 id = 0;
        insertObject(notifications, id, fields);
        result.append(id);
    }
    return result;
}

ObjectPropertyList BaseBusinessLogic::addObjectInfosToProperties(const ObjectPropertyList &properties,
                                                                 const ObjectInfo &object, const ObjectInfo &parent,
                                                                 const ObjectInfo &unique)
{
    ObjectPropertyList result = properties;
    auto setInfo = [&result](const QString &name, const ObjectInfo &info) {
        const auto existing = findPropertyAs<ObjectInfoProperty>(result, name);
        if (existing)
            existing->objectInfo = info;
        else
            result.append(ObjectPropertyPointer(new ObjectInfoProperty(name, info, true)));
    };
    setInfo(QStringLiteral("objectInfo"), object);
    const auto id = findPropertyAs<ObjectQVariantProperty>(result, QStringLiteral("objectId"));
    if (id)
        id->value = QVariant::fromValue<quint64>(object.objectId);
    else
        result.append(privateValue(QStringLiteral("objectId"), QVariant::fromValue<quint64>(object.objectId)));
    setInfo(QStringLiteral("parentObjectInfo"), parent);
    setInfo(QStringLiteral("uniqueObjectInfo"), unique);
    return result;
}
