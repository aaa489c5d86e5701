// The readers of the exchange import on the demo database: what a version
// 2.1 object element may carry besides the rule's properties ("group_"
// before a group's name, elements the rule lacks under "ignoreLackRules",
// "entity" naming the linked rule by its table, links by several key
// fields, groups of a linked rule's records), the trim options of the
// exchange, and version 2.0 rows under newer rules.
#include "exchangedata.h"

#include "demoprotocol.h"
#include "objectdatatestenv.h"

#include <QUuid>
#include <QtTest>

using Rules = ExchangeData::RulesExchange;

namespace {

// Organizations are found by their tax number, goods by name, orders by
// number.
const char *searchSql = R"sql(
UPDATE s_content.dict_entity_conversion_rules SET match_by_uuid = false WHERE protocol_id = 10;
UPDATE s_content.dict_field_conversion_rules SET perform_search = true WHERE id IN (101, 105, 106);
)sql";

const char *cleanupSql = R"sql(
DELETE FROM s_content.part_order_lines WHERE link IN (SELECT id FROM s_content.func_orders WHERE number LIKE 'Ч-%');
DELETE FROM s_content.func_orders WHERE number LIKE 'Ч-%';
DELETE FROM s_content.dict_organizations WHERE inn LIKE '99%';
)sql";

// An organization and an order of it with one line, as version 2.1 objects.
QString file21(const QString &organization, const QString &order)
{
    return QStringLiteral("<root><packageInfo><versionRules>2.1</versionRules></packageInfo><content>"
                          "<data_Организации>%1</data_Организации><data_Заказы>%2</data_Заказы></content></root>")
        .arg(organization, order);
}

const QString organization = QStringLiteral("<Наименование>ООО «Читатель»</Наименование><ИНН>9900000001</ИНН>");
const QString order = QStringLiteral("<Номер>Ч-1</Номер><Организация ruleSync=\"Организации\">9900000001</Организация>"
                                     "<СтрокиЗаказа><row><Номенклатура ruleSync=\"Номенклатура\">Чай чёрный</Номенклатура>"
                                     "<Количество>3</Количество></row></СтрокиЗаказа>");

} // namespace

class TestExchangeReaders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void objectElements_data();
    void objectElements();
    void trimOptionsStripTheValues();
    void version20RowsUnderNewerRules();
    void linkByTwoKeyFieldsHasNoValue();
    void rowsOfALinkedRule_data();
    void rowsOfALinkedRule();

private:
    int import(const QString &xml, const QVariantMap &params = QVariantMap(), const QString &version = QStringLiteral("2.1"),
               void (*adjust)(Rules *) = nullptr);
    // "organization name|order number|line" of the orders imported here.
    QStringList imported();
    zvtest::TestDatabase db{QStringLiteral("zvreaders")};
};

void TestExchangeReaders::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvtest::initObjectDataGlobals(0x001f0000);
    QString error;
    QVERIFY2(zvtest::openObjectDataDemo(db, &error), qPrintable(error));
    QVERIFY2(db.runSql(QString::fromUtf8(protocolSql), &error), qPrintable(error));
    QVERIFY2(db.runSql(QString::fromUtf8(searchSql), &error), qPrintable(error));
    createExchangeData();
}

void TestExchangeReaders::cleanup()
{
    objectExchangeData->setTrimValuesBegin(false);
    objectExchangeData->setTrimValuesEnd(false);
    db.runSql(QString::fromUtf8(cleanupSql));
}

int TestExchangeReaders::import(const QString &xml, const QVariantMap &params, const QString &version,
                                void (*adjust)(Rules *))
{
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    if (!rules)
        return -1;
    rules->versionRules = version;
    if (adjust)
        adjust(rules.data());
    QXmlStreamReader reader(xml);
    return objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), params);
}

QStringList TestExchangeReaders::imported()
{
    return db.query(QStringLiteral(
        "SELECT '[' || g.name || ']|' || o.number || '|' || coalesce((SELECT string_agg(q.quantity::int::text || '@' || "
        "n.name, ',') FROM s_content.part_order_lines q JOIN s_content.dict_goods n ON n.id = q.goods WHERE q.link = o.id), "
        "'-') FROM s_content.func_orders o JOIN s_content.dict_organizations g ON g.id = o.organization "
        "WHERE o.number LIKE 'Ч-%' ORDER BY o.number"));
}

// Each file holds an organization and an order with a line; the elements
// around them vary.
void TestExchangeReaders::objectElements_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("ignoreLackRules");
    QTest::addColumn<bool>("withoutRuleOfTheLink");
    QTest::addColumn<int>("code");

    QTest::newRow("plain") << file21(organization, order) << false << false << 0;
    QString grouped = order;
    grouped.replace(QStringLiteral("СтрокиЗаказа>"), QStringLiteral("group_СтрокиЗаказа>"));
    QTest::newRow("group_ before the group's name") << file21(organization, grouped) << false << false << 0;
    // Elements the rules lack: in the object (with children of its own) and
    // in a row of its group.
    const QString lackingOrganization = organization + QStringLiteral("<Телефон><Код>495</Код>123</Телефон>");
    QString lackingOrder = order;
    lackingOrder.replace(QStringLiteral("<Количество>"), QStringLiteral("<Цвет>синий</Цвет><Количество>"));
    QTest::newRow("lacking, refused") << file21(lackingOrganization, order) << false << false << 21;
    QTest::newRow("lacking in a row, refused") << file21(organization, lackingOrder) << false << false << 21;
    QTest::newRow("lacking, passed over") << file21(lackingOrganization, lackingOrder) << true << false << 0;
    // The rule of the link taken from the table "entity" names.
    QString byEntity = order;
    byEntity.replace(QStringLiteral("ruleSync=\"Организации\""), QStringLiteral("entity=\"Справочник.Организации\""));
    QTest::newRow("entity names the rule") << file21(organization, byEntity) << false << true << 0;
    // A "ruleSync" that names a rule of the set keeps it beside "entity":
    // with a second rule reading the same table, first in name order, the
    // link would be searched by that rule's fields (the name, not the tax
    // number) and not be found.
    QString namedAndEntity = order;
    namedAndEntity.replace(QStringLiteral("ruleSync=\"Организации\""),
                           QStringLiteral("ruleSync=\"Организации\" entity=\"Справочник.Организации\""));
    QTest::newRow("ruleSync beside entity") << file21(organization, namedAndEntity) << false << false << 0;
}

void TestExchangeReaders::objectElements()
{
    QFETCH(QString, xml);
    QFETCH(bool, ignoreLackRules);
    QFETCH(bool, withoutRuleOfTheLink);
    QFETCH(int, code);
    QVariantMap params;
    if (ignoreLackRules)
        params.insert(QStringLiteral("ignoreLackRules"), true);
    const int result = import(xml, params, QStringLiteral("2.1"), withoutRuleOfTheLink ? +[](Rules *rules) {
        // The link's rule is known only from the file.
        rules->rules.value(QStringLiteral("Заказы"))->properties[QStringLiteral("Организация")].ruleSync.clear();
    } : +[](Rules *rules) {
        // A second rule of the organizations, found by name.
        const ExchangeData::RuleExchange *own = rules->rules.value(QStringLiteral("Организации"));
        auto *byName = new ExchangeData::RuleExchange(QStringLiteral("АдресатыПоИмени"), own->source, own->receiver);
        byName->properties = own->properties;
        for (auto it = byName->properties.begin(); it != byName->properties.end(); ++it)
            it->isSync = it.key() == QStringLiteral("Наименование");
        rules->rules.insert(byName->name, byName);
    });
    QVERIFY2(result == code, qPrintable(QStringLiteral("%1: %2").arg(result).arg(objectExchangeData->getAllErrorsExchange())));
    if (code != 0) {
        QVERIFY(objectExchangeData->getLastError().contains(QStringLiteral("Не найдено свойство в правиле обмена")));
        QCOMPARE(imported(), QStringList());
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations WHERE inn LIKE '99%'")),
                 QStringList{QStringLiteral("0")});
        return;
    }
    QCOMPARE(imported(), QStringList{QStringLiteral("[ООО «Читатель»]|Ч-1|3@Чай чёрный")});
}

// The exchange's trim options strip the values of the file (and leave a
// value of blanks empty).
void TestExchangeReaders::trimOptionsStripTheValues()
{
    const QString padded = QStringLiteral("<Наименование>  ООО «Читатель»  </Наименование><ИНН>9900000001</ИНН>");
    QVERIFY2(import(file21(padded, order)) == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(imported(), QStringList{QStringLiteral("[  ООО «Читатель»  ]|Ч-1|3@Чай чёрный")});

    db.runSql(QString::fromUtf8(cleanupSql));
    objectExchangeData->setTrimValuesBegin(true);
    QVERIFY2(import(file21(padded, order)) == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(imported(), QStringList{QStringLiteral("[ООО «Читатель»  ]|Ч-1|3@Чай чёрный")});

    db.runSql(QString::fromUtf8(cleanupSql));
    objectExchangeData->setTrimValuesEnd(true);
    QString blankNumber = order;
    blankNumber.replace(QStringLiteral("<Количество>3"), QStringLiteral("<Количество> 3 "));
    QVERIFY2(import(file21(padded, blankNumber)) == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(imported(), QStringList{QStringLiteral("[ООО «Читатель»]|Ч-1|3@Чай чёрный")});
}

// A version 2.0 record under newer rules: a row's property named by its
// field rule's source is stored under that rule.
void TestExchangeReaders::version20RowsUnderNewerRules()
{
    const QString xml = QStringLiteral(
        "<root><packageInfo/><content><data name=\"Организации\" uuid=\"%1\">"
        "<property name=\"Наименование\"><value>ООО «Читатель»</value></property>"
        "<property name=\"ИНН\"><value>9900000001</value></property></data>"
        "<data name=\"Заказы\" uuid=\"%2\"><property name=\"Номер\"><value>Ч-3</value></property>"
        "<property name=\"Организация\" ruleSync=\"Организации\"><value>9900000001</value></property>"
        "<group name=\"СтрокиЗаказа\"><record><property name=\"Номенклатура\" ruleSync=\"Номенклатура\">"
        "<value>Чай чёрный</value></property><property name=\"Количество\"><value>3</value></property></record>"
        "</group></data></content></root>")
                            .arg(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                 QUuid::createUuid().toString(QUuid::WithoutBraces));
    const int result = import(xml, QVariantMap(), QStringLiteral("2.1"), [](Rules *rules) {
        // The member's name differs from its source.
        ExchangeData::PropertyRuleExchange &part =
            rules->rules.value(QStringLiteral("Заказы"))->properties[QStringLiteral("СтрокиЗаказа")];
        ExchangeData::PropertyRuleExchange quantity = part.properties.take(QStringLiteral("Количество"));
        quantity.name = QStringLiteral("Кол");
        part.properties.insert(quantity.name, quantity);
    });
    QVERIFY2(result == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(imported(), QStringList{QStringLiteral("[ООО «Читатель»]|Ч-3|3@Чай чёрный")});
}

// A link written with two key fields, as the export writes it with its
// indentation: the key fields find the record, and the property's own value
// (as the rule's script sees it) is empty.
void TestExchangeReaders::linkByTwoKeyFieldsHasNoValue()
{
    const QString keyed = QStringLiteral("<Номер>Ч-4</Номер>\n  <Организация ruleSync=\"Организации\">\n"
                                         "    <ИНН>9900000001</ИНН>\n    <Наименование>ООО «Читатель»</Наименование>\n"
                                         "  </Организация>\n");
    const int result = import(file21(organization, keyed), QVariantMap(), QStringLiteral("2.1"), [](Rules *rules) {
        rules->rules.value(QStringLiteral("Организации"))->properties[QStringLiteral("Наименование")].isSync = true;
        rules->rules.value(QStringLiteral("Заказы"))->scriptBeforeDownload =
            QStringLiteral("objectExchange.setProperty('Номер', 'Ч-4[' + objectExchange.getProperty('Организация') + ']');");
    });
    QVERIFY2(result == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(imported(), QStringList{QStringLiteral("[ООО «Читатель»]|Ч-4[]|-")});
}

// The order lines as records of a rule of their own ("Записи"), in a group
// of the order named after that rule: each row becomes a record of it and
// points to its order through the group's link field.
void TestExchangeReaders::rowsOfALinkedRule_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("ruleSync");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("lines");

    const QString row = QStringLiteral("<record><Номенклатура ruleSync=\"Номенклатура\">%1</Номенклатура>"
                                       "<Количество>%2</Количество></record>");
    const QString two = row.arg(QStringLiteral("Чай чёрный"), QStringLiteral("4")) + row.arg(QStringLiteral("Кофе молотый"),
                                                                                          QStringLiteral("6"));
    QTest::newRow("two rows") << two << QStringLiteral("Записи") << QStringLiteral("Записи") << 0
                              << QStringLiteral("[ООО «Читатель»]|Ч-2|4@Чай чёрный,6@Кофе молотый");
    // The export names the group's element after the linked rule.
    QTest::newRow("element named after the linked rule")
        << two << QStringLiteral("Записи") << QStringLiteral("ЗаписиЗаказа") << 0
        << QStringLiteral("[ООО «Читатель»]|Ч-2|4@Чай чёрный,6@Кофе молотый");
    QTest::newRow("no rows") << QString() << QStringLiteral("Записи") << QStringLiteral("Записи") << 0
                             << QStringLiteral("[ООО «Читатель»]|Ч-2|-");
    QTest::newRow("a property the linked rule lacks") << QStringLiteral("<record><Цвет>синий</Цвет></record>")
                                                      << QStringLiteral("Записи") << QStringLiteral("Записи") << 21
                                                      << QString();
    QTest::newRow("a linked rule the set lacks") << two << QStringLiteral("Нет") << QStringLiteral("Нет") << 39
                                                 << QString();
}

void TestExchangeReaders::rowsOfALinkedRule()
{
    QFETCH(QString, rows);
    QFETCH(QString, ruleSync);
    QFETCH(QString, group);
    QFETCH(int, code);
    QFETCH(QString, lines);
    static QString linkedRuleSync;
    static QString groupName;
    linkedRuleSync = ruleSync;
    groupName = group;
    const QString order = QStringLiteral("<Номер>Ч-2</Номер><Организация ruleSync=\"Организации\">9900000001</Организация>"
                                         "<%1>%2</%1>")
                              .arg(ruleSync, rows);
    // ignoreLackRules does not pass over what a linked rule lacks.
    const int result = import(file21(organization, order), {{QStringLiteral("ignoreLackRules"), true}},
                              QStringLiteral("2.1"), [](Rules *rules) {
        ExchangeData::RuleExchange *orders = rules->rules.value(QStringLiteral("Заказы"));
        const ExchangeData::PropertyRuleExchange part = orders->properties.value(QStringLiteral("СтрокиЗаказа"));
        auto *linked = new ExchangeData::RuleExchange(QStringLiteral("Записи"), part.receiver, part.receiver);
        linked->properties = part.properties;
        rules->rules.insert(linked->name, linked);
        ExchangeData::PropertyRuleExchange property;
        property.name = property.source = property.receiver = groupName;
        property.isGroup = true;
        property.ruleSync = linkedRuleSync;
        property.nameFieldlink = QStringLiteral("Ссылка");
        orders->properties.insert(property.name, property);
    });
    QVERIFY2(result == code, qPrintable(QStringLiteral("%1: %2").arg(result).arg(objectExchangeData->getAllErrorsExchange())));
    QCOMPARE(imported(), code == 0 ? QStringList{lines} : QStringList());
}

QTEST_MAIN(TestExchangeReaders)
#include "tst_db_exchangereaders.moc"
