// The default values of new records in the imports, which make the
// defaults of a dictionary once for all its records: a default made anew
// for each record ("UUID" of a text field) still differs from record to
// record, whether the records are inserted one by one or together. The
// demo's organizations get "UUID" as the default of their unique tax
// number.
#include "csvdataimporter.h"
#include "exchangedata.h"

#include "objectdatatestenv.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char *defaultsSql = R"sql(
UPDATE s_meta.t_table_field SET default_value = 'UUID' WHERE id = 2012;
UPDATE s_content_meta.t_table_field SET default_value = 'UUID' WHERE id = 2012;
INSERT INTO s_content.dict_is_entity_fields (id, entity_id, structure_id, is_group, field_class_id, name, alias) VALUES
    (7800, 2, 1, false, 1, 'УУИД', 'УУИД');
INSERT INTO s_content.part_is_field_types (link, base_type_id, entity_id) VALUES (7800, 2, NULL);
INSERT INTO s_content.dict_exchange_protocols (id, name, db_structure_id, external_structure_id, main_entity_id) VALUES
    (7800, 'CSV организации', 1, 1, 2);
INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, external_entity_id,
    is_export_rule, replace_existing) VALUES (7800, 'Организации', 7800, 2, 2, true, true);
INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id,
    external_field_id, perform_search, is_group) VALUES
    (7800, 'Наименование', 7800, 5, 5, true, false);
)sql";

} // namespace

class TestImportDefaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void perRecordDefaultsDifferPerRecord_data();
    void perRecordDefaultsDifferPerRecord();
    void anImportedUpdateStampsTheVersion();

private:
    // The tax numbers of the organizations of the names, in name order.
    QStringList taxNumbers(const QString &prefix)
    {
        return db.query(QStringLiteral("SELECT inn FROM s_content.dict_organizations WHERE name LIKE '%1%%' ORDER BY name")
                            .arg(prefix));
    }
    zvtest::TestDatabase db{QStringLiteral("zvimpdefaults")};
    QTemporaryDir dir;
};

void TestImportDefaults::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    QVERIFY(dir.isValid());
    zvtest::initObjectDataGlobals(0x001f0000);
    QString error;
    QVERIFY2(zvtest::openObjectDataDemo(db, &error), qPrintable(error));
    QVERIFY2(db.runSql(QString::fromUtf8(defaultsSql), &error), qPrintable(error));
    // The caches read the changed default.
    QVERIFY2(zvtest::openObjectDataDatabase(db.name(), &error), qPrintable(error));
    createExchangeData();
}

void TestImportDefaults::perRecordDefaultsDifferPerRecord_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("records");
    QTest::newRow("exchange file, one record") << QStringLiteral("xml") << 1;
    QTest::newRow("exchange file, records inserted together") << QStringLiteral("xml") << 5;
    QTest::newRow("CSV file, one row") << QStringLiteral("csv") << 1;
    QTest::newRow("CSV file, rows inserted together") << QStringLiteral("csv") << 5;
}

void TestImportDefaults::perRecordDefaultsDifferPerRecord()
{
    QFETCH(QString, kind);
    QFETCH(int, records);
    const QString prefix = QStringLiteral("Организация %1 %2 ").arg(kind).arg(records);
    if (kind == QLatin1String("xml")) {
        QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><packageInfo/><content>");
        for (int n = 0; n < records; ++n)
            xml += QStringLiteral("<Организации><Наименование>%1%2</Наименование></Организации>")
                       .arg(prefix)
                       .arg(n)
                       .toUtf8();
        xml += "</content></root>";
        ExchangeData::RulesExchange rules;
        rules.versionRules = QStringLiteral("2.1");
        auto *rule = new ExchangeData::RuleExchange(QStringLiteral("Организации"), QStringLiteral("Организации"));
        rule->syncByUID = false;
        rule->properties.insert(QStringLiteral("Наименование"),
                                ExchangeData::PropertyRuleExchange(QStringLiteral("Наименование"),
                                                                   QStringLiteral("string"), QString(), 1, false, true));
        rules.rules.insert(rule->name, rule);
        QXmlStreamReader reader(xml);
        QCOMPARE(objectExchangeData->downloadXMLDataOnRules2(reader, &rules, QVariantMap()), 0);
        QCOMPARE(objectExchangeData->getCountInsertedItems(), records);
    } else {
        const QString path = dir.filePath(QStringLiteral("organizations%1.csv").arg(records));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("Наименование\r\n").toUtf8());
        for (int n = 0; n < records; ++n)
            file.write(QStringLiteral("%1%2\r\n").arg(prefix).arg(n).toUtf8());
        file.close();
        CsvDataImporter importer;
        importer.setSeparator(QStringLiteral(";"));
        importer.importEntityByProtocol(7800, QStringLiteral("Организации"), path);
        QVERIFY2(!importer.getError(), qPrintable(importer.getLastErrorText()));
        QCOMPARE(importer.getCountInsertesItems(), records);
    }
    // Each record has a generated uuid of its own as its tax number.
    const QStringList numbers = taxNumbers(prefix);
    QCOMPARE(numbers.size(), records);
    const QRegularExpression uuid(QStringLiteral("^\\{?[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\}?$"));
    for (const QString &number : numbers)
        QVERIFY2(uuid.match(number).hasMatch(), qPrintable(number));
    QCOMPARE(QSet<QString>(numbers.cbegin(), numbers.cend()).size(), records);
}

// An update through an exchange file stamps the record's version with the
// import's time, so that a form opened before the import and saved after it
// sees that the record changed under it.
void TestImportDefaults::anImportedUpdateStampsTheVersion()
{
    QString error;
    QVERIFY2(db.runSql(QString::fromUtf8("UPDATE s_content.dict_catalogue SET version_stamp = '2024-03-05 10:20:30' "
                                         "WHERE name = 'Бытовая химия'"),
                       &error),
             qPrintable(error));
    const QString stamp = QString::fromUtf8(
        "SELECT coalesce(price::text, '-') || '|' || (version_stamp > '2024-03-06' AND version_stamp > now()::timestamp - interval '1 day') "
        "FROM s_content.dict_catalogue WHERE name = 'Бытовая химия'");
    QVERIFY2(db.query(stamp).value(0).endsWith(QLatin1String("|false")), qPrintable(db.query(stamp).join(',')));
    const QByteArray xml = QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><packageInfo/><content>"
                                             "<КаталогТоваров><Наименование>Бытовая химия</Наименование><Цена>7</Цена>"
                                             "</КаталогТоваров></content></root>")
                               .toUtf8();
    ExchangeData::RulesExchange rules;
    rules.versionRules = QStringLiteral("2.1");
    auto *rule = new ExchangeData::RuleExchange(QStringLiteral("КаталогТоваров"), QStringLiteral("КаталогТоваров"));
    rule->syncByUID = false;
    rule->properties.insert(QStringLiteral("Наименование"),
                            ExchangeData::PropertyRuleExchange(QStringLiteral("Наименование"), QStringLiteral("string"),
                                                               QString(), 1, false, true));
    rule->properties.insert(QStringLiteral("Цена"),
                            ExchangeData::PropertyRuleExchange(QStringLiteral("Цена"), QStringLiteral("string"), QString(),
                                                               2, false, false));
    rules.rules.insert(rule->name, rule);
    QXmlStreamReader reader(xml);
    QVERIFY2(objectExchangeData->downloadXMLDataOnRules2(reader, &rules, QVariantMap()) == 0,
             qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(objectExchangeData->getCountUpdatedItems(), 1);
    QCOMPARE(db.query(stamp), QStringList{QStringLiteral("7.00|true")});
}

QTEST_GUILESS_MAIN(TestImportDefaults)
#include "tst_db_importdefaults.moc"
