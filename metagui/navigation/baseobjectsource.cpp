// The object source of the main window's navigation: current element, child
// lists, the "GET" hand-over and the menu search with its result page.
#include "navigation/baseobjectsource.h"
#include "navigation/baseimageframe.h"

#include "objects/objects_p.h"

#include "guihelper.h"
#include "boundedimage.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectproperty.h"
#include "projectsettings.h"
#include "securityhelper.h"
#include "systemutils.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMovie>
#include <QUrl>

using zvobjects::codecText;

namespace {

// Cyrillic literals are kept as narrow bytes and have to pass through codecText before they become
// a QString; getObjectClassAlias does that for this one, and getProperties takes its answer as the
// group title.
const char classAlias[] = "ИсточникОбъектов";
// Under this key a list entry carries a finished menu record. The list builders take that map as
// it stands instead of calling makeMenuElementRecord, and searchRecord reads caption, purpose and
// id from it.
const char depElementKey[] = "dependingOnDictElementInfoMap";

ObjectBaseCreator *makeBaseObjectSourceCreator()
{
    return new BaseObjectSourceCreator();
}

// The object source's place in the second group of built-in creators.
const bool registered = [] {
    // Runs while static objects are initialised, before any code can ask for a creator by way of
    // main. The constant exists for this side effect; its value is never evaluated for a decision.
    ObjectBaseCreator::registerInternalCreatorFactory(false, 60, &makeBaseObjectSourceCreator);
    return true;
}();

// Calls are nested to form a chain of preferences. Both arguments are evaluated before the call,
// so a fallback fetched from objectHelper is fetched even when the first text is set.
QString firstNotEmpty(const QString &a, const QString &b)
{
    return a.isEmpty() ? b : a;
}

// An image value re-encoded as PNG. The value is a PNG (base64) or the name
// of an image of the theme ("panel/service"); without either, the theme's
// default image.
// A value that is a PNG already is given back as its own bytes (checked by
// decoding it, not encoded again); the theme's tiles repeat from element to
// element (one per kind), so each value is made once per theme.
QVariant pngOf(const QVariant &data)
{
    // Without the helper the value goes back untouched and is not cached, so a later call with a
    // helper still converts it.
    if (!guiHelper)
        return data;
    const QString text = data.toString();
    // Shared by all calls for the life of the process and not locked, so callers have to stay on
    // one thread.
    static QHash<QString, QVariant> made;
    // The theme is part of the key because the same image name may lead to another picture after a
    // theme change. The line break keeps theme and text apart; an empty text gets its own entry
    // per theme, the default image.
    const QString key = (systemUtils ? systemUtils->getTheme() : QString()) + QLatin1Char('\n') + text;
    const auto found = made.constFind(key);
    if (found != made.constEnd())
        return found.value();
    // Stores and returns in one step. When the map already holds 512 entries it is emptied first,
    // so the next value starts a new map and the size never passes 512.
    const auto keep = [&key](const QVariant &png) {
        if (made.size() >= 512)
            made.clear();
        made.insert(key, png);
        return png;
    };
    // The picture decoded here is the one the element's tile shows next.
    const auto shared = [](const QString &png, const QImage &decoded) {
        // The tile cache is given the same base64 string that goes into the record, so the string
        // can serve as the key to the decoded picture.
        BaseImageFrame::keepDecoded(png, decoded);
        return QVariant(png);
    };
    if (!text.isEmpty()) {
        // By default fromBase64 skips characters outside its alphabet, so a name such as
        // "panel/service" also yields some bytes. The PNG signature test below is what tells a
        // picture from a name.
        const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
        if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
            const QImage decoded = BoundedImage::read(bytes, "PNG");
            // A value with a PNG signature that does not decode falls through to the loaders below
            // instead of being handed on. The accepted one is encoded afresh, so line breaks in
            // the stored base64 do not reach the record.
            if (!decoded.isNull())
                return keep(shared(QString::fromLatin1(bytes.toBase64()), decoded));
        }
    }
    // Other ways of holding a picture are left to the helper. A null image here means the text may
    // still be a theme image name.
    QImage image = text.isEmpty() ? QImage() : guiHelper->loadImageFromData(data, QString());
    // An image of the theme by name: a file that is a PNG already is handed
    // on as its own bytes once it decodes (the theme's tiles are PNG files;
    // encoding the decoded picture again was most of a panel's first fill).
    const auto named = [&image, &shared](const QString &name) -> QVariant {
        // Has two ways to answer: a PNG file comes back as the return value, any other file is
        // loaded into the captured image and the return value is null. Both stay null when the
        // name has no path or the file can't be opened, so callers must look at both.
        const QString path = systemUtils ? systemUtils->getImage(name) : QString();
        if (path.isEmpty())
            return QVariant();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QVariant();
        // Eight bytes are enough for the signature, so a file of another format is not read whole
        // here. They are put back in front of the rest, since readAll continues after them.
        const QByteArray bytes = file.read(8);
        if (bytes == QByteArray("\x89PNG\r\n\x1a\n", 8)) {
            const QByteArray whole = bytes + file.readAll();
            const QImage decoded = BoundedImage::read(whole, "PNG");
            if (!decoded.isNull())
                return shared(QString::fromLatin1(whole.toBase64()), decoded);
        }
        file.close();
        image = guiHelper->loadImageFromData(QVariant(), name);
        return QVariant();
    };
    QVariant png;
    // The name lookup is tried when nothing was decoded. Text of 128 characters or more is taken
    // for data rather than a name, and a text with ".." is not looked up as a path.
    if (image.isNull() && !text.isEmpty() && text.size() < 128 && !text.contains(QLatin1String("..")))
        png = named(text);
    // The default image steps in when neither the data nor the name gave a picture. A named file
    // in another format has filled image by now and must not be replaced.
    if (png.isNull() && image.isNull())
        png = named(QStringLiteral("default_image"));
    // The result is cached under the original text even when it is the default image, so an
    // unknown name does not search the theme again for each element.
    return keep(png.isNull() ? guiHelper->saveImageToData(image) : png);
}

// Works through the text once, so the ampersand of an inserted entity is not escaped again: a<b&c
// becomes a&lt;b&amp;c. Single quotes stay as they are, so attribute values built with it have to
// stand in double quotes.
QString escapeHtml(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': result += QLatin1String("&amp;"); break;
        case '<': result += QLatin1String("&lt;"); break;
        case '>': result += QLatin1String("&gt;"); break;
        case '"': result += QLatin1String("&quot;"); break;
        default: result += c;
        }
    }
    return result;
}

// The structure the menu bar read for the main window being built: the
// subsystems reached from the root and the elements of each.
struct ReadMenuTree
{
    // Tells "nothing was read" from "a structure was read and is empty"; while it is false the
    // other two fields are not consulted.
    bool set = false;
    // Holds childless subsystems too, which may have no entry in elements. Such an id is answered
    // with an empty list instead of another read of the metabase.
    QSet<DBSerial> subsystems;
    QHash<DBSerial, QList<ObjectHelper::SubsystemChildObjectInfo>> elements;
};

// One instance, made at first use and shared by setReadMenuTree, clearReadMenuTree and
// subsystemElements without a lock.
ReadMenuTree &readMenuTree()
{
    static ReadMenuTree tree;
    return tree;
}

// The elements of a subsystem: from the structure just read when it holds
// the subsystem, else from the metabase.
QList<ObjectHelper::SubsystemChildObjectInfo> subsystemElements(DBSerial subsystemId)
{
    const ReadMenuTree &tree = readMenuTree();
    // Membership is tested on the id set and not on elements: value() gives an empty list for a
    // missing key, which is the right answer for a known subsystem without children and a wrong
    // one for an unknown id.
    if (tree.set && tree.subsystems.contains(subsystemId))
        return tree.elements.value(subsystemId);
    return objectHelper ? objectHelper->getSubsystemChilds(subsystemId)
                        : QList<ObjectHelper::SubsystemChildObjectInfo>();
}

} // namespace

void BaseObjectSource::setReadMenuTree(DBSerial rootId,
                                       const QHash<DBSerial, QList<ObjectHelper::SubsystemChildObjectInfo>> &tree)
{
    ReadMenuTree &kept = readMenuTree();
    kept.set = true;
    kept.elements = tree;
    // The root is entered on its own, so an empty tree still counts as a read menu without
    // elements.
    kept.subsystems = {rootId};
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        kept.subsystems.insert(it.key());
        // Subsystems that appear as elements are known as well, even without a key of their own.
        // With the tree {1: [subsystem 5, another object 9]} the set becomes {1, 5}, and asking
        // for 5 gives an empty list with no read.
        for (const ObjectHelper::SubsystemChildObjectInfo &element : it.value()) {
            if (element.objectInfo.objectPurpose == QLatin1String("subsystem"))
                kept.subsystems.insert(element.objectInfo.objectId);
        }
    }
}

void BaseObjectSource::clearReadMenuTree()
{
    // Assigning a fresh value drops flag, ids and elements together, so no later lookup can meet
    // half of the old structure.
    readMenuTree() = ReadMenuTree();
}

DBSerial BaseObjectSource::menuSubsystemId()
{
    if (!objectDataHelper)
        return 0;
    // The project settings unit names the menu's root subsystem
    // "ПодсистемаМенюПоУмолчанию"; a unit with a field "ПодсистемаМеню" wins.
    // A name that is no field answers a flag, which is no id.
    const QVariant value = objectDataHelper->getProjectSetting(codecText("ПодсистемаМеню"), false);
    // The type test has to come before the number: a flag of true would convert to 1 and pass for
    // the id of a subsystem.
    if (value.userType() != QMetaType::Bool && value.toULongLong() != 0)
        return value.toULongLong();
    const QVariant byDefault = objectDataHelper->getProjectSetting(codecText("ПодсистемаМенюПоУмолчанию"), false);
    return byDefault.userType() == QMetaType::Bool ? 0 : byDefault.toULongLong();
}

BaseObjectSource::BaseObjectSource(const ObjectPropertyList &properties)
{
    // Reads the constant so that it does not count as unused; the registration itself has already
    // run.
    Q_UNUSED(registered)
    objectInfo = ObjectHelper::ObjectInfo();
    setObjectName(QStringLiteral("BaseObjectSource"));
    // The start values come before setProperties, which changes a field when the list holds its
    // property and otherwise leaves it. With an empty list the source therefore starts at the
    // menu's root subsystem.
    startFromMainMenu = true;
    isIerarhical = false;
    haveChanges = false;
    // Inside a constructor the call reaches this class's own setProperties, not an override of a
    // derived class.
    setProperties(properties);
}

BaseObjectSource::~BaseObjectSource() = default;

QString BaseObjectSource::getObjectClassAlias() const
{
    return codecText(classAlias);
}

ObjectHelper::ObjectInfo BaseObjectSource::getObjectInfo() const
{
    return objectInfo;
}

// Changes the current element and reports the change, but rebuilds no list and does not emit
// currentSubsystemChanged. For new child records call one of the list builders afterwards.
void BaseObjectSource::setObjectInfo(ObjectHelper::ObjectInfo _objectInfo)
{
    objectInfo = _objectInfo;
    haveChanges = true;
    emit dataChanged(true);
}

ObjectPropertyList BaseObjectSource::getProperties() const
{
    ObjectPropertyList list = ObjectBase::getProperties();
    const QString group = getObjectClassAlias();
    // The names given here are the ones setProperties searches for; renaming one on one side alone
    // would lose the setting between saving and loading.
    ObjectQVariantProperty::addOrEditProperty(this, list, QStringLiteral("startFromMainMenu"), startFromMainMenu,
                                              codecText("Начинать с главного меню"), true, group,
                                              QStringLiteral("bool"), QStringList(), true);
    ObjectQVariantProperty::addOrEditProperty(this, list, QStringLiteral("isIerarhical"), isIerarhical,
                                              codecText("Иерархический источник"), false, group,
                                              QStringLiteral("bool"), QStringList(), true);
    return list;
}

void BaseObjectSource::setProperties(const ObjectPropertyList &_properties)
{
    // The base class goes first, because the lookups below read the member list properties and the
    // object name, not the argument.
    ObjectBase::setProperties(_properties);
    const QString name = getObjectName();
    // The cast gives null for a property that is missing or of another type, and the field then
    // keeps its present value. The same holds for the two lookups below.
    if (const auto info = qSharedPointerObjectCast<ObjectInfoProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("objectInfo"), name)))
        objectInfo = info->objectInfo;
    if (const auto start = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("startFromMainMenu"), name)))
        startFromMainMenu = start->value.toBool();
    // Has to follow both lookups above: the start flag wins over an objectInfo from the list,
    // which is replaced by the menu's root.
    if (startFromMainMenu)
        objectInfo = menuSubsystem();
    if (const auto hierarchical = qSharedPointerObjectCast<ObjectQVariantProperty>(
            ObjectProperty::findInList(properties, QStringLiteral("isIerarhical"), name)))
        isIerarhical = hierarchical->value.toBool();
}

ObjectHelper::ObjectInfo BaseObjectSource::menuSubsystem() const
{
    // With no root named in the project the id is 0, and the result still has the purpose
    // "subsystem", so the list builders treat it as one.
    return ObjectHelper::ObjectInfo(QStringLiteral("subsystem"), menuSubsystemId(), 0);
}

// Without a security helper each element counts as viewable. The check gets the whole info, so
// callers put the element's params into its properties first.
bool BaseObjectSource::mayView(const ObjectHelper::ObjectInfo &info) const
{
    return !securityHelper || securityHelper->isAccessCurrentUser(info, QStringLiteral("VIEW"));
}

void BaseObjectSource::setDataChanged(bool _haveChanges)
{
    // The signal goes out on each call, also when the flag keeps its value.
    haveChanges = _haveChanges;
    emit dataChanged(haveChanges);
}

bool BaseObjectSource::isDependingOnDict(const ObjectHelper::ObjectInfo &elementInfo) const
{
    // Looks into properties, not params. An element fresh from the metabase is recognised once its
    // params have been copied there, as getChildObjectInfos does.
    return elementInfo.properties.value(QStringLiteral("isDependingOnDict"), false).toBool();
}

QList<ObjectHelper::SubsystemChildObjectInfo> BaseObjectSource::getSubsystemChildObjectInfos()
{
    return getChildObjectInfos(objectInfo);
}

// Chooses by the kind of parent: a subsystem lists its elements, a dictionary-dependent element
// asks getDependingOnDictChildElementInfos, and anything else is a leaf with an empty list.
// searchRecord relies on that empty list to end its descent.
QList<ObjectHelper::SubsystemChildObjectInfo> BaseObjectSource::getChildObjectInfos(
    ObjectHelper::ObjectInfo parentElementInfo)
{
    QList<ObjectHelper::SubsystemChildObjectInfo> result;
    if (parentElementInfo.objectPurpose == QLatin1String("subsystem")) {
        if (!objectHelper)
            return result;
        // Each child is taken by value, as it is changed below and the kept menu structure must
        // stay as it was read.
        for (ObjectHelper::SubsystemChildObjectInfo child : subsystemElements(parentElementInfo.objectId)) {
            // Must come before mayView and before the child is used as a parent, since both look
            // at properties.
            child.objectInfo.properties = child.params;
            if (!mayView(child.objectInfo))
                continue;
            // Marks the head of a dictionary branch as a group at record 0. The additions go into
            // params, which makeMenuElementRecord hands on as "properties"; they come back through
            // currentSystemChanged when the element is chosen.
            if (child.params.value(QStringLiteral("isDependingOnDict"), false).toBool()) {
                child.params.insert(QStringLiteral("recordId"), 0);
                child.params.insert(QStringLiteral("isGroupElement"), true);
                child.params.insert(QStringLiteral("dependingOnDictDictMetaAlias"),
                                    objectHelper->fillObjectAlias(child.objectInfo, ObjectHelper::ObjectInfo()));
            }
            result.append(child);
        }
        return result;
    }
    if (isDependingOnDict(parentElementInfo))
        return getDependingOnDictChildElementInfos(parentElementInfo);
    return result;
}

QVariantMap BaseObjectSource::makeMenuElementRecord(const ObjectHelper::SubsystemChildObjectInfo &c,
                                                    bool withImages, int level) const
{
    QVariantMap m;
    // The caption for the menu wins over the general one, and the object's own caption from
    // objectHelper is the last resort. The tool tip below follows the same order.
    const QString text = firstNotEmpty(firstNotEmpty(c.menuCaption, c.caption),
                                       objectHelper ? objectHelper->fillObjectCaption(c.objectInfo) : QString());
    m.insert(QStringLiteral("text"), text);
    m.insert(QStringLiteral("textCentral"), text);
    // Images are the costly part of a record; the hierarchical list asks for none, and its records
    // then lack both keys.
    if (withImages) {
        QVariant menuImage = c.menuImage;
        // A value without text counts as no image, and the object's own one is fetched. The flag
        // tells the menu picture (true) from the central one (false).
        if (menuImage.toString().isEmpty() && objectHelper)
            menuImage = objectHelper->fillObjectImageData(c.objectInfo, true);
        QVariant image = c.image;
        if (image.toString().isEmpty() && objectHelper)
            image = objectHelper->fillObjectImageData(c.objectInfo, false);
        m.insert(QStringLiteral("image"), pngOf(menuImage));
        m.insert(QStringLiteral("imageCentral"), pngOf(image));
    }
    m.insert(QStringLiteral("execMethod"),
             objectHelper ? objectHelper->fillObjectAlias(c.objectInfo, ObjectHelper::ObjectInfo()) : QString());
    m.insert(QStringLiteral("addMethod"), QStringLiteral("POST"));
    m.insert(QStringLiteral("purpose"), c.objectInfo.objectPurpose);
    // Stored as quint64 so that currentSystemChanged gets the same id back with toULongLong.
    m.insert(QStringLiteral("param"), QVariant::fromValue<quint64>(c.objectInfo.objectId));
    m.insert(QStringLiteral("properties"), c.params);
    // Level 0 stands for a flat list, where the key is left out; the hierarchical list passes 1 or
    // 2.
    if (level > 0)
        m.insert(QStringLiteral("level"), level);
    if (!c.params.isEmpty())
        m.insert(QStringLiteral("logicParams"), c.params);
    m.insert(QStringLiteral("execChildLogic"), c.execChildLogic);
    const QString toolTip = firstNotEmpty(
        firstNotEmpty(c.menuDescription, c.description),
        objectHelper ? objectHelper->fillObjectDescription(c.objectInfo) : QString());
    m.insert(QStringLiteral("toolTip"), toolTip);
    m.insert(QStringLiteral("toolTipCentral"), toolTip);
    return m;
}

QVariantMap BaseObjectSource::makeSelectedElementRecord() const
{
    QVariantMap m;
    const QVariantMap &props = objectInfo.properties;
    // Both keys together mark a dictionary group. Its texts and method were stored in the
    // properties with the element, so they are copied from there and objectHelper is not asked; a
    // key that is missing gives an invalid value.
    if (props.contains(QStringLiteral("dependingOnDictDictMetaAlias"))
        && props.contains(QStringLiteral("dependingOnDictGroupId"))) {
        for (const char *key : {"text", "textCentral", "execMethod", "purpose", "param", "toolTip", "toolTipCentral"})
            m.insert(QLatin1String(key), props.value(QLatin1String(key)));
        m.insert(QStringLiteral("properties"), props);
        return m;
    }
    const QString caption = objectHelper ? objectHelper->fillObjectCaption(objectInfo) : QString();
    // The text under which the element was chosen, kept by currentSystemChanged, goes before the
    // metabase caption. The central text takes the caption in any case.
    m.insert(QStringLiteral("text"), firstNotEmpty(props.value(QStringLiteral("text")).toString(), caption));
    m.insert(QStringLiteral("textCentral"), caption);
    m.insert(QStringLiteral("execMethod"),
             objectHelper ? objectHelper->fillObjectAlias(objectInfo, ObjectHelper::ObjectInfo()) : QString());
    m.insert(QStringLiteral("purpose"), objectInfo.objectPurpose);
    m.insert(QStringLiteral("param"), QVariant::fromValue<quint64>(objectInfo.objectId));
    m.insert(QStringLiteral("properties"), props);
    const QString description = objectHelper ? objectHelper->fillObjectDescription(objectInfo) : QString();
    m.insert(QStringLiteral("toolTip"), description);
    m.insert(QStringLiteral("toolTipCentral"), description);
    return m;
}

// Returns to the root whatever the current element is. With the start flag off it does nothing, so
// the element set from outside stays and no signal is sent.
void BaseObjectSource::makeDefaultMenu()
{
    if (!startFromMainMenu)
        return;
    objectInfo = menuSubsystem();
    if (isIerarhical)
        makeChildSystemsIerarhicalList();
    else
        makeChildSystemsList();
    // Comes after the list signals, so a receiver finds the new children already delivered.
    emit currentSubsystemChanged();
}

void BaseObjectSource::makeChildSystemsList()
{
    const QString alias =
        objectHelper ? objectHelper->fillObjectAlias(objectInfo, ObjectHelper::ObjectInfo()) : QString();
    // Finished records of dictionary elements are passed on unchanged; other children are turned
    // into records with images and without a level.
    QVariantList items;
    for (const ObjectHelper::SubsystemChildObjectInfo &child : getSubsystemChildObjectInfos()) {
        if (child.params.contains(QLatin1String(depElementKey)))
            items.append(child.params.value(QLatin1String(depElementKey)).toMap());
        else
            items.append(makeMenuElementRecord(child, true, 0));
    }
    // The heading is announced before its children, and the page to show is chosen last, when both
    // are in place.
    emit subsystemSelected(makeSelectedElementRecord());
    emit loadChildSystems(items);
    // The alias of the current element decides the page: "mainMenu" leads to the start page, any
    // other alias, also the empty one without objectHelper, to the collection.
    if (alias == QLatin1String("mainMenu"))
        emit showStartPage();
    else
        emit showCollection();
}

// Builds one flat list in display order, where "level" carries the depth. A group with one
// subgroup holding two elements gives the group, then the subgroup at 2, then both elements at 3,
// before the next child follows. Unlike makeChildSystemsList it announces neither the selected
// element nor a page.
void BaseObjectSource::makeChildSystemsIerarhicalList()
{
    QVariantList items;
    const QVariant collectionName = objectInfo.properties.value(QStringLiteral("text"));
    for (const ObjectHelper::SubsystemChildObjectInfo &child : getSubsystemChildObjectInfos()) {
        QVariantMap r = child.params.contains(QLatin1String(depElementKey))
                            ? child.params.value(QLatin1String(depElementKey)).toMap()
                            : makeMenuElementRecord(child, false, 1);
        // Goes into the first-level records; the rows at levels 2 and 3 are told apart by their
        // place after their parent.
        r.insert(QStringLiteral("collectionName"), collectionName);
        if (r.contains(QStringLiteral("dependingOnDictGroupId"))) {
            r.insert(QStringLiteral("isGroupElement"), true);
            items.append(r);
            // The record itself serves as the properties of a parent with no purpose and id 0,
            // because a dictionary group is described by its record and not by a metabase object.
            const auto level2 = getDependingOnDictChildElementInfos(ObjectHelper::ObjectInfo(QString(), 0, 0, r));
            for (const auto &e : level2) {
                QVariantMap r2 = e.params.value(QLatin1String(depElementKey)).toMap();
                r2.insert(QStringLiteral("level"), 2);
                items.append(r2);
                // An element that is no group has nothing below it; without this test it would be
                // asked for children as if it were one.
                if (!r2.value(QStringLiteral("isGroupElement")).toBool())
                    continue;
                for (const auto &e3 : getDependingOnDictChildElementInfos(ObjectHelper::ObjectInfo(QString(), 0, 0, r2))) {
                    QVariantMap r3 = e3.params.value(QLatin1String(depElementKey)).toMap();
                    r3.insert(QStringLiteral("level"), 3);
                    items.append(r3);
                }
            }
            // The group's record is in the list already; going on would append it a second time.
            continue;
        }
        items.append(r);
        if (child.objectInfo.objectPurpose == QLatin1String("subsystem") && objectHelper) {
            // These elements come straight from subsystemElements and not through
            // getChildObjectInfos, so the copy of params and the rights check have to be repeated
            // here. Subsystems are opened one level deep; a subsystem found at level 2 is listed
            // without its children.
            for (ObjectHelper::SubsystemChildObjectInfo grandchild : subsystemElements(child.objectInfo.objectId)) {
                grandchild.objectInfo.properties = grandchild.params;
                if (!mayView(grandchild.objectInfo))
                    continue;
                items.append(makeMenuElementRecord(grandchild, false, 2));
            }
        }
    }
    emit loadChildSystems(items);
}

// Takes back a record made by makeMenuElementRecord, or one with the same keys: param, purpose and
// properties become the current element. This happens before the branch, so after a plain object
// has been opened getObjectInfo answers that object and its child list is empty.
void BaseObjectSource::currentSystemChanged(QVariant newSystemProperties)
{
    const QVariantMap m = newSystemProperties.toMap();
    objectInfo.objectId = m.value(QStringLiteral("param")).toULongLong();
    objectInfo.objectPurpose = m.value(QStringLiteral("purpose")).toString();
    objectInfo.properties = m.value(QStringLiteral("properties")).toMap();
    const QString text = m.value(QStringLiteral("text")).toString();
    // Keeps the caption with the element for makeSelectedElementRecord and for the collection name
    // of the hierarchical list. An empty text must not overwrite one that came in with the
    // properties.
    if (!text.isEmpty())
        objectInfo.properties.insert(QStringLiteral("text"), text);
    // Containers are walked into; everything else is opened. The purpose is checked first because
    // a subsystem needs no dictionary mark.
    if (objectInfo.objectPurpose == QLatin1String("subsystem") || isDependingOnDict(objectInfo)) {
        if (isIerarhical)
            makeChildSystemsIerarhicalList();
        else
            makeChildSystemsList();
        emit currentSubsystemChanged();
        return;
    }
    // The dropped collection is hidden before the request goes out, so it does not stay open over
    // the object being shown.
    emit setDroppedCollectionVisible(false);
    emit executeOperation(QStringLiteral("GET"), m);
}

// ---- the menu search ---------------------------------------------------------------------------

void BaseObjectSource::recursiveSearch(QVariantMap searchMap)
{
    // A missing or empty text ends the search with an empty page name. Walking on would list the
    // entire menu, since each caption contains the empty text.
    const QString text = searchMap.value(QStringLiteral("text")).toString();
    if (!searchMap.contains(QStringLiteral("text")) || text.isEmpty()) {
        emit refreshSearchResultWebView(QString());
        return;
    }
    ObjectHelper::SubsystemChildObjectInfo root;
    // The search starts at the menu's root, not at the current element, and builds its tree anew
    // each time, so changed rights and elements are taken into account.
    root.objectInfo = menuSubsystem();
    const QVariantMap tree = getForSearchMenuElementInfoMap(root, QString());
    QVariantList hits;
    findSearchText(tree, text, &hits);
    emit refreshSearchResultWebView(makeMenuSearchResultHtmlFile(hits));
}

QVariantMap BaseObjectSource::getForSearchMenuElementInfoMap(ObjectHelper::SubsystemChildObjectInfo menuElementInfo)
{
    return getForSearchMenuElementInfoMap(menuElementInfo, QString());
}

QVariantMap BaseObjectSource::getForSearchMenuElementInfoMap(ObjectHelper::SubsystemChildObjectInfo c,
                                                             QString p)
{
    // Each search starts with an empty path set; searchRecord passes the same set by reference
    // through the whole descent.
    QSet<QString> onPath;
    return searchRecord(c, p, onPath);
}

// Builds the record of one element and, by calling itself, those of all its children. Children
// come from getChildObjectInfos, so elements the user may not view do not enter the search tree.
QVariantMap BaseObjectSource::searchRecord(const ObjectHelper::SubsystemChildObjectInfo &c, const QString &p,
                                           QSet<QString> &onPath)
{
    QString caption;
    bool groupMark = false;
    ObjectHelper::ObjectInfo element;
    QVariantMap elementProperties;
    // A dictionary element is described by its finished record, so caption, purpose and id are
    // read from there; its whole record also becomes the properties in which a group's children
    // are looked up.
    if (c.params.contains(QLatin1String(depElementKey))) {
        const QVariantMap e = c.params.value(QLatin1String(depElementKey)).toMap();
        caption = e.value(QStringLiteral("text")).toString();
        groupMark = e.contains(QStringLiteral("dependingOnDictDictMetaAlias"))
                    && e.contains(QStringLiteral("dependingOnDictGroupId"));
        element = ObjectHelper::ObjectInfo(e.value(QStringLiteral("purpose")).toString(),
                                           e.value(QStringLiteral("param")).toULongLong(), 0,
                                           e.value(QStringLiteral("properties")).toMap());
        elementProperties = e;
    } else {
        caption = c.caption.isEmpty() && objectHelper ? objectHelper->fillObjectCaption(c.objectInfo) : c.caption;
        element = c.objectInfo;
        elementProperties = c.objectInfo.properties;
    }
    // The path for the children, including this element: under "Menu" the element "Sales" gives
    // "Menu | Sales". The two-argument arg replaces both places at once, so a "%2" inside a
    // caption is left alone.
    const QString childPath = p.isEmpty() ? caption : QStringLiteral("%1 | %2").arg(p, caption);
    // A subsystem may list one of the subsystems above it (the structure
    // allows it) and a group record may name one above it as its group:
    // such an element is searched under its caption, its children are not
    // walked again (the walk would never end).
    QString walked;
    // Subsystems and groups get a key such as "subsystem:5"; for other elements it stays empty and
    // no check for repetition is made.
    if (element.objectPurpose == QLatin1String("subsystem"))
        walked = QStringLiteral("subsystem:%1").arg(element.objectId);
    else if (groupMark)
        walked = QStringLiteral("group:%1:%2")
                     .arg(elementProperties.value(QStringLiteral("dependingOnDictDictMetaAlias")).toString())
                     .arg(elementProperties.value(QStringLiteral("dependingOnDictGroupId")).toULongLong());
    QVariantList children;
    if (walked.isEmpty() || !onPath.contains(walked)) {
        // Entered before the descent and taken out after it, so the set holds the ancestors and
        // not everything visited. A subsystem listed in two branches is thus searched in both, and
        // a repeated one inside its own branch does not remove the outer entry.
        if (!walked.isEmpty())
            onPath.insert(walked);
        for (const ObjectHelper::SubsystemChildObjectInfo &child : getChildObjectInfos(element)) {
            const QVariantMap record = searchRecord(child, childPath, onPath);
            if (!record.isEmpty())
                children.append(record);
        }
        if (!walked.isEmpty())
            onPath.remove(walked);
    }
    // An element without caption is kept while it has children, as they can still be found. An
    // empty map tells the caller to leave the element out.
    if (caption.isEmpty() && children.isEmpty())
        return {};
    QVariantMap record;
    record.insert(QStringLiteral("menuElementCaption"), caption);
    record.insert(QStringLiteral("childMenuElementObjectInfoList"), children);
    record.insert(QStringLiteral("isChildGroupDependingOnDictElement"), groupMark);
    // The path of the parents without the own caption; the result page uses it as the heading over
    // the hit.
    record.insert(QStringLiteral("menuElementPath"), p);
    record.insert(QStringLiteral("objectPurpose"), element.objectPurpose);
    record.insert(QStringLiteral("objectId"), QVariant::fromValue<quint64>(element.objectId));
    record.insert(QStringLiteral("menuElementProperties"), elementProperties);
    return record;
}

void BaseObjectSource::collectHits(const QVariantMap &m, const QString &t, QVariantList *hits)
{
    if (!hits)
        return;
    const QVariantList children = m.value(QStringLiteral("childMenuElementObjectInfoList")).toList();
    // An element with children is never a hit itself, even when its caption matches; the search
    // goes on to its leaves.
    if (!children.isEmpty()) {
        for (const QVariant &child : children)
            collectHits(child.toMap(), t, hits);
        return;
    }
    // A subsystem can arrive here when it has no visible children or was not walked again. It is a
    // container and not something to open, so it is passed over, like an empty group below.
    if (!m.contains(QStringLiteral("objectPurpose"))
        || m.value(QStringLiteral("objectPurpose")).toString() == QLatin1String("subsystem"))
        return;
    if (m.value(QStringLiteral("isChildGroupDependingOnDictElement")).toBool())
        return;
    if (!m.contains(QStringLiteral("menuElementCaption")))
        return;
    // Both sides are put into upper case, so "ord" finds "Sales Orders". Hits are appended in tree
    // order, which keeps those with the same path mostly together for the page headings.
    if (m.value(QStringLiteral("menuElementCaption")).toString().toUpper().contains(t.toUpper()))
        hits->append(m);
}

void BaseObjectSource::findSearchText(QVariantMap menuElementInfoMap, QString searchText,
                                      QVariantList *foundSearchTextMenuElementInfoList)
{
    collectHits(menuElementInfoMap, searchText, foundSearchTextMenuElementInfoList);
}

QString BaseObjectSource::buildSearchResultHtml(const QVariantList &hits, const QString &styleSheetPath)
{
    const QString rule = QStringLiteral("<hr align=\"left\" width=\"100%\" size=\"2\" color=\"#777777\"/>\n");
    QString html = QStringLiteral("<head>\n<meta charset=\"utf-8\">\n<link rel=\"stylesheet\" type=\"text/css\" "
                                  "href=\"%1\">\n")
                       .arg(escapeHtml(QUrl::fromLocalFile(styleSheetPath).toString()));
    // The web engine does not apply the theme's sheet through that link (a
    // ".qss" file is no "text/css" to it): the sheet goes into the page too.
    QFile sheet(styleSheetPath);
    if (!styleSheetPath.isEmpty() && sheet.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QString css = QString::fromUtf8(sheet.readAll());
        // A "</" in the sheet could end the style element early. With the backslash CSS reads the
        // same character, while the HTML parser no longer sees a closing tag.
        css.replace(QLatin1String("</"), QLatin1String("<\\/"));
        html += QStringLiteral("<style>\n%1\n</style>\n").arg(css);
    }
    html += QStringLiteral("</head>\n");
    html += QStringLiteral("<div id=\"search-results-wrapper\" class=\"search-results-wrapper\">\n"
                           "<ul class=\"search-results\">\n ");
    if (hits.isEmpty()) {
        html += codecText("<span class=\"search-position-name\"> По вашему запросу не было найдено ни одного "
                          "результата</span>");
        return html;
    }
    html += codecText("<h1 class=\"search-result-title\">Результаты поиска:</h1>\n");
    QString currentPath;
    for (const QVariant &hitValue : hits) {
        const QVariantMap hit = hitValue.toMap();
        const bool havePath = hit.contains(QStringLiteral("menuElementPath"));
        const QString path = hit.value(QStringLiteral("menuElementPath")).toString();
        // A heading is written when the path changes from the hit before, so the paths A, A, A | B
        // give two headings. Nothing is sorted: a path that returns after another one gets its
        // heading again.
        if (!havePath || path != currentPath) {
            currentPath = havePath ? path : codecText("Другое");
            html += rule + QStringLiteral("<h1 class=\"menu-element-path\">%1</h1>\n").arg(escapeHtml(currentPath))
                    + rule;
        }
        // The whole record travels in the link, so the receiver of a click can restore the element
        // without another search. Base64 contains no quotes or angle brackets and needs no
        // escaping in the attribute.
        const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(hit)).toJson(QJsonDocument::Compact);
        html += QStringLiteral("<li>\n<div class=\"menu-element-content\">\n");
        // Both values are put in by one arg call, so a caption containing "%1" is not taken for a
        // placeholder.
        html += QStringLiteral("<h1 class=\"menu-element\">\n<a class=\"menu-element-link\" "
                               "href=\"resultLink:##%1\">%2</a>\n</h1>\n")
                    .arg(QString::fromLatin1(json.toBase64()),
                         escapeHtml(hit.value(QStringLiteral("menuElementCaption")).toString().trimmed()));
        html += QStringLiteral("</div>\n</li>\n");
    }
    html += QStringLiteral("</ul>\n</div>\n");
    return html;
}

// Writes the page to a temporary file and answers its URL, which recursiveSearch passes to the
// view; without systemUtils the answer is empty.
QString BaseObjectSource::makeMenuSearchResultHtmlFile(QVariantList foundSearchTextMenuElementInfoList)
{
    if (!systemUtils)
        return QString();
    const QString path = systemUtils->generateTmpPath(QStringLiteral("menuSearchResult.html"), true);
    // The file name is the same for each search, so the page of the last one is removed before the
    // new one is written.
    if (QFile::exists(path))
        systemUtils->removeFile(path);
    int storage = 0;
    const QString styleSheetPath = systemUtils->getStyleSheetPath(QStringLiteral("menuSearchResult"), storage);
    const QString html = buildSearchResultHtml(foundSearchTextMenuElementInfoList, styleSheetPath);
    // A failed write goes to the log and does not change the answer, which is the URL of the
    // intended path.
    if (!systemUtils->writeDataToFile(path, html.toUtf8(), true))
        ZV_LOG(Log::ErrorMessages) << "BaseObjectSource::makeMenuSearchResultHtmlFile: can't write" << path;
    // A local-file URL of the absolute path (file:///tmp/...).
    return QUrl::fromLocalFile(path).toString();
}

// ---- the creator ---------------------------------------------------------------------------------

BaseObjectSourceCreator::BaseObjectSourceCreator()
{
    objectClass = QStringLiteral("baseObjectSource");
    objectDescription = codecText("Источник объектов");
    objectGroup = codecText("Источники объектов");
    objectIconName = QStringLiteral("components/components_base_object_source");
}

ObjectBase *BaseObjectSourceCreator::construct(const ObjectPropertyList &properties)
{
    // The new object is returned as a plain pointer with no parent set here; the caller takes it
    // over. Its constructor has already applied the properties.
    return new BaseObjectSource(properties);
}
