// The CSV import procedure.
#include "csvloadbusinesslogic.h"

#include "importcsvdatadialog.h"

CsvLoadBusinessLogic::CsvLoadBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
}

CsvLoadBusinessLogic::~CsvLoadBusinessLogic() = default;

void CsvLoadBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    Q_UNUSED(properties)
    // The window has no owner: it deletes itself when closed.
    auto *dialog = new ImportCsvDataDialog(nullptr);
    dialog->show();
}

// ---- the creator -------------------------------------------------------------------------------

QString CsvLoadBusinessLogicCreator::getDestinationPurpose()
{
    // The purpose is named literally: the type alias of procedures.
    return QString::fromUtf8("Процедура");
}

QString CsvLoadBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("ImportCsvData");
}

BaseBusinessLogic *CsvLoadBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                       const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    return new CsvLoadBusinessLogic(objectInfo, parentObjectInfo);
}
