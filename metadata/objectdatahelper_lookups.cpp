// Read-only look-ups: the view and uuid of the record a link points to,
// record captions, ids and uuids of records, and paths of link fields.
#include "objectdatahelper.h"

#include "datahelper.h"
#include "dbutils.h"
#include "queryexecutor.h"
#include "translator.h"

namespace {

// Runs a look-up for the functions below without privilege mode (the third argument is false).
// With no query executor the answer is a default-made result. Callers test isEmpty() before
// reading a record, so a failed run and a missing row look alike to them.
QueryExecutor::QueryResult runLookup(const QString &query, const QStringList &fieldNames,
                                     const QueryBindValueList &bindValues)
{
    if (!queryExecutor)
        return QueryExecutor::QueryResult();
    return queryExecutor->execQuery(query, QueryExecutor::QueryParams(3, fieldNames), false, bindValues,
                                    QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
}

} // namespace

// Finds the data unit of the table a link points to, for getLinkFieldView and getLinkFieldUuid.
// linkField is an output: it receives the field that really carries the link. The returned pointer
// comes from dataHelper and is not the caller's to delete; nullptr means the link could not be
// resolved.
const DataHelper::DataUnit *ObjectDataHelper::linkedDataUnit(const FieldInfo &fieldInfo, FieldInfo &linkField)
{
    // Set before the first return, so that linkField holds a field on every path.
    linkField = fieldInfo;
    if (!objectHelper || !dataHelper)
        return nullptr;
    if (FieldInfo::isComplexType(linkField.fieldType.editType)) {
        // A complex field can hold values of several types: the member whose type alias equals the
        // value's current type is the link to follow. With no match linkField stays the complex
        // field and the linked-type test below decides. The callers take the record id from
        // fieldInfo, not from the member chosen here.
        for (const FieldInfo &member : objectHelper->getComplexFields(linkField)) {
            if (member.fieldType.typeAlias == fieldInfo.currentType) {
                linkField = member;
                break;
            }
        }
    }
    if (!FieldInfo::isLinkedType(linkField.fieldType.editType))
        return nullptr;
    const QString typeAlias = linkField.fieldType.typeAlias;
    const ObjectInfo type = objectHelper->getObjectByAlias(typeAlias, ObjectInfo(QStringLiteral("common_type")),
                                                           ObjectInfo(QStringLiteral("common_types")));
    const FieldInfo description =
        objectHelper->getObject(typeAlias, type, ObjectInfo(QStringLiteral("common_types")), true);
    ObjectDataUnit *unit = getContentDataUnitOnMetaAlias(description.tableMetaAlias, true);
    if (!unit)
        return nullptr;
    if (!unit->isRefreshed())
        unit->refresh(false);
    return dataHelper->getDataUnit(unit->getDataPurpose());
}

// Reads the view column of the linked record. For a table T of type S, with id column K and view
// column V, the text is "SELECT T.V AS Представление FROM S.T AS T WHERE T.K = :objectId". An
// empty string stands for an unresolved link, a missing row and an empty view alike.
QString ObjectDataHelper::getLinkFieldView(const FieldInfo &fieldInfo)
{
    FieldInfo linkField;
    const DataHelper::DataUnit *dataUnit = linkedDataUnit(fieldInfo, linkField);
    if (!dataUnit)
        return QString();
    // A non-empty "lvf" property of the link field names the view column in place of the unit's
    // own one; an empty property counts as none.
    QString view = linkField.properties.contains(QStringLiteral("lvf"))
                       ? linkField.properties.value(QStringLiteral("lvf")).toString()
                       : QString();
    if (view.isEmpty())
        view = dataUnit->tableViewMetaAlias;
    const QueryExecutor::QueryResult result = runLookup(
        QStringLiteral("SELECT %2.%4 AS Представление\nFROM %1.%2 AS %2\nWHERE %2.%3 = :objectId")
            .arg(dataUnit->tableTypeMetaAlias, dataUnit->tableMetaAlias, dataUnit->tableIdMetaAlias, view),
        QStringList{QStringLiteral("Представление")},
        QueryBindValueList{QueryBindValue(QStringLiteral("objectId"),
                                          QVariant::fromValue<quint64>(fieldInfo.currentValue.toULongLong()))});
    return result.isEmpty() ? QString() : result.getRecordView(QStringLiteral("Представление")).toString();
}

// Takes the same route as getLinkFieldView but reads the unit's uuid column, so "lvf" plays no
// part here.
QString ObjectDataHelper::getLinkFieldUuid(const FieldInfo &fieldInfo)
{
    FieldInfo linkField;
    const DataHelper::DataUnit *dataUnit = linkedDataUnit(fieldInfo, linkField);
    if (!dataUnit)
        return QString();
    const QueryExecutor::QueryResult result = runLookup(
        QStringLiteral("SELECT %2.%4 AS УУИД\nFROM %1.%2 AS %2\nWHERE %2.%3 = :objectId")
            .arg(dataUnit->tableTypeMetaAlias, dataUnit->tableMetaAlias, dataUnit->tableIdMetaAlias,
                 dataUnit->tableUuidMetaAlias),
        QStringList{QStringLiteral("УУИД")},
        QueryBindValueList{QueryBindValue(QStringLiteral("objectId"),
                                          QVariant::fromValue<quint64>(fieldInfo.currentValue.toULongLong()))});
    return result.isEmpty() ? QString() : result.getRecordView(QStringLiteral("УУИД")).toString();
}

// Builds a field description from the type alone and puts the value in it, so that
// getLinkFieldView can do the look-up. Only currentValue is set here; currentType stays as
// getObject gave it.
QString ObjectDataHelper::getViewByValueAndTypeAlias(const QVariant &value, const QString &typeAlias)
{
    if (!objectHelper)
        return QString();
    const ObjectInfo type = objectHelper->getObjectByAlias(typeAlias, ObjectInfo(QStringLiteral("common_type")),
                                                           ObjectInfo(QStringLiteral("common_types")));
    FieldInfo description = objectHelper->getObject(QString(), type, ObjectInfo(), true);
    description.currentValue = value;
    return getLinkFieldView(description);
}

QString ObjectDataHelper::getItemCaption(const ObjectInfo &objectInfo, quint64 objectId)
{
    if (!objectDataHelper)
        return QString();
    return getItemCaption(objectDataHelper->getContentDataUnit(objectInfo, ObjectInfo(),
                                                               ObjectInfo(QStringLiteral("forItemCaption"))),
                          objectId);
}

// Refreshes the given unit with a condition for this one record, so pass a unit whose loaded rows
// are not needed afterwards.
QString ObjectDataHelper::getItemCaption(ObjectDataUnit *objectDataUnit, quint64 objectId)
{
    if (!objectDataUnit)
        return QString();
    // Comes before getDataUnit(), whose table, id and view aliases build the second refresh.
    if (!objectDataUnit->isRefreshed())
        objectDataUnit->refresh(false);
    const DataHelper::DataUnit *dataUnit = objectDataUnit->getDataUnit();
    if (!dataUnit)
        return QString();
    const QString viewField = dataUnit->tableViewMetaAlias;
    objectDataUnit->refresh(
        QStringList{QStringLiteral("%1.%2 = :objectId").arg(dataUnit->tableMetaAlias, dataUnit->tableIdMetaAlias)},
        QueryBindValueList{QueryBindValue(QStringLiteral("objectId"), QVariant::fromValue<quint64>(objectId))},
        QStringList(), QStringList(), QStringList{viewField}, true);
    return objectDataUnit->getDataItemsCount() > 0 ? objectDataUnit->getObjectFieldView(viewField, 0) : QString();
}

quint64 ObjectDataHelper::getItemIdByUuid(const QString &typeUuid, const QString &recordUuid)
{
    if (!objectHelper)
        return 0;
    return getItemIdByUuid(objectHelper->getTypeTableId(objectHelper->getTypeIdByUuid(typeUuid)), recordUuid);
}

// Answers 0 when nothing is found, so 0 is never a usable id for callers. The schema and the
// column names are fixed in the text, so the table must be one of Справочники; the uuid is bound,
// while the alias has to be part of the text.
quint64 ObjectDataHelper::getItemIdByUuid(quint64 tableId, const QString &recordUuid)
{
    if (tableId == 0 || !objectHelper)
        return 0;
    const QString table = objectHelper->fillObjectAlias(ObjectInfo(QStringLiteral("dict_table"), tableId), ObjectInfo(),
                                                        false, DBUtils::defaultConnectionName);
    const QueryExecutor::QueryResult result =
        runLookup(QStringLiteral("SELECT %1.Код AS Код\nFROM Справочники.%1 AS %1\nWHERE %1.УУИД = :recordUuid").arg(table),
                  QStringList{QStringLiteral("Код")},
                  QueryBindValueList{QueryBindValue(QStringLiteral("recordUuid"), recordUuid)});
    return result.isEmpty() ? 0 : result.getRecordValue(QStringLiteral("Код")).toULongLong();
}

// The reverse of getItemIdByUuid, but the schema comes from objectInfo, so the table may be of
// another type.
QString ObjectDataHelper::getItemUuidById(const ObjectInfo &objectInfo, quint64 objectId)
{
    if (objectId == 0 || objectInfo.isEmpty() || !objectHelper)
        return QString();
    const QString typeAlias =
        objectHelper->fillObjectTableTypeAlias(objectInfo, ObjectInfo(), false, DBUtils::defaultConnectionName);
    const QString table = objectHelper->fillObjectAlias(objectInfo, ObjectInfo(), false, DBUtils::defaultConnectionName);
    // The aliases fill %1 and %2 in one call and the number fills %3 in the next: id 42 ends the
    // text with "Код = 42". Being a number, it needs no bind.
    const QueryExecutor::QueryResult result =
        runLookup(QStringLiteral("SELECT %1.УУИД AS УУИД FROM %2.%1 AS %1 WHERE %1.Код = %3").arg(table, typeAlias).arg(objectId),
                  QStringList{QStringLiteral("УУИД")}, QueryBindValueList());
    return result.isEmpty() ? QString() : result.getRecordValue(QStringLiteral("УУИД")).toString();
}

// False also when there is no translator, so it does not prove that the table is absent.
bool ObjectDataHelper::existsDBTable(const QString &tableMetaAlias)
{
    return objectTranslator && !objectTranslator->getDBTable(tableMetaAlias).isNull();
}

bool ObjectDataHelper::existsDBTable(quint64 tableId)
{
    return objectTranslator && !objectTranslator->getDBTable(DBSerial(tableId)).isNull();
}

// A recordId that is 0, absent or not a number is answered from the request's own
// isNewRecordIdCorrect flag, false when absent, without a query. Any other id exists when its uuid
// can be read.
bool ObjectDataHelper::isTableRecordExists(const QVariantMap &request)
{
    const quint64 recordId = request.value(QStringLiteral("recordId")).toULongLong();
    if (recordId == 0)
        return request.value(QStringLiteral("isNewRecordIdCorrect")).toBool();
    return !getItemUuidById(ObjectInfo(request.value(QStringLiteral("tableObjectInfo")).toMap()), recordId).isEmpty();
}

// Resolves a dotted path into the chain of its fields, one table per step. "A.B.C" finds A in
// objectInfo, then resolves "B.C" in the table A links to, giving A, B, C. A step that fails makes
// the whole answer empty, never a partial chain.
QList<FieldInfo> ObjectDataHelper::getObjectFields(const QString &fieldPath, const ObjectInfo &objectInfo)
{
    if (!objectHelper)
        return QList<FieldInfo>();
    const QList<FieldInfo> fields = objectHelper->getObject(QString(), objectInfo, ObjectInfo(), true).childFields;
    const int dot = fieldPath.indexOf(QLatin1Char('.'));
    const QString head = dot < 0 ? fieldPath : fieldPath.left(dot);
    // Points into the local list, which must outlive it; the field is copied into each returned
    // list.
    const FieldInfo *found = nullptr;
    for (const FieldInfo &field : fields) {
        if (field.fieldMetaAlias == head) {
            found = &field;
            break;
        }
    }
    if (!found)
        return QList<FieldInfo>();
    if (dot < 0)
        return QList<FieldInfo>{*found};
    // Only a stored link can be followed further; a calculated field may still end a path. Each
    // call uses up one dot, so a table linking to itself cannot recurse without end.
    if (!FieldInfo::isLinkedType(found->fieldType.editType) || found->calcField)
        return QList<FieldInfo>();
    const QList<FieldInfo> rest = getObjectFields(
        fieldPath.mid(dot + 1),
        ObjectInfo(QStringLiteral("dict_table"), found->properties.value(QStringLiteral("ltid")).toULongLong()));
    // A resolved rest holds at least one field, so empty can only mean failure.
    if (rest.isEmpty())
        return QList<FieldInfo>();
    return QList<FieldInfo>{*found} + rest;
}

// Gives the last field of the path, the one it names. An unresolved path yields a blank FieldInfo,
// which callers must recognise themselves; last() may not be called on an empty list.
FieldInfo ObjectDataHelper::getObjectField(const QString &fieldPath, const ObjectInfo &objectInfo)
{
    const QList<FieldInfo> fields = getObjectFields(fieldPath, objectInfo);
    return fields.isEmpty() ? FieldInfo(QString(), QVariant(), QString(), QString()) : fields.last();
}
