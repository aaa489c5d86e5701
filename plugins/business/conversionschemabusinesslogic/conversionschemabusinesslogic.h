#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"

#include "protocolxsdgenerator.h"

// The procedure "GenerateConvertationXsd" on one record of
// "Справочник.ПротоколыОбмена" (the property "objectInfo"): with the
// property "generateOperationType" "generateXsd" (the default) it stores the
// XML Schema of the protocol's exchange files in the record's "XsdСхема" and
// refreshes the form ("rootObjectWidget"); with "exportToXml" it writes the
// data of the entities the protocol exports as XML into a file the user
// names.
class ConversionSchemaBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    ConversionSchemaBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    ~ConversionSchemaBusinessLogic() override = default;

    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

private:
    void generateProtocolXsd(const ObjectPropertyList &properties);
    void exportDataToXml(const ObjectPropertyList &properties);
    // The protocol Код of "objectInfo"; 0 (and the notice shown) when the
    // record is not saved.
    quint64 protocolOf(const ObjectPropertyList &properties);
    bool readProtocol(quint64 code);
    bool readPackageInfoParameters(quint64 code, QList<PackageInfoParameter> &parameters);
    void failWith(const QString &message, bool error);

    quint64 databaseStructureCode = 0;
    bool calculateHash = false;
};

class ConversionSchemaBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.ConversionSchemaBusinessLogicCreator" FILE "conversionschemabusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
