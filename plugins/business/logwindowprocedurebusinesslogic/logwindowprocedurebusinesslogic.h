#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"

// The procedure "showLogMessage": every operation opens a further window
// (the component "showLogMessageDialog") tied to the log signal of the
// system utilities, so that it shows each log line written from then on;
// lines written before it opened are not replayed.
class LogWindowProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    LogWindowProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;
};

class LogWindowProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.LogWindowProcedureBusinessLogicCreator" FILE "logwindowprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
