// The procedure "TableCompare".
#include "classifierdiffprocedurebusinesslogic.h"

#include "log.h"
#include "objectproperty.h"
#include "tablecomparedialog.h"

// Passes the dictionary named by a call's properties to a comparison dialog. executeOperation
// sorts the properties into three strings, picks the alias from them and appends it to the dialog,
// which it makes when there is none. The creator at the end builds these logic objects under the
// alias "TableCompare".
ClassifierDiffProcedureBusinessLogic::ClassifierDiffProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                           const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    setObjectName(QStringLiteral("ClassifierDiffProcedureBusinessLogic"));
}

// The dialog is left to live: the logic object may be gone while the user
// still works in its window.
ClassifierDiffProcedureBusinessLogic::~ClassifierDiffProcedureBusinessLogic() = default;

void ClassifierDiffProcedureBusinessLogic::executeOperation(const QString &operation,
                                                            const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    ZV_LOG(Log::Messages) << "TableCompare: exec... ";
    QString objectAlias;
    QString sender;
    QString viewAlias;
    for (const ObjectPropertyPointer &property : properties) {
        // A null pointer in the list is passed over; the other properties still count.
        if (!property)
            continue;
        const QString name = property->toFieldInfo().fieldName;
        const QString value = property->toVariant().toString();
        ZV_LOG(Log::Messages) << "TableCompare: " << name << value;
        if (name == QStringLiteral("objectAlias"))
            objectAlias = value;
        else if (name == QStringLiteral("sender"))
            sender = value;
        else if (name == QStringLiteral("viewAlias"))
            viewAlias = value;
    }
    // With sender "classifier" objectAlias is not consulted, even when viewAlias is empty; the
    // call then ends without a dialog.
    const QString alias = sender == QStringLiteral("classifier") ? viewAlias : objectAlias;
    if (alias.isEmpty())
        return;
    // The QPointer turns null when the dialog is destroyed, so the next call makes a new one with
    // empty lists. The dialog gets no parent, so no other widget takes it along when it is
    // deleted.
    if (!comparisonDialog)
        comparisonDialog = new TableCompareDialog(nullptr);
    comparisonDialog->appendTable(QVariantMap{{QStringLiteral("objectAlias"), alias}});
}

// ---- the creator -------------------------------------------------------------------------------

QString ClassifierDiffProcedureBusinessLogicCreator::getDestinationPurpose()
{
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString ClassifierDiffProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("TableCompare");
}

BaseBusinessLogic *ClassifierDiffProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                       const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new ClassifierDiffProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
