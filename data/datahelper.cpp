/*
 * Keeps the registry of data units, each describing a table with its fields, queries and titles,
 * and answers look-ups by data purpose. Units enter through addDataUnit, directly or from the
 * persistent cache, and leave through takeOutDataUnit, which also drops their stored copy. The
 * purpose index and the last found position are shortcuts into the unit list and are checked
 * against it before use. Stored units are written or cleared only after loadDataUnitsFromCache has
 * run. The operator and edit type catalogues are read from files and kept in memory.
 */
#include "datahelper.h"
#include "outsidexml.h"

#include "dbutils.h"
#include "log.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QDomDocument>
#include <QFile>
#include <QSet>

DataHelper *dataHelper = nullptr;

namespace {

// Saving, clearing and loading pass this same string to dbUtils, so units are looked for under the
// version they were stored with.
const QString dataUnitsCacheVersion = QString::fromUtf8(zv::dataUnitsCacheVersion);

SystemUtils *utils()
{
    // The new object isn't kept here: the function returns the global, so it relies on the
    // constructor of SystemUtils to set it, as the constructor of DataHelper does for dataHelper.
    if (!systemUtils)
        new SystemUtils();
    return systemUtils;
}

// A variant that holds no list gives an empty result, so a map without the key reads as "no
// fields".
QList<FieldInfo> fieldsFromVariant(const QVariant &value)
{
    QList<FieldInfo> result;
    const QVariantList list = value.toList();
    for (const QVariant &element : list) {
        FieldInfo field{QString(), QVariant(), QString(), QString()};
        field.fromMap(element.toMap());
        result.append(field);
    }
    return result;
}

// Keeps the entries whose meta alias the given list names, then appends
// the given fields whose meta alias is not there yet.
void mergeFields(QList<FieldInfo> &current, const QList<FieldInfo> &given)
{
    QSet<QString> givenAliases;
    for (const FieldInfo &field : given)
        givenAliases.insert(field.fieldMetaAlias);
    // Goes backwards so that a removal doesn't shift the entries still to be checked.
    for (int i = current.size() - 1; i >= 0; --i) {
        if (!givenAliases.contains(current.at(i).fieldMetaAlias))
            current.removeAt(i);
    }
    // Aliases are added to this set as fields are appended, so an alias given twice is taken once,
    // with its first entry.
    QSet<QString> present;
    for (const FieldInfo &field : current)
        present.insert(field.fieldMetaAlias);
    for (const FieldInfo &field : given) {
        if (present.contains(field.fieldMetaAlias))
            continue;
        present.insert(field.fieldMetaAlias);
        current.append(field);
    }
}

} // namespace

// ---- DataUnit -----------------------------------------------------------------------------------

DataHelper::DataUnit::DataUnit(const QString &dataPurpose)
    : dataPurpose(dataPurpose)
{
}

// The data purpose alone decides, so a unit with a table but no purpose counts as empty. The empty
// unit that findDataUnit returns for an unknown purpose is recognised this way.
bool DataHelper::DataUnit::isEmpty() const
{
    return dataPurpose.isEmpty();
}

QString DataHelper::DataUnit::getCacheKey() const
{
    return dataPurpose;
}

QList<FieldInfo> DataHelper::DataUnit::getFields() const
{
    return fields;
}

// Not a plain assignment: an alias already there keeps its old entry and its old place. With A, B
// held and B, C given, the result is the old B followed by the new C; an empty list removes
// everything. queryFields is not touched, so makeQueryFields has to run again after a change.
void DataHelper::DataUnit::setFields(const QList<FieldInfo> &newFields)
{
    mergeFields(fields, newFields);
}

QList<FieldInfo> DataHelper::DataUnit::getFieldGroups() const
{
    return fieldGroups;
}

void DataHelper::DataUnit::setFieldGroups(const QList<FieldInfo> &newFieldGroups)
{
    mergeFields(fieldGroups, newFieldGroups);
}

// Rebuilt from scratch, so repeated calls don't pile up copies. Calculated fields are left out,
// and the rest keep the order of fields.
void DataHelper::DataUnit::makeQueryFields()
{
    queryFields.clear();
    for (const FieldInfo &field : qAsConst(fields)) {
        if (!field.calcField)
            queryFields.append(field);
    }
}

void DataHelper::DataUnit::makeTableViews()
{
    // The loop doesn't stop at a match, so the last field with a flag wins, and one field may fill
    // several roles.
    for (const FieldInfo &field : qAsConst(fields)) {
        if (field.idField) {
            tableId = field.fieldName;
            tableIdMetaAlias = field.fieldMetaAlias;
        }
        if (field.uuidField) {
            tableUuid = field.fieldName;
            tableUuidMetaAlias = field.fieldMetaAlias;
        }
        if (field.viewField) {
            tableView = field.fieldName;
            tableViewMetaAlias = field.fieldMetaAlias;
        }
    }
    // The defaults apply only where the name is still empty: a name set earlier, for instance by
    // fromMap, survives when no field carries the flag. The alias is replaced together with the
    // name so the two stay a pair.
    if (tableId.isEmpty()) {
        tableId = QStringLiteral("id");
        tableIdMetaAlias = QStringLiteral("Код");
    }
    if (tableUuid.isEmpty()) {
        tableUuid = QStringLiteral("uuid");
        tableUuidMetaAlias = QStringLiteral("УУИД");
    }
    if (tableView.isEmpty()) {
        tableView = QStringLiteral("name_full");
        tableViewMetaAlias = QStringLiteral("Наименование");
    }
}

// The short keys are the stored format shared with fromMap. A new member needs a line in both, and
// a renamed key makes units already stored lose that value on reading.
QVariantMap DataHelper::DataUnit::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("dp"), dataPurpose);
    map.insert(QStringLiteral("op"), objectPurpose);
    // Stored explicitly as quint64, so the full range of an id survives the trip through the
    // variant.
    map.insert(QStringLiteral("oid"), QVariant::fromValue<quint64>(objectId));
    map.insert(QStringLiteral("mid"), QVariant::fromValue<quint64>(moduleId));
    map.insert(QStringLiteral("p"), properties);
    map.insert(QStringLiteral("ts"), schemaName);
    map.insert(QStringLiteral("tn"), tableName);
    map.insert(QStringLiteral("tp"), tablePrefix);
    map.insert(QStringLiteral("tid"), tableId);
    map.insert(QStringLiteral("tidma"), tableIdMetaAlias);
    map.insert(QStringLiteral("tuuid"), tableUuid);
    map.insert(QStringLiteral("tuuidma"), tableUuidMetaAlias);
    map.insert(QStringLiteral("tv"), tableView);
    map.insert(QStringLiteral("tvma"), tableViewMetaAlias);
    map.insert(QStringLiteral("ttma"), tableTypeMetaAlias);
    map.insert(QStringLiteral("tma"), tableMetaAlias);
    map.insert(QStringLiteral("tsb"), tableShowBasement);
    map.insert(QStringLiteral("qs"), queryStr);
    map.insert(QStringLiteral("sqm"), selectQueryMeta);
    map.insert(QStringLiteral("sqp"), selectQuery);
    map.insert(QStringLiteral("sel"), selection);
    map.insert(QStringLiteral("iq"), insertQuery);
    map.insert(QStringLiteral("iqt"), insertQueryTemplate);
    map.insert(QStringLiteral("uq"), updateQuery);
    map.insert(QStringLiteral("uqt"), updateQueryTemplate);
    map.insert(QStringLiteral("doq"), deleteQuery);
    map.insert(QStringLiteral("dmq"), deleteManyQuery);
    map.insert(QStringLiteral("tfe"), titleForEntity);
    map.insert(QStringLiteral("tfoc"), titleForOneCaption);
    map.insert(QStringLiteral("tfmc"), titleForManyCaption);
    map.insert(QStringLiteral("tfo"), titleForOne);
    map.insert(QStringLiteral("tfm"), titleForMany);
    map.insert(QStringLiteral("hs"), helpSection);
    map.insert(QStringLiteral("act"), action);
    map.insert(QStringLiteral("flist"), FieldInfo::fieldInfosToVariantList(fields));
    map.insert(QStringLiteral("fglist"), FieldInfo::fieldInfosToVariantList(fieldGroups));
    map.insert(QStringLiteral("qflist"), FieldInfo::fieldInfosToVariantList(queryFields));
    return map;
}

// Overwrites every member that toMap writes. A key missing from the map gives an empty string, 0
// or false and doesn't leave the old value in place.
void DataHelper::DataUnit::fromMap(const QVariantMap &map)
{
    dataPurpose = map.value(QStringLiteral("dp")).toString();
    objectPurpose = map.value(QStringLiteral("op")).toString();
    objectId = map.value(QStringLiteral("oid")).toULongLong();
    moduleId = map.value(QStringLiteral("mid")).toULongLong();
    properties = map.value(QStringLiteral("p")).toMap();
    schemaName = map.value(QStringLiteral("ts")).toString();
    tableName = map.value(QStringLiteral("tn")).toString();
    tablePrefix = map.value(QStringLiteral("tp")).toString();
    tableId = map.value(QStringLiteral("tid")).toString();
    tableIdMetaAlias = map.value(QStringLiteral("tidma")).toString();
    tableUuid = map.value(QStringLiteral("tuuid")).toString();
    tableUuidMetaAlias = map.value(QStringLiteral("tuuidma")).toString();
    tableView = map.value(QStringLiteral("tv")).toString();
    tableViewMetaAlias = map.value(QStringLiteral("tvma")).toString();
    tableTypeMetaAlias = map.value(QStringLiteral("ttma")).toString();
    tableMetaAlias = map.value(QStringLiteral("tma")).toString();
    tableShowBasement = map.value(QStringLiteral("tsb")).toBool();
    queryStr = map.value(QStringLiteral("qs")).toString();
    selectQueryMeta = map.value(QStringLiteral("sqm")).toString();
    selectQuery = map.value(QStringLiteral("sqp")).toString();
    selection = map.value(QStringLiteral("sel")).toString();
    insertQuery = map.value(QStringLiteral("iq")).toString();
    insertQueryTemplate = map.value(QStringLiteral("iqt")).toString();
    updateQuery = map.value(QStringLiteral("uq")).toString();
    updateQueryTemplate = map.value(QStringLiteral("uqt")).toString();
    deleteQuery = map.value(QStringLiteral("doq")).toString();
    deleteManyQuery = map.value(QStringLiteral("dmq")).toString();
    titleForEntity = map.value(QStringLiteral("tfe")).toString();
    titleForOneCaption = map.value(QStringLiteral("tfoc")).toString();
    titleForManyCaption = map.value(QStringLiteral("tfmc")).toString();
    titleForOne = map.value(QStringLiteral("tfo")).toString();
    titleForMany = map.value(QStringLiteral("tfm")).toString();
    helpSection = map.value(QStringLiteral("hs")).toString();
    action = map.value(QStringLiteral("act")).toString();
    // The lists are assigned directly; going through setFields would merge them with the fields
    // the unit already has.
    fields = fieldsFromVariant(map.value(QStringLiteral("flist")));
    fieldGroups = fieldsFromVariant(map.value(QStringLiteral("fglist")));
    queryFields = fieldsFromVariant(map.value(QStringLiteral("qflist")));
}

// ---- DataHelper: registry -----------------------------------------------------------------------

DataHelper::DataHelper(QObject *parent)
    : QObject(parent)
{
    // Registering the types by name lets them travel in queued signals such as showDialog, whose
    // arguments Qt has to copy.
    qRegisterMetaType<DBSerial>("DBSerial");
    qRegisterMetaType<DataHelper::TaskPurpose>("DataHelper::TaskPurpose");
    qRegisterMetaType<DataHelper::DataUnit>("DataHelper::DataUnit");
    // The first instance becomes the global one; later instances work on their own and leave the
    // pointer alone.
    if (!dataHelper)
        dataHelper = this;
}

DataHelper::~DataHelper()
{
    // Only the instance the global points to may clear it, so destroying a second one doesn't cut
    // off the first.
    if (dataHelper == this)
        dataHelper = nullptr;
}

int DataHelper::indexOfPurpose(const QString &dataPurpose) const
{
    // A look-up by purpose, not a walk of the list: the units loaded from
    // the cache at the login are each looked up before they are added.
    const auto place = [this, &dataPurpose]() {
        const auto it = purposeIndex.constFind(dataPurpose);
        return it == purposeIndex.constEnd() ? -1 : it.value();
    };
    // -1 means the purpose is not there, -2 that the index was built for a list of another length
    // and can't be asked.
    int index = purposeIndexSize == dataUnits.size() ? place() : -2;
    // A hit is also checked against the unit it points to, since a unit's purpose may have changed
    // while the length stayed the same. A miss with matching lengths is returned without a
    // rebuild.
    if (index == -2 || (index >= 0 && (index >= dataUnits.size() || dataUnits.at(index).dataPurpose != dataPurpose))) {
        purposeIndex.clear();
        // Filled from the end, so that among units of equal purpose the first one is inserted last
        // and wins, as a walk from the start would find it.
        for (int i = dataUnits.size() - 1; i >= 0; --i)
            purposeIndex.insert(dataUnits.at(i).dataPurpose, i);
        purposeIndexSize = dataUnits.size();
        index = place();
    }
    return index;
}

void DataHelper::addDataUnit(const DataUnit &dataUnit)
{
    // The first unit of a purpose stays and a later one is ignored without a message. Units with
    // an empty purpose are exempt and may be present several times.
    if (indexOfPurpose(dataUnit.dataPurpose) >= 0 && !dataUnit.dataPurpose.isEmpty())
        return;
    ZV_LOG(Log::Messages) << "DataHelper::Add data unit" << dataUnit.dataPurpose << "total units"
                          << dataUnits.size();
    dataUnits.append(dataUnit);
    // The look-up above has brought the index up to date, so appending adds one entry and avoids a
    // rebuild. Without this step, loading n units would rebuild the index n times.
    if (purposeIndexSize == dataUnits.size() - 1) {
        // Only a repeated empty purpose can already be there; its entry keeps pointing at the
        // first such unit.
        if (!purposeIndex.contains(dataUnit.dataPurpose))
            purposeIndex.insert(dataUnit.dataPurpose, dataUnits.size() - 1);
        purposeIndexSize = dataUnits.size();
    }
}

// Only the data purpose changes; the copy keeps the object purpose, so it is removed together with
// its source by removeDataUnits. A newPurpose that is already registered stays as it was, and an
// unknown source registers a unit that has nothing but its purpose.
void DataHelper::copyDataUnit(const QString &sourcePurpose, const QString &newPurpose)
{
    DataUnit copy = findDataUnit(sourcePurpose);
    copy.dataPurpose = newPurpose;
    addDataUnit(copy);
}

// Returns a copy, so changes to it don't reach the registry; getDataUnit is the way to edit a
// registered unit.
DataHelper::DataUnit DataHelper::findDataUnit(const QString &dataPurpose) const
{
    const int index = indexOfPurpose(dataPurpose);
    return index >= 0 ? dataUnits.at(index) : DataUnit();
}

// A plain walk, as the index knows purposes only. The schema isn't compared, so of equally named
// tables the first one registered is returned.
DataHelper::DataUnit DataHelper::findDataUnitByTableName(const QString &tableName) const
{
    for (const DataUnit &unit : dataUnits) {
        if (unit.tableName == tableName)
            return unit;
    }
    return DataUnit();
}

// The pointer leads into the list itself: edits change the registered unit, but reach the
// persistent cache only through saveDataUnitToCache. Don't keep it across adding or removing
// units. An unknown purpose gives null.
DataHelper::DataUnit *DataHelper::getDataUnit(const QString &dataPurpose)
{
    // A unit's cells ask for their unit again and again: the last one found
    // is tried first (checked by its purpose, so a change of the list never
    // gives a wrong one).
    if (lastFoundUnit >= 0 && lastFoundUnit < dataUnits.size()
        && dataUnits.at(lastFoundUnit).dataPurpose == dataPurpose)
        return &dataUnits[lastFoundUnit];
    const int index = indexOfPurpose(dataPurpose);
    if (index < 0)
        return nullptr;
    lastFoundUnit = index;
    return &dataUnits[index];
}

void DataHelper::takeOutDataUnit(int index)
{
    // A copy, because removeAt destroys the element while its key is still needed to clear the
    // stored entry.
    const DataUnit unit = dataUnits.at(index);
    ZV_LOG(Log::Messages) << "DataHelper::Remove data unit of" << unit.objectPurpose << "data purpose"
                          << unit.dataPurpose;
    dataUnits.removeAt(index);
    // No list has this length, so the next look-up rebuilds the index; the positions after the
    // removed unit have moved down by one.
    purposeIndexSize = -1;
    removeDataUnitFromCache(unit);
}

void DataHelper::removeDataUnit(const QString &dataPurpose, const QString &scope)
{
    ZV_LOG(Log::Messages) << "DataHelper::Remove data unit of" << dataPurpose;
    const bool anyKind = scope == QLatin1String("*");
    for (int i = 0; i < dataUnits.size(); ++i) {
        const DataUnit &unit = dataUnits.at(i);
        // Units without an object purpose are spared unless the scope is "*".
        if (unit.dataPurpose == dataPurpose && (anyKind || !unit.objectPurpose.isEmpty())) {
            takeOutDataUnit(i);
            // Leaves at once: the reference to the unit is gone after the removal, and only the
            // first match is meant.
            return;
        }
    }
}

void DataHelper::removeDataUnits(const QString &objectPurpose, bool prefix)
{
    ZV_LOG(Log::Messages) << "DataHelper::Remove all data units of" << objectPurpose;
    const bool all = objectPurpose == QLatin1String("*");
    // Backwards, since each removal shifts the units behind it, and those have been checked by
    // then.
    for (int i = dataUnits.size() - 1; i >= 0; --i) {
        const QString &purpose = dataUnits.at(i).objectPurpose;
        // "*" takes the units that have some object purpose and leaves those without one. With
        // prefix set, "table" also takes a unit of "table_view".
        if (purpose == objectPurpose || (prefix && purpose.startsWith(objectPurpose))
            || (all && !purpose.isEmpty()))
            takeOutDataUnit(i);
    }
}

void DataHelper::removeDataUnitsOfPurpose(const QString &dataPurpose, bool prefix)
{
    ZV_LOG(Log::Messages) << "DataHelper::Remove all data units of" << dataPurpose;
    for (int i = dataUnits.size() - 1; i >= 0; --i) {
        const DataUnit &unit = dataUnits.at(i);
        // Unlike removeDataUnit, there is no scope that reaches units without an object purpose;
        // they stay even when their data purpose matches.
        if (unit.objectPurpose.isEmpty())
            continue;
        if (unit.dataPurpose == dataPurpose || (prefix && unit.dataPurpose.startsWith(dataPurpose)))
            takeOutDataUnit(i);
    }
}

// ---- field cache --------------------------------------------------------------------------------

QString DataHelper::getFieldKey(const FieldInfo &field) const
{
    return QStringLiteral("%1.%2.%3.%4.%5")
        .arg(field.tableSchema, field.tableName, field.tableMetaAlias, field.fieldName, field.fieldMetaAlias);
}

QString DataHelper::addFieldToCache(const FieldInfo &field)
{
    const QString key = getFieldKey(field);
    // The first field stored under a key stays; to replace it, call removeFieldFromCache first.
    if (!fieldsCache.contains(key))
        fieldsCache.insert(key, field);
    return key;
}

void DataHelper::removeFieldFromCache(const FieldInfo &field)
{
    fieldsCache.remove(getFieldKey(field));
}

void DataHelper::removeFieldsFromCache(const QString &name)
{
    // A copy of the keys, so entries can be removed while going through it.
    const QStringList keys = fieldsCache.keys();
    for (const QString &key : keys) {
        const QStringList sections = key.split(QLatin1Char('.'));
        // Section 3 is the field name in the order getFieldKey builds, counted from 0. The count
        // holds while schema, table and table alias contain no dot themselves.
        if (sections.size() > 3 && sections.at(3) == name)
            fieldsCache.remove(key);
    }
}

// ---- persistent data-unit cache -----------------------------------------------------------------

QString DataHelper::getDataUnitsCacheVersion() const
{
    return dataUnitsCacheVersion;
}

void DataHelper::saveDataUnitToCache(const DataUnit &dataUnit)
{
    // Before the stored units have been loaded, or without a database helper, nothing is written.
    if (!cacheLoaded || !dbUtils)
        return;
    dbUtils->saveCacheValue(dataUnitsCacheVersion, dataUnit.getCacheKey(), dataUnit.toMap());
}

void DataHelper::removeDataUnitFromCache(const DataUnit &dataUnit)
{
    if (!cacheLoaded || !dbUtils)
        return;
    dbUtils->clearCacheValue(dataUnitsCacheVersion, dataUnit.getCacheKey());
}

void DataHelper::loadDataUnitsFromCache()
{
    // Without dbUtils the list is empty, and the cache still counts as loaded afterwards.
    const QVariantList values = dbUtils ? dbUtils->getCacheValues(dataUnitsCacheVersion) : QVariantList();
    ZV_LOG(Log::Messages) << "DataHelper::Load data units from cache" << values.size();
    for (const QVariant &value : values) {
        DataUnit unit;
        unit.fromMap(value.toMap());
        // A unit registered before the load wins over the stored one of the same purpose, because
        // addDataUnit skips known purposes.
        addDataUnit(unit);
    }
    cacheLoaded = true;
}

void DataHelper::clearCache()
{
    // Units without an object purpose stay registered. Those removed also lose their stored
    // entries once the cache has been loaded.
    removeDataUnits(QStringLiteral("*"), false);
    fieldsCache.clear();
}

// ---- members of a registered unit ---------------------------------------------------------------

QString DataHelper::fillAction(const QString &dataPurpose) const
{
    // Like the getters below, this looks the unit up anew and copies it on each call; for several
    // members of one unit a single findDataUnit is cheaper. An unknown purpose gives the member of
    // a default unit and no error.
    return findDataUnit(dataPurpose).action;
}

QString DataHelper::fillHelpSection(const QString &dataPurpose) const
{
    return findDataUnit(dataPurpose).helpSection;
}

QString DataHelper::fillQueryStr(const QString &dataPurpose) const
{
    return findDataUnit(dataPurpose).queryStr;
}

QString DataHelper::fillSchemaName(const QString &dataPurpose) const
{
    return findDataUnit(dataPurpose).schemaName;
}

QString DataHelper::fillSelectQuery(const QString &dataPurpose) const
{
    return findDataUnit(dataPurpose).selectQuery;
}

QString DataHelper::fillSelection(const QString &dataPurpose) const
{
    return findDataUnit(dataPurpose).selection;
}

QString DataHelper::fillTableId(const QString &dataPurpose) const
{
    return findDataUnit(dataPurpose).tableId;
}

QString DataHelper::fillTableIdMetaAlias(const QString &dataPurpose) const
{
    return findDataUnit(dataPurpose).tableIdMetaAlias;
}

QString DataHelper::fillTableMetaAlias(const QString &dataPurpose) const
{
    return findDataUnit(dataPurpose).tableMetaAlias;
}

QString DataHelper::fillTableName(const QString &dataPurpose) const
{
    return findDataUnit(dataPurpose).tableName;
}

QString DataHelper::fillTablePrefix(const QString &dataPurpose) const
{
    return findDataUnit(dataPurpose).tablePrefix;
}

QString DataHelper::fillTableUuid(const QString &dataPurpose) const
{
    return findDataUnit(dataPurpose).tableUuid;
}

QString DataHelper::fillTableUuidMetaAlias(const QString &dataPurpose) const
{
    return findDataUnit(dataPurpose).tableUuidMetaAlias;
}

QString DataHelper::fillTableView(const QString &dataPurpose) const
{
    return findDataUnit(dataPurpose).tableView;
}

QString DataHelper::fillTableViewMetaAlias(const QString &dataPurpose) const
{
    return findDataUnit(dataPurpose).tableViewMetaAlias;
}

// ---- titles and messages ------------------------------------------------------------------------

QString DataHelper::fillDataTitle(const QString &dataPurpose, bool caption, bool many) const
{
    // One look-up serves the four titles: the caption flag picks the pair, and many picks within
    // it.
    const DataUnit unit = findDataUnit(dataPurpose);
    if (caption)
        return many ? unit.titleForManyCaption : unit.titleForOneCaption;
    return many ? unit.titleForMany : unit.titleForOne;
}

// Builds a path from the unit's title through the field's groups down to the field. For a unit
// "Client" and a field "City" in group "Address", itself in group "Contacts", it reads Client,
// Contacts, Address, City with arrows between. If the unit or the field is unknown, the alias
// comes back unchanged, so a message still names something.
QString DataHelper::fillFieldCaptionForErrorMessages(const QString &dataPurpose, const QString &fieldMetaAlias) const
{
    const DataUnit unit = findDataUnit(dataPurpose);
    if (unit.isEmpty())
        return fieldMetaAlias;
    // Points into the local copy of the unit, which is const and lives to the end of the function,
    // so the pointer stays valid.
    const FieldInfo *found = nullptr;
    for (const FieldInfo &field : unit.fields) {
        if (field.fieldMetaAlias == fieldMetaAlias) {
            found = &field;
            break;
        }
    }
    if (!found)
        return fieldMetaAlias;

    QStringList parts;
    QString groupAlias = found->fieldGroupMetaAlias;
    // Group aliases already climbed through: a chain that comes back to one
    // of them is a cycle in the data and ends the climb.
    QSet<QString> visited;
    while (!groupAlias.isEmpty()) {
        if (visited.contains(groupAlias)) {
            ZV_LOG(Log::ErrorMessages) << "DataHelper::Cycle in field groups of" << dataPurpose << "at"
                                       << groupAlias;
            break;
        }
        visited.insert(groupAlias);
        const FieldInfo *group = nullptr;
        for (const FieldInfo &candidate : unit.fieldGroups) {
            if (candidate.fieldMetaAlias == groupAlias) {
                group = &candidate;
                break;
            }
        }
        // An alias that no group carries ends the climb; the path then starts with the groups
        // found so far.
        if (!group)
            break;
        // The climb goes from the innermost group outwards, so each step is put in front.
        parts.prepend(group->comment);
        groupAlias = group->fieldGroupMetaAlias;
    }
    parts.prepend(unit.titleForOneCaption);
    parts.append(found->comment);
    // The messages' reasons are plain text: an arrow, not its entity.
    return parts.join(QChar(0x2192));
}

// Only passes the request on as a signal. Without a connected slot no dialog appears, and receiver
// and method are handed over as they are.
void DataHelper::showDataInputDialog(DBSerial itemId, DBSerial parentId, DBSerial topId,
                                     DataHelper::TaskPurpose purpose, bool modal, const QObject *receiver,
                                     const char *method)
{
    emit showDialog(itemId, parentId, topId, purpose, modal, receiver, method);
}

// ---- catalogues of the data storage -------------------------------------------------------------

void DataHelper::prepareCache()
{
    // Cleared first, so a repeated call doesn't double the entries; if the file can't be opened or
    // parsed, the list stays empty.
    fieldEditTypes.clear();
    int storage = 1;
    QString path = QStringLiteral("%1/%2").arg(utils()->getModelsDir(1), QLatin1String(zv::fieldEditTypesFileName));
    // Storage 1 takes precedence over storage 0. The second path isn't tested here: if the file is
    // missing there too, opening it fails below and is logged.
    if (!utils()->findFile(path)) {
        storage = 0;
        path = QStringLiteral("%1/%2").arg(utils()->getModelsDir(0), QLatin1String(zv::fieldEditTypesFileName));
    }
    ZV_LOG(Log::Messages) << "DataHelper::Loading field edit types from data storage"
                          << utils()->getDataStorageName(storage) << "from path" << path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ZV_LOG(Log::ErrorMessages) << "DataHelper::Can't open file" << path;
        return;
    }
    QDomDocument document;
    OutsideXml::Error error;
    if (!OutsideXml::readDocument(&document, file.readAll(), false, &error)) {
        ZV_LOG(Log::ErrorMessages) << "DataHelper::Can't parse file" << path << "error" << error.message << "at"
                                   << error.line << "column" << error.column;
        return;
    }
    for (QDomElement element = document.documentElement().firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        if (element.tagName() != QLatin1String("FieldEditType"))
            continue;
        FieldEditTypeInfo info;
        // The order of the children doesn't matter and unknown ones are passed over. A missing
        // child leaves its member at the default, and of a repeated one the last counts.
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            if (child.tagName() == QLatin1String("name"))
                info.name = child.text();
            else if (child.tagName() == QLatin1String("description"))
                info.description = child.text();
            else if (child.tagName() == QLatin1String("iconPath"))
                info.iconPath = child.text();
        }
        ZV_LOG(Log::Objects) << "DataHelper::Added field edit type" << info.name << "description"
                             << info.description << "icon path" << info.iconPath;
        fieldEditTypes.append(info);
    }
}

QList<FilterOperatorInfo> DataHelper::getFilterOperatorInfoList()
{
    // Read on first use and kept. An empty list means "not read yet", so if the files yield
    // nothing, they are read again on the next call.
    if (filterOperatorInfoList.isEmpty()) {
        filterOperatorInfoList = FieldInfo::getFilterOperatorInfoList(QString::fromUtf8(zv::operatorsFileName), false);
        // The additional operators go behind the base ones, so a search from the start meets the
        // base ones first.
        filterOperatorInfoList.append(
            FieldInfo::getFilterOperatorInfoList(QString::fromUtf8(zv::additionalOperatorsFileName), true));
    }
    return filterOperatorInfoList;
}

QVariantMap DataHelper::getFilterFieldEditTypeMatchingInfo()
{
    // Takes one section of the operators file. The getter below reads the same file separately for
    // its own section, so each of the two maps is filled only when it is first asked for.
    if (filterFieldEditTypeMatchingInfo.isEmpty())
        filterFieldEditTypeMatchingInfo =
            FieldInfo::getFilterFieldOperatorsInfo(QString::fromUtf8(zv::fieldEditTypesOperatorsFileName))
                .value(QStringLiteral("fieldEditTypeMatchingInfo"))
                .toMap();
    return filterFieldEditTypeMatchingInfo;
}

QVariantMap DataHelper::getFilterFieldEditTypeOperatorsMatchingInfo()
{
    // Kept apart from the matching info above: filling one map doesn't fill the other, and an
    // empty result is tried again on the next call.
    if (filterFieldEditTypeOperatorsMatchingInfo.isEmpty())
        filterFieldEditTypeOperatorsMatchingInfo =
            FieldInfo::getFilterFieldOperatorsInfo(QString::fromUtf8(zv::fieldEditTypesOperatorsFileName))
                .value(QStringLiteral("fieldEditOperators"))
                .toMap();
    return filterFieldEditTypeOperatorsMatchingInfo;
}
