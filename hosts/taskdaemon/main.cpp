// Host program of the task daemon: runs the task scheduler against the
// database of its settings until SIGTERM or SIGINT. The settings come from
// the machine-wide settings and the command line (-h, -p, -d, -U, -P, -dr,
// --nr, --LL, --LFN); it ends with 1 when the start-up fails.

#include "dbtaskdaemonbasecontroller.h"
#include "hostprogram.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zvtaskdaemon-host"));
    if (zvhost::printUsageOnHelp(QCoreApplication::arguments(),
                                 (QByteArray("Usage: zvtaskdaemon-host [options]\n"
                                             "Runs the task scheduler of the database until SIGTERM or SIGINT.\n") +
                                  zvhost::databaseOptionsUsage)
                                     .constData()))
        return 0;
    int code = 0;
    {
        DBTaskDaemonBaseController controller(QStringLiteral("1.2.0"), QStringLiteral("1"), QStringLiteral("Vorn"),
                                              QStringLiteral("ZV"), QStringLiteral("s_content_meta"));
        code = zvhost::run(app, controller);
    }
    return code;
}
