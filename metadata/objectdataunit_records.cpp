// Object data unit: the INSERT text, new rows with default values, field
// lists with values, footers, change-history fields, link formulas, row
// renumbering and the reload of the registered data unit.
#include "objectdataunit.h"
#include "objectdataunit_texts.h"

#include "errorcode.h"
#include "objectdataservices.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "queryinfowrapper.h"
#include "translator.h"

#include <QDateTime>

#include <algorithm>

namespace {
// Ids above this are temporary ids of rows that are not stored yet.
constexpr DBSerial storedIdLimit = 1125899906842623ULL;
} // namespace

QString ObjectDataUnit::getInsertQuery(bool isMetaDataQuery)
{
    if (dataUnit.isEmpty())
        return QString();
    if (!dataUnit.insertQuery.isEmpty())
        return dataUnit.insertQuery;
    dataUnit.fields = fieldInfos;
    dataUnit.makeQueryFields();
    QStringList names;
    QStringList values;
    for (const FieldInfo &field : qAsConst(dataUnit.queryFields)) {
        const QString name = isMetaDataQuery ? field.fieldName : field.fieldMetaAlias;
        names.append(name);
        values.append(QStringLiteral(":%1").arg(name));
    }
    dataUnit.insertQuery = QStringLiteral("%1INSERT INTO %2.%3(%4) VALUES (%5) returning %6")
                               .arg(isMetaDataQuery ? QStringLiteral("NATIVE ") : QString(),
                                    isMetaDataQuery ? QStringLiteral("@metaschema@") : dataUnit.schemaName,
                                    dataUnit.tableName, names.join(QLatin1Char(',')), values.join(QLatin1Char(',')),
                                    isMetaDataQuery ? dataUnit.tableId : dataUnit.tableIdMetaAlias);
    return dataUnit.insertQuery;
}

ObjectDataUnit::DataItem ObjectDataUnit::makeEmptyDataItem()
{
    emptyDataItem.clear();
    emptyDataItem.objectDataUnit = this;
    const auto &convert = objectDataServices().convertFieldInfoDefaultValueFromDB;
    for (const FieldInfo &field : qAsConst(fieldInfos)) {
        // The field is copied only where an option's value replaces its
        // default before the conversion (which makes its own copy).
        const QString valueText = field.currentValue.toString();
        const auto converted = [&convert](const FieldInfo &source) { return convert ? convert(source) : source; };
        FieldInfo defaults;
        if (objectHelper && objectHelper->isOptionString(valueText)) {
            FieldInfo withOption = field;
            withOption.currentValue = objectHelper->getOptionValueForString(valueText);
            defaults = converted(withOption);
        } else {
            defaults = converted(field);
        }
        DataItem::DataField cell;
        cell.value = defaults.currentValue;
        cell.view = defaults.currentView;
        cell.typeId = objectHelper ? objectHelper->getTypeId(defaults.currentType) : 0;
        cell.valid = true;
        emptyDataItem.setDataField(defaults.fieldMetaAlias, cell);
    }
    return emptyDataItem;
}

QList<FieldInfo> ObjectDataUnit::getObjectFieldsWithDefaultValues()
{
    const DataItem item = makeEmptyDataItem();
    QList<FieldInfo> fields;
    for (FieldInfo field : qAsConst(fieldInfos)) {
        const DataItem::DataField cell = item.getDataField(field.fieldMetaAlias);
        field.currentValue = cell.value;
        field.currentView = cell.view;
        field.currentType = cell.getType();
        field.valid = cell.valid;
        fields.append(field);
    }
    return fields;
}

QList<FieldInfo> ObjectDataUnit::getObjectFieldsWithValues(int itemNumber, const QStringList &fieldMetaAliases)
{
    QList<FieldInfo> named;
    for (const FieldInfo &field : getObjectFieldsWithValues(itemNumber)) {
        if (fieldMetaAliases.contains(field.fieldMetaAlias))
            named.append(field);
    }
    return named;
}

QList<FieldInfo> ObjectDataUnit::getObjectFieldsWithValues(int itemNumber)
{
    const DataHelper::DataUnit *registered = getDataUnit();
    if (!registered)
        return QList<FieldInfo>();
    const QString uuidFieldAlias = registered->tableUuidMetaAlias;
    const QString uuidFieldName = registered->tableUuid;
    // A list of its own, each field copied once and filled in place. The
    // row is found (or its page loaded, which can replace the registered
    // unit) once, before its cells are read.
    QList<FieldInfo> fields = fieldInfos;
    const DataItem *row = findPreparedDataItem(itemNumber, 100);
    const DataItem empty = row ? DataItem() : makeEmptyDataItem();
    const DataItem &item = row ? *row : empty;
    registered = getDataUnit();
    bool haveUuid = false;
    for (int i = 0; i < fields.size(); ++i) {
        FieldInfo &field = fields[i];
        takeCell(field, cellOfRow(item, registered, field.dataUnitFieldMetaAlias(false)));
        haveUuid = haveUuid || field.fieldMetaAlias == uuidFieldAlias;
    }
    if (!haveUuid && !metaDataUnit) {
        const QString uuid = getObjectDataItem(itemNumber, 100).uuid;
        FieldInfo field{QString(), QVariant(), QString(), QString()};
        field.fieldName = uuidFieldName;
        field.fieldMetaAlias = uuidFieldAlias;
        field.comment = QStringLiteral("УУИД");
        field.currentValue = uuid;
        field.currentView = uuid;
        field.currentType = QStringLiteral("УникальныйИдентификатор");
        field.valid = true;
        fields.append(field);
    }
    return fields;
}

FieldInfo ObjectDataUnit::getObjectField(QString fieldMetaAlias)
{
    for (const FieldInfo &field : qAsConst(fieldInfos)) {
        if (field.fieldMetaAlias == fieldMetaAlias)
            return field;
    }
    FieldInfo field{QString(), QVariant(), QString(), QString()};
    if (fieldMetaAlias == QStringLiteral("Код")) {
        field.fieldName = QStringLiteral("id");
        field.fieldMetaAlias = QStringLiteral("Код");
        field.tableMetaAlias = dataUnit.tableMetaAlias;
        field.comment = QStringLiteral("Код");
    }
    return field;
}

QVariant ObjectDataUnit::fillBasementValue(FieldInfo fieldInfo)
{
    if (!objectTranslator || !queryExecutor)
        return QVariant();
    const Translator::ResultTranslate parsed = objectTranslator->translateToObject(getMetaQueryStr(true));
    if (!parsed.success || !parsed.query)
        return QVariant();
    const QueryPointer query = parsed.query;
    query->clearSelect();
    query->clearGroup();
    query->clearOrder();
    if (query->addField(QStringLiteral("%1(%2) AS %2").arg(fieldInfo.basementFormula, fieldInfo.fieldMetaAlias))
            .failed())
        return QVariant();
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        query->getTextMetaQuery(), QueryExecutor::QueryParams(3, QStringList{fieldInfo.fieldMetaAlias}), false,
        bindValues, QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    if (result.isEmpty())
        return QVariant();
    return result.getRecordValue(fieldInfo.fieldMetaAlias);
}

bool ObjectDataUnit::fillChangesHistoryFields(int itemNumber)
{
    QString createDate;
    QString createUser;
    QString changeDate;
    QString changeUser;
    if (!objectDataServices().getChangesHistoryFieldsForObject ||
        !objectDataServices().getChangesHistoryFieldsForObject(objectInfo, parentObjectInfo, createDate, createUser,
                                                               changeDate, changeUser))
        return false;
    const DBSerial rowId = getObjectDataItem(itemNumber, 100).id;
    QString dateField;
    QString userField;
    if (objectInfo.objectId == 0 || rowId > storedIdLimit) {
        dateField = createDate;
        userField = createUser;
    } else if (rowId < storedIdLimit) {
        dateField = changeDate;
        userField = changeUser;
    } else {
        return false;
    }
    const QDateTime now = QDateTime::currentDateTime();
    const UserInfo user = globalProjectSettings.getUser();
    setObjectFieldValue(dateField, now, itemNumber, false);
    setObjectFieldView(dateField, now.toString(QStringLiteral("dd.MM.yyyy")), itemNumber, false);
    setObjectFieldValue(userField, QVariant::fromValue<quint64>(user.id), itemNumber, false);
    setObjectFieldView(userField, user.viewName, itemNumber, false);
    return true;
}

bool ObjectDataUnit::refreshItemCalcFields(int itemNumber)
{
    if (!dataItems.contains(quint32(itemNumber)))
        return false;
    for (const FieldInfo &field : qAsConst(fieldInfos)) {
        if (!field.calcField && !field.properties.value(QStringLiteral("scv")).toBool())
            continue;
        const QStringList parts = field.formula.split(QLatin1Char('.'));
        if (parts.size() < 2)
            continue;
        const QString linkAlias = parts.first();
        const QString path = parts.mid(1).join(QLatin1Char('.'));
        DataItem &row = dataItems[quint32(itemNumber)];
        if (linkAlias.isEmpty() || getObjectField(linkAlias).fieldMetaAlias != linkAlias ||
            !row.findDataField(linkAlias))
            continue;
        const DataItem::DataField link = row.getDataField(linkAlias);
        if (!objectHelper || !queryExecutor)
            continue;
        // A formula over a cleared link has no value: the field must not
        // keep the value of the record linked before (a field that saves
        // its calculated value would store it).
        if (link.value.isNull() || link.value.toULongLong() == 0) {
            DataItem &target = dataItems[quint32(itemNumber)];
            DataItem::DataField cell = target.getDataField(field.fieldMetaAlias);
            cell.value = QVariant();
            cell.view.clear();
            cell.typeId = 0;
            target.setDataField(field.fieldMetaAlias, cell);
            continue;
        }
        const FieldInfo linked = objectHelper->getObject(getObjectField(linkAlias).currentType,
                                                         ObjectHelper::ObjectInfo(QStringLiteral("linked_type"),
                                                                                  link.typeId),
                                                         ObjectHelper::ObjectInfo(QStringLiteral("linked_types")), true);
        if (linked.tableMetaAlias.isEmpty())
            continue;
        const QString text = QStringLiteral("SELECT %1.%2 AS ФормулаЗначение\nFROM Спр.%1 AS %1\nWHERE %1.Код = %3")
                                 .arg(linked.tableMetaAlias, path)
                                 .arg(link.value.toULongLong());
        const QueryExecutor::QueryResult result = queryExecutor->execQuery(
            text, QueryExecutor::QueryParams(3, QStringList{QStringLiteral("ФормулаЗначение")}), false, bindValues,
            QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
        // No row (a failed statement, told; a record the user may not read)
        // leaves the value as it was.
        if (result.isEmpty())
            continue;
        DataItem &target = dataItems[quint32(itemNumber)];
        DataItem::DataField cell = target.getDataField(field.fieldMetaAlias);
        cell.value = result.getRecordValue(QStringLiteral("ФормулаЗначение"));
        cell.view = result.getRecordView(QStringLiteral("ФормулаЗначение")).toString();
        cell.typeId = objectHelper->getTypeId(result.getRecordType(QStringLiteral("ФормулаЗначение")).toString());
        target.setDataField(field.fieldMetaAlias, cell);
    }
    return true;
}

void ObjectDataUnit::recalcDataItemsNumbers()
{
    // The store goes up the numbers: the rows keep their order.
    const QList<DataItem> rows = dataItems.values();
    dataItems.clear();
    for (int i = 0; i < rows.size(); ++i) {
        dataItems.insert(quint32(i), rows.at(i));
        objectItemNumbers.insert(rows.at(i).id, quint32(i));
    }
}

void ObjectDataUnit::reloadDataUnit()
{
    fieldsVersion = newFieldsVersion();
    const QString purpose = objectInfo.objectPurpose;
    if (metaDataUnit) {
        dataObjectInfo = objectInfo;
    } else if (objectHelper
               && (zvdataunittexts::isSingleRecordPurpose(purpose) || zvdataunittexts::isTablePurpose(purpose))) {
        const bool single = zvdataunittexts::isSingleRecordPurpose(purpose);
        const QString name = single ? objectHelper->getUniqueDataUnit(parentObjectInfo, ObjectHelper::ObjectInfo(),
                                                                       uniqueObjectInfo)
                                    : objectHelper->getUniqueDataUnit(objectInfo, virtualPartObjectInfo,
                                                                      uniqueObjectInfo);
        dataObjectInfo = ObjectHelper::ObjectInfo(name, objectInfo.objectId, 0);
    } else if (parentObjectInfo.objectPurpose == QLatin1String("*")) {
        dataObjectInfo = objectInfo;
    }
    if (dataHelper)
        dataHelper->removeDataUnit(dataObjectInfo.objectPurpose, QStringLiteral("*"));
}
