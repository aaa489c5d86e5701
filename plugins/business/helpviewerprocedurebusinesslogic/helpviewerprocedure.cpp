/*
 * Turns the properties handed over by a caller into help module names and opens the help window on
 * them. executeOperation drives the path: moduleNamesOf reads the object descriptions out of the
 * property list and builds the names, then openHelpWindow loads the help records and shows the
 * viewer. The name helpers rest on the global objectHelper and use it unchecked, so moduleNamesOf
 * tests it before calling them. The creator at the end supplies the purpose and alias of the
 * procedure and makes its logic object.
 */
#include "helpviewerprocedure.h"

#include "helpviewer.h"

#include "objectproperty.h"
#include "objecttemplatehelper.h"
#include "systemutils.h"

namespace zvhelp {

namespace {

// A property that is missing or of another type gives an invalid QVariant, which callers can tell
// from a value that is present but empty.
QVariant valueOf(const ObjectPropertyList &properties, const QString &name)
{
    const auto value = qSharedPointerDynamicCast<ObjectQVariantProperty>(
        objectHelper ? objectHelper->findProperty(properties, name, QString()) : ObjectPropertyPointer());
    return value ? value->value : QVariant();
}

// Leaves info untouched when it returns false.
bool infoOf(const ObjectPropertyList &properties, const QString &name, ObjectHelper::ObjectInfo &info)
{
    const auto property = qSharedPointerDynamicCast<ObjectInfoProperty>(
        objectHelper ? objectHelper->findProperty(properties, name, QString()) : ObjectPropertyPointer());
    if (!property)
        return false;
    info = property->objectInfo;
    return true;
}

QString nameOf(const ObjectHelper::ObjectInfo &object, const ObjectHelper::ObjectInfo &parent)
{
    return QStringLiteral("%1.%2").arg(
        objectHelper->fillObjectTypeAlias(object, false, DBUtils::defaultConnectionName),
        objectHelper->fillObjectAlias(object, parent, false, DBUtils::defaultConnectionName));
}

QString primaryNameOf(const ObjectHelper::ObjectInfo &object, const ObjectHelper::ObjectInfo &parent)
{
    FieldInfo description = objectHelper->getObject(QString(), object, parent, true);
    // An empty "u" property ends the search: the object then has no primary name.
    if (description.properties.value(QStringLiteral("u")).toString().isEmpty())
        return QString();
    const FieldInfo primary = objectHelper->getPrimaryTableInfo(description);
    // Without a primary table alias, the object's own table alias goes into the name.
    if (!primary.tableMetaAlias.isEmpty())
        description = primary;
    return QStringLiteral("%1.%2").arg(objectHelper->fillObjectTypeAlias(object, false, DBUtils::defaultConnectionName),
                                       description.tableMetaAlias);
}

} // namespace

ModuleNames moduleNamesOf(const ObjectPropertyList &properties, bool withVirtualPart)
{
    ModuleNames names;
    if (!objectHelper)
        return names;
    ObjectHelper::ObjectInfo object, parent, virtualPart;
    if (infoOf(properties, QStringLiteral("objectInfo"), object)) {
        const bool hasParent = infoOf(properties, QStringLiteral("parentObjectInfo"), parent);
        if (!hasParent)
            parent = ObjectHelper::ObjectInfo();
        // A virtual part counts only together with a parent; otherwise the object itself names the
        // module and its primary table is looked up.
        if (withVirtualPart && hasParent && infoOf(properties, QStringLiteral("virtualPartObjectInfo"), virtualPart)) {
            names.moduleName = nameOf(virtualPart, parent);
            names.primaryModuleName = nameOf(object, parent);
        } else {
            names.moduleName = nameOf(object, parent);
            names.primaryModuleName = primaryNameOf(object, parent);
        }
    }
    // An explicit module name replaces the derived one, even when it is an empty string;
    // primaryModuleName keeps what the object gave.
    const QVariant given = valueOf(properties, QStringLiteral("moduleName"));
    if (given.isValid())
        names.moduleName = given.toString();
    return names;
}

bool procedureHasOwnForm(const QString &procedureKey)
{
    if (!objectTemplateHelper || !systemUtils)
        return false;
    // Splits at the first dot only: "a.b.c" gives the type alias "a" and the object alias "b.c".
    const QVariantMap params{{QStringLiteral("objectTypeAlias"), procedureKey.section(QLatin1Char('.'), 0, 0)},
                             {QStringLiteral("objectAlias"), procedureKey.section(QLatin1Char('.'), 1)}};
    for (unsigned int kind : {0u, 1u}) {
        const QString path = objectTemplateHelper->generateTemplateFilePath(kind, QString(), params);
        if (!path.isEmpty() && systemUtils->findFile(path))
            return true;
    }
    QByteArray data;
    const QString found = objectTemplateHelper->getTemplateDataFromDb(data, QString(), params, QPointer<ObjectDataUnit>());
    // The leading slash makes the whole last part of the path match: for the key "p.Help", a path
    // ending in "/xp.Help" is refused.
    return !data.isEmpty() && found.endsWith(QLatin1Char('/') + procedureKey);
}

// Without objectHelper the type alias is empty, so "Help_" gives ".Help_".
QString procedureKey(const QString &alias)
{
    return QStringLiteral("%1.%2").arg(objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure"))
                                                    : QString(),
                                       alias);
}

HelpViewer *openHelpWindow(const ModuleNames &names, bool modal)
{
    auto *window = new HelpViewer(names.moduleName, names.primaryModuleName, loadHelpRecords());
    // Modality has to be set before show(), as Qt does not apply a change to a window already
    // visible.
    window->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace zvhelp

HelpViewerProcedureBusinessLogic::HelpViewerProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                   const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("HelpViewerProcedureBusinessLogic"));
}

void HelpViewerProcedureBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    if (systemUtils)
        systemUtils->showWaitDialog(false, false);
    // A missing "modal" property converts to false, so the window is then non-modal.
    const QVariant modal = zvhelp::valueOf(properties, QStringLiteral("modal"));
    // show() does not block, even for a modal window, so the wait dialog is hidden as soon as the
    // window is up.
    zvhelp::openHelpWindow(zvhelp::moduleNamesOf(properties, false), modal.toBool());
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
}

QString HelpViewerProcedureBusinessLogicCreator::getDestinationPurpose()
{
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString HelpViewerProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("Help_");
}

BaseBusinessLogic *HelpViewerProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                   const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new HelpViewerProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
