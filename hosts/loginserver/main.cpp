// Host program of the login server: answers the login commands of other
// instances ("GetUsers", "CheckUser") against the users dictionary of the
// database of its settings until SIGTERM or SIGINT. The settings come from
// the machine-wide settings and the command line (-h, -p, -d, -U, -P, -dr,
// --nr, --LL, --LFN, --login-cert, --login-key); it ends with 1 when the
// start-up fails, a certificate or key that cannot serve TLS included.
// Without TLS files the server listens on 127.0.0.1 only.

#include "dbloginserverbasecontroller.h"
#include "hostprogram.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zvloginserver-host"));
    if (zvhost::printUsageOnHelp(
            QCoreApplication::arguments(),
            (QByteArray("Usage: zvloginserver-host [options]\n"
                        "Answers the login commands of other instances until SIGTERM or SIGINT.\n"
                        "  --login-cert <file> the server's certificate, PEM (the settings' loginServerCertificateFile)\n"
                        "  --login-key <file>  its private key, PEM without a pass phrase (loginServerKeyFile)\n") +
             zvhost::databaseOptionsUsage)
                .constData()))
        return 0;
    int code = 0;
    {
        DBLoginServerBaseController controller(QStringLiteral("1.2.0"), QStringLiteral("1"), QStringLiteral("Vorn"),
                                               QStringLiteral("ZV"), QStringLiteral("s_content_meta"));
        code = zvhost::run(app, controller);
    }
    return code;
}
