// Rule sets built from the exchange protocols kept in the dictionaries: the
// demo protocol with its entity rules, groups and members, links between
// rules, a link to a rule of another protocol, and the lookup by
// abbreviation.
#include "exchangedata.h"

#include "objectdatatestenv.h"

#include <QSignalSpy>
#include <QtTest>

using Rules = ExchangeData::RulesExchange;

// The tests share one database, and QtTest runs them in declaration order. demoProtocol reads the
// demo rows before anything changes them, and later tests rely on rows added or put back by
// earlier ones. Each test makes its own ExchangeData, so only the database carries state from one
// to the next.
class TestExchangeProtocolRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void demoProtocol();
    void unknownProtocolGivesDefaults();
    // Has to stay before byAbbreviation: it adds protocol 2 with the abbreviation O'Neil and the
    // rule "Чужое", and both remain in the database for that test.
    void linkToAnotherProtocolIsRefused();
    void byAbbreviation();
    void protocolCheck();

private:
    zvtest::TestDatabase db{QStringLiteral("zvexchrules")};
};

void TestExchangeProtocolRules::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvtest::initObjectDataGlobals(0x001f0000);
    QString error;
    QVERIFY2(zvtest::openObjectDataDemo(db, &error), qPrintable(error));
}

void TestExchangeProtocolRules::demoProtocol()
{
    ExchangeData exchange(nullptr, false);
    // The returned set belongs to the caller. Null means that the set could not be built, so it is
    // checked before the first use.
    QScopedPointer<Rules> rules(exchange.getRulesExchangeOnProtocols(1));
    QVERIFY(rules);
    QCOMPARE(rules->idProtocol, qulonglong(1));
    QCOMPARE(rules->versionRules, QStringLiteral("2.1"));
    QCOMPARE(rules->type, QStringLiteral("data"));
    QVERIFY(!rules->autoGenerate);
    QVERIFY(rules->addRulesInFile);
    QVERIFY(!rules->stringToBase64);
    QVERIFY(rules->calcHash);
    QCOMPARE(rules->scriptBeforeUnload, QStringLiteral("// перед выгрузкой\nvar n = 1;"));
    // The names come out alphabetically, which is not the order of the rules themselves: further
    // down "Товары" has order 10 and "Контрагенты" 20.
    QCOMPARE(rules->rules.keys(), (QStringList{QStringLiteral("Контрагенты"), QStringLiteral("Товары")}));

    // value() gives a null pointer for a missing name. The comparison of the keys above guarantees
    // that both rules are there before they are dereferenced.
    const ExchangeData::RuleExchange *goods = rules->rules.value(QStringLiteral("Товары"));
    QCOMPARE(goods->source, QStringLiteral("Номенклатура"));
    QCOMPARE(goods->receiver, QStringLiteral("Товар"));
    // Goods are not matched by uuid, so they need a search field: below, the name has isSync set
    // and the price does not. "Контрагенты" is the opposite case, with syncByUID on.
    QVERIFY(!goods->syncByUID);
    QVERIFY(goods->overwrite);
    QVERIFY(goods->isRuleUpload);
    QVERIFY(!goods->uploadOnLink);
    QCOMPARE(goods->nameTag, QStringLiteral("Товар"));
    QCOMPARE(goods->keyGroupField, QStringLiteral("goods"));
    QCOMPARE(goods->queryUpload, QStringLiteral("SELECT Номенклатура.Код, Номенклатура.Наименование, Номенклатура.Цена "
                                                "FROM Справочник.Номенклатура AS Номенклатура"));
    QCOMPARE(QList<int>({rules->rules.value(QStringLiteral("Товары"))->order,
                         rules->rules.value(QStringLiteral("Контрагенты"))->order}),
             (QList<int>{10, 20}));
    // The top-level fields, named as their tags, with their metabase types.
    QCOMPARE(goods->properties.keys(), (QStringList{QStringLiteral("Наименование"), QStringLiteral("Цена")}));
    const ExchangeData::PropertyRuleExchange name = goods->properties.value(QStringLiteral("Наименование"));
    QCOMPARE(name.source, QStringLiteral("Наименование"));
    QCOMPARE(name.receiver, QStringLiteral("Наименование"));
    QCOMPARE(name.typeSource, QStringLiteral("КраткоеНаименование"));
    QVERIFY(name.typeReceiver.isEmpty()); // the outside table is not in this metabase
    QVERIFY(name.isSync);
    QCOMPARE(name.nameTag, QStringLiteral("Наименование"));
    const ExchangeData::PropertyRuleExchange price = goods->properties.value(QStringLiteral("Цена"));
    // In the demo data the price sits directly under the rule. linkToAnotherProtocolIsRefused
    // moves this same field into a group and expects it to keep its script.
    QVERIFY(!price.isGroup);
    QVERIFY(!price.isSync);
    QCOMPARE(price.source, QStringLiteral("Цена"));
    QCOMPARE(price.scriptAtUnload, QStringLiteral("value * 1"));

    const ExchangeData::RuleExchange *partners = rules->rules.value(QStringLiteral("Контрагенты"));
    QVERIFY(partners->syncByUID);
    QVERIFY(partners->notCreateNew);
    QVERIFY(partners->uploadOnLink);
    // This link names a rule of the same set, so the set is built. The link to "Чужое" in
    // linkToAnotherProtocolIsRefused is the refused counterpart.
    QCOMPARE(partners->properties.value(QStringLiteral("ИНН")).ruleSync, QStringLiteral("Контрагенты"));
    QCOMPARE(partners->properties.value(QStringLiteral("ИНН")).nameFieldlink, QStringLiteral("ИНН"));
}

void TestExchangeProtocolRules::unknownProtocolGivesDefaults()
{
    ExchangeData exchange(nullptr, false);
    // An unknown id gives an empty set with default settings and not null. A caller that wants to
    // know whether there is anything to exchange has to look at rules->rules as well as at the
    // pointer.
    QScopedPointer<Rules> rules(exchange.getRulesExchangeOnProtocols(999));
    QVERIFY(rules);
    QVERIFY(rules->rules.isEmpty());
    QVERIFY(rules->addRulesInFile);
    // The demo protocol has calcHash on, so the value here comes from the defaults and not from a
    // stored protocol.
    QVERIFY(!rules->calcHash);
}

// Works in two steps on protocol 1. First the price, inside a group, is linked to rule 9 of
// protocol 2 and the set is still built. Then field rule 1, at the top level, gets the same link
// and the set is refused.
void TestExchangeProtocolRules::linkToAnotherProtocolIsRefused()
{
    QString error;
    // The doubled quote is SQL escaping; the stored abbreviation is O'Neil. Field rule 2 is the
    // price: it gets group 30 as its parent and rule 9 as its link in one statement.
    QVERIFY2(db.runSql(QStringLiteral(
                           "INSERT INTO s_content.dict_exchange_protocols (id, name, abbreviation) VALUES "
                           "(2, 'Другой', 'O''Neil');"
                           "INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id) VALUES "
                           "(9, 'Чужое', 2);"
                           // The price put into a group of the goods rule.
                           "INSERT INTO s_content.dict_field_conversion_rules (id, name, is_group, "
                           "parent_conversion_rule_id) VALUES (30, 'Реквизиты товара', true, 1);"
                           "UPDATE s_content.dict_field_conversion_rules SET parent_id = 30, conversion_rule_id = 9 "
                           "WHERE id = 2;"),
                       &error),
             qPrintable(error));
    ExchangeData exchange(nullptr, false);
    // Inside a group the wrong link is not checked.
    QScopedPointer<Rules> inGroup(exchange.getRulesExchangeOnProtocols(1));
    QVERIFY(inGroup);
    const ExchangeData::RuleExchange *goods = inGroup->rules.value(QStringLiteral("Товары"));
    QVERIFY(goods);
    // The price has left the top level and the group stands there in its place. The field is found
    // again among the group's own properties, with the foreign rule's name kept in ruleSync.
    QCOMPARE(goods->properties.keys(), (QStringList{QStringLiteral("Наименование"), QStringLiteral("Реквизиты товара")}));
    const ExchangeData::PropertyRuleExchange group = goods->properties.value(QStringLiteral("Реквизиты товара"));
    QVERIFY(group.isGroup);
    QVERIFY(!group.isSync);
    QCOMPARE(group.properties.keys(), QStringList{QStringLiteral("Цена")});
    QCOMPARE(group.properties.value(QStringLiteral("Цена")).scriptAtUnload, QStringLiteral("value * 1"));
    QCOMPARE(group.properties.value(QStringLiteral("Цена")).ruleSync, QStringLiteral("Чужое"));
    // Only rule 2 was given a parent, so rule 1 is still a top-level field and its link is
    // checked. The same exchange object is used again, and the refusal below shows that it reads
    // the rules anew for each call.
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_field_conversion_rules SET conversion_rule_id = 9 WHERE id = 1")));
    // A spy records only what is emitted after its creation, so it has to exist before the call.
    QSignalSpy spy(&exchange, &ExchangeData::refreshInfoUpload);
    QVERIFY(!exchange.getRulesExchangeOnProtocols(1));
    // Two fields now point to "Чужое", yet one message is expected: the link inside the group adds
    // none.
    QCOMPARE(spy.count(), 1);
    // The first emission is a list of arguments, and the text is its first argument.
    QCOMPARE(spy.first().first().toString(),
             QStringLiteral("Ошибка формирования ПКО. Не найдено правило конвертации <Чужое>!"));
    // The check of such a protocol says it has no rules to check: an empty
    // text would read as a protocol with nothing to report.
    QCOMPARE(exchange.checkProtocol(1), QStringLiteral("Ошибка формирования ПКО протокола 1"));
    // The parent is cleared before group 30 is deleted, so that no field refers to a missing row.
    // Without this reset protocol 1 could not be built, and both byAbbreviation and protocolCheck
    // need it.
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_field_conversion_rules SET conversion_rule_id = NULL, "
                                     "parent_id = NULL WHERE id IN (1, 2);"
                                     "DELETE FROM s_content.dict_field_conversion_rules WHERE id = 30")));
}

void TestExchangeProtocolRules::byAbbreviation()
{
    ExchangeData exchange(nullptr, false);
    QScopedPointer<Rules> rules(exchange.getRulesExchangeOnProtocolAbrv(QStringLiteral("ОН")));
    QVERIFY(rules);
    QCOMPARE(rules->idProtocol, qulonglong(1));
    // The quote in the abbreviation has to reach the database as part of the value. A query with
    // the bare text pasted in would end its string after the O.
    QScopedPointer<Rules> quoted(exchange.getRulesExchangeOnProtocolAbrv(QStringLiteral("O'Neil")));
    QVERIFY(quoted);
    QCOMPARE(quoted->idProtocol, qulonglong(2));
    // The rule that protocol 1 was refused for does exist: it is found here, in the set of its own
    // protocol.
    QCOMPARE(quoted->rules.keys(), QStringList{QStringLiteral("Чужое")});
    // An unknown abbreviation gives null, unlike an unknown id, which gives an empty set.
    QVERIFY(!exchange.getRulesExchangeOnProtocolAbrv(QStringLiteral("нет")));
    // Pasted unescaped into a condition, this text would make it true for every row and some
    // protocol would come back. Null shows that it is compared as a plain value.
    QVERIFY(!exchange.getRulesExchangeOnProtocolAbrv(QStringLiteral("' OR '1'='1")));
}

void TestExchangeProtocolRules::protocolCheck()
{
    ExchangeData exchange(nullptr, false);
    // The demo protocol: its outside tables are not in this metabase, every
    // database-side field exists and every rule has a search field; the
    // field checked is the rule's source field (the rule's name may differ):
    // the partners' tax number, a text field, names a rule.
    QCOMPARE(exchange.checkProtocol(1),
             QStringLiteral("Внимание: в ПП Контрагенты для НЕ ссылочного поля ИНН задано ПП - Контрагенты."));
    // Only the rule's name changes, not the field it refers to. The warning must stay the same
    // apart from the name; a lookup by rule name would instead report a field that is not found.
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_field_conversion_rules SET name = 'Номер налогоплательщика' "
                                     "WHERE id = 4")));
    QCOMPARE(exchange.checkProtocol(1),
             QStringLiteral("Внимание: в ПП Контрагенты для НЕ ссылочного поля Номер налогоплательщика задано ПП - "
                            "Контрагенты."));
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_field_conversion_rules SET name = 'ИНН' WHERE id = 4")));
    QString error;
    // Entity 1 serves as both the database side and the outside one, so each finding about a field
    // is expected once per side. Rule 20 links a reference field to no rule, rule 21 links the
    // plain price to a rule, and rule 22 uses field 50, whose alias is written in lower case.
    QVERIFY2(db.runSql(QStringLiteral(
                           "INSERT INTO s_content.dict_is_entity_fields (id, entity_id, structure_id, field_class_id, alias) "
                           "VALUES (50, 1, 1, 1, 'цена');"
                           "INSERT INTO s_content.dict_exchange_protocols (id, name) VALUES (3, 'Проверка');"
                           "INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, "
                           "external_entity_id) VALUES (20, 'Проверка', 3, 1, 1);"
                           "INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, "
                           "db_field_id, external_field_id, conversion_rule_id, perform_search) VALUES "
                           "(20, 'Родитель', 20, 2, 2, NULL, false), (21, 'Цена', 20, 3, 3, 20, false), "
                           "(22, 'Кривое', 20, 50, 50, NULL, false);"),
                       &error),
             qPrintable(error));
    // Groups: a virtual part (by either of its two class words) needs its
    // link field; an ordinary table part does not. No group is a search field.
    QVERIFY2(db.runSql(QStringLiteral(
                           "INSERT INTO s_content.dict_field_classes (id, uuid, name) VALUES "
                           "(5, 'ТабличнаяЧастьВирт', 'Виртуальная табличная часть'), "
                           "(6, 'part_table_virt', 'Связаная таблица');"
                           "INSERT INTO s_content.dict_is_entity_fields (id, entity_id, structure_id, field_class_id, alias) "
                           "VALUES (51, 1, 1, 5, 'строки'), (52, 1, 1, 6, 'связи'), (53, 1, 1, 2, 'части');"
                           "INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, "
                           "db_field_id, external_field_id, is_group, link_field_name, perform_search) VALUES "
                           "(23, 'ГруппаБезСвязи', 20, 51, 51, true, '', true), "
                           "(24, 'ГруппаСоСвязью', 20, 52, 52, true, 'Заказ', true), "
                           "(25, 'ГруппаЧасти', 20, 53, 53, true, '', true);"),
                       &error),
             qPrintable(error));
    // The lines follow the alphabetical order of the field names, with the finding about the whole
    // rule last. "ГруппаСоСвязью" has its link field filled and "ГруппаЧасти" is of the ordinary
    // class 2, so neither appears. The last line is expected although all three groups have
    // perform_search set, since no plain field has it.
    QCOMPARE(exchange.checkProtocol(3).split(QLatin1Char('\n')),
             (QStringList{QStringLiteral("Внимание: в ПП Проверка для группы ГруппаБезСвязи не заполнено поле связи"),
                          QStringLiteral("Внимание: в ПП Проверка для поля Кривое не найдено поле-источник в БД"),
                          QStringLiteral("Внимание: в ПП Проверка для поля Кривое не найдено поле-приемник в БД"),
                          QStringLiteral("Внимание: в ПП Проверка для ссылочного поля Родитель не найдено ПП."),
                          QStringLiteral("Внимание: в ПП Проверка для ссылочного поля Родитель не найдено ПП."),
                          QStringLiteral("Внимание: в ПП Проверка для НЕ ссылочного поля Цена задано ПП - Проверка."),
                          QStringLiteral("Внимание: в ПП Проверка для НЕ ссылочного поля Цена задано ПП - Проверка."),
                          QStringLiteral("Внимание: в ПП Проверка не задано ни одного поля поиска!")}));
    // An unknown protocol gives an empty set and so an empty report, while a set that could not be
    // built gives the error text checked in linkToAnotherProtocolIsRefused.
    QCOMPARE(exchange.checkProtocol(999), QString()); // no rules: nothing to report
}

QTEST_MAIN(TestExchangeProtocolRules)
#include "tst_db_exchangeprotocolrules.moc"
