// The plug-in's root: the creator of the report designer frame "reportFrame".
#include "reportframe.h"

#include <QtPlugin>

class ReportFrameCreatorPlugin : public ReportFrameCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.ReportFrameCreator" FILE "reportdesignerwebengine.json")
    Q_INTERFACES(ObjectWidgetCreator)
};

#include "reportdesignerwebengine.moc"
