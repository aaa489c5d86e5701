// Information structures and exchange protocols carried between two
// databases: loaded by uuid from database A, written to XML, read back and
// written into database B, where every record has the uuid it had in A and
// every link names the record with the same uuid; a second import updates
// in place, changed rules replace the old ones, and a failure in the middle
// of an import leaves B's protocol as it was.
#include "exchangeprotocolv2.h"
#include "informationstructurev2.h"

#include "objectdatatestenv.h"

#include <QDomDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Uuid of the structure whose entities and fields are counted in A. The query for the expected
// field types selects the same structure by structure_id = 1, so uuid and id must keep pointing at
// one record.
const QString dbStructureUuid = QStringLiteral("c3e0f37e-0001-4c1a-9a37-000000000001");
const QString externalStructureUuid = QStringLiteral("c3e0f37e-0001-4c1a-9a37-000000000002");

// Every record of the exchange dictionaries with the uuids of what it links
// to, one line per record, so that two databases can be compared.
const QStringList linkQueries{
    QStringLiteral("SELECT 'S|' || uuid || '|' || name || '|' || COALESCE(comment, '') FROM s_content.dict_information_structures"),
    QStringLiteral("SELECT 'E|' || e.uuid || '|' || s.uuid || '|' || e.alias || '|' || e.name || '|' || e.deletion_mark "
                   "FROM s_content.dict_is_entities e JOIN s_content.dict_information_structures s ON s.id = e.structure_id"),
    QStringLiteral("SELECT 'F|' || f.uuid || '|' || e.uuid || '|' || s.uuid || '|' || COALESCE(p.uuid, '-') || '|' || "
                   "COALESCE(l.uuid, '-') || '|' || COALESCE(c.uuid, '-') || '|' || f.alias || '|' || f.is_group || '|' || "
                   "COALESCE(f.format, '') FROM s_content.dict_is_entity_fields f "
                   "JOIN s_content.dict_is_entities e ON e.id = f.entity_id "
                   "JOIN s_content.dict_information_structures s ON s.id = f.structure_id "
                   "LEFT JOIN s_content.dict_is_entity_fields p ON p.id = f.parent_id "
                   "LEFT JOIN s_content.dict_is_entity_fields l ON l.id = f.linked_field_id "
                   "LEFT JOIN s_content.dict_field_classes c ON c.id = f.field_class_id"),
    QStringLiteral("SELECT 'P|' || p.uuid || '|' || d.uuid || '|' || x.uuid || '|' || p.name || '|' || p.file_name_template "
                   "|| '|' || md5(p.xsd_schema) || '|' || md5(p.before_export) || '|' || p.calc_hash || '|' || "
                   "p.abbreviation || '|' || p.add_rules_to_file FROM s_content.dict_exchange_protocols p "
                   "JOIN s_content.dict_information_structures d ON d.id = p.db_structure_id "
                   "JOIN s_content.dict_information_structures x ON x.id = p.external_structure_id"),
    QStringLiteral("SELECT 'PP|' || r.uuid || '|' || p.uuid || '|' || t.uuid || '|' || r.name || '|' || r.required || "
                   "r.is_list || r.merge_values || r.on_export || r.on_import FROM s_content.part_protocol_parameters r "
                   "JOIN s_content.dict_exchange_protocols p ON p.id = r.link "
                   "JOIN s_content.dict_field_base_types t ON t.id = r.type_id"),
    QStringLiteral("SELECT 'PI|' || r.uuid || '|' || p.uuid || '|' || t.uuid || '|' || r.name || '|' || r.serial_number "
                   "|| '|' || r.default_value FROM s_content.part_protocol_packageinfo r "
                   "JOIN s_content.dict_exchange_protocols p ON p.id = r.link "
                   "JOIN s_content.dict_field_base_types t ON t.id = r.type_id"),
    QStringLiteral("SELECT 'ER|' || r.uuid || '|' || p.uuid || '|' || d.uuid || '|' || x.uuid || '|' || r.tag_name || "
                   "'|' || r.do_not_create || r.not_add_to_xsd || r.match_by_uuid || '|' || md5(r.export_query) || '|' || "
                   "md5(r.before_import_object) FROM s_content.dict_entity_conversion_rules r "
                   "JOIN s_content.dict_exchange_protocols p ON p.id = r.protocol_id "
                   "JOIN s_content.dict_is_entities d ON d.id = r.db_entity_id "
                   "JOIN s_content.dict_is_entities x ON x.id = r.external_entity_id"),
    QStringLiteral("SELECT 'FR|' || r.uuid || '|' || COALESCE(pr.uuid, '-') || '|' || COALESCE(d.uuid, '-') || '|' || "
                   "COALESCE(x.uuid, '-') || '|' || COALESCE(c.uuid, '-') || '|' || o.uuid || '|' || r.perform_search || "
                   "r.is_group || '|' || r.tag_name || '|' || r.on_export_field FROM s_content.dict_field_conversion_rules r "
                   "JOIN s_content.dict_entity_conversion_rules o ON o.id = r.parent_conversion_rule_id "
                   "LEFT JOIN s_content.dict_field_conversion_rules pr ON pr.id = r.parent_id "
                   "LEFT JOIN s_content.dict_is_entity_fields d ON d.id = r.db_field_id "
                   "LEFT JOIN s_content.dict_is_entity_fields x ON x.id = r.external_field_id "
                   "LEFT JOIN s_content.dict_entity_conversion_rules c ON c.id = r.conversion_rule_id")};

// Runs the eight link queries on the given database and returns their lines as one sorted list.
// Links are printed as uuids and not as ids, so equal lists from A and B mean equal records with
// equal links even though the ids differ. Each line starts with a tag such as E| or FR|, which
// keeps records of different dictionaries apart. Plain joins drop a record whose required link has
// no target, so such a record shows up as a missing line.
QStringList snapshot(zvtest::TestDatabase &db)
{
    QStringList lines;
    for (const QString &query : linkQueries)
        lines += db.query(query);
    // The queries have no ORDER BY, so rows come back in no fixed order; without the sort, two
    // equal databases could compare as different.
    lines.sort();
    return lines;
}

// uuid -> id of every record of the exchange dictionaries.
QStringList idsOf(zvtest::TestDatabase &db)
{
    QStringList lines = db.query(QStringLiteral(
        "SELECT uuid || '=' || id FROM s_content.dict_information_structures UNION ALL "
        "SELECT uuid || '=' || id FROM s_content.dict_is_entities UNION ALL "
        "SELECT uuid || '=' || id FROM s_content.dict_is_entity_fields UNION ALL "
        "SELECT uuid || '=' || id FROM s_content.dict_exchange_protocols"));
    lines.sort();
    return lines;
}

} // namespace

// Qt Test calls the private slots in the order they are declared, and the tests share databases a
// and b. The order matters: roundTripIntoAnotherDatabase fills B, the next tests import over those
// records, and the edits that changedRulesReplaceTheOldOnes makes in A stay for the tests after
// it.
class TestInfoStructExchange : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot before the others, and skips them if it fails.
    void initTestCase();
    void loadedStructureHasEveryEntityAndField();
    void roundTripIntoAnotherDatabase();
    void secondImportUpdatesInPlace();
    void changedRulesReplaceTheOldOnes();
    void failureInTheMiddleKeepsTheProtocol();
    void fieldOfAnUnwrittenEntityIsRefused();
    void recordMatchedByAliasTakesTheWrittenUuid();

private:
    bool open(zvtest::TestDatabase &db);
    // Loads both structures and the protocol from the open database and
    // writes them into one document; checked by xmllint.
    QByteArray exportDocument();
    // Reads the document into fresh objects and writes them into the open
    // database.
    bool importDocument(const QByteArray &xml, QString *error, const QString &brokenRuleName = QString());

    // Both databases live as long as the test object, so each test finds them as the previous one
    // left them.
    zvtest::TestDatabase a{QStringLiteral("zvinfoa")};
    zvtest::TestDatabase b{QStringLiteral("zvinfob")};
    // The directory and the XML file written into it are removed when the test object is
    // destroyed.
    QTemporaryDir dir;
};

// Makes db the database that the exchange classes work on; they take no database argument, so call
// this before each switch between A and B. Queries made through a TestDatabase object go to that
// object's own database, which is why snapshot(a) can be taken while B is open. Returns false with
// a warning in the log if the database can't be opened, and then leaves the registries as they
// were.
bool TestInfoStructExchange::open(zvtest::TestDatabase &db)
{
    QString error;
    if (!zvtest::openObjectDataDemo(db, &error, false)) {
        qWarning() << error;
        return false;
    }
    // The uuid registries hold the ids of one database.
    InformationStructureV2::clear();
    // Ids left over from A would otherwise be taken for ids of records in B, where the same number
    // can belong to another record or to none.
    ExchangeProtocolV2::objectsHash.clear();
    return true;
}

void TestInfoStructExchange::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    QVERIFY(dir.isValid());
    zvtest::initObjectDataGlobals(0x001f0000);
    QString error;
    QVERIFY2(zvtest::createPlatformDatabase(a, true, &error), qPrintable(error));
    QVERIFY2(zvtest::createPlatformDatabase(b, true, &error), qPrintable(error));
    // A carries one protocol: the demo's other protocols (the classifier and
    // XSD procedures' own, "Перенос номенклатуры" of the exchange import
    // and "Организации из файла CSV" of the CSV import by regulation) take
    // no part in this round trip.
    QVERIFY2(a.runSql(QStringLiteral("DELETE FROM s_content.dict_exchange_protocols WHERE id IN (6901, 7701, 7801);"), &error),
             qPrintable(error));
    // B starts without the demo's structures and protocol (the dictionaries
    // and their fixed rows stay).
    QVERIFY2(b.runSql(QStringLiteral("DELETE FROM s_content.dict_exchange_protocols; "
                                     "DELETE FROM s_content.dict_information_structures;"),
                      &error),
             qPrintable(error));
    // The statements above name only protocols and structures, so a count of zero shows that
    // deleting a structure takes its entities and their fields with it.
    QCOMPARE(b.query(QStringLiteral("SELECT count(*) FROM s_content.dict_is_entity_fields")), QStringList{"0"});
}

void TestInfoStructExchange::loadedStructureHasEveryEntityAndField()
{
    QVERIFY(open(a));
    const QSharedPointer<InformationStructureV2> structure = InformationStructureV2::get(dbStructureUuid, false);
    QVERIFY(structure);
    QVERIFY2(!structure->getHasError(), qPrintable(structure->getLastErrorText()));
    QCOMPARE(structure->getEntityList().size(), 5);
    QCOMPARE(structure->getFieldList().size(), 19);
    // Cached: the same object without a query.
    QCOMPARE(InformationStructureV2::get(dbStructureUuid, false), structure);
    // Every field's metabase type is the one the meta schema holds.
    const QStringList expected = a.query(QStringLiteral(
        "SELECT f.uuid || '=' || COALESCE(tf.type_id, 0) FROM s_content.dict_is_entity_fields f "
        "JOIN s_content.dict_is_entities e ON e.id = f.entity_id "
        "LEFT JOIN s_content.dict_is_entity_fields p ON p.id = f.parent_id "
        "LEFT JOIN s_content_meta.t_table t ON t.alias = COALESCE(p.alias, e.alias) "
        "LEFT JOIN s_content_meta.t_table_field tf ON tf.table_id = t.id AND tf.alias = f.alias "
        "WHERE e.structure_id = 1"));
    // The left joins keep a field that has no match in the meta schema, with type 0, so each of
    // the 19 fields must give exactly one line. A field inside a group is looked up in the table
    // named after its parent's alias, a field without a parent in the table named after the
    // entity.
    QCOMPARE(expected.size(), 19);
    for (const QString &line : expected) {
        // A line has the form uuid=type: section 0 is the uuid used for the lookup, section 1 the
        // type id to compare with.
        const InformationStructureV2::FieldPointer field = structure->getEntityFieldByUuid(line.section('=', 0, 0));
        QVERIFY(field);
        QCOMPARE(field->typeId, line.section('=', 1).toULongLong());
    }
    const InformationStructureV2::FieldPointer quantity = structure->getEntityField(
        QStringLiteral("Заказы"), QStringLiteral("Количество"), InformationStructureV2::Attribute,
        QStringLiteral("СтрокиЗаказа"));
    QVERIFY(quantity);
    QCOMPARE(quantity->baseTypeView, QStringLiteral("Число"));
    // An unknown uuid gives an empty structure, cached under that uuid.
    const QSharedPointer<InformationStructureV2> none = InformationStructureV2::get(QStringLiteral("нет"), false);
    // The pointer is not null even for an unknown uuid, so a null check can't tell that nothing
    // was found; the empty entity list and the id 0 can.
    QVERIFY(none);
    QVERIFY(none->getEntityList().isEmpty());
    QCOMPARE(none->getInformationStructure().id, quint64(0));
}

// Returns an empty array if the protocol can't be loaded. A caller that doesn't check for this
// gets the "unreadable document" error from importDocument, since an empty array is not valid XML.
// A must be the open database when this is called.
QByteArray TestInfoStructExchange::exportDocument()
{
    ExchangeProtocolV2 protocol;
    // Protocol 1 is the one initTestCase leaves in A after deleting the others.
    if (!protocol.loadProtocol(1, true))
        return QByteArray();
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("Обмен"));
    // The structures are taken from the loaded protocol, not fetched by uuid, so the document
    // holds exactly the two that the protocol links to.
    for (const auto &structure : {protocol.getDbInformationStructure(), protocol.getExternalInformationStructure()}) {
        InformationStructureV2Serializer serializer(structure);
        serializer.serialize(writer);
    }
    // The base types are written once for both structures and the protocol. They come after the
    // structures here but are read first on import, which works because importDocument finds its
    // parts by tag name and not by position.
    InformationStructureV2Serializer::serializeBaseFieldTypes(writer);
    protocol.serialize(writer);
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

// Returns false and sets error if the document can't be parsed or the write fails. The registries
// must belong to the target database, so open() has to come before the first import into it. A
// non-empty brokenRuleName spoils one rule to provoke a failure during the write.
bool TestInfoStructExchange::importDocument(const QByteArray &xml, QString *error, const QString &brokenRuleName)
{
    QDomDocument document;
    if (!document.setContent(xml)) {
        *error = QStringLiteral("unreadable document");
        return false;
    }
    const QDomElement root = document.documentElement();
    InformationStructureV2::deserializeBaseFieldTypes(root.elementsByTagName(QStringLiteral("БазовыеТипыПолей")));
    QList<QSharedPointer<InformationStructureV2>> structures;
    // elementsByTagName searches all levels below the root, so the structures are found wherever
    // they stand; the protocol below is looked for only among the root's direct children.
    const QDomNodeList structureNodes = root.elementsByTagName(QStringLiteral("ИнформационнаяСтруктура"));
    for (int i = 0; i < structureNodes.size(); ++i) {
        QSharedPointer<InformationStructureV2> structure(new InformationStructureV2());
        structure->deserialize(structureNodes.at(i));
        // Each structure is registered before the protocol is read, and is also kept in the list
        // that is passed on for writing.
        InformationStructureV2::push(structure);
        structures.append(structure);
    }
    ExchangeProtocolV2 protocol;
    protocol.deserialize(root.firstChildElement(QStringLiteral("ПротоколОбмена_Запись")));
    // Only the object in memory is changed, not the document, so the same xml can be imported
    // again without the failure. It is the last field rule that is renamed, and last() needs a
    // list that isn't empty.
    if (!brokenRuleName.isEmpty())
        protocol.getMigrationFieldRules().last()->name = brokenRuleName;
    // Structures and protocol go into a single call so that a failure in either can undo both.
    return ExchangeProtocolV2::writeToDatabase(structures, protocol, error);
}

void TestInfoStructExchange::roundTripIntoAnotherDatabase()
{
    QVERIFY(open(a));
    const QByteArray xml = exportDocument();
    QVERIFY(!xml.isEmpty());
    const QString path = dir.filePath(QStringLiteral("exchange.xml"));
    {
        // The inner block closes the file, and so flushes it to disk, before xmllint opens it by
        // its path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(xml);
    }
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    // If xmllint isn't installed the process never starts, waitForFinished returns false and the
    // test fails here.
    QVERIFY(lint.waitForFinished());
    QCOMPARE(lint.exitCode(), 0);
    QDomDocument document;
    QVERIFY(document.setContent(xml));
    QCOMPARE(document.documentElement().elementsByTagName(QStringLiteral("ИнформационнаяСтруктура")).size(), 2);
    QCOMPARE(document.documentElement().elementsByTagName(QStringLiteral("ПротоколОбмена_Запись")).size(), 1);
    // Scripts travel as base64 of their text.
    QVERIFY(!xml.contains("var n = 1;"));

    // From here on the exchange classes work on B; the document in xml is all that is carried over
    // from A.
    QVERIFY(open(b));
    QString error;
    QVERIFY2(importDocument(xml, &error), qPrintable(error));
    const QStringList inA = snapshot(a);
    const QStringList inB = snapshot(b);
    // The terms follow the order of the link queries: 2 structures, 7 entities, 24 fields, 1
    // protocol, 2 parameters, 2 package info records, 2 entity rules and 4 field rules, 44 lines
    // in all. The fixed total keeps two empty or equally incomplete snapshots from passing as
    // equal.
    QCOMPARE(inA.size(), 2 + 7 + 24 + 1 + 2 + 2 + 2 + 4);
    QCOMPARE(inB, inA);
    // New ids: B's sequences went on after the demo's deleted rows.
    QCOMPARE(b.query(QStringLiteral("SELECT count(*) FROM s_content.dict_is_entity_fields WHERE id <= 19")),
             QStringList{"0"});
}

// Needs the records that roundTripIntoAnotherDatabase left in B. The ids show that those records
// were updated and not replaced, the snapshots that their contents still match A.
void TestInfoStructExchange::secondImportUpdatesInPlace()
{
    QVERIFY(open(a));
    const QByteArray xml = exportDocument();
    QVERIFY(open(b));
    const QStringList idsBefore = idsOf(b);
    QVERIFY(!idsBefore.isEmpty());
    QString error;
    QVERIFY2(importDocument(xml, &error), qPrintable(error));
    QCOMPARE(idsOf(b), idsBefore);
    QCOMPARE(snapshot(b), snapshot(a));
}

// Covers several kinds of change in one import: a deleted field rule, a changed entity rule, a
// renamed parameter, a changed field format and a parameter that uses a new base type. The edits
// in A are not undone, so later tests compare B with a fresh snapshot of A and not with fixed
// counts.
void TestInfoStructExchange::changedRulesReplaceTheOldOnes()
{
    QString error;
    QVERIFY2(a.runSql(QStringLiteral(
                          "DELETE FROM s_content.dict_field_conversion_rules WHERE id = 3; "
                          "UPDATE s_content.dict_entity_conversion_rules SET tag_name = 'Номенклатура' WHERE id = 1; "
                          "UPDATE s_content.part_protocol_parameters SET name = 'клиент' WHERE name = 'client'; "
                          "UPDATE s_content.dict_is_entity_fields SET format = '#' WHERE id = 17; "
                          // A base type that B does not have yet: written there with its uuid.
                          "INSERT INTO s_content.dict_field_base_types (uuid, name) VALUES "
                          "('b2d0f37e-0001-4c1a-9a37-0000000000aa', 'Деньги'); "
                          "UPDATE s_content.part_protocol_parameters SET type_id = (SELECT id FROM "
                          "s_content.dict_field_base_types WHERE name = 'Деньги') WHERE name = 'org';"),
                      &error),
             qPrintable(error));
    // Opening A after the edits clears the registries, so the export reads the changed rows and
    // not objects cached by an earlier test.
    QVERIFY(open(a));
    const QByteArray xml = exportDocument();
    QVERIFY(open(b));
    QVERIFY2(importDocument(xml, &error), qPrintable(error));
    const QStringList inB = snapshot(b);
    QCOMPARE(inB, snapshot(a));
    // The uuid of the deleted field rule must be gone from B, where the earlier imports had
    // written it.
    QVERIFY(inB.filter(QStringLiteral("d4e0f37e-0005-4c1a-9a37-000000000003")).isEmpty());
    // A renamed parameter must not end up beside its old row; with leftovers the count would be
    // above 2.
    QCOMPARE(b.query(QStringLiteral("SELECT count(*) FROM s_content.part_protocol_parameters")), QStringList{"2"});
    // The snapshot shows a base type only by its uuid, so the name has to be checked separately.
    QCOMPARE(b.query(QStringLiteral("SELECT name FROM s_content.dict_field_base_types WHERE uuid = "
                                    "'b2d0f37e-0001-4c1a-9a37-0000000000aa'")),
             QStringList{QStringLiteral("Деньги")});
}

void TestInfoStructExchange::failureInTheMiddleKeepsTheProtocol()
{
    QVERIFY(open(a));
    const QByteArray xml = exportDocument();
    QVERIFY(open(b));
    QString error;
    // B refuses one field rule; its old rules are deleted before the new
    // ones are written, so without the transaction they would be lost.
    QVERIFY2(b.runSql(QStringLiteral("ALTER TABLE s_content.dict_field_conversion_rules ADD CONSTRAINT "
                                     "no_broken_rules CHECK (name <> 'сбой')"),
                      &error),
             qPrintable(error));
    const QStringList before = snapshot(b);
    const QStringList idsBefore = idsOf(b);
    // This is a copy, taken after open() cleared the registry and before the import, so later
    // changes to objectsHash don't reach it.
    const auto registryBefore = ExchangeProtocolV2::objectsHash;
    QVERIFY(!importDocument(xml, &error, QStringLiteral("сбой")));
    // The text names the field rules dictionary, which shows that the import got as far as writing
    // the rules. A false result alone could also come from an unreadable document.
    QCOMPARE(error, QStringLiteral("Ошибка добавления записи в справочник <b>Правила Преобразования Полей</b>."));
    QCOMPARE(snapshot(b), before);
    QCOMPARE(idsOf(b), idsBefore);
    // An entry added by the failed import would hold the id of a row that was rolled back, and a
    // later import would rely on it.
    QCOMPARE(ExchangeProtocolV2::objectsHash, registryBefore);
    // The constraint goes before the retry, so B's table is again as the other tests expect it.
    QVERIFY(b.runSql(QStringLiteral("ALTER TABLE s_content.dict_field_conversion_rules DROP CONSTRAINT no_broken_rules")));
    // The connection is usable again and the same import now succeeds.
    QVERIFY2(importDocument(xml, &error), qPrintable(error));
    // The retry ran without another open(), so it also used the registries as the failed import
    // had left them.
    QCOMPARE(snapshot(b), snapshot(a));
}

// The field names entity e-missing, which is neither in the document nor in B. The protocol object
// stays empty, as the write has to stop at the field.
void TestInfoStructExchange::fieldOfAnUnwrittenEntityIsRefused()
{
    QVERIFY(open(b));
    const QStringList before = snapshot(b);
    QSharedPointer<InformationStructureV2> structure(new InformationStructureV2());
    QDomDocument document;
    document.setContent(QByteArray("<ИнформационнаяСтруктура><ИнформационныeСтруктуры><УУИД>s-new</УУИД>"
                                   "<Наименование>Новая</Наименование></ИнформационныeСтруктуры>"
                                   "<ПоляСущностейИс><УУИД>f-new</УУИД><Псевдоним>Поле</Псевдоним>"
                                   "<СущностьИс>e-missing</СущностьИс></ПоляСущностейИс></ИнформационнаяСтруктура>"));
    structure->deserialize(document.documentElement());
    ExchangeProtocolV2 protocol;
    QString error;
    QVERIFY(!ExchangeProtocolV2::writeToDatabase({structure}, protocol, &error));
    QCOMPARE(error, QStringLiteral("Не найдена сущность ИС по УУИД = e-missing."));
    // The structure record written before the failure is rolled back too.
    QCOMPARE(snapshot(b), before);
    // The structure s-new was written and then rolled back, so its id must not stay registered.
    // Since open() emptied the registry, the list for structures has to be empty again.
    QVERIFY(InformationStructureV2::objectsHash.value(QStringLiteral("ИнформационныeСтруктуры")).isEmpty());
}

// An entity is matched by its structure and alias, a field by its entity
// and alias: a record found that way takes the uuid of what is written, so
// that the structure read back by uuid is the one written and the parent
// and linked field of a field are set on it.
void TestInfoStructExchange::recordMatchedByAliasTakesTheWrittenUuid()
{
    QVERIFY(open(b));
    // Builds a structure with one entity and two fields, a group and a plain field. The
    // structure's uuid and all aliases are fixed, while the uuids of the entity and the fields
    // come from the arguments, so two calls give records that match by alias and differ by uuid.
    // The four-argument arg() fills every %1 in one pass; an empty parent leaves the parent
    // element empty.
    auto structureOf = [](const QString &entity, const QString &group, const QString &field, const QString &parent) {
        QSharedPointer<InformationStructureV2> structure(new InformationStructureV2());
        QDomDocument document;
        document.setContent(
            QStringLiteral(
                "<ИнформационнаяСтруктура><ИнформационныeСтруктуры><УУИД>s-alias</УУИД>"
                "<Наименование>По псевдонимам</Наименование></ИнформационныeСтруктуры>"
                "<СущностиИнформационнойСтруктуры><ИнформационнаяСтруктураОбъекта>s-alias"
                "</ИнформационнаяСтруктураОбъекта><УУИД>%1</УУИД><Наименование>Сущность</Наименование>"
                "<Псевдоним>Сущность</Псевдоним></СущностиИнформационнойСтруктуры>"
                "<ПоляСущностейИс><ПризнакГруппы>true</ПризнакГруппы><УУИД>%2</УУИД><Псевдоним>Группа</Псевдоним>"
                "<СущностьИс>%1</СущностьИс></ПоляСущностейИс>"
                "<ПоляСущностейИс><УУИД>%3</УУИД><Псевдоним>Поле</Псевдоним><СущностьИс>%1</СущностьИс>"
                "<ИдентификаторРодительскойЗаписи>%4</ИдентификаторРодительскойЗаписи></ПоляСущностейИс>"
                "</ИнформационнаяСтруктура>")
                .arg(entity, group, field, parent));
        structure->deserialize(document.documentElement());
        return structure;
    };
    // The order is structure, entities, fields, since each level links to the one before it, and
    // && stops at the first step that fails. The steps are called directly, so no protocol is
    // needed.
    auto write = [](const QSharedPointer<InformationStructureV2> &structure) {
        return structure->updateInformationStructure() && structure->updateEntityes() && structure->updateFields();
    };
    const QString records = QStringLiteral(
        "SELECT e.id || '/' || e.uuid || '|' || f.id || '/' || f.uuid || '/' || COALESCE(p.uuid, '-') "
        "FROM s_content.dict_is_entity_fields f JOIN s_content.dict_is_entities e ON e.id = f.entity_id "
        "JOIN s_content.dict_information_structures s ON s.id = e.structure_id "
        "LEFT JOIN s_content.dict_is_entity_fields p ON p.id = f.parent_id "
        "WHERE s.uuid = 's-alias' ORDER BY f.id");

    const auto first = structureOf(QStringLiteral("e-old"), QStringLiteral("g-old"), QStringLiteral("f-old"),
                                   QStringLiteral("g-old"));
    QVERIFY2(write(first), qPrintable(first->getLastErrorText()));
    const QStringList before = b.query(records);
    QCOMPARE(before.size(), 2);
    QVERIFY(before.at(1).endsWith(QStringLiteral("/f-old/g-old")));

    // Another database's structure of the same aliases, the field now
    // without a parent.
    InformationStructureV2::clear();
    const auto second = structureOf(QStringLiteral("e-new"), QStringLiteral("g-new"), QStringLiteral("f-new"), QString());
    QVERIFY2(write(second), qPrintable(second->getLastErrorText()));
    // The expected lines keep the ids of the first write and change only the uuids. With example
    // ids, 7/e-old|12/f-old/g-old first becomes 7/e-new|12/f-old/g-new, and the last replacement
    // turns it into 7/e-new|12/f-new/-, the dash standing for the parent that was removed.
    QStringList expected = before;
    for (QString &line : expected)
        line.replace(QStringLiteral("e-old"), QStringLiteral("e-new")).replace(QStringLiteral("g-old"), QStringLiteral("g-new"));
    expected[1].replace(QStringLiteral("f-old/g-new"), QStringLiteral("f-new/-"));
    QCOMPARE(b.query(records), expected);
    // The registry maps the key "uuid:" plus the uuid to the record's id. The new uuid must lead
    // to the id the entity already had, which is the part of the first line before the slash, 7 in
    // 7/e-old|11/g-old/-.
    QCOMPARE(InformationStructureV2::objectsHash.value(QStringLiteral("СущностиИнформационнойСтруктуры"))
                 .value(QStringLiteral("uuid:e-new"))
                 .toString(),
             before.at(0).section(QLatin1Char('/'), 0, 0));

    // Removes the test's own structure from B, and then the registry entries that would still
    // point to its deleted rows.
    QVERIFY(b.runSql(QStringLiteral("DELETE FROM s_content.dict_information_structures WHERE uuid = 's-alias'")));
    InformationStructureV2::clear();
}

// The class with Q_OBJECT is declared in a .cpp file, so the code moc generates for it has to be
// included below, after the class definition.
QTEST_MAIN(TestInfoStructExchange)
#include "tst_db_infostructexchange.moc"
