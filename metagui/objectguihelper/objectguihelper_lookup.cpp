// Objects of live forms by class and name, their properties, the automatic
// connections between two objects, fonts and short names.
#include "objectguihelper/objectguihelper.h"
#include "objectguihelper/objectguihelper_p.h"

#include "objects/objectbase.h"
#include "objects/objectwidget.h"
#include "fieldedits/fieldedit.h"

#include "languagetranslator.h"
#include "objectbasetemplate.h"
#include "objectdatahelper.h"
#include "systemutils.h"

using namespace zvguihelper;

namespace {

// Class and name as the lookups compare them: equal class (or "*"), and the
// name equal, equal to "class_name", or containing the name without its
// stars when it has any.
bool matches(const ObjectBase *object, const QString &objectClass, const QString &objectName)
{
    // The class has to be equal as written, and "*" lets every class through to the name tests.
    // With "*" the "class_name" form below becomes "*_name", so such a search really works by the
    // plain name or by the pattern.
    if (objectClass != QLatin1String("*") && object->getObjectClass() != objectClass)
        return false;
    const QString name = object->getObjectName();
    // For the class "button" and the name "ok" this accepts an object called "ok" as well as one
    // called "button_ok".
    if (name == objectName || name == QStringLiteral("%1_%2").arg(objectClass, objectName))
        return true;
    if (!objectName.contains(QLatin1Char('*')))
        return false;
    // The stars carry no position: "*Ed*it" becomes "Edit" and is looked for anywhere in the name.
    // A name made of stars alone leaves an empty pattern, which has to be refused here because
    // contains() is true for an empty text and the first object would match.
    QString pattern = objectName;
    pattern.remove(QLatin1Char('*'));
    return !pattern.isEmpty() && name.contains(pattern);
}

// The property of that name aimed at the object (or general), of class T.
template<class T>
QSharedPointer<T> targetedProperty(ObjectBase *object, const QString &name)
{
    // The whole property list is fetched on each call. The lookup prefers the global objectHelper
    // and falls back to the static search in the same list when that helper does not exist.
    const ObjectPropertyList properties = object->getAllProperties();
    const ObjectPropertyPointer found = objectHelper
                                            ? objectHelper->findProperty(properties, name, object->getObjectName())
                                            : ObjectProperty::findInList(properties, name, object->getObjectName());
    // The cast gives null both when nothing was found and when the property exists but is of
    // another class, so callers see a property of the wrong kind as a missing one.
    return qSharedPointerObjectCast<T>(found);
}

} // namespace

// Returns the first child that matches, in the order getAllChildObjects gives them. When several
// objects share a name, or a starred name fits several, that order decides which one the caller
// gets.
ObjectBase *ObjectGuiHelper::getObjectByName(ObjectBase *object, QString objectClass, QString objectName)
{
    if (!object)
        return nullptr;
    for (const ObjectBasePointer &candidate : object->getAllChildObjects()) {
        if (candidate && matches(candidate, objectClass, objectName))
            return candidate;
    }
    return nullptr;
}

// The same first-match search as getObjectByName, restricted to child widgets. A null starting
// widget gives null, so the result of one lookup can be passed straight into another.
ObjectWidget *ObjectGuiHelper::getObjectWidgetByName(ObjectWidget *objectWidget, QString objectWidgetClass,
                                                     QString objectWidgetName)
{
    if (!objectWidget)
        return nullptr;
    for (const ObjectWidgetPointer &candidate : objectWidget->getAllChildObjectWidgets(false)) {
        if (candidate && matches(candidate, objectWidgetClass, objectWidgetName))
            return candidate;
    }
    return nullptr;
}

// The walk starts at the object itself, so an object that matches is returned as its own "parent".
// A null object skips the loop and gives null.
ObjectBase *ObjectGuiHelper::getParentObjectByName(ObjectBase *object, QString objectClass, QString objectName)
{
    for (ObjectBase *current = object; current; current = current->getParentObject()) {
        if (matches(current, objectClass, objectName))
            return current;
    }
    return nullptr;
}

FieldEdit *ObjectGuiHelper::getFieldEditByAlias(ObjectWidget *objectWidget, QString fieldMetaAlias)
{
    if (!objectWidget)
        return nullptr;
    // The list holds plain QObject pointers, so entries that are not a FieldEdit are passed over
    // by the cast. The alias is compared exactly, letter case included, and the first edit with it
    // wins.
    for (QObject *entry : objectWidget->getFieldEdits()) {
        auto *edit = qobject_cast<FieldEdit *>(entry);
        if (edit && edit->getFieldMetaAlias() == fieldMetaAlias)
            return edit;
    }
    return nullptr;
}

void ObjectGuiHelper::setObjectWidgetProperty(ObjectWidget *objectWidget, QString name, QVariant value)
{
    setObjectProperty(objectWidget, name, value);
}

// A null object is ignored without a message, which lets scripts pass on a failed lookup.
void ObjectGuiHelper::setObjectProperty(ObjectBase *object, QString name, QVariant value)
{
    if (object)
        object->setObjectProperty(name, value);
}

QVariant ObjectGuiHelper::getObjectWidgetProperty(ObjectWidget *objectWidget, QString name)
{
    return getObjectProperty(objectWidget, name);
}

// A null object gives an invalid QVariant, which a caller can tell from a stored value with
// isValid().
QVariant ObjectGuiHelper::getObjectProperty(ObjectBase *object, QString name)
{
    return object ? object->getObjectProperty(name) : QVariant();
}

QVariantList ObjectGuiHelper::getObjectPropertyNames(ObjectBase *object)
{
    QVariantList names;
    if (!object)
        return names;
    // Just the properties that carry a QVariant are named; scripts, handlers and object references
    // are left out. Names are not made unique, so a name listed twice in the object's properties
    // appears twice here.
    for (const ObjectPropertyPointer &property : object->getAllProperties()) {
        if (qobject_cast<ObjectQVariantProperty *>(property.data()))
            names.append(property->name);
    }
    return names;
}

QObject *ObjectGuiHelper::getObjectQObjectProperty(ObjectBase *object, QString name)
{
    if (!object)
        return nullptr;
    // Since targetedProperty casts to ObjectQObjectProperty, a value property of the same name
    // gives null here. It has to be read with getObjectProperty instead.
    const auto property = targetedProperty<ObjectQObjectProperty>(object, name);
    return property ? property->object.data() : nullptr;
}

void ObjectGuiHelper::removeObjectProperty(ObjectBase *object, QString name)
{
    if (!object)
        return;
    // Only a QVariant property can be removed this way. For a property of another kind the cast is
    // null and the object stays as it was.
    if (const auto property = targetedProperty<ObjectQVariantProperty>(object, name))
        object->removeProperty(property);
}

// Reads the connections file for the pair of classes, puts the two objects' names in place of its
// markers and parses the result. When the sender has an "objectAlias", the file for that alias
// adds its connections after the general ones.
ObjectPropertyList ObjectGuiHelper::getConnections(ObjectBase *senderObject, ObjectBase *receiverObject,
                                                   QString ownerObjectClass)
{
    ObjectPropertyList result;
    if (!senderObject || !receiverObject || !systemUtils)
        return result;
    // The names go into the file's XML as text: a name holding "&", "<" or
    // a quote would otherwise leave the file unreadable (no connection at
    // all) or write attributes of its own into it.
    const auto asXmlText = [](QString name) {
        // The ampersand must be replaced first. The name a<b becomes a&lt;b, and a later ampersand
        // step would spoil it into a&amp;lt;b.
        name.replace(QLatin1Char('&'), QLatin1String("&amp;"));
        name.replace(QLatin1Char('<'), QLatin1String("&lt;"));
        name.replace(QLatin1Char('>'), QLatin1String("&gt;"));
        name.replace(QLatin1Char('"'), QLatin1String("&quot;"));
        name.replace(QLatin1Char('\''), QLatin1String("&apos;"));
        return name;
    };
    const auto readFile = [&](const QString &path) {
        QString content = systemUtils->readTextFromFile(path);
        content.replace(QStringLiteral("@senderName@"), asXmlText(senderObject->getObjectName()));
        content.replace(QStringLiteral("@receiverName@"), asXmlText(receiverObject->getObjectName()));
        return ObjectBaseTemplate::parseObjectConnections(content.toUtf8());
    };
    const QString path = systemUtils->getConnectionsFilePath(senderObject->getObjectClass(),
                                                             receiverObject->getObjectClass(), ownerObjectClass,
                                                             QString());
    // Without a general file the method ends here, so a file for the alias is looked up just for
    // pairs that have a general one.
    if (path.isEmpty())
        return result;
    result = readFile(path);
    const auto alias =
        findPropertyAs<ObjectQVariantProperty>(senderObject->getAllProperties(), QStringLiteral("objectAlias"));
    if (alias) {
        const QString aliasPath =
            systemUtils->getConnectionsFilePath(senderObject->getObjectClass(), receiverObject->getObjectClass(),
                                                ownerObjectClass, alias->value.toString());
        // The lookup with an alias may give the general path again. Comparing the paths keeps that
        // file from being read twice and its connections from being made double.
        if (!aliasPath.isEmpty() && aliasPath != path)
            result.append(readFile(aliasPath));
    }
    return result;
}

// ---- fonts and short names ---------------------------------------------------------------------

void ObjectGuiHelper::setFontFromMap(QFont &font, const QVariantMap &map)
{
    // The loop goes over the keys that are present, so an attribute missing from the map keeps the
    // value the font already has. Unknown keys are passed over.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // The numbers are Qt 5 weights, where 75 is bold and 50 is normal. An intermediate weight
        // is therefore lost once this key is applied.
        if (it.key() == QLatin1String("bold"))
            font.setWeight(it.value().toBool() ? 75 : 50);
        else if (it.key() == QLatin1String("italic"))
            font.setStyle(it.value().toBool() ? QFont::StyleItalic : QFont::StyleNormal);
        else if (it.key() == QLatin1String("capitalization"))
            font.setCapitalization(static_cast<QFont::Capitalization>(it.value().toInt()));
    }
}

// A pointer variant for callers that hold the font by address; a null pointer is ignored.
void ObjectGuiHelper::setFontFromMap(QFont *font, QVariantMap fontMap)
{
    if (font)
        setFontFromMap(*font, fontMap);
}

QVariantMap ObjectGuiHelper::getFontMap(QFont font)
{
    // The counterpart of setFontFromMap with the same three keys. A weight above 57 counts as
    // bold, so 75 and the demi-bold 63 give true, while 50 and the medium 57 give false. An
    // oblique font is reported as italic.
    return QVariantMap{{QStringLiteral("bold"), font.weight() > 57},
                       {QStringLiteral("italic"), font.style() != QFont::StyleNormal},
                       {QStringLiteral("capitalization"), int(font.capitalization())}};
}

// Turns a full name into a short one in a fixed order: Latin letters, underlines, lower case, then
// removal of invalid symbols. The result is empty without systemUtils, and removeArticles matters
// just in the translating branch.
QString ObjectGuiHelper::convertNameFullToShort(QString nameFull, bool withUnderlines, bool toLower,
                                                bool removeArticles)
{
    if (!systemUtils)
        return QString();
    // A setting that cannot be read counts as its default (transliterate).
    const QVariant setting = objectDataHelper
                                 ? objectDataHelper->getProjectSetting(QStringLiteral("usetransliteration"), true, false)
                                 : QVariant();
    const bool transliterate = !setting.isValid() || setting.toBool();
    QString result;
    // Transliteration also steps in when translation is wanted by the setting but no
    // LanguageTranslator exists, so a missing translator still gives a name.
    if (transliterate || !LanguageTranslator::instance())
        result = systemUtils->transliterate(nameFull);
    else
        result = LanguageTranslator::instance()->translateFromRusToEng(nameFull, removeArticles);
    if (withUnderlines)
        result = systemUtils->replaceAllSpacesWithUnderlines(result, true);
    if (toLower)
        result = result.toLower();
    // This step comes last so that it judges the text in its final form, with spaces already
    // turned into underlines when that was asked for.
    return systemUtils->removeInvalidSymbols(result);
}
