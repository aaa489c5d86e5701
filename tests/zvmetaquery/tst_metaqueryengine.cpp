/*
 * Checks the translator core's bookkeeping: how tables, fields, complex types and names go in and
 * how they are found again. Each test builds its own TranslatorCore, so no state passes from one
 * test to the next. Tables come from addTable, addTableFromMap or the shared fixture, and
 * findTable then hands out a pointer to the core's own record. A change made through that pointer
 * is a change of the record the core keeps.
 */
#include "metaqueryfixture.h"

#include <QtTest>

#include <algorithm>

class TestMetaQueryEngine : public QObject
{
    Q_OBJECT

private slots:
    void registeredTablesGetStandardFields();
    void recordsSurviveTheirMapForm();
    void lookupsOfTheEngine();
    void dataUnitLinksPointToDataUnits();
    void nameListsAndTokenClasses();
};

void TestMetaQueryEngine::registeredTablesGetStandardFields()
{
    TranslatorCore core;
    core.addTable(QStringLiteral("T"), 5, QStringLiteral("t"), QStringLiteral("T"), "t",
                  QStringLiteral("s_content"), QStringLiteral("dictionary"), QString(), QString(), QString(), 0, 0,
                  false);
    DBTableInner *t = core.findTable(QStringLiteral("T"));
    // QVERIFY leaves the test function when it fails, so the lines below don't read through a null
    // pointer.
    QVERIFY(t);
    QStringList aliases;
    for (const DBFieldInner &f : t->fields)
        aliases.append(f.alias + QLatin1Char('=') + f.nameShort);
    // Two columns give four fields: each is listed under its Russian alias first and then under
    // its own name. This order puts "id" at index 1, which the next check relies on.
    QCOMPARE(aliases, (QStringList{"Код=id", "id=id", "УУИД=uuid", "uuid=uuid"}));
    QCOMPARE(t->findField(QStringLiteral("id")), &t->fields.at(1));
    // Aliases are compared with their case: both names differ from a stored alias by case alone
    // and find nothing.
    QVERIFY(!t->findField(QStringLiteral("код")));
    QVERIFY(!t->findField(QStringLiteral("ID")));

    // A second registration keeps the first record but appends the standard
    // fields again and maps a new id to the same alias.
    core.addTable(QStringLiteral("T"), 6, QStringLiteral("other"), QString(), "x", QString(), QString(),
                  QString(), QString(), QString(), 0, 0, false);
    QCOMPARE(core.findTable(QStringLiteral("T")), t);
    QCOMPARE(t->nameShort, QStringLiteral("t"));
    QCOMPARE(t->fields.size(), 8);
    QCOMPARE(core.findTableById(6), t);

    // The new column name goes to the field "Код" and to idField; the field with the alias "id"
    // keeps the column "id".
    t->setIdField(QStringLiteral("row_id"));
    QCOMPARE(t->findField(QStringLiteral("Код"))->nameShort, QStringLiteral("row_id"));
    QCOMPARE(t->findField(QStringLiteral("id"))->nameShort, QStringLiteral("id"));
    QCOMPARE(t->idField, QStringLiteral("row_id"));
}

void TestMetaQueryEngine::recordsSurviveTheirMapForm()
{
    TranslatorCore core;
    mqfixture::fill(core);
    // A copy of the record, so the edits below leave the core's own table as it was.
    DBTableInner goods = *core.findTable(QStringLiteral("Товары"));
    goods.parts = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    goods.partsVirt.insert(QStringLiteral("V"), QStringLiteral("Ссылка"));
    // The largest 64-bit value fits neither a signed 64-bit number nor a double exactly, so a map
    // form that narrowed it on the way would show here.
    goods.idDictClassif = std::numeric_limits<quint64>::max();
    goods.setIdField(QStringLiteral("row_id"));
    const DBTableInner back(goods.toMap());
    QCOMPARE(back.toMap().value(QStringLiteral("fields")), goods.toMap().value(QStringLiteral("fields")));
    QCOMPARE(back.parts, goods.parts);
    QCOMPARE(back.partsVirt, goods.partsVirt);
    QCOMPARE(back.idDictClassif, goods.idDictClassif);
    QCOMPARE(back.nameEntity, goods.nameEntity);
    // The id and uuid column names travel in the fields, not in the record.
    QCOMPARE(back.idField, QStringLiteral("id"));
    QCOMPARE(back.findField(QStringLiteral("Код"))->nameShort, QStringLiteral("row_id"));

    TranslatorCore other;
    // An empty map still registers the table under the given alias, without the standard fields
    // that addTable appends. Its missing id isn't entered as 0, as the last check shows.
    other.addTableFromMap(QStringLiteral("K"), QVariantMap());
    const DBTableInner *empty = other.findTable(QStringLiteral("K"));
    QVERIFY(empty);
    QVERIFY(empty->fields.isEmpty());
    QCOMPARE(empty->idField, QStringLiteral("id"));
    QVERIFY(!other.findTableById(0));
}

void TestMetaQueryEngine::lookupsOfTheEngine()
{
    TranslatorCore core;
    mqfixture::fill(core);
    // The alias may name a table that isn't registered: the id then finds nothing, as an unknown
    // id does.
    core.addTableAlias(77, QStringLiteral("Нет"));
    QVERIFY(!core.findTableById(77));
    QCOMPARE(core.findTableById(mqfixture::GoodsId)->alias, QStringLiteral("Товары"));
    QVERIFY(core.isComplexType(mqfixture::OwnerTypeId));
    QVERIFY(!core.isComplexType(1));
    QVERIFY(core.getComplexType(1).isEmpty());
    QCOMPARE(core.getComplexType(mqfixture::OwnerTypeId).size(), 2);
    // The look-up takes the token kind, "LEFT_KW", not the word of the query text.
    QVERIFY(core.isJoinKind("LEFT_KW"));
    QVERIFY(!core.isJoinKind("LEFT"));
    QCOMPARE(core.getFieldShortName(core.findTable(QStringLiteral("Товары")), QStringLiteral("Цена")),
             QStringLiteral("price"));
    QVERIFY(core.getFieldShortName(nullptr, QStringLiteral("Цена")).isEmpty());

    // Registering a complex type again keeps the first member list.
    core.addComplexType(mqfixture::OwnerTypeId, {});
    QCOMPARE(core.getComplexType(mqfixture::OwnerTypeId).first().typeOrder, 1);

    core.clearTables();
    QVERIFY(!core.findTable(QStringLiteral("Товары")));
    QueryInfoPtr root;
    QString sql;
    // Parsing needs no registered tables. The unknown name is reported when the SQL is generated,
    // here with code 6.
    QVERIFY(!core.parseText(QStringLiteral("SELECT g.Код FROM Товары g"), root).failed());
    QCOMPARE(core.generateSql(root, true, false).code, 6);
}

void TestMetaQueryEngine::dataUnitLinksPointToDataUnits()
{
    TranslatorCore core;
    // The ids of this test need more than 32 bits, hence the ULL suffix.
    core.addTable(QStringLiteral("Unit"), 1125899906842624ULL, QStringLiteral("unit"), QString(), "unit",
                  QStringLiteral("s_service"), QString(), QString(), QString(), QString(), 0, 0, true);
    DBTableInner *unit = core.findTable(QStringLiteral("Unit"));
    unit->addField(QStringLiteral("Owner"), QStringLiteral("owner"), 0, QStringLiteral("link"), "users", 0);
    unit->addField(QStringLiteral("Other"), QStringLiteral("other"), 0, QStringLiteral("linkTo"), "nothing", 5);
    unit->addField(QStringLiteral("Plain"), QStringLiteral("plain"), 0, QStringLiteral("Строка"), "users", 0);
    // Maps a data unit's name to its table id. For "Owner" the name "users" is found: the base
    // type becomes "link" and the link table 1125899906842625. For "Other" the name "nothing"
    // isn't in the map: the base type falls back to "string" and the id 5 stays. "Plain" has no
    // link type and keeps "users" as it is, although the map holds that name.
    core.addModelDataUnitFields({{"users", 1125899906842625ULL}});
    QCOMPARE(unit->findField(QStringLiteral("Owner"))->type.nameBaseType, QByteArray("link"));
    QCOMPARE(unit->findField(QStringLiteral("Owner"))->type.idLinkTable, 1125899906842625ULL);
    QCOMPARE(unit->findField(QStringLiteral("Other"))->type.nameBaseType, QByteArray("string"));
    QCOMPARE(unit->findField(QStringLiteral("Other"))->type.idLinkTable, quint64(5));
    QCOMPARE(unit->findField(QStringLiteral("Plain"))->type.nameBaseType, QByteArray("users"));
}

void TestMetaQueryEngine::nameListsAndTokenClasses()
{
    TranslatorCore core;
    QCOMPARE(core.functionNames.size(), 61);
    // ANY: the change history reads a record's lines by an array of them.
    QVERIFY(core.functionNames.contains(QStringLiteral("ANY")));
    QCOMPARE(core.listOperators.size(), 6);
    QCOMPARE(core.castTypes.size(), 12);
    // JSONB: the change history's containment casts its JSON text.
    QVERIFY(core.castTypes.contains(QStringLiteral("JSONB")));
    QVERIFY(std::is_sorted(core.functionNames.cbegin(), core.functionNames.cend()));
    // Latin names sort before Cyrillic ones.
    QVERIFY(core.functionNames.indexOf(QStringLiteral("VIEW")) < core.functionNames.indexOf(QStringLiteral("В")));

    // Several token kinds share one class. A kind without a class of its own, such as NEGATIVE_PN,
    // comes back as its own name.
    const struct { const char *kind; const char *cls; } classes[] = {
        {"DIGITAL", "VALUE"}, {"CONST_TRUE", "VALUE"}, {"STAR_PN", "OPERATION"}, {"AND_KW", "OPERATION"},
        {"IS_KW", "COMPARE"}, {"AT2_PN", "COMPARE"}, {"CROSS_KW", "TYPEJOIN_SYS"}, {"VAR", "VAR"},
        {"NEGATIVE_PN", "NEGATIVE_PN"}};
    for (const auto &c : classes)
        QCOMPARE(core.tokenClass(Token(c.kind, QString(), 0)), QByteArray(c.cls));
}

QTEST_GUILESS_MAIN(TestMetaQueryEngine)
#include "tst_metaqueryengine.moc"
