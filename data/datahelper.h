#pragma once

#include "zvdata_global.h"
#include "dbserial.h"
#include "fieldinfo.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The process-wide registry of data units, with the field cache, the data
// units kept in the database cache, and the catalogues of edit types and
// filter operators read from the data storage. Used from the thread of the
// application logic only; nothing in it is locked.
class ZVDATA_EXPORT DataHelper : public QObject
{
    Q_OBJECT

public:
    typedef QString TaskPurpose;

    // A named row set: its fields, table and column names, and query texts.
    struct ZVDATA_EXPORT DataUnit
    {
        DataUnit(const QString &dataPurpose = QString());
        DataUnit(const DataUnit &other) = default;
        DataUnit(DataUnit &&other) noexcept = default;
        DataUnit &operator=(const DataUnit &other) = default;
        DataUnit &operator=(DataUnit &&other) noexcept = default;

        bool isEmpty() const;
        QString getCacheKey() const;
        QList<FieldInfo> getFields() const;
        void setFields(const QList<FieldInfo> &newFields);
        QList<FieldInfo> getFieldGroups() const;
        void setFieldGroups(const QList<FieldInfo> &newFieldGroups);
        void makeQueryFields();
        void makeTableViews();
        QVariantMap toMap() const;
        void fromMap(const QVariantMap &map);

        QString dataPurpose;
        QString objectPurpose;
        DBSerial objectId = 0;
        DBSerial moduleId = 0;
        QVariantMap properties;
        QString schemaName;
        QString tableName;
        QString tablePrefix;
        QString tableId;
        QString tableIdMetaAlias;
        QString tableUuid;
        QString tableUuidMetaAlias;
        QString tableView;
        QString tableViewMetaAlias;
        QString tableTypeMetaAlias;
        QString tableMetaAlias;
        bool tableShowBasement = false;
        QString queryStr;
        QString selectQueryMeta;
        QString selectQuery;
        QString selection;
        QString insertQuery;
        QString insertQueryTemplate;
        QString updateQuery;
        QString updateQueryTemplate;
        QString deleteQuery;
        QString deleteManyQuery;
        QString titleForEntity;
        QString titleForOneCaption;
        QString titleForManyCaption;
        QString titleForOne;
        QString titleForMany;
        QString helpSection;
        QString action;
        QList<FieldInfo> fields;
        QList<FieldInfo> fieldGroups;
        QList<FieldInfo> queryFields;
    };

    explicit DataHelper(QObject *parent = nullptr);
    ~DataHelper() override;

    // ---- registry ---------------------------------------------------------------
    void addDataUnit(const DataUnit &dataUnit);
    void copyDataUnit(const QString &sourcePurpose, const QString &newPurpose);
    DataUnit findDataUnit(const QString &dataPurpose) const;
    DataUnit findDataUnitByTableName(const QString &tableName) const;
    DataUnit *getDataUnit(const QString &dataPurpose);
    void removeDataUnit(const QString &dataPurpose, const QString &scope);
    void removeDataUnits(const QString &objectPurpose, bool prefix);
    void removeDataUnitsOfPurpose(const QString &dataPurpose, bool prefix);

    // ---- field cache ------------------------------------------------------------
    QString getFieldKey(const FieldInfo &field) const;
    QString addFieldToCache(const FieldInfo &field);
    void removeFieldFromCache(const FieldInfo &field);
    void removeFieldsFromCache(const QString &name);

    // ---- persistent data-unit cache ---------------------------------------------
    QString getDataUnitsCacheVersion() const;
    void saveDataUnitToCache(const DataUnit &dataUnit);
    void loadDataUnitsFromCache();
    void removeDataUnitFromCache(const DataUnit &dataUnit);
    void clearCache();

    // ---- members of a registered unit ------------------------------------------
    QString fillAction(const QString &dataPurpose) const;
    QString fillHelpSection(const QString &dataPurpose) const;
    QString fillQueryStr(const QString &dataPurpose) const;
    QString fillSchemaName(const QString &dataPurpose) const;
    QString fillSelectQuery(const QString &dataPurpose) const;
    QString fillSelection(const QString &dataPurpose) const;
    QString fillTableId(const QString &dataPurpose) const;
    QString fillTableIdMetaAlias(const QString &dataPurpose) const;
    QString fillTableMetaAlias(const QString &dataPurpose) const;
    QString fillTableName(const QString &dataPurpose) const;
    QString fillTablePrefix(const QString &dataPurpose) const;
    QString fillTableUuid(const QString &dataPurpose) const;
    QString fillTableUuidMetaAlias(const QString &dataPurpose) const;
    QString fillTableView(const QString &dataPurpose) const;
    QString fillTableViewMetaAlias(const QString &dataPurpose) const;

    // ---- titles and messages ----------------------------------------------------
    QString fillDataTitle(const QString &dataPurpose, bool caption, bool many) const;
    QString fillFieldCaptionForErrorMessages(const QString &dataPurpose, const QString &fieldMetaAlias) const;
    void showDataInputDialog(DBSerial itemId, DBSerial parentId, DBSerial topId, DataHelper::TaskPurpose purpose,
                             bool modal, const QObject *receiver, const char *method);

    // ---- catalogues of the data storage -----------------------------------------
    void prepareCache();
    QList<FilterOperatorInfo> getFilterOperatorInfoList();
    QVariantMap getFilterFieldEditTypeMatchingInfo();
    QVariantMap getFilterFieldEditTypeOperatorsMatchingInfo();

    bool cacheLoaded = false;
    QList<DataUnit> dataUnits;
    int lastFoundUnit = -1;
    // The place of each purpose in dataUnits, made again after a removal;
    // a place that no longer names its purpose (the list changed behind
    // it) makes it again as well.
    mutable QHash<QString, int> purposeIndex;
    mutable int purposeIndexSize = -1;
    int indexOfPurpose(const QString &dataPurpose) const;
    QMap<QString, FieldInfo> fieldsCache;
    QList<FieldEditTypeInfo> fieldEditTypes;
    QVariantMap filterFieldEditTypeMatchingInfo;
    QVariantMap filterFieldEditTypeOperatorsMatchingInfo;
    QList<FilterOperatorInfo> filterOperatorInfoList;

signals:
    void showDialog(DBSerial itemId, DBSerial parentId, DBSerial topId, DataHelper::TaskPurpose purpose, bool modal,
                    const QObject *receiver, const char *method);

private:
    void takeOutDataUnit(int index);
};

Q_DECLARE_METATYPE(DataHelper::DataUnit)

// The process-wide registry; the application controller creates it right
// after the database access object.
ZVDATA_EXPORT extern DataHelper *dataHelper;
