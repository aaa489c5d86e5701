#pragma once

#include "objects/objectbasecreator.h"
#include "objects/objectdatasource.h"

#include "dbserial.h"
#include "fieldinfo.h"
#include "objectdataunit.h"
#include "objectitem.h"
#include "objectoperationresult.h"
#include "querybindvalue.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QSqlDriver>
#include <QStandardItem>
#include <QStringList>

class UserDataUnitProperties;
class FieldEdit;

// Carrier lent to the receivers of one signal emission: the columns and rows
// a view offers for moving records, or the rows chosen for the move.
class ZVMETAGUI_EXPORT ColumnsAndRows : public QObject
{
    Q_OBJECT

public:
    ColumnsAndRows() = default;

    QVariantList columns;
    QVariantList rows;
    bool isFilled = false;

public slots:
    void addColumn(QVariantMap column) { columns.append(column); }
    QVariantList getColumns() { return columns; }
    void addRow(QVariantMap row) { rows.append(row); }
    QVariantList getRows() { return rows; }
    void setIsFilled(bool _isFilled) { isFilled = _isFilled; }
};

// The data source of a run-time form: the records of one metadata object
// loaded into object data units, the conditions contributed by the parties
// of the form, the state of the records the user touched, and the link to a
// parent data source. A data source that names a main data source has no
// data units of its own and works through the top one.
class ZVMETAGUI_EXPORT BaseDataSource : public ObjectDataSource
{
    Q_OBJECT

public:
    // The result of looking a pasted text up: the display text (empty when
    // nothing was found), the value stored in the field (for a reference the
    // id of the referenced record) and the type written with it.
    struct CacheItem
    {
        QString view;
        QVariant value;
        QString type;
    };

    // Stored records have ids up to this value; records made in memory get
    // ids above it until their owner is saved.
    static constexpr DBSerial maxStoredItemId = 1125899906842623ULL; // 2^50 - 1
    static bool isTemporaryId(DBSerial id) { return id > maxStoredItemId; }
    // The decimal ids of a comma-separated list; anything that is not an
    // unsigned number is dropped.
    static QList<DBSerial> parseIdList(const QString &text);

    explicit BaseDataSource(const ObjectPropertyList &properties = ObjectPropertyList());
    ~BaseDataSource() override;

    // The key of the rows this data source shows: the form's and its own
    // name, and for a form opened to choose (a reference field's list, the
    // move form) that form's own, so that browsing there never changes the
    // rows of the list window built from the same template.
    ObjectHelper::ObjectInfo getUniqueObjectInfo() const override;

    // The data source reached by following the main data sources.
    BaseDataSource *topDataSource() const;

    // The parameters of the last announcement of the data unit
    // (initialized), for a table bound after it. No slot: a form script
    // reads its list's settings from the table.
    QVariantMap getAnnouncedParams() const { return announcedParams; }
    // The filter fields of that announcement (the opener's and the table's
    // own), for the same table.
    QList<FieldInfo> getAnnouncedFilters() const { return announcedFilters; }

    // The stored values of the read-only fields (the database derives
    // them on a write) into the form's record and its editors, after a
    // save. The controller's step of the save, no slot: a form script has
    // nothing to call it for.
    void fillDerivedFields(QList<FieldEdit *> fieldEdits);

    // What the views of the form ask directly (no slots either: the
    // scripts' interface is the published one).
    // A hierarchy of groups: the table is marked "hierarchical" and has the
    // parent and group-mark fields ("ИдентификаторРодительскойЗаписи",
    // "ПризнакГруппы"). A table marked without them keeps plain records.
    bool isHierarchical() const;
    // Whether the source keeps its records in the items buffer.
    bool isUsingItemsBuffer() const;
    // With the items buffer: the rows of the data unit that the filters
    // leave, in the order shown (the table shows only these).
    QList<int> getVisibleRows() const;
    // The view a new line's link to its owner shows (the owner's view, not
    // its bare id).
    QString ownerLinkView(const QString &linkAlias, const ObjectDataUnit::DataItem::DataField &owner) const;

    // The form's changes beside its undo list. A change of a field the
    // form's undo list keeps can be undone, and once all of them are undone
    // the record is as it was read or saved; everything else (a line of a
    // part, pasted or imported lines, a script's change, a field changed
    // without a report) leaves a mark that only a save or a reread clears.
    // The mark of a part's changes goes when the part's data is as it was
    // again (a new line dropped before its commit).
    bool hasChangesBesideUndo() const;
    // The undo list that received this source's change report keeps it
    // (called by the list's owner while the report is emitted).
    void undoReportKept();
    // The line of the items buffer its table held open went without its
    // commit (a reload of the lines, an undo's among them, ended the edit):
    // what was typed there is no change beside the undo list any more.
    void dropLineChangePending();
    // The form's undo list is back at the stored place: the parts whose
    // every change was an entry of that list are no longer changed.
    void dropPartsKeptByUndo();
    // A part of the form (the data source of a part table) has changes, or
    // has none any more.
    void setPartDataChanged(const BaseDataSource *part, bool haveChanges);

signals:
    void initialized(QString dataPurpose, QVariantMap params);
    void initialized(QString dataPurpose, QVariantMap params, QList<FieldInfo> filterFieldInfos);
    void initializeFinished();
    void dataChanged(QString caption, QVariantMap oldData, QVariantMap newData);
    void dataChanged(bool haveChanges);
    void refreshData();
    void refreshAllStarted();
    void refreshAllFinished();
    void itemSelected(QVariantMap selectedItemLinkedFieldValuesMap, int column);
    void childDataChanged();
    void childDataChanged(DBSerial objectId);
    void onMovingDataChanged(int selectedObjectId, QVariant movingObjectIdList);
    void refreshOnMovingParentObject(DBSerial parentObjectId);
    void currentObjectChanged(DBSerial objectId, int column);
    void tableFeaturesChanged(QStringList tableFeatures, int tableFrozenColumnCount);
    void featureChanged(QString featureName, bool featureValue);
    void processObjectItem(QObject *objectItemWrapper);
    void processObjectItems(QObject *objectItemsWrapper);
    void requestVisibleObjectItemPointers(QObject *objectItemPointers);
    void requestColumnsAndRowsForMove(QObject *columnsAndRows);
    void moveColumnsAndRows(QObject *columnsAndRows);
    void refreshed(int itemsCount);
    void showItems(QVariantList items);
    void objectItemChanged(ObjectDataUnit::DataItem newDataItem, int newState, ObjectDataUnit::DataItem oldDataItem,
                           int oldState);
    void objectItemChanged(QString objectItemJson);
    void refreshedTree(int itemsCount);
    void refreshedAllTree(DBSerial objectId, int column);
    void savedObjectItem(ObjectItemSharedPointer objectItem);
    void scrollToItem(DBSerial objectId, int offset);
    void selectItem(DBSerial objectId, int column);
    void selectGroup(DBSerial groupId);
    void selectCurrentGroup();
    void showBasement(QVariantMap basementTexts);
    void sortChildTable(DBSerial sortedId, QString sortedFieldAlias);
    void pasteEnd(QVariantMap dataForSignalPasteEnd);
    void refreshedField(FieldInfo fieldInfo);
    void focusedField(FieldInfo fieldInfo);
    void insertAlmostCompleted();
    void updateAlmostCompleted();
    void saveAlmostCompleted();
    void savePostProcessing(QVariantMap properties);
    void haveRecords(bool haveFlag);
    void allotmentInvalidNecessaryFields(QStringList fieldMetaAliases);
    // An export of the rows to a workbook ended (written: the file is
    // there). Declared after the others, so that their method indexes stay.
    void exported(QString fileName, bool written);

public slots:
    // ---- model and properties ---------------------------------------------
    QString getObjectClassAlias() const override;
    ObjectPropertyList getProperties() const override;
    ObjectPropertyList getFastConnectionSignalProperties() const override;
    void setProperties(const ObjectPropertyList &_properties) override;
    void addProperty(const ObjectPropertyPointer &_property) override;
    ObjectHelper::ObjectInfo getObjectInfo() const override;
    void setObjectInfo(const ObjectHelper::ObjectInfo &_objectInfo) override;
    void setNewObjectInfo(const ObjectHelper::ObjectInfo &_objectInfo) override;
    void setNewObjectInfo(const ObjectHelper::ObjectInfo &_objectInfo, bool forced);
    ObjectHelper::ObjectInfo getParentObjectInfo() const override;
    ObjectDataUnit *getObjectDataUnit() const override;
    ObjectDataUnit *getObjectDataUnitForQueries() const override;
    ObjectDataUnit *getObjectDataUnitForPrefilled(bool recreateObjectDataUnit);
    ObjectDataUnit *getObjectDataUnitForPrefilled();
    bool haveMainDataSource() const;
    bool checkParentIsSave() const;
    bool checkBuffered() const;
    QString getDataPurpose() const;
    FieldInfo getTableInfo() const;
    FieldInfo getPrimaryTableInfo() const;
    ObjectHelper::ObjectInfo getTableObjectInfo() const;
    QString getTableAlias() const;
    QString getTableTypeAlias() const;
    bool getTableWriteHistory() const;
    bool getTablePositionInheritance() const;
    bool getTableUseDeleteMarks() const;
    QStringList getTableFeatures() const;
    void setFeature(int role, QVariant settings);
    // The record's id, whole (64-bit): a script and a frame take it for the
    // record they act on.
    qint64 getObjectId() const;
    QString getObjectPurpose() const;
    QString getSimpleObjectPurpose() const;
    QString getObjectAlias() const;
    QString getVirtualPartObjectAlias() const;

    // ---- refreshing ---------------------------------------------------------
    void refreshDataSource() override;
    void refreshDataSource(bool emitSignals, bool isManualRefresh, bool refreshMainDataSource);
    void refreshDataSource(bool emitSignals, bool isManualRefresh);
    void refreshDataSource(bool emitSignals);

    // ---- loading rows and the basement --------------------------------------
    void setRefreshData();
    void refreshAll();
    void refreshAll(bool isManualRefresh);
    void refresh();
    void refresh(bool emitSignals);
    void refreshTree();
    void refreshAllTree();
    void refreshBasement();

    // ---- query conditions, search and scrolling -----------------------------
    void select(QStringList _whereConditions, QList<QueryBindValue> _bindValues, QStringList _sortOrders,
                QStringList _fieldTypes, QString senderName);
    void select(QString whereConditionsJson, QString bindValuesJson, QString sortOrdersJson, QString fieldTypesJson,
                QString senderName);
    QStringList getAllWhereConditions() const;
    QStringList getAdditionalWhereConditions() const;
    QueryBindValueList getAllBindValues() const;
    QueryBindValueList getAdditionalBindValues() const;
    QStringList getAllSortOrders() const;
    QStringList getAllFieldTypes() const;
    QStringList getAllFieldMetaAliases() const;
    void filterByField(QString fieldMetaAlias, QVariant fieldValue);
    void search(QString text, int startPosition, int direction, bool *result);
    void clearSearch();
    void scroll(int startPos, int endPos);
    bool isItemVisible(int row) const;
    int getTotalItemsCount();
    void refreshFixedGroupItems(QVariantList *groupItems);
    QStringList getFieldMetaAliases(bool needAllFields) const;
    QStringList getFieldMetaAliases() const;
    QStringList getFieldGroupMetaAliases() const;
    QVariantList getAdditionalFilters() const;
    QString getUserDataUnitPropertiesJson() const;

    // ---- item states and cell access ----------------------------------------
    void setItemPointerState(DBSerial objectId, ObjectItemState state, bool force);
    void setItemPointerState(DBSerial objectId, ObjectItemState state);
    void setItemPointerStateAdded(DBSerial objectId);
    void setItemPointerStateChanged(DBSerial objectId);
    void setItemPointerStateEdited(DBSerial objectId);
    void setItemPointerStateDeleted(DBSerial objectId);
    int getItemPointerState(DBSerial objectId) const;
    QVariantList getItemPointersForState(int state) const;
    DBSerial generateNextNewItemId() const;
    QVariant getItemValue(int row, QString fieldMetaAlias) const;
    QVariant getItemValue(int row, int column) const;
    void setItemValue(int row, QString fieldMetaAlias, QVariant value);
    void setItemValue(int row, int column, QVariant value);
    QVariant getItemView(int row, QString fieldMetaAlias) const;
    QVariant getItemView(int row, int column) const;
    void setItemView(int row, QString fieldMetaAlias, QVariant value);
    void setItemView(int row, int column, QVariant value);
    QVariant getItemType(int row, QString fieldMetaAlias) const;
    QVariant getItemType(int row, int column) const;
    void setItemType(int row, QString fieldMetaAlias, QVariant value);
    void setItemType(int row, int column, QVariant value);
    DBSerial getItemId(int row) const;
    int getRowByItemId(qulonglong itemId, bool findOnlyInPreparedDataItems) const;
    int getRowByItemId(qulonglong itemId) const;
    void getItemRow(DBSerial objectId, int *itemPos) const;
    int getRowCount() const;
    int getItemsCount() const;
    int getItemCount() const;
    int getColumnByAlias(QString fieldMetaAlias) const;
    QString getFieldAliasByColumn(int column) const;
    void getField(QString fieldMetaAlias, FieldInfo *fieldInfo) const;
    void getFieldWithValue(QString fieldMetaAlias, FieldInfo *fieldInfo, DBSerial objectId) const;
    bool isItemTypeIsLinkedType(QString fieldMetaAlias) const;
    QString getObjectUuid();
    void getObjectUuid(DBSerial objectId, QString *objectUuid);
    void setCurrentObjectId(DBSerial objectId, int column);
    void setCurrentObjectId(DBSerial objectId);
    qulonglong getCurrentObjectId() const;
    qulonglong getCurrentGroupId() const;
    void showCurrentObjectId(bool findOnlyInPreparedDataItems);
    void showCurrentObjectId();
    void selectCurrentItem();
    void setCurrentGroupId(DBSerial groupId);
    void setCurrentGroupIdByObjectId(DBSerial objectId);
    void showCurrentGroupId();
    void currentGroupSelected();
    void setSelectedObjectIds(QList<DBSerial> objectIds);
    void focusField(FieldInfo fieldInfo);
    void focusField(QString fieldMetaAlias);
    void focusField(QVariantMap data);
    void setDataChanged(bool haveChanges);
    bool getDataChanged() const;
    void haveDataChanges(bool *_isDataChanged) const;

    // ---- link to a parent data source ---------------------------------------
    void linkDataSource() override;
    void onParentDataSourceItemSelected(QVariantMap parentDataSourceSelectedItemLinkedFieldValuesMap, int column);
    void onParentDatasourceTableItemSelected(DBSerial objectId, int column);
    void onParentTableRefreshed(int itemsCount);
    void setLinkParams(QVariantMap _linkFieldInfoMap, DBSerial _linkObjectId, QString _linkObjectTypeAlias);
    void fillLinkParams(FieldInfo &_linkFieldInfo, DBSerial &_linkObjectId, QString &_linkObjectTypeAlias) const;
    ObjectPropertyList getLinkParams() const;
    void setLinkObjectId(DBSerial _linkObjectId);
    void fillRootParams(DBSerial &_rootObjectId, QString &_rootChildObjectIds) const;
    void setRootObjectId(DBSerial _rootObjectId);

    // ---- reloading items and fields -----------------------------------------
    void refreshItem(ObjectDataUnit::DataItem *item);
    void refreshItem(QVariantMap *item);
    void refreshNewItem(ObjectDataUnit::DataItem *item);
    void refreshNewItem(QVariantMap *item);
    void refreshNewItem(QVariantMap *item, bool needRefreshObjectDataUnitForQueries);
    void refreshField(DBSerial objectId, FieldInfo fieldInfo);
    void refreshField(FieldInfo fieldInfo);
    void refreshField(QString fieldMetaAlias);
    void refreshField(QVariantMap data);
    void refreshField(FieldInfo *fieldInfo, DBSerial objectId);

    // ---- saving (basedatasource_save.cpp) ----
    void saveStart(ObjectPropertyList *saveProperties);
    QStringList prepareDataForSave(ObjectPropertyList &_properties) override;
    void updateDataAfterSave(const ObjectPropertyList &_properties) override;
    void saveObjectItem(ObjectItemSharedPointer objectItem, bool fillObjectItemHiddenAndSystemFieldsBeforeSave,
                        bool fillObjectItemServiceFieldsBeforeSave);
    void saveObjectItem(ObjectItem *objectItem);
    void insertAlmostComplete(ObjectPropertyList _properties);
    void updateAlmostComplete(ObjectPropertyList _properties);
    void saveAlmostComplete(ObjectPropertyList _properties);
    void saveCompleted();
    void fillObjectItemHiddenAndSystemFields(ObjectItemSharedPointer objectItem);
    void fillObjectItemServiceFields(ObjectItemSharedPointer objectItem);
    void errorHandlingValidityFields(ObjectOperationResult operationResult);
    void checkAndSetItemValid(int row, QString fieldMetaAlias);
    void updateField(FieldInfo fieldInfo);
    void restoreData(QVariantMap data);

    // ---- record operations (basedatasource_records.cpp) ----
    void del(DBSerial objectId, bool *result);
    void deleteRecords();
    void clear();

    // ---- child forms, marks, commit (basedatasource_operations.cpp) ----
    void add();
    void addGroup();
    void edit(DBSerial objectId);
    void view(DBSerial objectId);
    void copy(DBSerial objectId);
    void delMark(DBSerial objectId);
    void convertType(DBSerial objectId);
    void askGroupMark(bool *groupMark, bool *askResult);
    ObjectPropertyList getChildOperationProperties(DBSerial objectId);
    ObjectPropertyList getChildOperationProperties();
    void refreshChildData(ObjectPropertyList _properties);
    void saveChildData(ObjectPropertyList _properties);
    void clearDataSource();
    void commit(DBSerial objectId);
    void cancelCommit(DBSerial objectId);
    void fillChangesHistoryFields(QList<FieldEdit *> fieldEdits);
    void fillCommitFields(QList<FieldEdit *> fieldEdits);

    // ---- serial numbers and favourites (basedatasource_serial.cpp) ----
    void fillSerialNumbers(bool refreshIfHaveChanges);
    void fillSerialNumbers();
    void checkAndFillSerialNumbers();
    void moveRow(DBSerial objectId, bool next);
    void addToFavorites();

    // ---- moving between groups (basedatasource_moving.cpp) ----
    void moveToGroup(DBSerial objectId, DBSerial groupId);
    void moveItemsToGroup(QList<DBSerial> objectIds, DBSerial groupId);
    void moveToRoot(DBSerial objectId);
    void moveItemsToRoot(QList<DBSerial> objectIds);
    void moveToGroup(DBSerial objectId);
    void moveItemsToGroup(QList<DBSerial> objectIds);
    void moveRecords();
    void moveRecords(int role, QVariant data);

    // ---- paste and multiple insert (basedatasource_paste.cpp) ----
    // Writes tab-separated lines into the rows from the record objectId
    // down, then into new records; emits pasteEnd.
    void paste(DBSerial objectId, int column, QStringList values, QStringList columnAliases, QVariantMap validators,
               QVariantMap columnComment);
    // One new record per record of a referenced dictionary the user picks.
    void multipleInsert();

    // ---- user data-unit fields and export (basedatasource_export.cpp) ----
    void addUserDataUnitField(FieldInfo userDataUnitField);
    void addUserDataUnitFieldFromMap(QVariantMap userDataUnitFieldMap);
    void addUserDataUnitFieldFromJson(QString userDataUnitFieldJson);
    void clearUserDataUnitFields();
    QString getUserDataUnitProperties() const;
    void setUserDataUnitPropertiesJson(QVariant userDataUnitPropertiesJsonValue);
    void setUserDataUnitProperties(QVariant userDataUnitPropertiesJsonValue);
    // Writes the rows into an XLSX file; false when nothing was written.
    bool exportToExcel(QString fileName, QList<FieldInfo> fieldInfos, QList<QStandardItem *> fieldsHeaderItems,
                       bool showColumnNumbers);
    bool exportToExcel(QString fileName, QList<FieldInfo> fieldInfos, QList<QStandardItem *> fieldsHeaderItems);
    bool exportTreeToExcel(QString fileName, QList<FieldInfo> fieldInfos, QList<QStandardItem *> fieldsHeaderItems,
                           bool showColumnNumbers);
    bool exportTreeToExcel(QString fileName, QList<FieldInfo> fieldInfos, QList<QStandardItem *> fieldsHeaderItems);

private slots:
    // A change another connection announced ("VersionChanged",
    // "HistoryChanged"): a source that shares its table with other users
    // reloads its rows when the change concerns its table.
    void onDatabaseNotification(QString name, QSqlDriver::NotificationSource source, QVariantMap payload);

private:
    // The field kinds the rows are read with: those the senders name
    // (every kind when none names any), and the kinds of the fields this
    // source reads from its own rows: its link field, the field its parent
    // filters it by, the fields its child sources are linked by, the
    // hierarchy fields of a source with groups and the deletion mark.
    QStringList fieldTypesForRows() const;
    // The source's lines are as stored (its buffered lines went with the
    // record's save, or were read again): the changes it held are gone,
    // and it says so when it held any.
    void dropBufferedChanges();
    // A platform dialog component by its class (move, favourites, multiple
    // insert): its template named objectName with templateProperties, the
    // widget built from it with properties. Null (the template freed) when
    // the class has no creator or the widget is not built.
    static ObjectWidget *createDialogComponent(const QString &className, const QString &objectName,
                                               const ObjectPropertyList &templateProperties,
                                               const ObjectPropertyList &properties);
    // Paste: one pasted text converted for one field, looked up among the
    // records of the referenced dictionary by its view field or its search
    // fields (the text only ever bound as ":pastedText").
    CacheItem fillItem(const FieldInfo &field, const QString &text);
    CacheItem fillItemByViewField(const QString &tableMetaAlias, const QString &text);
    CacheItem fillItemBySearchFields(const QString &tableMetaAlias, const QString &text);
    CacheItem lookUpPastedText(const QString &tableMetaAlias, const QString &text, bool bySearchFields);
    // False (and the text fixed up) when the validator in the variant
    // refuses the text.
    static bool validateValue(QString &text, const QVariant &validator);
    // The fields a paste writes: of kind "field" or "editfield", not
    // calculated.
    QSet<QString> pastableColumns() const;
    // Without the items buffer: the rows of these records written through
    // the business logic in one transaction; false (nothing kept, the user
    // told) when one is refused.
    bool storeWrittenRows(const QList<DBSerial> &ids);
    void onSuccessfulRecordChanged(ObjectDataUnit::DataItem newDataItem, int newState,
                                   ObjectDataUnit::DataItem oldDataItem, int oldState);
    // del without its own transaction: the cascade inside one.
    bool deleteRecord(DBSerial objectId);
    // The operation on the shown object through the interface (the object of
    // a user data unit is the table it is built on).
    ObjectOperationResult childOperation(const QString &operation, const ObjectPropertyList &properties);
    // The group a new record or group goes into.
    DBSerial parentGroupIdForNew() const;
    // The main source's full refresh, or the rows and the basement again.
    void standardRefresh();
    // Reads the stored record by its id, turns a bool field round and saves
    // the record through the business logic.
    bool toggleRecordFlag(DBSerial objectId, const QString &flagField);
    // The dense numbering of the stored rows of the owning record, written
    // by one statement without version announcements of this transaction.
    bool renumberStoredRows();
    ObjectPropertyList getMoveOperationProperties();
    // The record in the given row of the unit for queries gets the new
    // parent and is saved through the business logic.
    bool writeParentOfLoadedRecord(int row, DBSerial objectId, DBSerial groupId);
    void openMoveSelection(ObjectPropertyList properties, const QString &exclusion, const QueryBindValue &bindValue);
    void copyStoredFieldsToEditors(const QStringList &fieldMetaAliases, const QList<FieldEdit *> &fieldEdits);
    void addPrivateProperties(ObjectPropertyList &properties);
    void applyFeatureFlags(const ObjectPropertyList &properties, bool fromPropertiesFirst);
    void connectToMainDataSource();
    ObjectDataUnit *obtainUnit(const ObjectHelper::ObjectInfo &unique) const;
    ObjectDataUnit *bindUnit(QPointer<ObjectDataUnit> &slot, const ObjectHelper::ObjectInfo &unique);
    bool checkIsVisibleObjectItem(DBSerial objectId, const QList<QueryBindValue> &_bindValues) const;
    void prefillObjectDataUnit(ObjectDataUnit *rows, ObjectDataUnit *prefilled);
    void packPrefilledRows(ObjectDataUnit *rows, ObjectPropertyList &_properties);
    bool holdsUnstoredRows() const;
    void keepUnstoredRow(const ObjectDataUnit::DataItem &item, bool removed);
    void refreshSingleRecord(DBSerial objectId);
    ObjectPropertyPointer rootProperty(const QString &name) const;
    QString ownName() const;
    void subscribeToChanges();
    QString fieldAliasOfColumn(int column) const;
    bool validRow(int row) const;
    // A field of the table the rows do not read (a list reads only the
    // kinds it shows): its description, and its stored data in the record
    // of a row. False for a field the rows read, a name that is no field of
    // the table, and a row whose record is not stored yet.
    bool unreadField(const QString &fieldMetaAlias, FieldInfo *field) const;
    bool storedUnreadField(int row, const QString &fieldMetaAlias, ObjectDataUnit::DataItem::DataField *data) const;

    ObjectHelper::ObjectInfo prefilledUniqueObjectInfo;
    QPointer<ObjectDataUnit> prefilledObjectDataUnit;
    bool canManualRefreshOnly = false;
    bool useRootProperties = true;
    bool doNotUseOffset = false;
    QPointer<UserDataUnitProperties> userDataUnitProperties;
    QString mainDataSourcePropertyName;
    QString mainDataSourceObjectName;
    QPointer<BaseDataSource> mainDataSource;
    QString copyDataSourcePropertyName;
    QString copyDataSourceObjectName;
    QPointer<BaseDataSource> copyDataSource;
    QMap<QString, QStringList> whereConditions;
    QMap<QString, QList<QueryBindValue>> bindValues;
    QMap<QString, QStringList> sortOrders;
    QMap<QString, QStringList> fieldTypes;
    DBSerial currentObjectId = 0;
    int currentColumn = 0;
    DBSerial currentGroupId = 0;
    QList<DBSerial> selectedObjectIds;
    FieldInfo linkFieldInfo;
    DBSerial linkObjectId = 0;
    QString linkObjectTypeAlias;
    QString parentTable;
    QPointer<BaseDataSource> parentDataSource;
    QString parentTableField;
    QString parentLinkTableField;
    DBSerial rootObjectId = 0;
    QString rootChildObjectIds;
    QStringList tableFeatures;
    QVariantMap announcedParams;
    QList<FieldInfo> announcedFilters;
    int tableFrozenColumnCount = 0;
    bool useItemsBuffer = false;
    bool useSerialNumberColumn = false;
    bool noScroll = false;
    bool hasPartnership = false;
    bool hasSilentPartnership = false;
    bool buffered = false;
    bool necessaryTable = false;
    bool showGroups = false;
    bool alwaysAddGroups = false;
    bool dataChangedFlag = false;
    // See hasChangesBesideUndo: a change of the source's own beside its
    // form's undo list, and the parts whose changes count for the form.
    bool changedBesideUndo = false;
    // A line of the items buffer edited and not committed yet, as its table
    // tells: a change, which its commit hands to the form's undo list.
    bool lineChangePending = false;
    bool reportKept = false;
    QList<const BaseDataSource *> changedParts;
    QHash<DBSerial, ObjectItemPointer> itemPointers;
    DBSerial maxItemId = maxStoredItemId;
    QList<int> visibleRows;
    bool readOnlyByParentTable = false;
    QList<QPointer<BaseDataSource>> childDataSources;
    ObjectDataUnit::DataItem::DataField parentLinkDataField;
    QMap<QString, CacheItem> cacheItems;
    QMap<QString, CacheItem> searchCacheItems;
    bool subscribedToChanges = false;
    bool connectedToMain = false;
};

class ZVMETAGUI_EXPORT BaseDataSourceCreator : public ObjectDataSourceCreator
{
    Q_OBJECT
    Q_INTERFACES(ObjectBaseCreator)

public:
    BaseDataSourceCreator();

public slots:
    QString getObjectClass() const override;
    QString getObjectDescription() const override;
    QString getObjectGroup() const override;
    QString getObjectIconName() const override;
    ObjectBase *construct(const ObjectPropertyList &properties) override;
};
