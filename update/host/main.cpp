// Host program of the update service: runs UpdateServerBase on the main
// thread's event loop until SIGINT or SIGTERM.
//
//   zvupdateserverhost [--config <path>] [--listen <address>] [--log <level>]
//                      [--max-pending <MiB>]
//
// Without --config the server reads "config.xml" beside the program (and
// writes the defaults there, listening on the loopback address, when it is
// missing). A --config that names no file ends the program with 1: a typo
// must not start a server with the defaults. --listen overrides the
// configuration's listen address.

#include "hostprogram.h"
#include "log.h"
#include "systemutils.h"
#include "updateserverbase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    (void)::write(signalPipe[1], &c, 1);
}
} // namespace

int main(int argc, char *argv[])
{
    // What the server writes (received builds, its configuration, logs) is
    // its account's alone.
    ::umask(077);
    zvhost::returnLargeBlocks();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zvupdateserverhost"));
    SystemUtils utils;

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption configOption(QStringLiteral("config"), QStringLiteral("Configuration file."),
                                    QStringLiteral("path"));
    parser.addOption(configOption);
    QCommandLineOption listenOption(QStringLiteral("listen"),
                                    QStringLiteral("Local address to listen on (overrides the configuration)."),
                                    QStringLiteral("address"));
    parser.addOption(listenOption);
    QCommandLineOption logOption(QStringLiteral("log"), QStringLiteral("Log level (a number, standard error)."),
                                 QStringLiteral("level"));
    parser.addOption(logOption);
    QCommandLineOption pendingOption(QStringLiteral("max-pending"),
                                     QStringLiteral("What all peers' queues and sockets may hold together (MiB)."),
                                     QStringLiteral("MiB"));
    parser.addOption(pendingOption);
    parser.setApplicationDescription(QStringLiteral("The update server: serves the builds of its configuration."));
    parser.process(app);

    if (parser.isSet(configOption) && !QFileInfo(parser.value(configOption)).isFile()) {
        fprintf(stderr, "zvupdateserverhost: the configuration %s does not exist\n",
                qPrintable(parser.value(configOption)));
        return 1;
    }

    if (parser.isSet(logOption))
        logLevel = parser.value(logOption).toInt();

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return 2;
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&]() {
        char c;
        (void)::read(signalPipe[0], &c, 1);
        app.quit();
    });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    UpdateServerBase server;
    if (parser.isSet(configOption))
        server.setConfigFilePath(parser.value(configOption));
    if (parser.isSet(listenOption))
        server.setListenAddress(parser.value(listenOption));
    if (parser.isSet(pendingOption))
        server.setMaxPendingOutputTotal(parser.value(pendingOption).toLongLong() * 1024 * 1024);
    if (!server.start()) {
        fprintf(stderr, "zvupdateserverhost: the update server did not start (configuration %s)\n",
                qPrintable(server.getConfigFilePath()));
        return 1;
    }
    fprintf(stdout, "listening %u\n", unsigned(server.listeningPort()));
    fflush(stdout);
    const int rc = app.exec();
    server.stop();
    return rc;
}
