#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"
#include "modulediagramfilterwidget.h"

#include <QPointer>

// The procedure "ExportMetaStructure": a chooser of dictionaries,
// information registers, functional tables and subsystems, then their
// metadata structure (objects, fields, part tables, register fields,
// subsystem entries) into a workbook the user names.
class MetadataExportProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    MetadataExportProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    ~MetadataExportProcedureBusinessLogic() override;
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

    // The chooser of the last run (null before the first one).
    ModuleDiagramFilterWidget *chooser() const { return filterWidget; }

public slots:
    void on_filterApply(QSharedPointer<ModuleFilter> filter, ModuleDiagramFilterWidget::ReturnStatus status);

private:
    QPointer<ModuleDiagramFilterWidget> filterWidget;
};

class MetadataExportProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.MetadataExportProcedureBusinessLogicCreator" FILE
                      "metadataexportprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
