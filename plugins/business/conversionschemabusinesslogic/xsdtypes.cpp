/*
 * Writes the parts of an XML Schema straight into a QXmlStreamWriter, with no tree in between: the
 * order of the calls is the order of the output. Within one element the attributes must therefore
 * go out before its first child, and each writeStartElement needs its own writeEndElement. A
 * complex type writes its child elements in place, but an element only names its type through
 * qualifiedName(). Whoever writes the schema must write each named type separately, and types that
 * refer to one another cause no endless recursion.
 */
#include "xsdtypes.h"

#include <QXmlStreamWriter>

namespace zvxsd {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be local to this file.
const QString prefix = QStringLiteral("xs:");

namespace {

// QMap iterates in key order, so the XML attributes come out sorted by name, whatever the order of
// insertion: type "xs:string" and then name "id" give name="id" type="xs:string".
void writeAttributeMap(QXmlStreamWriter &writer, const QMap<QString, QString> &attributes)
{
    writer.writeStartElement(prefix + QStringLiteral("attribute"));
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        writer.writeAttribute(it.key(), it.value());
    writer.writeEndElement();
}

void writeDocumentation(QXmlStreamWriter &writer, const QString &text)
{
    writer.writeStartElement(prefix + QStringLiteral("annotation"));
    writer.writeTextElement(prefix + QStringLiteral("documentation"), text);
    writer.writeEndElement();
}

} // namespace

XsdSimpleType::XsdSimpleType(const QString &typeName, const QString &namePrefix)
{
    name = typeName;
    typePrefix = namePrefix;
}

void XsdSimpleType::write(QXmlStreamWriter &writer) const
{
    writer.writeStartElement(prefix + QStringLiteral("simpleType"));
    writer.writeAttribute(QStringLiteral("name"), qualifiedName());
    // Tested apart from the enumeration block below because the documentation goes between them:
    // once that child is written, no attribute can be added to xs:simpleType.
    if (!enumerations.isEmpty())
        writer.writeAttribute(QStringLiteral("final"), QStringLiteral("restriction"));
    if (!documentation.isEmpty())
        writeDocumentation(writer, documentation);
    if (!enumerations.isEmpty()) {
        writer.writeStartElement(prefix + QStringLiteral("restriction"));
        // base is a bare name here: "string" becomes "xs:string", and a name that already has the
        // prefix would get it twice.
        if (!base.isEmpty())
            writer.writeAttribute(QStringLiteral("base"), prefix + base);
        for (const QString &value : enumerations) {
            // An empty element needs no writeEndElement; the value attribute that follows still
            // belongs to it.
            writer.writeEmptyElement(prefix + QStringLiteral("enumeration"));
            writer.writeAttribute(QStringLiteral("value"), value);
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

XsdSimpleEmtyType::XsdSimpleEmtyType(const QString &typeName, const QString &memberType)
{
    name = typeName;
    memberTypes = memberType;
}

// The union accepts what memberTypes accepts or, through the unnamed inner type, the empty string.
// With memberTypes "xs:decimal" both "12.5" and "" are valid. memberTypes is written as it stands,
// so it must carry its prefixes.
void XsdSimpleEmtyType::write(QXmlStreamWriter &writer) const
{
    writer.writeStartElement(prefix + QStringLiteral("simpleType"));
    writer.writeAttribute(QStringLiteral("name"), qualifiedName());
    writer.writeStartElement(prefix + QStringLiteral("union"));
    writer.writeAttribute(QStringLiteral("memberTypes"), memberTypes);
    writer.writeStartElement(prefix + QStringLiteral("simpleType"));
    writer.writeStartElement(prefix + QStringLiteral("restriction"));
    writer.writeAttribute(QStringLiteral("base"), prefix + QStringLiteral("string"));
    writer.writeEmptyElement(prefix + QStringLiteral("enumeration"));
    writer.writeAttribute(QStringLiteral("value"), QString());
    // The four ends close the restriction, the inner simpleType, the union and the outer
    // simpleType.
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndElement();
}

void XsdComplexType::write(QXmlStreamWriter &writer) const
{
    writer.writeStartElement(prefix + QStringLiteral("complexType"));
    writer.writeAttribute(QStringLiteral("name"), qualifiedName());
    if (!documentation.isEmpty())
        writeDocumentation(writer, documentation);
    writer.writeStartElement(prefix + (isChoice ? QStringLiteral("choice") : QStringLiteral("all")));
    if (!minOccurs.isEmpty())
        writer.writeAttribute(QStringLiteral("minOccurs"), minOccurs);
    if (!maxOccurs.isEmpty())
        writer.writeAttribute(QStringLiteral("maxOccurs"), maxOccurs);
    // Null children are skipped.
    for (const XsdElementPointer &child : children)
        if (child)
            child->write(writer);
    writer.writeEndElement();
    // XML Schema wants attribute declarations after the model group, so this cannot move above the
    // children.
    if (!attributes.isEmpty())
        writeAttributeMap(writer, attributes);
    writer.writeEndElement();
}

void XsdComplexTypeSimpleContent::write(QXmlStreamWriter &writer) const
{
    writer.writeStartElement(prefix + QStringLiteral("complexType"));
    writer.writeAttribute(QStringLiteral("name"), qualifiedName());
    writer.writeStartElement(prefix + QStringLiteral("simpleContent"));
    writer.writeStartElement(prefix + QStringLiteral("extension"));
    // Unlike the base of XsdSimpleType, this one is written unchanged and must already contain its
    // prefix.
    writer.writeAttribute(QStringLiteral("base"), base);
    // One map is one attribute declaration; an empty map would give an xs:attribute without a
    // name, so it is skipped.
    for (const QMap<QString, QString> &attribute : attributes)
        if (!attribute.isEmpty())
            writeAttributeMap(writer, attribute);
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndElement();
}

void XsdElement::write(QXmlStreamWriter &writer) const
{
    writer.writeStartElement(prefix + QStringLiteral("element"));
    writer.writeAttribute(QStringLiteral("name"), name);
    writer.writeAttribute(QStringLiteral("type"), type ? type->qualifiedName() : QString());
    if (!minOccurs.isEmpty())
        writer.writeAttribute(QStringLiteral("minOccurs"), minOccurs);
    if (!maxOccurs.isEmpty())
        writer.writeAttribute(QStringLiteral("maxOccurs"), maxOccurs);
    // isNull() and not isEmpty(): a value set to "" gives fixed="", while a value never set gives
    // no attribute.
    if (!fixedValue.isNull())
        writer.writeAttribute(QStringLiteral("fixed"), fixedValue);
    if (!documentation.isEmpty()) {
        writer.writeStartElement(prefix + QStringLiteral("annotation"));
        // Each non-empty line gets a documentation element of its own inside the one annotation.
        for (const QString &line : documentation)
            if (!line.isEmpty())
                writer.writeTextElement(prefix + QStringLiteral("documentation"), line);
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

} // namespace zvxsd
