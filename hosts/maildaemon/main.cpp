// Host program of the mail daemon: carries the journal messages of the
// database of its settings to and from other instances until SIGTERM or
// SIGINT. The settings come from the machine-wide settings and the command
// line (-h, -p, -d, -U, -P, -dr, --nr, --LL, --LFN); it ends with 1 when
// the start-up fails.

#include "dbmaildaemonbasecontroller.h"
#include "hostprogram.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zvmaildaemon-host"));
    int code = 0;
    {
        DBMailDaemonBaseController controller(QStringLiteral("1.2.0"), QStringLiteral("1"), QStringLiteral("Vorn"),
                                              QStringLiteral("ZV"), QStringLiteral("s_content_meta"));
        code = zvhost::run(app, controller);
    }
    return code;
}
