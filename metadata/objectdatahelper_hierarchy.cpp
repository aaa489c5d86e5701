// Links kept in universal storages and classifier positions, codes by
// hierarchy of dictionary records, and the saved filters of users.
#include "objectdatahelper.h"

#include "datahelper.h"
#include "dbutils.h"
#include "log.h"
#include "objectdataunit_texts.h"
#include "objectproperty.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "systemutils.h"

#include <QMap>
#include <QSet>

namespace {

// Narrows a unit to the row matching one bound value and asks for a single field. The condition
// text must use the placeholder :objectId, since that is the only name bound here. Callers then
// read row 0, after checking getDataItemsCount(), because the record may not exist.
void reloadOne(ObjectDataUnit *unit, const QString &condition, const QVariant &value, const QString &field)
{
    unit->refresh(QStringList{condition}, QueryBindValueList{QueryBindValue(QStringLiteral("objectId"), value)},
                  QStringList(), QStringList(), QStringList{field}, true);
}

} // namespace

// Turns a universal storage value, held as a uuid, into an ordinary link field. The setting named
// by typeFieldInfo gives an input format, the format gives a table, and the uuid is looked up in
// that table to get the record id. valueFieldInfo is both input and output: it is replaced only
// when the method returns true, and every false return leaves it as it was.
bool ObjectDataHelper::emulateUniversalStorageFieldInfo(FieldInfo &valueFieldInfo, const FieldInfo &typeFieldInfo)
{
    const quint64 settingId = typeFieldInfo.currentValue.toULongLong();
    // An id of 0 means no setting is chosen, so there is no format to read. The helper pointers
    // are tested here because the code below dereferences them without another check.
    if (settingId == 0 || !objectHelper || !dataHelper)
        return false;
    const QString settingsAlias = objectHelper->getTypeTableAliasByAlias(typeFieldInfo.fieldType.typeAlias);
    ObjectDataUnit *settings = getContentDataUnitOnMetaAlias(settingsAlias, true);
    if (!settings) {
        ZV_LOG(Log::ErrorMessages) << "UniversalStorageHelperScriptHelperModule::Can't find content data unit for "
                                   << settingsAlias;
        return false;
    }
    reloadOne(settings, QStringLiteral("%1.Код = :objectId").arg(settingsAlias),
              QVariant::fromValue<quint64>(settingId), QStringLiteral("ФорматВвода"));
    // The setting may have no row, and then the format is an empty string and the parsing below
    // works on empty parts.
    const QString format = settings->getDataItemsCount() > 0
                               ? settings->getObjectFieldValue(QStringLiteral("ФорматВвода"), 0).toString()
                               : QString();
    // "[edit type:table meta alias]"
    const QStringList parts = format.split(QLatin1Char(':'));
    // For "[list:Orders]" the split gives "[list" and "Orders]"; the text after the bracket is
    // "list" and the text before the closing one is "Orders". value() returns an empty string for
    // a part that is not there, so a format without a colon gives an empty table alias instead of
    // an index out of range.
    const QString editType = parts.value(0).section(QLatin1Char('['), 1, 1);
    const QString tableAlias = parts.value(1).section(QLatin1Char(']'), 0, 0);
    const QString typeAlias = objectHelper->getTypeAliasByTableAlias(tableAlias);
    if (!FieldInfo::isLinkedType(editType))
        return false;
    ObjectDataUnit *table = getContentDataUnitOnMetaAlias(tableAlias, true);
    if (!table)
        return false;
    if (!table->isRefreshed())
        table->refresh(false);
    const DataHelper::DataUnit *dataUnit = dataHelper->getDataUnit(table->getDataPurpose());
    if (!dataUnit)
        return false;
    const QString idAlias = dataUnit->tableIdMetaAlias;
    // The uuid is taken from valueFieldInfo.currentValue, so this lookup has to run before
    // valueFieldInfo is overwritten below. Only the id field is requested, as nothing else of the
    // record is used.
    table->refresh(QStringList{QStringLiteral("%1.%2 = :uuid").arg(dataUnit->tableMetaAlias, dataUnit->tableUuidMetaAlias)},
                   QueryBindValueList{QueryBindValue(QStringLiteral("uuid"), valueFieldInfo.currentValue.toString())},
                   QStringList(), QStringList(), QStringList{idAlias}, true);
    if (table->getDataItemsCount() <= 0)
        return false;
    const quint64 recordId = table->getObjectFieldValue(idAlias, 0).toULongLong();
    const ObjectInfo type = objectHelper->getObjectByAlias(typeAlias, ObjectInfo(QStringLiteral("common_type")),
                                                           ObjectInfo(QStringLiteral("common_types")));
    // The assignment replaces the whole field description, including currentValue, which is why
    // the numeric id is set after it. From here on the field holds a record id where it held a
    // uuid.
    valueFieldInfo = objectHelper->getObject(QString(), type, ObjectInfo(), true);
    valueFieldInfo.currentValue = QVariant::fromValue<quint64>(recordId);
    return true;
}

// Replaces the classifier positions dictionary with the dictionary made for viewing the classifier
// that the given position belongs to. The chain is position record, its classifier id, the
// catalogue record, the view alias, and finally the object info. tableObjectInfo is changed only
// if the whole chain resolves; other tables pass through untouched.
void ObjectDataHelper::checkAndCorrectTableObjectInfo(ObjectInfo &tableObjectInfo, quint64 objectId)
{
    if (!objectHelper)
        return;
    // Looked up once, on the first call that gets past the null check, and reused by later calls.
    // The check must stay above this line because the initializer dereferences objectHelper.
    static const ObjectInfo positions = objectHelper->getObjectByAlias(
        QStringLiteral("ПозицииКлассификаторов"), ObjectInfo(QStringLiteral("dict_table")), ObjectInfo(QStringLiteral("dict_tables")));
    // The isEmpty() test covers an alias that did not resolve: an empty argument would otherwise
    // compare equal to the empty positions info and be treated as a position.
    if (!(tableObjectInfo == positions) || positions.isEmpty())
        return;
    const ObjectInfo unique(QStringLiteral("forCheckAndCorrect"));
    ObjectDataUnit *positionsUnit = getContentDataUnit(positions, ObjectInfo(), unique);
    if (!positionsUnit)
        return;
    reloadOne(positionsUnit, QStringLiteral("ПозицииКлассификаторов.Код = :objectId"),
              QVariant::fromValue<quint64>(objectId), QStringLiteral("Классификатор"));
    static const ObjectInfo catalogue = objectHelper->getObjectByAlias(
        QStringLiteral("КаталогКлассификаторов"), ObjectInfo(QStringLiteral("dict_table")), ObjectInfo(QStringLiteral("dict_tables")));
    ObjectDataUnit *catalogueUnit = getContentDataUnit(catalogue, ObjectInfo(), unique);
    if (!catalogueUnit)
        return;
    // A deleted position, or a classifier without a view dictionary, keeps
    // the positions dictionary: an empty object info could not open at all.
    if (positionsUnit->getDataItemsCount() <= 0)
        return;
    // Row 0 of the positions unit supplies the classifier id, so the row count has to be checked
    // before this call.
    reloadOne(catalogueUnit, QStringLiteral("КаталогКлассификаторов.Код = :objectId"),
              QVariant::fromValue<quint64>(
                  positionsUnit->getObjectFieldValue(QStringLiteral("Классификатор"), 0).toULongLong()),
              QStringLiteral("ПсевдонимПредставления"));
    if (catalogueUnit->getDataItemsCount() <= 0)
        return;
    const QString viewAlias = catalogueUnit->getObjectFieldView(QStringLiteral("ПсевдонимПредставления"), 0);
    if (viewAlias.isEmpty())
        return;
    const ObjectInfo corrected = objectHelper->getObjectByAlias(viewAlias, ObjectInfo(QStringLiteral("dict_table")),
                                                                ObjectInfo(QStringLiteral("dict_tables")));
    // An alias that is filled in but matches no dictionary gives an empty info, and the original
    // table is kept in that case too.
    if (!corrected.isEmpty())
        tableObjectInfo = corrected;
}

// Rebuilds the stored hierarchy code of one record and of all records below it. It builds the
// record's own path from its ancestors, extends that path down through the descendants, and writes
// the results only after every row has been placed. It returns true without doing anything when
// the table does not ask for such codes, and false when a needed object, property or query fails.
bool ObjectDataHelper::calcCodesByHierarchy(const ObjectPropertyList &properties)
{
    if (!objectHelper || !queryExecutor || !dataHelper)
        return false;
    // The cast gives null both when the property is missing and when it has another type, so the
    // single check below covers the two cases.
    const auto objectProperty = qSharedPointerDynamicCast<ObjectInfoProperty>(
        objectHelper->findProperty(properties, QStringLiteral("objectInfo"), QString()));
    const auto parentProperty = qSharedPointerDynamicCast<ObjectInfoProperty>(
        objectHelper->findProperty(properties, QStringLiteral("parentObjectInfo"), QString()));
    if (!objectProperty || !parentProperty)
        return false;
    const ObjectInfo objectInfo = objectProperty->objectInfo;
    const ObjectInfo parentObjectInfo = parentProperty->objectInfo;
    ObjectDataUnit *meta = getMetaDataUnitFunction(parentObjectInfo, ObjectInfo(QStringLiteral("*")), ObjectInfo());
    if (!meta)
        return false;
    if (!meta->isRefreshed())
        meta->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    const QString features = meta->getObjectFieldValue(QStringLiteral("ОсобенностиТаблицы"), 0).toString();
    // Tables without this feature are a normal case, so the result is true. The objectId property
    // is examined only later and is not required for them.
    if (!features.contains(QLatin1String("calcCodesByHierarchy")))
        return true;
    QString codeField;
    QVariantMap rules;
    // Features are entries joined by underscores, each a key with an optional value after the
    // first colon, as in calcCodesByHierarchy_codeField:X_codeRules:Y. A value therefore cannot
    // contain an underscore itself; the standard Base64 alphabet used for the rules has none.
    for (const QString &entry : features.split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        const QString key = entry.section(QLatin1Char(':'), 0, 0);
        const QString rest = entry.section(QLatin1Char(':'), 1);
        if (key == QLatin1String("codeField"))
            codeField = rest;
        else if (key == QLatin1String("codeRules") && systemUtils)
            rules = systemUtils->variantMapFromJson(QString::fromUtf8(QByteArray::fromBase64(rest.toLatin1())));
    }
    // Both defaults apply when the rules are absent or lack the key: the separator "|.|" is placed
    // between the parts.
    const QString separator = rules.value(QStringLiteral("Разделитель"), QStringLiteral("|.|")).toString();
    const QString position = rules.value(QStringLiteral("ПозицияРазделителя"), QStringLiteral("Между")).toString();

    ObjectDataUnit *unit =
        getContentDataUnit(objectInfo, parentObjectInfo, ObjectInfo(QStringLiteral("forCalcCodesByHierarchy")));
    if (!unit)
        return false;
    if (!unit->isRefreshed())
        unit->refresh(false);
    const DataHelper::DataUnit *dataUnit = dataHelper->getDataUnit(unit->getDataPurpose());
    // codeField goes into the SQL text as a column name and cannot be bound like a value, so it
    // must be one of the aliases the unit lists.
    if (!dataUnit || !unit->getObjectFieldMetaAliases(true).contains(codeField))
        return false;
    const auto idProperty = qSharedPointerDynamicCast<ObjectQVariantProperty>(
        objectHelper->findProperty(properties, QStringLiteral("objectId"), QString()));
    const quint64 objectId = idProperty ? idProperty->value.toULongLong() : 0;
    if (objectId == 0)
        return false;
    const QString typeAlias = dataUnit->tableTypeMetaAlias;
    const QString tableAlias = dataUnit->tableMetaAlias;
    const QString idAlias = dataUnit->tableIdMetaAlias;
    const QueryBindValueList idBind{QueryBindValue(QStringLiteral("objectId"), QVariant::fromValue<quint64>(objectId))};
    // These names must match the AS aliases in both SELECT statements below, since the rows are
    // read back by them.
    const QStringList names{QStringLiteral("Код"), QStringLiteral("ИдентификаторРодительскойЗаписи"),
                            QStringLiteral("ПолеДляРасчетаКодов")};

    // The start record's path: the ancestors come in no defined order, so
    // the path is walked from the record up by the parent ids.
    const QueryExecutor::QueryResult ancestors = queryExecutor->execQuery(
        QStringLiteral("SELECT %2.%3 AS Код, %2.ИдентификаторРодительскойЗаписи AS ИдентификаторРодительскойЗаписи, "
                       "%2.%4 AS ПолеДляРасчетаКодов FROM %1.%2 AS %2 WHERE %2.%3 ВОБРАТНОЙИЕРАРХИИ(:objectId)")
            .arg(typeAlias, tableAlias, idAlias, codeField),
        QueryExecutor::QueryParams(3, names), true, idBind, QueryBindValueList(), true, false,
        DBUtils::defaultConnectionName);
    if (!ancestors.result)
        return false;
    // Maps a record id to its parent id and its own code part, so that the walk can step upwards
    // whatever the row order.
    QHash<quint64, QPair<quint64, QString>> ancestorRows;
    for (const QVariant &record : ancestors.records)
        ancestorRows.insert(ancestors.getRecordValue(QStringLiteral("Код"), record).toULongLong(),
                            qMakePair(ancestors.getRecordValue(QStringLiteral("ИдентификаторРодительскойЗаписи"), record)
                                          .toULongLong(),
                                      ancestors.getRecordValue(QStringLiteral("ПолеДляРасчетаКодов"), record).toString()));
    QStringList path;
    QSet<quint64> visited;
    // With record 7 under 3 and 3 under 0, codes "02" and "01", the walk visits 7, then 3, and
    // stops at 0, which has no row. Prepending gives "01", "02", root first. The visited set ends
    // the walk if the parent links form a loop.
    for (quint64 id = objectId; ancestorRows.contains(id) && !visited.contains(id); id = ancestorRows.value(id).first) {
        visited.insert(id);
        path.prepend(ancestorRows.value(id).second);
    }
    // Holds the root-first code parts of each record already placed. A key in this map means the
    // record's children can be placed, and the start record is the first such key.
    QMap<quint64, QStringList> codes;
    codes.insert(objectId, path);

    // The start record is excluded because its path is already known. Its own parent is not in
    // codes, so as a pending row it would normally never be placed and the calculation would fail.
    const QueryExecutor::QueryResult descendants = queryExecutor->execQuery(
        QStringLiteral("SELECT %2.%3 AS Код, %2.ИдентификаторРодительскойЗаписи AS ИдентификаторРодительскойЗаписи, "
                       "%2.%4 AS ПолеДляРасчетаКодов FROM %1.%2 AS %2 WHERE %2.%3 != :objectId AND %2.%3 "
                       "ВИЕРАРХИИ(:objectId)")
            .arg(typeAlias, tableAlias, idAlias, codeField),
        QueryExecutor::QueryParams(3, names), true, idBind, QueryBindValueList(), true, false,
        DBUtils::defaultConnectionName);
    if (!descendants.result)
        return false;
    QList<QVariantMap> pending;
    for (const QVariant &record : descendants.records)
        pending.append(QVariantMap{
            {QStringLiteral("oid"), descendants.getRecordValue(QStringLiteral("Код"), record)},
            {QStringLiteral("poid"), descendants.getRecordValue(QStringLiteral("ИдентификаторРодительскойЗаписи"), record)},
            {QStringLiteral("code"), descendants.getRecordValue(QStringLiteral("ПолеДляРасчетаКодов"), record)}});
    // Rows may arrive before their parents, so passes repeat until none are left. With start
    // record 7 and rows 9 (parent 8) and 8 (parent 7), the first pass skips 9 and places 8, and
    // the second places 9.
    while (!pending.isEmpty()) {
        const int before = pending.size();
        for (int i = 0; i < pending.size();) {
            const quint64 parentId = pending.at(i).value(QStringLiteral("poid")).toULongLong();
            if (codes.contains(parentId)) {
                codes.insert(pending.at(i).value(QStringLiteral("oid")).toULongLong(),
                             codes.value(parentId) + QStringList{pending.at(i).value(QStringLiteral("code")).toString()});
                // Removal shifts the next row into position i, so the index moves on only when a
                // row is kept.
                pending.removeAt(i);
            } else {
                ++i;
            }
        }
        // Rows whose parent never turns up (broken data or a cycle) would
        // keep the loop going for ever; the save must not go through.
        if (pending.size() == before) {
            QStringList ids;
            for (const QVariantMap &row : qAsConst(pending))
                ids.append(row.value(QStringLiteral("oid")).toString());
            ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::Records without a placed parent" << ids.join(QLatin1Char(','));
            return false;
        }
    }
    // The start record is in codes as well, so its row is updated along with its descendants.
    for (auto it = codes.constBegin(); it != codes.constEnd(); ++it) {
        // The position rule is tested by substring, so one value can ask for several places at
        // once. For parts 01 and 02 with "|.|", "Между" gives "01|.|02"; "Перед" alone gives
        // "|.|0102", because the parts are then joined with nothing between them.
        QString code = it.value().join(position.contains(QStringLiteral("Между")) ? separator : QString());
        if (position.contains(QStringLiteral("Перед")))
            code.prepend(separator);
        if (position.contains(QStringLiteral("После")))
            code.append(separator);
        const QueryExecutor::QueryResult written = queryExecutor->execQuery(
            QStringLiteral("UPDATE %1.%2 SET %2.КодыПоИерархии = :code WHERE %2.%3 = :objectId")
                .arg(typeAlias, tableAlias, idAlias),
            true,
            QueryBindValueList{QueryBindValue(QStringLiteral("objectId"), QVariant::fromValue<quint64>(it.key())),
                               QueryBindValue(QStringLiteral("code"), code)},
            QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
        if (!written.result)
            return false;
    }
    return true;
}

// Returns saved filters as maps with the keys uuid, name and value. A given uuid is the only
// search term; otherwise the user, the table and the caller's condition are combined. An empty
// list stands for no matches, a missing query executor or a failed query alike.
QVariantList ObjectDataHelper::getSavedFiltersData(const QVariantMap &params)
{
    const QString filterUuid = params.value(QStringLiteral("filterUuid")).toString();
    const QString tableName = params.value(QStringLiteral("tableName")).toString();
    quint64 userId = params.value(QStringLiteral("userId")).toULongLong();
    const QString condition = params.value(QStringLiteral("tableNameWhereCondition")).toString();
    // A missing or zero userId means the current user of the project settings.
    if (userId == 0)
        userId = globalProjectSettings.getUser().id;
    QStringList conditions;
    QueryBindValueList bindValues;
    if (!filterUuid.isEmpty()) {
        conditions.append(QStringLiteral("УУИД = :filterUuid"));
        bindValues.append(QueryBindValue(QStringLiteral("filterUuid"), filterUuid));
    } else {
        if (userId != 0) {
            conditions.append(QStringLiteral("Пользователь = :userId"));
            bindValues.append(QueryBindValue(QStringLiteral("userId"), QVariant::fromValue<quint64>(userId)));
        }
        if (!tableName.isEmpty()) {
            conditions.append(QStringLiteral("Таблица = :tableName"));
            bindValues.append(QueryBindValue(QStringLiteral("tableName"), tableName));
        }
        // The caller's condition is one term of the WHERE clause
        // (zvdataunittexts::whereClause): an OR in it must not reach past
        // the user's condition to other users' filters.
        conditions.append(condition);
    }
    const QString where = zvdataunittexts::whereClause(conditions);
    QVariantList filters;
    if (!queryExecutor)
        return filters;
    // Only the clause text is inserted into the query; the uuid, user and table values travel as
    // bind values. The AS aliases are the names used to read the records below.
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("SELECT УУИД AS УУИД, Наименование AS Наименование, НастройкиФильтрации AS НастройкиФильтрации "
                       "FROM Справочники.ПользовательскиеФильтры %1")
            .arg(where),
        QueryExecutor::QueryParams(5), false, bindValues, QueryBindValueList(), true, false,
        DBUtils::defaultConnectionName);
    if (!result.result)
        return filters;
    for (const QVariant &record : result.records)
        filters.append(QVariantMap{{QStringLiteral("uuid"), result.getRecordValue(QStringLiteral("УУИД"), record)},
                                   {QStringLiteral("name"), result.getRecordValue(QStringLiteral("Наименование"), record)},
                                   {QStringLiteral("value"),
                                    result.getRecordValue(QStringLiteral("НастройкиФильтрации"), record)}});
    return filters;
}
