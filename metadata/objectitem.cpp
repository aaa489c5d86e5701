#include "objectitem.h"

#include "systemutils.h"

#include <QJsonDocument>

namespace {
const QString keyId = QStringLiteral("id");
const QString keyNewId = QStringLiteral("nid");
const QString keyGroup = QStringLiteral("gm");
const QString keyAuto = QStringLiteral("au");
const QString keyState = QStringLiteral("s");
const QString keyLinkField = QStringLiteral("lf");
const QString keyFields = QStringLiteral("dfmap");

QHash<QString, ObjectItem::DataField> fieldsFromMap(const QVariantMap &map)
{
    QHash<QString, ObjectItem::DataField> fields;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        ObjectItem::DataField field;
        field.fromMap(it.value().toMap());
        fields.insert(it.key(), field);
    }
    return fields;
}
} // namespace

void registerObjectItemMetaTypes()
{
    qRegisterMetaType<ObjectItem>("ObjectItem");
    qRegisterMetaType<ObjectItemState>("ObjectItemState");
    qRegisterMetaType<ObjectItemSharedPointer>("ObjectItemSharedPointer");
    qRegisterMetaType<ObjectItems>("ObjectItems");
}

// ---- ObjectItem ----------------------------------------------------------------------

QVariantMap ObjectItem::toMap() const
{
    QVariantMap fields;
    for (auto it = dataFields.constBegin(); it != dataFields.constEnd(); ++it)
        fields.insert(it.key(), it.value().toMap());
    QVariantMap map;
    map.insert(keyId, QString::number(id));
    map.insert(keyNewId, QString::number(newId));
    map.insert(keyGroup, isGroup);
    map.insert(keyAuto, isAuto);
    map.insert(keyState, int(state));
    map.insert(keyLinkField, linkField);
    map.insert(keyFields, fields);
    return map;
}

void ObjectItem::fromMap(const QVariantMap &map)
{
    id = map.value(keyId).toString().toULongLong();
    newId = map.value(keyNewId).toString().toULongLong();
    isGroup = map.value(keyGroup).toBool();
    isAuto = map.value(keyAuto).toBool();
    state = ObjectItemState(map.value(keyState).toInt());
    linkField = map.value(keyLinkField).toString();
    dataFields = fieldsFromMap(map.value(keyFields).toMap());
}

void ObjectItem::fromDataItemMap(const QVariantMap &map)
{
    id = map.value(keyId).toULongLong();
    dataFields = fieldsFromMap(map.value(keyFields).toMap());
}

void ObjectItem::fromObjectItem(const ObjectItem *other)
{
    if (other)
        *this = *other;
}

bool ObjectItem::findDataField(const QString &fieldName) const
{
    return dataFields.contains(fieldName);
}

ObjectItem::DataField ObjectItem::getDataField(const QString &fieldName) const
{
    return dataFields.value(fieldName);
}

QHash<QString, ObjectItem::DataField> ObjectItem::getDataFields() const
{
    return dataFields;
}

void ObjectItem::setDataField(const QString &fieldName, const DataField &dataField)
{
    dataFields.insert(fieldName, dataField);
}

void ObjectItem::setDataFields(const QHash<QString, DataField> &fields)
{
    dataFields = fields;
}

QStringList ObjectItem::getDataFieldsMetaAliases() const
{
    return dataFields.keys();
}

// ---- ObjectItems --------------------------------------------------------------------

void ObjectItems::append(const ObjectItemSharedPointer &objectItem)
{
    objectItems.append(objectItem);
}

void ObjectItems::clear()
{
    objectItems.clear();
}

bool ObjectItems::isEmpty() const
{
    return objectItems.isEmpty();
}

QVariantMap ObjectItems::toMap() const
{
    QVariantList items;
    for (const ObjectItemSharedPointer &item : objectItems)
        items.append(QVariant::fromValue(item));
    QVariantMap map;
    map.insert(QStringLiteral("dp"), dataPurpose);
    map.insert(QStringLiteral("oi"), objectInfo.toMap(false));
    map.insert(QStringLiteral("oilist"), items);
    return map;
}

void ObjectItems::fromMap(const QVariantMap &map)
{
    dataPurpose = map.value(QStringLiteral("dp")).toString();
    objectInfo.fromMap(map.value(QStringLiteral("oi")).toMap());
    objectItems.clear();
    const QVariantList items = map.value(QStringLiteral("oilist")).toList();
    for (const QVariant &value : items) {
        const ObjectItemSharedPointer item = value.value<ObjectItemSharedPointer>();
        if (item)
            objectItems.append(item);
    }
}

// ---- ObjectItemPointers ----------------------------------------------------------------

ObjectItemPointers::ObjectItemPointers(QObject *parent) : QObject(parent) {}

void ObjectItemPointers::addObjectId(DBSerial objectId)
{
    ObjectItemPointer pointer;
    pointer.objectId = objectId;
    itemPointers.append(pointer);
}

void ObjectItemPointers::addData(QVariant data)
{
    ObjectItemPointer pointer;
    pointer.data = data;
    itemPointers.append(pointer);
}

void ObjectItemPointers::addObjectIdsJson(QString objectIdsJson)
{
    QVariantList list;
    if (systemUtils) {
        list = systemUtils->variantListFromJson(objectIdsJson);
    } else {
        list = QJsonDocument::fromJson(objectIdsJson.toUtf8()).toVariant().toList();
    }
    for (const QVariant &element : list)
        addObjectId(element.toULongLong());
}

void ObjectItemPointers::setIsFilled(bool _isFilled)
{
    isFilled = _isFilled;
}

// ---- ObjectItemWrapper -------------------------------------------------------------------

ObjectItemWrapper::ObjectItemWrapper(const ObjectItemSharedPointer &_objectItem, QObject *parent)
    : QObject(parent), objectItem(_objectItem)
{
}

ObjectItemSharedPointer ObjectItemWrapper::getObjectItem()
{
    return objectItem;
}

void ObjectItemWrapper::setObjectItem(ObjectItemSharedPointer _objectItem)
{
    objectItem = _objectItem;
}

// A wrapper without an item answers empty maps and ignores writes.
QVariantMap ObjectItemWrapper::toMap()
{
    return objectItem ? objectItem->toMap() : QVariantMap();
}

void ObjectItemWrapper::fromMap(QVariantMap map)
{
    if (objectItem)
        objectItem->fromMap(map);
}

QVariantMap ObjectItemWrapper::getDataFieldsMap()
{
    return toMap().value(keyFields).toMap();
}

void ObjectItemWrapper::setDataFieldsMap(QVariantMap dataFieldsMap)
{
    if (!objectItem)
        return;
    QVariantMap map = objectItem->toMap();
    map.insert(keyFields, dataFieldsMap);
    objectItem->fromMap(map);
}

// ---- ObjectItemsWrapper ------------------------------------------------------------------

ObjectItemsWrapper::ObjectItemsWrapper(const ObjectItems &_objectItems, QObject *parent)
    : QObject(parent), objectItems(_objectItems)
{
}

bool ObjectItemsWrapper::isEmpty()
{
    return objectItems.isEmpty();
}

bool ObjectItemsWrapper::isChanged()
{
    return changed;
}

void ObjectItemsWrapper::clear()
{
    objectItems.clear();
    changed = true;
}

void ObjectItemsWrapper::append(QVariantMap dataItemMap, QString state)
{
    ObjectItemSharedPointer item(new ObjectItem());
    item->fromDataItemMap(dataItemMap);
    item->state = NoState;
    if (state == QLatin1String("Added"))
        item->state = Added;
    else if (state == QLatin1String("Changed"))
        item->state = Changed;
    else if (state == QLatin1String("Edited"))
        item->state = Edited;
    else if (state == QLatin1String("Deleted"))
        item->state = Deleted;
    objectItems.append(item);
    changed = true;
}

ObjectItems ObjectItemsWrapper::getObjectItems()
{
    return objectItems;
}

void ObjectItemsWrapper::setObjectItems(ObjectItems _objectItems)
{
    objectItems = _objectItems;
}

QVariantMap ObjectItemsWrapper::toMap()
{
    return objectItems.toMap();
}

void ObjectItemsWrapper::fromMap(QVariantMap map)
{
    objectItems.fromMap(map);
}
