// The "businessLogicHelper" script module.
#include "businesslogichelperscripthelpermodule.h"

#include "basebusinesslogic.h"
#include "businesslogichelper.h"
#include "objectdataunit.h"
#include "zvconstants.h"

#ifdef ZVBIZLOGIC_WITH_SECURITY
#include "securityhelper.h"
#endif

#include <QScriptEngine>

BusinessLogicHelperScriptHelperModule::BusinessLogicHelperScriptHelperModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("BusinessLogicHelperScriptHelperModule"));
}

namespace {

// Ids go to scripts as numbers. A script number holds integers exactly up
// to 2^53, which covers every id the database hands out, so the id is
// passed whole rather than cut to its low 32 bits (a cut id names another
// record).
QScriptValue idValue(QScriptEngine *engine, quint64 id)
{
    // The cast to double also picks one constructor, as QScriptValue has none for a 64-bit
    // integer. Id 4294967301 (2^32 + 5) reaches the script as that number, where its low 32 bits
    // alone would read 5. Without an engine the value is made unbound.
    return engine ? engine->toScriptValue(double(id)) : QScriptValue(double(id));
}

} // namespace

// Shared body of the four record functions below, which differ only in kind: 0 inserts, 1 updates,
// 2 saves and any other value deletes. The script gets a number in each case, and 0 when the
// operation did not succeed.
QScriptValue BusinessLogicHelperScriptHelperModule::recordOperation(QScriptValue unitValue, int itemNumber, int kind)
{
    QScriptEngine *engine = unitValue.engine();
    // The cast gives null both for a script value that wraps no QObject and for an object of
    // another class, so a wrong argument ends in 0 before any record is touched.
    ObjectDataUnit *unit = qobject_cast<ObjectDataUnit *>(unitValue.toQObject());
    if (!unit)
        return QScriptValue(0);
    // An insert starts from id 0 and does not read the row's id; the other kinds take it from the
    // row at itemNumber.
    quint64 id = 0;
    if (kind != 0)
        id = unit->getObjectDataItem(itemNumber, 100).getId();
    ObjectOperationResult result;
    switch (kind) {
    case 0:
        result = BaseBusinessLogic::insertObject(unit, id, unit->getObjectFieldsWithValues(itemNumber));
        break;
    case 1:
        result = BaseBusinessLogic::updateObject(unit, id, unit->getObjectFieldsWithValues(itemNumber));
        break;
    case 2:
        result = BaseBusinessLogic::saveObject(unit, id, unit->getObjectFieldsWithValues(itemNumber));
        break;
    // Deletion is the fallback, so a new kind needs its own case above this one or it will delete
    // the record. It is also the one branch that passes no field values.
    default:
        result = BaseBusinessLogic::deleteObject(unit, id);
        break;
    }
    // Only the success constant counts. The script sees 0 for any other result and learns nothing
    // more about the cause.
    if (result.result != QLatin1String(zv::operationResultSuccess))
        return QScriptValue(0);
    return idValue(engine, id);
}

QScriptValue BusinessLogicHelperScriptHelperModule::insertObject(QScriptValue scriptContentDataUnit, int itemNumber)
{
    return recordOperation(scriptContentDataUnit, itemNumber, 0);
}

QScriptValue BusinessLogicHelperScriptHelperModule::updateObject(QScriptValue scriptContentDataUnit, int itemNumber)
{
    return recordOperation(scriptContentDataUnit, itemNumber, 1);
}

QScriptValue BusinessLogicHelperScriptHelperModule::saveObject(QScriptValue scriptContentDataUnit, int itemNumber)
{
    return recordOperation(scriptContentDataUnit, itemNumber, 2);
}

QScriptValue BusinessLogicHelperScriptHelperModule::deleteObject(QScriptValue scriptContentDataUnit, int itemNumber)
{
    return recordOperation(scriptContentDataUnit, itemNumber, 3);
}

// Turns script values into the typed arguments of the business logic helper; child selects which
// of its two entry points runs. Nothing is returned, so the script cannot tell from the call how
// the operation ended.
void BusinessLogicHelperScriptHelperModule::runOperation(QScriptValue objectAlias, QScriptValue objectPurpose,
                                                         QScriptValue parentObjectPurpose,
                                                         QScriptValue scriptOperationProperties,
                                                         QScriptValue operation, bool execOnAppServer, bool child)
{
    // Both globals are used below; while either is null the call does nothing and raises no script
    // error.
    if (!businessLogicHelper || !objectHelper)
        return;
    ObjectPropertyList properties;
    // Undefined, a string or a number gives no properties. So does an array, because it converts
    // to a list and not to a map.
    const QVariantMap values = scriptOperationProperties.isObject() ? scriptOperationProperties.toVariant().toMap()
                                                                    : QVariantMap();
    // The map is sorted by key, so properties are appended in key order and not in the order the
    // script wrote them: {b: 1, a: 2} gives a, then b.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        properties.append(BaseBusinessLogic::privateValue(it.key(), it.value()));
    // The parent is described by its purpose alone. An undefined argument would become the text
    // "undefined" here, so a script without a parent should pass an empty string.
    const ObjectHelper::ObjectInfo parent(parentObjectPurpose.toString(), 0, 0, QVariantMap());
    const ObjectHelper::ObjectInfo object = objectHelper->getObjectByAlias(
        objectAlias.toString(), ObjectHelper::ObjectInfo(objectPurpose.toString(), 0, 0, QVariantMap()), parent);
    // The five-argument forms are virtual, so with a BusinessLogicHelperProxy behind the pointer
    // its overrides receive execOnAppServer.
    if (child)
        businessLogicHelper->executeChildOperation(object, parent, operation.toString(), properties, execOnAppServer);
    else
        businessLogicHelper->executeOperation(object, parent, operation.toString(), properties, execOnAppServer);
}

void BusinessLogicHelperScriptHelperModule::executeOperation(QScriptValue objectAlias, QScriptValue objectPurpose,
                                                             QScriptValue parentObjectPurpose,
                                                             QScriptValue scriptOperationProperties,
                                                             QScriptValue operation, bool execOnAppServer)
{
    runOperation(objectAlias, objectPurpose, parentObjectPurpose, scriptOperationProperties, operation,
                 execOnAppServer, false);
}

void BusinessLogicHelperScriptHelperModule::executeChildOperation(QScriptValue objectAlias, QScriptValue objectPurpose,
                                                                  QScriptValue parentObjectPurpose,
                                                                  QScriptValue scriptOperationProperties,
                                                                  QScriptValue operation, bool execOnAppServer)
{
    runOperation(objectAlias, objectPurpose, parentObjectPurpose, scriptOperationProperties, operation,
                 execOnAppServer, true);
}

namespace {

// The signature shared by the four event functions, which lets eventId take any of them as a plain
// pointer.
typedef quint64 (*AddEvent)(const QString &, const QString &, const QVariantMap &);

QScriptValue eventId(AddEvent add, const QScriptValue &name, const QScriptValue &text, const QVariantMap &attributes)
{
    // The 64-bit id goes out as a double, exact up to 2^53, so a script can hand it back to
    // addEventNotifications unchanged.
    return QScriptValue(double(add(name.toString(), text.toString(), attributes)));
}

} // namespace

QScriptValue BusinessLogicHelperScriptHelperModule::addMessageEvent(QScriptValue name, QScriptValue text,
                                                                    QVariantMap attributes)
{
    return eventId(&BaseBusinessLogic::addMessageEvent, name, text, attributes);
}

QScriptValue BusinessLogicHelperScriptHelperModule::addWarningEvent(QScriptValue name, QScriptValue text,
                                                                    QVariantMap attributes)
{
    return eventId(&BaseBusinessLogic::addWarningEvent, name, text, attributes);
}

QScriptValue BusinessLogicHelperScriptHelperModule::addErrorEvent(QScriptValue name, QScriptValue text,
                                                                  QVariantMap attributes)
{
    return eventId(&BaseBusinessLogic::addErrorEvent, name, text, attributes);
}

QScriptValue BusinessLogicHelperScriptHelperModule::addReminderEvent(QScriptValue name, QScriptValue text,
                                                                     QVariantMap attributes)
{
    return eventId(&BaseBusinessLogic::addReminderEvent, name, text, attributes);
}

QScriptValue BusinessLogicHelperScriptHelperModule::addEventNotifications(QScriptValue name, QScriptValue eventId,
                                                                          QVariantMap attributes)
{
    // An event id is a 64-bit one, as the event functions answer it: taken
    // as an int, an id past 2^31 named another event (or none).
    const double number = eventId.toNumber();
    // NaN fails both comparisons, so text that is no number gives 0, as do negatives and values
    // above 2^53. The range is tested before the cast because converting a double that does not
    // fit is undefined. A fraction is cut: 12.7 becomes 12.
    const quint64 id = number >= 1 && number <= 9007199254740992.0 ? quint64(number) : 0;
    // The call is made for id 0 too, and before the engine is checked, so its effects stand even
    // when no list can be returned.
    const QList<quint64> ids = BaseBusinessLogic::addEventNotifications(name.toString(), id, attributes);
    QScriptEngine *engine = name.engine();
    if (!engine)
        return QScriptValue();
    // The script receives the list wrapped as a variant, not as a script array it could index.
    return engine->newVariant(QVariant::fromValue(ids));
}

QScriptValue BusinessLogicHelperScriptHelperModule::getCurrentUserRoles()
{
#ifdef ZVBIZLOGIC_WITH_SECURITY
    // A build without security, or a null helper, falls through to the empty string, so the script
    // gets a string either way.
    if (securityHelper)
        return QScriptValue(securityHelper->getUserRolesString());
#endif
    return QScriptValue(QString());
}
