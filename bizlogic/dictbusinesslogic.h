#pragma once

#include "basebusinesslogic.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QTimer>

// The logic of a dictionary as a whole: "GET" shows its window, "POST"
// opens the form of a new record; records are of purpose "dict_item".
class ZVBIZLOGIC_EXPORT DictTableBusinessLogic : public BaseBusinessLogic
{
    Q_OBJECT

public:
    DictTableBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);

    QString getChildPurpose() override;
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;
    ObjectBaseTemplate *getObjectTemplate(const ObjectPropertyList &properties) override;
};

// The logic of one record of a dictionary: "GET" opens it (taking the
// record lock), "POST" inserts, "PUT" updates, "COPY" prepares an unsaved
// copy, "DELETE" deletes and "UNLOCK" releases the lock. The writes run the
// data-event subscriptions, the commit handling, the required-field check,
// the change-history fields, the part tables and the user log inside one
// transaction on the default connection.
class ZVBIZLOGIC_EXPORT DictItemBusinessLogic : public BaseBusinessLogic
{
    Q_OBJECT

public:
    DictItemBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    ~DictItemBusinessLogic() override;

    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;
    void operationFail(const QString &operation, const ObjectOperationResult &result,
                       const ObjectPropertyList &properties) override;
    ObjectBaseTemplate *getObjectTemplate(const ObjectPropertyList &properties) override;
    QList<ChildItem> getObjectChildTemplates(const ObjectPropertyList &properties) override;

    // Success, or the refusal of the first row write that failed with its
    // reason (the user is told why the save stopped).
    ObjectOperationResult savePartTables(const ObjectPropertyList &properties);

    // ---- form templates --------------------------------------------------------
    bool autoBuildTemplate(ObjectBaseTemplate *objectTemplate, const ObjectPropertyList &properties);
    ObjectBaseTemplate *getFieldFrameTemplate(const FieldInfo &field, const ObjectPropertyList &properties);
    ObjectBaseTemplate *getGroupFrameTemplate(const FieldInfo &group, const ObjectPropertyList &properties,
                                              ObjectBaseTemplate **layout);
    void addChildObjectFieldsAndGroups(const FieldInfo &group, const ObjectPropertyList &properties,
                                       QList<FieldInfo> &fields, ObjectBaseTemplate *layout,
                                       QMap<QString, ObjectBaseTemplate *> *layouts);
    ObjectBaseTemplate *createPartTableGroupFrameTemplate(const QString &partTableAlias, const QString &caption,
                                                          ObjectBaseTemplate **layout);
    void insertPartTableContainersInGroupLayouts(ObjectBaseTemplate *objectTemplate,
                                                 QMap<QString, ObjectBaseTemplate *> *layouts, bool virtualParts,
                                                 ObjectBaseTemplate *fieldsParent);
    bool isLocked() const { return updateLockTimer != nullptr; }
    // The lock this logic held could not be renewed (another client took it
    // over): "PUT" is refused until the lock is taken again.
    bool isLockLost() const { return lockLost; }
    static constexpr const char *lockLostText =
        "Блокировка записи утрачена: запись заблокирована другим пользователем. Сохранение невозможно.";
    quint64 getLockItemId() const { return lockItemId; }
    // "PUT" of a logic that holds no lock and brings no version to compare.
    static constexpr const char *unlockedWriteText =
        "Запись не сохранена: она не заблокирована для изменения, а версия записи, с которой начато изменение, "
        "не передана.";
    // The row read by a write without a form was written or deleted by
    // another client before this write.
    static constexpr const char *recordChangedText =
        "Запись не сохранена: она изменена другим пользователем. Прочитайте запись заново.";
    static constexpr const char *recordDeletedText = "Запись не сохранена: она удалена другим пользователем.";
    // The table's fields were changed in the metabase (a classifier
    // re-created) since this program read them: the values would go into
    // columns other fields now use.
    // A part-table row this save would change or delete was written by
    // another client since this form read the record.
    static constexpr const char *partRowsChangedText =
        "Запись не сохранена: строки табличной части изменены другим пользователем. Прочитайте запись заново.";
    static constexpr const char *structureChangedText =
        "Запись не сохранена: структура таблицы изменена. Закройте форму и откройте запись заново.";
    // The stamp of the stored row as it is now (empty when the row is gone
    // or the table's names cannot be read): a write without a form reads it
    // before it reads the values it changes and sends it with its "PUT" as
    // "expectedRowStamp".
    QString currentRowStamp(quint64 id);

    // The first id of rows that are not stored yet (temporary ids of a form).
    static constexpr quint64 temporaryIdThreshold = (quint64(1) << 50) - 1;
    // Rows per statement of the part-table writes.
    static constexpr int deleteBatchSize = 250;
    static constexpr int insertBatchSize = 500;
    static constexpr int lockRefreshInterval = 60000;

    QString itemUuid;
    QString itemView;
    QVariantMap itemMap;
    quint64 lockItemId = 0;
    QTimer *updateLockTimer = nullptr;
    bool lockLost = false;
    // The stored row's stamp as the form last read or wrote it.
    QString rowStamp;
    // The stamp a line of the form's own left on the row inside a
    // transaction of the line's caller, not yet ended when the line was
    // written: committed, the row has this one; rolled back, it has
    // rowStamp again. Either is the row as the form knows it.
    QString rowStampPending;
    // Whether the stored row with this stamp is the one the form knows.
    bool knowsRowStamp(const QString &stamp) const
    {
        return !stamp.isEmpty() && (stamp == rowStamp || stamp == rowStampPending);
    }
    // The form knows the row with this stamp only (read or written by it).
    void takeRowStamp(const QString &stamp)
    {
        rowStamp = stamp;
        rowStampPending.clear();
    }
    // The stamps of the record's part-table rows as its "GET" read them
    // (or its last save wrote them), by "schema.table:id": a save that
    // would change or delete a row written since by another client stores
    // nothing (partRowsChangedText). Filled only by a "GET" or a save.
    QHash<QString, QString> partRowStamps;
    bool partRowStampsRead = false;

protected:
    ObjectDataUnit *recordUnit(const ObjectInfo &uniqueObjectInfo);
    void readIdentity(ObjectDataUnit *unit);
    bool beginOwnTransaction(const ObjectPropertyList &properties);
    bool commitOwnTransaction(bool began, const QString &operation, const ObjectPropertyList &properties);
    // The transaction the write was to go in (inTransaction: one ran once
    // the operation began its own or found the caller's) ended under the
    // operation: a record operation run by a subscription before the write
    // was refused and rolled it back, and the subscription answered success
    // all the same. The write would go to the database on its own and stay
    // there while the operation answers that it failed.
    bool transactionEndedBeforeWrite(bool inTransaction) const;
    // Commit, refresh of the GUI and the "SUCCESS" of a finished write.
    bool finishWrite(bool began, const QString &operation, const ObjectPropertyList &properties);
    QString tableDataPurpose(ObjectDataUnit *unit);
    // Inside the write's transaction: locks the stored row and answers
    // whether its "Версия" still equals the version the caller read (at the
    // precision the database gives, milliseconds). A table without a
    // version answers true (nothing to compare); a row deleted meanwhile
    // false; a failed query false with queryFailed set.
    bool storedVersionIs(ObjectDataUnit *unit, quint64 id, const QDateTime &expected, QDateTime *stored,
                         bool *queryFailed);
    // The stamp of the stored row's current version (its xmin; empty when
    // the row or the table's names cannot be read), optionally locking the
    // row for the write's transaction; a failed query sets queryFailed.
    // The stored row's stamp (xmin) and, when uuid is given, its uuid read in
    // the same statement (left empty when the table names no uuid column).
    QString storedRowStamp(ObjectDataUnit *unit, quint64 id, bool forUpdate, bool *queryFailed,
                           QString *uuid = nullptr);
    // Whether the columns the unit writes are still those the metabase
    // gives its fields: no field it writes has moved to another column, and
    // no column it writes belongs to another field now. True when it cannot
    // be told (no metabase names to read); a failed query sets queryFailed.
    bool structureAsRead(ObjectDataUnit *unit, bool *queryFailed);
    // Reads the stamps of every part-table row of the record into
    // partRowStamps.
    void readPartRowStamps(quint64 ownerId);
    // For a row of a part table written on its own: the message when its
    // owner record is open for editing by another client (its live lock is
    // not this process's own), empty otherwise.
    QString ownerLockedElsewhere();
    // For a row of a part table: its owner record's id and table (false
    // when they cannot be told).
    bool ownerOfRow(quint64 &ownerId, ObjectInfo &ownerTable);
    // A row of a part table written on its own changes no record; the
    // database may change the owner record with it (a trigger deriving a
    // field from the rows). When this process's form has the owner open and
    // its row is still as the form read it, the row is locked for the
    // write's transaction, and the owner's new stamp, read before the
    // commit, is the form's after it: the change was this write's own, no
    // other client's (the lock keeps them out). Called right after the
    // write's transaction began; ownerFormStampRead (the owner's stamp now,
    // empty when it cannot be read) before its commit.
    void holdOwnerForm();
    QString ownerFormStampRead();
    // Commits the write's own transaction; the owner form held takes its
    // stamp once the commit succeeded.
    bool commitHoldingOwnerForm(bool began);
    // The owner form held and its stamp before the row's write.
    QPointer<DictItemBusinessLogic> heldOwnerForm;
    QString heldOwnerStamp;
    // The running transaction is this logic's own (begun by an operation of
    // it): a failure rolls it back as its own, otherwise as the caller's.
    bool ownTransactionRunning = false;
    // A new row without a serial number ("ПорядковыйНомер" empty or 0)
    // gets the next one: the highest among the rows of its owner record (a
    // part table), of its group (a hierarchy) or of the table, plus one.
    // filled (when given) tells whether a number was written.
    bool fillSerialNumber(ObjectDataUnit *unit, bool *filled = nullptr);
    // The stamps of those stored rows of a part table (its data purpose),
    // locked for the write's transaction, by id; false when the read failed.
    bool currentPartRowStamps(const QString &dataPurpose, const QList<quint64> &ids, QHash<quint64, QString> &stamps,
                              QString &tableKey);
    // Takes the record lock (and starts its renewal); false when another
    // holder has it, and then nothing is renewed.
    bool startLockTimer();
    void stopLockTimer();
    // The message naming the holder of a live lock (empty when none).
    QString lockHolderMessage();
    void writeUserLog(const QString &action);

    void executeGet(const QString &operation, const ObjectPropertyList &properties);
    void executePost(const QString &operation, const ObjectPropertyList &properties);
    void executePut(const QString &operation, const ObjectPropertyList &properties);
    void executeCopy(const QString &operation, const ObjectPropertyList &properties);
    void executeDelete(const QString &operation, const ObjectPropertyList &properties);
    void executeUnlock(const QString &operation, const ObjectPropertyList &properties);

    QString tableMetaAlias;

    // One field frame per field the user may access; a register's frames
    // carry no child name and type and are matched by the field's purpose.
    QList<ChildItem> fieldChildTemplates(const ObjectPropertyList &properties, bool byFieldPurpose);
    // The form found for the record with its data source and controller.
    ObjectBaseTemplate *formWithDataSource(const ObjectPropertyList &properties, bool withFeatures);
    void placeChildTemplates(ObjectBaseTemplate *form, const ObjectPropertyList &working);

private:
    QString elementAlias(const QString &metaAlias, const ObjectPropertyList &properties);
    ObjectDataUnit *formUnit(const ObjectPropertyList &properties);
    ObjectBaseTemplate *partTableWidget(const ObjectInfo &table, bool virtualPart, const ObjectPropertyList &properties);
    // Whether the current user may read the rows a virtual part table lists
    // (true while security is off).
    bool mayReadVirtualPart(const ObjectInfo &table);

private slots:
    void updateLockTimerTimeout();
};

// The other table and record kinds inherit the dictionary flows.
class ZVBIZLOGIC_EXPORT FunctionTableBusinessLogic : public DictTableBusinessLogic
{
    Q_OBJECT
public:
    FunctionTableBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    QString getChildPurpose() override;
};

class ZVBIZLOGIC_EXPORT RegisterTableBusinessLogic : public DictTableBusinessLogic
{
    Q_OBJECT
public:
    RegisterTableBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    QString getChildPurpose() override;
};

class ZVBIZLOGIC_EXPORT PartTableBusinessLogic : public DictTableBusinessLogic
{
    Q_OBJECT
public:
    PartTableBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    QString getChildPurpose() override;
};

class ZVBIZLOGIC_EXPORT VirtualPartTableBusinessLogic : public DictTableBusinessLogic
{
    Q_OBJECT
public:
    VirtualPartTableBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    QString getChildPurpose() override;
};

class ZVBIZLOGIC_EXPORT MetaBusinessLogic : public DictTableBusinessLogic
{
    Q_OBJECT
public:
    MetaBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
};

class ZVBIZLOGIC_EXPORT FunctionItemBusinessLogic : public DictItemBusinessLogic
{
    Q_OBJECT
public:
    FunctionItemBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
};

// A register record: the dictionary flow, a form without generated layout
// whose field frames are matched by the fields' purposes.
class ZVBIZLOGIC_EXPORT RegisterItemBusinessLogic : public DictItemBusinessLogic
{
    Q_OBJECT
public:
    RegisterItemBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    ObjectBaseTemplate *getObjectTemplate(const ObjectPropertyList &properties) override;
    QList<ChildItem> getObjectChildTemplates(const ObjectPropertyList &properties) override;
};

// A part-table row: the dictionary flow, except that "POST" and "PUT" of a
// part table in items-buffer mode only check the row and refresh the forms.
class ZVBIZLOGIC_EXPORT PartItemBusinessLogic : public DictItemBusinessLogic
{
    Q_OBJECT
public:
    PartItemBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;
    QList<ChildItem> getObjectChildTemplates(const ObjectPropertyList &properties) override;
};

// Procedures keep the base behaviour ("GET" shows the form); plug-ins
// derive from it.
class ZVBIZLOGIC_EXPORT ProcedureBusinessLogic : public BaseBusinessLogic
{
    Q_OBJECT
public:
    ProcedureBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
};

// A report is run by the report executor procedure whatever the operation.
class ZVBIZLOGIC_EXPORT ReportBusinessLogic : public BaseBusinessLogic
{
    Q_OBJECT
public:
    ReportBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;
};

// An item whose data is an XML document described by an XSD schema, both
// handed in as properties: validated, turned into in-memory data units and
// shown with a form built from the schema, or an error window.
class ZVBIZLOGIC_EXPORT XsdItemBusinessLogic : public BaseBusinessLogic
{
    Q_OBJECT
public:
    XsdItemBusinessLogic(const ObjectInfo &_objectInfo, const ObjectInfo &_parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;
    ObjectBaseTemplate *getObjectTemplate(const ObjectPropertyList &properties) override;
    QList<ChildItem> getObjectChildTemplates(const ObjectPropertyList &properties) override;
};
