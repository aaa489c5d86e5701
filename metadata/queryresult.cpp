/*
 * Carries query parameters and results to and from nested QVariantMaps and reads single cells out
 * of rows kept in either the map or the compact form. A lookup by field name becomes a position in
 * queryParams.fieldNames; cellPart then picks the row through rowOf and either indexes the compact
 * row or goes through cellEntry. The entries per field follow from queryParams.resultType, so the
 * parameters must stay the ones the rows were written with. toMap expands compact rows, and
 * fromMap takes the records as they come.
 */
#include "queryresult.h"

namespace QueryExecutor {

namespace {
// These keys are the format shared by toMap and fromMap, so a changed key no longer reads maps
// written with the old one. "t" is used again for the cell type below, without a clash because
// cells sit in maps of their own.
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

// The arrays named parts list these in the order of CellPart (value, view, type), since the enum
// value is used as the index.
const QString cellValue = QStringLiteral("vl");
const QString cellView = QStringLiteral("v");
const QString cellType = QStringLiteral("t");
} // namespace

QueryParams::QueryParams(int _resultType) : resultType(_resultType) {}

QueryParams::QueryParams(int _resultType, int fieldsCount) : resultType(_resultType)
{
    // A count of 3 gives the names "0", "1", "2", so a column is found by its position written as
    // text. Zero or a negative count leaves the list empty.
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

// Both collections replace what was set before; nothing is merged.
void QueryParams::setCustomErrorMessageParams(const QMap<QString, QString> &_aliasFields,
                                              const QStringList &_skipThisErrors)
{
    showCustomErrorMessage = true;
    aliasFields = _aliasFields;
    skipThisErrors = _skipThisErrors;
}

QVariantMap QueryParams::toMap() const
{
    // Aliases are copied entry by entry because QVariant holds a QVariantMap natively but has no
    // constructor for a map of QString values.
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

// Scalars and field names are replaced, and a missing key gives 0, false or an empty list. Aliases
// and skipped errors are added to those already held, so the object should be a new one, as in the
// constructor.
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
    // Records go out expanded, so the reader of the map needs neither the CompactRow type nor the
    // stride.
    map.insert(keyRecords, mapRecords());
    map.insert(keyLastErrors, lastErrorStrings);
    map.insert(keyCustomKind, customErrorKind);
    map.insert(keyColumnNames, fieldNames);
    map.insert(keyRowsAffected, rowsAffected);
    return map;
}

void QueryResult::fromMap(const QVariantMap &map)
{
    // Building new parameters, not refilling the held ones, drops old aliases and puts compactRows
    // and valuesInText, which have no key, back to false.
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
    // The default matters: without it a missing key would read as 0, meaning that no row was
    // changed, when the number is in fact unknown.
    rowsAffected = map.value(keyRowsAffected, -1).toInt();
}

// Gives the key of the field's cell in a map row. An unknown name gives "-1", and a name listed
// twice gives its first position.
QString QueryResult::getFieldNumber(const QString &fieldName) const
{
    return QString::number(queryParams.fieldNames.indexOf(fieldName));
}

int QueryResult::compactStride() const
{
    return queryParams.resultType == 3 || queryParams.resultType == 5 ? 3 : 1;
}

// The type id is compared first because constData is an untyped pointer. The result points into
// the variant's own storage, so it holds only while that record lives unchanged.
const QueryResult::CompactRow *QueryResult::compactRow(const QVariant &record)
{
    static const int compactType = qMetaTypeId<CompactRow>();
    return record.userType() == compactType ? static_cast<const CompactRow *>(record.constData()) : nullptr;
}

// The returned reference is to the argument, to an element of records or to the static null value,
// so it must not outlive the first two.
const QVariant &QueryResult::rowOf(const QVariant &record) const
{
    // A record that is neither a compact row nor a map with cells stands
    // for the first row.
    static const QVariant none;
    // A compact row counts even when it has no entries, while an empty map falls back to the first
    // row. The getters' default argument, a null QVariant, reaches the first row this way.
    if (compactRow(record) || !record.toMap().isEmpty())
        return record;
    return records.isEmpty() ? none : records.first();
}

QVariantMap QueryResult::expandRow(const CompactRow &row) const
{
    static const QString parts[3] = {cellValue, cellView, cellType};
    const int stride = compactStride();
    QVariantMap map;
    // With stride 3, six entries give the cells "0" (from 0 to 2) and "1" (from 3 to 5). A seventh
    // entry would be left out, as only whole cells are taken.
    for (int i = 0; i + stride <= row.size(); i += stride) {
        QVariantMap cell;
        for (int part = 0; part < stride; ++part)
            cell.insert(parts[part], row.at(i + part));
        map.insert(QString::number(i / stride), cell);
    }
    return map;
}

QVariantList QueryResult::mapRecords() const
{
    // The first record decides: if it is not compact, the list is returned as it is, without a
    // pass over the rows.
    if (records.isEmpty() || !compactRow(records.first()))
        return records;
    QVariantList rows;
    rows.reserve(records.size());
    for (const QVariant &record : records) {
        const CompactRow *row = compactRow(record);
        rows.append(row ? QVariant(expandRow(*row)) : record);
    }
    return rows;
}

QVariant QueryResult::cellPart(const QVariant &record, int fieldNumber, CellPart part) const
{
    const QVariant &source = rowOf(record);
    if (const CompactRow *row = compactRow(source)) {
        const int stride = compactStride();
        // The negative position comes from indexOf for an unknown name. The part check keeps a
        // view request at stride 1 from reading the next field's value.
        if (fieldNumber < 0 || part >= stride)
            return QVariant();
        // The view (1) of field 2 at stride 3 is entry 2 * 3 + 1 = 7. A row too short for it gives
        // a null QVariant.
        const int at = fieldNumber * stride + part;
        return at < row->size() ? row->at(at) : QVariant();
    }
    static const QString parts[3] = {cellValue, cellView, cellType};
    return cellEntry(QString::number(fieldNumber), source, parts[part]);
}

QVariantMap QueryResult::getRecordMap(const QVariant &record) const
{
    const QVariant &source = rowOf(record);
    if (const CompactRow *row = compactRow(source))
        return expandRow(*row);
    return source.toMap();
}

QVariant QueryResult::cellEntry(const QString &key, const QVariant &record, const QString &entry) const
{
    // The record was already resolved by cellPart; resolving it again gives the same row.
    const QVariantMap row = getRecordMap(record);
    const auto cell = row.constFind(key);
    if (cell == row.constEnd())
        return QVariant();
    return cell.value().toMap().value(entry);
}

// The name is searched in queryParams.fieldNames, not in the result's own fieldNames, and anew on
// each call. A loop over many rows can find the position once and use the overload taking a
// number.
QVariant QueryResult::getRecordValue(const QString &fieldName, const QVariant &record) const
{
    return cellPart(record, queryParams.fieldNames.indexOf(fieldName), CellValue);
}

QVariant QueryResult::getRecordValue(int fieldNumber, const QVariant &record) const
{
    return cellPart(record, fieldNumber, CellValue);
}

QVariant QueryResult::getRecordView(const QString &fieldName, const QVariant &record) const
{
    return cellPart(record, queryParams.fieldNames.indexOf(fieldName), CellView);
}

QVariant QueryResult::getRecordType(const QString &fieldName, const QVariant &record) const
{
    return cellPart(record, queryParams.fieldNames.indexOf(fieldName), CellType);
}

} // namespace QueryExecutor
