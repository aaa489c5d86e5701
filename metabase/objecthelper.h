#pragma once

#include "zvmetabase_global.h"
#include "datahelper.h"
#include "dbserial.h"
#include "dbutils.h"
#include "fieldinfo.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <utility>
#include <vector>

class ObjectProperty;
namespace ObjectHelperPrivate {
struct PreparedCache;
}
typedef QSharedPointer<ObjectProperty> ObjectPropertyPointer;
typedef QList<ObjectPropertyPointer> ObjectPropertyList;

// The process-wide model of the metabase: the object units of the data
// storages, the per-object cache of what has been found out about each
// metadata object, the per-unit caches built at start-up, and the type,
// field-type and subscription caches. Everything runs on the caller's
// thread (the GUI thread in practice); only the per-object cache is locked.
class ZVMETABASE_EXPORT ObjectHelper : public QObject
{
    Q_OBJECT

public:
    // The name of an operation on an object ("GET", "POST", "PUT", ...). Signal
    // and slot signatures of the business logic use this name literally.
    typedef QString ObjectOperation;

    // ---- identity of one metadata object or record ----------------------------
    struct ZVMETABASE_EXPORT ObjectInfo
    {
        ObjectInfo(const QString &_objectPurpose = QString(), DBSerial _objectId = 0, DBSerial _moduleId = 0,
                   const QVariantMap &_properties = QVariantMap());
        ObjectInfo(const QString &_objectPurpose, const QVariantMap &_properties);
        explicit ObjectInfo(const QVariantMap &map);
        ObjectInfo(const ObjectInfo &other) = default;
        ObjectInfo(ObjectInfo &&other) noexcept = default;
        ObjectInfo &operator=(const ObjectInfo &other) = default;
        ObjectInfo &operator=(ObjectInfo &&other) noexcept = default;
        ~ObjectInfo() = default;

        bool isEmpty() const;
        bool isNew() const;
        bool operator==(const ObjectInfo &other) const;
        bool operator!=(const ObjectInfo &other) const;
        bool compareProperties(const ObjectInfo &other) const;
        QVariantMap toMap(bool withLongKeys) const;
        void fromMap(const QVariantMap &map);
        QString getHash() const;
        QString getPropertiesHash() const;
        // "type alias (id)" for messages; asks the global objectHelper.
        QString getReadableString() const;

        static QVariantList objectInfosToVariantList(const QList<ObjectInfo> &objectInfos);
        static QList<ObjectInfo> objectInfosFromVariantList(const QVariantList &list);

        QString objectPurpose;
        DBSerial objectId = 0;
        DBSerial moduleId = 0;
        QVariantMap properties;
    };

    // ---- cache records --------------------------------------------------------
    struct ZVMETABASE_EXPORT ObjectCache
    {
        ObjectCache() = default;
        explicit ObjectCache(const QVariantMap &map);

        QVariantMap toMap() const;
        void fromMap(const QVariantMap &map);
        QString getCacheKey() const;
        static QString getCacheKey(const ObjectCache &objectCache);
        static QString getCacheKey(const QString &objectAlias, const ObjectInfo &objectInfo,
                                   const ObjectInfo &parentObjectInfo);
        bool isEmpty() const;

        static QVariantHash objectCachesToVariantHash(const QHash<QString, ObjectCache> &objectCaches);
        static QHash<QString, ObjectCache> objectCachesFromVariantHash(const QVariantHash &hash);

        QString objectAlias;
        ObjectInfo objectInfo;
        ObjectInfo parentObjectInfo;
        ObjectInfo resultObjectInfo;
        QString caption;
        QString description;
        QString alias;
        QString typeAlias;
        QString uuid;
        QString tableName;
        QString fieldName;
        QString imageSuffix;
        QVariant image;
        QVariant menuImage;
        FieldInfo fieldInfo;
    };

    struct ZVMETABASE_EXPORT ObjectChildCache
    {
        ObjectChildCache() = default;
        explicit ObjectChildCache(const QVariantMap &map);

        QVariantMap toMap() const;
        void fromMap(const QVariantMap &map);

        static QVariantList objectChildsCacheToVariantList(const QList<ObjectChildCache> &list);
        static QList<ObjectChildCache> objectChildsCacheFromVariantList(const QVariantList &list);

        DBSerial id = 0;
        DBSerial parentId = 0;
        DBSerial moduleId = 0;
    };

    struct ZVMETABASE_EXPORT TypeCache
    {
        TypeCache() = default;
        explicit TypeCache(const QVariantMap &map);

        QVariantMap toMap() const;
        void fromMap(const QVariantMap &map);

        static QVariantMap typeCachesToVariantMap(const QMap<DBSerial, TypeCache> &typeCaches);
        static QMap<DBSerial, TypeCache> typeCachesFromVariantMap(const QVariantMap &map);
        static QVariantMap typeCachesByAliasToVariantMap(const QMap<QString, DBSerial> &typeCachesByAlias);
        static QMap<QString, DBSerial> typeCachesByAliasFromVariantMap(const QVariantMap &map);

        DBSerial id = 0;
        QString uuid;
        QString alias;
        QString nameFull;
        QString nameShort;
        DBSerial tableId = 0;
        QString tableAlias;
        QString tableNameEntity;
        QString dbType;
        QString dataConversionRule;
        QString editType;
    };

    struct ZVMETABASE_EXPORT FieldTypeCache
    {
        FieldTypeCache() = default;
        explicit FieldTypeCache(const QVariantMap &map);

        QVariantMap toMap() const;
        void fromMap(const QVariantMap &map);

        static QVariantMap fieldTypeCachesToVariantMap(const QMap<DBSerial, FieldTypeCache> &fieldTypeCaches);
        static QMap<DBSerial, FieldTypeCache> fieldTypeCachesFromVariantMap(const QVariantMap &map);
        static QVariantMap fieldTypeCachesByAliasToVariantMap(const QMap<QString, DBSerial> &fieldTypeCachesByAlias);
        static QMap<QString, DBSerial> fieldTypeCachesByAliasFromVariantMap(const QVariantMap &map);

        DBSerial id = 0;
        QString uuid;
        QString alias;
        QString nameFull;
        QString description;
    };

    struct ZVMETABASE_EXPORT SubsystemChildObjectInfo
    {
        SubsystemChildObjectInfo();
        explicit SubsystemChildObjectInfo(const QVariantMap &map);

        QVariantMap toMap() const;
        void fromMap(const QVariantMap &map);

        static QVariantList subsystemChildObjectInfosToVariantList(const QList<SubsystemChildObjectInfo> &list);
        static QList<SubsystemChildObjectInfo> subsystemChildObjectInfosFromVariantList(const QVariantList &list);

        DBSerial id = 0;
        ObjectInfo objectInfo;
        QString caption;
        QString menuCaption;
        QString description;
        QString menuDescription;
        QVariant image;
        QVariant menuImage;
        QVariantMap params;
        bool execChildLogic = false;
    };

    // One subscription run by the application (not by a database trigger).
    struct ZVMETABASE_EXPORT SubscriptionCache
    {
        SubscriptionCache() = default;
        explicit SubscriptionCache(const QVariantMap &map);

        QVariantMap toMap() const;
        void fromMap(const QVariantMap &map);

        static QVariantMap subscriptionCachesToVariantMap(const QMap<DBSerial, SubscriptionCache> &subscriptionCaches);
        static QMap<DBSerial, SubscriptionCache> subscriptionCachesFromVariantMap(const QVariantMap &map);

        DBSerial id = 0;
        QString uuid;
        QString alias;
        DBSerial eventId = 0;
        QString eventName;
        QString scriptName;
        QString scriptText;
        QList<ObjectInfo> subscribers;
    };

    // One option of the project; the option model fills the list.
    struct ZVMETABASE_EXPORT OptionCache
    {
        OptionCache() = default;

        QVariantMap toMap() const;
        bool isEmpty() const;

        ObjectInfo objectInfo;
        DBSerial id = 0;
        DBSerial typeId = 0;
        FieldInfo typeInfo;
        bool isConst = false;
        bool isSystem = false;
        bool isStyle = false;
        bool isHiddenForUser = false;
        QString name;
        QString comment;
        QString description;
        QVariant value;
    };

    // One functional feature of the project; the feature model fills the list.
    struct ZVMETABASE_EXPORT FunctionalFeatureCache
    {
        FunctionalFeatureCache() = default;

        QVariantMap toMap() const;
        bool isEmpty() const;

        ObjectInfo objectInfo;
        DBSerial id = 0;
        FieldInfo typeInfo;
        QString name;
        QString comment;
        QString description;
        bool useAccessRights = false;
        bool value = false;
    };

    // One object governed by a functional feature.
    struct ZVMETABASE_EXPORT FunctionalFeatureChildObjectInfo
    {
        FunctionalFeatureChildObjectInfo() = default;
        explicit FunctionalFeatureChildObjectInfo(const QVariantMap &map);

        QVariantMap toMap() const;
        void fromMap(const QVariantMap &map);

        static QVariantList functionalFeatureChildObjectInfosToVariantList(
            const QList<FunctionalFeatureChildObjectInfo> &list);
        static QList<FunctionalFeatureChildObjectInfo> functionalFeatureChildObjectInfosFromVariantList(
            const QVariantList &list);

        DBSerial id = 0;
        ObjectInfo objectInfo;
    };

    // ---- object units of the data storages -------------------------------------
    struct ZVMETABASE_EXPORT ObjectChildUnit
    {
        ObjectChildUnit(const QString &_purpose = QString(), const QString &_selectQuery = QString(),
                        const QString &_selectQueryForCache = QString(), const QString &_addQuery = QString(),
                        const QString &_pasteQuery = QString(), const QStringList &_friendPurposes = QStringList(),
                        const QString &_pasteDataQuery = QString(),
                        const QStringList &_objectsForRefresh = QStringList(), bool _hiddenInLiteMode = false);
        ObjectChildUnit(const ObjectChildUnit &other) = default;
        ObjectChildUnit(ObjectChildUnit &&other) noexcept = default;
        ObjectChildUnit &operator=(const ObjectChildUnit &other) = default;
        ObjectChildUnit &operator=(ObjectChildUnit &&other) noexcept = default;

        void setHiddenInLiteMode(bool flag);

        QString purpose;
        QString selectQuery;
        QString selectQueryForCache;
        QString addQuery;
        QString pasteQuery;
        QStringList friendPurposes;
        QString pasteDataQuery;
        QStringList objectsForRefresh;
        bool hiddenInLiteMode = false;
    };

    struct ZVMETABASE_EXPORT ObjectUnitJump
    {
        ObjectUnitJump(const QString &_jumpQuery = QString(), const QString &_caption = QString(),
                       const QString &_group = QString(), const QString &_needJumpCheckQuery = QString(),
                       const QString &_icon = QString());

        QString jumpQuery;
        QString caption;
        QString group;
        QString needJumpCheckQuery;
        QString icon;
    };

    struct ZVMETABASE_EXPORT ObjectUnitTemplate
    {
        QString caption;
        QString file;
        QString group;
        QString purpose;
        bool component = false;
        bool isDefault = false;
    };

    struct ZVMETABASE_EXPORT ObjectUnitScript
    {
        QString caption;
        QString folder;
        QString templateName;
        QString purpose;
        bool isDefault = false;
    };

    struct ZVMETABASE_EXPORT ObjectUnit
    {
        ObjectUnit(const QString &_purpose = QString());

        bool isEmpty() const;
        // The unit's image followed by the object's image suffix.
        QString getImage(const ObjectInfo &objectInfo, bool reload,
                         const QString &connectionName = DBUtils::defaultConnectionName) const;

        QString purpose;
        QString image;
        QString caption;
        QString captionQuery;
        QString captionQueryForCache;
        QString descriptionQuery;
        QString descriptionQueryForCache;
        QString aliasQuery;
        QString aliasQueryForCache;
        QString typeAlias;
        QString typeAliasQuery;
        QString uuidQuery;
        QString imageSuffixQuery;
        QString imageSuffixQueryForCache;
        QString imageQuery;
        QString menuImageQuery;
        QMap<QString, QString> deleteConditions;
        QString deleteQuery;
        bool haveEntity = false;
        bool forSubsystem = false;
        bool forFunctionalFeature = false;
        QList<ObjectChildUnit> childUnits;
        QList<ObjectUnitTemplate> templates;
        QList<ObjectUnitScript> scripts;
        QList<ObjectUnitJump> jumps;
    };

    // ==== region: nested record types of the field, option and schema model ====
    // -- field and option model: begin --
    // (the option, feature and subscription records are declared above)
    // -- field and option model: end --
    // (MetaBaseSchema, MetaBaseTable, MetaBaseChange, MetaBaseLogEntry, ... are
    // declared in a header of their own and included here.)
    // -- schema model: begin --
#include "objecthelper_schema.h"
    // -- schema model: end --
    // ==== end of region =========================================================

    explicit ObjectHelper(const QString &_metaSchema, QObject *parent = nullptr);
    ~ObjectHelper() override;

    // Runs fn on the per-object entry of the key (created when missing) with
    // the mutex held, then releases the mutex and stores a copy of the entry
    // in the persistent cache. The database write runs unlocked, since it
    // processes pending events, and a handler that looks an object up there
    // would lock the non-recursive mutex a second time.
    void updateObjectCache(const QString &objectAlias, const ObjectInfo &objectInfo,
                           const ObjectInfo &parentObjectInfo, const std::function<void(ObjectCache &)> &fn);
    // A copy of the entry of the key, or a default entry when there is none;
    // nothing is created.
    ObjectCache objectCacheCopy(const QString &objectAlias, const ObjectInfo &objectInfo,
                                const ObjectInfo &parentObjectInfo);
    bool isCacheLoaded() const { return cacheLoaded; }

    // Every operation below is a public slot, in the order the helper's
    // meta-object lists them (all forms of one name together; a default
    // argument adds a shorter entry). The twenty database access points
    // among them are virtual, in the order the proxy overrides them; the
    // entries taking a request map are what an application server runs.
public slots:
    void init();
    void loadObjectUnitsFromFile(QString objectUnitsModel);
    virtual void prepareCache();
    QVariant getCache();
    void setCache(QVariantMap cacheMap);
    void clearCache();
    void clearObjectCaches();
    QString getObjectCacheVersion();
    void loadObjectCacheFromCache();
    void addModulesToScriptHelper();
    QString getCurrentMetaSchema();
    void setCurrentMetaSchema(QString _metaSchema);
    QString getCurrentPackage();
    void setCurrentPackage(QString _package);
    QString setTemplatesToQuery(QString queryStr);
    ObjectHelper::ObjectUnit findObjectUnit(DataHelper::TaskPurpose unitPurpose);
    ObjectHelper::ObjectUnit findObjectUnit(const ObjectHelper::ObjectInfo &objectInfo);
    QList<ObjectHelper::ObjectInfo> findObjectChilds(const ObjectHelper::ObjectInfo &objectInfo,
                                                     const ObjectHelper::ObjectInfo &childObjectInfo,
                                                     bool forceExecQuery = false,
                                                     QString connectionName = DBUtils::defaultConnectionName);
    QVariant findObjectChilds(QVariantMap queryMap);
    virtual QList<ObjectHelper::ObjectInfo> findObjectChildsFromDb(
        const ObjectHelper::ObjectInfo &objectInfo, const ObjectHelper::ObjectInfo &childObjectInfo,
        bool forceExecQuery = false, QString connectionName = DBUtils::defaultConnectionName);
    QList<ObjectHelper::ObjectInfo> findObjectsChilds(const QList<ObjectHelper::ObjectInfo> &objectInfos,
                                                      const QList<ObjectHelper::ObjectInfo> &childObjectInfos,
                                                      bool forceExecQuery = false);
    ObjectHelper::ObjectInfo getObjectInfoOfUserDataUnitObjectInfo(const ObjectHelper::ObjectInfo &objectInfo);
    ObjectPropertyPointer findProperty(const ObjectPropertyList &properties, QString name,
                                       QString objectName = QString());
    ObjectPropertyPointer findProperty(const ObjectPropertyList &mainProperties,
                                       const ObjectPropertyList &additionalProperties, QString name,
                                       QString objectName = QString());
    bool checkProperty(const ObjectPropertyList &properties, QString name, bool defaultValue = false);
    QString getPropertiesString(const ObjectPropertyList &properties);
    void clearObjectsCaches();
    void makeObjectCache(const ObjectHelper::ObjectUnit &objectUnit);
    QHash<DBSerial, QString> fillObjectCache(QString queryStr);
    QVariant fillObjectCache(QVariantMap queryMap);
    virtual QHash<DBSerial, QString> fillObjectCacheFromDb(QString queryStr);
    void makeObjectChildsCache(const ObjectHelper::ObjectUnit &objectUnit, const ObjectHelper::ObjectChildUnit &child);
    QList<ObjectHelper::ObjectChildCache> fillObjectChildsCache(QString queryStr);
    QVariant fillObjectChildsCache(QVariantMap queryMap);
    virtual QList<ObjectHelper::ObjectChildCache> fillObjectChildsCacheFromDb(QString queryStr);
    void addObjectToCache(const ObjectHelper::ObjectInfo &objectInfo);
    QString objectsChildsCacheKey(const ObjectHelper::ObjectUnit &objectUnit, const ObjectHelper::ObjectChildUnit &child);
    void saveObjectCacheToCashe(const ObjectHelper::ObjectCache &objectCache);
    ObjectHelper::ObjectCache *getObjectCache(const ObjectHelper::ObjectCache &objectCache);
    ObjectHelper::ObjectCache *getObjectCache(const ObjectHelper::ObjectInfo &objectInfo,
                                              const ObjectHelper::ObjectInfo &parentObjectInfo = ObjectInfo());
    ObjectHelper::ObjectCache *getObjectCache(QString objectAlias, const ObjectHelper::ObjectInfo &objectInfo,
                                              const ObjectHelper::ObjectInfo &parentObjectInfo);
    // Returns with the mutex locked: the caller writes the entry and unlocks
    // (see updateObjectCache for the form that stores the entry safely).
    ObjectHelper::ObjectCache *getObjectCacheForSet(const ObjectHelper::ObjectInfo &objectInfo,
                                                    const ObjectHelper::ObjectInfo &parentObjectInfo = ObjectInfo());
    ObjectHelper::ObjectCache *getObjectCacheForSet(QString objectAlias, const ObjectHelper::ObjectInfo &objectInfo,
                                                    const ObjectHelper::ObjectInfo &parentObjectInfo);
    QString fillCaption(DataHelper::TaskPurpose purpose);
    QVariant fillObjectProperty(const ObjectHelper::ObjectInfo &objectInfo, QString queryStr,
                                QString connectionName = DBUtils::defaultConnectionName);
    QVariant fillObjectProperty(QVariantMap queryMap);
    virtual QVariant fillObjectPropertyFromDb(const ObjectHelper::ObjectInfo &objectInfo, QString queryStr,
                                              QString connectionName = DBUtils::defaultConnectionName);
    QString fillObjectCaption(const ObjectHelper::ObjectInfo &objectInfo, bool reload = false,
                              QString connectionName = DBUtils::defaultConnectionName);
    QString fillObjectDescription(const ObjectHelper::ObjectInfo &objectInfo, bool reload = false,
                                  QString connectionName = DBUtils::defaultConnectionName);
    QString fillObjectAlias(const ObjectHelper::ObjectInfo &objectInfo,
                            const ObjectHelper::ObjectInfo &parentObjectInfo = ObjectInfo(), bool reload = false,
                            QString connectionName = DBUtils::defaultConnectionName);
    QString fillObjectTypeAlias(const ObjectHelper::ObjectInfo &objectInfo, bool reload = false,
                                QString connectionName = DBUtils::defaultConnectionName);
    QString fillObjectTableTypeAlias(const ObjectHelper::ObjectInfo &objectInfo,
                                     const ObjectHelper::ObjectInfo &parentObjectInfo, bool reload = false,
                                     QString connectionName = DBUtils::defaultConnectionName);
    QString fillObjectUuid(const ObjectHelper::ObjectInfo &objectInfo, bool reload = false,
                           QString connectionName = DBUtils::defaultConnectionName);
    QString fillObjectImageSuffix(const ObjectHelper::ObjectInfo &objectInfo, bool reload = false,
                                  QString connectionName = DBUtils::defaultConnectionName);
    QVariant fillObjectImageData(const ObjectHelper::ObjectInfo &objectInfo, bool forMenu = false,
                                 bool reload = false, QString connectionName = DBUtils::defaultConnectionName);
    QString fillObjectTableName(const ObjectHelper::ObjectInfo &objectInfo, bool reload = false,
                                QString connectionName = DBUtils::defaultConnectionName);
    QString fillObjectFieldName(const ObjectHelper::ObjectInfo &objectInfo, bool reload = false,
                                QString connectionName = DBUtils::defaultConnectionName);
    QString getObjectTypeAlias(DataHelper::TaskPurpose objectPurpose);
    QString getObjectPurpose(QString objectTypeAlias);
    virtual QList<ObjectHelper::ObjectInfo> getCommitRegisters(DBSerial tableId);
    QVariant getCommitRegisters(QVariantMap queryMap);
    QStringList getCommitRegisterAliases(DBSerial tableId);
    virtual QList<ObjectHelper::SubsystemChildObjectInfo> getSubsystemChilds(DBSerial subsystemId);
    QVariant getSubsystemChilds(QVariantMap queryMap);
    virtual QList<ObjectHelper::ObjectInfo> getSubscriptionChilds(DBSerial subscriptionId);
    QVariant getSubscriptionChilds(QVariantMap queryMap);
    virtual QList<ObjectHelper::FunctionalFeatureChildObjectInfo> getFunctionalFeatureChilds(
        DBSerial functionalFeatureId);
    QVariant getFunctionalFeatureChilds(QVariantMap queryMap);
    void clearOptions();
    void addOption(const ObjectHelper::OptionCache &optionCache);
    QList<ObjectHelper::OptionCache> getOptions();
    QString getOptionName(DBSerial optionId);
    bool haveOption(QString optionName);
    bool isStyleOption(QString optionName);
    QVariant getOptionValue(QString optionName, QVariant defaultValue = QVariant());
    QVariant getOptionValue(DBSerial optionId);
    ObjectHelper::OptionCache getOptionCache(QString optionName);
    bool isOptionString(QString str);
    QVariant getOptionValueForString(QString str);
    QString insertOptionValuesToString(QString str);
    void setOptionValue(QString optionName, QVariant optionValue);
    QVariant getOptionValueFromMeta(QString optionName);
    bool haveOptionInMeta(QString optionName);
    // Orders options by caption (their comments, compared code unit by code
    // unit); a slot, so scripts sort with it too.
    static bool lessThenByOptionCacheComment(const ObjectHelper::OptionCache &optionCache1,
                                             const ObjectHelper::OptionCache &optionCache2);
    void clearFunctionalFeatures();
    void addFunctionalFeature(const ObjectHelper::FunctionalFeatureCache &functionalFeatureCache);
    QList<ObjectHelper::FunctionalFeatureCache> getFunctionalFeatures();
    QList<DBSerial> getFunctionalFeatureIds();
    QString getFunctionalFeatureName(DBSerial functionalFeatureId);
    bool haveFunctionalFeature(QString functionalFeatureName);
    bool getFunctionalFeatureValue(QString functionalFeatureName);
    bool getFunctionalFeatureValue(DBSerial functionalFeatureId);
    bool isFunctionalFeatureUseAccessRights(DBSerial functionalFeatureId);
    ObjectHelper::FunctionalFeatureCache getFunctionalFeatureCache(QString functionalFeatureName);
    void setFunctionalFeatureValue(QString functionalFeatureName, bool functionalFeatureValue);
    QMap<DBSerial, ObjectHelper::TypeCache> getTypeCaches();
    QMap<QString, QString> getTypes();
    ObjectHelper::TypeCache getTypeCache(DBSerial typeId);
    DBSerial getTypeId(QString typeAlias);
    QString getTypeNameByAlias(QString typeAlias);
    QString getTypeEditTypeByAlias(QString typeAlias);
    QString getTypeTableAliasByAlias(QString typeAlias);
    DBSerial getTypeIdByUuid(QString typeUuid);
    DBSerial getTypeIdByTableId(DBSerial tableId);
    QString getTypeAlias(DBSerial typeId);
    QString getTypeAliasByTableAlias(QString tableMetaAlias);
    QString getTypeAliasByName(QString typeName);
    QString getTypeAliasByNameEntity(QString typeTableNameEntity);
    DBSerial getTypeTableId(DBSerial typeId);
    QString getTypeName(DBSerial typeId);
    QString getTypeEditType(DBSerial typeId);
    FieldType getTypeByTableAlias(QString tableMetaAlias);
    QMap<DBSerial, ObjectHelper::FieldTypeCache> getFieldTypeCaches();
    DBSerial getFieldTypeId(QString fieldTypeAlias);
    QString getFieldTypeAlias(DBSerial fieldTypeId);
    QList<ObjectHelper::SubscriptionCache> getSubscriptionsOfSubscriber(const ObjectHelper::ObjectInfo &objectInfo,
                                                                        QString eventName);
    QMap<QString, QString> getSubscriptionEvents();
    FieldInfo getObject(QString objectAlias, const ObjectHelper::ObjectInfo &objectInfo,
                        const ObjectHelper::ObjectInfo &parentObjectInfo, bool addToCache = true);
    QVariant getObject(QVariantMap queryMap);
    virtual FieldInfo getObjectFromDb(QString objectAlias, const ObjectHelper::ObjectInfo &objectInfo,
                                      const ObjectHelper::ObjectInfo &parentObjectInfo, bool addToCache = true);
    ObjectHelper::ObjectInfo getObjectByAlias(QString _objectAlias);
    ObjectHelper::ObjectInfo getObjectByAlias(QString _objectAlias, const ObjectHelper::ObjectInfo &objectInfo,
                                              const ObjectHelper::ObjectInfo &parentObjectInfo);
    QVariant getObjectByAlias(QVariantMap queryMap);
    virtual ObjectHelper::ObjectInfo getObjectByAliasFromDb(QString objectAlias,
                                                            const ObjectHelper::ObjectInfo &objectInfo,
                                                            const ObjectHelper::ObjectInfo &parentObjectInfo);
    ObjectHelper::ObjectInfo getObjectByUuid(QString _objectUuid, const ObjectHelper::ObjectInfo &objectInfo,
                                             const ObjectHelper::ObjectInfo &parentObjectInfo);
    QVariant getObjectByUuid(QVariantMap queryMap);
    virtual ObjectHelper::ObjectInfo getObjectByUuidFromDb(QString objectUuid,
                                                           const ObjectHelper::ObjectInfo &objectInfo,
                                                           const ObjectHelper::ObjectInfo &parentObjectInfo);
    QString getObjectPurposeByAlias(QString purposeAlias, QString parentPurposeAlias = QString());
    ObjectHelper::ObjectInfo getObjectParent(const ObjectHelper::ObjectInfo &objectInfo,
                                             QString connectionName = DBUtils::defaultConnectionName);
    QVariant getObjectParent(QVariantMap queryMap);
    virtual ObjectHelper::ObjectInfo getObjectParentFromDb(const ObjectHelper::ObjectInfo &objectInfo,
                                                           QString connectionName = DBUtils::defaultConnectionName);
    ObjectHelper::ObjectInfo getSimpleObjectInfo(const ObjectHelper::ObjectInfo &objectInfo);
    bool checkObjectIsItem(const ObjectHelper::ObjectInfo &objectInfo);
    bool checkObjectForFavorites(const ObjectHelper::ObjectInfo &objectInfo);
    bool checkTableIsForWriteHistory(QString tableAlias, QString tableDbName);
    QList<ObjectHelper::ObjectInfo> getObjectChilds(const ObjectHelper::ObjectInfo &objectInfo);
    QList<FieldInfo> getObjectFields(const ObjectHelper::ObjectInfo &objectInfo,
                                     QStringList fieldTypes = QStringList(),
                                     QStringList fieldMetaAliases = QStringList());
    QList<FieldInfo> getObjectFieldGroups(const ObjectHelper::ObjectInfo &objectInfo);
    virtual QList<FieldInfo> getComplexFields(const FieldInfo &fieldInfo);
    QVariant getComplexFields(QVariantMap queryMap);
    FieldInfo getFieldInfoByType(const FieldInfo &fieldInfo, QVariant type);
    DataHelper::TaskPurpose getFieldPurpose(QString fieldDBAlias, const ObjectHelper::ObjectInfo &tableInfo);
    ObjectHelper::ObjectInfo getLinkTable(const ObjectHelper::ObjectInfo &objectInfo,
                                          const ObjectHelper::ObjectInfo &linkedObjectInfo);
    QVariant getLinkTable(QVariantMap queryMap);
    virtual ObjectHelper::ObjectInfo getLinkTableFromDb(const ObjectHelper::ObjectInfo &objectInfo,
                                                        const ObjectHelper::ObjectInfo &linkedObjectInfo);
    FieldInfo getLinkField(const ObjectHelper::ObjectInfo &objectInfo,
                           const ObjectHelper::ObjectInfo &linkedObjectInfo);
    QVariant getLinkField(QVariantMap queryMap);
    virtual FieldInfo getLinkFieldFromDb(const ObjectHelper::ObjectInfo &objectInfo,
                                         const ObjectHelper::ObjectInfo &linkedObjectInfo);
    virtual FieldInfo getPrimaryTableInfo(const FieldInfo &untouchableTableInfo);
    QVariant getPrimaryTableInfo(QVariantMap queryMap);
    virtual QVariant getProjectSetting(QString settingName, QString connectionName);
    QVariant getProjectSetting(QVariantMap queryMap);
    DataHelper::TaskPurpose generateDataUnitPurpose(const ObjectHelper::ObjectInfo &objectInfo,
                                                    const ObjectHelper::ObjectInfo &linkedObjectInfo = ObjectInfo(),
                                                    const ObjectHelper::ObjectInfo &uniqueObjectInfo = ObjectInfo());
    DataHelper::TaskPurpose createDataUnit(const ObjectHelper::ObjectInfo &objectInfo,
                                           const ObjectHelper::ObjectInfo &linkedObjectInfo = ObjectInfo(),
                                           const ObjectHelper::ObjectInfo &uniqueObjectInfo = ObjectInfo());
    void fillDataUnitFields(DataHelper::DataUnit &dataUnit, const ObjectHelper::ObjectInfo &objectInfo,
                            const ObjectHelper::ObjectInfo &linkedObjectInfo, bool addToCache = true);
    DataHelper::TaskPurpose getDataUnit(const ObjectHelper::ObjectInfo &objectInfo,
                                        const ObjectHelper::ObjectInfo &linkedObjectInfo = ObjectInfo());
    DataHelper::TaskPurpose getUniqueDataUnit(const ObjectHelper::ObjectInfo &objectInfo,
                                              const ObjectHelper::ObjectInfo &linkedObjectInfo,
                                              const ObjectHelper::ObjectInfo &uniqueObjectInfo);
    ObjectHelper::MetaBaseSchema getMetaBaseSchema(QString metaSchema,
                                                   QList<ObjectHelper::MetaBaseChange> &unrealChanges,
                                                   QVariantMap params = QVariantMap());
    void prepareMetaBaseSchema(ObjectHelper::MetaBaseSchema &metaBaseSchema,
                               QList<ObjectHelper::MetaBaseChange> &unrealChanges,
                               QVariantMap params = QVariantMap());
    void prepareRemakeMetaBaseScripts(const ObjectHelper::MetaBaseSchema &metaBaseSchema, QString ftsConfiguration,
                                      QList<ObjectHelper::MetaBaseChange> &deleteChanges,
                                      QList<ObjectHelper::MetaBaseChange> &addChanges,
                                      QList<ObjectHelper::MetaBaseChange> &commentChanges);
    void prepareUpdateMetaBaseScripts(const ObjectHelper::MetaBaseSchema &metaBaseSchema,
                                      const ObjectHelper::MetaBaseSchema &metaBaseContentSchema,
                                      QString ftsConfiguration, QList<ObjectHelper::MetaBaseChange> &changesList,
                                      QList<ObjectHelper::MetaBaseLogEntry> &changesLog,
                                      QList<ObjectHelper::MetaBaseChange> &unrealChanges,
                                      QList<ObjectHelper::MetaBaseChange> &deleteChanges,
                                      QList<ObjectHelper::MetaBaseChange> &addChanges,
                                      QList<ObjectHelper::MetaBaseChange> &commentChanges);
    void prepareMetaBaseScripts(QString metaDataVersion, QList<ObjectHelper::MetaBaseChange> &deleteChanges,
                                QList<ObjectHelper::MetaBaseChange> &addChanges);
    void prepareRollBackMetaBaseScripts(QStringList &deleteScript, QStringList &addScript);
    void prepareContentScripts(QStringList &initContentScript);
    QList<DBSerial> sortMetaBaseTables(const QList<ObjectHelper::MetaBaseTableForSort> &_tablesForSort,
                                       QList<ObjectHelper::MetaBaseChange> &unrealChanges);
    QList<QStringList> getUniqueFieldCombinations(QList<QStringList> uniqueField);
    ObjectHelper::ObjectInfo getTableItem(const ObjectHelper::ObjectInfo &objectInfo);
    DataHelper::TaskPurpose getTableItemPurpose(const ObjectHelper::ObjectInfo &objectInfo);
    ObjectHelper::ObjectInfo getTableField(const ObjectHelper::ObjectInfo &objectInfo,
                                           QString fieldPurpose = QString());
    DataHelper::TaskPurpose getTableFieldPurpose(const ObjectHelper::ObjectInfo &objectInfo,
                                                 QString fieldPurpose = QString());
    QString fillTableFieldComment(QString fieldComment, QString fieldMetaAlias, QVariantMap params);
    virtual QList<FieldInfo> getTableFields(const ObjectHelper::ObjectInfo &tableObjectInfo,
                                            QVariantMap params = QVariantMap());
    QVariant getTableFields(QVariantMap queryMap);
    virtual QList<FieldInfo> getTableFieldGroups(const ObjectHelper::ObjectInfo &tableObjectInfo,
                                                 QVariantMap params = QVariantMap());
    QVariant getTableFieldGroups(QVariantMap queryMap);
    QList<FieldInfo> getTableFilters(const ObjectHelper::ObjectInfo &tableObjectInfo);
    QList<FieldInfo> getTableFieldFilters(const ObjectHelper::ObjectInfo &tableFieldObjectInfo,
                                          bool getDefaultFilters = false);
    QString getTableFiltersForMetaSQL(const ObjectHelper::ObjectInfo &tableObjectInfo);
    QString getHistoryTableAlias();
    QList<FieldInfo> getHistoryTableFields();
    QString getHistoryTableFieldsQuery();
    ObjectHelper::ObjectInfo getHistoryTableObjectInfo();

    // Not slots: the C++ callers' own entries.
public:
    // findObjectChilds for many parents at once (its answer is no type of
    // the meta-type system): the i-th list is what
    // findObjectChilds(parents.at(i), childObjectInfo) answers. A child kind
    // the children cache holds is taken from it (one pass over its list);
    // one it does not hold but has a cache query for is read in one
    // statement for all the parents of a purpose (that query narrowed to
    // their ids, 500 a statement) and not kept, since it is a part of the
    // list; any other by a statement per parent, as findObjectChilds does.
    QList<QList<ObjectHelper::ObjectInfo>> findObjectChildsOfMany(
        const QList<ObjectHelper::ObjectInfo> &parents, const ObjectHelper::ObjectInfo &childObjectInfo,
        QString connectionName = DBUtils::defaultConnectionName);
    // What prepareCache builds, taken from its stored start-up form when that
    // was built from the metabase as it is now (objecthelper_cachestore.h);
    // otherwise prepareCache runs and its result is stored for the next start.
    // True when the stored form served. With an application server (or
    // without a connection) this is prepareCache.
    bool prepareCacheFromStore();
    // Releases the mutex that getObjectCacheForSet returned with.
    void unlockObjectCache();
    // The caption, description and type alias of an object without
    // properties as fillObjectCaption, fillObjectDescription and
    // fillObjectTypeAlias give them from the cache, with one look-up of its
    // entry; false (nothing set) when one of them is not cached yet, which
    // those calls then derive.
    bool cachedObjectTexts(const ObjectHelper::ObjectInfo &objectInfo, QString &caption, QString &description,
                           QString &typeAlias);
    // The caption, description and type alias of many objects of one
    // purpose (objects without properties): the i-th as fillObjectCaption,
    // fillObjectDescription and fillObjectTypeAlias give them for ids.at(i).
    // The cached ones in one look-up each, the key made in one buffer for
    // all; the others derived with the purpose's unit and its queries'
    // templates taken once, from the texts its cache queries read for all
    // its objects, and stored in one write of the object's entry. A text
    // that needs a statement of its own is asked of those calls.
    struct ObjectTexts
    {
        QString caption;
        QString description;
        QString typeAlias;
    };
    QVector<ObjectTexts> objectTextsOfMany(const QString &purpose, const QVector<DBSerial> &ids,
                                           QString connectionName = DBUtils::defaultConnectionName);
    // The most characters a text field's column holds ("character
    // varying(150)": 150), by its type's database type; 0 without a limit.
    int textLengthLimit(const FieldInfo &field);
    // Whether a field's column keeps fractions ("numeric(15,2)", "real",
    // "double precision"; not an array), by its type's database type.
    bool storesFractions(const FieldInfo &field);
    // What a number field's column holds, by its type's database type: its
    // least and its most number as decimal texts and, for "numeric(p,s)",
    // its integer and fraction digits (-1 for the integer types); empty
    // limits for a type that is no bounded number (double precision, text).
    struct NumberLimits
    {
        QString minimum;
        QString maximum;
        int integerDigits = -1;
        int fractionDigits = -1;

        bool isEmpty() const { return maximum.isEmpty(); }
    };
    NumberLimits numberLimits(const FieldInfo &field);
    // Whether a field's value fits its column's number limits, rounded
    // to the column's fraction digits as the database rounds it (half
    // away from zero); true for a column without limits and for a value
    // that is no number (empty, not finite, of another kind), false for a
    // number field's text that reads as none ("12,5": the column cannot
    // read it). *written: the value as a decimal text (such a text as
    // given), *limits the column's.
    bool numberFitsColumn(const FieldInfo &field, QString *written = nullptr, NumberLimits *limits = nullptr);

public:
    QList<ObjectUnit> objectUnits;
    QString metaSchema;
    QString package;
    bool cacheLoaded = false;
    QHash<QString, QHash<DBSerial, QString>> captionCaches;
    QHash<QString, QHash<DBSerial, QString>> descriptionCaches;
    QHash<QString, QHash<DBSerial, QString>> aliasCaches;
    QHash<QString, QHash<DBSerial, QString>> imageSuffixCaches;
    QHash<QString, QList<ObjectChildCache>> objectsChildsCaches;
    QHash<QString, ObjectCache> objectCaches;
    QMutex mutex;
    QList<OptionCache> options;
    QList<FunctionalFeatureCache> functionalFeatures;
    QMap<DBSerial, TypeCache> typeCaches;
    QMap<QString, DBSerial> typeCachesByAlias;
    QMap<DBSerial, FieldTypeCache> fieldTypeCaches;
    QMap<QString, DBSerial> fieldTypeCachesByAlias;
    QMap<DBSerial, SubscriptionCache> subscriptionCaches;
    QMap<QString, QList<FieldInfo>> complexFieldsCaches;
    // Statements of the units' cache queries and of the derived attributes
    // (fillObjectCacheFromDb, fillObjectChildsCacheFromDb,
    // fillObjectPropertyFromDb) that failed: what such a statement gave is
    // not kept as the unit's rows or the object's attribute, nor stored for
    // the next start.
    quint64 metabaseReadFailures = 0;

private:
    // The cached children of a kind (a key of objectsChildsCaches) by
    // parent: the places of a parent's children in the list, in the list's
    // order, one run a parent. Built when first asked and again once the
    // cache's list is not the one it was built from: the index holds that
    // list, so a change of the cache's list detaches it into a block of its
    // own.
    struct ObjectChildIndex
    {
        QList<ObjectChildCache> children;
        QVector<int> places;
        QHash<DBSerial, QPair<int, int>> runs;
    };
    QHash<QString, ObjectChildIndex> objectsChildsIndexes;
    // The per-object entries of objects under no parent (".<purpose>.<id>..0")
    // by purpose, sorted by id: objectTextsOfMany's look-ups without a key
    // text. Built again once objectCaches has gained or lost an entry (the
    // generation below, counted where the helper does that, its size, the
    // place of its first entry: a detached copy moves them all).
    struct ObjectTextIndex
    {
        quint64 generation = ~quint64(0);
        int size = -1;
        const ObjectCache *first = nullptr;
        std::vector<std::pair<DBSerial, const ObjectCache *>> entries;
    };
    QHash<QString, ObjectTextIndex> objectTextIndexes;
    quint64 objectCachesGeneration = 0;
    // With the mutex held.
    const ObjectTextIndex &objectTextIndex(const QString &purpose);
    const ObjectChildIndex &objectChildIndex(const QString &key, const QList<ObjectChildCache> &children);

    ObjectCache &preparedEntry(const ObjectInfo &objectInfo);
    // The link table and link field of a part, from the cache or read and
    // kept; *read false (and the answer of a table without a link) when
    // the read failed, which is not kept.
    ObjectInfo keptLinkTable(const ObjectInfo &objectInfo, const ObjectInfo &linkedObjectInfo, bool *read);
    FieldInfo keptLinkField(const ObjectInfo &objectInfo, const ObjectInfo &linkedObjectInfo, bool *read);
    // prepareCache in two steps: the metabase rows read, then put into the caches.
    ObjectHelperPrivate::PreparedCache readPreparedCache();
    // The subscribers of a subscription from the metabase; *read (when
    // given) false when the statement failed.
    QList<ObjectHelper::ObjectInfo> readSubscriptionChilds(DBSerial subscriptionId, bool *read);
    void applyPreparedCache(const ObjectHelperPrivate::PreparedCache &prepared);
    QString objectCacheKey(QString objectAlias, const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void addObjectToCache(const ObjectInfo &objectInfo, QStringList &path);
    // The common derivation of a text attribute (caption, description, ...):
    // the cached text, else derive() stored. A template (defined and used in
    // objecthelper_lookups.cpp only) so that a cached look-up wraps no
    // function object.
    template <typename Derive>
    QString deriveText(QString ObjectCache::*member, const ObjectInfo &objectInfo,
                       const ObjectInfo &parentObjectInfo, bool reload, const Derive &derive);
    QString runUnitTextQuery(const ObjectInfo &objectInfo, const QString &queryText,
                             QHash<QString, QHash<DBSerial, QString>> *purposeCache, const QString &unitPurpose,
                             bool reload, const QString &connectionName);
    bool userDataUnitProperties(const ObjectInfo &objectInfo, QVariantMap &properties) const;
};

// The process-wide object helper (an ObjectHelperProxy made by
// createObjectHelper).
ZVMETABASE_EXPORT extern ObjectHelper *objectHelper;

// The identity of an object travels in variants and through signals that
// are connected by their signature strings.
Q_DECLARE_METATYPE(ObjectHelper::ObjectInfo)
