// The data source: construction, properties, identity of the shown object,
// the data units it hands out and its creator.
#include "datasource/basedatasource.h"

#include "objects/objects_p.h"

#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "objecttemplateproperties.h"
#include "systemutils.h"
#include "userdataunitproperties.h"

#include <QMetaMethod>

#include <algorithm>

using zvobjects::codecText;

namespace {

// Serves both as the class alias and as the group under which the properties and signals below are
// listed.
const char classAlias[] = "ИсточникДанных";

ObjectBaseCreator *makeBaseDataSourceCreator()
{
    return new BaseDataSourceCreator();
}

// The data source's place in the second group of built-in creators.
const bool registered = [] {
    // Runs during static initialisation and passes just the function's address, so no creator
    // object is built at that point.
    ObjectBaseCreator::registerInternalCreatorFactory(false, 20, &makeBaseDataSourceCreator);
    return true;
}();

} // namespace

// Turns a comma-separated text into record ids, keeping order and duplicates and silently dropping
// what is not a plain number: "12, 7,-3,x,7" gives 12, 7, 7. An empty text gives an empty list.
QList<DBSerial> BaseDataSource::parseIdList(const QString &text)
{
    QList<DBSerial> ids;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const QString trimmed = part.trimmed();
        // Digits only: no sign, no spaces inside, no other notation.
        if (trimmed.isEmpty() || !std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
            continue;
        // The digits are known to be good by now, so ok is false only when the number does not fit
        // 64 bits; 18446744073709551616 is dropped rather than stored as 0.
        const DBSerial id = trimmed.toULongLong(&ok);
        if (ok)
            ids.append(id);
    }
    return ids;
}

BaseDataSource::BaseDataSource(const ObjectPropertyList &properties)
{
    Q_UNUSED(registered)
    setObjectName(QStringLiteral("BaseDataSource"));
    itemPointers.clear();
    // The starting values have to be in place before setProperties, which may call setters that
    // work on this object. Called from a constructor, setProperties resolves to this class's
    // version even when a derived object is being built.
    maxItemId = maxStoredItemId;
    setProperties(properties);
}

BaseDataSource::~BaseDataSource()
{
    // The object is handed to the event loop for deletion, so a slot still running on it can
    // finish first.
    if (userDataUnitProperties)
        userDataUnitProperties->deleteLater();
    // The form's deletion releases the rows unit and the unit for queries;
    // the unit new records are prefilled from goes with its data source
    // (the registry keeps it while another form still uses it).
    if (prefilledObjectDataUnit && objectDataHelper && prefilledObjectDataUnit != objectDataUnit
        && prefilledObjectDataUnit != objectDataUnitForQueries)
        objectDataHelper->deleteObjectDataUnit(prefilledObjectDataUnit.data(), false, true);
}

// Follows the main sources up to the one that holds the real state: with A fed by B and B fed by
// C, both A and B answer C. A source without a main one answers itself, so the result is not null.
// Most getters and setters below go through here, which is why linked sources share one object and
// one set of rows.
BaseDataSource *BaseDataSource::topDataSource() const
{
    const BaseDataSource *source = this;
    // A chain of main sources ends; a cycle (two templates naming each
    // other) stops where it closes.
    QList<const BaseDataSource *> seen;
    while (source->mainDataSource && !seen.contains(source->mainDataSource)) {
        seen.append(source);
        source = source->mainDataSource;
    }
    // The walk is const so that const getters can use it, while setters need a source they can
    // change; the cast serves both.
    return const_cast<BaseDataSource *>(source);
}

QString BaseDataSource::getObjectClassAlias() const
{
    return codecText(classAlias);
}

// Finds a property in the root object's list aimed at this source by name. Null without a root or
// without objectHelper, so callers check the cast result.
ObjectPropertyPointer BaseDataSource::rootProperty(const QString &name) const
{
    ObjectBase *root = getRootObject();
    if (!root || !objectHelper)
        return ObjectPropertyPointer();
    return objectHelper->findProperty(root->getAllProperties(), name, ownName());
}

// Other lookups use this name to tell properties aimed at this source from those of its siblings,
// so it has to work during construction too, when getObjectName is still empty.
QString BaseDataSource::ownName() const
{
    const QString name = getObjectName();
    if (!name.isEmpty())
        return name;
    // While it is built the object has no template yet; the creator passes
    // the template's name among the properties.
    const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(
        ObjectProperty::findInList(ObjectBase::getProperties(), QStringLiteral("objectName"), QString()));
    return p ? p->value.toString() : QString();
}

// Sets the eight flags from two possible origins. With fromPropertiesFirst an explicit property
// wins, even when it says false: noScroll set to false beats "noscroll" among the table features.
// Without such a property, or with fromPropertiesFirst false, presence in tableFeatures decides,
// so that list must be up to date before the call.
void BaseDataSource::applyFeatureFlags(const ObjectPropertyList &properties, bool fromPropertiesFirst)
{
    // Property key and feature name are separate columns because they differ in spelling and
    // sometimes in word: showGroups follows the feature "hierarchical", alwaysAddGroups follows
    // "groupsonly". The feature text must match exactly, case included.
    const struct
    {
        bool *member;
        const char *key;
        const char *feature;
    } flags[] = {{&useItemsBuffer, "useItemsBuffer", "useitemsbuffer"},
                 {&useSerialNumberColumn, "useSerialNumberColumn", "useSerialNumberColumn"},
                 {&noScroll, "noScroll", "noscroll"},
                 {&hasPartnership, "hasPartnership", "partnership"},
                 {&hasSilentPartnership, "hasSilentPartnership", "silentPartnership"},
                 {&necessaryTable, "necessaryTable", "necessaryTable"},
                 {&showGroups, "showGroups", "hierarchical"},
                 {&alwaysAddGroups, "alwaysAddGroups", "groupsonly"}};
    for (const auto &flag : flags) {
        // When the flags are taken from the features alone, necessaryTable keeps the value it has.
        if (!fromPropertiesFirst && flag.member == &necessaryTable)
            continue;
        const auto property = fromPropertiesFirst && objectHelper
                                  ? qSharedPointerObjectCast<ObjectQVariantProperty>(
                                        objectHelper->findProperty(properties, QLatin1String(flag.key), ownName()))
                                  : QSharedPointer<ObjectQVariantProperty>();
        *flag.member = property ? property->value.toBool() : tableFeatures.contains(QLatin1String(flag.feature));
    }
}

// Stores the properties through the base class and then copies those this class knows into its
// members. For most of them a missing property leaves the member as it was; the link members are
// the exception and are reset. The order of the steps matters, since later ones override or depend
// on earlier ones.
void BaseDataSource::setProperties(const ObjectPropertyList &_properties)
{
    ObjectBase::setProperties(_properties);
    // Reads the list back from the base class, so that the lookups below see what was stored and
    // not the raw argument. The qualified call avoids this class's getProperties, which would
    // write the old member values into the list.
    const ObjectPropertyList stored = ObjectBase::getProperties();
    const QString name = ownName();
    const auto find = [&](const char *key) {
        return objectHelper ? objectHelper->findProperty(stored, QLatin1String(key), name)
                            : ObjectProperty::findInList(stored, QLatin1String(key), name);
    };
    const auto value = [&](const char *key) { return qSharedPointerObjectCast<ObjectQVariantProperty>(find(key)); };
    const auto info = [&](const char *key) { return qSharedPointerObjectCast<ObjectInfoProperty>(find(key)); };

    // May create userDataUnitProperties when the info describes a user data unit; the JSON
    // property handled further down is then loaded into that same object.
    if (const auto p = info("objectInfo"))
        setObjectInfo(p->objectInfo);
    if (const auto p = info("parentObjectInfo"))
        setParentObjectInfo(p->objectInfo);
    if (const auto p = value("canManualRefreshOnly"))
        canManualRefreshOnly = p->value.toBool();
    if (const auto p = value("useRootProperties"))
        useRootProperties = p->value.toBool();
    if (const auto p = value("doNotUseOffset"))
        doNotUseOffset = p->value.toBool();
    if (const auto p = value("userDataUnitProperties")) {
        if (!userDataUnitProperties)
            userDataUnitProperties = new UserDataUnitProperties();
        userDataUnitProperties->fromMap(systemUtils ? systemUtils->variantMapFromJson(p->value.toString())
                                                    : QVariantMap());
    }
    // The template property names another property whose value is the source's name. If fillValue
    // cannot fill it, the name is emptied. A plain mainDataSourceObjectName is read after it and
    // therefore wins; the copy source follows the same pattern.
    if (const auto p = qSharedPointerObjectCast<ObjectTemplateProperty>(find("mainDataSource"))) {
        mainDataSourcePropertyName = p->templatePropertyName;
        mainDataSourceObjectName = p->fillValue(stored) ? p->templatePropertyValue.toString().trimmed() : QString();
    }
    if (const auto p = value("mainDataSourceObjectName"))
        mainDataSourceObjectName = p->value.toString().trimmed();
    if (const auto p = qSharedPointerObjectCast<ObjectTemplateProperty>(find("copyDataSource"))) {
        copyDataSourcePropertyName = p->templatePropertyName;
        copyDataSourceObjectName = p->fillValue(stored) ? p->templatePropertyValue.toString().trimmed() : QString();
    }
    if (const auto p = value("copyDataSourceObjectName"))
        copyDataSourceObjectName = p->value.toString().trimmed();
    if (const auto p = info("virtualPartObjectInfo"))
        setVirtualPartObjectInfo(p->objectInfo);
    const auto link = qSharedPointerObjectCast<ObjectFieldInfoProperty>(find("linkFieldInfo"));
    // A missing link property clears the link instead of keeping the former one, so an earlier
    // link does not survive a new set of properties. The map that follows is applied on top of the
    // field info.
    linkFieldInfo = link ? link->fieldInfo : FieldInfo();
    if (const auto p = value("linkFieldInfoMap"))
        linkFieldInfo.fromMap(p->value.toMap());
    // Zero means no owner record is known yet; checkParentIsSave relies on that.
    const auto linkId = value("linkObjectId");
    linkObjectId = linkId ? linkId->value.toULongLong() : 0;
    const auto linkType = value("linkObjectTypeAlias");
    linkObjectTypeAlias = linkType ? linkType->value.toString() : QString();
    if (const auto p = value("parentTable"))
        parentTable = p->value.toString();
    if (const auto p = value("parentTableField"))
        parentTableField = p->value.toString();
    if (const auto p = value("parentLinkTableField"))
        parentLinkTableField = p->value.toString();
    if (const auto p = value("rootObjectId"))
        rootObjectId = p->value.toULongLong();
    // A root record makes sense only where the rows hang together by their parent record field.
    // With any other link field the id is dropped, even if a property has just set it.
    if (!linkFieldInfo.fieldMetaAlias.isEmpty()
        && linkFieldInfo.fieldMetaAlias != codecText("ИдентификаторРодительскойЗаписи"))
        rootObjectId = 0;
    if (const auto p = value("rootChildObjectIds"))
        rootChildObjectIds = p->value.toString();
    // A string list is joined with underscores first, so both forms of the property go through the
    // same parser.
    if (const auto p = value("tableFeatures"))
        tableFeatures = ObjectBase::getTableFeatures(p->value.type() == QVariant::StringList
                                                         ? p->value.toStringList().join(QLatin1Char('_'))
                                                         : p->value.toString());
    if (const auto p = value("tableFrozenColumnCount"))
        tableFrozenColumnCount = p->value.toInt();
    // Has to come after tableFeatures is read, because flags without a property of their own fall
    // back to that list.
    applyFeatureFlags(stored, true);
}

// Starts from the stored list and writes the current member values into it, so a caller gets the
// present state even where a member was changed without going through a property. A property
// setProperties should restore needs the same key in both methods.
ObjectPropertyList BaseDataSource::getProperties() const
{
    ObjectPropertyList properties = ObjectBase::getProperties();
    const QString group = codecText(classAlias);
    // Shortens the many calls that differ in key, value, caption, default and editor type; group
    // and owner are the same throughout.
    const auto add = [&](const char *key, const QVariant &current, const char *caption, const QVariant &defaultValue,
                         const char *editType) {
        ObjectQVariantProperty::addOrEditProperty(this, properties, QLatin1String(key), current, codecText(caption),
                                                  defaultValue, group, QLatin1String(editType), QStringList(), true);
    };
    add("canManualRefreshOnly", canManualRefreshOnly, "Не обновлять источник данных автоматически", false, "bool");
    add("useRootProperties", useRootProperties, "Использовать свойства корневого объекта", true, "bool");
    add("doNotUseOffset", doNotUseOffset, "Не использовать в запросах OFFSET и LIMIT", false, "bool");
    ObjectTemplateProperty::addOrEditProperty(this, properties, QStringLiteral("mainDataSource"),
                                              mainDataSourcePropertyName, group, true);
    ObjectQVariantProperty::addOrEditProperty(this, properties, QStringLiteral("mainDataSourceObjectName"),
                                              mainDataSourceObjectName,
                                              codecText("Свойство %1").arg(QStringLiteral("mainDataSourceObjectName")),
                                              QString(), group, QStringLiteral("string"), QStringList(), true);
    ObjectTemplateProperty::addOrEditProperty(this, properties, QStringLiteral("copyDataSource"),
                                              copyDataSourcePropertyName, group, true);
    ObjectQVariantProperty::addOrEditProperty(this, properties, QStringLiteral("copyDataSourceObjectName"),
                                              copyDataSourceObjectName,
                                              codecText("Свойство %1").arg(QStringLiteral("copyDataSourceObjectName")),
                                              QString(), group, QStringLiteral("string"), QStringList(), true);
    // Without user properties an empty map is written, which yields the same JSON as the default
    // computed on the next line. Without systemUtils both are "{}".
    const QVariantMap userMap = userDataUnitProperties ? userDataUnitProperties->toMap() : QVariantMap();
    const QString emptyJson = systemUtils ? systemUtils->variantMapToJson(QVariantMap(), false) : QStringLiteral("{}");
    add("userDataUnitProperties", systemUtils ? systemUtils->variantMapToJson(userMap, false) : QStringLiteral("{}"),
        "Свойства пользовательского модуля данных", emptyJson, "json");
    // The id is wrapped explicitly as qulonglong so that value and default have the same variant
    // type.
    add("rootObjectId", QVariant::fromValue<qulonglong>(rootObjectId), "Идентификатор корневой записи",
        QVariant::fromValue<qulonglong>(0), "integer");
    add("rootChildObjectIds", rootChildObjectIds, "Идентификаторы дочерних записей корня (через запятую)", QString(),
        "string");
    add("tableFeatures", tableFeatures, "Особенности таблицы", QString(), "string");
    add("parentTable", parentTable, "Родительская таблица", QString(), "string");
    add("parentTableField", parentTableField, "Поле родительской таблицы,по которому устанавливать связь", QString(),
        "string");
    add("parentLinkTableField", parentLinkTableField,
        "Поле текущей таблицы,по которому устанавливать связь,если нужно", QString(), "string");
    add("tableFrozenColumnCount", tableFrozenColumnCount, "Количество замороженных столбцов", 0, "integer");
    add("useItemsBuffer", useItemsBuffer, "Использовать буфер записей", false, "bool");
    add("useSerialNumberColumn", useSerialNumberColumn, "Использовать столбец с порядковым номером строки", false,
        "bool");
    add("noScroll", noScroll, "Запрещено произвольное позиционирование в списке", false, "bool");
    add("hasPartnership", hasPartnership, "Возможна коллективная работа", false, "bool");
    add("necessaryTable", necessaryTable, "Таблица должна содержать хотя бы одну запись", false, "bool");
    add("hasSilentPartnership", hasSilentPartnership, "Не выдавать сообщения при коллективной работе", false, "bool");
    add("buffered", buffered, "Использовать буферизированные данные", false, "bool");
    add("showGroups", showGroups, "Отображать группы", false, "bool");
    add("alwaysAddGroups", alwaysAddGroups, "Добавлять только группы", false, "bool");
    return properties;
}

ObjectPropertyList BaseDataSource::getFastConnectionSignalProperties() const
{
    ObjectPropertyList properties = ObjectBase::getFastConnectionSignalProperties();
    const QString group = codecText(classAlias);
    // The leading 2 is the code Qt's SIGNAL() macro puts before a signature, which string-based
    // connections expect. The signature must match the declared signal exactly.
    ObjectSignalProperty::addOrEditProperty(this, properties, QStringLiteral("2childDataChanged(DBSerial)"),
                                            codecText("Сигнал изменения дочерней записи"),
                                            codecText("Возникает при изменении данных дочерней записи"), group, true,
                                            true);
    ObjectSignalProperty::addOrEditProperty(this, properties, QStringLiteral("2onMovingDataChanged(int,QVariant)"),
                                            codecText("Сигнал перемещения записей"),
                                            codecText("Возникает в результате перемещения записей"), group, true, true);
    return properties;
}

void BaseDataSource::addProperty(const ObjectPropertyPointer &_property)
{
    ObjectBase::addProperty(_property);
    const ObjectPropertyList stored = ObjectBase::getProperties();
    // These two names are read again after an addition, because a property that arrives later may
    // name the source to link to. Other members are not touched here and follow setProperties.
    for (const char *key : {"mainDataSourceObjectName", "copyDataSourceObjectName"}) {
        const auto p = qSharedPointerObjectCast<ObjectQVariantProperty>(
            objectHelper ? objectHelper->findProperty(stored, QLatin1String(key), ownName())
                         : ObjectProperty::findInList(stored, QLatin1String(key), ownName()));
        if (!p)
            continue;
        (qstrcmp(key, "mainDataSourceObjectName") == 0 ? mainDataSourceObjectName : copyDataSourceObjectName) =
            p->value.toString().trimmed();
    }
}

// Passes the root's logic parameters on to the given list. Names listed in the root's
// privateLogicParams are held back. The two kinds of query additions are merged, and for other
// properties an entry already in the list wins over the root's.
void BaseDataSource::addPrivateProperties(ObjectPropertyList &properties)
{
    ObjectBase *root = getRootObject();
    if (!root)
        return;
    const ObjectPropertyList rootProperties = root->getAllProperties();
    QStringList excluded;
    if (const auto p = findPropertyAs<ObjectQVariantProperty>(rootProperties, QStringLiteral("privateLogicParams"))) {
        // The names are separated by commas and may have spaces around them: "a, b" holds back a
        // and b.
        for (const QString &part : p->value.toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
            excluded << part.trimmed();
    }
    for (const ObjectPropertyPointer &property : rootProperties) {
        if (!property || !property->logicParamProperty || excluded.contains(property->name))
            continue;
        const auto own = ObjectProperty::findInList(properties, property->name, QString());
        const auto rootValue = qSharedPointerObjectCast<ObjectQVariantProperty>(property);
        const auto ownValue = qSharedPointerObjectCast<ObjectQVariantProperty>(own);
        if (property->name == QLatin1String("additionalWhereConditions") && ownValue && rootValue) {
            // Both sets of conditions apply, the root's first: root ["x"] and own ["y"] give ["x",
            // "y"]. The merged list is written into the property object itself, so any other list
            // sharing that pointer sees it as well.
            ownValue->value = rootValue->value.toStringList() + ownValue->value.toStringList();
        } else if (property->name == QLatin1String("additionalBindValues") && ownValue && rootValue) {
            // Converted to bind values and back so that the two lists join as values of one kind,
            // again with the root's first to match the conditions.
            ownValue->value = QueryBindValue::bindValuesToList(QueryBindValue::bindValuesFromList(rootValue->value.toList())
                                                               + QueryBindValue::bindValuesFromList(ownValue->value.toList()));
        } else if (!own) {
            // The pointer is appended, not a copy: the root and this list then share one property
            // object.
            properties.append(property);
        }
    }
}

// ---- identity ---------------------------------------------------------------------------------

ObjectHelper::ObjectInfo BaseDataSource::getObjectInfo() const
{
    if (mainDataSource)
        return topDataSource()->getObjectInfo();
    // A source with user properties whose own info is of another purpose presents itself as a user
    // data unit. The info carries a pointer to the live properties object, so a receiver sees its
    // later changes too and does not own it.
    if (userDataUnitProperties && objectInfo.objectPurpose != QLatin1String("user_data_unit")) {
        QVariantMap map;
        map.insert(QStringLiteral("userDataUnitProperties"),
                   QVariant::fromValue(UserDataUnitPropertiesPointer(userDataUnitProperties.data())));
        return ObjectHelper::ObjectInfo(QStringLiteral("user_data_unit"), map);
    }
    return objectInfo;
}

void BaseDataSource::setObjectInfo(const ObjectHelper::ObjectInfo &_objectInfo)
{
    // A linked source keeps no info of its own; the value goes to the top source, where the
    // getters read it.
    if (mainDataSource) {
        topDataSource()->setObjectInfo(_objectInfo);
        return;
    }
    ObjectDataSource::setObjectInfo(_objectInfo);
    if (_objectInfo.objectPurpose != QLatin1String("user_data_unit"))
        return;
    const QVariant carried = _objectInfo.properties.value(QStringLiteral("userDataUnitProperties"));
    // The pointer may have been put into the variant as the typed pointer or as a plain QObject
    // pointer, so both forms are tried. If neither fits, the properties stay as they are.
    UserDataUnitProperties *other = carried.value<UserDataUnitPropertiesPointer>().data();
    if (!other)
        other = qobject_cast<UserDataUnitProperties *>(carried.value<QObject *>());
    // getObjectInfo hands out this source's own properties object, so an info taken from here and
    // set again carries that same pointer; there is nothing to copy then.
    if (!other || other == userDataUnitProperties)
        return;
    if (!userDataUnitProperties)
        userDataUnitProperties = new UserDataUnitProperties();
    // Copies the values through a map, so the two objects stay independent and ownership does not
    // move.
    userDataUnitProperties->fromMap(other->toMap());
}

// The ordinary form, in which setting the same object again changes nothing.
void BaseDataSource::setNewObjectInfo(const ObjectHelper::ObjectInfo &_objectInfo)
{
    setNewObjectInfo(_objectInfo, false);
}

// Switches the source to another object while the form is in use: the top source takes the info
// and refreshes, then the other data sources of the component are pointed at the new owner. With
// forced the whole chain runs even if the info is equal.
void BaseDataSource::setNewObjectInfo(const ObjectHelper::ObjectInfo &_objectInfo, bool forced)
{
    BaseDataSource *top = topDataSource();
    if (top != this) {
        top->setNewObjectInfo(_objectInfo, forced);
        return;
    }
    if (getObjectInfo() == _objectInfo && !forced)
        return;
    // The mark is set before the switch, so that whatever runs during the refresh can already find
    // it among the properties.
    addProperty(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("objectInfoChanged"), true)));
    // The qualified call goes to the base class; an unqualified one would come back to the
    // overload above and from there into this method.
    ObjectDataSource::setNewObjectInfo(_objectInfo);
    refreshDataSource();
    ObjectBase *component = getComponentObject();
    // A source outside a component has no siblings to inform, so the work ends here.
    if (!component)
        return;
    for (const ObjectBasePointer &child : component->getAllChildObjects()) {
        auto *source = qobject_cast<BaseDataSource *>(child.data());
        if (!source || source == this)
            continue;
        // The new object is the parent of what the sibling shows. Its record id then becomes both
        // the root id and the link id: after a switch to record 42 a part table is linked to 42.
        source->setNewParentObjectInfo(_objectInfo);
        source->setRootObjectId(_objectInfo.objectId);
        // The link first, then the rows: a part table reads the rows of
        // its new owner. (Linked after the reload, the rows unit held the
        // first rows of the whole table, shown and saved as the owner's.)
        source->setLinkObjectId(_objectInfo.objectId);
        source->refreshDataSource();
        // Rows are loaded again for a source that holds its own rows and is linked by a field. One
        // with a main source shows that source's rows, and one without a link does not depend on
        // the owner record.
        if (!source->mainDataSource && !source->linkFieldInfo.isEmpty())
            source->refresh();
    }
}

ObjectHelper::ObjectInfo BaseDataSource::getParentObjectInfo() const
{
    if (mainDataSource)
        return topDataSource()->getParentObjectInfo();
    // The counterpart of the same test in getObjectInfo: when the source presents itself as a user
    // data unit, its parent is given as "*" instead of the stored one.
    if (userDataUnitProperties && objectInfo.objectPurpose != QLatin1String("user_data_unit"))
        return ObjectHelper::ObjectInfo(QStringLiteral("*"));
    return parentObjectInfo;
}

// Reads the top source's member directly, so linked sources work on the same rows unit. Null until
// a unit has been set, which callers such as getDataPurpose check.
ObjectDataUnit *BaseDataSource::getObjectDataUnit() const
{
    if (mainDataSource)
        return topDataSource()->objectDataUnit.data();
    return objectDataUnit.data();
}

ObjectDataUnit *BaseDataSource::getObjectDataUnitForQueries() const
{
    if (mainDataSource)
        return topDataSource()->objectDataUnitForQueries.data();
    return objectDataUnitForQueries.data();
}

// Hands out the present unit without creating one, so it can be null; the overload with true
// builds it.
ObjectDataUnit *BaseDataSource::getObjectDataUnitForPrefilled()
{
    return getObjectDataUnitForPrefilled(false);
}

// With recreateObjectDataUnit the old unit is released and a new one is fetched for the current
// object and parent. Pointers taken from an earlier call should not be kept across that.
ObjectDataUnit *BaseDataSource::getObjectDataUnitForPrefilled(bool recreateObjectDataUnit)
{
    BaseDataSource *top = topDataSource();
    if (top != this)
        return top->getObjectDataUnitForPrefilled(recreateObjectDataUnit);
    if (!recreateObjectDataUnit)
        return prefilledObjectDataUnit.data();
    if (prefilledObjectDataUnit && objectDataHelper)
        objectDataHelper->deleteObjectDataUnit(prefilledObjectDataUnit.data(), false, true);
    if (getRootObject()) {
        // If the root has no such property, the info from an earlier call stays in use for the new
        // unit.
        if (const auto p = qSharedPointerObjectCast<ObjectInfoProperty>(rootProperty(QStringLiteral("uniqueObjectInfo"))))
            prefilledUniqueObjectInfo = p->objectInfo;
    }
    prefilledObjectDataUnit = objectDataHelper ? objectDataHelper->getContentDataUnit(getObjectInfo(), getParentObjectInfo(),
                                                                                       prefilledUniqueObjectInfo)
                                               : nullptr;
    return prefilledObjectDataUnit.data();
}

bool BaseDataSource::haveMainDataSource() const
{
    return mainDataSource != nullptr;
}

// True when there is no link, or when the owner record has an id. With a link field set and
// linkObjectId 0 the owner has not been stored, and rows could not refer to it yet.
bool BaseDataSource::checkParentIsSave() const
{
    const BaseDataSource *top = topDataSource();
    return top->linkFieldInfo.isEmpty() || top->linkObjectId != 0;
}

bool BaseDataSource::checkBuffered() const
{
    return topDataSource()->buffered;
}

// An empty string stands both for a missing unit and for a unit without a description.
QString BaseDataSource::getDataPurpose() const
{
    ObjectDataUnit *unit = getObjectDataUnit();
    if (!unit)
        return QString();
    DataHelper::DataUnit *dataUnit = unit->getDataUnit();
    return dataUnit ? dataUnit->dataPurpose : QString();
}

ObjectHelper::ObjectInfo BaseDataSource::getTableObjectInfo() const
{
    if (mainDataSource)
        return topDataSource()->getTableObjectInfo();
    // For a single record the table is its parent, so the parent's info is returned; for a table
    // it is the info itself.
    if (objectHelper && objectHelper->checkObjectIsItem(objectInfo))
        return parentObjectInfo;
    return objectInfo;
}

FieldInfo BaseDataSource::getTableInfo() const
{
    if (mainDataSource)
        return topDataSource()->getTableInfo();
    return objectHelper ? objectHelper->getObject(QString(), objectInfo, parentObjectInfo, true) : FieldInfo();
}

FieldInfo BaseDataSource::getPrimaryTableInfo() const
{
    const FieldInfo table = getTableInfo();
    // Only a table whose "u" property is not empty is taken to its primary table; otherwise the
    // table found is already the answer.
    if (objectHelper && !table.properties.value(QStringLiteral("u")).toString().isEmpty())
        return objectHelper->getPrimaryTableInfo(table);
    return table;
}

// Names the table behind the source, whereas getObjectAlias names the shown object, which may be
// one record. Empty without objectHelper.
QString BaseDataSource::getTableAlias() const
{
    if (mainDataSource)
        return topDataSource()->getTableAlias();
    return objectHelper ? objectHelper->fillObjectAlias(getTableObjectInfo(), ObjectHelper::ObjectInfo(), false,
                                                        DBUtils::defaultConnectionName)
                        : QString();
}

QString BaseDataSource::getTableTypeAlias() const
{
    if (mainDataSource)
        return topDataSource()->getTableTypeAlias();
    return objectHelper ? objectHelper->fillObjectTypeAlias(getTableObjectInfo(), false, DBUtils::defaultConnectionName)
                        : QString();
}

// This flag and the two below are read from the primary table's metadata; a key that is absent
// there counts as false.
bool BaseDataSource::getTableWriteHistory() const
{
    return topDataSource()->getPrimaryTableInfo().properties.value(QStringLiteral("wh")).toBool();
}

bool BaseDataSource::getTablePositionInheritance() const
{
    return topDataSource()->getPrimaryTableInfo().properties.value(QStringLiteral("pi")).toBool();
}

bool BaseDataSource::getTableUseDeleteMarks() const
{
    return topDataSource()->getPrimaryTableInfo().properties.value(QStringLiteral("udm")).toBool();
}

QStringList BaseDataSource::getTableFeatures() const
{
    return tableFeatures;
}

// The feature alone is not enough: the loaded unit must also have both the parent record field and
// the group mark. The feature comes from this source's own list and the fields from the top
// source's unit, so before a unit exists the answer is false.
bool BaseDataSource::isHierarchical() const
{
    if (!tableFeatures.contains(QStringLiteral("hierarchical")))
        return false;
    ObjectDataUnit *unit = getObjectDataUnit();
    const DataHelper::DataUnit *description = unit ? unit->getDataUnit() : nullptr;
    if (!description)
        return false;
    bool parent = false;
    bool groupMark = false;
    // The two fields may come in any order, so each flag keeps its true value once its field has
    // been met.
    for (const FieldInfo &field : description->fields) {
        parent = parent || field.fieldMetaAlias == codecText("ИдентификаторРодительскойЗаписи");
        groupMark = groupMark || field.fieldMetaAlias == codecText("ПризнакГруппы");
    }
    return parent && groupMark;
}

// Changes no member here; it unpacks the map and emits the signal. {"featureName": "noscroll",
// "featureValue": true} becomes featureChanged("noscroll", true). A missing key gives an empty
// name or false.
void BaseDataSource::setFeature(int role, QVariant settings)
{
    Q_UNUSED(role)
    const QVariantMap map = settings.toMap();
    emit featureChanged(map.value(QStringLiteral("featureName")).toString(),
                        map.value(QStringLiteral("featureValue")).toBool());
}

qint64 BaseDataSource::getObjectId() const
{
    // The unsigned id is returned as a signed number, so one above 9223372036854775807 would show
    // up negative.
    return qint64(topDataSource()->getObjectInfo().objectId);
}

QString BaseDataSource::getObjectPurpose() const
{
    return getObjectInfo().objectPurpose;
}

QString BaseDataSource::getSimpleObjectPurpose() const
{
    if (!objectHelper)
        return QString();
    // Builds an info from the purpose alone, so the simplification depends on neither the record
    // nor its alias.
    return objectHelper->getSimpleObjectInfo(ObjectHelper::ObjectInfo(getObjectPurpose())).objectPurpose;
}

QString BaseDataSource::getObjectAlias() const
{
    return objectHelper ? objectHelper->fillObjectAlias(getObjectInfo(), getParentObjectInfo(), false,
                                                        DBUtils::defaultConnectionName)
                        : QString();
}

QString BaseDataSource::getVirtualPartObjectAlias() const
{
    // The virtual part is kept at the top source, so it is asked for there and not on this object.
    const BaseDataSource *top = topDataSource();
    return objectHelper ? objectHelper->fillObjectAlias(top->getVirtualPartObjectInfo(), getParentObjectInfo(), false,
                                                        DBUtils::defaultConnectionName)
                        : QString();
}

// The current user properties of the top source as JSON text, empty when it has none or
// systemUtils is missing. An empty result therefore differs from the "{}" that getProperties
// writes.
QString BaseDataSource::getUserDataUnitPropertiesJson() const
{
    const BaseDataSource *top = topDataSource();
    if (!top->userDataUnitProperties || !systemUtils)
        return QString();
    return systemUtils->variantMapToJson(top->userDataUnitProperties->toMap(), true);
}

// ---- the creator ------------------------------------------------------------------------------

BaseDataSourceCreator::BaseDataSourceCreator()
{
    setObjectName(QStringLiteral("BaseDataSourceCreator"));
    // The same four texts are returned by the getters below, so a change to one has to be made in
    // both places.
    objectClass = QStringLiteral("baseDataSource");
    objectDescription = codecText("Источник данных");
    objectGroup = codecText("Источники данных");
    objectIconName = QStringLiteral("components/components_base_data_source");
}

QString BaseDataSourceCreator::getObjectClass() const
{
    return QStringLiteral("baseDataSource");
}

QString BaseDataSourceCreator::getObjectDescription() const
{
    return codecText("Источник данных");
}

QString BaseDataSourceCreator::getObjectGroup() const
{
    return codecText("Источники данных");
}

QString BaseDataSourceCreator::getObjectIconName() const
{
    return QStringLiteral("components/components_base_data_source");
}

// Creates the source with new and keeps no pointer to it; its lifetime is up to the caller. The
// properties should include objectName, because ownName reads it while the object has no template
// yet.
ObjectBase *BaseDataSourceCreator::construct(const ObjectPropertyList &properties)
{
    return new BaseDataSource(properties);
}
