#pragma once

// One bar of the chart: the plan or the fact item of a model cell. It builds
// the style option the delegate paints from, answers the mouse (move,
// resize, linking), and writes moved or resized dates back through the grid.

#include "ganttconstraint.h"
#include "ganttglobal.h"

#include <QFont>
#include <QGraphicsItem>
#include <QPersistentModelIndex>
#include <QSet>

class QGraphicsLineItem;

namespace KDGantt {

class ConstraintGraphicsItem;
class GraphicsScene;

class ZVDASHBOARD_EXPORT GraphicsItem : public QGraphicsItem
{
public:
    enum { Type = GanttItemType };

    explicit GraphicsItem(QGraphicsItem *parent = nullptr, GraphicsScene *scene = nullptr);
    ~GraphicsItem() override;

    int type() const override;
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget = nullptr) override;
    virtual QString ganttToolTip() const;

    QRectF rect() const { return m_rect; }
    void setRect(const QRectF &r);
    void setBoundingRect(const QRectF &r);
    QModelIndex index() const { return m_index; }
    const QPersistentModelIndex &persistentIndex() const { return m_index; }
    void setIndex(const QPersistentModelIndex &idx);
    void setFact(bool fact) { m_fact = fact; }
    bool isFact() const { return m_fact; }
    bool isUpdating() const { return m_updating; }
    // The scene's relayout that last laid this bar out.
    quint32 layoutPass() const { return m_layoutPass; }
    void setLayoutPass(quint32 pass) { m_layoutPass = pass; }

    GraphicsScene *scene() const;
    void updateItem(const Span &rowGeometry, const QPersistentModelIndex &idx, bool fact);
    // The cell's caption data (LabelPositionRole, Qt::TextAlignmentRole,
    // Qt::DisplayRole): read once for a cell's plan and fact bar.
    struct CellCaption
    {
        QVariant label;
        QVariant alignment;
        QString text;
        // The bars' dates when the caller read them too (startRole(fact) and
        // endRole(fact) of the cell, as the grid would read them): a plain
        // DateTimeGrid then maps them without asking the cell again.
        bool datesRead = false;
        QVariant planStart;
        QVariant planEnd;
        QVariant factStart;
        QVariant factEnd;
        static CellCaption read(const QModelIndex &idx);
    };
    // The same for a cell whose type (ItemTypeRole) the caller has read, and
    // maybe its caption data.
    void updateItem(const Span &rowGeometry, const QPersistentModelIndex &idx, bool fact, int type,
                    const CellCaption *caption = nullptr);
    StyleOptionGanttItem styleOption() const;
    // What styleOption gives of the caption: its side, alignment and text
    // (from the cell's data read before when given).
    void captionPlace(int *labelPosition, Qt::Alignment *alignment, QString *text,
                      const CellCaption *caption = nullptr) const;
    StyleOptionGanttItem styleOption(int labelPosition, Qt::Alignment alignment, const QString &text) const;
    bool canEdit() const;

    void addOutgoingConstraint(ConstraintGraphicsItem *item);
    void addIncomingConstraint(ConstraintGraphicsItem *item);
    void removeOutgoingConstraint(ConstraintGraphicsItem *item);
    void removeIncomingConstraint(ConstraintGraphicsItem *item);
    QList<ConstraintGraphicsItem *> outgoingConstraints() const { return m_outgoing; }
    QList<ConstraintGraphicsItem *> incomingConstraints() const { return m_incoming; }
    QPointF startAnchor(int relationType) const;
    QPointF endAnchor(int relationType) const;
    void updateConstraintAnchors();
    void refreshBoundingRect();

    // Moves the tasks at the far end of this item's rigid outgoing
    // dependencies so that each gap equals its lag again; every task moves
    // at most once, so a cycle of rigid links ends where it closes.
    void keepRigidLags();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    void applyDrag(const QPointF &scenePos);
    void writeBackToModel();
    QList<Constraint> dependencyList() const;
    void keepRigidLags(QSet<QPersistentModelIndex> &moved);

    int m_interactionState = 0;
    QPointF m_pressPos;
    QRectF m_rect;
    QRectF m_boundingRect;
    QPersistentModelIndex m_index;
    bool m_updating = false;
    bool m_fact = false;
    quint32 m_layoutPass = 0;
    // What the caption's extent was last measured from (a relayout of an
    // unchanged cell measures nothing again).
    struct MeasuredSpan
    {
        const void *delegate = nullptr;
        QString text;
        int type = -1;
        int labelPosition = -1;
        QSizeF size;
        QFont font;
        Span span;
    };
    MeasuredSpan m_measured;
    QPointF m_pressScenePos;
    qreal m_pressEdgeOffset = 0.;
    QGraphicsLineItem *m_dragLine = nullptr;
    QList<ConstraintGraphicsItem *> m_outgoing;
    QList<ConstraintGraphicsItem *> m_incoming;
    // While one of the item's own handlers runs, the flag its watch holds:
    // the destructor raises it, so a handler whose signal's slot deleted the
    // item (a slot that reloads the model on a click) stops at once.
    bool *m_deletedFlag = nullptr;
    class DeletionWatch;
};

} // namespace KDGantt
