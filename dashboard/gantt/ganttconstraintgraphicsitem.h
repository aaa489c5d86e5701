#pragma once

// The graphics item of one dependency line, hung on its two plan items, and
// the relation type dialog a right press on the line opens.

#include "ganttconstraint.h"
#include "ganttglobal.h"

#include <QDialog>
#include <QGraphicsItem>

class QComboBox;
class QPushButton;

namespace KDGantt {

class GraphicsItem;
class GraphicsScene;

class ZVDASHBOARD_EXPORT ConstraintGraphicsItem : public QGraphicsItem
{
public:
    enum { Type = ConstraintItemType };

    explicit ConstraintGraphicsItem(const Constraint &c, QGraphicsItem *parent = nullptr,
                                    GraphicsScene *scene = nullptr);
    ~ConstraintGraphicsItem() override;

    int type() const override;
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget = nullptr) override;

    const Constraint &constraint() const { return m_constraint; }
    Constraint proxyConstraint() const;
    GraphicsScene *scene() const;
    QString ganttToolTip() const;

    QPointF start() const { return m_start; }
    QPointF end() const { return m_end; }
    void setStart(const QPointF &start);
    void setEnd(const QPointF &end);
    void updateItem(const QPointF &start, const QPointF &end);

    // The plan bars the line hangs on (set by GraphicsItem when it takes the
    // line as outgoing or incoming, cleared when it lets it go): a line is
    // detached from its two bars without searching every bar.
    GraphicsItem *startItem() const { return m_startItem; }
    GraphicsItem *endItem() const { return m_endItem; }
    void setStartItem(GraphicsItem *item) { m_startItem = item; }
    void setEndItem(GraphicsItem *item) { m_endItem = item; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    Constraint m_constraint;
    // Raised by the destructor while the relation dialog's event loop runs.
    bool *m_deletedFlag = nullptr;
    QPointF m_start;
    QPointF m_end;
    GraphicsItem *m_startItem = nullptr;
    GraphicsItem *m_endItem = nullptr;
    // The bounding rectangle the delegate gave last and what it was made
    // from (the scene asks for it on every relayout of the chart).
    struct Bounds
    {
        const void *delegate = nullptr;
        QPointF start;
        QPointF end;
        int relationType = -1;
        QRectF rect;
    };
    mutable Bounds m_bounds;
};

class ZVDASHBOARD_EXPORT DialogRelationType : public QDialog
{
    Q_OBJECT

public:
    DialogRelationType(const QString &from, const QString &to, int type, int relationType);

    QComboBox *typeBox = nullptr;
    QComboBox *directionBox = nullptr;
    QPushButton *applyButton = nullptr;
    int chosenRelationType = 0;
    int chosenType = 0;

public slots:
    void setRelationType();
    void changeRelationType();
};

} // namespace KDGantt
