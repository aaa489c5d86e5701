#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include "dbserial.h"

#include <QItemSelection>
#include <QModelIndex>
#include <QPointer>
#include <QStandardItem>

class AdvancedTreeView;
class BaseTreeModel;
class HierarchicalHeaderModel;
class HierarchicalHeaderView;
struct TreeModelItem;

// The tree view component "baseTreeView": an AdvancedTreeView over a
// BaseTreeModel, filled by scripts and templates with tree row maps, read
// back as item data maps, filtered, checked (with propagation up and down)
// and dragged. docs/zvmetagui-tree.md describes its interface.
class ZVMETAGUI_EXPORT BaseTreeView : public ObjectWidget
{
    Q_OBJECT

public:
    explicit BaseTreeView(const ObjectPropertyList &properties = ObjectPropertyList());
    ~BaseTreeView() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    AdvancedTreeView *view() const { return treeView.data(); }
    BaseTreeModel *model() const { return treeModel; }

signals:
    void afterExpanded(DBSerial itemId);
    void itemActivated(DBSerial itemId, int column);
    void itemCheckStateChanged(QVariantMap itemData, int column, bool checked);
    void onCurrentItemChanged(QModelIndex current, QModelIndex previous);
    void itemSelectionChanged(QItemSelection current, QItemSelection previous);
    void itemDoubleClicked(QModelIndex index);
    void itemSelected(DBSerial objectId, int column);
    // An item was moved by a drop inside the tree: its id and its new
    // parent's id (0 at the top level).
    void itemMoved(DBSerial itemId, DBSerial groupId);

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    ObjectPropertyList getFastConnectionSignalProperties() const override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    void haveDataChanges(bool *_isDataChanged);
    void clear();
    void resizeColumnToContents(int column);
    void setStretchLastSection(bool needToStretch);
    void setSortEnable(bool isSortEnable);
    void expandToDepth(int depth = -1);
    void expandItemById(DBSerial itemId);
    void addFieldsHeaderItem(QVariantMap columnMap, int &columnsCount, QList<QStandardItem *> &fieldsHeaderItems);
    void setHierarchicalColumns(QVariantList _columns);
    void insertTopLevelItem(int index, QVariantMap rowMap);
    void setTopLevelItemData(int index, QVariantMap rowMap);
    void addRowsToTree(QVariantList rowsList, bool allowedResetModel = true);
    void addRowsToSimplifiedTree(QVariantList rowsList);
    void removeRowsFromTree(QVariantList rowsList);
    void removeRowsFromSimplifiedTree(QVariantList rowsList);
    void resizeColumnsToContents();
    QVariantList getCurrentItem();
    int getCurrentItemId();
    QVariant getCurrentItemInternalId();
    bool getCurrentItemGroupMark();
    void setCurrentItem(QVariantList columnsData);
    bool setCurrentItem(QVariantList columnsData, QModelIndex parentIndex);
    int getCurrentTopLevelItemRow();
    void setCurrentItem(int row);
    void setCurrentItemById(DBSerial itemId);
    void setCurrentItemById(QVariant itemId);
    void saveCurrentItemToProperty();
    void loadCurrentItemFromProperty();
    QVariantMap getFirstSelectedItemData(int column = 0);
    QVariant getAllItemDataByItemId(QVariant id);
    QVariant getItemDataByItemId(QVariant id, int column, int role);
    void setItemDataByItemId(QVariant id, int column, int role, QVariant data);
    QVariantList getRowsFromTree();
    QVariantList getAllItemsData();
    QVariantMap getCurrentItemData();
    QVariantMap getCurrentItemRowData(int column = 0);
    void setCurrentItemRowData(int column, QVariantMap rowData);
    QVariant getCurrentItemText(int column = 0);
    void setCurrentItemText(int column, QString text);
    void setCurrentItemIcon(int column, QString path);
    void setItemRowDataByItemId(DBSerial id, int column, QVariantMap rowData);
    void setItemTextByItemId(DBSerial id, int column, QString text);
    void setItemIconByItemId(DBSerial id, int column, QString path, bool isReloaded = false);
    void setAdditionalIconsByItemId(DBSerial id, QVariant additionalIconsData, QString mainIcon = QString());
    void setItemFontByItemId(QVariant id, int column, QVariantMap fontPropertiesMap);
    void setItemCheckStateByItemId(QVariant id, int column, int checkState);
    void onPressed(QModelIndex index);
    void onClicked(QModelIndex index);
    void onActivated(QModelIndex index);
    void onExpanded(QModelIndex index);
    void onCollapsed(QModelIndex index);
    void onCurrentChanged(QModelIndex current, QModelIndex previous);
    void onSelectionChanged(QItemSelection current, QItemSelection previous);
    void onDataChanged(QModelIndex topLeftIndex, QModelIndex bottomRightIndex, QVector<int> roles = QVector<int>());
    QVariant getValue(const QString &name, const QString &param) const override;
    QVariant getValue(const QString &name) const { return getValue(name, QString()); }
    void setValue(const QString &name, const QString &param, const QVariant &value) override;
    void setDataChanged(bool haveChanges);
    void checkOrUncheckAllItems(bool checked, int column = 0, bool processOnlyValidItems = false);
    void connectToHandleItemChecked(bool needHandle = true);
    void scrollToCurrentItem(QString scrollHintStr = QString());
    void search(QVariantMap searchMap);
    void filterByText(QString text, int column = 0);
    void filterByRole(QString text, int column = 0, int role = 0);
    void setSorts(int column = 0, QString order = QStringLiteral("ASC"));
    void setRootIsDecorated(bool isDecorated);
    QVariantMap getMimeDataById(DBSerial id);
    QVariantMap getCurrentMimeData();

private:
    QModelIndex findIndexById(quint64 id, int column) const;
    QModelIndex findIndexBelow(const QModelIndex &index, quint64 id, int column) const;
    QVariantMap selectionRecord(const QModelIndex &index, int column) const;
    QSharedPointer<ObjectQVariantProperty> ownProperty(const QString &name) const;
    void propagateDown(TreeModelItem *item, int column, int state);
    // The check-state handling of one changed cell: the signal, then the
    // state passed down and up as the settings say. index is the cell's
    // index, invalid for an item the filter hides.
    void handleItemChecked(TreeModelItem *item, int column, bool checked, const QModelIndex &index);

    QPointer<AdvancedTreeView> treeView;
    BaseTreeModel *treeModel = nullptr;
    bool simplifiedMode = false;
    bool groupsMode = false;
    bool internalMoveMode = false;
    bool stretchLastSection = false;
    bool expandItems = true;
    int expandToDepthLevel = -1;
    bool haveChildCheckBoxLink = true;
    bool needToAutoCheckToDepth = true;
    bool needToAutoUncheckToDepth = true;
    bool needToAutoCheckInHeight = true;
    bool needToAutoUncheckInHeight = true;
    bool needCheckCollapsedExpandedIcons = true;
    int dragDropMode = 1;
    QByteArray columnsHash;
    QByteArray rowsHash;
    HierarchicalHeaderView *headerView = nullptr;
    HierarchicalHeaderModel *headerModel = nullptr;
    bool dataChangedFlag = false;
    bool checkHandlingConnected = false;
};

class ZVMETAGUI_EXPORT BaseTreeViewCreator : public ObjectWidgetCreator
{
    Q_OBJECT

public:
    BaseTreeViewCreator();

public slots:
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
