/*
 * Implements named properties that move between three forms: live objects in shared-pointer lists,
 * editor rows (FieldInfo) and plain maps. Where a class has a map constructor, it reads the keys
 * its own toMap writes, so the two must change together; overrides of toMap and toFieldInfo start
 * from the base result and add to it. Searches by name, including ObjectHelper's slots and the
 * addOrEditProperty functions, end in ObjectProperty::findInList. The owner pointer is borrowed:
 * clones copy it and maps leave it out, so whoever loads a map supplies it again.
 */
#include "objectproperty.h"

#include "log.h"

namespace {

// Keys of the attributes map, which toMap writes out whole, so changing one of these strings makes
// entries in maps written earlier unreachable. The "defaultValue" key of FieldInfo::properties is
// a separate literal that merely has the same spelling.
const QString valueAttributeCaption = QStringLiteral("caption");
const QString valueAttributeDefault = QStringLiteral("defaultValue");
const QString valueAttributeEditType = QStringLiteral("editType");
const QString valueAttributeValues = QStringLiteral("values");

} // namespace

// ---- ObjectProperty ---------------------------------------------------------------------------

ObjectProperty::ObjectProperty(const QVariantMap &map, QObject *_owner)
    : name(map.value(QStringLiteral("name")).toString()), group(map.value(QStringLiteral("group")).toString()),
      owner(_owner), privateProperty(map.value(QStringLiteral("privateProperty")).toBool()),
      editableProperty(map.value(QStringLiteral("editableProperty")).toBool()),
      uniqueProperty(map.value(QStringLiteral("uniqueProperty")).toBool()),
      logicParamProperty(map.value(QStringLiteral("logicParamProperty")).toBool()),
      targetNames(map.value(QStringLiteral("targetNames")).toStringList())
{
    // A derived constructor runs after this one and overwrites the name with its own class tag.
    // Flags missing from the map have been read as false by now, even uniqueProperty, whose
    // in-class default of true takes effect only in the constructor from a name.
    setObjectName(QStringLiteral("ObjectProperty"));
}

ObjectProperty::ObjectProperty(const QString &_name, bool _privateProperty)
    : name(_name), privateProperty(_privateProperty)
{
    setObjectName(QStringLiteral("ObjectProperty"));
}

// Copies the data fields but no QObject state: the copy has no parent, connections or dynamic
// properties. Both objects then point to the same owner. The argument is dereferenced at once and
// must not be null.
ObjectProperty::ObjectProperty(const ObjectProperty *other)
    : name(other->name), group(other->group), owner(other->owner), privateProperty(other->privateProperty),
      editableProperty(other->editableProperty), uniqueProperty(other->uniqueProperty),
      logicParamProperty(other->logicParamProperty), targetNames(other->targetNames)
{
    setObjectName(QStringLiteral("ObjectProperty"));
}

ObjectProperty::~ObjectProperty() = default;

// Virtual so that a caller holding base pointers gets an object of the real class; a subclass that
// doesn't override it would be cloned as its base, losing its own fields. The caller owns the
// result, which has no parent.
ObjectProperty *ObjectProperty::clone()
{
    return new ObjectProperty(this);
}

QString ObjectProperty::getFieldInfoMetaAlias()
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside group stays plain
    // text. Group "Main" and name "width" give "Main.width"; an empty group keeps the dot,
    // ".width".
    return QStringLiteral("%1.%2").arg(group, name);
}

FieldInfo ObjectProperty::toFieldInfo()
{
    FieldInfo field(name, QVariant(), QString(), QString());
    // The name goes into the row unchanged because fromFieldInfoBase recognises the row by it on
    // the way back. The comment set below is a fallback that the overrides in the derived classes
    // replace.
    field.fieldMetaAlias = getFieldInfoMetaAlias();
    field.editable = true;
    field.comment = name;
    field.group = group;
    if (owner)
        field.owner = owner;
    return field;
}

bool ObjectProperty::fromFieldInfoBase(const FieldInfo &fieldInfo)
{
    // A nameless property adopts the name of the first row it reads and is bound to it from then
    // on: after reading "width", a row named "height" is logged and refused.
    if (name.isEmpty())
        name = fieldInfo.fieldName;
    // Group and owner are taken over only on a match, so a refused row changes nothing. On a match
    // they are overwritten even when the row's own are empty or null.
    if (fieldInfo.fieldName == name) {
        group = fieldInfo.group;
        owner = fieldInfo.owner;
        return true;
    }
    ZV_LOG(Log::ErrorMessages) << "ObjectProperty::Error property name" << fieldInfo.fieldName;
    return false;
}

void ObjectProperty::fromFieldInfo(const FieldInfo &fieldInfo)
{
    fromFieldInfoBase(fieldInfo);
}

// The base class has no value of its own, so it answers with an invalid QVariant, and fromVariant
// ignores what it is given. Subclasses with a variant form override these.
QVariant ObjectProperty::toVariant()
{
    return QVariant();
}

void ObjectProperty::fromVariant(const QVariant &variant)
{
    Q_UNUSED(variant)
}

QVariantMap ObjectProperty::toMap() const
{
    QVariantMap map;
    // The tag comes from objectName(), not from the meta-object, so calling setObjectName() on a
    // property changes the class its map claims to be. Both keys carry the same tag.
    map.insert(QStringLiteral("objectPropertyClass"), objectName());
    map.insert(QStringLiteral("propertyClass"), objectName());
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("group"), group);
    map.insert(QStringLiteral("privateProperty"), privateProperty);
    map.insert(QStringLiteral("editableProperty"), editableProperty);
    map.insert(QStringLiteral("uniqueProperty"), uniqueProperty);
    map.insert(QStringLiteral("logicParamProperty"), logicParamProperty);
    map.insert(QStringLiteral("targetNames"), targetNames);
    return map;
}

bool ObjectProperty::isEmpty() const
{
    return name.isEmpty();
}

ObjectPropertyPointer ObjectProperty::findInList(const ObjectPropertyList &properties, const QString &name,
                                                 const QString &objectName)
{
    // Remembers the latest general match while the scan goes on, since a targeted one may still
    // follow. With three "width" entries, A and B general and C aimed at "form1", a search for
    // "form1" returns C and one for "form2" returns B. An entry aimed only at other names is
    // passed over even if nothing else matches; the result is then null.
    ObjectPropertyPointer candidate;
    for (const ObjectPropertyPointer &property : properties) {
        if (!property || property->name != name)
            continue;
        if (property->targetNames.contains(objectName))
            return property;
        if (property->targetNames.isEmpty())
            candidate = property;
    }
    return candidate;
}

// ---- ObjectHelper's property slots -----------------------------------------------------------

ObjectPropertyPointer ObjectHelper::findProperty(const ObjectPropertyList &properties, QString name,
                                                 QString objectName)
{
    return ObjectProperty::findInList(properties, name, objectName);
}

ObjectPropertyPointer ObjectHelper::findProperty(const ObjectPropertyList &mainProperties,
                                                 const ObjectPropertyList &additionalProperties, QString name,
                                                 QString objectName)
{
    // The main list wins as a whole: a general match there hides an entry of the additional list
    // aimed at objectName. The second list is searched only when the first yields nothing.
    const ObjectPropertyPointer found = ObjectProperty::findInList(mainProperties, name, objectName);
    return found ? found : ObjectProperty::findInList(additionalProperties, name, objectName);
}

bool ObjectHelper::checkProperty(const ObjectPropertyList &properties, QString name, bool defaultValue)
{
    // The cast gives null for a property of another class, so an ObjectTextProperty of that name
    // yields defaultValue just as a missing one does. A value property that is found decides even
    // when its value is unset: an invalid QVariant reads as false, also where defaultValue is
    // true.
    const auto valueProperty =
        qSharedPointerObjectCast<ObjectQVariantProperty>(ObjectProperty::findInList(properties, name, QString()));
    return valueProperty ? valueProperty->value.toBool() : defaultValue;
}

QString ObjectHelper::getPropertiesString(const ObjectPropertyList &properties)
{
    QStringList pieces;
    for (const ObjectPropertyPointer &property : properties) {
        if (!property)
            continue;
        // A value property "width" holding 5 and a text property "note" give "width=5, note". A
        // value with no string form, such as a map, leaves nothing after the equals sign.
        const auto valueProperty = qSharedPointerObjectCast<ObjectQVariantProperty>(property);
        pieces.append(valueProperty ? QStringLiteral("%1=%2").arg(property->name, valueProperty->value.toString())
                                    : property->name);
    }
    return pieces.join(QLatin1String(", "));
}

// ---- ObjectQVariantProperty --------------------------------------------------------------------

ObjectQVariantProperty::ObjectQVariantProperty(const QVariantMap &map, QObject *_owner)
    : ObjectProperty(map, _owner), value(map.value(QStringLiteral("value"))),
      attributes(map.value(QStringLiteral("attributes")).toMap())
{
    setObjectName(QStringLiteral("ObjectQVariantProperty"));
}

ObjectQVariantProperty::ObjectQVariantProperty(const QString &_name, const QVariant &_value, bool _privateProperty,
                                               const QVariantMap &_attributes)
    : ObjectProperty(_name, _privateProperty), value(_value), attributes(_attributes)
{
    setObjectName(QStringLiteral("ObjectQVariantProperty"));
    // Applies only when the key is absent; an editType passed in is kept, even an empty one. The
    // map constructor takes the attributes as they are, without this default.
    if (!attributes.contains(valueAttributeEditType))
        attributes.insert(valueAttributeEditType, QStringLiteral("string"));
}

ObjectQVariantProperty::ObjectQVariantProperty(const ObjectQVariantProperty *other)
    : ObjectProperty(other), value(other->value), attributes(other->attributes)
{
    setObjectName(QStringLiteral("ObjectQVariantProperty"));
}

ObjectQVariantProperty::~ObjectQVariantProperty()
{
    value.clear();
    attributes.clear();
}

ObjectProperty *ObjectQVariantProperty::clone()
{
    return new ObjectQVariantProperty(this);
}

FieldInfo ObjectQVariantProperty::toFieldInfo()
{
    FieldInfo field = ObjectProperty::toFieldInfo();
    // Replaces the name that the base put there, even when there is no caption attribute; the
    // comment is then empty.
    field.comment = attributes.value(valueAttributeCaption).toString();
    field.currentValue = value;
    field.properties.insert(QStringLiteral("defaultValue"), attributes.value(valueAttributeDefault));
    field.fieldType.editType = attributes.value(valueAttributeEditType).toString();
    // A missing attribute becomes an empty list, and a single string a list of one.
    field.properties.insert(QStringLiteral("vs"), attributes.value(valueAttributeValues).toStringList());
    return field;
}

void ObjectQVariantProperty::fromFieldInfo(const FieldInfo &fieldInfo)
{
    // A row for another property leaves value and attributes untouched.
    if (!fromFieldInfoBase(fieldInfo)) {
        ZV_LOG(Log::ErrorMessages) << "ObjectQVariantProperty::Error property name" << fieldInfo.fieldName;
        return;
    }
    value = fieldInfo.currentValue;
    // These inserts overwrite, so a row without "defaultValue" replaces the stored default with an
    // invalid QVariant. Rows should therefore come from toFieldInfo or carry the same keys. The
    // caption is not read back and keeps its old text.
    attributes.insert(valueAttributeDefault, fieldInfo.properties.value(QStringLiteral("defaultValue")));
    attributes.insert(valueAttributeEditType, fieldInfo.fieldType.editType);
    attributes.insert(valueAttributeValues, fieldInfo.properties.value(QStringLiteral("vs")).toStringList());
}

QVariant ObjectQVariantProperty::toVariant()
{
    return value;
}

QVariantMap ObjectQVariantProperty::toMap() const
{
    QVariantMap map = ObjectProperty::toMap();
    map.insert(QStringLiteral("value"), value);
    map.insert(QStringLiteral("attributes"), attributes);
    return map;
}

void ObjectQVariantProperty::addOrEditProperty(const QObject *_owner, ObjectPropertyList &properties,
                                               const QString &_name, const QVariant &_value, const QString &caption,
                                               const QVariant &defaultValue, const QString &_group,
                                               const QString &editType, const QStringList &values,
                                               bool _privateProperty)
{
    QVariantMap newAttributes;
    newAttributes.insert(valueAttributeCaption, caption);
    newAttributes.insert(valueAttributeDefault, defaultValue);
    newAttributes.insert(valueAttributeEditType, editType);
    newAttributes.insert(valueAttributeValues, values);

    // Matches by name and class. A general property of this name but of another class counts as
    // absent, and the new one is appended behind it; being the last general entry, the new one is
    // what later searches find.
    QSharedPointer<ObjectQVariantProperty> property = findPropertyAs<ObjectQVariantProperty>(properties, _name);
    if (!property) {
        // _value and _privateProperty matter only on creation. If "width" already holds 5, a call
        // with _value 10 and defaultValue 20 leaves 5 in place and sets the default attribute to
        // 20.
        property = makeProperty<ObjectQVariantProperty>(_name, _value, _privateProperty);
        properties.append(property);
    }
    // The cast only lets the pointer fit the non-const field; nothing here modifies the owner. As
    // a raw pointer it is not cleared when the owner dies, so the owner has to outlive its use.
    property->owner = const_cast<QObject *>(_owner);
    property->editableProperty = true;
    // Replaces the whole map, dropping attributes under any other key. The property object is
    // shared, so this edit shows in each copy of the list, whereas the append above reaches only
    // the list passed in.
    property->attributes = newAttributes;
    property->group = _group;
}

// ---- ObjectTemplateProperty --------------------------------------------------------------------

ObjectTemplateProperty::ObjectTemplateProperty(const QVariantMap &map, QObject *_owner)
    : ObjectProperty(map, _owner), templatePropertyName(map.value(QStringLiteral("templatePropertyName")).toString()),
      templatePropertyValue(map.value(QStringLiteral("templatePropertyValue")))
{
    setObjectName(QStringLiteral("ObjectTemplateProperty"));
}

ObjectTemplateProperty::ObjectTemplateProperty(const QString &_name, const QString &_templatePropertyName,
                                               bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), templatePropertyName(_templatePropertyName)
{
    setObjectName(QStringLiteral("ObjectTemplateProperty"));
    uniqueProperty = true;
}

ObjectTemplateProperty::ObjectTemplateProperty(const ObjectTemplateProperty *other)
    : ObjectProperty(other), templatePropertyName(other->templatePropertyName),
      templatePropertyValue(other->templatePropertyValue)
{
    setObjectName(QStringLiteral("ObjectTemplateProperty"));
}

ObjectProperty *ObjectTemplateProperty::clone()
{
    return new ObjectTemplateProperty(this);
}

FieldInfo ObjectTemplateProperty::toFieldInfo()
{
    FieldInfo field = ObjectProperty::toFieldInfo();
    field.comment = QStringLiteral("Автозаполняемое свойство %1").arg(name);
    field.fieldType.editType = QStringLiteral("string");
    // The row edits the name of the source property, not the value taken from it. fromFieldInfo
    // puts the edited text back into templatePropertyName, and templatePropertyValue keeps its old
    // content until fillValue next succeeds.
    field.currentValue = templatePropertyName;
    return field;
}

void ObjectTemplateProperty::fromFieldInfo(const FieldInfo &fieldInfo)
{
    if (!fromFieldInfoBase(fieldInfo)) {
        ZV_LOG(Log::ErrorMessages) << "ObjectTemplateProperty::Error property name" << fieldInfo.fieldName;
        return;
    }
    templatePropertyName = fieldInfo.currentValue.toString();
}

QVariantMap ObjectTemplateProperty::toMap() const
{
    QVariantMap map = ObjectProperty::toMap();
    map.insert(QStringLiteral("templatePropertyName"), templatePropertyName);
    map.insert(QStringLiteral("templatePropertyValue"), templatePropertyValue);
    return map;
}

void ObjectTemplateProperty::addOrEditProperty(const QObject *_owner, ObjectPropertyList &properties,
                                               const QString &_name, const QString &_templatePropertyName,
                                               const QString &_group, bool _privateProperty)
{
    QSharedPointer<ObjectTemplateProperty> property = findPropertyAs<ObjectTemplateProperty>(properties, _name);
    if (!property) {
        property = makeProperty<ObjectTemplateProperty>(_name, _templatePropertyName, _privateProperty);
        properties.append(property);
    }
    property->owner = const_cast<QObject *>(_owner);
    property->editableProperty = true;
    // Unlike the value property's version, this overwrites the content of an existing entry too. A
    // value already fetched from the former source stays until fillValue runs again.
    property->templatePropertyName = _templatePropertyName;
    property->group = _group;
}

bool ObjectTemplateProperty::fillValue(const ObjectPropertyList &properties)
{
    // Resolves a single step: the source must be an ObjectQVariantProperty, so a template property
    // naming another template property is not followed.
    const auto source = findPropertyAs<ObjectQVariantProperty>(properties, templatePropertyName);
    // On failure an earlier templatePropertyValue stays in place, so the caller needs the result
    // to tell a fresh value from an old one.
    if (!source)
        return false;
    // Takes a copy: if "title" holds "Report" now and is changed later, this property still says
    // "Report" until the next call.
    templatePropertyValue = source->value;
    return true;
}

// ---- ObjectTextProperty ------------------------------------------------------------------------

ObjectTextProperty::ObjectTextProperty(const QVariantMap &map, QObject *_owner)
    : ObjectProperty(map, _owner), caption(map.value(QStringLiteral("caption")).toString()),
      text(map.value(QStringLiteral("text")).toString())
{
    setObjectName(QStringLiteral("ObjectTextProperty"));
}

ObjectTextProperty::ObjectTextProperty(const QString &_name, const QString &_caption, const QString &_text,
                                       const QString &_group, bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), caption(_caption), text(_text)
{
    setObjectName(QStringLiteral("ObjectTextProperty"));
    // Set in the body because the base constructor takes no group, and a derived class can't name
    // a base member in its initialiser list.
    group = _group;
}

ObjectTextProperty::ObjectTextProperty(const ObjectTextProperty *other)
    : ObjectProperty(other), caption(other->caption), text(other->text)
{
    setObjectName(QStringLiteral("ObjectTextProperty"));
}

ObjectProperty *ObjectTextProperty::clone()
{
    return new ObjectTextProperty(this);
}

FieldInfo ObjectTextProperty::toFieldInfo()
{
    FieldInfo field = ObjectProperty::toFieldInfo();
    field.comment = caption;
    field.fieldType.editType = QStringLiteral("string");
    field.currentValue = text;
    return field;
}

void ObjectTextProperty::fromFieldInfo(const FieldInfo &fieldInfo)
{
    if (!fromFieldInfoBase(fieldInfo)) {
        ZV_LOG(Log::ErrorMessages) << "ObjectTextProperty::Error property name" << fieldInfo.fieldName;
        return;
    }
    // Only the text comes back from the editor; the caption, shown as the row's comment, goes one
    // way.
    text = fieldInfo.currentValue.toString();
}

QVariant ObjectTextProperty::toVariant()
{
    return text;
}

QVariantMap ObjectTextProperty::toMap() const
{
    QVariantMap map = ObjectProperty::toMap();
    map.insert(QStringLiteral("caption"), caption);
    map.insert(QStringLiteral("text"), text);
    return map;
}

// ---- ObjectQObjectProperty ---------------------------------------------------------------------

ObjectQObjectProperty::ObjectQObjectProperty(const QString &_name, QObject *_object, bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), object(_object)
{
    setObjectName(QStringLiteral("ObjectQObjectProperty"));
}

// A clone refers to the same live object instead of duplicating it. Each QPointer turns null by
// itself once that object is destroyed, so test it before use. The class keeps the base toMap, so
// the map says nothing about the object.
ObjectQObjectProperty::ObjectQObjectProperty(const ObjectQObjectProperty *other)
    : ObjectProperty(other), object(other->object)
{
    setObjectName(QStringLiteral("ObjectQObjectProperty"));
}

ObjectProperty *ObjectQObjectProperty::clone()
{
    return new ObjectQObjectProperty(this);
}

// ---- ObjectInfoProperty ------------------------------------------------------------------------

ObjectInfoProperty::ObjectInfoProperty(const QVariantMap &map, QObject *_owner)
    : ObjectProperty(map, _owner), objectInfo(map.value(QStringLiteral("objectInfo")).toMap())
{
    setObjectName(QStringLiteral("ObjectInfoProperty"));
}

ObjectInfoProperty::ObjectInfoProperty(const QString &_name, const ObjectHelper::ObjectInfo &_objectInfo,
                                       bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), objectInfo(_objectInfo)
{
    setObjectName(QStringLiteral("ObjectInfoProperty"));
}

ObjectInfoProperty::ObjectInfoProperty(const ObjectInfoProperty *other)
    : ObjectProperty(other), objectInfo(other->objectInfo)
{
    setObjectName(QStringLiteral("ObjectInfoProperty"));
}

ObjectProperty *ObjectInfoProperty::clone()
{
    return new ObjectInfoProperty(this);
}

QVariant ObjectInfoProperty::toVariant()
{
    // The same form that toMap nests under "objectInfo", so the result can be handed to
    // fromVariant of another property.
    return objectInfo.toMap(true);
}

void ObjectInfoProperty::fromVariant(const QVariant &variant)
{
    // A variant that holds no map arrives here as an empty map instead of being rejected.
    objectInfo.fromMap(variant.toMap());
}

QVariantMap ObjectInfoProperty::toMap() const
{
    QVariantMap map = ObjectProperty::toMap();
    map.insert(QStringLiteral("objectInfo"), objectInfo.toMap(true));
    return map;
}

// ---- ObjectFieldInfoProperty -------------------------------------------------------------------

ObjectFieldInfoProperty::ObjectFieldInfoProperty(const QVariantMap &map, QObject *_owner)
    : ObjectProperty(map, _owner), fieldInfo(map.value(QStringLiteral("fieldInfo")).toMap())
{
    // Without a "fieldInfo" entry the description was built from an empty map; loading doesn't
    // fail.
    setObjectName(QStringLiteral("ObjectFieldInfoProperty"));
}

ObjectFieldInfoProperty::ObjectFieldInfoProperty(const QString &_name, const FieldInfo &_fieldInfo,
                                                 bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), fieldInfo(_fieldInfo)
{
    setObjectName(QStringLiteral("ObjectFieldInfoProperty"));
}

ObjectFieldInfoProperty::ObjectFieldInfoProperty(const ObjectFieldInfoProperty *other)
    : ObjectProperty(other), fieldInfo(other->fieldInfo)
{
    setObjectName(QStringLiteral("ObjectFieldInfoProperty"));
}

ObjectProperty *ObjectFieldInfoProperty::clone()
{
    return new ObjectFieldInfoProperty(this);
}

QVariantMap ObjectFieldInfoProperty::toMap() const
{
    QVariantMap map = ObjectProperty::toMap();
    map.insert(QStringLiteral("fieldInfo"), fieldInfo.toMap());
    return map;
}

// ---- ObjectFieldsProperty ----------------------------------------------------------------------

ObjectFieldsProperty::ObjectFieldsProperty(const QVariantMap &map, QObject *_owner) : ObjectProperty(map, _owner)
{
    setObjectName(QStringLiteral("ObjectFieldsProperty"));
    // A missing entry reads as an empty list. An element that is not a map still adds a FieldInfo,
    // built from an empty map, so the number and order of the fields follow the list.
    const QVariantList list = map.value(QStringLiteral("fieldInfos")).toList();
    for (const QVariant &element : list)
        fieldInfos.append(FieldInfo(element.toMap()));
}

ObjectFieldsProperty::ObjectFieldsProperty(const QString &_name, const QList<FieldInfo> &_fieldInfos,
                                           bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), fieldInfos(_fieldInfos)
{
    setObjectName(QStringLiteral("ObjectFieldsProperty"));
}

ObjectFieldsProperty::ObjectFieldsProperty(const ObjectFieldsProperty *other)
    : ObjectProperty(other), fieldInfos(other->fieldInfos)
{
    setObjectName(QStringLiteral("ObjectFieldsProperty"));
}

ObjectProperty *ObjectFieldsProperty::clone()
{
    return new ObjectFieldsProperty(this);
}

QVariantMap ObjectFieldsProperty::toMap() const
{
    QVariantMap map = ObjectProperty::toMap();
    // Each description is turned into a map of its own, in list order, which is what the map
    // constructor expects. With no fields the key is still written, holding an empty list.
    QVariantList list;
    for (const FieldInfo &field : fieldInfos)
        list.append(field.toMap());
    map.insert(QStringLiteral("fieldInfos"), list);
    return map;
}
