// The base business logic: identity, the last operation, the static entry
// points that run operations through the registry, the object's
// business-logic script and "GET" through the GUI's "SHOW".
#include "basebusinesslogic.h"

#include "businesslogichelper.h"
#include "dbutils.h"
#include "log.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QScriptEngine>
#include <QScriptValue>

BaseBusinessLogic::ChildItem::ChildItem(ObjectBaseTemplate *_objectTemplate, const QString &_childName,
                                        const QString &_childType, bool _enabled)
    : objectTemplate(_objectTemplate), childName(_childName), childType(_childType), enabled(_enabled)
{
}

// Equality means the same name and type; the template pointer and the enabled flag are left out.
// An enabled and a disabled item that are both called "rows" with the type "table" are equal,
// which matters to list searches such as contains() or indexOf().
bool BaseBusinessLogic::ChildItem::operator==(const ChildItem &other) const
{
    return childName == other.childName && childType == other.childType;
}

// The object has no QObject parent, so Qt's parent-child deletion does not cover it.
BaseBusinessLogic::BaseBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo,
                                     const QString &_objectAlias)
    : QObject(nullptr), objectInfo(_objectInfo), parentObjectInfo(_parentObjectInfo), objectAlias(_objectAlias)
{
    setObjectName(QStringLiteral("BaseBusinessLogic"));
}

BaseBusinessLogic::~BaseBusinessLogic() = default;

// ---- helpers ------------------------------------------------------------------

QVariant BaseBusinessLogic::propertyValue(const ObjectPropertyList &properties, const QString &name)
{
    // A missing property and a property that holds an invalid QVariant give the same answer here;
    // hasValueProperty tells the two apart.
    const QSharedPointer<ObjectQVariantProperty> property = findPropertyAs<ObjectQVariantProperty>(properties, name);
    return property ? property->value : QVariant();
}

bool BaseBusinessLogic::hasValueProperty(const ObjectPropertyList &properties, const QString &name)
{
    // Tests for presence and not for content: a property whose value is false, empty or invalid
    // still counts.
    return !findPropertyAs<ObjectQVariantProperty>(properties, name).isNull();
}

ObjectPropertyPointer BaseBusinessLogic::privateValue(const QString &name, const QVariant &value)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(name, value, true));
}

ObjectOperationResult BaseBusinessLogic::failResult(const QString &errorMessage)
{
    return ObjectOperationResult(QString::fromLatin1(zv::operationResultFail), errorMessage);
}

QString BaseBusinessLogic::unhandledOperationText()
{
    return QStringLiteral("Операция не обработана бизнес-логикой");
}

// ---- static entry points ------------------------------------------------------

namespace {

// What both static entry points do before the registry is asked: an empty
// object with an "errorInfo" property shows that box (the operation goes on
// in any case), and a record without an id gets one "uuid" for the whole
// operation.
BaseBusinessLogic::ObjectInfo prepareOperationObject(const BaseBusinessLogic::ObjectInfo &object,
                                                     const ObjectPropertyList &properties)
{
    if (object.isEmpty() && systemUtils) {
        // Without objectHelper the search yields a null pointer, and the box is skipped.
        const ObjectPropertyPointer errorInfo = objectHelper
                                                    ? objectHelper->findProperty(properties, QStringLiteral("errorInfo"))
                                                    : ObjectPropertyPointer();
        if (errorInfo) {
            // Keys missing from the map fall back one by one. A map with just "text" shows that
            // text under the title "Ошибка"; a value that is no map at all becomes an empty one
            // and shows "Не найден объект".
            const QVariantMap map = errorInfo->toVariant().toMap();
            systemUtils->showErrorMessage(map.value(QStringLiteral("text"), QStringLiteral("Не найден объект")).toString(),
                                          map.value(QStringLiteral("informativeText")).toString(),
                                          map.value(QStringLiteral("detailedText")).toString(),
                                          map.value(QStringLiteral("title"), QStringLiteral("Ошибка")).toString(), 0,
                                          3);
        }
    }
    // Works on a copy, so the caller's object does not receive the generated "uuid".
    BaseBusinessLogic::ObjectInfo copy = object;
    // A "uuid" that is already present is kept, which lets a caller address the same unsaved
    // record in several operations. An object with a non-zero id gets none.
    if (copy.objectId == 0 && !copy.properties.contains(QLatin1String(zv::objectUuidProperty)) && systemUtils)
        copy.properties.insert(QLatin1String(zv::objectUuidProperty), systemUtils->generateUuid());
    return copy;
}

} // namespace

// Returns the logic that ran the operation, so that the caller can read its last result, or null
// when there is no registry or it gives no logic. The preparation comes first, so the error box
// can appear even when null is returned.
BaseBusinessLogic *BaseBusinessLogic::executeOperation(const ObjectInfo &object, const ObjectInfo &parent,
                                                       const QString &operation,
                                                       const ObjectPropertyList &properties)
{
    const ObjectInfo copy = prepareOperationObject(object, properties);
    if (!businessLogicHelper)
        return nullptr;
    BaseBusinessLogic *logic = businessLogicHelper->createBusinessLogic(copy, parent);
    if (logic) {
        // Cleared before the call, so a flag left by an earlier operation on the same logic is not
        // taken for this one's.
        logic->lastOperationUnknown = false;
        logic->executeOperation(operation, properties);
    }
    return logic;
}

QVariant BaseBusinessLogic::executeOperationWithResult(const ObjectInfo &object, const ObjectInfo &parent,
                                                       const QString &operation,
                                                       const ObjectPropertyList &properties)
{
    // A logic keeps its last result across operations; a result is only
    // answered when this operation recorded one, so that an operation the
    // logic did not handle is not reported with an earlier outcome.
    const ObjectInfo copy = prepareOperationObject(object, properties);
    BaseBusinessLogic *logic = businessLogicHelper ? businessLogicHelper->createBusinessLogic(copy, parent) : nullptr;
    if (!logic)
        return QVariant();
    // The empty name serves as the mark for "nothing recorded yet": operationFinished fills it and
    // operationUnknown leaves it alone. This relies on operations having names that are not empty.
    logic->lastOperation.clear();
    logic->lastOperationUnknown = false;
    logic->executeOperation(operation, properties);
    if (logic->lastOperation.isEmpty())
        return QVariant();
    // An invalid QVariant therefore has three possible sources: no logic, an operation that
    // recorded nothing, or a recorded result without a "result" property.
    return logic->lastOperationResult.properties.value(QStringLiteral("result"));
}

// Here the object is the owner of the child, and the member overload works out the child from the
// properties. The owner does not go through prepareOperationObject, so it gets neither an error
// box nor a generated "uuid". The logic returned is the child's and not the owner's.
BaseBusinessLogic *BaseBusinessLogic::executeChildOperation(const ObjectInfo &object, const ObjectInfo &parent,
                                                            const QString &operation,
                                                            const ObjectPropertyList &properties)
{
    BaseBusinessLogic *logic = businessLogicHelper ? businessLogicHelper->createBusinessLogic(object, parent) : nullptr;
    return logic ? logic->executeChildOperation(operation, properties) : nullptr;
}

// ---- virtual members ----------------------------------------------------------

BaseBusinessLogic::ObjectInfo BaseBusinessLogic::getObjectInfo()
{
    return objectInfo;
}

BaseBusinessLogic::ObjectInfo BaseBusinessLogic::getParentObjectInfo()
{
    return parentObjectInfo;
}

QString BaseBusinessLogic::getObjectAlias()
{
    return objectAlias;
}

void BaseBusinessLogic::setObjectAlias(const QString &alias)
{
    objectAlias = alias;
    // The registry is told after the new alias is stored, so that it finds the new value if it
    // asks this object.
    if (businessLogicHelper)
        businessLogicHelper->businessLogicIdentityChanged(this);
}

QString BaseBusinessLogic::fillObjectAlias()
{
    // The alias is computed and returned but not stored here; storing it, and telling the
    // registry, is the work of setObjectAlias.
    return objectHelper ? objectHelper->fillObjectAlias(objectInfo, parentObjectInfo, false,
                                                        DBUtils::defaultConnectionName)
                        : QString();
}

QString BaseBusinessLogic::fillObjectTypeAlias()
{
    return objectHelper ? objectHelper->fillObjectTypeAlias(objectInfo, false, DBUtils::defaultConnectionName)
                        : QString();
}

// Lists the children in the order of the unit's childUnits. A child unit without a select query
// gives one entry that carries just its purpose, with id 0; a unit with a query gives whatever the
// search finds, possibly nothing. One unit of the first kind and one whose search finds three
// records make four entries.
QList<BaseBusinessLogic::ObjectInfo> BaseBusinessLogic::getChildInfos()
{
    QList<ObjectInfo> result;
    if (!objectHelper)
        return result;
    const ObjectHelper::ObjectUnit unit = objectHelper->findObjectUnit(objectInfo.objectPurpose);
    for (const ObjectHelper::ObjectChildUnit &child : unit.childUnits) {
        if (child.selectQuery.isEmpty())
            result.append(ObjectInfo(child.purpose, 0, 0, QVariantMap()));
        else
            result.append(objectHelper->findObjectChilds(objectInfo, ObjectInfo(child.purpose), false,
                                                         DBUtils::defaultConnectionName));
    }
    return result;
}

// Empty in the base. The member executeChildOperation builds its child from this answer, so a
// logic with children has to supply its own purpose.
QString BaseBusinessLogic::getChildPurpose()
{
    return QString();
}

// The object's script is asked first and can take over any operation, "GET" included. What it
// leaves is handled here if it is "GET" and otherwise marked as unknown.
void BaseBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    if (answerByScript(operation, properties))
        return;
    if (operation != QLatin1String("GET")) {
        operationUnknown();
        return;
    }
    // The wait dialog is opened here and closed at the end whatever the outcome, so an early
    // return added in between would leave it on the screen.
    if (systemUtils)
        systemUtils->showWaitDialog(false, false);
    const ObjectOperationResult result =
        businessLogicHelper ? businessLogicHelper->executeGuiOperation(objectInfo, parentObjectInfo,
                                                                      QStringLiteral("SHOW"), properties)
                            : ObjectOperationResult();
    // "SHOW" is the means and "GET" is the name recorded. Success stores a fresh result, so what
    // "SHOW" returned is passed on just in the failing case.
    if (result.result == QLatin1String(zv::operationResultSuccess))
        operationFinished(QStringLiteral("GET"), ObjectOperationResult(), properties);
    else
        operationFail(QStringLiteral("GET"), result, properties);
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
}

// True means that the script has dealt with the operation and its answer is recorded; false lets
// the caller go on with its own handling.
bool BaseBusinessLogic::answerByScript(const QString &operation, const ObjectPropertyList &properties)
{
    const QString scriptText = getScriptText(generateScriptNameByStorageType(0, objectInfo),
                                             generateRelativePathByStorageType(0),
                                             generateExtensionsByStorageType(0), objectInfo, parentObjectInfo);
    // Scripts are on by default: without the property this is true, and with it the value decides,
    // so passing false makes an operation bypass the script.
    const bool useScripts = !hasValueProperty(properties, QStringLiteral("useBusinessLogicScripts"))
                            || propertyValue(properties, QStringLiteral("useBusinessLogicScripts")).toBool();
    if (!scriptText.isEmpty() && useScripts && scriptHelper && systemUtils) {
        const QString functionName = systemUtils->findValue(scriptText, QStringLiteral("function "),
                                                            QStringLiteral("("), QStringLiteral("businessLogic"));
        QVariantMap map;
        // The script sees the properties as a plain map from name to value. Null pointers are
        // skipped, and of two properties with the same name the later one wins.
        for (const ObjectPropertyPointer &property : properties) {
            if (property)
                map.insert(property->name, property->toVariant());
        }
        ZV_LOG(Log::ScriptsTexts) << "BaseBusinessLogic::Operation properties" << map;
        QVariantMap options;
        options.insert(QLatin1String(zv::scriptOptionEngine),
                       QVariant::fromValue<QObject *>(scriptHelper->takeRunEngine(true)));
        // The function receives two arguments, the name of the operation and the map of
        // properties. The name is trimmed because spaces may stand around it in the script text,
        // as in "function run (".
        const QVariant answer = scriptHelper->executeScriptByName(scriptText, functionName.trimmed(), QVariantMap(),
                                                                  QVariantMap(), QVariantList{operation, map},
                                                                  options, QList<QScriptValue>());
        // "IGNORE" is how a script declines. Any other answer counts as handled, even an invalid
        // one: its toString() is empty and so differs from "IGNORE", which means that a script
        // must decline explicitly to let the built-in handling run.
        if (answer.toString() != QLatin1String("IGNORE")) {
            operationFinished(operation, ObjectOperationResult(answer), properties);
            return true;
        }
    }
    return false;
}

BaseBusinessLogic *BaseBusinessLogic::executeChildOperation(const QString &operation,
                                                            const ObjectPropertyList &properties)
{
    // A missing or non-numeric "objectId" converts to 0, which stands for a new child and earns it
    // a "uuid" below; "15" gives 15 and no "uuid".
    const quint64 childId = propertyValue(properties, QStringLiteral("objectId")).toULongLong();
    ObjectInfo child(getChildPurpose(), childId, 0, QVariantMap());
    if (childId == 0 && systemUtils)
        child.properties.insert(QLatin1String(zv::objectUuidProperty), systemUtils->generateUuid());
    // This object's own info is passed as the parent, which ties the child to it.
    BaseBusinessLogic *logic = businessLogicHelper ? businessLogicHelper->createBusinessLogic(child, objectInfo)
                                                   : nullptr;
    if (logic) {
        logic->lastOperationUnknown = false;
        logic->executeOperation(operation, properties);
    }
    return logic;
}

// Sets the flag and leaves the last operation, its result and its properties as they were. Callers
// that need to tell old data from new must clear lastOperation first, as
// executeOperationWithResult does.
void BaseBusinessLogic::operationUnknown()
{
    lastOperationUnknown = true;
}

// A failure is recorded like any finished operation, so lastOperation is set and the flag for
// unknown is cleared; the failure shows in the result that is passed along.
void BaseBusinessLogic::operationFail(const QString &operation, const ObjectOperationResult &result,
                                      const ObjectPropertyList &properties)
{
    operationFinished(operation, result, properties);
}

// Stores the name, result and properties together, so that they describe the same operation. An
// overriding logic has to reach this for what it handles, or executeOperationWithResult answers
// with an invalid value.
void BaseBusinessLogic::operationFinished(const QString &operation, const ObjectOperationResult &result,
                                          const ObjectPropertyList &properties)
{
    lastOperation = operation;
    lastOperationUnknown = false;
    lastOperationResult = result;
    lastOperationProperties = properties;
}

// The base offers no child templates, whatever the properties say.
QList<BaseBusinessLogic::ChildItem> BaseBusinessLogic::getObjectChildTemplates(const ObjectPropertyList &)
{
    return QList<ChildItem>();
}
