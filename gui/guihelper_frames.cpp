// Window placement, focus, containers and collapsible frames of the GUI
// helper, and its event filter.

#include "guihelper.h"

#include "advancedlineedit.h"
#include "advancedplaintextedit.h"
#include "advancedtextedit.h"
#include "guihelper_p.h"
#include "log.h"
#include "stylehelper.h"
#include "zvconstants.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDesktopWidget>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTableView>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// The virtual desktop that spans all screens.
QRect desktopRect()
{
    // The rectangle's origin need not be 0,0: with a screen to the left of the primary one, x can
    // be -1920, so callers compare against x and x plus width.
    return QApplication::desktop()->geometry();
}

bool isFocusable(QWidget *widget)
{
    // Qt::TabFocus is one bit of the policy, so StrongFocus and WheelFocus pass while ClickFocus
    // and NoFocus fail. isVisible is also false when an ancestor is hidden, which keeps focus out
    // of collapsed frames.
    return widget && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus);
}

void applyStyleSheet(QWidget *widget, const char *name)
{
    // The global helper may be absent; the widget then keeps its plain look and the caller carries
    // on.
    if (styleHelper && widget)
        styleHelper->setStyleSheet(widget, QLatin1String(name));
}

void refreshStyle(QWidget *widget)
{
    // Qt does not re-evaluate property selectors when a dynamic property changes, so this has to
    // follow a setProperty call that the style depends on.
    if (styleHelper)
        styleHelper->refreshStyleSheet(widget);
}

} // namespace

QPoint GuiHelper::fixPopupPos(QPoint pos, QSize size, int parentHeight) const
{
    const QRect desktop = desktopRect();
    QPoint result = pos;
    // A popup that would cross the right edge is pushed left until it touches it. On a 1920 by
    // 1080 desktop at 0,0, a popup of 200 by 300 at 1800,900 with parent height 22 gets x = 1920 -
    // 200 = 1720. As 900 + 300 exceeds 1080, it also flips above its parent: y = 900 - 22 - 300 =
    // 578.
    if (desktop.x() + desktop.width() < result.x() + size.width())
        result.setX(desktop.x() + desktop.width() - size.width());
    // Checked after the right edge, so a popup wider than the desktop ends up with its left side
    // showing.
    if (result.x() < desktop.x())
        result.setX(desktop.x());
    // The vertical rules use the desktop height and 0, not the desktop's y.
    if (desktop.height() < result.y() + size.height())
        result.setY(result.y() - parentHeight - size.height());
    if (result.y() < 0)
        result.setY(0);
    ZV_LOG(Log::Messages) << "GuiHelper::Fix popup pos" << pos << "with size" << size << "and parent height"
                          << parentHeight << "new pos" << result;
    return result;
}

QPoint GuiHelper::fixWindowPos(QPoint pos, QSize size) const
{
    const QRect desktop = desktopRect();
    QPoint result = pos;
    // Up to half of the window may hang over an edge, unlike a popup, which is kept whole where it
    // fits. With a desktop 1920 wide from 0 and a window 800 wide, x stays between -400 and 1520:
    // 1700 becomes 1520 and -600 becomes -400.
    const int w2 = size.width() / 2;
    const int h2 = size.height() / 2;
    if (desktop.x() + desktop.width() < result.x() + w2)
        result.setX(desktop.x() + desktop.width() - w2);
    if (result.x() + w2 < desktop.x())
        result.setX(desktop.x() - w2);
    if (desktop.y() + desktop.height() < result.y() + h2)
        result.setY(desktop.y() + desktop.height() - h2);
    if (result.y() + h2 < desktop.y())
        result.setY(desktop.y() - h2);
    ZV_LOG(Log::Messages) << "GuiHelper::Fix window pos" << pos << "with size" << size << "new pos" << result;
    return result;
}

QSize GuiHelper::fixWindowSize(QSize size) const
{
    const QRect desktop = desktopRect();
    // Each dimension is capped on its own, so the proportions may change; a size that already fits
    // comes back as it was.
    const QSize result(qMin(size.width(), desktop.width()), qMin(size.height(), desktop.height()));
    ZV_LOG(Log::Messages) << "GuiHelper::Fix window size" << size << "new size" << result;
    return result;
}

void GuiHelper::changeWidgetSize(QWidget *widget, int minHeight, int maxHeight, int minWidth, int maxWidth)
{
    if (!widget)
        return;
    // Zero means "leave this limit as it is", so this method cannot be used to set a limit to 0.
    if (minHeight != 0)
        widget->setMinimumHeight(minHeight);
    if (maxHeight != 0)
        widget->setMaximumHeight(maxHeight);
    if (minWidth != 0)
        widget->setMinimumWidth(minWidth);
    if (maxWidth != 0)
        widget->setMaximumWidth(maxWidth);
}

QWidget *GuiHelper::findParentWidget(QWidget *widget, const QString &className, const QString &objectName)
{
    // The search starts at the widget itself, so it may return its own argument. A null widget
    // gives null.
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        // "*" matches anything. Otherwise the name must equal the object's own class name exactly;
        // a subclass of the wanted class does not match.
        const bool classMatches = className == QLatin1String("*") || className == QLatin1String(w->metaObject()->className());
        const bool nameMatches = objectName == QLatin1String("*") || objectName == w->objectName();
        if (classMatches && nameMatches)
            return w;
    }
    return nullptr;
}

bool GuiHelper::isWidgetVisible(QWidget *widget) const
{
    // Reads the dynamic property that setWidgetVisible and setFrameChildVisible store, not
    // QWidget::isVisible. It therefore tells the wanted state even while a parent is hidden, and
    // gives false for a widget whose property was never set.
    return widget && widget->property("isVisible").toBool();
}

void GuiHelper::setWidgetVisible(QWidget *widget, bool visible)
{
    if (!widget)
        return;
    // The property goes first, so that code run by the show or hide event already reads the new
    // state through isWidgetVisible.
    widget->setProperty("isVisible", visible);
    widget->setVisible(visible);
}

void GuiHelper::setWidgetProperties(QWidget *widget, bool isReadOnly, bool isNecessary, bool isValid)
{
    if (!widget)
        return;
    // A field that sits directly in an edit container is styled through that container, so its
    // state properties go there and not on the field.
    QWidget *target = widget;
    if (widget->parentWidget() && widget->parentWidget()->objectName() == QLatin1String(zv::fieldEditContainerName))
        target = widget->parentWidget();
    target->setProperty("isReadOnly", isReadOnly);
    target->setProperty("isNecessary", isNecessary);
    target->setProperty("isValid", isValid);
    applyStyleSheet(target, "widget");
    // A sheet kept in this property is applied last because setStyleSheet replaces the whole sheet
    // set just before it.
    const QString overloaded = target->property("overloadedStyleSheet").toString();
    if (!overloaded.isEmpty())
        target->setStyleSheet(overloaded);
    // Read-only mode goes to the field itself, even when the container carries the style. Widgets
    // of other classes just get the properties.
    if (auto *lineEdit = qobject_cast<AdvancedLineEdit *>(widget))
        lineEdit->setReadOnly(isReadOnly);
    else if (auto *plainEdit = qobject_cast<AdvancedPlainTextEdit *>(widget))
        plainEdit->setReadOnly(isReadOnly);
    else if (auto *textEdit = qobject_cast<AdvancedTextEdit *>(widget))
        textEdit->setReadOnly(isReadOnly);
}

// ---- focus ----------------------------------------------------------------------------------

QWidget *GuiHelper::getNextPrevFocusWidget(QWidget *widget, bool next)
{
    if (!widget)
        return nullptr;
    QWidget *w = widget;
    while (true) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        // The focus chain is a ring, so coming back to the starting widget means nobody else can
        // take the focus. The start itself is never returned.
        if (!w || w == widget)
            return nullptr;
        if (isFocusable(w))
            return w;
    }
}

QWidget *GuiHelper::getFocusWidget(QWidget *widget, bool next)
{
    // A widget that can take the focus is its own answer; the chain is walked just for one that
    // cannot. Null comes back as null.
    if (!widget || isFocusable(widget))
        return widget;
    return getNextPrevFocusWidget(widget, next);
}

QWidget *GuiHelper::getNextPrevFocusWidgetFromWidgets(QWidget *widget, const QList<QWidget *> &widgets, bool next)
{
    if (widgets.isEmpty())
        return nullptr;
    // If the widget is listed twice, going forward starts from its first place and going back from
    // its last. A widget that is not in the list yields no neighbour.
    int index = next ? widgets.indexOf(widget) : widgets.lastIndexOf(widget);
    if (index < 0)
        return nullptr;
    const int start = index;
    for (int steps = 0; steps < widgets.size(); ++steps) {
        // Wraps round at both ends. Adding the size before the modulo keeps the index from going
        // negative: from 0 backwards in a list of 3 it is (0 - 1 + 3) % 3 = 2.
        index = next ? (index + 1) % widgets.size() : (index - 1 + widgets.size()) % widgets.size();
        if (index == start)
            return nullptr;
        QWidget *candidate = widgets.at(index);
        // A null entry ends the search instead of being skipped, unlike in setTabOrderAfter.
        if (!candidate)
            return nullptr;
        if (isFocusable(candidate))
            return candidate;
    }
    return nullptr;
}

void GuiHelper::focusWidget(QWidget *widget, bool next, Qt::FocusReason reason)
{
    if (QWidget *w = getFocusWidget(widget, next))
        w->setFocus(reason);
}

void GuiHelper::focusNextPrevWidget(QWidget *widget, bool next, Qt::FocusReason reason)
{
    if (QWidget *w = getNextPrevFocusWidget(widget, next))
        w->setFocus(reason);
}

void GuiHelper::focusNextPrevWidgetFromWidgets(QWidget *widget, const QList<QWidget *> &widgets, bool next,
                                               Qt::FocusReason reason)
{
    if (QWidget *w = getNextPrevFocusWidgetFromWidgets(widget, widgets, next))
        w->setFocus(reason);
}

QList<QWidget *> GuiHelper::getWidgetsForFocus(const QList<QWidget *> &widgets)
{
    QList<QWidget *> result;
    for (QWidget *w : widgets)
        if (isFocusable(w))
            result << w;
    return result;
}

void GuiHelper::setTabOrderAfter(QWidget *widget, const QList<QWidget *> &widgets)
{
    // Each widget is chained to the one before it: with A and the list B, null, C the calls are A
    // to B, then B to C. A null starting widget makes the first listed one the head of the chain.
    QWidget *previous = widget;
    for (QWidget *w : widgets) {
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

// ---- containers -----------------------------------------------------------------------------

void GuiHelper::initCaptionLabel(QLabel *label)
{
    // The marker property is set before the sheet is applied, so that a selector on it matches at
    // once; the other init methods keep the same order.
    label->setProperty("captionLabel", true);
    applyStyleSheet(label, "captionLabel");
}

void GuiHelper::initMainArea(QScrollArea *area, QWidget *contents)
{
    area->setProperty("mainArea", true);
    if (contents)
        contents->setProperty("mainAreaContents", true);
    applyStyleSheet(area, "mainArea");
}

void GuiHelper::initRoundFrame(QFrame *frame)
{
    frame->setProperty("roundFrame", true);
    applyStyleSheet(frame, "roundFrame");
}

void GuiHelper::initTopFrame(QFrame *frame, QLayout *layout)
{
    Q_UNUSED(layout)
    frame->setProperty("topFrame", true);
    applyStyleSheet(frame, "topFrame");
}

void GuiHelper::initWordFrame(QFrame *frame, QLayout *layout)
{
    Q_UNUSED(layout)
    frame->setProperty("wordFrame", true);
    applyStyleSheet(frame, "wordFrame");
}

void GuiHelper::initGroupsTreeWidget(QTreeWidget *tree)
{
    applyStyleSheet(tree, "navigatorTreeWidget");
    tree->setMinimumHeight(150);
    tree->setAlternatingRowColors(true);
    // Lets the view measure one row instead of all of them, which requires that the items really
    // share one height.
    tree->setUniformRowHeights(true);
    tree->setAllColumnsShowFocus(true);
}

void GuiHelper::initTreeWidget(QTreeWidget *tree)
{
    initTreeView(tree);
}

void GuiHelper::initTreeView(QTreeView *view)
{
    view->setAlternatingRowColors(true);
    view->setAllColumnsShowFocus(true);
}

namespace {

void setupTable(QTableView *view)
{
    view->setMinimumHeight(150);
    view->setAlternatingRowColors(true);
    view->horizontalHeader()->setSectionsMovable(true);
    view->horizontalHeader()->setHighlightSections(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionsMovable(true);
    // Fixed mode stops the user from resizing rows, while code can still change their height
    // through the header, as initTableView does.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

} // namespace

void GuiHelper::initTableView(QTableView *view)
{
    setupTable(view);
    // The header clamps its default to its font-derived minimum, which some
    // fonts put above 22; the rows are meant to be 22 pixels high.
    if (view->verticalHeader()->minimumSectionSize() > 22)
        view->verticalHeader()->setMinimumSectionSize(22);
    // Has to come after the minimum is lowered: with a minimum of 25 still in force, asking for 22
    // would give rows of 25.
    view->verticalHeader()->setDefaultSectionSize(22);
}

void GuiHelper::initTableWidget(QTableWidget *table)
{
    // Row height stays at the header's own default here; the 22 pixel rule belongs to
    // initTableView.
    setupTable(table);
}

// ---- collapsible frames ---------------------------------------------------------------------

void GuiHelper::initFrame(QFrame *frame, QLabel *label, QLayout *layout, QFrame *childFrame, bool hidden)
{
    if (label)
        label->setProperty("frameLabel", true);
    // Without a child there is nothing to collapse: the frame gets its style but no record and no
    // event filter, so setFrameChildVisible ignores it later.
    if (!childFrame) {
        frame->setProperty("singleFrame", true);
        if (label)
            label->setProperty("frameLabelForSingleFrame", true);
        applyStyleSheet(frame, "singleFrame");
        return;
    }
    if (layout)
        layout->setContentsMargins(5, 5, 5, 5);
    frame->setProperty("mainFrame", true);
    childFrame->setProperty("childFrame", true);
    applyStyleSheet(frame, "frame");
    applyStyleSheet(childFrame, "childFrame");
    frame->installEventFilter(this);
    if (label) {
        label->installEventFilter(this);
        // A QLabel takes no focus by default, and without focus it would never receive the Space
        // and Return presses that eventFilter handles.
        label->setFocusPolicy(Qt::WheelFocus);
    }
    // The record is owned by the frames list until freeFrame deletes it; the widgets it points to
    // are not owned by it.
    auto *record = new FrameRecord;
    record->frame = frame;
    record->label = label;
    record->childFrame = childFrame;
    frames.append(record);
    // Must follow the append, since setFrameChildVisible does nothing for an unregistered frame.
    // It also emits frameChanged once during setup.
    setFrameChildVisible(frame, !hidden);
}

GuiHelper::FrameRecord *GuiHelper::findFrameRecord(QFrame *frame) const
{
    for (FrameRecord *r : frames)
        if (r->frame == frame)
            return r;
    return nullptr;
}

void GuiHelper::setFrameChildVisible(QFrame *frame, bool visible)
{
    FrameRecord *record = findFrameRecord(frame);
    if (!record)
        return;
    // The new state is stored before the restyle, which may depend on it.
    frame->setProperty("childVisible", visible);
    refreshStyle(frame);
    if (record->childFrame) {
        // eventFilter reads this property to decide which way to toggle, so it must change
        // together with the real visibility.
        record->childFrame->setProperty("isVisible", visible);
        record->childFrame->setVisible(visible);
    }
    // Emitted on each call for a registered frame, even when the state did not change, so slots
    // should tolerate repeats.
    emit frameChanged(frame, visible);
}

bool GuiHelper::getFrameChildVisible(QFrame *frame) const
{
    // An unregistered frame counts as collapsed, whatever its property says.
    return findFrameRecord(frame) && frame->property("childVisible").toBool();
}

void GuiHelper::freeFrame(QFrame *frame)
{
    // Removes the bookkeeping and leaves the widgets alone. The filters stay installed, but their
    // lookups find no record any more, so clicks and keys pass through. A second call for the same
    // frame does nothing.
    if (FrameRecord *record = findFrameRecord(frame)) {
        frames.removeOne(record);
        delete record;
    }
}

// ---- event filter ---------------------------------------------------------------------------

bool GuiHelper::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the event before the watched widget sees it; a break hands it on to
    // the base class at the end.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // QLabel is itself a QFrame, so a press on the caption passes this cast, but the label is
        // not registered as a frame and the press goes on. A press that a child leaves unaccepted
        // then travels up to the frame and toggles it there. Any mouse button does.
        if (auto *frame = qobject_cast<QFrame *>(watched)) {
            if (FrameRecord *record = findFrameRecord(frame)) {
                const bool childVisible = record->childFrame && record->childFrame->property("isVisible").toBool();
                setFrameChildVisible(frame, !childVisible);
                return true;
            }
        }
        break;
    case QEvent::KeyPress:
        if (auto *label = qobject_cast<QLabel *>(watched)) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return) {
                for (FrameRecord *record : frames) {
                    if (record->label == label) {
                        setFrameChildVisible(record->frame, !isWidgetVisible(record->childFrame));
                        // Leaves the loop right after the toggle, so a frameChanged slot that
                        // alters the list cannot disturb the iteration.
                        return true;
                    }
                }
            }
        }
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (auto *label = qobject_cast<QLabel *>(watched)) {
            // The label holds the focus, but its frame is restyled, so that the frame's sheet can
            // show the focus too.
            label->setProperty("focused", event->type() == QEvent::FocusIn);
            for (FrameRecord *record : frames)
                if (record->label == label)
                    refreshStyle(record->frame);
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving a line edit triggers the date and time check; the focus event itself still
            // reaches the edit.
            if (auto *edit = qobject_cast<AdvancedLineEdit *>(watched))
                checkDateTimeWidget(edit, true);
        }
        break;
    case QEvent::Resize:
        if (auto *box = qobject_cast<QComboBox *>(watched)) {
            if (resizeComboBox(box))
                return true;
        }
        if (auto *edit = qobject_cast<AdvancedLineEdit *>(watched)) {
            if (resizeLineEdit(edit))
                return true;
        }
        break;
    case QEvent::Wheel:
        // Swallowed so that turning the wheel over a watched combo box does not change its current
        // item.
        if (qobject_cast<QComboBox *>(watched))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
