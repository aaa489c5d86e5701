// One source, built into several plug-ins that differ by the class they
// serve (TEST_PLUGIN_CLASS) and by their description (TEST_PLUGIN_NAME);
// with TEST_PLUGIN_PLAIN the root instance is a creator that declares no
// creator interface; with TEST_PLUGIN_DECLARED its metadata names the class
// it serves (a file written per plug-in by the build). The classes have internal linkage, so that the plug-ins
// loaded into one process never share a definition.
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include <QLabel>
#include <QPointer>
#include <QtPlugin>

namespace {

class PluginLabel : public ObjectWidget
{
public:
    explicit PluginLabel(const ObjectPropertyList &properties)
    {
        label = new QLabel(QStringLiteral(TEST_PLUGIN_NAME));
        setProperties(properties);
    }
    ~PluginLabel() override { delete label.data(); }
    QWidget *getWidget() const override { return label.data(); }

private:
    QPointer<QLabel> label;
};

#ifdef TEST_PLUGIN_PLAIN
class TestPluginCreator : public ObjectBaseCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.Test.PlainCreator/1.0")

public:
    TestPluginCreator() { objectClass = QStringLiteral(TEST_PLUGIN_CLASS); }
};
#else
class TestPluginCreator : public ObjectWidgetCreator
{
    Q_OBJECT
#ifdef TEST_PLUGIN_DECLARED
    Q_PLUGIN_METADATA(IID ObjectWidgetCreator_iid FILE "testcreatorplugin.json")
#else
    Q_PLUGIN_METADATA(IID ObjectWidgetCreator_iid)
#endif
    Q_INTERFACES(ObjectWidgetCreator)

public:
    TestPluginCreator()
    {
        objectClass = QStringLiteral(TEST_PLUGIN_CLASS);
        objectDescription = QStringLiteral(TEST_PLUGIN_NAME);
    }
    ObjectBase *construct(const ObjectPropertyList &properties) override { return new PluginLabel(properties); }
};
#endif

} // namespace

#include "testcreatorplugin.moc"
