/*
 * Turns an XSD schema and a matching XML document into data-unit descriptions and values.
 * parseXsdItemStructure runs first: it walks from the complex type "content" to the item, its
 * record type, its fields and its part tables, then builds a user data unit for each table.
 * parseXmlItemData takes that filled structure and uses the names in it as the tags to look for in
 * the XML. Both rest on the same recursive element search and return an error text, empty on
 * success. The output arguments are added to, not cleared, so callers should pass fresh ones and
 * drop them after an error.
 */
#include "objectdatahelper_xsditem.h"
#include "outsidexml.h"

#include "dbutils.h"
#include "objectproperty.h"
#include "systemutils.h"
#include "userdataunitproperties.h"

#include <QDomDocument>

namespace {

// The text of a property: the file named by fileProperty when that property
// exists, else the value of textProperty.
QString sourceText(const ObjectPropertyList &properties, const QString &textProperty, const QString &fileProperty)
{
    // Without the global helper no property can be looked up, so the parsers are left with an
    // empty text.
    if (!objectHelper)
        return QString();
    QString text;
    if (const auto value = qSharedPointerDynamicCast<ObjectQVariantProperty>(
            objectHelper->findProperty(properties, textProperty, QString())))
        text = value->value.toString();
    // The file property wins by merely existing: its result replaces the text already read, even
    // when the path is empty or the read yields nothing. A property of another class fails the
    // cast and counts as absent.
    if (const auto file = qSharedPointerDynamicCast<ObjectQVariantProperty>(
            objectHelper->findProperty(properties, fileProperty, QString())))
        text = systemUtils ? systemUtils->readTextFromFile(file->value.toString(), QString()) : QString();
    return text;
}

// Post-order walk that appends matches to found. For a parent holding a, which holds b, a search
// for both tags gives b and then a. Callers that take the first match depend on this order.
void search(const QStringList &tagNames, const QString &name, const QDomElement &parent, QList<QDomElement> &found,
            bool firstOnly)
{
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        search(tagNames, name, child, found, firstOnly);
        // A match from the recursion ends the walk here on every level above it, so with firstOnly
        // the list never holds more than one element.
        if (firstOnly && !found.isEmpty())
            return;
        if (tagNames.contains(child.tagName()) &&
            (name.isEmpty() || (child.hasAttribute(QStringLiteral("name")) && child.attribute(QStringLiteral("name")) == name))) {
            found.append(child);
            if (firstOnly)
                return;
        }
    }
}

// Documentation is looked up at any depth below the element, because schemas wrap it in an
// annotation. The name is used only when there is no documentation element at all; an empty one
// gives an empty caption.
QString captionOf(const QDomElement &element)
{
    const QDomElement documentation =
        XsdItemStructure::findElement(QStringList{QStringLiteral("xs:documentation")}, QString(), element);
    return documentation.isNull() ? element.attribute(QStringLiteral("name")) : documentation.text();
}

// The meta alias is the element name from the schema. The XML reader later uses it both as the tag
// to find and as the key of the value.
FieldInfo makeField(const QString &metaAlias, const QString &caption, const FieldType &type, int viewOrder)
{
    FieldInfo field{QString(), QVariant(), QString(), QString()};
    field.fieldMetaAlias = metaAlias;
    field.comment = caption;
    field.fieldType = type;
    field.viewOrder = viewOrder;
    return field;
}

// Copies the field list into new properties, so fields must be complete before the call; later
// changes to the caller's list do not reach the data unit. The raw pointer is handed to the
// UserDataUnitPropertiesPointer inside the variant map and is not deleted here.
ObjectHelper::ObjectInfo userDataUnitObject(quint64 id, const QList<FieldInfo> &fields, const QString &tablePurpose,
                                            const QString &name, const QString &caption, const QString &tablePrefix)
{
    auto *properties = new UserDataUnitProperties();
    properties->fields = fields;
    properties->properties.insert(
        QStringLiteral("tableTypeMetaAlias"),
        objectHelper ? objectHelper->fillObjectTypeAlias(ObjectHelper::ObjectInfo(tablePurpose), false,
                                                         DBUtils::defaultConnectionName)
                     : QString());
    properties->properties.insert(QStringLiteral("tableMetaAlias"), name);
    // The generated suffix belongs to this call alone, so parsing the same schema again does not
    // reproduce the table name. The stable name is tableMetaAlias.
    properties->properties.insert(QStringLiteral("tableName"),
                                  QStringLiteral("%1_%2").arg(tablePrefix, systemUtils ? systemUtils->generateUuid() : QString()));
    properties->properties.insert(QStringLiteral("userDataSourceTitle"), caption);
    return ObjectHelper::ObjectInfo(
        QStringLiteral("user_data_unit"), id, 0,
        QVariantMap{{QStringLiteral("userDataUnitProperties"),
                     QVariant::fromValue(UserDataUnitPropertiesPointer(properties))}});
}

// The "base" of the restriction or extension of a named type; error when
// the type or its base is missing.
bool effectiveType(const QDomElement &root, const QString &type, QString &base, bool &isSequence, bool allowSequence)
{
    const QDomElement named = XsdItemStructure::findElement(
        QStringList{QStringLiteral("xs:simpleType"), QStringLiteral("xs:complexType")}, type, root);
    isSequence = false;
    if (named.isNull())
        return false;
    // The sequence test comes before the search for a base, so a complex type that extends another
    // and also contains a sequence counts as a part table. In that case base is left untouched.
    if (allowSequence &&
        !XsdItemStructure::findElement(QStringList{QStringLiteral("xs:sequence")}, QString(), named).isNull()) {
        isSequence = true;
        return true;
    }
    const QDomElement derived = XsdItemStructure::findElement(
        QStringList{QStringLiteral("xs:restriction"), QStringLiteral("xs:extension")}, QString(), named);
    if (derived.isNull())
        return false;
    // Only one level is resolved. A type restricting xs:double gives "xs:double", but a type
    // restricting another named type gives that type's name, which getFieldTypeByXsdType then maps
    // to "string".
    base = derived.attribute(QStringLiteral("base"));
    return true;
}

} // namespace

// The link field starts out empty and is filled during parsing, once the row fields are known,
// since its view order follows theirs.
XsdPartTableStructure::XsdPartTableStructure()
    : linkField(QString(), QVariant(), QString(), QString())
{
}

QDomElement XsdItemStructure::findElement(const QStringList &tagNames, const QString &name, const QDomElement &parent)
{
    QList<QDomElement> found;
    search(tagNames, name, parent, found, true);
    return found.isEmpty() ? QDomElement() : found.first();
}

QList<QDomElement> XsdItemStructure::findElements(const QStringList &tagNames, const QString &name,
                                                  const QDomElement &parent)
{
    QList<QDomElement> found;
    search(tagNames, name, parent, found, false);
    return found;
}

// Exact lookup by the prefixed type name, with "string" for everything not listed. So
// xs:unsignedInt becomes "integer", while xs:int, xs:decimal and xs:dateTime are handled as
// strings.
FieldType XsdItemStructure::getFieldTypeByXsdType(const QString &xsdType)
{
    static const QMap<QString, QString> editTypes{{QStringLiteral("xs:string"), QStringLiteral("string")},
                                                  {QStringLiteral("xs:boolean"), QStringLiteral("bool")},
                                                  {QStringLiteral("xs:unsignedInt"), QStringLiteral("integer")},
                                                  {QStringLiteral("xs:double"), QStringLiteral("float")},
                                                  {QStringLiteral("xs:date"), QStringLiteral("date")},
                                                  {QStringLiteral("xs:link"), QStringLiteral("link")}};
    return FieldType(editTypes.value(xsdType, QStringLiteral("string")));
}

QString XsdItemStructure::parseXsdItemStructure(XsdItemStructure &structure, const ObjectPropertyList &properties)
{
    const QString text = sourceText(properties, QStringLiteral("xsd"), QStringLiteral("xsdFileName"));
    QDomDocument document;
    OutsideXml::Error error;
    if (!OutsideXml::readDocument(&document, text, false, &error))
        return QStringLiteral("Ошибка разбора XSD-схемы: %1 в строке: %2 в колонке: %3")
            .arg(error.message).arg(error.line).arg(error.column);
    const QDomElement root = document.documentElement();
    // Tags are compared with the literal prefix "xs:". A schema that binds the XML Schema
    // namespace to another prefix, such as "xsd:", ends in the error about the missing content.
    const QStringList complexType{QStringLiteral("xs:complexType")};
    const QStringList element{QStringLiteral("xs:element")};
    const QDomElement content = findElement(complexType, QStringLiteral("content"), root);
    if (content.isNull())
        return QStringLiteral("Ошибка нахождения элемента content в XSD-схеме");
    const QList<QDomElement> items = findElements(element, QString(), content);
    if (items.isEmpty())
        return QStringLiteral("Ошибка нахождения дочерних элементов в элементе content в XSD-схеме");
    // Only the first element found in content describes the item; further ones are ignored.
    const QDomElement item = items.first();
    structure.name = item.attribute(QStringLiteral("name"));
    structure.caption = captionOf(item);
    structure.typeName = item.attribute(QStringLiteral("type"));
    const QDomElement recordType = findElement(complexType, structure.typeName, root);
    if (recordType.isNull())
        return QStringLiteral("Ошибка нахождения элемента записи с типом %1 в XSD-схеме").arg(structure.typeName);
    const QList<QDomElement> recordElements = findElements(element, QString(), recordType);
    if (recordElements.isEmpty())
        return QStringLiteral("Ошибка нахождения дочерних элементов в элементе записи с типом %1 в XSD-схеме")
            .arg(structure.typeName);

    int itemViewOrder = 0;
    for (const QDomElement &record : recordElements) {
        const QString name = record.attribute(QStringLiteral("name"));
        const QString caption = captionOf(record);
        const QString type = record.attribute(QStringLiteral("type"));
        QString base = type;
        // Built-in types are used as they are. Other names must be declared in the schema, either
        // as a simple type with a base or as a complex type whose sequence makes the element a
        // part table.
        if (!type.startsWith(QLatin1String("xs:"))) {
            bool isSequence = false;
            const QDomElement named = findElement(
                QStringList{QStringLiteral("xs:simpleType"), QStringLiteral("xs:complexType")}, type, root);
            // Checked apart from effectiveType, which also fails for a missing type, so that the
            // two cases get different messages. The element is needed again below to find the
            // rows.
            if (named.isNull())
                return QStringLiteral("Ошибка нахождения дочернего элемента записи с типом %1 в XSD-схеме").arg(type);
            if (!effectiveType(root, type, base, isSequence, true))
                return QStringLiteral("Ошибка нахождения типа дочернего элемента записи с типом %1 в XSD-схеме").arg(type);
            if (isSequence) {
                const QList<QDomElement> rows = findElements(element, QString(), named);
                if (rows.isEmpty())
                    return QStringLiteral("Ошибка нахождения дочерних элементов в элементе с типом %1 в XSD-схеме").arg(type);
                // The first element of the sequence supplies the row type. Its own name is not
                // kept, because the XML reader expects each row under the tag "record".
                const QString rowTypeName = rows.first().attribute(QStringLiteral("type"));
                const QDomElement rowType = findElement(complexType, rowTypeName, root);
                if (rowType.isNull())
                    return QStringLiteral("Ошибка нахождения элемента для ТЧ с типом %1 в XSD-схеме").arg(rowTypeName);
                const QList<QDomElement> rowFields = findElements(element, QString(), rowType);
                if (rowFields.isEmpty())
                    return QStringLiteral("Ошибка нахождения дочерних элементов в ТЧ с типом %1 в XSD-схеме").arg(rowTypeName);
                XsdPartTableStructure partTable;
                partTable.name = name;
                partTable.caption = caption;
                partTable.typeName = type;
                int viewOrder = 0;
                for (const QDomElement &rowField : rowFields) {
                    const QString fieldType = rowField.attribute(QStringLiteral("type"));
                    QString fieldBase = fieldType;
                    if (!fieldType.startsWith(QLatin1String("xs:"))) {
                        bool nested = false;
                        if (findElement(QStringList{QStringLiteral("xs:simpleType"), QStringLiteral("xs:complexType")},
                                        fieldType, root)
                                .isNull())
                            return QStringLiteral("Ошибка нахождения дочернего элемента ТЧ с типом %1 в XSD-схеме").arg(fieldType);
                        // Sequences are not accepted inside a row: a type with neither restriction
                        // nor extension is an error here, so part tables cannot nest.
                        if (!effectiveType(root, fieldType, fieldBase, nested, false))
                            return QStringLiteral("Ошибка нахождения типа дочернего элемента ТЧ с типом %1 в XSD-схеме")
                                .arg(fieldType);
                    }
                    partTable.fields.append(makeField(rowField.attribute(QStringLiteral("name")), captionOf(rowField),
                                                      getFieldTypeByXsdType(fieldBase), viewOrder));
                    viewOrder += 10;
                }
                // The link takes the next free view order and so comes last: with three row fields
                // at 0, 10 and 20 it gets 30.
                partTable.linkField = makeField(QStringLiteral("Ссылка"), QStringLiteral("Ссылка"),
                                                FieldType::getTypeFromString(QStringLiteral("link"), QString(),
                                                                             QStringLiteral("system"), QString()),
                                                viewOrder);
                partTable.linkField.fieldName = QStringLiteral("link");
                // The list receives a copy, so fieldName has to be set before this line for both
                // to agree.
                partTable.fields.append(partTable.linkField);
                structure.partTables.append(partTable);
                // A part table is not a field of the item and uses up no view order: a field, a
                // part table and another field give the item fields 0 and 10.
                continue;
            }
        }
        structure.fields.append(makeField(name, caption, getFieldTypeByXsdType(base), itemViewOrder));
        itemViewOrder += 10;
    }

    // Must follow the loop, which completes the fields, and precede the part tables, which copy
    // this object info as their parent.
    structure.objectInfo = userDataUnitObject(1, structure.fields, QStringLiteral("dict_table"), structure.name,
                                              structure.caption, QStringLiteral("xsdItem"));
    // The parent is identified by a hash of the schema text, so it depends on the content and not
    // on where the text came from.
    structure.parentObjectInfo =
        ObjectHelper::ObjectInfo(systemUtils ? systemUtils->getCryptographicHash(text, QString()) : QString());
    for (int i = 0; i < structure.partTables.size(); ++i) {
        XsdPartTableStructure &partTable = structure.partTables[i];
        // Id 1 belongs to the item, so the part table at index 0 gets 2, the next one 3, in schema
        // order.
        partTable.objectInfo = userDataUnitObject(quint64(i + 2), partTable.fields, QStringLiteral("part_table"),
                                                  partTable.name, partTable.caption, QStringLiteral("xsdPartTable"));
        partTable.parentObjectInfo = structure.objectInfo;
    }
    return QString();
}

namespace {

// The value stays text whatever the field type: a "float" field with the content 1.5 holds the
// string "1.5", and only the type alias says how to read it. View and value are the same.
ObjectDataUnit::DataItem::DataField valueOf(const QDomElement &element, const FieldInfo &field)
{
    ObjectDataUnit::DataItem::DataField dataField;
    dataField.setValue(element.text());
    dataField.setView(element.text());
    dataField.setType(field.fieldType.typeAlias);
    dataField.setValid(true);
    return dataField;
}

} // namespace

QString XmlItemData::parseXmlItemData(XmlItemData &data, const XsdItemStructure &structure,
                                      const ObjectPropertyList &properties)
{
    const QString text = sourceText(properties, QStringLiteral("xml"), QStringLiteral("xmlFileName"));
    QDomDocument document;
    OutsideXml::Error error;
    if (!OutsideXml::readDocument(&document, text, false, &error))
        return QStringLiteral("Ошибка разбора XML-файла: %1 в строке: %2 в колонке: %3")
            .arg(error.message).arg(error.line).arg(error.column);
    // The search starts below the document element, so content has to be nested inside the root
    // and cannot be the root itself.
    const QDomElement content =
        XsdItemStructure::findElement(QStringList{QStringLiteral("content")}, QString(), document.documentElement());
    if (content.isNull())
        return QStringLiteral("Ошибка нахождения элемента content в XML-файле");
    const QDomElement item = XsdItemStructure::findElement(QStringList{structure.name}, QString(), content);
    if (item.isNull())
        return QStringLiteral("Ошибка нахождения элемента данных с типом %1 в XSD-схеме").arg(structure.name);
    // Each lookup covers all depths under the item, part table rows included, so item field names
    // need to differ from the tags used there. A missing element leaves no entry in the map, while
    // an empty one gives an entry with empty text.
    for (const FieldInfo &field : structure.fields) {
        const QDomElement element =
            XsdItemStructure::findElement(QStringList{field.fieldMetaAlias}, QString(), item);
        if (!element.isNull())
            data.fieldValues.insert(field.fieldMetaAlias, valueOf(element, field));
    }
    for (const XsdPartTableStructure &partTable : structure.partTables) {
        const QDomElement table = XsdItemStructure::findElement(QStringList{partTable.name}, QString(), item);
        // A part table missing from the XML gets no entry in data.partTables, whereas one present
        // without records gets an entry with an empty row list.
        if (table.isNull())
            continue;
        XmlPartTableData rows;
        for (const QDomElement &record :
             XsdItemStructure::findElements(QStringList{QStringLiteral("record")}, QString(), table)) {
            XmlPartTableItemData row;
            for (const FieldInfo &field : partTable.fields) {
                const QDomElement element =
                    XsdItemStructure::findElement(QStringList{field.fieldMetaAlias}, QString(), record);
                if (!element.isNull())
                    row.fieldValues.insert(field.fieldMetaAlias, valueOf(element, field));
            }
            // Each row points to the item by its object id, which is 1 after a successful schema
            // parse. partTable.fields also contains the link field, so inserting the link after
            // the loop replaces any value read from an element of that name.
            ObjectDataUnit::DataItem::DataField link;
            link.setValue(QVariant::fromValue<quint64>(structure.objectInfo.objectId));
            link.setView(QStringLiteral("Ссылка"));
            link.setType(QStringLiteral("Ссылка"));
            link.setValid(true);
            row.fieldValues.insert(partTable.linkField.fieldMetaAlias, link);
            rows.items.append(row);
        }
        data.partTables.insert(partTable.name, rows);
    }
    return QString();
}
