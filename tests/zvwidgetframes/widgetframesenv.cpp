/*
 * Plug-ins are looked up under ZV_STORAGE_DIR, while savePng writes its images below ZV_BINARY_DIR
 * through outputDir; both variables are read anew on each call.
 */
#include "widgetframesenv.h"

#include "formtestutil.h"
#include "objectproperty.h"

#include <QDir>
#include <QPluginLoader>
#include <QProcess>
#include <QWidget>
#include <QtDebug>

namespace zvframetest {

void initGlobals(int level)
{
    zvformtest::initGuiFormGlobals(level, true);
}

ObjectWidgetCreator *loadCreator(const QString &name)
{
    const QString path = QDir(qEnvironmentVariable("ZV_STORAGE_DIR"))
                             .filePath(QStringLiteral("halcyon/plugins/widgets/lib%1.so").arg(name));
    // The local loader may go out of scope: its destructor does not unload the library, so the
    // returned creator stays valid.
    QPluginLoader loader(path);
    QObject *instance = loader.instance();
    if (!instance) {
        qWarning() << "no plug-in" << path << loader.errorString();
        return nullptr;
    }
    // The interface id selects the creator's subobject; qt_metacast returns it as void*, already
    // adjusted, hence the static_cast.
    return static_cast<ObjectWidgetCreator *>(instance->qt_metacast(ObjectWidgetCreator_iid));
}

ObjectPropertyPointer value(const QString &name, const QVariant &value)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(name, value));
}

QString outputDir()
{
    QString base = qEnvironmentVariable("ZV_BINARY_DIR");
    if (base.isEmpty())
        base = QDir::tempPath();
    const QString dir = QDir(base).filePath(QStringLiteral("test-screenshots"));
    // Creates missing parents too and accepts an existing directory, so repeated calls are fine.
    QDir().mkpath(dir);
    return dir;
}

QString savePng(QWidget *widget, const QString &name)
{
    const QString path = QDir(outputDir()).filePath(QStringLiteral("widgetframes-%1.png").arg(name));
    // Renders the widget even when it is not shown; a repeated name overwrites the earlier image.
    widget->grab().save(path);
    return path;
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // False on a failed start or after 30 seconds; the exit code is not considered.
    if (!process.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace zvframetest
