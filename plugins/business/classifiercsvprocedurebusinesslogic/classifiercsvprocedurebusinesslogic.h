#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"

// The procedure "classifierToCsv": the positions of a classifier (a record
// of "КаталогКлассификаторов", "classifierId") into a CSV file the user
// names. Run from the menu without the id, it offers the classifiers.
class ClassifierCsvProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    ClassifierCsvProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;
};

class ClassifierCsvProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.ClassifierCsvProcedureBusinessLogicCreator" FILE
                      "classifiercsvprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
