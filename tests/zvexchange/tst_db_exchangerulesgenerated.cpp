// Rules generated from the metabase: a rule per demo table with its fields,
// parts and virtual parts, rules of the platform's own metabase tables from
// the catalogues, the sets of all tables and of options, the hash-sum field
// lists from the checksum settings, and the metadata lookups.
#include "exchangedata.h"

#include "objectdatatestenv.h"

#include <QScopeGuard>
#include <QXmlStreamWriter>
#include <QtTest>

using Rules = ExchangeData::RulesExchange;
using Rule = ExchangeData::RuleExchange;

namespace {

class Probe : public ExchangeData
{
public:
    Probe() : ExchangeData(nullptr, true) {}
    using ExchangeData::checkForClassifier;
    using ExchangeData::fillRulesExchange;
    using ExchangeData::getAliasTypeOnNameObject;
    using ExchangeData::getDBField;
    using ExchangeData::getMetaSchema;
    using ExchangeData::getNameObjectOnIdType;
    using ExchangeData::getNsiAttributeEntity;
};

} // namespace

class TestExchangeRulesGenerated : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dataRuleOfATable();
    void uploadOnLinkLists_data();
    void uploadOnLinkLists();
    void metaRuleFromTheCatalogues();
    void setOfAllTables();
    void setFromOptions();
    void checksumSettingsThatDoNotReadFailTheExport_data();
    void checksumSettingsThatDoNotReadFailTheExport();
    void lookups();
    void metaSchemaFromTheCatalogue();

private:
    zvtest::TestDatabase db{QStringLiteral("zvexchgen")};
};

void TestExchangeRulesGenerated::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvtest::initObjectDataGlobals(0x001f0000);
    QString error;
    QVERIFY2(zvtest::openObjectDataDemo(db, &error), qPrintable(error));
}

void TestExchangeRulesGenerated::dataRuleOfATable()
{
    Probe exchange;
    Rules rules(QStringList(), true);
    // A name with a namespace prefix names the table by its last part.
    Rule *orders = exchange.getRuleOnName(QStringLiteral("ФункциональнаяЗадача.Заказы"), &rules, false);
    QVERIFY(orders);
    QCOMPARE(orders->name, QStringLiteral("Заказы"));
    QCOMPARE(rules.rules.value(QStringLiteral("Заказы")), orders);
    QCOMPARE(exchange.getRuleOnName(QStringLiteral("Заказы"), &rules, false), orders); // the same rule again
    QVERIFY(orders->syncByUID && orders->overwrite && orders->uploadOnLink);
    const QStringList fieldNames = orders->properties.keys();
    QVERIFY(!fieldNames.contains(QStringLiteral("Код")));
    QVERIFY(fieldNames.contains(QStringLiteral("Номер")));
    const ExchangeData::PropertyRuleExchange organization = orders->properties.value(QStringLiteral("Организация"));
    QCOMPARE(organization.ruleSync, QStringLiteral("Организации"));
    QCOMPARE(organization.typeSource, QStringLiteral("СсылкаНаОрганизации"));
    QVERIFY(orders->properties.value(QStringLiteral("Номер")).ruleSync.isEmpty());
    // The part is a group after the fields, its members without the link
    // to the owner, numbered from 10.
    const ExchangeData::PropertyRuleExchange lines = orders->properties.value(QStringLiteral("СтрокиЗаказа"));
    QVERIFY(lines.isGroup);
    int fields = 0;
    for (const ExchangeData::PropertyRuleExchange &p : orders->properties)
        fields += p.isGroup ? 0 : 1;
    QCOMPARE(lines.order, 10 * (fields + 1));
    QVERIFY(!lines.properties.contains(QStringLiteral("Ссылка")));
    QCOMPARE(lines.properties.value(QStringLiteral("Номенклатура")).ruleSync, QStringLiteral("Номенклатура"));
    QList<int> memberOrders;
    for (const ExchangeData::PropertyRuleExchange &p : lines.properties)
        memberOrders.append(p.order);
    std::sort(memberOrders.begin(), memberOrders.end());
    QCOMPARE(memberOrders.first(), 10);

    // A part table and an unknown table give no rule; a register does.
    QVERIFY(!exchange.generateRuleOnNameObject(QStringLiteral("СтрокиЗаказа"), &rules, false));
    QVERIFY(!exchange.generateRuleOnNameObject(QStringLiteral("НетТакой"), &rules, false));
    QVERIFY(exchange.generateRuleOnNameObject(QStringLiteral("ОстаткиТоваров"), &rules, false));
    Rules other(false);
    other.type = QStringLiteral("другой");
    QVERIFY(!exchange.generateRuleOnNameObject(QStringLiteral("Заказы"), &other, false));
}

void TestExchangeRulesGenerated::uploadOnLinkLists_data()
{
    QTest::addColumn<QStringList>("notOnLink");
    QTest::addColumn<QStringList>("onLinkOnly");
    QTest::addColumn<bool>("organizations");
    QTest::addColumn<bool>("stores");
    QTest::newRow("no lists") << QStringList() << QStringList() << true << true;
    QTest::newRow("not on link") << QStringList{"Склады"} << QStringList() << true << false;
    QTest::newRow("only on link decides") << QStringList{"Организации"} << QStringList{"Организации"} << true << false;
}

void TestExchangeRulesGenerated::uploadOnLinkLists()
{
    QFETCH(QStringList, notOnLink);
    QFETCH(QStringList, onLinkOnly);
    QFETCH(bool, organizations);
    QFETCH(bool, stores);
    Probe exchange;
    Rules rules(notOnLink, true);
    rules.objectsUploadOnLinkOnly = onLinkOnly;
    QCOMPARE(exchange.getRuleOnName(QStringLiteral("Организации"), &rules, false)->uploadOnLink, organizations);
    QCOMPARE(exchange.getRuleOnName(QStringLiteral("Склады"), &rules, false)->uploadOnLink, stores);
}

void TestExchangeRulesGenerated::metaRuleFromTheCatalogues()
{
    Probe exchange;
    Rules rules(false);
    rules.type = QStringLiteral("meta");
    const Rule *fields = exchange.generateRuleOnNameObject(QStringLiteral("t_table_field"), &rules, false);
    QVERIFY(fields);
    QCOMPARE(fields->source, QStringLiteral("s_meta.t_table_field"));
    QVERIFY(!fields->properties.contains(QStringLiteral("id")));
    QCOMPARE(fields->properties.value(QStringLiteral("table_id")).ruleSync, QStringLiteral("t_table"));
    QCOMPARE(fields->properties.value(QStringLiteral("type_id")).ruleSync, QStringLiteral("t_type"));
    QCOMPARE(fields->properties.value(QStringLiteral("alias")).typeSource, QStringLiteral("text"));
    QVERIFY(fields->properties.value(QStringLiteral("alias")).ruleSync.isEmpty());
    // Columns in name order, numbered from 10.
    QCOMPARE(fields->properties.value(QStringLiteral("alias")).order, 10);
}

void TestExchangeRulesGenerated::setOfAllTables()
{
    Probe exchange;
    QScopedPointer<Rules> rules(exchange.getRulesExchangeData(QStringList{QStringLiteral("Склады")}));
    QCOMPARE(rules->versionRules, QStringLiteral("2.1"));
    QCOMPARE(rules->type, QStringLiteral("data"));
    QVERIFY(rules->rules.contains(QStringLiteral("Номенклатура")));
    QVERIFY(rules->rules.contains(QStringLiteral("ПротоколыОбмена")));
    QVERIFY(!rules->rules.contains(QStringLiteral("СтрокиЗаказа")));
    QVERIFY(!rules->rules.value(QStringLiteral("Склады"))->uploadOnLink);
    QList<int> orders;
    for (const Rule *rule : qAsConst(rules->rules))
        orders.append(rule->order);
    std::sort(orders.begin(), orders.end());
    for (int i = 0; i < orders.size(); ++i)
        QCOMPARE(orders.at(i), 10 * (i + 1)); // no gaps
}

void TestExchangeRulesGenerated::setFromOptions()
{
    QString error;
    QVERIFY2(db.runSql(QStringLiteral(
                           "INSERT INTO s_content.dict_checksum_settings (id, table_alias) VALUES "
                           "(1, 'Номенклатура'), (2, 'Склады'), (3, 'Номенклатура');"
                           "INSERT INTO s_content.part_checksum_fields (link, field_alias, serial_number) VALUES "
                           "(1, 'Цена', 2), (3, 'Наименование', 1), (1, 'ПризнакГруппы', 3);"),
                       &error),
             qPrintable(error));
    Probe exchange;
    QScopedPointer<Rules> onDemand(exchange.fillRulesExchange(
        {{QStringLiteral("autoGenerate"), true}, {QStringLiteral("objectsUploadOnLinkOnly"), QStringLiteral("Склады")}}));
    QVERIFY(onDemand->autoGenerate);
    QVERIFY(onDemand->rules.isEmpty());
    QCOMPARE(onDemand->versionRules, QStringLiteral("2.1"));
    QCOMPARE(onDemand->objectsUploadOnLinkOnly, QStringList{QStringLiteral("Склады")});
    QVERIFY(!onDemand->checkHashSum);
    QVERIFY(!onDemand->calcHash);

    QScopedPointer<Rules> hashed(exchange.fillRulesExchange({{QStringLiteral("autoGenerate"), true},
                                                             {QStringLiteral("versionRules"), QStringLiteral("2.0")},
                                                             {QStringLiteral("checkHashSum"), true},
                                                             {QStringLiteral("calcHash"), true}}));
    QCOMPARE(hashed->versionRules, QStringLiteral("2.0"));
    QVERIFY(hashed->checkHashSum);
    QVERIFY(hashed->calcHash);
    // Two settings of one table: their fields in serial-number order over
    // all rows; a table without field rows gets an empty list.
    QCOMPARE(hashed->hashSumFields.value(QStringLiteral("Номенклатура")),
             (QStringList{QStringLiteral("Наименование"), QStringLiteral("Цена"), QStringLiteral("ПризнакГруппы")}));
    QVERIFY(hashed->hashSumFields.contains(QStringLiteral("Склады")));
    QVERIFY(hashed->hashSumFields.value(QStringLiteral("Склады")).isEmpty());

    QScopedPointer<Rules> off(exchange.fillRulesExchange({{QStringLiteral("checkHashSum"), false}}));
    QVERIFY(!off->checkHashSum);
    QVERIFY(off->hashSumFields.isEmpty());
    QVERIFY(!off->rules.isEmpty()); // generated at once
    QCOMPARE(off->versionRules, QStringLiteral("2.1"));
}

// The row check asked for needs the checksum settings: a read of them that
// fails is the export's error, where the set came back with no table to
// check and the rows went out unchecked, told as success.
void TestExchangeRulesGenerated::checksumSettingsThatDoNotReadFailTheExport_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::newRow("settings") << QStringLiteral("dict_checksum_settings") << QStringLiteral("table_alias");
    QTest::newRow("their fields") << QStringLiteral("part_checksum_fields") << QStringLiteral("field_alias");
}

void TestExchangeRulesGenerated::checksumSettingsThatDoNotReadFailTheExport()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QString error;
    QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content.dict_checksum_settings (id, table_alias) VALUES "
                                      "(90, 'Номенклатура');"
                                      "INSERT INTO s_content.part_checksum_fields (link, field_alias, serial_number) "
                                      "VALUES (90, 'Наименование', 1);"),
                       &error),
             qPrintable(error));
    const auto remove = qScopeGuard([&] {
        db.runSql(QStringLiteral("DELETE FROM s_content.part_checksum_fields WHERE link = 90;"
                                 "DELETE FROM s_content.dict_checksum_settings WHERE id = 90;"));
    });
    QVERIFY2(db.runSql(QStringLiteral("ALTER TABLE s_content.%1 RENAME COLUMN %2 TO %2_gone").arg(table, column), &error),
             qPrintable(error));
    const auto restore = qScopeGuard([&] {
        db.runSql(QStringLiteral("ALTER TABLE s_content.%1 RENAME COLUMN %2_gone TO %2").arg(table, column));
    });
    Probe exchange;
    int failure = 0;
    QScopedPointer<Rules> rules(exchange.fillRulesExchange(
        {{QStringLiteral("autoGenerate"), true}, {QStringLiteral("checkHashSum"), true}}, &failure));
    QVERIFY(rules);
    QCOMPARE(failure, 1);
    QVERIFY(exchange.getLastError().contains(QStringLiteral("НастройкаКонтрольныхСумм")));

    const QVariantList queries{QVariantMap{
        {QStringLiteral("rule"), QStringLiteral("Номенклатура")},
        {QStringLiteral("query"), QStringLiteral("SELECT Номенклатура.Код, Номенклатура.УУИД, Номенклатура.Наименование "
                                                 "FROM Справочник.Номенклатура AS Номенклатура")}}};
    const QVariantMap params{{QStringLiteral("autoGenerate"), true},
                             {QStringLiteral("checkHashSum"), true},
                             {QStringLiteral("parameters"), QVariantMap{{QStringLiteral("addRulesInFile"), false}}}};
    QString text;
    QCOMPARE(exchange.uploadDataOnQueriesToString(queries, params, text, nullptr), 1);
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    QVariantMap streamed = params;
    QCOMPARE(exchange.uploadDataOnQueriesToStream(queries, streamed, writer, nullptr), 1);
    // Without the check the settings are not read, and the export goes on.
    QVariantMap unchecked = params;
    unchecked.remove(QStringLiteral("checkHashSum"));
    QCOMPARE(exchange.uploadDataOnQueriesToString(queries, unchecked, text, nullptr), 0);
}

void TestExchangeRulesGenerated::lookups()
{
    Probe exchange;
    QCOMPARE(exchange.getAliasTypeOnNameObject(QStringLiteral("a.b.Номенклатура")), QStringLiteral("СсылкаНаНоменклатура"));
    QVERIFY(exchange.getAliasTypeOnNameObject(QStringLiteral("Нет")).isEmpty());
    QCOMPARE(exchange.getNameObjectOnIdType(1103), QStringLiteral("Номенклатура"));
    QVERIFY(exchange.getNameObjectOnIdType(987654).isEmpty());
    QVERIFY(exchange.getDBField(QStringLiteral("Справочник.Номенклатура"), QStringLiteral("Цена")));
    QVERIFY(!exchange.getDBField(QStringLiteral("Номенклатура"), QStringLiteral("Нет")));
    // The attribute catalogue is not part of this metabase: nothing found.
    QVERIFY(exchange.getNsiAttributeEntity(QStringLiteral("01")).isEmpty());

    QString error;
    QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content.dict_classifiers (id, name, metaview, data_table_alias) VALUES "
                                      "(70, 'Валюты', 'Валю''ты', 'ПозицииКлассификаторов'), (71, 'Свой', 'Свой', 'Свой')"),
                       &error),
             qPrintable(error));
    bool positions = true;
    QCOMPARE(exchange.checkForClassifier(QStringLiteral("Нет"), positions), qulonglong(0));
    QVERIFY(!positions);
    QCOMPARE(exchange.checkForClassifier(QStringLiteral("Валю'ты"), positions), qulonglong(70));
    QVERIFY(positions);
    QCOMPARE(exchange.checkForClassifier(QStringLiteral("Свой"), positions), qulonglong(71));
    QVERIFY(!positions);

    Rules rules(false);
    rules.rules.insert(QStringLiteral("Б"), new Rule(QStringLiteral("Б"), QStringLiteral("Склады")));
    rules.rules.insert(QStringLiteral("А"), new Rule(QStringLiteral("А"), QStringLiteral("Склады")));
    QCOMPARE(getNameRuleOnSource(&rules, QStringLiteral("Склады")), QStringLiteral("А"));
    QVERIFY(getNameRuleOnSource(&rules, QStringLiteral("склады")).isEmpty());
}

void TestExchangeRulesGenerated::metaSchemaFromTheCatalogue()
{
    ObjectHelper::MetaBaseSchema all;
    Probe::getMetaSchema(QStringLiteral("s_meta"), all, QString());
    QCOMPARE(all.tables.size(), 26);
    QCOMPARE(all.tables.first().name, QStringLiteral("t_module"));
    QCOMPARE(all.tables.last().name, QStringLiteral("t_project_settings"));
    for (const ObjectHelper::MetaBaseTable &table : all.tables)
        for (const ObjectHelper::MetaBaseField &field : table.fields)
            QVERIFY(field.name != QLatin1String("id"));

    ObjectHelper::MetaBaseSchema one;
    Probe::getMetaSchema(QStringLiteral("s_meta"), one, QStringLiteral("t_table_field"));
    QCOMPARE(one.tables.size(), 1);
    const ObjectHelper::MetaBaseTable &fields = one.tables.first();
    QCOMPARE(fields.alias, QStringLiteral("t_table_field"));
    QCOMPARE(fields.schema, QStringLiteral("s_meta"));
    auto field = [&fields](const QString &name) {
        for (const ObjectHelper::MetaBaseField &f : fields.fields)
            if (f.name == name)
                return f;
        return ObjectHelper::MetaBaseField();
    };
    QCOMPARE(field(QStringLiteral("table_id")).typeTableName, QStringLiteral("t_table"));
    QCOMPARE(field(QStringLiteral("alias")).typeName, QStringLiteral("text"));
    QVERIFY(field(QStringLiteral("alias")).typeTableName.isEmpty());
    // A table the catalogue does not know comes with no fields; a quote in
    // its name stays inside the literal.
    ObjectHelper::MetaBaseSchema unknown;
    Probe::getMetaSchema(QStringLiteral("s_meta"), unknown, QStringLiteral("x' OR '1'='1"));
    QCOMPARE(unknown.tables.size(), 1);
    QVERIFY(unknown.tables.first().fields.isEmpty());
}

QTEST_MAIN(TestExchangeRulesGenerated)
#include "tst_db_exchangerulesgenerated.moc"
