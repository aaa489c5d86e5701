#pragma once

#include "zvgui_global.h"

#include <QElapsedTimer>
#include <QMap>
#include <QTreeView>
#include <QTreeWidget>
#include <QVariant>

class AdvancedTreeWidget;

// An item that sorts by the declared data type of the tree's sort column.
class ZVGUI_EXPORT AdvancedTreeWidgetItem : public QTreeWidgetItem
{
public:
    explicit AdvancedTreeWidgetItem(AdvancedTreeWidget *tree);
    explicit AdvancedTreeWidgetItem(QTreeWidget *tree);
    explicit AdvancedTreeWidgetItem(QTreeWidgetItem *parent);
    AdvancedTreeWidgetItem(const AdvancedTreeWidgetItem &other);
    AdvancedTreeWidgetItem &operator=(const AdvancedTreeWidgetItem &other);

    bool operator<(const QTreeWidgetItem &other) const override;

protected:
    // The tree whose sort column and column types order the item; an item
    // made without one uses the tree it belongs to.
    AdvancedTreeWidget *sortTree() const;

    AdvancedTreeWidget *tree = nullptr;
};

// The tree of field lists and grouped trees: nested trees inside items whose
// height follows their content, one selection across the nesting, filtering
// by text through every level, typed sorting, item data maps and drags in
// the "itemNames" and "mime_json" formats.
class ZVGUI_EXPORT AdvancedTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit AdvancedTreeWidget(QWidget *parent = nullptr, const QString &name = QStringLiteral("advancedTreeWidget"));
    AdvancedTreeWidget(AdvancedTreeWidget *parentTree, QTreeWidgetItem *parentItem, bool &contentHeightAutoResize,
                       const QString &name = QStringLiteral("advancedTreeWidget"));

    void addColumn(const QString &title, QVariant::Type &type, const QList<QVariant> &extraValues);
    void setDataType(int column, QVariant::Type &type);
    QVariant::Type columnType(int column) const { return columnTypes.value(column, QVariant::Invalid); }
    QVariant getData(int column, int i) const;
    void sortColumns(int from);
    bool filterByText(const QString &text, int column);
    bool checkItemAccordanceByText(QTreeWidgetItem *item, const QString &text, int column);
    void clearTreeSelectionDown(AdvancedTreeWidget *tree);
    AdvancedTreeWidget *getTopTree();
    void setContentHeightAutoResize(bool on);
    static QIcon getColorIcon(const QString &name);
    void keyboardSearch(const QString &search) override;

    using QTreeWidget::indexFromItem;
    using QTreeWidget::itemFromIndex;

    // Rows dragged inside this tree move. With only local moves an item
    // may be dropped only under its own parent (the group it is in).
    void setOnlyLocalMoves(bool on) { onlyLocalMoves = on; }
    bool hasOnlyLocalMoves() const { return onlyLocalMoves; }
    // Whether the rows that a drag of this tree carries may go under
    // parent (null: the top level) at index (-1: after the last child):
    // no row into itself or below itself, a parent that takes drops, no
    // disabled row moved or shifted from its place, and with only local
    // moves the same parent. False for data of any other drag.
    bool canDropMimeData(QTreeWidgetItem *parent, int index, const QMimeData *data, Qt::DropAction action) const;
    // Places a drop lands on: the parent item (null for the top level) and
    // the row under it (-1 appends), as the view places a drop at pos;
    // false outside the rows' area.
    bool dropPlace(const QPoint &pos, QTreeWidgetItem **parent, int *index) const;

signals:
    void on_itemSelectionChanged();
    // Rows of this tree moved by a drop.
    void itemsMoved();

public slots:
    void changeHeight(QTreeWidgetItem *item = nullptr);
    void setSelectedItem(QTreeWidgetItem *item, int column = 0);
    int getHeightForItem(QTreeWidgetItem *item);
    QVariantMap getItemData(QTreeWidgetItem *item) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

public:
    // The drag payload ("itemNames", "mime_json", and the moving mark by
    // which a drop on this tree finds the rows again) and the drop: rows
    // of this tree move, data of other drags goes to the base.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> items) const override;
    bool dropMimeData(QTreeWidgetItem *parent, int index, const QMimeData *data, Qt::DropAction action) override;

private:
    int getHeightRec(QTreeWidgetItem *item);
    void clearItemSelectionDown(QTreeWidgetItem *item);
    // The rows of this tree that data carries, still in the tree; empty
    // for data of another drag or tree.
    QList<QTreeWidgetItem *> movingItems(const QMimeData *data) const;

    QMap<int, QVariant::Type> columnTypes;
    bool dragging = false;
    bool dragEntered = false;
    bool dropRefused = false;
    bool onlyLocalMoves = false;
    // The rows of the latest drag and the mark its payload carries: a drop
    // names them by the mark, never by an address it carries.
    mutable QList<QTreeWidgetItem *> draggedItems;
    mutable quint64 dragMark = 0;
    // The rows a drop of the running drag moved here.
    QList<QTreeWidgetItem *> droppedItems;
    bool contentHeightAutoResize = false;
    AdvancedTreeWidget *parentTree = nullptr;
    QTreeWidgetItem *parentItem = nullptr;
};

// The model-based tree: whole-row drop bands, a keyboard search that skips
// disabled and unselectable rows, whole-row selection.
class ZVGUI_EXPORT AdvancedTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit AdvancedTreeView(QWidget *parent = nullptr, const QString &name = QStringLiteral("advancedTreeWidget"));
    void keyboardSearch(const QString &search) override;

signals:
    void onItemSelectionChanged();

public slots:
    void setSelectedItem(const QModelIndex &modelIndex, int column = 0);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    bool dragging = false;
    bool dragEntered = false;
    // The text typed so far and when its last key came, as an item view
    // keeps them for its own search.
    QString searchInput;
    QElapsedTimer searchTime;
};
