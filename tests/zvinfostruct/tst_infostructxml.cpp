// The XML forms of information structures and exchange protocols, without a
// database: what is written, what is read back, and how the readers treat
// flags, missing and unknown elements, repeated records and foreign roots.
#include "exchangeprotocolv2.h"
#include "informationstructurev2.h"

#include <QDomDocument>
#include <QtTest>

namespace {

// Gives the body a UTF-8 writer between document start and end. The body must write the root
// element itself; one that writes nothing leaves just the XML declaration, which the last case of
// structureRoundTrip relies on.
QByteArray write(const std::function<void(QXmlStreamWriter &)> &body)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    body(writer);
    writer.writeEndDocument();
    return xml;
}

// The caller owns the document because a QDomElement only refers into its tree. A document local
// to this function would take the tree with it and leave the returned root unusable.
QDomElement rootOf(QDomDocument &document, const QByteArray &xml)
{
    document.setContent(xml);
    return document.documentElement();
}

// The values are picked to be hard to carry through XML, so a writer that escapes or converts
// wrongly changes at least one of them. protocolRoundTrip compares them after a round trip, and
// protocolRecordIsReplacedAndRulesAppended uses them as old contents that must disappear.
ExchangeProtocolV2 sampleProtocol()
{
    ExchangeProtocolV2 protocol;
    // A reference into the protocol: the assignments below fill the returned object itself.
    ExchangeProtocolV2::ExchangeProtocolInfo &p = protocol.value();
    p.uuid = QStringLiteral("p-1");
    p.dbInformationStructureUuid = QStringLiteral("s-1");
    p.externalInformationStructureUuid = QStringLiteral("s-2");
    p.abbreviation = QStringLiteral("ОН");
    p.calculateHashCode = true;
    // Angle brackets and quotes in plain text have to be escaped on writing and restored on
    // reading.
    p.name = QStringLiteral("Обмен <с> \"кавычками\"");
    p.xsdSchema = QStringLiteral("<xs:schema>\n  <x a='1'/>\n</xs:schema>");
    // Holds markup characters, both kinds of quotes, a line break and a tab, which must come back
    // unchanged.
    p.beforeExportScript = QStringLiteral("if (a < b && c > \"d\") {\n\treturn 'x';\n}");
    p.fileNameTemplate = QStringLiteral("{$client}_{DATE}");
    ExchangeProtocolV2::ProtocolParameter parameter;
    parameter.uuid = QStringLiteral("pp-1");
    parameter.name = QStringLiteral("client");
    // Both flags are set against their defaults (required is false and onImport true when absent),
    // so the round trip shows they were written and not merely defaulted. onExport is left at its
    // default of true.
    parameter.required = true;
    parameter.onImport = false;
    p.protocolParameters.append(parameter);
    // The serial number below is the largest 64-bit unsigned value, 2^64 - 1. A detour through a
    // signed integer or a double would not preserve it.
    ExchangeProtocolV2::PackageInfoParameter package;
    package.uuid = QStringLiteral("pi-1");
    package.serialNumber = 18446744073709551615ULL;
    package.defaultValue = QStringLiteral("2.1");
    p.packageInfoParameters.append(package);
    return protocol;
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data supplies the
// rows for the slot of the same name. Each test builds its own objects; the one state shared
// through a class is the static baseFieldTypes table in structureReaderRules.
class TestInfoStructXml : public QObject
{
    Q_OBJECT

private slots:
    void protocolRoundTrip();
    void protocolWithoutParameters();
    void aScriptThatIsNoBase64IsRefused_data();
    void aScriptThatIsNoBase64IsRefused();
    void protocolFlagsAndDefaults_data();
    void protocolFlagsAndDefaults();
    void protocolRecordIsReplacedAndRulesAppended();
    void structureRoundTrip();
    void structureReaderRules();
};

// Combines two sources: the record comes from sampleProtocol and the rules from hand-written XML.
// The merged protocol is then written, read into an empty object and compared field by field.
void TestInfoStructXml::protocolRoundTrip()
{
    ExchangeProtocolV2 protocol = sampleProtocol();
    QDomDocument source;
    // Rules come from a written element of their own.
    const QByteArray rulesXml =
        "<ПротоколОбмена_Запись><ПравилаПреобразованияСущностей><УУИД>r-1</УУИД><ИмяТега>A</ИмяТега>"
        "<ПередЗагрузкойОбъекта>" + QByteArray("return 1 < 2;").toBase64() + "</ПередЗагрузкойОбъекта>"
        "<ВыгружатьПоСсылке>true</ВыгружатьПоСсылке></ПравилаПреобразованияСущностей>"
        "<ПравилаПреобразованияСущностей><УУИД>r-2</УУИД><ИмяТега>B</ИмяТега></ПравилаПреобразованияСущностей>"
        "<ПравилаПреобразованияПолей><УУИД>f-1</УУИД><ИдентификаторРодительскойЗаписи>f-2</ИдентификаторРодительскойЗаписи>"
        "<ОсуществлятьПоиск>true</ОсуществлятьПоиск><ПравилоПреобразованияРодительское>r-1</ПравилоПреобразованияРодительское>"
        "</ПравилаПреобразованияПолей></ПротоколОбмена_Запись>";
    // Reading adds the rules to the filled sample, so both halves end up in one object before it
    // is written.
    protocol.deserialize(rootOf(source, rulesXml));
    QCOMPARE(protocol.value().uuid, QStringLiteral("p-1")); // no protocol element: the record stays

    const QByteArray xml = write([&protocol](QXmlStreamWriter &w) { protocol.serialize(w); });
    // The fragment has only letters, a space and apostrophes, which QXmlStreamWriter does not
    // escape in text. A script written as plain text would therefore contain it literally.
    QVERIFY(!xml.contains("return 'x'")); // scripts travel as base64
    QDomDocument document;
    ExchangeProtocolV2 read;
    QVERIFY(read.deserialize(rootOf(document, xml)));
    const ExchangeProtocolV2::ExchangeProtocolInfo &p = read.value();
    const ExchangeProtocolV2::ExchangeProtocolInfo &q = protocol.value();
    QCOMPARE(p.uuid, q.uuid);
    QCOMPARE(p.name, q.name);
    QCOMPARE(p.abbreviation, q.abbreviation);
    QCOMPARE(p.xsdSchema, q.xsdSchema);
    QCOMPARE(p.beforeExportScript, q.beforeExportScript);
    QCOMPARE(p.fileNameTemplate, q.fileNameTemplate);
    QCOMPARE(p.calculateHashCode, true);
    QCOMPARE(p.dbInformationStructureUuid, QStringLiteral("s-1"));
    QCOMPARE(p.protocolParameters.size(), 1);
    QCOMPARE(p.protocolParameters.at(0).name, QStringLiteral("client"));
    QVERIFY(p.protocolParameters.at(0).required);
    // Never set by the sample, so this is the default carried through.
    QVERIFY(p.protocolParameters.at(0).onExport);
    QVERIFY(!p.protocolParameters.at(0).onImport);
    QCOMPARE(p.packageInfoParameters.size(), 1);
    QCOMPARE(p.packageInfoParameters.at(0).serialNumber, 18446744073709551615ULL);
    // Rules keep their document order: r-1 is at index 0 and r-2 at index 1.
    QCOMPARE(read.getMigrationEntityRules().size(), 2);
    QCOMPARE(read.getMigrationEntityRules().at(0)->beforeImportObjectScript, QStringLiteral("return 1 < 2;"));
    QVERIFY(read.getMigrationEntityRules().at(0)->exportByReference);
    QCOMPARE(read.getMigrationEntityRules().at(1)->tagName, QStringLiteral("B"));
    QCOMPARE(read.getMigrationFieldRules().size(), 1);
    // The source has no field rule f-2. The reader keeps the parent's uuid as given and does not
    // require the parent to exist.
    QCOMPARE(read.getMigrationFieldRules().at(0)->parentUuid, QStringLiteral("f-2"));
    QVERIFY(read.getMigrationFieldRules().at(0)->performSearch);
}

// Empty parameter lists leave out their container elements altogether, and the reader takes the
// missing containers as empty lists.
void TestInfoStructXml::protocolWithoutParameters()
{
    ExchangeProtocolV2 protocol;
    protocol.value().uuid = QStringLiteral("p-2");
    const QByteArray xml = write([&protocol](QXmlStreamWriter &w) { protocol.serialize(w); });
    QVERIFY(!xml.contains("ПараметрыПротоколов"));
    QVERIFY(!xml.contains("ПараметрыPackageinfo"));
    // Matched letter for letter, since readers find elements by exact name. The element is written
    // although nothing here set its value.
    QVERIFY(xml.contains("ДобавлятьПравилаПреобразоыванияВФайлВыгрузки"));
    QDomDocument document;
    ExchangeProtocolV2 read;
    read.deserialize(rootOf(document, xml));
    QCOMPARE(read.value().uuid, QStringLiteral("p-2"));
    QVERIFY(read.value().protocolParameters.isEmpty());
    QVERIFY(read.value().packageInfoParameters.isEmpty());
}

void TestInfoStructXml::aScriptThatIsNoBase64IsRefused_data()
{
    QTest::addColumn<QByteArray>("record"); // the element of the protocol's record
    QTest::addColumn<QByteArray>("tag");    // the Base64 element inside it
    QTest::addColumn<QByteArray>("base64");
    QTest::addColumn<bool>("read");
    // One place for each kind of record that carries encoded text: the protocol, an entity rule
    // and a field rule. With four spellings each, that makes twelve rows.
    const QList<QPair<QByteArray, QByteArray>> places{{"ПротоколыОбмена", "ПередЗагрузкой"},
                                                      {"ПравилаПреобразованияСущностей", "ЗапросНаВыгрузку"},
                                                      {"ПравилаПреобразованияПолей", "ПриЗагрузкеПоля"}};
    for (const auto &place : places) {
        // Returns the row with its first two columns filled, so each call below only appends the
        // encoded text and the expected outcome.
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", place.first.constData(), name) << place.first << place.second;
        };
        // Line breaks inside the text are allowed. The bytes decode to the UTF-8 text "Сахар>?~",
        // whose ending was chosen so that the encoding contains a "/".
        row("in lines") << QByteArray("\n0KHQsNGF0LDR\ngD4/fg==\n") << true;
        // The URL alphabet has "_" where the standard one has "/", so this text must be refused
        // and not decoded without that character.
        row("base64url") << QByteArray("0KHQsNGF0LDRgD4_fg==") << false;
        row("a stray letter") << QByteArray("0KHQsNGF0LDRgD4*/fg==") << false;
        // Valid Base64 by its alphabet and length: 12 characters give 9 bytes. The last byte, D1,
        // is only the first half of the two-byte letter "р", so the refusal comes from the decoded
        // bytes not being whole UTF-8.
        row("cut inside a letter") << QByteArray("0KHQsNGF0LDR") << false;
    }
}

// A protocol's script or query that is not whole Base64 refuses the
// record, naming the element: decoded leniently it was another script.
void TestInfoStructXml::aScriptThatIsNoBase64IsRefused()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, tag);
    QFETCH(QByteArray, base64);
    QFETCH(bool, read);
    // The smallest record that can show the effect: a uuid and one encoded element, under the
    // usual root.
    const QByteArray xml = "<ПротоколОбмена_Запись><" + record + "><УУИД>u-1</УУИД><" + tag + ">" + base64 + "</" + tag
                           + "></" + record + "></ПротоколОбмена_Запись>";
    QDomDocument document;
    ExchangeProtocolV2 protocol;
    const bool ok = protocol.deserialize(rootOf(document, xml));
    QString script;
    // "-" stands for a record that was not taken. A protocol object has a value even before
    // reading, so its uuid tells whether the record arrived; for rules an empty list tells it.
    if (record == "ПротоколыОбмена")
        script = protocol.value().uuid == QLatin1String("u-1") ? protocol.value().beforeImportScript : QStringLiteral("-");
    else if (record == "ПравилаПреобразованияСущностей")
        script = protocol.getMigrationEntityRules().isEmpty() ? QStringLiteral("-")
                                                              : protocol.getMigrationEntityRules().at(0)->exportQuery;
    else
        script = protocol.getMigrationFieldRules().isEmpty() ? QStringLiteral("-")
                                                             : protocol.getMigrationFieldRules().at(0)->onImportField;
    if (read) {
        QVERIFY(ok);
        QCOMPARE(script, QStringLiteral("Сахар>?~"));
        return;
    }
    // Refusal covers the whole record: deserialize returns false and not even the valid uuid
    // beside the bad script is kept.
    QVERIFY(!ok);
    QCOMPARE(script, QStringLiteral("-"));
    QCOMPARE(protocol.getLastErrorText(),
             QStringLiteral("Значение %1 не читается как Base64").arg(QString::fromUtf8(tag)));
}

// Only the exact lower-case "true" sets a flag. Other case, "1", a leading space and empty text
// read as false, without an error.
void TestInfoStructXml::protocolFlagsAndDefaults_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << "true" << true;
    QTest::newRow("TRUE") << "TRUE" << false;
    QTest::newRow("True") << "True" << false;
    QTest::newRow("1") << "1" << false;
    QTest::newRow("padded") << " true" << false;
    QTest::newRow("empty") << "" << false;
}

void TestInfoStructXml::protocolFlagsAndDefaults()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    // QString::arg replaces every %1, so one text lands in a protocol flag, a parameter flag and,
    // behind an "x", a serial number. The "other" element checks that only "record" children of
    // the container become parameters.
    const QByteArray xml = QStringLiteral(
                               "<ПротоколОбмена_Запись><ПротоколыОбмена><РасчетХэшКода>%1</РасчетХэшКода>"
                               "<ПараметрыПротоколов><record><Список>%1</Список></record><other/></ПараметрыПротоколов>"
                               "<ПараметрыPackageinfo><record><ПорядковыйНомер>x%1</ПорядковыйНомер></record>"
                               "</ПараметрыPackageinfo></ПротоколыОбмена></ПротоколОбмена_Запись>")
                               .arg(text)
                               .toUtf8();
    QDomDocument document;
    ExchangeProtocolV2 read;
    read.deserialize(rootOf(document, xml));
    QCOMPARE(read.value().calculateHashCode, expected);
    // One, not two: the "other" element was skipped.
    QCOMPARE(read.value().protocolParameters.size(), 1);
    QCOMPARE(read.value().protocolParameters.at(0).isList, expected);
    // Absent flags of a parameter keep their defaults.
    QVERIFY(read.value().protocolParameters.at(0).onExport);
    QVERIFY(read.value().protocolParameters.at(0).onImport);
    QVERIFY(!read.value().protocolParameters.at(0).required);
    // The text was "xtrue", "x1" and so on, never a number, and unreadable numbers become 0. For
    // the row "1" the result is still 0, so no digits are picked out of the text.
    QCOMPARE(read.value().packageInfoParameters.at(0).serialNumber, quint64(0));
}

// Reading into a used object treats its two parts differently: the protocol record is replaced as
// a whole, while rules pile up.
void TestInfoStructXml::protocolRecordIsReplacedAndRulesAppended()
{
    ExchangeProtocolV2 protocol = sampleProtocol();
    const QByteArray xml = "<ПротоколОбмена_Запись><ПротоколыОбмена><УУИД>only</УУИД></ПротоколыОбмена>"
                           "<ПравилаПреобразованияСущностей><УУИД>r</УУИД></ПравилаПреобразованияСущностей>"
                           "</ПротоколОбмена_Запись>";
    QDomDocument document;
    const QDomElement root = rootOf(document, xml);
    protocol.deserialize(root);
    QCOMPARE(protocol.value().uuid, QStringLiteral("only"));
    // The new record has no name, and the old one does not shine through: fields are not merged.
    QVERIFY(protocol.value().name.isEmpty());
    QVERIFY(protocol.value().protocolParameters.isEmpty());
    // The same root again: the rule "r" is now there twice, as equal uuids are not merged. A
    // caller who wants only the new rules needs a fresh object.
    protocol.deserialize(root);
    QCOMPARE(protocol.getMigrationEntityRules().size(), 2);
    // Another root changes nothing.
    QDomDocument other;
    // A foreign root still returns true, so a true result alone does not prove that anything was
    // read.
    QVERIFY(protocol.deserialize(rootOf(other, "<Другое><ПротоколыОбмена><УУИД>x</УУИД></ПротоколыОбмена></Другое>")));
    QCOMPARE(protocol.value().uuid, QStringLiteral("only"));
}

// Reads hand-written XML, writes it through the serializer and reads that again. The "e" in the
// element ИнформационныeСтруктуры is a Latin letter; retyped in Cyrillic, the reader would pass
// the element by.
void TestInfoStructXml::structureRoundTrip()
{
    const QByteArray source =
        "<ИнформационнаяСтруктура><ИнформационныeСтруктуры><УУИД>s-1</УУИД><Наименование>Демо</Наименование>"
        "</ИнформационныeСтруктуры>"
        "<СущностиИнформационнойСтруктуры><ИнформационнаяСтруктураОбъекта>other</ИнформационнаяСтруктураОбъекта>"
        "<УУИД>e-1</УУИД><Псевдоним>Заказы</Псевдоним><ПометкаУдаления>true</ПометкаУдаления>"
        "</СущностиИнформационнойСтруктуры>"
        "<ПоляСущностейИс><ПризнакГруппы>true</ПризнакГруппы><УУИД>f-1</УУИД><Псевдоним>Строки</Псевдоним>"
        "<СущностьИс>e-1</СущностьИс></ПоляСущностейИс>"
        "<ПоляСущностейИс><УУИД>f-2</УУИД><Псевдоним>Цена</Псевдоним><ИдентификаторРодительскойЗаписи>f-1"
        "</ИдентификаторРодительскойЗаписи><СущностьИс>e-1</СущностьИс><Формат>0.00</Формат><Комментарий> c </Комментарий>"
        "</ПоляСущностейИс></ИнформационнаяСтруктура>";
    QDomDocument document;
    QSharedPointer<InformationStructureV2> structure(new InformationStructureV2());
    QVERIFY(structure->deserialize(rootOf(document, source)));
    QCOMPARE(structure->getEntityList().size(), 1);
    QCOMPARE(structure->getFieldList().size(), 2);

    // A failed QVERIFY in here returns from the lambda only. The test is marked failed, but the
    // lines after this call still run.
    const QByteArray xml = write([&structure](QXmlStreamWriter &w) {
        InformationStructureV2Serializer serializer(structure);
        QVERIFY(serializer.serialize(w));
        QVERIFY(!serializer.getHasError());
    });
    // The source has no such element. The writer adds it from the uuid of the structure it is
    // writing.
    QVERIFY(xml.contains("<Ис>s-1</Ис>"));
    QDomDocument again;
    InformationStructureV2 read;
    read.deserialize(rootOf(again, xml));
    QCOMPARE(read.getInformationStructure().uuid, QStringLiteral("s-1"));
    // Records are tied together by uuid in this form; the numeric ids, absent from the source,
    // stay 0 here and in typeId below.
    QCOMPARE(read.getInformationStructure().id, quint64(0));
    // The entity is written under the structure being written.
    QCOMPARE(read.getEntityList().at(0)->informationStructureUuid, QStringLiteral("s-1"));
    QVERIFY(read.getEntityList().at(0)->deletionMark);
    const InformationStructureV2::FieldPointer price = read.getEntityFieldByUuid(QStringLiteral("f-2"));
    QVERIFY(price);
    QCOMPARE(price->parentUuid, QStringLiteral("f-1"));
    QCOMPARE(price->format, QStringLiteral("0.00"));
    // Spaces around text belong to the value and are not trimmed.
    QCOMPARE(price->comment, QStringLiteral(" c "));
    QCOMPARE(price->typeId, quint64(0));
    QVERIFY(read.getEntityFieldByUuid(QStringLiteral("f-1"))->isGroup);

    // A serializer without a structure writes nothing.
    const QByteArray empty = write([](QXmlStreamWriter &w) {
        InformationStructureV2Serializer serializer{QSharedPointer<InformationStructureV2>()};
        QVERIFY(serializer.serialize(w));
    });
    // A null structure counts as success, so the missing root is the only sign that nothing was
    // written.
    QVERIFY(!empty.contains("ИнформационнаяСтруктура"));
}

// One source holds several oddities: a repeated structure record, a field inside an unknown
// element, a flag of "1" and a base type without a key.
void TestInfoStructXml::structureReaderRules()
{
    const QByteArray source =
        "<ИнформационнаяСтруктура><ИнформационныeСтруктуры><УУИД>first</УУИД></ИнформационныeСтруктуры>"
        "<ИнформационныeСтруктуры><УУИД>second</УУИД></ИнформационныeСтруктуры>"
        "<Вложение><ПоляСущностейИс><УУИД>deep</УУИД><ПризнакГруппы>1</ПризнакГруппы><Ис>x</Ис></ПоляСущностейИс>"
        "</Вложение><БазовыеТипыПолей><Наименование>Без ключа</Наименование></БазовыеТипыПолей>"
        "</ИнформационнаяСтруктура>";
    QDomDocument document;
    const QDomElement root = rootOf(document, source);
    InformationStructureV2 read;
    read.deserialize(root);
    // The later of two structure records wins.
    QCOMPARE(read.getInformationStructure().uuid, QStringLiteral("second"));
    // The field sits inside an unknown wrapper and is still found, so the reader does not look
    // only at direct children of the root.
    QCOMPARE(read.getFieldList().size(), 1);
    QVERIFY(!read.getFieldList().at(0)->isGroup);
    // The Cyrillic "е" spells another element, which is not read.
    InformationStructureV2 cyrillic;
    QDomDocument other;
    cyrillic.deserialize(rootOf(other, "<ИнформационнаяСтруктура><ИнформационныеСтруктуры><УУИД>c</УУИД>"
                                      "</ИнформационныеСтруктуры></ИнформационнаяСтруктура>"));
    QVERIFY(cyrillic.getInformationStructure().uuid.isEmpty());

    // The table is static and outlives the structures of this file, so it is emptied first and the
    // lookup below can see only this record.
    InformationStructureV2::baseFieldTypes.clear();
    InformationStructureV2::deserializeBaseFieldTypes(root.elementsByTagName(QStringLiteral("БазовыеТипыПолей")));
    // A record without a key is not dropped but filed under the empty string.
    QCOMPARE(InformationStructureV2::baseFieldTypes.value(QString()), QStringLiteral("Без ключа"));
    InformationStructureV2::clear();
}

QTEST_MAIN(TestInfoStructXml)
#include "tst_infostructxml.moc"
