/*
 * Gives scripts access to one exchanged record and to the parameters of the exchange. A record is
 * an ordered list of properties searched by name, plus named parts that each hold a list of rows
 * made of the same kind of property. The set methods change only what exists and ignore unknown
 * names, while the add methods create what is missing.
 */
#include "objectexchange.h"

#include "scripthelper.h"

#include <QDate>
#include <QDateTime>

namespace {

// Registers the pointer types by name during static initialisation.
const int objectExchangeType = qRegisterMetaType<ObjectExchange *>("ObjectExchange*");
const int parametersExchangeType = qRegisterMetaType<ParametersExchange *>("ParametersExchange*");

// "entity" and "field" have members of their own and do not appear in attributes; any other name
// is stored there, replacing an earlier value.
void setAttribute(ObjectExchange::Property &property, const QString &name, const QString &value)
{
    if (name == QLatin1String("entity"))
        property.entity = value;
    else if (name == QLatin1String("field"))
        property.field = value;
    else
        property.attributes.insert(name, value);
}

} // namespace

ObjectExchange::Property::Property(const QString &name, int objectIndex)
    : name(name), objectIndex(objectIndex)
{
}

ObjectExchange::Property::Property(const QString &name, const QString &value)
    : name(name), value(value)
{
}

ObjectExchange::Property::Property(const QString &name, const QString &value, const QString &entity)
    : name(name), value(value), entity(entity)
{
}

ObjectExchange::ObjectExchange(const QString &name)
    : entityName(name)
{
    // Only marks the two constants as used; the registration itself does not happen here.
    Q_UNUSED(objectExchangeType)
    Q_UNUSED(parametersExchangeType)
}

ObjectExchange::ObjectExchange(qulonglong id)
    : id(id)
{
}

// The QObject base is built anew, so the copy has no parent and no connections. Record parts are
// not taken over and start empty.
ObjectExchange::ObjectExchange(const ObjectExchange &other)
    : QObject(), id(other.id), abort(other.abort), properties(other.properties), entityName(other.entityName)
{
}

// The target keeps its own entityName and record parts.
ObjectExchange &ObjectExchange::operator=(const ObjectExchange &other)
{
    id = other.id;
    abort = other.abort;
    properties = other.properties;
    return *this;
}

ObjectExchange::~ObjectExchange() = default;

// Returns the first match. The pointer leads into the list, so use it before properties are added
// or removed.
ObjectExchange::Property *ObjectExchange::findProperty(const QString &name)
{
    for (Property &property : properties)
        if (property.name == name)
            return &property;
    return nullptr;
}

// The result keeps the order and length of names, so callers can pair the two by index: asking for
// "a" and "x" when only "a" exists, with value 1, gives "1" and an empty text.
QStringList ObjectExchange::getValueProperties(const QStringList &names) const
{
    QStringList values;
    for (const QString &name : names) {
        QString value;
        for (const Property &property : properties) {
            if (property.name == name) {
                value = property.value;
                break;
            }
        }
        values.append(value);
    }
    return values;
}

// A missing property reads as an empty text, so a script cannot tell it from an empty value.
QVariant ObjectExchange::getProperty(QString _name)
{
    const Property *property = findProperty(_name);
    return QVariant(property ? property->value : QString());
}

void ObjectExchange::setProperty(QString name, QString value)
{
    if (Property *property = findProperty(name))
        property->value = value;
}

// An existing property gets only a new value and keeps its entity and attributes.
void ObjectExchange::addProperty(QString name, QString value)
{
    if (Property *property = findProperty(name))
        property->value = value;
    else
        properties.append(Property(name, value));
}

void ObjectExchange::setPropertyAttribute(QString _propertyName, QString _attributeName, QString _attributeValue)
{
    if (Property *property = findProperty(_propertyName))
        setAttribute(*property, _attributeName, _attributeValue);
}

void ObjectExchange::addRecordPart(QString name, QVariantMap record)
{
    addRecordPartType(name, record, QVariantList());
}

// Types are matched by position in the map's key order, which is sorted, not the order of
// insertion. For a record with keys b and a and the types X and Y, a gets X and b gets Y. The type
// is stored as the property's entity; a list that is too short leaves the rest empty.
void ObjectExchange::addRecordPartType(QString name, QVariantMap record, QVariantList recordTypes)
{
    QList<Property> row;
    int index = 0;
    for (auto it = record.cbegin(); it != record.cend(); ++it, ++index)
        row.append(Property(it.key(), it.value().toString(),
                            index < recordTypes.size() ? recordTypes.at(index).toString() : QString()));
    recordParts[name].append(row);
}

// Rows count from 0. The map is a copy, so changing it does not change the part.
QVariantMap ObjectExchange::getRecordPart(QString name, int row)
{
    QVariantMap map;
    const QList<QList<Property>> rows = recordParts.value(name);
    if (row < 0 || row >= rows.size())
        return map;
    for (const Property &property : rows.at(row))
        map.insert(property.name, property.value);
    return map;
}

int ObjectExchange::getRecordPartRows(QString _partName)
{
    // value() does not create the part, as operator[] would; an unknown name gives 0.
    return recordParts.value(_partName).size();
}

void ObjectExchange::setRecordPartPropertyAttribute(QString _partName, int _row, QString _propertyName,
                                                    QString _attributeName, QString _attributeValue)
{
    auto part = recordParts.find(_partName);
    if (part == recordParts.end() || _row < 0 || _row >= part->size())
        return;
    for (Property &property : (*part)[_row]) {
        if (property.name == _propertyName) {
            setAttribute(property, _attributeName, _attributeValue);
            return;
        }
    }
}

// A text that does not match _formatIn gives an empty result. "31.12.2020" read as dd.MM.yyyy and
// written as yyyy-MM-dd gives "2020-12-31".
QString ObjectExchange::dateFormat(QVariant _date, QString _formatIn, QString _formatOut)
{
    return QDate::fromString(_date.toString(), _formatIn).toString(_formatOut);
}

QString ObjectExchange::dateTimeFormat(QVariant _date, QString _formatIn, QString _formatOut)
{
    return ScriptHelper::readDateTimeText(_date.toString(), _formatIn, _formatOut).toString(_formatOut);
}

ParametersExchange::ParametersExchange(const QVariantMap &params)
    : params(params)
{
}

ParametersExchange::ParametersExchange(const ParametersExchange &other)
    : QObject(), params(other.params), abort(other.abort)
{
}

// Takes over the parameters only; abort and textInfo stay as they were in the target.
ParametersExchange &ParametersExchange::operator=(const ParametersExchange &other)
{
    params = other.params;
    return *this;
}

// An unknown name gives an invalid variant, unlike ObjectExchange::getProperty, which gives an
// empty text.
QVariant ParametersExchange::getParam(QString name)
{
    return params.value(name);
}

// Replaces a known parameter and ignores an unknown one; addParam is the way to create it.
void ParametersExchange::setParam(QString name, QVariant value)
{
    if (params.contains(name))
        params.insert(name, value);
}

void ParametersExchange::addParam(QString name, QVariant value)
{
    params.insert(name, value);
}
