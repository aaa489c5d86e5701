#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"

#include <QPointer>

class TableCompareDialog;

// The procedure "TableCompare": each call hands the dictionary it names
// ("objectAlias", or "viewAlias" when "sender" is "classifier") to the
// comparison dialog of the procedure object, which it opens; the dialog
// collects the dictionaries of several calls.
class ClassifierDiffProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    ClassifierDiffProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    ~ClassifierDiffProcedureBusinessLogic() override;

    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

    TableCompareDialog *dialog() const { return comparisonDialog; }

private:
    // Made by the first call; later calls on the same object find it.
    QPointer<TableCompareDialog> comparisonDialog;
};

class ClassifierDiffProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.ClassifierDiffProcedureBusinessLogicCreator" FILE
                      "classifierdiffprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
