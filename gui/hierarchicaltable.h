#pragma once

#include "zvgui_global.h"

#include "advancedtreewidget.h"
#include "smallwidgets.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidgetItem>

class QMimeData;

namespace HierarchicalRoles {
enum {
    SortLevelRole = Qt::UserRole + 30,
    ValueRole = Qt::UserRole + 80,
    ViewTypeRole = Qt::UserRole + 130,
    PixmapRole = Qt::UserRole + 170
};
}

// A flat table model storing any value under any role of any cell, with
// explicit counts; values outlive count changes until clear.
class ZVGUI_EXPORT HierarchicalTableModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    HierarchicalTableModel();
    ~HierarchicalTableModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    virtual void setRowCount(int count);
    virtual void setColumnCount(int count);
    virtual void clear();
    virtual bool isInDirectEditing() const { return false; }

    void beginResetModel() { QAbstractItemModel::beginResetModel(); }
    void endResetModel() { QAbstractItemModel::endResetModel(); }

private:
    int rows = 0;
    int columns = 0;
    QHash<QPair<int, int>, QHash<int, QVariant>> values;
};

// The table view of the data tables: hand cursor over link cells, rows
// dropped as "mime_json" onto a cell, double clicks its owner may take
// over, Enter activates, Tab stays inside, wheel events handed on.
class ZVGUI_EXPORT HierarchicalTableView : public QTableView
{
    Q_OBJECT

public:
    explicit HierarchicalTableView(QWidget *parent = nullptr);
    ~HierarchicalTableView() override;

    // The text of the rows dragged as "mime_json" (the last string of the
    // stream when there are several; empty when it holds none).
    static QString droppedRowsText(const QMimeData *data);

    void updateWidgetGeometries();
    bool ownerFlag = false;
    bool wheelScrollEnabled = true;
    QPointer<QWidget> wheelEventReceiver;

signals:
    void resized();
    void dropEventOnRowSignal(int row, int column, QVariant data);
    void doubleClicked(const QModelIndex &index, bool *isProcessed);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool focusNextPrevChild(bool next) override;
};

class ZVGUI_EXPORT HierarchicalTableWidget : public AdvancedTableWidget
{
    Q_OBJECT

public:
    explicit HierarchicalTableWidget(QWidget *parent = nullptr);
    ~HierarchicalTableWidget() override;
    void updateWidgetGeometries();
    bool holdFocus = false;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
};

// Table items ordered by their stored value (ValueRole) by its type.
class ZVGUI_EXPORT HierarchicalTableWidgetItem : public QTableWidgetItem
{
public:
    explicit HierarchicalTableWidgetItem(HierarchicalTableWidget *table);
    explicit HierarchicalTableWidgetItem(QTableWidget *table);
    HierarchicalTableWidgetItem(const HierarchicalTableWidgetItem &other);
    HierarchicalTableWidgetItem &operator=(const HierarchicalTableWidgetItem &other);

    bool operator<(const QTableWidgetItem &other) const override;
    QTableWidget *table() const { return ownerTable; }

private:
    QTableWidget *ownerTable;
};

class ZVGUI_EXPORT HierarchicalTreeWidget : public AdvancedTreeWidget
{
    Q_OBJECT

public:
    explicit HierarchicalTreeWidget(QWidget *parent = nullptr);
    QTreeWidgetItem *itemFromIndex(const QModelIndex &index) const;
    void updateWidgetGeometries();
};

// Tree items ordered by level (higher level first in either direction),
// then by their stored value as trimmed lower-case text.
class ZVGUI_EXPORT HierarchicalTreeWidgetItem : public AdvancedTreeWidgetItem
{
public:
    explicit HierarchicalTreeWidgetItem(HierarchicalTreeWidget *tree);
    explicit HierarchicalTreeWidgetItem(QTreeWidget *tree);
    explicit HierarchicalTreeWidgetItem(HierarchicalTreeWidgetItem *parent);
    explicit HierarchicalTreeWidgetItem(QTreeWidgetItem *parent);
    HierarchicalTreeWidgetItem(const HierarchicalTreeWidgetItem &other);
    HierarchicalTreeWidgetItem &operator=(const HierarchicalTreeWidgetItem &other);

    bool operator<(const QTreeWidgetItem &other) const override;

private:
    QTreeWidget *ownerTree;
};

// Draws link cells as HTML links and opens them on a left click, draws a
// cell's picture.
class ZVGUI_EXPORT HierarchicalDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit HierarchicalDelegate(QObject *parent = nullptr);
    ~HierarchicalDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A link cell has no display text: its hint is the link as paint draws
    // it, so that fitting a column to its contents keeps the whole link.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Whether the cell shows a link with both an address and a label.
    static bool isLinkCell(const QModelIndex &index);
    // Whether an address may be opened from a cell: web and mail addresses,
    // and local files that exist, are regular and not executable.
    static bool isOpenableUrl(const QUrl &url);
};
