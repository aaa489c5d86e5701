#pragma once

// Answers a modal dialog or a popup menu once it is shown, however late it
// comes: a single shot after a fixed time finds nothing on a loaded machine
// (the code before the dialog's exec took longer) and leaves the dialog
// open for ever, or it comes before the dialog and answers nothing.
//
// The poll runs every 10 ms from whatever event loop runs, the dialog's or
// the menu's own exec included, and ends with the first widget it finds or
// with its context: a local object of the test function (declared after
// what the action uses), so that a dialog that never came leaves no poll
// behind that would answer a dialog of a later test.

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace zvtest {

// Runs action() once condition() holds: polled as the dialogs are.
template <typename Condition, typename Action>
void when(QObject *context, Condition condition, Action action)
{
    auto *timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, condition, action]() {
        if (!condition())
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

namespace detail {

template <typename T, typename Find, typename Wanted, typename Action>
void whenShown(QObject *context, Find find, Wanted wanted, Action action)
{
    const auto shown = [find, wanted]() -> T * {
        T *widget = qobject_cast<T *>(find());
        return widget && widget->isVisible() && wanted(widget) ? widget : nullptr;
    };
    when(context, [shown]() { return shown() != nullptr; }, [shown, action]() { action(shown()); });
}

} // namespace detail

// Runs action(T *) on the next visible modal widget that is a T (the
// active modal widget: the topmost dialog) and for which wanted(T *) is
// true: a modal wait dialog that shows while the code works is a QDialog
// too.
template <typename T, typename Wanted, typename Action>
void whenModal(QObject *context, Wanted wanted, Action action)
{
    detail::whenShown<T>(context, []() { return QApplication::activeModalWidget(); }, wanted, action);
}

template <typename T = QWidget, typename Action>
void whenModal(QObject *context, Action action)
{
    whenModal<T>(context, [](T *) { return true; }, action);
}

// Runs action(T *) on the next visible popup that is a T (a menu's exec).
template <typename T = QMenu, typename Action>
void whenPopup(QObject *context, Action action)
{
    detail::whenShown<T>(context, []() { return QApplication::activePopupWidget(); }, [](T *) { return true; },
                         action);
}

// The visible button of the dialog with the text (a message box's or the
// program's own message dialog's), or nullptr.
inline QAbstractButton *visibleButton(QWidget *dialog, const QString &text)
{
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
        if (button->isVisible() && button->text() == text)
            return button;
    return nullptr;
}

// Answers the dialog with its button of that text, in one step; without
// such a button the dialog is closed (so that the test goes on and fails
// on what it checks). Whether the button was there is the result.
inline bool pressButton(QWidget *dialog, const QString &text)
{
    if (QAbstractButton *button = visibleButton(dialog, text)) {
        button->click();
        return true;
    }
    dialog->close();
    return false;
}

} // namespace zvtest
