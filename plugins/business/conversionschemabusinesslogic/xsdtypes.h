#pragma once

// A small object model of an XML Schema document: named types (simple,
// simple or empty, complex, complex with simple content) and elements, each
// writing itself into a QXmlStreamWriter in the "xs:" namespace prefix. The
// protocol schema generator builds a tree of them; the model knows nothing
// of protocols or databases.

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

class QXmlStreamWriter;

namespace zvxsd {

// The prefix of the XML Schema namespace.
extern const QString prefix;

class XsdType
{
public:
    virtual ~XsdType() = default;
    virtual void write(QXmlStreamWriter &writer) const = 0;

    // The name with the namespace prefix where the type is named.
    QString qualifiedName() const { return typePrefix.isEmpty() ? name : typePrefix + name; }

    QString name;
    QString documentation;
    QString typePrefix;
};
using XsdTypePointer = QSharedPointer<XsdType>;

// A simple type with allowed values; with the prefix "xs:" and no values it
// stands for a built-in type that is referenced, never written.
class XsdSimpleType : public XsdType
{
public:
    XsdSimpleType(const QString &typeName, const QString &namePrefix);
    void write(QXmlStreamWriter &writer) const override;

    QString base;
    QStringList enumerations;
};

// A built-in type or the empty string.
class XsdSimpleEmtyType : public XsdType
{
public:
    XsdSimpleEmtyType(const QString &typeName, const QString &memberType);
    void write(QXmlStreamWriter &writer) const override;

    QString memberTypes;
};

class XsdElement;
using XsdElementPointer = QSharedPointer<XsdElement>;

// A complex type whose model group is xs:all (or xs:choice).
class XsdComplexType : public XsdType
{
public:
    XsdComplexType() = default;
    void write(QXmlStreamWriter &writer) const override;

    bool isChoice = false;
    QString minOccurs;
    QString maxOccurs;
    QList<XsdElementPointer> children;
    // One attribute declaration, its XML attributes (name, type, ...).
    QMap<QString, QString> attributes;
};

// A complex type that extends a simple base with attributes.
class XsdComplexTypeSimpleContent : public XsdType
{
public:
    XsdComplexTypeSimpleContent() = default;
    void write(QXmlStreamWriter &writer) const override;

    QList<QMap<QString, QString>> attributes;
    QString base;
};

class XsdElement
{
public:
    virtual ~XsdElement() = default;
    virtual void write(QXmlStreamWriter &writer) const;

    QString name;
    QStringList documentation;
    // Written only when not a null string (an empty one is written).
    QString fixedValue;
    XsdTypePointer type;
    QString minOccurs;
    QString maxOccurs;
};

} // namespace zvxsd
