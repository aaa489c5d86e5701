// The plug-in's root: the creator of the procedure "Help".
#include "helpindexprocedure.h"

#include <QtPlugin>

class HelpIndexProcedureBusinessLogicCreatorPlugin : public HelpIndexProcedureBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.HelpIndexProcedureBusinessLogicCreator" FILE "helpindexprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)
};

#include "helpindexprocedurebusinesslogic.moc"
