#pragma once

#include "zvmetadata_global.h"
#include "datahelper.h"
#include "dbserial.h"
#include "fieldinfo.h"
#include "objecthelper.h"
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

class ObjectDataUnit;
typedef QPointer<ObjectDataUnit> ObjectDataUnitPointer;

// The rows of one metabase object as a form, a table or a procedure sees
// them: its field descriptions, the query state its rows are loaded from,
// the rows in memory by row number, and the record id to row number map.
// Units belong to the object data helper; everything runs on the GUI thread.
class ZVMETADATA_EXPORT ObjectDataUnit : public QObject
{
    Q_OBJECT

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

        QHash<quint32, DataField> getDataFields() const { return dataFields; }
        void setDataFields(const QHash<quint32, DataField> &_dataFields) { dataFields = _dataFields; }
        bool findDataField(const QString &fieldMetaAlias) const;
        DataField getDataField(const QString &fieldMetaAlias) const;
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
        QHash<quint32, DataField> dataFields;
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
    // Not slots: the select and count texts, the record history fields, the
    // link formulas of a row.
    QString getMetaQueryStr(bool withConditions);
    QString getCountMetaQueryStr(bool withConditions, bool makeDefault);
    void fillChangesHistoryFields(int itemNumber);
    bool refreshItemCalcFields(int itemNumber);
    void setPrivilegeMode(bool _privilegeMode);
    bool isPrivilegeMode();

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
    QHash<quint32, DataItem> dataItems;
    QHash<DBSerial, quint32> objectItemNumbers;
    DataItem emptyDataItem;
    bool refreshed = false;
    QStringList lastWhereConditions;
    QStringList lastSortOrders;
    PrefilledType prefilledType = NotPrefilled;
    bool generateIdOnPrefill = true;
    bool generateSerialNumberOnPrefill = true;
    bool alreadyPrefilled = false;
    bool privilegeMode = false;

private:
    void resolveDataObjectInfo();
    void readMetaRecord();
    void buildSelectText(bool withCasts);
    void countRows(bool performCountQuery);
    static QString reverseSortDirection(const QString &sortOrder);
    // Ends the sort key of a table with its record code (a tie-breaker).
    void appendCodeToSortOrders();
};

Q_DECLARE_METATYPE(ObjectDataUnit::DataItem::DataField)
Q_DECLARE_METATYPE(ObjectDataUnit::DataItem)
Q_DECLARE_METATYPE(ObjectDataUnit::DataItem::DataItemSortOrder)
Q_DECLARE_METATYPE(ObjectDataUnit::PrefilledType)
