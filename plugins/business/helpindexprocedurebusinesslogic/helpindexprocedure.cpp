/*
 * Runs one call for help from start to end: a wait dialog goes up, the help module names are
 * worked out from the properties, and one of three ways answers the call. A form of the
 * procedure's own comes first, then its script, and the help window opens when neither has taken
 * the call. Form and script get the names in an added property, while the window gets them
 * directly. The creator class at the end registers this under the alias "Help" and builds a new
 * logic object for each request.
 */
#include "helpindexprocedure.h"

#include "helpviewerprocedure.h"

#include "objectproperty.h"
#include "systemutils.h"

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

HelpIndexProcedureBusinessLogic::HelpIndexProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                 const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("HelpIndexProcedureBusinessLogic"));
}

void HelpIndexProcedureBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    // Paired with hideWaitDialog at the end of the method. An early return added in between would
    // have to hide the dialog itself.
    if (systemUtils)
        systemUtils->showWaitDialog(false, false);
    const zvhelp::ModuleNames names = zvhelp::moduleNamesOf(properties, true);
    if (objectHelper && systemUtils) {
        // An option that is not set comes back null and counts as off. The message is an extra for
        // whoever looks up a help name and does not change what follows.
        const QVariant showName = objectHelper->getOptionValue(text("ВыводитьИмяСправки"), QVariant());
        if (!showName.isNull() && showName.toBool()) {
            QString detailed = names.moduleName;
            if (!names.primaryModuleName.isEmpty())
                detailed += QLatin1Char('\n') + names.primaryModuleName;
            systemUtils->showInformationMessage(names.moduleName, names.primaryModuleName, detailed,
                                                text("Имя cправки"), 0);
        }
    }
    // The caller's list is const, so the names are added to a copy.
    ObjectPropertyList extended = properties;
    extended << ObjectPropertyPointer(new ObjectQVariantProperty(
        QStringLiteral("settingsMap"),
        QVariantMap{{QStringLiteral("nameModule"), names.moduleName},
                    {QStringLiteral("primaryNameModule"), names.primaryModuleName}},
        true));
    if (zvhelp::procedureHasOwnForm(zvhelp::procedureKey(QStringLiteral("Help")))) {
        // The qualified name calls the version of BaseBusinessLogic directly, without virtual
        // dispatch, so this override is not entered again.
        BaseBusinessLogic::executeOperation(operation, extended);
    } else if (!answerByScript(operation, extended)) {
        // Without a form of the project's own the help window stands in for
        // it, after the procedure's script (which gets the names as the
        // form would) has let the operation pass.
        const auto modal = qSharedPointerDynamicCast<ObjectQVariantProperty>(
            objectHelper ? objectHelper->findProperty(properties, QStringLiteral("modal"), QString())
                         : ObjectPropertyPointer());
        // The cast gives null when "modal" is absent or is a property of another type, and the
        // window then opens non-modal.
        zvhelp::openHelpWindow(names, modal && modal->value.toBool());
    }
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
}

QString HelpIndexProcedureBusinessLogicCreator::getDestinationPurpose()
{
    // Without an object helper the purpose is an empty string.
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString HelpIndexProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("Help");
}

BaseBusinessLogic *HelpIndexProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                  const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new HelpIndexProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
