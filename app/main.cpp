// The desktop program: builds the project's controller and lets it run the
// start-up, the main window and the shutdown. Exit code 1 when the start-up
// ends early (no database, refused login, cancelled project choice, batch
// script); otherwise the event loop's code.
#include "credentialstore.h"
#include "halcyontq9controller.h"
#include "objects/objectwidget.h"
#include "startupphases.h"
#include "startupprobe.h"
#include "webviewcreator.h"
#include "zvconstants.h"

#include <QApplication>
#include <QTimer>

#include <unistd.h>

int main(int argc, char *argv[])
{
    zvstartup::phase("main");
    // The project list reads its passwords from the credential store; its
    // bus connection is made meanwhile on a thread of its own.
    zvcredentials::prepareStore();
#ifdef ZVAPP_WITH_WEB_ENGINE
    // Chromium refuses to run as root with its sandbox; any other user
    // keeps it.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    QApplication app(argc, argv);
    zvstartup::phase("application");
#ifdef ZVAPP_WITH_WEB_ENGINE
    // The form component of web pages and the web engine under it are not
    // linked to the program: linked, the engine would make its shared
    // OpenGL context while the application is made (GLX, the software
    // rasteriser and its compiler, 0.1-0.2 s), and opened before the login
    // window they are 35-40 ms of every start. A stand-in creator of
    // "baseWebView" takes the component's place among the built-in
    // creators and opens its library on the first web view.
    WebViewCreator::registerDeferred(QLatin1String(ZVAPP_WEB_LIBRARY));
#endif
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Qt's own texts (context menus, OK/Cancel) in Russian.
    BaseGuiController::installQtTranslations();
    int code = 1;
    {
        HalcyonTq9Controller controller(QLatin1String(zv::platformVersion), QLatin1String(zv::projectVersion),
                                        QLatin1String(zv::organizationName), QLatin1String(zv::projectName),
                                        QStringLiteral("s_content_meta"));
        zvstartup::phase("controller");
#ifdef ZVAPP_WITH_WEB_ENGINE
        // While the login window waits for the user the library is opened
        // from its event loop, ahead of the login's own plug-ins (several
        // link the component and would load the engine in the login).
        QObject::connect(&controller, &BaseGuiController::userConnectionStarted, &app, [&app] {
            if (!WebViewCreator::isLoaded())
                QTimer::singleShot(0, &app, [] {
                    WebViewCreator::load();
                    zvstartup::phase("web views");
                });
        });
#endif
        if (controller.init() && controller.createGui()) {
            if (zvstartup::phasesEnabled())
                QTimer::singleShot(0, &app, [] { zvstartup::phase("event loop"); });
            zvstartup::startListProbe(&controller);
            code = app.exec();
            controller.destroy();
        }
        // The database connections' threads end before the application
        // object goes, as the hosts' do (docs/zvdb.md "A program's end").
        controller.endThreads();
    }
    return code;
}
