// The record flow of a dictionary item ("GET", "POST", "PUT", "COPY",
// "DELETE", "UNLOCK"), its part tables and its record lock.
#include "dictbusinesslogic.h"

#include "businesslogichelper.h"
#include "commitrights_p.h"
#include "datahelper.h"
#include "dbarray.h"
#include "dbutils.h"
#include "insertcondition.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectitem.h"
#include "queryexecutor.h"
#ifdef ZVBIZLOGIC_WITH_SECURITY
#include "securityhelper.h"
#endif
#include "sqlidentifier.h"
#include "systemutils.h"
#include "usersettings.h"
#include "zvconstants.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>

#include <algorithm>

namespace {

const QLatin1String success(zv::operationResultSuccess);

bool isSuccess(const ObjectOperationResult &result)
{
    return result.result == success;
}

// How the record of the unit's first row is named: its view field's view,
// or the field's value when it has none.
QString recordView(ObjectDataUnit *unit, const QString &viewField)
{
    const QString view = unit->getObjectFieldView(viewField, 0);
    return view.isEmpty() ? unit->getObjectFieldValue(viewField, 0).toString() : view;
}

} // namespace

DictItemBusinessLogic::DictItemBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo)
    : BaseBusinessLogic(_objectInfo, _parentObjectInfo, QString())
{
    setObjectName(QStringLiteral("DictItemBusinessLogic"));
}

DictItemBusinessLogic::~DictItemBusinessLogic()
{
    delete updateLockTimer;
}

ObjectDataUnit *DictItemBusinessLogic::recordUnit(const ObjectInfo &uniqueObjectInfo)
{
    return objectDataHelper ? objectDataHelper->getContentDataUnit(objectInfo, parentObjectInfo, uniqueObjectInfo)
                            : nullptr;
}

void DictItemBusinessLogic::readIdentity(ObjectDataUnit *unit)
{
    DataHelper::DataUnit *dataUnit = unit ? unit->getDataUnit() : nullptr;
    if (!dataUnit)
        return;
    tableMetaAlias = dataUnit->tableMetaAlias;
    if (objectInfo.objectId == 0) {
        itemUuid.clear();
        itemView = QStringLiteral("Новая запись");
        return;
    }
    itemUuid = unit->getObjectFieldValue(dataUnit->tableUuidMetaAlias, 0).toString();
    itemView = recordView(unit, dataUnit->tableViewMetaAlias);
}

bool DictItemBusinessLogic::beginOwnTransaction(const ObjectPropertyList &properties)
{
    if (!dbUtils)
        return false;
    const bool running = dbUtils->isHaveTransaction(DBUtils::defaultConnectionName);
    const bool began = hasValueProperty(properties, QStringLiteral("operationWithTransaction"))
                           ? propertyValue(properties, QStringLiteral("operationWithTransaction")).toBool()
                           : !running;
    if (began) {
        dbUtils->startTransaction(DBUtils::defaultConnectionName);
        // Told to begin its own inside the caller's, the operation runs in
        // the caller's (one at a time) and commits it at its end; a failure
        // rolls back the caller's, whose end must hear of it.
        ownTransactionRunning = !running;
    }
    return began;
}

bool DictItemBusinessLogic::commitOwnTransaction(bool began, const QString &operation,
                                                 const ObjectPropertyList &properties)
{
    // A commit the database refuses is a failed write: the operation must
    // not go on to report the record as saved.
    if (commitHoldingOwnerForm(began))
        return true;
    operationFail(operation, failResult(QStringLiteral("Не удалось зафиксировать изменения в базе данных")),
                  properties);
    return false;
}

bool DictItemBusinessLogic::transactionEndedBeforeWrite(bool inTransaction) const
{
    if (!inTransaction || !dbUtils || dbUtils->isHaveTransaction(DBUtils::defaultConnectionName))
        return false;
    ZV_LOG(Log::ErrorMessages) << "DictItemBusinessLogic::Transaction rolled back before the write, nothing written"
                               << objectInfo.objectId;
    return true;
}

QString DictItemBusinessLogic::tableDataPurpose(ObjectDataUnit *unit)
{
    const QString purpose = objectHelper ? objectHelper->getDataUnit(parentObjectInfo, ObjectInfo()) : QString();
    return purpose.isEmpty() ? unit->getDataPurpose() : purpose;
}

bool DictItemBusinessLogic::storedVersionIs(ObjectDataUnit *unit, quint64 id, const QDateTime &expected,
                                            QDateTime *stored, bool *queryFailed)
{
    if (!dbUtils || !dataHelper || !unit)
        return true;
    const DataHelper::DataUnit table = dataHelper->findDataUnit(tableDataPurpose(unit));
    QString column;
    for (const FieldInfo &field : unit->getObjectFieldsWithValues(0)) {
        if (field.fieldMetaAlias == QStringLiteral("Версия"))
            column = field.fieldName;
    }
    // The names come from the metadata; only plain identifiers reach the
    // statement.
    if (!zvdb::arePlainIdentifiers({table.schemaName, table.tableName, table.tableId, column}))
        return true;
    const QString sql = QStringLiteral("SELECT \"%1\" FROM \"%2\".\"%3\" WHERE \"%4\" = :zvVersionRecordId FOR UPDATE")
                            .arg(column, table.schemaName, table.tableName, table.tableId);
    const QueryBindValueList bindValues{
        QueryBindValue(QStringLiteral("zvVersionRecordId"), QVariant::fromValue<quint64>(id))};
    // The row is read and its result let go on the connection's thread, in
    // the visit that runs the statement: a result freed on this thread while
    // that thread runs the next statement puts the connection out of step
    // ("message type ... arrived from server while idle") and can stall it.
    QList<QVariantList> rows;
    if (!dbUtils->execQueryWithValuesRows(sql, bindValues, rows, true, DBUtils::defaultConnectionName)) {
        if (queryFailed)
            *queryFailed = true;
        return false;
    }
    // A record deleted meanwhile is out of date as well.
    const bool found = !rows.isEmpty() && !rows.first().isEmpty();
    const QDateTime value = found ? rows.first().at(0).toDateTime() : QDateTime();
    if (!found)
        return false;
    if (stored)
        *stored = value;
    if (!value.isValid())
        return !expected.isValid();
    return expected.isValid() && value.toMSecsSinceEpoch() == expected.toMSecsSinceEpoch();
}

QString DictItemBusinessLogic::storedRowStamp(ObjectDataUnit *unit, quint64 id, bool forUpdate, bool *queryFailed,
                                              QString *uuid)
{
    if (!unit)
        return QString();
    return ObjectDataHelper::storedRowStamp(tableDataPurpose(unit), id, forUpdate, queryFailed, uuid);
}

namespace {

// The schema, table and id column of a data purpose's table, when all are
// plain names (they go into the statement as they are).
bool plainTableOf(const QString &dataPurpose, DataHelper::DataUnit &table)
{
    if (!dataHelper || dataPurpose.isEmpty())
        return false;
    table = dataHelper->findDataUnit(dataPurpose);
    return zvdb::arePlainIdentifiers({table.schemaName, table.tableName, table.tableId});
}

} // namespace

bool DictItemBusinessLogic::fillSerialNumber(ObjectDataUnit *unit, bool *filled)
{
    if (filled)
        *filled = false;
    const QString serialAlias = QStringLiteral("ПорядковыйНомер");
    if (!unit || !dbUtils || unit->getDataItemsCount() <= 0)
        return true;
    const QStringList aliases = unit->getObjectFieldMetaAliases(true);
    if (!aliases.contains(serialAlias) || unit->getObjectFieldValue(serialAlias, 0).toLongLong() != 0)
        return true;
    DataHelper::DataUnit table;
    if (!plainTableOf(tableDataPurpose(unit), table))
        return true;
    const QString column = unit->getObjectField(serialAlias).fieldName;
    if (!zvdb::isPlainIdentifier(column))
        return true;
    QString scopeAlias;
    for (const QString &alias : {QStringLiteral("Ссылка"), QStringLiteral("ИдентификаторРодительскойЗаписи")}) {
        if (aliases.contains(alias)) {
            scopeAlias = alias;
            break;
        }
    }
    QString condition;
    QueryBindValueList bindValues;
    if (!scopeAlias.isEmpty()) {
        const QString scopeColumn = unit->getObjectField(scopeAlias).fieldName;
        if (!zvdb::isPlainIdentifier(scopeColumn))
            return true;
        const quint64 owner = unit->getObjectFieldValue(scopeAlias, 0).toULongLong();
        if (owner == 0) {
            condition = QStringLiteral(" WHERE %1 IS NULL").arg(scopeColumn);
        } else {
            condition = QStringLiteral(" WHERE %1 = :zvSerialOwner").arg(scopeColumn);
            bindValues << QueryBindValue(QStringLiteral("zvSerialOwner"), QVariant::fromValue<quint64>(owner));
        }
    }
    const QString sql = QStringLiteral("SELECT COALESCE(MAX(%1), 0) + 1 FROM \"%2\".\"%3\"%4")
                            .arg(column, table.schemaName, table.tableName, condition);
    QList<QVariantList> rows;
    if (!dbUtils->execQueryWithValuesRows(sql, bindValues, rows, true, DBUtils::defaultConnectionName)
        || rows.isEmpty() || rows.first().isEmpty())
        return false;
    const qint64 next = rows.first().first().toLongLong();
    unit->setObjectFieldValue(serialAlias, next, 0, false);
    unit->setObjectFieldView(serialAlias, QString::number(next), 0, false);
    if (filled)
        *filled = true;
    return true;
}

void DictItemBusinessLogic::readPartRowStamps(quint64 ownerId)
{
    partRowStamps.clear();
    partRowStampsRead = false;
    if (!dbUtils || !objectHelper || ownerId == 0 || parentObjectInfo.objectId == 0)
        return;
    const ObjectInfo parts(QStringLiteral("part_tables"), parentObjectInfo.objectId);
    QList<ObjectInfo> partTables;
    for (const ObjectHelper::ObjectChildUnit &child : objectHelper->findObjectUnit(parts.objectPurpose).childUnits) {
        if (!child.selectQuery.isEmpty())
            partTables.append(objectHelper->findObjectChilds(parts, ObjectInfo(child.purpose), false,
                                                             DBUtils::defaultConnectionName));
    }
    partRowStampsRead = true;
    for (const ObjectInfo &partTable : qAsConst(partTables)) {
        DataHelper::DataUnit table;
        if (!plainTableOf(objectHelper->getUniqueDataUnit(partTable, ObjectInfo(), ObjectInfo()), table))
            continue;
        // The rows of the record by their link ("link", the column every
        // part table links its owner by); read on the connection's thread.
        QList<QVariantList> rows;
        if (!dbUtils->execQueryWithValuesRows(
                QStringLiteral("SELECT \"%3\"::text, xmin::text FROM \"%1\".\"%2\" WHERE link = :zvPartOwner")
                    .arg(table.schemaName, table.tableName, table.tableId),
                QueryBindValueList{QueryBindValue(QStringLiteral("zvPartOwner"), QVariant::fromValue<quint64>(ownerId))},
                rows, true, DBUtils::defaultConnectionName))
            continue;
        const QString key = table.schemaName + QLatin1Char('.') + table.tableName + QLatin1Char(':');
        for (const QVariantList &row : qAsConst(rows)) {
            if (row.size() >= 2)
                partRowStamps.insert(key + row.at(0).toString(), row.at(1).toString());
        }
    }
}

bool DictItemBusinessLogic::currentPartRowStamps(const QString &dataPurpose, const QList<quint64> &ids,
                                                 QHash<quint64, QString> &stamps, QString &tableKey)
{
    stamps.clear();
    tableKey.clear();
    DataHelper::DataUnit table;
    if (!dbUtils || ids.isEmpty() || !plainTableOf(dataPurpose, table))
        return true;
    tableKey = table.schemaName + QLatin1Char('.') + table.tableName + QLatin1Char(':');
    QStringList numbers;
    for (quint64 id : ids)
        numbers.append(QString::number(id));
    QList<QVariantList> rows;
    if (!dbUtils->execQueryWithValuesRows(
            QStringLiteral("SELECT \"%3\"::text, xmin::text FROM \"%1\".\"%2\" WHERE \"%3\" IN (%4) FOR UPDATE")
                .arg(table.schemaName, table.tableName, table.tableId, numbers.join(QLatin1Char(','))),
            QueryBindValueList(), rows, true, DBUtils::defaultConnectionName))
        return false;
    for (const QVariantList &row : qAsConst(rows)) {
        if (row.size() >= 2)
            stamps.insert(row.at(0).toULongLong(), row.at(1).toString());
    }
    return true;
}

namespace {

// The columns a write stores, by field, as this program's metadata has
// them, and the meta schema to compare them with; false when there is
// nothing to compare (no plain meta schema, no table, no stored field).
// Only the table's own stored fields are compared: a field read from a
// linked table may carry a column name of that table.
bool comparedField(const FieldInfo &field, const DataHelper::DataUnit &table)
{
    return !field.calcField && !field.fieldName.isEmpty() && !field.fieldMetaAlias.isEmpty()
           && field.tableName == table.tableName;
}

bool columnsToCompare(const QString &dataPurpose, const QList<FieldInfo> &fields, QString &schema,
                      QHash<QString, QString> &columnOf)
{
    if (!dataHelper || !objectHelper)
        return false;
    schema = objectHelper->getCurrentMetaSchema();
    const DataHelper::DataUnit *table = dataHelper->getDataUnit(dataPurpose);
    if (!table || table->tableName.isEmpty() || !zvdb::isPlainIdentifier(schema))
        return false;
    for (const FieldInfo &field : fields) {
        if (comparedField(field, *table))
            columnOf.insert(field.fieldMetaAlias, field.fieldName);
    }
    return !columnOf.isEmpty();
}

// The same comparison as structureAsRead's, made by the server inside the
// new record's INSERT: true when no field of the table in the metabase
// has the alias of a written field with another column, or the column of
// a written field with another alias. The names go as two bound arrays and
// the table as a bound id: the text is short (the executor reads a
// statement's whole text) and depends only on the schema.
void structureCondition(const QString &schema, quint64 tableId, const QHash<QString, QString> &columnOf,
                        InsertCondition &condition)
{
    QStringList aliases;
    QStringList columns;
    aliases.reserve(columnOf.size());
    columns.reserve(columnOf.size());
    for (auto it = columnOf.constBegin(); it != columnOf.constEnd(); ++it) {
        aliases.append(it.key());
        columns.append(it.value());
    }
    condition.bindValues = {QueryBindValue(QStringLiteral("zv_condition_a"), zvdb::textArrayLiteral(aliases)),
                            QueryBindValue(QStringLiteral("zv_condition_c"), zvdb::textArrayLiteral(columns)),
                            QueryBindValue(QStringLiteral("zv_condition_t"), QVariant::fromValue<quint64>(tableId))};
    condition.sql = QStringLiteral("NOT EXISTS (SELECT 1 FROM %1.t_table_field f, unnest(CAST(:zv_condition_a AS "
                                   "text[]), CAST(:zv_condition_c AS text[])) w (a, c) WHERE f.table_id = "
                                   ":zv_condition_t AND (f.alias = w.a OR f.name_short = w.c) AND NOT (f.alias IS "
                                   "NOT DISTINCT FROM w.a AND f.name_short IS NOT DISTINCT FROM w.c))")
                        .arg(schema);
}

// The condition for a new record of the table with these fields. Records
// of a table written one after the other write the same fields, so the
// condition last made (its text and its bound arrays) is taken again while
// the schema, the table and the written fields' aliases and columns are the
// ones it was made for.
bool structureConditionFor(const QString &dataPurpose, quint64 tableId, const QList<FieldInfo> &fields,
                           InsertCondition &condition)
{
    struct Made
    {
        QString dataPurpose;
        QString schema;
        QString tableName;
        quint64 tableId = 0;
        QVector<QPair<QString, QString>> written; // alias and column, in the fields' order
        QString sql;
        QueryBindValueList bindValues;
    };
    thread_local Made made;
    if (!dataHelper || !objectHelper)
        return false;
    const QString schema = objectHelper->getCurrentMetaSchema();
    const DataHelper::DataUnit *table = dataHelper->getDataUnit(dataPurpose);
    if (!table || table->tableName.isEmpty())
        return false;
    QVector<QPair<QString, QString>> written;
    written.reserve(fields.size());
    for (const FieldInfo &field : fields) {
        if (comparedField(field, *table))
            written.append(qMakePair(field.fieldMetaAlias, field.fieldName));
    }
    if (written.isEmpty())
        return false;
    if (!made.sql.isEmpty() && made.tableId == tableId && made.schema == schema && made.dataPurpose == dataPurpose
        && made.tableName == table->tableName && made.written == written) {
        condition.sql = made.sql;
        condition.bindValues = made.bindValues;
        return true;
    }
    QString checkedSchema;
    QHash<QString, QString> columnOf;
    if (!columnsToCompare(dataPurpose, fields, checkedSchema, columnOf))
        return false;
    structureCondition(checkedSchema, tableId, columnOf, condition);
    made.dataPurpose = dataPurpose;
    made.schema = checkedSchema;
    made.tableName = table->tableName;
    made.tableId = tableId;
    made.written = written;
    made.sql = condition.sql;
    made.bindValues = condition.bindValues;
    return true;
}

} // namespace

bool DictItemBusinessLogic::structureAsRead(ObjectDataUnit *unit, bool *queryFailed)
{
    if (!dbUtils || !dataHelper || !unit || !objectHelper || parentObjectInfo.objectId == 0)
        return true;
    QString schema;
    QHash<QString, QString> columnOf;
    if (!columnsToCompare(tableDataPurpose(unit), unit->getObjectFieldsWithValues(0), schema, columnOf))
        return true;
    QHash<QString, QString> fieldOf;
    for (auto it = columnOf.constBegin(); it != columnOf.constEnd(); ++it)
        fieldOf.insert(it.value(), it.key());
    QList<QVariantList> rows;
    if (!dbUtils->execQueryWithValuesRows(
            QStringLiteral("SELECT alias, name_short FROM %1.t_table_field WHERE table_id = :zvStructureTable").arg(schema),
            {QueryBindValue(QStringLiteral("zvStructureTable"), QVariant::fromValue<quint64>(parentObjectInfo.objectId))},
            rows, true, DBUtils::defaultConnectionName)) {
        if (queryFailed)
            *queryFailed = true;
        return false;
    }
    for (const QVariantList &row : qAsConst(rows)) {
        const QString alias = row.value(0).toString();
        const QString column = row.value(1).toString();
        const auto written = columnOf.constFind(alias);
        if (written != columnOf.constEnd() && written.value() != column)
            return false;
        const auto owner = fieldOf.constFind(column);
        if (owner != fieldOf.constEnd() && owner.value() != alias)
            return false;
    }
    return true;
}

QString DictItemBusinessLogic::currentRowStamp(quint64 id)
{
    return storedRowStamp(recordUnit(ObjectInfo()), id, false, nullptr);
}

bool DictItemBusinessLogic::finishWrite(bool began, const QString &operation, const ObjectPropertyList &properties)
{
    if (!commitOwnTransaction(began, operation, properties))
        return false;
    if (businessLogicHelper) {
        businessLogicHelper->refreshGuiLogic(ObjectInfo(), properties);
        businessLogicHelper->refreshGui(ObjectInfo(), properties);
    }
    operationFinished(operation, ObjectOperationResult(), properties);
    return true;
}

bool DictItemBusinessLogic::startLockTimer()
{
    if (!objectDataHelper || !recordUnit(ObjectInfo()))
        return false;
    // The record is edited only under a lock this instance holds: the
    // answer of the one statement that takes it decides, not the check
    // made before (another client may have come between).
    if (!objectDataHelper->lockTableItem(parentObjectInfo, itemUuid, lockItemId)) {
        stopLockTimer();
        return false;
    }
    lockLost = false;
    if (updateLockTimer)
        return true;
    updateLockTimer = new QTimer();
    connect(updateLockTimer, SIGNAL(timeout()), this, SLOT(updateLockTimerTimeout()));
    updateLockTimer->start(lockRefreshInterval);
    return true;
}

void DictItemBusinessLogic::stopLockTimer()
{
    delete updateLockTimer;
    updateLockTimer = nullptr;
}

bool DictItemBusinessLogic::ownerOfRow(quint64 &ownerId, ObjectInfo &ownerTable)
{
    ownerId = 0;
    ownerTable = ObjectInfo();
    if (!objectDataHelper || !objectHelper)
        return false;
    ObjectDataUnit *unit = recordUnit(ObjectInfo());
    const QString linkAlias = QStringLiteral("Ссылка");
    if (!unit || !dbUtils)
        return false;
    // The owner as the write names it, or (a write of some fields only) as
    // the stored row names it.
    ownerId = unit->getDataItemsCount() > 0 && unit->getObjectFieldMetaAliases(true).contains(linkAlias)
                  ? unit->getObjectFieldValue(linkAlias, 0).toULongLong()
                  : 0;
    if (ownerId == 0 && objectInfo.objectId != 0) {
        DataHelper::DataUnit rowsTable;
        QString linkColumn = unit->getObjectField(linkAlias).fieldName;
        if (linkColumn.isEmpty())
            linkColumn = objectDataHelper->getObjectField(linkAlias, parentObjectInfo).fieldName;
        if (!plainTableOf(tableDataPurpose(unit), rowsTable) || !zvdb::isPlainIdentifier(linkColumn))
            return false;
        QList<QVariantList> rows;
        if (dbUtils->execQueryWithValuesRows(
                QStringLiteral("SELECT %1 FROM \"%2\".\"%3\" WHERE \"%4\" = :zvRowId")
                    .arg(linkColumn, rowsTable.schemaName, rowsTable.tableName, rowsTable.tableId),
                QueryBindValueList{
                    QueryBindValue(QStringLiteral("zvRowId"), QVariant::fromValue<quint64>(objectInfo.objectId))},
                rows, true, DBUtils::defaultConnectionName)
            && !rows.isEmpty() && !rows.first().isEmpty())
            ownerId = rows.first().first().toULongLong();
    }
    ownerTable = objectHelper->getObjectParent(parentObjectInfo, DBUtils::defaultConnectionName);
    return ownerId != 0 && !ownerTable.isEmpty();
}

QString DictItemBusinessLogic::ownerLockedElsewhere()
{
    if (!businessLogicHelper)
        return QString();
    quint64 ownerId = 0;
    ObjectInfo ownerTable;
    if (!ownerOfRow(ownerId, ownerTable))
        return QString();
    BaseBusinessLogic *tableLogic = businessLogicHelper->findBusinessLogic(ownerTable, ObjectInfo(), QString());
    const QString childPurpose = tableLogic ? tableLogic->getChildPurpose() : QStringLiteral("dict_item");
    // The owner open in this process's own form holds the lock itself.
    if (auto *owner = qobject_cast<DictItemBusinessLogic *>(businessLogicHelper->findBusinessLogic(
            ObjectInfo(childPurpose, ownerId, 0, QVariantMap()), ownerTable, QString()))) {
        if (owner->isLocked())
            return QString();
    }
    // The owner's uuid, as its lock names it.
    DataHelper::DataUnit table;
    if (!plainTableOf(objectHelper->getUniqueDataUnit(ownerTable, ObjectInfo(), ObjectInfo()), table))
        return QString();
    if (!zvdb::isPlainIdentifier(table.tableUuid))
        return QString();
    QList<QVariantList> rows;
    if (!dbUtils->execQueryWithValuesRows(
            QStringLiteral("SELECT \"%1\"::text FROM \"%2\".\"%3\" WHERE \"%4\" = :zvOwnerId")
                .arg(table.tableUuid, table.schemaName, table.tableName, table.tableId),
            QueryBindValueList{QueryBindValue(QStringLiteral("zvOwnerId"), QVariant::fromValue<quint64>(ownerId))},
            rows, true, DBUtils::defaultConnectionName)
        || rows.isEmpty() || rows.first().isEmpty())
        return QString();
    quint64 seen = 0;
    bool sameUser = false;
    return objectDataHelper->checkLockTableItem(ownerTable, rows.first().first().toString(), seen, sameUser);
}

void DictItemBusinessLogic::holdOwnerForm()
{
    heldOwnerForm = nullptr;
    heldOwnerStamp.clear();
    if (!businessLogicHelper || !qobject_cast<PartItemBusinessLogic *>(this))
        return;
    // The lock below lasts only as long as a transaction: without one
    // another client could write the owner between the two reads.
    if (!dbUtils || !dbUtils->isHaveTransaction(DBUtils::defaultConnectionName))
        return;
    quint64 ownerId = 0;
    ObjectInfo ownerTable;
    if (!ownerOfRow(ownerId, ownerTable))
        return;
    BaseBusinessLogic *tableLogic = businessLogicHelper->findBusinessLogic(ownerTable, ObjectInfo(), QString());
    const QString childPurpose = tableLogic ? tableLogic->getChildPurpose() : QStringLiteral("dict_item");
    auto *owner = qobject_cast<DictItemBusinessLogic *>(businessLogicHelper->findBusinessLogic(
        ObjectInfo(childPurpose, ownerId, 0, QVariantMap()), ownerTable, QString()));
    if (!owner || owner == this || owner->rowStamp.isEmpty() || !owner->isLocked())
        return;
    // Locked now: no other client writes the owner until this commit.
    bool queryFailed = false;
    const QString stamp = owner->storedRowStamp(owner->recordUnit(ObjectInfo()), ownerId, true, &queryFailed);
    // Changed since the form read it: the form is stale whatever this
    // write does.
    if (queryFailed || !owner->knowsRowStamp(stamp))
        return;
    heldOwnerForm = owner;
    heldOwnerStamp = stamp;
}

QString DictItemBusinessLogic::ownerFormStampRead()
{
    if (!heldOwnerForm)
        return QString();
    bool queryFailed = false;
    const QString stamp = heldOwnerForm->storedRowStamp(heldOwnerForm->recordUnit(ObjectInfo()),
                                                        heldOwnerForm->objectInfo.objectId, false, &queryFailed);
    return queryFailed ? QString() : stamp;
}

bool DictItemBusinessLogic::commitHoldingOwnerForm(bool began)
{
    // The own transaction ends here, committed or found gone. One begun
    // inside the caller's (told to) is the caller's: a mark of its rollback
    // stays for the caller's end.
    const bool own = began && ownTransactionRunning;
    if (began)
        ownTransactionRunning = false;
    if (!began || !dbUtils) {
        // Inside the caller's transaction (a table deleting several lines
        // all or nothing): the owner row stays locked until the caller ends
        // it, so the stamp read now is the one its commit leaves, and the
        // one the form read is the row again should the caller roll back.
        // The form knows the row under either.
        if (dbUtils && heldOwnerForm && heldOwnerForm->isLocked() && heldOwnerForm->knowsRowStamp(heldOwnerStamp)) {
            const QString after = ownerFormStampRead();
            if (!after.isEmpty() && after != heldOwnerForm->rowStamp)
                heldOwnerForm->rowStampPending = after;
        }
        heldOwnerForm = nullptr;
        heldOwnerStamp.clear();
        return true;
    }
    // A record operation run inside this one (a subscription's write) that
    // failed rolled back the transaction this write went in: a commit now
    // finds none and would answer true with nothing of the write kept.
    if (!dbUtils->isHaveTransaction(DBUtils::defaultConnectionName)) {
        ZV_LOG(Log::ErrorMessages) << "DictItemBusinessLogic::Transaction rolled back inside the operation, "
                                      "nothing of it kept"
                                   << objectInfo.objectId;
        if (own)
            dbUtils->forgetCallersTransactionRollback(DBUtils::defaultConnectionName);
        heldOwnerForm = nullptr;
        heldOwnerStamp.clear();
        return false;
    }
    const QString after = ownerFormStampRead();
    const bool committed = dbUtils->commitTransaction(DBUtils::defaultConnectionName);
    // The owner form still holding the row as it read it before this write
    // takes the row as this write left it.
    if (committed && heldOwnerForm && heldOwnerForm->isLocked() && !after.isEmpty()
        && heldOwnerForm->knowsRowStamp(heldOwnerStamp))
        heldOwnerForm->takeRowStamp(after);
    heldOwnerForm = nullptr;
    heldOwnerStamp.clear();
    return committed;
}

QString DictItemBusinessLogic::lockHolderMessage()
{
    if (!objectDataHelper)
        return QString();
    quint64 seen = 0;
    bool sameUser = false;
    return objectDataHelper->checkLockTableItem(parentObjectInfo, itemUuid, seen, sameUser);
}

void DictItemBusinessLogic::writeUserLog(const QString &action)
{
    globalUserSettings.writeToUserLog(action, tableMetaAlias, itemUuid, itemView);
}

void DictItemBusinessLogic::updateLockTimerTimeout()
{
    if (!objectDataHelper || (dbUtils && dbUtils->isReconnecting(DBUtils::defaultConnectionName)))
        return;
    if (!recordUnit(ObjectInfo()) || !updateLockTimer)
        return;
    // Not inside a running transaction (a save whose box is open): the
    // renewal would go with it, and inside one lost with its session it is
    // refused, which is no loss of the lock; the next tick renews it.
    if (dbUtils && dbUtils->isHaveTransaction(DBUtils::defaultConnectionName))
        return;
    bool failed = false;
    if (objectDataHelper->lockTableItem(parentObjectInfo, itemUuid, lockItemId, &failed))
        return;
    // A renewal whose statement did not go through (the connection lost,
    // its restoration refused or not yet done) says nothing of another
    // holder: the lock stays the form's, and the next tick renews it (a lock
    // not renewed for its life lapses; a later renewal then tells the loss).
    if (failed) {
        ZV_LOG(Log::ErrorMessages) << "DictItemBusinessLogic::Record lock not renewed, its statement failed"
                                   << objectInfo.objectId;
        return;
    }
    // The lock lapsed and another client took it: the form is told, and its
    // saves are refused until the lock is taken again.
    stopLockTimer();
    lockLost = true;
    const QString holder = lockHolderMessage();
    ZV_LOG(Log::ErrorMessages) << "DictItemBusinessLogic::Record lock lost" << objectInfo.objectId;
    if (systemUtils)
        systemUtils->showErrorMessage(QString::fromUtf8(lockLostText), holder, QString(), QStringLiteral("Внимание"), 0, 3);
}

void DictItemBusinessLogic::operationFail(const QString &operation, const ObjectOperationResult &result,
                                          const ObjectPropertyList &properties)
{
    ZV_LOG(Log::ErrorMessages) << "DictItemBusinessLogic::Operation failed" << operation << objectInfo.objectId
                               << result.errorMessage << result.detailErrorMessage;
    // Rolled back before the box: the box waits for the user, and the
    // rows the transaction locked must not wait with it. A transaction the
    // caller began is the caller's to end: its commit then answers false
    // (it answered true with nothing of the transaction kept).
    if (dbUtils) {
        if (ownTransactionRunning)
            dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
        else
            dbUtils->rollbackCallersTransaction(result.errorMessage, DBUtils::defaultConnectionName);
    }
    ownTransactionRunning = false;
    if (!result.errorMessage.isEmpty() && systemUtils)
        systemUtils->showErrorMessage(result.errorMessage, QString(), result.detailErrorMessage, QString(),
                                      result.autoCloseTime, result.messageType);
    BaseBusinessLogic::operationFinished(operation, result, properties);
}

void DictItemBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    if (operation == QLatin1String("GET"))
        executeGet(operation, properties);
    else if (operation == QLatin1String("POST"))
        executePost(operation, properties);
    else if (operation == QLatin1String("PUT"))
        executePut(operation, properties);
    else if (operation == QLatin1String("COPY"))
        executeCopy(operation, properties);
    else if (operation == QLatin1String("DELETE"))
        executeDelete(operation, properties);
    else if (operation == QLatin1String("UNLOCK"))
        executeUnlock(operation, properties);
    else
        operationUnknown();
}

// ---- GET --------------------------------------------------------------------

void DictItemBusinessLogic::executeGet(const QString &operation, const ObjectPropertyList &received)
{
    ObjectPropertyList properties = received;
    const auto uniqueProperty = findPropertyAs<ObjectInfoProperty>(properties, QStringLiteral("uniqueObjectInfo"));
    ObjectDataUnit *unit = recordUnit(uniqueProperty ? uniqueProperty->objectInfo : ObjectInfo());
    if (!unit)
        return;
    if (!(unit->isRefreshed() && unit->isPrefilled()))
        unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    if (!unit->getDataUnit()) {
        operationFail(operation, failResult(), properties);
        return;
    }
    const auto prefilled = findPropertyAs<ObjectQObjectProperty>(properties, QStringLiteral("prefilledObjectDataUnit"));
    ObjectDataUnit *source = prefilled ? qobject_cast<ObjectDataUnit *>(prefilled->object.data()) : nullptr;
    if (source && source->getDataUnit()) {
        unit->getDataUnit()->fields = source->getDataUnit()->fields;
        unit->getDataUnit()->fieldGroups = source->getDataUnit()->fieldGroups;
        int itemNumber = -1;
        if (hasValueProperty(properties, QStringLiteral("prefilledObjectDataUnitItemNumber"))) {
            itemNumber = propertyValue(properties, QStringLiteral("prefilledObjectDataUnitItemNumber")).toInt();
        } else {
            for (int i = 0; i < source->getDataItemsCount(); ++i) {
                if (source->getObjectDataItem(i).getId() == objectInfo.objectId) {
                    itemNumber = i;
                    break;
                }
            }
        }
        if (itemNumber >= 0)
            unit->setObjectDataItem(source->getObjectDataItem(itemNumber), 0, true);
        unit->setPrefilledType(ObjectDataUnit::Prefilled);
    }
    readIdentity(unit);
    // The stored row as the form reads it now: a save from this form is
    // refused when the row was written since (see "PUT").
    takeRowStamp(storedRowStamp(unit, objectInfo.objectId, false, nullptr));
    // And its part-table rows: a save is refused when one it would change
    // or delete was written since.
    readPartRowStamps(objectInfo.objectId);

    // The rights come before the lock: a record the user may not view is
    // refused here, for every caller, without a lock row; a record he may
    // view but not change opens for viewing and takes no lock either (a
    // reader's lock kept the ones who may edit out).
#ifdef ZVBIZLOGIC_WITH_SECURITY
    const bool silentOpen = propertyValue(properties, QStringLiteral("hasSilentPartnership")).toBool();
    if (objectInfo.objectId != 0 && securityHelper) {
        if (!securityHelper->isAccessCurrentUser(objectInfo, parentObjectInfo, QStringLiteral("VIEW"))) {
            const ObjectOperationResult refused = SecurityHelper::accessDeniedResult();
            if (!silentOpen && systemUtils)
                systemUtils->showErrorMessage(refused.errorMessage, QString(), QString(), QString(), 0, 3);
            operationFinished(operation, refused, properties);
            writeUserLog(QStringLiteral("Ошибка открытия записи"));
            return;
        }
        if (!updateLockTimer && !unit->isPrivilegeMode()
            && !SecurityHelper::mayUpdateRecord(tableDataPurpose(unit), objectInfo.objectId)) {
            ZV_LOG(Log::SecurityMessages) << "DictItemBusinessLogic::Record opened for viewing, no right to change it"
                                          << objectInfo.objectId;
            properties.append(privateValue(QStringLiteral("readOnly"), true));
            writeUserLog(QStringLiteral("Открытие записи"));
            BaseBusinessLogic::executeOperation(operation, properties);
            return;
        }
    }
#endif
    const bool wasLocked = updateLockTimer != nullptr;
    if (objectInfo.objectId != 0 && !updateLockTimer && objectDataHelper) {
        bool sameUser = false;
        const QString lockMessage = objectDataHelper->checkLockTableItem(parentObjectInfo, itemUuid, lockItemId, sameUser);
        const bool silent = propertyValue(properties, QStringLiteral("hasSilentPartnership")).toBool();
        bool takeLock = lockMessage.isEmpty();
        bool refuse = false;
        if (!lockMessage.isEmpty()) {
            if (sameUser || propertyValue(properties, QStringLiteral("hasPartnership")).toBool()) {
                const int answer = silent ? 1
                                          : (systemUtils ? systemUtils->showQuestionMessage(
                                                               QStringLiteral("Повторное открытие записи в режиме редактирования"),
                                                               QStringLiteral("%1\nПовторите попытку позднее или продолжите.").arg(lockMessage),
                                                               QString(), QStringLiteral("Внимание"),
                                                               {QStringLiteral("ОК#escape"), QStringLiteral("Всё равно продолжить#default")},
                                                               0, 4, true)
                                                         : 1);
                takeLock = answer == 1;
                refuse = !takeLock;
            } else {
                const int answer = silent ? 1
                                          : (systemUtils ? systemUtils->showQuestionMessage(
                                                               QStringLiteral("Открытие записи в режиме редактирования в данный момент невозможно"),
                                                               QStringLiteral("%1\nПовторите попытку позднее или откройте в режиме просмотра.").arg(lockMessage),
                                                               QString(), QStringLiteral("Внимание"),
                                                               {QStringLiteral("ОК#escape"), QStringLiteral("Открыть в режиме просмотра#default")},
                                                               0, 4, true)
                                                         : 1);
                if (answer == 1)
                    properties.append(privateValue(QStringLiteral("readOnly"), true));
                else
                    refuse = true;
            }
        }
        if (refuse) {
            operationFinished(operation, failResult(), properties);
            writeUserLog(QStringLiteral("Ошибка открытия записи"));
            return;
        }
        // Edit mode only with the lock taken; otherwise the record opens for
        // viewing and the holder is named.
        if (takeLock && !startLockTimer()) {
            const QString holder = lockHolderMessage();
            if (!silent && systemUtils)
                systemUtils->showErrorMessage(QStringLiteral("Запись открыта в режиме просмотра"),
                                              holder.isEmpty() ? QStringLiteral("Не удалось заблокировать запись.") : holder,
                                              QString(), QStringLiteral("Внимание"), 0, 4);
            properties.append(privateValue(QStringLiteral("readOnly"), true));
            properties.append(privateValue(QStringLiteral("lockHolder"), holder));
        }
    }
    const bool lockedHere = updateLockTimer && !wasLocked;
    writeUserLog(QStringLiteral("Открытие записи"));
    BaseBusinessLogic::executeOperation(operation, properties);
    // No form came of it (its template could not be read or built): the
    // lock taken for that form is given back at once, not renewed until the
    // program ends.
    if (lockedHere && lastOperation == operation
        && lastOperationResult.result != QLatin1String(zv::operationResultSuccess)) {
        delete updateLockTimer;
        updateLockTimer = nullptr;
        if (objectDataHelper)
            objectDataHelper->unlockTableItem(lockItemId);
        ZV_LOG(Log::Messages) << "DictItemBusinessLogic::No form opened, lock released" << objectInfo.objectId;
    }
}

// ---- POST -------------------------------------------------------------------

void DictItemBusinessLogic::executePost(const QString &operation, const ObjectPropertyList &received)
{
    BaseBusinessLogic::executeOperation(operation, received);
    ObjectDataUnit *unit = recordUnit(ObjectInfo());
    if (!unit)
        return;
    if (!unit->getDataUnit()) {
        operationFail(operation, failResult(), received);
        return;
    }
    itemUuid.clear();
    itemView = QStringLiteral("Новая запись");
    itemMap = unit->getObjectDataItem(0).toMap(true);
    tableMetaAlias = unit->getDataUnit()->tableMetaAlias;
    const ObjectInfo objectBefore = objectInfo;
    const bool began = beginOwnTransaction(received);
    const bool inTransaction = dbUtils && dbUtils->isHaveTransaction(DBUtils::defaultConnectionName);
    holdOwnerForm();
    ObjectPropertyList properties = addObjectInfosToProperties(received, objectInfo, parentObjectInfo, ObjectInfo());
    properties.append(privateValue(QStringLiteral("oldObjectId"), QVariant::fromValue<quint64>(objectInfo.objectId)));
    properties.append(privateValue(QStringLiteral("objectItem"), itemMap));

    // A failure after the row was written rolls it back; the logic then
    // describes the record it had before, not the id that no longer exists.
    auto fail = [&](const ObjectOperationResult &result) {
        if (objectInfo != objectBefore) {
            objectInfo = objectBefore;
            if (businessLogicHelper)
                businessLogicHelper->businessLogicIdentityChanged(this);
            properties = addObjectInfosToProperties(properties, objectInfo, parentObjectInfo, ObjectInfo());
        }
        operationFail(operation, result, properties);
    };

    // The columns the new record's unit writes must still be its fields', as
    // for "PUT": another program may have re-created the table since this
    // one read it, and a value would land in another field's column. The
    // INSERT compares them itself (below); an INSERT of another form is
    // followed by the comparison's own statement, inside the transaction.
    const auto structureChanged = [&]() {
        ObjectOperationResult changed = failResult(QString::fromUtf8(structureChangedText));
        changed.properties.insert(QStringLiteral("structureChanged"), true);
        ZV_LOG(Log::ErrorMessages) << "DictItemBusinessLogic::Table structure changed since it was read (new record)";
        fail(changed);
    };
    ObjectOperationResult result = executeSubscriptions(
        parentObjectInfo, {QStringLiteral("event_before_insert"), QStringLiteral("event_before_save")}, properties);
    if (!isSuccess(result))
        return fail(result);
    result = performCommitOperation(parentObjectInfo, unit, properties, true, QString());
    if (!isSuccess(result))
        return fail(result);
    // Both checks look at the same values: the fields are made once, and
    // written as they are unless a serial number or the change history
    // fills some of them after.
    QList<FieldInfo> fields = unit->getObjectFieldsWithValues(0);
    result = checkNecessaryFields(fields);
    if (isSuccess(result))
        result = checkFieldLengths(fields);
    if (isSuccess(result))
        result = checkFieldNumbers(fields);
    if (!isSuccess(result))
        return fail(result);
    bool serialFilled = false;
    if (!fillSerialNumber(unit, &serialFilled))
        return fail(failResult());
    if (unit->fillChangesHistoryFields(0) || serialFilled)
        fields = unit->getObjectFieldsWithValues(0);
    if (transactionEndedBeforeWrite(inTransaction))
        return fail(failResult(QStringLiteral("Не удалось зафиксировать изменения в базе данных")));

    const QString dataPurpose = tableDataPurpose(unit);
    quint64 newId = objectInfo.objectId;
    // The user log's row goes with the record's INSERT where it can: one
    // round trip for both, rolled back with the record. Its identity is the
    // record's as it will be named below (the view now, the uuid the
    // INSERT gives); the row is amended there if it came out otherwise.
    const QString viewField = unit->getDataUnit()->tableViewMetaAlias;
    const QString loggedView = recordView(unit, viewField);
    const QString loggedAlias = tableMetaAlias;
    ObjectDataHelper::CompanionRow logRow;
    globalUserSettings.prepareUserLogRow(QStringLiteral("Добавление записи"), loggedAlias, loggedView, logRow);
    InsertCondition structure;
    if (dbUtils && parentObjectInfo.objectId != 0)
        structureConditionFor(dataPurpose, parentObjectInfo.objectId, fields, structure);
    {
        ObjectDataHelper::CompanionScope withLogRow(logRow.isValid() ? &logRow : nullptr);
        InsertConditionScope withStructure(structure.isValid() ? &structure : nullptr);
        if (hasValueProperty(received, QStringLiteral("objectUuid"))) {
            FieldInfo uuidField;
            uuidField.fieldName = QStringLiteral("uuid");
            uuidField.currentValue = propertyValue(received, QStringLiteral("objectUuid")).toString();
            fields.append(uuidField);
            result = objectDataHelper->insertObjectWithUUID(dataPurpose, newId, fields, unit->isPrivilegeMode());
        } else {
            result = objectDataHelper->insertObject(dataPurpose, newId, fields, unit->isPrivilegeMode());
        }
    }
    if (structure.refused)
        return structureChanged();
    if (!isSuccess(result))
        return fail(result);
    objectInfo.objectId = newId;
    if (structure.isValid() && !structure.checked) {
        bool queryFailed = false;
        if (!structureAsRead(unit, &queryFailed))
            return queryFailed ? fail(failResult()) : structureChanged();
    }
    result = savePartTables(properties);
    if (!isSuccess(result))
        return fail(result);
    objectInfo.properties.remove(QLatin1String(zv::objectUuidProperty));
    if (businessLogicHelper)
        businessLogicHelper->businessLogicIdentityChanged(this);
    properties = addObjectInfosToProperties(properties, objectInfo, parentObjectInfo, ObjectInfo());
    if (!objectDataHelper->calcCodesByHierarchy(properties)) {
        result.result = QString::fromLatin1(zv::operationResultFail);
        return fail(result);
    }
    result = performCommitOperation(parentObjectInfo, unit, properties, false, QString());
    if (!isSuccess(result))
        return fail(result);
    result = executeSubscriptions(parentObjectInfo,
                                  {QStringLiteral("event_after_insert"), QStringLiteral("event_after_save")},
                                  properties);
    if (!isSuccess(result))
        return fail(result);
    // The new row as this form wrote it: its next save is compared with it.
    // The uuid comes with it: the record written without a form needs it
    // for the user log and the lock. When nothing went to the server after
    // the INSERT, the row is as the INSERT left it, and both came back with
    // its id; otherwise they are read here in one statement.
    QString storedUuid;
    rowStampPending.clear();
    if (!ObjectDataHelper::insertedRowStamp(dataPurpose, newId, rowStamp, storedUuid))
        rowStamp = storedRowStamp(unit, newId, false, nullptr, &storedUuid);
    if (!commitHoldingOwnerForm(began))
        return fail(failResult(QStringLiteral("Не удалось зафиксировать изменения в базе данных")));
    unit->setPrefilledType(ObjectDataUnit::NotPrefilled);

    const auto refreshed = privateValue(QStringLiteral("guiLogicRefreshed"), false);
    properties.append(refreshed);
    if (businessLogicHelper)
        businessLogicHelper->refreshGuiLogic(objectInfo, properties);
    // The identity of the stored record for the user log and the lock: from
    // the record's unit when a form keeps one; otherwise the uuid is read
    // alone and the view is the value just written, so that a record saved
    // without a form does not build a unit only to read two values.
    ObjectDataUnit *stored = nullptr;
    for (const QPointer<ObjectDataUnit> &candidate : qAsConst(objectDataHelper->objectDataUnits)) {
        if (candidate && !candidate->metaDataUnit && candidate->objectInfo == objectInfo
            && candidate->parentObjectInfo == parentObjectInfo && candidate->uniqueObjectInfo.isEmpty()) {
            stored = candidate.data();
            break;
        }
    }
    if (stored) {
        if (!stored->isRefreshed())
            stored->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
        readIdentity(stored);
    } else {
        itemUuid = !storedUuid.isEmpty() ? storedUuid
                                         : objectDataHelper->getItemUuidById(parentObjectInfo, objectInfo.objectId);
        itemView = recordView(unit, viewField);
    }
    if (refreshed->toVariant().toBool())
        startLockTimer();
    if (businessLogicHelper)
        businessLogicHelper->refreshGui(objectInfo, properties);
    operationFinished(operation, ObjectOperationResult(), properties);
    if (!logRow.written)
        writeUserLog(QStringLiteral("Добавление записи"));
    else if (itemUuid != logRow.recordUuid || itemView != loggedView || tableMetaAlias != loggedAlias)
        globalUserSettings.amendUserLogRow(logRow, tableMetaAlias, itemUuid, itemView);
}

// ---- PUT --------------------------------------------------------------------

void DictItemBusinessLogic::executePut(const QString &operation, const ObjectPropertyList &received)
{
    BaseBusinessLogic::executeOperation(operation, received);
    const quint64 id = propertyValue(received, QStringLiteral("objectId")).toULongLong();
    if (id == 0) {
        operationFail(operation, failResult(QStringLiteral("Не задан идентификатор изменяемого объекта")), received);
        return;
    }
    ObjectDataUnit *unit = recordUnit(ObjectInfo());
    if (!unit)
        return;
    // A record changed without its form (part-table rows, a commit) is
    // written with the values stored for it.
    if (!unit->isRefreshed())
        unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    if (!unit->getDataUnit()) {
        operationFail(operation, failResult(), received);
        return;
    }
    readIdentity(unit);
    itemMap = unit->getObjectDataItem(0).toMap(true);
    // A form whose lock was taken over saves nothing until it holds the
    // lock again.
    if (lockLost && !startLockTimer()) {
        ObjectOperationResult refused = failResult(QString::fromUtf8(lockLostText));
        refused.detailErrorMessage = lockHolderMessage();
        refused.properties.insert(QStringLiteral("lockLost"), true);
        return operationFail(operation, refused, received);
    }
    // A write needs the record's lock or a version to compare: the version
    // a form read ("expectedVersion", with the row as its "GET" read it) or
    // the stamp of the row as a write without a form read it before it
    // changed anything ("expectedRowStamp", the record operations). A
    // "PUT" with neither would overwrite whatever another client saved.
    const bool formVersion = hasValueProperty(received, QStringLiteral("expectedVersion")) && !rowStamp.isEmpty();
    const QString givenStamp = propertyValue(received, QStringLiteral("expectedRowStamp")).toString();
    if (!updateLockTimer && !formVersion && givenStamp.isEmpty()) {
        ObjectOperationResult refused = failResult(QString::fromUtf8(unlockedWriteText));
        refused.properties.insert(QStringLiteral("notLocked"), true);
        ZV_LOG(Log::ErrorMessages) << "DictItemBusinessLogic::Write without the lock and without a version" << id;
        return operationFail(operation, refused, received);
    }
    const bool began = beginOwnTransaction(received);
    const bool inTransaction = dbUtils && dbUtils->isHaveTransaction(DBUtils::defaultConnectionName);
    holdOwnerForm();
    ObjectPropertyList properties = addObjectInfosToProperties(received, objectInfo, parentObjectInfo, ObjectInfo());
    properties.append(privateValue(QStringLiteral("objectItem"), itemMap));

    // The row as the write without a form read it: another write since
    // stores nothing of this one.
    if (!givenStamp.isEmpty()) {
        bool queryFailed = false;
        const QString current = storedRowStamp(unit, id, true, &queryFailed);
        if (queryFailed)
            return operationFail(operation, failResult(), properties);
        if (current != givenStamp) {
            ObjectOperationResult changed = failResult(current.isEmpty() ? QString::fromUtf8(recordDeletedText)
                                                                         : QString::fromUtf8(recordChangedText));
            changed.properties.insert(QStringLiteral("versionChanged"), true);
            if (current.isEmpty())
                changed.properties.insert(QStringLiteral("recordDeleted"), true);
            ZV_LOG(Log::ObjectsData) << "DictItemBusinessLogic::Row changed before the write" << id << givenStamp
                                     << current;
            return operationFail(operation, changed, properties);
        }
    }

    // The version the form read is compared inside this transaction with
    // the row locked, so that no other write comes between the check and
    // this one. A changed version stores nothing; the caller asks the user.
    if (hasValueProperty(received, QStringLiteral("expectedVersion"))) {
        QDateTime stored;
        bool queryFailed = false;
        const QDateTime expected = propertyValue(received, QStringLiteral("expectedVersion")).toDateTime();
        if (!storedVersionIs(unit, id, expected, &stored, &queryFailed)) {
            if (queryFailed)
                return operationFail(operation, failResult(), properties);
            ObjectOperationResult changed = failResult();
            changed.properties.insert(QStringLiteral("versionChanged"), true);
            changed.properties.insert(QStringLiteral("storedVersion"), stored);
            ZV_LOG(Log::ObjectsData) << "DictItemBusinessLogic::Version changed" << id << expected << stored;
            return operationFail(operation, changed, properties);
        }
        // Also on a table without a version field: the row itself must be
        // the one the form read. Told once, the form may reread or save
        // again knowingly: the logic takes the stored row as read.
        if (!rowStamp.isEmpty()) {
            const QString current = storedRowStamp(unit, id, true, &queryFailed);
            if (queryFailed)
                return operationFail(operation, failResult(), properties);
            if (!knowsRowStamp(current)) {
                ObjectOperationResult changed = failResult();
                changed.properties.insert(QStringLiteral("versionChanged"), true);
                ZV_LOG(Log::ObjectsData) << "DictItemBusinessLogic::Row changed" << id << rowStamp << current;
                takeRowStamp(current);
                return operationFail(operation, changed, properties);
            }
            takeRowStamp(current);
        }
    }

    // The columns the unit writes must still be its fields' (the table's
    // structure may have been changed by another client since this program
    // read it): otherwise a value would land in another field's column.
    {
        bool queryFailed = false;
        if (!structureAsRead(unit, &queryFailed)) {
            if (queryFailed)
                return operationFail(operation, failResult(), properties);
            ObjectOperationResult changed = failResult(QString::fromUtf8(structureChangedText));
            changed.properties.insert(QStringLiteral("structureChanged"), true);
            ZV_LOG(Log::ErrorMessages) << "DictItemBusinessLogic::Table structure changed since it was read" << id;
            return operationFail(operation, changed, properties);
        }
    }

    ObjectOperationResult result = executeSubscriptions(
        parentObjectInfo, {QStringLiteral("event_before_update"), QStringLiteral("event_before_save")}, properties);
    if (isSuccess(result))
        result = performCommitOperation(parentObjectInfo, unit, properties, true, QString());
    if (isSuccess(result))
        result = checkNecessaryFields(unit->getObjectFieldsWithValues(0));
    if (isSuccess(result)) {
        const QList<FieldInfo> fields = unit->getObjectFieldsWithValues(0);
        result = checkFieldLengths(fields);
        if (isSuccess(result))
            result = checkFieldNumbers(fields);
    }
    if (!isSuccess(result))
        return operationFail(operation, result, properties);
    if (transactionEndedBeforeWrite(inTransaction))
        return operationFail(operation, failResult(QStringLiteral("Не удалось зафиксировать изменения в базе данных")),
                             properties);
    unit->fillChangesHistoryFields(0);
    const QString dataPurpose = tableDataPurpose(unit);
    result = objectDataHelper->updateObject(dataPurpose, id, unit->getObjectFieldsWithValues(0),
                                            unit->isPrivilegeMode());
    if (!isSuccess(result))
        return operationFail(operation, result, properties);
    result = savePartTables(properties);
    if (!isSuccess(result))
        return operationFail(operation, result, properties);
    if (!objectDataHelper->calcCodesByHierarchy(properties)) {
        result.result = QString::fromLatin1(zv::operationResultFail);
        return operationFail(operation, result, properties);
    }
    result = performCommitOperation(parentObjectInfo, unit, properties, false, QString());
    if (isSuccess(result))
        result = executeSubscriptions(parentObjectInfo,
                                      {QStringLiteral("event_after_update"), QStringLiteral("event_after_save")},
                                      properties);
    if (!isSuccess(result))
        return operationFail(operation, result, properties);
    // What the database derived from the write (a read-only field a
    // trigger sets, as the users' "Администратор" from their roles) is read
    // back, so the form shows the record as stored.
    const QList<FieldInfo> written = unit->getObjectFields(false);
    if (std::any_of(written.cbegin(), written.cend(), [](const FieldInfo &field) { return field.declaredReadOnly(); }))
        unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    // The row as this form wrote it (inside the write's transaction), and
    // its part-table rows.
    takeRowStamp(storedRowStamp(unit, id, false, nullptr));
    if (partRowStampsRead)
        readPartRowStamps(id);
    if (!finishWrite(began, operation, properties))
        return;
    writeUserLog(QStringLiteral("Изменение записи"));
}

// ---- COPY -------------------------------------------------------------------

void DictItemBusinessLogic::executeCopy(const QString &operation, const ObjectPropertyList &received)
{
    BaseBusinessLogic::executeOperation(operation, received);
    const auto uniqueProperty = findPropertyAs<ObjectInfoProperty>(received, QStringLiteral("uniqueObjectInfo"));
    // A stored record is copied as it is stored: read afresh into a unit of
    // the copy's own. The unit the record's forms share may hold what no
    // save stored (a save refused and thrown away with "Нет"), which the
    // copy took and its first save stored; refreshing that unit instead
    // would take an open form's edits. A record of a form's buffer (a
    // buffered part row) has no stored state of its own and is copied from
    // there.
    ObjectDataUnit *source = nullptr;
    bool ownSource = false;
    if (uniqueProperty) {
        source = recordUnit(uniqueProperty->objectInfo);
        if (source && !source->isRefreshed())
            source->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    } else {
        source = recordUnit(ObjectInfo(QStringLiteral("copySource"), 0, 0, QVariantMap()));
        ownSource = source != nullptr;
        if (source)
            source->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    }
    if (!source)
        return;
    const auto freeSource = qScopeGuard([source, ownSource]() {
        if (ownSource && objectDataHelper)
            objectDataHelper->deleteObjectDataUnit(source, false, true);
    });
    readIdentity(source);
    ObjectPropertyList properties = addObjectInfosToProperties(received, objectInfo, parentObjectInfo, ObjectInfo());
    properties.append(privateValue(QStringLiteral("oldObjectId"), QVariant::fromValue<quint64>(objectInfo.objectId)));
    ObjectOperationResult result =
        executeSubscriptions(parentObjectInfo, {QStringLiteral("event_before_copy")}, properties);
    if (!isSuccess(result))
        return operationFail(operation, result, properties);

    ObjectInfo copy(objectInfo.objectPurpose, 0, 0, QVariantMap());
    copy.properties.insert(QLatin1String(zv::objectUuidProperty), systemUtils ? systemUtils->generateUuid() : QString());
    const ObjectInfo copyUnique(QStringLiteral("copy"), 0, 0, QVariantMap());
    ObjectDataUnit *target = objectDataHelper->getContentDataUnit(copy, parentObjectInfo, copyUnique);
    if (!target) {
        // Without a unit for the copy there is nothing to open it in.
        return operationFail(operation, failResult(), properties);
    }
    if (!target->isRefreshed())
        target->refresh(QStringList(), QStringList(), QStringList(), QStringList(), false);
    target->setPrefilledType(ObjectDataUnit::Prefilled);
    target->setDataItemsCount(1, true);

    QString statusField;
    {
        QString deadline;
        bool notifications = false;
        quint64 statusId = 0;
        QString statusName;
        QMap<quint64, QString> heads;
        if (!objectDataHelper->getHeadStatusesForObject(objectInfo, parentObjectInfo, nullptr, statusField, deadline,
                                                        notifications, statusId, statusName, heads, false, false))
            statusField.clear();
    }
    const QString copyValues = propertyValue(received, QStringLiteral("copyFieldValues")).toString();
    const bool withCopyValues = hasValueProperty(received, QStringLiteral("copyFieldValues"));
    const QString matchAlias = withCopyValues ? copyValues.section(QLatin1Char('='), 0, 0)
                                              : (source->getDataUnit() ? source->getDataUnit()->tableViewMetaAlias
                                                                       : QString());
    // What a copy never takes: it starts as a new draft (no id, no version,
    // no serial number, no commit mark, no change-history stamps of the
    // source), and it carries no secret (a password's digest, and every
    // field the form never shows, such as the salt beside it).
    QStringList notCopied{QStringLiteral("Код"), QStringLiteral("Версия"), QStringLiteral("ПорядковыйНомер"),
                          QStringLiteral("Зафиксирован")};
    {
        QString created, creator, edited, editor;
        if (objectDataHelper->getChangesHistoryFieldsForObject(objectInfo, parentObjectInfo, created, creator, edited,
                                                               editor))
            notCopied << created << creator << edited << editor;
    }
    for (FieldInfo field : source->getObjectFieldsWithValues(0)) {
        if (notCopied.contains(field.fieldMetaAlias) || field.fieldType.editType == QLatin1String("password")
            || field.fieldType.fieldKind == QLatin1String("hidden"))
            continue;
        if (FieldInfo::isStringType(field.fieldType.editType)) {
            if (field.fieldMetaAlias == matchAlias)
                field.currentValue = withCopyValues ? copyValues.section(QLatin1Char('='), 1, 1)
                                                    : QStringLiteral("%1 (копия)").arg(field.currentValue.toString());
        } else if (!statusField.isEmpty() && FieldInfo::isLinkedType(field.fieldType.editType)
                   && field.fieldType.typeAlias == QStringLiteral("СсылкаНаСтатусы")
                   && field.fieldMetaAlias == statusField) {
            continue;
        }
        target->setObjectFieldInfo(field, 0, false);
    }
    // Part-table rows go along as new rows (no id, no uuid, no owner yet):
    // for part tables kept in the form's buffer and for those stored row by
    // row alike, the copy's form shows them and its first save stores them
    // with the copy.
    BaseBusinessLogic *parts = businessLogicHelper ? businessLogicHelper->createBusinessLogic(
                                                         ObjectInfo(QStringLiteral("part_tables"), parentObjectInfo.objectId),
                                                         objectInfo)
                                                   : nullptr;
    for (const ObjectInfo &partTable : parts ? parts->getChildInfos() : QList<ObjectInfo>()) {
        ObjectDataUnit *sourceRows = objectDataHelper->getContentDataUnit(partTable, objectInfo, ObjectInfo());
        ObjectDataUnit *targetRows = objectDataHelper->getContentDataUnit(partTable, copy, copyUnique);
        if (!sourceRows || !targetRows || !objectHelper)
            continue;
        const FieldInfo link = objectHelper->getLinkField(parentObjectInfo, partTable);
        sourceRows->refresh({QStringLiteral("%1.%2 = :linkObjectId").arg(link.tableMetaAlias, link.fieldMetaAlias)},
                            {QueryBindValue(QStringLiteral("linkObjectId"), QVariant::fromValue<quint64>(objectInfo.objectId))},
                            QStringList(), QStringList(), QStringList(), true);
        if (!targetRows->isRefreshed())
            targetRows->refresh(QStringList(), QStringList(), QStringList(), QStringList(), false);
        targetRows->setPrefilledType(ObjectDataUnit::Prefilled);
        const int count = sourceRows->getDataItemsCount();
        targetRows->setDataItemsCount(count, false);
        // A row's secrets stay behind as the record's do: its password
        // fields and the fields its form never shows start empty.
        QStringList secrets;
        if (count > 0) {
            for (const FieldInfo &field : sourceRows->getObjectFieldsWithValues(0)) {
                if (field.fieldType.editType == QLatin1String("password")
                    || field.fieldType.fieldKind == QLatin1String("hidden"))
                    secrets << field.fieldMetaAlias;
            }
        }
        for (int i = 0; i < count; ++i) {
            ObjectDataUnit::DataItem item = sourceRows->getObjectDataItem(i);
            item.setId(0);
            item.setUuid(QString());
            ObjectDataUnit::DataItem::DataField owner = item.getDataField(QStringLiteral("Ссылка"));
            owner.setValue(0);
            item.setDataField(QStringLiteral("Ссылка"), owner);
            for (const QString &alias : qAsConst(secrets)) {
                ObjectDataUnit::DataItem::DataField secret = item.getDataField(alias);
                secret.value = QVariant();
                secret.view.clear();
                item.setDataField(alias, secret);
            }
            targetRows->setObjectDataItem(item, i, false);
        }
    }
    const ObjectPropertyList copyProperties = addObjectInfosToProperties(received, copy, parentObjectInfo, copyUnique);
    BaseBusinessLogic::executeOperation(copy, parentObjectInfo, QStringLiteral("GET"), copyProperties);
    result = executeSubscriptions(parentObjectInfo, {QStringLiteral("event_after_copy")}, properties);
    if (!isSuccess(result))
        return operationFail(operation, result, properties);
    operationFinished(operation, ObjectOperationResult(), properties);
    writeUserLog(QStringLiteral("Копирование записи"));
}

// ---- DELETE -----------------------------------------------------------------

void DictItemBusinessLogic::executeDelete(const QString &operation, const ObjectPropertyList &received)
{
    BaseBusinessLogic::executeOperation(operation, received);
    if (!hasValueProperty(received, QStringLiteral("objectId")))
        return;
    const quint64 id = propertyValue(received, QStringLiteral("objectId")).toULongLong();
    ObjectDataUnit *unit = recordUnit(ObjectInfo());
    if (!unit) {
        // Without the record's unit neither the lock nor the prefilled
        // records can be checked: the deletion is refused.
        operationFinished(operation, failResult(), received);
        return;
    }
    if (!unit->isRefreshed())
        unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    readIdentity(unit);
    itemMap = unit->getObjectDataItem(0).toMap(true);
    bool sameUser = false;
    const QString lockMessage = objectDataHelper->checkLockTableItem(parentObjectInfo, itemUuid, lockItemId, sameUser);
    if (!lockMessage.isEmpty()) {
        if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Ошибка удаления"), lockMessage, QString(), QString(), 0, 3);
        operationFinished(operation, failResult(), received);
        return;
    }
    if (objectHelper && !itemUuid.isEmpty()) {
        const QList<ObjectInfo> defaults = objectHelper->findObjectChilds(
            ObjectInfo(QStringLiteral("table_default_fields"), parentObjectInfo.objectId),
            ObjectInfo(QStringLiteral("table_default_field")), false, DBUtils::defaultConnectionName);
        for (const ObjectInfo &record : defaults) {
            ObjectDataUnit *meta = objectDataHelper->getMetaDataUnit(
                record, ObjectInfo(QStringLiteral("table_default_fields")), ObjectInfo());
            if (!meta)
                continue;
            if (!meta->isRefreshed())
                meta->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
            if (meta->getObjectFieldValue(QStringLiteral("УУИД"), 0).toString() == itemUuid) {
                if (systemUtils)
                    systemUtils->showErrorMessage(QStringLiteral("Невозможно удалить предзаполненную запись таблицы!"),
                                                  QString(), QString(), QStringLiteral("Ошибка удаления"), 0, 3);
                operationFinished(operation, failResult(), received);
                return;
            }
        }
    }
    // Deleting a committed record cancels its commit: the right to that.
    if (!unit->isPrivilegeMode() && zvcommitrights::storedCommitted(unit, id)) {
        const QString refused = zvcommitrights::refusal(parentObjectInfo, QStringLiteral("CANCELCOMMIT"));
        if (!refused.isEmpty()) {
            operationFinished(operation, ObjectOperationResult(QString::fromLatin1(zv::operationResultFail), refused),
                              received);
            return;
        }
    }
    writeUserLog(QStringLiteral("Удаление записи"));
    const bool began = beginOwnTransaction(received);
    const bool inTransaction = dbUtils && dbUtils->isHaveTransaction(DBUtils::defaultConnectionName);
    holdOwnerForm();
    ObjectPropertyList properties = addObjectInfosToProperties(received, objectInfo, parentObjectInfo, ObjectInfo());
    properties.append(privateValue(QStringLiteral("objectItem"), itemMap));
    ObjectOperationResult result =
        executeSubscriptions(parentObjectInfo, {QStringLiteral("event_before_delete")}, properties);
    if (!isSuccess(result))
        return operationFail(operation, result, properties);
    if (transactionEndedBeforeWrite(inTransaction))
        return operationFail(operation, failResult(QStringLiteral("Не удалось зафиксировать изменения в базе данных")),
                             properties);
    const QString dataPurpose = tableDataPurpose(unit);
    result = objectDataHelper->deleteObject(dataPurpose, id, unit->isPrivilegeMode());
    if (!isSuccess(result))
        return operationFail(operation, result, properties);
    result = performCommitOperation(parentObjectInfo, unit, properties, false, QStringLiteral("CANCELCOMMIT"));
    if (isSuccess(result))
        result = executeSubscriptions(parentObjectInfo, {QStringLiteral("event_after_delete")}, properties);
    if (!isSuccess(result))
        return operationFail(operation, result, properties);
    if (!finishWrite(began, operation, properties))
        return;
}

// ---- UNLOCK -----------------------------------------------------------------

void DictItemBusinessLogic::executeUnlock(const QString &operation, const ObjectPropertyList &properties)
{
    lockLost = false;
    if (updateLockTimer) {
        stopLockTimer();
        if (objectDataHelper)
            objectDataHelper->unlockTableItem(lockItemId);
    }
    operationFinished(operation, ObjectOperationResult(), properties);
}

// ---- part tables ------------------------------------------------------------

namespace {

// A refused row write as the save's answer: its own reason, or a plain one
// when the write gave none.
ObjectOperationResult rowRefused(ObjectOperationResult refused, const QString &fallback)
{
    refused.result = QString::fromLatin1(zv::operationResultFail);
    if (refused.errorMessage.isEmpty())
        refused.errorMessage = fallback;
    return refused;
}

// The stored rows among ids that the table's link field does not give to
// owner: a form that showed them by mistake must not move them to its
// record. Aliases are plain names (the data unit's), ids numbers.
QList<quint64> rowsOfOtherOwners(const QString &tableAlias, const QString &linkAlias, const QList<quint64> &ids,
                                 quint64 owner, bool *readOk)
{
    *readOk = false;
    static const QRegularExpression plainName(QStringLiteral("^\\w+$"), QRegularExpression::UseUnicodePropertiesOption);
    if (!queryExecutor || !plainName.match(tableAlias).hasMatch() || !plainName.match(linkAlias).hasMatch())
        return {};
    QStringList numbers;
    for (quint64 id : ids)
        numbers << QString::number(id);
    const QueryExecutor::QueryResult stored = queryExecutor->execQuery(
        QStringLiteral("SELECT т.Код AS Код, т.%2 AS Владелец FROM %1 AS т WHERE т.Код IN (%3)")
            .arg(tableAlias, linkAlias, numbers.join(QStringLiteral(", "))),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код"), QStringLiteral("Владелец")}), true,
        QueryBindValueList(), QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    if (!stored.result)
        return {};
    *readOk = true;
    QList<quint64> foreign;
    for (const auto &record : stored.records) {
        if (stored.getRecordValue(QStringLiteral("Владелец"), record).toULongLong() != owner)
            foreign << stored.getRecordValue(QStringLiteral("Код"), record).toULongLong();
    }
    return foreign;
}

} // namespace

ObjectOperationResult DictItemBusinessLogic::savePartTables(const ObjectPropertyList &properties)
{
    if (!objectDataHelper)
        return ObjectOperationResult();
    for (const ObjectPropertyPointer &property : properties) {
        const auto itemsProperty = qSharedPointerObjectCast<ObjectQVariantProperty>(property);
        if (!itemsProperty || itemsProperty->name != QLatin1String("objectItems"))
            continue;
        ObjectItems items;
        items.fromMap(itemsProperty->value.toMap());

        ObjectDataUnit *unit = nullptr;
        if (!items.dataPurpose.isEmpty() && dataHelper) {
            if (DataHelper::DataUnit *dataUnit = dataHelper->getDataUnit(items.dataPurpose))
                unit = objectDataHelper->getContentDataUnit(ObjectInfo(dataUnit->objectPurpose, dataUnit->objectId),
                                                            ObjectInfo(), ObjectInfo());
        }
        if (!items.objectInfo.isEmpty())
            unit = objectDataHelper->getContentDataUnit(items.objectInfo, ObjectInfo(), ObjectInfo());
        if (!unit) {
            itemsProperty->value = items.toMap();
            continue;
        }
        if (!unit->isRefreshed())
            unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
        const QString dataPurpose = unit->getDataPurpose();
        const QHash<QString, quint32> fieldIndex = unit->getDataFieldsIndex();
        const QList<FieldInfo> accessible = unit->getObjectFields(false);

        QList<ObjectItemSharedPointer> newRows;
        QList<QHash<uint, ObjectDataUnit::DataItem::DataField>> newFields;
        QList<quint64> deletedIds;
        const int total = items.objectItems.size();

        // Stored rows are changed or deleted only in the record they belong
        // to; one of another record refuses the whole save.
        QList<quint64> storedIds;
        QString linkAlias;
        for (const ObjectItemSharedPointer &row : qAsConst(items.objectItems)) {
            if (!row)
                continue;
            const bool touched = row->state == Changed || row->state == Edited || row->state == Deleted;
            if (touched && row->id != 0 && row->id < temporaryIdThreshold && !row->linkField.isEmpty()) {
                storedIds << row->id;
                linkAlias = row->linkField;
            }
        }
        if (!storedIds.isEmpty() && unit->getDataUnit()) {
            bool readOk = false;
            const QList<quint64> foreign = rowsOfOtherOwners(unit->getDataUnit()->tableMetaAlias, linkAlias, storedIds,
                                                             objectInfo.objectId, &readOk);
            if (!readOk || !foreign.isEmpty()) {
                ZV_LOG(Log::ErrorMessages) << "DictItemBusinessLogic::Part table rows of another record" << foreign
                                           << "owner" << objectInfo.objectId << "read" << readOk;
                return rowRefused(ObjectOperationResult(),
                                  readOk ? QStringLiteral("Строки табличной части принадлежат другой записи и не сохранены")
                                         : QStringLiteral("Строки табличной части не проверены и не сохранены"));
            }
        }
        // The rows as this form read them: one written by another client
        // since (or deleted) stores nothing of this save. Told once, the
        // form may reread or save again knowingly: the rows are taken as
        // read now.
        if (partRowStampsRead && !storedIds.isEmpty()) {
            QHash<quint64, QString> current;
            QString tableKey;
            if (!currentPartRowStamps(dataPurpose, storedIds, current, tableKey))
                return rowRefused(ObjectOperationResult(), QStringLiteral("Строки табличной части не проверены и не сохранены"));
            QList<quint64> changedMeanwhile;
            for (quint64 id : qAsConst(storedIds)) {
                const auto read = partRowStamps.constFind(tableKey + QString::number(id));
                // A row deleted meanwhile is answered by its write, which
                // says so.
                if (tableKey.isEmpty() || read == partRowStamps.constEnd() || !current.contains(id))
                    continue;
                if (current.value(id) != read.value())
                    changedMeanwhile << id;
            }
            if (!changedMeanwhile.isEmpty()) {
                for (quint64 id : qAsConst(changedMeanwhile))
                    partRowStamps.insert(tableKey + QString::number(id), current.value(id));
                ZV_LOG(Log::ObjectsData) << "DictItemBusinessLogic::Part table rows changed since they were read"
                                         << changedMeanwhile;
                ObjectOperationResult changed = failResult(QString::fromUtf8(partRowsChangedText));
                changed.properties.insert(QStringLiteral("versionChanged"), true);
                return changed;
            }
        }
        // A number a line's column cannot hold refuses the save before any
        // line is written, the field and its limits named.
        for (const ObjectItemSharedPointer &row : qAsConst(items.objectItems)) {
            if (!row || (row->state != Added && row->state != Changed && row->state != Edited))
                continue;
            QList<FieldInfo> fields;
            for (const FieldInfo &field : accessible) {
                if (!row->findDataField(field.fieldMetaAlias))
                    continue;
                fields.append(field);
                fields.last().currentValue = row->getDataField(field.fieldMetaAlias).getValue();
            }
            const ObjectOperationResult numbers = checkFieldNumbers(fields);
            if (!isSuccess(numbers))
                return numbers;
        }
        if (systemUtils)
            systemUtils->setupWaitDialogProgress(QStringLiteral("Сохранение записей табличной части"), total);
        for (int i = 0; i < total; ++i) {
            const ObjectItemSharedPointer &row = items.objectItems.at(i);
            if (!row->linkField.isEmpty() && row->findDataField(row->linkField)) {
                ObjectDataUnit::DataItem::DataField link = row->getDataField(row->linkField);
                link.setValue(QVariant::fromValue<quint64>(objectInfo.objectId));
                row->setDataField(row->linkField, link);
            }
            const bool changed = row->state == Changed || row->state == Edited;
            const bool temporary = row->id > temporaryIdThreshold;
            // A row with id 0 is not stored yet, whatever its state says:
            // it is inserted, not updated (an update would match no row and
            // lose what the user entered).
            if ((temporary && changed) || (row->id == 0 && (row->state == Added || changed))) {
                QHash<uint, ObjectDataUnit::DataItem::DataField> byIndex;
                const QHash<QString, ObjectItem::DataField> dataFields = row->getDataFields();
                for (auto it = dataFields.constBegin(); it != dataFields.constEnd(); ++it) {
                    const auto index = fieldIndex.constFind(it.key());
                    if (index != fieldIndex.constEnd())
                        byIndex.insert(index.value(), it.value());
                }
                newRows.append(row);
                newFields.append(byIndex);
            } else if (row->id < temporaryIdThreshold && changed) {
                // Only the fields the row carries are written: a row sent
                // with some of its fields keeps the stored values of the
                // others (they were emptied before).
                QList<FieldInfo> fields;
                for (const FieldInfo &field : accessible) {
                    if (row->findDataField(field.fieldMetaAlias))
                        fields.append(field);
                }
                for (FieldInfo &field : fields) {
                    const ObjectItem::DataField data = row->getDataField(field.fieldMetaAlias);
                    field.currentValue = data.getValue();
                    field.currentView = data.getView();
                    field.currentType = data.getType();
                    field.setValid(data.isValid());
                }
                const ObjectOperationResult updated = fields.isEmpty()
                                                          ? ObjectOperationResult()
                                                          : objectDataHelper->updateObject(dataPurpose, row->id,
                                                                                           fields, false);
                if (!isSuccess(updated)) {
                    ZV_LOG(Log::ErrorMessages) << "DictItemBusinessLogic::Part table row not updated" << row->id
                                               << updated.errorMessage;
                    return rowRefused(updated, QStringLiteral("Строка табличной части не сохранена"));
                }
            } else if (row->id < temporaryIdThreshold && row->id != 0 && row->state == Deleted) {
                deletedIds.append(row->id);
            }
            row->dataFields.clear();
            if (systemUtils)
                systemUtils->refreshWaitDialog(i, true);
        }

        if (!deletedIds.isEmpty()) {
            if (systemUtils)
                systemUtils->setupWaitDialogProgress(QStringLiteral("Удаление записей"), deletedIds.size());
            for (int from = 0; from < deletedIds.size(); from += deleteBatchSize) {
                const ObjectOperationResult deleted =
                    objectDataHelper->deleteObjects(dataPurpose, deletedIds.mid(from, deleteBatchSize), false);
                if (!isSuccess(deleted)) {
                    ZV_LOG(Log::ErrorMessages) << "DictItemBusinessLogic::Part table rows not deleted"
                                               << deleted.errorMessage;
                    return rowRefused(deleted, QStringLiteral("Строки табличной части не удалены"));
                }
                if (systemUtils)
                    systemUtils->refreshWaitDialog(qMin(from + deleteBatchSize, deletedIds.size()), true);
            }
        }

        if (!newRows.isEmpty()) {
            // At most 65535 bind values go into one statement: a batch holds
            // fewer rows when the rows have many fields.
            const int fieldsPerRow = qMax(1, accessible.size() + 2);
            const int batchSize = qMax(1, qMin(insertBatchSize, 65535 / fieldsPerRow));
            const int batches = newRows.size() / batchSize + 1;
            if (systemUtils)
                systemUtils->setupWaitDialogProgress(QStringLiteral("Добавление новых записей табличной части"), batches);
            for (int batch = 0; batch < batches; ++batch) {
                const int from = batch * batchSize;
                const int count = qMin(batchSize, newRows.size() - from);
                if (count <= 0)
                    break;
                QList<QHash<uint, ObjectDataUnit::DataItem::DataField>> rows;
                for (int j = 0; j < count; ++j) {
                    rows.append(newFields.at(from + j));
                    newFields[from + j].clear();
                }
                QList<quint64> ids;
                const QHash<QString, uint> &indexes = fieldIndex;
                const ObjectOperationResult inserted =
                    objectDataHelper->insertObjectsWithDataFields(dataPurpose, ids, rows, indexes, accessible, false);
                if (!isSuccess(inserted) || ids.size() != count) {
                    ZV_LOG(Log::ErrorMessages) << "DictItemBusinessLogic::Part table rows not inserted"
                                               << inserted.errorMessage << ids.size() << count;
                    return rowRefused(inserted, QStringLiteral("Строки табличной части не добавлены"));
                }
                for (int j = 0; j < count; ++j)
                    newRows.at(from + j)->newId = ids.at(j);
                if (systemUtils)
                    systemUtils->refreshWaitDialog(batch + 1, true);
            }
        }
        itemsProperty->value = items.toMap();
    }
    return ObjectOperationResult();
}
