// A plug-in whose root object is no driver creator.

#include <QObject>
#include <QtPlugin>

class OtherPlugin : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.SomethingElse/1.0")
};

#include "otherplugin.moc"
