#include "ganttconstraintgraphicsitem.h"

#include "ganttgraphicsscene.h"
#include "ganttitemdelegate.h"

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionGraphicsItem>

namespace KDGantt {

namespace {
// Exactly the same point (QPointF's == forgives tiny differences).
bool samePoint(const QPointF &a, const QPointF &b)
{
    return a.x() == b.x() && a.y() == b.y();
}
} // namespace

ConstraintGraphicsItem::ConstraintGraphicsItem(const Constraint &c, QGraphicsItem *parent, GraphicsScene *scene)
    : QGraphicsItem(parent), m_constraint(c)
{
    if (scene)
        scene->addItem(this);
    setPos(QPointF(0., 0.));
    setAcceptHoverEvents(false);
    setCursor(Qt::PointingHandCursor);
    setAcceptedMouseButtons(Qt::RightButton);
    setZValue(10.);
}

ConstraintGraphicsItem::~ConstraintGraphicsItem()
{
    if (m_deletedFlag)
        *m_deletedFlag = true;
    if (GraphicsScene *s = scene())
        s->noteItemDeleted();
}

int ConstraintGraphicsItem::type() const
{
    return Type;
}

GraphicsScene *ConstraintGraphicsItem::scene() const
{
    return qobject_cast<GraphicsScene *>(QGraphicsItem::scene());
}

QRectF ConstraintGraphicsItem::boundingRect() const
{
    GraphicsScene *s = scene();
    if (!s || !s->itemDelegate())
        return QRectF();
    ItemDelegate *delegate = s->itemDelegate();
    Bounds &b = m_bounds;
    if (b.delegate != delegate || !samePoint(b.start, m_start) || !samePoint(b.end, m_end)
        || b.relationType != int(m_constraint.relationType())) {
        b.delegate = delegate;
        b.start = m_start;
        b.end = m_end;
        b.relationType = int(m_constraint.relationType());
        b.rect = delegate->constraintBoundingRect(m_start, m_end, m_constraint);
    }
    return b.rect;
}

void ConstraintGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    GraphicsScene *s = scene();
    if (!s || !s->itemDelegate())
        return;
    s->itemDelegate()->paintConstraintItem(painter, *option, m_start, m_end, m_constraint);
}

Constraint ConstraintGraphicsItem::proxyConstraint() const
{
    GraphicsScene *s = scene();
    QAbstractProxyModel *proxy = s ? s->summaryHandlingModel() : nullptr;
    if (!proxy)
        return m_constraint;
    return Constraint(proxy->mapFromSource(m_constraint.startIndex()), proxy->mapFromSource(m_constraint.endIndex()),
                      m_constraint.type(), m_constraint.relationType(), m_constraint.dataMap());
}

QString ConstraintGraphicsItem::ganttToolTip() const
{
    return m_constraint.data(Qt::ToolTipRole).toString();
}

void ConstraintGraphicsItem::setStart(const QPointF &start)
{
    // A relayout sets the ends of every line: an end that stays changes no
    // geometry (the line is still repainted, its pen may have changed).
    if (samePoint(start, m_start)) {
        update();
        return;
    }
    prepareGeometryChange();
    m_start = start;
    update();
}

void ConstraintGraphicsItem::setEnd(const QPointF &end)
{
    if (samePoint(end, m_end)) {
        update();
        return;
    }
    prepareGeometryChange();
    m_end = end;
    update();
}

void ConstraintGraphicsItem::updateItem(const QPointF &start, const QPointF &end)
{
    setStart(start);
    setEnd(end);
}

void ConstraintGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::RightButton)
        return;
    GraphicsScene *s = scene();
    if (!s || !s->summaryHandlingModel() || !s->model())
        return;
    QAbstractProxyModel *proxy = s->summaryHandlingModel();
    const QString from = proxy->mapFromSource(m_constraint.startIndex()).data(Qt::DisplayRole).toString();
    const QString to = proxy->mapFromSource(m_constraint.endIndex()).data(Qt::DisplayRole).toString();
    DialogRelationType dialog(from, to, m_constraint.type(), m_constraint.relationType());
    // The dialog's event loop may reload the chart, deleting this line or
    // the scene: the answer then changes nothing.
    QPointer<GraphicsScene> alive(s);
    bool deleted = false;
    m_deletedFlag = &deleted;
    const int answer = dialog.exec();
    if (deleted)
        return;
    m_deletedFlag = nullptr;
    if (!alive || answer != QDialog::Accepted)
        return;

    QAbstractItemModel *m = s->model();
    const QModelIndex a = m_constraint.startIndex();
    const QModelIndex b = m_constraint.endIndex();
    const QDateTime aBegin = m->data(m->index(a.row(), 2, a.parent()), StartTimeRole).toDateTime();
    const QDateTime aFinish = m->data(m->index(a.row(), 3, a.parent()), EndTimeRole).toDateTime();
    const QDateTime bBegin = m->data(m->index(b.row(), 2, b.parent()), StartTimeRole).toDateTime();
    const QDateTime bFinish = m->data(m->index(b.row(), 3, b.parent()), EndTimeRole).toDateTime();

    m_constraint.setRelationType(static_cast<Constraint::RelationType>(dialog.chosenRelationType));
    m_constraint.setType(static_cast<Constraint::Type>(dialog.chosenType));
    qint64 lag = 0;
    switch (m_constraint.relationType()) {
    case Constraint::FinishStart: lag = aFinish.secsTo(bBegin); break;
    case Constraint::FinishFinish: lag = aFinish.secsTo(bFinish); break;
    case Constraint::StartStart: lag = aBegin.secsTo(bBegin); break;
    case Constraint::StartFinish: lag = aBegin.secsTo(bFinish); break;
    }
    Constraint::DataMap map;
    map.insert(0, QVariant(quint64(lag)));
    m_constraint.setDataMap(map);
    if (s->constraintModel())
        s->constraintModel()->updateConstraint(m_constraint);
    if (alive)
        s->updateItems();
}

// ---- DialogRelationType -----------------------------------------------------------

DialogRelationType::DialogRelationType(const QString &from, const QString &to, int type, int relationType)
    : QDialog(nullptr)
{
    setWindowTitle(ganttText("Зависимость задач"));
    setMinimumSize(230, 160);
    setMaximumSize(230, 160);
    chosenType = type;
    chosenRelationType = relationType;

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(ganttText("От:  %1").arg(from), this), 0, 0, 1, 2);
    grid->addWidget(new QLabel(ganttText("До:  %1").arg(to), this), 1, 0, 1, 2);
    grid->addWidget(new QLabel(ganttText("Тип:"), this), 2, 0);
    typeBox = new QComboBox(this);
    typeBox->addItems({ganttText("Свободная"), ganttText("Жесткая")});
    typeBox->setCurrentIndex(type);
    grid->addWidget(typeBox, 2, 1);
    grid->addWidget(new QLabel(ganttText("Направление:"), this), 3, 0);
    directionBox = new QComboBox(this);
    directionBox->addItems({ganttText("Окончание-Начало(ОН)"), ganttText("Окончание-Окончание(ОО)"),
                            ganttText("Начало-Начало(НН)"), ganttText("Начало-Окончание(НО)")});
    directionBox->setCurrentIndex(relationType);
    grid->addWidget(directionBox, 3, 1);
    auto *buttons = new QHBoxLayout();
    applyButton = new QPushButton(ganttText("Применить"), this);
    applyButton->setEnabled(false);
    auto *cancel = new QPushButton(ganttText("Отменить"), this);
    buttons->addWidget(applyButton);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 4, 0, 1, 2);

    connect(typeBox, SIGNAL(currentIndexChanged(int)), this, SLOT(changeRelationType()));
    connect(directionBox, SIGNAL(currentIndexChanged(int)), this, SLOT(changeRelationType()));
    connect(applyButton, SIGNAL(clicked()), this, SLOT(setRelationType()));
    connect(cancel, SIGNAL(clicked()), this, SLOT(reject()));
}

void DialogRelationType::setRelationType()
{
    const int relation = directionBox->currentIndex();
    if (relation >= 0 && relation <= 3)
        chosenRelationType = relation;
    const int type = typeBox->currentIndex();
    if (type == 0 || type == 1)
        chosenType = type;
    accept();
}

void DialogRelationType::changeRelationType()
{
    applyButton->setEnabled(true);
}

} // namespace KDGantt
