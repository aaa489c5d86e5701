// The plug-in's root: the creator of the report executor procedure.
#include "reportexecutorprocedure.h"

#include <QtPlugin>

class ReportExecutorProcedureBusinessLogicCreatorPlugin : public ReportExecutorProcedureBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.ReportExecutorProcedureBusinessLogicCreator" FILE "reportrunnerwebengine.json")
    Q_INTERFACES(BaseBusinessLogicCreator)
};

#include "reportrunnerwebengine.moc"
