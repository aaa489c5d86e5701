// The data variant of the metadata exchange between two demo databases: an
// order of A with its organisation, its lines and the goods they name (a
// group above them and two goods that are each other's parent), and two
// deliveries whose complex counterpart is an organisation or goods, exported
// under a rule set built from the metabase and imported into B: B's records
// carry A's uuids and values, B's ids in every link, and a second import
// adds nothing; a link naming the wrong table rolls the import back.
// Users travel without their password digest and salt.
#include "exchangedata1.h"

#include "metaexchangefixture.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"

#include <QDomDocument>
#include <QScopeGuard>
#include <QtTest>

namespace {

const char *const recordsSql = R"sql(
INSERT INTO s_content.dict_organizations (id, name, inn) VALUES (300, 'ООО «Обмен»', '7701000300');
INSERT INTO s_content.dict_goods (id, name, parent, price, is_group) VALUES
    (300, 'Группа обмена', NULL, NULL, true),
    (301, 'Товар обмена', 300, 10.5, false),
    (303, 'Цикл А', NULL, 1, false),
    (304, 'Цикл Б', 303, 2, false);
UPDATE s_content.dict_goods SET parent = 304 WHERE id = 303;
INSERT INTO s_content.func_orders (id, number, order_date, organization, committed) VALUES
    (300, 'О-300', DATE '2026-04-01', 300, false);
INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) VALUES
    (300, 1, 301, 3, 10.5), (300, 2, 303, 1, 1);
INSERT INTO s_content.dict_deliveries (id, uuid, name, counterpart_1, counterpart_2) VALUES
    (300, gen_random_uuid()::text, 'П-0300', 300, NULL), (301, gen_random_uuid()::text, 'П-0301', NULL, 301);
)sql";

// What a database holds of the exported records, by uuid (ids play no part).
const char *const stateSql = R"sql(
SELECT string_agg(x, ' | ' ORDER BY x) FROM (
    SELECT 'g:' || g.uuid || ':' || g.name || ':' || coalesce(g.price::text, '-') || ':' || coalesce(p.uuid, '-') AS x
    FROM s_content.dict_goods g LEFT JOIN s_content.dict_goods p ON p.id = g.parent
    WHERE g.uuid IN (%1)
    UNION ALL
    SELECT 'o:' || o.uuid || ':' || o.number || ':' || o.order_date || ':' || r.uuid || ':' || r.name || ':' || r.inn
    FROM s_content.func_orders o JOIN s_content.dict_organizations r ON r.id = o.organization WHERE o.uuid = '%2'
    UNION ALL
    SELECT 'l:' || l.uuid || ':' || l.quantity::int || ':' || g.uuid || ':' || o.uuid
    FROM s_content.part_order_lines l JOIN s_content.dict_goods g ON g.id = l.goods
    JOIN s_content.func_orders o ON o.id = l.link WHERE o.uuid = '%2'
    UNION ALL
    SELECT 'd:' || d.uuid || ':' || d.name || ':' || coalesce(r.uuid, '-') || ':' || coalesce(g.uuid, '-')
    FROM s_content.dict_deliveries d LEFT JOIN s_content.dict_organizations r ON r.id = d.counterpart_1
    LEFT JOIN s_content.dict_goods g ON g.id = d.counterpart_2 WHERE d.uuid IN (%3)) s
)sql";

const char *const countsSql = "SELECT (SELECT count(*) FROM s_content.dict_goods) || '/' || "
                              "(SELECT count(*) FROM s_content.dict_organizations) || '/' || "
                              "(SELECT count(*) FROM s_content.func_orders) || '/' || "
                              "(SELECT count(*) FROM s_content.part_order_lines)";

} // namespace

class TestDataExchange1Db : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rulesOfTheProjectTables();
    void anOrderTravelsWithWhatItLinks();
    void aLinkToTheWrongTableRollsBack();
    void aValueThatIsNoBase64RollsBack_data();
    void aValueThatIsNoBase64RollsBack();
    void usersTravelWithoutTheirPasswords();
    void aValueClearedInATravelsAsNull();

private:
    bool open(zvtest::TestDatabase &db);
    QString exportOrder();
    bool importIntoB(const QString &xml, QString &errors);
    QString state(zvtest::TestDatabase &db);

    zvtest::TestDatabase a{QStringLiteral("zvdexa")};
    zvtest::TestDatabase b{QStringLiteral("zvdexb")};
};

bool TestDataExchange1Db::open(zvtest::TestDatabase &db)
{
    return metaexchangetest::openExchangeDatabase(db);
}

void TestDataExchange1Db::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvtest::initObjectDataGlobals(0x001f0000);
    QString error;
    QVERIFY2(zvtest::createPlatformDatabase(a, true, &error), qPrintable(error));
    QVERIFY2(zvtest::createPlatformDatabase(b, true, &error), qPrintable(error));
    QVERIFY2(a.runSql(QString::fromUtf8(recordsSql), &error), qPrintable(error));
}

QString TestDataExchange1Db::state(zvtest::TestDatabase &db)
{
    const QStringList goods = a.query(QStringLiteral("SELECT '''' || uuid || '''' FROM s_content.dict_goods WHERE id "
                                                     "IN (300, 301, 303, 304)"));
    const QString order = a.query(QStringLiteral("SELECT uuid FROM s_content.func_orders WHERE id = 300")).value(0);
    const QStringList deliveries =
        a.query(QStringLiteral("SELECT '''' || uuid || '''' FROM s_content.dict_deliveries WHERE id IN (300, 301)"));
    return db.query(QString::fromUtf8(stateSql).arg(goods.join(QLatin1Char(',')), order, deliveries.join(QLatin1Char(','))))
        .value(0);
}

QString TestDataExchange1Db::exportOrder()
{
    if (!open(a))
        return QString();
    ExchangeData1 exchange;
    QScopedPointer<ExchangeData1::RulesExchange> rules(
        exchange.GetRulesExchangeData({QStringLiteral("ФункциональнаяЗадача.Заказы")}));
    const ExchangeData1::RuleExchange orders = rules->rules.value(QStringLiteral("ФункциональнаяЗадача.Заказы"));
    const ExchangeData1::RuleExchange deliveries = rules->rules.value(QStringLiteral("Справочник.Поставки"));
    ExchangeData1::SettingExchange settings;
    QString xml;
    if (!exchange.UploadOnQueriesToString(
            {{QStringLiteral("ФункциональнаяЗадача.Заказы"),
              QStringLiteral("SELECT %1 FROM ФункциональнаяЗадача.Заказы AS ttable WHERE ttable.Код = 300")
                  .arg(orders.selectFields.join(QLatin1Char(',')))},
             {QStringLiteral("Справочник.Поставки"),
              QStringLiteral("SELECT %1 FROM Справочник.Поставки AS ttable WHERE ttable.Код >= 300")
                  .arg(deliveries.selectFields.join(QLatin1Char(',')))}},
            *rules, xml, settings))
        qWarning() << "export failed:" << settings.errorText;
    return xml;
}

bool TestDataExchange1Db::importIntoB(const QString &xml, QString &errors)
{
    if (!open(b))
        return false;
    QDomDocument document;
    if (!document.setContent(xml))
        return false;
    ExchangeData1 exchange;
    QScopedPointer<ExchangeData1::RulesExchange> rules(ExchangeData1::GetRulesExchangeOnXML(document));
    return exchange.DownloadXMLOnRulesExchange(document, rules.data(), errors, QString(), false, true, QVariantMap());
}

void TestDataExchange1Db::rulesOfTheProjectTables()
{
    QVERIFY(open(a));
    ExchangeData1 exchange;
    // The program may work in a schema of its own (a branch of the
    // metadata); building the rule set reads "s_meta" but must not move
    // the program's later metadata reads there.
    const QString schema = objectHelper->getCurrentMetaSchema();
    const auto restore = qScopeGuard([schema] { objectHelper->setCurrentMetaSchema(schema); });
    objectHelper->setCurrentMetaSchema(QStringLiteral("s_meta_work"));
    QScopedPointer<ExchangeData1::RulesExchange> rules(
        exchange.GetRulesExchangeData({QStringLiteral("Справочник.Номенклатура")}));
    QCOMPARE(objectHelper->getCurrentMetaSchema(), QStringLiteral("s_meta_work"));
    QCOMPARE(rules->type, QStringLiteral("data"));
    const ExchangeData1::RuleExchange goods = rules->rules.value(QStringLiteral("Справочник.Номенклатура"));
    QVERIFY(!goods.notRequested);
    QCOMPARE(goods.selectFields.mid(0, 2),
             (QStringList{QStringLiteral("ttable.УУИД AS УУИД"), QStringLiteral("ttable.Код AS Код")}));
    QCOMPARE(goods.properties.value(QStringLiteral("УУИД")).sourceType, QStringLiteral("t_text"));
    QCOMPARE(goods.properties.value(QStringLiteral("ИдентификаторРодительскойЗаписи")).sourceType, QStringLiteral("link"));
    QVERIFY(rules->rules.value(QStringLiteral("Справочник.Организации")).notRequested);
    // A table part's rule lives under its owner, which lists it.
    const QString lines = QStringLiteral("ФункциональнаяЗадача.Заказы.СтрокиЗаказа");
    QVERIFY2(rules->rules.contains(lines), qPrintable(QStringList(rules->rules.keys()).filter(QStringLiteral("Заказ")).join(QLatin1Char(' ')) + " / " + QStringList(rules->rules.keys()).filter(QStringLiteral("Строки")).join(QLatin1Char(' '))));
    QCOMPARE(rules->rules.value(lines).name, QStringLiteral("ТабличнаяЧасть.СтрокиЗаказа"));
    QCOMPARE(rules->rules.value(QStringLiteral("ФункциональнаяЗадача.Заказы")).partRules, QStringList{lines});
    // The deliveries' counterpart is complex: one property, selected once
    // (an entry per component made the export of the table fail).
    const ExchangeData1::RuleExchange deliveries = rules->rules.value(QStringLiteral("Справочник.Поставки"));
    QCOMPARE(deliveries.properties.value(QStringLiteral("Контрагент")).sourceType, QStringLiteral("complex"));
    QCOMPARE(deliveries.selectFields.count(QStringLiteral("ttable.Контрагент AS Контрагент")), 1);
}

void TestDataExchange1Db::anOrderTravelsWithWhatItLinks()
{
    const QString xml = exportOrder();
    QVERIFY(!xml.isEmpty());
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    QCOMPARE(document.documentElement().firstChildElement(QStringLiteral("rules")).attribute(QStringLiteral("Type")),
             QStringLiteral("data"));
    // Every record once; the organisation and the goods the order reaches
    // before the order, its lines after it.
    QStringList written;
    for (QDomElement data = document.documentElement().firstChildElement(QStringLiteral("data")); !data.isNull();
         data = data.nextSiblingElement(QStringLiteral("data"))) {
        QString uuid;
        for (QDomElement p = data.firstChildElement(QStringLiteral("property")); !p.isNull();
             p = p.nextSiblingElement(QStringLiteral("property"))) {
            if (p.attribute(QStringLiteral("name")) == QStringLiteral("УУИД"))
                uuid = QString::fromUtf8(QByteArray::fromBase64(p.firstChildElement().text().toLatin1()));
        }
        QVERIFY2(!written.contains(uuid), qPrintable(uuid));
        written.append(data.attribute(QStringLiteral("name")));
    }
    QCOMPARE(written.count(QStringLiteral("Справочник.Номенклатура")), 4);
    QCOMPARE(written.count(QStringLiteral("Справочник.Организации")), 1);
    QCOMPARE(written.count(QStringLiteral("ФункциональнаяЗадача.Заказы.СтрокиЗаказа")), 2);
    const int order = written.indexOf(QStringLiteral("ФункциональнаяЗадача.Заказы"));
    QVERIFY(written.indexOf(QStringLiteral("Справочник.Организации")) < order);
    QVERIFY(written.indexOf(QStringLiteral("ФункциональнаяЗадача.Заказы.СтрокиЗаказа")) > order);

    const QString before = b.query(QString::fromLatin1(countsSql)).value(0);
    QString errors;
    QVERIFY2(importIntoB(xml, errors), qPrintable(errors));
    QCOMPARE(errors, QString());
    const QString expected = state(a);
    QCOMPARE(expected.count(QStringLiteral(" | ")), 8); // 4 goods, the order, 2 lines, 2 deliveries
    QCOMPARE(state(b), expected);
    const QStringList grown = b.query(QString::fromLatin1(countsSql)).value(0).split(QLatin1Char('/'));
    const QStringList was = before.split(QLatin1Char('/'));
    QCOMPARE(grown.at(0).toInt(), was.at(0).toInt() + 4);
    QCOMPARE(grown.at(3).toInt(), was.at(3).toInt() + 2);

    // The same file again finds every record by its uuid.
    const QString after = b.query(QString::fromLatin1(countsSql)).value(0);
    QVERIFY2(importIntoB(xml, errors), qPrintable(errors));
    QCOMPARE(b.query(QString::fromLatin1(countsSql)).value(0), after);
    QCOMPARE(state(b), expected);
}

void TestDataExchange1Db::aLinkToTheWrongTableRollsBack()
{
    // The order under a fresh uuid (new in B), without its organisation's
    // record, its organisation link naming the goods.
    const QString order = a.query(QStringLiteral("SELECT uuid FROM s_content.func_orders WHERE id = 300")).value(0);
    QString xml = exportOrder();
    xml.replace(QString::fromLatin1(order.toUtf8().toBase64()),
                QString::fromLatin1(QByteArray("00000000-0000-4000-8000-000000000300").toBase64()));
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    QDomElement root = document.documentElement();
    for (QDomElement data = root.firstChildElement(QStringLiteral("data")); !data.isNull();) {
        const QDomElement next = data.nextSiblingElement(QStringLiteral("data"));
        if (data.attribute(QStringLiteral("name")) == QStringLiteral("Справочник.Организации"))
            root.removeChild(data);
        for (QDomElement p = data.firstChildElement(QStringLiteral("property")); !p.isNull();
             p = p.nextSiblingElement(QStringLiteral("property")))
            if (p.attribute(QStringLiteral("ruleSync")) == QStringLiteral("Справочник.Организации"))
                p.setAttribute(QStringLiteral("ruleSync"), QStringLiteral("Справочник.Номенклатура"));
        data = next;
    }
    const QString before = b.query(QString::fromLatin1(countsSql)).value(0);
    QString errors;
    QVERIFY(!importIntoB(document.toString(1), errors));
    QVERIFY2(errors.contains(QStringLiteral("Рассогласование типа поля \"Организация\": \"Справочник.Номенклатура\" => "
                                            "\"Справочник.Организации\"")),
             qPrintable(errors));
    QCOMPARE(b.query(QString::fromLatin1(countsSql)).value(0), before);
}

void TestDataExchange1Db::aValueThatIsNoBase64RollsBack_data()
{
    QTest::addColumn<QString>("base64");
    QTest::newRow("base64url") << QStringLiteral("0KHQsNGF0LDRgD4_fg==");
    QTest::newRow("a stray letter") << QStringLiteral("0KHQsNGF0LDRgD4*/fg==");
    QTest::newRow("cut inside a group") << QStringLiteral("0KHQsNGF0LDRgD4/f");
    QTest::newRow("cut inside a letter") << QStringLiteral("0KHQsNGF0LDR");
}

// The order's file with one Base64 value of its last record that is not
// whole Base64: the import is refused naming the record and the property,
// and B holds none of the file's records (decoded leniently the value was
// stored as another text and the import told success).
void TestDataExchange1Db::aValueThatIsNoBase64RollsBack()
{
    QFETCH(QString, base64);
    QDomDocument document;
    QVERIFY(document.setContent(exportOrder()));
    QDomElement last = document.documentElement().lastChildElement(QStringLiteral("data"));
    QVERIFY(!last.isNull());
    QString name;
    for (QDomElement p = last.firstChildElement(QStringLiteral("property")); !p.isNull() && name.isEmpty();
         p = p.nextSiblingElement(QStringLiteral("property"))) {
        QDomElement value = p.firstChildElement(QStringLiteral("value"));
        if (value.attribute(QStringLiteral("base64")) != QLatin1String("1") || value.text().isEmpty()
            || !p.attribute(QStringLiteral("ruleSync")).isEmpty())
            continue;
        name = p.attribute(QStringLiteral("name"));
        value.replaceChild(document.createTextNode(base64), value.firstChild());
    }
    QVERIFY(!name.isEmpty());
    QVERIFY(open(b));
    const QString before = b.query(QString::fromLatin1(countsSql)).value(0);
    QString errors;
    QVERIFY(!importIntoB(document.toString(1), errors));
    QVERIFY2(errors.contains(QStringLiteral("значение свойства <%1> не читается как Base64").arg(name)),
             qPrintable(errors));
    QCOMPARE(b.query(QString::fromLatin1(countsSql)).value(0), before);
}


// Users exported from A carry no password digest nor salt, and an import
// writes none whatever the file holds: B's user of the same uuid keeps his
// own, a user new in B has none (he cannot log in until the administrator
// sets a password). Before, the administrator's export read every digest
// into the file, and the import set them in B.
void TestDataExchange1Db::usersTravelWithoutTheirPasswords()
{
    QString error;
    QVERIFY2(a.runSql(QStringLiteral(
                          "INSERT INTO s_content.dict_users (id, uuid, name, login, password_hash, salt) VALUES "
                          "(6500, gen_random_uuid()::text, 'Обменный А', 'exchanged-a', 'a-digest-6500', 'a-salt-6500'), "
                          "(6501, gen_random_uuid()::text, 'Обменный Б', 'exchanged-b', 'a-digest-6501', 'a-salt-6501')"),
                      &error),
             qPrintable(error));
    const QStringList uuids =
        a.query(QStringLiteral("SELECT uuid FROM s_content.dict_users WHERE id IN (6500, 6501) ORDER BY id"));
    QCOMPARE(uuids.size(), 2);
    QVERIFY2(b.runSql(QStringLiteral("INSERT INTO s_content.dict_users (id, uuid, name, login, password_hash, salt) "
                                     "VALUES (6600, '%1', 'Прежнее имя', 'exchanged-a', 'b-digest-6600', 'b-salt-6600')")
                          .arg(uuids.at(0)),
                      &error),
             qPrintable(error));

    QVERIFY(open(a));
    ExchangeData1 exchange;
    const QString users = QStringLiteral("Справочник.Пользователи");
    QScopedPointer<ExchangeData1::RulesExchange> rules(exchange.GetRulesExchangeData({users}));
    const ExchangeData1::RuleExchange rule = rules->rules.value(users);
    QVERIFY(!rule.selectFields.isEmpty());
    ExchangeData1::SettingExchange settings;
    QString xml;
    QVERIFY2(exchange.UploadOnQueriesToString(
                 {{users, QStringLiteral("SELECT %1 FROM Справочник.Пользователи AS ttable WHERE ttable.Код >= 6500")
                              .arg(rule.selectFields.join(QLatin1Char(',')))}},
                 *rules, xml, settings),
             qPrintable(settings.errorText));
    QVERIFY(xml.contains(QString::fromLatin1(QStringLiteral("Обменный Б").toUtf8().toBase64())));
    for (const char *secret : {"a-digest-6500", "a-salt-6500", "a-digest-6501", "a-salt-6501"})
        QVERIFY2(!xml.contains(QLatin1String(secret)) && !xml.contains(QString::fromLatin1(QByteArray(secret).toBase64())),
                 secret);

    // A file that carries them anyway (written by hand, or by an older
    // exporter): the import still writes none.
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    int records = 0;
    for (QDomElement data = document.documentElement().firstChildElement(QStringLiteral("data")); !data.isNull();
         data = data.nextSiblingElement(QStringLiteral("data"))) {
        for (const QString &name : {QStringLiteral("Пароль"), QStringLiteral("Соль")}) {
            QDomElement property = document.createElement(QStringLiteral("property"));
            property.setAttribute(QStringLiteral("name"), name);
            QDomElement value = document.createElement(QStringLiteral("value"));
            value.setAttribute(QStringLiteral("base64"), QStringLiteral("1"));
            value.appendChild(document.createTextNode(QString::fromLatin1(QByteArray("forged-secret").toBase64())));
            property.appendChild(value);
            data.appendChild(property);
        }
        ++records;
    }
    QCOMPARE(records, 2);

    QString errors;
    QVERIFY2(importIntoB(document.toString(), errors), qPrintable(errors));
    QCOMPARE(errors, QString());
    QCOMPARE(b.query(QStringLiteral("SELECT name || '|' || coalesce(password_hash, '') || '|' || coalesce(salt, '') "
                                    "FROM s_content.dict_users WHERE uuid = '%1'")
                         .arg(uuids.at(0)))
                 .value(0),
             QStringLiteral("Обменный А|b-digest-6600|b-salt-6600"));
    QCOMPARE(b.query(QStringLiteral("SELECT name || '|' || coalesce(password_hash, '') || '|' || coalesce(salt, '') "
                                    "FROM s_content.dict_users WHERE uuid = '%1'")
                         .arg(uuids.at(1)))
                 .value(0),
             QStringLiteral("Обменный Б||"));
}

// Values cleared to NULL in A (a price, a parent link, a complex
// counterpart) reach B, where they were set, as NULL.
void TestDataExchange1Db::aValueClearedInATravelsAsNull()
{
    QString errors;
    QVERIFY2(importIntoB(exportOrder(), errors), qPrintable(errors));
    QCOMPARE(state(b), state(a));
    QString error;
    QVERIFY2(a.runSql(QStringLiteral("UPDATE s_content.dict_goods SET price = NULL WHERE id = 301; "
                                     "UPDATE s_content.dict_goods SET parent = NULL WHERE id = 301; "
                                     "UPDATE s_content.dict_deliveries SET counterpart_1 = NULL WHERE id = 300"),
                      &error),
             qPrintable(error));
    const auto restore = qScopeGuard([this] {
        QString e;
        a.runSql(QStringLiteral("UPDATE s_content.dict_goods SET price = 10.5, parent = 300 WHERE id = 301; "
                                "UPDATE s_content.dict_deliveries SET counterpart_1 = 300 WHERE id = 300"),
                 &e);
        QString errors;
        importIntoB(exportOrder(), errors);
    });
    const QString cleared = state(a);
    QVERIFY(cleared.contains(QStringLiteral(":Товар обмена:-:-")));
    QVERIFY(cleared.contains(QStringLiteral(":П-0300:-:-")));
    QVERIFY2(importIntoB(exportOrder(), errors), qPrintable(errors));
    QCOMPARE(errors, QString());
    QCOMPARE(state(b), cleared);
}

QTEST_MAIN(TestDataExchange1Db)
#include "tst_db_dataexchange1.moc"
