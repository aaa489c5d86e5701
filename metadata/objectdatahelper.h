#pragma once

#include "zvmetadata_global.h"
#include "dbserial.h"
#include "fieldinfo.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "objectoperationresult.h"
#include "querybindvalue.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The one place where the layers above the metabase get the object data
// units of metadata objects and read and write records through them: the
// registry of units, the record operations over the data units' SQL
// templates, record locks, uploads, the system log, option and feature
// values, project settings and the platform's data units from file.
//
// Fourteen operations run through public function pointers so that the
// security library can put guarded versions in their place; each default is
// the static member of the same name with the suffix "Internal".
// GUI thread only: nothing here takes a lock.
class ZVMETADATA_EXPORT ObjectDataHelper : public QObject
{
    Q_OBJECT

public:
    typedef ObjectHelper::ObjectInfo ObjectInfo;
    typedef ObjectDataUnit *(*GetDataUnitFunction)(const ObjectInfo &, const ObjectInfo &, const ObjectInfo &);
    typedef void (*CheckAccessibleFieldsFunction)(QList<FieldInfo> &);
    typedef ObjectOperationResult (*InsertObjectFunction)(const QString &, quint64 &, const QList<FieldInfo> &, bool);
    typedef ObjectOperationResult (*InsertObjectsFunction)(const QString &, QList<quint64> &,
                                                           const QList<QList<FieldInfo>> &, bool);
    typedef ObjectOperationResult (*InsertObjectsWithDataFieldsFunction)(
        const QString &, QList<quint64> &, const QList<QHash<uint, ObjectDataUnit::DataItem::DataField>> &,
        const QHash<QString, uint> &, const QList<FieldInfo> &, bool);
    typedef ObjectOperationResult (*UpdateObjectFunction)(const QString &, quint64, const QList<FieldInfo> &, bool);
    typedef ObjectOperationResult (*DeleteObjectFunction)(const QString &, quint64, bool);
    typedef ObjectOperationResult (*DeleteObjectsFunction)(const QString &, const QList<quint64> &, bool);
    typedef ObjectOperationResult (*StatusAccessFunction)(quint64);
    typedef quint64 (*GetMenuSubsystemFunction)(const QString &);
    typedef bool (*InsertAllowedFunction)(const QString &);

    explicit ObjectDataHelper(QObject *parent = nullptr);
    ~ObjectDataHelper() override;

    void init(const QString &unused = QString());
    void addModulesToScriptHelper();
    void clearCache();

    // ---- data units of objects ---------------------------------------------
    ObjectDataUnit *getContentDataUnit(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                       const ObjectInfo &uniqueObjectInfo);
    static ObjectDataUnit *getContentDataUnitInternal(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                                      const ObjectInfo &uniqueObjectInfo);
    ObjectDataUnit *getMetaDataUnit(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                    const ObjectInfo &uniqueObjectInfo);
    static ObjectDataUnit *getMetaDataUnitInternal(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                                   const ObjectInfo &uniqueObjectInfo);
    ObjectDataUnit *getContentDataUnitOnMetaAlias(const QString &metaAlias, bool useLinkTable);
    // The unit a script running at scriptLevel obtains (the "objectDataHelper"
    // module). Scripts never share a unit with the program's own units of a
    // unique purpose (the session's row, the user's name, the menu, the
    // log), nor a script below the trusted level with anything but the
    // units scripts of its very level made: such a script gets a unit of
    // its own, read with the user's rights (no script below the trusted
    // level switches privilege mode). A trusted script shares the units of
    // no unique purpose with the forms, as before.
    ObjectDataUnit *getScriptDataUnit(int scriptLevel, const ObjectInfo &objectInfo,
                                      const ObjectInfo &parentObjectInfo, const ObjectInfo &uniqueObjectInfo,
                                      bool metaDataUnit);
    // Whom a unit of the registry was made for: the program (-1) or the
    // scripts of the namespace a script at scriptLevel looks its units up in.
    static int scriptUnitOwner(int scriptLevel, const ObjectInfo &uniqueObjectInfo);
    void deleteObjectDataUnit(ObjectDataUnit *objectDataUnit, bool removeDataUnit, bool onlyWhenUnused);
    void deleteObjectDataUnits(bool removeDataUnits);
    void deleteObjectDataUnitsOfObject(const ObjectInfo &objectInfo, bool removeDataUnits);
    // The data units of one record of the given table and of its part
    // tables. Records of different tables share their ids, so those of a
    // record with the same id in another table (a form's) are left alone.
    void deleteObjectDataUnitsOfRecord(const ObjectInfo &record, const ObjectInfo &table, bool removeDataUnits);

    // ---- items for choice, table features, field access, menu subsystems ---
    void getContentDataUnitItems(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                 const ObjectInfo &uniqueObjectInfo, const QVariantMap &params,
                                 QList<QPair<quint64, QString>> &items, int &count, int limit);
    QString getTableFeatures(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    QString getTableFeature(const QString &name, const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void checkAccessibleFields(QList<FieldInfo> &fieldInfos);
    static void checkAccessibleFieldsStatic(QList<FieldInfo> &fieldInfos);
    // The fields marked accessible or not for the current user: a table's
    // description carries no marks of his, a data unit marks only what it reads.
    static QList<FieldInfo> markedForTheUser(QList<FieldInfo> fieldInfos);
    static void checkAccessibleFieldsInternal(QList<FieldInfo> &fieldInfos);
    quint64 getMenuSubsystem(const QString &name);
    static quint64 getMenuSubsystemInternal(const QString &name);

    // ---- record operations --------------------------------------------------
    ObjectOperationResult insertObject(const QString &dataPurpose, quint64 &objectId,
                                       const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode);
    ObjectOperationResult insertObjectWithUUID(const QString &dataPurpose, quint64 &objectId,
                                               const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode);
    ObjectOperationResult insertObjects(const QString &dataPurpose, QList<quint64> &objectIds,
                                        const QList<QList<FieldInfo>> &rows, bool isPrivilegeMode);
    ObjectOperationResult insertObjectsWithDataFields(
        const QString &dataPurpose, QList<quint64> &objectIds,
        const QList<QHash<uint, ObjectDataUnit::DataItem::DataField>> &rows, const QHash<QString, uint> &fieldIndexes,
        const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode);
    ObjectOperationResult updateObject(const QString &dataPurpose, quint64 objectId,
                                       const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode);

    // Updates of one data unit's records made one after another while it
    // lives on this thread (the rows of an import): the unit, the statement
    // and the fields' bind types are found on its first record and kept
    // while the records come with the same fields (found again when they
    // differ); while a transaction runs on the default connection the
    // statement is prepared once and run with each record's values. The
    // caller makes it on the stack around its records, inside one
    // transaction when it has one, and does not change the unit's metadata
    // meanwhile. Updates of other units go as before; so does every update
    // once it is gone. Through updateObject, whatever runs in its place.
    class ZVMETADATA_EXPORT UpdateSeries
    {
    public:
        explicit UpdateSeries(const QString &dataPurpose);
        ~UpdateSeries();
        UpdateSeries(const UpdateSeries &) = delete;
        UpdateSeries &operator=(const UpdateSeries &) = delete;

        struct Plan;

        // Updates that go to the connection's thread several in one visit
        // (the same statement run with each record's values there, one
        // after another): whether this series can take them now (the
        // update is the platform's own, a transaction runs on the default
        // connection, no application server between), then queue, and
        // send before anything may read the records again. Each record is
        // written as updateObject writes it; send stops at the first
        // refused record, or at one that matches no row, and answers what
        // updateObject answers for it: nothing queued after it is sent.
        // written: the records written before it. Whatever is still
        // queued when the series is gone is not sent.
        bool queues() const;
        void queue(quint64 objectId, const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode);
        int queued() const { return waiting.size(); }
        ObjectOperationResult send(int &written);

    private:
        friend class ObjectDataHelper;
        struct Waiting
        {
            quint64 objectId = 0;
            QList<FieldInfo> fieldInfos;
            bool privilegeMode = false;
        };
        QString dataPurpose;
        Plan *plan;
        QList<Waiting> waiting;
    };
    ObjectOperationResult deleteObject(const QString &dataPurpose, quint64 objectId, bool isPrivilegeMode);
    ObjectOperationResult deleteObjects(const QString &dataPurpose, const QList<quint64> &objectIds,
                                        bool isPrivilegeMode);

    // The stamp (the text of the row's xmin) and the uuid of the row the
    // last one-record insert of this thread wrote, as the INSERT returned
    // them: given only for that record of that data purpose and only while
    // no statement has gone to the server since (zvdb::statementsSent
    // unchanged), so that the row is still as the INSERT left it. False
    // when the INSERT did not return them (a record filter around it, a
    // table whose uuid column is not a plain name).
    static bool insertedRowStamp(const QString &dataPurpose, quint64 objectId, QString &stamp, QString &uuid);
    // The stamp of a stored row as it is now (the text of its xmin, which
    // every write of the row, by anybody, changes; empty when there is no
    // such row), read on the default connection; forUpdate locks the row
    // until the transaction ends. usable false: the table's names cannot go
    // into the statement (no stamp to compare); queryFailed: the statement
    // failed. uuid, when given, gets the row's uuid as well.
    static QString storedRowStamp(const QString &dataPurpose, quint64 objectId, bool forUpdate,
                                  bool *queryFailed = nullptr, QString *uuid = nullptr, bool *usable = nullptr);

    // A row of another table written by a one-record insert's own statement
    // (the user log's row of a new record): one round trip for both, and the
    // row goes (or is rolled back) with the record. Made by
    // prepareCompanionRow, handed to the inserts of this thread for as long
    // as a CompanionScope lives; the first insert of the plain form (see
    // insertedRowStamp) writes it, as
    //     WITH zv_inserted AS (INSERT ... RETURNING id, xmin, uuid),
    //     zv_logged AS (INSERT INTO <the other table> ...)
    //     SELECT ... FROM zv_inserted
    // with the new record's uuid in the row's uuid field. An insert of
    // another form leaves it unwritten (written false): the caller then
    // writes the row itself as before.
    struct ZVMETADATA_EXPORT CompanionRow
    {
        QString sql;                   // the row's translated INSERT, its uuid as the new record's
        QueryBindValueList bindValues; // its values, named apart from the record's
        bool written = false;
        quint64 id = 0;                // the row's id once written
        QString recordUuid;            // the uuid it was given
        bool isValid() const { return !sql.isEmpty(); }
    };
    class ZVMETADATA_EXPORT CompanionScope
    {
    public:
        explicit CompanionScope(CompanionRow *row);
        ~CompanionScope();
        CompanionScope(const CompanionScope &) = delete;
        CompanionScope &operator=(const CompanionScope &) = delete;

    private:
        CompanionRow *previous;
    };
    // The row of that data purpose with those fields (the uuid field named
    // by its meta alias takes the new record's uuid) as an INSERT of the
    // current user, translated with his rights as the guarded insert would
    // translate it. False (nothing made) when the user may not add every
    // row to the table whatever its values (insertAllowedFunction: a right
    // with a record filter would have to be asked about the row's values),
    // the translation fails or is not of the plain form.
    bool prepareCompanionRow(const QString &dataPurpose, const QList<FieldInfo> &fieldInfos,
                             const QString &uuidMetaAlias, CompanionRow &row);
    // The plan the last prepareCompanionRow of this thread made its row by
    // (0: none taken). A row made by it is made again for other values of
    // one field by rebindCompanionRow: the statement and the other values
    // are the row's, that field's value is bound anew. False when the plan
    // is another or no longer holds (the table's template, the schema, the
    // caches or the user's rights changed): the row is then prepared in full.
    static quint64 companionPlanSerial();
    bool rebindCompanionRow(const QString &dataPurpose, const QString &uuidMetaAlias, quint64 planSerial,
                            const QString &metaAlias, const QVariant &value, CompanionRow &row);
    static bool insertAllowedInternal(const QString &dataPurpose);

    static ObjectOperationResult insertObjectInternal(const QString &dataPurpose, quint64 &objectId,
                                                      const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode);
    static ObjectOperationResult insertObjectWithUUIDInternal(const QString &dataPurpose, quint64 &objectId,
                                                              const QList<FieldInfo> &fieldInfos,
                                                              bool isPrivilegeMode);
    static ObjectOperationResult insertObjectsInternal(const QString &dataPurpose, QList<quint64> &objectIds,
                                                       const QList<QList<FieldInfo>> &rows, bool isPrivilegeMode);
    static ObjectOperationResult insertObjectsWithDataFieldsInternal(
        const QString &dataPurpose, QList<quint64> &objectIds,
        const QList<QHash<uint, ObjectDataUnit::DataItem::DataField>> &rows, const QHash<QString, uint> &fieldIndexes,
        const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode);
    static ObjectOperationResult updateObjectInternal(const QString &dataPurpose, quint64 objectId,
                                                      const QList<FieldInfo> &fieldInfos, bool isPrivilegeMode);
    static ObjectOperationResult deleteObjectInternal(const QString &dataPurpose, quint64 objectId,
                                                      bool isPrivilegeMode);
    static ObjectOperationResult deleteObjectsInternal(const QString &dataPurpose, const QList<quint64> &objectIds,
                                                       bool isPrivilegeMode);

    // ---- field values for the database --------------------------------------
    QList<FieldInfo> makeFieldsForDB(const QList<FieldInfo> &fieldInfos);
    ObjectDataUnit::DataItem::DataField makeDataField(const FieldInfo &fieldInfo);
    FieldInfo convertFieldInfoDefaultValue(const FieldInfo &fieldInfo);
    FieldInfo convertFieldInfoDefaultValueFromDB(const FieldInfo &fieldInfo);
    // Whether the field's default is a keyword made anew each time it is
    // converted: "UUID" in a text field, "D" in a date, a time or a timestamp.
    static bool isDefaultMadePerUse(const FieldInfo &fieldInfo);

    // ---- data units and project settings from the data storage --------------
    void loadDataUnitsFromFile(const QString &fileName);
    void loadProjectSettings(const QString &unused = QString());
    void loadAdditionalProjectSettings(const QString &projectName);
    QVariant getProjectSetting(const QString &settingName, bool reload = false, bool onlyOne = false);
    QVariant getOneProjectSetting(const QString &settingName, bool reload = false);

    // ---- uploaded files -----------------------------------------------------
    ObjectDataUnit *getUploadsDictObjectDataUnit();
    quint32 addFileToUploads(quint32 largeObjectId, const QString &filePath);
    QString getUploadName(quint64 uploadId);
    quint32 getUploadOid(quint64 uploadId);
    bool loadFileFromDBById(quint64 uploadId, const QString &filePath);
    void updateFileLastUsageTime(quint64 uploadId);
    QVariant getProperty(const QString &propertyName, const QString &filePath);

    // ---- system log and test-write journal ----------------------------------
    void writeToSystemLog(const QString &action, const QString &address, const QString &objectUuid,
                          const QString &oldName, const QString &oldAlias, const QString &newName,
                          const QString &newAlias, const QString &tableName, const QString &fieldName,
                          const QString &changes, const QString &query, const QueryBindValueList &bindValues);
    void writeToSystemLog(const QString &action);
    void startTestWrite();
    void endTestWrite();

    // ---- options and functional features ------------------------------------
    void loadOptions();
    // The stored option values of the user (0: the common ones, the
    // administrator's), read by the program in privilege mode. A user's own
    // rows count only for the options that are not system options: their
    // system options' entries are left out (the values of system options are
    // the common ones alone). ok, when given, tells whether they could be
    // read: false without the register or with a stored set that is not a
    // readable map; a caller that would write the set back must not do it
    // then (it would replace the stored values by what it failed to read).
    QVariantMap loadOptionsValues(quint64 userId, bool useCommonWhenEmpty, bool *ok = nullptr);
    // The common values, then the user's own (system options left out), in
    // the option cache.
    void loadOptionsValuesAndSetOptions();
    bool loadCommonAndOwnValues(quint64 userId, QVariantMap &common, QVariantMap &own);
    // The option values the last loadOptionsValuesAndSetOptions read: the
    // common ones and the user's own rows' (empty without any); false when
    // it has not run for that user.
    bool optionValuesAsRead(quint64 userId, QVariantMap *common, QVariantMap *own) const;
    // A system option's value is saved only as a common value (user id 0):
    // for a user it is refused (nothing is written).
    void saveOptionValue(quint64 userId, const QString &optionName, const QVariant &value);
    // The writes go through the guarded operations under the current user's
    // rights; the answer is the first refusal or failure (with its reason),
    // success otherwise. A user's set is stored without the system options'
    // entries.
    ObjectOperationResult saveOptionsValues(quint64 userId, const QVariantMap &values);
    ObjectOperationResult saveOptionsValues(quint64 userId, bool isStyle, const QVariantMap &values);
    void loadFunctionalFeatures();
    // The stored feature values; ok as for loadOptionsValues.
    QVariantMap loadFunctionalFeaturesValues(bool *ok = nullptr);
    void loadFunctionalFeaturesValuesAndSetFunctionalFeatures();
    void saveFunctionalFeatureValue(const QString &name, const QVariant &value);
    ObjectOperationResult saveFunctionalFeaturesValues(const QVariantMap &values);

    // While one lives, the option values' (or the feature values')
    // register is written by this session alone: a transaction on the
    // default connection (the caller's, when one runs) that holds the
    // register's table against every other session's write until it ends.
    // Values read in it see every save committed before, so a set read,
    // changed and written back takes what another session saved meanwhile
    // instead of putting the older values over it; the second of two
    // first saves finds the row the first one made. A transaction of its
    // own not committed is rolled back when it goes. Without the lock (the
    // register's table not found, the lock refused) it holds nothing and
    // the writes run as before.
    class ZVMETADATA_EXPORT RegisterWrite
    {
    public:
        enum Register { OptionValues, FeatureValues };
        RegisterWrite(ObjectDataHelper *helper, Register which);
        // The same for the table of the unit's data (a user settings
        // table, for one).
        explicit RegisterWrite(ObjectDataUnit *unit);
        ~RegisterWrite();
        RegisterWrite(const RegisterWrite &) = delete;
        RegisterWrite &operator=(const RegisterWrite &) = delete;
        bool isHeld() const { return held; }
        // Ends a transaction of its own: false when the server refused the
        // commit (or the transaction was lost), true otherwise.
        bool commit();
        // Ends a transaction of its own without its writes (before a
        // message is shown, so that no other session waits on it).
        void rollback();

    private:
        void lockTableOf(ObjectDataUnit *unit);
        bool own = false;
        bool held = false;
    };

    // ---- caches prepared once the user is connected -------------------------
    void prepareCache();

    // ---- change-history fields and object actions ---------------------------
    bool getChangesHistoryFieldsForObject(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                          QString &creatingDateField, QString &creatorField,
                                          QString &editingDateField, QString &editorField);
    QVariantList getObjectActionsForObject(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                           const QString &actionType);

    // ---- statuses and status models -----------------------------------------
    bool updateStatusesCache();
    bool updateStatusModelsCache();
    bool getHeadStatusesForObject(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                  ObjectDataUnit *objectDataUnit, QString &statusField, QString &deadlineTimeField,
                                  bool &issueNotifications, quint64 &currentStatusId, QString &currentStatusName,
                                  QMap<quint64, QString> &headStatuses, bool useStatusCodeInsteadId,
                                  bool determiningStatusModelByCurrentStatus);
    bool isRequestConfirmationStatusTransitionGraph(const quint64 &fromStatusId, const quint64 &toStatusId);
    ObjectOperationResult isAccessCurrentUserForStatus(quint64 statusId);
    ObjectOperationResult isAccessCurrentUserForStatusTransition(quint64 transitionId);
    static ObjectOperationResult isAccessCurrentUserForStatusInternal(quint64 statusId);
    static ObjectOperationResult isAccessCurrentUserForStatusTransitionInternal(quint64 transitionId);

    // ---- record lookups and link views --------------------------------------
    QString getLinkFieldView(const FieldInfo &fieldInfo);
    QString getLinkFieldUuid(const FieldInfo &fieldInfo);
    QString getViewByValueAndTypeAlias(const QVariant &value, const QString &typeAlias);
    static QString getItemCaption(const ObjectInfo &objectInfo, quint64 objectId);
    static QString getItemCaption(ObjectDataUnit *objectDataUnit, quint64 objectId);
    quint64 getItemIdByUuid(const QString &typeUuid, const QString &recordUuid);
    quint64 getItemIdByUuid(quint64 tableId, const QString &recordUuid);
    QString getItemUuidById(const ObjectInfo &objectInfo, quint64 objectId);
    bool existsDBTable(const QString &tableMetaAlias);
    bool existsDBTable(quint64 tableId);
    bool isTableRecordExists(const QVariantMap &request);
    QList<FieldInfo> getObjectFields(const QString &fieldPath, const ObjectInfo &objectInfo);
    FieldInfo getObjectField(const QString &fieldPath, const ObjectInfo &objectInfo);

    // ---- universal storage fields, classifier positions ---------------------
    bool emulateUniversalStorageFieldInfo(FieldInfo &valueFieldInfo, const FieldInfo &typeFieldInfo);
    void checkAndCorrectTableObjectInfo(ObjectInfo &tableObjectInfo, quint64 objectId);

    // ---- codes by hierarchy and saved filters -------------------------------
    bool calcCodesByHierarchy(const ObjectPropertyList &properties);
    QVariantList getSavedFiltersData(const QVariantMap &params);

    // ---- record locks -------------------------------------------------------
    // All in privileged mode (see docs/zvmetadata.md). checkLockTableItem
    // answers the message for a live lock of another client (empty when the
    // record is free or the lock is stale). lockTableItem takes or renews
    // the lock in one statement and answers whether this client holds it
    // (lockId is then its row; false when another holder has a live lock:
    // the caller must then not edit); unlockTableItem releases only this
    // instance's own lock and answers whether a row went.
    QString checkLockTableItem(const ObjectInfo &objectInfo, const QString &recordUuid, quint64 &lockId,
                               bool &sameUser);
    // *failed (when given) tells a false answer whose statement did not run
    // through (a lost connection, a timeout): nobody else is known to hold
    // the lock then.
    bool lockTableItem(const ObjectInfo &objectInfo, const QString &recordUuid, quint64 &lockId,
                       bool *failed = nullptr);
    bool unlockTableItem(quint64 lockId);
    // This instance's locks released; when the database cannot be reached
    // (a program ending after its connection was lost), the instance is
    // noted in the user's local data ("left-locks.txt") and its locks go
    // at the next start there (unlockOldTableItems), or lapse before.
    void unlockCurrentTableItems();
    // The holders of the live locks on records of the table of that alias
    // (other clients' and this one's), one text each naming host, OS user
    // and application user, in the order the locks were taken: a change of
    // the table's structure is refused while its records are open for
    // editing. Empty when none (or the lock dictionary is missing).
    QStringList liveLockHolders(const QString &tableAlias);
    // The holder of a lock is one program instance: host, OS user,
    // application user and this identifier, made once per process (another
    // instance of the same user is another holder).
    static QString lockInstanceId();
    // The stale locks of every client cleared, and the locks of this
    // user's instances whose end could not release them (see
    // unlockCurrentTableItems).
    void unlockOldTableItems();

    // The replaceable operations, in this order; see the class comment.
    GetDataUnitFunction getContentDataUnitFunction;
    GetDataUnitFunction getMetaDataUnitFunction;
    CheckAccessibleFieldsFunction checkAccessibleFieldsFunction;
    InsertObjectFunction insertObjectFunction;
    InsertObjectFunction insertObjectWithUUIDFunction;
    InsertObjectsFunction insertObjectsFunction;
    InsertObjectsWithDataFieldsFunction insertObjectsWithDataFieldsFunction;
    UpdateObjectFunction updateObjectFunction;
    DeleteObjectFunction deleteObjectFunction;
    DeleteObjectsFunction deleteObjectsFunction;
    StatusAccessFunction isAccessCurrentUserForStatusFunction;
    StatusAccessFunction isAccessCurrentUserForStatusTransitionFunction;
    GetMenuSubsystemFunction getMenuSubsystemFunction;
    // Whether the current user may insert any row into the data purpose's
    // table whatever its values (the companion row's check).
    InsertAllowedFunction insertAllowedFunction;

signals:
    void showErrorMessageWithFindLinks(const QString &tableMetaAlias, const QList<DBSerial> &objectIds);
    void showErrorMessageWithUniques(const QList<FieldInfo> &fieldInfos, const QMap<QString, QString> &aliasFields,
                                     const QVariantMap &lastErrorStrings);

public:
    // The registry: every unit the helper made, in creation order. A unit
    // destroyed elsewhere leaves a null entry, which matches nothing and is
    // dropped by the next look-up (or purgeDeletedDataUnits).
    QList<QPointer<ObjectDataUnit>> objectDataUnits;
    void purgeDeletedDataUnits();
    QVariantMap projectSettings;
    QPointer<ObjectDataUnit> environmentValuesDataUnit;
    QPointer<ObjectDataUnit> functionalFeatureValuesDataUnit;
    QPointer<ObjectDataUnit> openDocumentsDataUnit;
    QPointer<ObjectDataUnit> statusModelEntitiesDataUnit;
    QPointer<ObjectDataUnit> statusTransitionGraphDataUnit;
    QPointer<ObjectDataUnit> statusesDataUnit;
    QPointer<ObjectDataUnit> uploadsDataUnit;
    QPointer<ObjectDataUnit> objectActionsDataUnit;
    QVariantMap changesHistorySettings;
    QHash<quint64, QVariantMap> statusesCache;
    // The last read of the change-history settings failed: they are read
    // again before the next question about an object's history fields.
    bool changesHistoryReadFailed = false;
    // The last read of the statuses failed: the cache is not what is stored
    // (empty, or an older read), and the next use reads them again.
    bool statusesReadFailed = false;

private:
    // Reads the change-history settings into changesHistorySettings; false
    // (the map left empty, changesHistoryReadFailed set) when the read failed.
    bool readChangesHistorySettings();
    // Writes the instances whose locks their end left (none: the file goes).
    static void noteLeftLocks(const QStringList &instances);
    QString entityName(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    const DataHelper::DataUnit *linkedDataUnit(const FieldInfo &fieldInfo, FieldInfo &linkField);
    ObjectDataUnit *findOrCreateDataUnit(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo,
                                         const ObjectInfo &uniqueObjectInfo, bool metaDataUnit);
    ObjectDataUnit *takeContentDataUnit(const QString &alias, const QString &purpose, const QString &parentPurpose);
    // The metabase rows of the objects (all of one purpose) in one statement,
    // each value as the object's own meta data unit gives it; by object id,
    // then field meta alias. An object without a row is not in the answer.
    QHash<quint64, QHash<QString, QVariant>> readMetaRecords(const QList<ObjectInfo> &objects);
    bool optionValuesRead = false;
    quint64 optionValuesUser = 0;
    QVariantMap commonOptionValues;
    QVariantMap ownOptionValues;
};

// Does nothing but inherit: forwarding to an application server happens in
// the query executor's proxy one layer lower.
class ZVMETADATA_EXPORT ObjectDataHelperProxy : public ObjectDataHelper
{
    Q_OBJECT

public:
    explicit ObjectDataHelperProxy(QObject *parent = nullptr);
};

ZVMETADATA_EXPORT extern ObjectDataHelper *objectDataHelper;
// Creates the process-wide helper (a proxy) and, through its constructor, a
// new query executor; the previous objects are not deleted.
ZVMETADATA_EXPORT void createObjectDataHelper();

// A result of a record operation: "SUCCESS" or "FAIL" with empty texts.
ZVMETADATA_EXPORT ObjectOperationResult objectDataResult(bool success);
