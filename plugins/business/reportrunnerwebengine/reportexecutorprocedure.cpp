/*
 * Opens a report executor window for whatever operation is run on the procedure, and judges
 * whether a report may be shown to the current user. The creator makes the logic object. Its
 * executeOperation() turns the operation's properties into a report list through reportListOf()
 * and propertyValue(), then hands list, file name and properties to a new window. That window
 * calls the static reportRefusal() for each record it finds, so the right is judged there and not
 * before the window is built.
 */
#include "reportexecutorprocedure.h"

#include "businesslogichelper.h"
#include "dbutils.h"
#include "objecthelper.h"
#include "objectproperty.h"
#include "reportexecutorwidget.h"
#ifdef ZVREPORTEXEC_WITH_SECURITY
#include "securityhelper.h"
#endif

ReportExecutorProcedureBusinessLogic::ReportExecutorProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                           const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("ReportExecutorProcedureBusinessLogic"));
}

QVariant ReportExecutorProcedureBusinessLogic::propertyValue(const ObjectPropertyList &properties, const QString &name)
{
    // The first property of the name counts, and only when it is meant for
    // no particular object.
    ObjectPropertyPointer found;
    // A property of the name that has targets still ends the search, so an untargeted one further
    // down the list is not used.
    for (const ObjectPropertyPointer &property : properties) {
        if (property && property->name == name) {
            found = property;
            break;
        }
    }
    if (!found || !found->targetNames.isEmpty())
        return QVariant();
    // A property of another type gives an invalid QVariant, the same answer as a missing one.
    const auto value = qSharedPointerDynamicCast<ObjectQVariantProperty>(found);
    return value ? value->value : QVariant();
}

QVariantMap ReportExecutorProcedureBusinessLogic::reportListOf(const ObjectPropertyList &properties)
{
    // Any valid value wins, even one that is no map: toMap() then gives an empty list and the
    // alias is not tried.
    const QVariant list = propertyValue(properties, QStringLiteral("reportListReports"));
    if (list.isValid())
        return list.toMap();
    const QString alias = propertyValue(properties, QStringLiteral("reportAlias")).toString();
    if (alias.isEmpty())
        return QVariantMap();
    QVariantMap entry{{QStringLiteral("aliasReport"), alias}};
    const QString name = propertyValue(properties, QStringLiteral("reportName")).toString();
    if (!name.isEmpty())
        entry.insert(QStringLiteral("nameReport"), name);
    // The single entry gets the key "1". An alias "sales" without a name gives {"1":
    // {"aliasReport": "sales"}}.
    return QVariantMap{{QStringLiteral("1"), entry}};
}

QString ReportExecutorProcedureBusinessLogic::reportRefusal(const QString &reportAlias, const QString &caption)
{
#ifdef ZVREPORTEXEC_WITH_SECURITY
    if (!securityHelper || SecurityHelper::currentUserIsAdministrator())
        return QString();
    const QString refused = QStringLiteral("У Вас нет прав на просмотр отчета «%1»")
                                .arg(caption.isEmpty() ? reportAlias : caption);
    // Past the administrator's exit the answer is a refusal unless a report object is found, so
    // missing helpers or an empty alias refuse too.
    if (!objectHelper || !businessLogicHelper || reportAlias.isEmpty())
        return refused;
    const ObjectInfo reports(QStringLiteral("reports"));
    for (const ObjectInfo &report : objectHelper->findObjectChilds(reports, ObjectInfo(QStringLiteral("report")), false,
                                                                   DBUtils::defaultConnectionName)) {
        // The first object whose alias matches exactly, case included, decides; refusalFor() gives
        // the text, empty when allowed.
        if (objectHelper->fillObjectAlias(report, reports, false, DBUtils::defaultConnectionName) == reportAlias)
            return businessLogicHelper->refusalFor(report, reports);
    }
    return refused;
#else
    Q_UNUSED(reportAlias)
    Q_UNUSED(caption)
    return QString();
#endif
}

void ReportExecutorProcedureBusinessLogic::executeOperation(const QString &operation,
                                                            const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    const QString fileName = propertyValue(properties, QStringLiteral("reportListFileName")).toString();
    // The window deletes itself when it has closed.
    lastDialog = new ReportExecutorWidget(reportListOf(properties), fileName, properties);
}

QString ReportExecutorProcedureBusinessLogicCreator::getDestinationPurpose()
{
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString ReportExecutorProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("ReportExecuter");
}

BaseBusinessLogic *ReportExecutorProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                       const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new ReportExecutorProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
