#include "queryresult.h"

namespace QueryExecutor {

namespace {
const QString keyResultType = QStringLiteral("t");
const QString keyFieldNames = QStringLiteral("fs");
const QString keyCustomMessage = QStringLiteral("scem");
const QString keyAliasFields = QStringLiteral("af");
const QString keySkipErrors = QStringLiteral("ste");

const QString keyParams = QStringLiteral("qp");
const QString keyResult = QStringLiteral("r");
const QString keyQuery = QStringLiteral("q");
const QString keyFields = QStringLiteral("f");
const QString keyError = QStringLiteral("e");
const QString keyErrorDetail = QStringLiteral("ed");
const QString keyRecords = QStringLiteral("rs");
const QString keyLastErrors = QStringLiteral("les");
const QString keyCustomKind = QStringLiteral("c");
const QString keyColumnNames = QStringLiteral("fn");
const QString keyRowsAffected = QStringLiteral("ra");

const QString cellValue = QStringLiteral("vl");
const QString cellView = QStringLiteral("v");
const QString cellType = QStringLiteral("t");
} // namespace

QueryParams::QueryParams(int _resultType) : resultType(_resultType) {}

QueryParams::QueryParams(int _resultType, int fieldsCount) : resultType(_resultType)
{
    for (int i = 0; i < fieldsCount; ++i)
        fieldNames.append(QString::number(i));
}

QueryParams::QueryParams(int _resultType, const QStringList &_fieldNames)
    : resultType(_resultType), fieldNames(_fieldNames)
{
}

QueryParams::QueryParams(int _resultType, const QVariantList &_fieldNames) : resultType(_resultType)
{
    for (const QVariant &name : _fieldNames)
        fieldNames.append(name.toString());
}

QueryParams::QueryParams(const QVariantMap &map)
{
    fromMap(map);
}

void QueryParams::setCustomErrorMessageParams(const QMap<QString, QString> &_aliasFields,
                                              const QStringList &_skipThisErrors)
{
    showCustomErrorMessage = true;
    aliasFields = _aliasFields;
    skipThisErrors = _skipThisErrors;
}

QVariantMap QueryParams::toMap() const
{
    QVariantMap aliases;
    for (auto it = aliasFields.constBegin(); it != aliasFields.constEnd(); ++it)
        aliases.insert(it.key(), it.value());
    QVariantList skip;
    for (const QString &kind : skipThisErrors)
        skip.append(kind);
    QVariantMap map;
    map.insert(keyResultType, resultType);
    map.insert(keyFieldNames, fieldNames);
    map.insert(keyCustomMessage, showCustomErrorMessage);
    map.insert(keyAliasFields, aliases);
    map.insert(keySkipErrors, skip);
    return map;
}

void QueryParams::fromMap(const QVariantMap &map)
{
    resultType = map.value(keyResultType).toInt();
    fieldNames = map.value(keyFieldNames).toStringList();
    showCustomErrorMessage = map.value(keyCustomMessage).toBool();
    const QVariantMap aliases = map.value(keyAliasFields).toMap();
    for (auto it = aliases.constBegin(); it != aliases.constEnd(); ++it)
        aliasFields.insert(it.key(), it.value().toString());
    const QVariantList skip = map.value(keySkipErrors).toList();
    for (const QVariant &kind : skip)
        skipThisErrors.append(kind.toString());
}

QueryResult::QueryResult() = default;

QueryResult::QueryResult(const QVariantMap &map)
{
    fromMap(map);
}

QVariantMap QueryResult::toMap() const
{
    QVariantMap fields;
    for (auto it = fieldInfos.constBegin(); it != fieldInfos.constEnd(); ++it)
        fields.insert(it.key(), it.value().toMap());
    QVariantMap map;
    map.insert(keyParams, queryParams.toMap());
    map.insert(keyResult, result);
    map.insert(keyQuery, queryStr);
    map.insert(keyFields, fields);
    map.insert(keyError, errorStr);
    map.insert(keyErrorDetail, errorDetailStr);
    map.insert(keyRecords, records);
    map.insert(keyLastErrors, lastErrorStrings);
    map.insert(keyCustomKind, customErrorKind);
    map.insert(keyColumnNames, fieldNames);
    map.insert(keyRowsAffected, rowsAffected);
    return map;
}

void QueryResult::fromMap(const QVariantMap &map)
{
    queryParams = QueryParams(map.value(keyParams).toMap());
    result = map.value(keyResult).toBool();
    queryStr = map.value(keyQuery).toString();
    const QVariantMap fields = map.value(keyFields).toMap();
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        FieldInfo field{QString(), QVariant(), QString(), QString()};
        field.fromMap(it.value().toMap());
        fieldInfos.insert(it.key(), field);
    }
    errorStr = map.value(keyError).toString();
    errorDetailStr = map.value(keyErrorDetail).toString();
    customErrorKind = map.value(keyCustomKind).toString();
    records = map.value(keyRecords).toList();
    lastErrorStrings = map.value(keyLastErrors).toMap();
    fieldNames = map.value(keyColumnNames).toStringList();
    rowsAffected = map.value(keyRowsAffected, -1).toInt();
}

QString QueryResult::getFieldNumber(const QString &fieldName) const
{
    return QString::number(queryParams.fieldNames.indexOf(fieldName));
}

QVariantMap QueryResult::getRecordMap(const QVariant &record) const
{
    const QVariantMap map = record.toMap();
    if (!map.isEmpty())
        return map;
    if (records.isEmpty())
        return QVariantMap();
    return records.first().toMap();
}

QVariant QueryResult::cellEntry(const QString &key, const QVariant &record, const QString &entry) const
{
    const QVariantMap row = getRecordMap(record);
    const auto cell = row.constFind(key);
    if (cell == row.constEnd())
        return QVariant();
    return cell.value().toMap().value(entry);
}

QVariant QueryResult::getRecordValue(const QString &fieldName, const QVariant &record) const
{
    return cellEntry(getFieldNumber(fieldName), record, cellValue);
}

QVariant QueryResult::getRecordValue(int fieldNumber, const QVariant &record) const
{
    return cellEntry(QString::number(fieldNumber), record, cellValue);
}

QVariant QueryResult::getRecordView(const QString &fieldName, const QVariant &record) const
{
    return cellEntry(getFieldNumber(fieldName), record, cellView);
}

QVariant QueryResult::getRecordType(const QString &fieldName, const QVariant &record) const
{
    return cellEntry(getFieldNumber(fieldName), record, cellType);
}

} // namespace QueryExecutor
