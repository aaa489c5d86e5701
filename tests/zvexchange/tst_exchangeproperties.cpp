// How column values become properties of exported objects, and how the two
// record writers put property lists into a file: number formats, null
// values, text as Base64, stored files, complex types, links without a
// record, attributes, attribute properties of virtual parts, multi-field
// keys.
#include "exchangedata.h"

#include <QtTest>

using Property = ObjectExchange::Property;

namespace {

// Sets up just enough of ExchangeData for the tests to run without loading a configuration: a
// small type table, the id of the text type and one complex type. Rows and rules below refer to
// these ids and names, so a change here has to be carried through to them.
class Probe : public ExchangeData
{
public:
    Probe() : ExchangeData(nullptr, false)
    {
        // The map key repeats the id in the first field; keep the two equal when adding a type. Id
        // 99 must stay free, because a row of values() uses it as the unknown type.
        types.insert(1, ExchangeTypeInfo{1, QStringLiteral("Текст"), QStringLiteral("string"), 0, 0});
        types.insert(2, ExchangeTypeInfo{2, QStringLiteral("Число"), QStringLiteral("float"), 0, 0});
        types.insert(3, ExchangeTypeInfo{3, QStringLiteral("СсылкаНаТовар"), QStringLiteral("link"), 50, 0});
        types.insert(4, ExchangeTypeInfo{4, QStringLiteral("Дата"), QStringLiteral("date"), 0, 0});
        idTypeString = 1;
        // A property declared as this complex type accepts either member, which is why the
        // exported value has to say which one it is.
        confComplexTypes.insert(QStringLiteral("Составной"), {QStringLiteral("Текст"), QStringLiteral("Число")});
    }
};

// Runs one of the two record writers over the list and returns the bare XML. The o element gives
// the properties a common parent, and since neither a document start nor auto-formatting is
// requested, the result has no declaration or added whitespace and can be compared as an exact
// string.
QString write(bool version21, const QList<Property> &properties)
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartElement(QStringLiteral("o"));
    Probe probe;
    if (version21)
        probe.addNodeValueOnPropertyForUpload2(writer, properties);
    else
        probe.addNodeValueOnPropertyForUpload(writer, properties);
    writer.writeEndElement();
    return xml;
}

} // namespace

class TestExchangeProperties : public QObject
{
    Q_OBJECT

private slots:
    void values_data();
    void values();
    void linkWithoutRecord();
    void writer20();
    void writer21();
};

// Each row gives the type id of the value, the value, the property's name and declared type, the
// owning object, the Base64 setting, and then the expected text and marks. The type id and the
// declared type are separate on purpose: the complex row has them differ.
void TestExchangeProperties::values_data()
{
    QTest::addColumn<qulonglong>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("typeSource");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("toBase64");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("flags"); // base64, file, hasType and the type written

    // Numbers are written in their shortest form: 0.1 shows no binary rounding digits, 100.0 loses
    // its fraction and -2.50 its trailing zero.
    QTest::newRow("0.1") << qulonglong(2) << QVariant(0.1) << "Цена" << "Число" << "Товар" << false << "0.1" << "";
    QTest::newRow("100.0") << qulonglong(2) << QVariant(100.0) << "Цена" << "Число" << "Товар" << false << "100" << "";
    QTest::newRow("-2.50") << qulonglong(2) << QVariant(-2.5) << "Цена" << "Число" << "Товар" << false << "-2.5" << "";
    QTest::newRow("long long") << qulonglong(2) << QVariant(qlonglong(-7)) << "Цена" << "Число" << "Товар" << false << "-7" << "";
    // A null string becomes empty text but keeps the Base64 mark, so the mark follows from type
    // and setting, not from content.
    QTest::newRow("null") << qulonglong(1) << QVariant(QVariant::String) << "Имя" << "Текст" << "Товар" << true << "" << "base64";
    QTest::newRow("unknown type is text") << qulonglong(99) << QVariant("x") << "Имя" << "Текст" << "Товар" << true << "x" << "base64";
    // The setting is on here, yet the property name УУИД alone keeps the value plain.
    QTest::newRow("uuid never base64") << qulonglong(1) << QVariant("u-1") << "УУИД" << "Текст" << "Товар" << true << "u-1" << "";
    QTest::newRow("text without base64") << qulonglong(1) << QVariant("x") << "Имя" << "Текст" << "Товар" << false << "x" << "";
    // Both the property name and the owner decide: with this owner the value is marked as a file,
    // with another owner the same property is plain text. Neither case is marked Base64 although
    // the setting is on.
    QTest::newRow("stored file") << qulonglong(1) << QVariant("17") << "ПутьКФайлу" << "Текст" << "ЗагрузкиСистемный" << true << "17" << "file";
    QTest::newRow("file path elsewhere") << qulonglong(1) << QVariant("/x") << "ПутьКФайлу" << "Текст" << "Товар" << true << "/x" << "";
    // The value has type 2, so the property reports Число as its type and the number is still
    // shortened from 3.0 to 3.
    QTest::newRow("complex plain value") << qulonglong(2) << QVariant(3.0) << "Значение" << "Составной" << "Товар" << false << "3" << "type:Число";
    QTest::newRow("date") << qulonglong(4) << QVariant(QDate(2020, 12, 31)) << "Дата" << "Дата" << "Товар" << false << "2020-12-31" << "";
}

void TestExchangeProperties::values()
{
    QFETCH(qulonglong, type);
    QFETCH(QVariant, value);
    QFETCH(QString, source);
    QFETCH(QString, typeSource);
    QFETCH(QString, owner);
    QFETCH(bool, toBase64);
    QFETCH(QString, text);
    QFETCH(QString, flags);
    Probe probe;
    ExchangeData::RulesExchange rules(false);
    rules.stringToBase64 = toBase64;
    ExchangeData::PropertyRuleExchange ruleProperty(source, source, source, typeSource, typeSource, QString(), 1, false,
                                                    false);
    QString xml;
    QXmlStreamWriter writer(&xml);
    // createProperty takes the writer and the registry because a link may export the linked object
    // on the spot; plain values must leave the output empty, as the last check confirms.
    ExchangeData::UploadRegistry registry;
    Property property(source, QString());
    QCOMPARE(probe.createProperty(type, value, &ruleProperty, &rules, writer, registry, property, owner), 0);
    QCOMPARE(property.value, text);
    QVERIFY(!property.isLink);
    // The flags text is matched whole, so a row can expect one mark at most and the remaining ones
    // are checked to be off.
    QCOMPARE(property.base64, flags == QLatin1String("base64"));
    QCOMPARE(property.isFile, flags == QLatin1String("file"));
    QCOMPARE(property.hasType, flags.startsWith(QLatin1String("type:")));
    // mid(5) drops the five characters of "type:", so "type:Число" leaves "Число"; in the other
    // rows the type must be empty.
    QCOMPARE(property.type, flags.startsWith(QLatin1String("type:")) ? flags.mid(5) : QString());
    QVERIFY(xml.isEmpty()); // no linked object was written
}

void TestExchangeProperties::linkWithoutRecord()
{
    Probe probe;
    ExchangeData::RulesExchange rules(false);
    rules.rules.insert(QStringLiteral("Товар"), new ExchangeData::RuleExchange(QStringLiteral("Товар"), QStringLiteral("Товар")));
    ExchangeData::PropertyRuleExchange ruleProperty(QStringLiteral("Товар"), QStringLiteral("СсылкаНаТовар"),
                                                    QStringLiteral("Товар"), 1, false, false);
    QString xml;
    QXmlStreamWriter writer(&xml);
    ExchangeData::UploadRegistry registry;
    Property property(QStringLiteral("Товар"), QString());
    // Id 0 stands for no record. The call still succeeds and describes the link, with its rule and
    // key field, and only the value stays empty.
    QCOMPARE(probe.createProperty(3, QVariant(qulonglong(0)), &ruleProperty, &rules, writer, registry, property,
                                  QStringLiteral("Заказ")),
             0);
    QVERIFY(property.isLink);
    QCOMPARE(property.ruleSync, QStringLiteral("Товар"));
    QCOMPARE(property.field, QStringLiteral("УУИД")); // the linked rule syncs by uuid
    QVERIFY(property.value.isEmpty());
    QVERIFY(registry.isEmpty()); // no nested export for a link without a record
    // A record that the rule set cannot name is an error.
    ExchangeData::PropertyRuleExchange unnamed(QStringLiteral("Нет"), QStringLiteral("СсылкаНаТовар"), QStringLiteral("Нет"),
                                               1, false, false);
    Property other(QStringLiteral("Нет"), QString());
    // Id 5 is a real reference, and no rule called Нет was inserted above, so the call returns 2
    // and leaves the reason in getLastError().
    QCOMPARE(probe.createProperty(3, QVariant(qulonglong(5)), &unnamed, &rules, writer, registry, other,
                                  QStringLiteral("Заказ")),
             2);
    QCOMPARE(probe.getLastError(), QStringLiteral("Не найдено правило обмена Нет (field: Нет)"));
}

void TestExchangeProperties::writer20()
{
    Property plain(QStringLiteral("Имя"), QString());
    Property link(QStringLiteral("Товар"), QStringLiteral("u-1"));
    link.ruleSync = QStringLiteral("Товар");
    link.isLink = true;
    // This layout writes neither the key values nor the extra attributes of a property; the link
    // is expected to come out with its plain value u-1 and ruleSync only.
    link.keyValues = {{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("2")}};
    link.attributes.insert(QStringLiteral("x"), QStringLiteral("ignored"));
    Property text(QStringLiteral("Описание"), QStringLiteral("<b>"));
    text.base64 = true;
    // The empty value is expected as a start and an end tag. QXmlStreamWriter shortens an element
    // to <value/> when nothing is written into it, so the text has to be written even when it is
    // empty.
    QCOMPARE(write(false, {plain, link, text}),
             QStringLiteral("<o><property name=\"Имя\"><value></value></property>"
                            "<property name=\"Товар\" ruleSync=\"Товар\"><value>u-1</value></property>"
                            "<property name=\"Описание\"><value base64=\"\">PGI+</value></property></o>"));
}

void TestExchangeProperties::writer21()
{
    Property code(QStringLiteral("Код"), QStringLiteral("7"));
    // This entry gets no element of its own: it becomes an attribute of the element named in
    // owner. QXmlStreamWriter takes attributes only before an element's content, so the writer
    // must pick it up before it writes the 7.
    Property attribute(QStringLiteral("Единица"), QStringLiteral("шт"));
    attribute.kind = QStringLiteral("Атрибут");
    attribute.owner = QStringLiteral("Код");
    Property typed(QStringLiteral("Значение"), QStringLiteral("3"));
    typed.hasType = true;
    typed.type = QStringLiteral("Число");
    typed.attributes.insert(QStringLiteral(" пробел "), QStringLiteral("v"));
    typed.attributes.insert(QStringLiteral("z"), QStringLiteral("last"));
    Property entity(QStringLiteral("Ссылка"), QStringLiteral("u-2"));
    // A link is described by entity, field and ruleSync; hasType is set as well, but no type
    // attribute is expected. The entity name gains the prefix "Справочник." on output.
    entity.isLink = true;
    entity.hasType = true;
    entity.ruleSync = QStringLiteral("Товар");
    entity.entity = QStringLiteral("Товар");
    entity.field = QStringLiteral("УУИД");
    Property keys(QStringLiteral("Пара"), QStringLiteral("ignored"));
    keys.isLink = true;
    // Key values replace the property's own value with one child element per field. They are given
    // as b, a and expected as a, b, so the output order does not depend on the order of insertion.
    keys.keyValues = {{QStringLiteral("b"), QStringLiteral("2")}, {QStringLiteral("a"), QStringLiteral("1")}};
    Property file(QStringLiteral("Файл"), QStringLiteral("99"));
    // For a file the value moves into the file attribute and the element's content stays empty.
    file.isFile = true;
    QCOMPARE(write(true, {code, attribute, typed, entity, keys, file}),
             QStringLiteral("<o><Код Единица=\"шт\">7</Код>"
                            "<Значение пробел=\"\" z=\"last\" type=\"Число\">3</Значение>"
                            "<Ссылка entity=\"Справочник.Товар\" field=\"УУИД\" ruleSync=\"Товар\">u-2</Ссылка>"
                            "<Пара><a>1</a><b>2</b></Пара>"
                            "<Файл file=\"99\"></Файл></o>"));
}

QTEST_MAIN(TestExchangeProperties)
#include "tst_exchangeproperties.moc"
