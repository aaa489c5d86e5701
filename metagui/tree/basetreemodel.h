#pragma once

#include "zvmetagui_global.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QMap>
#include <QStringList>
#include <QVariant>

#include <vector>

// One node of the tree model: values per column and role, one set of item
// flags for all columns, and the ordered children (owned). Every node has a
// handle that is unique in the running program and never reused; drags
// carry the handle, never the node's address.
struct ZVMETAGUI_EXPORT TreeModelItem
{
    TreeModelItem();
    ~TreeModelItem();

    QVariant value(int column, int role) const;
    void setValue(int column, int role, const QVariant &value);
    bool hasValue(int column, int role) const;
    bool isVisible() const;
    int columnsWithValues() const { return int(cells.size()); }

    TreeModelItem *parent = nullptr;
    std::vector<std::vector<std::pair<int, QVariant>>> cells;
    int flags = 0;
    // The visibility mark (column 0, VisibleRole) kept apart: row counts
    // read it for every child.
    bool visible = true;
    QList<TreeModelItem *> children;
    quint64 handle = 0;
};

// The item model of the tree view component: a tree of TreeModelItem nodes
// with a visibility mark per item (hidden items stand after the shown ones
// in every list and have no row in the view), sorting by value or by the
// order of insertion, the rows of tree row maps added in one model reset,
// the item data maps read back, a text filter, and the drag payload with
// which an item moves inside this model.
class ZVMETAGUI_EXPORT BaseTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Roles {
        ItemIdRole = Qt::UserRole,               // 256
        CheckableRole = Qt::UserRole + 20,       // 276
        ItemSettingsRole = Qt::UserRole + 30,    // 286
        NameRole = Qt::UserRole + 70,            // 326
        DataRole = Qt::UserRole + 80,            // 336
        VisibleRole = Qt::UserRole + 100,        // 356
        InternalIdRole = Qt::UserRole + 120,     // 376
        PositionRole = Qt::UserRole + 150,       // 406
        IconPathRole = Qt::UserRole + 190,       // 446
        AdditionalIconsRole = Qt::UserRole + 191 // 447
    };

    explicit BaseTreeModel(QObject *parent = nullptr);
    ~BaseTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    // A drop moves an item of this model (see movableItem); the drag asks
    // canDropMimeData on the way, so that a refused place shows no drop.
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    virtual void addColumn(const QString &caption, const QHash<int, QVariant> &columnData);
    void clearColumns();
    void clear();

    // ---- items ------------------------------------------------------------
    TreeModelItem *findItemById(quint64 id) const;
    QVariantMap getItemDataMap(TreeModelItem *item) const;
    TreeModelItem *itemFromIndex(const QModelIndex &index) const;
    QModelIndex indexOfItem(TreeModelItem *item, int column = 0) const;
    // The live item of this model with that handle, or null.
    TreeModelItem *itemByHandle(quint64 handle) const { return handles.value(handle, nullptr); }
    const QList<TreeModelItem *> &getTopLevelItems() const { return topLevelItems; }

    // ---- rows -------------------------------------------------------------
    void addRowsToTree(const QVariantList &rowsList, bool allowedResetModel);
    void addRowsToSimplifiedTree(const QVariantList &rowsList);
    TreeModelItem *createTreeItem(const QVariantMap &rowMap, TreeModelItem *parentItem);
    void showErrorAddingRowsToTree(const QVariantList &rowsList);
    void removeRowsByName(const QVariantList &rowsList);
    void insertTopLevelItem(int index, const QVariantMap &rowMap);
    void setTopLevelItemData(int index, const QVariantMap &rowMap);
    QVariantList getRowsFromTree() const;
    QVariantMap getMimeDataMap(const QModelIndexList &indexes) const;
    QModelIndex findIndexByText(int role, const QString &text) const;
    void setAdditionalIcons(TreeModelItem *item, const QVariant &additionalIconsData, const QString &mainIcon);

    // ---- filter -----------------------------------------------------------
    void setFilter(int column, int role, const QString &text);
    const QHash<int, QHash<int, QVariant>> &getFilters() const { return filters; }

signals:
    // A drop moved an item: its id and the id of its new parent item (0 at
    // the top level). Moves change the model only; a form that keeps the
    // hierarchy in a table writes the new parent from here.
    void itemMoved(quint64 itemId, quint64 newParentId);

public:
    // ---- settings ---------------------------------------------------------
    bool simplifiedMode = false;
    bool sortEnabled = false;
    bool rootDropEnabled = false;
    bool onlyLocalMoved = false;
    bool haveGroups = false;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    QStringList columnCaptions;
    QList<QHash<int, QVariant>> columnData;

    static QMap<QString, Qt::ItemFlag> itemFlagNames;
    // The overload mark painted over an image (lower right quarter).
    static QIcon overloadIcon(const QString &imageName);

private:
    // The live item of this model that data names, when it may go under
    // parent at row: not into itself or below itself, not onto a disabled
    // row, and with onlyLocalMoved under its own parent only; else null.
    // target is the new parent item (null at the top level).
    TreeModelItem *movableItem(const QMimeData *data, Qt::DropAction action, int row, int column,
                               const QModelIndex &parent, TreeModelItem **target) const;
    void adoptItem(TreeModelItem *item, TreeModelItem *parentItem);
    void deleteItem(TreeModelItem *item);
    void forgetItem(TreeModelItem *item);
    QList<TreeModelItem *> &siblingsOf(TreeModelItem *item);
    void sortItems(int column, Qt::SortOrder order, QList<TreeModelItem *> &items);
    void finishRow(TreeModelItem *item, const QVariantMap &row, bool simplified);
    TreeModelItem *makeAutoGroup(const QVariantMap &row, const QString &name, bool simplified);
    void setTopPosition(TreeModelItem *item);
    bool matchesFilter(TreeModelItem *item) const;
    bool filterChildren(TreeModelItem *item, bool parentShown);
    void collectRows(TreeModelItem *item, QVariantList &rows) const;
    QModelIndex findIndexByTextBelow(const QModelIndex &parent, int role, const QString &text) const;
    static int flagsFromMap(const QVariantMap &flagsMap);
    void refreshWaitDialogSometimes(int &counter);

    int modelColumnCount = 0;
    QList<TreeModelItem *> topLevelItems;
    QMap<QString, TreeModelItem *> groupItems;
    QMap<TreeModelItem *, QList<TreeModelItem *>> groupChildItems;
    QHash<int, QHash<int, QVariant>> filters;
    QHash<quint64, TreeModelItem *> handles;
    QHash<quint64, TreeModelItem *> idIndex;
    bool idIndexValid = false;
    int maxTopPosition = 0;
};
