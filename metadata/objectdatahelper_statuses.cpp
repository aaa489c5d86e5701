// Status models: the statuses cache, the status field and head statuses of
// a record, confirmation of transitions, and whether the current user may
// edit in a status or take a transition.
#include "objectdatahelper.h"

#include "datahelper.h"
#include "dbutils.h"
#include "log.h"
#include "projectsettings.h"
#include "queryexecutor.h"

namespace {

ObjectDataUnit *obtainUnit(const QString &alias, const QString &purpose, const QString &parentPurpose,
                           const QString &uniquePurpose = QString())
{
    if (!objectHelper || !objectDataHelper)
        return nullptr;
    const ObjectHelper::ObjectInfo object = objectHelper->getObjectByAlias(
        alias, ObjectHelper::ObjectInfo(purpose), ObjectHelper::ObjectInfo(parentPurpose));
    return objectDataHelper->getContentDataUnit(object, ObjectHelper::ObjectInfo(),
                                                ObjectHelper::ObjectInfo(uniquePurpose));
}

// A reload whose count or rows failed holds no row: the unit is left
// unread, so that the next use reads it again rather than taking the empty
// unit for the stored model for the rest of the session; false then. The
// rows are read here (the model's units are small), where their failure is
// known.
bool reloadInFull(ObjectDataUnit *unit)
{
    unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    const int rows = unit->getDataItemsCount();
    if (rows > 0)
        unit->prepareDataItems(0, rows);
    if (!unit->isCountFailed())
        return true;
    unit->reset();
    ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::A status-model unit was not read";
    return false;
}

bool hasField(ObjectDataUnit *unit, const QString &fieldMetaAlias)
{
    return !unit->getObjectField(fieldMetaAlias).isEmpty();
}

// The roles that a part table lists for its owner row, read with the owner's
// id bound. A failed read is no permission: it answers false in ok.
QStringList listedRoles(const QString &alias, const QString &uniquePurpose, quint64 ownerId, bool &available, bool &ok)
{
    ok = true;
    available = false;
    ObjectDataUnit *unit = obtainUnit(alias, QStringLiteral("part_table"), QStringLiteral("part_tables"), uniquePurpose);
    if (!unit || !queryExecutor)
        return QStringList();
    if (!unit->isRefreshed())
        unit->refresh(false);
    const DataHelper::DataUnit *dataUnit = unit->getDataUnit();
    if (!dataUnit)
        return QStringList();
    available = true;
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("SELECT %2.Роль AS Роль\nFROM %1.%2 AS %2\nWHERE %2.Ссылка = :ownerId")
            .arg(dataUnit->tableTypeMetaAlias, dataUnit->tableMetaAlias),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Роль")}), false,
        QueryBindValueList{QueryBindValue(QStringLiteral("ownerId"), QVariant::fromValue<quint64>(ownerId))},
        QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    if (!result.result) {
        ok = false;
        return QStringList();
    }
    QStringList roles;
    for (const QVariant &record : result.records)
        roles.append(result.getRecordValue(QStringLiteral("Роль"), record).toString());
    return roles;
}

// Whether the current user holds one of the roles; every value is bound and
// a failed read refuses.
ObjectOperationResult currentUserHoldsOneOf(const QStringList &roles)
{
    ObjectDataUnit *unit = obtainUnit(QStringLiteral("СоответствиеРолейИПользователей"), QStringLiteral("part_table"),
                                      QStringLiteral("part_tables"), QStringLiteral("forAccessCurrentUserForStatus"));
    if (!unit || !queryExecutor)
        return objectDataResult(true);
    if (!unit->isRefreshed())
        unit->refresh(false);
    const DataHelper::DataUnit *dataUnit = unit->getDataUnit();
    if (!dataUnit)
        return objectDataResult(true);
    QStringList placeholders;
    QueryBindValueList bindValues;
    for (int i = 0; i < roles.size(); ++i) {
        placeholders.append(QStringLiteral(":role%1").arg(i));
        bindValues.append(QueryBindValue(QStringLiteral("role%1").arg(i), roles.at(i).toULongLong()));
    }
    bindValues.append(
        QueryBindValue(QStringLiteral("userId"), QVariant::fromValue<quint64>(globalProjectSettings.getUser().id)));
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("SELECT %2.Роль AS Роль\nFROM %1.%2 AS %2\nWHERE %2.Роль IN (%3)\nAND %2.Пользователь = :userId")
            .arg(dataUnit->tableTypeMetaAlias, dataUnit->tableMetaAlias, placeholders.join(QLatin1Char(','))),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Роль")}), false, bindValues, QueryBindValueList(),
        true, false, DBUtils::defaultConnectionName);
    return objectDataResult(result.result && !result.isEmpty());
}

} // namespace

bool ObjectDataHelper::updateStatusesCache()
{
    if (!statusesDataUnit)
        statusesDataUnit = obtainUnit(QStringLiteral("Статусы"), QStringLiteral("dict_table"), QStringLiteral("dict_tables"));
    ObjectDataUnit *unit = statusesDataUnit.data();
    if (!unit)
        return false;
    if (!unit->isRefreshed())
        unit->refresh(false);
    const DataHelper::DataUnit *dataUnit = unit->getDataUnit();
    if (!dataUnit || !queryExecutor)
        return false;
    const bool hasEditAccess = hasField(unit, QStringLiteral("ДоступНаРедактирование"));
    // Read by one statement whose failure is known: a unit reloaded by a
    // statement that failed holds no row, and an empty cache lets every user
    // edit in every status for the rest of the session.
    QStringList names{QStringLiteral("Код"), QStringLiteral("СтатуснаяМодель")};
    if (hasEditAccess)
        names << QStringLiteral("ДоступНаРедактирование");
    QStringList columns;
    for (const QString &name : qAsConst(names))
        columns << QStringLiteral("%1.%2 AS %2").arg(dataUnit->tableMetaAlias, name);
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("SELECT %3\nFROM %1.%2 AS %2")
            .arg(dataUnit->tableTypeMetaAlias, dataUnit->tableMetaAlias, columns.join(QStringLiteral(", "))),
        QueryExecutor::QueryParams(3, names), false, QueryBindValueList(), QueryBindValueList(), true, false,
        DBUtils::defaultConnectionName);
    if (!result.result) {
        // The cache stays as it was; the status check refuses until a read
        // goes through.
        statusesReadFailed = true;
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::The statuses were not read";
        return false;
    }
    statusesReadFailed = false;
    statusesCache.clear();
    for (const QVariant &record : result.records) {
        QVariantMap entry{{QStringLiteral("СтатуснаяМодель"),
                           QVariant::fromValue<quint64>(
                               result.getRecordValue(QStringLiteral("СтатуснаяМодель"), record).toULongLong())}};
        if (hasEditAccess)
            entry.insert(QStringLiteral("ДоступНаРедактирование"),
                         result.getRecordValue(QStringLiteral("ДоступНаРедактирование"), record).toBool());
        statusesCache.insert(result.getRecordValue(QStringLiteral("Код"), record).toULongLong(), entry);
    }
    return true;
}

bool ObjectDataHelper::updateStatusModelsCache()
{
    if (!statusModelEntitiesDataUnit)
        statusModelEntitiesDataUnit = obtainUnit(QStringLiteral("СущностиСтатуснойМодели"), QStringLiteral("part_table"),
                                                 QStringLiteral("part_tables"));
    if (!statusModelEntitiesDataUnit)
        return false;
    const bool entitiesRead = reloadInFull(statusModelEntitiesDataUnit.data());
    if (!statusTransitionGraphDataUnit)
        statusTransitionGraphDataUnit = obtainUnit(QStringLiteral("ГрафПереходовСтатусов"), QStringLiteral("dict_table"),
                                                   QStringLiteral("dict_tables"));
    if (!statusTransitionGraphDataUnit)
        return false;
    const bool graphRead = reloadInFull(statusTransitionGraphDataUnit.data());
    // A part that was not read is told, and read again by its next use.
    return updateStatusesCache() && entitiesRead && graphRead;
}

bool ObjectDataHelper::getHeadStatusesForObject(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                                ObjectDataUnit *objectDataUnit, QString &statusField,
                                                QString &deadlineTimeField, bool &issueNotifications,
                                                quint64 &currentStatusId, QString &currentStatusName,
                                                QMap<quint64, QString> &headStatuses, bool useStatusCodeInsteadId,
                                                bool determiningStatusModelByCurrentStatus)
{
    if (!statusModelEntitiesDataUnit)
        statusModelEntitiesDataUnit = obtainUnit(QStringLiteral("СущностиСтатуснойМодели"), QStringLiteral("part_table"),
                                                 QStringLiteral("part_tables"));
    if (!statusTransitionGraphDataUnit)
        statusTransitionGraphDataUnit = obtainUnit(QStringLiteral("ГрафПереходовСтатусов"), QStringLiteral("dict_table"),
                                                   QStringLiteral("dict_tables"));
    ObjectDataUnit *entities = statusModelEntitiesDataUnit.data();
    ObjectDataUnit *graph = statusTransitionGraphDataUnit.data();
    if (!entities || !graph)
        return false;
    // Statuses that could not be read stop only the search by the current
    // status, which needs them: by the entity the search goes on, so that
    // the form's status check (which refuses while they cannot be read) is
    // asked at all.
    if ((!statusesDataUnit || statusesReadFailed) && !updateStatusesCache()
        && (!statusesReadFailed || determiningStatusModelByCurrentStatus))
        return false;
    // Entities that could not be read name no model this time; a graph that
    // could not be read gives no head status this time. Both are read again
    // by the next search.
    if (!entities->isRefreshed() && !reloadInFull(entities))
        return false;
    if (!graph->isRefreshed())
        reloadInFull(graph);

    statusField.clear();
    deadlineTimeField.clear();
    issueNotifications = false;
    if (!hasField(entities, QStringLiteral("ПсевдонимСущности")) || !hasField(entities, QStringLiteral("ПолеСущности")))
        return false;
    const bool hasDeadline = hasField(entities, QStringLiteral("ПолеСущностиСрокИсполнения"));
    const bool hasNotifications = hasField(entities, QStringLiteral("ВыдаватьУведомленияПользователю"));
    const QString entity = determiningStatusModelByCurrentStatus ? QString() : entityName(objectInfo, parentObjectInfo);

    int entityRow = -1;
    quint64 modelId = 0;
    for (int i = 0; i < entities->getDataItemsCount() && entityRow < 0; ++i) {
        const quint64 model = entities->getObjectFieldValue(QStringLiteral("Ссылка"), i).toULongLong();
        const QString field = entities->getObjectFieldView(QStringLiteral("ПолеСущности"), i);
        if (model == 0 || field.isEmpty())
            continue;
        if (objectDataUnit && objectDataUnit->getObjectField(field).isEmpty())
            continue;
        if (!determiningStatusModelByCurrentStatus) {
            if (entities->getObjectFieldView(QStringLiteral("ПсевдонимСущности"), i) != entity)
                continue;
        } else {
            if (!objectDataUnit)
                continue;
            const quint64 status = objectDataUnit->getObjectFieldValue(field, 0).toULongLong();
            if (status == 0 || !statusesCache.contains(status) ||
                statusesCache.value(status).value(QStringLiteral("СтатуснаяМодель")).toULongLong() != model)
                continue;
        }
        entityRow = i;
        modelId = model;
        statusField = field;
        if (hasDeadline)
            deadlineTimeField = entities->getObjectFieldView(QStringLiteral("ПолеСущностиСрокИсполнения"), i);
        if (hasNotifications)
            issueNotifications = entities->getObjectFieldValue(QStringLiteral("ВыдаватьУведомленияПользователю"), i).toBool();
    }
    if (entityRow < 0)
        return false;

    if (objectDataUnit) {
        currentStatusId = objectDataUnit->getObjectFieldValue(statusField, 0).toULongLong();
        currentStatusName = objectDataUnit->getObjectFieldView(statusField, 0);
        if (currentStatusName.isEmpty())
            currentStatusName = QStringLiteral("Не указан");
    }
    for (int i = 0; i < graph->getDataItemsCount(); ++i) {
        if (isAccessCurrentUserForStatusTransition(graph->getObjectFieldValue(QStringLiteral("Код"), i).toULongLong())
                .result != QLatin1String("SUCCESS"))
            continue;
        const bool sameModel = graph->getObjectFieldValue(QStringLiteral("СтатуснаяМодель"), i).toULongLong() == modelId;
        bool head = false;
        if (!useStatusCodeInsteadId) {
            head = sameModel && graph->getObjectFieldValue(QStringLiteral("Откуда"), i).toULongLong() == currentStatusId;
        } else if (currentStatusId != 0) {
            ObjectDataUnit *statuses = statusesDataUnit.data();
            if (statuses) {
                if (!statuses->isRefreshed())
                    statuses->refresh(false);
                statuses->refresh(QStringList{QStringLiteral("Статусы.Код = :currentStatusId")},
                                  QueryBindValueList{QueryBindValue(QStringLiteral("currentStatusId"),
                                                                    QVariant::fromValue<quint64>(currentStatusId))},
                                  QStringList(), QStringList(), QStringList(), true);
                head = statuses->getDataItemsCount() > 0 && sameModel &&
                       graph->getObjectFieldValue(QStringLiteral("ОткудаКодСтатуса"), i).toString() ==
                           statuses->getObjectFieldValue(QStringLiteral("КодСтатуса"), 0).toString();
            }
        } else {
            head = sameModel && graph->getObjectFieldValue(QStringLiteral("ОткудаКодСтатуса"), i).toString().isEmpty();
        }
        if (head)
            headStatuses.insert(graph->getObjectFieldValue(QStringLiteral("Куда"), i).toULongLong(),
                                graph->getObjectFieldView(QStringLiteral("Куда"), i));
    }
    return true;
}

bool ObjectDataHelper::isRequestConfirmationStatusTransitionGraph(const quint64 &fromStatusId,
                                                                  const quint64 &toStatusId)
{
    ObjectDataUnit *graph = statusTransitionGraphDataUnit.data();
    if (!graph || !hasField(graph, QStringLiteral("ЗапрашиватьПодтверждение")))
        return false;
    for (int i = 0; i < graph->getDataItemsCount(); ++i) {
        if (graph->getObjectFieldValue(QStringLiteral("Откуда"), i).toULongLong() == fromStatusId &&
            graph->getObjectFieldValue(QStringLiteral("Куда"), i).toULongLong() == toStatusId)
            return graph->getObjectFieldValue(QStringLiteral("ЗапрашиватьПодтверждение"), i).toBool();
    }
    return false;
}

ObjectOperationResult ObjectDataHelper::isAccessCurrentUserForStatus(quint64 statusId)
{
    return isAccessCurrentUserForStatusFunction(statusId);
}

ObjectOperationResult ObjectDataHelper::isAccessCurrentUserForStatusTransition(quint64 transitionId)
{
    return isAccessCurrentUserForStatusTransitionFunction(transitionId);
}

ObjectOperationResult ObjectDataHelper::isAccessCurrentUserForStatusInternal(quint64 statusId)
{
    // A project without a status model, a status not limited to roles or a
    // status without listed roles restricts nobody; a failed read refuses.
    if (statusId == 0 || !objectDataHelper)
        return objectDataResult(true);
    if (!objectDataHelper->statusesDataUnit || objectDataHelper->statusesReadFailed) {
        if (!objectDataHelper->statusesDataUnit)
            objectDataHelper->statusesDataUnit =
                obtainUnit(QStringLiteral("Статусы"), QStringLiteral("dict_table"), QStringLiteral("dict_tables"));
        // No statuses in the project restricts nobody; statuses that could
        // not be read refuse (as a failed read of the roles does).
        if (!objectDataHelper->statusesDataUnit)
            return objectDataResult(true);
        if (!objectDataHelper->updateStatusesCache())
            return objectDataResult(!objectDataHelper->statusesReadFailed);
    }
    if (!objectDataHelper->statusesCache.contains(statusId))
        return objectDataResult(true);
    const QVariantMap entry = objectDataHelper->statusesCache.value(statusId);
    if (!entry.value(QStringLiteral("ДоступНаРедактирование")).toBool())
        return objectDataResult(true);
    bool available = false;
    bool ok = true;
    const QStringList roles = listedRoles(QStringLiteral("ДоступНаРедактирование"),
                                          QStringLiteral("forAccessCurrentUserForStatus"), statusId, available, ok);
    if (!ok)
        return objectDataResult(false);
    if (!available || roles.isEmpty())
        return objectDataResult(true);
    return currentUserHoldsOneOf(roles);
}

ObjectOperationResult ObjectDataHelper::isAccessCurrentUserForStatusTransitionInternal(quint64 transitionId)
{
    bool available = false;
    bool ok = true;
    const QStringList roles = listedRoles(QStringLiteral("НастройкаПравДоступа"),
                                          QStringLiteral("forAccessCurrentUserForStatusTransition"), transitionId,
                                          available, ok);
    if (!ok)
        return objectDataResult(false);
    if (!available || roles.isEmpty())
        return objectDataResult(true);
    return currentUserHoldsOneOf(roles);
}
