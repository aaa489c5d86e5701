// The plug-in's root: the creator of the procedure "Search".
#include "fulltextfindprocedure.h"

#include <QtPlugin>

class FullTextFindProcedureBusinessLogicCreatorPlugin : public FullTextFindProcedureBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.FullTextFindProcedureBusinessLogicCreator" FILE "fulltextfindprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)
};

#include "fulltextfindprocedurebusinesslogic.moc"
