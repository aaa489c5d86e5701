/*
 * Holds the process-wide table of replaceable functions that objectDataServices() hands out,
 * filled with the defaults on first use and again by reset(). Callers go through the table, so a
 * function installed later takes effect at the next call. Of the defaults, one hands out cached
 * data units keyed by the hashes of three object descriptions, and one logs an action through
 * dbUtils, or drops it when dbUtils is null.
 */
#include "objectdataservices.h"

#include "dbutils.h"
#include "objectdataunit.h"
#include "querybindvalue.h"

#include <QHash>
#include <QSqlQuery>

namespace {

ObjectDataUnit *defaultContentDataUnit(const ObjectHelper::ObjectInfo &objectInfo,
                                       const ObjectHelper::ObjectInfo &parentObjectInfo,
                                       const ObjectHelper::ObjectInfo &uniqueObjectInfo)
{
    if (objectInfo.objectPurpose.isEmpty())
        return nullptr;
    static QHash<QString, ObjectDataUnit *> units;
    const QString key = objectInfo.getHash() + QLatin1Char('|') + parentObjectInfo.getHash() + QLatin1Char('|') +
                        uniqueObjectInfo.getHash();
    // A reference into the hash, so the assignment below stores the new unit; a later call with
    // the same descriptions only raises usageCount.
    ObjectDataUnit *&unit = units[key];
    if (!unit)
        unit = new ObjectDataUnit(objectInfo, parentObjectInfo, uniqueObjectInfo, false);
    else
        ++unit->usageCount;
    return unit;
}

void defaultWriteToSystemLog(const QString &action)
{
    if (!dbUtils)
        return;
    QSqlQuery query(dbUtils->getDb(DBUtils::defaultConnectionName));
    dbUtils->execQuery(QStringLiteral("INSERT INTO s_service.system_log (action) VALUES (:action)"),
                       QueryBindValueList{QueryBindValue(QStringLiteral("action"), action)}, query, true,
                       DBUtils::defaultConnectionName);
    dbUtils->clearQuery(query, DBUtils::defaultConnectionName);
}

} // namespace

void ObjectDataServices::reset()
{
    checkAccessibleFields = [](QList<FieldInfo> &) {};
    convertFieldInfoDefaultValueFromDB = [](const FieldInfo &field) { return field; };
    getChangesHistoryFieldsForObject = [](const ObjectHelper::ObjectInfo &, const ObjectHelper::ObjectInfo &,
                                          QString &, QString &, QString &, QString &) { return false; };
    writeToSystemLog = defaultWriteToSystemLog;
    getContentDataUnit = defaultContentDataUnit;
}

ObjectDataServices &objectDataServices()
{
    // Filled before it is returned, since calling an empty std::function throws.
    static ObjectDataServices services = [] {
        ObjectDataServices s;
        s.reset();
        return s;
    }();
    return services;
}
