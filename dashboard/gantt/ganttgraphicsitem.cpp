/*
 * Places, draws and edits one bar of the chart, plan or fact. updateItem turns the cell's dates
 * into a position, a rectangle and a caption extent, and paint hands these to the scene's
 * delegate. A press stores the interaction state and the grab point, moves turn them into a
 * shifted or resized bar or into a dashed link line, and the release writes the dates to the model
 * or asks the view for a new dependency. Dependency lines are told their end points whenever the
 * bar changes. Calls that emit signals may delete the bar, so the handlers hold a DeletionWatch
 * and leave at once when it reports that.
 */
#include "ganttgraphicsitem.h"

#include "ganttconstraintgraphicsitem.h"
#include "ganttgraphicsscene.h"
#include "ganttgraphicsview.h"
#include "ganttgrid.h"
#include "ganttitemdelegate.h"
#include "ganttrowcontroller.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QCursor>
#include <QPointer>
#include <QGraphicsLineItem>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QWidget>

#include <typeinfo>

namespace KDGantt {

GraphicsItem::GraphicsItem(QGraphicsItem *parent, GraphicsScene *scene) : QGraphicsItem(parent)
{
    if (scene)
        scene->addItem(this);
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIsFocusable);
    setAcceptHoverEvents(true);
    // The dashed line of a link being drawn is a child of the bar; its events are handled by the
    // bar.
    setHandlesChildEvents(true);
    setZValue(100.);
}

// Watches an item across a call that emits signals: deleted() tells whether
// a slot deleted the item meanwhile. Watches nest; a deletion seen by the
// inner one is handed to the outer one.
class GraphicsItem::DeletionWatch
{
public:
    // The item has room for one flag pointer, so the flag of an enclosing watch is kept here and
    // put back by the destructor.
    explicit DeletionWatch(GraphicsItem *item) : m_item(item), m_outer(item->m_deletedFlag)
    {
        item->m_deletedFlag = &m_deleted;
    }
    ~DeletionWatch()
    {
        // A deleted item must not be touched again: its flag pointer is restored only while it
        // lives. Otherwise the news goes outward, so that callers further up the stack, which hold
        // their own watch, also stop.
        if (!m_deleted)
            m_item->m_deletedFlag = m_outer;
        else if (m_outer)
            *m_outer = true;
    }
    DeletionWatch(const DeletionWatch &) = delete;
    DeletionWatch &operator=(const DeletionWatch &) = delete;
    bool deleted() const { return m_deleted; }

private:
    GraphicsItem *m_item;
    bool *m_outer;
    bool m_deleted = false;
};

GraphicsItem::~GraphicsItem()
{
    if (m_deletedFlag)
        *m_deletedFlag = true;
    // The base class takes the item out of its scene only after this body, so scene() still
    // answers here. mousePressEvent compares the scene's count before and after its signals.
    if (GraphicsScene *s = scene())
        s->noteItemDeleted();
}

int GraphicsItem::type() const
{
    return Type;
}

QRectF GraphicsItem::boundingRect() const
{
    return m_boundingRect;
}

GraphicsScene *GraphicsItem::scene() const
{
    // Null both for an item in no scene and for one in a scene of another class, so callers need a
    // single check.
    return qobject_cast<GraphicsScene *>(QGraphicsItem::scene());
}

void GraphicsItem::setRect(const QRectF &r)
{
    prepareGeometryChange();
    m_rect = r;
    // The lines hold their ends as scene points and do not follow the bar by themselves.
    updateConstraintAnchors();
    update();
}

void GraphicsItem::setBoundingRect(const QRectF &r)
{
    // The scene has to be told while boundingRect() still gives the old rectangle; otherwise its
    // index and the area to repaint would go by the wrong extent.
    prepareGeometryChange();
    m_boundingRect = r;
    update();
}

void GraphicsItem::setIndex(const QPersistentModelIndex &idx)
{
    m_index = idx;
    update();
}

QString GraphicsItem::ganttToolTip() const
{
    GraphicsScene *s = scene();
    if (!s || !s->itemDelegate())
        return QString();
    return s->itemDelegate()->toolTip(m_index);
}

bool GraphicsItem::canEdit() const
{
    GraphicsScene *s = scene();
    if (!s || s->isReadOnly() || !m_index.isValid())
        return false;
    // Both the cell and the item must allow it: an editable cell on a bar whose movable flag was
    // taken away cannot be dragged.
    return (m_index.model()->flags(m_index) & Qt::ItemIsEditable) && (flags() & QGraphicsItem::ItemIsMovable);
}

// The caption's side and alignment and the caption itself, as the cell's
// data and the item's lines give them.
GraphicsItem::CellCaption GraphicsItem::CellCaption::read(const QModelIndex &idx)
{
    CellCaption caption;
    if (idx.isValid()) {
        caption.label = idx.data(LabelPositionRole);
        caption.alignment = idx.data(Qt::TextAlignmentRole);
        caption.text = idx.data(Qt::DisplayRole).toString();
    }
    return caption;
}

void GraphicsItem::captionPlace(int *labelPosition, Qt::Alignment *alignment, QString *text,
                                const CellCaption *caption) const
{
    // Without a caption read beforehand the cell is read now and the method calls itself once with
    // the result.
    if (!caption) {
        const CellCaption read = CellCaption::read(m_index);
        captionPlace(labelPosition, alignment, text, &read);
        return;
    }
    // The plan bar and the fact bar of a row each write the row's caption
    // beside themselves, on the side the cell or the item's lines give.
    const QVariant &label = caption->label;
    // The cell's own side wins. Otherwise the caption goes to the side with fewer lines: two
    // incoming and one outgoing give the right, one outgoing alone gives the left, and a bar
    // without lines gets the right.
    if (label.isValid())
        *labelPosition = label.toInt();
    else if (m_incoming.size() >= m_outgoing.size())
        *labelPosition = StyleOptionGanttItem::LabelRight;
    else
        *labelPosition = StyleOptionGanttItem::LabelLeft;
    const QVariant &align = caption->alignment;
    if (align.isValid()) {
        *alignment = static_cast<Qt::Alignment>(align.toInt());
    } else {
        // These fallbacks all contain AlignTop, so in updateItem a bar is moved down within a tall
        // row only when the cell itself gives an alignment without it.
        switch (*labelPosition) {
        case StyleOptionGanttItem::LabelLeft: *alignment = Qt::AlignLeft | Qt::AlignTop; break;
        case StyleOptionGanttItem::LabelRight: *alignment = Qt::AlignRight | Qt::AlignTop; break;
        default: *alignment = Qt::AlignHCenter | Qt::AlignVCenter | Qt::AlignTop; break;
        }
    }
    *text = caption->text;
}

StyleOptionGanttItem GraphicsItem::styleOption() const
{
    int labelPosition = 0;
    Qt::Alignment alignment;
    QString text;
    captionPlace(&labelPosition, &alignment, &text);
    return styleOption(labelPosition, alignment, text);
}

StyleOptionGanttItem GraphicsItem::styleOption(int labelPosition, Qt::Alignment alignment, const QString &text) const
{
    StyleOptionGanttItem opt;
    opt.itemRect = m_rect;
    opt.boundingRect = m_boundingRect;
    opt.labelPosition = labelPosition;
    opt.displayAlignment = alignment;
    opt.text = text;
    if (GraphicsScene *s = scene())
        opt.grid = s->grid();
    if (isEnabled())
        opt.state |= QStyle::State_Enabled;
    if (isSelected())
        opt.state |= QStyle::State_Selected;
    if (hasFocus())
        opt.state |= QStyle::State_HasFocus;
    return opt;
}

void GraphicsItem::updateItem(const Span &rowGeometry, const QPersistentModelIndex &idx, bool fact)
{
    updateItem(rowGeometry, idx, fact, idx.isValid() ? idx.data(ItemTypeRole).toInt() : TypeNone);
}

void GraphicsItem::updateItem(const Span &rowGeometry, const QPersistentModelIndex &idx, bool fact, int type,
                              const CellCaption *caption)
{
    // The former value is put back on each way out, so an update nested in another does not clear
    // the flag of the outer one.
    const bool wasUpdating = m_updating;
    m_updating = true;
    GraphicsScene *s = scene();
    // The rectangle is emptied before hiding, which also draws the ends of the bar's lines
    // together at its position.
    if (!idx.isValid() || type == TypeMulti || !s || !s->grid()) {
        setRect(QRectF());
        hide();
        m_updating = wasUpdating;
        return;
    }
    AbstractGrid *grid = s->grid();
    // Dates already read with the caption save another reading of the cell. The grid's type has to
    // match exactly: a class derived from DateTimeGrid still goes through mapToChart.
    const Span span = caption && caption->datesRead && typeid(*grid) == typeid(DateTimeGrid)
                          ? static_cast<DateTimeGrid *>(grid)->mapDatesToChart(
                              fact ? caption->factStart : caption->planStart, fact ? caption->factEnd : caption->planEnd,
                              fact)
                          : grid->mapToChart(idx, fact);
    // Start -1 with length 0 is what a default Span holds, and exactly this pair is taken as no
    // dates.
    if (span.start() == -1. && span.length() == 0.) {
        // No dates to show (typically a task without fact dates): no bar
        // and no caption at the chart's origin. The row's place is kept for
        // a later relayout.
        setPos(QPointF(pos().x(), rowGeometry.start()));
        setRect(QRectF(0., 0., 0., rowGeometry.length()));
        hide();
        m_updating = wasUpdating;
        return;
    }
    setVisible(true);
    setPos(QPointF(span.start(), rowGeometry.start()));
    // For a TypeSummaryPF cell the bar spans one row length per entry of the scene's list: three
    // entries and a row length of 20 give 60. The limit further down can still cut this.
    qreal height = rowGeometry.length();
    if (type == TypeSummaryPF && !s->getListPlanFakt().isEmpty())
        height = s->getListPlanFakt().size() * rowGeometry.length();
    // The bar, its caption's extent and the bar within a row taller than a
    // bar may be are worked out first and set together: one geometry change
    // and one repaint for the item (a relayout moves every bar).
    QRectF rect(0., 0., span.length(), height);
    // Has to come before captionPlace, which reads the cell through m_index when no caption was
    // passed.
    if (m_index != idx)
        m_index = idx;
    int labelPosition = 0;
    Qt::Alignment alignment;
    QString text;
    captionPlace(&labelPosition, &alignment, &text, caption);
    // Without a delegate the extent is the bar alone.
    Span bs(0., span.length());
    if (ItemDelegate *delegate = s->itemDelegate()) {
        // The extent depends on the bar's size, the caption, its side, the
        // cell's type and the font: measured again (with the whole style
        // option) only when one changed.
        const QFont font = QGuiApplication::font();
        MeasuredSpan &m = m_measured;
        if (m.delegate != delegate || m.type != type || m.labelPosition != labelPosition || m.size != rect.size()
            || m.text != text || !(m.font == font)) {
            StyleOptionGanttItem opt = styleOption(labelPosition, alignment, text);
            // styleOption() filled in m_rect, which is still the bar's previous rectangle; the
            // measuring needs the new one.
            opt.itemRect = rect;
            m.delegate = delegate;
            m.type = type;
            m.labelPosition = labelPosition;
            m.size = rect.size();
            m.text = text;
            m.font = font;
            m.span = delegate->itemBoundingSpan(opt, idx);
        }
        bs = m.span;
    }
    const QRectF bounding(bs.start(), 0., bs.length(), rowGeometry.length());
    // With a row length of 40 and a maximum of 16, a top-aligned bar stays at 0, a bottom-aligned
    // one starts at 24 and any other at 12.
    if (s->rowController() && rowGeometry.length() > s->rowController()->maximumItemHeight()) {
        const qreal maxHeight = s->rowController()->maximumItemHeight();
        rect.setHeight(maxHeight);
        if (alignment & Qt::AlignTop)
            ;
        else if (alignment & Qt::AlignBottom)
            rect.moveTop(rowGeometry.length() - maxHeight);
        else
            rect.moveTop((rowGeometry.length() - maxHeight) / 2.);
    }
    if (rect != m_rect || bounding != m_boundingRect) {
        prepareGeometryChange();
        m_rect = rect;
        m_boundingRect = bounding;
    }
    // Needed even when both rectangles stayed the same: setPos may have moved the bar, and the
    // anchors are scene points.
    updateConstraintAnchors();
    update();
    m_updating = wasUpdating;
}

void GraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    Q_UNUSED(widget);
    GraphicsScene *s = scene();
    if (!m_boundingRect.isValid() || !s || !s->itemDelegate())
        return;
    // The QStyleOption part, with its rect, state and palette, is then replaced by what the scene
    // passed in, while the caption, the bar's rectangle and the grid set by styleOption() remain.
    StyleOptionGanttItem opt = styleOption();
    *static_cast<QStyleOption *>(&opt) = *static_cast<const QStyleOption *>(option);
    s->itemDelegate()->paintGanttItem(painter, opt, m_index, m_fact);

    // A caption left of the bar would be cut off at the chart's start:
    // move the start of the date-time grid back instead.
    if (auto *grid = qobject_cast<DateTimeGrid *>(s->grid())) {
        // With a rect starting at -30 and a plan start at chart position 10, the date at -20 is
        // looked up. It becomes the grid's start only when it is earlier than the present one, so
        // painting never moves the start forward.
        if (option->rect.x() < 0) {
            const qreal x = option->rect.x() + grid->mapFromDateTime(m_index.data(StartTimeRole).toDateTime());
            const QDateTime dt = grid->mapToDateTime(x);
            if (dt.isValid() && dt < grid->startDateTime())
                grid->setStartDateTime(dt);
        }
    }
}

// ---- dependencies ---------------------------------------------------------------

void GraphicsItem::addOutgoingConstraint(ConstraintGraphicsItem *item)
{
    m_outgoing.append(item);
    item->setStartItem(this);
    item->setStart(startAnchor(item->constraint().relationType()));
    // The number of lines on each side can change the caption's side, and with it the extent of
    // the bar.
    refreshBoundingRect();
}

void GraphicsItem::addIncomingConstraint(ConstraintGraphicsItem *item)
{
    m_incoming.append(item);
    item->setEndItem(this);
    item->setEnd(endAnchor(item->constraint().relationType()));
    refreshBoundingRect();
}

void GraphicsItem::removeOutgoingConstraint(ConstraintGraphicsItem *item)
{
    // The pointer is cleared only if it still names this bar; a line that meanwhile hangs on
    // another bar keeps that one.
    if (item->startItem() == this)
        item->setStartItem(nullptr);
    if (m_outgoing.removeAll(item))
        refreshBoundingRect();
}

void GraphicsItem::removeIncomingConstraint(ConstraintGraphicsItem *item)
{
    if (item->endItem() == this)
        item->setEndItem(nullptr);
    if (m_incoming.removeAll(item))
        refreshBoundingRect();
}

// The line leaves at half the bar's height, from the left edge for relations that begin at a start
// and from the right edge for the others. A bar at scene position (50, 40), 100 wide and 20 high,
// gives (150, 50) for FinishStart.
QPointF GraphicsItem::startAnchor(int relationType) const
{
    const qreal y = m_rect.top() + m_rect.height() / 2.;
    const bool left = relationType == Constraint::StartStart || relationType == Constraint::StartFinish;
    return mapToScene(QPointF(left ? m_rect.left() : m_rect.right(), y));
}

// Mirrors startAnchor: relations that reach a finish arrive at the right edge, the others at the
// left.
QPointF GraphicsItem::endAnchor(int relationType) const
{
    const qreal y = m_rect.top() + m_rect.height() / 2.;
    const bool right = relationType == Constraint::FinishFinish || relationType == Constraint::StartFinish;
    return mapToScene(QPointF(right ? m_rect.right() : m_rect.left(), y));
}

void GraphicsItem::updateConstraintAnchors()
{
    for (ConstraintGraphicsItem *ci : qAsConst(m_outgoing))
        ci->setStart(startAnchor(ci->constraint().relationType()));
    for (ConstraintGraphicsItem *ci : qAsConst(m_incoming))
        ci->setEnd(endAnchor(ci->constraint().relationType()));
}

void GraphicsItem::refreshBoundingRect()
{
    GraphicsScene *s = scene();
    if (!s || !s->itemDelegate())
        return;
    const Span bs = s->itemDelegate()->itemBoundingSpan(styleOption(), m_index);
    // Only the horizontal extent is measured anew; the height stays as the last layout set it.
    setBoundingRect(QRectF(bs.start(), 0., bs.length(), m_boundingRect.height()));
}

QList<Constraint> GraphicsItem::dependencyList() const
{
    QList<Constraint> list;
    for (ConstraintGraphicsItem *ci : m_outgoing)
        list << ci->proxyConstraint();
    for (ConstraintGraphicsItem *ci : m_incoming)
        list << ci->proxyConstraint();
    return list;
}

void GraphicsItem::keepRigidLags()
{
    QSet<QPersistentModelIndex> moved;
    keepRigidLags(moved);
}

// Moves the tasks behind this one's rigid outgoing links so that each link's lag holds again, then
// goes on from each moved task's bar. The set is shared by the whole walk. Dates are read from the
// model for every link, so the caller must have written this task's new dates first.
void GraphicsItem::keepRigidLags(QSet<QPersistentModelIndex> &moved)
{
    if (!m_index.isValid())
        return;
    // Each task moves at most once per write-back: the task the walk starts
    // from counts as moved, so a cycle of rigid links ends where it closes.
    moved.insert(m_index);
    DeletionWatch watch(this);
    for (ConstraintGraphicsItem *ci : qAsConst(m_outgoing)) {
        const Constraint c = ci->proxyConstraint();
        if (c.type() != Constraint::TypeRigid || c.startIndex() != QModelIndex(m_index))
            continue;
        const QModelIndex other = c.endIndex();
        if (!other.isValid() || moved.contains(other))
            continue;
        // An index gives its model only as const, and writing the dates needs it otherwise.
        auto *model = const_cast<QAbstractItemModel *>(other.model());
        // The lag is in seconds, as it is compared with and added to the results of secsTo and
        // addSecs.
        const qint64 lag = c.data(0).toLongLong();
        const QDateTime s1 = m_index.data(StartTimeRole).toDateTime();
        const QDateTime e1 = m_index.data(EndTimeRole).toDateTime();
        const QDateTime s2 = other.data(StartTimeRole).toDateTime();
        const QDateTime e2 = other.data(EndTimeRole).toDateTime();
        // Taken from the old dates before anything is written, so that the successor is moved and
        // not stretched.
        const qint64 duration = s2.secsTo(e2);
        // The point the relation leaves this task at, and whether it reaches
        // the other task at its start (else at its finish).
        const int relation = c.relationType();
        const QDateTime anchor =
            relation == Constraint::FinishStart || relation == Constraint::FinishFinish ? e1 : s1;
        const bool reachesStart = relation == Constraint::FinishStart || relation == Constraint::StartStart;
        QDateTime newStart, newEnd;
        // With a FinishStart lag of 3600, a finish now at 12:00 and a successor lasting two hours,
        // the successor gets 13:00 to 15:00. For a relation that reaches the finish the new end is
        // found first and the start counted back from it.
        if (anchor.secsTo(reachesStart ? s2 : e2) != lag) {
            if (reachesStart) {
                newStart = anchor.addSecs(lag);
                newEnd = newStart.addSecs(duration);
            } else {
                newEnd = anchor.addSecs(lag);
                newStart = newEnd.addSecs(-duration);
            }
        }
        // Both stay invalid when the lag already holds, and also when the anchor has no valid
        // date. Nothing is written then, and the walk does not go past that task.
        if (newStart.isValid() && newEnd.isValid()) {
            moved.insert(other);
            model->setData(other, newStart, StartTimeRole);
            // setData emits signals whose slots may delete this bar, and the loop runs over its
            // own list of lines, so the check follows each write.
            if (watch.deleted())
                return;
            model->setData(other, newEnd, EndTimeRole);
            if (watch.deleted())
                return;
            // A task that has no bar in the scene has its dates written all the same, but the walk
            // ends there.
            if (GraphicsScene *s = scene()) {
                if (GraphicsItem *next = s->findItem(other))
                    if (next != this)
                        next->keepRigidLags(moved);
            }
            if (watch.deleted())
                return;
        }
    }
}

// ---- mouse ------------------------------------------------------------------------

void GraphicsItem::focusInEvent(QFocusEvent *event)
{
    QGraphicsItem::focusInEvent(event);
    if (GraphicsScene *s = scene())
        if (s->selectionModel())
            s->selectionModel()->select(m_index, QItemSelectionModel::SelectCurrent);
}

void GraphicsItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    GraphicsScene *s = scene();
    if (!s || !s->itemDelegate())
        return;
    const StyleOptionGanttItem opt = styleOption();
    if (opt.itemRect.isValid())
        setCursor(Qt::ArrowCursor);
    // A bar that cannot be edited keeps the arrow and gets no move or resize cursor.
    if (!canEdit())
        return;
    switch (s->itemDelegate()->interactionStateFor(event->pos(), opt, m_index)) {
    case ItemDelegate::StateMove:
        setCursor(Qt::SplitHCursor);
        s->itemEntered(m_index);
        break;
    case ItemDelegate::StateResizeStart:
    case ItemDelegate::StateResizeEnd:
        setCursor(Qt::SizeHorCursor);
        s->itemEntered(m_index);
        break;
    default:
        unsetCursor();
        break;
    }
}

void GraphicsItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    unsetCursor();
}

void GraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    GraphicsScene *s = scene();
    if (!s || !s->itemDelegate()) {
        event->ignore();
        return;
    }
    const int state = s->itemDelegate()->interactionStateFor(event->pos(), styleOption(), m_index);
    DeletionWatch watch(this);
    // The slots may delete the scene as well as the bar, so it has a guard of its own.
    QPointer<GraphicsScene> alive(s);
    const quint64 deletedBefore = s->deletedItemCount();
    if (state != ItemDelegate::StateIdle) {
        // From here on moves and the release work with these values: the grab point inside the
        // bar, the same point in the scene, and how far the right edge lies from it.
        m_interactionState = state;
        m_pressPos = event->pos();
        m_pressScenePos = event->scenePos();
        m_pressEdgeOffset = m_rect.right() - m_pressPos.x();
        s->itemPressed(m_index);
        if (watch.deleted())
            return;
        QGraphicsItem::mousePressEvent(event);
    } else {
        event->ignore();
    }
    // Reached for an idle press too, which was ignored above.
    s->slotPressItem(this);
    // An ignored press goes on to the items the scene found under the mouse
    // before it: once a slot deleted bars or lines (a reload), deleted ones
    // among them, so the press ends here.
    if (watch.deleted() || !alive || alive->deletedItemCount() != deletedBefore)
        event->accept();
}

void GraphicsItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    GraphicsScene *s = scene();
    // A null m_pressPos stands for no press under way; the release resets it.
    if (!s || !canEdit() || m_pressPos.isNull())
        return;
    switch (m_interactionState) {
    case ItemDelegate::StateMove:
    case ItemDelegate::StateResizeStart:
    case ItemDelegate::StateResizeEnd: {
        const QPointF delta = event->scenePos() - m_pressScenePos;
        // Movement of (4, 8) starts a link, while (12, 8) and (4, 3) go on as a move or resize.
        // Once linking has begun, this test is not reached again until the next press.
        if (qAbs(delta.x()) < 10. && qAbs(delta.y()) > 5.) {
            // Mainly vertical: the press turns into drawing a dependency.
            m_interactionState = ItemDelegate::StateLinking;
            // As a child of the bar the line is given in the bar's coordinates, hence the centre
            // of m_rect and event->pos().
            m_dragLine = new QGraphicsLineItem(this);
            QPen pen;
            pen.setStyle(Qt::DashLine);
            m_dragLine->setPen(pen);
            m_dragLine->setLine(QLineF(m_rect.center(), event->pos()));
            s->setDragSource(this);
            return;
        }
        if (s->selectionModel()) {
            // The selection model's slots run inside the next call and may delete the bar.
            DeletionWatch watch(this);
            s->selectionModel()->setCurrentIndex(m_index, QItemSelectionModel::Current);
            if (watch.deleted())
                return;
        }
        applyDrag(event->scenePos());
        break;
    }
    case ItemDelegate::StateLinking:
        if (m_dragLine)
            m_dragLine->setLine(QLineF(m_dragLine->line().p1(), event->pos()));
        break;
    default:
        break;
    }
}

void GraphicsItem::applyDrag(const QPointF &p)
{
    // The scene position the bar's origin must take so that the grabbed point stays under the
    // pointer.
    const qreal x = p.x() - m_pressPos.x();
    QRectF r = m_rect;
    QRectF br = m_boundingRect;
    switch (m_interactionState) {
    case ItemDelegate::StateMove:
        setPos(QPointF(x, pos().y()));
        break;
    case ItemDelegate::StateResizeStart: {
        // Moving the left edge would carry the right one along, so the width grows by the same
        // amount. A bar at 50, 100 wide, dragged to 30 becomes 120 wide and still ends at 150.
        const qreal delta = pos().x() - x;
        setPos(QPointF(x, pos().y()));
        r.setRight(r.right() + delta);
        br.setRight(br.right() + delta);
        break;
    }
    case ItemDelegate::StateResizeEnd: {
        // The edge keeps its distance from the pointer taken at the press,
        // so a drag of n units moves the end by n units.
        const qreal right = p.x() - pos().x() + m_pressEdgeOffset;
        const qreal change = right - r.right();
        r.setRight(right);
        br.setRight(br.right() + change);
        break;
    }
    default:
        return;
    }
    // Set after the position, because the anchors worked out here depend on both.
    setRect(r);
    setBoundingRect(br);
}

QVariant GraphicsItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionChange && !m_updating && scene()) {
        if (canEdit())
            return QPointF(value.toPointF().x(), pos().y());
        return pos();
    }
    return QGraphicsItem::itemChange(change, value);
}

void GraphicsItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    GraphicsScene *s = scene();
    DeletionWatch watch(this);
    if (s && !m_pressPos.isNull()) {
        s->itemClicked(m_index);
        if (watch.deleted()) {
            // The bar is gone and only its address is compared: the scene must not keep it as the
            // source of a link.
            if (s->dragSource() == this)
                s->setDragSource(nullptr);
            return;
        }
    }
    // Has to go before the itemAt lookup, which could otherwise find the line itself under the
    // pointer.
    delete m_dragLine;
    m_dragLine = nullptr;
    if (s && s->dragSource()) {
        GraphicsItem *source = s->dragSource();
        QGraphicsItem *under = s->itemAt(event->scenePos(), QTransform());
        // The type id is tested first because a dependency line or another item may lie under the
        // pointer, and static_cast would not notice.
        GraphicsItem *other = under && under->type() == GanttItemType ? static_cast<GraphicsItem *>(under) : nullptr;
        if (other && other != source) {
            QRectF hit = other->rect();
            // For an event the target reaches half its height further left: a height of 20 also
            // accepts the 10 units before the bar's left edge.
            if (other->index().data(ItemTypeRole).toInt() == TypeEvent)
                hit.setLeft(hit.left() - hit.height() / 2.);
            if (other->mapToScene(hit).boundingRect().contains(event->scenePos()) && event->widget()) {
                // The event's widget is the view's viewport, so the view itself is its parent.
                if (auto *view = qobject_cast<GraphicsView *>(event->widget()->parentWidget())) {
                    QAbstractProxyModel *proxy = s->summaryHandlingModel();
                    // The bars hold indexes of the proxy model, while the view is given those of
                    // its source.
                    view->addConstraint(proxy->mapToSource(source->index()), proxy->mapToSource(other->index()),
                                        event->modifiers());
                    if (watch.deleted()) {
                        s->setDragSource(nullptr);
                        return;
                    }
                }
            }
        }
        s->setDragSource(nullptr);
    } else if (canEdit()) {
        // Must run before m_pressPos is cleared, since it takes the grab point from there.
        applyDrag(event->scenePos());
        m_pressPos = QPointF();
        writeBackToModel();
        if (watch.deleted())
            return;
        if (s)
            s->update();
    }
    m_pressPos = QPointF();
    QGraphicsItem::mouseReleaseEvent(event);
}

void GraphicsItem::writeBackToModel()
{
    GraphicsScene *s = scene();
    if (!s || !s->grid() || !canEdit() || !m_index.model())
        return;
    // The chart span is the bar's scene position and its width; m_rect starts at 0 horizontally,
    // so the position is the bar's start.
    const Span span(scenePos().x(), m_rect.width());
    DeletionWatch watch(this);
    // The rest runs only if the grid reports success. The bar's dependencies go along, outgoing
    // ones first.
    if (s->grid()->mapFromChart(span, m_index, dependencyList(), m_fact)) {
        if (watch.deleted())
            return;
        // Rigid successors follow the task that was changed; never the
        // other way round, so the result does not depend on paint order.
        if (!m_fact)
            keepRigidLags();
        if (watch.deleted())
            return;
        s->updateRow(m_index.parent());
    }
}

void GraphicsItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    GraphicsScene *s = scene();
    if (s && s->itemDelegate()) {
        const int state = s->itemDelegate()->interactionStateFor(event->pos(), styleOption(), m_index);
        // A summary cell reacts to a double click even where the delegate sees nothing to grab.
        if (state != ItemDelegate::StateIdle || m_index.data(ItemTypeRole).toInt() == TypeSummary) {
            DeletionWatch watch(this);
            s->itemDoubleClicked(m_index);
            if (watch.deleted())
                return;
        }
    }
    QGraphicsItem::mouseDoubleClickEvent(event);
}

} // namespace KDGantt
