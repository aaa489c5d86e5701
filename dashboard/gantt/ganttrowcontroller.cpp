#include "ganttrowcontroller.h"

#include <QHeaderView>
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

int verticalOffsetOf(QAbstractItemView *v)
{
    return static_cast<ViewAccess *>(v)->verticalOffset();
}

// What tree and list answer alike.
int headerHeightOf(QAbstractItemView *v)
{
    return v->viewport()->y() - v->frameWidth();
}

int maximumItemHeightOf(QAbstractItemView *v)
{
    return QFontMetrics(v->font()).height();
}

int totalHeightOf(QAbstractItemView *v)
{
    return v->viewport()->height() + v->verticalScrollBar()->maximum();
}

bool isRowVisibleIn(QAbstractItemView *v, QAbstractProxyModel *proxy, const QModelIndex &idx)
{
    return v->visualRect(proxy->mapToSource(idx)).isValid();
}

Span rowGeometryIn(QAbstractItemView *v, QAbstractProxyModel *proxy, const QModelIndex &idx)
{
    const QRect r = v->visualRect(proxy->mapToSource(idx)).translated(0, verticalOffsetOf(v));
    return Span(r.y(), r.height());
}
} // namespace

// ---- tree ------------------------------------------------------------------

class TreeViewRowController::Private
{
public:
    QTreeView *view;
    QAbstractProxyModel *proxy;
};

TreeViewRowController::TreeViewRowController(QTreeView *view, QAbstractProxyModel *proxy)
    : d(new Private{view, proxy})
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
    return maximumItemHeightOf(d->view);
}

int TreeViewRowController::totalHeight() const
{
    return totalHeightOf(d->view);
}

bool TreeViewRowController::isRowVisible(const QModelIndex &idx) const
{
    return isRowVisibleIn(d->view, d->proxy, idx);
}

bool TreeViewRowController::isRowExpanded(const QModelIndex &idx) const
{
    return d->view->isExpanded(d->proxy->mapToSource(idx));
}

Span TreeViewRowController::rowGeometry(const QModelIndex &idx) const
{
    return rowGeometryIn(d->view, d->proxy, idx);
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
    if (!src.isValid() || src.row() == 0)
        return QModelIndex();
    return d->proxy->mapFromSource(src.sibling(src.row() - 1, src.column()));
}

QModelIndex ListViewRowController::indexBelow(const QModelIndex &idx) const
{
    const QModelIndex src = d->proxy->mapToSource(idx);
    if (!src.isValid() || src.column() != 0)
        return QModelIndex();
    if (src.row() + 1 >= src.model()->rowCount(src.parent()))
        return QModelIndex();
    return d->proxy->mapFromSource(src.sibling(src.row() + 1, 0));
}

} // namespace KDGantt

