// A round trip between two databases: the demo protocol exported from
// database A and imported into database B (a version 2.1 file, a version 2.0
// file under rules of version 2.0 and under rules of version 2.1) gives B
// records with A's uuids whose values, links (by uuid) and order lines
// equal A's; a second import adds nothing, and a row B refuses rolls the
// whole import back. Rules and fields named with blanks travel under their
// tags. Rules found by uuid carry it without a field rule for it; the
// lines of a virtual part imported again stay with their own owners.
#include "exchangedata.h"

#include "demoprotocol.h"
#include "objectdatatestenv.h"

#include <QBuffer>
#include <QScopeGuard>
#include <QtTest>

using Rules = ExchangeData::RulesExchange;

namespace {

// The demo protocol carries each object's uuid: it is how the records are
// found and linked in the other database.
const char *uuidFieldsSql = R"sql(
INSERT INTO s_content.dict_is_entity_fields (id, entity_id, parent_id, is_group, field_class_id, name, alias) VALUES
    (50, 1, NULL, false, 1, 'УУИД', 'УУИД'), (51, 2, NULL, false, 1, 'УУИД', 'УУИД'), (52, 4, NULL, false, 1, 'УУИД', 'УУИД');
INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id, external_field_id,
    conversion_rule_id, is_group, link_field_name) VALUES
    (150, 'УУИД', 101, 50, 50, NULL, false, NULL), (151, 'УУИД', 102, 51, 51, NULL, false, NULL),
    (152, 'УУИД', 103, 52, 52, NULL, false, NULL);
)sql";

// Every exported record by uuid, with its values and its links as uuids.
const char *stateSql = R"sql(
SELECT string_agg(x, ' ; ' ORDER BY x) FROM (
SELECT 'goods ' || g.uuid || ' ' || g.name || ' ' || COALESCE(trim_scale(g.price::numeric)::text, '-') || ' '
       || COALESCE(p.uuid, '-') AS x
  FROM s_content.dict_goods g LEFT JOIN s_content.dict_goods p ON p.id = g.parent WHERE g.uuid IN (%1)
UNION ALL
SELECT 'order ' || o.uuid || ' ' || o.number || ' ' || o.order_date || ' ' || COALESCE(r.uuid, '-') || ' '
       || COALESCE(r.name, '-') || ' ' || COALESCE(r.inn, '-') || ' ' ||
       (SELECT string_agg(trim_scale(l.quantity::numeric)::text || '@' || lg.uuid, ',' ORDER BY lg.uuid)
          FROM s_content.part_order_lines l JOIN s_content.dict_goods lg ON lg.id = l.goods WHERE l.link = o.id)
  FROM s_content.func_orders o LEFT JOIN s_content.dict_organizations r ON r.id = o.organization
 WHERE o.uuid IN (%1)) rows
)sql";

// The demo's deliveries with their complex-typed counterpart (an
// organisation or goods) as protocol 14.
const char *deliveriesSql = R"sql(
INSERT INTO s_content.dict_is_entities (id, structure_id, name, alias, comment, deletion_mark) VALUES
    (8, 1, 'Поставки', 'Поставки', '', false);
INSERT INTO s_content.dict_is_entity_fields (id, entity_id, parent_id, is_group, field_class_id, name, alias) VALUES
    (60, 8, NULL, false, 1, 'УУИД', 'УУИД'), (61, 8, NULL, false, 1, 'Наименование', 'Наименование'),
    (62, 8, NULL, false, 1, 'Контрагент', 'Контрагент');
INSERT INTO s_content.dict_exchange_protocols (id, name, abbreviation, calc_hash, add_rules_to_file, xsd_schema)
VALUES (14, 'Поставки', 'ПОСТ', false, true, '');
INSERT INTO s_content.part_protocol_packageinfo (link, name, serial_number, default_value, type_id) VALUES
    (14, 'versionRules', 1, '2.1', 1);
INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, external_entity_id,
    is_export_rule, match_by_uuid, export_by_reference, replace_existing) VALUES
    (141, 'Поставки', 14, 8, 8, true, true, false, true),
    (142, 'Организации', 14, 2, 2, false, true, true, true),
    (143, 'Номенклатура', 14, 1, 1, false, true, true, true);
INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id, external_field_id,
    conversion_rule_id, is_group, link_field_name) VALUES
    (161, 'УУИД', 141, 60, 60, NULL, false, NULL), (162, 'Наименование', 141, 61, 61, NULL, false, NULL),
    (163, 'Контрагент', 141, 62, 62, NULL, false, NULL),
    (164, 'УУИД', 142, 51, 51, NULL, false, NULL), (165, 'Наименование', 142, 5, 5, NULL, false, NULL),
    (166, 'ИНН', 142, 6, 6, NULL, false, NULL),
    (167, 'УУИД', 143, 50, 50, NULL, false, NULL), (168, 'Наименование', 143, 1, 1, NULL, false, NULL);
)sql";

// Protocol 10 again as protocol 15, its rules and fields named with blanks
// ("Правило Заказы", "Поле Номер") and tagged with the names protocol 10
// gives them; the uuid fields and the group keep their names.
const char *taggedSql = R"sql(
INSERT INTO s_content.dict_exchange_protocols (id, name, abbreviation, calc_hash, add_rules_to_file, xsd_schema)
VALUES (15, 'С тегами', 'ТЕГ', false, true, '');
INSERT INTO s_content.part_protocol_packageinfo (link, name, serial_number, default_value, type_id)
SELECT 15, name, serial_number, default_value, type_id FROM s_content.part_protocol_packageinfo WHERE link = 10;
INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, external_entity_id,
    is_export_rule, match_by_uuid, export_by_reference, replace_existing, tag_name)
SELECT id + 50, 'Правило ' || name, 15, db_entity_id, external_entity_id, is_export_rule, match_by_uuid,
       export_by_reference, replace_existing, name
  FROM s_content.dict_entity_conversion_rules WHERE protocol_id = 10;
INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id, external_field_id,
    conversion_rule_id, is_group, link_field_name, tag_name)
SELECT id + 1000, CASE WHEN is_group OR name = 'УУИД' THEN name ELSE 'Поле ' || name END, parent_conversion_rule_id + 50,
       db_field_id, external_field_id, conversion_rule_id + 50, is_group, link_field_name,
       CASE WHEN is_group OR name = 'УУИД' THEN '' ELSE name END
  FROM s_content.dict_field_conversion_rules WHERE parent_conversion_rule_id IN (101, 102, 103);
UPDATE s_content.dict_field_conversion_rules SET parent_id = 1109 WHERE id IN (1110, 1111);
)sql";

// The goods (found by their uuid) with the delivery lines that name them
// as their virtual part "ПоставкиНоменклатуры" (protocol 16): the lines
// belong to their deliveries and only show under the goods.
const char *goodsDeliveriesSql = R"sql(
INSERT INTO s_content.dict_is_entity_fields (id, entity_id, parent_id, is_group, field_class_id, name, alias) VALUES
    (70, 1, NULL, true, 3, 'Поставки номенклатуры', 'ПоставкиНоменклатуры'),
    (71, 1, 70, false, 1, 'Количество', 'Количество');
INSERT INTO s_content.dict_exchange_protocols (id, name, abbreviation, calc_hash, add_rules_to_file, xsd_schema)
VALUES (16, 'Товары с поставками', 'ТОВП', false, true, '');
INSERT INTO s_content.part_protocol_packageinfo (link, name, serial_number, default_value, type_id) VALUES
    (16, 'versionRules', 1, '2.1', 1);
INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, external_entity_id,
    is_export_rule, match_by_uuid, export_by_reference, replace_existing) VALUES
    (161, 'Номенклатура', 16, 1, 1, true, true, false, true);
INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id, external_field_id,
    conversion_rule_id, is_group, link_field_name) VALUES
    (171, 'УУИД', 161, 50, 50, NULL, false, NULL), (172, 'Наименование', 161, 1, 1, NULL, false, NULL),
    (173, 'ПоставкиНоменклатуры', 161, 70, 70, NULL, true, 'Номенклатура'),
    (174, 'Количество', 161, 71, 71, NULL, false, NULL);
UPDATE s_content.dict_field_conversion_rules SET parent_id = 173 WHERE id = 174;
)sql";

// Protocol 10 again as protocol 17 without the uuid's field rules: its
// rules still find their records by uuid.
const char *withoutUuidSql = R"sql(
INSERT INTO s_content.dict_exchange_protocols (id, name, abbreviation, calc_hash, add_rules_to_file, xsd_schema)
VALUES (17, 'Без УУИД', 'БЕЗУ', false, true, '');
INSERT INTO s_content.part_protocol_packageinfo (link, name, serial_number, default_value, type_id)
SELECT 17, name, serial_number, default_value, type_id FROM s_content.part_protocol_packageinfo WHERE link = 10;
INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, external_entity_id,
    is_export_rule, match_by_uuid, export_by_reference, replace_existing)
SELECT id + 70, name, 17, db_entity_id, external_entity_id, is_export_rule, match_by_uuid, export_by_reference,
       replace_existing
  FROM s_content.dict_entity_conversion_rules WHERE protocol_id = 10;
INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id, external_field_id,
    conversion_rule_id, is_group, link_field_name)
SELECT id + 2000, name, parent_conversion_rule_id + 70, db_field_id, external_field_id, conversion_rule_id + 70,
       is_group, link_field_name
  FROM s_content.dict_field_conversion_rules WHERE parent_conversion_rule_id IN (101, 102, 103) AND name <> 'УУИД';
UPDATE s_content.dict_field_conversion_rules SET parent_id = 2109 WHERE id IN (2110, 2111);
)sql";

// Every delivery line: its uuid, delivery, goods and quantity.
const char *deliveryLinesSql =
    "SELECT string_agg(l.uuid || ' ' || COALESCE(d.name, '-') || ' ' || COALESCE(g.name, '-') || ' ' "
    "|| trim_scale(l.quantity::numeric), ' ; ' ORDER BY l.uuid) FROM s_content.part_delivery_lines l "
    "LEFT JOIN s_content.dict_deliveries d ON d.id = l.link LEFT JOIN s_content.dict_goods g ON g.id = l.goods";

// One text for all deliveries, each as uuid, name, organisation's uuid and goods' uuid. The two
// counterpart columns are joined apart, so a delivery to an organisation reads "... <uuid> -" and
// one to goods reads "... - <uuid>"; a link stored in the wrong column, or one that finds no
// record, changes the text. It has no filter by uuid, so a delivery too many shows as well.
const char *deliveriesStateSql =
    "SELECT string_agg(d.uuid || ' ' || d.name || ' ' || COALESCE(o.uuid, '-') || ' ' || COALESCE(g.uuid, '-'), ' ; ' "
    "ORDER BY d.name) FROM s_content.dict_deliveries d LEFT JOIN s_content.dict_organizations o ON o.id = "
    "d.counterpart_1 LEFT JOIN s_content.dict_goods g ON g.id = d.counterpart_2";

// Goods, organizations, orders and order lines counted into one text such as "4/2/2/5", so a
// single comparison tells that nothing was added or lost. It tells nothing of changed values;
// state() or a list of names covers those.
const char *countsSql = "SELECT (SELECT count(*) FROM s_content.dict_goods) || '/' || "
                        "(SELECT count(*) FROM s_content.dict_organizations) || '/' || "
                        "(SELECT count(*) FROM s_content.func_orders) || '/' || "
                        "(SELECT count(*) FROM s_content.part_order_lines)";

} // namespace

// Qt Test runs the slots in the order they are declared, and the tests lean on it: initTestCase()
// fills both databases and writes the files, and aRowBRefusesRollsBack() needs the records
// fromAToB() leaves in B. The exchange works on the database opened last, while a and b are
// queried directly at any moment. B is the open one between tests, so a test that opens A must
// open B again before it ends, also when it fails.
class TestExchangeRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fromAToB_data();
    void fromAToB();
    void aRowBRefusesRollsBack();
    void complexTypedLinks();
    void namesWithBlanksTravelUnderTheirTags();
    void uuidTravelsWithoutItsFieldRule();
    void reimportKeepsTheLinesOfAVirtualPart_data();
    void reimportKeepsTheLinesOfAVirtualPart();
    void everyControlCharacterTravels();
    void aTagThatIsNoXmlNameIsRefused();
    void aLinksKeyWithAControlCharacterTravels();
    void aKeyKeepsItsNumbers_data();
    void aKeyKeepsItsNumbers();
    void aKeyOfSeveralFieldsKeepsEveryDigit();

private:
    // The records listed in uuids as one text, for comparing the two databases.
    QString state(zvtest::TestDatabase &db);
    // Gives the import's own code, 0 for success, or -1 when protocol 10 gives no rules. It does
    // not open B itself: the caller must have it open.
    int importIntoB(const QByteArray &xml, const QString &version = QStringLiteral("2.1"));
    zvtest::TestDatabase a{QStringLiteral("zvtripa")};
    zvtest::TestDatabase b{QStringLiteral("zvtripb")};
    // Protocol 10 exported from A with its rules as stored. Tests that need other content edit a
    // copy, since several of them read this one.
    QByteArray file;
    // The same records written by rules set to version 2.0, with "data" and "property" elements in
    // place of elements named after the rules.
    QByteArray file20;
    // The export of protocol 14, read by complexTypedLinks().
    QByteArray deliveries;
    // The export of protocol 15, whose rules and fields have tags beside their names.
    QByteArray tagged;
    // A's goods and orders as a list of quoted uuids ready for an SQL IN. It is taken once after
    // the extra records are inserted, so records that later tests add to A stay outside state().
    QString uuids;
};

// B is prepared first and A opened after it, because the exports below read the open database. The
// last step opens B, which is the state the tests start from.
void TestExchangeRoundTrip::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvtest::initObjectDataGlobals(0x001f0000);
    QString error;
    QVERIFY2(zvtest::createPlatformDatabase(b, true, &error), qPrintable(error));
    // The scripts run in this order because the later ones copy from the earlier: protocols 15 and
    // 17 are selected out of protocol 10, so its rules must exist, and the uuid's field rules must
    // be there for protocol 15 to take over and protocol 17 to leave out.
    QVERIFY2(b.runSql(QString::fromUtf8(protocolSql) + QString::fromUtf8(uuidFieldsSql) + QString::fromUtf8(deliveriesSql)
                          + QString::fromUtf8(taggedSql) + QString::fromUtf8(withoutUuidSql),
                      &error),
             qPrintable(error));
    // B starts without the demo's goods, organizations and orders (their
    // tax numbers are unique there).
    QVERIFY2(b.runSql(QStringLiteral("TRUNCATE s_content.part_order_lines, s_content.func_orders, s_content.dict_goods, "
                                     "s_content.dict_organizations CASCADE"),
                      &error),
             qPrintable(error));
    QVERIFY2(zvtest::openObjectDataDemo(a, &error), qPrintable(error));
    // A gets protocol 16 besides, as its goods and delivery lines are exported from A and imported
    // into A again. B has no use for it.
    QVERIFY2(a.runSql(QString::fromUtf8(protocolSql) + QString::fromUtf8(uuidFieldsSql) + QString::fromUtf8(deliveriesSql)
                          + QString::fromUtf8(taggedSql) + QString::fromUtf8(goodsDeliveriesSql)
                          + QString::fromUtf8(withoutUuidSql),
                      &error),
             qPrintable(error));
    // A holds a goods item and an order more than the demo, so B gets
    // records it never had.
    QVERIFY2(a.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (name, parent, price, is_group) VALUES "
                                     "('Сахар', 1, 3.25, false);"
                                     "INSERT INTO s_content.func_orders (number, order_date, organization) VALUES "
                                     "('З-0099', '2026-03-01', 2);"
                                     "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) "
                                     "SELECT o.id, 1, g.id, 4, 3.25 FROM s_content.func_orders o, s_content.dict_goods g "
                                     "WHERE o.number = 'З-0099' AND g.name = 'Сахар'"),
                      &error),
             qPrintable(error));
    // Comes after A is opened and before the first use of objectExchangeData below.
    createExchangeData();
    // The writer puts its output straight into the member array through the buffer, so the file is
    // there as soon as the export returns.
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    QCOMPARE(objectExchangeData->uploadDataOnProtocolToStream(10, QVariantMap(), writer), 0);
    // The stored protocol says 2.1, so the version is changed on the loaded rules only and the
    // database keeps its own. take() gives up the ownership here: the scoped pointer no longer
    // deletes the rules after the call.
    QScopedPointer<Rules> rules20(objectExchangeData->getRulesExchangeOnProtocols(10));
    rules20->versionRules = QStringLiteral("2.0");
    QBuffer buffer20(&file20);
    buffer20.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer20(&buffer20);
    QCOMPARE(objectExchangeData->uploadDataOnProtocolToStream(rules20.take(), QVariantMap(), writer20, true), 0);
    // Makes sure the changed version took effect. Were this file written as 2.1 too, the 2.0 rows
    // of fromAToB() would pass without reading a single 2.0 record.
    QVERIFY(file20.contains("<data name=\"Заказы\""));
    QBuffer deliveriesBuffer(&deliveries);
    deliveriesBuffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter deliveriesWriter(&deliveriesBuffer);
    QCOMPARE(objectExchangeData->uploadDataOnProtocolToStream(14, QVariantMap(), deliveriesWriter), 0);
    QBuffer taggedBuffer(&tagged);
    taggedBuffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter taggedWriter(&taggedBuffer);
    QCOMPARE(objectExchangeData->uploadDataOnProtocolToStream(15, QVariantMap(), taggedWriter), 0);
    // quote_literal makes the joined list usable as it stands in the IN (%1) of stateSql.
    // Organizations are left out because stateSql shows them through their orders, with uuid, name
    // and tax number.
    uuids = a.query(QStringLiteral("SELECT string_agg(quote_literal(uuid), ',') FROM (SELECT uuid FROM "
                                   "s_content.dict_goods UNION ALL SELECT uuid FROM s_content.func_orders) u"))
                .value(0);
    QVERIFY(!uuids.isEmpty());
    // From here on imports write to B.
    QVERIFY2(zvtest::openObjectDataDatabase(b.name(), &error), qPrintable(error));
}

// arg() fills both %1 of the query with the same list. When the query fails its error text is
// returned instead of an empty string, so a failure shows up in the comparison and cannot pass for
// "no records", which is what an empty text means here.
QString TestExchangeRoundTrip::state(zvtest::TestDatabase &db)
{
    QString error;
    const QString text = db.query(QString::fromUtf8(stateSql).arg(uuids), &error).value(0);
    return error.isEmpty() ? text : error;
}

int TestExchangeRoundTrip::importIntoB(const QByteArray &xml, const QString &version)
{
    // The rules are loaded anew for each import, so a version set for one call does not carry over
    // to the next.
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    if (!rules)
        return -1;
    rules->versionRules = version;
    // A stream reader goes through its data once, hence a new one per call on the same bytes.
    QXmlStreamReader reader(xml);
    return objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap());
}

// The version of the file and the version of the rules vary apart from each other: the third row
// reads a 2.0 file by rules that stay at 2.1, so the reader must go by the form of the records and
// not by the version of the rules.
void TestExchangeRoundTrip::fromAToB_data()
{
    QTest::addColumn<bool>("version20");
    QTest::addColumn<QString>("rules");
    QTest::newRow("2.1") << false << "2.1";
    QTest::newRow("2.0 under 2.0 rules") << true << "2.0";
    QTest::newRow("2.0 under 2.1 rules") << true << "2.1";
}

void TestExchangeRoundTrip::fromAToB()
{
    QFETCH(bool, version20);
    QFETCH(QString, rules);
    const QByteArray &xml = version20 ? file20 : file;
    // The data rows share one database, so each begins by emptying it; otherwise the second row
    // would update the records of the first and the count of 8 inserted items would not hold.
    QVERIFY(b.runSql(QStringLiteral("TRUNCATE s_content.part_order_lines, s_content.func_orders, s_content.dict_goods, "
                                    "s_content.dict_organizations CASCADE")));
    const QString expected = state(a);
    // Records are parted by " ; ", so five separators mean six records. The lines inside an order
    // are joined by a comma and do not add to the count.
    QCOMPARE(expected.count(QStringLiteral(" ; ")) + 1, 6); // four goods, two orders
    // Proves that what is compared after the import came from the file.
    QVERIFY(state(b).isEmpty());
    QVERIFY2(importIntoB(xml, rules) == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    // The count takes in the objects alone: 4 + 2 + 2 = 8, while the order lines belong to their
    // order and are checked through state().
    QCOMPARE(objectExchangeData->getCountInsertedItems(), 8); // 4 goods, 2 organizations, 2 orders
    QCOMPARE(state(b), expected);

    // Again: every record is found by its uuid, nothing is added.
    const QString counts = b.query(QString::fromLatin1(countsSql)).value(0);
    QVERIFY2(importIntoB(xml, rules) == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(objectExchangeData->getCountInsertedItems(), 0);
    // The counts see what state() cannot: a record added under a uuid that is not in the list, or
    // an organization no order names.
    QCOMPARE(b.query(QString::fromLatin1(countsSql)).value(0), counts);
    QCOMPARE(state(b), expected);
}

// Works on the records the last row of fromAToB() left in B. Both edited records exist there
// already, so a failed rollback would not change any count; that is why the names of the goods are
// compared as well.
void TestExchangeRoundTrip::aRowBRefusesRollsBack()
{
    // B refuses one order number by a constraint of its own; the goods
    // written before that order roll back with it.
    QVERIFY(b.runSql(QStringLiteral("ALTER TABLE s_content.func_orders ADD CONSTRAINT refused_number "
                                    "CHECK (number <> 'З-0099 (новый)')")));
    // Editing the copy leaves the member as it was for the tests that follow.
    QByteArray xml = file;
    // The angle brackets tie the match to the whole text of an element. The new number is exactly
    // the one the constraint refuses; the constraint stays in B, but no other file here carries
    // that number.
    xml.replace(">З-0099<", ">З-0099 (новый)<");
    // Gives the import a change to undo: without it the goods would be written with the values
    // they already have, and the names would be equal whether or not the rollback reached them.
    xml.replace(">Сахар<", ">Сахар (новый)<");
    const QString before = b.query(QString::fromLatin1(countsSql)).value(0);
    // Ordered by id, so the text depends on the names alone and not on the order in which the rows
    // are read.
    const QString names = b.query(QStringLiteral("SELECT string_agg(name, ',' ORDER BY id) FROM s_content.dict_goods")).value(0);
    QCOMPARE(importIntoB(xml), 27); // the order is found by its uuid and updated
    QCOMPARE(b.query(QString::fromLatin1(countsSql)).value(0), before);
    QCOMPARE(b.query(QStringLiteral("SELECT string_agg(name, ',' ORDER BY id) FROM s_content.dict_goods")).value(0), names);
}

// B's goods and organisations are emptied first, so a counterpart's uuid can only appear in the
// result if the import brought that record and linked the delivery to it.
void TestExchangeRoundTrip::complexTypedLinks()
{
    // Each delivery's counterpart lands in the component of its own type:
    // the organisation in the first column, the goods in the second.
    QVERIFY(b.runSql(QStringLiteral("TRUNCATE s_content.part_order_lines, s_content.func_orders, s_content.dict_goods, "
                                    "s_content.dict_organizations CASCADE")));
    const QString expected = a.query(QString::fromLatin1(deliveriesStateSql)).value(0);
    // Makes sure A really has counterparts of both kinds to tell apart. A missing organisation
    // stands between the name and the goods' uuid and a missing goods item before the next " ; ",
    // so both give " - "; a "-" that ends the whole text has no blank after it and is not counted.
    QCOMPARE(expected.count(QStringLiteral(" - ")), 2);
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(14));
    QVERIFY(rules);
    QXmlStreamReader reader(deliveries);
    QVERIFY2(objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap()) == 0,
             qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(b.query(QString::fromLatin1(deliveriesStateSql)).value(0), expected);
}

// The tagged file is checked in three steps: its elements against those of the file of protocol
// 10, an import by the rules of protocol 15 in the database, and an import by the rules read out
// of the file itself. B is emptied before each import so that neither can live on the records of
// the other.
void TestExchangeRoundTrip::namesWithBlanksTravelUnderTheirTags()
{
    // Objects and properties are written under their tags: a file any XML
    // reader opens, element by element the file of protocol 10 (besides the
    // tags its rules section carries for a reader of the file's rules).
    const auto elementsOf = [](const QByteArray &xml, QString *error) {
        // The names are kept with their repetitions, so after sorting two lists are equal only if
        // each element occurs equally often in both files. A malformed file ends the loop too,
        // because atEnd() turns true on an error; the caller learns of it from the error text,
        // which is empty for a well-formed file.
        QXmlStreamReader check(xml);
        QStringList elements;
        while (!check.atEnd())
            if (check.readNext() == QXmlStreamReader::StartElement && check.name() != QLatin1String("nameTag"))
                elements.append(check.name().toString());
        *error = check.errorString();
        elements.sort(); // properties go in the order of their rules' names
        return elements;
    };
    QString error;
    const QStringList elements = elementsOf(tagged, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // These are tags; the rules and fields themselves are called "Правило Заказы", "Поле Номер"
    // and "Поле Количество". An element name cannot hold a blank, so the names could not have been
    // written as they are.
    QVERIFY(elements.contains(QStringLiteral("Заказы")));
    QVERIFY(elements.contains(QStringLiteral("Номер")));
    QVERIFY(elements.contains(QStringLiteral("Количество")));
    QCOMPARE(elements, elementsOf(file, &error));

    // Read back by the tags into B: the same records as by protocol 10.
    QVERIFY(b.runSql(QStringLiteral("TRUNCATE s_content.part_order_lines, s_content.func_orders, s_content.dict_goods, "
                                    "s_content.dict_organizations CASCADE")));
    const QString expected = state(a);
    // The comparison with state(a) works although protocol 15 names everything differently: its
    // rules point to the same tables and fields as those of protocol 10.
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(15));
    QVERIFY(rules);
    QXmlStreamReader reader(tagged);
    QVERIFY2(objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap()) == 0,
             qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(objectExchangeData->getCountInsertedItems(), 8);
    QCOMPARE(state(b), expected);

    // And by the rules the file carries (a file loaded without its
    // protocol): they hold the tags, so the same records come in.
    QVERIFY(b.runSql(QStringLiteral("TRUNCATE s_content.part_order_lines, s_content.func_orders, s_content.dict_goods, "
                                    "s_content.dict_organizations CASCADE")));
    // Reading the rules moves this reader through the file, so the import below gets a reader of
    // its own that starts from the beginning.
    QXmlStreamReader rulesReader(tagged);
    QMap<QString, QVariant> info;
    QScopedPointer<Rules> carried(ExchangeData::getRulesExchangeOnXML(rulesReader, info));
    // A file without a readable rules section must fail here and not as an import that found
    // nothing to do.
    QVERIFY(carried && !carried->rules.isEmpty());
    QXmlStreamReader again(tagged);
    QVERIFY2(objectExchangeData->downloadXMLDataOnRules2(again, carried.data(), QVariantMap()) == 0,
             qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(state(b), expected);
}

void TestExchangeRoundTrip::uuidTravelsWithoutItsFieldRule()
{
    // Rules that find their records by uuid, none of their field rules
    // naming it: the file carries each object's uuid all the same, so B
    // gets A's records under A's uuids and a second import adds nothing.
    QVERIFY(b.runSql(QStringLiteral("TRUNCATE s_content.part_order_lines, s_content.func_orders, s_content.dict_goods, "
                                    "s_content.dict_organizations CASCADE")));
    QString error;
    // The other files were exported in initTestCase(); this one is exported now, so A has to be
    // the open database for the time of the export.
    QVERIFY2(zvtest::openObjectDataDatabase(a.name(), &error), qPrintable(error));
    QByteArray xml;
    {
        // The block ends the writer and the buffer before the array is read.
        QBuffer buffer(&xml);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        QCOMPARE(objectExchangeData->uploadDataOnProtocolToStream(17, QVariantMap(), writer), 0);
    }
    // Back to B before the rules are loaded and the import runs.
    QVERIFY2(zvtest::openObjectDataDatabase(b.name(), &error), qPrintable(error));
    // Takes the place of the member of the same name within this test and imports by protocol 17.
    // It gives -1 as well when the goods' rule does have a property for the uuid, since the test
    // would then prove nothing about rules without one.
    const auto importIntoB = [&xml]() {
        QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(17));
        if (!rules || rules->rules.value(QStringLiteral("Номенклатура"))->properties.contains(QStringLiteral("УУИД")))
            return -1;
        QXmlStreamReader reader(xml);
        return objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap());
    };
    // A is read through its own test database, so it does not matter that the exchange has B open.
    const QString expected = state(a);
    QVERIFY2(importIntoB() == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(objectExchangeData->getCountInsertedItems(), 8);
    QCOMPARE(state(b), expected);
    const QString counts = b.query(QString::fromLatin1(countsSql)).value(0);
    QVERIFY2(importIntoB() == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    // Nothing inserted means the second import recognised the records by the uuids of the first.
    // Had the file come without them, B would have given its records uuids of its own and state(b)
    // would not have matched above.
    QCOMPARE(objectExchangeData->getCountInsertedItems(), 0);
    QCOMPARE(b.query(QString::fromLatin1(countsSql)).value(0), counts);
    QCOMPARE(state(b), expected);
}

void TestExchangeRoundTrip::reimportKeepsTheLinesOfAVirtualPart_data()
{
    // The file's version, and how it writes a line's quantity and uuid.
    QTest::addColumn<QString>("version");
    // Both are patterns for arg(): "<Количество>%1</Количество>" with 50 gives the exact text to
    // look for in the file. The 2.0 patterns hold the line break and the sixteen blanks the export
    // puts before "value", so they depend on its indentation; the test counts the matches before
    // it relies on them.
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("uuid");
    QTest::newRow("2.1") << "2.1" << "<Количество>%1</Количество>" << "<УУИД>%1</УУИД>";
    QTest::newRow("2.0") << "2.0" << "<property name=\"Количество\">\n                <value>%1</value>"
                         << "<property name=\"УУИД\">\n                <value>%1</value>";
}

// Three imports into A follow one another: the file as exported, a copy with 50 changed to 51, and
// a copy in which one line has lost its uuid. Each begins with what the one before left, and the
// last brings the first quantity back, so the second data row finds A as the first one did.
void TestExchangeRoundTrip::reimportKeepsTheLinesOfAVirtualPart()
{
    // The goods of A exported with the delivery lines that name them and
    // imported into A again: the lines stay with their deliveries, a
    // changed quantity changes the stored line, and a line the file gives
    // without its uuid is neither inserted without a delivery nor taken
    // for the stored ones.
    QFETCH(QString, version);
    QFETCH(QString, quantity);
    QFETCH(QString, uuid);
    QString error;
    QVERIFY2(zvtest::openObjectDataDatabase(a.name(), &error), qPrintable(error));
    // Set before the first check that can leave the function, so B is open again for the next test
    // however this one ends.
    auto reopenB = qScopeGuard([this] { zvtest::openObjectDataDatabase(b.name(), nullptr); });
    // The yardstick for the whole test: each delivery line with its delivery, goods and quantity,
    // ordered by uuid.
    const QString lines = a.query(QString::fromLatin1(deliveryLinesSql)).value(0);
    QCOMPARE(lines.count(QStringLiteral(" ; ")) + 1, 3);
    // A line without a delivery or without goods would show a "-" between blanks. There is none at
    // the start, so a line the import inserts without an owner cannot hide among the old ones.
    QVERIFY(!lines.contains(QStringLiteral(" - ")));
    // The caller owns the rules it gets: the import below puts them in a scoped pointer, the
    // export passes them on together with true as its last argument. Loaded anew each time, they
    // get the version of the data row again.
    const auto rulesOf16 = [&version]() {
        Rules *rules = objectExchangeData->getRulesExchangeOnProtocols(16);
        if (rules)
            rules->versionRules = version;
        return rules;
    };
    QByteArray xml;
    {
        QBuffer buffer(&xml);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter writer(&buffer);
        QCOMPARE(objectExchangeData->uploadDataOnProtocolToStream(rulesOf16(), QVariantMap(), writer, true), 0);
    }
    const auto importIntoA = [&rulesOf16](const QByteArray &file) {
        QScopedPointer<Rules> rules(rulesOf16());
        if (!rules)
            return -1;
        QXmlStreamReader reader(file);
        return objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap());
    };
    const QString goods = a.query(QStringLiteral("SELECT count(*) FROM s_content.dict_goods")).value(0);
    QVERIFY2(importIntoA(xml) == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    // Each goods item of A counts as updated, so the file was really taken in and the unchanged
    // lines below are not those of an import that skipped its objects.
    QCOMPARE(objectExchangeData->getCountUpdatedItems(), goods.toInt());
    QCOMPARE(a.query(QString::fromLatin1(deliveryLinesSql)).value(0), lines);

    const auto quantityOf = [&quantity](int value) { return quantity.arg(value).toUtf8(); };
    QByteArray changed = xml;
    // Exactly one line has this quantity; with more matches the replacement would change lines the
    // expected text does not know of.
    QCOMPARE(changed.count(quantityOf(50)), 1);
    changed.replace(quantityOf(50), quantityOf(51));
    QVERIFY2(importIntoA(changed) == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QString expected = lines;
    // An entry ends with the goods' name and the quantity, so this pair of words picks the same
    // line in the text as the edit did in the file.
    expected.replace(QStringLiteral("Чай чёрный 50"), QStringLiteral("Чай чёрный 51"));
    // Had the name and quantity not been found, the expected text would equal the old one and an
    // import that changed nothing would pass.
    QVERIFY(expected != lines);
    QCOMPARE(a.query(QString::fromLatin1(deliveryLinesSql)).value(0), expected);

    // The uuid is looked up by the quantity because the database gives the lines their uuids and
    // the test cannot know them beforehand.
    const QString seven = a.query(QStringLiteral("SELECT uuid FROM s_content.part_delivery_lines WHERE quantity = 7")).value(0);
    QByteArray withoutUuid = xml;
    QCOMPARE(withoutUuid.count(uuid.arg(seven).toUtf8()), 1);
    // The pattern filled with an empty string leaves the element in place with no value:
    // "<УУИД></УУИД>" in a 2.1 file.
    withoutUuid.replace(uuid.arg(seven).toUtf8(), uuid.arg(QString()).toUtf8());
    // Marks the line that lost its uuid: an 8 in the result would mean that it was inserted anew
    // or written over the stored line with 7.
    withoutUuid.replace(quantityOf(7), quantityOf(8));
    QVERIFY2(importIntoA(withoutUuid) == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(a.query(QString::fromLatin1(deliveryLinesSql)).value(0), lines); // the file's 50 is back
    QCOMPARE(a.query(QStringLiteral("SELECT count(*) FROM s_content.dict_goods")).value(0), goods);
}

// A goods name holding every control character a text can hold in the
// database (C0 but NUL) and CR LF and a lone CR comes to B as it is in A:
// the export wrote what no reader takes or what came back changed; such a
// text goes in Base64.
void TestExchangeRoundTrip::everyControlCharacterTravels()
{
    QString error;
    // chr(1) to chr(31) already include tab, LF and CR; the CR LF pair and the lone CR are added
    // after them because a reader of XML turns both into LF when they stand in plain text. The
    // doubled backslashes leave the escapes to the database.
    QVERIFY2(a.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (name, parent, price, is_group) VALUES ('Упр' || "
                                     "(SELECT string_agg(chr(i), '' ORDER BY i) FROM generate_series(1, 31) i) || "
                                     "E'строка\\r\\nещё\\rконец', 1, 1, false)"),
                      &error),
             qPrintable(error));
    // The name begins with "Упр" so that the record can be found without spelling out its control
    // characters; from here on its uuid serves as the key in both databases.
    const QString uuid = a.query(QStringLiteral("SELECT uuid FROM s_content.dict_goods WHERE name LIKE 'Упр%'")).value(0);
    // Removes the record from both databases also when a check fails, as the later tests export
    // the goods of A again. It reports into a string of its own because the outer one may be part
    // of the message of the failed check.
    const auto cleanup = qScopeGuard([&] {
        QString e;
        a.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE uuid = '%1'").arg(uuid), &e);
        b.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE uuid = '%1'").arg(uuid), &e);
        zvtest::openObjectDataDatabase(b.name(), &e);
    });
    // The bytes of the name in hex: the comparison is exact, and a failure prints readable text
    // where raw control characters would not show.
    const QString hex =
        QStringLiteral("SELECT encode(convert_to(name, 'UTF8'), 'hex') FROM s_content.dict_goods WHERE uuid = '%1'").arg(uuid);
    const QStringList written = a.query(hex);
    // If the record were not found in A, two empty lists would be equal at the end and the test
    // would pass without a name to compare.
    QCOMPARE(written.size(), 1);
    QVERIFY2(zvtest::openObjectDataDatabase(a.name(), &error), qPrintable(error));
    QByteArray xml;
    QBuffer buffer(&xml);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    QCOMPARE(objectExchangeData->uploadDataOnProtocolToStream(10, QVariantMap(), writer), 0);
    QVERIFY2(zvtest::openObjectDataDatabase(b.name(), &error), qPrintable(error));
    // B is not emptied here; the other records are found by their uuids, and only the new goods
    // item matters to the comparison.
    QVERIFY2(importIntoB(xml) == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(b.query(hex), written);
}

// A field's tag that is no XML name ("Цена за 1 шт") refuses the export
// of a version 2.1 file, naming the rule and the field, instead of writing
// a file no reader takes and telling a success.
void TestExchangeRoundTrip::aTagThatIsNoXmlNameIsRefused()
{
    // The first field of the goods' rule of protocol 15 (101 + 50 = 151) that has a tag. Groups
    // and the uuid's field are passed over because taggedSql gives them an empty tag.
    const QString field = a.query(QStringLiteral("SELECT min(id) FROM s_content.dict_field_conversion_rules WHERE "
                                                 "parent_conversion_rule_id = 151 AND NOT is_group AND tag_name <> ''"))
                              .value(0);
    QVERIFY(!field.isEmpty());
    const QString name =
        a.query(QStringLiteral("SELECT name FROM s_content.dict_field_conversion_rules WHERE id = %1").arg(field)).value(0);
    // Kept for putting the tag back. The name and the rule's name are read for the message
    // expected below: a message built on the tag or on an id would not match.
    const QString tag =
        a.query(QStringLiteral("SELECT tag_name FROM s_content.dict_field_conversion_rules WHERE id = %1").arg(field)).value(0);
    const QString rule =
        a.query(QStringLiteral("SELECT name FROM s_content.dict_entity_conversion_rules WHERE id = 151")).value(0);
    QString error;
    QVERIFY2(a.runSql(QStringLiteral("UPDATE s_content.dict_field_conversion_rules SET tag_name = 'Цена за 1 шт' WHERE "
                                     "id = %1")
                          .arg(field),
                      &error),
             qPrintable(error));
    // Protocol 15 gets its old tag back and B is opened again, whichever check ends the test.
    const auto cleanup = qScopeGuard([&] {
        QString e;
        a.runSql(QStringLiteral("UPDATE s_content.dict_field_conversion_rules SET tag_name = '%1' WHERE id = %2")
                     .arg(tag, field),
                 &e);
        zvtest::openObjectDataDatabase(b.name(), &e);
    });
    QVERIFY2(zvtest::openObjectDataDatabase(a.name(), &error), qPrintable(error));
    QByteArray xml;
    QBuffer buffer(&xml);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    // The code tells the refusal; the text of the error is checked after it, since the code alone
    // does not say which field is to blame.
    QCOMPARE(objectExchangeData->uploadDataOnProtocolToStream(15, QVariantMap(), writer), 42);
    const QString errors = objectExchangeData->getAllErrorsExchange();
    // arg() with both values at once fills %1 and %2 in one pass, so the expected text begins with
    // the rule, such as "Правило «Правило Номенклатура»", followed by the field's own name and the
    // tag that was refused.
    QVERIFY2(errors.contains(QStringLiteral("Правило «%1», поле «%2»: имя элемента «Цена за 1 шт»").arg(rule, name)),
             qPrintable(errors));
}

// A link whose record is found by a text (an organisation by its name,
// protocol 18: protocol 10 with the organisations matched by name) keeps a
// key holding control characters and CR LF: the key goes in Base64 and the
// import reads it back whole (it was left out or made LF).
void TestExchangeRoundTrip::aLinksKeyWithAControlCharacterTravels()
{
    QString error;
    // Protocol 18 is a copy with shifted ids: rules + 80, fields + 3000. "id <> 102" switches off
    // the search by uuid for the organizations alone and "id = 104" makes their name the search
    // field. The lines' fields 3110 and 3111 are then put under the copied group 3109, as the copy
    // does not take over parent_id. Last, the organization of order З-0099 gets a name with two
    // control characters and a CR LF.
    QVERIFY2(a.runSql(QStringLiteral(
                          "INSERT INTO s_content.dict_exchange_protocols (id, name, abbreviation, calc_hash, "
                          "add_rules_to_file, xsd_schema) VALUES (18, 'По наименованию', 'НАИМ', false, true, ''); "
                          "INSERT INTO s_content.part_protocol_packageinfo (link, name, serial_number, default_value, "
                          "type_id) SELECT 18, name, serial_number, default_value, type_id FROM "
                          "s_content.part_protocol_packageinfo WHERE link = 10; "
                          "INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, "
                          "external_entity_id, is_export_rule, match_by_uuid, export_by_reference, replace_existing) "
                          "SELECT id + 80, name, 18, db_entity_id, external_entity_id, is_export_rule, id <> 102, "
                          "export_by_reference, replace_existing FROM s_content.dict_entity_conversion_rules WHERE "
                          "protocol_id = 10; "
                          "INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, "
                          "db_field_id, external_field_id, conversion_rule_id, is_group, link_field_name, perform_search) "
                          "SELECT id + 3000, name, parent_conversion_rule_id + 80, db_field_id, external_field_id, "
                          "conversion_rule_id + 80, is_group, link_field_name, id = 104 FROM "
                          "s_content.dict_field_conversion_rules WHERE parent_conversion_rule_id IN (101, 102, 103); "
                          "UPDATE s_content.dict_field_conversion_rules SET parent_id = 3109 WHERE id IN (3110, 3111); "
                          "UPDATE s_content.dict_organizations SET name = name || E'\\u000b\\u0001 и\\r\\nвторая' WHERE id = "
                          "(SELECT organization FROM s_content.func_orders WHERE number = 'З-0099')"),
                      &error),
             qPrintable(error));
    // split_part cuts the name at the vertical tab, the first character that was added, which
    // leaves the old name. The copied field rules run from 3101 to 3152, so the range 3100 to 3199
    // takes them in; the records that point to others are deleted first.
    const auto cleanup = qScopeGuard([&] {
        QString e;
        a.runSql(QStringLiteral("UPDATE s_content.dict_organizations SET name = split_part(name, E'\\u000b', 1) WHERE "
                                "name LIKE E'%\\u000b%'; "
                                "DELETE FROM s_content.dict_field_conversion_rules WHERE id BETWEEN 3100 AND 3199; "
                                "DELETE FROM s_content.dict_entity_conversion_rules WHERE protocol_id = 18; "
                                "DELETE FROM s_content.part_protocol_packageinfo WHERE link = 18; "
                                "DELETE FROM s_content.dict_exchange_protocols WHERE id = 18"),
                 &e);
        zvtest::openObjectDataDatabase(b.name(), &e);
    });
    // The name in hex is what the keys of the file are compared with. The vertical tab finds the
    // record, as no other organization has one.
    const QString name = a.query(QStringLiteral("SELECT encode(convert_to(name, 'UTF8'), 'hex') FROM "
                                                "s_content.dict_organizations WHERE name LIKE E'%\\u000b%'"))
                             .value(0);
    QVERIFY(!name.isEmpty());
    QVERIFY2(zvtest::openObjectDataDatabase(a.name(), &error), qPrintable(error));
    QByteArray xml;
    QBuffer buffer(&xml);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    QCOMPARE(objectExchangeData->uploadDataOnProtocolToStream(18, QVariantMap(), writer), 0);
    // Every key of the organisation's links as the import reads it.
    QXmlStreamReader reader(xml);
    // The test reads the keys itself and imports nothing, so protocol 18 need not exist in B.
    QStringList keys;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != QStringLiteral("Организация"))
            continue;
        // Read before the text: readElementText() moves the reader to the end of the element,
        // where the attributes are gone.
        const bool base64 = reader.attributes().hasAttribute(QStringLiteral("base64"));
        // Text inside child elements is passed over and only the link's own text counts as its
        // key.
        const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
        // A key marked as Base64 is decoded first, a plain one is taken as it stands. A CR LF
        // written as plain text would have come out of the reader as LF alone, and its hex would
        // then lack the 0d of the stored name.
        keys << QString::fromLatin1((base64 ? QString::fromUtf8(QByteArray::fromBase64(text.toLatin1())) : text)
                                        .toUtf8()
                                        .toHex());
    }
    // The loop also ends at a malformed spot, so without this check a broken file would look like
    // one with fewer keys.
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QVERIFY2(keys.contains(name), qPrintable(keys.join(QLatin1Char(' '))));
}

// A link to goods found by their price (alone, or with their name) carries
// the price as it is stored: a key of one field went out as
// 1234567.889999999897555 (the double's fifteen decimals) and a key of
// several as 1.23457e+06 (six digits), neither of which is the text the
// importing side files the goods priced 1234567.89 under (1234567.89).
void TestExchangeRoundTrip::aKeyKeepsItsNumbers_data()
{
    // The ids go as they are into "id IN (%1)" when protocol 10 is copied: 103 is the price of the
    // goods, 101 their name.
    QTest::addColumn<QString>("searchFields");
    QTest::newRow("price alone") << QStringLiteral("103");
    QTest::newRow("name and price") << QStringLiteral("101, 103");
}

void TestExchangeRoundTrip::aKeyKeepsItsNumbers()
{
    QFETCH(QString, searchFields);
    QString error;
    // Protocol 19 is made like protocol 18, with rules + 90 and fields + 4000. The goods lose the
    // search by uuid and are found by the fields of the data row. The price 1234567.89 has nine
    // digits and no exact form as a double, so it shows both a key cut to six digits and one
    // written with too many decimals.
    QVERIFY2(a.runSql(QStringLiteral(
                          "INSERT INTO s_content.dict_exchange_protocols (id, name, abbreviation, calc_hash, "
                          "add_rules_to_file, xsd_schema) VALUES (19, 'По цене', 'ЦЕН', false, true, ''); "
                          "INSERT INTO s_content.part_protocol_packageinfo (link, name, serial_number, default_value, "
                          "type_id) SELECT 19, name, serial_number, default_value, type_id FROM "
                          "s_content.part_protocol_packageinfo WHERE link = 10; "
                          "INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, "
                          "external_entity_id, is_export_rule, match_by_uuid, export_by_reference, replace_existing) "
                          "SELECT id + 90, name, 19, db_entity_id, external_entity_id, is_export_rule, id <> 101, "
                          "export_by_reference, replace_existing FROM s_content.dict_entity_conversion_rules WHERE "
                          "protocol_id = 10; "
                          "INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, "
                          "db_field_id, external_field_id, conversion_rule_id, is_group, link_field_name, perform_search) "
                          "SELECT id + 4000, name, parent_conversion_rule_id + 90, db_field_id, external_field_id, "
                          "conversion_rule_id + 90, is_group, link_field_name, id IN (%1) FROM "
                          "s_content.dict_field_conversion_rules WHERE parent_conversion_rule_id IN (101, 102, 103); "
                          "UPDATE s_content.dict_field_conversion_rules SET parent_id = 4109 WHERE id IN (4110, 4111); "
                          "UPDATE s_content.dict_goods SET price = 1234567.89 WHERE name = 'Сахар'")
                          .arg(searchFields),
                      &error),
             qPrintable(error));
    // Has to run after each data row, because the next one inserts the same ids again. 3.25 is the
    // price initTestCase() gave this goods item, and a later test counts on it.
    const auto cleanup = qScopeGuard([&] {
        QString e;
        a.runSql(QStringLiteral("UPDATE s_content.dict_goods SET price = 3.25 WHERE name = 'Сахар'; "
                                "DELETE FROM s_content.dict_field_conversion_rules WHERE id BETWEEN 4100 AND 4199; "
                                "DELETE FROM s_content.dict_entity_conversion_rules WHERE protocol_id = 19; "
                                "DELETE FROM s_content.part_protocol_packageinfo WHERE link = 19; "
                                "DELETE FROM s_content.dict_exchange_protocols WHERE id = 19"),
                 &e);
        zvtest::openObjectDataDatabase(b.name(), &e);
    });
    QVERIFY2(zvtest::openObjectDataDatabase(a.name(), &error), qPrintable(error));
    QByteArray xml;
    QBuffer buffer(&xml);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    QCOMPARE(objectExchangeData->uploadDataOnProtocolToStream(19, QVariantMap(), writer), 0);
    // The keys of the order lines' links to goods, their fields' texts run
    // together.
    QXmlStreamReader reader(xml);
    // The counter is above zero only between the start and the end of the order lines, so an
    // element "Номенклатура" elsewhere in the file is not taken for a link.
    QStringList keys;
    int inLines = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QStringLiteral("СтрокиЗаказа"))
            ++inLines;
        else if (reader.isEndElement() && reader.name() == QStringLiteral("СтрокиЗаказа"))
            --inLines;
        else if (inLines > 0 && reader.isStartElement() && reader.name() == QStringLiteral("Номенклатура"))
            keys << reader.readElementText(QXmlStreamReader::IncludeChildElements).simplified().remove(QLatin1Char(' '));
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QVERIFY2(!keys.isEmpty(), xml.constData());
    // The two forms belong to the two data rows. contains() compares whole keys, so
    // 1234567.889999999897555 does not pass for the price.
    QVERIFY2(keys.contains(QStringLiteral("1234567.89")) || keys.contains(QStringLiteral("Сахар1234567.89")),
             qPrintable(keys.join(QLatin1Char(' '))));
}

// The goods linked by their name and price (protocol 20: protocol 10 with
// the goods matched by those two fields): two goods of one name whose
// prices share their first six digits keep two keys, and each order line
// goes to its own goods in B. Cut to six digits both keys read
// "1.23457e+06", a key no record holds, and B refused the whole file.
void TestExchangeRoundTrip::aKeyOfSeveralFieldsKeepsEveryDigit()
{
    QString error;
    // Protocol 20 has rules + 95 and fields + 5000, and its goods are found by fields 101 and 103
    // together. The order З-0200 has four lines with quantities 5 to 8, one per goods item, so
    // each line can be told by its quantity. 1000000 is the case of a round number, which six
    // digits would write as 1e+06.
    QVERIFY2(a.runSql(QStringLiteral(
                          "INSERT INTO s_content.dict_exchange_protocols (id, name, abbreviation, calc_hash, "
                          "add_rules_to_file, xsd_schema) VALUES (20, 'По двум полям', 'ДВА', false, true, ''); "
                          "INSERT INTO s_content.part_protocol_packageinfo (link, name, serial_number, default_value, "
                          "type_id) SELECT 20, name, serial_number, default_value, type_id FROM "
                          "s_content.part_protocol_packageinfo WHERE link = 10; "
                          "INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, "
                          "external_entity_id, is_export_rule, match_by_uuid, export_by_reference, replace_existing) "
                          "SELECT id + 95, name, 20, db_entity_id, external_entity_id, is_export_rule, id <> 101, "
                          "export_by_reference, replace_existing FROM s_content.dict_entity_conversion_rules WHERE "
                          "protocol_id = 10; "
                          "INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, "
                          "db_field_id, external_field_id, conversion_rule_id, is_group, link_field_name, perform_search) "
                          "SELECT id + 5000, name, parent_conversion_rule_id + 95, db_field_id, external_field_id, "
                          "conversion_rule_id + 95, is_group, link_field_name, id IN (101, 103) FROM "
                          "s_content.dict_field_conversion_rules WHERE parent_conversion_rule_id IN (101, 102, 103); "
                          "UPDATE s_content.dict_field_conversion_rules SET parent_id = 5109 WHERE id IN (5110, 5111); "
                          "INSERT INTO s_content.dict_goods (name, parent, price, is_group) VALUES "
                          "('Двойник', 1, 1234567.25, false), ('Двойник', 1, 1234567.75, false), "
                          "('Миллион', 1, 1000000, false); "
                          "INSERT INTO s_content.func_orders (number, order_date, organization) VALUES "
                          "('З-0200', '2026-03-02', 2); "
                          "INSERT INTO s_content.part_order_lines (link, serialNumber, goods, quantity, price) "
                          "SELECT o.id, row_number() OVER (ORDER BY g.id), g.id, 4 + row_number() OVER (ORDER BY g.id), "
                          "1 FROM s_content.func_orders o, s_content.dict_goods g WHERE o.number = 'З-0200' AND "
                          "(g.name IN ('Двойник', 'Миллион') OR g.name = 'Сахар')"),
                      &error),
             qPrintable(error));
    // The lines go before their order and before the goods they name, and the rules before their
    // protocol. The order, the goods and the protocol exist in A for this test alone.
    const auto cleanup = qScopeGuard([&] {
        QString e;
        a.runSql(QStringLiteral("DELETE FROM s_content.part_order_lines WHERE link IN (SELECT id FROM "
                                "s_content.func_orders WHERE number = 'З-0200'); "
                                "DELETE FROM s_content.func_orders WHERE number = 'З-0200'; "
                                "DELETE FROM s_content.dict_goods WHERE name IN ('Двойник', 'Миллион'); "
                                "DELETE FROM s_content.dict_field_conversion_rules WHERE id BETWEEN 5100 AND 5199; "
                                "DELETE FROM s_content.dict_entity_conversion_rules WHERE protocol_id = 20; "
                                "DELETE FROM s_content.part_protocol_packageinfo WHERE link = 20; "
                                "DELETE FROM s_content.dict_exchange_protocols WHERE id = 20"),
                 &e);
        zvtest::openObjectDataDatabase(b.name(), &e);
    });
    // Each line of the order with the name and price of its goods, in the order of the quantities.
    // Two lines that changed places between the goods of one name would differ by their price, and
    // a link that found nothing reads "-".
    const char *linesSql = "SELECT string_agg(COALESCE(g.name || ' ' || g.price, '-') || ' x' || l.quantity, ' ; ' "
                           "ORDER BY l.quantity) FROM s_content.part_order_lines l JOIN s_content.func_orders o ON "
                           "o.id = l.link LEFT JOIN s_content.dict_goods g ON g.id = l.goods WHERE o.number = 'З-0200'";
    const QString expected = a.query(QString::fromUtf8(linesSql)).value(0);
    // Three separators, so all four lines are there before the export.
    QCOMPARE(expected.count(QStringLiteral(" ; ")), 3);
    QVERIFY2(zvtest::openObjectDataDatabase(a.name(), &error), qPrintable(error));
    QByteArray xml;
    QBuffer buffer(&xml);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    QCOMPARE(objectExchangeData->uploadDataOnProtocolToStream(20, QVariantMap(), writer), 0);
    // Loaded while A is open: protocol 20 was added to A only, and B could not give its rules. The
    // import into B below uses this same object.
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(20));
    QVERIFY(rules);
    // The lines' keys as the file holds them.
    QXmlStreamReader keys(xml);
    // Walks from each "record" down to the links of its goods and from there to their price.
    // readNextStartElement() goes into whatever element it stands on, so the elements not wanted
    // must be skipped whole; otherwise the inner loops would run on inside them and end at the
    // wrong level.
    QStringList prices;
    while (!keys.atEnd()) {
        keys.readNext();
        if (!keys.isStartElement() || keys.name() != QStringLiteral("record"))
            continue;
        while (keys.readNextStartElement()) {
            if (keys.name() != QStringLiteral("Номенклатура")) {
                keys.skipCurrentElement();
                continue;
            }
            while (keys.readNextStartElement()) {
                if (keys.name() == QStringLiteral("Цена"))
                    prices << keys.readElementText();
                else
                    keys.skipCurrentElement();
            }
        }
    }
    // One goods item may stand in several orders: Сахар with 3.25 is in both З-0099 and З-0200.
    prices.removeDuplicates();
    prices.sort();
    // Sorted as text, hence "120.5" before "1234567.25" and "450" last. The two goods named
    // Двойник keep a price each, and the million is written out in full. 3.25 is expected because
    // the test before put the price of Сахар back.
    QCOMPARE(prices, (QStringList{"1000000", "120.5", "1234567.25", "1234567.75", "3.25", "450"}));

    // With the goods gone from B, the lines can be linked only to goods that this file brings.
    QVERIFY(b.runSql(QStringLiteral("TRUNCATE s_content.part_order_lines, s_content.func_orders, s_content.dict_goods, "
                                    "s_content.dict_organizations CASCADE")));
    QVERIFY2(zvtest::openObjectDataDatabase(b.name(), &error), qPrintable(error));
    QXmlStreamReader reader(xml);
    QVERIFY2(objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap()) == 0,
             qPrintable(objectExchangeData->getAllErrorsExchange()));
    // Both texts come from the same query, so they are equal only if each of the four lines found
    // in B the goods of the same name and the same price as in A.
    QCOMPARE(b.query(QString::fromUtf8(linesSql)).value(0), expected);
}

// These tests open no windows, so they run with a core application and need no display.
QTEST_GUILESS_MAIN(TestExchangeRoundTrip)
#include "tst_db_exchangeroundtrip.moc"
