/*
 * Opens and closes one window again and again through its menu entry and prints memory figures to
 * stderr after each round, so that growth between rounds shows. startListProbe reads its settings
 * from the environment and queues the work on the event loop; runLists then triggers the entry and
 * waits for the window to appear and to go. The entry's text and the window's title must be equal,
 * since one name finds both.
 */
#include "startupprobe.h"

#include "startupphases.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <malloc.h>

namespace zvstartup {

namespace {

QAction *findMenuAction(const QString &text)
{
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *menu = qobject_cast<QMenu *>(widget);
        if (!menu)
            continue;
        for (QAction *action : menu->actions()) {
            // Mnemonic marks are dropped first, so "&Orders" matches the name "Orders"; an entry
            // that leads to a submenu is passed over even if its text matches.
            if (!action->menu() && !action->isSeparator() && action->text().remove(QLatin1Char('&')) == text)
                return action;
        }
    }
    return nullptr;
}

QWidget *findWindow(const QString &title)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // A closed window that lives on as a hidden widget counts as gone.
        if (widget->isVisible() && widget->windowTitle() == title)
            return widget;
    }
    return nullptr;
}

// Runs the event loop for about ms milliseconds, deferred deletions included.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents leaves deferred deletions pending here, so without this call widgets given
        // to deleteLater would still weigh on the figures.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (timer.elapsed() < ms);
}

// Waits up to ms milliseconds for the window titled so to be there (shown)
// or gone; true when it came to that.
bool waitWindow(const QString &title, bool shown, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        if ((findWindow(title) != nullptr) == shown)
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return false;
}

void runLists(const QString &name, int rounds)
{
    for (int round = 1; round <= rounds; ++round) {
        QAction *action = findMenuAction(name);
        if (!action) {
            std::fprintf(stderr, "zv-list-error no menu element %s\n", name.toUtf8().constData());
            return;
        }
        action->trigger();
        if (!waitWindow(name, true, 60000)) {
            std::fprintf(stderr, "zv-list-error the window %s did not open\n", name.toUtf8().constData());
            return;
        }
        settle(300);
        if (QWidget *window = findWindow(name))
            window->close();
        if (!waitWindow(name, false, 30000)) {
            std::fprintf(stderr, "zv-list-error the window %s did not close\n", name.toUtf8().constData());
            return;
        }
        settle(300);
        // Both values are taken before malloc_trim hands free heap pages back to the system; the
        // residentKb call in the output below gives what remains afterwards.
        const long resident = residentKb();
        const long heap = heapInUseKb();
        malloc_trim(0);
        std::fprintf(stderr, "zv-list %d %ld %ld %ld %d\n", round, resident, heap, residentKb(),
                     static_cast<int>(QApplication::topLevelWidgets().size()));
        std::fflush(stderr);
    }
}

} // namespace

void startListProbe(QObject *context)
{
    if (!phasesEnabled())
        return;
    const QString name = qEnvironmentVariable("ZV_STARTUP_LIST");
    // Unset means 10 rounds; text that is not a number reads as 0, which leaves just the baseline
    // line of round 0.
    const int rounds = qEnvironmentVariableIsSet("ZV_STARTUP_LIST_ROUNDS")
                           ? qEnvironmentVariableIntValue("ZV_STARTUP_LIST_ROUNDS")
                           : 10;
    const bool quit = qEnvironmentVariableIsSet("ZV_STARTUP_QUIT");
    if (name.isEmpty() && !quit)
        return;
    // Runs from the event loop, and not at all if context is destroyed first.
    QTimer::singleShot(0, context, [name, rounds, quit] {
        if (!name.isEmpty()) {
            settle(500);
            const long resident = residentKb();
            const long heap = heapInUseKb();
            malloc_trim(0);
            // Round 0 is the baseline, in the same columns as the later rounds.
            std::fprintf(stderr, "zv-list 0 %ld %ld %ld %d\n", resident, heap, residentKb(),
                         static_cast<int>(QApplication::topLevelWidgets().size()));
            runLists(name, rounds);
            phase("lists done");
            if (qEnvironmentVariableIsSet("ZV_STARTUP_LIST_DEBUG"))
                for (QWidget *w : QApplication::topLevelWidgets())
                    std::fprintf(stderr, "zv-debug %s '%s' visible %d parent %s\n", w->metaObject()->className(),
                                 w->windowTitle().toUtf8().constData(), w->isVisible(),
                                 w->parent() ? w->parent()->metaObject()->className() : "-");
        }
        if (quit)
            QCoreApplication::exit(0);
    });
}

} // namespace zvstartup
