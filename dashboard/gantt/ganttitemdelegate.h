/*
 * Declares a QItemDelegate subclass whose virtual methods take a model index or a constraint
 * together with geometry, and measure, paint, describe or classify a mouse position. A subclass
 * can replace one of them and leave the rest alone. Each dependency route is described by a line
 * polygon and an arrow polygon built from the same two points, which one private painting helper
 * takes together with a pen.
 */
#pragma once

// How Gantt items and dependency lines look and how the mouse acts on an
// item: plan and fact bars, summaries with their alarm state, events, the
// four dependency routes. Plan, fact and event colours are the style
// constants of "gantColors", overridable per row by the model.

#include "ganttconstraint.h"
#include "ganttglobal.h"

#include <QBrush>
#include <QItemDelegate>
#include <QPen>
#include <QPolygonF>

class QStyleOptionGraphicsItem;

namespace KDGantt {

// Numbered from 1, so a zero value is neither kind of brush.
enum BrushType { BrushGradient = 1, BrushHatched = 2 };

class ZVDASHBOARD_EXPORT ItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    // Zero is AlarmOk, not "unset": a zero-initialised state reads as fine. AlarmNotSet is the
    // highest value, so picking the worst state by taking the maximum would rank it above
    // AlarmFailed.
    enum AlarmState { AlarmOk = 0, AlarmWarning = 1, AlarmFailed = 2, AlarmNotSet = 3 };
    enum InteractionState { StateIdle = 0, StateMove, StateResizeStart, StateResizeEnd, StateLinking };

    explicit ItemDelegate(QObject *parent = nullptr);
    ~ItemDelegate() override;

    void setDefaultBrush(ItemType type, const QBrush &brush);
    QBrush defaultBrush(ItemType type) const;
    void setDefaultPen(ItemType type, const QPen &pen);
    QPen defaultPen(ItemType type) const;
    QBrush defaultStateBrush(AlarmState state) const;
    QBrush getTaskBrush(BrushType type) const;

    virtual Span itemBoundingSpan(const StyleOptionGanttItem &opt, const QModelIndex &idx) const;
    virtual QRectF constraintBoundingRect(const QPointF &start, const QPointF &end, const Constraint &c) const;
    virtual InteractionState interactionStateFor(const QPointF &pos, const StyleOptionGanttItem &opt,
                                                 const QModelIndex &idx) const;
    // An override has to repeat the final bool as well; a three-argument version would hide this
    // method instead of overriding it.
    virtual void paintGanttItem(QPainter *painter, const StyleOptionGanttItem &opt, const QModelIndex &idx,
                                bool fact);
    virtual void paintConstraintItem(QPainter *painter, const QStyleOptionGraphicsItem &opt, const QPointF &start,
                                     const QPointF &end, const Constraint &c);
    virtual QString toolTip(const QModelIndex &idx) const;

    // The only QItemDelegate virtual overridden here. The other virtuals are introduced by this
    // class, so a standard item view, which knows just the base interface, does not call them.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    QPair<QDateTime, QDateTime> GetRectPlanFact(const QModelIndex &idx, ItemType type) const;

    // A line and an arrow meant for one route must be given the same start and end, or the head
    // will not sit on its line.
    QPolygonF finishStartLine(const QPointF &start, const QPointF &end) const;
    QPolygonF finishStartArrow(const QPointF &start, const QPointF &end) const;
    QPolygonF finishFinishLine(const QPointF &start, const QPointF &end) const;
    QPolygonF finishFinishArrow(const QPointF &start, const QPointF &end) const;
    QPolygonF startStartLine(const QPointF &start, const QPointF &end) const;
    QPolygonF startStartArrow(const QPointF &start, const QPointF &end) const;
    QPolygonF startFinishLine(const QPointF &start, const QPointF &end) const;
    QPolygonF startFinishArrow(const QPointF &start, const QPointF &end) const;

    // These four are not virtual; a subclass changes constraint drawing through
    // paintConstraintItem.
    void paintFinishStartConstraint(QPainter *painter, const QStyleOptionGraphicsItem &opt, const QPointF &start,
                                    const QPointF &end, const Constraint &c);
    void paintFinishFinishConstraint(QPainter *painter, const QStyleOptionGraphicsItem &opt, const QPointF &start,
                                     const QPointF &end, const Constraint &c);
    void paintStartStartConstraint(QPainter *painter, const QStyleOptionGraphicsItem &opt, const QPointF &start,
                                   const QPointF &end, const Constraint &c);
    void paintStartFinishConstraint(QPainter *painter, const QStyleOptionGraphicsItem &opt, const QPointF &start,
                                    const QPointF &end, const Constraint &c);

private:
    QPen constraintPen(const QPointF &start, const QPointF &end, const Constraint &c) const;
    void paintRoute(QPainter *painter, const QPolygonF &line, const QPolygonF &arrow, const QPen &pen);

    // Only declared here, so fields can be added without changing the size of ItemDelegate.
    class Private;
    Private *d;
};

} // namespace KDGantt
