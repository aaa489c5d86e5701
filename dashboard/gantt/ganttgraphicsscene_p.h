#pragma once

// The private record of a Gantt graphics scene, for subclasses that build
// and fill one before the scene (the scene's protected constructor takes
// it and owns it from then on).

#include "ganttgraphicsscene.h"
#include "ganttgraphicsitem.h"
#include "ganttgrid.h"
#include "ganttitemdelegate.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QVector>

namespace KDGantt {

class GraphicsScene::Private
{
public:
    QHash<QPersistentModelIndex, GraphicsItem *> planItems;
    QHash<QPersistentModelIndex, GraphicsItem *> factItems;
    GraphicsItem *dragSource = nullptr;
    QPointer<ItemDelegate> itemDelegate;
    AbstractRowController *rowController = nullptr;
    DateTimeGrid defaultGrid;
    QPointer<AbstractGrid> grid;
    bool readOnly = false;
    // Bars and dependency lines deleted so far (see deletedItemCount).
    quint64 deletedItems = 0;
    QList<ItemType> planFaktList;
    bool printing = false;
    bool drawColumnLabels = true;
    qreal labelsWidth = 0.;
    QPointer<QAbstractProxyModel> summaryHandlingModel;
    QPointer<ConstraintModel> constraintModel;
    QPointer<QItemSelectionModel> selectionModel;
    // The relayout under way (0: none) and the last one begun.
    quint32 layoutPass = 0;
    quint32 lastLayoutPass = 0;
    // The bars of the hashes the relayout under way has reached: when that
    // is every bar, none is left to delete at its end.
    int marked = 0;
    void mark(GraphicsItem *item)
    {
        if (layoutPass && item->layoutPass() != layoutPass) {
            item->setLayoutPass(layoutPass);
            ++marked;
        }
    }
    // A bar leaves the hashes.
    void unmark(const GraphicsItem *item)
    {
        if (layoutPass && item->layoutPass() == layoutPass)
            --marked;
        forgetWalk();
    }
    // The plan and fact bars of the cells the last relayout reached, in the
    // order its walk reached them (null: none), and those of the relayout
    // under way: a relayout of the same rows finds each cell's bars at the
    // same place without a look-up in the hashes. Forgotten whenever a bar
    // leaves the hashes outside a relayout's end.
    QVector<GraphicsItem *> walkPlans, walkFacts, nextPlans, nextFacts;
    int walkAt = 0;
    bool nextValid = false;
    void forgetWalk()
    {
        walkPlans.clear();
        walkFacts.clear();
        nextValid = false;
    }
    // The bar of the cell the last relayout had at the walk's place.
    static GraphicsItem *walked(const QVector<GraphicsItem *> &bars, int at, const QModelIndex &cell)
    {
        GraphicsItem *item = at < bars.size() ? bars.at(at) : nullptr;
        return item && item->index() == cell ? item : nullptr;
    }
};

} // namespace KDGantt
