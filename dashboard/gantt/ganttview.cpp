/*
 * Joins an item view on the left and a chart on the right so that both show the same rows. The
 * left view works on the caller's model directly, the chart on ganttProxyModel over that same
 * model, and the row controller carries geometry from the left view to the chart. Scroll bars are
 * linked in both directions, while collapsing and expanding in a tree makes the chart update the
 * rows that moved. Constraints take a similar route: the caller's model goes into constraintProxy
 * and the chart reads the mapped one.
 */
#include "ganttview.h"

#include "ganttgraphicsitem.h"
#include "ganttgraphicsscene.h"
#include "ganttgraphicsview.h"
#include "ganttgrid.h"
#include "ganttitemdelegate.h"
#include "ganttproxymodels.h"

#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace KDGantt {

// ---- KDGanttTreeView -----------------------------------------------------------

KDGanttTreeView::KDGanttTreeView(QAbstractProxyModel *proxy, QWidget *parent)
    : QTreeView(parent), m_controller(this, proxy)
{
    // The chart learns of this taller header through the controller's headerHeight(), which reads
    // it off the viewport's position.
    setHeader(new HeaderView(this));
}

KDGanttTreeView::~KDGanttTreeView() = default;

// Changes the descendants of index but not index itself; an invalid index stands for the whole
// tree.
static void walkTree(QTreeView *tree, const QModelIndex &index, bool expand)
{
    QAbstractItemModel *m = tree->model();
    if (!m)
        return;
    for (int i = 0; i < m->rowCount(index); ++i) {
        const QModelIndex child = m->index(i, 0, index);
        // Deeper levels come first. When a parent is expanded, its subtree is already in its final
        // state and appears in one go; View's slot for an inner row that isn't visible yet has no
        // chart rows to update.
        if (m->hasChildren(child))
            walkTree(tree, child, expand);
        if (expand && !tree->isExpanded(child))
            tree->expand(child);
        else if (!expand && tree->isExpanded(child))
            tree->collapse(child);
    }
}

void KDGanttTreeView::expandAll(QModelIndex index)
{
    walkTree(this, index, true);
}

void KDGanttTreeView::collapseAll(QModelIndex index)
{
    walkTree(this, index, false);
}

// ---- View -------------------------------------------------------------------------

class View::Private
{
public:
    virtual ~Private() = default;
    QSplitter *splitter = nullptr;
    // The left view and the chart may be deleted from outside. QPointer then turns null, which is
    // why the methods below test these two before use.
    QPointer<QAbstractItemView> leftView;
    // Borrowed, never deleted here; at first it is the controller inside the built-in tree.
    AbstractRowController *rowController = nullptr;
    QPointer<GraphicsView> gfxView;
    // Held by value, so it dies with Private; the chart, which points to it, has to go first.
    ProxyModel ganttProxyModel;
    ConstraintModel mappedConstraintModel;
    ConstraintProxy constraintProxy;
    // The built-in tree, still known here after another left view has taken its place.
    KDGanttTreeView *tree = nullptr;
};

View::View(QWidget *parent) : QWidget(parent), d(new Private)
{
    d->splitter = new QSplitter(this);
    // Made before the tree, because setLeftView links the scroll bars and can do so only when both
    // sides exist. The tree still ends up on the left, since setLeftView inserts it at position 0.
    d->gfxView = new GraphicsView(d->splitter);
    d->tree = new KDGanttTreeView(&d->ganttProxyModel, d->splitter);
    // The chart's bar scrolls both sides. The tree's hidden bar still exists and carries the
    // values.
    d->tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scroll values pass unchanged between the two bars, so both must count pixels; a bar counting
    // items would also spoil the controller's totalHeight.
    d->tree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setLeftView(d->tree);
    // Has to come before setupGraphicsView, which hands d->rowController to the chart.
    setRowController(d->tree->rowController());
    d->tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->splitter);
    // Constraints are translated through the same proxy as the rows, so the mapped ones refer to
    // indexes the chart knows.
    d->constraintProxy.setProxyModel(&d->ganttProxyModel);
    d->constraintProxy.setDestinationModel(&d->mappedConstraintModel);
    setupGraphicsView();
}

View::~View()
{
    // The chart uses the proxy and constraint models inside Private. Left to QWidget's destructor,
    // it would be deleted after them and still hold pointers to them.
    delete d->gfxView;
    delete d;
}

void View::setupGraphicsView()
{
    GraphicsView *g = d->gfxView;
    g->setParent(d->splitter);
    g->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The built-in tree shows its horizontal bar permanently too; if just one side had it, the
    // viewports would differ in height and the last rows would not line up.
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (d->leftView)
        g->setSelectionModel(d->leftView->selectionModel());
    g->setConstraintModel(&d->mappedConstraintModel);
    g->setRowController(d->rowController);
    g->clearItems();
}

void View::connectScrollBars()
{
    if (!d->leftView || !d->gfxView)
        return;
    QScrollBar *left = d->leftView->verticalScrollBar();
    QScrollBar *right = d->gfxView->verticalScrollBar();
    // The two links don't run in circles: setValue with the value a bar already has emits nothing.
    connect(left, SIGNAL(valueChanged(int)), right, SLOT(setValue(int)));
    connect(right, SIGNAL(valueChanged(int)), left, SLOT(setValue(int)));
    // Ranges go through slots rather than straight across, because the chart's range must not
    // become smaller than the left view's.
    connect(left, SIGNAL(rangeChanged(int, int)), this, SLOT(slotLeftWidgetVerticalRangeChanged(int, int)));
    connect(right, SIGNAL(rangeChanged(int, int)), this, SLOT(slotGfxViewVerticalRangeChanged(int, int)));
}

QAbstractItemView *View::leftView() const { return d->leftView; }
GraphicsView *View::graphicsView() { return d->gfxView; }
const GraphicsView *View::graphicsView() const { return d->gfxView; }
QSplitter *View::splitter() const { return d->splitter; }
QAbstractProxyModel *View::ganttProxyModel() const { return &d->ganttProxyModel; }
AbstractRowController *View::rowController() { return d->rowController; }
// This is the caller's model, not the proxy the chart reads.
QAbstractItemModel *View::model() const { return d->leftView ? d->leftView->model() : nullptr; }
QModelIndex View::rootIndex() const { return d->leftView ? d->leftView->rootIndex() : QModelIndex(); }
QItemSelectionModel *View::selectionModel() const { return d->leftView ? d->leftView->selectionModel() : nullptr; }
ItemDelegate *View::itemDelegate() const { return d->gfxView ? d->gfxView->itemDelegate() : nullptr; }
// Returns what the caller set, not the mapped model given to the chart.
ConstraintModel *View::constraintModel() const { return d->constraintProxy.sourceModel(); }
AbstractGrid *View::grid() const { return d->gfxView ? d->gfxView->grid() : nullptr; }
QModelIndex View::indexAt(const QPoint &pos) const { return d->gfxView ? d->gfxView->indexAt(pos) : QModelIndex(); }

// Sets neither a model nor a row controller for the new view; the caller has to supply both, as
// the current controller still answers from its own view.
void View::setLeftView(QAbstractItemView *view)
{
    if (view == d->leftView)
        return;
    if (d->leftView) {
        d->leftView->disconnect(this);
        // The old view is hidden and unlinked but not deleted.
        d->leftView->hide();
        if (d->gfxView) {
            // Both directions have to be cut, or the hidden view would go on scrolling the chart
            // and be scrolled by it.
            d->leftView->verticalScrollBar()->disconnect(d->gfxView->verticalScrollBar());
            d->gfxView->verticalScrollBar()->disconnect(d->leftView->verticalScrollBar());
            d->leftView->verticalScrollBar()->disconnect(this);
        }
    }
    d->leftView = view;
    if (!view)
        return;
    // Position 0 is the left side; the splitter also becomes the view's parent.
    d->splitter->insertWidget(0, view);
    // Other views have no branches to open or close, so the scroll bar links are enough for them.
    if (qobject_cast<QTreeView *>(view)) {
        connect(view, SIGNAL(collapsed(QModelIndex)), this, SLOT(slotCollapsed(QModelIndex)));
        connect(view, SIGNAL(expanded(QModelIndex)), this, SLOT(slotExpanded(QModelIndex)));
    }
    connectScrollBars();
}

void View::setGraphicsView(GraphicsView *view)
{
    if (view == d->gfxView)
        return;
    GraphicsView *old = d->gfxView;
    // The old chart's grid goes on to the new one unless it dies with the
    // old chart (the grid its scene made for itself): the new chart then
    // keeps its own rather than a deleted one.
    QPointer<AbstractGrid> grid = old ? old->grid() : nullptr;
    d->gfxView = view;
    setupGraphicsView();
    connectScrollBars();
    // Deleted once the new chart is in place; the links to its scroll bar go with it.
    delete old;
    // Tested after the delete, since only now does the QPointer tell whether the grid died with
    // the old chart.
    if (grid)
        view->setGrid(grid);
}

void View::setRowController(AbstractRowController *controller)
{
    // Equal pointers alone aren't enough to return: the chart may not have received the controller
    // yet.
    if (controller == d->rowController && d->gfxView && d->gfxView->rowController() == controller)
        return;
    d->rowController = controller;
    if (d->gfxView)
        d->gfxView->setRowController(controller);
}

void View::setModel(QAbstractItemModel *model)
{
    // The left view comes first. Were the proxy switched before it, the chart's indexes would map
    // to a model the view doesn't show, and their rows would come out empty.
    if (d->leftView)
        d->leftView->setModel(model);
    d->ganttProxyModel.setSourceModel(model);
    if (d->gfxView)
        d->gfxView->setModel(&d->ganttProxyModel);
}

void View::setRootIndex(const QModelIndex &idx)
{
    if (d->leftView)
        d->leftView->setRootIndex(idx);
    if (d->gfxView)
        d->gfxView->setRootIndex(idx);
}

void View::setSelectionModel(QItemSelectionModel *smodel)
{
    if (d->leftView)
        d->leftView->setSelectionModel(smodel);
    if (d->gfxView)
        d->gfxView->setSelectionModel(new QItemSelectionModel(&d->ganttProxyModel, this));
}

void View::setItemDelegate(ItemDelegate *delegate)
{
    if (d->leftView)
        d->leftView->setItemDelegate(delegate);
    if (d->gfxView)
        d->gfxView->setItemDelegate(delegate);
}

void View::setConstraintModel(ConstraintModel *cm)
{
    // The caller's model goes into the translating proxy; the chart is given the mapped model,
    // never cm itself.
    d->constraintProxy.setSourceModel(cm);
    if (d->gfxView)
        d->gfxView->setConstraintModel(&d->mappedConstraintModel);
}

void View::setGrid(AbstractGrid *grid)
{
    if (d->gfxView)
        d->gfxView->setGrid(grid);
}

void View::expandAll(QModelIndex index)
{
    // Does nothing while a different left view is in use. The index belongs to the caller's model,
    // which the tree shows directly.
    if (d->leftView && d->leftView == d->tree)
        d->tree->expandAll(index);
}

void View::expandAll()
{
    expandAll(QModelIndex());
}

void View::collapseAll(QModelIndex index)
{
    if (d->leftView && d->leftView == d->tree)
        d->tree->collapseAll(index);
}

void View::collapseAll()
{
    collapseAll(QModelIndex());
}

void View::ensureVisible(const QModelIndex &index)
{
    if (!d->gfxView || !d->gfxView->ganttScene())
        return;
    GraphicsScene *scene = d->gfxView->ganttScene();
    const QModelIndex pidx = d->ganttProxyModel.mapFromSource(index);
    // The scene finds items by indexes of its summary model, which lies above ganttProxyModel, so
    // the index climbs both layers in that order.
    const QModelIndex sidx = scene->summaryHandlingModel()->mapFromSource(pidx);
    // No item for the row means no scrolling; otherwise a margin of 50 pixels is kept around it.
    if (GraphicsItem *item = scene->findItem(sidx))
        d->gfxView->ensureVisible(item, 50, 50);
}

void View::print(QPrinter *printer, bool drawRowLabels, bool drawColumnLabels)
{
    if (d->gfxView)
        d->gfxView->print(printer, drawRowLabels, drawColumnLabels);
}

void View::print(QPrinter *printer, qreal start, qreal end, bool drawRowLabels, bool drawColumnLabels)
{
    if (d->gfxView)
        d->gfxView->print(printer, start, end, drawRowLabels, drawColumnLabels);
}

void View::print(QPainter *painter, const QRectF &target, bool drawRowLabels, bool drawColumnLabels)
{
    if (d->gfxView)
        d->gfxView->print(painter, target, drawRowLabels, drawColumnLabels);
}

void View::print(QPainter *painter, qreal start, qreal end, const QRectF &target, bool drawRowLabels,
                 bool drawColumnLabels)
{
    if (d->gfxView)
        d->gfxView->print(painter, start, end, target, drawRowLabels, drawColumnLabels);
}

void View::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

void View::slotCollapsed(const QModelIndex &idx)
{
    auto *tree = qobject_cast<QTreeView *>(d->leftView.data());
    if (!tree || !d->gfxView || !d->rowController)
        return;
    // Keeps the chart quiet while many rows change; the earlier state is put back below, so an
    // outer block stays in force.
    const bool blocked = d->gfxView->blockSignals(true);
    const QModelIndex p = d->ganttProxyModel.mapFromSource(idx);
    bool inCollapsedMulti = false;
    // Starts at the collapsed row itself and climbs. Within a closed TypeMulti row the children
    // keep their chart items, so that case updates the row and skips the deletion below.
    for (QModelIndex a = p; a.isValid(); a = a.parent()) {
        if (a.data(ItemTypeRole).toInt() == TypeMulti && !d->rowController->isRowExpanded(a)) {
            d->gfxView->updateRow(p);
            inCollapsedMulti = true;
            break;
        }
    }
    if (!inCollapsedMulti) {
        const QAbstractItemModel *m = tree->model();
        // The rows are counted in the caller's model but indexed in the proxy, which works because
        // both number their rows alike.
        for (int i = 0; i < m->rowCount(idx); ++i)
            d->gfxView->deleteSubtree(d->ganttProxyModel.index(i, 0, p));
    }
    // The rows below have moved up: closing a branch with three rows of 20 lifts them by 60. The
    // walk ends at the first one that isn't visible.
    for (QModelIndex below = tree->indexBelow(idx); below.isValid(); below = tree->indexBelow(below)) {
        const QModelIndex pb = d->ganttProxyModel.mapFromSource(below);
        if (!d->rowController->isRowVisible(pb))
            break;
        d->gfxView->updateRow(pb);
    }
    d->gfxView->blockSignals(blocked);
    // Follows the unblocking, so signals caused by the new scene size get through.
    d->gfxView->updateSceneRect();
}

void View::slotExpanded(const QModelIndex &idx)
{
    if (!d->gfxView || !d->rowController)
        return;
    // Begins with the expanded row and moves down through the controller, so the revealed children
    // are placed before the rows they pushed down. For a row hidden in a closed branch the loop
    // ends at once.
    QModelIndex p = d->ganttProxyModel.mapFromSource(idx);
    while (p.isValid() && d->rowController->isRowVisible(p)) {
        d->gfxView->updateRow(p);
        p = d->rowController->indexBelow(p);
    }
    d->gfxView->updateSceneRect();
    d->gfxView->ganttScene()->slotGridChanged();
}

void View::slotVerticalScrollValueChanged(int val)
{
    if (!d->leftView || !d->gfxView)
        return;
    const int step = d->gfxView->verticalScrollBar()->singleStep();
    if (step != 0)
        d->leftView->verticalScrollBar()->setValue(val / step);
}

void View::slotLeftWidgetVerticalRangeChanged(int min, int max)
{
    if (!d->gfxView)
        return;
    d->gfxView->verticalScrollBar()->setRange(min, max);
    d->gfxView->updateSceneRect();
}

void View::slotGfxViewVerticalRangeChanged(int min, int max)
{
    if (!d->leftView || !d->gfxView)
        return;
    // Takes the wider of the two ranges: 0 to 300 for the chart and 0 to 500 on the left give 0 to
    // 500. Otherwise the chart couldn't follow the left view to its last rows.
    const int lmin = d->leftView->verticalScrollBar()->minimum();
    const int lmax = d->leftView->verticalScrollBar()->maximum();
    QScrollBar *bar = d->gfxView->verticalScrollBar();
    // setRange would emit rangeChanged and lead back into this slot.
    const bool blocked = bar->blockSignals(true);
    bar->setRange(qMax(min, lmin), qMax(max, lmax));
    bar->blockSignals(blocked);
}

} // namespace KDGantt
