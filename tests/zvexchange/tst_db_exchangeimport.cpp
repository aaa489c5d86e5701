// Import of exchange files with version 2.1 records on the demo database:
// re-importing an exported file adds no row and no table-part row, copies
// under new keys hold the values of the originals with their links and
// lines, and every failure (a name the rules or the metadata do not know, a
// value the database refuses, a malformed file) leaves the database as it
// was.
#include "exchangedata.h"

#include "demoprotocol.h"
#include "log.h"
#include "objectdatatestenv.h"
#include "outsidexml.h"
#include "scripthelper.h"

#include <QAction>
#include <QBuffer>
#include <QRegularExpression>
#include <QScriptEngineDebugger>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using Rules = ExchangeData::RulesExchange;

namespace {

// Records of the demo protocol are found by name, tax number and order
// number.
const char *searchSql = R"sql(
UPDATE s_content.dict_entity_conversion_rules SET match_by_uuid = false WHERE protocol_id = 10;
UPDATE s_content.dict_field_conversion_rules SET perform_search = true WHERE id IN (101, 105, 106);
)sql";

const char *countsSql = "SELECT (SELECT count(*) FROM s_content.dict_goods) || '/' || "
                        "(SELECT count(*) FROM s_content.dict_organizations) || '/' || "
                        "(SELECT count(*) FROM s_content.func_orders) || '/' || "
                        "(SELECT count(*) FROM s_content.part_order_lines)";

} // namespace

class TestExchangeImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void copiesHoldTheOriginalsValuesAndReimportAddsNothing();
    void aRuleSyncingByUuidIsFoundByUuid();
    void failuresLeaveTheDatabase_data();
    void failuresLeaveTheDatabase();
    void theFileIsOnlyRead();
    void filesWithADtdAreRefused_data();
    void filesWithADtdAreRefused();
    void unresolvedLinkWithoutStop_data();
    void unresolvedLinkWithoutStop();
    void scriptsOfTheImport_data();
    void scriptsOfTheImport();
    void aScriptThatFailsFailsTheImport_data();
    void aScriptThatFailsFailsTheImport();
    void linkSearchFieldsCompareTheDisplayText_data();
    void linkSearchFieldsCompareTheDisplayText();
    void searchValuesWithTheSignsOfAnArrayAreFound();
    void oneRecordPerKeyOfTheFile();
    void usersArriveWithoutPasswords();
    void keysOfTwoFieldsKeepTheirParts();
    void linksOfVersion20Values_data();
    void linksOfVersion20Values();
    void unknownPropertiesOfVersion20_data();
    void unknownPropertiesOfVersion20();
    void recordsOfAMissingRuleUnderRulesOfVersion20_data();
    void recordsOfAMissingRuleUnderRulesOfVersion20();
    void onlyTheFilesRowsReplaced_data();
    void onlyTheFilesRowsReplaced();
    void theBatchesOfAFileWriteWhatOneBatchWrites_data();
    void theBatchesOfAFileWriteWhatOneBatchWrites();
    void aNumberKeyFindsItsRecordWrittenAnyWay_data();
    void aNumberKeyFindsItsRecordWrittenAnyWay();
    void aValueThatIsNoBase64FailsTheImport_data();
    void aValueThatIsNoBase64FailsTheImport();
    void aHeaderValueThatIsNoBase64FailsTheImport();

private:
    QByteArray exported();
    int import(const QByteArray &xml, const QVariantMap &params = QVariantMap());
    QString counts() { return db.query(QString::fromLatin1(countsSql)).value(0); }
    zvtest::TestDatabase db{QStringLiteral("zvimport")};
    QTemporaryDir dir;
};

void TestExchangeImport::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    QVERIFY(dir.isValid());
    zvtest::initObjectDataGlobals(0x001f0000);
    QString error;
    QVERIFY2(zvtest::openObjectDataDemo(db, &error), qPrintable(error));
    QVERIFY2(db.runSql(QString::fromUtf8(protocolSql), &error), qPrintable(error));
    QVERIFY2(db.runSql(QString::fromUtf8(searchSql), &error), qPrintable(error));
    createExchangeData();
}

QByteArray TestExchangeImport::exported()
{
    QByteArray xml;
    QBuffer buffer(&xml);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    if (objectExchangeData->uploadDataOnProtocolToStream(10, QVariantMap(), writer) != 0)
        return QByteArray();
    return xml;
}

int TestExchangeImport::import(const QByteArray &xml, const QVariantMap &params)
{
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    if (!rules)
        return -1;
    rules->versionRules = QStringLiteral("2.1");
    QXmlStreamReader reader(xml);
    return objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), params);
}

void TestExchangeImport::copiesHoldTheOriginalsValuesAndReimportAddsNothing()
{
    QByteArray xml = exported();
    QVERIFY(!xml.isEmpty());
    // The exported file read back into its own database changes nothing.
    const QString original = counts();
    QVERIFY2(import(xml) == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(counts(), original);
    QCOMPARE(objectExchangeData->getCountInsertedItems(), 0);
    QCOMPARE(objectExchangeData->getCountUpdatedItems(), 5);

    // The goods and the order get new keys (in their records and in the
    // links to them); the organization keeps its own, so the copy of the
    // order links the existing record.
    const QStringList names{QStringLiteral("Продукты"), QStringLiteral("Чай чёрный"), QStringLiteral("Кофе молотый"),
                            QStringLiteral("З-0001")};
    for (const QString &name : names)
        xml.replace(QStringLiteral(">%1<").arg(name).toUtf8(), QStringLiteral(">%1 (копия)<").arg(name).toUtf8());
    const QStringList before = counts().split(QLatin1Char('/'));
    QVERIFY2(import(xml) == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(objectExchangeData->getCountInsertedItems(), 4);
    QCOMPARE(objectExchangeData->getCountUpdatedItems(), 1);
    const QStringList after = counts().split(QLatin1Char('/'));
    QCOMPARE(after.at(0).toInt(), before.at(0).toInt() + 3);
    QCOMPARE(after.at(1).toInt(), before.at(1).toInt());
    QCOMPARE(after.at(2).toInt(), before.at(2).toInt() + 1);
    QCOMPARE(after.at(3).toInt(), before.at(3).toInt() + 2);

    // Joined on the key, the copies hold the originals' values, and their
    // links point at the copies.
    QCOMPARE(db.query(QStringLiteral(
                 "SELECT a.name || '=' || (a.price IS NOT DISTINCT FROM b.price) || '/' "
                 "|| coalesce(pa.name, '-') || '>' || coalesce(pb.name, '-') "
                 "FROM s_content.dict_goods a JOIN s_content.dict_goods b ON b.name = a.name || ' (копия)' "
                 "LEFT JOIN s_content.dict_goods pa ON pa.id = a.parent LEFT JOIN s_content.dict_goods pb ON pb.id = b.parent "
                 "ORDER BY a.name")),
             (QStringList{QStringLiteral("Кофе молотый=true/Продукты>Продукты (копия)"),
                          QStringLiteral("Продукты=true/->-"),
                          QStringLiteral("Чай чёрный=true/Продукты>Продукты (копия)")}));
    QCOMPARE(db.query(QStringLiteral(
                 "SELECT (a.order_date = b.order_date) || '/' || (a.organization = b.organization) || '/' || "
                 "(SELECT string_agg(q.quantity::text || '@' || g.name, ',' ORDER BY q.quantity) "
                 " FROM s_content.part_order_lines q JOIN s_content.dict_goods g ON g.id = q.goods WHERE q.link = b.id) "
                 "FROM s_content.func_orders a JOIN s_content.func_orders b ON b.number = a.number || ' (копия)'")),
             QStringList{QStringLiteral("true/true/2@Кофе молотый (копия),10@Чай чёрный (копия)")});

    // The same file again: every record is found and updated, no row and no
    // table-part row is added.
    const QString written = counts();
    for (int round = 0; round < 2; ++round) {
        QVERIFY2(import(xml) == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
        QCOMPARE(objectExchangeData->getAllErrorsExchange(), QString());
        QCOMPARE(counts(), written);
        QCOMPARE(objectExchangeData->getCountInsertedItems(), 0);
        QCOMPARE(objectExchangeData->getCountUpdatedItems(), 5);
    }
    QCOMPARE(objectExchangeData->getExchangeInformations()
                 .value(QStringLiteral("packageInfo"))
                 .toMap()
                 .value(QStringLiteral("versionRules"))
                 .toString(),
             QStringLiteral("2.1"));
}

// A rule that syncs by uuid and has search fields as well (the demo's
// "Контрагенты") is keyed by uuid in the export, its records and the links
// to them: the import finds them by uuid, so an unchanged export of it reads
// back into its own database changing nothing.
void TestExchangeImport::aRuleSyncingByUuidIsFoundByUuid()
{
    QString error;
    QVERIFY2(db.runSql(QStringLiteral("UPDATE s_content.dict_entity_conversion_rules SET match_by_uuid = true, "
                                      "do_not_create = true WHERE id = 102"),
                       &error),
             qPrintable(error));
    auto restore = qScopeGuard([this] {
        db.runSql(QStringLiteral("UPDATE s_content.dict_entity_conversion_rules SET match_by_uuid = false, "
                                 "do_not_create = false WHERE id = 102"));
    });
    const QByteArray xml = exported();
    QVERIFY(!xml.isEmpty());
    const QString original = counts();
    const QString links = db.query(QStringLiteral("SELECT string_agg(number || '>' || coalesce(organization::text, '-'), ',' "
                                                  "ORDER BY number) FROM s_content.func_orders"))
                              .value(0);
    QVERIFY2(import(xml) == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(counts(), original);
    QCOMPARE(db.query(QStringLiteral("SELECT string_agg(number || '>' || coalesce(organization::text, '-'), ',' "
                                     "ORDER BY number) FROM s_content.func_orders"))
                 .value(0),
             links);
}

void TestExchangeImport::failuresLeaveTheDatabase_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<int>("code");

    // A property name the rules do not know, even one looking like SQL.
    QTest::newRow("unknown property") << "<Номер>" << "<Номер_OR_1>1</Номер_OR_1><Номер>" << QVariantMap() << 21;
    QTest::newRow("unknown rule") << "Заказы>" << "Заказы2>" << QVariantMap() << 2;
    // The database refuses the value: the rows written before roll back.
    QTest::newRow("bad number") << "<Цена>" << "<Цена>x" << QVariantMap() << 26;
    // "nan" and "inf" read as numbers, but as none a price can be: the
    // database stored NaN and the import told a success.
    QTest::newRow("not a number") << "<Цена>120.5<" << "<Цена>nan<" << QVariantMap() << 14;
    QTest::newRow("NaN") << "<Цена>450<" << "<Цена> NaN <" << QVariantMap() << 14;
    QTest::newRow("infinity") << "<Цена>120.5<" << "<Цена>-inf<" << QVariantMap() << 14;
    QTest::newRow("malformed") << "</content>" << "</contents>" << QVariantMap() << 18;
    QTest::newRow("link to nothing")
        << "<Организация>" << "<Организация>nope"
        << QVariantMap() << 24;
}

void TestExchangeImport::failuresLeaveTheDatabase()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QVariantMap, params);
    QFETCH(int, code);
    QByteArray xml = exported();
    QVERIFY(!xml.isEmpty());
    const QString snapshot = db.query(QStringLiteral(
        "SELECT md5(string_agg(t::text, ',' ORDER BY t::text)) FROM (SELECT g::text AS t FROM s_content.dict_goods g "
        "UNION ALL SELECT o::text FROM s_content.func_orders o UNION ALL SELECT l::text FROM s_content.part_order_lines l "
        "UNION ALL SELECT r::text FROM s_content.dict_organizations r) x")).value(0);
    QVERIFY2(xml.contains(from.toUtf8()), qPrintable(from));
    // Changes to the kept values make sure something is written before the failure.
    xml.replace("<Наименование>", "<Наименование>*");
    xml.replace(from.toUtf8(), to.toUtf8());
    // The import's log goes to its own file while it runs, and no longer
    // once it has failed.
    const QString logFile = dir.filePath(QStringLiteral("import-%1.log").arg(QTest::currentDataTag()));
    params.insert(QStringLiteral("logFile"), logFile);
    QCOMPARE(import(xml, params), code);
    QVERIFY(!objectExchangeData->getLastError().isEmpty());
    Log::logWrite(QStringLiteral("после загрузки"));
    QFile log(logFile);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(!QString::fromUtf8(log.readAll()).contains(QStringLiteral("после загрузки")));
    QCOMPARE(db.query(QStringLiteral(
        "SELECT md5(string_agg(t::text, ',' ORDER BY t::text)) FROM (SELECT g::text AS t FROM s_content.dict_goods g "
        "UNION ALL SELECT o::text FROM s_content.func_orders o UNION ALL SELECT l::text FROM s_content.part_order_lines l "
        "UNION ALL SELECT r::text FROM s_content.dict_organizations r) x")).value(0), snapshot);
}

// An exchange file carries no DTD: one that declares an entity is refused
// before a value is read, whether the entity would expand the file past a
// gigabyte or name a file whose text would silently drop out of a value.
void TestExchangeImport::filesWithADtdAreRefused_data()
{
    QTest::addColumn<QByteArray>("declarations");
    QTest::addColumn<QByteArray>("use");
    QTest::newRow("entity bomb") << QByteArray("<!ENTITY e \"" + QByteArray(4000, 'x') + "\">")
                                 << QByteArray("&e;").repeated(280000);
    QTest::newRow("external entity") << QByteArray("<!ENTITY x SYSTEM \"file:///etc/hostname\">")
                                     << QByteArray("&x;");
    QTest::newRow("declaration alone") << QByteArray() << QByteArray();
}

void TestExchangeImport::filesWithADtdAreRefused()
{
    QFETCH(QByteArray, declarations);
    QFETCH(QByteArray, use);
    QByteArray xml = exported();
    const int root = xml.indexOf("<root");
    QVERIFY(root >= 0);
    const QString before = counts();
    xml.replace("<Наименование>", "<Наименование>" + use);
    xml.insert(root, "<!DOCTYPE root [" + declarations + "]>\n");
    QCOMPARE(import(xml), 18);
    QVERIFY2(objectExchangeData->getLastError().contains(OutsideXml::dtdRefusedMessage()),
             qPrintable(objectExchangeData->getLastError()));
    QCOMPARE(counts(), before);
}

void TestExchangeImport::theFileIsOnlyRead()
{
    const QString path = dir.filePath(QStringLiteral("broken.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<root><content><Заказы><Нет>1</Нет></Заказы></content></root>");
    file.close();
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    rules->versionRules = QStringLiteral("2.1");
    QCOMPARE(objectExchangeData->downloadXMLFileOnRules2(path, rules.data(), QVariantMap()), 21);
    QVERIFY(QFile::exists(path));
    QCOMPARE(objectExchangeData->downloadXMLFileOnRules2(dir.filePath(QStringLiteral("none.xml")), rules.data(),
                                                         QVariantMap()),
             19);

    // An unknown element with "ignoreLackRules" is passed over; more than
    // 1000 header entries are refused.
    QCOMPARE(import("<root><content><Чужое><a>1</a></Чужое></content></root>",
                    {{QStringLiteral("ignoreLackRules"), true}}),
             0);
    QByteArray header = "<root><packageInfo>";
    for (int i = 0; i <= 1000; ++i)
        header += QStringLiteral("<k%1>v</k%1>").arg(i).toUtf8();
    header += "</packageInfo><content/></root>";
    QCOMPARE(import(header), 18);
}

void TestExchangeImport::unresolvedLinkWithoutStop_data()
{
    QTest::addColumn<QByteArray>("organisations");
    QTest::newRow("no record of the linked rule") << QByteArray();
    // The linked rule has a record of the file in the id cache: the link
    // that finds none is reported all the same.
    QTest::newRow("another record of the linked rule")
        << QByteArray("<Организации><Наименование>Другая</Наименование><ИНН>9930001</ИНН></Организации>");
}

void TestExchangeImport::unresolvedLinkWithoutStop()
{
    QFETCH(QByteArray, organisations);
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("DELETE FROM s_content.func_orders WHERE number = 'З-Без';"
                                 "DELETE FROM s_content.dict_organizations WHERE inn = '9930001'"));
    });
    // Without "stopExchangeOnException" a link to a record that exists
    // nowhere is reported and left empty; the record itself is written.
    const QByteArray xml = "<root><content>" + organisations +
                           "<Заказы><Организация>0000</Организация><Номер>З-Без</Номер>"
                           "<Дата>2026-02-01</Дата></Заказы></content></root>";
    QCOMPARE(import(xml, {{QStringLiteral("stopExchangeOnException"), false}}), 0);
    QVERIFY2(objectExchangeData->getAllErrorsExchange().contains(QStringLiteral("Организация(Организации)-0000")),
             qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(db.query(QStringLiteral("SELECT coalesce(organization::text, '-') || '/' || order_date "
                                     "FROM s_content.func_orders WHERE number = 'З-Без'")),
             QStringList{QStringLiteral("-/2026-02-01")});
    if (!organisations.isEmpty())
        QCOMPARE(db.query(QStringLiteral("SELECT name FROM s_content.dict_organizations WHERE inn = '9930001'")),
                 QStringList{QStringLiteral("Другая")});
    // With it (the default) the same file changes nothing.
    db.query(QStringLiteral("DELETE FROM s_content.func_orders WHERE number = 'З-Без'"));
    QCOMPARE(import(xml), 24);
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.func_orders WHERE number = 'З-Без'")),
             QStringList{QStringLiteral("0")});
}

void TestExchangeImport::scriptsOfTheImport_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("perObject");
    QTest::addColumn<QString>("whole");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("error");
    QTest::newRow("none") << QString() << QString() << QString() << 0 << "Скрипт-1:5,Скрипт-2:6" << QString();
    QTest::newRow("an object's value changed")
        << QString()
        << "if (objectExchange.getProperty('Наименование') == 'Скрипт-2') objectExchange.setProperty('Цена', '99');"
        << QString() << 0 << "Скрипт-1:5,Скрипт-2:99" << QString();
    QTest::newRow("an object dropped")
        << QString() << "objectExchange.abort = objectExchange.getProperty('Наименование') == 'Скрипт-1';" << QString()
        << 0 << "Скрипт-2:6" << QString();
    QTest::newRow("the parameters reach the object's script")
        << QString() << "objectExchange.setProperty('Цена', String(parameters['цена']));" << QString() << 0
        << "Скрипт-1:7,Скрипт-2:7" << QString();
    QTest::newRow("the set's script changes the parameters")
        << "objectParameters.setParam('цена', 8);" << "objectExchange.setProperty('Цена', String(parameters['цена']));"
        << QString() << 0 << "Скрипт-1:8,Скрипт-2:8" << QString();
    QTest::newRow("the set's script stops the import")
        << "objectParameters.abort = true; objectParameters.textInfo = 'стоп';" << QString() << QString() << 38
        << QString() << "стоп";
    QTest::newRow("a whole-import script")
        << QString() << QString() << "objectParameters.setParam('x', fileForLoad);" << 0 << QString() << QString();
    QTest::newRow("a whole-import script that fails")
        << QString() << QString() << "objectParameters.abort = true; objectParameters.textInfo = 'весь';" << 41
        << QString() << "весь";
}

void TestExchangeImport::scriptsOfTheImport()
{
    QFETCH(QString, before);
    QFETCH(QString, perObject);
    QFETCH(QString, whole);
    QFETCH(int, code);
    QFETCH(QString, rows);
    QFETCH(QString, error);
    const QByteArray xml = "<root><content>"
                           "<Номенклатура><Наименование>Скрипт-1</Наименование><Цена>5</Цена></Номенклатура>"
                           "<Номенклатура><Наименование>Скрипт-2</Наименование><Цена>6</Цена></Номенклатура>"
                           "</content></root>";
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE name LIKE 'Скрипт%'")));
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    rules->versionRules = QStringLiteral("2.1");
    rules->scriptBeforeDownload = before;
    rules->scriptDownloadData = whole;
    rules->rules.value(QStringLiteral("Номенклатура"))->scriptBeforeDownload = perObject;
    QXmlStreamReader reader(xml);
    const QVariantMap params{{QStringLiteral("parameters"), QVariantMap{{QStringLiteral("цена"), 7}}}};
    QCOMPARE(objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), params), code);
    QCOMPARE(db.query(QStringLiteral("SELECT string_agg(name || ':' || trim_scale(price::numeric)::text, ',' ORDER BY name) "
                                     "FROM s_content.dict_goods WHERE name LIKE 'Скрипт%'"))
                 .value(0),
             rows);
    if (!error.isEmpty())
        QVERIFY2(objectExchangeData->getAllErrorsExchange().contains(error),
                 qPrintable(objectExchangeData->getAllErrorsExchange()));
}

// A script of the rules that ends in an exception (the object's own
// script after it changed a value, the set's script before or after the
// records) fails the import with the exception's text, and nothing of it
// stays: the objects were written as the failed script left them (half
// changed), told as success. The debugger the import opens on a script
// error is answered as its user would, by going on.
void TestExchangeImport::aScriptThatFailsFailsTheImport_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("perObject");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("error");
    QTest::newRow("the object's script")
        << QString() << "objectExchange.setProperty('Цена', '99'); throw new Error('сбой объекта');" << QString()
        << "Ошибка выполнения скрипта Номенклатура: Error: сбой объекта";
    QTest::newRow("a name the object's script does not know")
        << QString() << "objectExchange.setProperty('Цена', '98'); нетТакого.x = 1;" << QString()
        << "Ошибка выполнения скрипта Номенклатура: ReferenceError: Can't find variable: нетТакого";
    QTest::newRow("the set's script before") << "throw new Error('сбой до');" << QString() << QString()
                                             << "Ошибка выполнения скрипта Error: сбой до";
    QTest::newRow("the set's script after") << QString() << QString() << "throw new Error('сбой после');"
                                            << "Ошибка выполнения скрипта Error: сбой после";
}

void TestExchangeImport::aScriptThatFailsFailsTheImport()
{
    QFETCH(QString, before);
    QFETCH(QString, perObject);
    QFETCH(QString, after);
    QFETCH(QString, error);
    auto goOn = connect(scriptHelper, &ScriptHelper::debuggerCreatedInGui, this,
                        [](QScriptEngineDebugger *debugger) {
                            connect(debugger, &QScriptEngineDebugger::evaluationSuspended, debugger, [debugger]() {
                                debugger->action(QScriptEngineDebugger::ContinueAction)->trigger();
                            });
                        },
                        Qt::DirectConnection);
    const auto cleanup = qScopeGuard([&] {
        disconnect(goOn);
        scriptHelper->enableScriptDebuggerOnErrors(false);
        db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE name LIKE 'Скрипт%'"));
    });
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE name LIKE 'Скрипт%'")));
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    rules->versionRules = QStringLiteral("2.1");
    rules->scriptBeforeDownload = before;
    rules->scriptAfterDownload = after;
    rules->rules.value(QStringLiteral("Номенклатура"))->scriptBeforeDownload = perObject;
    QXmlStreamReader reader(QByteArray("<root><content>"
                                       "<Номенклатура><Наименование>Скрипт-1</Наименование><Цена>5</Цена></Номенклатура>"
                                       "</content></root>"));
    QCOMPARE(objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap()), 38);
    QCOMPARE(objectExchangeData->getLastError(), error);
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_goods WHERE name LIKE 'Скрипт%'")),
             QStringList{QStringLiteral("0")});
}

// A search field that is a link finds records by the linked record's
// display text (the organisations are found by name here, so the file's
// link text is both the organisation's key and its display text).
void TestExchangeImport::linkSearchFieldsCompareTheDisplayText_data()
{
    QTest::addColumn<QStringList>("search");
    QTest::addColumn<QString>("organisation");
    QTest::addColumn<int>("inserted");
    QTest::addColumn<int>("updated");
    const QStringList both{QStringLiteral("Номер"), QStringLiteral("Организация")};
    QTest::newRow("number and organisation found") << both << QStringLiteral("ООО «Лютик»") << 0 << 1;
    QTest::newRow("number of another organisation") << both << QStringLiteral("АО «Василёк»") << 1 << 0;
    QTest::newRow("organisation alone") << QStringList{QStringLiteral("Организация")} << QStringLiteral("ООО «Лютик»")
                                        << 0 << 1;
}

void TestExchangeImport::linkSearchFieldsCompareTheDisplayText()
{
    QFETCH(QStringList, search);
    QFETCH(QString, organisation);
    QFETCH(int, inserted);
    QFETCH(int, updated);
    QVERIFY(db.runSql(QStringLiteral(
        "INSERT INTO s_content.dict_organizations (id, name, inn) VALUES (50, 'ООО «Лютик»', '7701000050'); "
        "INSERT INTO s_content.func_orders (id, number, order_date, organization) VALUES (50, 'З-5000', DATE "
        "'2026-03-01', 50)")));
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("DELETE FROM s_content.func_orders WHERE number = 'З-5000'; "
                                 "DELETE FROM s_content.dict_organizations WHERE id = 50"));
    });
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    rules->versionRules = QStringLiteral("2.1");
    for (auto it = rules->rules.value(QStringLiteral("Заказы"))->properties.begin();
         it != rules->rules.value(QStringLiteral("Заказы"))->properties.end(); ++it)
        it->isSync = search.contains(it.key());
    auto &organisations = rules->rules.value(QStringLiteral("Организации"))->properties;
    organisations[QStringLiteral("ИНН")].isSync = false;
    organisations[QStringLiteral("Наименование")].isSync = true;
    const QString xml = QStringLiteral("<root><packageInfo/><content><Заказы><Номер>З-5000</Номер>"
                                       "<Организация>%1</Организация></Заказы></content></root>")
                            .arg(organisation.toHtmlEscaped());
    QXmlStreamReader reader(xml);
    QVERIFY2(objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap()) == 0,
             qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(objectExchangeData->getCountInsertedItems(), inserted);
    QCOMPARE(objectExchangeData->getCountUpdatedItems(), updated);
    QCOMPARE(db.query(QStringLiteral("SELECT string_agg(g.name, ',' ORDER BY g.name) FROM s_content.func_orders o JOIN "
                                     "s_content.dict_organizations g ON g.id = o.organization WHERE o.number = 'З-5000'")),
             QStringList{inserted ? QStringLiteral("АО «Василёк»,ООО «Лютик»") : organisation});
}

// The values of a search field travel to the server in one array: names
// with quotes, backslashes, commas, braces or the word NULL find their
// records again, and nothing else.
void TestExchangeImport::searchValuesWithTheSignsOfAnArrayAreFound()
{
    const QStringList names{QStringLiteral("ООО \"Уют\", {склад 1}"), QStringLiteral("Торг\\Дом"),
                            QStringLiteral("O'Brien, ltd"), QStringLiteral("NULL"), QStringLiteral(" пробел ")};
    QString values;
    for (int i = 0; i < names.size(); ++i)
        values += QStringLiteral("%1(%2, '%3', '77010001%2')")
                      .arg(i ? QStringLiteral(", ") : QString())
                      .arg(60 + i)
                      .arg(QString(names.at(i)).replace(QLatin1Char('\''), QStringLiteral("''")));
    QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_content.dict_organizations (id, name, inn) VALUES %1").arg(values)));
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("DELETE FROM s_content.dict_organizations WHERE id BETWEEN 60 AND 64 OR name IN ('Уют', 'Новая \"{}\\')"));
    });
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    rules->versionRules = QStringLiteral("2.1");
    auto &organisations = rules->rules.value(QStringLiteral("Организации"))->properties;
    organisations[QStringLiteral("ИНН")].isSync = false;
    organisations[QStringLiteral("Наименование")].isSync = true;
    // Each known name, a name that only looks like one of them inside an
    // array ("Уют" alone) and a new one.
    QString xml = QStringLiteral("<root><packageInfo/><content>");
    const QStringList file = names + QStringList{QStringLiteral("Уют"), QStringLiteral("Новая \"{}\\")};
    for (int i = 0; i < file.size(); ++i)
        xml += QStringLiteral("<Организации><Наименование>%1</Наименование><ИНН>99000%2</ИНН></Организации>")
                   .arg(file.at(i).toHtmlEscaped())
                   .arg(i);
    xml += QStringLiteral("</content></root>");
    QXmlStreamReader reader(xml);
    QVERIFY2(objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap()) == 0,
             qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(objectExchangeData->getCountUpdatedItems(), names.size());
    QCOMPARE(objectExchangeData->getCountInsertedItems(), 2);
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FILTER (WHERE id BETWEEN 60 AND 64 AND inn LIKE '99000_') || '/' || "
                                     "count(*) FILTER (WHERE inn LIKE '99000_') FROM s_content.dict_organizations")),
             QStringList{QStringLiteral("%1/%2").arg(names.size()).arg(names.size() + 2)});
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations WHERE name = 'Уют' "
                                     "OR name = 'Новая \"{}\\'")),
             QStringList{QStringLiteral("2")});
}

// A file of users whose rule maps a password and a salt: the import writes
// neither, so the user found by his login keeps his stored digest and a new
// user has none (he cannot log in until the administrator sets a
// password). Before, the file's values were written, and whoever made the
// file logged in as that user.
void TestExchangeImport::usersArriveWithoutPasswords()
{
    QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_content.dict_users (id, name, login, password_hash, salt) VALUES "
                                     "(6800, 'Прежний', 'xml-known', 'stored-digest-6800', 'stored-salt-6800')")));
    auto cleanup = qScopeGuard([this] { db.runSql(QStringLiteral("DELETE FROM s_content.dict_users WHERE login LIKE 'xml-%'")); });
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    rules->versionRules = QStringLiteral("2.1");
    const QString users = QStringLiteral("Пользователи");
    auto *rule = new ExchangeData::RuleExchange(users, users, users);
    rule->syncByUID = false;
    int order = 0;
    for (const QString &field : {QStringLiteral("Логин"), QStringLiteral("Наименование"), QStringLiteral("Пароль"),
                                 QStringLiteral("Соль")})
        rule->properties.insert(field, ExchangeData::PropertyRuleExchange(field, QStringLiteral("t_text"), QString(),
                                                                          ++order, false, field == QStringLiteral("Логин")));
    rule->listPropertiesSync = QStringList{QStringLiteral("Логин")};
    rules->rules.insert(users, rule);
    const QString xml = QStringLiteral(
        "<root><packageInfo/><content>"
        "<Пользователи><Логин>xml-known</Логин><Наименование>Знакомый</Наименование><Пароль>forged-digest</Пароль>"
        "<Соль>forged-salt</Соль></Пользователи>"
        "<Пользователи><Логин>xml-new</Логин><Наименование>Новый</Наименование><Пароль>forged-digest</Пароль>"
        "<Соль>forged-salt</Соль></Пользователи>"
        "</content></root>");
    QXmlStreamReader reader(xml);
    QVERIFY2(objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap()) == 0,
             qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(objectExchangeData->getCountUpdatedItems(), 1);
    QCOMPARE(objectExchangeData->getCountInsertedItems(), 1);
    QCOMPARE(db.query(QStringLiteral("SELECT login || '|' || name || '|' || coalesce(password_hash, '') || '|' || "
                                     "coalesce(salt, '') FROM s_content.dict_users WHERE login LIKE 'xml-%' ORDER BY login")),
             (QStringList{QStringLiteral("xml-known|Знакомый|stored-digest-6800|stored-salt-6800"),
                          QStringLiteral("xml-new|Новый||")}));
}

void TestExchangeImport::oneRecordPerKeyOfTheFile()
{
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("DELETE FROM s_content.dict_organizations WHERE inn LIKE '9910_'"));
    });
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    rules->versionRules = QStringLiteral("2.1");
    auto &organisations = rules->rules.value(QStringLiteral("Организации"))->properties;
    organisations[QStringLiteral("ИНН")].isSync = false;
    organisations[QStringLiteral("Наименование")].isSync = true;
    // A key the file repeats is one record, with the first object's values;
    // objects without a key are each a record of their own.
    QString xml = QStringLiteral("<root><packageInfo/><content>");
    const QStringList file{QStringLiteral("Дубль"), QStringLiteral("Дубль"), QString(), QString()};
    for (int i = 0; i < file.size(); ++i)
        xml += QStringLiteral("<Организации><Наименование>%1</Наименование><ИНН>9910%2</ИНН></Организации>")
                   .arg(file.at(i))
                   .arg(i);
    xml += QStringLiteral("</content></root>");
    QXmlStreamReader reader(xml);
    QVERIFY2(objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap()) == 0,
             qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(objectExchangeData->getCountInsertedItems(), 3);
    QCOMPARE(objectExchangeData->getCountUpdatedItems(), 0);
    QCOMPARE(db.query(QStringLiteral("SELECT coalesce(name, '') || '=' || inn FROM s_content.dict_organizations "
                                     "WHERE inn LIKE '9910_' ORDER BY inn")),
             (QStringList{QStringLiteral("Дубль=99100"), QStringLiteral("=99102"), QStringLiteral("=99103")}));
}

// Two search fields whose values hold the joining sign: ("99201:x", "y")
// and ("99201", "x:y") are two keys, so both objects are records of their
// own (joined with ":" alone they were one key, and the second object was
// taken for the first one's record).
void TestExchangeImport::keysOfTwoFieldsKeepTheirParts()
{
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("DELETE FROM s_content.dict_organizations WHERE inn LIKE '99201%'"));
    });
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    rules->versionRules = QStringLiteral("2.1");
    auto &organisations = rules->rules.value(QStringLiteral("Организации"))->properties;
    organisations[QStringLiteral("ИНН")].isSync = true;
    organisations[QStringLiteral("Наименование")].isSync = true;
    const QString xml = QStringLiteral(
        "<root><packageInfo/><content>"
        "<Организации><Наименование>y</Наименование><ИНН>99201:x</ИНН></Организации>"
        "<Организации><Наименование>x:y</Наименование><ИНН>99201</ИНН></Организации>"
        "</content></root>");
    for (int run = 0; run < 2; ++run) {
        QXmlStreamReader reader(xml);
        QVERIFY2(objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap()) == 0,
                 qPrintable(objectExchangeData->getAllErrorsExchange()));
        // The second run finds both records again.
        QCOMPARE(objectExchangeData->getCountInsertedItems(), run == 0 ? 2 : 0);
        QCOMPARE(db.query(QStringLiteral("SELECT inn || '=' || name FROM s_content.dict_organizations "
                                         "WHERE inn LIKE '99201%' ORDER BY inn")),
                 (QStringList{QStringLiteral("99201=x:y"), QStringLiteral("99201:x=y")}));
    }
}

// Values of version 2.0 records that are links: a link without a rule
// (28), to a rule the set lacks (2) or to a table of another type (14)
// ends the import under "stopExchangeOnException" and is left empty and
// reported without it.
void TestExchangeImport::linksOfVersion20Values_data()
{
    QTest::addColumn<QString>("ruleSync");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("linked"); // the organisation of the new order ("нет": none), "-": no order written
    QTest::addColumn<QString>("error");
    QTest::newRow("a link of its rule") << QStringLiteral("Организации") << true << 0 << QStringLiteral("ООО «Ромашка»")
                                        << QString();
    QTest::newRow("no rule") << QString() << true << 28 << QStringLiteral("-")
                             << QStringLiteral("Не указано правило обмена для поля Организация(Заказы)");
    QTest::newRow("no rule, go on") << QString() << false << 0 << QStringLiteral("нет")
                                    << QStringLiteral("Не указано правило обмена для поля Организация(Заказы)");
    QTest::newRow("a rule the set lacks") << QStringLiteral("Нет") << true << 2 << QStringLiteral("-")
                                          << QStringLiteral("Не найдено правило обмена Нет");
    QTest::newRow("a rule of another table") << QStringLiteral("Номенклатура") << true << 14 << QStringLiteral("-")
                                             << QStringLiteral("Не совпадают типы полей в БД и файле Организация(Заказы)");
    QTest::newRow("a rule of another table, go on")
        << QStringLiteral("Номенклатура") << false << 0 << QStringLiteral("нет")
        << QStringLiteral("Не совпадают типы полей в БД и файле Организация(Заказы)");
}

void TestExchangeImport::linksOfVersion20Values()
{
    QFETCH(QString, ruleSync);
    QFETCH(bool, stop);
    QFETCH(int, code);
    QFETCH(QString, linked);
    QFETCH(QString, error);
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("DELETE FROM s_content.func_orders WHERE number = 'З-2000'"));
    });
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    rules->versionRules = QStringLiteral("2.0");
    if (ruleSync.isEmpty())
        rules->rules.value(QStringLiteral("Заказы"))->properties[QStringLiteral("Организация")].ruleSync.clear();
    const QString organisation = db.query(QStringLiteral("SELECT uuid FROM s_content.dict_organizations WHERE id = 1")).value(0);
    const QString xml =
        QStringLiteral("<root><packageInfo/><content><data name=\"Заказы\" uuid=\"%1\">"
                       "<property name=\"Номер\"><value>З-2000</value></property>"
                       "<property name=\"Организация\"%2><value>%3</value></property></data></content></root>")
            .arg(QUuid::createUuid().toString(QUuid::WithoutBraces),
                 ruleSync.isEmpty() ? QString() : QStringLiteral(" ruleSync=\"%1\"").arg(ruleSync), organisation);
    const QString before = counts();
    QXmlStreamReader reader(xml);
    QCOMPARE(objectExchangeData->downloadXMLDataOnRules2(
                 reader, rules.data(), {{QStringLiteral("stopExchangeOnException"), stop}}),
             code);
    if (error.isEmpty())
        QCOMPARE(objectExchangeData->getAllErrorsExchange(), QString());
    else
        QVERIFY2(objectExchangeData->getAllErrorsExchange().contains(error),
                 qPrintable(objectExchangeData->getAllErrorsExchange()));
    const QStringList order = db.query(
        QStringLiteral("SELECT coalesce(g.name, 'нет') FROM s_content.func_orders o LEFT JOIN s_content.dict_organizations g "
                       "ON g.id = o.organization WHERE o.number = 'З-2000'"));
    if (linked == QLatin1String("-")) {
        QVERIFY(order.isEmpty());
        QCOMPARE(counts(), before);
    } else {
        QCOMPARE(order, QStringList{linked});
    }
}

void TestExchangeImport::unknownPropertiesOfVersion20_data()
{
    QTest::addColumn<bool>("under21");  // the version 2.0 path of rules of version 2.1
    QTest::addColumn<QString>("version"); // of the rules
    QTest::addColumn<bool>("ignoreLackRules");
    QTest::addColumn<bool>("property"); // the first record has a property its rule lacks
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error");
    QTest::newRow("a property, rules of version 2.0")
        << false << QStringLiteral("2.0") << false << true << 21
        << QString::fromUtf8("Не найдено свойство в правиле обмена ЦветОбложки(Заказы)");
    QTest::newRow("a group, rules of version 2.0")
        << false << QStringLiteral("2.0") << false << false << 21
        << QString::fromUtf8("Не найдено свойство в правиле обмена Согласования(Заказы)");
    // Rules of version 2.0 do not read "ignoreLackRules": still 21.
    QTest::newRow("a group, rules of version 2.0, ignoreLackRules")
        << false << QStringLiteral("2.0") << true << false << 21
        << QString::fromUtf8("Не найдено свойство в правиле обмена Согласования(Заказы)");
    QTest::newRow("a property and a group, version 2.0 path of rules of version 2.1")
        << true << QStringLiteral("2.1") << false << true << 0 << QString();
    // A "data" record in a file read under rules of version 2.1 is held to
    // them: what its rule lacks is 21 as in an object of that version, and
    // "ignoreLackRules" passes it over.
    QTest::newRow("a property, rules of version 2.1")
        << false << QStringLiteral("2.1") << false << true << 21
        << QString::fromUtf8("Не найдено свойство в правиле обмена ЦветОбложки(Заказы)");
    QTest::newRow("a property and a group, rules of version 2.1, ignoreLackRules")
        << false << QStringLiteral("2.1") << true << true << 0 << QString();
}

// A version 2.0 record with a property or a group its rule does not know:
// under rules of version 2.0 the import ends with 21 naming it and writes
// nothing (with or without "stopExchangeOnException"), so no value of the
// file is dropped unseen; the version 2.0 path of rules of version 2.1
// passes them over silently and imports the records with what the rule
// knows, as a file read under rules of version 2.1 does with
// "ignoreLackRules".
void TestExchangeImport::unknownPropertiesOfVersion20()
{
    QFETCH(bool, under21);
    QFETCH(QString, version);
    QFETCH(bool, ignoreLackRules);
    QFETCH(bool, property);
    QFETCH(int, code);
    QFETCH(QString, error);
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("DELETE FROM s_content.func_orders WHERE number IN ('З-2001', 'З-2002')"));
    });
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    rules->versionRules = version;
    // The organisation by its key: its uuid under rules of version 2.0, its
    // search field (the tax number) under the newer ones.
    const QString organisation =
        db.query(QStringLiteral("SELECT %1 FROM s_content.dict_organizations WHERE id = 1")
                     .arg(version == QLatin1String("2.1") ? QStringLiteral("inn") : QStringLiteral("uuid")))
            .value(0);
    const QString xml =
        QStringLiteral("<root><packageInfo/><content><data name=\"Заказы\" uuid=\"%1\">"
                       "<property name=\"Номер\"><value>З-2001</value></property>%4"
                       "<group name=\"Согласования\"><record><property name=\"Номер\"><value>чужой</value></property>"
                       "</record></group>"
                       "<property name=\"Организация\" ruleSync=\"Организации\"><value>%3</value></property></data>"
                       "<data name=\"Заказы\" uuid=\"%2\"><property name=\"Номер\"><value>З-2002</value></property>"
                       "<property name=\"Организация\" ruleSync=\"Организации\"><value>%3</value></property></data>"
                       "</content></root>")
            .arg(QUuid::createUuid().toString(QUuid::WithoutBraces), QUuid::createUuid().toString(QUuid::WithoutBraces),
                 organisation,
                 property ? QStringLiteral("<property name=\"ЦветОбложки\"><value>синий</value></property>") : QString());
    const QString orders = QStringLiteral("SELECT o.number || '|' || g.name FROM s_content.func_orders o JOIN "
                                          "s_content.dict_organizations g ON g.id = o.organization WHERE o.number IN "
                                          "('З-2001', 'З-2002', 'чужой') ORDER BY o.number");
    for (const bool stop : {true, false}) {
        const QVariantMap params{{QStringLiteral("stopExchangeOnException"), stop},
                                 {QStringLiteral("ignoreLackRules"), ignoreLackRules}};
        QXmlStreamReader reader(xml);
        QCOMPARE(under21 ? objectExchangeData->downloadXMLData20OnRules21(reader, rules.data(), params)
                         : objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), params),
                 code);
        const QString errors = objectExchangeData->getAllErrorsExchange();
        if (error.isEmpty()) {
            QVERIFY2(errors.isEmpty(), qPrintable(errors));
            QCOMPARE(db.query(orders),
                     (QStringList{QStringLiteral("З-2001|ООО «Ромашка»"), QStringLiteral("З-2002|ООО «Ромашка»")}));
        } else {
            QVERIFY2(errors.contains(error), qPrintable(errors));
            QCOMPARE(db.query(orders), QStringList());
        }
    }
}

void TestExchangeImport::recordsOfAMissingRuleUnderRulesOfVersion20_data()
{
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("ignoreLackRules");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("order"); // the order of the known rule's record, empty: none written
    for (const bool ignore : {false, true}) {
        QTest::addRow("stop, ignoreLackRules %d", int(ignore)) << true << ignore << 2 << QString();
        QTest::addRow("go on, ignoreLackRules %d", int(ignore)) << false << ignore << 0 << QStringLiteral("З-2003");
    }
}

// A record whose rule the set lacks, under rules of version 2.0, which do
// not read "ignoreLackRules": it is reported as 2 and ends the import with
// "stopExchangeOnException"; without it the record is passed over and the
// next one imported, the report kept.
void TestExchangeImport::recordsOfAMissingRuleUnderRulesOfVersion20()
{
    QFETCH(bool, stop);
    QFETCH(bool, ignoreLackRules);
    QFETCH(int, code);
    QFETCH(QString, order);
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("DELETE FROM s_content.func_orders WHERE number = 'З-2003'"));
    });
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    rules->versionRules = QStringLiteral("2.0");
    const QString organisation = db.query(QStringLiteral("SELECT uuid FROM s_content.dict_organizations WHERE id = 1")).value(0);
    const QString xml =
        QStringLiteral("<root><packageInfo/><content><data name=\"Нет\" uuid=\"%1\">"
                       "<property name=\"Номер\"><value>чужой</value></property></data>"
                       "<data name=\"Заказы\" uuid=\"%2\"><property name=\"Номер\"><value>З-2003</value></property>"
                       "<property name=\"Организация\" ruleSync=\"Организации\"><value>%3</value></property></data>"
                       "</content></root>")
            .arg(QUuid::createUuid().toString(QUuid::WithoutBraces), QUuid::createUuid().toString(QUuid::WithoutBraces),
                 organisation);
    QXmlStreamReader reader(xml);
    QCOMPARE(objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(),
                                                         {{QStringLiteral("stopExchangeOnException"), stop},
                                                          {QStringLiteral("ignoreLackRules"), ignoreLackRules}}),
             code);
    const QString errors = objectExchangeData->getAllErrorsExchange();
    QVERIFY2(errors.contains(QStringLiteral("Не найдено правило обмена Нет")), qPrintable(errors));
    QCOMPARE(db.query(QStringLiteral("SELECT number FROM s_content.func_orders WHERE number IN ('З-2003', 'чужой')")),
             order.isEmpty() ? QStringList() : QStringList{order});
}

// An updated owner's table-part rows are replaced whole; with
// "deleteOnlyDownloadableObject=true" in the part's import script only the
// old rows the file brings again (by uuid) are replaced and the others
// stay.
void TestExchangeImport::onlyTheFilesRowsReplaced_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("lines");
    QTest::newRow("replaced whole") << QString() << QStringLiteral("5@Кофе молотый,11@Чай чёрный");
    QTest::newRow("only the file's rows") << QStringLiteral("// deleteOnlyDownloadableObject=true")
                                          << QStringLiteral("2@Кофе молотый,5@Кофе молотый,11@Чай чёрный");
}

void TestExchangeImport::onlyTheFilesRowsReplaced()
{
    QFETCH(QString, script);
    QFETCH(QString, lines);
    const QString saved = db.query(QStringLiteral(
        "SELECT string_agg(format('(%s, %s, %s, %s, %s, %L)', link, serialNumber, goods, quantity, price, uuid), ',') "
        "FROM s_content.part_order_lines WHERE link = 1")).value(0);
    QVERIFY(!saved.isEmpty());
    auto cleanup = qScopeGuard([this, saved] {
        db.runSql(QStringLiteral("DELETE FROM s_content.part_order_lines WHERE link = 1; INSERT INTO "
                                 "s_content.part_order_lines (link, serialNumber, goods, quantity, price, uuid) VALUES %1")
                      .arg(saved));
    });
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    rules->versionRules = QStringLiteral("2.1");
    ExchangeData::PropertyRuleExchange &group =
        rules->rules.value(QStringLiteral("Заказы"))->properties[QStringLiteral("СтрокиЗаказа")];
    QVERIFY(group.isGroup);
    group.scriptAtDownload = script;
    group.properties.insert(QStringLiteral("УУИД"), ExchangeData::PropertyRuleExchange(
                                                        QStringLiteral("УУИД"), QStringLiteral("string"), QString(), 9,
                                                        false, false));
    const QString tea = db.query(QStringLiteral("SELECT uuid FROM s_content.part_order_lines WHERE link = 1 AND goods = 2")).value(0);
    QVERIFY(!tea.isEmpty());
    const QString xml =
        QStringLiteral("<root><packageInfo/><content><Заказы><Номер>З-0001</Номер><СтрокиЗаказа>"
                       "<record><УУИД>%1</УУИД><Номенклатура>Чай чёрный</Номенклатура><Количество>11</Количество></record>"
                       "<record><УУИД>%2</УУИД><Номенклатура>Кофе молотый</Номенклатура><Количество>5</Количество></record>"
                       "</СтрокиЗаказа></Заказы></content></root>")
            .arg(tea, QUuid::createUuid().toString(QUuid::WithoutBraces));
    QXmlStreamReader reader(xml);
    QVERIFY2(objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap()) == 0,
             qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(objectExchangeData->getCountUpdatedItems(), 1);
    QCOMPARE(db.query(QStringLiteral("SELECT string_agg(q.quantity::int::text || '@' || g.name, ',' ORDER BY q.quantity) "
                                     "FROM s_content.part_order_lines q JOIN s_content.dict_goods g ON g.id = q.goods "
                                     "WHERE q.link = 1")),
             QStringList{lines});
    // The replaced row keeps its uuid.
    QCOMPARE(db.query(QStringLiteral("SELECT quantity::int FROM s_content.part_order_lines WHERE uuid = '%1'").arg(tea)),
             QStringList{QStringLiteral("11")});
}

void TestExchangeImport::theBatchesOfAFileWriteWhatOneBatchWrites_data()
{
    QTest::addColumn<int>("batch");
    QTest::newRow("one object a batch") << 1;
    QTest::newRow("two objects a batch") << 2;
    QTest::newRow("three objects a batch") << 3;
    QTest::newRow("one batch") << 10000;
}

// The file is written in batches as it is read: whatever the size of a
// batch, a link to an object the file brings in a later batch is set, a
// link to one of an earlier batch or to a record of the database is found,
// a key the file repeats in a later batch is the first object's record, and
// an existing record is updated; so in the rows of a table part.
void TestExchangeImport::theBatchesOfAFileWriteWhatOneBatchWrites()
{
    QFETCH(int, batch);
    const QString romashka = db.query(QStringLiteral("SELECT name FROM s_content.dict_organizations WHERE inn = '7701000001'")).value(0);
    QVERIFY(!romashka.isEmpty());
    auto cleanup = qScopeGuard([this, romashka] {
        objectExchangeData->setImportBatchSize(10000);
        db.runSql(QStringLiteral("DELETE FROM s_content.func_orders WHERE number LIKE 'З-П%'; "
                                 "DELETE FROM s_content.dict_organizations WHERE inn LIKE '7799%'; "
                                 "DELETE FROM s_content.dict_goods WHERE name = 'Товар П'; "
                                 "UPDATE s_content.dict_organizations SET name = '%1' WHERE inn = '7701000001'")
                      .arg(romashka));
    });
    const QString before = counts();
    const auto order = [](const char *number, const char *date, const char *inn) {
        return QStringLiteral("<Заказы><Номер>%1</Номер><Дата>%2</Дата><Организация>%3</Организация></Заказы>")
            .arg(QString::fromUtf8(number), QString::fromUtf8(date), QString::fromUtf8(inn));
    };
    const auto organisation = [](const char *name, const char *inn) {
        return QStringLiteral("<Организации><Наименование>%1</Наименование><ИНН>%2</ИНН></Организации>")
            .arg(QString::fromUtf8(name).toHtmlEscaped(), QString::fromUtf8(inn));
    };
    const QString xml = QStringLiteral("<root><packageInfo/><content>")
                        + order("З-П1", "2026-04-01", "7799000001")          // a later object
                        + order("З-П2", "2026-04-02", "7701000001")          // a record of the database
                        + organisation("ООО «Позднее»", "7799000001")
                        + order("З-П3", "2026-04-03", "7799000001")          // an earlier object
                              .replace(QStringLiteral("</Заказы>"),
                                       QStringLiteral("<СтрокиЗаказа><record><Номенклатура>Товар П</Номенклатура>"
                                                      "<Количество>7</Количество></record><record><Номенклатура>"
                                                      "Чай чёрный</Номенклатура><Количество>3</Количество></record>"
                                                      "</СтрокиЗаказа></Заказы>"))
                        + organisation("ООО «Позднее» (повтор)", "7799000001") // its key again
                        + order("З-П1", "2026-04-09", "7701000001")          // an earlier order's key
                        + organisation("ООО «Ромашка» (пакет)", "7701000001")  // a record of the database
                        + QStringLiteral("<Номенклатура><Наименование>Товар П</Наименование></Номенклатура>")
                        + QStringLiteral("</content></root>");
    objectExchangeData->setImportBatchSize(batch);
    QXmlStreamReader reader(xml);
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    rules->versionRules = QStringLiteral("2.1");
    QVERIFY2(objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap()) == 0,
             qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(objectExchangeData->getCountInsertedItems(), 5);
    QCOMPARE(objectExchangeData->getCountUpdatedItems(), 1);
    QCOMPARE(db.query(QStringLiteral("SELECT o.number || '/' || o.order_date || '/' || coalesce(g.name, '-') "
                                     "FROM s_content.func_orders o LEFT JOIN s_content.dict_organizations g "
                                     "ON g.id = o.organization WHERE o.number LIKE 'З-П%' ORDER BY o.number")),
             (QStringList{QStringLiteral("З-П1/2026-04-01/ООО «Позднее»"),
                          QStringLiteral("З-П2/2026-04-02/ООО «Ромашка» (пакет)"),
                          QStringLiteral("З-П3/2026-04-03/ООО «Позднее»")}));
    QCOMPARE(db.query(QStringLiteral("SELECT string_agg(q.quantity::int || '@' || coalesce(g.name, '-'), ',' "
                                     "ORDER BY q.quantity) FROM s_content.part_order_lines q JOIN s_content.func_orders o "
                                     "ON o.id = q.link LEFT JOIN s_content.dict_goods g ON g.id = q.goods "
                                     "WHERE o.number = 'З-П3'")),
             QStringList{QStringLiteral("3@Чай чёрный,7@Товар П")});
    QCOMPARE(db.query(QStringLiteral("SELECT name FROM s_content.dict_organizations WHERE inn LIKE '7799%'")),
             QStringList{QStringLiteral("ООО «Позднее»")});
    const QStringList was = before.split(QLatin1Char('/'));
    const QStringList now = counts().split(QLatin1Char('/'));
    QCOMPARE(now.at(1).toInt(), was.at(1).toInt() + 1);
    QCOMPARE(now.at(2).toInt(), was.at(2).toInt() + 3);
    QCOMPARE(now.at(3).toInt(), was.at(3).toInt() + 2);
}

// A number key written in another form than the database gives it back
// ("450.00", "4.5E+2", " 450" for 450) finds its record: the search found
// it, the answer filed it under "450", and the record was added again.
void TestExchangeImport::aNumberKeyFindsItsRecordWrittenAnyWay_data()
{
    QTest::addColumn<bool>("withName");
    QTest::addColumn<QString>("price");
    QTest::newRow("as stored") << false << QStringLiteral("450");
    QTest::newRow("trailing zeros") << false << QStringLiteral("450.00");
    QTest::newRow("exponent") << false << QStringLiteral("4.5E+2");
    QTest::newRow("blank before") << false << QStringLiteral(" 450");
    QTest::newRow("with the name") << true << QStringLiteral("450.0");
}

void TestExchangeImport::aNumberKeyFindsItsRecordWrittenAnyWay()
{
    QFETCH(bool, withName);
    QFETCH(QString, price);
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    rules->versionRules = QStringLiteral("2.1");
    auto &goods = rules->rules.value(QStringLiteral("Номенклатура"))->properties;
    goods[QStringLiteral("Наименование")].isSync = withName;
    goods[QStringLiteral("Цена")].isSync = true;
    const QString before = counts();
    const QString xml = QStringLiteral("<root><packageInfo/><content><Номенклатура><Наименование>Кофе молотый</Наименование>"
                                       "<Цена>%1</Цена></Номенклатура></content></root>")
                            .arg(price);
    QXmlStreamReader reader(xml);
    QVERIFY2(objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap()) == 0,
             qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(objectExchangeData->getCountInsertedItems(), 0);
    QCOMPARE(objectExchangeData->getCountUpdatedItems(), 1);
    QCOMPARE(counts(), before);
}

void TestExchangeImport::aValueThatIsNoBase64FailsTheImport_data()
{
    QTest::addColumn<QString>("version"); // of the file's records
    QTest::addColumn<QString>("base64");  // the second organisation's name
    QTest::addColumn<QString>("stored");  // its name stored; empty: the import fails with 18, nothing stored
    const QString sugar = QStringLiteral("Сахар>?~");
    const QString written = QString::fromLatin1(sugar.toUtf8().toBase64());
    for (const QString &version : {QStringLiteral("2.1"), QStringLiteral("2.0")}) {
        const auto row = [&](const char *name) -> QTestData & { return QTest::addRow("%s, %s", qPrintable(version), name) << version; };
        row("as written") << written << sugar;
        row("wrapped in lines") << QStringLiteral("\n      0KHQsNGF0LDR\n      gD4/fg==\n    ") << sugar;
        row("base64url") << QStringLiteral("0KHQsNGF0LDRgD4_fg==") << QString();
        row("a stray letter") << QStringLiteral("0KHQsNGF0LDRgD4*/fg==") << QString();
        row("cut inside a group") << QStringLiteral("0KHQsNGF0LDRgD4/f") << QString();
        row("cut inside a letter") << QStringLiteral("0KHQsNGF0LDR") << QString();
        row("padding short") << QStringLiteral("0KHQsNGF0LDRgD4/fg=") << QString();
        row("a byte order mark at the head") << QStringLiteral("77u/YWJj") << QStringLiteral("abc");
    }
}

// A value the file says is Base64 but that is not whole Base64 of the
// standard alphabet (the writer's) fails the import with 18 naming the
// property, and nothing of the file is stored, not the objects before it
// either. Decoded leniently, base64url lost its "?~" ("Сахар>") and a value
// cut inside a letter was stored with U+FFFD, and the import told success.
void TestExchangeImport::aValueThatIsNoBase64FailsTheImport()
{
    QFETCH(QString, version);
    QFETCH(QString, base64);
    QFETCH(QString, stored);
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("DELETE FROM s_content.dict_organizations WHERE inn LIKE '9930_'"));
        objectExchangeData->setImportBatchSize(10000);
    });
    // A batch of one object: the first organisation is written before the
    // second is read.
    objectExchangeData->setImportBatchSize(1);
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    rules->versionRules = version;
    QString xml = QStringLiteral("<root><packageInfo/><content>\n");
    const QStringList names{QString::fromLatin1(QStringLiteral("Первая").toUtf8().toBase64()), base64};
    for (int i = 0; i < names.size(); ++i) {
        if (version == QLatin1String("2.1"))
            xml += QStringLiteral("  <Организации>\n    <Наименование base64=\"\">%1</Наименование>\n"
                                  "    <ИНН>9930%2</ИНН>\n  </Организации>\n")
                       .arg(names.at(i))
                       .arg(i);
        else
            xml += QStringLiteral("  <data name=\"Организации\" uuid=\"%3\">\n    <property name=\"Наименование\">"
                                  "<value base64=\"1\">%1</value></property>\n"
                                  "    <property name=\"ИНН\"><value>9930%2</value></property>\n  </data>\n")
                       .arg(names.at(i))
                       .arg(i)
                       .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    }
    xml += QStringLiteral("</content></root>");
    const QString before = counts();
    QXmlStreamReader reader(xml);
    const int code = objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap());
    const QStringList rows = db.query(QStringLiteral("SELECT inn || '=' || coalesce(name, '') FROM "
                                                     "s_content.dict_organizations WHERE inn LIKE '9930_' ORDER BY inn"));
    if (stored.isEmpty()) {
        QCOMPARE(code, 18);
        const QString error = objectExchangeData->getAllErrorsExchange();
        QVERIFY2(error.contains(QStringLiteral("Ошибка разбора файла")) && error.contains(QStringLiteral("Base64"))
                     && error.contains(QStringLiteral("Наименование(Организации)")),
                 qPrintable(error));
        QCOMPARE(rows, QStringList());
        QCOMPARE(counts(), before);
    } else {
        QVERIFY2(code == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
        QCOMPARE(rows, (QStringList{QStringLiteral("99300=Первая"), QStringLiteral("99301=") + stored}));
    }
}

// A value of the file's package information that is not whole Base64
// fails the import as a record's value does (18, naming it), nothing
// stored: the import's scripts read that information.
void TestExchangeImport::aHeaderValueThatIsNoBase64FailsTheImport()
{
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("DELETE FROM s_content.dict_organizations WHERE inn = '99310'"));
    });
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    rules->versionRules = QStringLiteral("2.1");
    const QString before = counts();
    QXmlStreamReader reader(QStringLiteral("<root><packageInfo><sender base64=\"\">0KHQsNGF0LDRgD4_fg==</sender>"
                                           "</packageInfo><content><Организации><ИНН>99310</ИНН></Организации>"
                                           "</content></root>"));
    QCOMPARE(objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap()), 18);
    QVERIFY2(objectExchangeData->getAllErrorsExchange().contains(
                 QStringLiteral("sender(packageInfo): значение не читается как Base64")),
             qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(counts(), before);
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations WHERE inn = '99310'")),
             QStringList{QStringLiteral("0")});
}

QTEST_MAIN(TestExchangeImport)
#include "tst_db_exchangeimport.moc"
