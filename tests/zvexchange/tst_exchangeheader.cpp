// The header reader of exchange files: both layouts, the hash attributes,
// Base64 values (whole ones only), the entry limit and malformed documents.
#include "exchangedata.h"
#include "outsidexml.h"

#include <QtTest>

// Each slot feeds an in-memory document to ExchangeData::readInfoFileExchange and checks what a
// caller depends on: the returned bool, the map it fills and, in the two layout tests, the
// position at which the reader is left. Failures are described in the map itself, under the key
// "error". Qt Test runs the private slots as tests, but a slot ending in _data only fills the
// table for the slot of the same name, so the two names have to change together.
class TestExchangeHeader : public QObject
{
    Q_OBJECT

private slots:
    void version20();
    void version21();
    void secondFormHandsTheHashBack();
    void entryLimit_data();
    void entryLimit();
    void malformedDocuments();
    void aValueThatIsNoBase64IsRefused_data();
    void aValueThatIsNoBase64IsRefused();
};

void TestExchangeHeader::version20()
{
    QXmlStreamReader reader(QByteArray("<FileExchange VersionMetadata=\"5\"><data/></FileExchange>"));
    QVariantMap info;
    QVERIFY(ExchangeData::readInfoFileExchange(reader, info));
    // The whole map is compared, so an extra key fails just like a missing one. The document has
    // VersionMetadata alone; the other entries are still created, empty except for versionRules,
    // which falls back to 1.1, and typeRules, which falls back to data.
    QCOMPARE(info, (QVariantMap{{"versionMetadata", "5"},
                                {"dateUpload", ""},
                                {"versionPlatform", ""},
                                {"versionRules", "1.1"},
                                {"typeRules", "data"},
                                {QStringLiteral("Комментарий"), ""}}));
    // The reader stops just after the header element.
    QVERIFY(reader.isStartElement());
    QCOMPARE(reader.name().toString(), QStringLiteral("FileExchange"));
}

void TestExchangeHeader::version21()
{
    // The rules block ahead of packageInfo must leave no trace in the map. A base64 attribute
    // marks sender as encoded even though its value is empty; sender2 has no such mark and is
    // taken as it stands, and of its two occurrences the later one wins.
    const QByteArray xml = "<root hash=\"h1\" hash2=\"h2\"><rules type=\"data\"><rule name=\"x\"/></rules>"
                           "<packageInfo><versionRules>2.1</versionRules><sender base64=\"\">"
                           + QByteArray("Отправитель <А>").toBase64()
                           + "</sender><sender2>plain</sender2><sender2>last</sender2></packageInfo>"
                             "<content><item/></content></root>";
    QXmlStreamReader reader(xml);
    QVariantMap info;
    QVERIFY(ExchangeData::readInfoFileExchange(reader, info));
    QCOMPARE(info, (QVariantMap{{"hash", "h1"},
                                {"hash2", "h2"},
                                {"versionRules", "2.1"},
                                {"sender", QStringLiteral("Отправитель <А>")},
                                {"sender2", "last"}}));
    // In this layout the header is an element of its own, so reading stops at its end tag with
    // content still unread. In the other layout the data is nested in the header element, hence
    // the stop at the start tag there.
    QVERIFY(reader.isEndElement());
    QCOMPARE(reader.name().toString(), QStringLiteral("packageInfo"));
}

void TestExchangeHeader::secondFormHandsTheHashBack()
{
    QXmlStreamReader reader(QByteArray("<root hash2=\"h2\"><packageInfo><typeRules>data</typeRules></packageInfo></root>"));
    QVariantMap info;
    QString hash = QStringLiteral("old");
    QVERIFY(ExchangeData::readInfoFileExchange(reader, info, hash));
    // The root has hash2 but no hash, so the old string must be overwritten with an empty one, not
    // kept. This overload also leaves hash2 out of the map.
    QCOMPARE(hash, QString());
    QCOMPARE(info, (QVariantMap{{"typeRules", "data"}}));
}

void TestExchangeHeader::entryLimit_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("elements");
    QTest::addColumn<bool>("ok");
    QTest::newRow("1000 entries") << 0 << 1000 << true;
    QTest::newRow("1001 entries") << 0 << 1001 << false;
    // Entries already in the map count towards the limit: 1000 + 1 = 1001 is refused although the
    // header holds a single element.
    QTest::newRow("a full map, one more") << 1000 << 1 << false;
}

void TestExchangeHeader::entryLimit()
{
    QFETCH(int, before);
    QFETCH(int, elements);
    QFETCH(bool, ok);
    QVariantMap info;
    for (int i = 0; i < before; ++i)
        info.insert(QStringLiteral("k%1").arg(i), i);
    QByteArray xml = "<root><packageInfo>";
    // The names e0, e1 and so on must differ, because a repeated name would replace its entry and
    // the map would not grow.
    for (int i = 0; i < elements; ++i)
        xml += "<e" + QByteArray::number(i) + ">v</e" + QByteArray::number(i) + ">";
    xml += "</packageInfo></root>";
    QXmlStreamReader reader(xml);
    QCOMPARE(ExchangeData::readInfoFileExchange(reader, info), ok);
    QCOMPARE(info.contains(QStringLiteral("error")), !ok);
    if (!ok)
        QCOMPARE(info.value(QStringLiteral("error")).toString(), QStringLiteral("Ошибка разбора файла xml"));
}

void TestExchangeHeader::malformedDocuments()
{
    // Before the header: the parser's error, false.
    QVariantMap info;
    QXmlStreamReader broken(QByteArray("<root hash=\"h\"><a></b>"));
    QVERIFY(!ExchangeData::readInfoFileExchange(broken, info));
    QVERIFY(!info.value(QStringLiteral("error")).toString().isEmpty());
    // The root's hash was stored before the parser met the wrong end tag and is not taken back, so
    // a filled map is no sign of success.
    QCOMPARE(info.value(QStringLiteral("hash")).toString(), QStringLiteral("h"));
    // Inside the header: what was read stays, true, no error entry.
    info.clear();
    QXmlStreamReader truncated(QByteArray("<root><packageInfo><versionRules>2.1</versionRules><x>"));
    QVERIFY(ExchangeData::readInfoFileExchange(truncated, info));
    QCOMPARE(info.value(QStringLiteral("versionRules")).toString(), QStringLiteral("2.1"));
    QVERIFY(!info.contains(QStringLiteral("error")));
    // No header at all.
    info.clear();
    QXmlStreamReader none(QByteArray("<other><x/></other>"));
    // A document without a header also gives true, so a caller that needs one has to look at the
    // map.
    QVERIFY(ExchangeData::readInfoFileExchange(none, info));
    QVERIFY(info.isEmpty());
    // A DTD: refused before its entities reach the header's attributes.
    info.clear();
    // Expanded, the attribute would hold 4000 * 280000 = 1.12 billion characters, from less than
    // one megabyte of input.
    QXmlStreamReader declared("<!DOCTYPE root [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><root><FileExchange Comment=\""
                              + QByteArray("&e;").repeated(280000) + "\"/></root>");
    QVERIFY(!ExchangeData::readInfoFileExchange(declared, info));
    // The exact message matters, since false alone could also come from an ordinary parse error.
    QCOMPARE(info.value(QStringLiteral("error")).toString(), OutsideXml::dtdRefusedMessage());
    QVERIFY(!info.contains(QStringLiteral("Комментарий")));
}

void TestExchangeHeader::aValueThatIsNoBase64IsRefused_data()
{
    QTest::addColumn<QByteArray>("base64");
    QTest::addColumn<QString>("value"); // the value read; empty: the header is refused
    // Line breaks and indentation around and inside the value are accepted; the other rows show
    // that different foreign characters are not.
    QTest::newRow("in lines") << QByteArray("\n  0KHQsNGF0LDR\n  gD4/fg==\n") << QStringLiteral("Сахар>?~");
    QTest::newRow("base64url") << QByteArray("0KHQsNGF0LDRgD4_fg==") << QString();
    QTest::newRow("a stray letter") << QByteArray("0KHQsNGF0LDRgD4*/fg==") << QString();
    // Twelve characters are a complete Base64 length, nine bytes, so this row is refused because
    // the decoded bytes end inside a letter, not because of the encoding.
    QTest::newRow("cut inside a letter") << QByteArray("0KHQsNGF0LDR") << QString();
}

// A header value that is not whole Base64 refuses the header, naming the
// element; decoded leniently it was another text ("Сахар>", "Саха\uFFFD").
void TestExchangeHeader::aValueThatIsNoBase64IsRefused()
{
    QFETCH(QByteArray, base64);
    QFETCH(QString, value);
    QXmlStreamReader reader("<root><packageInfo><sender base64=\"\">" + base64 + "</sender></packageInfo></root>");
    QVariantMap info;
    const bool read = ExchangeData::readInfoFileExchange(reader, info);
    if (!value.isEmpty()) {
        QVERIFY(read);
        QCOMPARE(info.value(QStringLiteral("sender")).toString(), value);
        return;
    }
    QVERIFY(!read);
    // A refused value must not be stored in part either.
    QVERIFY(!info.contains(QStringLiteral("sender")));
    QCOMPARE(info.value(QStringLiteral("error")).toString(),
             QStringLiteral("Ошибка разбора файла xml: значение sender не читается как Base64"));
}

QTEST_MAIN(TestExchangeHeader)
#include "tst_exchangeheader.moc"
