#pragma once

// Whether a call waited in an event loop of its own: an event posted just
// before it is handled inside such a loop, and only there. A call that
// returns "at once" (without a wait) leaves it unhandled; no clock is read,
// so a loaded machine gives the same answer.

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

namespace zvtest {

template <typename Call>
bool waitsInALoop(Call &&call)
{
    QObject context;
    bool handled = false;
    QTimer::singleShot(0, &context, [&handled] { handled = true; });
    call();
    return handled;
}

} // namespace zvtest
