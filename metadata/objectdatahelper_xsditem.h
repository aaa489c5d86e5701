#pragma once

#include "zvmetadata_global.h"
#include "fieldinfo.h"
#include "objectdataunit.h"
#include "objecthelper.h"

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

// A part table of an XSD item: its own user data unit (object id 2, 3, ...)
// whose rows link to the item through the field "Ссылка".
struct ZVMETADATA_EXPORT XsdPartTableStructure
{
    XsdPartTableStructure();

    ObjectHelper::ObjectInfo objectInfo;
    ObjectHelper::ObjectInfo parentObjectInfo;
    QString name;
    QString caption;
    QString typeName;
    QList<FieldInfo> fields;
    QList<FieldInfo> fieldGroups;
    FieldInfo linkField;
};

// A record described by a small subset of XML Schema: a complex type
// "content" whose first element is the item; the item's type holds its
// fields and part tables. Each structure carries a user data unit (object
// id 1 for the item) so that the data-unit machinery can show it.
struct ZVMETADATA_EXPORT XsdItemStructure
{
    ObjectHelper::ObjectInfo objectInfo;
    ObjectHelper::ObjectInfo parentObjectInfo;
    QString name;
    QString caption;
    QString typeName;
    QList<FieldInfo> fields;
    QList<FieldInfo> fieldGroups;
    QList<XsdPartTableStructure> partTables;

    // Empty on success, else the error text. The schema comes from the
    // property "xsdFileName" (a path) or else "xsd" (the text).
    static QString parseXsdItemStructure(XsdItemStructure &structure, const ObjectPropertyList &properties);
    // Depth first: an element's descendants before the element; the parent
    // itself is never a candidate. An empty name matches any element.
    static QDomElement findElement(const QStringList &tagNames, const QString &name, const QDomElement &parent);
    static QList<QDomElement> findElements(const QStringList &tagNames, const QString &name, const QDomElement &parent);
    static FieldType getFieldTypeByXsdType(const QString &xsdType);
};

struct ZVMETADATA_EXPORT XmlPartTableItemData
{
    QMap<QString, ObjectDataUnit::DataItem::DataField> fieldValues;
};

struct ZVMETADATA_EXPORT XmlPartTableData
{
    QList<XmlPartTableItemData> items;
};

// The values of an XSD item read from its XML document, as text.
struct ZVMETADATA_EXPORT XmlItemData
{
    QMap<QString, ObjectDataUnit::DataItem::DataField> fieldValues;
    QMap<QString, XmlPartTableData> partTables;

    // Empty on success, else the error text. The document comes from the
    // property "xmlFileName" (a path) or else "xml" (the text).
    static QString parseXmlItemData(XmlItemData &data, const XsdItemStructure &structure,
                                    const ObjectPropertyList &properties);
};

Q_DECLARE_METATYPE(XsdItemStructure)
