/*
 * Keeps the registry of object data units and does the work around them: finding or making a unit,
 * counting its users, deleting it, searching a table's rows for a choice list and preparing field
 * values and defaults. Public look-ups run through replaceable function members, whose defaults
 * lead back to the global helper's findOrCreateDataUnit. The global helper must therefore exist
 * before a unit is asked for. A thread-local owner number keeps the program's units apart from
 * those of scripts, and deleteObjectDataUnit is where units leave the registry and are destroyed.
 */
#include "objectdatahelper.h"

#include "datahelper.h"
#include "dbutils.h"
#include "log.h"
#include "objectdatahelperscripthelpermodule.h"
#include "objectdataservices.h"
#include "objectitem.h"
#include "objectdatahelper_xsditem.h"
#include "objectdataunit_texts.h"
#include "queryexecutor.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "userssecret.h"
#include "ushelperscripthelpermodule.h"
#include "zvconstants.h"

#include <algorithm>

#include <QDateTime>
#include <QMetaType>

// Null until createObjectDataHelper has run. The service table's entries and the default look-ups
// test it at each call and answer nothing, or leave their input as it is, while it is null.
ObjectDataHelper *objectDataHelper = nullptr;

namespace {

// The purposes a content data unit can be made for; findOrCreateDataUnit answers null for another
// one. Meta data units are not held to this list.
const QStringList purposesWithTable{
    QStringLiteral("dict_item"),          QStringLiteral("dict_table"),         QStringLiteral("part_item"),
    QStringLiteral("part_table"),         QStringLiteral("function_item"),      QStringLiteral("function_table"),
    QStringLiteral("register_item"),      QStringLiteral("register_table"),     QStringLiteral("virtual_part_item"),
    QStringLiteral("virtual_part_table"), QStringLiteral("user_data_unit"),     QStringLiteral("xsd_item")};

// Whom the units the registry finds and makes now are for (-1: the
// program); set by getScriptDataUnit for the look-up of a script's unit.
thread_local int unitOwnerNow = -1;

// Sets the owner for the length of a block and puts the former one back on every way out, so
// nested scopes unwind to the outer owner. It must live on the stack of the thread that does the
// look-up, as the owner number is per thread.
class UnitOwnerScope
{
public:
    // The old owner is saved in the initializer list, before the body overwrites it.
    explicit UnitOwnerScope(int owner) : saved(unitOwnerNow) { unitOwnerNow = owner; }
    ~UnitOwnerScope() { unitOwnerNow = saved; }
    UnitOwnerScope(const UnitOwnerScope &) = delete;
    UnitOwnerScope &operator=(const UnitOwnerScope &) = delete;

private:
    int saved;
};

} // namespace

ObjectOperationResult objectDataResult(bool success)
{
    return ObjectOperationResult(QString::fromLatin1(success ? zv::operationResultSuccess : zv::operationResultFail),
                                 QString(), QString(), 3, 0, QVariantMap());
}

ObjectDataHelper::ObjectDataHelper(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("ObjectDataHelper"));
    createQueryExecutor();
    // Public methods call through these members, so assigning another function to one changes what
    // its callers get without a subclass. The two look-up defaults use the global helper and not
    // the instance whose member was called.
    getContentDataUnitFunction = &ObjectDataHelper::getContentDataUnitInternal;
    getMetaDataUnitFunction = &ObjectDataHelper::getMetaDataUnitInternal;
    checkAccessibleFieldsFunction = &ObjectDataHelper::checkAccessibleFieldsInternal;
    insertObjectFunction = &ObjectDataHelper::insertObjectInternal;
    insertObjectWithUUIDFunction = &ObjectDataHelper::insertObjectWithUUIDInternal;
    insertObjectsFunction = &ObjectDataHelper::insertObjectsInternal;
    insertObjectsWithDataFieldsFunction = &ObjectDataHelper::insertObjectsWithDataFieldsInternal;
    updateObjectFunction = &ObjectDataHelper::updateObjectInternal;
    deleteObjectFunction = &ObjectDataHelper::deleteObjectInternal;
    deleteObjectsFunction = &ObjectDataHelper::deleteObjectsInternal;
    isAccessCurrentUserForStatusFunction = &ObjectDataHelper::isAccessCurrentUserForStatusInternal;
    isAccessCurrentUserForStatusTransitionFunction = &ObjectDataHelper::isAccessCurrentUserForStatusTransitionInternal;
    getMenuSubsystemFunction = &ObjectDataHelper::getMenuSubsystemInternal;
    insertAllowedFunction = &ObjectDataHelper::insertAllowedInternal;

    // The object data units and the simple helpers below this class reach it
    // through the service table; they go to whichever helper is global now.
    ObjectDataServices &services = objectDataServices();
    services.getContentDataUnit = [](const ObjectInfo &object, const ObjectInfo &parent, const ObjectInfo &unique) {
        return objectDataHelper ? objectDataHelper->getContentDataUnit(object, parent, unique) : nullptr;
    };
    services.checkAccessibleFields = [](QList<FieldInfo> &fields) {
        ObjectDataHelper::checkAccessibleFieldsStatic(fields);
    };
    // With no global helper the field comes back as it was passed, its default not converted.
    services.convertFieldInfoDefaultValueFromDB = [](const FieldInfo &field) {
        return objectDataHelper ? objectDataHelper->convertFieldInfoDefaultValueFromDB(field) : field;
    };
    // The answer is false without a helper, and the four output texts are then left untouched.
    services.getChangesHistoryFieldsForObject = [](const ObjectInfo &object, const ObjectInfo &parent,
                                                   QString &creatingDate, QString &creator, QString &editingDate,
                                                   QString &editor) {
        return objectDataHelper && objectDataHelper->getChangesHistoryFieldsForObject(object, parent, creatingDate,
                                                                                       creator, editingDate, editor);
    };
    services.writeToSystemLog = [](const QString &action) {
        if (objectDataHelper)
            objectDataHelper->writeToSystemLog(action);
    };
}

ObjectDataHelper::~ObjectDataHelper() = default;

ObjectDataHelperProxy::ObjectDataHelperProxy(QObject *parent)
    : ObjectDataHelper(parent)
{
}

// Has to run before the first look-up of a data unit: the registry belongs to the helper made
// here, and the default look-ups answer null without it.
void createObjectDataHelper()
{
    objectDataHelper = new ObjectDataHelperProxy();
}

// The argument is not used. The registrations at the end let Qt find these types by their names,
// which queued signals and look-ups by type name need.
void ObjectDataHelper::init(const QString &)
{
    addModulesToScriptHelper();
    loadOptions();
    loadFunctionalFeatures();
    registerObjectItemMetaTypes();
    ObjectDataUnit::registerMetaTypes();
    qRegisterMetaType<ObjectDataUnit::DataItem::DataField>("ObjectDataUnit::DataItem::DataField");
    // Registers a second name for QString, so an argument written with this type name is handled
    // as a plain string.
    qRegisterMetaType<QString>("ObjectHelper::ObjectOperation");
    qRegisterMetaType<XsdItemStructure>(zv::xsdItemStructureTypeName);
    qRegisterMetaType<QList<DBSerial>>("QList<DBSerial>");
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
}

void ObjectDataHelper::addModulesToScriptHelper()
{
    // Both live as long as the process: no parent, never deleted.
    if (!scriptHelper)
        return;
    // The data helper's module checks the caller's script level itself.
    scriptHelper->registerModule(QStringLiteral("objectDataHelper"), new ObjectDataHelperScriptHelperModule(), 0);
    scriptHelper->registerModule(QStringLiteral("usHelper"), new UniversalStorageHelperScriptHelperModule());
}

void ObjectDataHelper::clearCache()
{
}

// ---- registry ----------------------------------------------------------------

ObjectDataUnit *ObjectDataHelper::getContentDataUnit(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                                     const ObjectInfo &uniqueObjectInfo)
{
    // The property has to be present and true to turn a content look-up into a meta one; when it
    // is missing or false the ordinary route is taken. As the switch sits here, ahead of the
    // function members, it also holds when getContentDataUnitFunction has been replaced.
    const QString fromFile = QString::fromLatin1(zv::dataUnitFromFilesProperty);
    if (objectInfo.properties.contains(fromFile) && objectInfo.properties.value(fromFile).toBool()) {
        ZV_LOG(Log::Messages) << "ObjectDataHelper::Get meta data unit instead of content data unit";
        return getMetaDataUnitFunction(objectInfo, parentObjectInfo, uniqueObjectInfo);
    }
    return getContentDataUnitFunction(objectInfo, parentObjectInfo, uniqueObjectInfo);
}

ObjectDataUnit *ObjectDataHelper::getMetaDataUnit(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                                  const ObjectInfo &uniqueObjectInfo)
{
    return getMetaDataUnitFunction(objectInfo, parentObjectInfo, uniqueObjectInfo);
}

// The one place where units are made and registered, for both kinds. A hit raises the unit's
// usageCount, which deleteObjectDataUnit lowers again, so a caller gives a unit back there rather
// than deleting it itself. Null is answered for an empty object info and for a content unit whose
// purpose has no table.
ObjectDataUnit *ObjectDataHelper::findOrCreateDataUnit(const ObjectInfo &objectInfo,
                                                       const ObjectInfo &parentObjectInfo,
                                                       const ObjectInfo &uniqueObjectInfo, bool metaDataUnit)
{
    const char *kind = metaDataUnit ? "meta" : "content";
    // A look-up, several for each record written: traced at the level of
    // the objects' data, not the default one (the unit's creation below is).
    ZV_LOG(Log::ObjectsData) << QStringLiteral("ObjectDataHelper::Get %1 data unit for").arg(QLatin1String(kind))
                          << objectInfo.objectPurpose << objectInfo.objectId << "parent"
                          << parentObjectInfo.objectPurpose << parentObjectInfo.objectId << "unique"
                          << uniqueObjectInfo.objectPurpose << uniqueObjectInfo.objectId;
    if (objectInfo.properties.contains(QStringLiteral("uuid")))
        ZV_LOG(Log::ObjectsData) << "ObjectDataHelper::New object uuid"
                                 << objectInfo.properties.value(QStringLiteral("uuid")).toString();
    // Only an info with neither purpose nor id is refused. A purpose with id 0 goes on and can get
    // a unit.
    if (objectInfo.objectPurpose.isEmpty() && objectInfo.objectId == 0) {
        ZV_LOG(Log::ErrorMessages) << QStringLiteral("ObjectDataHelper::Return NULL %1 for NULL object information")
                                          .arg(metaDataUnit ? QStringLiteral("meta data unit")
                                                            : QStringLiteral("object data unit"));
        return nullptr;
    }
    if (!metaDataUnit && !purposesWithTable.contains(objectInfo.objectPurpose)) {
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::Return NULL object data unit for purpose without table"
                                   << objectInfo.objectPurpose;
        return nullptr;
    }
    // Units deleted by their owners leave null entries behind: they go as
    // the registry is walked, so that it does not grow with every unit ever
    // made.
    purgeDeletedDataUnits();
    // The program's units and each script namespace's are apart: a unit
    // is found only by a look-up for whom it was made.
    const int owner = unitOwnerNow;
    // qAsConst keeps the loop from detaching, and so copying, the shared list.
    for (const QPointer<ObjectDataUnit> &entry : qAsConst(objectDataUnits)) {
        ObjectDataUnit *unit = entry.data();
        if (!unit || unit->metaDataUnit != metaDataUnit || unit->scriptOwner != owner)
            continue;
        // All three infos must agree, besides the kind and the owner tested above. The same object
        // looked up once with a parent and once without gets two units, each with its own
        // usageCount.
        if (unit->objectInfo == objectInfo && unit->parentObjectInfo == parentObjectInfo &&
            unit->uniqueObjectInfo == uniqueObjectInfo) {
            ++unit->usageCount;
            return unit;
        }
    }
    ZV_LOG(Log::Messages) << QStringLiteral("ObjectDataHelper::Create %1 data unit for").arg(QLatin1String(kind))
                          << objectInfo.objectPurpose << objectInfo.objectId << "parent"
                          << parentObjectInfo.objectPurpose << parentObjectInfo.objectId << "unique"
                          << uniqueObjectInfo.objectPurpose << uniqueObjectInfo.objectId;
    if (objectInfo.properties.contains(QStringLiteral("uuid")))
        ZV_LOG(Log::ObjectsData) << "ObjectDataHelper::New object uuid"
                                 << objectInfo.properties.value(QStringLiteral("uuid")).toString();
    auto *unit = new ObjectDataUnit(objectInfo, parentObjectInfo, uniqueObjectInfo, metaDataUnit);
    // The owner must be set before the unit can be looked up again: a later search compares it and
    // would miss the unit or give it to the wrong side.
    unit->scriptOwner = owner;
    // The registry holds a guarded pointer, which turns null by itself when the unit is destroyed
    // elsewhere; purgeDeletedDataUnits clears such entries.
    objectDataUnits.append(QPointer<ObjectDataUnit>(unit));
    return unit;
}

// Gives the owner number under which a script's units are kept. Below the trusted level it is the
// level itself, but at least 0: level -3 gives 0 and never -1, which would be the program's own
// units. At the trusted level an empty unique info gives -1, any other the trusted level.
int ObjectDataHelper::scriptUnitOwner(int scriptLevel, const ObjectInfo &uniqueObjectInfo)
{
    if (scriptLevel < ScriptHelper::trustedLevel)
        return std::max(scriptLevel, 0);
    // A trusted script shares the plain units with the forms (a unit it
    // does not release may serve a list of the same object); a unit of a
    // purpose of its own is its own, never the program's of that purpose.
    return uniqueObjectInfo == ObjectInfo() ? -1 : int(ScriptHelper::trustedLevel);
}

// The look-up for scripts: the ordinary one, run under the script's owner number and followed by a
// check of what came back. The check is needed because the function members can be replaced, and a
// replacement need not heed the owner. Callers must be ready for null, which stands both for no
// unit and for a refused one.
ObjectDataUnit *ObjectDataHelper::getScriptDataUnit(int scriptLevel, const ObjectInfo &objectInfo,
                                                    const ObjectInfo &parentObjectInfo,
                                                    const ObjectInfo &uniqueObjectInfo, bool metaDataUnit)
{
    const int owner = scriptUnitOwner(scriptLevel, uniqueObjectInfo);
    ObjectDataUnit *unit = nullptr;
    {
        // The block ends right after the look-up, so the former owner is back before the result is
        // checked and no later look-up on this thread runs under the script's number.
        UnitOwnerScope scope(owner);
        unit = metaDataUnit ? getMetaDataUnit(objectInfo, parentObjectInfo, uniqueObjectInfo)
                            : getContentDataUnit(objectInfo, parentObjectInfo, uniqueObjectInfo);
    }
    if (!unit)
        return nullptr;
    // What came back is the namespace's own, read with the user's rights
    // below the trusted level; anything else is refused, not handed on.
    if (unit->scriptOwner != owner
        || (scriptLevel < ScriptHelper::trustedLevel && unit->isPrivilegeMode())) {
        ZV_LOG(Log::ErrorMessages) << "ObjectDataHelper::Data unit refused to a script of level" << scriptLevel
                                   << objectInfo.objectPurpose << objectInfo.objectId << "unique"
                                   << uniqueObjectInfo.objectPurpose;
        return nullptr;
    }
    return unit;
}

// Drops the null entries and keeps the order of the rest. Indexes into objectDataUnits shift here,
// so it must not be called from inside a loop that walks the list by index; deleteObjectDataUnits
// calls it before its loop starts.
void ObjectDataHelper::purgeDeletedDataUnits()
{
    objectDataUnits.erase(std::remove_if(objectDataUnits.begin(), objectDataUnits.end(),
                                         [](const QPointer<ObjectDataUnit> &entry) { return entry.isNull(); }),
                          objectDataUnits.end());
}

// Default behind getContentDataUnitFunction. It has no instance of its own to work on, hence the
// detour through the global pointer; the last argument, false, asks for the content kind.
ObjectDataUnit *ObjectDataHelper::getContentDataUnitInternal(const ObjectInfo &objectInfo,
                                                             const ObjectInfo &parentObjectInfo,
                                                             const ObjectInfo &uniqueObjectInfo)
{
    if (!objectDataHelper)
        return nullptr;
    return objectDataHelper->findOrCreateDataUnit(objectInfo, parentObjectInfo, uniqueObjectInfo, false);
}

ObjectDataUnit *ObjectDataHelper::getMetaDataUnitInternal(const ObjectInfo &objectInfo,
                                                          const ObjectInfo &parentObjectInfo,
                                                          const ObjectInfo &uniqueObjectInfo)
{
    if (!objectDataHelper)
        return nullptr;
    return objectDataHelper->findOrCreateDataUnit(objectInfo, parentObjectInfo, uniqueObjectInfo, true);
}

// Finds the object by its alias and takes the unit registered for it without parent or unique
// info. With useLinkTable a virtual_part_table is first replaced by its link table, so the unit
// returned is that of another object than the alias names.
ObjectDataUnit *ObjectDataHelper::getContentDataUnitOnMetaAlias(const QString &metaAlias, bool useLinkTable)
{
    if (!objectHelper)
        return nullptr;
    ObjectInfo object = objectHelper->getObjectByAlias(metaAlias);
    if (useLinkTable && object.objectPurpose == QLatin1String("virtual_part_table")) {
        // The link table is looked up by the parent and the part together, so the parent has to be
        // found first, while object still holds the virtual part.
        const ObjectInfo parent = objectHelper->getObjectParent(object, DBUtils::defaultConnectionName);
        object = objectHelper->getLinkTable(parent, object);
    }
    return getContentDataUnit(object, ObjectInfo(), ObjectInfo());
}

// Gives up one use of a unit and destroys it when no use is left, or at once when onlyWhenUnused
// is false. The pointer must be null or a living unit, because its infos are read for the log
// before the registry is searched. A unit that is not registered is left as it is, neither counted
// down nor deleted.
void ObjectDataHelper::deleteObjectDataUnit(ObjectDataUnit *objectDataUnit, bool removeDataUnit,
                                            bool onlyWhenUnused)
{
    if (!objectDataUnit)
        return;
    ZV_LOG(Log::Messages) << "ObjectDataHelper::Delete data unit of" << objectDataUnit->objectInfo.objectPurpose
                          << objectDataUnit->objectInfo.objectId << "parent"
                          << objectDataUnit->parentObjectInfo.objectPurpose
                          << objectDataUnit->parentObjectInfo.objectId << "data purpose"
                          << objectDataUnit->getDataPurpose();
    int index = -1;
    for (int i = 0; i < objectDataUnits.size(); ++i) {
        if (objectDataUnits.at(i).data() == objectDataUnit) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    --objectDataUnit->usageCount;
    // With a usageCount of 2 and onlyWhenUnused set, the count falls to 1 and the unit stays for
    // its other user. With onlyWhenUnused false the same call destroys it, and the other user's
    // pointer is no longer valid.
    if (objectDataUnit->usageCount < 1 || !onlyWhenUnused) {
        // The data purpose comes from the unit, so this has to happen before the delete.
        if (removeDataUnit && dataHelper)
            dataHelper->removeDataUnit(objectDataUnit->getDataPurpose(), QString());
        // The entry goes first, so nothing that runs while the unit is being destroyed can find it
        // in the registry, and no null entry is left behind.
        objectDataUnits.removeAt(index);
        delete objectDataUnit;
        ZV_LOG(Log::Messages) << "ObjectDataHelper::Delete OK";
    }
}

// Destroys the registered units whatever their usageCount, script namespaces included. Pointers to
// them kept elsewhere are invalid afterwards.
void ObjectDataHelper::deleteObjectDataUnits(bool removeDataUnits)
{
    purgeDeletedDataUnits();
    ZV_LOG(Log::Messages) << "ObjectDataHelper::Delete all data units" << objectDataUnits.size();
    for (int i = objectDataUnits.size() - 1; i >= 0; --i) {
        // Destroying one unit may take others out of the list as well, so the index is tested
        // against the present size each time. If the list shrinks from 5 entries to 2 while index
        // 4 is handled, 3 and 2 are passed over and the walk goes on at 1.
        if (i >= objectDataUnits.size())
            continue;
        ObjectDataUnit *unit = objectDataUnits.at(i).data();
        if (unit)
            deleteObjectDataUnit(unit, removeDataUnits, false);
    }
}

// Takes the units of the object itself and those that name it as their parent, whoever still uses
// them. The unique info is not compared, so units made under a unique info go too.
void ObjectDataHelper::deleteObjectDataUnitsOfObject(const ObjectInfo &objectInfo, bool removeDataUnits)
{
    ZV_LOG(Log::Messages) << "ObjectDataHelper::Delete all data units of " << objectInfo.objectPurpose
                          << objectInfo.objectId;
    for (int i = objectDataUnits.size() - 1; i >= 0; --i) {
        if (i >= objectDataUnits.size())
            continue;
        ObjectDataUnit *unit = objectDataUnits.at(i).data();
        if (unit && (unit->objectInfo == objectInfo || unit->parentObjectInfo == objectInfo))
            deleteObjectDataUnit(unit, removeDataUnits, false);
    }
}

// Narrower than deleteObjectDataUnitsOfObject, as the table has to match too. Records with the
// same purpose and id may sit in different tables: for record 7 of table 1, the units of record 7
// of table 2 stay.
void ObjectDataHelper::deleteObjectDataUnitsOfRecord(const ObjectInfo &record, const ObjectInfo &table,
                                                     bool removeDataUnits)
{
    // Called for every record written without a form: traced at the
    // objects' data level.
    ZV_LOG(Log::ObjectsData) << "ObjectDataHelper::Delete all data units of " << record.objectPurpose
                             << record.objectId << "of" << table.objectPurpose << table.objectId;
    for (int i = objectDataUnits.size() - 1; i >= 0; --i) {
        if (i >= objectDataUnits.size())
            continue;
        ObjectDataUnit *unit = objectDataUnits.at(i).data();
        if (!unit)
            continue;
        // The plain case first: the unit is the record's own and was made with the table as its
        // parent.
        bool own = unit->objectInfo == record && unit->parentObjectInfo == table;
        // A part table's unit names the record as its parent; the part
        // table itself tells to which table it belongs.
        if (!own && unit->parentObjectInfo == record && objectHelper)
            own = objectHelper->getObjectParent(unit->objectInfo) == table;
        if (own)
            deleteObjectDataUnit(unit, removeDataUnits, false);
    }
}

// Resolves the alias within the given purposes and returns a unit that has been loaded at least
// once. A unit that was already refreshed is handed out with the data it holds, not read again, so
// a caller that needs the present state of the database must refresh it.
ObjectDataUnit *ObjectDataHelper::takeContentDataUnit(const QString &alias, const QString &purpose,
                                                      const QString &parentPurpose)
{
    if (!objectHelper)
        return nullptr;
    const ObjectInfo object = objectHelper->getObjectByAlias(alias, ObjectInfo(purpose), ObjectInfo(parentPurpose));
    ObjectDataUnit *unit = getContentDataUnit(object, ObjectInfo(), ObjectInfo());
    if (unit && !unit->isRefreshed())
        unit->refresh(false);
    return unit;
}

// ---- items for choice, table features, field access, menu subsystems --------

void ObjectDataHelper::getContentDataUnitItems(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                               const ObjectInfo &uniqueObjectInfo, const QVariantMap &params,
                                               QList<QPair<quint64, QString>> &items, int &count, int limit)
{
    // Fills the choice list with id and view pairs that fit the conditions and the typed text.
    // Rows are appended to items and counted onto count; neither is reset here, and the comparison
    // with limit further down relies on count having started at 0. Without a unit or a query
    // executor both stay as they were.
    ObjectDataUnit *unit = objectDataHelper ? objectDataHelper->getContentDataUnit(objectInfo, parentObjectInfo,
                                                                                   uniqueObjectInfo)
                                            : nullptr;
    if (!unit || !queryExecutor)
        return;
    if (!unit->isRefreshed())
        unit->refresh(false);
    const DataHelper::DataUnit dataUnit = unit->dataUnit;
    const QString typeAlias = dataUnit.tableTypeMetaAlias;
    const QString tableAlias = dataUnit.tableMetaAlias;
    const QString viewFormula = params.value(QStringLiteral("tableViewFormula")).toString();

    // The caller's parameter is tested first; the table's features, which may need a meta data
    // unit to be read, are asked for only when it is not set.
    const bool forbiddenGroups = params.value(QStringLiteral("fieldEditHasForbiddenGroupChoice")).toBool() ||
                                 getTableFeatures(objectInfo, parentObjectInfo)
                                     .contains(QLatin1String("forbiddenGroupChoice"));
    // Each of the caller's conditions is one term of the WHERE clause
    // (zvdataunittexts::whereClause): an OR inside one must not reach past
    // the group rule or the typed text.
    QStringList conditions;
    const QString additional = params.value(QStringLiteral("additionalSelection")).toString();
    if (!additional.isEmpty())
        conditions.append(additional);
    conditions.append(params.value(QStringLiteral("forSearchFilters")).toStringList());
    // A row whose group mark is NULL counts as no group and stays in the list; the comparison with
    // false alone would drop it.
    if (forbiddenGroups)
        conditions.append(
            QStringLiteral("(%1.ПризнакГруппы = false OR %1.ПризнакГруппы IS NULL)").arg(tableAlias));
    QueryBindValueList bindValues;
    const QString text = params.value(QStringLiteral("text")).toString();
    const QList<FieldInfo> fields = unit->getObjectFields(false);
    if (!text.isEmpty()) {
        static const QStringList textTypes{
            QStringLiteral("string"),         QStringLiteral("stringwithnull"), QStringLiteral("stringlist"),
            QStringLiteral("text"),           QStringLiteral("bigtext"),        QStringLiteral("html"),
            QStringLiteral("formatted_text"), QStringLiteral("bightml"),        QStringLiteral("scripteditor"),
            QStringLiteral("script"),         QStringLiteral("json")};
        // The typed text is bound, never written into the query.
        const QString pattern = QStringLiteral("UPPER(CAST(%1.%2 AS TEXT)) LIKE UPPER(:searchText)");
        QStringList group;
        // Only fields marked for search and of a text type take part. A field that isUsersSecret
        // names is left out, since a hit on it would tell something about its content.
        for (const FieldInfo &field : fields) {
            if (field.forSearch && textTypes.contains(field.fieldType.editType)
                && !zvdata::isUsersSecret(tableAlias, field.fieldMetaAlias))
                group.append(pattern.arg(tableAlias, field.fieldMetaAlias));
        }
        // The view is always searched, so the group has at least one term and the parentheses are
        // never empty.
        group.append(pattern.arg(tableAlias, viewFormula));
        conditions.append(QStringLiteral("(%1)").arg(group.join(QStringLiteral(" OR "))));
        // A "%", "_" or backslash typed by the user matches itself, not as a wildcard.
        QString literal = text;
        // The backslash must be doubled first; done last, it would double the ones just put before
        // "%" and "_" as well. Typed text 50%_a becomes 50\%\_a.
        literal.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        // Only the outer percent signs, added here, act as wildcards: 50\%\_a is bound as
        // %50\%\_a%, which finds the text anywhere in the value.
        bindValues.append(QueryBindValue(QStringLiteral("searchText"),
                                         QStringLiteral("%%1%").arg(literal), QueryBindValue::TypeQueryBind(0)));
    }
    // The sort matters for more than looks: with LIMIT it decides which rows are in the list at
    // all when more rows fit than are fetched.
    QStringList sortOrders;
    for (const FieldInfo &field : FieldInfo::getSortFieldInfos(fields, viewFormula))
        sortOrders.append(QStringLiteral("%1.%2 %3")
                              .arg(tableAlias, field.fieldMetaAlias,
                                   field.properties.value(QStringLiteral("so")).toString()));
    // Kept in a variable of its own because the count query below must use the very same
    // conditions and bound values.
    const QString where = zvdataunittexts::whereClause(conditions);
    QString query = QStringLiteral("SELECT %2.%3 AS Код,\n%2.%4 AS Представление\nFROM %1.%2 AS %2")
                        .arg(typeAlias, tableAlias, dataUnit.tableIdMetaAlias, viewFormula) +
                    where;
    if (!sortOrders.isEmpty())
        query += QStringLiteral("\nORDER BY %1").arg(sortOrders.join(QStringLiteral(",\n ")));
    query += QStringLiteral("\nLIMIT %1").arg(limit);
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        query, QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код"), QStringLiteral("Представление")}),
        false, bindValues, QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    for (const QVariant &record : result.records) {
        items.append(qMakePair(result.getRecordValue(QStringLiteral("Код"), record).toULongLong(),
                               result.getRecordView(QStringLiteral("Представление"), record).toString()));
        ++count;
    }
    // A full page may mean that more rows fit, so they are counted without the limit. With limit
    // 20, 12 rows leave count at 12; 20 rows start the second query, and an answer of 57 gives 20
    // items and count 57. If that query fails, count stays at the limit.
    if (count == limit) {
        const QueryExecutor::QueryResult counted = queryExecutor->execQuery(
            QStringLiteral("SELECT COUNT(*) AS Количество\nFROM %1.%2 AS %2").arg(typeAlias, tableAlias) + where,
            QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Количество")}), false, bindValues,
            QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
        if (counted.result && !counted.isEmpty())
            count = counted.getRecordValue(QStringLiteral("Количество")).toInt();
    }
}

// Reads the features text from the table's meta data unit, loading the unit first if that has not
// happened yet. Empty when there is no unit, which callers cannot tell from a table without
// features.
QString ObjectDataHelper::getTableFeatures(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo)
{
    ObjectDataUnit *unit = getMetaDataUnitFunction(objectInfo, parentObjectInfo, ObjectInfo());
    if (!unit)
        return QString();
    if (!unit->isRefreshed())
        unit->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    return unit->getObjectFieldValue(QStringLiteral("ОсобенностиТаблицы"), 0).toString();
}

// The features are split at "_", and the first part that starts with name wins. From
// "width:5_flat", "width" gives "5", while "flat", having no colon, gives "flat" itself; a name
// not found gives an empty text. A value cannot contain "_", as it would be cut there.
QString ObjectDataHelper::getTableFeature(const QString &name, const ObjectInfo &objectInfo,
                                          const ObjectInfo &parentObjectInfo)
{
    const QStringList parts = getTableFeatures(objectInfo, parentObjectInfo).split(QLatin1Char('_'));
    for (QString part : parts) {
        if (part.startsWith(name))
            return part.remove(name + QLatin1Char(':'));
    }
    return QString();
}

void ObjectDataHelper::checkAccessibleFields(QList<FieldInfo> &fieldInfos)
{
    checkAccessibleFieldsFunction(fieldInfos);
}

// For callers without an instance. It uses the function member of the global helper, so a replaced
// check applies here too; without a helper the list stays unchanged.
void ObjectDataHelper::checkAccessibleFieldsStatic(QList<FieldInfo> &fieldInfos)
{
    if (objectDataHelper)
        objectDataHelper->checkAccessibleFieldsFunction(fieldInfos);
}

// Takes the list by value and returns the checked copy, so the caller's own list keeps its state,
// unlike with checkAccessibleFields, which works in place.
QList<FieldInfo> ObjectDataHelper::markedForTheUser(QList<FieldInfo> fieldInfos)
{
    checkAccessibleFieldsStatic(fieldInfos);
    return fieldInfos;
}

// The default check changes nothing: every field keeps the access it came with until
// checkAccessibleFieldsFunction is set to another function.
void ObjectDataHelper::checkAccessibleFieldsInternal(QList<FieldInfo> &)
{
}

quint64 ObjectDataHelper::getMenuSubsystem(const QString &name)
{
    return getMenuSubsystemFunction(name);
}

// The default answers 0 for every name; another answer needs getMenuSubsystemFunction to be
// replaced.
quint64 ObjectDataHelper::getMenuSubsystemInternal(const QString &)
{
    return 0;
}

// ---- field values for the database ------------------------------------------

QList<FieldInfo> ObjectDataHelper::makeFieldsForDB(const QList<FieldInfo> &fieldInfos)
{
    // Keeps the fields that have a column to write to: calculated ones and those without a column
    // name are dropped, the others stay in their order.
    QList<FieldInfo> result;
    for (const FieldInfo &field : fieldInfos) {
        if (!field.calcField && !field.fieldName.isEmpty())
            result.append(field);
    }
    return result;
}

// Carries the field's present value, view, type and validity over into a data item's field.
// Without objectHelper the type name cannot be turned into an id, and the type id is 0.
ObjectDataUnit::DataItem::DataField ObjectDataHelper::makeDataField(const FieldInfo &fieldInfo)
{
    ObjectDataUnit::DataItem::DataField dataField;
    dataField.setValue(fieldInfo.currentValue);
    dataField.setView(fieldInfo.currentView);
    dataField.setTypeId(objectHelper ? objectHelper->getTypeId(fieldInfo.currentType) : 0);
    dataField.setValid(fieldInfo.valid);
    return dataField;
}

namespace {

// Applies the default-value keywords ("UUID" of a string, "D" of a date,
// time or timestamp); false when none applies.
bool applyDefaultKeyword(FieldInfo &field)
{
    // The keyword test is shared with isDefaultMadePerUse, so both always agree on what a keyword
    // is.
    if (!ObjectDataHelper::isDefaultMadePerUse(field))
        return false;
    const QString editType = field.fieldType.editType;
    if (editType == QLatin1String("string")) {
        field.currentValue = systemUtils ? systemUtils->generateUuid() : QString();
        // The view is copied from the value; a second call of the generator would give a different
        // identifier.
        field.currentView = field.currentValue.toString();
        return true;
    }
    // The clock is read once, so the value and the view built from it below cannot fall on
    // different seconds or days.
    const QDateTime now = QDateTime::currentDateTime();
    if (editType == QLatin1String("timestamp")) {
        field.currentValue = now;
        field.currentView = now.toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
        return true;
    }
    if (editType == QLatin1String("date")) {
        field.currentValue = now.date();
        field.currentView = now.date().toString(QStringLiteral("yyyy.MM.dd"));
        return true;
    }
    if (editType == QLatin1String("time")) {
        field.currentValue = now.time();
        field.currentView = now.time().toString(QStringLiteral("hh:mm:ss"));
        return true;
    }
    return false;
}

} // namespace

// Tells whether the default is a keyword that has to be turned into a fresh value at each use, so
// the converted result must not be kept for the next record. Case does not matter, but the type
// does: "d" in a date field means the present day, while in a string field it is just the letter.
bool ObjectDataHelper::isDefaultMadePerUse(const FieldInfo &fieldInfo)
{
    const QString &editType = fieldInfo.fieldType.editType;
    const QString keyword = fieldInfo.currentValue.toString().toUpper();
    if (keyword == QLatin1String("UUID"))
        return editType == QLatin1String("string");
    return keyword == QLatin1String("D")
           && (editType == QLatin1String("timestamp") || editType == QLatin1String("date")
               || editType == QLatin1String("time"));
}

// Handles the keywords only and needs no database. Other defaults, linked ones included, come back
// as they were; convertFieldInfoDefaultValueFromDB goes further.
FieldInfo ObjectDataHelper::convertFieldInfoDefaultValue(const FieldInfo &fieldInfo)
{
    FieldInfo field = fieldInfo;
    applyDefaultKeyword(field);
    return field;
}

// Tries three ways in order: a keyword, then a linked record looked up in the database, then a
// plain conversion to the field's type. It works on a copy, so fieldInfo itself stays unchanged.
FieldInfo ObjectDataHelper::convertFieldInfoDefaultValueFromDB(const FieldInfo &fieldInfo)
{
    FieldInfo field = fieldInfo;
    if (applyDefaultKeyword(field))
        return field;
    const QString text = field.currentValue.toString();
    // A linked field with an empty default skips the look-up and goes through the plain conversion
    // at the end.
    if (FieldInfo::isLinkedType(field.fieldType.editType) && !text.isEmpty()) {
        QString purpose = field.properties.value(QStringLiteral("ltp")).toString();
        // The field may name its linked unit directly or give only the id of the linked table; in
        // the second case the unit's name is worked out from that id.
        if (purpose.isEmpty() && objectHelper)
            purpose = objectHelper->getDataUnit(
                ObjectInfo(QStringLiteral("dict_table"), field.properties.value(QStringLiteral("ltid")).toULongLong()),
                ObjectInfo());
        const DataHelper::DataUnit *dataUnit = dataHelper ? dataHelper->getDataUnit(purpose) : nullptr;
        // Without a description of the linked table no query can be written, so the default's text
        // is returned as it stands.
        if (!dataUnit || !queryExecutor)
            return field;
        bool isNumber = false;
        const quint64 number = text.toULongLong(&isNumber);
        // Decides by which column the record is found. "42" is taken as the record's id; "0", a
        // text that is no number, or a number too large for 64 bits is compared with the uuid
        // column instead.
        const QString keyColumn = isNumber && number != 0 ? dataUnit->tableId : dataUnit->tableUuid;
        // Schema, table and column names come from the data unit and are written into the
        // statement; the default itself is bound as a value.
        const QString query = QStringLiteral("NATIVE SELECT %2.%3 AS id, %2.%4 AS view FROM %1.%2 WHERE %2.%5 = "
                                             ":defaultValue")
                                  .arg(dataUnit->schemaName, dataUnit->tableName, dataUnit->tableId,
                                       dataUnit->tableView, keyColumn);
        const QueryExecutor::QueryResult result =
            queryExecutor->execQuery(query, QueryExecutor::QueryParams(1, 2), true,
                                     QueryBindValueList{QueryBindValue(QStringLiteral("defaultValue"), text)},
                                     QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
        // When no record fits or the query fails, the field keeps the text of its default as its
        // value. When one does, the id is stored as text, not as a number.
        if (!result.isEmpty()) {
            field.currentValue = result.getRecordValue(0).toString();
            field.currentView = result.getRecordValue(1).toString();
        }
        return field;
    }
    // The conversion gets a copy of the type name, so whatever it does with it, currentType of the
    // returned field stays the same.
    QString castType = field.currentType;
    field.currentValue = FieldInfo::convertFieldValueFromDb(text, field, castType);
    field.currentView = field.currentValue.toString();
    return field;
}
