/*
 * Shows a Gantt scene under a header strip that scrolls along with it, and keeps the scene's bars
 * in step with the model. Callers and the row controller work with source model indexes, while the
 * scene works with those of the summary proxy, so the view maps between the two. Most structural
 * changes end in updateScene, which walks the visible rows from top to bottom, lays out their bars
 * and then refits the scene rect. Grid changes, resizes and scrolling also place or shift the
 * header. Without both a model and a row controller no rows are laid out.
 */
#include "ganttgraphicsview.h"
#include "ganttgraphicsview_p.h"

#include "ganttgraphicsitem.h"
#include "ganttgraphicsscene.h"
#include "ganttgrid.h"
#include "ganttitemdelegate.h"
#include "ganttrowcontroller.h"
#include "systemutils.h"

#include <QAbstractProxyModel>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace KDGantt {

// ---- HeaderWidget ------------------------------------------------------------

HeaderWidget::HeaderWidget(GraphicsView *parent) : QWidget(parent)
{
}

HeaderWidget::~HeaderWidget() = default;

// Finds the view through the parent widget, so the header has to stay a direct child of its
// GraphicsView. With another parent the cast gives null, which the handlers here check for.
GraphicsView *HeaderWidget::view() const
{
    return qobject_cast<GraphicsView *>(parentWidget());
}

// The offset is the chart x at the header's left edge. It is only stored here, and the next paint
// hands it to the grid.
void HeaderWidget::scrollTo(int v)
{
    m_offset = v;
    update();
}

bool HeaderWidget::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && view()) {
        // Only a DateTimeGrid can turn an x position into a time; with another grid the tooltip
        // text stays as it was. The text is set before the base class handles the event, so the
        // tip shows the time under the cursor.
        if (auto *grid = qobject_cast<DateTimeGrid *>(view()->grid())) {
            auto *e = static_cast<QHelpEvent *>(event);
            const QPointF scenePos = view()->mapToScene(QPoint(e->x(), 0));
            setToolTip(ganttDateTime(grid->mapFromChart(scenePos.x()).toDateTime()));
        }
    }
    return QWidget::event(event);
}

void HeaderWidget::paintEvent(QPaintEvent *event)
{
    GraphicsView *v = view();
    if (!v || !v->grid())
        return;
    QPainter painter(this);
    v->grid()->paintHeader(&painter, rect(), event->rect(), m_offset, this);
}

// Runs only under the default context menu policy. With Qt::CustomContextMenu the header emits
// customContextMenuRequested instead, and the view passes that on as its own signal.
void HeaderWidget::contextMenuEvent(QContextMenuEvent *event)
{
    GraphicsView *v = view();
    auto *grid = v ? qobject_cast<DateTimeGrid *>(v->grid()) : nullptr;
    if (!grid) {
        // An ignored event travels on to the parent widget, so another handler can still offer a
        // menu.
        event->ignore();
        return;
    }
    QMenu menu(this);
    QMenu *scaleMenu = menu.addMenu(tr("Шкала"));
    auto *group = new QActionGroup(&menu);
    group->setExclusive(true);
    struct Entry {
        const char *text;
        DateTimeGrid::Scale scale;
    };
    const Entry entries[] = {{"Авто", DateTimeGrid::AutoScale},
                             {"Месяц", DateTimeGrid::MonthScale},
                             {"Неделя", DateTimeGrid::WeekScale},
                             {"День", DateTimeGrid::DayScale},
                             {"Час", DateTimeGrid::HourScale}};
    // Maps each scale action back to its scale, since exec() returns only the chosen action. The
    // two zoom actions are left out of the map and compared by pointer below.
    QHash<QAction *, DateTimeGrid::Scale> scales;
    for (const Entry &e : entries) {
        QAction *a = scaleMenu->addAction(tr(e.text));
        a->setCheckable(true);
        a->setChecked(grid->scale() == e.scale);
        group->addAction(a);
        scales.insert(a, e.scale);
    }
    menu.addSeparator();
    QAction *zoomIn = menu.addAction(tr("Увеличить"));
    QAction *zoomOut = menu.addAction(tr("Уменьшить"));
    // exec() blocks until the menu closes and returns null when it is dismissed; none of the
    // branches below then matches and the grid stays unchanged.
    QAction *chosen = menu.exec(event->globalPos());
    // Zooming moves the day width in steps of 10. Zooming out needs a width above 10 beforehand,
    // which keeps the result positive: 15 becomes 5, while 10 stays 10.
    if (chosen && scales.contains(chosen))
        grid->setScale(scales.value(chosen));
    else if (chosen == zoomIn)
        grid->setDayWidth(grid->dayWidth() + 10.);
    else if (chosen == zoomOut && grid->dayWidth() > 10.)
        grid->setDayWidth(grid->dayWidth() - 10.);
    event->accept();
}

// ---- GraphicsView --------------------------------------------------------------


GraphicsView::GraphicsView(QWidget *parent) : QGraphicsView(parent), d(new Private)
{
    init();
}

GraphicsView::GraphicsView(Private *dd, QWidget *parent) : QGraphicsView(parent), d(dd ? dd : new Private)
{
    init();
}

void GraphicsView::init()
{
    // A subclass's record may bring its own scene (owned by the view from
    // then on); the header is always the view's own.
    if (!d->header)
        d->header = new HeaderWidget(this);
    if (!d->scene)
        d->scene = new GraphicsScene();

    // These connections are made before setScene and the first updateScene, so scroll bar and
    // scene rect changes caused by that setup already reach the slots.
    connect(horizontalScrollBar(), SIGNAL(valueChanged(int)), this, SLOT(slotHorizontalScrollValueChanged(int)));
    connect(d->scene, SIGNAL(gridChanged()), this, SLOT(slotGridChanged()));
    connect(d->scene, SIGNAL(entered(QModelIndex)), this, SIGNAL(entered(QModelIndex)));
    connect(d->scene, SIGNAL(pressed(QModelIndex)), this, SIGNAL(pressed(QModelIndex)));
    connect(d->scene, SIGNAL(clicked(QModelIndex)), this, SLOT(slotItemClicked(QModelIndex)));
    connect(d->scene, SIGNAL(qrealClicked(QModelIndex)), this, SLOT(slotItemDoubleClicked(QModelIndex)));
    connect(d->scene, SIGNAL(sceneRectChanged(QRectF)), this, SLOT(updateSceneRect()));
    connect(d->header, SIGNAL(customContextMenuRequested(QPoint)), this,
            SLOT(slotHeaderContextMenuRequested(QPoint)));

    setScene(d->scene);
    // Passes the scene its own proxy again in order to connect the view's slots to it. The setter
    // disconnects the old proxy first, so each signal is still delivered once.
    setSummaryHandlingModel(d->scene->summaryHandlingModel());
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    connect(d->scene, SIGNAL(pressItem(KDGantt::GraphicsItem *)), this, SLOT(slotPressItem(KDGantt::GraphicsItem *)));
    setDragMode(QGraphicsView::ScrollHandDrag);
}

// The scene is detached before it is deleted, so the base class destructor does not meet a dead
// scene. The header is a child widget and is deleted by Qt.
GraphicsView::~GraphicsView()
{
    setScene(nullptr);
    delete d->scene;
    delete d;
}

GraphicsScene *GraphicsView::ganttScene() const { return d->scene; }
HeaderWidget *GraphicsView::headerWidget() const { return d->header; }
// The model, proxy, constraints, selection, grid and read-only flag are held by the scene, and the
// view only forwards to it. The row controller is the exception: the view keeps its own pointer as
// well.
QAbstractItemModel *GraphicsView::model() const { return d->scene->model(); }
QAbstractProxyModel *GraphicsView::summaryHandlingModel() const { return d->scene->summaryHandlingModel(); }
ConstraintModel *GraphicsView::constraintModel() const { return d->scene->constraintModel(); }
void GraphicsView::setConstraintModel(ConstraintModel *cm) { d->scene->setConstraintModel(cm); }
QModelIndex GraphicsView::rootIndex() const { return d->scene->rootIndex(); }
void GraphicsView::setRootIndex(const QModelIndex &idx) { d->scene->setRootIndex(idx); }
QItemSelectionModel *GraphicsView::selectionModel() const { return d->scene->selectionModel(); }
void GraphicsView::setSelectionModel(QItemSelectionModel *model) { d->scene->setSelectionModel(model); }
ItemDelegate *GraphicsView::itemDelegate() const { return d->scene->itemDelegate(); }
void GraphicsView::setItemDelegate(ItemDelegate *delegate) { d->scene->setItemDelegate(delegate); }
AbstractGrid *GraphicsView::grid() const { return d->scene->grid(); }
bool GraphicsView::isReadOnly() const { return d->scene->isReadOnly(); }
void GraphicsView::setReadOnly(bool readOnly) { d->scene->setReadOnly(readOnly); }
void GraphicsView::clearItems() { d->scene->clearItems(); }
AbstractRowController *GraphicsView::rowController() const { return d->rowController; }
void GraphicsView::setHeaderContextMenuPolicy(Qt::ContextMenuPolicy policy)
{
    d->header->setContextMenuPolicy(policy);
}
Qt::ContextMenuPolicy GraphicsView::headerContextMenuPolicy() const { return d->header->contextMenuPolicy(); }

void GraphicsView::setModel(QAbstractItemModel *model)
{
    // The old model has to be disconnected before the scene takes the new one, because afterwards
    // model() no longer returns it. Otherwise its dataChanged would go on refitting this view.
    if (d->scene->model())
        d->scene->model()->disconnect(this);
    d->scene->setModel(model);
    if (model)
        connect(model, SIGNAL(dataChanged(QModelIndex, QModelIndex)), this, SLOT(updateSceneRect()));
    updateScene();
}

void GraphicsView::setSummaryHandlingModel(QAbstractProxyModel *model)
{
    // Drops all connections from the old proxy to this view. This also covers setting the same
    // proxy twice, which would otherwise run every slot twice per change.
    if (QAbstractProxyModel *old = d->scene->summaryHandlingModel())
        old->disconnect(this);
    d->scene->setSummaryHandlingModel(model);
    connect(model, SIGNAL(columnsInserted(QModelIndex, int, int)), this, SLOT(slotColumnsInserted(QModelIndex, int, int)));
    connect(model, SIGNAL(columnsRemoved(QModelIndex, int, int)), this, SLOT(slotColumnsRemoved(QModelIndex, int, int)));
    connect(model, SIGNAL(dataChanged(QModelIndex, QModelIndex)), this, SLOT(slotDataChanged(QModelIndex, QModelIndex)));
    connect(model, SIGNAL(layoutChanged()), this, SLOT(slotLayoutChanged()));
    connect(model, SIGNAL(modelReset()), this, SLOT(slotModelReset()));
    connect(model, SIGNAL(rowsInserted(QModelIndex, int, int)), this, SLOT(slotRowsInserted(QModelIndex, int, int)));
    connect(model, SIGNAL(rowsAboutToBeRemoved(QModelIndex, int, int)), this,
            SLOT(slotRowsAboutToBeRemoved(QModelIndex, int, int)));
    connect(model, SIGNAL(rowsRemoved(QModelIndex, int, int)), this, SLOT(slotRowsRemoved(QModelIndex, int, int)));
    updateScene();
}

// The view and the scene must hold the same controller: the view walks rows with it while the
// scene gets it for its own use. Passing null makes updateScene clear the bars.
void GraphicsView::setRowController(AbstractRowController *rc)
{
    d->rowController = rc;
    d->scene->setRowController(rc);
    updateScene();
}

void GraphicsView::setGrid(AbstractGrid *grid)
{
    d->scene->setGrid(grid);
    layoutHeader();
    d->header->update();
    updateSceneRect();
    viewport()->update();
}

// Takes a source model index and maps it to the proxy, as deleteSubtree does. The scene's own
// updateRow expects an index that is already mapped.
void GraphicsView::updateRow(const QModelIndex &idx)
{
    d->scene->updateRow(summaryHandlingModel()->mapFromSource(idx));
}

void GraphicsView::deleteSubtree(const QModelIndex &idx)
{
    d->scene->deleteSubtree(summaryHandlingModel()->mapFromSource(idx));
}

// Returns a source model index. The type check must come before the static_cast, since dependency
// lines and other scene items can also lie under the point; those and empty space give an invalid
// index.
QModelIndex GraphicsView::indexAt(const QPoint &pos) const
{
    QGraphicsItem *item = itemAt(pos);
    if (item && item->type() == GanttItemType)
        return summaryHandlingModel()->mapToSource(static_cast<GraphicsItem *>(item)->index());
    return QModelIndex();
}

// Lays out the given row and then each one below it, until the controller has no further row or
// reports one that is not visible. The first row is laid out without a visibility check, and an
// invalid one ends the walk at once. The local object's destructor closes the controller's walk on
// every way out.
void GraphicsView::walkRows(const QModelIndex &first)
{
    // The rows go down one after the other: the controller may answer each
    // from the one above.
    struct Walk {
        AbstractRowController *controller;
        explicit Walk(AbstractRowController *c) : controller(c) { controller->beginRowWalk(); }
        ~Walk() { controller->endRowWalk(); }
    } walk(d->rowController);
    QModelIndex idx = first;
    while (idx.isValid()) {
        d->scene->updateRow(summaryHandlingModel()->mapFromSource(idx));
        idx = d->rowController->indexBelow(idx);
        if (!idx.isValid() || !d->rowController->isRowVisible(idx))
            break;
    }
}

void GraphicsView::updateScene()
{
    if (!model() || !d->rowController) {
        d->scene->clearItems();
        return;
    }
    // The bars of cells laid out again are kept and moved; the others go
    // when the walk is done.
    d->scene->beginRelayout();
    // Starts at the first source row under the root index. If there is none, the walk reaches no
    // cell, and endRelayout then deletes all the bars that were left.
    walkRows(model()->index(0, 0, d->scene->rootIndex()));
    d->scene->endRelayout();
    updateSceneRect();
    if (scene())
        scene()->invalidate(QRectF(), QGraphicsScene::BackgroundLayer);
}

// Fits the scene rect to the items with 1000 units to spare on each side, at least the viewport's
// size and the controller's total height. Items from x 200 to 900 in a viewport 800 wide give a
// left edge of -1000 and a width of 1900, then 2900 with the right margin.
void GraphicsView::updateSceneRect()
{
    QScrollBar *bar = horizontalScrollBar();
    const int range = bar->maximum() - bar->minimum();
    // The scroll value is kept as a share of the range, so the bar stays in proportion when the
    // rect changes: 500 in a range of 2000 is 0.25, which becomes 750 in a range of 3000. The 1
    // avoids dividing by zero when there is nothing to scroll.
    const qreal position = qreal(bar->value()) / (range > 0 ? range : 1);

    QRectF r = d->scene->itemsBoundingRect();
    r.setTop(0.);
    r.setLeft(qMin<qreal>(r.left(), 0.) - 1000.);
    r.setSize(r.size().expandedTo(viewport()->size()));
    r.setWidth(r.width() + 1000.);
    if (d->rowController && r.height() < d->rowController->totalHeight())
        r.setHeight(d->rowController->totalHeight());
    // A changed rect emits sceneRectChanged, which calls this method again. The nested call works
    // out the same rect from the same items and viewport, and setting an equal rect emits nothing,
    // so the recursion ends.
    d->scene->setSceneRect(r);

    const int newRange = bar->maximum() - bar->minimum();
    if (newRange > 0)
        bar->setValue(qRound(position * newRange));
    d->scene->invalidate(QRectF(), QGraphicsScene::BackgroundLayer);
}

void GraphicsView::layoutHeader()
{
    if (!d->rowController)
        return;
    const int h = d->rowController->headerHeight();
    // The margin frees a strip of height h above the viewport. It is set first because it moves
    // the viewport, whose new position then places the header directly above it.
    setViewportMargins(0, h, 0, 0);
    d->header->setGeometry(viewport()->x(), viewport()->y() - h, viewport()->width(), h);
}

void GraphicsView::resizeEvent(QResizeEvent *event)
{
    layoutHeader();
    QRectF r = d->scene->itemsBoundingRect();
    if (r.left() > 0.)
        r.setLeft(0.);
    if (viewport()->width() > r.width())
        r.setWidth(viewport()->width() - 2);
    if (viewport()->height() > r.height())
        r.setHeight(viewport()->height() - 2);
    if (d->rowController && r.height() < d->rowController->totalHeight())
        r.setHeight(d->rowController->totalHeight());
    // If this rect differs from the current one, sceneRectChanged runs updateSceneRect before the
    // base class sees the resize.
    d->scene->setSceneRect(r);
    QGraphicsView::resizeEvent(event);
}

bool GraphicsView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        if (auto *grid = qobject_cast<DateTimeGrid *>(this->grid())) {
            auto *e = static_cast<QHelpEvent *>(event);
            const QPointF scenePos = mapToScene(QPoint(e->x(), 0));
            setToolTip(ganttDateTime(grid->mapFromChart(scenePos.x()).toDateTime()));
        }
    } else if (event->type() == QEvent::Wheel) {
        // Returning true here keeps the event from going on to wheelEvent, so one turn of the
        // wheel emits one zoom signal.
        if (zoomWheel(static_cast<QWheelEvent *>(event)))
            return true;
    }
    return QGraphicsView::event(event);
}

// Returns true when the event was used up, which is the case for any turn with Ctrl held. A purely
// horizontal turn with Ctrl is accepted too, but emits neither signal.
bool GraphicsView::zoomWheel(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    if (event->angleDelta().y() > 0)
        emit wheelUp();
    else if (event->angleDelta().y() < 0)
        emit wheelDown();
    event->accept();
    return true;
}

// Scroll areas hand wheel events of the viewport directly to this handler, without going through
// event(), so Ctrl has to be checked here as well.
void GraphicsView::wheelEvent(QWheelEvent *event)
{
    if (!zoomWheel(event))
        QGraphicsView::wheelEvent(event);
}

void GraphicsView::printHeader(QPainter *painter)
{
    // Saving and restoring keeps the scale used for the header away from whatever the caller
    // paints next.
    painter->save();
    painter->scale(7.09, 7.09);
    d->header->render(painter, QPoint(425, 50), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter->restore();
}

// Works as a toggle: asking for a link that the model already has removes it. With Shift held the
// link is rigid, otherwise free.
void GraphicsView::addConstraint(const QModelIndex &from, const QModelIndex &to, Qt::KeyboardModifiers modifiers)
{
    if (isReadOnly())
        return;
    ConstraintModel *cm = constraintModel();
    if (!cm)
        return;
    // Looks for the opposite link first: once B to A exists, A to B is refused, so two items are
    // not linked in both directions from here. The refusal holds even when systemUtils is null and
    // no message can be shown.
    if (cm->hasConstraint(Constraint(to, from))) {
        if (systemUtils)
            systemUtils->showInformationMessage(ganttText("Связь между этими элементами уже существует"), QString(),
                                                QString(), QString(), 0);
        return;
    }
    const Constraint c(from, to,
                       (modifiers & Qt::ShiftModifier) ? Constraint::TypeRigid : Constraint::TypeFree,
                       Constraint::FinishStart);
    if (cm->hasConstraint(c))
        cm->removeConstraint(c);
    else
        cm->addConstraint(c);
}

void GraphicsView::print(QPrinter *printer, bool drawRowLabels, bool drawColumnLabels)
{
    d->scene->print(printer, drawRowLabels, drawColumnLabels);
}

void GraphicsView::print(QPrinter *printer, qreal start, qreal end, bool drawRowLabels, bool drawColumnLabels)
{
    d->scene->print(printer, start, end, drawRowLabels, drawColumnLabels);
}

void GraphicsView::print(QPainter *painter, const QRectF &target, bool drawRowLabels, bool drawColumnLabels,
                         QPrinter *printer)
{
    d->scene->print(painter, target, drawRowLabels, drawColumnLabels, printer);
}

void GraphicsView::print(QPainter *painter, qreal start, qreal end, const QRectF &target, bool drawRowLabels,
                         bool drawColumnLabels, QPrinter *printer)
{
    d->scene->print(painter, start, end, target, drawRowLabels, drawColumnLabels, printer);
}

// ---- slots ------------------------------------------------------------------------

void GraphicsView::slotGridChanged()
{
    layoutHeader();
    d->header->update();
    updateSceneRect();
    viewport()->update();
}

void GraphicsView::slotHorizontalScrollValueChanged(int val)
{
    const QRectF r = transform().mapRect(sceneRect());
    // Turns the scroll value into the chart x at the viewport's left edge. With a minimum of -1000
    // and a mapped left edge of -1000, a value of 200 gives 200 + 1000 - 1000 = 200.
    d->header->scrollTo(val - horizontalScrollBar()->minimum() + int(r.left()));
}

void GraphicsView::slotHeaderContextMenuRequested(const QPoint &pt)
{
    emit headerContextMenuRequested(d->header->mapToGlobal(pt));
}

void GraphicsView::slotColumnsInserted(const QModelIndex &parent, int, int)
{
    if (!model() || !d->rowController)
        return;
    // The parent comes from the proxy, while the walk needs source indexes. No relayout is begun
    // here, so rows are only laid out again and no unreached bars are deleted.
    walkRows(model()->index(0, 0, summaryHandlingModel()->mapToSource(parent)));
    updateSceneRect();
}

void GraphicsView::slotColumnsRemoved(const QModelIndex &, int, int)
{
    updateScene();
}

// Updates only the changed rows, both ends included, through their column 0 index. The indexes
// already belong to the proxy, so they go to the scene unmapped.
void GraphicsView::slotDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    QAbstractProxyModel *proxy = summaryHandlingModel();
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        d->scene->updateRow(proxy->index(row, 0, topLeft.parent()));
}

void GraphicsView::slotLayoutChanged()
{
    updateScene();
}

void GraphicsView::slotModelReset()
{
    updateScene();
}

void GraphicsView::slotRowsInserted(const QModelIndex &, int, int)
{
    updateScene();
}

// The bars must go while the rows still exist, because the proxy can no longer give indexes for
// them afterwards. Rows 2 to 4 mean three rows, each losing the plan and fact bars of every
// column. The rows that remain are laid out again in slotRowsRemoved.
void GraphicsView::slotRowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    QAbstractProxyModel *proxy = summaryHandlingModel();
    for (int row = start; row <= end; ++row) {
        for (int col = 0; col < proxy->columnCount(parent); ++col) {
            const QModelIndex cell = proxy->index(row, col, parent);
            d->scene->removeItem(cell);
            d->scene->removeFactItem(cell);
        }
    }
}

void GraphicsView::slotRowsRemoved(const QModelIndex &, int, int)
{
    updateScene();
}

// The style decides which click activates an item: either a single click here or a double click in
// the next slot, so one gesture does not activate through both. The click signal itself goes out
// first in either case.
void GraphicsView::slotItemClicked(const QModelIndex &idx)
{
    emit clicked(idx);
    if (style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, this))
        emit activated(idx);
}

void GraphicsView::slotItemDoubleClicked(const QModelIndex &idx)
{
    emit qrealClicked(idx);
    if (!style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, this))
        emit activated(idx);
}

void GraphicsView::slotEndItemChanged(GraphicsItem *item)
{
    emit endItemChanged(item);
}

void GraphicsView::slotPressItem(GraphicsItem *item)
{
    emit pressItem(item);
}

} // namespace KDGantt
