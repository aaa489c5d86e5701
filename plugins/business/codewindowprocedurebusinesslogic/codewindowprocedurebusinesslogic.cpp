// The script editor procedure.
#include "codewindowprocedurebusinesslogic.h"

#include "objectguihelper/objectguihelper.h"
#include "objectproperty.h"
#include "objects/objectwidget.h"
#include "objecttemplateproperties.h"
#include "systemutils.h"

namespace {

// The two connections look the form object up by this name, so it must match the name in the
// form's own description.
const char *const windowName = "ОкноРедактораСкриптов";

} // namespace

CodeWindowProcedureBusinessLogic::CodeWindowProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                   const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("CodeWindowProcedureBusinessLogic"));
}

ObjectPropertyList CodeWindowProcedureBusinessLogic::extendedProperties(const ObjectPropertyList &properties)
{
    // The connections go into a copy, so the caller's list does not grow when the same list is
    // passed again.
    ObjectPropertyList extended = properties;
    const QString window = QString::fromUtf8(windowName);
    // Signal and slot are plain text, and the leading 1 is the code Qt's SLOT macro puts before a
    // slot. The compiler does not check these strings: whoever renames showHelp or saveScript, or
    // changes their parameters, must change the text here too.
    extended << ObjectPropertyPointer(new ObjectCallHandlerProperty(
        QStringLiteral("connect"), QStringLiteral("onShowHelpSignal()"), window, QStringLiteral("1showHelp()"), this, true));
    extended << ObjectPropertyPointer(new ObjectCallHandlerProperty(QStringLiteral("connect"),
                                                                    QStringLiteral("userSignal(int,QVariant)"), window,
                                                                    QStringLiteral("1saveScript(int,QVariant)"), this, true));
    return extended;
}

void CodeWindowProcedureBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    if (systemUtils)
        systemUtils->showWaitDialog(true, false);
    // The flag is read before the form opens because showHelp passes it on later. A call without
    // "modal" keeps the value of the previous operation.
    if (const auto value = findPropertyAs<ObjectQVariantProperty>(properties, QStringLiteral("modal")))
        modal = value->value.toBool();
    // The qualified call runs the base class's version directly and does not come back into this
    // override.
    BaseBusinessLogic::executeOperation(operation, extendedProperties(properties));
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
}

void CodeWindowProcedureBusinessLogic::showHelp()
{
    if (objectGuiHelper)
        objectGuiHelper->showHelp(objectInfo, ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo(), modal);
}

void CodeWindowProcedureBusinessLogic::saveScript(int role, QVariant data)
{
    // Role 1 is the save; signals with another role end here.
    if (role != 1 || !systemUtils)
        return;
    // sender() is set only while a signal is being delivered, so a direct call of this slot finds
    // no window and does nothing. The receiver and its method are read from the window that sent
    // the signal.
    auto *window = qobject_cast<ObjectWidget *>(sender());
    if (!window)
        return;
    const ObjectPropertyList windowProperties = window->getProperties();
    const auto receiver = findPropertyAs<ObjectQObjectProperty>(windowProperties, QStringLiteral("refreshReceiver"));
    const auto method = findPropertyAs<ObjectQVariantProperty>(windowProperties, QStringLiteral("refreshMethod"));
    // Without a receiver (the opener gave none, or it is gone) nothing is
    // handed on.
    if (!receiver || !receiver->object || !method)
        return;
    // The method is found by name at run time and gets one QVariant, so the opener's refresh
    // method must be invokable and take exactly that.
    systemUtils->execMethod(receiver->object.data(), method->value.toString(), Q_ARG(QVariant, data));
}

QString CodeWindowProcedureBusinessLogicCreator::getDestinationPurpose()
{
    // Without objectHelper the purpose is an empty string.
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString CodeWindowProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("ScriptEditor");
}

BaseBusinessLogic *CodeWindowProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                   const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new CodeWindowProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
