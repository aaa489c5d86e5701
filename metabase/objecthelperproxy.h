#pragma once

#include "zvmetabase_global.h"
#include "objecthelper.h"

// The object helper of every program: when the project names an
// application server (asked anew on every call, GUI thread only), each
// database access point sends its call to the server, whose own object
// helper answers it; otherwise the local implementation runs. A failed
// request answers the empty value and never falls back to the local
// database; it counts as a failed read (metabaseReadFailures).
class ZVMETABASE_EXPORT ObjectHelperProxy : public ObjectHelper
{
    Q_OBJECT

public:
    explicit ObjectHelperProxy(const QString &_metaSchema, QObject *parent = nullptr);

public slots:
    void prepareCache() override;
    QList<ObjectHelper::ObjectInfo> findObjectChildsFromDb(const ObjectHelper::ObjectInfo &objectInfo,
                                                           const ObjectHelper::ObjectInfo &childObjectInfo,
                                                           bool forceExecQuery, QString connectionName) override;
    QHash<DBSerial, QString> fillObjectCacheFromDb(QString queryStr) override;
    QList<ObjectHelper::ObjectChildCache> fillObjectChildsCacheFromDb(QString queryStr) override;
    QVariant fillObjectPropertyFromDb(const ObjectHelper::ObjectInfo &objectInfo, QString queryStr,
                                      QString connectionName = DBUtils::defaultConnectionName) override;
    QList<ObjectHelper::ObjectInfo> getCommitRegisters(DBSerial tableId) override;
    QList<ObjectHelper::SubsystemChildObjectInfo> getSubsystemChilds(DBSerial subsystemId) override;
    QList<ObjectHelper::ObjectInfo> getSubscriptionChilds(DBSerial subscriptionId) override;
    QList<ObjectHelper::FunctionalFeatureChildObjectInfo> getFunctionalFeatureChilds(
        DBSerial functionalFeatureId) override;
    FieldInfo getObjectFromDb(QString objectAlias, const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo, bool addToCache) override;
    ObjectHelper::ObjectInfo getObjectByAliasFromDb(QString objectAlias, const ObjectHelper::ObjectInfo &objectInfo,
                                                    const ObjectHelper::ObjectInfo &parentObjectInfo) override;
    ObjectHelper::ObjectInfo getObjectByUuidFromDb(QString objectUuid, const ObjectHelper::ObjectInfo &objectInfo,
                                                   const ObjectHelper::ObjectInfo &parentObjectInfo) override;
    ObjectHelper::ObjectInfo getObjectParentFromDb(const ObjectHelper::ObjectInfo &objectInfo,
                                                   QString connectionName = DBUtils::defaultConnectionName) override;
    QList<FieldInfo> getComplexFields(const FieldInfo &fieldInfo) override;
    ObjectHelper::ObjectInfo getLinkTableFromDb(const ObjectHelper::ObjectInfo &objectInfo,
                                                const ObjectHelper::ObjectInfo &linkedObjectInfo) override;
    FieldInfo getLinkFieldFromDb(const ObjectHelper::ObjectInfo &objectInfo,
                                 const ObjectHelper::ObjectInfo &linkedObjectInfo) override;
    FieldInfo getPrimaryTableInfo(const FieldInfo &untouchableTableInfo) override;
    QVariant getProjectSetting(QString settingName, QString connectionName) override;
    QList<FieldInfo> getTableFields(const ObjectHelper::ObjectInfo &tableObjectInfo,
                                    QVariantMap params = QVariantMap()) override;
    QList<FieldInfo> getTableFieldGroups(const ObjectHelper::ObjectInfo &tableObjectInfo,
                                         QVariantMap params = QVariantMap()) override;

private:
    bool forwards() const;
    QVariant request(const char *signature, const QVariantMap &params = QVariantMap());
};

// Creates the process-wide object helper (an ObjectHelperProxy without a
// parent) and stores it in objectHelper; an earlier one is left alone.
ZVMETABASE_EXPORT void createObjectHelper(const QString &metaSchema);
