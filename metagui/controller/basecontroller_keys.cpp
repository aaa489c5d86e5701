// The form's keyboard: Tab and Shift+Tab across components, keys offered to
// the components and then to their hot keys, the window keys, and the focus
// effect that follows the component holding the keyboard focus.
#include "controller/basecontroller.h"

#include "controller/controller_p.h"
#include "fieldedits/fieldedit.h"

#include "guihelper.h"
#include "log.h"

#include <QKeyEvent>
#include <QKeySequence>

// A subordinate walks the top controller's components too, but the signals and events still come
// to the controller this was called on.
void BaseController::installEventFilters()
{
    BaseController *top = topController();
    if (!top->rootWidget)
        return;
    for (const ObjectWidgetPointer &widget : top->rootWidget->getAllChildObjectWidgets(false)) {
        if (widget)
            installEventFilters(widget.data());
    }
}

// May be run again for the same component, as widgetsChanged() does when its widgets are replaced,
// so it must leave one connection of each kind and one filter per widget.
void BaseController::installEventFilters(ObjectWidget *objectWidget)
{
    if (!objectWidget)
        return;
    // Without the disconnect, a second run would add a second connection and one signal would call
    // the slot twice.
    disconnect(objectWidget, SIGNAL(widgetsChanged()), this, SLOT(widgetsChanged()));
    connect(objectWidget, SIGNAL(widgetsChanged()), this, SLOT(widgetsChanged()), Qt::DirectConnection);
    disconnect(objectWidget, SIGNAL(createChildObjectsFinished()), this, SLOT(createChildObjectsFinished()));
    connect(objectWidget, SIGNAL(createChildObjectsFinished()), this, SLOT(createChildObjectsFinished()),
            Qt::DirectConnection);
    if (objectWidget->isCommitAllChangesEnabled()) {
        disconnect(objectWidget, SIGNAL(commitAllChanges(bool*)), this, SLOT(commitAllChanges(bool*)));
        // The signal carries a pointer to a bool of the emitter. The direct connection runs the
        // slot before the emit returns, so an answer written there is ready for the emitter to
        // read.
        connect(objectWidget, SIGNAL(commitAllChanges(bool*)), this, SLOT(commitAllChanges(bool*)),
                Qt::DirectConnection);
    }
    for (QWidget *widget : objectWidget->getWidgets()) {
        if (!widget)
            continue;
        // Maps the plain widget back to its component; eventFilter() needs this to find the Tab
        // group and the component to highlight. A repeated insert replaces the owner.
        watchedObjects.insert(widget, ObjectWidgetPointer(objectWidget));
        widget->removeEventFilter(this);
        widget->installEventFilter(this);
    }
}

// Takes just the direct children of the sender. Installing on a child also connects its own signal
// of this kind, so children it creates later are picked up in turn. Called other than by a signal,
// it has no sender and does nothing.
void BaseController::createChildObjectsFinished()
{
    auto *object = qobject_cast<ObjectBase *>(sender());
    if (!object)
        return;
    for (const ObjectBasePointer &child : object->getChildObjects()) {
        if (auto *widget = qobject_cast<ObjectWidget *>(child.data()))
            installEventFilters(widget);
    }
}

void BaseController::widgetsChanged()
{
    if (auto *widget = qobject_cast<ObjectWidget *>(sender()))
        installEventFilters(widget);
}

// Returning true keeps the event from the widget. Focus events are observed and passed on.
bool BaseController::eventFilter(QObject *obj, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const int key = keyEvent->key();
        const int modifiers = int(keyEvent->modifiers());
        // Qt reports Shift+Tab as Key_Backtab, hence the two key codes.
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && guiHelper) {
            auto *widget = qobject_cast<QWidget *>(obj);
            ObjectWidget *owner = widget ? watchedObjects.value(widget).data() : nullptr;
            const QList<QWidget *> widgets =
                owner ? guiHelper->getWidgetsForFocus(owner->getWidgets()) : QList<QWidget *>();
            // With one focus widget or none there is no group to step over, so Tab goes on as an
            // ordinary key and, if nobody takes it, to the widget.
            if (widgets.size() > 1) {
                const bool control = keyEvent->modifiers() & Qt::ControlModifier;
                if (key == Qt::Key_Tab) {
                    if (control)
                        guiHelper->focusNextPrevWidgetFromWidgets(widget, widgets, true, Qt::TabFocusReason);
                    else
                        guiHelper->focusNextPrevWidget(widgets.last(), true, Qt::TabFocusReason);
                } else if (control) {
                    guiHelper->focusNextPrevWidgetFromWidgets(widget, widgets, false, Qt::TabFocusReason);
                } else if (QWidget *previous = guiHelper->getNextPrevFocusWidget(widgets.first(), false)) {
                    // A widget that is not watched has no owner here; the list stays empty and the
                    // widget itself gets the focus.
                    ObjectWidget *previousOwner = watchedObjects.value(previous).data();
                    const QList<QWidget *> previousWidgets =
                        previousOwner ? guiHelper->getWidgetsForFocus(previousOwner->getWidgets()) : QList<QWidget *>();
                    // Entering a component backwards lands on its first widget.
                    if (previousWidgets.size() > 1)
                        guiHelper->focusWidget(previousWidgets.first(), true, Qt::TabFocusReason);
                    else
                        guiHelper->focusWidget(previous, false, Qt::TabFocusReason);
                }
                event->accept();
                return true;
            }
        }
        const int result = processKeyPressByChildObjectWidgets(key, modifiers);
        // 3 means a component has dealt with the key, and 0 that none claimed it, which lets the
        // hot keys try. A result of 2 skips the hot keys and leaves the key to the widget.
        if (result == 3 || (result == 0 && execHotKeys(key, modifiers))) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        if (auto *widget = qobject_cast<QWidget *>(obj))
            showFocus(watchedObjects.value(widget).data());
        break;
    case QEvent::FocusOut:
        hideFocus();
        break;
    default:
        break;
    }
    return QObject::eventFilter(obj, event);
}

// Stops at the first answer above 1. An answer of 1 counts as not taken: the next component is
// asked, and the caller gets 0 if nobody answers higher.
int BaseController::processKeyPressByChildObjectWidgets(int key, int modifiers)
{
    if (!rootWidget)
        return 0;
    // The form's window is asked first: its own keys (F2 for the menu bar)
    // would otherwise reach it from nowhere.
    QList<ObjectWidgetPointer> candidates{rootWidget};
    candidates.append(rootWidget->getAllChildObjectWidgets(false));
    for (const ObjectWidgetPointer &widget : candidates) {
        if (!widget)
            continue;
        const int result = widget->processKeyPress(key, modifiers);
        if (result > 1)
            return result;
    }
    return 0;
}

bool BaseController::execHotKeys(int key, int modifiers)
{
    // A subordinate binds no form of its own: the hot keys are the top's.
    BaseController *top = topController();
    if (top != this)
        return top->execHotKeys(key, modifiers);
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt || !rootWidget)
        return false;
    // Key codes and modifier bits do not overlap, so the sum is the combined code: Ctrl+S is
    // 0x04000000 + 0x53 = 0x04000053.
    const QKeySequence pressed(key + modifiers);
    QList<ObjectWidgetPointer> candidates{rootWidget};
    candidates.append(rootWidget->getAllChildObjectWidgets(true));
    for (const ObjectWidgetPointer &candidate : candidates) {
        if (!candidate)
            continue;
        QString hotKey = candidate->getHotKey();
        // One key press is compared, so a hot key made of two strokes cannot match exactly.
        bool matches = !hotKey.isEmpty()
                       && QKeySequence(hotKey).matches(pressed) == QKeySequence::ExactMatch;
        if (!matches) {
            hotKey = candidate->getHotKey2();
            matches = !hotKey.isEmpty() && QKeySequence(hotKey).matches(pressed) == QKeySequence::ExactMatch;
        }
        // A disabled or hidden component does not use up the key; a later one with the same hot
        // key may still run.
        if (!matches || !candidate->isEnabled() || !candidate->isVisible())
            continue;
        ZV_LOG(Log::Messages) << "BaseController::Hot key" << hotKey << candidate->getObjectName();
        candidate->execHandler(candidate->getHotKeyHandler());
        return true;
    }
    // Reached when no component ran, so a component's own hot key wins over the standard save
    // shortcut.
    return saveByShortcut(key, modifiers);
}

// Escape, Back, F1 and Ctrl+Home are handled before the components are asked, unlike in
// eventFilter().
void BaseController::keyPressed(int key, int modifiers)
{
    BaseController *top = topController();
    if (top != this) {
        top->keyPressed(key, modifiers);
        return;
    }
    if (key == Qt::Key_Escape || key == Qt::Key_Back) {
        emit close();
    } else if (key == Qt::Key_F1) {
        showHelp();
    } else if (key == Qt::Key_Home && (modifiers & Qt::ControlModifier)) {
        setFocusOnFirstFieldEdit();
    } else if (processKeyPressByChildObjectWidgets(key, modifiers) == 0) {
        execHotKeys(key, modifiers);
    }
}

void BaseController::showFocus(ObjectWidget *focusObjectWidget)
{
    if (focusObjectWidget && focusedWidgets.contains(ObjectWidgetPointer(focusObjectWidget)))
        return;
    // The old effect goes first, so a null component, or one without a widget, leaves none shown.
    hideFocus();
    if (!focusObjectWidget || !focusObjectWidget->getWidget())
        return;
    focusedWidgets.append(ObjectWidgetPointer(focusObjectWidget));
    focusObjectWidget->showFocus(true, lastFocusedWidget.data());
}

void BaseController::hideFocus()
{
    lastFocusedWidget = !focusedWidgets.isEmpty() && focusedWidgets.last() ? focusedWidgets.last() : nullptr;
    for (const ObjectWidgetPointer &widget : focusedWidgets) {
        if (widget)
            widget->showFocus(false, lastFocusedWidget.data());
    }
    focusedWidgets.clear();
}

void BaseController::setFocusOnFirstFieldEdit()
{
    BaseController *top = topController();
    if (top != this) {
        top->setFocusOnFirstFieldEdit();
        return;
    }
    if (!rootWidget)
        return;
    QWidget *rootQWidget = rootWidget->getWidget();
    for (const ObjectWidgetPointer &widget : rootWidget->getAllChildObjectWidgets(false)) {
        if (!widget)
            continue;
        // A component is judged by its first edit alone; if that one is hidden, the search moves
        // to the next component.
        const QList<FieldEdit *> edits = zvcontroller::fieldEditsOf(widget.data());
        FieldEdit *first = edits.isEmpty() ? nullptr : edits.first();
        QWidget *editWidget = first ? first->widget() : nullptr;
        // Visibility is asked relative to the root, so this also works before the form itself is
        // on screen.
        if (!editWidget || !rootQWidget || !editWidget->isVisibleTo(rootQWidget))
            continue;
        first->setFocus(Qt::TabFocusReason);
        return;
    }
}
