// Import of exchange files with version 2.1 records on the demo database:
// re-importing an exported file adds no row and no table-part row, copies
// under new keys hold the values of the originals with their links and
// lines, and every failure (a name the rules or the metadata do not know, a
// value the database refuses, a malformed file) leaves the database as it
// was.
#include "exchangedata.h"

#include "demoprotocol.h"
#include "objectdatatestenv.h"

#include <QBuffer>
#include <QRegularExpression>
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
    void failuresLeaveTheDatabase_data();
    void failuresLeaveTheDatabase();
    void theFileIsOnlyRead();
    void unresolvedLinkWithoutStop();
    void scriptsOfTheImport_data();
    void scriptsOfTheImport();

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
    QCOMPARE(import(xml, params), code);
    QVERIFY(!objectExchangeData->getLastError().isEmpty());
    QCOMPARE(db.query(QStringLiteral(
        "SELECT md5(string_agg(t::text, ',' ORDER BY t::text)) FROM (SELECT g::text AS t FROM s_content.dict_goods g "
        "UNION ALL SELECT o::text FROM s_content.func_orders o UNION ALL SELECT l::text FROM s_content.part_order_lines l "
        "UNION ALL SELECT r::text FROM s_content.dict_organizations r) x")).value(0), snapshot);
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

void TestExchangeImport::unresolvedLinkWithoutStop()
{
    // Without "stopExchangeOnException" a link to a record that exists
    // nowhere is reported and left empty; the record itself is written.
    const QByteArray xml = "<root><content><Заказы><Организация>0000</Организация><Номер>З-Без</Номер>"
                           "<Дата>2026-02-01</Дата></Заказы></content></root>";
    QCOMPARE(import(xml, {{QStringLiteral("stopExchangeOnException"), false}}), 0);
    QVERIFY(objectExchangeData->getAllErrorsExchange().contains(QStringLiteral("Организация(Организации)-0000")));
    QCOMPARE(db.query(QStringLiteral("SELECT coalesce(organization::text, '-') || '/' || order_date "
                                     "FROM s_content.func_orders WHERE number = 'З-Без'")),
             QStringList{QStringLiteral("-/2026-02-01")});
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

QTEST_MAIN(TestExchangeImport)
#include "tst_db_exchangeimport.moc"
