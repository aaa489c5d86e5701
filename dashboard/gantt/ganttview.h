/*
 * Offers one widget as the front for an item view, a chart and the models between them. View
 * passes most calls on to both halves, and its private slots react to signals of the left view and
 * of the two scroll bars. KDGanttTreeView is the default left half and brings along the row
 * controller that the chart asks for geometry; HeaderView sets the height of its header.
 */
#pragma once

// The Gantt chart widget callers place in their windows: an item tree on the
// left, the time chart on the right, in a splitter and kept row for row in
// step (rows, expansion, vertical scrolling).

#include "ganttconstraint.h"
#include "ganttglobal.h"
#include "ganttrowcontroller.h"

#include <QHeaderView>
#include <QTreeView>
#include <QWidget>

class QAbstractItemView;
class QItemSelectionModel;
class QPrinter;
class QSplitter;

namespace KDGantt {

class AbstractGrid;
class GraphicsView;
class ItemDelegate;

class ZVDASHBOARD_EXPORT HeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit HeaderView(QWidget *parent = nullptr) : QHeaderView(Qt::Horizontal, parent) {}
    QSize sizeHint() const override
    {
        // rheight() gives a reference, so the copy is changed in place: a usual height of 24
        // becomes 48.
        QSize s = QHeaderView::sizeHint();
        s.rheight() *= 2;
        return s;
    }
};

class ZVDASHBOARD_EXPORT KDGanttTreeView : public QTreeView
{
    Q_OBJECT

public:
    KDGanttTreeView(QAbstractProxyModel *proxy, QWidget *parent = nullptr);
    ~KDGanttTreeView() override;

    // Points into the tree itself, so it is valid as long as the tree lives and must not be
    // deleted by the receiver.
    AbstractRowController *rowController() { return &m_controller; }

public slots:
    // Hides QTreeView's function of the same name; with the default argument, a call without
    // arguments on this type lands here too.
    void expandAll(QModelIndex index = QModelIndex());
    void collapseAll(QModelIndex index = QModelIndex());

private:
    // Gets the tree's pointer before the constructor body runs, and does no more than store it at
    // that point.
    TreeViewRowController m_controller;
};

// Indexes passed to ensureVisible, expandAll and collapseAll are those of the caller's model; the
// mapping to chart indexes happens inside.
class ZVDASHBOARD_EXPORT View : public QWidget
{
    Q_OBJECT

public:
    explicit View(QWidget *parent = nullptr);
    ~View() override;

    // Null once the view has been deleted from outside or set to null.
    QAbstractItemView *leftView() const;
    GraphicsView *graphicsView();
    const GraphicsView *graphicsView() const;
    QSplitter *splitter() const;
    QAbstractProxyModel *ganttProxyModel() const;
    AbstractRowController *rowController();

    QAbstractItemModel *model() const;
    QModelIndex rootIndex() const;
    QItemSelectionModel *selectionModel() const;
    ItemDelegate *itemDelegate() const;
    ConstraintModel *constraintModel() const;
    AbstractGrid *grid() const;
    QModelIndex indexAt(const QPoint &pos) const;

    void setLeftView(QAbstractItemView *view);
    // The previous chart is deleted, so pointers to it must be dropped; setLeftView, by contrast,
    // leaves the old view alive.
    void setGraphicsView(GraphicsView *view);
    void setRowController(AbstractRowController *controller);
    void ensureVisible(const QModelIndex &index);

    void print(QPrinter *printer, bool drawRowLabels = false, bool drawColumnLabels = true);
    void print(QPrinter *printer, qreal start, qreal end, bool drawRowLabels = false, bool drawColumnLabels = true);
    void print(QPainter *painter, const QRectF &target = QRectF(), bool drawRowLabels = false,
               bool drawColumnLabels = true);
    void print(QPainter *painter, qreal start, qreal end, const QRectF &target = QRectF(),
               bool drawRowLabels = false, bool drawColumnLabels = true);

    // The private slots are declared first: their meta-object indexes come
    // before those of the public ones.
private slots:
    void slotCollapsed(const QModelIndex &idx);
    void slotExpanded(const QModelIndex &idx);
    void slotVerticalScrollValueChanged(int val);
    void slotLeftWidgetVerticalRangeChanged(int min, int max);
    void slotGfxViewVerticalRangeChanged(int min, int max);

public slots:
    void setModel(QAbstractItemModel *model);
    void setRootIndex(const QModelIndex &idx);
    void setSelectionModel(QItemSelectionModel *smodel);
    // moc records parameter types as they are written, so the KDGantt:: prefix is part of the
    // signature that SLOT() strings have to match.
    void setItemDelegate(KDGantt::ItemDelegate *delegate);
    void setConstraintModel(KDGantt::ConstraintModel *cm);
    void setGrid(KDGantt::AbstractGrid *grid);
    void expandAll(QModelIndex index);
    void expandAll();
    void collapseAll(QModelIndex index);
    void collapseAll();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupGraphicsView();
    void connectScrollBars();

    class Private;
    // Owned, and deleted by the destructor after the chart.
    Private *d;
};

} // namespace KDGantt
