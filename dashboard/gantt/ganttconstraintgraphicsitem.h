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

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    Constraint m_constraint;
    QPointF m_start;
    QPointF m_end;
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
