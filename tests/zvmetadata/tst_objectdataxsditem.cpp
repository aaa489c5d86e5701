// XSD items without a database: a schema with fields, named simple types
// and two part tables turned into structures, the element search order,
// the schema errors, and an XML document read against the structure.
#include "metadatatestenv.h"

#include "objectdatahelper_xsditem.h"
#include "objectproperty.h"
#include "userdataunitproperties.h"

#include <QtTest>

namespace {

// Test schema shared by the structure, error and document tests. The first element of the content
// type, Заявка, becomes the item, and Лишний beside it must leave no trace. КодТип is a simple
// type, so its field stays a plain field, while СтрокиТип and ЗаметкиТип each hold a record
// element and become part tables. The error rows edit this text by string replacement, so a change
// of spelling or spacing here can stop them from matching.
const char *schema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
    " <xs:complexType name=\"content\"><xs:sequence>\n"
    "  <xs:element name=\"Заявка\" type=\"ЗаявкаТип\"><xs:annotation><xs:documentation>Заявка клиента"
    "</xs:documentation></xs:annotation></xs:element>\n"
    "  <xs:element name=\"Лишний\" type=\"xs:string\"/>\n"
    " </xs:sequence></xs:complexType>\n"
    " <xs:complexType name=\"ЗаявкаТип\"><xs:sequence>\n"
    "  <xs:element name=\"Номер\" type=\"xs:string\"/>\n"
    "  <xs:element name=\"Сумма\" type=\"xs:double\"/>\n"
    "  <xs:element name=\"Строки\" type=\"СтрокиТип\"/>\n"
    "  <xs:element name=\"Код\" type=\"КодТип\"/>\n"
    "  <xs:element name=\"Заметки\" type=\"ЗаметкиТип\"/>\n"
    " </xs:sequence></xs:complexType>\n"
    " <xs:simpleType name=\"КодТип\"><xs:restriction base=\"xs:unsignedInt\"/></xs:simpleType>\n"
    " <xs:complexType name=\"СтрокиТип\"><xs:sequence><xs:element name=\"record\" type=\"СтрокаТип\"/>"
    "</xs:sequence></xs:complexType>\n"
    " <xs:complexType name=\"СтрокаТип\"><xs:sequence>\n"
    "  <xs:element name=\"Товар\" type=\"xs:string\"/><xs:element name=\"Дата\" type=\"xs:date\"/>\n"
    " </xs:sequence></xs:complexType>\n"
    " <xs:complexType name=\"ЗаметкиТип\"><xs:sequence><xs:element name=\"record\" type=\"ЗаметкаТип\"/>"
    "</xs:sequence></xs:complexType>\n"
    " <xs:complexType name=\"ЗаметкаТип\"><xs:sequence><xs:element name=\"Текст\" type=\"xs:int\"/></xs:sequence>"
    "</xs:complexType>\n"
    "</xs:schema>\n";

// Puts test values into the property list that both parsers take. The map iterates in key order,
// so the list is sorted by name whatever order the caller wrote: xsd comes before xsdFileName.
ObjectPropertyList properties(const QVariantMap &values)
{
    ObjectPropertyList list;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        list.append(ObjectPropertyPointer(new ObjectQVariantProperty(it.key(), it.value())));
    return list;
}

// Flattens each field to alias, edit type and view order, such as "Сумма:float:10", so that one
// list comparison checks content and sequence together. The two strings go in with a single arg
// call, which keeps a percent sign in the alias from being filled by the edit type.
QStringList aliasesAndOrders(const QList<FieldInfo> &fields)
{
    QStringList list;
    for (const FieldInfo &field : fields)
        list.append(QStringLiteral("%1:%2:%3").arg(field.fieldMetaAlias, field.fieldType.editType).arg(field.viewOrder));
    return list;
}

} // namespace

// The parsers report failure through a returned text, and an empty text means success. The tests
// build their input with properties(), parse it into a fresh structure and compare the outcome;
// the document test needs a parsed structure first, because the XML is read against it.
class ObjectDataXsdItemTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test function, so the shared environment is in place
    // before anything is parsed.
    void initTestCase() { zvmetadatatest::initGlobals(); }

    void schemaBecomesStructures()
    {
        XsdItemStructure structure;
        QCOMPARE(XsdItemStructure::parseXsdItemStructure(structure, properties({{"xsd", QString::fromUtf8(schema)}})),
                 QString());
        QCOMPARE(structure.name, QStringLiteral("Заявка"));
        QCOMPARE(structure.caption, QStringLiteral("Заявка клиента"));
        // Строки and Заметки are absent here because they became part tables, and they use up no
        // order: the orders step by 10 over the remaining fields, so Код gets 20 although two
        // elements stand between it and the start of the list plus one part table. The unsignedInt
        // base of КодТип is what makes it an integer.
        QCOMPARE(aliasesAndOrders(structure.fields),
                 (QStringList{"Номер:string:0", "Сумма:float:10", "Код:integer:20"}));
        QCOMPARE(structure.partTables.size(), 2);
        // Ссылка is not in the schema. The parser adds this link column after the declared ones of
        // a part table, continuing the step of 10.
        QCOMPARE(aliasesAndOrders(structure.partTables.at(0).fields),
                 (QStringList{"Товар:string:0", "Дата:date:10", "Ссылка:link:20"}));
        // An element declared directly as xs:int is expected as a string field, unlike Код, whose
        // type goes through a named simple type.
        QCOMPARE(aliasesAndOrders(structure.partTables.at(1).fields), (QStringList{"Текст:string:0", "Ссылка:link:10"}));
        QCOMPARE(structure.objectInfo.objectPurpose, QStringLiteral("user_data_unit"));
        // Object ids are numbered within one structure: the item has 1 and the second part table
        // has 3.
        QCOMPARE(structure.objectInfo.objectId, quint64(1));
        QCOMPARE(structure.partTables.at(1).objectInfo.objectId, quint64(3));
        QCOMPARE(structure.partTables.at(1).parentObjectInfo, structure.objectInfo);
        // The unit properties travel as a pointer inside a QVariant, so value() yields null when
        // the key is absent or holds another type. The check below must come before the pointer is
        // used.
        const auto itemProperties = structure.objectInfo.properties.value(QStringLiteral("userDataUnitProperties"))
                                        .value<UserDataUnitPropertiesPointer>();
        QVERIFY(itemProperties);
        QCOMPARE(itemProperties->properties.value(QStringLiteral("tableMetaAlias")).toString(), QStringLiteral("Заявка"));
        // Only the prefix of the table name is compared; the rest is left open by this test.
        QVERIFY(itemProperties->properties.value(QStringLiteral("tableName")).toString().startsWith(QStringLiteral("xsdItem_")));

        // A second parse of the same text must give an equal parent info but its own properties
        // object, so the two structures do not share one set of unit properties.
        XsdItemStructure again;
        XsdItemStructure::parseXsdItemStructure(again, properties({{"xsd", QString::fromUtf8(schema)}}));
        QCOMPARE(again.parentObjectInfo, structure.parentObjectInfo);
        QVERIFY(again.objectInfo.properties.value(QStringLiteral("userDataUnitProperties")).value<UserDataUnitPropertiesPointer>() !=
                itemProperties);
    }

    void schemaErrors_data()
    {
        QTest::addColumn<QString>("xsd");
        QTest::addColumn<QString>("error");
        // Errors are compared by their beginning, which leaves room for parser details after the
        // colon.
        QTest::newRow("not xml") << "<xs:schema" << "Ошибка разбора XSD-схемы:";
        // The replacement changes the tags and type names but not the xmlns:xs declaration, since
        // "xs=" does not match "xs:". The text still parses as XML, and the failure comes later,
        // when no element with the expected xs: tag is found.
        QTest::newRow("other prefix") << QString::fromUtf8(schema).replace(QStringLiteral("xs:"), QStringLiteral("xsd:"))
                                      << "Ошибка нахождения элемента content в XSD-схеме";
        // Only the reference to КодТип ends in a quote followed by "/>". The type's own definition
        // ends in a quote and ">", so it stays in place, and the Код element is left pointing at a
        // type that does not exist.
        QTest::newRow("missing type") << QString::fromUtf8(schema).replace(QStringLiteral("\"КодТип\"/>"),
                                                                           QStringLiteral("\"НетТипа\"/>"))
                                      << "Ошибка нахождения дочернего элемента записи с типом НетТипа в XSD-схеме";
    }

    void schemaErrors()
    {
        QFETCH(QString, xsd);
        QFETCH(QString, error);
        XsdItemStructure structure;
        QVERIFY2(XsdItemStructure::parseXsdItemStructure(structure, properties({{"xsd", xsd}})).startsWith(error),
                 qPrintable(error));
        // A file name wins over the text, also when the file is missing.
        QVERIFY(XsdItemStructure::parseXsdItemStructure(
                    structure, properties({{"xsd", QString::fromUtf8(schema)}, {"xsdFileName", "/nonexistent.xsd"}}))
                    .startsWith(QStringLiteral("Ошибка разбора XSD-схемы:")));
    }

    // The element with n=1 lies one level deeper than n=2, yet it must be found first, so the
    // search enters a child before moving on to that child's siblings. A level-by-level search
    // would answer 2.
    void searchTakesDescendantsFirst()
    {
        QDomDocument document;
        QVERIFY(document.setContent(QStringLiteral("<p><xs:sequence><xs:element name=\"x\" n=\"1\"/></xs:sequence>"
                                                   "<xs:element name=\"x\" n=\"2\"/><xs:element n=\"3\"/></p>")));
        const QStringList tags{QStringLiteral("xs:element")};
        QCOMPARE(XsdItemStructure::findElement(tags, QStringLiteral("x"), document.documentElement()).attribute("n"),
                 QStringLiteral("1"));
        QCOMPARE(XsdItemStructure::findElements(tags, QStringLiteral("x"), document.documentElement()).size(), 2);
        // An empty name switches the name filter off, so the element with n=3, which has no name
        // attribute, is counted too.
        QCOMPARE(XsdItemStructure::findElements(tags, QString(), document.documentElement()).size(), 3);
    }

    void documentIsReadAgainstTheStructure()
    {
        XsdItemStructure structure;
        XsdItemStructure::parseXsdItemStructure(structure, properties({{"xsd", QString::fromUtf8(schema)}}));
        // The document leaves out Код, gives the first row a Ссылка of its own, omits Дата in the
        // second row and leaves Заметки empty. The checks below depend on these gaps.
        const QString xml = QStringLiteral(
            "<root><content><Заявка><Номер>З-1</Номер><Сумма>12.50</Сумма>"
            "<Строки><record><Товар>Чай</Товар><Дата>2026-01-02</Дата><Ссылка>99</Ссылка></record>"
            "<record><Товар>Кофе</Товар></record></Строки><Заметки/></Заявка></content></root>");
        XmlItemData data;
        QCOMPARE(XmlItemData::parseXmlItemData(data, structure, properties({{"xml", xml}})), QString());
        // The value stays the text of the document, "12.50" with its trailing zero, although the
        // field is a float one.
        QCOMPARE(data.fieldValues.value(QStringLiteral("Сумма")).getValue(), QVariant(QStringLiteral("12.50")));
        // A field missing from the document gets no entry at all, so callers must tell it apart
        // from an empty value with contains().
        QVERIFY(!data.fieldValues.contains(QStringLiteral("Код")));
        const QList<XmlPartTableItemData> rows = data.partTables.value(QStringLiteral("Строки")).items;
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).fieldValues.value(QStringLiteral("Товар")).getView(), QStringLiteral("Чай"));
        // The link is generated and not read: the document says 99 and the row holds 1. The second
        // row has no such element and still gets a link.
        QCOMPARE(rows.at(0).fieldValues.value(QStringLiteral("Ссылка")).getValue().toULongLong(), 1ULL);
        QCOMPARE(rows.at(1).fieldValues.value(QStringLiteral("Ссылка")).getView(), QStringLiteral("Ссылка"));
        // An empty part table element is kept as a table without rows.
        QVERIFY(data.partTables.contains(QStringLiteral("Заметки")));
        QVERIFY(data.partTables.value(QStringLiteral("Заметки")).items.isEmpty());

        // In the first case content is the root itself and is not found, because the search looks
        // below the root. In the second it is found but holds no Заявка. Neither failure may leave
        // field values behind in the shared result object.
        XmlItemData failed;
        QCOMPARE(XmlItemData::parseXmlItemData(failed, structure, properties({{"xml", "<content><Заявка/></content>"}})),
                 QStringLiteral("Ошибка нахождения элемента content в XML-файле"));
        QCOMPARE(XmlItemData::parseXmlItemData(failed, structure, properties({{"xml", "<r><content/></r>"}})),
                 QStringLiteral("Ошибка нахождения элемента данных с типом Заявка в XSD-схеме"));
        QVERIFY(failed.fieldValues.isEmpty());
    }
};

// Runs the class under a core application, without a GUI. The moc output is included after it
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ObjectDataXsdItemTest)
#include "tst_objectdataxsditem.moc"
