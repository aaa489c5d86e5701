// The "objectDataHelper" script module: record writes through the object
// data helper's replaceable operations, hierarchy codes, the cycle check of
// classifier position inheritance, files and the feature and status caches.
#include "objectdatahelperscripthelpermodule.h"
#include "objectdatahelperscript_p.h"

#include "log.h"
#include "objecthelper.h"
#include "objectdatahelper.h"
#include "objectproperty.h"
#include "queryexecutor.h"
#include "systemutils.h"

#include <QFileInfo>
#include <QMap>
#include <QSet>

using namespace zvscriptdata;

namespace {

// The kinds travel as a plain int into singleRecordWrite. Save is only a request: it becomes
// Insert or Update there before the operation is chosen.
enum WriteKind { Insert, InsertWithUuid, Update, Save, Delete };

// Success is the exact, case-sensitive text "SUCCESS". Any other result text, an empty one
// included, counts as failure.
bool succeeded(const ObjectOperationResult &result)
{
    return result.result == QLatin1String("SUCCESS");
}

// The alias is a narrow literal, so it has to go through QString::fromUtf8 before it is used as a
// QString; checkPositionInheritanceCyrcle does this when it asks for the dictionary's unit.
const char *mappingDictionary = "Справочник.СоответствиеАрхивныхИНовыхПозиций";

// A number its column cannot hold is refused here, each field named with
// its column's limits, as the business logic refuses it: the database
// refused it naming no field.
bool numbersRefused(const QList<QList<FieldInfo>> &rows)
{
    // Without the object helper there are no column limits to compare with, so nothing is refused
    // and the write goes on.
    if (!objectHelper)
        return false;
    QStringList lines;
    for (const QList<FieldInfo> &fields : rows) {
        for (const FieldInfo &field : fields) {
            QString written;
            ObjectHelper::NumberLimits limits;
            // The check also fills in the entered number as text and the column's limits, which
            // the message needs. The loops go on after a misfit, so one message names the misfits
            // of all rows together.
            if (objectHelper->numberFitsColumn(field, &written, &limits))
                continue;
            // One arg call fills all four places, so a field name or entered text that itself
            // contains something like "%2" is not taken for a placeholder.
            lines.append(QStringLiteral("%1: число от %2 до %3 (введено %4)")
                             .arg(field.shownName(), limits.minimum, limits.maximum, written));
        }
    }
    if (lines.isEmpty())
        return false;
    const QString message = QStringLiteral("Числа, которых не вмещают поля:\n ") + lines.join(QStringLiteral(",\n "));
    ZV_LOG(Log::ErrorMessages) << "ObjectDataHelperScriptHelperModule::Write refused:" << message;
    // The refusal stands even when there is no systemUtils to show it; the log then holds the only
    // notice.
    if (systemUtils)
        systemUtils->showErrorMessage(message);
    return true;
}

} // namespace

// The common path of the single-record script calls. It reads the row itemNumber of the unit, runs
// one operation of the data helper and returns the record's id, or 0 when the write was refused or
// failed.
QScriptValue ObjectDataHelperScriptHelperModule::singleRecordWrite(const QScriptValue &scriptContentDataUnit,
                                                                   int itemNumber, int kind)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit || !objectDataHelper)
        return QScriptValue(0);
    const QString purpose = unit->getDataPurpose();
    quint64 id = unit->getObjectDataItem(itemNumber, 100).getId();
    // Save has no case of its own in the switch below, whose default branch deletes, so it must be
    // resolved here. A row with id 0 is inserted; a row with id 57 is updated.
    if (kind == Save)
        kind = id != 0 ? Update : Insert;
    // A delete sends just the id and no field values, so it skips the number check. For the other
    // kinds the check comes before the helper is called, so a refused row causes no write.
    if (kind != Delete && numbersRefused({unit->getObjectFieldsWithValues(itemNumber)}))
        return idValue(nullptr, 0);
    ObjectOperationResult result;
    switch (kind) {
    case Insert:
        // The row may already carry an id, for example when a loaded record is inserted again.
        // Clearing it keeps that old id from being returned as the id of the new record.
        id = 0;
        result = objectDataHelper->insertObject(purpose, id, unit->getObjectFieldsWithValues(itemNumber), false);
        break;
    case InsertWithUuid:
        id = 0;
        result = objectDataHelper->insertObjectWithUUID(purpose, id, unit->getObjectFieldsWithValues(itemNumber), false);
        break;
    case Update:
        result = objectDataHelper->updateObject(purpose, id, unit->getObjectFieldsWithValues(itemNumber), false);
        break;
    // Delete is the one kind left for this branch. A new kind added to the enum without its own
    // case would land here and delete the record.
    default:
        result = objectDataHelper->deleteObject(purpose, id, false);
        break;
    }
    // A failed update or delete still has the row's id in hand, so the result has to be checked
    // before the id is returned; scripts see 0 as failure.
    return idValue(nullptr, succeeded(result) ? id : 0);
}

// Inserts even when the row already has an id; saveObject is the call that chooses by the id.
QScriptValue ObjectDataHelperScriptHelperModule::insertObject(QScriptValue scriptContentDataUnit, int itemNumber)
{
    return singleRecordWrite(scriptContentDataUnit, itemNumber, Insert);
}

// Differs from insertObject just in the helper operation it leads to; the number check and the
// returned id work the same way.
QScriptValue ObjectDataHelperScriptHelperModule::insertObjectWithUUID(QScriptValue scriptContentDataUnit, int itemNumber)
{
    return singleRecordWrite(scriptContentDataUnit, itemNumber, InsertWithUuid);
}

// Writes under the id the row holds. The row's fields pass the number check first.
QScriptValue ObjectDataHelperScriptHelperModule::updateObject(QScriptValue scriptContentDataUnit, int itemNumber)
{
    return singleRecordWrite(scriptContentDataUnit, itemNumber, Update);
}

// Lets the script write a row without knowing whether it is new: the row's id decides between
// insert and update.
QScriptValue ObjectDataHelperScriptHelperModule::saveObject(QScriptValue scriptContentDataUnit, int itemNumber)
{
    return singleRecordWrite(scriptContentDataUnit, itemNumber, Save);
}

// Takes the id from the unit's row, and on success returns that id. To delete by ids that are not
// rows of the unit, scripts have deleteObjects.
QScriptValue ObjectDataHelperScriptHelperModule::deleteObject(QScriptValue scriptContentDataUnit, int itemNumber)
{
    return singleRecordWrite(scriptContentDataUnit, itemNumber, Delete);
}

// Inserts several rows of the unit through one helper call and returns an array of the ids it
// reports. Anything that stops the insert gives an undefined value, not an empty array.
QScriptValue ObjectDataHelperScriptHelperModule::insertObjects(QScriptValue scriptContentDataUnit,
                                                               QScriptValue itemNumbers)
{
    // A set drops repeated numbers, so a row named twice is inserted once. An argument that is not
    // an array leaves the set empty and ends the call below.
    QSet<int> wanted;
    if (itemNumbers.isArray()) {
        const QVariantList list = itemNumbers.toVariant().toList();
        for (const QVariant &number : list)
            wanted.insert(number.toInt());
    }
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    QScriptEngine *engine = scriptContentDataUnit.engine();
    if (wanted.isEmpty() || !unit || !engine || !objectDataHelper)
        return QScriptValue();
    QList<QList<FieldInfo>> rows;
    const int count = unit->getDataItemsCount();
    // Walking the unit instead of the wanted numbers puts the rows in the unit's order and passes
    // over numbers outside it. With 5 rows, [4, 1, 4, 9] gives rows 1 and 4, in that order.
    for (int i = 0; i < count; ++i) {
        if (wanted.contains(i))
            rows.append(unit->getObjectFieldsWithValues(i));
    }
    QList<quint64> ids;
    // The order matters: the number check runs over the whole batch before the insert, so a single
    // number that does not fit keeps all the rows from being written.
    if (rows.isEmpty() || numbersRefused(rows)
        || !succeeded(objectDataHelper->insertObjects(unit->getDataPurpose(), ids, rows, false)))
        return QScriptValue();
    // The array is sized by the ids the helper gave back, not by the rows sent to it.
    QScriptValue array = engine->newArray(uint(ids.size()));
    for (int i = 0; i < ids.size(); ++i)
        array.setProperty(quint32(i), idValue(engine, ids.at(i)));
    return array;
}

// The unit supplies just the data purpose here; its rows are not read. The records to delete are
// named by their ids, not by item numbers as in insertObjects.
QScriptValue ObjectDataHelperScriptHelperModule::deleteObjects(QScriptValue scriptContentDataUnit, QScriptValue ids)
{
    ObjectDataUnit *unit = unitOf(scriptContentDataUnit);
    if (!unit || !objectDataHelper || !ids.isArray())
        return QScriptValue(false);
    QList<quint64> list;
    const quint32 length = ids.property(QStringLiteral("length")).toUInt32();
    for (quint32 i = 0; i < length; ++i)
        list.append(idOf(ids.property(i)));
    // An empty array is reported as false, so a script cannot take "nothing to delete" for a
    // completed delete.
    if (list.isEmpty())
        return QScriptValue(false);
    return QScriptValue(succeeded(objectDataHelper->deleteObjects(unit->getDataPurpose(), list, false)));
}

// ---- hierarchy codes --------------------------------------------------------------------

bool ObjectDataHelperScriptHelperModule::calcCodesByHierarchy(QString tableMetaAlias)
{
    // Codes are calculated root by root: the records without a parent are queried, then the data
    // helper is called once for each. No transaction is opened here, so when one root fails, this
    // method does not undo the roots done before it.
    if (!objectHelper || !objectDataHelper || !queryExecutor)
        return false;
    // The number of roots is not known until the query has run, so the total is 0 for now; the
    // dialog is set up again below with the real count.
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Запрос корневых записей"), 0);
    // The script's text is looked up in the metadata first. An object without a purpose is treated
    // as an unknown table, and the call ends before any query is built.
    const ObjectInfo table = objectHelper->getObjectByAlias(tableMetaAlias);
    if (table.objectPurpose.isEmpty())
        return false;
    // The alias enters the query text only as the metabase knows it.
    const QString alias = objectHelper->fillObjectAlias(table, ObjectInfo(), false, DBUtils::defaultConnectionName);
    if (alias.isEmpty())
        return false;
    const QueryExecutor::QueryResult roots = queryExecutor->execQuery(
        QStringLiteral("SELECT т.Код AS Код FROM %1 т WHERE т.ИдентификаторРодительскойЗаписи IS NULL")
            .arg(alias),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код")}), false, QueryBindValueList(),
        QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    // A failed query is told apart from an empty one: a table without root records skips the loop
    // and returns true.
    if (!roots.result)
        return false;
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Расчет кодов"), roots.records.size());
    // The item's description is the same for all roots, so it is fetched once before the loop.
    const ObjectInfo item = objectHelper->getTableItem(table);
    for (int i = 0; i < roots.records.size(); ++i) {
        const QString rootId = roots.getRecordValue(QStringLiteral("Код"), roots.records.at(i)).toString();
        const ObjectPropertyList properties{
            ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("objectInfo"), item)),
            ObjectPropertyPointer(new ObjectInfoProperty(QStringLiteral("parentObjectInfo"), table)),
            ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("objectId"), rootId))};
        // The first root that fails ends the loop, and the roots after it are not calculated.
        if (!objectDataHelper->calcCodesByHierarchy(properties))
            return false;
        if (systemUtils)
            systemUtils->refreshWaitDialog(i);
    }
    return true;
}

// ---- classifier position inheritance ---------------------------------------------------------

QScriptValue ObjectDataHelperScriptHelperModule::checkPositionInheritanceCyrcle(QScriptValue _classifierId,
                                                                                QScriptValue _recordUuid,
                                                                                QScriptValue _targetClassifierId,
                                                                                QScriptValue _targetRecordUuid)
{
    // True means that the target position can be reached, so the new link would close a cycle. It
    // is also the answer when the check cannot be made, for want of an engine or of the
    // dictionary's unit, so a caller does not take a missing check for permission.
    QScriptEngine *engine = _classifierId.engine();
    if (!engine)
        return QScriptValue(true);
    // The walk reads the mapping through a unit of the calling script's
    // own: the program's unit of the dictionary (a list of it) keeps its
    // conditions and rows.
    ObjectDataUnit *unit = objectDataHelper && objectHelper
                               ? objectDataHelper->getScriptDataUnit(
                                     scriptLevelOf(engine),
                                     objectHelper->getObjectByAlias(QString::fromUtf8(mappingDictionary)), ObjectInfo(),
                                     ObjectInfo(), false)
                               : nullptr;
    if (!unit) {
        if (systemUtils)
            systemUtils->showErrorMessage(
                QStringLiteral("Ошибка получения справочника <b>СоответствиеАрхивныхИНовыхПозиций</b>"), QString(),
                QString(), QString(), 0, 3);
        return QScriptValue(true);
    }
    if (!unit->isRefreshed())
        unit->refresh(false);
    // The set starts empty for each check and is shared by the whole recursion, so a position
    // reached along two branches is searched once.
    QSet<QString> visited;
    // If A takes from B and B takes from C, a search from A for C reads A's sources, finds B, goes
    // on to B's sources and finds C there, so the result is true.
    const bool reached = positionReachesTarget(unit, idOf(_classifierId), _recordUuid.toString(),
                                               idOf(_targetClassifierId), _targetRecordUuid.toString(), visited);
    return QScriptValue(reached);
}

// Whether the target is reached from the position by following the mapping
// from new positions to their sources. Every position is visited once per
// search, so a mapping cycle that avoids the target ends the walk.
bool ObjectDataHelperScriptHelperModule::positionReachesTarget(ObjectDataUnit *unit, quint64 classifierId,
                                                               const QString &recordUuid, quint64 targetClassifierId,
                                                               const QString &targetRecordUuid, QSet<QString> &visited)
{
    // The separator keeps the pairs apart: classifier 12 with "3a" gives "12#3a" and classifier 1
    // with "23a" gives "1#23a", while joined directly both would be "123a".
    const QString key = QString::number(classifierId) + QLatin1Char('#') + recordUuid;
    if (visited.contains(key))
        return false;
    // The position is marked before its sources are followed; marked afterwards, a mapping that
    // leads back to it would recurse without end.
    visited.insert(key);
    // The conditions must name the table by the alias the unit is registered under. The
    // dictionary's plain name serves when the unit has no registered description.
    const DataHelper::DataUnit *registered = unit->getDataUnit();
    const QString table = registered ? registered->tableMetaAlias : QStringLiteral("СоответствиеАрхивныхИНовыхПозиций");
    // This replaces the rows the unit held for the previous position. The table name is put into
    // the condition text, while the classifier and the uuid are passed as bound values.
    unit->refresh(QStringList{QStringLiteral("%1.КлассификаторНовойЗаписи = :classifierId").arg(table),
                              QStringLiteral("%1.НоваяЗапись = :recordUuid").arg(table)},
                  QueryBindValueList{QueryBindValue(QStringLiteral("classifierId"), QVariant::fromValue(classifierId)),
                                     QueryBindValue(QStringLiteral("recordUuid"), recordUuid)},
                  QStringList(), QStringList(), QStringList(), true);
    const int count = unit->getDataItemsCount();
    // No mapping has this position as its new record, so the chain ends here without meeting the
    // target.
    if (count == 0)
        return false;
    // The sources are copied out of the unit before going deeper, because each recursive call
    // refreshes this same unit and its rows would change under the loop.
    QMap<quint64, QString> sources;
    for (int i = 0; i < count; ++i) {
        const quint64 sourceClassifier =
            idOf(unit->getObjectFieldValue(QStringLiteral("КлассификаторИсходнойЗаписи"), i));
        const QString sourceUuid = unit->getObjectFieldValue(QStringLiteral("ИсходнаяЗапись"), i).toString();
        // The direct sources are compared while the rows are being read, so a target one step away
        // is found without any further query.
        if (sourceClassifier == targetClassifierId && sourceUuid == targetRecordUuid)
            return true;
        sources.insert(sourceClassifier, sourceUuid);
    }
    // The search goes depth first, in ascending order of classifier id, and stops at the first
    // branch that reaches the target.
    for (auto it = sources.constBegin(); it != sources.constEnd(); ++it) {
        if (positionReachesTarget(unit, it.key(), it.value(), targetClassifierId, targetRecordUuid, visited))
            return true;
    }
    return false;
}

// ---- files -----------------------------------------------------------------------------

namespace {

// Local files are read and written for scripts from the privilege level on
// only (a limited user's code never reaches the file system).
bool filesRefused(const QScriptValue &filePath)
{
    // The privilege level belongs to the engine the path value came from. A value bound to no
    // engine has no level to check, so it is refused.
    QScriptEngine *engine = filePath.engine();
    return !engine || scriptLevelOf(engine) < ObjectDataHelperScriptHelperModule::privilegeLevel;
}

} // namespace

// Returns the oid of the stored large object, or 0 when the call is refused. The oid goes back as
// a double, the script's number type, which holds a 32-bit value exactly.
QScriptValue ObjectDataHelperScriptHelperModule::uploadFileToDb(QScriptValue filePath)
{
    if (filesRefused(filePath))
        return QScriptValue(0);
    if (!dbUtils || !filePath.isString())
        return QScriptValue(0);
    return QScriptValue(double(dbUtils->addFileToDB(filePath.toString(), DBUtils::defaultConnectionName)));
}

// Works on a large object that already has an oid, such as one returned by uploadFileToDb, and
// passes it with the path to the data helper. An oid that reads as 0 is refused.
QScriptValue ObjectDataHelperScriptHelperModule::uploadFileToUploads(QScriptValue oid, QScriptValue filePath)
{
    if (filesRefused(filePath))
        return QScriptValue(0);
    const quint32 largeObject = oidOf(oid);
    if (!objectDataHelper || largeObject == 0 || !filePath.isString())
        return QScriptValue(0);
    return QScriptValue(double(objectDataHelper->addFileToUploads(largeObject, filePath.toString())));
}

// The record's file is replaced only when the record holds the oid the
// script names: the new file goes in, the record is repointed in the same
// transaction and the old large object is deleted; anything else changes
// nothing.
QScriptValue ObjectDataHelperScriptHelperModule::replaceFileInUploads(QScriptValue fileRecordId, QScriptValue oid,
                                                                      QScriptValue filePath)
{
    if (filesRefused(filePath))
        return QScriptValue(false);
    const quint64 recordId = idOf(fileRecordId);
    const quint32 oldOid = oidOf(oid);
    // A path that is not a string becomes empty, so the check below turns it away together with an
    // empty one, before any transaction is started.
    const QString path = filePath.isString() ? filePath.toString() : QString();
    if (!dbUtils || !queryExecutor || recordId == 0 || oldOid == 0 || path.isEmpty())
        return QScriptValue(false);
    const QString connection = DBUtils::defaultConnectionName;
    // Inside the caller's transaction (a subscription's script during a
    // save) the replacement is part of it: the caller commits or rolls
    // back, not this call half way through his work.
    const bool own = !dbUtils->isHaveTransaction(connection);
    if (own && !dbUtils->startTransaction(connection))
        return QScriptValue(false);
    // A refusal before anything was written leaves the caller's
    // transaction as it was; one after a write ends his too, since his
    // save must not keep half of it.
    const auto refuse = [&](bool written) {
        if (own || written)
            dbUtils->rollbackTransaction(connection);
        return QScriptValue(false);
    };
    const QueryBindValueList idBind{QueryBindValue(QStringLiteral("objectId"), QVariant::fromValue(recordId))};
    const QueryExecutor::QueryResult current = queryExecutor->execQuery(
        QStringLiteral("SELECT з.ПутьКФайлу AS ПутьКФайлу FROM ЗагрузкиСистемный з WHERE з.Код = :objectId"),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("ПутьКФайлу")}), false, idBind,
        QueryBindValueList(), true, false, connection);
    // The record must exist exactly once. Its field holds the oid as text, so it is converted to a
    // number before the comparison. Only a SELECT has run by now, hence refuse(false).
    if (!current.result || current.records.size() != 1
        || idOf(current.getRecordValue(QStringLiteral("ПутьКФайлу"), current.records.first())) != oldOid) {
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelperScriptHelperModule::The upload record does not hold the file"
                                   << recordId << oldOid;
        return refuse(false);
    }
    // An unreadable path yields 0 without calling the database, so it can be refused while the
    // caller's transaction is still as it was.
    const quint32 newOid = QFileInfo(path).isReadable() ? dbUtils->addFileToDB(path, connection) : 0;
    if (newOid == 0)
        return refuse(false);
    // The new oid is bound as text, the form in which the field is read back and compared above.
    const QueryExecutor::QueryResult update = queryExecutor->execQuery(
        QStringLiteral("UPDATE ЗагрузкиСистемный SET ПутьКФайлу = :newOid WHERE ЗагрузкиСистемный.Код = :objectId"),
        QueryExecutor::QueryParams(1, 0), false,
        QueryBindValueList{QueryBindValue(QStringLiteral("newOid"), QString::number(newOid)), idBind.first()},
        QueryBindValueList(), true, false, connection);
    // The new large object has been added by this point, so even a failed UPDATE counts as coming
    // after a write, and the transaction is rolled back whoever started it.
    if (!update.result)
        return refuse(true);
    // The old file goes in the same transaction: a record repointed while
    // its old file stays (or a delete that failed the transaction) is no
    // replacement.
    if (!dbUtils->deleteFileFromDB(oldOid, connection)) {
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelperScriptHelperModule::The old file could not be deleted"
                                   << recordId << oldOid;
        return refuse(true);
    }
    // In a transaction of its own the call succeeds only if the commit does. Inside the caller's,
    // true means that the steps were carried out; they become lasting with his commit.
    return QScriptValue(own ? dbUtils->commitTransaction(connection) : true);
}

// Writes the large object with this oid to the given local path. The oid is used directly, with no
// upload record looked up.
QScriptValue ObjectDataHelperScriptHelperModule::loadFileFromDB(QScriptValue oid, QScriptValue filePath)
{
    if (filesRefused(filePath))
        return QScriptValue(false);
    const quint32 largeObject = oidOf(oid);
    if (!dbUtils || largeObject == 0 || !filePath.isString())
        return QScriptValue(false);
    return QScriptValue(dbUtils->getFileFromDB(largeObject, filePath.toString(), DBUtils::defaultConnectionName));
}

// Takes the id of the file's record instead of an oid, and leaves finding the file behind it to
// the data helper.
QScriptValue ObjectDataHelperScriptHelperModule::loadFileFromDBById(QScriptValue fileRecordId, QScriptValue filePath)
{
    if (filesRefused(filePath))
        return QScriptValue(false);
    const quint64 recordId = idOf(fileRecordId);
    if (!objectDataHelper || recordId == 0 || !filePath.isString())
        return QScriptValue(false);
    return QScriptValue(objectDataHelper->loadFileFromDBById(recordId, filePath.toString()));
}

void ObjectDataHelperScriptHelperModule::saveAllFunctionalFeaturesValues()
{
    if (!objectHelper || !objectDataHelper)
        return;
    // The cached features are gathered by name and handed over in one call. Should a name occur
    // twice, the later value replaces the earlier one.
    QVariantMap values;
    for (const ObjectHelper::FunctionalFeatureCache &feature : objectHelper->getFunctionalFeatures())
        values.insert(feature.name, feature.value);
    objectDataHelper->saveFunctionalFeaturesValues(values);
}

bool ObjectDataHelperScriptHelperModule::updateStatusModelsCache()
{
    // Without the data helper the answer is false and no update is attempted; otherwise it is the
    // helper's own result.
    return objectDataHelper && objectDataHelper->updateStatusModelsCache();
}
