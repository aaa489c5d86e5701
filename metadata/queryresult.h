#pragma once

#include "zvmetadata_global.h"
#include "fieldinfo.h"

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>

namespace QueryExecutor {

// What rows a query result holds and how each row is written, and whether a
// database error is turned into a custom message for the user.
//   t 0: no rows; 1: columns by position; 2: named columns; 3: named fields
//   with display text and type; 4: all columns, values only; 5: all fields
//   with display text and type.
struct ZVMETADATA_EXPORT QueryParams
{
    QueryParams(int _resultType = 0);
    QueryParams(int _resultType, int fieldsCount);
    QueryParams(int _resultType, const QStringList &_fieldNames);
    QueryParams(int _resultType, const QVariantList &_fieldNames);
    explicit QueryParams(const QVariantMap &map);

    void setCustomErrorMessageParams(const QMap<QString, QString> &aliasFields, const QStringList &skipThisErrors);

    QVariantMap toMap() const;
    void fromMap(const QVariantMap &map);

    int resultType = 0;
    QStringList fieldNames;
    // Rows in the compact form (see QueryResult) for a reader in this
    // process. Never sent: an application server answers in the map form,
    // which the readers of QueryResult take as well.
    bool compactRows = false;
    // The bind values are written into the statement's text instead of a
    // prepared statement being run with them (DBUtils::execQueryWithValues):
    // the server then sends the rows as it makes them (a data unit's
    // windows). Never sent either.
    bool valuesInText = false;
    bool showCustomErrorMessage = false;
    QMap<QString, QString> aliasFields;
    QStringList skipThisErrors;
};

// The outcome of one meta-query execution. Rows are maps from the position
// of a field in the parameters' field list ("0", "1", ...) to a cell map
// {"vl": value} or, for result types 3 and 5, {"vl", "v": view, "t": type}.
// With QueryParams::compactRows a row is one QVector<QVariant> instead: the
// cells of the fields in their order, each one value, or for result types 3
// and 5 three entries (value, view, type). The getters read both forms;
// toMap and mapRecords give the map form.
struct ZVMETADATA_EXPORT QueryResult
{
    typedef QVector<QVariant> CompactRow;
    enum CellPart { CellValue = 0, CellView = 1, CellType = 2 };

    QueryResult();
    explicit QueryResult(const QVariantMap &map);

    QVariantMap toMap() const;
    void fromMap(const QVariantMap &map);

    QStringList getFieldNames() const { return fieldNames; }
    QStringList getFieldMetaAliases() const { return fieldInfos.keys(); }
    QString getFieldNumber(const QString &fieldName) const;
    QVariantMap getRecordMap(const QVariant &record) const;
    QVariant getRecordValue(const QString &fieldName, const QVariant &record = QVariant()) const;
    QVariant getRecordValue(int fieldNumber, const QVariant &record = QVariant()) const;
    QVariant getRecordView(const QString &fieldName, const QVariant &record = QVariant()) const;
    QVariant getRecordType(const QString &fieldName, const QVariant &record = QVariant()) const;

    // The entries a compact row holds per field (1, or 3 with view and type).
    int compactStride() const;
    // The compact row in a record, or null when the record is a map row.
    static const CompactRow *compactRow(const QVariant &record);
    // One cell part of the field at that position of the parameters' field
    // list, in either row form (a null QVariant when there is none).
    QVariant cellPart(const QVariant &record, int fieldNumber, CellPart part) const;
    // The rows in the map form (compact rows expanded).
    QVariantList mapRecords() const;

    bool isEmpty() const { return records.isEmpty(); }
    int size() const { return records.size(); }

    QueryParams queryParams;
    bool result = false;
    QString queryStr;
    // All column names of the answer (result types 4 and 5).
    QStringList fieldNames;
    // The rows an INSERT, UPDATE or DELETE changed (-1 when unknown or the
    // statement failed).
    int rowsAffected = -1;
    QMap<QString, FieldInfo> fieldInfos;
    QString errorStr;
    QString errorDetailStr;
    QVariantList records;
    QVariantMap lastErrorStrings;
    QString customErrorKind;
    // Compact rows of result types 3 and 5 only, by field position: true
    // where the view entry is the value itself (the answer selected the
    // same table column for both), so a reader may make the view from the
    // value's text without reading it. Not part of the map form.
    QVector<bool> viewIsValue;

private:
    QVariant cellEntry(const QString &key, const QVariant &record, const QString &entry) const;
    QVariantMap expandRow(const CompactRow &row) const;
    const QVariant &rowOf(const QVariant &record) const;
};

} // namespace QueryExecutor

Q_DECLARE_METATYPE(QueryExecutor::QueryParams)
Q_DECLARE_METATYPE(QueryExecutor::QueryResult)
