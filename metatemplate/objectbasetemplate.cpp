/*
 * Keeps a graphical interface template as a tree of nodes and converts it between XML text, a
 * variant map and live objects. The parser turns each known element into a node with properties
 * and children; the builder writes the same vocabulary back. Between the two, callers edit the
 * tree: children are put into containers that accept them, containers pass their pattern children
 * and properties on, and empty parts are hidden. Nodes hold children as plain pointers and do not
 * delete them, so a whole tree is released through deleteTree(). Properties, by contrast, are
 * cloned when they are stored.
 */
#include "objectbasetemplate.h"
#include "outsidexml.h"

#include "log.h"
#include "objecttemplateproperties.h"
#include "systemutils.h"

#include <QAtomicInt>
#include <QDomDocument>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamWriter>

namespace {

// Whether a comma-separated acceptance list takes the value.
bool listAccepts(const QString &list, const QString &value, bool allowWildcard)
{
    // Empty parts are dropped, so an empty list accepts nothing: a container without childname
    // takes no child, not every child.
    const QStringList items = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        // Blanks around an entry do not count: "edit, label" accepts "label".
        const QString word = item.trimmed();
        // The wildcard is one entry among others, so "edit,*" takes any value while wildcards are
        // allowed and just "edit" when they are not.
        if (word == value || (allowWildcard && word == QLatin1String("*")))
            return true;
    }
    return false;
}

// Order counts: targets a,b and b,a are different, so one does not replace the other.
bool sameTargets(const QStringList &a, const QStringList &b)
{
    return a == b;
}

// "0", "false" (any case) and an empty text are false, everything else true.
bool readTruth(const QString &text)
{
    if (text.isEmpty() || text == QLatin1String("0"))
        return false;
    return text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

// Reads one "connect" element. Connections inside a template carry isFast; for separate connection
// lists the caller passes false and the attribute is ignored.
ObjectPropertyPointer readConnect(const QDomElement &element, bool readFast)
{
    auto *property = new ObjectCallHandlerProperty(QStringLiteral("connect"));
    property->call = element.attribute(QStringLiteral("call"));
    property->callObjectName = element.attribute(QStringLiteral("caller"));
    property->handler = element.attribute(QStringLiteral("handler"));
    // The attribute "name" holds the object that owns the handler, while "caller" holds the one
    // that makes the call. writeConnect() uses the same pairing.
    property->handlerObjectName = element.attribute(QStringLiteral("name"));
    const QString json = element.attribute(QStringLiteral("properties"));
    // The JSON needs systemUtils; without it the handler properties stay empty and the rest of the
    // connection is still read.
    if (!json.isEmpty() && systemUtils)
        property->handlerProperties = systemUtils->variantMapFromJson(json);
    property->handlerScriptFileName = element.attribute(QStringLiteral("src"));
    property->isFast = readFast ? readTruth(element.attribute(QStringLiteral("isFast"))) : false;
    property->privateProperty = true;
    return ObjectPropertyPointer(property);
}

// Counterpart of readConnect(): call and handler are written even when empty, the other attributes
// just when they hold something, since a missing attribute reads back as empty or false.
void writeConnect(QXmlStreamWriter &writer, const ObjectCallHandlerProperty *property, bool writeSource)
{
    // Attributes may still follow an empty element; the writer closes it when the next element
    // starts or the parent ends.
    writer.writeEmptyElement(QStringLiteral("connect"));
    writer.writeAttribute(QStringLiteral("call"), property->call);
    if (!property->callObjectName.isEmpty())
        writer.writeAttribute(QStringLiteral("caller"), property->callObjectName);
    writer.writeAttribute(QStringLiteral("handler"), property->handler);
    if (!property->handlerObjectName.isEmpty())
        writer.writeAttribute(QStringLiteral("name"), property->handlerObjectName);
    if (!property->handlerProperties.isEmpty() && systemUtils)
        writer.writeAttribute(QStringLiteral("properties"),
                              systemUtils->variantMapToJson(property->handlerProperties, true));
    if (writeSource && !property->handlerScriptFileName.isEmpty())
        writer.writeAttribute(QStringLiteral("src"), property->handlerScriptFileName);
    if (property->isFast)
        writer.writeAttribute(QStringLiteral("isFast"), QStringLiteral("true"));
}

// Without target names nothing is written, and such a property reads back as one that is not bound
// to particular targets.
void writeTarget(QXmlStreamWriter &writer, const ObjectProperty *property)
{
    // One name goes into "target"; several are written as "targets", which
    // the reader splits at commas.
    if (property->targetNames.size() == 1)
        writer.writeAttribute(QStringLiteral("target"), property->targetNames.first());
    else if (property->targetNames.size() > 1)
        writer.writeAttribute(QStringLiteral("targets"), property->targetNames.join(QLatin1Char(',')));
}

// Writes a property element with its value in a child element named after the value's type, for
// example <property name="width"><int>5</int></property>. The targets are attributes and so have
// to come before the value element.
void writeValueProperty(QXmlStreamWriter &writer, const ObjectProperty *property, const QString &valueTag,
                        const QString &value, bool withTarget)
{
    writer.writeStartElement(QStringLiteral("property"));
    writer.writeAttribute(QStringLiteral("name"), property->name);
    if (withTarget)
        writeTarget(writer, property);
    // With no value tag the element stays empty, and the parser skips a property that has no value
    // element.
    if (!valueTag.isEmpty())
        writer.writeTextElement(valueTag, value);
    writer.writeEndElement();
}

// Stands in for a template that could not be read, so a parse error reaches the user as a message
// box node instead of a null pointer.
ObjectBaseTemplate *messageBoxTemplate(const QString &detail)
{
    auto *node = new ObjectBaseTemplate();
    node->setObjectClass(QStringLiteral("baseMessageBox"));
    const auto add = [node](const QString &name, const QVariant &value) {
        node->addObjectProperty(ObjectPropertyPointer(new ObjectQVariantProperty(name, value, true)), false);
    };
    add(QStringLiteral("messageBoxTitle"), QStringLiteral("Внимание"));
    add(QStringLiteral("messageBoxText"), QStringLiteral("Ошибка разбора шаблона графического интерфейса"));
    add(QStringLiteral("messageBoxDetailedText"), detail);
    add(QStringLiteral("deleteAfterShow"), true);
    return node;
}

// Carriage returns do not survive: the writer of this Qt version keeps them
// raw in text and writes "&#13;" in attributes, older ones wrote "&#xd;";
// every form is dropped so that Windows line ends come out as bare line feeds.
QString finishText(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    text.remove(QStringLiteral("&#xd;"));
    text.remove(QStringLiteral("&#13;"));
    text.remove(QLatin1Char('\r'));
    return text;
}

} // namespace

// ---- construction -----------------------------------------------------------------------------

namespace {

// Atomic, so that templates on different threads can be counted without a lock.
QAtomicInt liveTemplates;

} // namespace

// Takes a positive or negative step. Relaxed ordering is enough because the counter guards no
// other data.
void ObjectBaseTemplate::countLive(int delta)
{
    liveTemplates.fetchAndAddRelaxed(delta);
}

int ObjectBaseTemplate::liveCount()
{
    return liveTemplates.loadRelaxed();
}

ObjectBaseTemplate::ObjectBaseTemplate() = default;

// Makes a deep copy: properties are cloned and children copied recursively, so the new tree shares
// no nodes with the old one. A null source gives a default node. A pattern child that stands in
// two lists of the source becomes two separate nodes in the copy.
ObjectBaseTemplate::ObjectBaseTemplate(const ObjectBaseTemplate *other)
{
    if (!other)
        return;
    objectName = other->objectName;
    objectType = other->objectType;
    objectClass = other->objectClass;
    objectChangedClass = other->objectChangedClass;
    objectChildName = other->objectChildName;
    objectChildType = other->objectChildType;
    objectParentName = other->objectParentName;
    parentObjectName = other->parentObjectName;
    visible = other->visible;
    objectIsTemplate = other->objectIsTemplate;
    defaultObject = other->defaultObject;
    presentObject = other->presentObject;
    setObjectProperties(other->objectProperties);
    // Has to come after objectName is set, because each copied child takes that name as its
    // parentObjectName.
    setChildObjectTemplates(other->childObjectTemplates);
}

// Reads the form that toMap() writes, under the same keys. A missing key gives an empty text or
// false; this includes presentObject, which the XML parser takes as true when it is missing.
ObjectBaseTemplate::ObjectBaseTemplate(const QVariantMap &map)
    : objectName(map.value(QStringLiteral("objectName")).toString()),
      objectType(map.value(QStringLiteral("objectType")).toString()),
      objectClass(map.value(QStringLiteral("objectClass")).toString()),
      objectChangedClass(map.value(QStringLiteral("objectChangedClass")).toString()),
      objectChildName(map.value(QStringLiteral("objectChildName")).toString()),
      objectChildType(map.value(QStringLiteral("objectChildType")).toString()),
      objectParentName(map.value(QStringLiteral("objectParentName")).toString()),
      parentObjectName(map.value(QStringLiteral("parentObjectName")).toString()),
      visible(map.value(QStringLiteral("visible")).toBool()),
      objectIsTemplate(map.value(QStringLiteral("objectIsTemplate")).toBool()),
      defaultObject(map.value(QStringLiteral("defaultObject")).toBool()),
      presentObject(map.value(QStringLiteral("presentObject")).toBool())
{
    setObjectProperties(getObjectPropertiesFromVariantList(map.value(QStringLiteral("objectProperties")).toList()));
    setChildObjectTemplates(map.value(QStringLiteral("childObjectTemplates")).toList());
}

// Does not delete the children; deleteTree() does that for a whole tree.
ObjectBaseTemplate::~ObjectBaseTemplate() = default;

// The kind is the plain tag text. A "dataSource" or "controller" node is neither widget, container
// nor component.
bool ObjectBaseTemplate::isWidget() const
{
    return objectType == QLatin1String("widget");
}

bool ObjectBaseTemplate::isContainer() const
{
    return objectType == QLatin1String("container");
}

bool ObjectBaseTemplate::isComponent() const
{
    return objectType == QLatin1String("component");
}

// ---- properties -------------------------------------------------------------------------------

ObjectPropertyList ObjectBaseTemplate::getObjectProperties() const
{
    return objectProperties;
}

// Stores clones, so later changes to the given properties do not reach this node. Null entries are
// dropped.
void ObjectBaseTemplate::setObjectProperties(const ObjectPropertyList &properties)
{
    objectProperties.clear();
    for (const ObjectPropertyPointer &property : properties) {
        if (property)
            objectProperties.append(ObjectPropertyPointer(property->clone()));
    }
}

// The node keeps a clone; to change the property afterwards, use the returned pointer, not the one
// passed in.
ObjectPropertyPointer ObjectBaseTemplate::addObjectProperty(const ObjectPropertyPointer &property, bool replace)
{
    return addObjectPropertyToList(objectProperties, property, replace);
}

// With replace set, the first entry with the same name and the same targets gives up its place to
// the clone, which keeps the order of the list; without a match, or with replace off, the clone
// goes to the end. Duplicates are therefore possible when replace is off, as the parser uses it.
ObjectPropertyPointer ObjectBaseTemplate::addObjectPropertyToList(ObjectPropertyList &properties,
                                                                 const ObjectPropertyPointer &property, bool replace)
{
    if (!property)
        return ObjectPropertyPointer();
    ObjectPropertyPointer stored(property->clone());
    if (replace) {
        for (int i = 0; i < properties.size(); ++i) {
            const ObjectPropertyPointer &entry = properties.at(i);
            // A property for target "a" and one for no target can share a name: both parts of the
            // key must agree.
            if (entry && entry->name == stored->name && sameTargets(entry->targetNames, stored->targetNames)) {
                properties[i] = stored;
                return stored;
            }
        }
    }
    properties.append(stored);
    return stored;
}

// Joins the given properties with the node's own, the given ones first so that they win. A
// property marked unique is left out when the result already has one of that name without targets.
// Example: given "caption" without targets, the node's own unique "caption" is dropped; were the
// given one bound to target "a", both would stay. The entries are shared, not cloned.
ObjectPropertyList ObjectBaseTemplate::getCompoundObjectProperties(const ObjectPropertyList &properties) const
{
    ObjectPropertyList result;
    // Looks at the result built so far, so it also catches repeats within one list. Entries bound
    // to targets do not count.
    const auto hasGeneral = [&result](const QString &name) {
        for (const ObjectPropertyPointer &entry : qAsConst(result)) {
            if (entry && entry->name == name && entry->targetNames.isEmpty())
                return true;
        }
        return false;
    };
    for (const ObjectPropertyList *list : {&properties, &objectProperties}) {
        for (const ObjectPropertyPointer &property : *list) {
            if (!property)
                continue;
            if (property->uniqueProperty && hasGeneral(property->name))
                continue;
            result.append(property);
        }
    }
    return result;
}

// ---- children ---------------------------------------------------------------------------------

QList<ObjectBaseTemplate *> ObjectBaseTemplate::getChildObjectTemplates() const
{
    return childObjectTemplates;
}

// Takes copies and leaves ownership of the given nodes with the caller. The previous children are
// dropped from the list without being deleted.
void ObjectBaseTemplate::setChildObjectTemplates(const QList<ObjectBaseTemplate *> &children)
{
    childObjectTemplates.clear();
    for (ObjectBaseTemplate *child : children) {
        if (!child)
            continue;
        auto *copy = new ObjectBaseTemplate(child);
        // Overwrites the name copied from the source, since the copy may hang under a different
        // parent.
        copy->parentObjectName = objectName;
        childObjectTemplates.append(copy);
    }
}

// Builds new nodes from their map form, recursively through the map constructor. The parent name
// comes from this node, whatever the child's map says, so a stored parentObjectName lasts just for
// the root.
void ObjectBaseTemplate::setChildObjectTemplates(const QVariantList &children)
{
    childObjectTemplates.clear();
    for (const QVariant &child : children) {
        auto *node = new ObjectBaseTemplate(child.toMap());
        node->parentObjectName = objectName;
        childObjectTemplates.append(node);
    }
}

// Takes the pointer itself, not a copy as setChildObjectTemplates() does. The child is not removed
// from a list it may already stand in.
ObjectBaseTemplate *ObjectBaseTemplate::addChildObjectTemplate(ObjectBaseTemplate *child)
{
    if (!child)
        return nullptr;
    child->parentObjectName = objectName;
    childObjectTemplates.append(child);
    return child;
}

void ObjectBaseTemplate::insertChildObjectTemplateAt(int index, ObjectBaseTemplate *child)
{
    if (!child)
        return;
    child->parentObjectName = objectName;
    // The index is clamped: with two children, -1 inserts at the front and 9 at the end.
    childObjectTemplates.insert(qBound(0, index, childObjectTemplates.size()), child);
}

void ObjectBaseTemplate::setChildObjectTemplate(int index, ObjectBaseTemplate *child)
{
    // An index outside the list changes nothing.
    if (!child || index < 0 || index >= childObjectTemplates.size())
        return;
    child->parentObjectName = objectName;
    // The node that stood here is dropped from the list but not deleted; a caller that still needs
    // to release it must fetch it first.
    childObjectTemplates[index] = child;
}

// Hands the node over to the caller without deleting it; an index outside the list gives null.
ObjectBaseTemplate *ObjectBaseTemplate::takeChildObjectTemplateAt(int index)
{
    if (index < 0 || index >= childObjectTemplates.size())
        return nullptr;
    return childObjectTemplates.takeAt(index);
}

// Returns the index the child had, or -1 when it is not in the list. The child is not deleted.
int ObjectBaseTemplate::removeChildObjectTemplate(ObjectBaseTemplate *child)
{
    const int index = childObjectTemplates.indexOf(child);
    if (index >= 0)
        childObjectTemplates.removeAt(index);
    return index;
}

// Puts the replacements where the child stood, in their given order. When the child is not in the
// list nothing is inserted.
void ObjectBaseTemplate::replaceChildObjectTemplate(ObjectBaseTemplate *child,
                                                    const QList<ObjectBaseTemplate *> &replacements)
{
    const int index = childObjectTemplates.indexOf(child);
    if (index < 0)
        return;
    // Each insertion at the same index pushes the earlier ones right, so going backwards keeps the
    // order: replacing B in A,B,C by X,Y gives A,Y,B,C, then A,X,Y,B,C, and finally A,X,Y,C.
    for (int i = replacements.size() - 1; i >= 0; --i) {
        ObjectBaseTemplate *replacement = replacements.at(i);
        if (!replacement)
            continue;
        replacement->parentObjectName = objectName;
        childObjectTemplates.insert(index, replacement);
    }
    // Comes last because the child marks the place. Just its first occurrence goes, so a child
    // that is also the last replacement stays in the list once.
    removeChildObjectTemplate(child);
}

// Lists the subtree depth first, each node before its own children, without the node itself. A
// pattern shared by two lists shows up twice, so callers that delete or count have to allow for
// repeats.
QList<ObjectBaseTemplate *> ObjectBaseTemplate::getAllChildObjectTemplates() const
{
    QList<ObjectBaseTemplate *> result;
    for (ObjectBaseTemplate *child : childObjectTemplates) {
        if (!child)
            continue;
        result.append(child);
        result.append(child->getAllChildObjectTemplates());
    }
    return result;
}

// ---- tree queries -----------------------------------------------------------------------------

ObjectBaseTemplate *ObjectBaseTemplate::findContainer(const QString &childName, const QString &className,
                                                      const QString &childType, ObjectBaseTemplate *start,
                                                      ObjectBaseTemplate **holder)
{
    // Without a start node the search covers this node's children; each deeper level passes its
    // node as start.
    const QList<ObjectBaseTemplate *> &list = start ? start->childObjectTemplates : childObjectTemplates;
    for (ObjectBaseTemplate *node : list) {
        if (!node)
            continue;
        if (node->isContainer()) {
            if (listAccepts(node->objectClass, className, true) && listAccepts(node->objectChildName, childName, true)
                && listAccepts(node->objectChildType, childType, true)) {
                // The holder is the parent of the found container. It becomes null when the
                // container lies directly under this node and no start was given, and it is not
                // written when nothing is found.
                if (holder)
                    *holder = start;
                return node;
            }
            // A container that refuses is not searched inside; containers nested in it are not
            // considered.
            continue;
        }
        if (ObjectBaseTemplate *found = findContainer(childName, className, childType, node, holder))
            return found;
    }
    return nullptr;
}

// Puts the child into the first container that accepts it and returns the child, or null when none
// does. The child is changed on the way: it may get a new class, pattern children, the container's
// properties and a new parent name. On failure it stays as it was.
ObjectBaseTemplate *ObjectBaseTemplate::addChildObjectTemplateToContainer(ObjectBaseTemplate *child,
                                                                          const QString &childName,
                                                                          const QString &childType, bool strict,
                                                                          ObjectBaseTemplate *start)
{
    if (!child)
        return nullptr;
    // A container that names the child explicitly wins over one taking "*".
    if (!strict) {
        // The strict pass covers the whole subtree before wildcards count. With a container for
        // "*" first and one for "edit" after it, a child called "edit" lands in the second.
        if (ObjectBaseTemplate *found = addChildObjectTemplateToContainer(child, childName, childType, true, start))
            return found;
    }
    const QList<ObjectBaseTemplate *> list = start ? start->childObjectTemplates : childObjectTemplates;
    for (ObjectBaseTemplate *node : list) {
        if (!node)
            continue;
        if (node->isContainer()) {
            // Strictness concerns the child name alone; "*" for class or type counts in both
            // passes.
            if (!listAccepts(node->objectClass, child->objectClass, true)
                || !listAccepts(node->objectChildName, childName, !strict)
                || !listAccepts(node->objectChildType, childType, true))
                continue;
            // Done after the match, which has to see the child's own class.
            if (!node->objectChangedClass.isEmpty())
                child->objectClass = node->objectChangedClass;
            for (ObjectBaseTemplate *pattern : qAsConst(node->childObjectTemplates)) {
                if (pattern && pattern->objectIsTemplate) {
                    // Clearing the flag makes the handover happen once: the next child put into
                    // this container does not get the same pattern node again.
                    pattern->objectIsTemplate = false;
                    pattern->parentObjectName = child->objectName;
                    child->childObjectTemplates.append(pattern);
                }
            }
            for (const ObjectPropertyPointer &property : qAsConst(node->objectProperties)) {
                // Appends a clone without replacing, so a property of the same name that the child
                // already has stays and comes first.
                if (property)
                    child->addObjectProperty(property, false);
            }
            child->parentObjectName = node->objectName;
            node->childObjectTemplates.append(child);
            return child;
        }
        if (ObjectBaseTemplate *found = addChildObjectTemplateToContainer(child, childName, childType, strict, node))
            return found;
    }
    return nullptr;
}

// Works out visibility from the bottom up. Example: a widget holds an empty container C and a
// label whose objectParentName is "C". C becomes invisible, the label copies that from C, and the
// widget, with no visible child left, is hidden too.
void ObjectBaseTemplate::hideEmptyObjectTemplates(ObjectBaseTemplate *parent)
{
    if (isContainer()) {
        // Any child makes a container visible, whether or not that child is itself visible.
        visible = !childObjectTemplates.isEmpty();
        return;
    }
    if (!objectParentName.isEmpty()) {
        // With no parent given, or no sibling of that name, a follower keeps the value it has.
        if (parent) {
            for (ObjectBaseTemplate *sibling : qAsConst(parent->childObjectTemplates)) {
                if (sibling && sibling->objectName == objectParentName) {
                    visible = sibling->visible;
                    break;
                }
            }
        }
        return;
    }
    // A plain leaf keeps its own visibility; treating "no children" as "nothing visible" would
    // hide every ordinary widget.
    if (childObjectTemplates.isEmpty())
        return;
    // First every child settles with no parent: containers and subtrees get
    // their value, followers keep theirs for now.
    for (ObjectBaseTemplate *child : qAsConst(childObjectTemplates)) {
        if (child)
            child->hideEmptyObjectTemplates(nullptr);
    }
    // Then each follower, in order, copies the sibling it names. A settled
    // subtree is not walked a second time: that would double the work with
    // every level of the tree.
    bool anyVisible = false;
    for (ObjectBaseTemplate *child : qAsConst(childObjectTemplates)) {
        if (!child)
            continue;
        if (!child->isContainer() && !child->objectParentName.isEmpty())
            child->hideEmptyObjectTemplates(this);
        // Read after the follower has copied its sibling, so the new value counts.
        anyVisible = anyVisible || child->visible;
    }
    visible = anyVisible;
}

// Renames the node and carries the new name into the connections of its descendants. After
// renaming "form" to "main", a descendant's connection with caller "form" has caller "main".
void ObjectBaseTemplate::changeObjectName(const QString &name)
{
    const QList<ObjectBaseTemplate *> descendants = getAllChildObjectTemplates();
    for (ObjectBaseTemplate *node : descendants) {
        for (const ObjectPropertyPointer &property : qAsConst(node->objectProperties)) {
            auto *handler = qobject_cast<ObjectCallHandlerProperty *>(property.data());
            if (!handler)
                continue;
            if (handler->callObjectName == objectName)
                handler->callObjectName = name;
            if (handler->handlerObjectName == objectName)
                handler->handlerObjectName = name;
        }
    }
    // Last, because the comparisons above need the old name.
    objectName = name;
}

// Collects the object names of the descendants with the given class, or of every descendant for
// "*". The root's own name is not included, and a null root gives an empty list.
QStringList ObjectBaseTemplate::getChildrenNames(ObjectBaseTemplate *root, const QString &className)
{
    QStringList names;
    if (!root)
        return names;
    return fillChildrenList(root, names, className);
}

// The names gather in the list passed by reference, parents before their children; the recursive
// calls ignore the returned copy.
QStringList ObjectBaseTemplate::fillChildrenList(ObjectBaseTemplate *node, QStringList &names,
                                                 const QString &className)
{
    for (ObjectBaseTemplate *child : qAsConst(node->childObjectTemplates)) {
        if (!child)
            continue;
        // A node of another class is still searched below, so matches are found at any depth.
        if (className == QLatin1String("*") || child->objectClass == className)
            names.append(child->objectName);
        if (!child->childObjectTemplates.isEmpty())
            fillChildrenList(child, names, className);
    }
    return names;
}

// Deletes the root and everything below it. Pointers into the tree are invalid afterwards,
// including those to pattern children.
void ObjectBaseTemplate::deleteTree(ObjectBaseTemplate *root)
{
    if (!root)
        return;
    // A pattern child handed over by a container stands in two lists.
    QSet<ObjectBaseTemplate *> nodes;
    // The full list is taken before the first deletion, because walking the tree reads the nodes.
    const QList<ObjectBaseTemplate *> all = root->getAllChildObjectTemplates();
    for (ObjectBaseTemplate *node : all)
        nodes.insert(node);
    // The root is deleted on its own at the end, so it must not be in the set as well.
    nodes.remove(root);
    qDeleteAll(nodes);
    delete root;
}

// ---- gui XML ----------------------------------------------------------------------------------

ObjectBaseTemplate *ObjectBaseTemplate::parseObjectTemplate(const QByteArray &text, bool wrapped)
{
    QDomDocument document;
    OutsideXml::Error parseError;
    if (!OutsideXml::readDocument(&document, text, false, &parseError)) {
        const QString error = QStringLiteral("Ошибка разбора данных шаблона: %1 в строке: %2 в колонке: %3")
                                  .arg(parseError.message)
                                  .arg(parseError.line)
                                  .arg(parseError.column);
        ZV_LOG(Log::ErrorMessages) << "ObjectBaseTemplate::Can't parse template data, error" << error;
        return messageBoxTemplate(error);
    }
    QDomElement element = document.documentElement();
    // The wrapper is the "gui" element that buildObjectTemplate() writes. Its name and version are
    // not checked, and just its first child element is read.
    if (wrapped) {
        element = element.firstChildElement();
        if (element.isNull()) {
            ZV_LOG(Log::ErrorMessages) << "ObjectBaseTemplate::Can't parse template data, main tag not found";
            return messageBoxTemplate(QStringLiteral("Ошибка разбора данных шаблона: не найден основной тэг"));
        }
    }
    return parseObjectTemplateElement(element);
}

// Builds a node from an element and, recursively, from its children. The element's own tag becomes
// objectType unchecked, while child elements with a tag not handled below are skipped silently.
ObjectBaseTemplate *ObjectBaseTemplate::parseObjectTemplateElement(const QDomElement &element)
{
    auto *node = new ObjectBaseTemplate();
    node->objectName = element.attribute(QStringLiteral("name"));
    node->objectType = element.tagName();
    node->objectClass = element.attribute(QStringLiteral("class"));
    node->objectChangedClass = element.attribute(QStringLiteral("changedclass"));
    node->objectChildName = element.attribute(QStringLiteral("childname"));
    node->objectChildType = element.attribute(QStringLiteral("childtype"));
    node->objectParentName = element.attribute(QStringLiteral("parent"));
    // These flags need the exact text "true"; "True" or "1" counts as false, unlike isFast, which
    // goes through readTruth().
    node->objectIsTemplate = element.attribute(QStringLiteral("template")) == QLatin1String("true");
    node->defaultObject = element.attribute(QStringLiteral("defaultObject")) == QLatin1String("true");
    // A missing attribute means true, so the builder has to write it just for the false case.
    node->presentObject = !element.hasAttribute(QStringLiteral("presentObject"))
                          || element.attribute(QStringLiteral("presentObject")) == QLatin1String("true");

    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("widget") || tag == QLatin1String("container") || tag == QLatin1String("dataSource")
            || tag == QLatin1String("controller")) {
            ObjectBaseTemplate *childNode = parseObjectTemplateElement(child);
            childNode->parentObjectName = node->objectName;
            node->childObjectTemplates.append(childNode);
        } else if (tag == QLatin1String("property")) {
            const QString name = child.attribute(QStringLiteral("name"));
            // Both forms may appear together: targets="a,b" with target="c" gives a, b, c.
            QStringList targets = child.attribute(QStringLiteral("targets")).split(QLatin1Char(','), Qt::SkipEmptyParts);
            const QString target = child.attribute(QStringLiteral("target"));
            if (!target.isEmpty())
                targets.append(target);
            // Just the first child element is taken as the value, and its tag selects the type. A
            // property without one is left out.
            const QDomElement value = child.firstChildElement();
            if (value.isNull())
                continue;
            const QString valueTag = value.tagName();
            const QString text = value.text();
            ObjectProperty *property = nullptr;
            if (valueTag == QLatin1String("bool")) {
                property = new ObjectQVariantProperty(name, text == QLatin1String("true"), true);
            } else if (valueTag == QLatin1String("int")) {
                bool ok = false;
                const int number = text.toInt(&ok, 10);
                // Text that is no decimal number becomes 0 instead of dropping the property.
                property = new ObjectQVariantProperty(name, ok ? number : 0, true);
            } else if (valueTag == QLatin1String("string")) {
                // These three names have property classes of their own, which the builder
                // recognises to write the value back as a string.
                if (name == QLatin1String("geometry"))
                    property = new ObjectGeometryProperty(name, text, true, QStringLiteral("[(0, 0), 0x0]"));
                else if (name == QLatin1String("layoutMargins"))
                    property = new ObjectLayoutMarginsProperty(name, text, true);
                else if (name == QLatin1String("layoutPosition"))
                    property = new ObjectLayoutPositionProperty(name, text, true);
                else
                    property = new ObjectQVariantProperty(name, text, true);
            } else if (valueTag == QLatin1String("template")) {
                property = new ObjectTemplateProperty(name, text, true);
            } else if (valueTag == QLatin1String("stringList")) {
                property = new ObjectQVariantProperty(name, text, true);
            }
            // An unknown value tag drops the property, not the whole node.
            if (!property)
                continue;
            const ObjectPropertyPointer source(property);
            // The node stores a clone, so the targets are set on the returned property; setting
            // them on the source would have no effect on the tree. Replacing is off, so repeated
            // names are kept in document order.
            const ObjectPropertyPointer stored = node->addObjectProperty(source, false);
            if (!targets.isEmpty()) {
                stored->targetNames = targets;
                // A property aimed at particular targets stops being private; the others keep the
                // flag given at construction.
                stored->privateProperty = false;
            }
        } else if (tag == QLatin1String("signal")) {
            const QString name = child.attribute(QStringLiteral("name"));
            QString caption = child.attribute(QStringLiteral("caption"));
            // Without a caption the name serves, so the text shown is not blank.
            if (caption.isEmpty())
                caption = name;
            const ObjectPropertyPointer property(
                new ObjectSignalProperty(name, caption, true, readTruth(child.attribute(QStringLiteral("isFast"))),
                                         child.attribute(QStringLiteral("description"))));
            node->addObjectProperty(property, false);
        } else if (tag == QLatin1String("script")) {
            const QString name = child.attribute(QStringLiteral("name"));
            QString caption = child.attribute(QStringLiteral("caption"));
            if (caption.isEmpty())
                caption = name;
            // The script's source is the element's full text, taken without trimming.
            const ObjectPropertyPointer property(new ObjectTemplateScriptProperty(name, caption, child.text(), true));
            node->addObjectProperty(property, false);
        } else if (tag == QLatin1String("connect")) {
            node->addObjectProperty(readConnect(child, true), false);
        }
    }
    return node;
}

// Writes the tree as XML text. Wrapped output starts with the XML declaration and puts the node
// inside "gui", to be read with wrapped set as well; plain output is the node's element alone. A
// null node gives an empty wrapper or an empty text.
QString ObjectBaseTemplate::buildObjectTemplate(ObjectBaseTemplate *node, bool wrapped)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    // finishText() decodes the bytes as UTF-8, so the writer has to use that encoding.
    writer.setCodec("UTF-8");
    if (wrapped) {
        writer.writeStartDocument();
        writer.writeStartElement(QStringLiteral("gui"));
        writer.writeAttribute(QStringLiteral("version"), QStringLiteral("0.1"));
    }
    if (node)
        buildObjectTemplateElements(writer, node);
    if (wrapped)
        writer.writeEndElement();
    return finishText(bytes);
}

// Writes one node and its subtree in a fixed order: attributes, value properties and connections,
// children, then signals and scripts. After reading back, signals and scripts therefore stand
// behind the other properties, whatever their place was before.
void ObjectBaseTemplate::buildObjectTemplateElements(QXmlStreamWriter &writer, ObjectBaseTemplate *node)
{
    if (!node)
        return;
    // The type is the element's name; a node made without one (or with a
    // type that is no XML name) is written under the tag its kind reads
    // back as, so that the text stays well-formed.
    static const QRegularExpression xmlName(QStringLiteral("^[A-Za-z_][A-Za-z0-9._-]*$"));
    const QString tag = xmlName.match(node->objectType).hasMatch()
        ? node->objectType
        : (node->isContainer() ? QStringLiteral("container") : QStringLiteral("widget"));
    writer.writeStartElement(tag);
    writer.writeAttribute(QStringLiteral("class"), node->objectClass);
    writer.writeAttribute(QStringLiteral("name"), node->objectName);
    if (!node->objectParentName.isEmpty())
        writer.writeAttribute(QStringLiteral("parent"), node->objectParentName);
    // Acceptance lists matter for containers alone, so other nodes are written without them.
    if (node->isContainer()) {
        writer.writeAttribute(QStringLiteral("childname"), node->objectChildName);
        writer.writeAttribute(QStringLiteral("childtype"), node->objectChildType);
        if (!node->objectChangedClass.isEmpty())
            writer.writeAttribute(QStringLiteral("changedclass"), node->objectChangedClass);
    }
    // presentObject is written for default objects alone, and just when false, as its absence
    // reads back as true.
    if (node->defaultObject) {
        writer.writeAttribute(QStringLiteral("defaultObject"), QStringLiteral("true"));
        if (!node->presentObject)
            writer.writeAttribute(QStringLiteral("presentObject"), QStringLiteral("false"));
    }

    for (const ObjectPropertyPointer &pointer : qAsConst(node->objectProperties)) {
        ObjectProperty *property = pointer.data();
        if (!property)
            continue;
        // The first cast that fits decides the form; the general value property is tried last.
        // Kinds that match none of these casts are passed over here, signals and scripts being
        // left for the second loop.
        if (auto *geometry = qobject_cast<ObjectGeometryProperty *>(property)) {
            writeValueProperty(writer, geometry, QStringLiteral("string"), geometry->getGeometry(), true);
        } else if (auto *margins = qobject_cast<ObjectLayoutMarginsProperty *>(property)) {
            writeValueProperty(writer, margins, QStringLiteral("string"), margins->getStringMargins(), true);
        } else if (auto *position = qobject_cast<ObjectLayoutPositionProperty *>(property)) {
            writeValueProperty(writer, position, QStringLiteral("string"), position->getPosition(), true);
        } else if (auto *handler = qobject_cast<ObjectCallHandlerProperty *>(property)) {
            writeConnect(writer, handler, true);
        } else if (auto *templateProperty = qobject_cast<ObjectTemplateProperty *>(property)) {
            writeValueProperty(writer, templateProperty, QStringLiteral("template"),
                               templateProperty->templatePropertyName, false);
        } else if (auto *valueProperty = qobject_cast<ObjectQVariantProperty *>(property)) {
            const QVariant &value = valueProperty->value;
            QString tag;
            QString text;
            // The stored type selects the value tag, and with it the type the parser restores: the
            // text "5" comes back as a text, the number 5 as a number.
            switch (value.userType()) {
            case QMetaType::QString:
                tag = QStringLiteral("string");
                text = value.toString();
                break;
            case QMetaType::Int:
                tag = QStringLiteral("int");
                text = QString::number(value.toInt());
                break;
            case QMetaType::Bool:
                tag = QStringLiteral("bool");
                text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
                break;
            // Other types leave the tag empty, so the property is written with its name and
            // targets but no value element.
            default:
                break;
            }
            writeValueProperty(writer, valueProperty, tag, text, true);
        }
    }

    for (ObjectBaseTemplate *child : qAsConst(node->childObjectTemplates))
        buildObjectTemplateElements(writer, child);

    // A second walk over the same list, after the children, picks out what the first one passed
    // over.
    for (const ObjectPropertyPointer &pointer : qAsConst(node->objectProperties)) {
        ObjectProperty *property = pointer.data();
        if (auto *signal = qobject_cast<ObjectSignalProperty *>(property)) {
            writer.writeEmptyElement(QStringLiteral("signal"));
            writer.writeAttribute(QStringLiteral("name"), signal->name);
            // An empty caption is left out; the parser then uses the signal's name.
            if (!signal->description.isEmpty())
                writer.writeAttribute(QStringLiteral("caption"), signal->description);
            if (!signal->htmlDescription.isEmpty())
                writer.writeAttribute(QStringLiteral("description"), signal->htmlDescription);
            if (signal->isFast)
                writer.writeAttribute(QStringLiteral("isFast"), QStringLiteral("true"));
        } else if (auto *script = qobject_cast<ObjectTemplateScriptProperty *>(property)) {
            writer.writeStartElement(QStringLiteral("script"));
            writer.writeAttribute(QStringLiteral("name"), script->name);
            writer.writeAttribute(QStringLiteral("caption"), script->description);
            // The writer escapes special characters, so code such as "a < b && c" keeps the XML
            // well-formed.
            writer.writeCharacters(script->text);
            writer.writeEndElement();
        }
    }
    writer.writeEndElement();
}

// Reads the "connect" elements directly under the root, whose own name is not checked. Text that
// does not parse is logged and gives an empty list, the same result as a document without
// connections.
ObjectPropertyList ObjectBaseTemplate::parseObjectConnections(const QByteArray &text)
{
    ObjectPropertyList result;
    QDomDocument document;
    OutsideXml::Error parseError;
    if (!OutsideXml::readDocument(&document, text, false, &parseError)) {
        ZV_LOG(Log::ErrorMessages) << "ObjectBaseTemplate::Can't parse connections data, error"
                                   << QStringLiteral("Ошибка разбора данных автоподключений: %1 в строке: %2 в колонке: %3")
                                          .arg(parseError.message)
                                          .arg(parseError.line)
                                          .arg(parseError.column);
        return result;
    }
    const QDomElement root = document.documentElement();
    for (QDomElement child = root.firstChildElement(QStringLiteral("connect")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("connect")))
        result.append(readConnect(child, false));
    return result;
}

// Writes just the connections of the list, without an XML declaration and without their script
// file names. The root element is written even when there are none, so the text can be parsed
// again.
QString ObjectBaseTemplate::buildObjectConnections(const ObjectPropertyList &properties)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    writer.setCodec("UTF-8");
    writer.writeStartElement(QStringLiteral("connections"));
    for (const ObjectPropertyPointer &pointer : properties) {
        if (auto *handler = qobject_cast<ObjectCallHandlerProperty *>(pointer.data()))
            writeConnect(writer, handler, false);
    }
    writer.writeEndElement();
    return finishText(bytes);
}

// ---- map form ---------------------------------------------------------------------------------

QVariantMap ObjectBaseTemplate::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("objectName"), objectName);
    map.insert(QStringLiteral("objectType"), objectType);
    map.insert(QStringLiteral("objectClass"), objectClass);
    map.insert(QStringLiteral("objectChangedClass"), objectChangedClass);
    map.insert(QStringLiteral("objectChildName"), objectChildName);
    map.insert(QStringLiteral("objectChildType"), objectChildType);
    map.insert(QStringLiteral("objectParentName"), objectParentName);
    map.insert(QStringLiteral("parentObjectName"), parentObjectName);
    map.insert(QStringLiteral("visible"), visible);
    map.insert(QStringLiteral("objectIsTemplate"), objectIsTemplate);
    map.insert(QStringLiteral("defaultObject"), defaultObject);
    map.insert(QStringLiteral("presentObject"), presentObject);
    map.insert(QStringLiteral("objectProperties"), getObjectPropertiesToVariantList(objectProperties));
    QVariantList children;
    for (ObjectBaseTemplate *child : childObjectTemplates) {
        if (child)
            children.append(child->toMap());
    }
    map.insert(QStringLiteral("childObjectTemplates"), children);
    return map;
}

// Picks the class by the "objectPropertyClass" entry of each map. An unknown or missing tag gives
// a plain ObjectProperty, so a new property class needs a branch here to come back as itself. The
// order and number of the entries are kept.
ObjectPropertyList ObjectBaseTemplate::getObjectPropertiesFromVariantList(const QVariantList &list)
{
    ObjectPropertyList result;
    for (const QVariant &element : list) {
        const QVariantMap map = element.toMap();
        const QString tag = map.value(QStringLiteral("objectPropertyClass")).toString();
        ObjectProperty *property = nullptr;
        if (tag == QLatin1String("ObjectQVariantProperty"))
            property = new ObjectQVariantProperty(map, nullptr);
        else if (tag == QLatin1String("ObjectTemplateProperty"))
            property = new ObjectTemplateProperty(map, nullptr);
        else if (tag == QLatin1String("ObjectTextProperty"))
            property = new ObjectTextProperty(map, nullptr);
        else if (tag == QLatin1String("ObjectInfoProperty"))
            property = new ObjectInfoProperty(map, nullptr);
        else if (tag == QLatin1String("ObjectFieldInfoProperty"))
            property = new ObjectFieldInfoProperty(map, nullptr);
        else if (tag == QLatin1String("ObjectFieldsProperty"))
            property = new ObjectFieldsProperty(map, nullptr);
        else if (tag == QLatin1String("ObjectSignalProperty"))
            property = new ObjectSignalProperty(map, nullptr);
        else if (tag == QLatin1String("ObjectTemplateScriptProperty"))
            property = new ObjectTemplateScriptProperty(map, nullptr);
        else if (tag == QLatin1String("ObjectCallHandlerProperty"))
            property = new ObjectCallHandlerProperty(map, nullptr);
        else if (tag == QLatin1String("ObjectGeometryProperty"))
            property = new ObjectGeometryProperty(map, nullptr);
        else if (tag == QLatin1String("ObjectLayoutPositionProperty"))
            property = new ObjectLayoutPositionProperty(map, nullptr);
        else if (tag == QLatin1String("ObjectLayoutMarginsProperty"))
            property = new ObjectLayoutMarginsProperty(map, nullptr);
        else
            property = new ObjectProperty(map, nullptr);
        result.append(ObjectPropertyPointer(property));
    }
    return result;
}

// Null entries are left out, so the list can be shorter than the properties given.
QVariantList ObjectBaseTemplate::getObjectPropertiesToVariantList(const ObjectPropertyList &properties)
{
    QVariantList list;
    for (const ObjectPropertyPointer &property : properties) {
        if (property)
            list.append(property->toMap());
    }
    return list;
}
