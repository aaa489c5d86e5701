#pragma once

#include "zvmetadata_global.h"
#include "dbserial.h"
#include "dbutils.h"
#include "fieldinfo.h"
#include "objectdataunit.h"

#include <QObject>
#include <QScriptValue>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// The script face of the object data helper, registered as
// "objectDataHelper": content data units (obtain, refresh, page, read,
// change, describe), meta queries, metadata and type lookups, field maps,
// record writes, hierarchy codes and files.
//
// Conventions of every slot: a data unit travels as the wrapped
// ObjectDataUnit; record ids are full unsigned 64-bit numbers both ways
// (script numbers, exact up to 2^53; text of digits is read too); values a
// script hands in reach SQL only as bind values. A bad argument never
// raises a script exception: the slot answers its neutral value (undefined,
// -1, false, an empty text or collection) or does nothing. Results are made
// in the engine of the slot's main argument; an argument that belongs to no
// engine gives the neutral value.
//
// Trust levels (the engine property "scriptLevel"): the executing query
// slots answer undefined below 1; privilege mode (no access filters, native
// SQL) is honoured only from level 3 on, for queries as for
// setContentDataUnitPrivilegeMode; native SQL ("NATIVE ...") needs level 3
// too, and a query kept under an alias in privilege mode or as native SQL
// is not rerun from an engine below 3. Below level 3 the aliases a script
// keeps its queries under are its level's own (the program's kept queries
// are neither run, replaced nor cleared from there), and a data unit given
// back (deleteContentDataUnit) is released only when it is of the script's
// own namespace (ObjectDataHelper::getScriptDataUnit).
//
// GUI thread only; the module keeps no state beyond the data-unit operation
// flag and the aliases of privileged kept queries.
class ZVMETADATA_EXPORT ObjectDataHelperScriptHelperModule : public QObject
{
    Q_OBJECT

public:
    explicit ObjectDataHelperScriptHelperModule(QObject *parent = nullptr);

    // The trust level from which privilege mode is honoured.
    static constexpr int privilegeLevel = 3;

public slots:
    bool haveDataUnitsOperation();

    // ---- content data units ----------------------------------------------------------
    QScriptValue getContentDataUnit(QScriptValue objectInfoPropertyValue, QScriptValue parentObjectInfoPropertyValue,
                                    QScriptValue uniqueObjectInfoPropertyValue = QScriptValue());
    QScriptValue getContentDataUnitByAlias(
        QScriptValue objectAlias, QScriptValue objectPurpose = QScriptValue(QStringLiteral("dict_table")),
        QScriptValue parentObjectPurpose = QScriptValue(QStringLiteral("dict_tables")),
        QScriptValue uniqueObjectPurpose = QScriptValue(), bool getPrimaryTableInsteadOfVirtualPartTable = true);
    QScriptValue getMetaDataUnit(QScriptValue objectInfoPropertyValue, QScriptValue parentObjectInfoPropertyValue);
    void deleteContentDataUnit(QScriptValue scriptContentDataUnit);
    void refreshContentDataUnit(QScriptValue scriptContentDataUnit, QScriptValue scriptWhereConditions,
                                QScriptValue scriptBindValues, QScriptValue scriptSortOrders,
                                QScriptValue scriptFieldTypes, QScriptValue scriptFieldMetaAliases);
    void refreshContentDataUnit(QScriptValue scriptContentDataUnit, QScriptValue scriptWhereConditions = QScriptValue(),
                                QScriptValue scriptSortOrders = QScriptValue(),
                                QScriptValue scriptFieldTypes = QScriptValue(),
                                QScriptValue scriptFieldMetaAliases = QScriptValue());
    void refreshContentDataUnitWithCount(QScriptValue scriptContentDataUnit, bool performCountQuery = true);
    void refreshContentDataUnitForInsert(QScriptValue scriptContentDataUnit, int dataItemsCount = 1);
    void prepareContentDataUnitDataItems(QScriptValue scriptContentDataUnit, int offset, int count,
                                         bool needClearOldDataItems = true);
    bool refreshContentDataUnitItemCalcFields(QScriptValue scriptContentDataUnit, int itemNumber = 0);
    QScriptValue getContentDataUnitDataItems(QScriptValue scriptContentDataUnit, int offset = -1, int count = -1);
    QScriptValue getContentDataUnitEmptyDataItem(QScriptValue scriptContentDataUnit);
    void setContentDataUnitDataItems(QScriptValue scriptContentDataUnit, QScriptValue scriptDataItems);
    void setContentDataUnitDataItemsCount(QScriptValue scriptContentDataUnit, int dataItemsCount,
                                          bool makeEmptyDataItems = false);
    int findContentDataUnitDataItem(QScriptValue scriptContentDataUnit, QScriptValue scriptDataItem,
                                    bool findOnlyInPreparedDataItems = false);
    int findContentDataUnitDataItemById(QScriptValue scriptContentDataUnit, QScriptValue itemId,
                                        bool findOnlyInPreparedDataItems = false);
    ObjectDataUnit::DataItem::DataField getContentDataUnitDataField(QScriptValue scriptContentDataUnit,
                                                                    QScriptValue fieldMetaAlias, int itemNumber = 0);
    QScriptValue getContentDataUnitDataFieldMap(QScriptValue scriptContentDataUnit, QScriptValue fieldMetaAlias,
                                                int itemNumber = 0);
    QScriptValue getContentDataUnitFieldValue(QScriptValue scriptContentDataUnit, QScriptValue fieldMetaAlias,
                                              int itemNumber = 0);
    QScriptValue getContentDataUnitFieldView(QScriptValue scriptContentDataUnit, QScriptValue fieldMetaAlias,
                                             int itemNumber = 0);
    QScriptValue getContentDataUnitFieldType(QScriptValue scriptContentDataUnit, QScriptValue fieldMetaAlias,
                                             int itemNumber = 0);
    // dataField: the opaque value of getContentDataUnitDataField (a
    // data-field map is read too; anything else is an empty cell).
    void setContentDataUnitDataField(QScriptValue scriptContentDataUnit, QScriptValue fieldMetaAlias,
                                     QVariant dataField, int itemNumber = 0);
    void setContentDataUnitDataFieldMap(QScriptValue scriptContentDataUnit, QScriptValue fieldMetaAlias,
                                        QScriptValue scriptDataField, int itemNumber = 0);
    void setContentDataUnitFieldValue(QScriptValue scriptContentDataUnit, QScriptValue fieldMetaAlias,
                                      QVariant fieldValue, int itemNumber = 0);
    void setContentDataUnitFieldView(QScriptValue scriptContentDataUnit, QScriptValue fieldMetaAlias,
                                     QString fieldView, int itemNumber = 0);
    void setContentDataUnitFieldType(QScriptValue scriptContentDataUnit, QScriptValue fieldMetaAlias,
                                     QString fieldType, int itemNumber = 0);
    bool isContentDataUnitFieldTypeIsLinkedType(QScriptValue scriptContentDataUnit, QScriptValue fieldMetaAlias);
    QScriptValue getContentDataUnitObjectFields(QScriptValue scriptContentDataUnit, int itemNumber = -1);
    QScriptValue getContentDataUnitObjectFieldsWithDefaultValues(QScriptValue scriptContentDataUnit);
    QScriptValue getContentDataUnitObjectFieldGroups(QScriptValue scriptContentDataUnit);
    QScriptValue getContentDataUnitObjectField(QScriptValue scriptContentDataUnit, QScriptValue fieldMetaAlias,
                                               int itemNumber = -1, bool needAllFields = false);
    QScriptValue getContentDataUnitProperties(QScriptValue scriptContentDataUnit);
    QScriptValue getContentDataUnitProperty(QScriptValue scriptContentDataUnit, QScriptValue propertyName);
    QScriptValue getContentDataUnitTableView(QScriptValue scriptContentDataUnit);
    QScriptValue getContentDataUnitTableFilters(QScriptValue scriptContentDataUnit);
    void setContentDataUnitPrivilegeMode(QScriptValue scriptContentDataUnit, bool privilegeMode);
    bool isContentDataUnitPrivilegeMode(QScriptValue scriptContentDataUnit);
    void setContentDataUnitPrefilled(QScriptValue scriptContentDataUnit, bool prefilled = true);
    bool isContentDataUnitPrefilled(QScriptValue scriptContentDataUnit);
    QScriptValue getDataUnitMetaQueryStr(QScriptValue scriptContentDataUnit);
    QScriptValue getDataUnitCountMetaQueryStr(QScriptValue metaQueryStr);
    QScriptValue deleteContentDataUnitObjects(QScriptValue scriptContentDataUnit, QScriptValue ids);

    // ---- meta queries ------------------------------------------------------------------
    QScriptValue execMetaQuery(QScriptValue scriptMetaQuery, QScriptValue scriptBindValues = QScriptValue(),
                               bool isPrivelegeMode = false, bool simpleSQL = false, bool addAliases = false,
                               bool needFullResult = false, QString connectionName = DBUtils::defaultConnectionName,
                               bool isShowErrorMessageOnError = true);
    QScriptValue execMetaQueryForReuse(QScriptValue scriptMetaQueryAlias, QScriptValue scriptMetaQuery,
                                       QScriptValue scriptBindValues = QScriptValue(), bool isPrivelegeMode = false,
                                       bool simpleSQL = false, bool addAliases = false, bool needFullResult = false,
                                       QString connectionName = DBUtils::defaultConnectionName,
                                       bool isShowErrorMessageOnError = true);
    QScriptValue execMetaQuerySimple(QScriptValue scriptMetaQuery, QScriptValue scriptBindValues = QScriptValue(),
                                     bool isPrivelegeMode = false, bool simpleSQL = true);
    QScriptValue execPreparedMetaQuery(QScriptValue scriptMetaQueryAlias, QScriptValue scriptBindValues = QScriptValue(),
                                       bool addAliases = false, bool needFullResult = false,
                                       bool isShowErrorMessageOnError = true);
    void clearPreparedMetaQuery(QScriptValue scriptMetaQueryAlias);

    // ---- metadata and type lookups -----------------------------------------------------
    QScriptValue getObjectInfo(QScriptValue objectPurpose, QScriptValue objectId = QScriptValue(0));
    QScriptValue getObjectInfoByAlias(QScriptValue objectAlias,
                                      QScriptValue objectPurpose = QScriptValue(QStringLiteral("dict_table")),
                                      QScriptValue parentObjectPurpose = QScriptValue(QStringLiteral("dict_tables")));
    QScriptValue fillObjectAlias(QScriptValue objectId, QScriptValue objectPurpose, QScriptValue parentObjectPurpose);
    QScriptValue findObjectChilds(QScriptValue childObjectPurpose, QScriptValue childParentObjectPurpose,
                                  QScriptValue objectAlias,
                                  QScriptValue objectPurpose = QScriptValue(QStringLiteral("dict_table")),
                                  QScriptValue parentObjectPurpose = QScriptValue(QStringLiteral("dict_tables")));
    QScriptValue findObjectProperty(QScriptValue scriptProperties, QScriptValue name);
    QScriptValue findTypeAliasById(QScriptValue typeId);
    QScriptValue getTypeId(QScriptValue typeAlias);
    QScriptValue getTypeAlias(QScriptValue typeId);
    QScriptValue getFieldTypeId(QScriptValue fieldTypeAlias);
    QScriptValue getFieldTypeAlias(QScriptValue fieldTypeId);
    QScriptValue getTypeEditTypeByAlias(QScriptValue typeAlias);
    QScriptValue getTypeTableAliasByAlias(QScriptValue typeAlias);
    QScriptValue getTableAliasByTypeAlias(QScriptValue typeAlias);
    QScriptValue getTypeAliasByTableAlias(QScriptValue tableMetaAlias);
    QScriptValue getFieldInfo(QScriptValue fieldMetaAlias, QScriptValue tableMetaAlias,
                              QScriptValue fieldObjectPurpose = QScriptValue(QStringLiteral("table_field")),
                              QScriptValue tableObjectPurpose = QScriptValue(QStringLiteral("dict_table")),
                              QScriptValue tableParentObjectPurpose = QScriptValue(QStringLiteral("dict_tables")));
    QScriptValue getFieldInfoByTypeAlias(QScriptValue typeAlias);
    bool isLinkedType(QScriptValue editType);
    bool isLinkedTypeFieldInfo(QScriptValue fieldInfoScriptValue);
    QScriptValue getLinkObjectTypeAlias(QScriptValue tableMetaAlias);
    QScriptValue getViewByValueAndTypeAlias(QScriptValue value, QScriptValue typeAlias);
    QScriptValue getUuidByValueAndTypeAlias(QScriptValue value, QScriptValue typeAlias);
    bool existsDBTable(QString aliasTable);
    QScriptValue getMenuSubsystemId();
    void setOption(QString optionName, QScriptValue optionValue);
    void saveOption(QString optionName, QScriptValue optionValue);
    QScriptValue getOption(QScriptValue optionName);
    QScriptValue getSettingValue(QScriptValue settingName, QScriptValue columnModifytable);
    void setSettingValue(QString settingName, QString settingValue, int columnModifytable,
                         QString settingTableName = QString());
    QVariantList getSavedFiltersData(QVariantMap params = QVariantMap());
    QScriptValue getFieldEditTypeIcons();
    QScriptValue convertFieldValueForBind(QString _dictAlias, QString _fieldAlias, QScriptValue _fieldValue);
    DBSerial getInitialInternalId();

    // ---- object fields and item lists --------------------------------------------------
    // fieldInfo: a FieldInfo value, or its map form; anything else is the
    // empty description.
    QVariantMap getObjectField(QVariant fieldInfo);
    QScriptValue getTableFields(QScriptValue mainTableAlias, QScriptValue partTableAlias = QScriptValue());
    QScriptValue getLinkFieldInfoMap(QScriptValue tableMetaAlias, QScriptValue tablePartMetaAlias);
    QVariantList getItemFormFieldsForObject(QScriptValue scriptContentDataUnit, QScriptValue fieldTypes = QScriptValue());
    QVariantMap getChangesHistoryFieldsForObject(QScriptValue scriptContentDataUnit);
    QVariantList getQueryObjectFields(QScriptValue metaQueryStr);
    QVariantList getMetaQueryFields(QScriptValue metaQueryStr);
    QScriptValue getObjectItemsDataItems(QScriptValue scriptObjectItems);
    QScriptValue getObjectItemsDataItemsWithStates(QScriptValue scriptObjectItems);
    QScriptValue getObjectItemsTableMetaAlias(QScriptValue scriptObjectItems);

    // ---- record writes, hierarchy codes and files ---------------------------------------
    QScriptValue insertObject(QScriptValue scriptContentDataUnit, int itemNumber = 0);
    QScriptValue insertObjectWithUUID(QScriptValue scriptContentDataUnit, int itemNumber = 0);
    QScriptValue insertObjects(QScriptValue scriptContentDataUnit, QScriptValue itemNumbers = QScriptValue());
    QScriptValue updateObject(QScriptValue scriptContentDataUnit, int itemNumber = 0);
    QScriptValue saveObject(QScriptValue scriptContentDataUnit, int itemNumber = 0);
    QScriptValue deleteObject(QScriptValue scriptContentDataUnit, int itemNumber = 0);
    QScriptValue deleteObjects(QScriptValue scriptContentDataUnit, QScriptValue ids);
    bool calcCodesByHierarchy(QString tableMetaAlias);
    QScriptValue checkPositionInheritanceCyrcle(QScriptValue _classifierId, QScriptValue _recordUuid,
                                                QScriptValue _targetClassifierId, QScriptValue _targetRecordUuid);
    QScriptValue uploadFileToDb(QScriptValue filePath);
    QScriptValue uploadFileToUploads(QScriptValue oid, QScriptValue filePath);
    QScriptValue replaceFileInUploads(QScriptValue fileRecordId, QScriptValue oid, QScriptValue filePath);
    QScriptValue loadFileFromDB(QScriptValue oid, QScriptValue filePath);
    QScriptValue loadFileFromDBById(QScriptValue fileRecordId, QScriptValue filePath);
    void saveAllFunctionalFeaturesValues();
    bool updateStatusModelsCache();

private:
    void startDataUnitsOperation();
    void stopDataUnitsOperation();

    QScriptValue returnDataUnit(ObjectDataUnit *unit, const QScriptValue &mainArgument);
    QScriptValue executeForReuse(const QString &alias, const QScriptValue &scriptMetaQuery,
                                 const QScriptValue &scriptBindValues, bool isPrivelegeMode, bool simpleSQL,
                                 bool addAliases, bool needFullResult, const QString &connectionName,
                                 bool isShowErrorMessageOnError);
    QScriptValue singleRecordWrite(const QScriptValue &scriptContentDataUnit, int itemNumber, int kind);
    bool positionReachesTarget(ObjectDataUnit *unit, quint64 classifierId, const QString &recordUuid,
                               quint64 targetClassifierId, const QString &targetRecordUuid, QSet<QString> &visited);
    QScriptValue objectItemsDataItems(const QScriptValue &scriptObjectItems, bool withStates);

    bool dataUnitsOperation = false;
    // Aliases of kept queries this module prepared in privilege mode.
    QSet<QString> privilegedPreparedAliases;
};

namespace zvscriptdata {

// A script object read as name -> value: one bind value (kind 0) per
// non-empty name, in ascending name order; anything else (an array, a
// wrapped object, a function) gives none. What every script module's
// query slot takes as its bind values.
ZVMETADATA_EXPORT QueryBindValueList bindValuesOf(const QScriptValue &value);

} // namespace zvscriptdata
