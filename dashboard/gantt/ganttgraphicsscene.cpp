/*
 * Keeps the plan bars, fact bars and dependency lines of the chart in step with the model, and
 * paints and prints them with the grid. Bars sit in two hashes keyed by persistent indexes of the
 * summary proxy, while constraints and the row controller use source indexes, so calls map between
 * the two. A full relayout is beginRelayout, updateRow for the rows, then endRelayout, which
 * deletes the bars not reached. Outside such a pair updateRow lays out a single row. A line hangs
 * on two plan bars, and a bar that outlives it must let go of it.
 */
#include "ganttgraphicsscene.h"
#include "ganttgraphicsscene_p.h"

#include "ganttconstraintgraphicsitem.h"
#include "ganttgraphicsitem.h"
#include "ganttgrid.h"
#include "ganttitemdelegate.h"
#include "ganttproxymodels.h"
#include "ganttrowcontroller.h"
#include "stylehelper.h"

#include <QGraphicsSceneHelpEvent>
#include <QGraphicsTextItem>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QSet>
#include <QToolTip>

#include <typeinfo>

namespace KDGantt {

namespace {

// Lets go of a line on the two bars that hold it.
void detachLine(ConstraintGraphicsItem *line)
{
    // Either end may be null; the other bar still lets go.
    if (GraphicsItem *start = line->startItem())
        start->removeOutgoingConstraint(line);
    if (GraphicsItem *end = line->endItem())
        end->removeIncomingConstraint(line);
}

// Deletes bars in the order the scene holds them: the scene looks an item up
// in its lists from the front, so each is found at once (in the order of a
// hash every delete would search the lists).
void deleteInSceneOrder(QGraphicsScene *scene, QSet<QGraphicsItem *> &bars)
{
    // Leaves before the scene's whole item list is copied for nothing.
    if (bars.isEmpty())
        return;
    const QList<QGraphicsItem *> order = scene->items(Qt::AscendingOrder);
    // The loop runs over a copy, so deleting from the scene does not disturb it. remove() is true
    // just for items of the set, which leaves the scene's other items alone.
    for (QGraphicsItem *item : order)
        if (bars.remove(item))
            delete item;
    // Takes the bars the scene did not list: of three bars with two in the scene, the loop deletes
    // two and this line the third.
    qDeleteAll(bars);
    bars.clear();
}

} // namespace

GraphicsScene::GraphicsScene(QObject *parent) : QGraphicsScene(parent), d(new Private)
{
    init();
}

// Takes ownership of the record, which the destructor deletes; null gets a fresh one.
GraphicsScene::GraphicsScene(Private *dd) : QGraphicsScene(nullptr), d(dd ? dd : new Private)
{
    init();
}

// The delegate, grid and proxy must be in place before setConstraintModel, since that goes on to
// rebuild the lines, which looks bars up through the proxy.
void GraphicsScene::init()
{
    // What a subclass's record leaves unset is made here, as for a scene of
    // its own.
    if (!d->itemDelegate)
        d->itemDelegate = new ItemDelegate(this);
    if (!d->grid) {
        // The fallback grid starts one day before now. It is a member of the record, so the grid
        // pointer may point at it but must never be used to delete it.
        d->defaultGrid.setStartDateTime(QDateTime::currentDateTime().addDays(-1));
        d->grid = &d->defaultGrid;
    }
    if (!d->summaryHandlingModel)
        d->summaryHandlingModel = new SummaryHandlingProxyModel(this);
    // With no index the scene keeps no search tree to update as bars move in a relayout; the price
    // is that item look-ups go through the list.
    setItemIndexMethod(QGraphicsScene::NoIndex);
    setConstraintModel(new ConstraintModel(this));
    connect(d->grid, SIGNAL(gridChanged()), this, SLOT(slotGridChanged()));
    // Bars cache their painting: a reloaded colour file repaints them.
    if (styleHelper) {
        // The scene is the context object, so the connection ends with it and the lambda cannot
        // run on a deleted scene.
        connect(styleHelper, &StyleHelper::constantsReloaded, this, [this](const QString &fileName) {
            if (fileName != QLatin1String("gantColors"))
                return;
            for (GraphicsItem *item : qAsConst(d->planItems))
                item->update();
            for (GraphicsItem *item : qAsConst(d->factItems))
                item->update();
        });
    }
}

// clear() has to come before the record goes: noteItemDeleted and the other methods reach their
// state through d, and the base class would delete the items only after d is gone.
GraphicsScene::~GraphicsScene()
{
    // Dependency items and bars are deleted by the scene; the hashes only
    // point to them.
    clear();
    delete d;
}

// The methods here only raise this count, so two equal readings mean that no deletion was noted
// between them.
quint64 GraphicsScene::deletedItemCount() const
{
    return d->deletedItems;
}

void GraphicsScene::noteItemDeleted()
{
    ++d->deletedItems;
}

// Answers the source model behind the proxy, not the proxy whose indexes key the bars.
QAbstractItemModel *GraphicsScene::model() const
{
    return d->summaryHandlingModel ? d->summaryHandlingModel->sourceModel() : nullptr;
}

// The grid is given the proxy, so it sees the computed summary dates, while the selection model is
// built on the source model and therefore holds source indexes.
void GraphicsScene::setModel(QAbstractItemModel *model)
{
    if (!d->summaryHandlingModel)
        return;
    d->summaryHandlingModel->setSourceModel(model);
    if (d->grid)
        d->grid->setModel(d->summaryHandlingModel);
    setSelectionModel(new QItemSelectionModel(model, this));
}

QAbstractProxyModel *GraphicsScene::summaryHandlingModel() const
{
    return d->summaryHandlingModel;
}

// The new proxy, which must not be null, takes over the source model of the old one. model() reads
// it through the old proxy, so this has to happen before the pointer is replaced.
void GraphicsScene::setSummaryHandlingModel(QAbstractProxyModel *proxyModel)
{
    proxyModel->setSourceModel(model());
    d->summaryHandlingModel = proxyModel;
}

ConstraintModel *GraphicsScene::constraintModel() const
{
    return d->constraintModel;
}

// The old model is disconnected first, so its later changes no longer reach this scene. With null
// no lines are added, as the rebuild returns at once.
void GraphicsScene::setConstraintModel(ConstraintModel *cm)
{
    if (d->constraintModel)
        d->constraintModel->disconnect(this);
    d->constraintModel = cm;
    if (cm) {
        // String-based connections compare signatures as text, so the argument type is written
        // with its namespace exactly as in the declarations.
        connect(cm, SIGNAL(constraintAdded(KDGantt::Constraint)), this, SLOT(slotConstraintAdded(KDGantt::Constraint)));
        connect(cm, SIGNAL(constraintRemoved(KDGantt::Constraint)), this,
                SLOT(slotConstraintRemoved(KDGantt::Constraint)));
    }
    rebuildConstraintItems();
}

// Null brings back the scene's own grid. The model is carried over from the grid being left, and
// the bars are laid out again because their positions come from the grid's date mapping. Handing
// over the current grid is fine too: disconnect and connect leave a single connection.
void GraphicsScene::setGrid(AbstractGrid *grid)
{
    QAbstractItemModel *model = nullptr;
    if (!grid)
        grid = &d->defaultGrid;
    if (d->grid) {
        d->grid->disconnect(this);
        model = d->grid->model();
    }
    d->grid = grid;
    connect(d->grid, SIGNAL(gridChanged()), this, SLOT(slotGridChanged()));
    d->grid->setModel(model);
    updateItems();
    update();
    emit gridChanged();
}

AbstractGrid *GraphicsScene::grid() const
{
    return d->grid;
}

void GraphicsScene::setRowController(AbstractRowController *rc)
{
    d->rowController = rc;
}

AbstractRowController *GraphicsScene::rowController() const
{
    return d->rowController;
}

void GraphicsScene::setItemDelegate(ItemDelegate *delegate)
{
    // The delegate it holds, handed to it again, is kept: deleted, the scene
    // would go on with a dangling one.
    if (delegate == d->itemDelegate)
        return;
    // Only a delegate that is a child of the scene is deleted; one with another parent belongs to
    // someone else. The new delegate is not reparented here, so its ownership stays as the caller
    // set it.
    if (d->itemDelegate && d->itemDelegate->parent() == this)
        delete d->itemDelegate;
    d->itemDelegate = delegate;
    update();
}

ItemDelegate *GraphicsScene::itemDelegate() const
{
    return d->itemDelegate;
}

QItemSelectionModel *GraphicsScene::selectionModel() const
{
    return d->selectionModel;
}

// Stores the pointer only: no ownership is taken and no signal connected.
void GraphicsScene::setSelectionModel(QItemSelectionModel *selectionModel)
{
    d->selectionModel = selectionModel;
}

// The root is kept by the grid, not by the scene; without a grid it is the invalid index.
QModelIndex GraphicsScene::rootIndex() const
{
    return d->grid ? d->grid->rootIndex() : QModelIndex();
}

void GraphicsScene::setRootIndex(const QModelIndex &idx)
{
    if (d->grid)
        d->grid->setRootIndex(idx);
}

bool GraphicsScene::isReadOnly() const
{
    return d->readOnly;
}

void GraphicsScene::setReadOnly(bool readOnly)
{
    d->readOnly = readOnly;
}

QList<ItemType> GraphicsScene::getListPlanFakt() const
{
    return d->planFaktList;
}

void GraphicsScene::setListPlanFakt(QList<ItemType> list)
{
    d->planFaktList = list;
}

GraphicsItem *GraphicsScene::dragSource() const
{
    return d->dragSource;
}

void GraphicsScene::setDragSource(GraphicsItem *item)
{
    d->dragSource = item;
}

// The type does not matter here. The item comes back without a parent or scene, and the caller has
// to pass it to insertItem or insertFactItem, which give it to the scene.
GraphicsItem *GraphicsScene::createItem(ItemType) const
{
    return new GraphicsItem();
}

// Finds plan bars only, and expects an index of the summary proxy: a source index would match no
// key, so callers run it through mapFromSource first.
GraphicsItem *GraphicsScene::findItem(const QModelIndex &idx) const
{
    if (!idx.isValid())
        return nullptr;
    return d->planItems.value(QPersistentModelIndex(idx), nullptr);
}

GraphicsItem *GraphicsScene::findItem(const QPersistentModelIndex &idx) const
{
    if (!idx.isValid())
        return nullptr;
    return d->planItems.value(idx, nullptr);
}

// The fact bar's counterpart of findItem, with the same demand for a proxy index.
GraphicsItem *GraphicsScene::findFactItem(const QModelIndex &idx) const
{
    if (!idx.isValid())
        return nullptr;
    return d->factItems.value(QPersistentModelIndex(idx), nullptr);
}

GraphicsItem *GraphicsScene::findFactItem(const QPersistentModelIndex &idx) const
{
    if (!idx.isValid())
        return nullptr;
    return d->factItems.value(idx, nullptr);
}

// ---- items -------------------------------------------------------------------

void GraphicsScene::insertItem(const QPersistentModelIndex &idx, GraphicsItem *item)
{
    // Lines are made when the second of their two bars arrives. For a link from A to B, inserting
    // A finds no bar for B and skips it; inserting B then finds A and makes the one line. The new
    // bar is not in the hash yet, so a link from a cell to itself gets no line here.
    if (d->constraintModel && d->summaryHandlingModel) {
        const QModelIndex sourceIdx = d->summaryHandlingModel->mapToSource(idx);
        const QList<Constraint> list = d->constraintModel->constraintsForIndex(sourceIdx);
        for (const Constraint &c : list) {
            const bool outgoing = c.startIndex() == sourceIdx;
            const QModelIndex other = outgoing ? c.endIndex() : c.startIndex();
            GraphicsItem *otherItem = findItem(d->summaryHandlingModel->mapFromSource(other));
            if (!otherItem)
                continue;
            auto *ci = new ConstraintGraphicsItem(c);
            if (outgoing) {
                item->addOutgoingConstraint(ci);
                otherItem->addIncomingConstraint(ci);
            } else {
                otherItem->addOutgoingConstraint(ci);
                item->addIncomingConstraint(ci);
            }
            addItem(ci);
        }
    }
    // insert() would replace a bar already stored under this key without deleting it, so callers
    // look the cell up first and insert only when nothing was found.
    d->planItems.insert(idx, item);
    addItem(item);
}

void GraphicsScene::insertFactItem(const QPersistentModelIndex &idx, GraphicsItem *item)
{
    // No constraints are looked up: dependency lines hang on plan bars only.
    d->factItems.insert(idx, item);
    addItem(item);
}

void GraphicsScene::removeItem(const QModelIndex &idx)
{
    // Taken out of the hash before it is deleted, so that no look-up on the way can return a dying
    // bar. A cell without a bar is simply passed over.
    auto it = d->planItems.find(QPersistentModelIndex(idx));
    if (it == d->planItems.end())
        return;
    GraphicsItem *item = it.value();
    d->planItems.erase(it);
    // endRelayout compares the marked count with the sizes of the hashes, so a bar that leaves a
    // hash must leave the count as well.
    d->unmark(item);
    if (d->dragSource == item)
        d->dragSource = nullptr;
    // These lists are copies, which matters because dropping a line changes the bar's own lists. A
    // line that starts and ends at this bar is in both, and the contains() check keeps it from
    // being deleted twice.
    QList<ConstraintGraphicsItem *> lines = item->outgoingConstraints();
    for (ConstraintGraphicsItem *ci : item->incomingConstraints())
        if (!lines.contains(ci))
            lines << ci;
    for (ConstraintGraphicsItem *ci : qAsConst(lines))
        dropConstraintItem(ci);
    delete item;
}

// Shorter than removeItem because a fact bar carries no dependency lines.
void GraphicsScene::removeFactItem(const QModelIndex &idx)
{
    auto it = d->factItems.find(QPersistentModelIndex(idx));
    if (it == d->factItems.end())
        return;
    GraphicsItem *item = it.value();
    d->factItems.erase(it);
    d->unmark(item);
    delete item;
}

void GraphicsScene::clearItems()
{
    // A line is known to both its bars, as outgoing on one and incoming on the other; the set
    // makes sure it is deleted once.
    QSet<ConstraintGraphicsItem *> lines;
    for (GraphicsItem *item : qAsConst(d->planItems)) {
        for (ConstraintGraphicsItem *ci : item->outgoingConstraints())
            lines.insert(ci);
        for (ConstraintGraphicsItem *ci : item->incomingConstraints())
            lines.insert(ci);
    }
    for (ConstraintGraphicsItem *ci : qAsConst(lines))
        delete ci;
    QSet<QGraphicsItem *> bars;
    bars.reserve(d->planItems.size() + d->factItems.size());
    for (GraphicsItem *item : qAsConst(d->planItems))
        bars.insert(item);
    for (GraphicsItem *item : qAsConst(d->factItems))
        bars.insert(item);
    deleteInSceneOrder(this, bars);
    d->planItems.clear();
    d->factItems.clear();
    // The bars are gone now, so whatever still counts or points to them is reset, including the
    // order remembered from the last relayout.
    d->marked = 0;
    d->forgetWalk();
    d->dragSource = nullptr;
}

void GraphicsScene::beginRelayout()
{
    // Pass 0 means that no relayout is running, and it is also the stamp of a bar never laid out.
    // When the counter wraps round to 0 it is therefore raised again, to 1.
    d->layoutPass = ++d->lastLayoutPass;
    if (d->layoutPass == 0)
        d->layoutPass = ++d->lastLayoutPass;
    d->marked = 0;
    // The walk lists of the last relayout are kept and read from the start again, while the next
    // lists collect this relayout's order.
    d->walkAt = 0;
    d->nextPlans.clear();
    d->nextFacts.clear();
    d->nextValid = true;
    d->dragSource = nullptr;
}

void GraphicsScene::endRelayout()
{
    const quint32 pass = d->layoutPass;
    // Cleared before anything else, so later updateRow calls use the hashes and not the walk. A
    // call without beginRelayout finds 0 here and changes nothing.
    d->layoutPass = 0;
    if (!pass)
        return;
    // The bars this walk reached stay (those deleted below it did not).
    if (d->nextValid) {
        // This relayout's order becomes what the next one reads, which lets an unchanged chart
        // find its bars by position.
        d->walkPlans.swap(d->nextPlans);
        d->walkFacts.swap(d->nextFacts);
    } else {
        d->forgetWalk();
    }
    d->nextPlans.clear();
    d->nextFacts.clear();
    d->nextValid = false;
    // The usual case: with 100 plan and 100 fact bars and 200 marked, each bar was reached and the
    // hashes need not be searched.
    if (d->marked == d->planItems.size() + d->factItems.size())
        return;
    // The bars the relayout did not reach go, with the dependency lines that
    // end at a plan bar among them.
    QSet<QGraphicsItem *> bars;
    QSet<ConstraintGraphicsItem *> lines;
    // erase() returns the next position, so the iterator is advanced by hand only for the bars
    // that stay.
    for (auto it = d->planItems.begin(); it != d->planItems.end();) {
        GraphicsItem *item = it.value();
        if (item->layoutPass() == pass) {
            ++it;
            continue;
        }
        for (ConstraintGraphicsItem *ci : item->outgoingConstraints())
            lines.insert(ci);
        for (ConstraintGraphicsItem *ci : item->incomingConstraints())
            lines.insert(ci);
        bars.insert(item);
        it = d->planItems.erase(it);
    }
    for (auto it = d->factItems.begin(); it != d->factItems.end();) {
        if (it.value()->layoutPass() == pass) {
            ++it;
            continue;
        }
        bars.insert(it.value());
        it = d->factItems.erase(it);
    }
    // One end of such a line may be a bar that stays, and it would keep a dangling pointer if the
    // line were not detached before its deletion.
    for (ConstraintGraphicsItem *ci : qAsConst(lines)) {
        detachLine(ci);
        delete ci;
    }
    deleteInSceneOrder(this, bars);
}

// Removes the bars of all cells in this row and then, by recursion, of the rows below it. The
// index has to be one of the proxy, as the keys are. Only bars go; the model is not changed.
void GraphicsScene::deleteSubtree(const QModelIndex &idx)
{
    if (!idx.model())
        return;
    const QAbstractItemModel *m = idx.model();
    for (int col = 0; col < m->columnCount(idx.parent()); ++col) {
        const QModelIndex cell = m->index(idx.row(), col, idx.parent());
        removeItem(cell);
        removeFactItem(cell);
    }
    if (!d->summaryHandlingModel)
        return;
    const int last = qMax(0, d->summaryHandlingModel->columnCount(idx) - 1);
    for (int row = 0; row < d->summaryHandlingModel->rowCount(idx); ++row)
        deleteSubtree(d->summaryHandlingModel->index(row, last, idx));
}

// Lays out the bars of one row, making those that are missing. The index is one of the proxy,
// whereas the row controller is asked with source indexes.
void GraphicsScene::updateRow(const QModelIndex &rowidx)
{
    if (!rowidx.isValid() || !d->rowController || !d->summaryHandlingModel)
        return;
    QAbstractProxyModel *proxy = d->summaryHandlingModel;
    const QModelIndex sidx = proxy->mapToSource(rowidx);
    const Span ownSpan = d->rowController->rowGeometry(sidx);
    Span rowSpan = ownSpan;
    // The row's own type serves its first cell too.
    int rowType = TypeNone;
    // Walks from the row up to the root, and later hits overwrite earlier ones, so the outermost
    // collapsed group decides. For a row in collapsed group B inside collapsed group A, rowSpan is
    // first B's and ends as A's.
    for (QModelIndex p = sidx; p.isValid(); p = p.parent()) {
        const int type = p.data(ItemTypeRole).toInt();
        if (p == sidx)
            rowType = type;
        if (type == TypeMulti && !d->rowController->isRowExpanded(p))
            rowSpan = d->rowController->rowGeometry(p);
    }
    // The summary model of the chart's own class hands every role but the
    // plan dates of a summary straight to its source: the cell's data is
    // read there, and the dates with it.
    const bool plainSummaries = typeid(*proxy) == typeid(SummaryHandlingProxyModel);

    // The former state is put back at the end rather than plain false, so a caller that had
    // blocked the signals itself still has them blocked afterwards.
    const bool blocked = blockSignals(true);
    const QModelIndex parentIdx = rowidx.parent();
    const int columns = proxy->columnCount(parentIdx);
    for (int col = 0; col < columns; ++col) {
        const QModelIndex cell = col == rowidx.column() ? rowidx : proxy->index(rowidx.row(), col, parentIdx);
        const QModelIndex sourceCell = cell == rowidx ? sidx : proxy->mapToSource(cell);
        const int type = cell == rowidx ? rowType : proxy->data(cell, ItemTypeRole).toInt();
        const bool expanded = d->rowController->isRowExpanded(sourceCell);
        // A cell that lost its type loses both bars at once, also outside a relayout, where no
        // endRelayout would collect them.
        if (type == TypeNone) {
            removeItem(cell);
            removeFactItem(cell);
            continue;
        }
        // A closed group and its descendants are drawn on one row, hence rowSpan and not the
        // cell's own geometry. They are left out of the walk lists.
        if (type == TypeMulti && !expanded) {
            updateCollapsedMultiRow(rowSpan, cell);
            continue;
        }
        // In a relayout the bars are mostly where the last one had them.
        GraphicsItem *fact = d->layoutPass ? Private::walked(d->walkFacts, d->walkAt, cell) : nullptr;
        // One position serves both lists because they are filled in pairs below. A miss gives
        // null, and the hash is asked instead.
        GraphicsItem *plan = d->layoutPass ? Private::walked(d->walkPlans, d->walkAt, cell) : nullptr;
        // Both bars of a cell hold the same persistent index, so one is built from the cell only
        // if neither bar was found by position.
        const QPersistentModelIndex pcell = fact ? fact->persistentIndex()
                                                 : plan ? plan->persistentIndex() : QPersistentModelIndex(cell);
        if (!fact)
            fact = findFactItem(pcell);
        if (!fact) {
            fact = createItem(static_cast<ItemType>(type));
            fact->setFact(true);
            fact->setFlag(QGraphicsItem::ItemIsMovable, false);
            fact->setIndex(pcell);
            insertFactItem(pcell, fact);
        }
        d->mark(fact);
        // One geometry look-up serves both bars of the cell (the row's own
        // for its first cell): the tree's answer costs a walk over the rows
        // above when heights may differ.
        const Span cellSpan = sourceCell == sidx ? ownSpan : d->rowController->rowGeometry(sourceCell);
        // The caption's data serves both bars as well, and so do the dates.
        GraphicsItem::CellCaption caption = GraphicsItem::CellCaption::read(plainSummaries ? sourceCell : cell);
        // With the plain proxy, a summary's plan dates come from the proxy, which computes them,
        // and its fact dates from the source; for other types all four come from the source. With
        // any other proxy class datesRead stays false and these dates are not handed over.
        if (plainSummaries) {
            const bool summary = type == TypeSummary || type == TypeMulti || type == TypeSummaryPF;
            caption.datesRead = true;
            caption.planStart = summary ? proxy->data(cell, StartTimeRole) : sourceCell.data(StartTimeRole);
            caption.planEnd = summary ? proxy->data(cell, EndTimeRole) : sourceCell.data(EndTimeRole);
            caption.factStart = sourceCell.data(StartTimeRoleFact);
            caption.factEnd = sourceCell.data(EndTimeRoleFact);
        }
        fact->updateItem(cellSpan, pcell, true, type, &caption);
        if (!plan)
            plan = findItem(pcell);
        // Only the plan bar is made movable. Its index is set before insertItem, which may hang
        // lines on it straight away.
        if (!plan) {
            plan = createItem(static_cast<ItemType>(type));
            plan->setFlag(QGraphicsItem::ItemIsMovable, true);
            plan->setIndex(pcell);
            insertItem(pcell, plan);
        }
        d->mark(plan);
        plan->updateItem(cellSpan, pcell, false, type, &caption);
        // The position counts pairs of bars, not columns: in a row of three cells whose middle one
        // has no type, it rises by two.
        if (d->layoutPass) {
            d->nextFacts.append(fact);
            d->nextPlans.append(plan);
            ++d->walkAt;
        }
    }
    blockSignals(blocked);
}

// Puts the plan bars of a closed group and all levels below it, following column 0, on the same
// span. Marking them keeps endRelayout from deleting them as not reached.
void GraphicsScene::updateCollapsedMultiRow(const Span &rowSpan, const QModelIndex &idx)
{
    const QPersistentModelIndex pidx(idx);
    GraphicsItem *item = findItem(pidx);
    if (!item) {
        item = createItem(TypeMulti);
        item->setIndex(pidx);
        insertItem(pidx, item);
    }
    d->mark(item);
    item->updateItem(rowSpan, pidx, false);
    const QAbstractItemModel *m = idx.model();
    // There is no row count here: the loop ends at the first row for which the model returns an
    // invalid index.
    for (int row = 0;; ++row) {
        const QModelIndex child = m->index(row, 0, idx);
        if (!child.isValid())
            break;
        // The children share the group's row now: fact bars they had while
        // the group was open would stay behind at their hidden rows.
        removeFactItem(child);
        updateCollapsedMultiRow(rowSpan, child);
    }
}

// Lays the bars out again from the heights and positions they have now, without asking the row
// controller. It suits a changed date mapping; changed rows need updateRow.
void GraphicsScene::updateItems()
{
    const auto relayout = [](const QHash<QPersistentModelIndex, GraphicsItem *> &items, bool fact) {
        for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
            GraphicsItem *item = it.value();
            // For TypeSummaryPF the span handed over is twice the height of the bar's rect, so a
            // rect 12 high gives a span of 24; for other types it is the rect's own height.
            qreal h = item->rect().height();
            if (it.key().data(ItemTypeRole).toInt() == TypeSummaryPF)
                h *= 2.;
            item->updateItem(Span(item->pos().y(), h), it.key(), fact);
        }
    };
    relayout(d->planItems, false);
    relayout(d->factItems, true);
    // A null rect stands for the whole scene. Views that cache the background would otherwise go
    // on showing the old grid.
    invalidate(QRectF(), QGraphicsScene::BackgroundLayer);
}

// ---- dependency items ----------------------------------------------------------

void GraphicsScene::addConstraintItem(const Constraint &c)
{
    // A line needs both its bars. If one is still missing nothing is made, and insertItem adds the
    // line when that bar arrives.
    if (!d->summaryHandlingModel)
        return;
    GraphicsItem *start = findItem(d->summaryHandlingModel->mapFromSource(c.startIndex()));
    GraphicsItem *end = findItem(d->summaryHandlingModel->mapFromSource(c.endIndex()));
    if (!start || !end)
        return;
    auto *ci = new ConstraintGraphicsItem(c);
    start->addOutgoingConstraint(ci);
    end->addIncomingConstraint(ci);
    addItem(ci);
}

// Null is accepted because slotConstraintRemoved passes on whatever the search found, and a
// constraint without a line on screen gives null.
void GraphicsScene::dropConstraintItem(ConstraintGraphicsItem *item)
{
    if (!item)
        return;
    // The bars the line hangs on, also one being removed (no longer in
    // planItems).
    detachLine(item);
    delete item;
}

ConstraintGraphicsItem *GraphicsScene::findConstraintItem(const Constraint &c) const
{
    if (!d->summaryHandlingModel)
        return nullptr;
    // The line is looked for on its start bar first; the end bar's incoming lines serve when that
    // finds nothing.
    if (GraphicsItem *start = findItem(d->summaryHandlingModel->mapFromSource(c.startIndex()))) {
        for (ConstraintGraphicsItem *ci : start->outgoingConstraints())
            if (ci->constraint().compareIndexes(c))
                return ci;
    }
    if (GraphicsItem *end = findItem(d->summaryHandlingModel->mapFromSource(c.endIndex()))) {
        for (ConstraintGraphicsItem *ci : end->incomingConstraints())
            if (ci->constraint().compareIndexes(c))
                return ci;
    }
    return nullptr;
}

void GraphicsScene::clearConstraintItems()
{
}

// Constraints whose bars do not exist yet are passed over by addConstraintItem, so this may run on
// an empty scene.
void GraphicsScene::rebuildConstraintItems()
{
    if (!d->constraintModel)
        return;
    const QList<Constraint> list = d->constraintModel->constraints();
    for (const Constraint &c : list)
        addConstraintItem(c);
    updateItems();
}

void GraphicsScene::slotConstraintAdded(const Constraint &c)
{
    addConstraintItem(c);
}

void GraphicsScene::slotConstraintRemoved(const Constraint &c)
{
    dropConstraintItem(findConstraintItem(c));
}

// ---- slots -----------------------------------------------------------------------

void GraphicsScene::slotEndItemChanged(GraphicsItem *item)
{
    // A bar is a plain QGraphicsItem and has no signals, so the scene emits on its behalf. Nothing
    // is heard while the scene's signals are blocked.
    emit endItemChanged(item);
}

void GraphicsScene::slotPressItem(GraphicsItem *item)
{
    emit pressItem(item);
}

void GraphicsScene::slotGridChanged()
{
    // The bars are laid out before the signal goes out, so its receivers already see the new
    // positions.
    updateItems();
    update();
    emit gridChanged();
}

// ---- painting ---------------------------------------------------------------------

void GraphicsScene::helpEvent(QGraphicsSceneHelpEvent *helpEvent)
{
    // Only the topmost item at the point counts, and its type() is checked before the static_cast.
    // Anything else is left to the base class.
    QGraphicsItem *item = itemAt(helpEvent->scenePos(), QTransform());
    if (item && item->type() == GanttItemType) {
        QToolTip::showText(helpEvent->screenPos(), static_cast<GraphicsItem *>(item)->ganttToolTip());
        return;
    }
    if (item && item->type() == ConstraintItemType) {
        QToolTip::showText(helpEvent->screenPos(), static_cast<ConstraintGraphicsItem *>(item)->ganttToolTip());
        return;
    }
    QGraphicsScene::helpEvent(helpEvent);
}

void GraphicsScene::drawBackground(QPainter *painter, const QRectF &exposed)
{
    if (!d->grid)
        return;
    QRectF scn = sceneRect();
    QRectF rect = exposed;
    // doPrint has raised the top of the scene rect by the header's height. With a header of 40
    // over a scene that starts at 0, the header takes -40 to 0, and the grid is then cut to what
    // lies below so that it does not paint over it.
    if (d->printing && d->drawColumnLabels && d->rowController) {
        const QRectF headerRect(scn.topLeft() + QPointF(d->labelsWidth, 0), QSizeF(scn.width() - d->labelsWidth,
                                                                                d->rowController->headerHeight()));
        d->grid->paintHeader(painter, headerRect, rect, 0, nullptr);
        scn.setTop(headerRect.bottom());
        scn.setLeft(headerRect.left());
        rect = rect.intersected(scn);
    }
    d->grid->paintGrid(painter, scn, rect, d->rowController, nullptr);
    d->grid->drawBackground(painter, rect);
}

void GraphicsScene::drawForeground(QPainter *painter, const QRectF &rect)
{
    if (d->grid)
        d->grid->drawForeground(painter, rect);
}

// ---- printing ---------------------------------------------------------------------

// The printable area of the page in the coordinates of a painter on the
// printer (whose origin is the area's top-left corner).
static QRectF printableArea(QPrinter *printer)
{
    return QRectF(QPointF(0, 0), printer->pageLayout().paintRectPixels(printer->resolution()).size());
}

void GraphicsScene::print(QPrinter *printer, bool drawRowLabels, bool drawColumnLabels)
{
    QPainter painter(printer);
    doPrint(&painter, printableArea(printer), sceneRect().left(), sceneRect().width(), printer, drawRowLabels,
            drawColumnLabels);
}

void GraphicsScene::print(QPrinter *printer, qreal start, qreal end, bool drawRowLabels, bool drawColumnLabels)
{
    QPainter painter(printer);
    doPrint(&painter, printableArea(printer), start, end, printer, drawRowLabels, drawColumnLabels);
}

void GraphicsScene::print(QPainter *painter, const QRectF &target, bool drawRowLabels, bool drawColumnLabels,
                          QPrinter *printer)
{
    // isNull() holds when width and height are both 0; the scene's own rect is then the target.
    // With a 40 high header, an 800 by 400 scene becomes an 800 by 440 source, which the kept
    // aspect ratio shrinks to about 0.91.
    const QRectF targetRect = target.isNull() ? sceneRect() : target;
    doPrint(painter, targetRect, sceneRect().left(), sceneRect().width(), printer, drawRowLabels,
            drawColumnLabels);
}

void GraphicsScene::print(QPainter *painter, qreal start, qreal end, const QRectF &target, bool drawRowLabels,
                          bool drawColumnLabels, QPrinter *printer)
{
    const QRectF targetRect = target.isNull() ? sceneRect() : target;
    doPrint(painter, targetRect, start, end, printer, drawRowLabels, drawColumnLabels);
}

void GraphicsScene::doPrint(QPainter *painter, const QRectF &target, qreal start, qreal width, QPrinter *printer,
                            bool, bool drawColumnLabels)
{
    painter->save();
    // These fields are how drawBackground, called from within render(), learns that it is
    // printing. They must be set before render() and reset after it, or the views would paint the
    // header into the scene.
    d->printing = true;
    d->drawColumnLabels = drawColumnLabels;
    d->labelsWidth = 0.;

    QFont printFont = font();
    if (printer) {
        const QFont sceneFont = font();
        printFont = QFont(sceneFont, printer);
        // A font sized in pixels reports -1 as its point size, so the pixel size is copied only
        // when neither point size is set.
        if (sceneFont.pointSizeF() >= 0)
            printFont.setPointSizeF(sceneFont.pointSizeF());
        else if (sceneFont.pointSize() >= 0)
            printFont.setPointSize(sceneFont.pointSize());
        else
            printFont.setPixelSize(sceneFont.pixelSize());
    }
    {
        // The line height measured for the font becomes its pixel size: a height of 16 gives a 16
        // pixel font.
        QGraphicsTextItem probe(QStringLiteral("X"));
        probe.setFont(printFont);
        probe.adjustSize();
        printFont.setPixelSize(QFontMetrics(probe.font()).height());
    }

    const QRectF oldSceneRect = sceneRect();
    // The scene rect grows only for the time of the print, and with signals blocked the views are
    // not told of it.
    const bool blocked = blockSignals(true);
    QRectF scn = oldSceneRect;
    if (drawColumnLabels && d->rowController) {
        scn.setTop(scn.top() - d->rowController->headerHeight());
        setSceneRect(scn);
        update(scn);
    }
    painter->setFont(printFont);
    render(painter, target, QRectF(start, scn.top(), width, scn.height()), Qt::KeepAspectRatio);

    d->printing = false;
    d->drawColumnLabels = true;
    d->labelsWidth = 0.;
    // Signals are back before the old rect is set, so views are told of the restored rect if it
    // had been changed.
    blockSignals(blocked);
    setSceneRect(oldSceneRect);
    painter->restore();
}

} // namespace KDGantt
