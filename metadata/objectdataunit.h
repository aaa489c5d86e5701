#pragma once

#include "zvmetadata_global.h"
#include "datahelper.h"
#include "dbserial.h"
#include "fieldinfo.h"
#include "objecthelper.h"
#include "rowstore.h"
#include "querybindvalue.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

class ObjectDataUnit;
typedef QPointer<ObjectDataUnit> ObjectDataUnitPointer;

// The rows of one metabase object as a form, a table or a procedure sees
// them: its field descriptions, the query state its rows are loaded from,
// the rows in memory by row number, and the record id to row number map.
// Units belong to the object data helper; everything runs on the GUI thread.
class ZVMETADATA_EXPORT ObjectDataUnit : public QObject
{
    Q_OBJECT
    // The least script level that may hold the unit (ScriptHelper's reach
    // check asks every unit handed to a script): the level of the scripts
    // it was made for, the trusted level for the program's own units.
    Q_PROPERTY(int zvScriptReachLevel READ scriptReachLevel)

public:
    enum PrefilledType { NotPrefilled = 0, Prefilled = 1, PrefilledWithFields = 2 };

    // One row. The cells are keyed by the position of their field in the
    // owner's field list, so a row is read by field alias only together
    // with its (weakly held) owner.
    struct ZVMETADATA_EXPORT DataItem
    {
        // One cell.
        struct ZVMETADATA_EXPORT DataField
        {
            DataField() = default;
            DataField(const DataField &other) = default;
            DataField &operator=(const DataField &other) = default;

            QVariant getValue() const { return value; }
            void setValue(const QVariant &_value) { value = _value; }
            QString getView() const { return view; }
            void setView(const QString &_view) { view = _view; }
            quint64 getTypeId() const { return typeId; }
            void setTypeId(const quint64 &_typeId) { typeId = _typeId; }
            QString getType() const;
            void setType(const QString &typeAlias);
            bool isValid() const { return valid; }
            bool getValid() const { return valid; }
            void setValid(bool _valid) { valid = _valid; }

            QVariantMap toMap() const;
            void fromMap(const QVariantMap &map);

            // Equal when the views are equal without letter case.
            bool operator==(const DataField &other) const;
            // By this field's edit type: numbers for integer, bool, float and
            // rub, otherwise the lower-cased views.
            bool operator<(const DataField &other) const;

            QVariant value;
            QString view;
            quint64 typeId = 0;
            bool valid = true;
        };

        // One parsed ORDER BY item.
        struct ZVMETADATA_EXPORT DataItemSortOrder
        {
            QString fieldMetaAlias;
            quint32 fieldIndex = 0;
            QString sortDirection;
            QString sortTail;
        };

        // The cells of a row by the position of their field in the owner's
        // field list: one slot per position in a vector (copies share it
        // until written), read like a hash of position to cell. A cell whose
        // view is its value's text (the answer selected one column twice)
        // keeps no view of its own; every way out of the list gives it one.
        // Positions far beyond any field list go to a side hash.
        class ZVMETADATA_EXPORT DataFieldList
        {
        public:
            DataFieldList() = default;
            DataFieldList(const QHash<quint32, DataField> &hash);
            DataFieldList &operator=(const QHash<quint32, DataField> &hash);

            int size() const { return count + spill.size(); }
            bool isEmpty() const { return size() == 0; }
            bool contains(quint32 index) const;
            DataField value(quint32 index) const;
            DataField value(quint32 index, const DataField &otherwise) const;
            // The cell's value without a copy of the cell (a null variant when
            // there is none).
            const QVariant &cellValue(quint32 index) const;
            // What value(index) holds, written into value and view without
            // a copy of the cell.
            void valueAndView(quint32 index, QVariant &value, QString &view) const;
            // The same, with no view made for a non-null date, time or time
            // stamp whose view is its value's text when datesFromValue is set.
            void valueAndView(quint32 index, QVariant &value, QString &view, bool datesFromValue) const;
            void insert(quint32 index, const DataField &field);
            // A cell whose view is the text of its value, made when read.
            void insertViewOfValue(quint32 index, const QVariant &value, quint64 typeId);
            void insertViewOfValue(quint32 index, QVariant &&value, quint64 typeId);
            DataField &operator[](quint32 index);
            int remove(quint32 index);
            void clear();
            void reserve(int positions);
            QList<quint32> keys() const;
            QHash<quint32, DataField> toHash() const;

            class const_iterator
            {
            public:
                quint32 key() const;
                DataField value() const;
                DataField operator*() const { return value(); }
                const_iterator &operator++();
                bool operator==(const const_iterator &other) const { return at == other.at && hashAt == other.hashAt; }
                bool operator!=(const const_iterator &other) const { return !(*this == other); }

            private:
                friend class DataFieldList;
                const DataFieldList *list = nullptr;
                int at = 0;
                QHash<quint32, DataField>::const_iterator hashAt;
                void settle();
            };
            const_iterator constBegin() const;
            const_iterator constEnd() const;
            const_iterator begin() const { return constBegin(); }
            const_iterator end() const { return constEnd(); }
            const_iterator cbegin() const { return constBegin(); }
            const_iterator cend() const { return constEnd(); }

        private:
            enum SlotState : quint8 { Absent = 0, Held = 1, ViewOfValue = 2 };
            struct Slot
            {
                DataField field;
                SlotState state = Absent;
            };
            // Positions below this sit in the vector.
            static constexpr quint32 denseLimit = 4096;
            QVector<Slot> cells;
            int count = 0;
            QHash<quint32, DataField> spill;
            static DataField madeField(const Slot &slot);
            Slot &slotAt(quint32 index);
        };

        DataItem() = default;
        DataItem(const DataItem &other) = default;
        DataItem &operator=(const DataItem &other);
        ~DataItem() = default;

        DBSerial getId() const { return id; }
        void setId(DBSerial _id) { id = _id; }
        QString getUuid() const { return uuid; }
        void setUuid(const QString &_uuid) { uuid = _uuid; }
        bool getEmptyItem() const { return emptyItem; }
        void setEmptyItem(bool _emptyItem) { emptyItem = _emptyItem; }
        ObjectDataUnit *getObjectDataUnit() const { return objectDataUnit.data(); }
        void setObjectDataUnit(ObjectDataUnit *unit) { objectDataUnit = unit; }

        QHash<quint32, DataField> getDataFields() const { return dataFields.toHash(); }
        void setDataFields(const QHash<quint32, DataField> &_dataFields) { dataFields = _dataFields; }
        bool findDataField(const QString &fieldMetaAlias) const;
        DataField getDataField(const QString &fieldMetaAlias) const;
        // The value of getDataField without a copy of the cell.
        const QVariant &getDataFieldValue(const QString &fieldMetaAlias) const;
        void setDataField(const QString &fieldMetaAlias, const DataField &dataField);
        QVariantMap getDataFieldsMap() const;
        void setDataFieldsMap(const QVariantMap &map);
        QStringList getFieldMetaAliases() const;

        void clear();
        bool isEmpty() const;

        QVariantMap toMap(bool withMetaAliases = false) const;
        void fromMap(const QVariantMap &map, bool withMetaAliases = false);

        // Order under the process-wide sortOrders; ids decide last.
        static bool lessThenBySort(const DataItem &a, const DataItem &b);
        static QList<DataItemSortOrder> sortOrders;

        ObjectDataUnitPointer objectDataUnit;
        DBSerial id = 0;
        QString uuid;
        bool emptyItem = true;
        DataFieldList dataFields;
    };

    explicit ObjectDataUnit(const ObjectHelper::ObjectInfo &_objectInfo = ObjectHelper::ObjectInfo(),
                            const ObjectHelper::ObjectInfo &_parentObjectInfo = ObjectHelper::ObjectInfo(),
                            const ObjectHelper::ObjectInfo &_uniqueObjectInfo = ObjectHelper::ObjectInfo(),
                            bool _metaDataUnit = false);
    ~ObjectDataUnit() override;

    // Registers the meta types of the unit, its rows and cells (once).
    static void registerMetaTypes();

    // Static helpers on a field description list (first match by alias).
    static void setObjectFieldValue(QList<FieldInfo> &fieldInfos, const QString &fieldMetaAlias,
                                    const QVariant &value);
    static void setObjectFieldView(QList<FieldInfo> &fieldInfos, const QString &fieldMetaAlias,
                                   const QString &view);
    static void setObjectFieldType(QList<FieldInfo> &fieldInfos, const QString &fieldMetaAlias,
                                   const QString &type);

public slots:
    bool isEmpty();
    DataHelper::TaskPurpose getDataPurpose();
    DataHelper::DataUnit *getDataUnit();
    ObjectHelper::ObjectInfo getObjectInfo();
    ObjectHelper::ObjectInfo getParentObjectInfo();
    ObjectHelper::ObjectInfo getUniqueObjectInfo();
    ObjectHelper::ObjectInfo getVirtualPartObjectInfo();
    void setVirtualPartObjectInfo(ObjectHelper::ObjectInfo _virtualPartObjectInfo);
    bool isRefreshed();
    void reset();
    void setPrefilledType(ObjectDataUnit::PrefilledType _prefilledType);
    ObjectDataUnit::PrefilledType getPrefilledType();
    void setPrefilled(bool _prefilled);
    void setPrefilledWithFields(bool _prefilled);
    bool isPrefilled();
    void setGenerateIdOnPrefill(bool _generateIdOnPrefill);
    bool isGenerateIdOnPrefill();
    void setGenerateSerialNumberOnPrefill(bool _generateSerialNumberOnPrefill);
    bool isGenerateSerialNumberOnPrefill();
    void setAlreadyPrefilled(bool _alreadyPrefilled);
    bool getAlreadyPrefilled();
    void reloadDataUnit();
    void clearDataItems(bool updateTotalItemsCount = false);
    void refresh(QStringList _whereConditions, QueryBindValueList _bindValues,
                 QStringList _sortOrders = QStringList(), QStringList _fieldTypes = QStringList(),
                 QStringList _fieldMetaAliases = QStringList(), bool _performCountQuery = true);
    void refresh(QStringList _whereConditions = QStringList(), QStringList _sortOrders = QStringList(),
                 QStringList _fieldTypes = QStringList(), QStringList _fieldMetaAliases = QStringList(),
                 bool _performCountQuery = true);
    void refresh(bool _performCountQuery);
    QString getInsertQuery(bool isMetaDataQuery = true);
    void prepareDataItems(int offset, int itemsCount);
    void loadDataItems(int offset, int itemsCount);
    ObjectDataUnit::DataItem makeEmptyDataItem();
    int findDataItem(DBSerial objectId, bool findOnlyInPreparedDataItems = false);
    FieldInfo fillFieldInfoValue(FieldInfo fieldInfo, int itemNumber = 0);
    QVariant fillBasementValue(FieldInfo fieldInfo);
    int getDataItemsCount();
    QString getDataUnitTableView();
    int getPreparedDataItemsCount();
    QStringList getWhereConditions();
    QStringList getSortOrders();
    QList<ObjectDataUnit::DataItem::DataItemSortOrder> getParsedSortOrders(QStringList _sortOrders);
    bool isParsedSortOrdersValidForQuery();
    void sort(QStringList _sortOrders);
    QHash<DBSerial, quint32> getObjectItemNumbers();
    ObjectDataUnit::DataItem getObjectDataItem(int itemNumber = 0, int itemsCount = 100);
    ObjectDataUnit::DataItem getObjectDataItemById(DBSerial objectId);
    int getObjectDataItemNumberById(DBSerial objectId);
    // The row number of the prepared row with that id (or the number of
    // prepared rows) through itemNumber; an empty row when none is in memory.
    ObjectDataUnit::DataItem getObjectDataItemById(DBSerial objectId, int &itemNumber);
    FieldInfo getObjectFieldInfo(QString fieldMetaAlias, int itemNumber = 0);
    ObjectDataUnit::DataItem::DataField getObjectDataField(QString fieldMetaAlias, int itemNumber = 0);
    QVariant getDataItemFieldValue(DataItem dataItem, QString fieldMetaAlias);
    QString getDataItemFieldView(DataItem dataItem, QString fieldMetaAlias);
    QString getDataItemFieldType(DataItem dataItem, QString fieldMetaAlias);
    QVariant getObjectFieldValue(QString fieldMetaAlias, int itemNumber = 0);
    QString getObjectFieldView(QString fieldMetaAlias, int itemNumber = 0);
    QString getObjectFieldType(QString fieldMetaAlias, int itemNumber = 0);
    QList<FieldInfo> getObjectFields(bool needAllFields = false);
    QList<FieldInfo> getObjectFieldGroups();
    QList<FieldInfo> getObjectFieldsWithValues(int itemNumber = 0);
    QList<FieldInfo> getObjectFieldsWithDefaultValues();
    QStringList getObjectFieldMetaAliases(bool needAllFields = false);
    QStringList getObjectFieldGroupMetaAliases();
    void fillDataFieldsIndex();
    QHash<QString, quint32> getDataFieldsIndex();
    FieldInfo getObjectField(QString fieldMetaAlias);
    void setDataItemsCount(int _totalItemsCount, bool makeEmptyDataItems = false);
    void recalcDataItemsNumbers();
    void setLimit(int _limitItemsCount);
    void setNeedUseWhereInsteadOfOffset(bool _needUseWhereInsteadOfOffset);
    void setDoNotUseOffset(bool _doNotUseOffset);
    void setObjectDataItem(ObjectDataUnit::DataItem dataItem, int itemNumber = 0,
                           bool updateTotalItemsCount = false);
    void setObjectDataItemEmptyItem(bool emptyItem, int itemNumber = 0, bool updateTotalItemsCount = false);
    void removeObjectDataItem(int itemNumber, bool updateTotalItemsCount = false);
    void removeObjectDataItemById(DBSerial objectId, bool updateTotalItemsCount = false);
    void setObjectDataField(QString fieldMetaAlias, ObjectDataUnit::DataItem::DataField dataField,
                            int itemNumber = 0, bool updateTotalItemsCount = false);
    void setObjectFieldValue(QString fieldMetaAlias, QVariant value, int itemNumber = 0,
                             bool updateTotalItemsCount = false);
    void setObjectFieldView(QString fieldMetaAlias, QString view, int itemNumber = 0,
                            bool updateTotalItemsCount = false);
    void setObjectFieldType(QString fieldMetaAlias, QString type, int itemNumber = 0,
                            bool updateTotalItemsCount = false);
    void setObjectFieldValid(QString fieldMetaAlias, bool valid, int itemNumber = 0,
                             bool updateTotalItemsCount = false);
    void setObjectFieldInfo(FieldInfo fieldInfo, int itemNumber = 0, bool updateTotalItemsCount = false);
    void setObjectFieldsInfo(QList<FieldInfo> fieldsInfo, int itemNumber = 0, bool updateTotalItemsCount = false);
    void setObjectFields(QList<FieldInfo> _fieldInfos);
    void setObjectFieldGroups(QList<FieldInfo> _fieldGroupInfos);
    void setObjectField(FieldInfo _fieldInfo);

public:
    // The values bound to the conditions of the last refresh (not a slot:
    // scripts have no type for them).
    QueryBindValueList getBindValues() const;
    // Whether the unit holds a row, its first window of rows read now: after
    // a refresh without a count, a short first window ends the rows, so
    // only a full one makes getDataItemsCount() count them.
    bool hasFirstRow(int window);
    // The fields named (by meta alias) of the row, with their values: what a
    // write of a few fields passes, so that the record's other fields, read
    // a moment before, do not undo a change another session committed
    // meanwhile (not a slot:
    // the script surface keeps its one form).
    QList<FieldInfo> getObjectFieldsWithValues(int itemNumber, const QStringList &fieldMetaAliases);
    // Not slots: the select and count texts, the record history fields, the
    // link formulas of a row.
    QString getMetaQueryStr(bool withConditions);
    QString getCountMetaQueryStr(bool withConditions, bool makeDefault);
    // True when it wrote the fields (the object keeps its change history).
    bool fillChangesHistoryFields(int itemNumber);
    bool refreshItemCalcFields(int itemNumber);
    // Refreshed without a count and not counted since (getDataItemsCount
    // would count the rows now, or answer -1).
    bool isDataItemsCountOpen() const { return totalItemsCount == -1; }
    // The last refresh's count statement failed, or a read of its rows
    // since: its 0 rows tell nothing about what is stored.
    bool isCountFailed() const { return countFailed; }
    void setPrivilegeMode(bool _privilegeMode);
    bool isPrivilegeMode();
    // Not a slot either: what getObjectFieldValue and getObjectFieldView give, in one look-up
    // of the row (a table's cells).
    void getObjectFieldValueAndView(const QString &fieldMetaAlias, int itemNumber, QVariant &value, QString &view);
    // The same for a reader of one field's cells row after row (a table's
    // column): where the field's cells are is worked out once and kept in
    // place, valid while the unit's fields stay as they are.
    struct FieldPlace
    {
        const ObjectDataUnit *unit = nullptr;
        int version = -1;
        int index = -1;
        bool isId = false;
        bool isUuid = false;
        // Set by a reader that shows dates and times from the value (the
        // table's display): a non-null date, time or time stamp whose view
        // is its value's text then comes with an empty view instead.
        bool datesFromValue = false;
    };
    void getObjectFieldValueAndView(const QString &fieldMetaAlias, int itemNumber, QVariant &value, QString &view,
                                    FieldPlace &place);
    // The row under the number, read as getObjectDataItem reads it when it
    // is not in memory; null when there is none. Valid until the rows
    // change.
    const DataItem *findPreparedDataItem(int itemNumber, int itemsCount = 100);

    ObjectHelper::ObjectInfo objectInfo;
    ObjectHelper::ObjectInfo parentObjectInfo;
    ObjectHelper::ObjectInfo uniqueObjectInfo;
    bool metaDataUnit = false;
    ObjectHelper::ObjectInfo virtualPartObjectInfo;
    int usageCount = 1;
    ObjectHelper::ObjectInfo dataObjectInfo;
    QList<FieldInfo> fieldInfos;
    QList<FieldInfo> fieldGroupInfos;
    QHash<QString, quint32> dataFieldsIndex;
    // Renewed whenever the fields or their index may change (FieldPlace).
    // Versions come from one counter for all units, so a place kept for a
    // unit that was deleted never fits another unit made at its address.
    int fieldsVersion = newFieldsVersion();
    static int newFieldsVersion();
    DataHelper::DataUnit dataUnit;
    int totalItemsCount = 0;
    int limitItemsCount = 0;
    QString metaQueryStr;
    QString countMetaQueryStr;
    bool needUseWhereInsteadOfOffset = true;
    bool doNotUseOffset = false;
    QStringList whereConditions;
    QueryBindValueList bindValues;
    QStringList sortOrders;
    QList<DataItem::DataItemSortOrder> parsedSortOrders;
    QStringList groupByStrings;
    QStringList fieldTypes;
    QStringList fieldMetaAliases;
    // The rows read or written, by row number. A refresh marks them absent
    // and the next read writes its rows into their storage.
    RowStore<DataItem> dataItems;
    QHash<DBSerial, quint32> objectItemNumbers;
    // Rows read from the database go into dataItems only; the numbers by
    // object id are made from them when first asked for (see
    // settleObjectItemNumbers).
    bool objectItemNumbersStale = false;
    void settleObjectItemNumbers();
    DataItem emptyDataItem;
    bool refreshed = false;
    bool countFailed = false;
    QStringList lastWhereConditions;
    QStringList lastSortOrders;
    PrefilledType prefilledType = NotPrefilled;
    bool generateIdOnPrefill = true;
    bool generateSerialNumberOnPrefill = true;
    bool alreadyPrefilled = false;
    bool privilegeMode = false;
    // Whom the registry made the unit for: -1 the program, otherwise the
    // script namespace (ObjectDataHelper::scriptUnitOwner) it belongs to.
    int scriptOwner = -1;
    int scriptReachLevel() const;

private:
    // The rows to read for a row not in memory: a reader that goes on
    // where the last read ended, page after page, gets windows that double
    // up to 6400 rows, then as long as the rows before them (one statement
    // for many pages).
    int readAheadCount(int itemNumber, int itemsCount);
    int sequentialEnd = -1;
    int sequentialRun = 0;
    int sequentialWindow = 0;
    // Refreshed without a count, the rows are read page by page all the
    // same: a window that comes back short ends the rows, a full one leaves
    // the count to a COUNT with the list's conditions, run when the count
    // is first asked for (getDataItemsCount).
    bool pagesWithoutCount() const;
    bool countOnDemand = false;
    void resolveDataObjectInfo();
    // False when its statement failed (the record then reads empty).
    bool readMetaRecord();
    // A row's cell by a field's alias: the record's id and uuid from the row
    // itself (by the registered unit's aliases), any other field from its
    // cells.
    static DataItem::DataField cellOfRow(const DataItem &item, const DataHelper::DataUnit *registered,
                                         const QString &fieldMetaAlias);
    // A field given a cell's value, view, type and validity.
    static void takeCell(FieldInfo &field, const DataItem::DataField &cell);
    void buildSelectText(bool withCasts);
    // The select text is made when it is first read (a unit made to write
    // one record never reads it); selectText() makes a pending one.
    void deferSelectText(bool withCasts);
    const QString &selectText();
    bool selectTextPending = false;
    bool selectTextWithCasts = false;
    void countRows(bool performCountQuery);
    static QString reverseSortDirection(const QString &sortOrder);
    // Ends the sort key of a table with its record code (a tie-breaker).
    void appendCodeToSortOrders();
};

Q_DECLARE_METATYPE(ObjectDataUnit::DataItem::DataField)
Q_DECLARE_METATYPE(ObjectDataUnit::DataItem)
Q_DECLARE_METATYPE(ObjectDataUnit::DataItem::DataItemSortOrder)
Q_DECLARE_METATYPE(ObjectDataUnit::PrefilledType)
