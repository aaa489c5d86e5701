/*
 * Implements the property kinds that a form template node can carry: signals, links from a call to
 * its handler, scripts, geometry, layout margins and grid position. Each kind goes to and from a
 * QVariantMap under matching keys, and the editable kinds also go through a FieldInfo, where the
 * value is a script or a bracketed text such as "[0, 0, 1, 1]". The three kinds made of four
 * numbers share one text reader, which changes nothing when the text does not match. The static
 * addOrEditProperty methods find or append a property in a list through one shared template
 * function.
 */
#include "objecttemplateproperties.h"

#include "log.h"
#include "objecthelper.h"
#include "systemutils.h"

namespace {

// The patterns are anchored and take digits only, with exactly one space after each comma. "[1, 2,
// 3, 4]" matches, while "[1,2,3,4]" and "[-1, 0, 0, 0]" do not, so negative numbers can be set
// only through the overloads that take numbers.
const QString fourNumbersPattern = QStringLiteral("^\\[(\\d+), (\\d+), (\\d+), (\\d+)\\]$");
const QString geometryPattern = QStringLiteral("^\\[\\((\\d+), (\\d+)\\), (\\d+)x(\\d+)\\]$");
const QString defaultGeometry = QStringLiteral("[(0, 0), 0x0]");
const QString defaultMargins = QStringLiteral("[0, 0, 0, 0]");
const QString defaultPosition = QStringLiteral("[0, 0, 1, 1]");
const QString positionGroup = QStringLiteral("ЭлементТабличногоКомпоновщика");

// A group that does not fit an int reads as 0.
int capturedInt(const QRegExp &expression, int index)
{
    bool ok = false;
    const int value = expression.cap(index).toInt(&ok, 10);
    return ok ? value : 0;
}

// Reads the four numbers of a text form into its four fields; false, and
// nothing changed, when the text does not match.
bool readFourNumbers(QRegExp expression, const QString &text, int &first, int &second, int &third, int &fourth)
{
    // indexIn stores its captures inside the expression object. The expression is taken by value,
    // so a caller's member expression is not altered by the match.
    if (expression.indexIn(text) < 0)
        return false;
    first = capturedInt(expression, 1);
    second = capturedInt(expression, 2);
    third = capturedInt(expression, 3);
    fourth = capturedInt(expression, 4);
    return true;
}

// The general property of that name, as the metabase model finds it when it
// is there, else by the same rule on the list itself.
ObjectPropertyPointer findGeneralProperty(const ObjectPropertyList &properties, const QString &name)
{
    // The third argument is the same in both branches, so the two lookups ask for the same
    // property.
    if (objectHelper)
        return objectHelper->findProperty(properties, name, QString());
    return ObjectProperty::findInList(properties, name, QString());
}

// The general property of that name and class, appended as made when the list
// has none, then given its owner and group and made editable.
template <typename Property, typename Make>
QSharedPointer<Property> addOrEditGeneralProperty(ObjectPropertyList &properties, const QString &name,
                                                  const QObject *owner, const QString &group, Make make)
{
    // The cast gives null both when nothing was found and when the property found is of another
    // class. In the second case a new property is appended next to the one with the same name.
    QSharedPointer<Property> property = qSharedPointerObjectCast<Property>(findGeneralProperty(properties, name));
    if (!property) {
        // The make callback runs only here, so its arguments have no effect on a property that is
        // already in the list. It must return a fresh heap object, because the shared pointer
        // takes ownership of it.
        property = QSharedPointer<Property>(make());
        properties.append(property);
    }
    // From here on new and existing properties are treated alike: owner, group and the editable
    // flag are overwritten on each call. The cast is needed because callers pass a const owner
    // while the field holds a plain pointer.
    property->owner = const_cast<QObject *>(owner);
    property->editableProperty = true;
    property->group = group;
    return property;
}

} // namespace

// ---- ObjectSignalProperty ---------------------------------------------------------------------

ObjectSignalProperty::ObjectSignalProperty(const QVariantMap &map, QObject *_owner)
    : ObjectProperty(map, _owner), description(map.value(QStringLiteral("description")).toString()),
      htmlDescription(map.value(QStringLiteral("htmlDescription")).toString()),
      isFast(map.value(QStringLiteral("isFast")).toBool())
{
    // The object name is the class name, whichever constructor made the property; the other
    // classes below follow the same rule.
    setObjectName(QStringLiteral("ObjectSignalProperty"));
}

ObjectSignalProperty::ObjectSignalProperty(const QString &_name, const QString &_description, bool _privateProperty,
                                           bool _isFast, const QString &_htmlDescription)
    : ObjectProperty(_name, _privateProperty), description(_description), htmlDescription(_htmlDescription),
      isFast(_isFast)
{
    setObjectName(QStringLiteral("ObjectSignalProperty"));
    // Set in the body, after the base constructor, so it replaces whatever value that one chose.
    // The map and copy constructors do not touch the flag and leave it to the base class.
    uniqueProperty = false;
}

// Copying goes through a pointer because a QObject has no copy constructor. A field added to the
// class has to be added here too, or clone will lose it.
ObjectSignalProperty::ObjectSignalProperty(ObjectSignalProperty *other)
    : ObjectProperty(other), description(other->description), htmlDescription(other->htmlDescription),
      isFast(other->isFast)
{
    setObjectName(QStringLiteral("ObjectSignalProperty"));
}

ObjectProperty *ObjectSignalProperty::clone()
{
    // Builds an object of this exact class, so a caller holding only an ObjectProperty pointer
    // still gets the signal fields. Nothing here keeps the new object; the caller has to take it
    // over.
    return new ObjectSignalProperty(this);
}

QVariantMap ObjectSignalProperty::toMap() const
{
    // The base entries go in first, so a key inserted below would replace a base entry of the same
    // name. The keys must stay equal to those read by the map constructor.
    QVariantMap map = ObjectProperty::toMap();
    map.insert(QStringLiteral("description"), description);
    map.insert(QStringLiteral("htmlDescription"), htmlDescription);
    map.insert(QStringLiteral("isFast"), isFast);
    return map;
}

void ObjectSignalProperty::addOrEditProperty(const QObject *_owner, ObjectPropertyList &properties,
                                             const QString &signal, const QString &_description,
                                             const QString &_htmlDescription, const QString &_group,
                                             bool _privateProperty, bool _isFast)
{
    // A signature written with Qt's SIGNAL macro and a plain one name the same signal.
    QString signalName = signal;
    // Qt's SIGNAL macro puts the digit 2 before the signature, so "2clicked()" becomes
    // "clicked()". A signal name cannot start with a digit in C++, so the removal never damages a
    // plain signature.
    if (signalName.startsWith(QLatin1Char('2')))
        signalName.remove(0, 1);
    // The lookup uses the stripped name, so both spellings lead to one list entry. For a signal
    // already listed only owner, group and the editable flag change; its descriptions and isFast
    // stay.
    addOrEditGeneralProperty<ObjectSignalProperty>(properties, signalName, _owner, _group, [&] {
        return new ObjectSignalProperty(signalName, _description, _privateProperty, _isFast, _htmlDescription);
    });
}

// ---- ObjectCallHandlerProperty ----------------------------------------------------------------

ObjectCallHandlerProperty::ObjectCallHandlerProperty(const QVariantMap &map, QObject *_owner)
    : ObjectProperty(map, _owner), call(map.value(QStringLiteral("call")).toString()),
      callObjectName(map.value(QStringLiteral("callObjectName")).toString()),
      callSignature(map.value(QStringLiteral("callSignature")).toString()),
      handler(map.value(QStringLiteral("handler")).toString()),
      handlerObjectName(map.value(QStringLiteral("handlerObjectName")).toString()),
      handlerSignature(map.value(QStringLiteral("handlerSignature")).toString()),
      handlerProperties(map.value(QStringLiteral("handlerProperties")).toMap()),
      handlerScriptFileName(map.value(QStringLiteral("handlerScriptFileName")).toString()),
      isFast(map.value(QStringLiteral("isFast")).toBool())
{
    // A missing key leaves its field empty or false. Only names and signatures come from the map;
    // the two object pointers are not read, so they have to be set separately if they are needed.
    setObjectName(QStringLiteral("ObjectCallHandlerProperty"));
}

// Form for a link in which both ends are given by name: the call and its object, the handler and
// its object. No signature and no object pointer is set here.
ObjectCallHandlerProperty::ObjectCallHandlerProperty(const QString &_name, const QString &_call,
                                                     const QString &_callObjectName, const QString &_handler,
                                                     const QString &_handlerObjectName,
                                                     const QVariantMap &_handlerProperties,
                                                     const QString &_handlerScriptFileName, bool _privateProperty,
                                                     bool _isFast)
    : ObjectProperty(_name, _privateProperty), call(_call), callObjectName(_callObjectName), handler(_handler),
      handlerObjectName(_handlerObjectName), handlerProperties(_handlerProperties),
      handlerScriptFileName(_handlerScriptFileName), isFast(_isFast)
{
    setObjectName(QStringLiteral("ObjectCallHandlerProperty"));
    uniqueProperty = false;
}

// Form in which the calling end is given by name and the handling end by a live object with the
// signature to invoke on it. Handler name, handler properties and script file are not set.
ObjectCallHandlerProperty::ObjectCallHandlerProperty(const QString &_name, const QString &_call,
                                                     const QString &_callObjectName,
                                                     const QString &_handlerSignature, QObject *_handlerObject,
                                                     bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), call(_call), callObjectName(_callObjectName),
      handlerSignature(_handlerSignature), handlerObject(_handlerObject)
{
    setObjectName(QStringLiteral("ObjectCallHandlerProperty"));
    uniqueProperty = false;
}

// The reverse of the form above: the calling end is a live object with its signature, and the
// handler is given by name together with its properties and script file.
ObjectCallHandlerProperty::ObjectCallHandlerProperty(const QString &_name, const QString &_callSignature,
                                                     QObject *_callObject, const QString &_handler,
                                                     const QString &_handlerObjectName,
                                                     const QVariantMap &_handlerProperties,
                                                     const QString &_handlerScriptFileName, bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), callSignature(_callSignature), callObject(_callObject),
      handler(_handler), handlerObjectName(_handlerObjectName), handlerProperties(_handlerProperties),
      handlerScriptFileName(_handlerScriptFileName)
{
    setObjectName(QStringLiteral("ObjectCallHandlerProperty"));
    uniqueProperty = false;
}

// Both object pointers are copied as they are, so the copy refers to the same caller and handler
// objects as the source; the objects themselves are not cloned.
ObjectCallHandlerProperty::ObjectCallHandlerProperty(ObjectCallHandlerProperty *other)
    : ObjectProperty(other), call(other->call), callObjectName(other->callObjectName),
      callSignature(other->callSignature), callObject(other->callObject), handler(other->handler),
      handlerObjectName(other->handlerObjectName), handlerSignature(other->handlerSignature),
      handlerObject(other->handlerObject), handlerProperties(other->handlerProperties),
      handlerScriptFileName(other->handlerScriptFileName), isFast(other->isFast)
{
    setObjectName(QStringLiteral("ObjectCallHandlerProperty"));
}

ObjectProperty *ObjectCallHandlerProperty::clone()
{
    return new ObjectCallHandlerProperty(this);
}

// The pointers callObject and handlerObject have no entry in the map, so a property rebuilt from
// it keeps only the names and signatures of a link made from live objects.
QVariantMap ObjectCallHandlerProperty::toMap() const
{
    QVariantMap map = ObjectProperty::toMap();
    map.insert(QStringLiteral("call"), call);
    map.insert(QStringLiteral("callObjectName"), callObjectName);
    map.insert(QStringLiteral("callSignature"), callSignature);
    map.insert(QStringLiteral("handler"), handler);
    map.insert(QStringLiteral("handlerObjectName"), handlerObjectName);
    map.insert(QStringLiteral("handlerSignature"), handlerSignature);
    map.insert(QStringLiteral("handlerProperties"), handlerProperties);
    map.insert(QStringLiteral("handlerScriptFileName"), handlerScriptFileName);
    map.insert(QStringLiteral("isFast"), isFast);
    return map;
}

// ---- ObjectTemplateScriptProperty -------------------------------------------------------------

ObjectTemplateScriptProperty::ObjectTemplateScriptProperty(const QVariantMap &map, QObject *_owner)
    : ObjectProperty(map, _owner), description(map.value(QStringLiteral("description")).toString()),
      text(map.value(QStringLiteral("text")).toString()), fileName(map.value(QStringLiteral("fileName")).toString()),
      functionName(map.value(QStringLiteral("functionName")).toString()),
      properties(map.value(QStringLiteral("properties")).toString()),
      fileContents(map.value(QStringLiteral("fileContents")).toString())
{
    // The stored fileContents is taken from the map and the file is not read again, so a rebuilt
    // property shows the script as it was when the map was made.
    setObjectName(QStringLiteral("ObjectTemplateScriptProperty"));
}

// Form for a script kept in a file. "open" becomes "templates/open", while "forms/open" already
// holds a slash and stays as it is. The text field, which is what the editor shows, is not filled
// here.
ObjectTemplateScriptProperty::ObjectTemplateScriptProperty(const QString &_name, const QString &_fileName,
                                                           const QString &_functionName,
                                                           const QString &_properties, bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), fileName(_fileName), functionName(_functionName),
      properties(_properties)
{
    setObjectName(QStringLiteral("ObjectTemplateScriptProperty"));
    uniqueProperty = false;
    // A bare name is a script of the templates folder of the scripts directory.
    if (!fileName.contains(QLatin1Char('/')))
        fileName = QStringLiteral("templates/%1").arg(fileName);
    // The file is read once, at construction, and after fileName got its folder, since the lookup
    // uses the completed name. Without systemUtils the contents stay unset and nothing is
    // reported.
    if (systemUtils)
        fileContents = systemUtils->getScriptText(fileName, QString(), QStringLiteral("js"));
}

// Form for a script given inline: the text is stored directly and no file is involved, so the file
// fields are not set.
ObjectTemplateScriptProperty::ObjectTemplateScriptProperty(const QString &_name, const QString &_description,
                                                           const QString &_text, bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), description(_description), text(_text)
{
    setObjectName(QStringLiteral("ObjectTemplateScriptProperty"));
    uniqueProperty = false;
}

// The contents already read are copied, so cloning a script property does not go back to the file.
ObjectTemplateScriptProperty::ObjectTemplateScriptProperty(ObjectTemplateScriptProperty *other)
    : ObjectProperty(other), description(other->description), text(other->text), fileName(other->fileName),
      functionName(other->functionName), properties(other->properties), fileContents(other->fileContents)
{
    setObjectName(QStringLiteral("ObjectTemplateScriptProperty"));
}

ObjectProperty *ObjectTemplateScriptProperty::clone()
{
    return new ObjectTemplateScriptProperty(this);
}

FieldInfo ObjectTemplateScriptProperty::toFieldInfo()
{
    FieldInfo field = ObjectProperty::toFieldInfo();
    field.comment = QStringLiteral("Текст скрипта");
    field.fieldType.editType = QStringLiteral("script");
    // Only the inline text is offered for editing; the file name, function name and file contents
    // do not travel through the field.
    field.currentValue = text;
    return field;
}

void ObjectTemplateScriptProperty::fromFieldInfo(const FieldInfo &fieldInfo)
{
    // The base class receives the field before the name is compared, so a mismatch logged below
    // stops only the change of text.
    ObjectProperty::fromFieldInfo(fieldInfo);
    if (fieldInfo.fieldName == name) {
        text = fieldInfo.currentValue.toString();
        return;
    }
    ZV_LOG(Log::ErrorMessages) << "ObjectTemplateScriptProperty::Error property name" << fieldInfo.fieldName;
}

// Both the inline text and the file contents are written, so the map can restore the property
// without access to the script file.
QVariantMap ObjectTemplateScriptProperty::toMap() const
{
    QVariantMap map = ObjectProperty::toMap();
    map.insert(QStringLiteral("description"), description);
    map.insert(QStringLiteral("text"), text);
    map.insert(QStringLiteral("fileName"), fileName);
    map.insert(QStringLiteral("functionName"), functionName);
    map.insert(QStringLiteral("properties"), properties);
    map.insert(QStringLiteral("fileContents"), fileContents);
    return map;
}

// ---- ObjectGeometryProperty -------------------------------------------------------------------

ObjectGeometryProperty::ObjectGeometryProperty(const QVariantMap &map, QObject *_owner)
    : ObjectProperty(map, _owner), x(map.value(QStringLiteral("x")).toInt()),
      y(map.value(QStringLiteral("y")).toInt()), width(map.value(QStringLiteral("width")).toInt()),
      height(map.value(QStringLiteral("height")).toInt()),
      defaultValue(map.value(QStringLiteral("defaultValue")).toString())
{
    // A missing or non-numeric entry reads as 0, which is what QVariant's toInt gives, so an
    // incomplete map yields a property without an error.
    setObjectName(QStringLiteral("ObjectGeometryProperty"));
}

ObjectGeometryProperty::ObjectGeometryProperty(const QString &_name, const QString &geometry, bool _privateProperty,
                                               const QString &_defaultValue)
    : ObjectProperty(_name, _privateProperty), defaultValue(_defaultValue)
{
    setObjectName(QStringLiteral("ObjectGeometryProperty"));
    // A text that does not match is logged and the four numbers keep their initial values; the
    // property is still made, and the caller gets no other sign of the failure.
    if (!setGeometry(geometry))
        ZV_LOG(Log::ErrorMessages) << "Wrong regular expression in ObjectGeometryProperty constructor";
}

// Takes the numbers directly, so negative coordinates are accepted here although the text form has
// no place for a minus sign.
ObjectGeometryProperty::ObjectGeometryProperty(const QString &_name, const QRect &rect, bool _privateProperty,
                                               const QString &_defaultValue)
    : ObjectProperty(_name, _privateProperty), x(rect.x()), y(rect.y()), width(rect.width()),
      height(rect.height()), defaultValue(_defaultValue)
{
    setObjectName(QStringLiteral("ObjectGeometryProperty"));
}

ObjectGeometryProperty::ObjectGeometryProperty(const QString &_name, int _x, int _y, int _width, int _height,
                                               bool _privateProperty, const QString &_defaultValue)
    : ObjectProperty(_name, _privateProperty), x(_x), y(_y), width(_width), height(_height),
      defaultValue(_defaultValue)
{
    setObjectName(QStringLiteral("ObjectGeometryProperty"));
}

ObjectGeometryProperty::ObjectGeometryProperty(ObjectGeometryProperty *other)
    : ObjectProperty(other), x(other->x), y(other->y), width(other->width), height(other->height),
      defaultValue(other->defaultValue)
{
    setObjectName(QStringLiteral("ObjectGeometryProperty"));
}

ObjectProperty *ObjectGeometryProperty::clone()
{
    return new ObjectGeometryProperty(this);
}

FieldInfo ObjectGeometryProperty::toFieldInfo()
{
    FieldInfo field = ObjectProperty::toFieldInfo();
    field.comment = QStringLiteral("Геометрия");
    field.fieldType.editType = QStringLiteral("string");
    // The value is edited as one text, in the same form that setGeometry reads back in
    // fromFieldInfo. The default travels beside it as an extra property of the field.
    field.currentValue = getGeometry();
    field.properties.insert(QStringLiteral("defaultValue"), defaultValue);
    return field;
}

// A field meant for another property is logged and changes neither the numbers nor the default,
// apart from what the base class does with it first.
void ObjectGeometryProperty::fromFieldInfo(const FieldInfo &fieldInfo)
{
    ObjectProperty::fromFieldInfo(fieldInfo);
    if (fieldInfo.fieldName != name) {
        ZV_LOG(Log::ErrorMessages) << "ObjectGeometryProperty:: Error property name" << fieldInfo.fieldName;
        return;
    }
    // The result is not checked: a text that does not match leaves the old numbers in place, while
    // the default below is still replaced, and becomes empty if the field carries none.
    setGeometry(fieldInfo.currentValue.toString());
    defaultValue = fieldInfo.properties.value(QStringLiteral("defaultValue")).toString();
}

QVariantMap ObjectGeometryProperty::toMap() const
{
    // The four numbers are stored one by one and not as text, so negative values survive the way
    // through the map.
    QVariantMap map = ObjectProperty::toMap();
    map.insert(QStringLiteral("x"), x);
    map.insert(QStringLiteral("y"), y);
    map.insert(QStringLiteral("width"), width);
    map.insert(QStringLiteral("height"), height);
    map.insert(QStringLiteral("defaultValue"), defaultValue);
    return map;
}

QString ObjectGeometryProperty::getGeometry() const
{
    // For x 10, y 20, width 300 and height 200 this gives "[(10, 20), 300x200]". The spacing must
    // stay in step with geometryPattern, and isDefault also compares this exact text.
    return QStringLiteral("[(%1, %2), %3x%4]").arg(x).arg(y).arg(width).arg(height);
}

// Returns false and leaves all four numbers as they were if the text does not match. The pattern
// is case sensitive, so the separator has to be a small x.
bool ObjectGeometryProperty::setGeometry(const QString &text)
{
    return readFourNumbers(QRegExp(geometryPattern, Qt::CaseSensitive, QRegExp::RegExp), text, x, y, width,
                           height);
}

bool ObjectGeometryProperty::setGeometry(const QRect &rect)
{
    return setGeometry(rect.x(), rect.y(), rect.width(), rect.height());
}

// Nothing is checked here, so the result is always true; the bool only matches the text overload,
// which can fail.
bool ObjectGeometryProperty::setGeometry(int _x, int _y, int _width, int _height)
{
    x = _x;
    y = _y;
    width = _width;
    height = _height;
    return true;
}

QRect ObjectGeometryProperty::getRect() const
{
    return QRect(x, y, width, height);
}

QString ObjectGeometryProperty::getDefault() const
{
    return defaultValue;
}

void ObjectGeometryProperty::setDefault(const QString &text)
{
    defaultValue = text;
}

bool ObjectGeometryProperty::isDefault() const
{
    // Compares texts, not numbers: a default written as "[(0,0), 0x0]" never equals the generated
    // "[(0, 0), 0x0]", so a default has to be stored in the form getGeometry produces.
    return getGeometry() == defaultValue;
}

bool ObjectGeometryProperty::isNull() const
{
    // Stricter than QRect::isNull, which looks only at the size: a geometry at (5, 5) with size
    // 0x0 is null for QRect but not here.
    return x == 0 && y == 0 && width == 0 && height == 0;
}

void ObjectGeometryProperty::addOrEditProperty(const QObject *_owner, ObjectPropertyList &properties,
                                               const QString &_name, const QRect &rect, const QString &_group,
                                               bool _privateProperty)
{
    // The rect is used only when the property is made; one already in the list keeps its numbers.
    // A new one gets the all-zero default text, so it counts as default only if its rect is all
    // zeros.
    addOrEditGeneralProperty<ObjectGeometryProperty>(properties, _name, _owner, _group, [&] {
        return new ObjectGeometryProperty(_name, rect, _privateProperty, defaultGeometry);
    });
}

// ---- ObjectLayoutMarginsProperty --------------------------------------------------------------

ObjectLayoutMarginsProperty::ObjectLayoutMarginsProperty(const QVariantMap &map, QObject *_owner)
    : ObjectProperty(map, _owner), left(map.value(QStringLiteral("left")).toInt()),
      top(map.value(QStringLiteral("top")).toInt()), right(map.value(QStringLiteral("right")).toInt()),
      bottom(map.value(QStringLiteral("bottom")).toInt()),
      defaultValue(map.value(QStringLiteral("defaultValue")).toString()),
      regExp(map.value(QStringLiteral("regExp")).toString(), Qt::CaseSensitive, QRegExp::RegExp)
{
    // The expression is built from the map's own pattern and not from the constant above, so the
    // map must carry the regExp entry written by toMap for the text form to be read properly
    // later.
    setObjectName(QStringLiteral("ObjectLayoutMarginsProperty"));
}

// Unlike the geometry constructor, this one answers a bad text with the default margins and logs
// nothing.
ObjectLayoutMarginsProperty::ObjectLayoutMarginsProperty(const QString &_name, const QString &margins,
                                                         bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), defaultValue(defaultMargins),
      regExp(fourNumbersPattern, Qt::CaseSensitive, QRegExp::RegExp)
{
    setObjectName(QStringLiteral("ObjectLayoutMarginsProperty"));
    // Both members used here are already set by the initializer list. The default text "[0, 0, 0,
    // 0]" matches the pattern, so the second call always succeeds and the margins end up as zeros.
    if (!setMargins(margins))
        setMargins(defaultValue);
}

// Only unpacks the margins and delegates, so the default, the expression and the object name are
// set in one place.
ObjectLayoutMarginsProperty::ObjectLayoutMarginsProperty(const QString &_name, const QMargins &margins,
                                                         bool _privateProperty)
    : ObjectLayoutMarginsProperty(_name, margins.left(), margins.top(), margins.right(), margins.bottom(),
                                  _privateProperty)
{
}

// The order is left, top, right, bottom, the same as in QMargins and in the text form. The numbers
// are stored without a range check.
ObjectLayoutMarginsProperty::ObjectLayoutMarginsProperty(const QString &_name, int _left, int _top, int _right,
                                                         int _bottom, bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), left(_left), top(_top), right(_right), bottom(_bottom),
      defaultValue(defaultMargins), regExp(fourNumbersPattern, Qt::CaseSensitive, QRegExp::RegExp)
{
    setObjectName(QStringLiteral("ObjectLayoutMarginsProperty"));
}

// The expression is copied with the rest; without it the copy could not read margins from text.
ObjectLayoutMarginsProperty::ObjectLayoutMarginsProperty(ObjectLayoutMarginsProperty *other)
    : ObjectProperty(other), left(other->left), top(other->top), right(other->right), bottom(other->bottom),
      defaultValue(other->defaultValue), regExp(other->regExp)
{
    setObjectName(QStringLiteral("ObjectLayoutMarginsProperty"));
}

ObjectProperty *ObjectLayoutMarginsProperty::clone()
{
    return new ObjectLayoutMarginsProperty(this);
}

FieldInfo ObjectLayoutMarginsProperty::toFieldInfo()
{
    FieldInfo field = ObjectProperty::toFieldInfo();
    field.comment = QStringLiteral("Отступы");
    field.fieldType.editType = QStringLiteral("string");
    // The margins go to the editor as a single string, and fromFieldInfo reads the same form back.
    field.currentValue = getStringMargins();
    field.properties.insert(QStringLiteral("defaultValue"), defaultValue);
    return field;
}

void ObjectLayoutMarginsProperty::fromFieldInfo(const FieldInfo &fieldInfo)
{
    ObjectProperty::fromFieldInfo(fieldInfo);
    if (fieldInfo.fieldName != name) {
        ZV_LOG(Log::ErrorMessages) << "LayoutMarginsProperty:: Error property name" << fieldInfo.fieldName;
        return;
    }
    // An edited text that does not match is dropped without a message and the margins stay; the
    // default is still taken from the field.
    setMargins(fieldInfo.currentValue.toString());
    defaultValue = fieldInfo.properties.value(QStringLiteral("defaultValue")).toString();
}

QVariantMap ObjectLayoutMarginsProperty::toMap() const
{
    QVariantMap map = ObjectProperty::toMap();
    map.insert(QStringLiteral("left"), left);
    map.insert(QStringLiteral("top"), top);
    map.insert(QStringLiteral("right"), right);
    map.insert(QStringLiteral("bottom"), bottom);
    map.insert(QStringLiteral("defaultValue"), defaultValue);
    // Only the pattern text is stored. Case sensitivity and syntax are fixed in the code, and the
    // map constructor applies them again when it rebuilds the expression.
    map.insert(QStringLiteral("regExp"), regExp.pattern());
    return map;
}

QString ObjectLayoutMarginsProperty::getStringMargins() const
{
    return QStringLiteral("[%1, %2, %3, %4]").arg(left).arg(top).arg(right).arg(bottom);
}

bool ObjectLayoutMarginsProperty::setMargins(const QString &text)
{
    // Uses the object's own expression, which after a load from a map is the one the map supplied.
    // The captures are assigned in the order left, top, right, bottom.
    return readFourNumbers(regExp, text, left, top, right, bottom);
}

bool ObjectLayoutMarginsProperty::setMargins(const QMargins &margins)
{
    return setMargins(margins.left(), margins.top(), margins.right(), margins.bottom());
}

bool ObjectLayoutMarginsProperty::setMargins(int _left, int _top, int _right, int _bottom)
{
    left = _left;
    top = _top;
    right = _right;
    bottom = _bottom;
    return true;
}

QMargins ObjectLayoutMarginsProperty::getMargins() const
{
    return QMargins(left, top, right, bottom);
}

bool ObjectLayoutMarginsProperty::isDefault() const
{
    // An exact comparison of texts, so the stored default must have the spacing of
    // getStringMargins: "[0, 0, 0, 0]" can match, "[0,0,0,0]" cannot.
    return getStringMargins() == defaultValue;
}

void ObjectLayoutMarginsProperty::addOrEditProperty(const QObject *_owner, ObjectPropertyList &properties,
                                                    const QString &_name, const QMargins &margins,
                                                    const QString &_group, bool _privateProperty)
{
    // setMargins is applied to the returned property whether it was found or just made, so an
    // existing entry takes the new margins too. The lambda holds references to the arguments,
    // which is fine because it is called before this statement ends.
    addOrEditGeneralProperty<ObjectLayoutMarginsProperty>(properties, _name, _owner, _group, [&] {
        return new ObjectLayoutMarginsProperty(_name, margins, _privateProperty);
    })->setMargins(margins);
}

// ---- ObjectLayoutPositionProperty -------------------------------------------------------------

ObjectLayoutPositionProperty::ObjectLayoutPositionProperty(const QVariantMap &map, QObject *_owner)
    : ObjectProperty(map, _owner), row(map.value(QStringLiteral("row")).toInt()),
      col(map.value(QStringLiteral("col")).toInt()), rowSpan(map.value(QStringLiteral("rowSpan")).toInt()),
      colSpan(map.value(QStringLiteral("colSpan")).toInt()),
      regExp(map.value(QStringLiteral("regExp")).toString(), Qt::CaseSensitive, QRegExp::RegExp)
{
    // Missing numbers read as 0, spans included, so an incomplete map gives spans of 0 and not the
    // 1 of the default position. The editable flag and the group are left to the base class here.
    setObjectName(QStringLiteral("ObjectLayoutPositionProperty"));
}

ObjectLayoutPositionProperty::ObjectLayoutPositionProperty(const QString &_name, const QString &position,
                                                           bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), regExp(fourNumbersPattern, Qt::CaseSensitive, QRegExp::RegExp)
{
    setObjectName(QStringLiteral("ObjectLayoutPositionProperty"));
    // A position made from values is editable and belongs to the grid layout group from the start;
    // no addOrEditProperty step is needed to set them.
    editableProperty = true;
    group = positionGroup;
    // On a bad text the four numbers keep their initial values and only a log entry tells of it;
    // there is no fallback as in the margins constructor.
    if (!setPosition(position))
        ZV_LOG(Log::ErrorMessages) << "Bad regular expression in ObjectLayoutPositionProperty constructor";
}

// Takes any numbers, including a span of -1, which the text form cannot express. Whether they are
// usable in a grid is answered by fitsGrid, which is not called here.
ObjectLayoutPositionProperty::ObjectLayoutPositionProperty(const QString &_name, int _row, int _col, int _rowSpan,
                                                           int _colSpan, bool _privateProperty)
    : ObjectProperty(_name, _privateProperty), row(_row), col(_col), rowSpan(_rowSpan), colSpan(_colSpan),
      regExp(fourNumbersPattern, Qt::CaseSensitive, QRegExp::RegExp)
{
    setObjectName(QStringLiteral("ObjectLayoutPositionProperty"));
    editableProperty = true;
    group = positionGroup;
}

ObjectLayoutPositionProperty::ObjectLayoutPositionProperty(ObjectLayoutPositionProperty *other)
    : ObjectProperty(other), row(other->row), col(other->col), rowSpan(other->rowSpan), colSpan(other->colSpan),
      regExp(other->regExp)
{
    setObjectName(QStringLiteral("ObjectLayoutPositionProperty"));
}

ObjectProperty *ObjectLayoutPositionProperty::clone()
{
    return new ObjectLayoutPositionProperty(this);
}

FieldInfo ObjectLayoutPositionProperty::toFieldInfo()
{
    FieldInfo field = ObjectProperty::toFieldInfo();
    field.comment = QStringLiteral("Позиция");
    field.fieldType.editType = QStringLiteral("string");
    field.currentValue = getPosition();
    // The default is a constant common to all positions, row 0, column 0 and spans of 1, so it is
    // sent to the editor but is neither a member nor part of the map.
    field.properties.insert(QStringLiteral("defaultValue"), defaultPosition);
    return field;
}

void ObjectLayoutPositionProperty::fromFieldInfo(const FieldInfo &fieldInfo)
{
    ObjectProperty::fromFieldInfo(fieldInfo);
    if (fieldInfo.fieldName != name) {
        ZV_LOG(Log::ErrorMessages) << "ObjectLayoutPositionProperty::Error property name" << fieldInfo.fieldName;
        return;
    }
    // The default in the field is ignored, since it is fixed. A text that does not match, for
    // example one with a span of -1, leaves the position as it was.
    setPosition(fieldInfo.currentValue.toString());
}

QVariantMap ObjectLayoutPositionProperty::toMap() const
{
    QVariantMap map = ObjectProperty::toMap();
    map.insert(QStringLiteral("row"), row);
    map.insert(QStringLiteral("col"), col);
    map.insert(QStringLiteral("rowSpan"), rowSpan);
    map.insert(QStringLiteral("colSpan"), colSpan);
    // The pattern has to be in the map because the map constructor takes its expression from
    // there.
    map.insert(QStringLiteral("regExp"), regExp.pattern());
    return map;
}

QString ObjectLayoutPositionProperty::getPosition() const
{
    // Row 2, column 0, spanning 1 row and 3 columns gives "[2, 0, 1, 3]": both indexes first, then
    // both spans, in the order setPosition reads them.
    return QStringLiteral("[%1, %2, %3, %4]").arg(row).arg(col).arg(rowSpan).arg(colSpan);
}

bool ObjectLayoutPositionProperty::setPosition(const QString &text)
{
    return readFourNumbers(regExp, text, row, col, rowSpan, colSpan);
}

// Stores the numbers unchecked and always returns true; call fitsGrid afterwards if they come from
// outside.
bool ObjectLayoutPositionProperty::setPosition(int _row, int _col, int _rowSpan, int _colSpan)
{
    row = _row;
    col = _col;
    rowSpan = _rowSpan;
    colSpan = _colSpan;
    return true;
}

int ObjectLayoutPositionProperty::getRow() const
{
    return row;
}

int ObjectLayoutPositionProperty::getCol() const
{
    return col;
}

int ObjectLayoutPositionProperty::getRowSpan() const
{
    return rowSpan;
}

int ObjectLayoutPositionProperty::getColSpan() const
{
    return colSpan;
}

bool ObjectLayoutPositionProperty::isDefault() const
{
    // True for "[0, 0, 1, 1]" only. A span of -1 or 0 in the first cell is therefore not the
    // default.
    return getPosition() == defaultPosition;
}

// Tells whether the numbers can be used in a grid; it changes nothing. Each number is tested by
// itself, so the sum of an index and its span is not compared with the limit.
bool ObjectLayoutPositionProperty::fitsGrid() const
{
    // Indexes count from 0, so the limit itself is already outside: the last accepted row or
    // column is gridLimit - 1.
    const auto index = [](int value) { return value >= 0 && value < gridLimit; };
    // Spans may equal the limit. The lower bound is -1 because Qt's grid layout takes a span of -1
    // as reaching to the last row or column; 0 passes as well.
    const auto span = [](int value) { return value >= -1 && value <= gridLimit; };
    return index(row) && index(col) && span(rowSpan) && span(colSpan);
}
