// Moving records of a hierarchical dictionary into another group: the new
// parent is written through the business logic's update of the record.
#include "datasource/basedatasource.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectholdingproperties.h"

#include "datahelper.h"
#include "log.h"
#include "objecthelper.h"
#include "systemutils.h"

#ifdef ZVMETAGUI_HAS_ZVBIZLOGIC
#include "basebusinesslogic.h"
#endif

#include <QSet>

namespace {

const char parentField[] = "ИдентификаторРодительскойЗаписи";

QString parentAlias()
{
    return QString::fromUtf8(parentField);
}

// Loads the one record into the unit; false when it is not there.
bool loadRecord(ObjectDataUnit *queries, DBSerial objectId)
{
    const DataHelper::DataUnit *unit = queries->getDataUnit();
    const QueryBindValueList bind{QueryBindValue(QStringLiteral("objectId"), QVariant::fromValue<quint64>(objectId))};
    queries->refresh(QStringList{QStringLiteral("%1.%2 = :objectId").arg(unit->tableMetaAlias, unit->tableIdMetaAlias)},
                     bind, QStringList(), QStringList(), QStringList(), true);
    return queries->getDataItemsCount() > 0;
}

} // namespace

int BaseDataSource::moveRecordsToGroup(const QList<DBSerial> &objectIds, DBSerial groupId)
{
#ifdef ZVMETAGUI_HAS_ZVBIZLOGIC
    ObjectDataUnit *queries = objectDataUnitForQueries.data();
    if (!queries || !queries->getDataUnit() || objectIds.isEmpty())
        return 0;
    // A group put into itself or below itself would leave its whole branch
    // without a way up to the top: walk up from the target group first.
    const QSet<DBSerial> moving(objectIds.cbegin(), objectIds.cend());
    QSet<DBSerial> seen;
    for (DBSerial group = groupId; group != 0 && !seen.contains(group);) {
        if (moving.contains(group)) {
            ZV_LOG(Log::ErrorMessages) << "BaseDataSource::Move refused: group" << groupId
                                       << "lies in the branch of a moving record";
            if (systemUtils)
                systemUtils->showErrorMessage(
                    QStringLiteral("Записи не перемещены"),
                    QStringLiteral("Группу нельзя переместить в саму себя или в группу, подчинённую ей."));
            return 0;
        }
        seen.insert(group);
        if (!loadRecord(queries, group))
            break;
        group = queries->getObjectFieldValue(parentAlias(), 0).toULongLong();
    }
    int written = 0;
    for (DBSerial objectId : objectIds) {
        if (objectId == 0 || isTemporaryId(objectId) || !loadRecord(queries, objectId))
            continue;
        QList<FieldInfo> fields = queries->getObjectFieldsWithValues(0);
        for (FieldInfo &field : fields) {
            if (field.fieldMetaAlias == parentAlias())
                field.currentValue = groupId == 0 ? QVariant() : QVariant::fromValue<quint64>(groupId);
        }
        const ObjectOperationResult result = BaseBusinessLogic::updateObject(queries, objectId, fields);
        if (result.result == QLatin1String("SUCCESS"))
            ++written;
    }
    ZV_LOG(Log::ObjectsData) << "BaseDataSource::Moved" << written << "of" << objectIds.size() << "records to group"
                             << groupId;
    return written;
#else
    Q_UNUSED(objectIds)
    Q_UNUSED(groupId)
    return 0;
#endif
}

void BaseDataSource::moveToGroup(DBSerial objectId, DBSerial groupId)
{
    if (mainDataSource) {
        mainDataSource->moveToGroup(objectId, groupId);
        return;
    }
    // The move form reports both kinds of move; the one without records is
    // nothing to do.
    if (!objectDataUnitForQueries || objectId == 0)
        return;
    if (moveRecordsToGroup(QList<DBSerial>{objectId}, groupId) > 0)
        emit refreshedAllTree(objectId, currentColumn);
}

void BaseDataSource::moveItemsToGroup(QList<DBSerial> objectIds, DBSerial groupId)
{
    if (mainDataSource) {
        mainDataSource->moveItemsToGroup(objectIds, groupId);
        return;
    }
    if (!objectDataUnitForQueries || objectIds.isEmpty())
        return;
    if (moveRecordsToGroup(objectIds, groupId) > 0)
        emit refreshedAllTree(objectIds.first(), currentColumn);
}

void BaseDataSource::moveToRoot(DBSerial objectId)
{
    moveToGroup(objectId, topDataSource()->rootObjectId);
}

void BaseDataSource::moveItemsToRoot(QList<DBSerial> objectIds)
{
    moveItemsToGroup(objectIds, topDataSource()->rootObjectId);
}

// ---- moving by choosing the group -----------------------------------------------------------------

ObjectPropertyList BaseDataSource::getMoveOperationProperties()
{
    auto value = [](const QString &name, const QVariant &v) {
        return ObjectPropertyPointer(new ObjectQVariantProperty(name, v));
    };
    ObjectPropertyList properties;
    properties.append(value(QStringLiteral("unique"), false));
    properties.append(value(QStringLiteral("objectId"), QVariant::fromValue<quint64>(currentGroupId)));
    properties.append(ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("refreshReceiver"), this)));
    properties.append(value(QStringLiteral("refreshMethod"), QStringLiteral("1refreshChildData(ObjectPropertyList)")));
    properties.append(value(QStringLiteral("modal"), isModal()));
    return properties;
}

void BaseDataSource::openMoveForm(ObjectPropertyList properties, const QString &exclusion,
                                  const QueryBindValue &bindValue)
{
    ObjectDataUnit *queries = objectDataUnitForQueries.data();
    if (!queries || !queries->getDataUnit() || !objectGuiHelper || !objectHelper)
        return;
    QStringList conditions = getAdditionalWhereConditions();
    conditions.append(QStringLiteral("NOT %1.Код ВИЕРАРХИИ(%2)").arg(queries->getDataUnit()->tableMetaAlias, exclusion));
    QueryBindValueList bindValues = getAdditionalBindValues();
    bindValues.append(bindValue);
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("additionalWhereConditions"),
                                                                       conditions)));
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(
        QStringLiteral("additionalBindValues"), QueryBindValue::bindValuesToList(bindValues))));
    addPrivateProperties(properties);
    objectGuiHelper->executeOperation(objectHelper->getObjectInfoOfUserDataUnitObjectInfo(getObjectInfo()),
                                      objectHelper->getObjectInfoOfUserDataUnitObjectInfo(getParentObjectInfo()),
                                      QStringLiteral("GET"), properties);
}

void BaseDataSource::moveToGroup(DBSerial objectId)
{
    if (mainDataSource) {
        mainDataSource->moveToGroup(objectId);
        return;
    }
    if (objectId == 0)
        return;
    ObjectPropertyList properties = getMoveOperationProperties();
    properties.append(ObjectPropertyPointer(
        new ObjectQVariantProperty(QStringLiteral("movingObjectId"), QVariant::fromValue<quint64>(objectId))));
    openMoveForm(properties, QStringLiteral(":movingObjectId"),
                 QueryBindValue(QStringLiteral("movingObjectId"), QVariant::fromValue<quint64>(objectId)));
}

void BaseDataSource::moveItemsToGroup(QList<DBSerial> objectIds)
{
    if (mainDataSource) {
        mainDataSource->moveItemsToGroup(objectIds);
        return;
    }
    // Only numbers reach the condition: the ids are written out again.
    QStringList ids;
    for (DBSerial id : objectIds) {
        if (id != 0)
            ids << QString::number(id);
    }
    if (ids.isEmpty())
        return;
    ObjectPropertyList properties = getMoveOperationProperties();
    properties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("movingObjectIds"), ids)));
    const QString joined = ids.join(QLatin1Char(','));
    openMoveForm(properties, joined, QueryBindValue(QStringLiteral("movingObjectIds"), joined));
}
