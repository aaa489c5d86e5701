#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include "dbserial.h"

#include <QMap>
#include <QPointer>

class AdvancedTreeWidget;
class QTreeWidgetItem;

// The tree widget component "baseTreeWidget": an AdvancedTreeWidget filled
// by scripts with tree row maps. In the tree mode a group keeps the rows
// given for it as pending children until it is filled; a group inside a
// group is shown as a nested tree in a row of its parent ("group box"), and
// linked groups are filled on their first expansion. In the simplified mode
// rows become plain child items. The component owns pending children that
// belong to no tree yet and keeps no reference to an item it has deleted.
class ZVMETAGUI_EXPORT BaseTreeWidget : public ObjectWidget
{
    Q_OBJECT

public:
    enum Roles {
        ItemIdRole = Qt::UserRole,
        GroupBoxRole = Qt::UserRole + 10,
        ItemSettingsRole = Qt::UserRole + 30,
        NameRole = Qt::UserRole + 70,
        DataRole = Qt::UserRole + 80,
        InternalIdRole = Qt::UserRole + 120,
        IconPathRole = Qt::UserRole + 190
    };

    explicit BaseTreeWidget(const ObjectPropertyList &properties = ObjectPropertyList());
    ~BaseTreeWidget() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    AdvancedTreeWidget *tree() const { return treeWidget.data(); }
    static QMap<QString, Qt::ItemFlag> treeItemFlags;

signals:
    void on_itemSelectionChanged();
    void itemActivated(DBSerial id, int column);
    void onCurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void itemDoubleClicked(QTreeWidgetItem *item, int column);
    void itemSelected(DBSerial objectId, int column);

public slots:
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    void haveDataChanges(bool *_isDataChanged);
    void clear();
    void resizeColumnToContents(int column);
    void setStretchLastSection(bool needToStretch);
    void addRowsToTree(QVariantList rowsList);
    void insertTopLevelItem(int index, QVariantMap rowMap);
    void setTopLevelItemData(int index, QVariantMap rowMap);
    void setTreeItemSettings(QTreeWidgetItem *item, QVariantMap itemSettings, QTreeWidgetItem *parentItem = nullptr);
    void showErrorAddingRowsToTree(QVariantList rowsList);
    void addRowsToSimplifiedTree(QVariantList rowsList);
    void removeRowsFromTree(QVariantList rowsList);
    void removeRowsFromSimplifiedTree(QVariantList rowsList);
    void resizeColumnsToContents();
    QVariantList getCurrentItem();
    int getCurrentItemId();
    QVariant getCurrentItemInternalId();
    bool getCurrentItemGroupMark();
    void setCurrentItem(QVariantList row);
    void setCurrentItem(int row);
    void saveCurrentItemToProperty();
    void loadCurrentItemFromProperty();
    void onExpandGroupItem(QTreeWidgetItem *groupItem);
    QVariantMap getFirstSelectedItemData(int column = 0);
    QVariantList getSelectedItemsData(int column = 0);
    QVariant getItemDataByItemId(DBSerial id, int column, int role);
    void setItemDataByItemId(DBSerial id, int column, int role, QVariant data);
    QVariantList getRowsFromTree();
    void getRowsFromItem(QTreeWidgetItem *item, QTreeWidgetItem *parentItem, QVariantList &rowsList);
    QVariantList getAllItemsData();
    QVariantMap getItemData(QTreeWidgetItem *item);
    QVariantMap getCurrentItemData();
    void setCurrentItemText(int column, QString text);
    void setCurrentItemIcon(int column, QString path);
    void setItemTextByItemId(DBSerial id, int column, QString text);
    void setItemIconByItemId(DBSerial id, int column, QString path, bool isReloaded = false);
    QTreeWidgetItem *getItemById(DBSerial itemId);
    void on_itemPressed(QTreeWidgetItem *item, int column);
    void onItemClicked(QTreeWidgetItem *favoritesItem, int column);
    void onItemActivated(QTreeWidgetItem *item, int column);
    void onCurrentChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void on_itemChanged(QTreeWidgetItem *item, int column);
    void itemChecked(QTreeWidgetItem *itemChecked, int column);
    QVariant getValue(const QString &name, const QString &param) const override;
    QVariant getValue(const QString &name) const { return getValue(name, QString()); }
    void setDataChanged(bool haveChanges);
    void checkOrUncheckAllItems(bool checked, int column);
    void connectToHandleItemChecked(bool needHandle = true);
    void scrollToCurrentItem();
    void search(QVariantMap searchMap);
    void setRootIsDecorated(bool isDecorated);
    void setSelectionMode(QString name);

private:
    QString iconConstant(const QString &name, const QString &defaultName) const;
    void setTreeItemFlagsMap();
    AdvancedTreeWidget *createAdvancedGroupTreeWidget(QTreeWidgetItem *boxItem, AdvancedTreeWidget *tree,
                                                     const bool &isGroup);
    void replaceGroupItemWithGroupTree(QTreeWidgetItem *groupItem, AdvancedTreeWidget *tree,
                                       QList<QTreeWidgetItem *> children);
    QTreeWidgetItem *makeAutoGroup(const QVariantMap &row, const QString &key);
    static bool isPlaceholder(const QTreeWidgetItem *item);
    static void addPlaceholder(QTreeWidgetItem *item);
    QList<AdvancedTreeWidget *> groupItemTrees() const;
    QTreeWidgetItem *findById(QTreeWidgetItem *item, DBSerial id) const;
    // Takes an item, its descendants and the items of the nested trees below
    // it out of the group maps (pending children of a forgotten group are
    // freed), before the item is deleted.
    void forgetItem(QTreeWidgetItem *item);
    void deleteItem(QTreeWidgetItem *item);
    void freePending();
    static QIcon overloadIcon(const QString &path);

    QPointer<AdvancedTreeWidget> treeWidget;
    bool haveGroups = false;
    // Digest of the template rows last loaded; emptied by clear.
    QByteArray rowsHash;
    bool simplifiedMode = false;
    bool groupsMode = false;
    bool internalMoveMode = false;
    bool stretchLastSection = false;
    bool expandItems = true;
    bool sortEnabled = false;
    QMap<QString, QTreeWidgetItem *> groupItems;
    QMap<QTreeWidgetItem *, QList<QTreeWidgetItem *>> groupChildItems;
    bool dataChangedFlag = false;
    bool checkHandlerConnected = false;
    // Counts the clears and removals that free items: a handler run by a
    // change (a form's "data changed") may reload the tree.
    quint64 itemsFreed = 0;
    // The item of the change whose handler freed items, until the next
    // change: the check handling of that change must not read it.
    QTreeWidgetItem *freedInChange = nullptr;
};

class ZVMETAGUI_EXPORT BaseTreeWidgetCreator : public ObjectWidgetCreator
{
    Q_OBJECT

public:
    BaseTreeWidgetCreator();

public slots:
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
