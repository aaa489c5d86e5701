#pragma once

// Helpers shared by the classes of this library (not exported): running a
// query on the default connection, the field list of a dictionary, SQL
// string literals and the uuid-to-id registries.

#include "queryexecutor.h"
#include "querybindvalue.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zvinfostruct {

// The alias of the information-structure dictionary (a Latin "e" after
// "Информационны").
extern const QString informationStructuresAlias;

// Runs a meta query (or NATIVE SQL) through the global query executor on the
// default connection; a failed result when there is no executor.
QueryExecutor::QueryResult runQuery(const QString &text, const QueryExecutor::QueryParams &params,
                                    bool privileged = false,
                                    const QueryBindValueList &bindValues = QueryBindValueList(),
                                    bool showError = true);
// Runs a statement (UPDATE, DELETE) without rows.
QueryExecutor::QueryResult runStatement(const QString &text,
                                        const QueryBindValueList &bindValues = QueryBindValueList());

// The field meta aliases of a dictionary (or, failing that, of a part table
// of that alias) as its content data unit shows them to the current user;
// empty when the object or its unit is not there.
QStringList dictionaryFieldAliases(const QString &alias);

// 'text' with its single quotes doubled.
QString sqlLiteral(const QString &text);
// The elements of a list of aliases as SQL literals joined by ", ".
QString sqlLiteralList(const QStringList &texts);
// Ids in decimal joined by the separator, in ascending order.
QString joinIds(const QSet<quint64> &ids, const QString &separator);

// Flags in the exchange XML: written "true"/"false", true only for "true".
inline QString flagText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
inline bool flagValue(const QString &text) { return text == QLatin1String("true"); }

// The uuid key of a registry ("uuid:" and the uuid).
inline QString uuidKey(const QString &uuid) { return QStringLiteral("uuid:") + uuid; }
// The id held under that dictionary and uuid, 0 when there is none.
quint64 registryId(const QHash<QString, QHash<QString, QVariant>> &registry, const QString &dictionary,
                   const QString &uuid);

} // namespace zvinfostruct

class ObjectDataUnit;

namespace zvinfostruct {

// Writing one dictionary record by its match key: the unit is refreshed
// with the conditions (values bound), the id is the first row's "Код" (0
// when there is none), the values are set on row 0 (the first one marking
// the row changed when asked) and the record is updated, or inserted with
// the uuid among the values, whose new id is written back.
enum class WriteOutcome { Written, UpdateFailed, InsertFailed };
WriteOutcome writeRecord(ObjectDataUnit *unit, const QStringList &conditions, const QueryBindValueList &bindValues,
                         const QStringList &fieldAliases, const QList<QPair<QString, QVariant>> &values,
                         bool markFirstChanged, quint64 &id);

} // namespace zvinfostruct
