/*
 * Gives scripts access to the global objectHelper. Script arguments are turned into strings,
 * numbers or ObjectInfo values, the helper does the work, and the result goes back as a plain
 * script value. Building such a value needs a script engine, which is taken from one of the
 * arguments; this is why many parameters are QScriptValue where a QString would otherwise do. The
 * module keeps no state of its own, so options, features and the schema set through it change the
 * helper shared by the whole process.
 */
#include "objecthelperscripthelpermodule.h"

#include "objecthelper.h"
#include "optionvalues.h"

#include <QScriptEngine>

#include <algorithm>

namespace {

// Reads the properties of a script object as map entries. Undefined, or a value that is no object,
// gives an empty map and so an ObjectInfo without entries; no error is raised.
ObjectHelper::ObjectInfo objectInfoFrom(const QScriptValue &value)
{
    return ObjectHelper::ObjectInfo(value.toVariant().toMap());
}

// The reverse of objectInfoFrom: the script receives an ordinary object with the map's entries,
// which it can pass back into the other methods. Without an engine the result is an invalid
// QScriptValue, which is not the same as undefined.
QScriptValue objectInfoValue(QScriptEngine *engine, const ObjectHelper::ObjectInfo &objectInfo)
{
    if (!engine)
        return QScriptValue();
    return engine->toScriptValue(objectInfo.toMap(true));
}

// A plain value for a script; an invalid variant is undefined.
QScriptValue plainValue(QScriptEngine *engine, const QVariant &value)
{
    if (!engine)
        return QScriptValue();
    return value.isValid() ? engine->toScriptValue(value) : engine->undefinedValue();
}

} // namespace

ObjectHelperScriptHelperModule::ObjectHelperScriptHelperModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ObjectHelperScriptHelperModule"));
}

// A refused value leaves the option as it was. The method returns nothing, so a script that needs
// to know whether the value was taken has to read it back with getOption.
void ObjectHelperScriptHelperModule::setOption(QString optionName, QScriptValue optionValue)
{
    // A value the option cannot take (a port beyond 65535) is not put in
    // force for the session, as objectDataHelper's setOption does not.
    if (zvoptionvalues::refused(optionName, optionValue.toVariant(), "ObjectHelperScriptHelperModule::setOption"))
        return;
    objectHelper->setOptionValue(optionName, optionValue.toVariant());
}

// The default handed to the helper is an invalid variant, so when the helper returns that default,
// plainValue shows it to the script as undefined.
QScriptValue ObjectHelperScriptHelperModule::getOption(QScriptValue optionName)
{
    QScriptEngine *engine = optionName.engine();
    if (!engine)
        return QScriptValue();
    return plainValue(engine, objectHelper->getOptionValue(optionName.toString(), QVariant()));
}

// Differs from getOption only in the helper method it asks, which takes no default value.
QScriptValue ObjectHelperScriptHelperModule::getOptionFromMeta(QScriptValue optionName)
{
    QScriptEngine *engine = optionName.engine();
    if (!engine)
        return QScriptValue();
    return plainValue(engine, objectHelper->getOptionValueFromMeta(optionName.toString()));
}

// The conversion follows the script language's truth rules: 0, null, undefined and an empty string
// switch the feature off, while any non-empty string, even "false", switches it on.
void ObjectHelperScriptHelperModule::setFunctionalFeature(QString functionalFeatureName,
                                                          QScriptValue functionalFeatureValue)
{
    objectHelper->setFunctionalFeatureValue(functionalFeatureName, functionalFeatureValue.toBool());
}

bool ObjectHelperScriptHelperModule::getFunctionalFeature(QScriptValue functionalFeatureName)
{
    return objectHelper->getFunctionalFeatureValue(functionalFeatureName.toString());
}

// Builds a script array of option maps ordered by the helper's comment comparison. Passing a false
// value or undefined lists all options; a true one leaves out those hidden for the user.
QScriptValue ObjectHelperScriptHelperModule::getOptions(QScriptValue getUserOptionsOnly)
{
    QScriptEngine *engine = getUserOptionsOnly.engine();
    if (!engine)
        return QScriptValue();
    QList<ObjectHelper::OptionCache> options = objectHelper->getOptions();
    // Sorts the local list, so the helper's own order is not disturbed. std::sort is not stable:
    // options that compare equal may come out in either order.
    std::sort(options.begin(), options.end(), &ObjectHelper::lessThenByOptionCacheComment);
    const bool userOnly = getUserOptionsOnly.toBool();
    QScriptValue array = engine->newArray();
    quint32 index = 0;
    for (const ObjectHelper::OptionCache &option : qAsConst(options)) {
        if (userOnly && option.isHiddenForUser)
            continue;
        // The index advances only when an option is stored, which keeps the array free of gaps.
        // With three options of which the second is hidden, a user-only call fills indexes 0 and
        // 1.
        array.setProperty(index++, engine->toScriptValue(option.toMap()));
    }
    return array;
}

// The helper is asked before the engine is looked at, so the lookup and its effects take place
// even when no engine is there to carry the result.
QScriptValue ObjectHelperScriptHelperModule::getObjectFieldInfo(QScriptValue objectInfoPropertyValue,
                                                                QScriptValue parentObjectInfoPropertyValue)
{
    const FieldInfo field = objectHelper->getObject(QString(), objectInfoFrom(objectInfoPropertyValue),
                                                    objectInfoFrom(parentObjectInfoPropertyValue), true);
    QScriptEngine *engine = objectInfoPropertyValue.engine();
    return engine ? engine->toScriptValue(field.toMap()) : QScriptValue();
}

QScriptValue ObjectHelperScriptHelperModule::getLinkField(QScriptValue _objectInfo, QScriptValue _linkedObjectInfo)
{
    const FieldInfo field = objectHelper->getLinkField(objectInfoFrom(_objectInfo), objectInfoFrom(_linkedObjectInfo));
    QScriptEngine *engine = _objectInfo.engine();
    return engine ? engine->toScriptValue(field.toMap()) : QScriptValue();
}

// A second name for getLinkField with the same argument order. It delegates, so a change made
// there holds for both.
QScriptValue ObjectHelperScriptHelperModule::getLinkFieldByObjectInfos(QScriptValue _objectInfo,
                                                                       QScriptValue _linkedObjectInfo)
{
    return getLinkField(_objectInfo, _linkedObjectInfo);
}

// The schema is switched on the shared helper, not for the calling script alone; later calls from
// anywhere in the process see it until it is set again.
void ObjectHelperScriptHelperModule::setCurrentMetaSchema(QString _metaSchema)
{
    objectHelper->setCurrentMetaSchema(_metaSchema);
}

QString ObjectHelperScriptHelperModule::getCurrentMetaSchema()
{
    return objectHelper->getCurrentMetaSchema();
}

// The connection name must be given as a string. An undefined value is converted by the script
// rules to the text "undefined", not to the default connection.
QScriptValue ObjectHelperScriptHelperModule::getParentObjectInfo(QScriptValue objectInfoPropertyValue,
                                                                 QScriptValue connectionName)
{
    const ObjectHelper::ObjectInfo parent =
        objectHelper->getObjectParent(objectInfoFrom(objectInfoPropertyValue), connectionName.toString());
    return objectInfoValue(objectInfoPropertyValue.engine(), parent);
}

// Only combines the two values; the helper is not asked whether such an object exists. The
// conversion wraps modulo 2^32: 4294967297 becomes 1 and -1 becomes 4294967295, while text that is
// no number becomes 0.
QScriptValue ObjectHelperScriptHelperModule::getObjectInfo(QScriptValue objectPurpose, QScriptValue objectId)
{
    // Ids pass the script's unsigned 32-bit conversion, as scripts always did.
    return objectInfoValue(objectPurpose.engine(),
                           ObjectHelper::ObjectInfo(objectPurpose.toString(), objectId.toUInt32()));
}

// Both purposes are wrapped into ObjectInfo values without an id, since the id is what the search
// by alias is to find.
QScriptValue ObjectHelperScriptHelperModule::getObjectInfoByAlias(QScriptValue objectAlias, QScriptValue objectPurpose,
                                                                  QScriptValue parentObjectPurpose)
{
    const ObjectHelper::ObjectInfo found =
        objectHelper->getObjectByAlias(objectAlias.toString(), ObjectHelper::ObjectInfo(objectPurpose.toString()),
                                       ObjectHelper::ObjectInfo(parentObjectPurpose.toString()));
    return objectInfoValue(objectAlias.engine(), found);
}

QScriptValue ObjectHelperScriptHelperModule::getObjectByAlias(QScriptValue objectAliasValue)
{
    QScriptEngine *engine = objectAliasValue.engine();
    if (!engine)
        return QScriptValue();
    return objectInfoValue(engine, objectHelper->getObjectByAlias(objectAliasValue.toString()));
}

// Picks between the two arguments: an item yields the parent passed in, anything else yields
// itself. The parent is not looked up, so for an item the caller has to supply it.
QScriptValue ObjectHelperScriptHelperModule::getTableObjectInfo(QScriptValue objectInfoPropertyValue,
                                                                QScriptValue parentObjectInfoPropertyValue)
{
    const ObjectHelper::ObjectInfo objectInfo = objectInfoFrom(objectInfoPropertyValue);
    const ObjectHelper::ObjectInfo result =
        objectHelper->checkObjectIsItem(objectInfo) ? objectInfoFrom(parentObjectInfoPropertyValue) : objectInfo;
    return objectInfoValue(objectInfoPropertyValue.engine(), result);
}

// The same as fillObjectCaption; both names reach the helper through that one method.
QString ObjectHelperScriptHelperModule::getObjectCaption(QScriptValue objectInfoPropertyValue, QString connectionName)
{
    return fillObjectCaption(objectInfoPropertyValue, connectionName);
}

QString ObjectHelperScriptHelperModule::getObjectAlias(QScriptValue objectInfoPropertyValue, QString connectionName)
{
    return objectHelper->fillObjectAlias(objectInfoFrom(objectInfoPropertyValue), ObjectHelper::ObjectInfo(), false,
                                         connectionName);
}

// Two steps: the helper finds the unit that fits the object, then the unit gives the image for
// that same object.
QString ObjectHelperScriptHelperModule::getObjectImage(QScriptValue objectInfoPropertyValue, QString connectionName)
{
    const ObjectHelper::ObjectInfo objectInfo = objectInfoFrom(objectInfoPropertyValue);
    return objectHelper->findObjectUnit(objectInfo).getImage(objectInfo, true, connectionName);
}

QString ObjectHelperScriptHelperModule::fillObjectCaption(QScriptValue objectInfoPropertyValue, QString connectionName)
{
    return objectHelper->fillObjectCaption(objectInfoFrom(objectInfoPropertyValue), false, connectionName);
}

// The id comes first and the purpose second here, the reverse of getObjectInfo. The id goes
// through the same unsigned 32-bit conversion, and the default connection is used.
QString ObjectHelperScriptHelperModule::fillObjectAlias(QScriptValue objectId, QScriptValue objectPurpose,
                                                        QScriptValue parentObjectPurpose)
{
    return objectHelper->fillObjectAlias(ObjectHelper::ObjectInfo(objectPurpose.toString(), objectId.toUInt32()),
                                         ObjectHelper::ObjectInfo(parentObjectPurpose.toString()), false,
                                         DBUtils::defaultConnectionName);
}

QString ObjectHelperScriptHelperModule::fillObjectTypeAlias(QScriptValue objectInfoPropertyValue)
{
    return objectHelper->fillObjectTypeAlias(objectInfoFrom(objectInfoPropertyValue), false,
                                             DBUtils::defaultConnectionName);
}

QString ObjectHelperScriptHelperModule::fillObjectTableTypeAlias(QScriptValue objectInfoPropertyValue,
                                                                 QScriptValue parentInfoPropertyValue)
{
    return objectHelper->fillObjectTableTypeAlias(objectInfoFrom(objectInfoPropertyValue),
                                                  objectInfoFrom(parentInfoPropertyValue), false,
                                                  DBUtils::defaultConnectionName);
}

// Works in two steps: the alias is resolved to an object, then the children of its id are
// searched. The owner in the second step takes its purpose from childParentObjectPurpose, not from
// the object found. If the alias resolves to id 15, the search is for children of the pair
// (childParentObjectPurpose, 15).
QScriptValue ObjectHelperScriptHelperModule::findObjectChildObjectInfos(QScriptValue childObjectPurpose,
                                                                        QScriptValue childParentObjectPurpose,
                                                                        QScriptValue objectAlias,
                                                                        QScriptValue objectPurpose,
                                                                        QScriptValue parentObjectPurpose)
{
    const ObjectHelper::ObjectInfo found =
        objectHelper->getObjectByAlias(objectAlias.toString(), ObjectHelper::ObjectInfo(objectPurpose.toString()),
                                       ObjectHelper::ObjectInfo(parentObjectPurpose.toString()));
    const QList<ObjectHelper::ObjectInfo> children = objectHelper->findObjectChilds(
        ObjectHelper::ObjectInfo(childParentObjectPurpose.toString(), found.objectId),
        ObjectHelper::ObjectInfo(childObjectPurpose.toString()), false, DBUtils::defaultConnectionName);
    QScriptEngine *engine = objectAlias.engine();
    if (!engine)
        return QScriptValue();
    // The array is created at its final length and filled by position, so it keeps the order of
    // the helper's list. No children give an empty array, not undefined.
    QScriptValue array = engine->newArray(static_cast<uint>(children.size()));
    for (int i = 0; i < children.size(); ++i)
        array.setProperty(static_cast<quint32>(i), objectInfoValue(engine, children.at(i)));
    return array;
}

// The value goes to toScriptValue directly, without plainValue, so this method adds no handling of
// its own for an invalid variant.
QScriptValue ObjectHelperScriptHelperModule::getProjectSetting(QScriptValue settingName, QScriptValue connectionName)
{
    QScriptEngine *engine = settingName.engine();
    if (!engine)
        return QScriptValue();
    return engine->toScriptValue(objectHelper->getProjectSetting(settingName.toString(), connectionName.toString()));
}

// Resolves the id to a type alias and the alias to the edit type.
QString ObjectHelperScriptHelperModule::getTypeEditTypeById(QScriptValue typeId)
{
    bool ok = false;
    // Parsing the text form avoids the 32-bit wrap of getObjectInfo: 4294967297 keeps its value
    // here. Text that is no unsigned whole number, such as "12.5" or "-1", gives id 0, and the
    // lookup still runs with it.
    DBSerial id = typeId.toString().toULongLong(&ok);
    if (!ok)
        id = 0;
    return objectHelper->getTypeEditTypeByAlias(objectHelper->getTypeAlias(id));
}
