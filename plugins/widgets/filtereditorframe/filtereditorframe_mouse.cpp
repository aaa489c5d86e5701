// Moving elements inside the tree with plain mouse events of the form's
// root widget, and the drop bin.
#include "filtereditorframe.h"
#include "filtereditorframe_p.h"

#include <QBoxLayout>
#include <QFrame>
#include <QMouseEvent>

using namespace zvfilterframe;

namespace {

// Lets the user drag an element of the condition tree to another place or into the drop bin,
// driven by press, move and release events of the root widget. A press lifts the widget out of its
// block and leaves a placeholder frame there; moves carry the widget with the pointer and shift
// the placeholder through the blocks; the release puts the element where the placeholder stands.
// The members dragging, draggedElement, dragFrame, dragOrigin and dragOriginIndex hold the drag
// between events and are reset at its end. A release outside the tree queues a check that puts
// back what the bin has not taken.
int indexInLayout(QLayout *layout, QWidget *widget)
{
    return layout && widget ? layout->indexOf(widget) : -1;
}

void takeOutOfParentLayout(QWidget *widget)
{
    if (widget && widget->parentWidget() && widget->parentWidget()->layout())
        widget->parentWidget()->layout()->removeWidget(widget);
}

} // namespace

// Searches depth first: the children of a block are tried before the block itself, so the
// innermost element under the point wins. Returns null when nothing visible is there.
ObjectWidget *FilterEditorFrame::elementAt(const QPoint &globalPoint, ObjectWidget *start) const
{
    if (!start)
        return nullptr;
    if (isBlock(start)) {
        for (const ObjectWidgetPointer &child : childElementsOf(start)) {
            if (ObjectWidget *found = elementAt(globalPoint, child))
                return found;
        }
    }
    QWidget *widget = start->getWidget();
    if (!widget || !widget->isVisible())
        return nullptr;
    // geometry() is in the parent's coordinates, so the point is mapped into the parent and not
    // into the widget. A widget without a parent has its geometry in screen coordinates, and the
    // global point serves as it is.
    const QPoint local = widget->parentWidget() ? widget->parentWidget()->mapFromGlobal(globalPoint) : globalPoint;
    return widget->geometry().contains(local) ? start : nullptr;
}

// Walks the QObject children before the widget itself, so a nested registered widget is found
// ahead of the one that holds it. Widgets missing from the registry are passed over, but their
// children are still searched.
QWidget *FilterEditorFrame::registeredWidgetAt(const QPoint &globalPoint, QObject *object, bool *titleFlag) const
{
    if (!object)
        return nullptr;
    for (QObject *child : object->children()) {
        QWidget *found = registeredWidgetAt(globalPoint, child, titleFlag);
        if (found && found != object)
            return found;
    }
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (widget->objectName() == QLatin1String("operatorTitle") && titleFlag)
        *titleFlag = true;
    const QPoint local = widget->parentWidget() ? widget->parentWidget()->mapFromGlobal(globalPoint) : globalPoint;
    if (widget->geometry().contains(local) && registry.contains(widget))
        return widget;
    return nullptr;
}

void FilterEditorFrame::makeDragPlaceholder()
{
    deleteDragPlaceholder();
    dragFrame = new QFrame();
    dragFrame->setObjectName(QStringLiteral("dragFrame"));
    dragFrame->setMinimumHeight(20);
    dragFrame->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    // Starts hidden and without a parent; it gets its place in a layout only when a block takes it
    // in.
    dragFrame->hide();
    dragFrame->setCursor(Qt::ClosedHandCursor);
    dragFrame->setProperty("wasOnFilledOperator", false);
    dragFrame->setProperty("isOperator", false);
    styleWidget(dragFrame);
}

void FilterEditorFrame::deleteDragPlaceholder()
{
    if (dragFrame) {
        // The layout has to let go of the frame while it still exists, so this comes before the
        // delete.
        takeOutOfParentLayout(dragFrame);
        delete dragFrame.data();
    }
    dragFrame.clear();
}

void FilterEditorFrame::on_moveFilterElement(QObject *obj, QEvent *event)
{
    // Mouse positions are read below as coordinates of the root widget, so events of other objects
    // are turned away here. In quick filter mode nothing can be dragged.
    if (!event || !rootWidget || obj != rootWidget.data() || quickFiltersMode || !mainBlock || !mainBlockWidget)
        return;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint global = rootWidget->mapToGlobal(mouse->pos());
    ObjectWidget *element = elementAt(global, mainBlock);
    // From here on element is not null: a point outside the tree counts as the main block, which a
    // press refuses to drag.
    if (!element)
        element = mainBlock;

    if (type == QEvent::MouseButtonPress) {
        // A drag whose release never came (it ended outside the window) is
        // put back, and the press does no more: the tree under the pointer
        // changes as the element returns. A new drag used to replace it and
        // lose its element for good.
        if (dragging) {
            putBackDraggedElement();
            event->accept();
            return;
        }
        // The main block and prefilled elements stay where they are. Ignoring the event lets Qt
        // offer it to the parent widget.
        if (element == mainBlock.data()
            || (isFilterElement(element) && element->getValue(QStringLiteral("isFilterPrefilled")).toBool())) {
            event->ignore();
            return;
        }
        // Not null here: elementAt returns only elements that have a visible widget, and the main
        // block, the fallback, was dealt with above.
        QWidget *widget = element->getWidget();
        const QMargins margins = widget->contentsMargins();
        const QPoint local = widget->mapFromGlobal(global);
        const bool inside = margins.right() < local.x() && margins.top() < local.y()
                            && margins.right() < widget->width() - local.x()
                            && margins.top() < widget->height() - local.y();
        // An editable element can be picked up anywhere inside its margins. Blocks and elements
        // that are not editable are dragged only by their pillowLabel, and a press elsewhere on
        // them is accepted without starting a drag.
        if (isFilterElement(element) && element->getValue(QStringLiteral("isFilterEditable")).toBool()) {
            if (!inside) {
                event->ignore();
                return;
            }
            on_filterElementMousePressEvent(mouse, element);
            event->accept();
            return;
        }
        QWidget *deepest = widget->childAt(local);
        if (deepest && deepest->objectName() == QLatin1String("pillowLabel"))
            on_filterElementMousePressEvent(mouse, element);
        event->accept();
        return;
    }

    if (type == QEvent::MouseMove) {
        const QPoint inMain = mainBlockWidget->mapFromGlobal(global);
        // Only the height of the pointer matters: the probe is made at the middle of the main
        // block's width. With a block 400 wide and the pointer at (390, 50), the element at (200,
        // 50) is taken, so a drag near the edge still finds its row.
        ObjectWidget *current =
            elementAt(mainBlockWidget->mapToGlobal(QPoint(mainBlockWidget->width() / 2, inMain.y())), mainBlock);
        if (!current)
            current = mainBlock;
        if (!dragging) {
            if (QWidget *widget = current->getWidget())
                widget->setCursor(Qt::ArrowCursor);
            emit changeFilterElementDragPillowLabelCursor(current, QCursor(Qt::OpenHandCursor));
            event->ignore();
            return;
        }
        // The dragged widget is a child of the root widget during the drag, so the event position
        // minus the grab offset is directly its new corner.
        if (draggedElement && draggedElement->getWidget())
            draggedElement->getWidget()->move(mouse->pos() - hotSpot);
        // The same test as in the release branch, so the placeholder stops following exactly where
        // a release no longer counts as a drop in the tree. With a main block 300 high, (10, 320)
        // is outside, while (-5, 320) still moves the placeholder.
        if (inMain.x() < 0 || inMain.y() < mainBlockWidget->height())
            on_filterElementMouseMoveEvent(inMain, current);
        event->accept();
        return;
    }

    // MouseButtonRelease
    const QPoint inMain = mainBlockWidget->mapFromGlobal(global);
    if (QWidget *widget = element->getWidget())
        widget->setCursor(Qt::ArrowCursor);
    emit changeFilterElementDragPillowLabelCursor(element, QCursor(Qt::OpenHandCursor));
    if (!dragging) {
        event->ignore();
        return;
    }
    if (inMain.x() < 0 || inMain.y() < mainBlockWidget->height()) {
        on_filterElementMouseReleaseEvent();
    } else {
        // Below the tree or beside it: the drop bin there takes the release
        // with this same event; whatever it did not take goes back where it
        // came from once the event is through (the drag used to go on, the
        // element shown nowhere and left out of the saved filter).
        QMetaObject::invokeMethod(this, "endDragOutsideTree", Qt::QueuedConnection);
    }
    event->accept();
}

void FilterEditorFrame::endDragOutsideTree()
{
    // If the bin took the element, on_mouseReleaseOnTrashBox has already cleared dragging and this
    // queued call does nothing.
    if (dragging)
        putBackDraggedElement();
}

// Undoes a drag by moving the placeholder back to the place the element came from and then running
// the ordinary release, which swaps the element in and resets the state.
void FilterEditorFrame::putBackDraggedElement()
{
    if (!dragging)
        return;
    // The main block stands in when no origin was recorded or the origin is gone; the element is
    // then appended at the end.
    ObjectWidget *origin = dragOrigin ? dragOrigin.data() : mainBlock.data();
    QWidget *originWidget = origin ? origin->getWidget() : nullptr;
    QLayout *layout = originWidget ? originWidget->layout() : nullptr;
    if (dragFrame && layout) {
        // Done before the count below is read, so that a placeholder already in this layout is not
        // counted as one of its items.
        takeOutOfParentLayout(dragFrame);
        // The block may have become shorter meanwhile, so the old place is cut to the item count:
        // place 3 in a layout with 2 items left becomes 2, the end.
        const int index = dragOrigin && dragOriginIndex >= 0 ? qMin(dragOriginIndex, layout->count()) : layout->count();
        origin->insertChildWidget(index, dragFrame, nullptr);
        dragFrame->show();
    }
    on_filterElementMouseReleaseEvent();
}

// Starts the drag. The order matters: the parent block is looked up while the element still
// belongs to it, and only then is the element removed from the block and replaced by the
// placeholder.
void FilterEditorFrame::on_filterElementMousePressEvent(QMouseEvent *mouseEvent, ObjectWidget *pressedFilterElement)
{
    if (!mouseEvent || !pressedFilterElement || !rootWidget || !mainBlockWidget)
        return;
    emit changeTrashBoxVisible(true);
    draggedElement = pressedFilterElement;
    QWidget *widget = pressedFilterElement->getWidget();
    if (!widget)
        return;
    widget->setCursor(Qt::ClosedHandCursor);
    emit changeFilterElementDragPillowLabelCursor(pressedFilterElement, QCursor(Qt::ClosedHandCursor));
    dragging = true;
    const QPoint cursorInMain = mainBlockWidget->mapFromGlobal(rootWidget->mapToGlobal(mouseEvent->pos()));
    const QPoint cornerInMain = mainBlockWidget->mapFromGlobal(widget->mapToGlobal(QPoint(0, 0)));
    // The distance from the widget's corner to the pointer, kept for the whole drag so the widget
    // does not jump. A pointer at (120, 80) over a corner at (100, 70) gives (20, 10).
    hotSpot = cursorInMain - cornerInMain;
    makeDragPlaceholder();
    ObjectWidget *block = parentBlockOf(pressedFilterElement);
    if (!block)
        return;
    // A NOT block stops taking drops once an element is dropped into it. Its element is leaving
    // now, so it must accept again, or the element could not be returned there.
    if (block->getValue(QStringLiteral("operatorName")).toString() == operatorNot)
        block->setValue(QStringLiteral("operatorAcceptableDrops"), QString(), true);
    emit removeChildFilterElement(pressedFilterElement);
    emit replaceOnDragFrame(pressedFilterElement, dragFrame);
    dragOrigin = block;
    // Read after the placeholder has replaced the element, so it is the element's own former
    // place, which putBackDraggedElement needs.
    dragOriginIndex = indexInLayout(block->getWidget() ? block->getWidget()->layout() : nullptr, dragFrame);
    // Changing the parent hides a widget in Qt, hence the show() below; raise() keeps it above the
    // tree while it is carried.
    widget->setParent(rootWidget);
    styleWidget(widget);
    widget->raise();
    widget->move(mouseEvent->pos() - hotSpot);
    widget->show();
}

// Moves the placeholder to where a drop would put the element. Over a block it looks for the
// neighbour nearest to the pointer; over a plain element it goes above or below that element in
// its parent block.
void FilterEditorFrame::on_filterElementMouseMoveEvent(QPoint mouseCursorPos, ObjectWidget *currentFilterElement)
{
    if (!currentFilterElement || !dragFrame || !mainBlockWidget)
        return;
    QWidget *widget = currentFilterElement->getWidget();
    if (!widget)
        return;
    const QPoint global = mainBlockWidget->mapToGlobal(mouseCursorPos);
    const QPoint inWidget = widget->mapFromGlobal(global);

    if (isBlock(currentFilterElement)) {
        if (!currentFilterElement->getValue(QStringLiteral("operatorAcceptableDrops")).toBool()) {
            // A block that takes no drops leaves the placeholder where it was. The mark makes the
            // next block that does accept place it anew, even if the placeholder already sits
            // there.
            dragFrame->setProperty("wasOnFilledOperator", true);
            return;
        }
        // Already in this block: without this exit the placeholder would be inserted again on each
        // mouse move.
        if (dragFrame->parentWidget() == widget && !dragFrame->property("wasOnFilledOperator").toBool())
            return;
        dragFrame->setProperty("wasOnFilledOperator", false);
        // Three tries, at the pointer's height and 5 pixels below and above, so that a pointer in
        // the narrow gap between two elements still finds one of them. For a height of 40 the
        // probes are 40, 45 and 35.
        const QList<QPoint> probes{QPoint(widget->width() / 2, inWidget.y()),
                                   QPoint(widget->width() / 2, inWidget.y() + 5),
                                   QPoint(widget->width() / 2, inWidget.y() - 5)};
        QWidget *hit = nullptr;
        bool title = false;
        for (const QPoint &probe : probes) {
            title = false;
            QWidget *found = registeredWidgetAt(widget->mapToGlobal(probe), widget, &title);
            if (found && found != widget) {
                hit = found;
                break;
            }
        }
        // No neighbour close by, as in an empty block: the placeholder goes to the end.
        if (!hit) {
            currentFilterElement->addChildWidget(dragFrame, nullptr);
            return;
        }
        takeOutOfParentLayout(dragFrame);
        int index = 1;
        if (!title) {
            ObjectWidget *hitElement = registry.value(hit).data();
            if (!hitElement)
                return;
            if (hitElement == draggedElement.data()) {
                currentFilterElement->addChildWidget(dragFrame, nullptr);
                return;
            }
            index = indexInLayout(widget->layout(), hit);
            if (index < 0)
                return;
            // In the lower half of the neighbour the placeholder goes after it. With a height of
            // 40 and the pointer at 25, 20 < 25 holds and the index grows by one.
            if (hit->height() / 2 < hit->mapFromGlobal(widget->mapToGlobal(probes.first())).y())
                ++index;
        }
        currentFilterElement->insertChildWidget(index, dragFrame, nullptr);
        return;
    }

    ObjectWidget *block = parentBlockOf(currentFilterElement);
    if (!block || !block->getValue(QStringLiteral("operatorAcceptableDrops")).toBool())
        return;
    QWidget *blockWidget = block->getWidget();
    QLayout *layout = blockWidget ? blockWidget->layout() : nullptr;
    const int index = indexInLayout(layout, widget);
    if (index < 0)
        return;
    // The middle belongs to the upper half: at a height of 30, y = 15 gives 0 and counts as above,
    // y = 16 gives 1 and counts as below. If the placeholder already stands on that side, nothing
    // moves.
    if (inWidget.y() - widget->height() / 2 < 1) {
        if (index - 1 > 0 && layout->itemAt(index - 1)->widget() == dragFrame.data())
            return;
    } else if (index + 1 < layout->count() && layout->itemAt(index + 1)->widget() == dragFrame.data()) {
        return;
    }
    if (dragFrame->parentWidget() != blockWidget)
        takeOutOfParentLayout(dragFrame);
    // The index was taken before this removal. A placeholder that stood above the element
    // therefore lands below it, as the element moved up by one, and one that stood below lands
    // above.
    layout->removeWidget(dragFrame);
    block->insertChildWidget(index, dragFrame, nullptr);
}

// Ends the drag inside the tree: the element takes the place of the placeholder in the block that
// holds it. Without such a block nothing is inserted, but the state is still reset.
void FilterEditorFrame::on_filterElementMouseReleaseEvent()
{
    emit changeTrashBoxVisible(false);
    if (mainBlockWidget) {
        mainBlockWidget->setProperty("trashBoxVisible", false);
        styleWidget(mainBlockWidget);
    }
    ObjectWidget *block = dragFrame ? elementOfWidget(dragFrame->parentWidget()) : nullptr;
    if (block && draggedElement) {
        QWidget *blockWidget = block->getWidget();
        const int index = indexInLayout(blockWidget ? blockWidget->layout() : nullptr, dragFrame);
        if (index >= 0) {
            // The placeholder leaves first, so that its index is free for the element.
            blockWidget->layout()->removeWidget(dragFrame);
            block->insertChildWidget(index, draggedElement->getWidget(), draggedElement);
            // Blocks announce their deletion by another signal than plain elements do. The unique
            // connection keeps an element that returns to the same block from being connected
            // twice.
            if (isBlock(draggedElement))
                connect(draggedElement.data(), SIGNAL(deleted(ObjectWidget *)), block,
                        SLOT(on_childElementDeleted(ObjectWidget *)), Qt::UniqueConnection);
            else
                connect(draggedElement.data(), SIGNAL(filterDeleted(ObjectWidget *)), block,
                        SLOT(on_childElementDeleted(ObjectWidget *)), Qt::UniqueConnection);
            // A NOT block is full with this one element and refuses further drops; blocks with
            // other operators go on accepting.
            block->setValue(QStringLiteral("operatorAcceptableDrops"), QString(),
                            block->getValue(QStringLiteral("operatorName")).toString() != operatorNot);
            draggedElement->setVisible(true);
        }
    }
    if (draggedElement) {
        if (QWidget *widget = draggedElement->getWidget())
            widget->setCursor(Qt::ArrowCursor);
        emit changeFilterElementDragPillowLabelCursor(draggedElement, QCursor(Qt::OpenHandCursor));
    }
    filterEditorFrameDataChanged(true);
    dragging = false;
    draggedElement.clear();
    dragOrigin.clear();
    dragOriginIndex = -1;
    // Last, since the lookup of the target block and index above depends on the placeholder.
    deleteDragPlaceholder();
}

// Over the bin the placeholder would promise a place in the tree, so it is hidden until the
// pointer leaves again. It keeps its position in the layout meanwhile.
void FilterEditorFrame::on_enterOnTrashBox()
{
    if (dragFrame && dragFrame->isVisible())
        dragFrame->hide();
}

void FilterEditorFrame::on_leaveFromTrashBox()
{
    if (dragFrame && dragFrame->isHidden())
        dragFrame->show();
}

void FilterEditorFrame::on_mouseReleaseOnTrashBox()
{
    emit changeTrashBoxVisible(false);
    filterEditorFrameDataChanged(true);
    if (mainBlockWidget)
        mainBlockWidget->setCursor(Qt::ArrowCursor);
    emit changeFilterElementDragPillowLabelCursor(mainBlock, QCursor(Qt::OpenHandCursor));
    // Cleared here so that the queued endDragOutsideTree finds no drag and does not put the
    // element back into the tree.
    dragging = false;
    dragOrigin.clear();
    dragOriginIndex = -1;
    if (draggedElement) {
        ObjectWidget *element = draggedElement.data();
        // The member is emptied before the deletion, so code reached from there no longer sees a
        // dragged element.
        draggedElement.clear();
        on_filterElementDeleted(element);
    }
    deleteDragPlaceholder();
}
