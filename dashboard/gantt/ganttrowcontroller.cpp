/*
 * Answers questions about chart rows by mapping the index to the view's model and asking the view
 * there. Free helpers hold what tree and list share; the tree controller adds a shortcut for walks
 * from top to bottom. Between beginRowWalk and endRowWalk it remembers the last row and derives
 * the next row's top from it, which holds as long as the view's rows stay unchanged. A row that
 * doesn't follow the last one falls back to the view's own visualRect.
 */
#include "ganttrowcontroller.h"

#include <QHeaderView>
#include <QRect>
#include <QListView>
#include <QScrollBar>
#include <QTreeView>

namespace KDGantt {

AbstractRowController::AbstractRowController() = default;
AbstractRowController::~AbstractRowController() = default;

// The views' protected geometry is reached through these accessors.
namespace {
struct ViewAccess : QAbstractItemView {
    using QAbstractItemView::verticalOffset;
};
struct TreeAccess : QTreeView {
    using QTreeView::rowHeight;
};

// The call is virtual, so a tree or list answers with its own scroll offset.
int verticalOffsetOf(QAbstractItemView *v)
{
    return static_cast<ViewAccess *>(v)->verticalOffset();
}

// What tree and list answer alike.
int headerHeightOf(QAbstractItemView *v)
{
    // The header sits between the frame and the viewport. With a frame of 1 and a header of 40 the
    // viewport starts at y 41, which gives 40 again.
    return v->viewport()->y() - v->frameWidth();
}

int maximumItemHeightOf(QAbstractItemView *v)
{
    // One line of text in the view's font, whatever the height of the row.
    return QFontMetrics(v->font()).height();
}

int totalHeightOf(QAbstractItemView *v)
{
    // A viewport of 300 whose bar goes up to 700 gives 1000, the content height. This needs a bar
    // that counts pixels. Content shorter than the viewport leaves the maximum at 0, and the
    // viewport's height is returned.
    return v->viewport()->height() + v->verticalScrollBar()->maximum();
}

bool isRowVisibleIn(QAbstractItemView *v, QAbstractProxyModel *proxy, const QModelIndex &idx)
{
    // The view gives an empty rectangle for a hidden row or one below a collapsed parent. A row
    // merely scrolled out of sight keeps a valid rectangle and counts as visible.
    return v->visualRect(proxy->mapToSource(idx)).isValid();
}

Span rowGeometryIn(QAbstractItemView *v, QAbstractProxyModel *proxy, const QModelIndex &idx)
{
    // visualRect is relative to the viewport; adding the offset makes the result independent of
    // scrolling. A row at y -20 with an offset of 100 lies at 80. An empty rectangle ends up as a
    // span of length 0.
    const QRect r = v->visualRect(proxy->mapToSource(idx)).translated(0, verticalOffsetOf(v));
    return Span(r.y(), r.height());
}
} // namespace

// ---- tree ------------------------------------------------------------------

class TreeViewRowController::Private
{
public:
    Private(QTreeView *treeView, QAbstractProxyModel *proxyModel) : view(treeView), proxy(proxyModel) {}

    // Both pointers are borrowed; the controller deletes neither.
    QTreeView *view;
    QAbstractProxyModel *proxy;

    // During a walk: the last row answered (its first-column index), its
    // top in content coordinates and its height. The tree finds a row's top
    // by summing the heights of the rows above it when heights may differ;
    // a walk takes the next row's top from the last one instead.
    bool walking = false;
    // The tallest a bar may be, taken once for the walk (the view's font).
    int walkItemHeight = 0;
    // A plain index, not a persistent one, so it would go stale if the model changed during the
    // walk.
    QModelIndex lastRow;
    int lastY = 0;
    int lastHeight = 0;

    // What the tree answers an empty rectangle for at once, whatever the row.
    bool answeredEmpty(const QModelIndex &src) const
    {
        // Validity is tested first, since the later tests need a real row and column. The callers
        // send such rows to the plain visualRect path and leave the remembered row as it was.
        return !src.isValid() || src.model() != view->model() || view->header()->isSectionHidden(src.column())
               || view->isRowHidden(src.row(), src.parent());
    }

    // The row's top and height from the last row when it is that row or the
    // row below it.
    bool fromLast(const QModelIndex &row0, Span *span)
    {
        // Nothing is remembered at the start of a walk or after an empty rectangle.
        if (!lastRow.isValid())
            return false;
        if (row0 != lastRow) {
            // indexBelow skips hidden rows and closed branches, so a match proves that row0 lies
            // directly underneath. On a mismatch the remembered values stay untouched.
            if (view->indexBelow(lastRow) != row0)
                return false;
            // The top has to move by the old height before that height is replaced. From top 60
            // and height 20, a next row 25 high gets top 80 and height 25.
            lastY += lastHeight;
            lastHeight = static_cast<TreeAccess *>(view)->rowHeight(row0);
            lastRow = row0;
        }
        *span = Span(lastY, lastHeight);
        return true;
    }

    void remember(const QModelIndex &row0, const QRect &r)
    {
        // An empty rectangle has no usable top, so the following row must be measured afresh.
        if (r.isNull()) {
            lastRow = QModelIndex();
            return;
        }
        lastRow = row0;
        lastY = r.y();
        lastHeight = r.height();
    }

    // The width the tree gives the cell's rectangle (the column, or the
    // whole header for a spanning row, less the indentation in the tree
    // column).
    int cellWidth(const QModelIndex &src) const
    {
        QHeaderView *header = view->header();
        int w = view->isFirstColumnSpanned(src.row(), src.parent()) ? header->length()
                                                                    : view->columnWidth(src.column());
        // A tree position of -1 means the tree is drawn in the visually first column.
        const int treeColumn = view->treePosition() >= 0 ? view->treePosition() : header->logicalIndex(0);
        if (src.column() == treeColumn) {
            // With decorated roots and two ancestors below the root index the level is 3; at an
            // indentation of 20, a column of 200 leaves 140. The result can fall to 0 or less,
            // which isRowVisible takes as not visible.
            int level = view->rootIsDecorated() ? 1 : 0;
            for (QModelIndex p = src.parent(); p.isValid() && p != view->rootIndex(); p = p.parent())
                ++level;
            w -= level * view->indentation();
        }
        return w;
    }
};

TreeViewRowController::TreeViewRowController(QTreeView *view, QAbstractProxyModel *proxy)
    : d(new Private(view, proxy))
{
}

TreeViewRowController::~TreeViewRowController()
{
    delete d;
}

int TreeViewRowController::headerHeight() const
{
    return headerHeightOf(d->view);
}

int TreeViewRowController::maximumItemHeight() const
{
    // A font change during a walk has no effect until the next one begins.
    return d->walking ? d->walkItemHeight : maximumItemHeightOf(d->view);
}

int TreeViewRowController::totalHeight() const
{
    return totalHeightOf(d->view);
}

bool TreeViewRowController::isRowVisible(const QModelIndex &idx) const
{
    if (d->walking) {
        const QModelIndex src = d->proxy->mapToSource(idx);
        Span span;
        // Must give the same answer as a valid visualRect, hence both height and width are
        // checked. fromLast may move the remembered row down one, so a later rowGeometry for this
        // row finds it ready.
        if (!d->answeredEmpty(src) && d->fromLast(src.sibling(src.row(), 0), &span))
            return span.length() > 0 && d->cellWidth(src) > 0;
    }
    return isRowVisibleIn(d->view, d->proxy, idx);
}

bool TreeViewRowController::isRowExpanded(const QModelIndex &idx) const
{
    return d->view->isExpanded(d->proxy->mapToSource(idx));
}

Span TreeViewRowController::rowGeometry(const QModelIndex &idx) const
{
    if (d->walking) {
        const QModelIndex src = d->proxy->mapToSource(idx);
        if (!d->answeredEmpty(src)) {
            // Rows are remembered by their first column, so cells in other columns of the same row
            // share one entry.
            const QModelIndex row0 = src.sibling(src.row(), 0);
            Span span;
            if (d->fromLast(row0, &span))
                return span;
            // Reached for the first row of a walk and after a jump; the measured row becomes the
            // start for those that follow.
            const QRect r = d->view->visualRect(src);
            d->remember(row0, r.translated(0, verticalOffsetOf(d->view)));
            if (!r.isNull())
                return Span(d->lastY, d->lastHeight);
        }
    }
    return rowGeometryIn(d->view, d->proxy, idx);
}

void TreeViewRowController::beginRowWalk()
{
    d->walking = true;
    d->walkItemHeight = maximumItemHeightOf(d->view);
    // The first row has to be measured, as scrolling or expansion may have moved the rows since an
    // earlier walk.
    d->lastRow = QModelIndex();
}

void TreeViewRowController::endRowWalk()
{
    d->walking = false;
    // Drops the index so that it isn't kept across later model changes.
    d->lastRow = QModelIndex();
}

QModelIndex TreeViewRowController::indexAt(int height) const
{
    QAbstractItemModel *model = d->view->model();
    if (!model)
        return QModelIndex();
    int y = verticalOffsetOf(d->view);
    QModelIndex idx = model->index(0, 0, d->view->rootIndex());
    while (y < height && idx.isValid()) {
        y += static_cast<TreeAccess *>(d->view)->rowHeight(idx);
        idx = d->view->indexBelow(idx);
    }
    return d->proxy->mapFromSource(idx);
}

QModelIndex TreeViewRowController::indexAbove(const QModelIndex &idx) const
{
    // The view picks the neighbour, so rows inside closed branches are passed over. Beyond the
    // first row the view returns an invalid index.
    return d->proxy->mapFromSource(d->view->indexAbove(d->proxy->mapToSource(idx)));
}

QModelIndex TreeViewRowController::indexBelow(const QModelIndex &idx) const
{
    return d->proxy->mapFromSource(d->view->indexBelow(d->proxy->mapToSource(idx)));
}

// ---- list ------------------------------------------------------------------

class ListViewRowController::Private
{
public:
    // Holds no walk state: the list keeps the base class's empty begin and end and measures each
    // row on its own.
    QListView *view;
    QAbstractProxyModel *proxy;
};

ListViewRowController::ListViewRowController(QListView *view, QAbstractProxyModel *proxy)
    : d(new Private{view, proxy})
{
}

ListViewRowController::~ListViewRowController()
{
    delete d;
}

int ListViewRowController::headerHeight() const
{
    return headerHeightOf(d->view);
}

int ListViewRowController::maximumItemHeight() const
{
    return maximumItemHeightOf(d->view);
}

int ListViewRowController::totalHeight() const
{
    return totalHeightOf(d->view);
}

bool ListViewRowController::isRowVisible(const QModelIndex &idx) const
{
    return isRowVisibleIn(d->view, d->proxy, idx);
}

bool ListViewRowController::isRowExpanded(const QModelIndex &) const
{
    // A list has no levels to open.
    return false;
}

Span ListViewRowController::rowGeometry(const QModelIndex &idx) const
{
    return rowGeometryIn(d->view, d->proxy, idx);
}

QModelIndex ListViewRowController::indexAt(int height) const
{
    return d->proxy->mapFromSource(d->view->indexAt(QPoint(1, height)));
}

QModelIndex ListViewRowController::indexAbove(const QModelIndex &idx) const
{
    const QModelIndex src = d->proxy->mapToSource(idx);
    // The neighbour comes from the model's row numbers, and row 0 has none above it.
    if (!src.isValid() || src.row() == 0)
        return QModelIndex();
    return d->proxy->mapFromSource(src.sibling(src.row() - 1, src.column()));
}

QModelIndex ListViewRowController::indexBelow(const QModelIndex &idx) const
{
    const QModelIndex src = d->proxy->mapToSource(idx);
    if (!src.isValid() || src.column() != 0)
        return QModelIndex();
    // With 5 rows, row 4 is the last: 4 + 1 reaches the count and an invalid index is returned.
    if (src.row() + 1 >= src.model()->rowCount(src.parent()))
        return QModelIndex();
    return d->proxy->mapFromSource(src.sibling(src.row() + 1, 0));
}

} // namespace KDGantt

