#pragma once

// The graphics scene of one Gantt chart: a plan item and a fact item for
// every shown cell of the model, dependency items between shown plan items,
// the grid painting below and above them, and printing of a range.

#include "ganttconstraint.h"
#include "ganttglobal.h"

#include <QAbstractProxyModel>
#include <QGraphicsScene>
#include <QItemSelectionModel>
#include <QList>
#include <QPersistentModelIndex>

class QPrinter;

namespace KDGantt {

class AbstractGrid;
class AbstractRowController;
class ConstraintGraphicsItem;
class GraphicsItem;
class ItemDelegate;

class ZVDASHBOARD_EXPORT GraphicsScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit GraphicsScene(QObject *parent = nullptr);
    ~GraphicsScene() override;

    static QModelIndex mainIndex(const QModelIndex &idx) { return idx; }
    static QModelIndex dataIndex(const QModelIndex &idx) { return idx; }

    QAbstractItemModel *model() const;
    QAbstractProxyModel *summaryHandlingModel() const;
    ConstraintModel *constraintModel() const;
    QItemSelectionModel *selectionModel() const;
    QModelIndex rootIndex() const;

    void setGrid(AbstractGrid *grid);
    AbstractGrid *grid() const;
    void setRowController(AbstractRowController *rc);
    AbstractRowController *rowController() const;
    void setItemDelegate(ItemDelegate *delegate);
    ItemDelegate *itemDelegate() const;
    bool isReadOnly() const;

    QList<ItemType> getListPlanFakt() const;
    void setListPlanFakt(QList<ItemType> list);

    GraphicsItem *createItem(ItemType type) const;
    GraphicsItem *findItem(const QModelIndex &idx) const;
    GraphicsItem *findItem(const QPersistentModelIndex &idx) const;
    GraphicsItem *findFactItem(const QModelIndex &idx) const;
    GraphicsItem *findFactItem(const QPersistentModelIndex &idx) const;
    ConstraintGraphicsItem *findConstraintItem(const Constraint &c) const;
    void clearConstraintItems();

    void insertItem(const QPersistentModelIndex &idx, GraphicsItem *item);
    void insertFactItem(const QPersistentModelIndex &idx, GraphicsItem *item);
    void removeItem(const QModelIndex &idx);
    void removeFactItem(const QModelIndex &idx);
    using QGraphicsScene::removeItem;
    void deleteSubtree(const QModelIndex &idx);
    void updateRow(const QModelIndex &idx);
    void clearItems();
    // A relayout of every row keeps the bars of the cells it lays out
    // again (updateRow finds them) and deletes, at its end, the bars of the
    // cells it did not reach (rows gone, hidden or of an earlier model).
    void beginRelayout();
    void endRelayout();
    void updateItems();

    GraphicsItem *dragSource() const;
    // Counts the bars and dependency lines deleted while in the scene: a
    // handler that emits a signal tells by it whether a slot deleted items
    // the scene may still hold in its own lists (the items under the mouse).
    quint64 deletedItemCount() const;
    void setDragSource(GraphicsItem *item);

    void print(QPrinter *printer, bool drawRowLabels = false, bool drawColumnLabels = true);
    void print(QPrinter *printer, qreal start, qreal end, bool drawRowLabels = false, bool drawColumnLabels = true);
    void print(QPainter *painter, const QRectF &target = QRectF(), bool drawRowLabels = false,
               bool drawColumnLabels = true, QPrinter *printer = nullptr);
    void print(QPainter *painter, qreal start, qreal end, const QRectF &target = QRectF(),
               bool drawRowLabels = false, bool drawColumnLabels = true, QPrinter *printer = nullptr);

    void itemClicked(const QModelIndex &idx) { emit clicked(idx); }
    void itemDoubleClicked(const QModelIndex &idx) { emit qrealClicked(idx); }
    void itemEntered(const QModelIndex &idx) { emit entered(idx); }
    void itemPressed(const QModelIndex &idx) { emit pressed(idx); }

signals:
    void gridChanged();
    void endItemChanged(KDGantt::GraphicsItem *item);
    void pressItem(KDGantt::GraphicsItem *item);
    void clicked(const QModelIndex &index);
    void qrealClicked(const QModelIndex &index);
    void entered(const QModelIndex &index);
    void pressed(const QModelIndex &index);

public slots:
    void setModel(QAbstractItemModel *model);
    void setSummaryHandlingModel(QAbstractProxyModel *proxyModel);
    void setConstraintModel(ConstraintModel *cm);
    void setRootIndex(const QModelIndex &idx);
    void setSelectionModel(QItemSelectionModel *selectionModel);
    void setReadOnly(bool readOnly);
    void slotEndItemChanged(KDGantt::GraphicsItem *item);
    void slotPressItem(KDGantt::GraphicsItem *item);
    void slotGridChanged();

private slots:
    void slotConstraintAdded(const KDGantt::Constraint &c);
    void slotConstraintRemoved(const KDGantt::Constraint &c);

protected:
    class Private;
    // For subclasses: the record they built and filled (a delegate, a grid
    // or a summary proxy left unset is made as for a scene of its own); the
    // scene owns it and has no parent object.
    explicit GraphicsScene(Private *dd);

    void helpEvent(QGraphicsSceneHelpEvent *helpEvent) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    friend class GraphicsItem;
    friend class ConstraintGraphicsItem;
    void noteItemDeleted();
    void updateCollapsedMultiRow(const Span &rowSpan, const QModelIndex &idx);
    void addConstraintItem(const Constraint &c);
    void dropConstraintItem(ConstraintGraphicsItem *item);
    void rebuildConstraintItems();
    void doPrint(QPainter *painter, const QRectF &target, qreal start, qreal width, QPrinter *printer,
                 bool drawRowLabels, bool drawColumnLabels);

    void init();

    Private *d;
};

} // namespace KDGantt
