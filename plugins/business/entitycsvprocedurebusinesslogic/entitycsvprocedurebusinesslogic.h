#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"

// The procedure "entityToCsv": the data of an exchange protocol's entity
// into a CSV file, with a separator the user types (it may be longer than
// one character). "protocolObjectId" names the protocol; run from the menu
// without it, the procedure offers the protocols to choose from.
// "fileNameCSV" may name the file; otherwise a save dialog asks.
class EntityCsvProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    EntityCsvProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;
};

class EntityCsvProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.EntityCsvProcedureBusinessLogicCreator" FILE "entitycsvprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
