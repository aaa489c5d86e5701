// What exchange scripts see: the exchanged object with its properties and
// record parts, the parameters of a whole exchange, rule scripts run with
// globals or in a prepared engine, and exports and imports handed to a
// script.
#include "exchangedata.h"
#include "objectexchange.h"

#include "platformtestenv.h"
#include "zoneswap.h"

#include <QScriptEngine>
#include <QtTest>

#include <ctime>

namespace {

// Checks how ExchangeData runs script text and how ObjectExchange and ParametersExchange carry
// data between C++ and that text. Probe re-exports the inherited executeScript overloads publicly,
// so the rule script tests can call them directly. The first four tests use the data objects
// without an engine; the later ones pass them to scripts and read results back from the object,
// the caller's map, the return code or getLastError. Each test builds its own objects, so tests
// share just the core globals that initTestCase sets up before them.
class Probe : public ExchangeData
{
public:
    Probe() : ExchangeData(nullptr, false) {}
    using ExchangeData::executeScript;
};

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in declaration order. A
// slot named after a test with the suffix _data supplies its rows, so both names must change
// together.
class TestExchangeScript : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::initCoreGlobals(0); }
    void objectProperties();
    void recordParts();
    void copiesAndDates();
    void parameters();
    void ruleScriptWithGlobals();
    void ruleScriptInAPreparedEngine();
    void wholeExchangeByScript();
    void theEndOfAWholeExchangeScript_data();
    void theEndOfAWholeExchangeScript();
};

// Works on a list that may hold the same name twice. The appends bypass addProperty to create that
// duplicate; addProperty then overwrites the first match and leaves the second, so "a" holds 3 and
// 2 afterwards.
void TestExchangeScript::objectProperties()
{
    ObjectExchange object(QStringLiteral("Товар"));
    QCOMPARE(object.entityName, QStringLiteral("Товар"));
    object.properties.append(ObjectExchange::Property(QStringLiteral("a"), QStringLiteral("1")));
    object.properties.append(ObjectExchange::Property(QStringLiteral("a"), QStringLiteral("2")));
    object.addProperty(QStringLiteral("a"), QStringLiteral("3"));
    QCOMPARE(object.properties.at(0).value, QStringLiteral("3"));
    QCOMPARE(object.properties.at(1).value, QStringLiteral("2"));
    QCOMPARE(object.getProperty(QStringLiteral("a")).toString(), QStringLiteral("3"));
    object.addProperty(QStringLiteral("b"), QStringLiteral("new"));
    QCOMPARE(object.properties.size(), 3);
    // setProperty changes existing properties and ignores an unknown name, unlike addProperty,
    // which has just grown the list from two entries to three. Reading the unknown name compares
    // equal to an empty string.
    object.setProperty(QStringLiteral("missing"), QStringLiteral("x"));
    QCOMPARE(object.properties.size(), 3);
    QCOMPARE(object.getProperty(QStringLiteral("missing")), QVariant(QString()));
    // The attribute name decides where the text goes: "entity" and "field" fill the members of
    // those names, while "ruleSync" lands in the attributes map and the ruleSync member stays
    // empty.
    object.setPropertyAttribute(QStringLiteral("b"), QStringLiteral("entity"), QStringLiteral("E"));
    object.setPropertyAttribute(QStringLiteral("b"), QStringLiteral("field"), QStringLiteral("F"));
    object.setPropertyAttribute(QStringLiteral("b"), QStringLiteral("ruleSync"), QStringLiteral("R"));
    // This reference points into the list, so nothing may be appended to properties while it is in
    // use.
    const ObjectExchange::Property &b = object.properties.at(2);
    QCOMPARE(b.entity, QStringLiteral("E"));
    QCOMPARE(b.field, QStringLiteral("F"));
    QVERIFY(b.ruleSync.isEmpty());
    QCOMPARE(b.attributes.value(QStringLiteral("ruleSync")), QStringLiteral("R"));
    // The answer follows the order of the request and keeps an empty string for an unknown name,
    // so position i of the result belongs to name i of the request.
    QCOMPARE(object.getValueProperties({QStringLiteral("b"), QStringLiteral("nope"), QStringLiteral("a")}),
             (QStringList{QStringLiteral("new"), QString(), QStringLiteral("3")}));
    QCOMPARE(ObjectExchange::Property(QStringLiteral("p"), 4).objectIndex, 4);
    QCOMPARE(ObjectExchange::Property(QStringLiteral("p"), QStringLiteral("v")).objectIndex, -1);
}

// Rows are stored as property lists but handed out as maps, so this covers both forms and the row
// indexes at and beyond the ends.
void TestExchangeScript::recordParts()
{
    ObjectExchange object(qulonglong(7));
    // Types are matched to columns by position after the map has sorted its keys, not in the order
    // written here. The keys в, а, б become а, б, в, so the single type goes to "а" and the other
    // two columns get none.
    object.addRecordPartType(QStringLiteral("Строки"),
                             {{QStringLiteral("в"), 3}, {QStringLiteral("а"), 1}, {QStringLiteral("б"), 2}},
                             {QStringLiteral("Тип")});
    const QList<ObjectExchange::Property> row = object.recordParts.value(QStringLiteral("Строки")).first();
    QCOMPARE(row.at(0).name, QStringLiteral("а")); // key order
    QCOMPARE(row.at(0).entity, QStringLiteral("Тип"));
    QVERIFY(row.at(1).entity.isEmpty());
    QVERIFY(row.at(2).entity.isEmpty());
    object.addRecordPart(QStringLiteral("Строки"), {{QStringLiteral("а"), 10}});
    QCOMPARE(object.getRecordPartRows(QStringLiteral("Строки")), 2);
    QCOMPARE(object.getRecordPartRows(QStringLiteral("Нет")), 0);
    // The number 10 comes back as the text "10", since a property keeps its value as a string.
    QCOMPARE(object.getRecordPart(QStringLiteral("Строки"), 1), (QVariantMap{{QStringLiteral("а"), QStringLiteral("10")}}));
    // With two rows the valid indexes are 0 and 1; 2 and -1 give an empty map.
    QVERIFY(object.getRecordPart(QStringLiteral("Строки"), 2).isEmpty());
    QVERIFY(object.getRecordPart(QStringLiteral("Строки"), -1).isEmpty());
    object.setRecordPartPropertyAttribute(QStringLiteral("Строки"), 1, QStringLiteral("а"), QStringLiteral("field"),
                                          QStringLiteral("Код"));
    // Row 5 does not exist, so this call has to be ignored without disturbing row 1, whose field
    // is checked next.
    object.setRecordPartPropertyAttribute(QStringLiteral("Строки"), 5, QStringLiteral("а"), QStringLiteral("field"),
                                          QStringLiteral("x"));
    QCOMPARE(object.recordParts.value(QStringLiteral("Строки")).at(1).first().field, QStringLiteral("Код"));
}

// Copying is partial. The copy constructor takes the id, the abort flag, the entity name and the
// properties but leaves record parts and key value empty; assignment takes the id yet keeps the
// target's own entity name. Code that needs a full duplicate cannot rely on either.
void TestExchangeScript::copiesAndDates()
{
    ObjectExchange original(QStringLiteral("E"));
    original.id = 5;
    original.abort = true;
    original.keyValue = QStringLiteral("k");
    original.addProperty(QStringLiteral("a"), QStringLiteral("1"));
    original.addRecordPart(QStringLiteral("p"), {{QStringLiteral("x"), 1}});
    ObjectExchange copy(original);
    QCOMPARE(copy.id, qulonglong(5));
    QVERIFY(copy.abort);
    QCOMPARE(copy.entityName, QStringLiteral("E"));
    QCOMPARE(copy.properties.size(), 1);
    QVERIFY(copy.recordParts.isEmpty());
    QVERIFY(copy.keyValue.isEmpty());
    ObjectExchange assigned(QStringLiteral("other"));
    assigned = original;
    QCOMPARE(assigned.entityName, QStringLiteral("other"));
    QCOMPARE(assigned.id, qulonglong(5));

    QCOMPARE(original.dateFormat(QStringLiteral("31.12.2020"), QStringLiteral("dd.MM.yyyy"), QStringLiteral("yyyy-MM-dd")),
             QStringLiteral("2020-12-31"));
    // Text that does not fit the input format gives an empty string rather than the unconverted
    // text.
    QCOMPARE(original.dateFormat(QStringLiteral("31.12.2020"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd.MM.yyyy")),
             QString());
    QCOMPARE(original.dateTimeFormat(QStringLiteral("2020-12-31 10:05"), QStringLiteral("yyyy-MM-dd hh:mm"),
                                     QStringLiteral("hh:mm dd.MM")),
             QStringLiteral("10:05 31.12"));
    // A date alone is read as a date, on a day whose midnight a clock
    // change skips too (read as a local midnight it was no time: ""); a
    // time that change skips is written anew as it stands (it was "", the
    // value lost), in a zone whose change falls at another hour likewise.
    {
        // The braces bound the life of this object, so the Berlin block below starts after it is
        // gone. In Santiago the clocks go from 00:00 to 01:00 on this day, so neither 00:00 nor
        // 00:30 exists there.
        const ZoneSwap zoneSwap(QByteArray("America/Santiago"));
        QCOMPARE(original.dateTimeFormat(QStringLiteral("06.09.2026"), QStringLiteral("dd.MM.yyyy"),
                                         QStringLiteral("yyyy-MM-dd")),
                 QStringLiteral("2026-09-06"));
        QCOMPARE(original.dateTimeFormat(QStringLiteral("06.09.2026"), QStringLiteral("dd.MM.yyyy"),
                                         QStringLiteral("yyyy-MM-dd hh:mm")),
                 QStringLiteral("2026-09-06 00:00"));
        QCOMPARE(original.dateTimeFormat(QStringLiteral("06.09.2026 00:30"), QStringLiteral("dd.MM.yyyy hh:mm"),
                                         QStringLiteral("yyyy-MM-dd")),
                 QStringLiteral("2026-09-06"));
        QCOMPARE(original.dateTimeFormat(QStringLiteral("06.09.2026 00:30:15"), QStringLiteral("dd.MM.yyyy hh:mm:ss"),
                                         QStringLiteral("yyyy-MM-ddThh:mm:ss")),
                 QStringLiteral("2026-09-06T00:30:15"));
    }
    {
        // Here the skipped hour runs from 02:00 to 03:00, so 02:30 does not exist, although
        // midnight does.
        const ZoneSwap zoneSwap(QByteArray("Europe/Berlin"));
        QCOMPARE(original.dateTimeFormat(QStringLiteral("2026-03-29 02:30"), QStringLiteral("yyyy-MM-dd hh:mm"),
                                         QStringLiteral("dd.MM.yyyy hh:mm")),
                 QStringLiteral("29.03.2026 02:30"));
        // Quoted text in the output format has to stay literal on this path too; unquoted, Qt
        // would read the "a" as an am/pm marker.
        QCOMPARE(original.dateTimeFormat(QStringLiteral("2026-03-29 02:30"), QStringLiteral("yyyy-MM-dd hh:mm"),
                                         QStringLiteral("dd.MM 'at' hh:mm")),
                 QStringLiteral("29.03 at 02:30"));
    }
}

void TestExchangeScript::parameters()
{
    ParametersExchange parameters({{QStringLiteral("a"), 1}});
    QVERIFY(!parameters.getParam(QStringLiteral("b")).isValid());
    // setParam updates known names and drops unknown ones; addParam is what creates an entry.
    // Hence "b" is absent here and appears after the next call.
    parameters.setParam(QStringLiteral("b"), 2);
    QVERIFY(!parameters.params.contains(QStringLiteral("b")));
    parameters.addParam(QStringLiteral("b"), 2);
    parameters.setParam(QStringLiteral("a"), 3);
    QCOMPARE(parameters.params, (QVariantMap{{QStringLiteral("a"), 3}, {QStringLiteral("b"), 2}}));
}

// The script reads the text "10", multiplies it by the global 3 and stores the result as "30";
// both the new property and the abort flag must show on the C++ object.
void TestExchangeScript::ruleScriptWithGlobals()
{
    Probe exchange;
    ObjectExchange object(QStringLiteral("Товар"));
    object.addProperty(QStringLiteral("Цена"), QStringLiteral("10"));
    QVariantMap globals{{QStringLiteral("factor"), 3}};
    exchange.executeScript(QStringLiteral("var p = objectExchange.getProperty('Цена') * factor;\n"
                                          "objectExchange.addProperty('Сумма', '' + p);\n"
                                          "objectExchange.abort = true;"),
                           &object, globals);
    QCOMPARE(object.getProperty(QStringLiteral("Сумма")).toString(), QStringLiteral("30"));
    QVERIFY(object.abort);
    // executeScript adds its own entries to the caller's map, so the map is changed in place and
    // must be a modifiable variable.
    QVERIFY(globals.contains(QStringLiteral("objectExchange")));
    QVERIFY(globals.contains(QStringLiteral("objectDataHelper")));
}

void TestExchangeScript::ruleScriptInAPreparedEngine()
{
    Probe exchange;
    QScriptEngine engine;
    ObjectExchange first(QStringLiteral("a"));
    ObjectExchange second(QStringLiteral("b"));
    // The assignment without var makes "seen" a global. The first run sets it to 0 and counts to
    // 1; the second finds it and counts to 2, while objectExchange already refers to the second
    // object.
    const QString script = QStringLiteral("if (typeof seen == 'undefined') seen = 0; seen++;\n"
                                          "objectExchange.addProperty('n', '' + seen);");
    exchange.executeScript(script, &engine, &first);
    exchange.executeScript(script, &engine, &second);
    QCOMPARE(first.getProperty(QStringLiteral("n")).toString(), QStringLiteral("1"));
    QCOMPARE(second.getProperty(QStringLiteral("n")).toString(), QStringLiteral("2")); // the engine kept its globals
    // A null engine must be tolerated; nothing is checked afterwards, so returning normally is the
    // whole requirement.
    exchange.executeScript(script, static_cast<QScriptEngine *>(nullptr), &first);
}

void TestExchangeScript::wholeExchangeByScript()
{
    Probe exchange;
    ExchangeData::RulesExchange rules(QStringList(), false);
    // The bare return is legal because the text runs as a function body. Joining parameter "v",
    // rule type "data" and file name "in.xml" gives "v-data-in.xml".
    rules.scriptUploadData = QStringLiteral(
        "objectParameters.addParam('added', 1);\n"
        "return objectParameters.getParam('p') + '-' + rulesExchange.type + '-' + fileForLoad;");
    QVariantMap params{{QStringLiteral("parameters"), QVariantMap{{QStringLiteral("p"), QStringLiteral("v")}}},
                       {QStringLiteral("nameXMLFileForLoad"), QStringLiteral("in.xml")}};
    QCOMPARE(exchange.uploadDataByScript(&rules, params), 0);
    QCOMPARE(params.value(QStringLiteral("exchangeOutputData")).toString(), QStringLiteral("v-data-in.xml"));
    // A parameter added by the script stays in the script's parameter object and is not copied
    // back to the caller's map.
    QVERIFY(!params.value(QStringLiteral("parameters")).toMap().contains(QStringLiteral("added")));

    rules.scriptDownloadData = QStringLiteral("objectParameters.abort = true; objectParameters.textInfo = 'плохо';");
    // Starting from an empty map shows that the call creates both keys itself; the output stays
    // invalid because this script returns nothing.
    QVariantMap bare;
    QCOMPARE(exchange.downloadDataByScript(&rules, bare), 41);
    QCOMPARE(exchange.getLastError(), QStringLiteral("Ошибка загрузки объекта плохо"));
    QVERIFY(bare.contains(QStringLiteral("parameters")));
    QVERIFY(bare.contains(QStringLiteral("exchangeOutputData")));
    QVERIFY(!bare.value(QStringLiteral("exchangeOutputData")).isValid());
}

void TestExchangeScript::theEndOfAWholeExchangeScript_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("code");
    QTest::addColumn<QVariant>("output");
    QTest::addColumn<QString>("error");
    QTest::newRow("a value returned") << QStringLiteral("return 5;") << 0 << QVariant(5) << QString();
    // The return after the throw would give 5 if execution went on, so an invalid output proves
    // that it stopped.
    QTest::newRow("an uncaught exception") << QStringLiteral("throw new Error('x');\nreturn 5;") << 41 << QVariant()
                                           << QStringLiteral("Ошибка загрузки объекта Error: x");
    QTest::newRow("a thrown text") << QStringLiteral("throw 'x';") << 41 << QVariant()
                                   << QStringLiteral("Ошибка загрузки объекта x");
    QTest::newRow("an exception after the abort")
        << QStringLiteral("objectParameters.abort = true; objectParameters.textInfo = 'до';\nthrow new Error('x');")
        << 41 << QVariant() << QStringLiteral("Ошибка загрузки объекта до");
    QTest::newRow("an exception the script catches")
        << QStringLiteral("try { throw new Error('x'); } catch (e) {}\nreturn 7;") << 0 << QVariant(7) << QString();
}

// The output of a whole exchange by script is what its main function
// returns; a run that ends in an uncaught exception has none (not the
// thrown value), and answers 41: with the thrown text, or with the text of
// the abort the script had set before.
void TestExchangeScript::theEndOfAWholeExchangeScript()
{
    QFETCH(QString, script);
    QFETCH(int, code);
    QFETCH(QVariant, output);
    QFETCH(QString, error);
    Probe exchange;
    ExchangeData::RulesExchange rules(QStringList(), false);
    for (const bool upload : {true, false}) {
        (upload ? rules.scriptUploadData : rules.scriptDownloadData) = script;
        // The earlier output is planted so that a failed run which merely left the old value in
        // place would be caught.
        QVariantMap params{{QStringLiteral("exchangeOutputData"), QStringLiteral("earlier")}};
        QCOMPARE(upload ? exchange.uploadDataByScript(&rules, params) : exchange.downloadDataByScript(&rules, params),
                 code);
        QCOMPARE(exchange.getLastError(), error);
        const QVariant given = params.value(QStringLiteral("exchangeOutputData"));
        // Validity is compared first because an invalid variant converts to 0 and could pass for a
        // real number.
        QVERIFY2(given.isValid() == output.isValid(), qPrintable(given.toString()));
        if (output.isValid())
            QCOMPARE(given.toInt(), output.toInt());
    }
}

QTEST_MAIN(TestExchangeScript)
#include "tst_exchangescript.moc"
