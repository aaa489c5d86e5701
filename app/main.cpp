// The desktop program: builds the project's controller and lets it run the
// start-up, the main window and the shutdown. Exit code 1 when the start-up
// ends early (no database, refused login, cancelled project choice, batch
// script); otherwise the event loop's code.
#include "halcyontq9controller.h"
#include "startupphases.h"
#include "startupprobe.h"
#include "zvconstants.h"

#ifdef ZVAPP_WITH_WEB_ENGINE
#include "basewebview.h"
#endif

#include <QApplication>
#include <QTimer>

#include <unistd.h>

int main(int argc, char *argv[])
{
    zvstartup::phase("main");
#ifdef ZVAPP_WITH_WEB_ENGINE
    // Report pages and other web views. The web engine's shared OpenGL
    // context is made when the first web view is (BaseWebPage::prepareEngine),
    // not here: asked for before the application exists, Qt makes it at once
    // (GLX, the software rasteriser and its compiler loaded at every start,
    // 0.2 s before the login window on a loaded machine) whether the user
    // ever opens a web page or not. Chromium refuses to run as root with its
    // sandbox; any other user keeps it.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web view's creator "baseWebView" registers when its library is
    // loaded; naming the class keeps the library in the program.
    BaseWebPage::isLocalPlatformUrl(QUrl());
#endif
    QApplication app(argc, argv);
    zvstartup::phase("application");
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Qt's own texts (context menus, OK/Cancel) in Russian.
    BaseGuiController::installQtTranslations();
    int code = 1;
    {
        HalcyonTq9Controller controller(QLatin1String(zv::platformVersion), QLatin1String(zv::projectVersion),
                                        QLatin1String(zv::organizationName), QLatin1String(zv::projectName),
                                        QStringLiteral("s_content_meta"));
        zvstartup::phase("controller");
        if (controller.init() && controller.createGui()) {
            if (zvstartup::phasesEnabled())
                QTimer::singleShot(0, &app, [] { zvstartup::phase("event loop"); });
            zvstartup::startListProbe(&controller);
            code = app.exec();
            controller.destroy();
        }
    }
    return code;
}
