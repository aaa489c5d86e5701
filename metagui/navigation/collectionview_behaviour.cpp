// The collection panel answering the user: clicks on items, the tree opening
// and closing in place, the wheel on a drop-down panel, minimising, the
// favourites switch, moving, showing and closing.
#include "navigation/collectionview.h"

#include "objects/objects_p.h"

#include "objectguihelper/objectguihelper.h"
#include "objecthelper.h"
#include "projectsettings.h"

#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QToolButton>
#include <QWheelEvent>

using zvobjects::codecText;

namespace {

// Goes through the shared objectGuiHelper when there is one and sets the property on the object
// directly otherwise, so the selection code below works with or without the helper.
void setViewProperty(ObjectBase *view, const QString &name, const QVariant &value)
{
    if (objectGuiHelper)
        objectGuiHelper->setObjectProperty(view, name, value);
    else
        view->setObjectProperty(name, value);
}

// The y is relative to the parent widget. A missing widget gives -1, the same value currentItemPos
// starts with.
int verticalPosition(QWidget *widget)
{
    return widget ? widget->pos().y() : -1;
}

} // namespace

// Builds a record with the same keys that chooseFrame() reads from an item's frame ("purpose",
// "properties" and, inside it, "isDependingOnDict"), so it can be emitted like an ordinary
// selection. Without objectHelper the record is still made, from a default ObjectInfo with an
// empty caption and alias.
QVariantMap CollectionView::makeFavoritesRecord()
{
    ObjectHelper::ObjectInfo favorites;
    if (objectHelper)
        favorites = objectHelper->getObjectByAlias(codecText("Избранное"),
                                                   ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                                   ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    // The dictionary's own property map with the element's keys over it.
    QVariantMap record = favorites.properties;
    // This is a copy of the nested map. The keys added to it below reach the record only through
    // the insert just before the return.
    QVariantMap properties = record.value(QStringLiteral("properties")).toMap();
    record.insert(QStringLiteral("param"), QVariant::fromValue<quint64>(favorites.objectId));
    record.insert(QStringLiteral("purpose"), favorites.objectPurpose);
    const QString caption = objectHelper ? objectHelper->fillObjectCaption(favorites) : QString();
    record.insert(QStringLiteral("execMethod"),
                  objectHelper ? objectHelper->fillObjectAlias(favorites, ObjectHelper::ObjectInfo()) : QString());
    record.insert(QStringLiteral("text"), caption);
    record.insert(QStringLiteral("toolTip"), caption);
    properties.insert(QStringLiteral("isDependingOnDict"), true);
    properties.insert(QStringLiteral("elementCaptionFieldMetaAlias"), codecText("Наименование"));
    properties.insert(QStringLiteral("elementAliasFieldMetaAlias"), codecText("ПсевдонимОбъекта"));
    properties.insert(QStringLiteral("isGroupElementFieldMetaAlias"), codecText("ПризнакГруппы"));
    properties.insert(QStringLiteral("groupElementIdFieldMetaAlias"), codecText("ИдентификаторРодительскойЗаписи"));
    properties.insert(QStringLiteral("objectParentPurposeFieldMetaAlias"), codecText("ТипРодительскогоОбъекта"));
    properties.insert(QStringLiteral("objectParentIdFieldMetaAlias"), codecText("КодРодительскогоОбъекта"));
    properties.insert(QStringLiteral("objectPurposeFieldMetaAlias"), codecText("ТипОбъекта"));
    properties.insert(QStringLiteral("objectIdFieldMetaAlias"), codecText("КодОбъекта"));
    // A user id of 0 selects the rows that belong to nobody: id 7 gives "Избранное.Пользователь =
    // 7", id 0 gives "Избранное.Пользователь IS NULL".
    const DBSerial userId = globalProjectSettings.getUser().id;
    properties.insert(QStringLiteral("dictWhereCondition"),
                      userId != 0 ? codecText("Избранное.Пользователь = %1").arg(userId)
                                  : codecText("Избранное.Пользователь IS NULL"));
    record.insert(QStringLiteral("properties"), properties);
    return record;
}

// Collapses one tree item: its children are cleared and forgotten, while the item itself stays in
// its parent's list with its marks off. No signal is emitted, so the caller decides whether anyone
// is told.
void CollectionView::closeTreeItem(CollectionItem *item)
{
    for (CollectionItem *child : qAsConst(item->childItems))
        clearChildsCollectionItem(child);
    item->childItems.clear();
    item->expanded = false;
    markFrame(item->widgetFrame, false, false);
    applyStyleSheet();
}

// A press of any button but the left is swallowed here. A left press on an item frame is consumed
// as a choice, and everything else, the handled wheel included, still goes on to the base class.
bool CollectionView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = dynamic_cast<QMouseEvent *>(event);
        if (!mouse || mouse->button() != Qt::LeftButton)
            return true;
        // The drop-down scroll area is watched for the wheel only: a press
        // that no item took is no choice.
        auto *frame = qobject_cast<QFrame *>(watched);
        // QScrollArea is itself a QFrame, so the cast succeeds for it too and it has to be ruled
        // out by comparison.
        if (frame && frame != droppedScrollArea.data()) {
            chooseFrame(frame);
            return true;
        }
    }
    if (event->type() == QEvent::Wheel && droppedScrollArea && watched == droppedScrollArea.data()) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (QScrollBar *bar = droppedScrollArea->horizontalScrollBar()) {
            // Each wheel event scrolls sideways by half a page: with a page step of 400, a
            // negative vertical delta adds 200 and a positive one takes 200 off. The scroll bar
            // clamps the result to its own range.
            const int step = bar->pageStep() / 2;
            bar->setValue(bar->value() + (wheel->angleDelta().y() < 0 ? step : -step));
        }
    }
    return ObjectWidget::eventFilter(watched, event);
}

// Turns a press into a selection. An item found in the open tree takes the first route, which
// opens or closes in place; flat panels and the minimised tree take the second, which also
// publishes "isDependingOnDict" and may announce a footer change.
void CollectionView::chooseFrame(QFrame *frame)
{
    const QVariantMap r = frame->property("itemProperties").toMap();
    const bool dropped = elementType() == ElementType::Dropped;
    // On a drop-down panel a group element is only a heading and cannot be chosen.
    if (r.value(QStringLiteral("isGroupElement"), false).toBool() && dropped)
        return;
    currentCollectionItem = nullptr;
    if (isTreeMenu() && !collectionMinimizedFlag)
        currentCollectionItem = findCurrentCollectionItem(frame);
    if (isTreeMenu() && !dropped) {
        // lastTopItemFrame is what changeCollectionIsMinimizedFlag() selects again when the panel
        // is widened. In the open tree only level 1 items are remembered; in the minimised one
        // every pressed frame is, and the previous one loses its marks.
        if (!collectionMinimizedFlag) {
            if (currentCollectionItem && currentCollectionItem->level == 1)
                lastTopItemFrame = frame;
        } else {
            if (lastTopItemFrame) {
                markFrame(lastTopItemFrame, false, false);
                applyStyleSheet();
            }
            lastTopItemFrame = frame;
        }
    }
    // Copied before any signal goes out, because the frame holding it may be gone once the slots
    // have run.
    const QVariant record = frame->property("itemProperties");
    const QString purpose = r.value(QStringLiteral("purpose")).toString();
    // The signals may rebuild the items (the frame among them).
    const QPointer<CollectionView> self(this);
    if (currentCollectionItem) {
        CollectionItem *item = currentCollectionItem;
        // Pressing an open item that has children only closes it; nothing is emitted and the
        // stored purpose stays as it was.
        if (item->expanded && !item->childItems.isEmpty()) {
            closeTreeItem(item);
            return;
        }
        const QList<CollectionItem *> siblings = item->parentItem ? item->parentItem->childItems : collectionItems;
        // Open siblings are closed first, so at most one branch stays open on a level.
        for (CollectionItem *sibling : siblings) {
            if (sibling != item && sibling->expanded)
                closeTreeItem(sibling);
        }
        // A "subsystem" is marked selected and gets the indicator, a "procedure" gets neither, and
        // any other purpose gets the indicator alone.
        markFrame(frame, purpose == QLatin1String("subsystem"), purpose != QLatin1String("procedure"));
        applyStyleSheet();
        setViewProperty(this, QStringLiteral("purpose"), r.value(QStringLiteral("purpose")));
        currentItemPos = verticalPosition(frame);
        emit menuSelected(record);
        if (self)
            emit showCollection();
        return;
    }
    // The properties and the position are set before the signals, so that slots reading them back
    // see the new choice.
    setViewProperty(this, QStringLiteral("purpose"), r.value(QStringLiteral("purpose")));
    const QVariantMap p = r.value(QStringLiteral("properties")).toMap();
    setViewProperty(this, QStringLiteral("isDependingOnDict"),
                    p.value(QStringLiteral("isDependingOnDict"), false).toBool());
    currentItemPos = verticalPosition(frame);
    // The footer signal precedes menuSelected, and self is tested after each emit because a slot
    // may destroy the view.
    if (purpose == QLatin1String("subsystem") || p.contains(QStringLiteral("dependingOnDictGroupId")))
        emit allowFooterChangeForSystem(record);
    if (self)
        emit menuSelected(record);
    if (self)
        emit showCollection();
}

// Minimising closes the open top-level items and announces each with its own record; widening
// selects the remembered top item again. The name label shows only while minimised. With no
// current item, minimising changes just the flag and the label.
void CollectionView::changeCollectionIsMinimizedFlag()
{
    collectionMinimizedFlag = !collectionMinimizedFlag;
    if (collectionNameLabel)
        collectionNameLabel->setVisible(collectionMinimizedFlag);
    const QPointer<CollectionView> self(this);
    if (currentCollectionItem && collectionMinimizedFlag) {
        const QList<CollectionItem *> top = collectionItems;
        for (CollectionItem *item : top) {
            if (!self)
                return;
            if (!item->expanded)
                continue;
            // Unlike closeTreeItem(), this leaves the marks on the item's frame.
            for (CollectionItem *child : qAsConst(item->childItems))
                clearChildsCollectionItem(child);
            item->childItems.clear();
            item->expanded = false;
            const QVariantMap r = item->widgetFrame ? item->widgetFrame->property("itemProperties").toMap()
                                                    : QVariantMap();
            setViewProperty(this, QStringLiteral("purpose"), r.value(QStringLiteral("purpose")));
            setViewProperty(this, QStringLiteral("isDependingOnDict"),
                            r.value(QStringLiteral("properties")).toMap().value(QStringLiteral("isDependingOnDict"),
                                                                               false).toBool());
            currentItemPos = verticalPosition(item->widgetFrame);
            emit menuSelected(r);
        }
        if (self)
            currentCollectionItem = nullptr;
        return;
    }
    if (isTreeMenu() && !collectionMinimizedFlag && lastTopItemFrame) {
        const QVariantMap r = lastTopItemFrame->property("itemProperties").toMap();
        if (r.value(QStringLiteral("isGroupElement")).toBool() && elementType() == ElementType::Dropped)
            return;
        // The current item is restored from the remembered frame before menuSelected goes out.
        currentCollectionItem = findCurrentCollectionItem(lastTopItemFrame);
        setViewProperty(this, QStringLiteral("purpose"), r.value(QStringLiteral("purpose")));
        currentItemPos = verticalPosition(lastTopItemFrame);
        emit menuSelected(r);
        if (self)
            emit showCollection();
    }
}

// Empties the panel and then asks for new content: the favourites record when the switch goes on,
// the default menu when it goes off. The current item, last frame and index are reset first, since
// they refer to items about to be cleared.
void CollectionView::changeCollectionIsFavoritesFlag()
{
    collectionIsFavoritesFlag = !collectionIsFavoritesFlag;
    currentCollectionItem = nullptr;
    lastTopItemFrame = nullptr;
    selectedItemIndex = -1;
    if (itemsLayout) {
        clearFlatItems();
        if (closeButton) {
            closeButton->deleteLater();
            if (collectionNameLabel)
                collectionNameLabel->deleteLater();
            // deleteLater() acts only on return to the event loop, so the pointers are nulled by
            // hand to make the button and label count as gone at once.
            closeButton = nullptr;
            collectionNameLabel = nullptr;
        }
    }
    if (isTreeMenu()) {
        // Removes a trailing stretch, if the layout ends with one. takeAt() passes ownership to
        // the caller, hence the delete; an empty layout gives last = -1 and is left alone.
        if (auto *box = qobject_cast<QVBoxLayout *>(itemsLayout)) {
            const int last = box->count() - 1;
            if (last >= 0 && box->itemAt(last)->spacerItem())
                delete box->takeAt(last);
        }
    }
    // The member list is emptied before the items are cleared, so collectionItems never holds an
    // item that is being torn down.
    const QList<CollectionItem *> top = collectionItems;
    collectionItems.clear();
    for (CollectionItem *item : top)
        clearChildsCollectionItem(item);
    if (collectionIsFavoritesFlag)
        emit menuSelectedFavorites(makeFavoritesRecord());
    else
        emit menuSelectedDefault();
}

void CollectionView::showCurrentIndicatorForDroppedCollection(bool show)
{
    if (QFrame *frame = itemAt(selectedItemIndex))
        frame->setProperty("showIndicator", show);
    // Qt does not re-evaluate style sheet property selectors when a dynamic property changes, so
    // the sheet is applied again.
    applyStyleSheet();
}

// Only hides the panel; the items and the tree's state are kept. The signal is emitted even if the
// main frame no longer exists.
void CollectionView::closeCollection()
{
    if (mainFrame)
        mainFrame->hide();
    emit collectionClosed();
}

void CollectionView::setVisible(bool visibleFlag)
{
    ObjectWidget::setVisible(visibleFlag);
}

// Follows QWidget::isVisible(), so it is also false while an ancestor of the frame is hidden.
bool CollectionView::isVisible() const
{
    return mainFrame && mainFrame->isVisible();
}

void CollectionView::moveCollection(int x)
{
    if (!mainFrame)
        return;
    // With no start value set, the animation begins from the current geometry. setLeft() moves the
    // left edge and keeps the right one: a frame at x 0, 200 wide, moved to 50 ends 150 wide. The
    // animation has no parent and deletes itself when it stops.
    auto *animation = new QPropertyAnimation(mainFrame, "geometry");
    QRect end = mainFrame->geometry();
    end.setLeft(x);
    animation->setEndValue(end);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
