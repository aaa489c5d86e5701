// The desktop program: builds the project's controller and lets it run the
// start-up, the main window and the shutdown. Exit code 1 when the start-up
// ends early (no database, refused login, cancelled project choice, batch
// script); otherwise the event loop's code.
#include "halcyontq9controller.h"
#include "startupphases.h"
#include "startupprobe.h"
#include "zvconstants.h"

#include <QApplication>
#include <QTimer>

#include <dlfcn.h>
#include <unistd.h>

namespace {

#ifdef ZVAPP_WITH_WEB_ENGINE
QtMessageHandler previousHandler = nullptr;

// The web engine says once, as it is loaded, that it would rather have had
// its shared context before the application: the program makes that context
// itself, with its first web view (BaseWebPage::prepareEngine).
void loadMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

// The form component of web pages (the creator "baseWebView" registers as
// its library is loaded) and the web engine under it, loaded once the
// application exists. Linked to the program, the engine would make its
// shared OpenGL context while the application is made (GLX, the software
// rasteriser and its compiler, 0.1-0.2 s before the login window), whether
// the user ever opens a web page or not.
void loadWebViews()
{
    previousHandler = qInstallMessageHandler(loadMessages);
    void *library = dlopen(ZVAPP_WEB_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
    qInstallMessageHandler(previousHandler);
    if (!library)
        qWarning("zvapp: no web views: %s", dlerror());
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    zvstartup::phase("main");
#ifdef ZVAPP_WITH_WEB_ENGINE
    // Chromium refuses to run as root with its sandbox; any other user
    // keeps it.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    QApplication app(argc, argv);
    zvstartup::phase("application");
#ifdef ZVAPP_WITH_WEB_ENGINE
    loadWebViews();
    zvstartup::phase("web views");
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
