// The plug-in's root: the creator of the procedure "FindLinks".
#include "referencesfinderprocedure.h"

#include <QtPlugin>

class ReferencesFinderProcedureBusinessLogicCreatorPlugin : public ReferencesFinderProcedureBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.ReferencesFinderProcedureBusinessLogicCreator" FILE "referencesfinderprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)
};

#include "referencesfinderprocedurebusinesslogic.moc"
