// Object data unit: finding its data unit and fields, the select and count
// texts, and the single-record read of a metabase unit.
#include "objectdataunit.h"
#include "objectdataunit_texts.h"

#include "log.h"
#include "metarecordselect.h"
#include "objectdataservices.h"
#include "optionreferences.h"
#include "queryexecutor.h"
#include "translator.h"
#include "userdataunitproperties.h"
#include "zvconstants.h"

#include <algorithm>

namespace {

const QString purposeUserDataUnit = QStringLiteral("user_data_unit");
const QString idAlias = QStringLiteral("Код");
const QString uuidAlias = QStringLiteral("УУИД");

// A data unit a select can be built from.
bool isUsableForSelect(const DataHelper::DataUnit &dataUnit)
{
    return !dataUnit.isEmpty() && !dataUnit.tableTypeMetaAlias.isEmpty() && !dataUnit.tableMetaAlias.isEmpty();
}

UserDataUnitProperties *userDataUnitProperties(const QVariantMap &properties)
{
    const QVariant value = properties.value(QString::fromUtf8(zv::userDataUnitPropertiesKey));
    if (value.userType() == qMetaTypeId<UserDataUnitPropertiesPointer>())
        return value.value<UserDataUnitPropertiesPointer>().data();
    return qobject_cast<UserDataUnitProperties *>(value.value<QObject *>());
}

// A list, or a single text, of non-empty entries.
void appendTexts(QStringList &target, const QVariant &value)
{
    if (value.canConvert<QVariantList>() && value.userType() != QMetaType::QString) {
        for (const QVariant &item : value.toList()) {
            const QString text = item.toString();
            if (!text.isEmpty())
                target.append(text);
        }
        return;
    }
    const QString text = value.toString();
    if (!text.isEmpty())
        target.append(text);
}

QStringList nonEmpty(const QStringList &texts)
{
    QStringList result;
    for (const QString &text : texts) {
        if (!text.isEmpty())
            result.append(text);
    }
    return result;
}


// As the executor fills them: a system option's value only in privilege
// mode or for the administrator.
QString insertOptions(const QString &text, bool privileged)
{
    if (!objectHelper)
        return text;
    return objectHelper->insertOptionValuesToString(
        zvoptionrefs::valuesGuarded(objectHelper, text, privileged || Translator::hasFullAccess()));
}

} // namespace

namespace zvdataunittexts {

QString whereClause(const QStringList &whereConditions)
{
    QStringList terms;
    for (const QString &condition : whereConditions) {
        // The bracket closes on a line of its own: a condition may end in a
        // line comment or an optional part that runs to the line end.
        if (!condition.trimmed().isEmpty())
            terms.append(QStringLiteral("(%1\n)").arg(condition));
    }
    return terms.isEmpty() ? QString() : QStringLiteral("\nWHERE %1").arg(terms.join(QStringLiteral("\nAND ")));
}

QString conditionsClause(const QStringList &whereConditions, const QStringList &groupByStrings,
                         const QStringList &sortOrders)
{
    QString text = whereClause(whereConditions);
    if (!groupByStrings.isEmpty())
        text += QStringLiteral("\n%1").arg(groupByStrings.join(QStringLiteral(",\n ")));
    if (!sortOrders.isEmpty())
        text += QStringLiteral("\nORDER BY %1").arg(sortOrders.join(QStringLiteral(",\n ")));
    return text;
}

QString defaultCountText(const QString &tableTypeMetaAlias, const QString &tableMetaAlias)
{
    return QStringLiteral("SELECT COUNT(*) AS Количество\nFROM %1.%2 AS %2").arg(tableTypeMetaAlias, tableMetaAlias);
}

bool isSingleRecordPurpose(const QString &purpose)
{
    static const QStringList purposes{QStringLiteral("dict_item"), QStringLiteral("function_item"),
                                      QStringLiteral("register_item"), QStringLiteral("part_item"),
                                      QStringLiteral("virtual_part_item")};
    return purposes.contains(purpose);
}

bool isTablePurpose(const QString &purpose)
{
    static const QStringList purposes{QStringLiteral("dict_table"), QStringLiteral("function_table"),
                                      QStringLiteral("register_table"), QStringLiteral("part_table"),
                                      QStringLiteral("virtual_part_table")};
    return purposes.contains(purpose);
}

} // namespace zvdataunittexts

namespace {

// The lists come from the metadata's cache, shared with it and mostly in
// order already: sorted (and so copied) only when they are not.
void sortByViewOrder(QList<FieldInfo> &fields)
{
    if (!std::is_sorted(fields.cbegin(), fields.cend(), FieldInfo::lessThenByOrder))
        std::stable_sort(fields.begin(), fields.end(), FieldInfo::lessThenByOrder);
}

} // namespace

using zvdataunittexts::conditionsClause;
using zvdataunittexts::isSingleRecordPurpose;
using zvdataunittexts::isTablePurpose;

void ObjectDataUnit::refresh(bool _performCountQuery)
{
    refresh(QStringList(), QueryBindValueList(), QStringList(), QStringList(), QStringList(), _performCountQuery);
}

void ObjectDataUnit::refresh(QStringList _whereConditions, QStringList _sortOrders, QStringList _fieldTypes,
                             QStringList _fieldMetaAliases, bool _performCountQuery)
{
    refresh(_whereConditions, QueryBindValueList(), _sortOrders, _fieldTypes, _fieldMetaAliases,
            _performCountQuery);
}

void ObjectDataUnit::refresh(QStringList _whereConditions, QueryBindValueList _bindValues, QStringList _sortOrders,
                             QStringList _fieldTypes, QStringList _fieldMetaAliases, bool _performCountQuery)
{
    metaQueryStr.clear();
    selectTextPending = false;
    countMetaQueryStr.clear();
    fieldsVersion = newFieldsVersion();
    whereConditions = nonEmpty(_whereConditions);
    bindValues = _bindValues;
    sortOrders = nonEmpty(_sortOrders);
    groupByStrings.clear();
    fieldTypes = _fieldTypes;
    fieldMetaAliases = _fieldMetaAliases;
    dataItems.clear();
    objectItemNumbers.clear();
    emptyDataItem.clear();
    countOnDemand = false;
    countFailed = false;
    bool metaRecordUnread = false;

    if (metaDataUnit) {
        dataObjectInfo = objectInfo;
        dataUnit = dataHelper ? dataHelper->findDataUnit(dataObjectInfo.objectPurpose) : DataHelper::DataUnit();
        fieldInfos = objectHelper ? objectHelper->getObjectFields(dataObjectInfo, fieldTypes, fieldMetaAliases)
                                  : QList<FieldInfo>();
        fieldGroupInfos = objectHelper ? objectHelper->getObjectFieldGroups(dataObjectInfo) : QList<FieldInfo>();
        sortByViewOrder(fieldInfos);
        sortByViewOrder(fieldGroupInfos);
        fillDataFieldsIndex();
        if (objectInfo.objectId != 0) {
            metaRecordUnread = !readMetaRecord();
        } else {
            if (sortOrders.isEmpty())
                sortOrders.append(QStringLiteral("%1.%2 %3")
                                      .arg(dataUnit.tableMetaAlias, dataUnit.tableIdMetaAlias, QStringLiteral("ASC")));
            appendCodeToSortOrders();
            countRows(_performCountQuery);
            if (isUsableForSelect(dataUnit))
                deferSelectText(false);
        }
    } else {
        const QString purpose = objectInfo.objectPurpose;
        bool performCount = false;
        if (isSingleRecordPurpose(purpose)) {
            resolveDataObjectInfo();
            whereConditions.append(QStringLiteral("%1.%2 = :objectIdForMeta")
                                       .arg(dataUnit.tableMetaAlias, dataUnit.tableIdMetaAlias));
            bindValues.append(QueryBindValue(QStringLiteral("objectIdForMeta"), objectInfo.objectId));
            totalItemsCount = 1;
        } else if (isTablePurpose(purpose)) {
            resolveDataObjectInfo();
            if (sortOrders.isEmpty())
                sortOrders.append(QStringLiteral("%1.%2 %3")
                                      .arg(dataUnit.tableMetaAlias, dataUnit.tableIdMetaAlias, QStringLiteral("ASC")));
            appendCodeToSortOrders();
            performCount = true;
        } else if (purpose == purposeUserDataUnit) {
            resolveDataObjectInfo();
            UserDataUnitProperties *properties = userDataUnitProperties(dataUnit.properties);
            if (!properties) {
                properties = userDataUnitProperties(objectInfo.properties);
                if (DataHelper::DataUnit *registered = getDataUnit())
                    registered->properties = objectInfo.properties;
            }
            if (properties) {
                const QVariantMap map = properties->properties;
                const QString select = map.value(QString::fromUtf8(zv::userDataUnitMetaQuery)).toString();
                if (!select.isEmpty()) {
                    metaQueryStr = select;
                    fieldTypes = QStringList{QString(), QStringLiteral("field"), QStringLiteral("readonlyfield"),
                                             QStringLiteral("system"), QStringLiteral("hidden"),
                                             QStringLiteral("viewfield"), QStringLiteral("editfield"),
                                             QStringLiteral("readonlyeditfield")};
                    fieldMetaAliases.clear();
                }
                const QString count = map.value(QString::fromUtf8(zv::userDataUnitCountMetaQuery)).toString();
                if (!count.isEmpty())
                    countMetaQueryStr = count;
                appendTexts(whereConditions, map.value(QString::fromUtf8(zv::userDataUnitWhereConditions)));
                appendTexts(sortOrders, map.value(QString::fromUtf8(zv::userDataUnitSortOrders)));
                appendTexts(groupByStrings, map.value(QString::fromUtf8(zv::userDataUnitGroupByStrings)));
                const QVariantMap binds = map.value(QString::fromUtf8(zv::userDataUnitBindValues)).toMap();
                for (auto it = binds.constBegin(); it != binds.constEnd(); ++it) {
                    if (!it.key().isEmpty())
                        bindValues.append(QueryBindValue(it.key(), it.value()));
                }
            }
            totalItemsCount = 0;
            if (_performCountQuery && properties && !countMetaQueryStr.isEmpty() && queryExecutor) {
                QString text = countMetaQueryStr;
                text += zvdataunittexts::whereClause(whereConditions);
                if (!groupByStrings.isEmpty())
                    text += QStringLiteral("\n%1").arg(groupByStrings.join(QStringLiteral(",\n ")));
                const QueryExecutor::QueryResult result =
                    queryExecutor->execQuery(text, QueryExecutor::QueryParams(1, 1), privilegeMode, bindValues,
                                             QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
                totalItemsCount = result.isEmpty() ? 0 : result.getRecordValue(0).toInt();
                countFailed = !result.result;
            }
        } else if (parentObjectInfo.objectPurpose == QLatin1String("*")) {
            dataUnit = dataHelper ? dataHelper->findDataUnit(dataObjectInfo.objectPurpose) : DataHelper::DataUnit();
            whereConditions.append(QStringLiteral("%1.%2=%3")
                                       .arg(dataUnit.tableMetaAlias, dataUnit.tableIdMetaAlias)
                                       .arg(dataObjectInfo.objectId));
            totalItemsCount = 1;
        }

        fieldInfos = objectHelper ? objectHelper->getObjectFields(dataObjectInfo, fieldTypes, fieldMetaAliases)
                                  : QList<FieldInfo>();
        if (objectDataServices().checkAccessibleFields)
            objectDataServices().checkAccessibleFields(fieldInfos);
        fieldGroupInfos = objectHelper ? objectHelper->getObjectFieldGroups(dataObjectInfo) : QList<FieldInfo>();
        sortByViewOrder(fieldInfos);
        sortByViewOrder(fieldGroupInfos);
        fillDataFieldsIndex();
        if (performCount)
            countRows(_performCountQuery);
        if (isUsableForSelect(dataUnit) && metaQueryStr.isEmpty())
            deferSelectText(true);
    }

    parsedSortOrders = getParsedSortOrders(sortOrders);
    // A metadata record whose statement failed is no record read: the
    // unit stays unrefreshed, so that the next caller that refreshes an
    // unread unit asks again instead of taking the empty record for the
    // object's settings for the rest of the process.
    refreshed = !metaRecordUnread;
    lastWhereConditions = _whereConditions;
    lastSortOrders = _sortOrders;
}

void ObjectDataUnit::appendCodeToSortOrders()
{
    // Rows with equal sort keys come in no fixed order, so pages read by
    // position or by keyset could lose or repeat them: the unique record
    // code ends every key of a table, in the direction of the first order.
    if (dataUnit.tableMetaAlias.isEmpty() || dataUnit.tableIdMetaAlias.isEmpty() || sortOrders.isEmpty())
        return;
    const QString code = QStringLiteral("%1.%2").arg(dataUnit.tableMetaAlias, dataUnit.tableIdMetaAlias);
    for (const QString &order : qAsConst(sortOrders)) {
        const QString trimmed = order.trimmed();
        if (trimmed == code || trimmed.startsWith(code + QLatin1Char(' ')))
            return;
    }
    const bool descending = sortOrders.first().contains(QLatin1String(" DESC"));
    sortOrders.append(code + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
}

void ObjectDataUnit::resolveDataObjectInfo()
{
    const QString purpose = objectInfo.objectPurpose;
    if (!objectHelper)
        return;
    if (isSingleRecordPurpose(purpose)) {
        const QString name =
            objectHelper->getUniqueDataUnit(parentObjectInfo, ObjectHelper::ObjectInfo(), uniqueObjectInfo);
        dataObjectInfo = ObjectHelper::ObjectInfo(name, objectInfo.objectId, 0);
    } else if (isTablePurpose(purpose)) {
        const QString name = objectHelper->getUniqueDataUnit(objectInfo, virtualPartObjectInfo, uniqueObjectInfo);
        dataObjectInfo = ObjectHelper::ObjectInfo(name, objectInfo.objectId, 0);
    } else if (purpose == purposeUserDataUnit) {
        const QString name = objectHelper->getUniqueDataUnit(objectInfo, virtualPartObjectInfo, uniqueObjectInfo);
        dataObjectInfo = ObjectHelper::ObjectInfo(name, 0, 0);
    }
    dataUnit = dataHelper ? dataHelper->findDataUnit(dataObjectInfo.objectPurpose) : DataHelper::DataUnit();
}

bool ObjectDataUnit::pagesWithoutCount() const
{
    // A limit of its own (a list that is not scrolled freely) and a unit
    // read whole keep their reads as they are.
    return totalItemsCount == -1 && limitItemsCount <= 0 && !doNotUseOffset && isUsableForSelect(dataUnit)
           && queryExecutor;
}

void ObjectDataUnit::countRows(bool performCountQuery)
{
    countOnDemand = false;
    if (!isUsableForSelect(dataUnit) || !performCountQuery || !queryExecutor) {
        totalItemsCount = -1;
        return;
    }
    // The option references stay in the text: the executor fills them in
    // and keeps their values out of its messages.
    if (countMetaQueryStr.isEmpty())
        countMetaQueryStr = zvdataunittexts::defaultCountText(dataUnit.tableTypeMetaAlias, dataUnit.tableMetaAlias);
    QString text = countMetaQueryStr;
    text += zvdataunittexts::whereClause(whereConditions);
    const QueryExecutor::QueryResult result =
        queryExecutor->execQuery(text, QueryExecutor::QueryParams(1, 1), privilegeMode, bindValues,
                                 QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    totalItemsCount = result.isEmpty() ? 0 : result.getRecordValue(0).toInt();
    countFailed = !result.result;
    // Storage kept from the last read past the new end is not taken again.
    dataItems.trim(quint32(qMax(0, totalItemsCount)));
}

void ObjectDataUnit::deferSelectText(bool withCasts)
{
    metaQueryStr.clear();
    selectTextPending = true;
    selectTextWithCasts = withCasts;
}

const QString &ObjectDataUnit::selectText()
{
    // A text set in between (a friend's own) is kept.
    if (selectTextPending && metaQueryStr.isEmpty())
        buildSelectText(selectTextWithCasts);
    selectTextPending = false;
    return metaQueryStr;
}

void ObjectDataUnit::buildSelectText(bool withCasts)
{
    selectTextPending = false;
    QStringList columns;
    bool haveId = false;
    bool haveUuid = false;
    for (const FieldInfo &field : qAsConst(fieldInfos)) {
        const QString propertyText = field.properties.value(QStringLiteral("ps")).toString();
        const bool formulaOnly =
            field.calcField &&
            (field.properties.value(QStringLiteral("cf")).toBool() || propertyText.contains(QLatin1String("cf")));
        QString expression = formulaOnly
                                 ? field.formula
                                 : QStringLiteral("%1.%2").arg(dataUnit.tableMetaAlias,
                                                               field.calcField ? field.formula : field.fieldMetaAlias);
        if (withCasts && field.properties.contains(QStringLiteral("ps")) &&
            propertyText.contains(QLatin1String("castToType"))) {
            expression = QStringLiteral("CAST (%1 AS %2)")
                             .arg(expression,
                                  FieldInfo::getPropertyValue(propertyText, QStringLiteral("castToType")).toString());
        }
        columns.append(QStringLiteral("%1 AS %2").arg(expression, field.fieldMetaAlias));
        haveId = haveId || field.fieldMetaAlias == idAlias;
        haveUuid = haveUuid || field.fieldMetaAlias == uuidAlias;
    }
    if (!haveId)
        columns.append(QStringLiteral("%1.%2 AS Код").arg(dataUnit.tableMetaAlias, dataUnit.tableIdMetaAlias));
    if (!haveUuid)
        columns.append(QStringLiteral("%1.%2 AS УУИД").arg(dataUnit.tableMetaAlias, dataUnit.tableUuidMetaAlias));
    metaQueryStr = QStringLiteral("SELECT %1\nFROM %2.%3 AS %3")
                       .arg(columns.join(QStringLiteral(",\n")), dataUnit.tableTypeMetaAlias, dataUnit.tableMetaAlias);
}

bool ObjectDataUnit::readMetaRecord()
{
    bool read = true;
    DataItem item;
    item.objectDataUnit = this;
    item.id = objectInfo.objectId;

    if (!fieldInfos.isEmpty() && !dataUnit.selectQuery.isEmpty() && queryExecutor && objectHelper) {
        const MetaRecordSelect select = metaRecordSelect(fieldInfos);
        const QString text = select.text(dataUnit, QStringLiteral("= %1").arg(objectInfo.objectId));
        const QList<QList<FieldInfo>> &membersOfFields = select.membersOfFields;
        const QueryExecutor::QueryResult result =
            queryExecutor->execQuery(text, QueryExecutor::QueryParams(2, select.columnNames), true, QueryBindValueList(),
                                     QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
        read = result.result;
        for (const QVariant &record : result.records) {
            for (int f = 0; f < fieldInfos.size(); ++f) {
                const FieldInfo &field = fieldInfos.at(f);
                if (field.fieldName.isEmpty())
                    continue;
                DataItem::DataField cell;
                const QList<FieldInfo> &members = membersOfFields.at(f);
                for (int i = 0; i < members.size(); ++i) {
                    const FieldInfo &member = members.at(i);
                    cell.value = result.getRecordValue(QStringLiteral("%1%2").arg(member.fieldName).arg(i), record);
                    cell.view =
                        result.getRecordValue(QStringLiteral("%1%2_view").arg(member.fieldName).arg(i), record)
                            .toString();
                    cell.typeId = objectHelper->getTypeId(member.fieldType.typeAlias);
                    cell.valid = true;
                }
                if (field.fieldMetaAlias == uuidAlias)
                    item.uuid = cell.value.toString();
                item.setDataField(field.fieldMetaAlias, cell);
            }
        }
    }
    item.emptyItem = false;
    dataItems.insert(0, item);
    objectItemNumbers.insert(item.id, 0);
    totalItemsCount = 1;
    return read;
}

QString ObjectDataUnit::getMetaQueryStr(bool withConditions)
{
    QString text = selectText();
    if (!text.isEmpty() && withConditions)
        text += conditionsClause(whereConditions, groupByStrings, sortOrders);
    return insertOptions(text, privilegeMode);
}

QString ObjectDataUnit::getCountMetaQueryStr(bool withConditions, bool makeDefault)
{
    QString text = countMetaQueryStr;
    if (text.isEmpty() && makeDefault)
        text = zvdataunittexts::defaultCountText(dataUnit.tableTypeMetaAlias, dataUnit.tableMetaAlias);
    if (text.isEmpty())
        return insertOptions(text, privilegeMode);
    if (withConditions)
        text += conditionsClause(whereConditions, groupByStrings, sortOrders);
    return insertOptions(text, privilegeMode);
}
