/*
 * Gives the plug-in tests their set-up: one call prepares the form globals, another loads a
 * creator by plug-in name, a third wraps a named value as a property.
 */
#include "widgetpluginsenv.h"

#include "objectproperty.h"

#include <QDir>
#include <QPluginLoader>
#include <QtDebug>

namespace zvwidgettest {

void initGlobals(int level)
{
    zvformtest::initGuiFormGlobals(level, true);
}

ObjectWidgetCreator *loadCreator(const QString &name)
{
    const QString path = QDir(qEnvironmentVariable("ZV_STORAGE_DIR"))
                             .filePath(QStringLiteral("halcyon/plugins/widgets/lib%1.so").arg(name));
    QPluginLoader loader(path);
    QObject *instance = loader.instance();
    if (!instance) {
        qWarning() << "no plug-in" << path << loader.errorString();
        return nullptr;
    }
    // qt_metacast looks the interface up by its id string and returns a pointer already adjusted
    // to it, or null when the object lacks it.
    return static_cast<ObjectWidgetCreator *>(instance->qt_metacast(ObjectWidgetCreator_iid));
}

ObjectPropertyPointer value(const QString &name, const QVariant &value)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(name, value));
}

} // namespace zvwidgettest
