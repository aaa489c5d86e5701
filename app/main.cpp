// The desktop program: builds the project's controller and lets it run the
// start-up, the main window and the shutdown. Exit code 1 when the start-up
// ends early (no database, refused login, cancelled project choice, batch
// script); otherwise the event loop's code.
#include "halcyontq9controller.h"
#include "zvconstants.h"

#ifdef ZVAPP_WITH_WEB_ENGINE
#include "basewebview.h"
#endif

#include <QApplication>

#include <unistd.h>

int main(int argc, char *argv[])
{
#ifdef ZVAPP_WITH_WEB_ENGINE
    // Report pages and other web views: the engine may first start inside
    // a plug-in, after the application exists, so the shared OpenGL context
    // is asked for before. Chromium refuses to run as root with its
    // sandbox; any other user keeps it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web view's creator "baseWebView" registers when its library is
    // loaded; naming the class keeps the library in the program.
    BaseWebPage::isLocalPlatformUrl(QUrl());
#endif
    QApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Qt's own texts (context menus, OK/Cancel) in Russian.
    BaseGuiController::installQtTranslations();
    int code = 1;
    {
        HalcyonTq9Controller controller(QLatin1String(zv::platformVersion), QLatin1String(zv::projectVersion),
                                        QLatin1String(zv::organizationName), QLatin1String(zv::projectName),
                                        QStringLiteral("s_content_meta"));
        if (controller.init() && controller.createGui()) {
            code = app.exec();
            controller.destroy();
        }
    }
    return code;
}
