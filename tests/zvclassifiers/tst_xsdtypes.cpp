// The XML Schema type model: what each kind of object writes, as text
// compared whole, for the cases where an attribute or an element is written
// or left out.
#include "xsdtypes.h"

#include <QBuffer>
#include <QXmlStreamWriter>
#include <QtTest>

using namespace zvxsd;

namespace {

// Runs the callback inside a throwaway element x that declares the xs prefix, then cuts the tags
// of x out of the text, so that a test compares just what the callback wrote.
QString written(const std::function<void(QXmlStreamWriter &)> &write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.writeStartElement(QStringLiteral("x"));
    // The namespace has to be declared before the callback adds content. Names written by their
    // namespace URI then take the prefix xs and need no declaration of their own.
    writer.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema"), QStringLiteral("xs"));
    write(writer);
    writer.writeEndElement();
    // The writer encodes as UTF-8 by default, and the names under test are Cyrillic, so the bytes
    // are decoded the same way.
    QString text = QString::fromUtf8(bytes);
    text.remove(QStringLiteral("<x xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"));
    text.remove(QStringLiteral("</x>"));
    return text;
}

// The second constructor argument supplies the xs prefix seen in type="xs:decimal"; the type
// called bare in simpleTypes() gets an empty one instead.
XsdTypePointer builtIn(const QString &name)
{
    return XsdTypePointer(new XsdSimpleType(name, prefix));
}

} // namespace

// There is no shared fixture: each test function builds its own objects and passes their write()
// to written(). QtTest calls elements() once for each row of elements_data().
class TestXsdTypes : public QObject
{
    Q_OBJECT

private slots:
    // A null QString stands for an attribute that is not set, while QStringLiteral("") is empty
    // but not null. The first two rows differ in nothing else, and the second must give fixed="".
    void elements_data()
    {
        QTest::addColumn<QStringList>("documentation");
        QTest::addColumn<QString>("fixedValue");
        QTest::addColumn<QString>("minOccurs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringList() << QString() << QString()
                               << "<xs:element name=\"Цена\" type=\"xs:decimal\"/>";
        QTest::newRow("empty fixed value is written")
            << QStringList() << QStringLiteral("") << QString()
            << "<xs:element name=\"Цена\" type=\"xs:decimal\" fixed=\"\"/>";
        // The list has two entries, so the annotation element is opened, but each empty line is
        // skipped inside it. An empty list, as in the first row, gives no annotation at all.
        QTest::newRow("all lines empty: an empty annotation")
            << QStringList{QString(), QString()} << QString() << QString()
            << "<xs:element name=\"Цена\" type=\"xs:decimal\"><xs:annotation/></xs:element>";
        // Three lines give two documentation elements. The row also fixes the attribute order:
        // minOccurs comes before fixed, whatever order the fields were set in.
        QTest::newRow("empty lines left out")
            << QStringList{QStringLiteral("Цена"), QString(), QStringLiteral("Ключевое поле")} << QStringLiteral("1")
            << QStringLiteral("0")
            << "<xs:element name=\"Цена\" type=\"xs:decimal\" minOccurs=\"0\" fixed=\"1\"><xs:annotation>"
               "<xs:documentation>Цена</xs:documentation><xs:documentation>Ключевое поле</xs:documentation>"
               "</xs:annotation></xs:element>";
    }
    void elements()
    {
        QFETCH(QStringList, documentation);
        QFETCH(QString, fixedValue);
        QFETCH(QString, minOccurs);
        QFETCH(QString, expected);
        XsdElement element;
        element.name = QStringLiteral("Цена");
        element.type = builtIn(QStringLiteral("decimal"));
        element.documentation = documentation;
        // Copying a QString keeps the difference between null and empty, so the value from the row
        // reaches the element unchanged.
        element.fixedValue = fixedValue;
        element.minOccurs = minOccurs;
        QCOMPARE(written([&](QXmlStreamWriter &w) { element.write(w); }), expected);
    }

    void simpleTypes()
    {
        XsdSimpleType bare(QStringLiteral("Сущности"), QString());
        // A base alone writes nothing: the restriction appears once there are enumerations. The
        // name is given without a prefix here, and the output has xs:string.
        bare.base = QStringLiteral("string");
        QCOMPARE(written([&](QXmlStreamWriter &w) { bare.write(w); }), QStringLiteral("<xs:simpleType name=\"Сущности\"/>"));
        bare.enumerations << QStringLiteral("Справочник.А") << QStringLiteral("Справочник.Б");
        QCOMPARE(written([&](QXmlStreamWriter &w) { bare.write(w); }),
                 QStringLiteral("<xs:simpleType name=\"Сущности\" final=\"restriction\"><xs:restriction base=\"xs:string\">"
                                "<xs:enumeration value=\"Справочник.А\"/><xs:enumeration value=\"Справочник.Б\"/>"
                                "</xs:restriction></xs:simpleType>"));
        QCOMPARE(builtIn(QStringLiteral("string"))->qualifiedName(), QStringLiteral("xs:string"));

        // This type is written as a union of the given base and a string whose one permitted value
        // is empty, so a field may hold a date or nothing. Unlike the base above, this one is
        // passed with its prefix.
        XsdSimpleEmtyType empty(QStringLiteral("emptyDate"), QStringLiteral("xs:date"));
        empty.documentation = QStringLiteral("never written");
        QCOMPARE(written([&](QXmlStreamWriter &w) { empty.write(w); }),
                 QStringLiteral("<xs:simpleType name=\"emptyDate\"><xs:union memberTypes=\"xs:date\"><xs:simpleType>"
                                "<xs:restriction base=\"xs:string\"><xs:enumeration value=\"\"/></xs:restriction>"
                                "</xs:simpleType></xs:union></xs:simpleType>"));
    }

    void complexTypes()
    {
        XsdComplexType type;
        type.name = QStringLiteral("root");
        type.minOccurs = QStringLiteral("1");
        QSharedPointer<XsdElement> child(new XsdElement);
        child->name = QStringLiteral("content");
        child->type = builtIn(QStringLiteral("string"));
        // The second child is a null pointer, and the expected text shows that it is skipped.
        type.children << child << QSharedPointer<XsdElement>();
        QCOMPARE(written([&](QXmlStreamWriter &w) { type.write(w); }),
                 QStringLiteral("<xs:complexType name=\"root\"><xs:all minOccurs=\"1\"><xs:element name=\"content\" "
                                "type=\"xs:string\"/></xs:all></xs:complexType>"));
        // The attribute map is written in key order: name before type.
        type.attributes.insert(QStringLiteral("type"), QStringLiteral("xs:string"));
        type.attributes.insert(QStringLiteral("name"), QStringLiteral("hash2"));
        // The same object is written again with the group changed from all to choice. The cleared
        // minOccurs disappears, and the occurrence limits sit on the group, not on the type.
        type.isChoice = true;
        type.minOccurs.clear();
        type.maxOccurs = QStringLiteral("unbounded");
        QCOMPARE(written([&](QXmlStreamWriter &w) { type.write(w); }),
                 QStringLiteral("<xs:complexType name=\"root\"><xs:choice maxOccurs=\"unbounded\"><xs:element "
                                "name=\"content\" type=\"xs:string\"/></xs:choice><xs:attribute name=\"hash2\" "
                                "type=\"xs:string\"/></xs:complexType>"));

        XsdComplexTypeSimpleContent reference;
        reference.name = QStringLiteral("Ссылка");
        reference.base = QStringLiteral("xs:string");
        // Here each map describes one attribute. The empty second map must give no xs:attribute,
        // and name is written before type although type is listed first, because QMap sorts its
        // keys.
        reference.attributes << QMap<QString, QString>{{QStringLiteral("type"), QStringLiteral("Сущности")},
                                                      {QStringLiteral("name"), QStringLiteral("entity")}}
                             << QMap<QString, QString>();
        QCOMPARE(written([&](QXmlStreamWriter &w) { reference.write(w); }),
                 QStringLiteral("<xs:complexType name=\"Ссылка\"><xs:simpleContent><xs:extension base=\"xs:string\">"
                                "<xs:attribute name=\"entity\" type=\"Сущности\"/></xs:extension></xs:simpleContent>"
                                "</xs:complexType>"));
    }
};

QTEST_MAIN(TestXsdTypes)
#include "tst_xsdtypes.moc"
