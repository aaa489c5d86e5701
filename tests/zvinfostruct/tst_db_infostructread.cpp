// The readers of the exchange dictionaries on the demo database: the
// information-structure helper (whole and on demand) against the metabase,
// the version-1 protocol record, export file names, the paged dictionary
// reader and the classifier catalogue.
#include "dataunithelper.h"
#include "exchangeprotocol.h"
#include "exchangeprotocolv2.h"
#include "informationstructurehelper.h"
#include "informationstructurev2.h"
#include "unsiclassifierhelper.h"

#include "objectdatatestenv.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using Helper = InformationStructureHelper;

// Qt Test runs these slots in the order of declaration, on one object and one database, so what a
// slot leaves in the tables is there for the next ones. The classifier rows of the paged reader
// test and the catalogue test stay; the entity, rule and link rows that other tests add are
// deleted again. A new slot that counts rows must allow for that.
class TestInfoStructRead : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wholeAndInteractiveReadsAgree();
    void fieldTypesMatchTheMetabase();
    void lookupsByAlias();
    void partTablesOfOneAliasInTwoEntities();
    void conversionRulesAndSearchFields();
    void protocolRecord();
    // A slot named after another with _data added supplies its rows: Qt Test calls it first, then
    // runs the plain slot once for each row.
    void fileNames_data();
    void fileNames();
    void fileNameValuesCannotLeaveTheDirectory();
    void lookupValuesAreBound();
    void pagedReaderSeesEveryRowOnce();
    void pagedReaderWindows_data();
    void pagedReaderWindows();
    void pagedReaderLeavesASharedUnit();
    void classifierCatalogue();
    // Changes the metabase: runs last.
    void metabaseWithoutOptionalFields();
    // Declared after the slot that deletes field descriptions, so its rows run against the reduced
    // metabase, and reading the optional fields blindly would show up here.
    void fieldTestsLeaveTheListsUnitAlone_data();
    void fieldTestsLeaveTheListsUnitAlone();

private:
    // A member, so that the database outlives the single slots: opened in initTestCase, it serves
    // them until the test object goes.
    zvtest::TestDatabase db{QStringLiteral("zvinfo")};
};

// A failed check here keeps Qt Test from running the other slots, which is why they use db,
// objectDataHelper and objectHelper without testing them first.
void TestInfoStructRead::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvtest::initObjectDataGlobals(0x001f0000);
    QString error;
    QVERIFY2(zvtest::openObjectDataDemo(db, &error), qPrintable(error));
}

namespace {

// entity alias -> field alias -> (class, parent alias) of everything read.
QStringList describe(Helper &helper)
{
    // Each field becomes one line of text, so two helpers can be compared as plain lists and a
    // mismatch shows which field differs.
    QStringList lines;
    for (const Helper::EntityPointer &entity : helper.getEntityes()) {
        for (Helper::ClassField c : {Helper::Attribute, Helper::TablePart}) {
            Helper::EntityPointer e = entity;
            // Parent 0 stands for the top level. The ids of the top-level groups are added to it,
            // so for the orders the list is 0 and the id of "СтрокиЗаказа". Groups inside groups
            // are not searched for.
            QList<quint64> parents{0};
            for (const Helper::FieldPointer &group : helper.getEntityFields(e, 0, Helper::TablePart))
                parents.append(group->id);
            // A field is listed under its own parent and class only, so going through the pairs of
            // both gives one line per field. A part table's group comes out under parent 0 with
            // class 2, its columns under the group's id with class 1.
            for (quint64 parent : parents)
                for (const Helper::FieldPointer &f : helper.getEntityFields(e, parent, c))
                    lines.append(QStringLiteral("%1.%2 class %3 parent %4 type %5 base %6/%7")
                                     .arg(entity->alias, f->alias)
                                     .arg(int(f->fieldClass))
                                     .arg(parent)
                                     .arg(f->typeId)
                                     .arg(f->baseTypeView, f->baseTypeEntityView));
        }
    }
    // The order in which entities were read must not count: the whole and the on-demand read may
    // fill the helper differently.
    lines.sort();
    return lines;
}

} // namespace

void TestInfoStructRead::wholeAndInteractiveReadsAgree()
{
    // The constructor with an id reads the whole structure at once; failure is reported through
    // getError, not by the constructor.
    Helper whole(1);
    QVERIFY2(!whole.getError(), qPrintable(whole.getLastErrorText()));
    QCOMPARE(whole.getEntityAliases(),
             (QSet<QString>{QStringLiteral("Номенклатура"), QStringLiteral("Организации"), QStringLiteral("Склады"),
                            QStringLiteral("Заказы"), QStringLiteral("ЕдиницыИзмерения")}));
    const QStringList wholeLines = describe(whole);
    // Structure 1 has 19 entity fields, the number the metabase query in the next test expects
    // too, so none is lost by the walk over parents and classes.
    QCOMPARE(wholeLines.size(), 19);
    // A group stands for a table, not a column: it has type 0, and both parts of its base type are
    // empty, which leaves the bare slash.
    QVERIFY(wholeLines.contains(QStringLiteral("Заказы.СтрокиЗаказа class 2 parent 0 type 0 base /")));
    // A link field has both parts of the base type: the kind, and the entity linked to, here the
    // goods themselves.
    QVERIFY2(wholeLines.contains(QStringLiteral("Номенклатура.ИдентификаторРодительскойЗаписи class 1 parent 0 type 1103 base Ссылка/Номенклатура")),
             qPrintable(wholeLines.join('\n')));

    // The mode is set before the structure id, because setting the id is what starts the read; in
    // the default mode it would load all entities at once.
    Helper lazy;
    lazy.setInteractiveReadMode();
    lazy.setInformationStructureId(1);
    // After the id is set nothing is loaded yet, and a lookup by alias does not trigger a read: it
    // only finds entities already there.
    QVERIFY(lazy.getEntityes().isEmpty());
    QVERIFY(lazy.getEntity(QStringLiteral("Заказы")).isNull());
    // Asking by id reads an entity. These five ids are all the entities of structure 1, so the
    // final comparison with the whole read can be complete.
    for (quint64 id : {1, 2, 3, 4, 8801})
        QVERIFY(lazy.getEntity(id));
    // An entity of another structure is not read under this one.
    QVERIFY(lazy.getEntity(5).isNull());
    // Refusing a foreign id is an ordinary null answer and must not put the helper into the error
    // state.
    QVERIFY(!lazy.getError());
    QCOMPARE(describe(lazy), wholeLines);
}

void TestInfoStructRead::fieldTypesMatchTheMetabase()
{
    // The expected types come from SQL that does not pass through the helper, so a mistake in its
    // own type lookup cannot confirm itself. The table is the group's alias if the field has a
    // parent, else the entity's. Field 13, "Количество" under "СтрокиЗаказа", is thus looked up in
    // the table "СтрокиЗаказа" and not in "Заказы". The left joins keep fields without a match,
    // and COALESCE gives those type 0.
    Helper helper(1);
    // The metabase's own answer for every field of the structure: the type
    // of the field of that alias in the entity's table, or in the part
    // table its group field names.
    const QStringList expected = db.query(QStringLiteral(
        "SELECT f.id || '=' || COALESCE(tf.type_id, 0) FROM s_content.dict_is_entity_fields f "
        "JOIN s_content.dict_is_entities e ON e.id = f.entity_id "
        "LEFT JOIN s_content.dict_is_entity_fields p ON p.id = f.parent_id "
        "LEFT JOIN s_content_meta.t_table t ON t.alias = COALESCE(p.alias, e.alias) "
        "LEFT JOIN s_content_meta.t_table_field tf ON tf.table_id = t.id AND tf.alias = f.alias "
        "WHERE e.structure_id = 1 ORDER BY f.id"));
    // Checked before the loop, since an empty answer from the query would otherwise pass without
    // comparing anything.
    QCOMPARE(expected.size(), 19);
    int typed = 0;
    for (const QString &line : expected) {
        const quint64 id = line.section('=', 0, 0).toULongLong();
        const quint64 type = line.section('=', 1).toULongLong();
        const Helper::FieldPointer field = helper.getEntityField(id);
        QVERIFY2(field, qPrintable(line));
        QCOMPARE(field->typeId, type);
        // Counting the typed fields guards against a query that finds no types: zeros on both
        // sides would agree field by field.
        typed += type != 0 ? 1 : 0;
        // The type cache is asked only for typed fields; the group field with type 0 has no type
        // to look up.
        if (type != 0)
            QCOMPARE(helper.getFieldTypeCache(field).id, type);
    }
    QCOMPARE(typed, 18); // all but the group field
    // The price is a plain value and links to no table, which is answered with an empty alias.
    QCOMPARE(helper.getEntityFieldLinkTableAlias(QString(), QStringLiteral("Номенклатура"), QStringLiteral("Цена")),
             QString());
    QVERIFY(!Helper::getMetabaseTypes().isEmpty());
}

void TestInfoStructRead::lookupsByAlias()
{
    Helper helper(1);
    // A field is identified by entity, alias, class and parent group together. "Количество" exists
    // only inside the order lines, so the group's alias is part of its address.
    const Helper::FieldPointer line =
        helper.getEntityField(QStringLiteral("Заказы"), QStringLiteral("Количество"), Helper::Attribute,
                              QStringLiteral("СтрокиЗаказа"));
    QVERIFY(line);
    QCOMPARE(line->id, quint64(13));
    // Without the group the field is not a top-level one.
    QVERIFY(!helper.getEntityField(QStringLiteral("Заказы"), QStringLiteral("Количество"), Helper::Attribute, QString()));
    // A parent alias that is no group gives nothing.
    QVERIFY(!helper.getEntityField(QStringLiteral("Заказы"), QStringLiteral("Количество"), Helper::Attribute,
                                   QStringLiteral("Номер")));
    // With a parent alias only that group's own columns are listed, not the top-level fields of
    // the order.
    QCOMPARE(helper.getFieldsAliases(QStringLiteral("Заказы"), Helper::Attribute, QStringLiteral("СтрокиЗаказа")),
             (QSet<QString>{QStringLiteral("Номенклатура"), QStringLiteral("Количество"), QStringLiteral("Цена")}));
    // An unknown entity gives an empty set, so callers can iterate the result without asking for
    // the entity first.
    QCOMPARE(helper.getFieldsAliases(QStringLiteral("Нет"), Helper::Attribute, QString()), QSet<QString>());
    // The metabase description of a field behind an entity field.
    const FieldInfo price = helper.getFieldInfoByAlias(QStringLiteral("dict_table"), QStringLiteral("Номенклатура"),
                                                       QStringLiteral("Цена"));
    // The metabase description joins both names of a field: the alias used in dictionary paths and
    // the column name used in the table.
    QCOMPARE(price.fieldMetaAlias, QStringLiteral("Цена"));
    QCOMPARE(price.fieldName, QStringLiteral("price"));

    // A helper assigned from a fresh one is empty until it reads again.
    Helper other(1);
    // Assignment must replace all that was read. If an entity of structure 1 survived it, the
    // alias set of structure 2 below would contain more than its two entries.
    other = Helper();
    QVERIFY(other.getEntityes().isEmpty());
    other.setInformationStructureId(2);
    QCOMPARE(other.getEntityAliases(), (QSet<QString>{QStringLiteral("Товар"), QStringLiteral("Контрагент")}));
}

// Two entities of one structure each with a part table "СтрокиЗаказа": a
// field of either is found under its own entity's group, whichever group
// was read first.
void TestInfoStructRead::partTablesOfOneAliasInTwoEntities()
{
    QString error;
    // Entity 9020 gets a group 9040 with the same alias as the orders' group, and below it field
    // 9041, whose alias equals that of field 13. Only the entity tells the two apart.
    QVERIFY2(db.runSql(QStringLiteral(
                           "INSERT INTO s_content.dict_is_entities (id, uuid, structure_id, name, alias, comment, "
                           "deletion_mark) VALUES (9020, 'c3e0f37e-0003-4c1a-9a37-000000009020', 1, 'Накладные', "
                           "'Накладные', '', false);"
                           "INSERT INTO s_content.dict_is_entity_fields (id, uuid, entity_id, parent_id, is_group, "
                           "field_class_id, name, alias, comment, linked_field_id, format, structure_id) VALUES "
                           "(9040, 'c3e0f37e-0003-4c1a-9a37-000000009040', 9020, NULL, true, 2, 'Строки', "
                           "'СтрокиЗаказа', '', NULL, '', 1), (9041, 'c3e0f37e-0003-4c1a-9a37-000000009041', 9020, "
                           "9040, false, 1, 'Количество', 'Количество', '', NULL, '', 1)"),
                       &error),
             qPrintable(error));
    // QVERIFY and QCOMPARE leave the function on failure, so the removal sits in a destructor that
    // runs on those paths too. Without it the extra entity would stay in structure 1 for the later
    // slots. The guard holds a reference to the test's database and is created only once the
    // insert has succeeded.
    struct Cleanup
    {
        zvtest::TestDatabase &db;
        ~Cleanup() { db.runSql(QStringLiteral("DELETE FROM s_content.dict_is_entities WHERE id = 9020")); }
    } cleanup{db};

    // Read whole, the orders' group comes first; on demand, the other one.
    Helper whole(1);
    // A lookup of the group by its alias alone would stop at the orders' group, whose parent
    // entity is another one, and give field 13 or nothing instead of 9041.
    Helper::FieldPointer field = whole.getEntityField(QStringLiteral("Накладные"), QStringLiteral("Количество"),
                                                      Helper::Attribute, QStringLiteral("СтрокиЗаказа"));
    QVERIFY(field);
    QCOMPARE(field->id, quint64(9041));
    Helper lazy;
    lazy.setInteractiveReadMode();
    lazy.setInformationStructureId(1);
    // The order of these two calls matters: the invoices' group is read first, so that the lookup
    // in the orders has to pass over it to reach field 13.
    QVERIFY(lazy.getEntity(9020));
    QVERIFY(lazy.getEntity(4));
    field = lazy.getEntityField(QStringLiteral("Заказы"), QStringLiteral("Количество"), Helper::Attribute,
                                QStringLiteral("СтрокиЗаказа"));
    QVERIFY(field);
    QCOMPARE(field->id, quint64(13));

    // The second version of the structure is opened by uuid, not by number, and reports a failed
    // read through getHasError.
    InformationStructureV2 structure(QStringLiteral("c3e0f37e-0001-4c1a-9a37-000000000001"));
    QVERIFY2(!structure.getHasError(), qPrintable(structure.getLastErrorText()));
    // Both entities are asked of the same object. Whichever group was read first, one of the two
    // cases has to find the group read later.
    for (const auto &c : {qMakePair(QStringLiteral("Заказы"), QStringLiteral("c3e0f37e-0003-4c1a-9a37-000000000013")),
                          qMakePair(QStringLiteral("Накладные"), QStringLiteral("c3e0f37e-0003-4c1a-9a37-000000009041"))}) {
        const InformationStructureV2::FieldPointer found = structure.getEntityField(
            c.first, QStringLiteral("Количество"), InformationStructureV2::Attribute, QStringLiteral("СтрокиЗаказа"));
        QVERIFY2(found, qPrintable(c.first));
        QCOMPARE(found->uuid, c.second);
    }
}

void TestInfoStructRead::conversionRulesAndSearchFields()
{
    // The goods' price put into a group of their rule for this test.
    QString error;
    // Field rule 2 is moved below a new group 30, which itself belongs to entity rule 1. This
    // gives the rule tree a second level to read.
    QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content.dict_field_conversion_rules (id, name, is_group, "
                                      "parent_conversion_rule_id) VALUES (30, 'Реквизиты товара', true, 1);"
                                      "UPDATE s_content.dict_field_conversion_rules SET parent_id = 30 WHERE id = 2"),
                       &error),
             qPrintable(error));
    // Loading of rules and the protocol id must be set before the structure id, since that last
    // call does the reading and uses both.
    Helper external;
    external.enableLoadExchangeRules();
    external.setProtocolId(1);
    external.setInformationStructureId(2);
    // The rows are put back before the first check, so a failing check cannot leave the group
    // behind. The helper has read everything by now and still knows group 30. Rule 2 is detached
    // before the group it points to is deleted.
    QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_field_conversion_rules SET parent_id = NULL WHERE id = 2;"
                                     "DELETE FROM s_content.dict_field_conversion_rules WHERE id = 30")));
    QVERIFY2(!external.getError(), qPrintable(external.getLastErrorText()));
    // The three calls use different keys: the protocol for entity rules, the entity rule for its
    // field rules, and the group for the field rules directly below it.
    QCOMPARE(external.getMigrationEntityRulesByExchangeProtocol(1).size(), 2);
    QCOMPARE(external.getMigrationFieldRulesByParentRuleId(1).size(), 3);
    QCOMPARE(external.getMigrationFieldRulesByParentId(30).size(), 1);
    // Checked for null before its members are read; the flags and the tag name come from the
    // rule's own record.
    const Helper::EntityRulePointer counterparts = external.getMigrationEntityRule(2);
    QVERIFY(counterparts);
    QVERIFY(counterparts->doNotCreateIfNotFound);
    QVERIFY(counterparts->notAddToXsd);
    QCOMPARE(counterparts->tagName, QStringLiteral("Контрагент"));

    Helper::EntityPointer goods = external.getEntity(QStringLiteral("Товар"));
    QVERIFY(goods);
    // The search field belongs to a pair of entity and protocol, because the same entity may be
    // matched differently in another exchange.
    const Helper::FieldPointer search = external.getFindField(goods, 1);
    QVERIFY(search);
    QCOMPARE(search->alias, QStringLiteral("Наименование"));
    Helper::EntityPointer partner = external.getEntity(QStringLiteral("Контрагент"));
    QCOMPARE(external.getFindFields(partner, 1).size(), 1);
    QCOMPARE(external.getFindField(2)->alias, QStringLiteral("ИНН"));
    // Another protocol has no rules for these entities.
    QVERIFY(!external.getFindField(goods, 7));

    // On demand: asking for an entity reads its rules and the entities at
    // both of their ends.
    Helper lazy;
    // The same settings as for the whole read, with the on-demand mode added, and again all of
    // them ahead of the structure id.
    lazy.enableLoadExchangeRules();
    lazy.setProtocolId(1);
    lazy.setInteractiveReadMode();
    lazy.setInformationStructureId(2);
    Helper::EntityPointer lazyGoods = lazy.getEntity(5);
    QVERIFY(lazyGoods);
    QCOMPARE(lazy.getFindField(lazyGoods, 1)->id, quint64(15));
    // The database side of the rule (structure 1) is not this structure's.
    QVERIFY(!lazy.getEntity(QStringLiteral("Номенклатура")));
}

void TestInfoStructRead::protocolRecord()
{
    ExchangeProtocol protocol;
    QVERIFY(protocol.loadProtocol(1));
    // value() gives access to the record itself, not a snapshot, so info is used only until the
    // next loadProtocol call; after that the test asks for value() again.
    const ExchangeProtocol::ExchangeProtocolInfo &info = protocol.value();
    QCOMPARE(info.name, QStringLiteral("Обмен номенклатурой"));
    QCOMPARE(info.dbInformationStructureId, quint64(1));
    QCOMPARE(info.externalInformationStructureId, quint64(2));
    QVERIFY(info.addConversionRulesToExportFile);
    QVERIFY(info.calculateHashCode);
    QCOMPARE(info.fileNameTemplate, QStringLiteral("{$client}_{DATE:yyyyMMdd}"));
    QVERIFY(info.xsdSchema.contains(QStringLiteral("xs:schema")));
    // The count is checked before at(1) is called: at() with an index outside the list is an
    // assertion failure, not a test failure.
    QCOMPARE(info.protocolParameters.size(), 2);
    QCOMPARE(info.protocolParameters.at(1).name, QStringLiteral("org"));
    QVERIFY(info.protocolParameters.at(1).mergeValues);
    QVERIFY(info.protocolParameters.at(1).isList);
    QCOMPARE(info.protocolParameters.at(0).typeId, quint64(1));
    // Loading again gives the parameters once; an unknown id empties it.
    QVERIFY(protocol.loadProtocol(1));
    // The record is refilled, not added to: appending would give four parameters after the second
    // load.
    QCOMPARE(protocol.value().protocolParameters.size(), 2);
    // A failed load must not leave the previous protocol behind, or a caller that goes on would
    // export under the wrong name and parameters.
    QVERIFY(!protocol.loadProtocol(999));
    QVERIFY(protocol.value().name.isEmpty());
    QVERIFY(protocol.value().protocolParameters.isEmpty());
}

void TestInfoStructRead::fileNames_data()
{
    // Names and types of the columns must match the QFETCH lines of the test, which look them up
    // by name at run time.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("nameTemplate");
    QTest::addColumn<QVariantMap>("parameters");
    QTest::addColumn<QString>("expected");

    const QString today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // The format used by a date placeholder that names none: {DATE} gives 2024_01_31 where
    // {DATE:yyyyMMdd} gives 20240131.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy_MM_dd"));
    const QVariantMap client{{QStringLiteral("client"), QStringLiteral("ACME")}};
    const QVariantMap org{{QStringLiteral("org"), 2}};
    // Placeholders are replaced in place and the text between them is kept: "ACME", then "_", then
    // the date.
    QTest::newRow("parameter and date format") << QString() << QStringLiteral("{$client}_{DATE:yyyyMMdd}") << client
                                               << QStringLiteral("ACME_") + today;
    QTest::newRow("missing parameter") << QString() << QStringLiteral("{$region}_{DATE}") << client
                                       << QStringLiteral("_") + day;
    // A lookup has the field to read before the colon and the condition after it. With org = 2 the
    // name is taken from the organization whose code is 2.
    QTest::newRow("lookup") << QString() << QStringLiteral("org_{Организации.Наименование:Организации.Код = $org}")
                            << org << QStringLiteral("org_АО «Василёк»");
    // Of a list parameter only the first value is bound: for the list 1, 2 the tax number of
    // organization 1 is expected.
    QTest::newRow("lookup list binds first") << QString()
                                             << QStringLiteral("{Организации.ИНН:Организации.Код = $org}")
                                             << QVariantMap{{QStringLiteral("org"), QVariantList{1, 2}}}
                                             << QStringLiteral("7701000001");
    // Finding no row is not a failure: the placeholder becomes empty and the letters around it
    // remain.
    QTest::newRow("lookup without row") << QString() << QStringLiteral("a{Организации.ИНН:Организации.Код = $org}b")
                                        << QVariantMap{{QStringLiteral("org"), 77}} << QStringLiteral("ab");
    // A lookup that cannot be carried out, here for a field that does not exist, discards the
    // whole name. The "xACME" already built is dropped as well and the default name is used.
    QTest::newRow("failed lookup gives default") << QString() << QStringLiteral("x{$client}{Организации.Нет}") << client
                                                 << QStringLiteral("base");
    // A stray closing brace or a nested opening one makes the template invalid, which gives the
    // default name. A placeholder left open at the end, two rows below, is milder: only the open
    // part is dropped.
    QTest::newRow("closing brace outside") << QString() << QStringLiteral("a}b") << client << QStringLiteral("base");
    QTest::newRow("opening brace inside") << QString() << QStringLiteral("{a{b}}") << client << QStringLiteral("base");
    QTest::newRow("open placeholder dropped") << QString() << QStringLiteral("abc{DATE") << client
                                              << QStringLiteral("abc");
    QTest::newRow("unknown key is empty") << QString() << QStringLiteral("a{nothing}b") << client << QStringLiteral("ab");
    QTest::newRow("empty template") << QString() << QString() << client << QStringLiteral("base");
    // A script takes precedence over the template. The parameters are its variables, so the number
    // 77 is joined to the text as "r_77".
    QTest::newRow("script") << QStringLiteral("return 'r_' + region;") << QStringLiteral("{$client}")
                            << QVariantMap{{QStringLiteral("region"), 77}} << QStringLiteral("r_77");
    QTest::newRow("script empty result") << QStringLiteral("return '';") << QString() << client
                                         << QStringLiteral("base");
}

void TestInfoStructRead::fileNames()
{
    QFETCH(QString, script);
    QFETCH(QString, nameTemplate);
    QFETCH(QVariantMap, parameters);
    QFETCH(QString, expected);
    ExchangeProtocol protocol;
    // Script and template are written straight into an empty record, so these rows depend on no
    // stored protocol; only the lookups read the database.
    protocol.value().fileNameScript = script;
    protocol.value().fileNameTemplate = nameTemplate;
    // The default name is what remains of the path without its directory and without everything
    // from the first dot on: "/tmp/out/base.part.xml" becomes "base".
    QCOMPARE(protocol.generateFileName(parameters, QStringLiteral("/tmp/out/base.part.xml")), expected);
}

void TestInfoStructRead::fileNameValuesCannotLeaveTheDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ExchangeProtocol protocol;
    // Two placeholders side by side allow a name to be put together from two values. In the third
    // case each value is a single dot, and only the joined result is "..", so looking at the
    // values one by one is not enough.
    protocol.value().fileNameTemplate = QStringLiteral("{$client}{$region}");
    const struct
    {
        QString client, region;
    } cases[] = {{QStringLiteral("../../etc/passwd"), QString()},
                 {QStringLiteral(".."), QString()},
                 {QStringLiteral("."), QStringLiteral(".")},
                 {QStringLiteral("a\\..\\b:c"), QStringLiteral("\n")},
                 {QStringLiteral("/abs"), QStringLiteral("/x")}};
    for (const auto &c : cases) {
        const QString name = protocol.generateFileName(
            {{QStringLiteral("client"), c.client}, {QStringLiteral("region"), c.region}}, QString());
        QVERIFY2(!name.contains('/') && !name.contains('\\') && !name.contains(':') && name != ".." && name != ".",
                 qPrintable(name));
        // The empty suffix is the harder case: the name is then the last path element as it
        // stands, and one made only of dots would mean a directory.
        for (const QString &suffix : {QStringLiteral("xml"), QString()}) {
            const QString path = ExchangeProtocol::exportFilePath(dir.path(), name, suffix);
            QVERIFY2(!path.isEmpty(), qPrintable(name));
            // The parent must be the directory itself, so a file in a subdirectory would fail here
            // too, not only one further up.
            QCOMPARE(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
        }
    }
    // The script's result is made safe the same way.
    protocol.value().fileNameScript = QStringLiteral("return '../' + client;");
    // The slash turns into an underscore while the dots stay, since ".." followed by other
    // characters is an ordinary name. The template is still set but does not count beside a
    // script.
    QCOMPARE(protocol.generateFileName({{QStringLiteral("client"), QStringLiteral("x")}}, QString()), QStringLiteral(".._x"));
    // The path guard refuses names that would leave the directory.
    QVERIFY(ExchangeProtocol::exportFilePath(dir.path(), QStringLiteral(".."), QString()).isEmpty());
    // Unlike generateFileName, the path function does not repair a name. It answers with an empty
    // string, which a caller has to test before opening the file.
    QVERIFY(ExchangeProtocol::exportFilePath(dir.path(), QStringLiteral("../x"), QStringLiteral("xml")).isEmpty());
}

void TestInfoStructRead::lookupValuesAreBound()
{
    ExchangeProtocol protocol;
    protocol.value().fileNameTemplate = QStringLiteral("n{Организации.ИНН:Организации.Наименование = $org}");
    // The quote must arrive at the database as part of the value. The text then matches no
    // organization, the placeholder is empty and "n" remains. A broken query would count as a
    // failed lookup and give "base" instead.
    const QString hostile = QStringLiteral("x'; DROP TABLE s_content.dict_organizations; --");
    QCOMPARE(protocol.generateFileName({{QStringLiteral("org"), hostile}}, QStringLiteral("base.xml")),
             QStringLiteral("n"));
    // The counterpart with a name that exists: the same template finds its row, so the empty
    // answer above came from the value and not from the lookup.
    QCOMPARE(protocol.generateFileName({{QStringLiteral("org"), QStringLiteral("ООО «Ромашка»")}},
                                       QStringLiteral("base.xml")),
             QStringLiteral("n7701000001"));
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations")), QStringList{"2"});
    // A key that is no dictionary path does not reach the query text.
    protocol.value().fileNameTemplate = QStringLiteral("n{Организации.ИНН FROM x; DELETE FROM y}");
    // The text in braces does not have the form of dictionary and field, so it is a failed lookup
    // and the whole name falls back to "base", without the leading "n".
    QCOMPARE(protocol.generateFileName({}, QStringLiteral("base.xml")), QStringLiteral("base"));
}

void TestInfoStructRead::pagedReaderSeesEveryRowOnce()
{
    QString error;
    // The demo's own catalogue records are read too.
    const int demo = db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_classifiers")).value(0).toInt();
    // With pages of 300 the 2500 new rows alone need nine reads, eight full ones and one of 100,
    // so there are enough page borders to lose or repeat a row at.
    QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content.dict_classifiers (name, abbreviation) "
                                      "SELECT 'Классификатор ' || n, 'K' || n FROM generate_series(1, 2500) n"),
                       &error),
             qPrintable(error));
    DataUnitHelper::SXDataUnit unit;
    unit.dictionaryAlias = QStringLiteral("КаталогКлассификаторов");
    unit.pageSize = 300;
    unit.deleteDataUnit = true;
    QHash<quint64, int> seen;
    // The row number is an index into the unit passed along with it. The handler takes its value
    // out during the call and does not keep the pointer.
    unit.rowHandler = [&seen](ObjectDataUnit *dataUnit, int row) {
        ++seen[dataUnit->getObjectFieldValue(QStringLiteral("Код"), row).toULongLong()];
    };
    QCOMPARE(DataUnitHelper::loadDataUnitItems(unit), 2500 + demo);
    QCOMPARE(unit.itemsCount, 2500 + demo);
    QCOMPARE(seen.size(), 2500 + demo);
    // The total alone could hide one row read twice and another one missed; the counter per code
    // shows both.
    for (int count : qAsConst(seen))
        QCOMPARE(count, 1);
    // toULongLong gives 0 for a value that is missing or no number, so a 0 among the keys would
    // mean that the code was not read.
    QVERIFY(!seen.contains(0));
    // With deleteDataUnit set the reader gives its unit back and clears the pointer, so the caller
    // is not left holding a unit it no longer owns.
    QVERIFY(!unit.dataUnit);

    DataUnitHelper::SXDataUnit missing;
    missing.dictionaryAlias = QStringLiteral("НетТакогоСправочника");
    missing.rowHandler = [](ObjectDataUnit *, int) {};
    // A return value of 0 also stands for a window without rows, so only errorText tells a missing
    // dictionary from an empty result.
    QCOMPARE(DataUnitHelper::loadDataUnitItems(missing), 0);
    QCOMPARE(missing.errorText, QStringLiteral("Ошибка получения модуля данных справочника <b>НетТакогоСправочника</b>"));
}

void TestInfoStructRead::pagedReaderWindows_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("pageSize");
    // The expected count follows from offset and limit alone; the page size must not change it.
    // For the first row, offset 2 leaves two of the four records, limit 5 cuts nothing off, and
    // two pages of one record are read.
    QTest::addColumn<int>("expected");
    // Four field classes are in the dictionary.
    QTest::newRow("offset and limit past the end") << 2 << 5 << 1 << 2;
    // A negative offset counts as 0 and limit 0 means no limit: a page of three records and a page
    // of one.
    QTest::newRow("negative offset, no limit") << -3 << 0 << 3 << 4;
    QTest::newRow("offset beyond the rows") << 10 << 0 << 2 << 0;
    QTest::newRow("page larger than the rows") << 0 << 0 << 100 << 4;
}

void TestInfoStructRead::pagedReaderWindows()
{
    QFETCH(int, offset);
    QFETCH(int, limit);
    QFETCH(int, pageSize);
    QFETCH(int, expected);
    DataUnitHelper::SXDataUnit unit;
    unit.dictionaryAlias = QStringLiteral("КлассПоля");
    unit.offset = offset;
    unit.limit = limit;
    unit.pageSize = pageSize;
    unit.deleteDataUnit = true;
    QStringList names;
    unit.rowHandler = [&names](ObjectDataUnit *dataUnit, int row) {
        names.append(dataUnit->getObjectFieldValue(QStringLiteral("Наименование"), row).toString());
    };
    QCOMPARE(DataUnitHelper::loadDataUnitItems(unit), expected);
    QCOMPARE(names.size(), expected);
    // Pages that overlap could still give the right number of calls; a repeated name makes the set
    // smaller than the list.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), expected);
}

// The reader's unit is the dictionary's shared one: giving it back after
// the read leaves it to whoever else holds it, and the last holder's
// release deletes it.
void TestInfoStructRead::pagedReaderLeavesASharedUnit()
{
    ObjectDataUnit *held = objectDataHelper->getContentDataUnitOnMetaAlias(QStringLiteral("Справочник.КлассПоля"), true);
    QVERIFY(held);
    // QPointer becomes null when its object is deleted, so the test can ask whether the unit is
    // alive without touching a pointer that may dangle.
    const QPointer<ObjectDataUnit> alive(held);
    // Two passes, because a reader that released more than it took might get away with it once and
    // delete the held unit only on the second read.
    for (int pass = 0; pass < 2; ++pass) {
        DataUnitHelper::SXDataUnit unit;
        unit.dictionaryAlias = QStringLiteral("КлассПоля");
        unit.pageSize = 10;
        unit.deleteDataUnit = true;
        int rows = 0;
        unit.rowHandler = [&rows](ObjectDataUnit *, int) { ++rows; };
        QCOMPARE(DataUnitHelper::loadDataUnitItems(unit), 4);
        QCOMPARE(rows, 4);
        QVERIFY(!unit.dataUnit);
        QVERIFY(!alive.isNull());
    }
    // Being alive is not enough: the unit must still work for its holder, and a refresh without
    // filters brings all four rows, not the last page or window of the reader.
    held->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
    QCOMPARE(held->getDataItemsCount(), 4);
    // The pointer held by the test is the last one now. The check right after it runs without an
    // event loop in between, so the deletion has to be immediate.
    objectDataHelper->deleteObjectDataUnit(held, false, true);
    QVERIFY(alive.isNull());
}

void TestInfoStructRead::classifierCatalogue()
{
    QString error;
    // Four cases for the catalogue: a group flag of NULL counts as no group (90001), a real group
    // is left out (90002), so is a classifier kept in another data table (90003), and a name with
    // a quote has to survive (90004). The doubled quote is SQL notation for a single one.
    QVERIFY2(db.runSql(QStringLiteral(
                           "INSERT INTO s_content.dict_classifiers (id, name, abbreviation, metaview, data_table_alias, "
                           "is_group, version) VALUES (90001, 'ОКВ', 'OKV', 'Валюты', 'ПозицииКлассификаторов', NULL, '1'), "
                           "(90002, 'Группа', 'G', 'Группа', 'ПозицииКлассификаторов', true, '1'), "
                           "(90003, 'Свой', 'S', 'Свой', 'ДругаяТаблица', false, '1'), "
                           "(90004, 'O''Neil', 'Q', 'Кавычки', 'ПозицииКлассификаторов', false, '2')"),
                       &error),
             qPrintable(error));
    UnsiClassifierHelper *helper = UnsiClassifierHelper::inst();
    ClassifierIdHash hash;
    QVERIFY(helper->getUnsiHash(hash));
    QCOMPARE(hash.value(QStringLiteral("Валюты")), quint64(90001));
    QCOMPARE(hash.value(QStringLiteral("Кавычки")), quint64(90004));
    QVERIFY(!hash.contains(QStringLiteral("Группа")));
    QVERIFY(!hash.contains(QStringLiteral("Свой")));

    QHash<QString, QVariant> info;
    // Id 0 means no classifier and is refused, so callers can tell an unset id from a record.
    QVERIFY(!helper->getClassifierInfo(info, 0));
    QVERIFY(helper->getClassifierInfo(info, 90004));
    QCOMPARE(info.value(QStringLiteral("НаименованиеКлассификатора")).toString(), QStringLiteral("O'Neil"));
    QVERIFY(!info.contains(QStringLiteral("Зависимости"))); // its view names no table
    // The hash is filled by the caller's reference and reused, so it is cleared between calls: a
    // value left from the last one could otherwise satisfy the next check.
    info.clear();
    QVERIFY(helper->getClassifierInfo(info, QStringLiteral("НаименованиеКлассификатора"), QStringLiteral("O'Neil")));
    QCOMPARE(info.value(QStringLiteral("Аббревиатура")).toString(), QStringLiteral("Q"));
    info.clear();
    // Only the catalogue's own fields may be named.
    QVERIFY(!helper->getClassifierInfo(info, QStringLiteral("Код = 1 OR 1"), QStringLiteral("1")));
    // A refused field name leaves the hash untouched; nothing half filled is handed back.
    QVERIFY(info.isEmpty());

    // Links of the demo's orders: the organization's table, by alias or
    // full name; a quote in the alias stays inside its literal.
    ClassifierIdHash links;
    QVERIFY(helper->getListClassifiers(links, QStringLiteral("Заказы"), false, false));
    QCOMPARE(links.value(QStringLiteral("Организации")), quint64(1002));
    links.clear();
    QVERIFY(helper->getListClassifiers(links, QStringLiteral("Заказы"), false, true));
    QVERIFY(links.contains(QStringLiteral("Организации")));
    links.clear();
    // The call succeeds and finds nothing, as the text is taken for the alias of an unknown table.
    // Had it become part of the condition, links of other tables would have appeared.
    QVERIFY(helper->getListClassifiers(links, QStringLiteral("x' OR '1'='1"), false, false));
    QVERIFY(links.isEmpty());

    // The currencies' dictionary gets a field linking to the units'
    // positions, whose default value names the units' dictionary: the
    // currencies' classifier depends on the units, by full name and id, in a
    // hash that scripts iterate from the variant.
    QVERIFY2(db.runSql(QStringLiteral(
                           "INSERT INTO s_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, "
                           "name_short, name_full, view_field, necessary_field, unique_field, for_text_search, purpose, "
                           "view_order, delete_action, default_value) VALUES (6998, 2, 6921, 8803, 1, 'Единица', "
                           "'unit_id', 'Единица', false, false, false, false, '', 9, '', ';ЕдиницыИзмерения')"),
                       &error),
             qPrintable(error));
    info.clear();
    // This classifier's view "Валюты" is also the alias of a table, so its link fields can be
    // followed. That is why it has dependencies here and 90004 has none.
    QVERIFY(helper->getClassifierInfo(info, 90001));
    QCOMPARE(info.value(QStringLiteral("ПсевдонимПредставления")).toString(), QStringLiteral("Валюты"));
    const QVariant dependencies = info.value(QStringLiteral("Зависимости"));
    QCOMPARE(dependencies.value<ClassifierIdHash>(),
             (ClassifierIdHash{{QStringLiteral("Единицы измерения"), quint64(6920)}}));
    QVERIFY(dependencies.canConvert<QVariantHash>());
    QCOMPARE(dependencies.value<QVariantHash>().value(QStringLiteral("Единицы измерения")).toULongLong(), quint64(6920));
    // Only links to a positions table with a default value count there; the
    // plain list names the linked table by alias.
    links.clear();
    // The id is the same as in the dependencies, but the key differs: the alias "ЕдиницыИзмерения"
    // here, the full name "Единицы измерения" there. Code that looks up a key must know which of
    // the two lists it holds.
    QVERIFY(helper->getListClassifiers(links, QStringLiteral("Валюты"), true, false));
    QCOMPARE(links, (ClassifierIdHash{{QStringLiteral("ЕдиницыИзмерения"), quint64(6920)}}));
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_meta.t_table_field WHERE id = 6998")));

    // The single instance is dropped and the next inst() call has to build a new one. The pointer
    // in helper is invalid from here on.
    UnsiClassifierHelper::destroy();
    QVERIFY(UnsiClassifierHelper::inst());
}

void TestInfoStructRead::metabaseWithoutOptionalFields()
{
    // A project whose protocol dictionaries lack the optional fields: the
    // queries leave them out and the records read them as empty or false
    // (the parameters' import and export flags as true).
    QString error;
    // The delete removes descriptions of fields in the metabase, it does not name the tables'
    // columns. A reader that asked for a column without consulting the metabase could still get
    // its old value, which the checks for empty and false below would notice. Nothing puts the
    // descriptions back.
    QVERIFY2(db.runSql(QStringLiteral(
                           "DELETE FROM s_content_meta.t_table_field WHERE table_id IN (37007, 37008) AND alias IN "
                           "('СкриптФормированияИмениФайла', 'ШаблонИмениФайла', 'Архивный', 'РасчетХэшКода', "
                           "'Аббревиатура', 'ИдентификаторРодительскойЗаписи', 'ПризнакГруппы', 'ОбъединятьЗначения', "
                           "'ПриВыгрузке', 'ПриЗагрузке')"),
                       &error),
             qPrintable(error));
    // As after a restart: the metadata caches and the data units go.
    objectDataHelper->deleteObjectDataUnits(true);
    QVERIFY2(zvtest::openObjectDataDemo(db, &error, false), qPrintable(error));

    ExchangeProtocol protocol;
    QVERIFY(protocol.loadProtocol(1));
    QCOMPARE(protocol.value().name, QStringLiteral("Обмен номенклатурой"));
    QVERIFY(protocol.value().fileNameTemplate.isEmpty());
    QVERIFY(!protocol.value().calculateHashCode);
    QVERIFY(!protocol.value().protocolParameters.at(1).mergeValues);
    // Without a template and a script the client parameter has no place to go, and the name comes
    // from the default path alone.
    QCOMPARE(protocol.generateFileName({{QStringLiteral("client"), QStringLiteral("ACME")}},
                                       QStringLiteral("/out/base.part.xml")),
             QStringLiteral("base"));

    ExchangeProtocolV2 v2;
    QVERIFY(v2.loadProtocol(1, false));
    QCOMPARE(v2.value().uuid, QStringLiteral("d4e0f37e-0001-4c1a-9a37-000000000001"));
    QVERIFY(v2.value().abbreviation.isEmpty());
    QVERIFY(v2.value().fileNameTemplate.isEmpty());
    QCOMPARE(v2.value().protocolParameters.size(), 2);
    for (const ExchangeProtocolV2::ProtocolParameter &parameter : v2.value().protocolParameters) {
        // The fallback differs by meaning: values are not merged unless a flag says so, but a
        // parameter without direction flags takes part in both export and import.
        QVERIFY(!parameter.mergeValues);
        QVERIFY(parameter.onExport);
        QVERIFY(parameter.onImport);
    }
    QCOMPARE(v2.value().packageInfoParameters.size(), 2);
    QVERIFY(!v2.loadProtocol(999, false));
    QVERIFY(v2.value().uuid.isEmpty());
}

// Whether a dictionary has an optional field is asked of the metabase: the
// rows of the dictionary's list unit, which an open list window of it
// shares, stay as that window filtered them.
void TestInfoStructRead::fieldTestsLeaveTheListsUnitAlone_data()
{
    // The dictionary column names the list that is held open and filtered, the reader column the
    // class that then asks about that dictionary's fields.
    QTest::addColumn<QString>("dictionary");
    QTest::addColumn<QString>("reader");
    QTest::newRow("structure helper, entity rules") << QStringLiteral("ПравилаПреобразованияСущностей")
                                                    << QStringLiteral("helper");
    QTest::newRow("protocol record, protocols") << QStringLiteral("ПротоколыОбмена") << QStringLiteral("protocol");
    QTest::newRow("protocol v2, protocols") << QStringLiteral("ПротоколыОбмена") << QStringLiteral("protocol v2");
}

void TestInfoStructRead::fieldTestsLeaveTheListsUnitAlone()
{
    QFETCH(QString, dictionary);
    QFETCH(QString, reader);
    using ObjectInfo = ObjectHelper::ObjectInfo;
    const ObjectInfo object = objectHelper->getObjectByAlias(dictionary, ObjectInfo(QStringLiteral("dict_table")),
                                                             ObjectInfo(QStringLiteral("dict_tables")));
    QVERIFY(!object.isEmpty());
    ObjectDataUnit *list = objectDataHelper->getContentDataUnit(object, ObjectInfo(QStringLiteral("dict_tables")), ObjectInfo());
    QVERIFY(list);
    // The first refresh creates the inner data unit, whose table alias the filter below is built
    // from; the check in between protects that access.
    list->refresh(false);
    QVERIFY(list->getDataUnit());
    // The filter leaves the record with code 1 only, as a list window would that the user has
    // narrowed down.
    list->refresh(QStringList{QStringLiteral("%1.Код = 1").arg(list->getDataUnit()->tableMetaAlias)}, QStringList(),
                  QStringList(), QStringList(), true);
    QCOMPARE(list->getDataItemsCount(), 1);
    // Each reader lives in its own block and is destroyed before the checks, so giving back its
    // units is covered as well as reading. Any key other than "helper" and "protocol" ends up in
    // the last branch, so a new reader needs a branch of its own.
    if (reader == QLatin1String("helper")) {
        Helper helper;
        helper.enableLoadExchangeRules();
        helper.setInformationStructureId(1);
        QVERIFY(!helper.getError());
    } else if (reader == QLatin1String("protocol")) {
        ExchangeProtocol protocol;
        QVERIFY(protocol.loadProtocol(1));
    } else {
        ExchangeProtocolV2 protocol;
        QVERIFY(protocol.loadProtocol(1, true));
    }
    QCOMPARE(list->getDataItemsCount(), 1);
    // The count alone would miss a unit reloaded with another filter that also yields one row, so
    // the code of that row is compared too.
    QCOMPARE(list->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong(), quint64(1));
    // Gives back the unit taken above. As it may be shared, leaving this out would keep it
    // filtered for the next data row.
    objectDataHelper->deleteObjectDataUnit(list, false, true);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated moc
// code has to be included after it; without that the program does not link.
QTEST_MAIN(TestInfoStructRead)
#include "tst_db_infostructread.moc"
