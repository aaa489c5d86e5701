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
    bool showCustomErrorMessage = false;
    QMap<QString, QString> aliasFields;
    QStringList skipThisErrors;
};

// The outcome of one meta-query execution. Rows are maps from the position
// of a field in the parameters' field list ("0", "1", ...) to a cell map
// {"vl": value} or, for result types 3 and 5, {"vl", "v": view, "t": type}.
struct ZVMETADATA_EXPORT QueryResult
{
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

private:
    QVariant cellEntry(const QString &key, const QVariant &record, const QString &entry) const;
};

} // namespace QueryExecutor

Q_DECLARE_METATYPE(QueryExecutor::QueryParams)
Q_DECLARE_METATYPE(QueryExecutor::QueryResult)
