// A library in plugins/fieldedits whose root object is no field-editor
// creator: the registry must skip it and say so.
#include <QObject>
#include <QtPlugin>

class NotAFieldEditCreator : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.SomethingElse/1.0")
};

#include "wrongiidplugin.moc"
