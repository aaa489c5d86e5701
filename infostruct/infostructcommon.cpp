/*
 * Gives the information-structure classes their common access to data: queries and statements on
 * the default connection, the field list of a dictionary, pieces of SQL text, id lookups and the
 * writing of single records. Database work goes through global helper objects, and where one is
 * tested and absent the answer is an empty or failed result. writeRecord() makes no such test, so
 * its caller gets the unit from contentUnit() and checks it for null first.
 */
#include "infostructcommon.h"

#include "dbutils.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"

#include <algorithm>

namespace zvinfostruct {

// Serves as an XML tag too, so the spelling has to stay exactly as it is, or files written earlier
// are no longer read.
const QString informationStructuresAlias = QStringLiteral("ИнформационныeСтруктуры");

QueryExecutor::QueryResult runQuery(const QString &text, const QueryExecutor::QueryParams &params, bool privileged,
                                    const QueryBindValueList &bindValues, bool showError)
{
    if (!queryExecutor) {
        QueryExecutor::QueryResult result;
        result.errorStr = QStringLiteral("Нет исполнителя запросов");
        return result;
    }
    return queryExecutor->execQuery(text, params, privileged, bindValues, QueryBindValueList(), showError, false,
                                    DBUtils::defaultConnectionName);
}

QueryExecutor::QueryResult runStatement(const QString &text, const QueryBindValueList &bindValues)
{
    if (!queryExecutor) {
        QueryExecutor::QueryResult result;
        result.errorStr = QStringLiteral("Нет исполнителя запросов");
        return result;
    }
    return queryExecutor->execQuery(text, false, bindValues, QueryBindValueList(), true, false,
                                    DBUtils::defaultConnectionName);
}

QStringList dictionaryFieldAliases(const QString &alias)
{
    QStringList aliases;
    if (!objectHelper || !objectDataHelper)
        return aliases;
    using ObjectInfo = ObjectHelper::ObjectInfo;
    // A dictionary is looked for first and part tables are tried when that gives nothing, so a
    // dictionary wins over a part table of the same alias. parentPurpose has to change along with
    // the object, since both go into the request for the unit.
    ObjectInfo object = objectHelper->getObjectByAlias(alias, ObjectInfo(QStringLiteral("dict_table")),
                                                       ObjectInfo(QStringLiteral("dict_tables")));
    QString parentPurpose = QStringLiteral("dict_tables");
    if (object.isEmpty()) {
        // The parameter tables of a protocol are part tables.
        object = objectHelper->getObjectByAlias(alias, ObjectInfo(QStringLiteral("part_table")),
                                                ObjectInfo(QStringLiteral("part_tables")));
        parentPurpose = QStringLiteral("part_tables");
    }
    if (object.isEmpty())
        return aliases;
    // A unit of its own, let go afterwards: the dictionary's list unit is
    // the one an open list window of it shows, with that window's filter
    // and rows; refreshing it here put every row of the dictionary there.
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(object, ObjectInfo(parentPurpose),
                                                                ObjectInfo(QStringLiteral("infostruct_field_test")));
    if (!unit)
        return aliases;
    unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), false);
    const QList<FieldInfo> fields = unit->getObjectFields(false);
    for (const FieldInfo &field : fields)
        aliases.append(field.fieldMetaAlias);
    // The names have been copied into aliases by now, so the unit can go.
    objectDataHelper->deleteObjectDataUnit(unit, true, true);
    return aliases;
}

QSet<QString> presentFields(const QString &alias, const QStringList &candidates)
{
    // Fetched once for all candidates, because each call builds and refreshes a unit.
    const QStringList fields = dictionaryFieldAliases(alias);
    QSet<QString> present;
    for (const QString &candidate : candidates)
        if (fields.contains(candidate))
            present.insert(candidate);
    return present;
}

void appendFieldTypeRows(const QueryExecutor::QueryResult &result, FieldTypeCache &cache)
{
    cache.reserve(cache.size() + result.size());
    for (const QVariant &row : result.records) {
        InformationStructureHelper::FieldTypeCacheEntry entry;
        // Values are taken by position, so the query has to keep its four columns in this order.
        // Rows are appended without looking for duplicates; findFieldType() then returns the
        // earliest.
        entry.fieldAlias = result.getRecordValue(0, row).toString();
        entry.typeId = result.getRecordValue(1, row).toULongLong();
        entry.tableAlias = result.getRecordValue(2, row).toString();
        // A link field's default value holds ";" and the linked table.
        const QString defaultValue = result.getRecordValue(3, row).toString();
        // ";Countries" is kept as "Countries"; a value without the leading ";" is not taken over.
        if (defaultValue.startsWith(QLatin1Char(';')))
            entry.defaultValue = defaultValue.mid(1);
        cache.append(entry);
    }
}

const InformationStructureHelper::FieldTypeCacheEntry *findFieldType(const FieldTypeCache &cache,
                                                                     const QString &tableAlias,
                                                                     const QString &fieldAlias)
{
    // The returned pointer aims into the vector itself, so it must not be used after the cache has
    // grown or been cleared.
    for (const InformationStructureHelper::FieldTypeCacheEntry &entry : cache)
        if (entry.fieldAlias == fieldAlias && entry.tableAlias == tableAlias)
            return &entry;
    return nullptr;
}

QString sqlLiteral(const QString &text)
{
    QString quoted = text;
    // O'Neil becomes 'O''Neil'. The inner quotes are doubled before the outer ones are added, as
    // otherwise those would be doubled as well.
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString sqlLiteralList(const QStringList &texts)
{
    // An empty list gives an empty text, not an empty literal, so an IN (...) built from it needs
    // at least one element.
    QStringList literals;
    literals.reserve(texts.size());
    for (const QString &text : texts)
        literals.append(sqlLiteral(text));
    return literals.join(QStringLiteral(", "));
}

QString joinIds(const QSet<quint64> &ids, const QString &separator)
{
    // Sorted because a QSet has no fixed order: 30, 4 and 12 come out as "4,12,30" with a comma,
    // so equal sets give equal texts.
    QList<quint64> sorted = ids.values();
    std::sort(sorted.begin(), sorted.end());
    QStringList texts;
    texts.reserve(sorted.size());
    for (quint64 id : sorted)
        texts.append(QString::number(id));
    return texts.join(separator);
}

quint64 registryId(const QHash<QString, QHash<QString, QVariant>> &registry, const QString &dictionary,
                   const QString &uuid)
{
    if (uuid.isEmpty())
        return 0;
    // value() returns defaults for an unknown dictionary or uuid without adding an entry, and an
    // invalid variant converts to 0.
    return registry.value(dictionary).value(uuidKey(uuid)).toULongLong();
}

} // namespace zvinfostruct

namespace zvinfostruct {

QVariant idValue(quint64 id)
{
    return QVariant::fromValue(id);
}

QVariant linkValue(quint64 id)
{
    return id == 0 ? QVariant() : QVariant::fromValue(id);
}

ObjectDataUnit *contentUnit(const QString &metaAlias)
{
    return objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(metaAlias, true) : nullptr;
}

WriteOutcome writeRecord(ObjectDataUnit *unit, const QStringList &conditions, const QueryBindValueList &bindValues,
                         const QStringList &fieldAliases, const QList<QPair<QString, QVariant>> &values,
                         bool markFirstChanged, quint64 &id, const QString &uuidTable)
{
    // The conditions have to single out the record: when several rows match, the first is updated
    // and the others are left alone.
    unit->refresh(conditions, bindValues, QStringList(), QStringList(), fieldAliases, true);
    id = unit->getDataItemsCount() > 0 ? unit->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong() : 0;
    // Read before the loop below, which may overwrite "УУИД" on row 0; afterwards the stored value
    // could no longer be compared.
    const QString storedUuid = id != 0 ? unit->getObjectFieldValue(QStringLiteral("УУИД"), 0).toString() : QString();
    bool first = true;
    for (const auto &value : values) {
        unit->setObjectFieldValue(value.first, value.second, 0, first && markFirstChanged);
        first = false;
    }
    const QList<FieldInfo> fields = unit->getObjectFieldsWithValues(0);
    const QString purpose = unit->getDataPurpose();
    if (id != 0) {
        if (objectDataHelper->updateObject(purpose, id, fields, false).result != QStringLiteral("SUCCESS"))
            return WriteOutcome::UpdateFailed;
        QString uuid;
        for (const auto &value : values)
            if (value.first == QStringLiteral("УУИД"))
                uuid = value.second.toString();
        // The extra statement runs just for a given table and a new, non-empty uuid. With "a1"
        // stored and "b2" passed it sets "b2"; with "a1" passed, or no "УУИД" among the values,
        // the update above was enough.
        if (uuidTable.isEmpty() || uuid.isEmpty() || uuid == storedUuid)
            return WriteOutcome::Written;
        return runStatement(QStringLiteral("UPDATE %1 SET УУИД = :uuid WHERE Код = %2").arg(uuidTable).arg(id),
                            {QueryBindValue(QStringLiteral("uuid"), uuid)})
                       .result
                   ? WriteOutcome::Written
                   : WriteOutcome::UpdateFailed;
    }
    return objectDataHelper->insertObjectWithUUID(purpose, id, fields, false).result == QStringLiteral("SUCCESS")
               ? WriteOutcome::Written
               : WriteOutcome::InsertFailed;
}

} // namespace zvinfostruct
