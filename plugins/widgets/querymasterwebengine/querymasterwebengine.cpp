// The plug-in's root: the creator of the meta-query constructor frame
// "queryConstructFrame".
#include "queryconstructframe.h"

#include <QtPlugin>

class QueryConstructFrameCreatorPlugin : public QueryConstructFrameCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.QueryConstructFrameCreator" FILE "querymasterwebengine.json")
    Q_INTERFACES(ObjectWidgetCreator)
};

#include "querymasterwebengine.moc"
