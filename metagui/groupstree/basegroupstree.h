#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"

#include "dbserial.h"
#include "fieldinfo.h"
#include "objectitem.h"
#include "querybindvalue.h"

#include <QItemSelection>
#include <QPointer>
#include <QSharedPointer>
#include <QStandardItem>

class BaseController;
class BaseDataSource;
class FieldDelegate;
class FieldsHelper;
class HierarchicalDelegate;
class HierarchicalTreeWidget;
class QFrame;
class QHBoxLayout;
class QTreeWidgetItem;

// The groups tree "baseGroupsTree" of a hierarchical dictionary: the
// dictionary's groups loaded level by level from its data source (a group
// that has children carries a placeholder child until it is expanded), the
// current group reported to the list beside it, the record commands, in-place
// editing of a row and sorting by the header. It loads nothing itself: it
// asks its data source through signals answered on the same thread.
class ZVMETAGUI_EXPORT BaseGroupsTree : public ObjectWidget
{
    Q_OBJECT

public:
    // The item roles of the tree (column 0 unless said otherwise).
    enum Roles {
        IdRole = Qt::UserRole,                  // 256, "fake" on a placeholder
        DeleteMarkRole = Qt::UserRole + 25,     // 281
        PerformsCommitRole = Qt::UserRole + 27, // 283
        CommitedRole = Qt::UserRole + 28,       // 284
        GroupMarkRole = Qt::UserRole + 30,      // 286
        NewItemRole = Qt::UserRole + 200        // 456
    };
    static constexpr DBSerial firstTemporaryId = 1125899906842623ULL;

    explicit BaseGroupsTree(const ObjectPropertyList &properties = ObjectPropertyList());
    ~BaseGroupsTree() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    HierarchicalTreeWidget *tree() const { return treeWidget.data(); }
    FieldsHelper *fieldsHelper() const { return groupsFieldsHelper; }
    // The tree joined to a data source directly (the automatic connection
    // does the same through the connection file).
    void connectDataSource(QObject *dataSource);

signals:
    void featureChanged(QString featureName, bool featureValue);
    void setDataChanged(bool haveChanges);
    void select(QStringList _whereConditions, QList<QueryBindValue> _bindValues, QStringList _sortOrders,
                QStringList _fieldTypes, QString _senderName);
    void refresh();
    void scroll(int startPos, int endPos);
    void refreshField(FieldInfo *fieldInfo, DBSerial objectId);
    void setCurrentObjectId(DBSerial objectId, int column);
    void setSelectedObjectIds(QList<DBSerial> objectIds);
    void groupSelected(DBSerial groupId);
    void currentGroupSelected();
    void itemSelected(bool isSelected);
    void itemSelected(DBSerial objectId, int column);
    void itemsSelected(QList<DBSerial> objectIds);
    void haveFilters(bool isHaveFilters);
    void refreshNewItem(QVariantMap *item);
    void saveObjectItem(ObjectItem *objectItem);
    void findLinks(DBSerial objectId);
    void print(DBSerial objectId);
    void checkParentIsSave(bool *isSave);
    void add();
    void addEmbeddedEdit();
    void addGroup();
    void addGroupEmbeddedEdit();
    void copy(DBSerial objectId);
    void copyEmbeddedEdit(DBSerial objectId);
    void view(DBSerial objectId);
    void edit(DBSerial objectId);
    void commit(DBSerial objectId);
    void cancelCommit(DBSerial objectId);
    void moveToGroup(DBSerial objectId);
    void moveItemsToGroup(QList<DBSerial> objectIds);
    void convertType(DBSerial objectId);
    void delMark(DBSerial objectId);
    void del(DBSerial objectId, bool *result);
    void exportToExcel(QString fileName, QList<FieldInfo> fieldInfos, QList<QStandardItem *> fieldsHeaderItems,
                       bool showColumnNumbers);
    void selectAccept();
    void getFieldWithValue(QString fieldMetaAlias, FieldInfo *fieldInfo, DBSerial objectId);
    void beforeAddingRowOnCopy(DBSerial copyObjectId);
    void itemAdded();
    void itemCommited();
    void itemDeleted();
    void itemActivated();
    void itemDirectEdit();
    void currentItemChanged();
    void embeddedEditCurrentItemChanged();
    void selectedItemChanged();
    void itemsChanged();
    void fieldEditValueChanged(QString fieldMetaAlias);
    void deleteStarted();

public slots:
    // ---- the component ------------------------------------------------------
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    void setProperties(const ObjectPropertyList &_properties) override;
    QWidget *getWidget() const override;
    void refreshWidget() override;
    void destructWidget() override;
    void makeAutoConnections() override;
    QList<FieldEditPointer> getFieldEdits() const override;
    void initialized(QString dataPurpose, QVariantMap params);
    void recreateGroupsFieldsHelper();
    void tableFeaturesChanged(QStringList tableFeatures, int tableFrozenColumnCount);
    void setBaseGroupsTreeStretchLastSection(bool needToStretch);
    void fillAutoConnectedObjectNames(QString autoConnectedObjectPropertyName, QStringList *autoConnectedObjectNames);
    void setValue(const QString &name, const QString &param, const QVariant &value) override;
    QVariant getValue(const QString &name, const QString &param) const override;
    QVariant getValue(const QString &name) const { return getValue(name, QString()); }
    bool isReady() const { return true; }
    void clear(bool doNotCommit = false);
    void setShowMultiSelectionMode(bool _multiSelection);
    void resized();
    void resizeColumnsToContent();
    void resizeColumnsToContents();

    // ---- loading --------------------------------------------------------------
    void refreshTree();
    void refreshCurrentGroup();
    void refreshed(int itemsCount);
    QList<DBSerial> getFatherIds(QStringList itemsIds);
    void showItems(QVariantList items);
    QTreeWidgetItem *showItem(QVariantMap itemMap, QList<DBSerial> fatherIds);
    void refreshedTree(int itemsCount);
    void refreshedAllTree(DBSerial objectId, int column);
    void reloadGroup(DBSerial groupId);
    void expandGroup(DBSerial expandedGroupId);

    // ---- navigation -------------------------------------------------------------
    int processKeyPress(int key, int modifiers) override;
    void scrollToItem(DBSerial objectId, int offset);
    void selectItem(DBSerial objectId, int column, bool prepareItemForDirectEdit = false);
    void selectGroup(DBSerial groupId);
    // The controller's record in the tree (the hierarchy view): the groups
    // above it loaded and expanded, the record made current.
    void setCurrentObjectIdInTree(DBSerial objectId, int column);
    void selectCurrentGroup();
    void selectParentGroup();
    void setEditMode(QString _editMode);
    QString getEditMode() const { return editMode; }
    void setSelectionMode(bool _selectionMode) { selectionMode = _selectionMode; }
    void setMoveMode(bool _moveMode) { moveMode = _moveMode; }
    void setTreeHiddenMode(bool _treeHiddenMode);
    void setListHiddenMode(bool _listHiddenMode);
    void setFocus() override;
    void setRowIsCurrent(QTreeWidgetItem *item, bool setFocusOnTableView = true, bool selectAfterSetCurrent = true);
    // False when the table lacks the hierarchy fields: the tree then loads nothing.
    bool hasHierarchyFields() const { return !hierarchyFieldsMissing; }
    DBSerial getRootObjectId() const { return rootObjectId; }
    DBSerial getCurrentRowId() const;
    QVariant getCurrentRowIdForScript() const;
    QVariant getCurrentRowItemValue(QString fieldMetaAlias) const;
    bool getCurrentRowGroupMark() const { return currentGroupMark(); }
    DBSerial getCurrentItemParentId() const { return parentGroupId(); }
    DBSerial getCurrentItemGroupId() const { return currentGroupId(); }
    bool getCurrentItemGroupMark() const { return currentGroupMark(); }
    bool currentItemIsSelected() const;

    // ---- commands -----------------------------------------------------------------
    void onPrint();
    void onSetupFields();
    void onSetupSortFields();
    void onSetupFilter();
    void onSetupFilterCurrent();
    void onRemoveFilter();
    void onFindLinks();
    void onAdd();
    void onAddGroup();
    void onCopy();
    void onView();
    void onEdit();
    void onEditInForm();
    void onCommit();
    void onCancelCommit();
    void onMoveToGroup();
    void onConvertType();
    void onDeleteMark();
    void onDelete();
    void onExportToExcel();
    void onZoomTableHeaders();
    void onDefaultTableHeaders();
    bool checkParentIsSave();
    void deleteRow(QTreeWidgetItem *item);
    void removeRow(QTreeWidgetItem *item);
    void createCellWidgets(QTreeWidgetItem *current, QTreeWidgetItem *previous);

    // ---- in-place editing and sorting ------------------------------------------------
    void onCommitAccept();
    void onCommitReject();
    void onAcceptOrRejectReload();
    void addRow();
    void addRow(bool groupMark, DBSerial copyObjectId = 0, bool editRowAfterAdd = true);
    void editRow(QTreeWidgetItem *item);
    void commitRows();
    bool commitAllChanges() override;
    bool commitAllRows(bool saveChanges = true, bool fillChildFieldEdits = true, bool showError = true);
    void commitRow(QTreeWidgetItem *item);
    bool saveDataFromRow(QTreeWidgetItem *item, DBSerial &objectId);
    bool saveDataFromRow(QTreeWidgetItem *item);
    // True (the row shows what is stored, the user told) when one of the
    // edited fields was changed by another session since the editing began.
    bool changedMeanwhile(QTreeWidgetItem *item, const QStringList &edited);
    void setDefaultSorts();
    void setSorts(int column, bool keepOldSortOrder = false, int modifiers = 0);

private slots:
    void fieldEditChanged(bool haveChanges);
    void fieldEditNeedFocus(QModelIndex index, bool scrollToByDirectOrder);
    void fillItemProperties(QTreeWidgetItem *item, bool deleteMark, bool performsCommit, bool commited,
                            bool groupMark, bool isOpen = false);
    QTreeWidgetItem *findItem(QTreeWidgetItem *item, DBSerial objectId) const;
    QTreeWidgetItem *findGroupItem(DBSerial groupId, QTreeWidgetItem *parentItem = nullptr) const;
    DBSerial findParentGroup(DBSerial parentGroupId, QTreeWidgetItem *currentItem) const;
    void expandGroupItem(DBSerial groupId);
    void loadGroup(DBSerial groupId);
    void fillGroupItemChilds();
    void makeGroupIdsForItem(DBSerial objectId, QList<DBSerial> &groupIds);
    void makeGroupIdsForGroupItem(QTreeWidgetItem *groupItem, QList<DBSerial> &groupIds) const;
    DBSerial currentGroupId() const;
    DBSerial parentGroupId() const;
    QTreeWidgetItem *parentGroupItem() const;
    bool currentGroupMark() const;
    void sendCurrentGroupId();
    void onSelectionModelSelectedItemChanged();
    bool itemIsSelected(QTreeWidgetItem *item) const;
    void itemActivated(QTreeWidgetItem *item);
    void onTreeWidgetItemActivated(QTreeWidgetItem *item, int column);
    void onGroupsTreeWidgetItemExpanded(QTreeWidgetItem *groupItem);
    void onGroupsTreeWidgetCurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void showLinkObjectButtonClicked();
    void customContextMenuRequested(QPoint pos);
    void onTreeWidgetCustomContextMenuRequested(QPoint pos);
    void onTreeWidgetSectionClicked(int logicalIndex, int modifiers);
    void onTreeWidgetSectionMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex);
    void onTreeWidgetSectionResized(int logicalIndex, int oldSize, int newSize);

private:
    static DBSerial itemId(const QTreeWidgetItem *item);
    // Whether the record of id is still the current item (or none is, after
    // a reload): false once a handler has chosen another item.
    bool stillCurrent(DBSerial id) const;
    QSharedPointer<ObjectQVariantProperty> ownProperty(const QString &name) const;
    bool applies(const QString &mode) const;
    void addByEditMode(bool group);
    void runSetupProcedure(const QString &alias);
    QList<DBSerial> currentRecordIds() const;
    // A commit the database refused: the rest rolled back, the group read
    // again, the user told.
    void refuseCommit(DBSerial group, DBSerial current);
    // The form controller the tree belongs to, if any.
    BaseController *formController() const;
    // Whether the current user may not delete the tree's records (a
    // view-only form, or no DELETE right on the data source's object, as
    // the list's delete decides); a refusal is said at once, before any
    // question.
    bool deleteRefused();

    FieldInfo viewField;
    FieldInfo parentField;
    FieldInfo groupMarkField;
    // The data unit lacks "ИдентификаторРодительскойЗаписи" or "ПризнакГруппы".
    bool hierarchyFieldsMissing = false;
    FieldInfo idField;
    QList<FieldInfo> otherFields;
    DBSerial rootObjectId = 0;
    QString rootChildObjectIds;
    QString rootCaption;
    QString rootWhereCondition;
    bool selectionMode = false;
    bool moveMode = false;
    QString editMode = QStringLiteral("formedit");
    bool treeHiddenMode = false;
    bool listHiddenMode = false;
    bool useItemActivatedSignalOnly = false;
    bool needGroupRecordEmbeddedForm = true;
    QStringList visibleFields;
    bool showAllItems = false;
    QString groupsTreeDataSource;
    QString groupsTreeNavigationPanel;
    QString groupsTreeController;
    bool dataSourceConnected = false;
    // The data source that initialised the tree: its object's rights.
    QPointer<BaseDataSource> rightsSource;
    bool navigationPanelConnected = false;
    bool controllerConnected = false;
    bool selectionGuard = false;
    bool showAllStructure = false;
    QString contextMenuItems;
    QPointer<QFrame> frame;
    QHBoxLayout *frameLayout = nullptr;
    QPointer<HierarchicalTreeWidget> treeWidget;
    bool stretchLastSection = false;
    FieldsHelper *groupsFieldsHelper = nullptr;
    QTreeWidgetItem *loadingParent = nullptr;
    QString dataPurpose;
    QString groupsDataPurpose;
    QString tableSuffix;
    QString groupsTableSuffix;
    bool directEditAllowed = false;
    bool formEditAllowed = true;
    bool embeddedFormEditAllowed = true;
    bool itemsBuffered = false;
    QPointer<FieldDelegate> fieldDelegate;
    QSharedPointer<HierarchicalDelegate> plainDelegate;
    QTreeWidgetItem *directEditItem = nullptr;
    // The open row's id: a handler that reads the tree again frees the row,
    // which is then found again by it (or is gone).
    DBSerial directEditId = 0;
    // The values a stored row showed when its editing began, by field: the
    // save writes only what differs from them, and a field another session
    // changed since is not written over.
    QHash<QString, QVariant> editBase;
    DBSerial editBaseId = 0;
    bool editing = false;
    bool committing = false;
};

class ZVMETAGUI_EXPORT BaseGroupsTreeCreator : public ObjectWidgetCreator
{
    Q_OBJECT

public:
    BaseGroupsTreeCreator();

public slots:
    bool haveAutoConnections() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
