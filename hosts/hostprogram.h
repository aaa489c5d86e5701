#pragma once

// What the three host programs share: SIGTERM and SIGINT end the event
// loop in an orderly way (the handler only writes to a socket pair; the
// loop reads it and quits), and the controller is driven in its fixed
// order: init, the loop only when init succeeded, destroy.

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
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

// The controller's run: 1 when init fails (nothing else runs), otherwise
// the event loop's code; destroy follows the loop in either case of a
// started controller.
template <typename Controller>
int run(QCoreApplication &app, Controller &controller)
{
    if (!quitOnTermination(app))
        return 2;
    if (!controller.init()) {
        return 1;
    }
    const int code = app.exec();
    controller.destroy();
    return code;
}

} // namespace zvhost
