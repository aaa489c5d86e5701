#pragma once

// Helpers shared by the classes of this library (not exported): running a
// query on the default connection, the field list of a dictionary, SQL
// string literals and the uuid-to-id registries.

#include "informationstructurehelper.h"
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

// The candidates that the dictionary has among its fields (the optional
// fields of a query).
QSet<QString> presentFields(const QString &alias, const QStringList &candidates);

// The field-type cache shared by both structure classes: the rows of the
// field-type query (columns field alias, type id, table alias, default
// value) appended to the cache, and the first entry of a table and field.
using FieldTypeCache = QVector<InformationStructureHelper::FieldTypeCacheEntry>;
void appendFieldTypeRows(const QueryExecutor::QueryResult &result, FieldTypeCache &cache);
const InformationStructureHelper::FieldTypeCacheEntry *findFieldType(const FieldTypeCache &cache,
                                                                     const QString &tableAlias,
                                                                     const QString &fieldAlias);

// The base type and the type entity of a field row (ТипПоля), value and view.
template <typename Field>
void readBaseTypes(const QueryExecutor::QueryResult &result, const QVariant &row, Field &field)
{
    field.baseType = result.getRecordValue(QStringLiteral("БазовыйТип"), row).toULongLong();
    field.baseTypeView = result.getRecordView(QStringLiteral("БазовыйТип"), row).toString();
    field.baseTypeEntity = result.getRecordValue(QStringLiteral("БазовыйТипСущность"), row).toULongLong();
    field.baseTypeEntityView = result.getRecordView(QStringLiteral("БазовыйТипСущность"), row).toString();
}

// The texts both protocol records read alike from a protocol row: name,
// comment, the four exchange scripts and, when the dictionary has them, the
// file-name script and template and the hash flag.
template <typename Info, typename Value>
void readProtocolTexts(Info &info, Value value, bool scriptPresent, bool templatePresent, bool hashPresent)
{
    info.comment = value("Комментарий").toString();
    info.name = value("Наименование").toString();
    info.beforeExportScript = value("ПередВыгрузкой").toString();
    info.beforeImportScript = value("ПередЗагрузкой").toString();
    info.afterExportScript = value("ПослеВыгрузки").toString();
    info.afterImportScript = value("ПослеЗагрузки").toString();
    if (scriptPresent)
        info.fileNameScript = value("СкриптФормированияИмениФайла").toString();
    if (templatePresent)
        info.fileNameTemplate = value("ШаблонИмениФайла").toString();
    if (hashPresent)
        info.calculateHashCode = value("РасчетХэшКода").toBool();
}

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
// A record id as a value; a link id, where 0 (unresolved) is written as no link.
QVariant idValue(quint64 id);
QVariant linkValue(quint64 id);
// The content data unit of a meta alias (links of virtual parts followed).
ObjectDataUnit *contentUnit(const QString &metaAlias);
// A record matched by something else than its uuid (an alias under its
// owner) takes the value "УУИД" of 'values' when it had another: the
// update leaves a record's uuid alone, so it is set on its own through
// 'uuidTable' ("Справочник." and the dictionary's alias).
WriteOutcome writeRecord(ObjectDataUnit *unit, const QStringList &conditions, const QueryBindValueList &bindValues,
                         const QStringList &fieldAliases, const QList<QPair<QString, QVariant>> &values,
                         bool markFirstChanged, quint64 &id, const QString &uuidTable = QString());

} // namespace zvinfostruct
