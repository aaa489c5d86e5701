// Import of files with version 2.0 records under rules of version 2.0 on
// the demo database: which elements are records, a record whose rule the
// set lacks, the record's uuid from its element, and the load time of the
// enterprise's passport.
#include "exchangedata.h"

#include "datahelper.h"
#include "demoprotocol.h"
#include "heldchange.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "translator.h"

#include <QDateTime>
#include <QUuid>
#include <QtTest>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>


using Rules = ExchangeData::RulesExchange;

namespace {

// The organizations get the load time field of an enterprise's passport.
const char *loadTimeSql = R"sql(
ALTER TABLE s_content.dict_organizations ADD COLUMN load_time timestamp;
INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full,
    view_field, necessary_field, unique_field, for_text_search, purpose, view_order, delete_action) VALUES
    (2019, 2, 1002, 21, 1, 'ДатаИВремяЗагрузки', 'load_time', 'Дата и время загрузки', false, false, false, false, '', 9, '');
UPDATE s_content_meta.t_table_field SET default_value = '1' WHERE id = 2064;
)sql";

// A constraint checked only at commit refuses every written order.
const char *refusingCommitSql = R"sql(
CREATE FUNCTION s_content.zv_refuse_commit() RETURNS trigger LANGUAGE plpgsql AS
    $f$ BEGIN RAISE EXCEPTION 'refused at commit'; END $f$;
CREATE CONSTRAINT TRIGGER zv_refuse_commit AFTER INSERT OR UPDATE ON s_content.%1
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION s_content.zv_refuse_commit();
)sql";

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// One order of a version 2.0 file: its element (name and attributes) and
// its number.
QString order(const QString &element, const QString &attributes, const QString &number, const QString &more = QString())
{
    return QStringLiteral("<%1 %2><property name=\"Номер\"><value>%3</value></property>%4</%1>")
        .arg(element, attributes, number, more);
}

QString file(const QString &content)
{
    return QStringLiteral("<root><packageInfo/><content>%1</content></root>").arg(content);
}

} // namespace

class TestExchangeImport20 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void recordOfARuleTheSetLacks_data();
    void recordOfARuleTheSetLacks();
    void recordElementsAreNamedData_data();
    void recordElementsAreNamedData();
    void theElementsUuidIsTheRecords_data();
    void theElementsUuidIsTheRecords();
    void thePassportRecordsItsLoadTime();
    void aFailedRuleWithoutStop_data();
    void aFailedRuleWithoutStop();
    void anEmptyValueOfARow_data();
    void anEmptyValueOfARow();
    void version20FilesUnderVersion21Rules_data();
    void version20FilesUnderVersion21Rules();
    void theRulesSearchOptionsPlayNoPart_data();
    void theRulesSearchOptionsPlayNoPart();
    void aRefusedCommitIsAFailure();
    void theRulesScriptsDoNotRun_data();
    void theRulesScriptsDoNotRun();
    void theSearchFieldsOfARuleSetUsedTwice_data();
    void theSearchFieldsOfARuleSetUsedTwice();
    void anImportWaitsForTheOneRunning_data();
    void anImportWaitsForTheOneRunning();

private:
    int import(const QString &xml, const QString &version, const QVariantMap &params = QVariantMap(),
               void (*adjust)(Rules *) = nullptr);
    QStringList orders()
    {
        return db.query(QStringLiteral("SELECT number FROM s_content.func_orders WHERE number LIKE 'И-%' ORDER BY number"));
    }
    zvtest::TestDatabase db{QStringLiteral("zvimport20")};
};

void TestExchangeImport20::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvtest::initObjectDataGlobals(0x001f0000);
    QString error;
    QVERIFY2(zvtest::openObjectDataDemo(db, &error), qPrintable(error));
    QVERIFY2(db.runSql(QString::fromUtf8(protocolSql), &error), qPrintable(error));
    QVERIFY2(db.runSql(QString::fromUtf8(loadTimeSql), &error), qPrintable(error));
    // Opened again: the caches and the translator know the new field.
    QVERIFY2(zvtest::openObjectDataDemo(db, &error, false), qPrintable(error));
    createExchangeData();
}

void TestExchangeImport20::cleanup()
{
    db.runSql(QStringLiteral("DELETE FROM s_content.func_orders WHERE number LIKE 'И-%';"
                             "DELETE FROM s_content.dict_organizations WHERE name LIKE 'Паспорт%'"));
}

int TestExchangeImport20::import(const QString &xml, const QString &version, const QVariantMap &params,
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

// A record whose rule the set lacks ends the import under
// "stopExchangeOnException"; without it the record is passed over and the
// others are written, reported under rules of version 2.0 and silently
// under newer rules.
void TestExchangeImport20::recordOfARuleTheSetLacks_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("errors");
    const QStringList both{QStringLiteral("И-1"), QStringLiteral("И-2")};
    const QString lacking = QStringLiteral("Не найдено правило обмена Склады");
    QTest::newRow("2.0, stop") << QStringLiteral("2.0") << true << 2 << QStringList() << lacking;
    QTest::newRow("2.0, go on") << QStringLiteral("2.0") << false << 0 << both << lacking;
    QTest::newRow("no version, go on") << QString() << false << 0 << both << lacking;
    QTest::newRow("2.1, stop") << QStringLiteral("2.1") << true << 2 << QStringList() << lacking;
    QTest::newRow("2.1, go on") << QStringLiteral("2.1") << false << 0 << both << QString();
}

void TestExchangeImport20::recordOfARuleTheSetLacks()
{
    QFETCH(QString, version);
    QFETCH(bool, stop);
    QFETCH(int, code);
    QFETCH(QStringList, written);
    QFETCH(QString, errors);
    const QString xml = file(order(QStringLiteral("data"), QStringLiteral("name=\"Заказы\" uuid=\"%1\"").arg(newUuid()),
                                   QStringLiteral("И-1"))
                             + QStringLiteral("<data name=\"Склады\" uuid=\"%1\"><property name=\"Наименование\">"
                                              "<value>Склад</value></property></data>")
                                   .arg(newUuid())
                             + order(QStringLiteral("data"), QStringLiteral("name=\"Заказы\" uuid=\"%1\"").arg(newUuid()),
                                     QStringLiteral("И-2")));
    QCOMPARE(import(xml, version, {{QStringLiteral("stopExchangeOnException"), stop}}), code);
    QCOMPARE(orders(), written);
    QCOMPARE(objectExchangeData->getAllErrorsExchange().trimmed(), errors);
}

// Under rules of version 2.0 every element whose name begins with "data"
// is a record (the test is case-sensitive).
void TestExchangeImport20::recordElementsAreNamedData_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("data") << QStringLiteral("data") << QStringList{QStringLiteral("И-3")};
    QTest::newRow("dataItem") << QStringLiteral("dataItem") << QStringList{QStringLiteral("И-3")};
    QTest::newRow("data_") << QStringLiteral("data_") << QStringList{QStringLiteral("И-3")};
    QTest::newRow("Data") << QStringLiteral("Data") << QStringList();
}

void TestExchangeImport20::recordElementsAreNamedData()
{
    QFETCH(QString, element);
    QFETCH(QStringList, written);
    const QString xml =
        file(order(element, QStringLiteral("name=\"Заказы\" uuid=\"%1\"").arg(newUuid()), QStringLiteral("И-3")));
    QCOMPARE(import(xml, QStringLiteral("2.0"), {{QStringLiteral("ignoreLackRules"), true}}), 0);
    QCOMPARE(orders(), written);
}

// The "uuid" attribute of a record is its uuid: a "УУИД" property without
// a value never hides it; one with a value gives way to it under rules of
// version 2.0 and keeps its own under newer rules.
void TestExchangeImport20::theElementsUuidIsTheRecords_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("property"); // "-": none
    QTest::addColumn<bool>("attributeWins");
    const QString other = newUuid();
    QTest::newRow("2.0, none") << QStringLiteral("2.0") << QStringLiteral("-") << true;
    QTest::newRow("2.0, empty") << QStringLiteral("2.0") << QString() << true;
    QTest::newRow("2.0, another") << QStringLiteral("2.0") << other << true;
    QTest::newRow("2.1, empty") << QStringLiteral("2.1") << QString() << true;
    QTest::newRow("2.1, another") << QStringLiteral("2.1") << other << false;
}

void TestExchangeImport20::theElementsUuidIsTheRecords()
{
    QFETCH(QString, version);
    QFETCH(QString, property);
    QFETCH(bool, attributeWins);
    const QString uuid = newUuid();
    const QString more = property == QLatin1String("-")
                             ? QString()
                             : QStringLiteral("<property name=\"УУИД\"><value>%1</value></property>").arg(property);
    const QString xml =
        file(order(QStringLiteral("data"), QStringLiteral("name=\"Заказы\" uuid=\"%1\"").arg(uuid), QStringLiteral("И-4"),
                   more));
    // The orders' rule finds its records by uuid and takes the property.
    auto byUuid = [](Rules *rules) {
        ExchangeData::RuleExchange *rule = rules->rules.value(QStringLiteral("Заказы"));
        ExchangeData::PropertyRuleExchange p;
        p.name = p.source = p.receiver = QStringLiteral("УУИД");
        rule->properties.insert(p.name, p);
        for (ExchangeData::PropertyRuleExchange &q : rule->properties)
            q.isSync = false;
    };
    QVERIFY2(import(xml, version, QVariantMap(), byUuid) == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(db.query(QStringLiteral("SELECT uuid FROM s_content.func_orders WHERE number = 'И-4'")),
             QStringList{attributeWins ? uuid : property});
    // Found again by that uuid: a second import adds nothing.
    QVERIFY2(import(xml, version, QVariantMap(), byUuid) == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(orders(), QStringList{QStringLiteral("И-4")});
}

// The records of the rule "ПаспортПредприятия" get the time they were
// loaded in "ДатаИВремяЗагрузки", also over a value the file gives.
void TestExchangeImport20::thePassportRecordsItsLoadTime()
{
    auto passport = [](Rules *rules) {
        auto *rule = new ExchangeData::RuleExchange(QStringLiteral("ПаспортПредприятия"), QStringLiteral("Организации"));
        for (const QString &name : {QStringLiteral("Наименование"), QStringLiteral("ИНН"), QStringLiteral("ДатаИВремяЗагрузки")}) {
            ExchangeData::PropertyRuleExchange p;
            p.name = p.source = p.receiver = name;
            rule->properties.insert(name, p);
        }
        rules->rules.insert(rule->name, rule);
    };
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QString xml = file(
        QStringLiteral("<data name=\"ПаспортПредприятия\" uuid=\"%1\"><property name=\"Наименование\"><value>Паспорт 1</value>"
                       "</property><property name=\"ИНН\"><value>9977000001</value></property></data>"
                       "<data name=\"ПаспортПредприятия\" uuid=\"%2\"><property name=\"Наименование\"><value>Паспорт 2</value>"
                       "</property><property name=\"ИНН\"><value>9977000002</value></property>"
                       "<property name=\"ДатаИВремяЗагрузки\"><value>2001.02.03 04:05:06</value></property></data>")
            .arg(newUuid(), newUuid()));
    QVERIFY2(import(xml, QStringLiteral("2.0"), QVariantMap(), passport) == 0,
             qPrintable(objectExchangeData->getAllErrorsExchange()));
    const QStringList times = db.query(QStringLiteral(
        "SELECT coalesce(to_char(load_time, 'YYYY-MM-DD\"T\"HH24:MI:SS'), '-') FROM s_content.dict_organizations "
        "WHERE name LIKE 'Паспорт%' ORDER BY name"));
    QCOMPARE(times.size(), 2);
    for (const QString &time : times) {
        const QDateTime loaded = QDateTime::fromString(time, Qt::ISODate);
        QVERIFY2(loaded.isValid() && loaded >= before && loaded <= QDateTime::currentDateTime().addSecs(1),
                 qPrintable(time));
    }
}

// Without "stopExchangeOnException" a rule of version 2.0 that fails (here
// its table has no data unit) is reported and the other rules are written;
// with it the import ends and rolls back.
void TestExchangeImport20::aFailedRuleWithoutStop_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QStringList>("signalled"); // "Error: ..." lines
    const QStringList failed{QStringLiteral("Error: Ошибка создания dataUnit")};
    QTest::newRow("2.0, go on") << QStringLiteral("2.0") << false << 0 << QStringList{QStringLiteral("И-5")} << failed;
    QTest::newRow("2.0, stop") << QStringLiteral("2.0") << true << 25 << QStringList() << QStringList();
    QTest::newRow("2.1, go on") << QStringLiteral("2.1") << false << 25 << QStringList() << QStringList();
}

void TestExchangeImport20::aFailedRuleWithoutStop()
{
    QFETCH(QString, version);
    QFETCH(bool, stop);
    QFETCH(int, code);
    QFETCH(QStringList, written);
    QFETCH(QStringList, signalled);
    auto foreign = [](Rules *rules) {
        auto *rule = new ExchangeData::RuleExchange(QStringLiteral("Чужие"), QStringLiteral("НетТакойТаблицы"));
        rules->rules.insert(rule->name, rule);
    };
    const QString xml = file(
        QStringLiteral("<data name=\"Чужие\" uuid=\"%1\"/>").arg(newUuid())
        + order(QStringLiteral("data"), QStringLiteral("name=\"Заказы\" uuid=\"%1\"").arg(newUuid()), QStringLiteral("И-5")));
    QStringList lines;
    const QMetaObject::Connection connection =
        connect(objectExchangeData, &ExchangeData::refreshInfoUpload, this, [&lines](const QString &line) {
            if (line.startsWith(QLatin1String("Error: ")))
                lines.append(line);
        });
    const int result = import(xml, version, {{QStringLiteral("stopExchangeOnException"), stop}}, foreign);
    disconnect(connection);
    QCOMPARE(result, code);
    QCOMPARE(orders(), written);
    QCOMPARE(lines, signalled);
    QVERIFY2(objectExchangeData->getAllErrorsExchange().contains(QStringLiteral("Ошибка создания dataUnit НетТакойТаблицы")),
             qPrintable(objectExchangeData->getAllErrorsExchange()));
}

// An empty value of a table-part row leaves its field at its default under
// rules of version 2.1 (an order line's quantity defaults to 1), while an
// empty value of the record itself clears its field.
void TestExchangeImport20::anEmptyValueOfARow_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("stored");
    QTest::newRow("a value") << QStringLiteral("7") << QStringLiteral("7");
    QTest::newRow("empty") << QString() << QStringLiteral("1");
}

void TestExchangeImport20::anEmptyValueOfARow()
{
    QFETCH(QString, quantity);
    QFETCH(QString, stored);
    const QString organisation = db.query(QStringLiteral("SELECT uuid FROM s_content.dict_organizations WHERE id = 1")).value(0);
    const QString goods = db.query(QStringLiteral("SELECT uuid FROM s_content.dict_goods ORDER BY id LIMIT 1")).value(0);
    const QString xml = file(QStringLiteral("<Заказы><Номер>И-7</Номер><Дата>2026-03-01</Дата><Организация>%1</Организация>"
                                            "<СтрокиЗаказа><record><Номенклатура>%2</Номенклатура><Количество>%3</Количество>"
                                            "</record></СтрокиЗаказа></Заказы>")
                                 .arg(organisation, goods, quantity));
    QVERIFY2(import(xml, QStringLiteral("2.1")) == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(db.query(QStringLiteral("SELECT coalesce(l.quantity::text, '-') FROM s_content.part_order_lines l JOIN "
                                     "s_content.func_orders o ON o.id = l.link WHERE o.number = 'И-7'")),
             QStringList{stored});
}

// A file of version 2.0 records read with the search fields of version 2.1
// rules (downloadXMLData20OnRules21): the orders are found by their number
// whatever the element's uuid says, a record of a missing rule is 2 only
// with "stopExchangeOnException" (passed over silently without it), only
// the "data" elements are records, the set's whole-import script is not
// consulted and no package information is kept.
void TestExchangeImport20::version20FilesUnderVersion21Rules_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("written");
    const QStringList once{QStringLiteral("И-8")};
    QTest::newRow("2.1, go on") << QStringLiteral("2.1") << false << 0 << once;
    QTest::newRow("2.1, stop") << QStringLiteral("2.1") << true << 2 << QStringList();
    QTest::newRow("2.0, go on") << QStringLiteral("2.0") << false << 0 << once;
}

void TestExchangeImport20::version20FilesUnderVersion21Rules()
{
    QFETCH(QString, version);
    QFETCH(bool, stop);
    QFETCH(int, code);
    QFETCH(QStringList, written);
    const QString organisation = db.query(QStringLiteral("SELECT uuid FROM s_content.dict_organizations WHERE id = 1")).value(0);
    const QString more =
        QStringLiteral("<property name=\"Организация\" ruleSync=\"Организации\"><value>%1</value></property>").arg(organisation);
    auto content = [&]() {
        return QStringLiteral("<root><packageInfo><sender>А</sender></packageInfo><content>%1%2%3</content></root>")
            .arg(order(QStringLiteral("data"), QStringLiteral("name=\"Заказы\" uuid=\"%1\"").arg(newUuid()),
                       QStringLiteral("И-8"), more),
                 QStringLiteral("<data name=\"Склады\" uuid=\"%1\"/>").arg(newUuid()),
                 QStringLiteral("<Заказы><Номер>И-9</Номер><Организация>%1</Организация></Заказы>").arg(organisation));
    };
    const QVariantMap params{{QStringLiteral("stopExchangeOnException"), stop},
                             {QStringLiteral("ignoreLackRules"), true}};
    for (int round = 0; round < 2; ++round) {
        QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
        QVERIFY(rules);
        rules->versionRules = version;
        rules->scriptDownloadData = QStringLiteral("objectParameters.abort = true;");
        rules->rules.value(QStringLiteral("Заказы"))->syncByUID = false;
        rules->rules.value(QStringLiteral("Заказы"))->properties[QStringLiteral("Номер")].isSync = true;
        QXmlStreamReader reader(content());
        QCOMPARE(objectExchangeData->downloadXMLData20OnRules21(reader, rules.data(), params), code);
        if (code == 0)
            QCOMPARE(objectExchangeData->getAllErrorsExchange(), QString());
        QVERIFY(!objectExchangeData->getExchangeInformations().contains(QStringLiteral("packageInfo")));
        QCOMPARE(rules->rules.value(QStringLiteral("Заказы"))->listPropertiesSync, QStringList{QStringLiteral("Номер")});
    }
    QCOMPARE(orders(), written);
}

QTEST_GUILESS_MAIN(TestExchangeImport20)
#include "tst_db_exchangeimport20.moc"

void TestExchangeImport20::theRulesSearchOptionsPlayNoPart_data()
{
    QTest::addColumn<bool>("notCreateNew");
    QTest::addColumn<bool>("trim");
    QTest::newRow("notCreateNew on every rule") << true << false;
    QTest::newRow("the trim options of the exchange") << false << true;
}

// A version 2.0 file matches its records by uuid alone: a rule's
// "notCreateNew" does not keep a new record out, and the exchange's trim
// options leave the values as the file has them.
void TestExchangeImport20::theRulesSearchOptionsPlayNoPart()
{
    QFETCH(bool, notCreateNew);
    QFETCH(bool, trim);
    auto noNew = [](Rules *rules) {
        for (ExchangeData::RuleExchange *rule : qAsConst(rules->rules))
            rule->notCreateNew = true;
    };
    const QString number = trim ? QStringLiteral("И-8  ") : QStringLiteral("И-8");
    const QString xml =
        file(order(QStringLiteral("data"), QStringLiteral("name=\"Заказы\" uuid=\"%1\"").arg(newUuid()), number));
    objectExchangeData->setTrimValuesBegin(trim);
    objectExchangeData->setTrimValuesEnd(trim);
    const int code = import(xml, QStringLiteral("2.0"), QVariantMap(), notCreateNew ? +noNew : nullptr);
    objectExchangeData->setTrimValuesBegin(false);
    objectExchangeData->setTrimValuesEnd(false);
    QVERIFY2(code == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(orders(), QStringList{number});
}

// The database refuses the import at its commit (a deferred constraint):
// the import is rolled back and answers 41 with the detail "commit", not
// the success it read as before.
void TestExchangeImport20::aRefusedCommitIsAFailure()
{
    QString error;
    QVERIFY2(db.runSql(QString::fromUtf8(refusingCommitSql).arg(QStringLiteral("func_orders")), &error),
             qPrintable(error));
    const QString xml =
        file(order(QStringLiteral("data"), QStringLiteral("name=\"Заказы\" uuid=\"%1\"").arg(newUuid()), "И-9"));
    const int code = import(xml, QStringLiteral("2.0"));
    const QString errors = objectExchangeData->getAllErrorsExchange();
    db.runSql(QStringLiteral("DROP TRIGGER zv_refuse_commit ON s_content.func_orders; "
                             "DROP FUNCTION s_content.zv_refuse_commit()"));
    QCOMPARE(code, 41);
    QVERIFY2(errors.contains(QString::fromUtf8("Ошибка загрузки объекта commit")), qPrintable(errors));
    QCOMPARE(orders(), QStringList());
}

void TestExchangeImport20::theSearchFieldsOfARuleSetUsedTwice_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<bool>("byUuid");
    QTest::addColumn<bool>("later20"); // the later imports are version 2.0 files (downloadXMLData20OnRules21)
    QTest::addColumn<QString>("searchedBy");
    QTest::newRow("named by the rule") << QStringLiteral("Заказы") << false << false << QStringLiteral("Номер");
    QTest::newRow("named by the rule's tag") << QStringLiteral("Заказ") << false << false << QStringLiteral("Номер");
    // The uuid alone: the first import clears the rule's syncByUID, the
    // second still searches by uuid.
    QTest::newRow("a rule that syncs by uuid alone") << QStringLiteral("Заказы") << true << false << QStringLiteral("УУИД");
    // The same when the later files are of version 2.0 under that rule set
    // (they inserted the order again at every import).
    QTest::newRow("a rule that syncs by uuid alone, then 2.0 files")
        << QStringLiteral("Заказы") << true << true << QStringLiteral("УУИД");
    QTest::newRow("named by the rule, then 2.0 files") << QStringLiteral("Заказы") << false << true << QStringLiteral("Номер");
}

// One rule set, version 2.1, for three imports of the same order: the search
// fields are made anew for each (not appended a second time), so the later
// imports find the order by its number, or by its uuid for a rule without
// sync properties that syncs by uuid, be they version 2.1 files or 2.0
// ones; an object named by its rule's tag, as the writers of version 2.1
// files name it, is that rule's.
void TestExchangeImport20::theSearchFieldsOfARuleSetUsedTwice()
{
    QFETCH(QString, element);
    QFETCH(bool, byUuid);
    QFETCH(bool, later20);
    QFETCH(QString, searchedBy);
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    rules->versionRules = QStringLiteral("2.1");
    ExchangeData::RuleExchange *rule = rules->rules.value(QStringLiteral("Заказы"));
    QVERIFY(rule);
    rule->nameTag = QStringLiteral("Заказ");
    rule->syncByUID = byUuid;
    for (ExchangeData::PropertyRuleExchange &p : rule->properties)
        p.isSync = !byUuid && p.name == QStringLiteral("Номер");
    const QString uuid = newUuid();
    const QString xml =
        QStringLiteral("<root><packageInfo/><content><%1><УУИД>%2</УУИД><Номер>И-6</Номер></%1></content></root>")
            .arg(element, uuid);
    const QString xml20 = file(order(QStringLiteral("data"), QStringLiteral("name=\"Заказы\" uuid=\"%1\"").arg(uuid),
                                     QStringLiteral("И-6")));
    for (int run = 0; run < 3; ++run) {
        const bool as20 = later20 && run > 0;
        QXmlStreamReader reader(as20 ? xml20 : xml);
        const int code = as20 ? objectExchangeData->downloadXMLData20OnRules21(reader, rules.data(), QVariantMap())
                              : objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap());
        QVERIFY2(code == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
        QCOMPARE(rule->listPropertiesSync, QStringList{searchedBy});
        QCOMPARE(orders(), QStringList{QStringLiteral("И-6")});
    }
}

void TestExchangeImport20::theRulesScriptsDoNotRun_data()
{
    QTest::addColumn<QString>("whole");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("perObject");
    const QString stop = QStringLiteral("objectParameters.abort = true; objectParameters.textInfo = 'стоп';");
    QTest::newRow("the set's before-import script stopping the import") << QString() << stop << QString();
    QTest::newRow("a rule's per-object script dropping the object")
        << QString() << QString() << QStringLiteral("objectExchange.abort = true;");
    // The whole-import script would take the import over and write nothing.
    QTest::newRow("the set's whole-import script") << QStringLiteral("var x = 1;") << QString() << QString();
    QTest::newRow("the set's whole-import script stopping the import") << stop << QString() << QString();
}

// A version 2.0 file is written with the values its records carry: none of
// the set's whole-import and before-import scripts and a rule's per-object
// script runs (each would stop, drop or leave out the order here).
void TestExchangeImport20::theRulesScriptsDoNotRun()
{
    QFETCH(QString, whole);
    QFETCH(QString, before);
    QFETCH(QString, perObject);
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    rules->versionRules = QStringLiteral("2.0");
    rules->scriptDownloadData = whole;
    rules->scriptBeforeDownload = before;
    rules->rules.value(QStringLiteral("Заказы"))->scriptBeforeDownload = perObject;
    QXmlStreamReader reader(
        file(order(QStringLiteral("data"), QStringLiteral("name=\"Заказы\" uuid=\"%1\"").arg(newUuid()), "И-3")));
    QVERIFY2(objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap()) == 0,
             qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(orders(), QStringList{QStringLiteral("И-3")});
}


void TestExchangeImport20::anImportWaitsForTheOneRunning_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("byNumber"); // the orders found by their number, else by uuid
    QTest::newRow("2.1 rules, found by number") << QStringLiteral("2.1") << true;
    QTest::newRow("2.0 rules, found by uuid") << QStringLiteral("2.0") << false;
}

// Another import, in its own session, writes the order "И-7" and commits
// while this one runs: this import finds that order and writes it over,
// rather than missing it (its lookup ran before the other's commit) and
// adding a second "И-7" (or failing on the uuid taken meanwhile).
void TestExchangeImport20::anImportWaitsForTheOneRunning()
{
    QFETCH(QString, version);
    QFETCH(bool, byNumber);
    const QString uuid = newUuid();
    const QString organisation = db.query(QStringLiteral("SELECT uuid FROM s_content.dict_organizations WHERE id = 1")).value(0);
    const QString more =
        QStringLiteral("<property name=\"Организация\" ruleSync=\"Организации\"><value>%1</value></property>").arg(organisation);
    const QString xml = file(order(QStringLiteral("data"), QStringLiteral("name=\"Заказы\" uuid=\"%1\"").arg(uuid),
                                   QStringLiteral("И-7"), more));
    // The other import: its lock, then its order written (the table held
    // against other writers until it commits).
    zvtest::HeldChange other(db, {QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('zv.import'))"),
                                  QStringLiteral("LOCK TABLE s_content.func_orders IN SHARE MODE"),
                                  QStringLiteral("INSERT INTO s_content.func_orders (uuid, number, organization) "
                                                 "VALUES ('%1', 'И-7', 1)")
                                      .arg(byNumber ? newUuid() : uuid)});
    QVERIFY2(other.start(), qPrintable(other.error()));
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    rules->versionRules = version;
    if (byNumber) {
        rules->rules.value(QStringLiteral("Заказы"))->syncByUID = false;
        rules->rules.value(QStringLiteral("Заказы"))->properties[QStringLiteral("Номер")].isSync = true;
    }
    QXmlStreamReader reader(xml);
    const int code = byNumber ? objectExchangeData->downloadXMLData20OnRules21(reader, rules.data(), QVariantMap())
                              : objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap());
    QVERIFY2(other.finish(), qPrintable(other.error()));
    QVERIFY2(code == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(orders(), QStringList{QStringLiteral("И-7")});
}
