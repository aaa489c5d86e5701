#pragma once

#include "zvmetatemplate_global.h"
#include "objectproperty.h"

#include <QByteArray>
#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class QXmlStreamWriter;

// One node of a form template tree. A plain value class: the copy
// constructor and assignment are shallow (children and properties shared),
// the constructor from a pointer is the deep copy. A node never owns or
// destroys its children; whoever builds or parses a tree frees it
// (deleteTree does that for a tree made by parsing or deep copying).
class ZVMETATEMPLATE_EXPORT ObjectBaseTemplate
{
public:
    ObjectBaseTemplate();
    ObjectBaseTemplate(const ObjectBaseTemplate &other) = default;
    ObjectBaseTemplate &operator=(const ObjectBaseTemplate &other) = default;
    explicit ObjectBaseTemplate(const ObjectBaseTemplate *other);
    explicit ObjectBaseTemplate(const QVariantMap &map);
    ~ObjectBaseTemplate();

    QString getObjectName() const { return objectName; }
    void setObjectName(const QString &value) { objectName = value; }
    QString getObjectType() const { return objectType; }
    void setObjectType(const QString &value) { objectType = value; }
    QString getObjectClass() const { return objectClass; }
    void setObjectClass(const QString &value) { objectClass = value; }
    QString getObjectChangedClass() const { return objectChangedClass; }
    void setObjectChangedClass(const QString &value) { objectChangedClass = value; }
    QString getObjectChildName() const { return objectChildName; }
    void setObjectChildName(const QString &value) { objectChildName = value; }
    QString getObjectChildType() const { return objectChildType; }
    void setObjectChildType(const QString &value) { objectChildType = value; }
    QString getObjectParentName() const { return objectParentName; }
    void setObjectParentName(const QString &value) { objectParentName = value; }
    QString getParentObjectName() const { return parentObjectName; }
    void setParentObjectName(const QString &value) { parentObjectName = value; }
    bool getObjectIsTemplate() const { return objectIsTemplate; }
    void setObjectIsTemplate(bool value) { objectIsTemplate = value; }
    bool isVisible() const { return visible; }
    void setVisible(bool value) { visible = value; }
    bool isDefault() const { return defaultObject; }
    void setDefault(bool value) { defaultObject = value; }
    bool isPresent() const { return presentObject; }
    void setPresent(bool value) { presentObject = value; }

    bool isWidget() const;
    bool isContainer() const;
    bool isComponent() const;

    ObjectPropertyList getObjectProperties() const;
    void setObjectProperties(const ObjectPropertyList &properties);
    ObjectPropertyPointer addObjectProperty(const ObjectPropertyPointer &property, bool replace);
    static ObjectPropertyPointer addObjectPropertyToList(ObjectPropertyList &properties,
                                                        const ObjectPropertyPointer &property, bool replace);
    ObjectPropertyList getCompoundObjectProperties(const ObjectPropertyList &properties) const;

    QList<ObjectBaseTemplate *> getChildObjectTemplates() const;
    void setChildObjectTemplates(const QList<ObjectBaseTemplate *> &children);
    void setChildObjectTemplates(const QVariantList &children);
    ObjectBaseTemplate *addChildObjectTemplate(ObjectBaseTemplate *child);
    void insertChildObjectTemplateAt(int index, ObjectBaseTemplate *child);
    void setChildObjectTemplate(int index, ObjectBaseTemplate *child);
    ObjectBaseTemplate *takeChildObjectTemplateAt(int index);
    int removeChildObjectTemplate(ObjectBaseTemplate *child);
    void replaceChildObjectTemplate(ObjectBaseTemplate *child, const QList<ObjectBaseTemplate *> &replacements);
    QList<ObjectBaseTemplate *> getAllChildObjectTemplates() const;

    ObjectBaseTemplate *findContainer(const QString &childName, const QString &className, const QString &childType,
                                      ObjectBaseTemplate *start, ObjectBaseTemplate **holder);
    ObjectBaseTemplate *addChildObjectTemplateToContainer(ObjectBaseTemplate *child, const QString &childName,
                                                          const QString &childType, bool strict,
                                                          ObjectBaseTemplate *start = nullptr);
    void hideEmptyObjectTemplates(ObjectBaseTemplate *parent = nullptr);
    void changeObjectName(const QString &name);
    static QStringList getChildrenNames(ObjectBaseTemplate *root, const QString &className);

    // The "gui" XML form.
    static ObjectBaseTemplate *parseObjectTemplate(const QByteArray &text, bool wrapped = true);
    static ObjectBaseTemplate *parseObjectTemplateElement(const QDomElement &element);
    static QString buildObjectTemplate(ObjectBaseTemplate *node, bool wrapped = true);
    static void buildObjectTemplateElements(QXmlStreamWriter &writer, ObjectBaseTemplate *node);
    static ObjectPropertyList parseObjectConnections(const QByteArray &text);
    static QString buildObjectConnections(const ObjectPropertyList &properties);

    // The map form.
    QVariantMap toMap() const;
    static ObjectPropertyList getObjectPropertiesFromVariantList(const QVariantList &list);
    static QVariantList getObjectPropertiesToVariantList(const ObjectPropertyList &properties);

    // Frees a tree whose nodes are referred to once (a parsed or deep-copied
    // tree): every distinct node below and the root itself.
    static void deleteTree(ObjectBaseTemplate *root);

    // The nodes that exist now, in the whole process (what a test reads to
    // see that a template handed back was freed).
    static int liveCount();

private:
    // Counts the nodes: made by every constructor, copies included.
    static void countLive(int delta);
    struct Live
    {
        Live() { countLive(1); }
        Live(const Live &) { countLive(1); }
        Live &operator=(const Live &) { return *this; }
        ~Live() { countLive(-1); }
    };

    static QStringList fillChildrenList(ObjectBaseTemplate *node, QStringList &names, const QString &className);

    QString objectName;
    QString objectType;
    QString objectClass;
    QString objectChangedClass;
    QString objectChildName;
    QString objectChildType;
    QString objectParentName;
    QString parentObjectName;
    bool visible = true;
    bool objectIsTemplate = false;
    ObjectPropertyList objectProperties;
    QList<ObjectBaseTemplate *> childObjectTemplates;
    bool defaultObject = false;
    bool presentObject = true;
    Live live;
};
