// The plug-in's root: the creator of the procedure "Help_".
#include "helpviewerprocedure.h"

#include <QtPlugin>

class HelpViewerProcedureBusinessLogicCreatorPlugin : public HelpViewerProcedureBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.HelpViewerProcedureBusinessLogicCreator" FILE "helpviewerprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)
};

#include "helpviewerprocedurebusinesslogic.moc"
