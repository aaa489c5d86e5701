/*
 * Runs the one-time setup of a form test, then turns a markup fragment into a live widget, saves
 * its picture and reads record ids back for comparison. Setup comes first, since building a form
 * relies on the global helpers it creates.
 */
#include "formtestutil.h"

#include "guihelper.h"
#include "objectbasetemplate.h"
#include "objectguihelper/objectguihelper.h"
#include "scripthelper.h"
#include "stylehelper.h"
#include "objects/objectbasecreator.h"
#include "platformtestenv.h"

#include <QDebug>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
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

bool initGuiFormGlobals(int level, bool initGuiHelper)
{
    // The first-call flag is shared with initFormGlobals: if a test has already called that
    // directly, this returns false and none of the helpers below are created.
    if (!initFormGlobals(level))
        return false;
    // Number texts go through the numeral library of the script helper.
    if (scriptHelper)
        scriptHelper->init();
    if (!guiHelper)
        guiHelper = new GuiHelper();
    if (!styleHelper)
        new StyleHelper();
    createObjectGuiHelper();
    objectGuiHelper->preInit();
    if (initGuiHelper)
        objectGuiHelper->init();
    return true;
}

ObjectBaseTemplate *parseTemplate(const QString &body)
{
    // The body is pasted in as raw markup, so characters such as & and < in its texts must already
    // be escaped.
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gui version=\"0.1\">\n") + body
                         + QStringLiteral("\n</gui>");
    return ObjectBaseTemplate::parseObjectTemplate(text.toUtf8());
}

ObjectWidget *buildForm(const QString &body, const ObjectPropertyList &properties)
{
    ObjectBaseTemplate *root = parseTemplate(body);
    ObjectWidget *form = ObjectWidgetCreator::createObjectWidget(root, properties, nullptr, nullptr, true);
    // Without a form the tree is freed here; with one it is left alive.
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
    // grab() renders the widget even if it was never shown.
    widget->grab().save(path);
    return path;
}

QList<quint64> idsBySql(const QString &connectionName, const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database(connectionName));
    QList<quint64> ids;
    if (!query.exec(sql)) {
        qWarning() << "query failed" << query.lastError().text();
        return ids;
    }
    // A NULL or non-numeric first column yields 0 and still adds an entry.
    while (query.next())
        ids << query.value(0).toULongLong();
    return ids;
}

} // namespace zvformtest
