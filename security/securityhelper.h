#pragma once

#include <limits>

#include "zvsecurity_global.h"

#include "fieldinfo.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "objectoperationresult.h"
#include "translator.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

// The keeper of the current user's roles and rights. It answers whether the
// user may perform an action on an object or a record, and guards every
// insert, update and delete of the object data helper once init() ran.
// GUI thread only; nothing is locked.
class ZVSECURITY_EXPORT SecurityHelper : public QObject
{
    Q_OBJECT

public:
    // One granted entry: a record-level one (fieldsName "table", filter a
    // meta query that restricts the records) or a field condition.
    struct ZVSECURITY_EXPORT InfoObjectAccess
    {
        InfoObjectAccess(const QString &_action = QString(), const QString &_filter = QString(),
                         const QString &_fieldsName = QString());
        QString action;
        QString filter;
        QString fieldsName;
    };

    struct ZVSECURITY_EXPORT ActionInfo
    {
        ActionInfo(const QString &_name = QString(), const QString &_description = QString(),
                   const QString &_abbreviation = QString(), quint64 _id = 0);
        QString name;
        QString description;
        QString abbreviation;
        quint64 id = 0;
        QString filterName;
        QString filterDescription;
        QString filterMetaQuery;
        quint64 filterId = 0;
        bool access = false;
    };

    struct ZVSECURITY_EXPORT ObjectAccessInfo
    {
        QString objectName;
        QString entityType;
        QString nameEntity;
        QList<ActionInfo> actions;
    };

    explicit SecurityHelper(QObject *parent = nullptr);
    ~SecurityHelper() override;

    // ---- the current user's rights ------------------------------------------
    void refreshAccessInfo();
    // The current user's rights read again after a change of the rights
    // was announced: as refreshAccessInfo, but the records he inserted
    // this session stay his (the lines of an order being entered).
    void reloadAccessInfo();
    // The current user keeps no right at all (his session is ending): every
    // decision refuses him, and no later decision reads his rights again.
    void withdrawAccessInfo();
    // Drops the loaded rights: the next decision, or ensureAccessInfo, loads
    // the current user's rights, whoever he is (a login of the same user
    // again reads them afresh). Until then nothing is granted.
    void forgetAccessInfo();
    // Loads the current user's rights unless they were loaded for him after
    // the last forgetAccessInfo (a login's first guarded write loads them).
    void ensureAccessInfo();
    // Hands the rights loaded for the current user to the translator (the
    // same rows its own read would fetch: the roles' super flag and every
    // entity's actions and filters), so that the login reads them once.
    // False, with the translator untouched, when none are loaded for him.
    bool shareAccessWithTranslator(Translator *translator) const;
    QList<quint64> getUserRoles() const;
    QString getUserRolesString() const;
    bool isCurrentUserSuperUser() const;
    // The administrator right (a super role) of the current user; true
    // while security is off (no helper: nothing is restricted then).
    static bool currentUserIsAdministrator();
    // Whether the user of that id holds a super role (read from the rights
    // tables, whoever is logged in).
    static bool userIsAdministrator(quint64 userId);
    // The highest script level code brought in by the current user may run
    // at: full for an administrator, ScriptHelper::limitedLevel otherwise.
    static int currentUserScriptLevel();
    QList<ActionInfo> getActionsForTypeEntity(const QString &entity);
    // The caller owns the records.
    QList<ObjectAccessInfo *> getObjectsAccessFullInfo(quint64 roleId);

    // ---- access decisions ---------------------------------------------------
    bool isAccessCurrentUser(const ObjectHelper::ObjectInfo &objectInfo,
                             const ObjectHelper::ObjectInfo &parentObjectInfo, const QString &action);
    bool isAccessCurrentUser(const ObjectHelper::ObjectInfo &objectInfo, const QString &action);
    bool isAccessCurrentUser(const QString &dataPurpose, const QString &action);
    // The right on a database table named by its entity (the table's name,
    // as "ДоступКОбъектам" names it), for program code that changes tables
    // by native statements (the classifier builder's merge): the rows of
    // the table as a whole, no record filter asked. Super users pass.
    bool isAccessCurrentUserToEntity(const QString &entity, const QString &action);
    bool isObjectEnabledByFunctionalFeatures(const ObjectHelper::ObjectInfo &objectInfo, const QString &action);
    bool isObjectDisabledByFunctionalFeatures(const ObjectHelper::ObjectInfo &objectInfo, const QString &action);

    // ---- record-level checks ------------------------------------------------
    bool CheckAccessNewObject(const ObjectHelper::ObjectInfo &objectInfo, const QList<FieldInfo> &fieldInfos);
    bool CheckAccessObject(const ObjectHelper::ObjectInfo &objectInfo, quint64 objectId, const QString &action);
    bool CheckAccessObject(const ObjectHelper::ObjectInfo &objectInfo, quint64 objectId, const QString &action,
                           const QList<FieldInfo> &fieldInfos);
    // The record filters of the action judged on the record as it will be
    // stored: the stored row with the given fields changed. True when a
    // filter allows it, the right has no filter, or a filter is native SQL
    // (which cannot be asked about a row that is not stored).
    bool CheckAccessChangedObject(const ObjectHelper::ObjectInfo &objectInfo, quint64 objectId, const QString &action,
                                  const QList<FieldInfo> &fieldInfos);

    // ---- guarded operations of the object data helper -----------------------
    void init();
    static ObjectDataUnit *getContentDataUnit(const ObjectHelper::ObjectInfo &objectInfo,
                                              const ObjectHelper::ObjectInfo &parentObjectInfo,
                                              const ObjectHelper::ObjectInfo &uniqueObjectInfo);
    static ObjectDataUnit *getMetaDataUnit(const ObjectHelper::ObjectInfo &objectInfo,
                                           const ObjectHelper::ObjectInfo &parentObjectInfo,
                                           const ObjectHelper::ObjectInfo &uniqueObjectInfo);
    static void checkAccessibleFields(QList<FieldInfo> &fieldInfos);
    static ObjectOperationResult insertObject(const QString &dataPurpose, quint64 &objectId,
                                              const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode);
    static ObjectOperationResult insertObjectWithUUID(const QString &dataPurpose, quint64 &objectId,
                                                      const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode);
    static ObjectOperationResult insertObjects(const QString &dataPurpose, QList<quint64> &objectIds,
                                               const QList<QList<FieldInfo>> &rows, bool isPrivilegeMode);
    static ObjectOperationResult insertObjectsWithDataFields(
        const QString &dataPurpose, QList<quint64> &objectIds,
        const QList<QHash<uint, ObjectDataUnit::DataItem::DataField>> &rows, const QHash<QString, uint> &fieldIndexes,
        const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode);
    static ObjectOperationResult updateObject(const QString &dataPurpose, quint64 objectId,
                                              const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode);
    static ObjectOperationResult deleteObject(const QString &dataPurpose, quint64 objectId, bool isPrivilegeMode);
    static ObjectOperationResult deleteObjects(const QString &dataPurpose, const QList<quint64> &objectIds,
                                               bool isPrivilegeMode);
    static ObjectOperationResult isAccessCurrentUserForStatus(quint64 statusId);
    static ObjectOperationResult isAccessCurrentUserForStatusTransition(quint64 statusTransitionId);
    static quint64 getMenuSubsystem(const QString &product);
    // Whether the current user may insert every row into the data purpose's
    // table, whatever its values: an administrator, or an INSERT right with
    // no record filter (CheckAccessNewObject would allow any row). A part
    // table's rows, judged by their owner, are not.
    static bool insertAllowed(const QString &dataPurpose);

    // The refusal of a guarded write.
    static ObjectOperationResult accessDeniedResult();
    // The answer of a guarded update or delete of a row that is not stored
    // (deleted by another client meanwhile): it says so, with the property
    // "recordDeleted", instead of a refusal of rights.
    static ObjectOperationResult recordDeletedResult(bool forDelete);
    static constexpr const char *recordDeletedUpdateText = "Запись не сохранена: она удалена другим пользователем.";
    static constexpr const char *recordDeletedDeleteText = "Запись уже удалена другим пользователем.";

    // Whether the guarded update of that stored record would be allowed
    // whatever fields it changes (the UPDATE right on the record, for a
    // part-table row on its owner record): the record road opens a record
    // for editing, and takes its lock, only then. True while security is
    // off or for the administrator.
    static bool mayUpdateRecord(const QString &dataPurpose, quint64 objectId);

private:
    void addAccessInfoOfTypeTable(const QString &tableType, const QString &entityType,
                                  QList<ObjectAccessInfo *> &list);
    void addAccessInfoOfTypeObjects(const QString &table, const QString &entityType,
                                    QList<ObjectAccessInfo *> &list);
    void addAccessInfoOfTypeObjectsWithConditions(const QString &table, const QStringList &conditions,
                                                  const QString &entityType, QList<ObjectAccessInfo *> &list);
    // Alias and entity name under which the rights of an object are kept.
    void objectNames(const ObjectHelper::ObjectInfo &objectInfo, QString &alias, QString &entityName);
    // The same for the object whose rights govern its records: the owner's
    // for a row of a part table (both empty when the owner is not found).
    void recordObjectNames(const ObjectHelper::ObjectInfo &objectInfo, QString &alias, QString &entityName);
    // The rights entries of the object whose rights govern its records
    // (see recordObjectNames); null when it has none.
    const QList<InfoObjectAccess> *recordAccessEntries(const ObjectHelper::ObjectInfo &objectInfo, QString &alias);
    // The owner record of a part-table row, 0 when it cannot be read.
    quint64 partRowOwnerId(const QString &dataPurpose, quint64 rowId);
    // Whether the row of that id is stored in the data purpose's table
    // (true when it cannot be told: the refusal then stays one of rights).
    bool rowStored(const QString &dataPurpose, quint64 rowId);
    // Whether the data purpose's object is the users' table "Пользователи".
    bool isUsersUnit(const QString &dataPurpose);
    // Whether the update changes a user's "Пароль" or "Соль" of
    // "Пользователи" from what is stored: the administrator's alone.
    bool changesUsersSecret(const QString &dataPurpose, quint64 objectId, const QList<FieldInfo> &fieldInfos);
    // Whether the data purpose is the users', whose digests and salts every
    // reader reads as nothing (the administrator too).
    bool usersSecretsUnread(const QString &dataPurpose);
    // Whether the row of "Пользователи" is a user who holds a super role,
    // for a current user who holds none: such a user is changed and deleted
    // by an administrator alone.
    bool isAdministratorsUser(const QString &dataPurpose, quint64 objectId);
    static ObjectOperationResult administratorsUserRefusal();
    // A user's password (or salt) changed by one who is no administrator:
    // the refusal says why, not the plain "no rights" of the user's table.
    static ObjectOperationResult usersSecretRefusal();
    // A refused update or delete: the refusal of rights, or, for a row that
    // is no longer stored, the answer that it was deleted.
    ObjectOperationResult refusal(const QString &dataPurpose, const QList<quint64> &rowIds, bool forDelete);
    bool checkPartRowInsert(const ObjectHelper::ObjectInfo &objectInfo, const QList<FieldInfo> &fieldInfos);
    // The commit rights of a guarded write (docs/zvsecurity.md "Where each
    // right is asked"): the record as stored (objectId 0: a new record, not
    // committed) against the record as it will be (the commit field among
    // fieldInfos, else unchanged; after a delete, not committed). An empty
    // answer when the write passes, else its refusal text.
    QString commitRefusal(const ObjectHelper::ObjectInfo &objectInfo, quint64 objectId,
                          const QList<FieldInfo> *fieldInfos, bool forDelete);
    // The commit rights of a write of part-table rows (an order's lines):
    // a row whose owner (one of ownerIds, the owners before and after the
    // write) is committed changes a committed record, so it needs the
    // owner's EDITCOMMIT, with its record filter asked of that owner. An
    // owner written in the current transaction passes: the record road's
    // commit saves the owner (asking COMMIT or EDITCOMMIT) and then its
    // changed rows. Empty when the write passes, else its refusal text.
    QString partCommitRefusal(const ObjectHelper::ObjectInfo &partObject, const QList<quint64> &ownerIds);
    // The refusal of a write for a missing commit right.
    static ObjectOperationResult commitRefusalResult(const QString &text);
    // Whether an unprivileged write of that table is refused whatever the
    // rights: one of the platform's own tables (zvmetaquery::
    // isPlatformWrittenTable) written by a user who is no super user.
    bool platformTableRefused(const ObjectHelper::ObjectInfo &objectInfo);
    static bool platformTableRefused(const QString &dataPurpose, bool isPrivilegeMode);
    // Records this user inserted through the guarded writes since his rights
    // were loaded (table id, record id): rows of a part table may be added
    // to them with the INSERT right on the owner's table alone.
    void rememberNewRecord(const QString &dataPurpose, quint64 recordId);
    QSet<QPair<quint64, quint64>> newRecords;

    QHash<QString, QList<InfoObjectAccess>> objectsAccess;
    // The same rights in the translator's form (one action and filter per
    // granted access row, by entity in the order read).
    Translator::AccessEntityRows translatorAccess;
    bool translatorAccessRead = false;
    QList<quint64> userRoles;
    bool superUser = false;
    // The user whose rights are loaded; a decision asked for another one
    // (the current user changed and nobody refreshed yet) loads the current
    // user's rights first, so that no decision is made on another user's.
    quint64 accessUserId = std::numeric_limits<quint64>::max();
    void followCurrentUser();
    QHash<QString, QList<quint64>> objectFunctionalFeatures;
    // Objects whose decision is running: a feature that lists itself through
    // other features must not recurse without end.
    QSet<QString> decisionsInProgress;

    friend class SecurityHelperTestAccess;
};

ZVSECURITY_EXPORT extern SecurityHelper *securityHelper;
