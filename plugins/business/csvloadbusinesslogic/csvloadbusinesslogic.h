#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"

// The procedure "ImportCsvData": every run opens a CSV import window of its
// own (an exchange regulation and a file).
class CsvLoadBusinessLogic : public ProcedureBusinessLogic
{
public:
    CsvLoadBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    ~CsvLoadBusinessLogic() override;
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;
};

class CsvLoadBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.CsvLoadBusinessLogic" FILE "csvloadbusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
