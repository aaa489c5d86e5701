// Host program of the mail daemon: carries the journal messages of the
// database of its settings to and from other instances until SIGTERM or
// SIGINT. The settings come from the machine-wide settings and the command
// line (-h, -p, -d, -U, -P, -dr, --nr, --LL, --LFN, --listen); it ends
// with 1 when the start-up fails. The daemon's server listens on the
// loopback address unless --listen names another one.

#include "dbmaildaemonbasecontroller.h"
#include "hostprogram.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zvmaildaemon-host"));
    if (zvhost::printUsageOnHelp(
            QCoreApplication::arguments(),
            (QByteArray("Usage: zvmaildaemon-host [options]\n"
                        "Carries the journal messages of the database to and from other instances until\n"
                        "SIGTERM or SIGINT.\n"
                        "  --listen <address> local address of the daemon's server (127.0.0.1)\n") +
             zvhost::databaseOptionsUsage)
                .constData()))
        return 0;
    int code = 0;
    {
        DBMailDaemonBaseController controller(QStringLiteral("1.2.0"), QStringLiteral("1"), QStringLiteral("Vorn"),
                                              QStringLiteral("ZV"), QStringLiteral("s_content_meta"));
        code = zvhost::run(app, controller);
    }
    return code;
}
