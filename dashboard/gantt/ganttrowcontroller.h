#pragma once

// Rows of the chart answered from the left item view: geometry, visibility,
// expansion, neighbours, header and content heights. Indexes are indexes of
// the Gantt proxy model; the controller maps them to the view's model.

#include "ganttglobal.h"

#include <QAbstractProxyModel>
#include <QModelIndex>

class QTreeView;
class QListView;

namespace KDGantt {

class ZVDASHBOARD_EXPORT AbstractRowController
{
public:
    AbstractRowController();
    virtual ~AbstractRowController();

    virtual int headerHeight() const = 0;
    virtual int maximumItemHeight() const = 0;
    virtual int totalHeight() const = 0;
    virtual bool isRowVisible(const QModelIndex &idx) const = 0;
    virtual bool isRowExpanded(const QModelIndex &idx) const = 0;
    virtual Span rowGeometry(const QModelIndex &idx) const = 0;
    virtual QModelIndex indexAt(int height) const = 0;
    virtual QModelIndex indexAbove(const QModelIndex &idx) const = 0;
    virtual QModelIndex indexBelow(const QModelIndex &idx) const = 0;

    // A walk down the rows (the scene laid out row after row) may let the
    // controller answer each row from the one before; between begin and end
    // the view's rows must not change. The default answers each row afresh.
    virtual void beginRowWalk() {}
    virtual void endRowWalk() {}
};

class ZVDASHBOARD_EXPORT TreeViewRowController : public AbstractRowController
{
public:
    TreeViewRowController(QTreeView *view, QAbstractProxyModel *proxy);
    ~TreeViewRowController() override;
    TreeViewRowController(const TreeViewRowController &) = delete;
    TreeViewRowController &operator=(const TreeViewRowController &) = delete;

    int headerHeight() const override;
    int maximumItemHeight() const override;
    int totalHeight() const override;
    bool isRowVisible(const QModelIndex &idx) const override;
    bool isRowExpanded(const QModelIndex &idx) const override;
    Span rowGeometry(const QModelIndex &idx) const override;
    QModelIndex indexAt(int height) const override;
    QModelIndex indexAbove(const QModelIndex &idx) const override;
    QModelIndex indexBelow(const QModelIndex &idx) const override;
    void beginRowWalk() override;
    void endRowWalk() override;

private:
    class Private;
    Private *d;
};

class ZVDASHBOARD_EXPORT ListViewRowController : public AbstractRowController
{
public:
    ListViewRowController(QListView *view, QAbstractProxyModel *proxy);
    ~ListViewRowController() override;
    ListViewRowController(const ListViewRowController &) = delete;
    ListViewRowController &operator=(const ListViewRowController &) = delete;

    int headerHeight() const override;
    int maximumItemHeight() const override;
    int totalHeight() const override;
    bool isRowVisible(const QModelIndex &idx) const override;
    bool isRowExpanded(const QModelIndex &idx) const override;
    Span rowGeometry(const QModelIndex &idx) const override;
    QModelIndex indexAt(int height) const override;
    QModelIndex indexAbove(const QModelIndex &idx) const override;
    QModelIndex indexBelow(const QModelIndex &idx) const override;

private:
    class Private;
    Private *d;
};

} // namespace KDGantt
