/*
 * Gives scripts a way to look up a form that is already built. Both overloads turn their arguments
 * into an object info and a parent info, ask guiLogicHelper for a form of the given class and wrap
 * it for the engine of the first argument.
 */
#include "guilogichelperscripthelpermodule.h"

#include "guilogichelper.h"

#include "objecthelper.h"
#include "objectproperty.h"
#include "objects/objectwidget.h"

#include <QScriptEngine>

namespace {

QScriptValue wrap(ObjectWidget *objectWidget, const QScriptValue &owner)
{
    // The owner serves only to reach the engine; a value that belongs to no engine gives an
    // undefined result.
    QScriptEngine *engine = owner.engine();
    if (!objectWidget || !engine)
        return QScriptValue();
    // With QtOwnership the script's garbage collector does not delete the form, which stays with
    // its GUI logic.
    return engine->newQObject(objectWidget, QScriptEngine::QtOwnership);
}

ObjectHelper::ObjectInfo infoOf(const QScriptValue &value)
{
    // The property, with an empty name, serves only as a converter from the script's map to an
    // object info.
    ObjectInfoProperty property{QString(), ObjectHelper::ObjectInfo()};
    property.fromVariant(value.toVariant());
    return property.objectInfo;
}

} // namespace

GuiLogicHelperScriptHelperModule::GuiLogicHelperScriptHelperModule(QObject *parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("GuiLogicHelperScriptHelperModule"));
}

GuiLogicHelperScriptHelperModule::~GuiLogicHelperScriptHelperModule() = default;

QScriptValue GuiLogicHelperScriptHelperModule::findObjectWidget(QScriptValue objectInfoPropertyValue,
                                                                QScriptValue parentObjectInfoPropertyValue,
                                                                QScriptValue objectWidgetClass)
{
    if (!guiLogicHelper)
        return QScriptValue();
    ObjectWidget *found = guiLogicHelper->findObjectWidget(infoOf(objectInfoPropertyValue),
                                                           infoOf(parentObjectInfoPropertyValue),
                                                           objectWidgetClass.toString());
    return wrap(found, objectInfoPropertyValue);
}

QScriptValue GuiLogicHelperScriptHelperModule::findObjectWidget(QScriptValue objectAlias, QScriptValue objectPurpose,
                                                                QScriptValue parentObjectPurpose,
                                                                QScriptValue objectWidgetClass)
{
    if (!guiLogicHelper || !objectHelper)
        return QScriptValue();
    // This parent carries nothing but its purpose, so a form is found only if its logic was cached
    // under an equal parent info.
    const ObjectHelper::ObjectInfo parent(parentObjectPurpose.toString());
    const ObjectHelper::ObjectInfo object =
        objectHelper->getObjectByAlias(objectAlias.toString(), ObjectHelper::ObjectInfo(objectPurpose.toString()),
                                       parent);
    ObjectWidget *found = guiLogicHelper->findObjectWidget(object, parent, objectWidgetClass.toString());
    return wrap(found, objectAlias);
}
