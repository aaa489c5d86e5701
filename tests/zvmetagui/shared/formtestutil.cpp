#include "formtestutil.h"

#include "objectbasetemplate.h"
#include "objects/objectbasecreator.h"
#include "platformtestenv.h"

#include <QDir>
#include <QWidget>

namespace zvformtest {

bool initFormGlobals(int level)
{
    zvtest::installLogCapture();
    zvtest::initCoreGlobals(level);
    static bool done = false;
    if (done)
        return false;
    done = true;
    return true;
}

ObjectBaseTemplate *parseTemplate(const QString &body)
{
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gui version=\"0.1\">\n") + body
                         + QStringLiteral("\n</gui>");
    return ObjectBaseTemplate::parseObjectTemplate(text.toUtf8());
}

ObjectWidget *buildForm(const QString &body, const ObjectPropertyList &properties)
{
    ObjectBaseTemplate *root = parseTemplate(body);
    ObjectWidget *form = ObjectWidgetCreator::createObjectWidget(root, properties, nullptr, nullptr, true);
    if (!form)
        ObjectBaseTemplate::deleteTree(root);
    return form;
}

QString pngDir()
{
    QString dir = qEnvironmentVariable("ZV_TEST_PNG_DIR");
    if (dir.isEmpty())
        dir = QDir::temp().filePath(QStringLiteral("zvmetagui-png"));
    QDir().mkpath(dir);
    return dir;
}

QString savePng(QWidget *widget, const QString &name)
{
    const QString path = QDir(pngDir()).filePath(name + QStringLiteral(".png"));
    widget->grab().save(path);
    return path;
}

} // namespace zvformtest
