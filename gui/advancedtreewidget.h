#pragma once

#include "zvgui_global.h"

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

signals:
    void on_itemSelectionChanged();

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
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> items) const override;
    bool dropMimeData(QTreeWidgetItem *parent, int index, const QMimeData *data, Qt::DropAction action) override;

private:
    int getHeightRec(QTreeWidgetItem *item);
    void clearItemSelectionDown(QTreeWidgetItem *item);

    QMap<int, QVariant::Type> columnTypes;
    bool dragging = false;
    bool dragEntered = false;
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
};
