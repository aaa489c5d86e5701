// The rules model of the exchange: lookups, the load order of an import,
// and the rules section of exchange files written and read back.
#include "exchangedata.h"

#include <QTextCodec>
#include <QtTest>

using Rules = ExchangeData::RulesExchange;
using Rule = ExchangeData::RuleExchange;
using Property = ExchangeData::PropertyRuleExchange;
using Link = ExchangeData::RuleLink;
// The metatype lets addColumn and QFETCH carry a list of links in a test data table. Both
// declarations must stand outside the anonymous namespace and ahead of the first use of the type.
Q_DECLARE_METATYPE(ExchangeData::RuleLink)
Q_DECLARE_METATYPE(QList<ExchangeData::RuleLink>)

namespace {

// Builds the set that most of the checks below lean on: one rule that links to itself, one with a
// part and a renamed receiver, and one null entry. The caller owns the result, and each test here
// puts it into a QScopedPointer. A changed value here moves expectations in several tests, such as
// the orders 10 and 20 or the two rules found for Номенклатура.
Rules *sampleRules()
{
    // The names given here end up in objectsNotUploadOnLink, and no rule is added for them.
    Rules *rules = new Rules(QStringList{QStringLiteral("Склады")}, false);
    rules->versionRules = QStringLiteral("2.1");
    rules->stringToBase64 = true;
    // The "<" matters: this script is written as plain text, so it must be escaped on writing and
    // restored on reading.
    rules->scriptBeforeUnload = QStringLiteral("var a = 1 < 2;");
    // Cyrillic text and a trailing line break travel in Base64 here and have to come back
    // unchanged.
    rules->scriptUploadData = QStringLiteral("return 'выгрузка';\n");
    Rule *goods = new Rule(QStringLiteral("Номенклатура"), QStringLiteral("Номенклатура"));
    goods->notCreateNew = true;
    // The opposite of the initial value, which is true. A reader that skipped the element would
    // therefore be noticed in the round trip.
    goods->overwrite = false;
    goods->scriptAfterDownload = QStringLiteral("if (x < 1) { return \"<b>\"; }");
    // The arguments after the name are the type, the rule linked to, the order, the group flag and
    // the search flag. The one type fills both typeSource and typeReceiver.
    goods->properties.insert(QStringLiteral("Наименование"),
                             Property(QStringLiteral("Наименование"), QStringLiteral("string"), QString(), 1, false, true));
    // A link back to its own rule, so the rule counts among those that refer to Номенклатура.
    goods->properties.insert(QStringLiteral("Родитель"),
                             Property(QStringLiteral("Родитель"), QStringLiteral("link"), QStringLiteral("Номенклатура"), 2,
                                      false, false));
    rules->rules.insert(goods->name, goods);
    // The third argument names a receiver that differs from the source. With two arguments the
    // receiver equals the second one.
    Rule *orders = new Rule(QStringLiteral("Заказы"), QStringLiteral("Заказы"), QStringLiteral("ЗаказыПриемник"));
    // Организации has no rule in this set; the link is kept all the same and can be looked up by
    // that name.
    orders->properties.insert(QStringLiteral("Организация"),
                              Property(QStringLiteral("Организация"), QStringLiteral("link"),
                                       QStringLiteral("Организации"), 1, false, false));
    // A group property: it has members of its own, and nameFieldlink and its order (2, stored as
    // 20) are checked later. Its own link to Номенклатура counts in the lookup of referring rules
    // but does not survive the XML.
    Property lines(QStringLiteral("СтрокиЗаказа"), QStringLiteral("part"), QStringLiteral("Номенклатура"), 2, true, false);
    lines.nameFieldlink = QStringLiteral("Ссылка");
    // The member is marked for search on purpose: after reading, the mark must be gone.
    lines.properties.insert(QStringLiteral("Номенклатура"),
                            Property(QStringLiteral("Номенклатура"), QStringLiteral("link"),
                                     QStringLiteral("Номенклатура"), 1, false, true));
    // The map stores a copy, so the part has to be complete, members included, before it is
    // inserted.
    orders->properties.insert(lines.name, lines);
    rules->rules.insert(orders->name, orders);
    // A name with a null rule behind it. Lookups, the XML writer and the map form each have to
    // cope with it without dereferencing it.
    rules->rules.insert(QStringLiteral("Пустое"), nullptr);
    return rules;
}

// Wraps the rules section in the smallest exchange file the reader tests need: header first, then
// the rules, then an empty content. The header values allow a check of where each one lands: hash
// and sender in the info map, versionMetadata in the set itself.
QByteArray write(const Rules *rules)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("root"));
    writer.writeAttribute(QStringLiteral("hash"), QStringLiteral("##hash##"));
    writer.writeStartElement(QStringLiteral("packageInfo"));
    writer.writeTextElement(QStringLiteral("versionMetadata"), QStringLiteral("7"));
    writer.writeTextElement(QStringLiteral("sender"), QStringLiteral("A"));
    writer.writeEndElement();
    ExchangeData exchange(nullptr, false);
    // Writes into the element that is open at this moment, so the call has to come between
    // packageInfo and content for the rules to be a direct child of root.
    exchange.createXMLOnRulesExchange(writer, rules);
    writer.writeStartElement(QStringLiteral("content"));
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

} // namespace

// Qt Test runs the private slots as test functions; a slot ending in _data fills the table for the
// slot of the same name, which then runs once per row. A renamed test needs its _data slot renamed
// with it. Since the class with Q_OBJECT is defined in a .cpp file, the generated .moc has to be
// included after it.
class TestExchangeRules : public QObject
{
    Q_OBJECT

private slots:
    void constructorsAndLookups();
    void loadOrder_data();
    void loadOrder();
    void rulesSectionRoundTrip();
    void tagsTravelWithTheRules();
    void readerRules();
    void aValueThatIsNoBase64RefusesTheSet_data();
    void aValueThatIsNoBase64RefusesTheSet();
    void namesRoundTripOrAreRefused_data();
    void namesRoundTripOrAreRefused();
    void mapFormForScripts();
};

// Checks the values the constructors fill in without being told, then the two lookups: by a rule's
// own name and by the name that properties link to.
void TestExchangeRules::constructorsAndLookups()
{
    QScopedPointer<Rules> rules(sampleRules());
    QCOMPARE(rules->type, QStringLiteral("data"));
    QCOMPARE(rules->objectsNotUploadOnLink, QStringList{QStringLiteral("Склады")});
    // The map returns the property by value; binding it to a const reference keeps that temporary
    // alive to the end of the function.
    const Property &name = rules->rules.value(QStringLiteral("Номенклатура"))->properties.value(QStringLiteral("Наименование"));
    QCOMPARE(name.order, 10); // filling constructors store order x 10
    QCOMPARE(name.source, QStringLiteral("Наименование"));
    QCOMPARE(name.typeReceiver, QStringLiteral("string"));
    Rule plain(QStringLiteral("r"), QStringLiteral("t"));
    QVERIFY(plain.syncByUID && plain.overwrite && !plain.notCreateNew && !plain.uploadOnLink);
    QCOMPARE(plain.receiver, QStringLiteral("t"));

    ExchangeData exchange(nullptr, false);
    // Compares pointers: the lookup hands out the rule that lives in the set, not a copy, so it
    // must not be deleted by the caller.
    QCOMPARE(exchange.getRuleOnName(QStringLiteral("Заказы"), rules.data(), false), rules->rules.value(QStringLiteral("Заказы")));
    // A name with a null entry and a name that is absent give the same answer, a null pointer.
    QVERIFY(!exchange.getRuleOnName(QStringLiteral("Пустое"), rules.data(), false));
    QVERIFY(!exchange.getRuleOnName(QStringLiteral("Нет"), rules.data(), false));
    // Only top-level properties count: the part's member does not make
    // Заказы refer to Номенклатура twice, the part itself does once.
    const QList<Rule *> toGoods = exchange.getUpLevelsRulesOnName(QStringLiteral("Номенклатура"), rules.data());
    QCOMPARE(toGoods.size(), 2);
    // The result follows the sorted keys of the map, not the order of insertion: Номенклатура was
    // inserted first, yet З sorts before Н.
    QCOMPARE(toGoods.at(0)->name, QStringLiteral("Заказы"));
    QCOMPARE(toGoods.at(1)->name, QStringLiteral("Номенклатура"));
    // The search goes by the link in the properties, so it finds Заказы although no rule is called
    // Организации.
    QCOMPARE(exchange.getUpLevelsRulesOnName(QStringLiteral("Организации"), rules.data()).size(), 1);
    QVERIFY(exchange.getUpLevelsRulesOnName(QStringLiteral("Склады"), rules.data()).isEmpty());
}

// Each link is a name followed by the names it refers to; whatever is referred to has to be loaded
// earlier.
void TestExchangeRules::loadOrder_data()
{
    QTest::addColumn<QList<Link>>("links");
    QTest::addColumn<QStringList>("expected");
    // X has no link of its own and comes first. Going through the list, A must wait for B, while B
    // and C can be placed at once; A follows when its B is there.
    QTest::newRow("example") << QList<Link>{{"A", {"B"}}, {"B", {}}, {"C", {"X"}}} << QStringList{"X", "B", "C", "A"};
    // A link to itself must not hold a rule back, otherwise A would never be placed and B would
    // wait with it.
    QTest::newRow("self reference") << QList<Link>{{"A", {"A"}}, {"B", {"A"}}} << QStringList{"A", "B"};
    // C is free and goes first. A and B wait for each other, and D waits for A, so these three are
    // put at the end in the order of the list instead of being dropped or looping forever.
    QTest::newRow("cycle last") << QList<Link>{{"A", {"B"}}, {"B", {"A"}}, {"C", {}}, {"D", {"A"}}}
                                << QStringList{"C", "A", "B", "D"};
    QTest::newRow("empty") << QList<Link>{} << QStringList{};
    // Of two unknown names the later one ends up in front: Y, X in the link becomes X, Y in the
    // result.
    QTest::newRow("unknown names first, reversed") << QList<Link>{{"A", {"Y", "X"}}} << QStringList{"X", "Y", "A"};
}

void TestExchangeRules::loadOrder()
{
    QFETCH(QList<Link>, links);
    QFETCH(QStringList, expected);
    ExchangeData exchange(nullptr, false);
    // The list is not empty at the start, which shows that sorting appends to what is there and
    // neither clears nor reorders it.
    QStringList order{QStringLiteral("before")};
    exchange.sortRulesOnLinks(links, order);
    QCOMPARE(order, QStringList{QStringLiteral("before")} + expected);
}

// The content names objects and properties by their tags: the rules a
// file carries keep them, so that a reader taking the file's rules finds
// each element again. A rule or property without a tag reads back without.
void TestExchangeRules::tagsTravelWithTheRules()
{
    QScopedPointer<Rules> rules(sampleRules());
    Rule *goods = rules->rules.value(QStringLiteral("Номенклатура"));
    goods->nameTag = QStringLiteral("Товар");
    // operator[] gives access to the property stored in the map, while value() would tag a copy
    // that is thrown away. The key must exist, or an empty property would be added.
    goods->properties[QStringLiteral("Наименование")].nameTag = QStringLiteral("Имя");
    // The reference stays valid because no entry is added to or removed from this map while it is
    // in use.
    Property &lines = rules->rules.value(QStringLiteral("Заказы"))->properties[QStringLiteral("СтрокиЗаказа")];
    lines.nameTag = QStringLiteral("Строки");
    lines.properties[QStringLiteral("Номенклатура")].nameTag = QStringLiteral("ТоварСтроки");

    QXmlStreamReader reader(write(rules.data()));
    QMap<QString, QVariant> info;
    QScopedPointer<Rules> read(ExchangeData::getRulesExchangeOnXML(reader, info));
    // Errors arrive through the info map, not through the returned pointer. The key has to be
    // spelled exactly like this; a corrected spelling here alone would make the check pass on
    // every file.
    QVERIFY2(!info.contains(QStringLiteral("xmlParsingEror")), qPrintable(info.value("xmlParsingEror").toString()));
    const Rule *readGoods = read->rules.value(QStringLiteral("Номенклатура"));
    // QVERIFY leaves the function on failure, so the lines below never dereference a null rule.
    QVERIFY(readGoods);
    QCOMPARE(readGoods->nameTag, QStringLiteral("Товар"));
    QCOMPARE(readGoods->properties.value(QStringLiteral("Наименование")).nameTag, QStringLiteral("Имя"));
    // The tag stands beside the source name and does not replace it.
    QCOMPARE(readGoods->properties.value(QStringLiteral("Наименование")).source, QStringLiteral("Наименование"));
    QVERIFY(readGoods->properties.value(QStringLiteral("Родитель")).nameTag.isEmpty());
    const Rule *readOrders = read->rules.value(QStringLiteral("Заказы"));
    QVERIFY(readOrders);
    QVERIFY(readOrders->nameTag.isEmpty());
    const Property readLines = readOrders->properties.value(QStringLiteral("СтрокиЗаказа"));
    QCOMPARE(readLines.nameTag, QStringLiteral("Строки"));
    QCOMPARE(readLines.properties.value(QStringLiteral("Номенклатура")).nameTag, QStringLiteral("ТоварСтроки"));
    QCOMPARE(readLines.nameFieldlink, QStringLiteral("Ссылка"));
}

// Checks the written bytes first and then the set read from them, so that a mistake made alike in
// writing and reading does not cancel itself out.
void TestExchangeRules::rulesSectionRoundTrip()
{
    QScopedPointer<Rules> rules(sampleRules());
    const QByteArray xml = write(rules.data());
    // Set-level scripts of the export and import are plain, the whole-exchange
    // scripts and the rule scripts Base64 with an empty "base64" attribute.
    QVERIFY(xml.contains("<scriptBeforeUnload>var a = 1 &lt; 2;</scriptBeforeUnload>"));
    QVERIFY(xml.contains("<scriptUploadData base64=\"\">"));
    // The null entry leaves no trace, not even an empty rule element with its name.
    QVERIFY(!xml.contains("Пустое"));

    QXmlStreamReader reader(xml);
    QMap<QString, QVariant> info;
    QScopedPointer<Rules> read(ExchangeData::getRulesExchangeOnXML(reader, info));
    QVERIFY2(!info.contains(QStringLiteral("xmlParsingEror")), qPrintable(info.value("xmlParsingEror").toString()));
    // The hash comes from the attribute of the root element and the sender from packageInfo, but
    // both end up in the same map.
    QCOMPARE(info.value(QStringLiteral("hash")).toString(), QStringLiteral("##hash##"));
    QCOMPARE(info.value(QStringLiteral("sender")).toString(), QStringLiteral("A"));
    QCOMPARE(read->versionMetadata, QStringLiteral("7"));
    QVERIFY(!read->autoGenerate);
    QCOMPARE(read->type, QStringLiteral("data"));
    QCOMPARE(read->versionRules, QStringLiteral("2.1"));
    QCOMPARE(read->scriptBeforeUnload, rules->scriptBeforeUnload);
    QCOMPARE(read->scriptUploadData, rules->scriptUploadData);
    // Two of the three keys come back, since the null entry was not written.
    QCOMPARE(read->rules.keys(), (QStringList{QStringLiteral("Заказы"), QStringLiteral("Номенклатура")}));
    const Rule *goods = read->rules.value(QStringLiteral("Номенклатура"));
    QVERIFY(!goods->overwrite);
    QVERIFY(goods->syncByUID);
    QVERIFY(!goods->notCreateNew); // written, not read
    QCOMPARE(goods->scriptAfterDownload, rules->rules.value(QStringLiteral("Номенклатура"))->scriptAfterDownload);
    const Property name = goods->properties.value(QStringLiteral("Наименование"));
    QVERIFY(name.isSync);
    QCOMPARE(name.order, 10); // read as written, not multiplied again
    QCOMPARE(name.typeSource, QStringLiteral("string"));
    QCOMPARE(goods->properties.value(QStringLiteral("Родитель")).ruleSync, QStringLiteral("Номенклатура"));
    const Rule *orders = read->rules.value(QStringLiteral("Заказы"));
    // The receiver is carried separately from the source, which is Заказы here.
    QCOMPARE(orders->receiver, QStringLiteral("ЗаказыПриемник"));
    const Property lines = orders->properties.value(QStringLiteral("СтрокиЗаказа"));
    QVERIFY(lines.isGroup);
    QCOMPARE(lines.nameFieldlink, QStringLiteral("Ссылка"));
    QVERIFY(lines.ruleSync.isEmpty()); // a group's ruleSync is not carried
    const Property member = lines.properties.value(QStringLiteral("Номенклатура"));
    QVERIFY(!member.isSync); // members never search
    QCOMPARE(member.ruleSync, QStringLiteral("Номенклатура"));
    QCOMPARE(member.source, QStringLiteral("Номенклатура"));
    QCOMPARE(member.typeReceiver, QStringLiteral("link"));

    // An empty set: the element and its two attributes only.
    Rules empty;
    QByteArray emptyXml;
    QXmlStreamWriter writer(&emptyXml);
    // Without writeStartDocument there is no XML declaration, so the bytes can be compared as a
    // whole.
    ExchangeData(nullptr, false).createXMLOnRulesExchange(writer, &empty);
    QCOMPARE(emptyXml, QByteArray("<rules type=\"\" versionRules=\"\"/>"));
}

// Feeds the reader hand-made XML with forms that the writer tests do not produce: content ahead of
// the rules, capitalised attribute names, a repeated rule name, odd flags and a faulty number.
void TestExchangeRules::readerRules()
{
    // The content comes first here and has to be skipped, because no rules have been read yet.
    // Rule R appears twice, and the first one carries the odd values that are checked further
    // down.
    const QByteArray xml =
        "<root><content><x/></content><rules Type=\"data\" VersionRules=\"2.0\">"
        "<rule name=\"R\"><source>S</source><syncByUID>True</syncByUID><notCreateNew>true</notCreateNew>"
        "<scriptBeforeDownload base64=\"\">" + QByteArray("ок").toBase64() + "</scriptBeforeDownload>"
        "<properties><property name=\"p\" forSync=\"false\"><source type=\"string\">f</source><order>7x</order>"
        "</property><property name=\"q\"><order>7</order></property></properties></rule>"
        "<rule name=\"R\"><source>second</source></rule></rules></root>";
    QXmlStreamReader reader(xml);
    QMap<QString, QVariant> info;
    QScopedPointer<Rules> rules(ExchangeData::getRulesExchangeOnXML(reader, info));
    QCOMPARE(rules->type, QStringLiteral("data"));
    QCOMPARE(rules->versionRules, QStringLiteral("2.0"));
    // Rules are kept by name, so the second R takes the place of the first.
    QCOMPARE(rules->rules.size(), 1);
    QCOMPARE(rules->rules.value(QStringLiteral("R"))->source, QStringLiteral("second")); // the later one

    // The second R is cut out, as it would otherwise hide the first one and its values.
    QXmlStreamReader first(QByteArray(xml).replace("<rule name=\"R\"><source>second</source></rule>", ""));
    QScopedPointer<Rules> one(ExchangeData::getRulesExchangeOnXML(first, info));
    const Rule *rule = one->rules.value(QStringLiteral("R"));
    // The flag is initially true, so false here comes from the text "True" having been read and
    // not accepted.
    QVERIFY(!rule->syncByUID); // only "true" is true
    QVERIFY(rule->overwrite);  // absent: initial value
    QCOMPARE(rule->scriptBeforeDownload, QStringLiteral("ок"));
    QVERIFY(rule->properties.value(QStringLiteral("p")).isSync); // present, whatever its value
    // "7x" is not a number as a whole, so the order becomes 0 and not 7.
    QCOMPARE(rule->properties.value(QStringLiteral("p")).order, 0);
    QCOMPARE(rule->properties.value(QStringLiteral("q")).order, 7);

    // Rules first: reading stops at the content.
    QXmlStreamReader rulesFirst(QByteArray("<root><rules type=\"data\"><rule name=\"A\"/></rules><content><broken></content></root>"));
    // The content is not well-formed: "broken" is never closed. That no error is reported below
    // proves the reader did not go into it.
    QScopedPointer<Rules> stopped(ExchangeData::getRulesExchangeOnXML(rulesFirst, info));
    QCOMPARE(stopped->rules.size(), 1);
    QVERIFY(!info.contains(QStringLiteral("xmlParsingEror")));

    // An element inside a header value is a reader error.
    QXmlStreamReader broken(QByteArray("<root><packageInfo><a><b/></a></packageInfo></root>"));
    QScopedPointer<Rules> none(ExchangeData::getRulesExchangeOnXML(broken, info));
    // Even on an error a set is returned, only without rules, so a caller has to look into the
    // info map to tell a failure from an empty set.
    QVERIFY(none->rules.isEmpty());
    QVERIFY(info.value(QStringLiteral("xmlParsingEror")).toString().contains(QStringLiteral("Строка 1. Колонка")));
}

// Crosses three places with four spellings of one value, which gives 12 rows. Only the spelling
// broken into lines is accepted.
void TestExchangeRules::aValueThatIsNoBase64RefusesTheSet_data()
{
    QTest::addColumn<QByteArray>("element"); // where the value stands: a set's script, a rule's, a header value
    QTest::addColumn<QByteArray>("base64");
    QTest::addColumn<bool>("read");
    const QList<QByteArray> elements{"scriptBeforeDownload", "scriptAfterDownload", "sender"};
    for (const QByteArray &element : elements) {
        // Line breaks before, inside and after the value are allowed, as encoders often wrap long
        // Base64.
        QTest::addRow("%s, in lines", element.constData()) << element << QByteArray("\r\n0KHQsNGF0LDR\r\ngD4/fg==\r\n") << true;
        // The same value with "_" in place of "/": the URL alphabet is not accepted as a
        // substitute.
        QTest::addRow("%s, base64url", element.constData()) << element << QByteArray("0KHQsNGF0LDRgD4_fg==") << false;
        // Qt's default decoding skips a foreign character such as "*" and would return the right
        // text; here it must lead to a refusal.
        QTest::addRow("%s, a stray letter", element.constData()) << element << QByteArray("0KHQsNGF0LDRgD4*/fg==") << false;
        // Correct Base64, but the text is cut: 12 characters give 9 bytes, while the five Cyrillic
        // letters need 10 in UTF-8. The last letter is left with one of its two bytes.
        QTest::addRow("%s, cut inside a letter", element.constData()) << element << QByteArray("0KHQsNGF0LDR") << false;
    }
}

// A script or a header value of the rules that is not whole Base64 refuses
// the set, naming the element: no rule and no script of the set is read
// (the import would run the rules with another script, decoded leniently,
// or with none).
void TestExchangeRules::aValueThatIsNoBase64RefusesTheSet()
{
    QFETCH(QByteArray, element);
    QFETCH(QByteArray, base64);
    QFETCH(bool, read);
    const QByteArray value = "<" + element + " base64=\"\">" + base64 + "</" + element + ">";
    // The value under test goes to one of three places: the header, the set or rule R. A good
    // script stands before the rules and a good rule T after R, so a refusal must discard what was
    // read earlier and must not keep what follows.
    QByteArray xml = "<root><packageInfo>" + (element == "sender" ? value : QByteArray()) + "</packageInfo>"
                     "<rules type=\"data\" versionRules=\"2.1\"><scriptDownloadData base64=\"\">eA==</scriptDownloadData>"
                     + (element == "scriptAfterDownload" ? value : QByteArray()) + "<rule name=\"R\"><source>S</source>"
                     + (element == "scriptBeforeDownload" ? value : QByteArray())
                     + "</rule><rule name=\"T\"><source>U</source></rule></rules></root>";
    QXmlStreamReader reader(xml);
    QMap<QString, QVariant> info;
    QScopedPointer<Rules> rules(ExchangeData::getRulesExchangeOnXML(reader, info));
    // A refused set is still an object, not a null pointer.
    QVERIFY(rules);
    if (read) {
        QVERIFY2(!info.contains(QStringLiteral("xmlParsingEror")), qPrintable(info.value("xmlParsingEror").toString()));
        QCOMPARE(rules->rules.size(), 2);
        QCOMPARE(rules->scriptDownloadData, QStringLiteral("x"));
        // The ending ">?~" brings a "/" into the encoded form, the character in which the two
        // Base64 alphabets differ.
        const QString sugar = QStringLiteral("Сахар>?~");
        if (element == "sender")
            QCOMPARE(info.value(QStringLiteral("sender")).toString(), sugar);
        else if (element == "scriptAfterDownload")
            QCOMPARE(rules->scriptAfterDownload, sugar);
        else
            QCOMPARE(rules->rules.value(QStringLiteral("R"))->scriptBeforeDownload, sugar);
        return;
    }
    // Neither R, which may hold the bad value, nor the sound rule T may remain.
    QVERIFY(rules->rules.isEmpty());
    // Nor a script of the set read before the value: the whole-import
    // script of a refused set ran with no rules.
    QCOMPARE(rules->scriptDownloadData, QString());
    QVERIFY2(info.value(QStringLiteral("xmlParsingEror"))
                 .toString()
                 .startsWith(QStringLiteral("Значение %1 не читается как Base64.").arg(QString::fromLatin1(element))),
             qPrintable(info.value("xmlParsingEror").toString()));
    // For the sender rows this shows that a value that could not be decoded is not passed on in
    // any form; the other rows have no sender in their header.
    QVERIFY(!info.contains(QStringLiteral("sender")));
}

// An empty refusal marks a row that must be written and read back; otherwise the text is the
// expected end of the error message.
void TestExchangeRules::namesRoundTripOrAreRefused_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal");
    // Written and read back as they are.
    QTest::newRow("markup and blanks") << QByteArray("UTF-8") << QStringLiteral("<&\"'>\t\n\r x") << QString();
    // The emoji takes two UTF-16 units in a QString. As a proper pair they are valid, unlike the
    // single half in the row for the lone surrogate.
    QTest::newRow("beyond the basic plane") << QByteArray("UTF-8") << QString::fromUtf8("Смайл 😀 日本") << QString();
    QTest::newRow("euro in windows-1251") << QByteArray("windows-1251") << QString::fromUtf8("Цена €") << QString();
    // Refused with the rule and the character named.
    QTest::newRow("lone surrogate") << QByteArray("UTF-8") << QStringLiteral("E") + QChar(0xD800)
                                    << QStringLiteral("знак U+D800 недопустим в XML");
    // XML 1.0 does not allow this character even as a numeric reference, so escaping cannot help
    // and refusal is what remains.
    QTest::newRow("control character") << QByteArray("UTF-8") << QStringLiteral("F") + QChar(0x1)
                                       << QStringLiteral("знак U+0001 недопустим в XML");
    QTest::newRow("U+FFFF") << QByteArray("UTF-8") << QStringLiteral("G") + QChar(0xFFFF)
                            << QStringLiteral("знак U+FFFF недопустим в XML");
    // The Cyrillic letters and the blank fit the encoding; the message names the first character
    // that does not, U+65E5, and not the one after it.
    QTest::newRow("not in windows-1251") << QByteArray("windows-1251") << QString::fromUtf8("Товар 日本")
                                         << QStringLiteral("знак U+65E5 нельзя записать в кодировке windows-1251");
    // The message gives the whole code point U+1F600, not the two surrogates that stand for it in
    // memory.
    QTest::newRow("emoji in ISO-8859-1") << QByteArray("ISO-8859-1") << QString::fromUtf8("x 😀")
                                         << QStringLiteral("знак U+1F600 нельзя записать в кодировке ISO-8859-1");
}

// Seven rules, the last named with the text of the row (the rule, its
// source, a property and a part's member too): all seven come back with
// their names and sources, or the set is refused with a message and the
// writer gets nothing of it.
void TestExchangeRules::namesRoundTripOrAreRefused()
{
    QFETCH(QByteArray, codec);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    Rules rules(QStringList(), false);
    rules.type = QStringLiteral("data");
    // Six ordinary rules surround the odd one, so a refusal is seen to stop the sound ones as
    // well.
    for (int i = 1; i <= 6; ++i) {
        const QString plain = QStringLiteral("Правило%1").arg(i);
        rules.rules.insert(plain, new Rule(plain, plain));
    }
    // The receiver contains a carriage return with a line feed. An XML parser turns a raw pair
    // into a single line feed, so it must be written in a form that survives that.
    Rule *odd = new Rule(name, name + QStringLiteral(" источник"), QStringLiteral("r\r\n") + name);
    odd->properties.insert(name, Property(name, QStringLiteral("string"), QString(), 1, false, false));
    Property part(QStringLiteral("Часть"), QStringLiteral("part"), QString(), 2, true, false);
    // The name is used as the member's key, its source and its link, which puts it into each of
    // these places in the XML.
    part.properties.insert(name, Property(name, QStringLiteral("link"), name, 1, false, false));
    odd->properties.insert(part.name, part);
    rules.rules.insert(name, odd);

    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    // The codec must be set before writeStartDocument, which states the encoding in the XML
    // declaration.
    writer.setCodec(codec.constData());
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("root"));
    // Taken while the start tag of root is still open in the writer. Anything written afterwards,
    // even the ">" that closes the tag, would change the bytes and fail the comparison below.
    const QByteArray before = xml;
    ExchangeData exchange(nullptr, false);
    const bool written = exchange.createXMLOnRulesExchange(writer, &rules);
    if (!refusal.isEmpty()) {
        QVERIFY(!written);
        QVERIFY2(exchange.getLastError().startsWith(QStringLiteral("Правила обмена не могут быть записаны: Правило «")),
                 qPrintable(exchange.getLastError()));
        QVERIFY2(exchange.getLastError().endsWith(refusal), qPrintable(exchange.getLastError()));
        QCOMPARE(xml, before);
        // The static check gives the same reason without a writer. section() takes everything
        // after the first ": ", so a further ": " in the message would not cut it short.
        QCOMPARE(ExchangeData::unwritableRulesText(&rules, QTextCodec::codecForName(codec)),
                 exchange.getLastError().section(QStringLiteral(": "), 1, -1));
        return;
    }
    QVERIFY2(written, qPrintable(exchange.getLastError()));
    // Closes the root element opened above, so the rules element must already have been closed by
    // the call that wrote it.
    writer.writeEndElement();
    writer.writeEndDocument();
    QVERIFY(!writer.hasError());
    QXmlStreamReader reader(xml);
    QMap<QString, QVariant> info;
    QScopedPointer<Rules> read(ExchangeData::getRulesExchangeOnXML(reader, info));
    QVERIFY2(!info.contains(QStringLiteral("xmlParsingEror")), qPrintable(info.value("xmlParsingEror").toString()));
    QCOMPARE(read->rules.size(), 7);
    // Both maps sort by key, so equal lists mean equal names, including the odd one with its
    // blanks and line breaks.
    QCOMPARE(read->rules.keys(), rules.rules.keys());
    const Rule *back = read->rules.value(name);
    QVERIFY(back);
    QCOMPARE(back->source, odd->source);
    QCOMPARE(back->receiver, odd->receiver);
    QCOMPARE(back->properties.keys(), odd->properties.keys());
    QCOMPARE(back->properties.value(name).source, name);
    QCOMPARE(back->properties.value(part.name).properties.keys(), QStringList{name});
    QCOMPARE(back->properties.value(part.name).properties.value(name).ruleSync, name);
}

// Checks the form handed to scripts: nested maps keyed by name, from the set through rules and
// properties to the members of a part. Empty collections are left out instead of being written as
// empty values.
void TestExchangeRules::mapFormForScripts()
{
    QScopedPointer<Rules> rules(sampleRules());
    rules->idProtocol = 4;
    const QVariantMap map = rules->toVariantMap();
    QCOMPARE(map.value(QStringLiteral("idProtocol")).toULongLong(), qulonglong(4));
    QCOMPARE(map.value(QStringLiteral("objectsNotUploadOnLink")).toList(), QVariantList{QStringLiteral("Склады")});
    // Scripts of the whole exchange and the private lists are not part of it.
    QVERIFY(!map.contains(QStringLiteral("scriptUploadData")));
    QVERIFY(!map.contains(QStringLiteral("hashSumFields")));
    const QVariantMap ruleMaps = map.value(QStringLiteral("rules")).toMap();
    QCOMPARE(ruleMaps.keys(), (QStringList{QStringLiteral("Заказы"), QStringLiteral("Номенклатура")})); // the null entry is left out
    const QVariantMap orders = ruleMaps.value(QStringLiteral("Заказы")).toMap();
    QVERIFY(!orders.contains(QStringLiteral("listPropertiesSync")));
    const QVariantMap lines =
        orders.value(QStringLiteral("properties")).toMap().value(QStringLiteral("СтрокиЗаказа")).toMap();
    QVERIFY(lines.value(QStringLiteral("isGroup")).toBool());
    // The stored order, 2 x 10, is what scripts see.
    QCOMPARE(lines.value(QStringLiteral("order")).toInt(), 20);
    const QVariantMap member =
        lines.value(QStringLiteral("properties")).toMap().value(QStringLiteral("Номенклатура")).toMap();
    QCOMPARE(member.value(QStringLiteral("ruleSync")).toString(), QStringLiteral("Номенклатура"));
    QVERIFY(!member.contains(QStringLiteral("properties")));
    // A set without rules or lists carries neither key.
    const QVariantMap empty = Rules().toVariantMap();
    QVERIFY(!empty.contains(QStringLiteral("rules")));
    QVERIFY(!empty.contains(QStringLiteral("objectsNotUploadOnLink")));
    QCOMPARE(empty.value(QStringLiteral("addRulesInFile")).toBool(), true);
    // Every scalar field is written: 17 keys of a bare set and of a bare
    // rule, 14 of a property without members; ids keep their 64 bits.
    QCOMPARE(empty.size(), 17);
    // A field added to one of the three types changes these counts, so the number has to be
    // adjusted together with the map form.
    QCOMPARE(Rule(QStringLiteral("r"), QStringLiteral("t")).toVariantMap().size(), 17);
    QCOMPARE(member.size(), 14);
    Rules wide;
    // The value is 2^32 + 5. Cut to 32 bits it would come back as 5.
    wide.idProtocol = Q_UINT64_C(4294967296) + 5;
    QCOMPARE(wide.toVariantMap().value(QStringLiteral("idProtocol")).toULongLong(), Q_UINT64_C(4294967301));
}

// Supplies main(), which creates the application object and runs the slots of the class.
QTEST_MAIN(TestExchangeRules)
#include "tst_exchangerules.moc"
