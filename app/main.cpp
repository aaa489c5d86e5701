// The desktop program: builds the project's controller and lets it run the
// start-up, the main window and the shutdown. Exit code 1 when the start-up
// ends early (no database, refused login, cancelled project choice, batch
// script); otherwise the event loop's code.
#include "halcyontq9controller.h"
#include "zvconstants.h"

#include <QApplication>

int main(int argc, char *argv[])
{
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
