#pragma once

#include "zvmetadata_global.h"
#include "dbserial.h"
#include "objectdataunit.h"
#include "objecthelper.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Edit state of a record between the form data source, form scripts and
// business logic; a higher state is not replaced by a lower one.
enum ObjectItemState { NoState = -1, Added = 0, Changed = 1, Edited = 2, Deleted = 3 };

// One record with its edit state and field values by field meta alias,
// independent of the rows of an object data unit.
struct ZVMETADATA_EXPORT ObjectItem
{
    typedef ObjectDataUnit::DataItem::DataField DataField;

    ObjectItem() = default;

    // Ids travel as decimal text so that ids above 2^53 survive.
    QVariantMap toMap() const;
    void fromMap(const QVariantMap &map);
    void fromDataItemMap(const QVariantMap &map);
    void fromObjectItem(const ObjectItem *other);

    bool findDataField(const QString &fieldName) const;
    DataField getDataField(const QString &fieldName) const;
    QHash<QString, DataField> getDataFields() const;
    void setDataField(const QString &fieldName, const DataField &dataField);
    void setDataFields(const QHash<QString, DataField> &fields);
    QStringList getDataFieldsMetaAliases() const;

    quint64 id = 0;
    quint64 newId = 0;
    bool isGroup = false;
    bool isAuto = false;
    ObjectItemState state = NoState;
    QString linkField;
    QHash<QString, DataField> dataFields;
};

typedef QSharedPointer<ObjectItem> ObjectItemSharedPointer;

// A set of object items of one data purpose and object. Copies share the items.
struct ZVMETADATA_EXPORT ObjectItems
{
    void append(const ObjectItemSharedPointer &objectItem);
    void clear();
    bool isEmpty() const;
    // The items travel as shared pointers: the map form is for passing
    // within the process, and a set read back shares the same items.
    QVariantMap toMap() const;
    void fromMap(const QVariantMap &map);

    QString dataPurpose;
    ObjectHelper::ObjectInfo objectInfo;
    QList<ObjectItemSharedPointer> objectItems;
};

// A light reference to a record: its id or arbitrary data, and a state.
struct ZVMETADATA_EXPORT ObjectItemPointer
{
    DBSerial objectId = 0;
    QVariant data;
    ObjectItemState state = NoState;
};

// Filled by scripts and frames with the records they pick.
class ZVMETADATA_EXPORT ObjectItemPointers : public QObject
{
    Q_OBJECT

public:
    explicit ObjectItemPointers(QObject *parent = nullptr);

    QList<ObjectItemPointer> itemPointers;
    bool isFilled = false;

public slots:
    void addObjectId(DBSerial objectId);
    void addData(QVariant data);
    // One pointer per element of a JSON array; ids given as strings keep
    // all their digits.
    void addObjectIdsJson(QString objectIdsJson);
    void setIsFilled(bool _isFilled);
};

// One item for scripts.
class ZVMETADATA_EXPORT ObjectItemWrapper : public QObject
{
    Q_OBJECT

public:
    explicit ObjectItemWrapper(const ObjectItemSharedPointer &_objectItem, QObject *parent = nullptr);

    ObjectItemSharedPointer objectItem;

public slots:
    ObjectItemSharedPointer getObjectItem();
    void setObjectItem(ObjectItemSharedPointer _objectItem);
    QVariantMap toMap();
    void fromMap(QVariantMap map);
    QVariantMap getDataFieldsMap();
    void setDataFieldsMap(QVariantMap dataFieldsMap);
};

// A set of items for scripts; appending or clearing marks it changed.
class ZVMETADATA_EXPORT ObjectItemsWrapper : public QObject
{
    Q_OBJECT

public:
    explicit ObjectItemsWrapper(const ObjectItems &_objectItems, QObject *parent = nullptr);

    ObjectItems objectItems;
    bool changed = false;

public slots:
    bool isEmpty();
    bool isChanged();
    void clear();
    void append(QVariantMap dataItemMap, QString state);
    ObjectItems getObjectItems();
    void setObjectItems(ObjectItems _objectItems);
    QVariantMap toMap();
    void fromMap(QVariantMap map);
};

// Registers "ObjectItem", "ObjectItemState", "ObjectItemSharedPointer" and
// "ObjectItems" (the object data helper calls it when it initialises).
ZVMETADATA_EXPORT void registerObjectItemMetaTypes();

Q_DECLARE_METATYPE(ObjectItem)
Q_DECLARE_METATYPE(ObjectItemState)
Q_DECLARE_METATYPE(ObjectItemSharedPointer)
Q_DECLARE_METATYPE(ObjectItems)
