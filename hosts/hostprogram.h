#pragma once

// What the three host programs share: SIGTERM and SIGINT end the event
// loop in an orderly way (the handler only writes to a socket pair; the
// loop reads it and quits), and the controller is driven in its fixed
// order: init, the loop only when init succeeded, destroy. Files and
// directories a host makes are private to its account.

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zvhost {

inline int *signalPipe()
{
    static int fds[2] = {-1, -1};
    return fds;
}

inline void onSignal(int)
{
    const char c = 1;
    (void)::write(signalPipe()[1], &c, 1);
}

// The database options every daemon host reads (the settings' values
// otherwise).
inline constexpr char databaseOptionsUsage[] =
    "  -dr <driver>      database driver (QPSQL)\n"
    "  -h <host>         database host\n"
    "  -p <port>         database port\n"
    "  -d <name>         database name\n"
    "  -U <user>         database account\n"
    "  -P <password>     its password (prefer the settings, readable by the service account only)\n"
    "  --nr              no reconnection prompt\n"
    "  --LL <level>      log level\n"
    "  --LFN <file>      log file\n"
    "  --help            this text\n";

// True (after printing the usage on standard output) when the command
// line asks for --help; the host then ends with 0 and starts nothing.
inline bool printUsageOnHelp(const QStringList &arguments, const char *usage)
{
    if (!arguments.contains(QStringLiteral("--help")))
        return false;
    fputs(usage, stdout);
    fflush(stdout);
    return true;
}

// The value after "name" on the command line, or fallback.
inline QString optionValue(const QStringList &arguments, const QString &name, const QString &fallback)
{
    const int i = arguments.indexOf(name);
    return i >= 0 && i + 1 < arguments.size() ? arguments.at(i + 1) : fallback;
}

// Large blocks (a command's line, a download block and its base64 text) are
// taken from the system and given back at once. The allocator otherwise
// raises its threshold for that to the largest block freed so far and keeps
// such blocks in its per-thread arenas: a host that had served many peers
// which read nothing held 100 MB and more beyond what it still used.
inline void returnLargeBlocks()
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

// Quits the application on SIGTERM or SIGINT; false when the socket pair
// cannot be made.
inline bool quitOnTermination(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe()) != 0)
        return false;
    auto *notifier = new QSocketNotifier(signalPipe()[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app]() {
        char c;
        (void)::read(signalPipe()[0], &c, 1);
        app.quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return true;
}

// A controller with threads of its own (the database connections' ones)
// ends them here, before the application object goes; one without has
// nothing to end.
template <typename Controller>
auto endThreads(Controller &controller, int) -> decltype(controller.endThreads(), void())
{
    controller.endThreads();
}

template <typename Controller>
void endThreads(Controller &, long)
{
}

// The controller's run: 1 when init fails (nothing else runs), otherwise
// the event loop's code; destroy follows the loop in either case of a
// started controller. The controller's threads have ended when it returns.
template <typename Controller>
int run(QCoreApplication &app, Controller &controller)
{
    // Whatever a host writes (temporary directories, received files, logs)
    // belongs to its account alone: 0700 directories, 0600 files.
    ::umask(077);
    returnLargeBlocks();
    if (!quitOnTermination(app))
        return 2;
    if (!controller.init()) {
        endThreads(controller, 0);
        return 1;
    }
    const int code = app.exec();
    controller.destroy();
    endThreads(controller, 0);
    return code;
}

} // namespace zvhost
