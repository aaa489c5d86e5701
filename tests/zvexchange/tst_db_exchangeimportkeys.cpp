// How an import finds the records it updates: through data transition keys
// (a file value stands for another value on this side; a value without a
// transition ends the import with 40 and changes nothing), and classifier
// positions over several batches (only the positions absent from the whole
// file are archived, the catalogue's count follows).
#include "exchangedata.h"

#include "demoprotocol.h"
#include "objectdatatestenv.h"

#include <QBuffer>
#include <QDate>
#include <QUuid>
#include <QtTest>

using Rules = ExchangeData::RulesExchange;
using Rule = ExchangeData::RuleExchange;
using Property = ExchangeData::PropertyRuleExchange;

namespace {

// Organizations are found by tax number through the key group "ИНН"; the
// other rules of the demo protocol by name and order number.
const char *keysSql = R"sql(
UPDATE s_content.dict_entity_conversion_rules SET match_by_uuid = false WHERE protocol_id = 10;
UPDATE s_content.dict_field_conversion_rules SET perform_search = true WHERE id IN (101, 105, 106);
UPDATE s_content.dict_entity_conversion_rules SET transition_key_group = 'ИНН' WHERE id = 102;
INSERT INTO s_content.dict_transition_keys (name, source_value, value) VALUES
    ('ИНН', 'A-1', '7701000001'), ('ИНН', 'A-2', '7701000002'), ('Другая', 'A-3', '7701000001');
)sql";

// A classifier presented by its own dictionary "Валюты" over the shared
// positions table, with 1500 positions, and a second classifier's ten.
const char *positionsSql = R"sql(
INSERT INTO s_content_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity, view_order)
VALUES (1097, 2, 1, 'Валюты', 'location_classifiers', 'Валюты', 'location_classifiers', 97);
INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full) VALUES
    (2971, 2, 1097, 37112, 1, 'Классификатор', 'id_classifier', 'Классификатор'),
    (2972, 2, 1097, 11, 1, 'КодПозицииКлассификатора', 'position_code', 'Код позиции'),
    (2973, 2, 1097, 10, 1, 'Наименование', 'name', 'Наименование'),
    (2974, 2, 1097, 18, 1, 'ПризнакАрхивнойЗаписи', 'is_archived', 'Архивная запись'),
    (2975, 2, 1097, 19, 1, 'ДатаПрекращенияДействия', 'end_date', 'Дата прекращения действия');
INSERT INTO s_content.dict_classifiers (id, name, metaview, data_table_alias) VALUES
    (50, 'Валюты', 'Валюты', 'ПозицииКлассификаторов'), (51, 'Страны', 'Страны', 'ПозицииКлассификаторов');
INSERT INTO s_content.location_classifiers (id_classifier, position_code, name)
SELECT 50, n::text, 'Валюта ' || n FROM generate_series(1, 1500) n;
INSERT INTO s_content.location_classifiers (id_classifier, position_code, name)
SELECT 51, n::text, 'Страна ' || n FROM generate_series(1, 10) n;
)sql";

// One text describes the state of four tables, so a single comparison before and after an import
// shows added or removed rows and renamed organizations. The names are joined in id order, which
// keeps the text stable when PostgreSQL returns updated rows in a different physical order.
const char *countsSql = "SELECT (SELECT count(*) FROM s_content.dict_goods) || '/' || "
                        "(SELECT count(*) FROM s_content.dict_organizations) || '/' || "
                        "(SELECT count(*) FROM s_content.func_orders) || '/' || "
                        "(SELECT count(*) FROM s_content.part_order_lines) || '/' || "
                        "(SELECT string_agg(name, ',' ORDER BY id) FROM s_content.dict_organizations)";

} // namespace

// QtTest runs the slots in declaration order after initTestCase, and they share one database, one
// exported file and the global objectExchangeData. Each test therefore puts back the rows and
// switches that a later one depends on: the renamed organization, the extra position 9001, the
// archiving switch.
class TestExchangeImportKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void transitionKeysFindTheRecords_data();
    void transitionKeysFindTheRecords();
    void version20FilesArchiveNothing();
    void classifierPositionsAbsentFromTheFileAreArchived();

private:
    zvtest::TestDatabase db{QStringLiteral("zvimportkeys")};
    // Filled once in initTestCase and then only copied. Each data row edits its own copy, so the
    // replacements of one row never reach the next.
    QByteArray exportedFile;
};

void TestExchangeImportKeys::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    zvtest::initObjectDataGlobals(0x001f0000);
    QString error;
    QVERIFY2(zvtest::openObjectDataDemo(db, &error), qPrintable(error));
    // keysSql must follow protocolSql because it updates rules of protocol 10 by id. An UPDATE
    // that matches no row succeeds without an error, so a wrong order would not be reported at
    // this point.
    QVERIFY2(db.runSql(QString::fromUtf8(protocolSql), &error), qPrintable(error));
    QVERIFY2(db.runSql(QString::fromUtf8(keysSql), &error), qPrintable(error));
    QVERIFY2(db.runSql(QString::fromUtf8(positionsSql), &error), qPrintable(error));
    // The translator learns the classifier's dictionary.
    QVERIFY2(zvtest::openObjectDataDatabase(db.name(), &error), qPrintable(error));
    createExchangeData();
    QBuffer buffer(&exportedFile);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    QCOMPARE(objectExchangeData->uploadDataOnProtocolToStream(10, QVariantMap(), writer), 0);
    // The import test swaps exactly this text for the sender's value. A replace that finds nothing
    // leaves the file as it was, so without this check a changed export would make the rows below
    // test an ordinary tax number.
    QVERIFY(exportedFile.contains(">7701000001<"));
}

void TestExchangeImportKeys::transitionKeysFindTheRecords_data()
{
    QTest::addColumn<QString>("fileValue");
    QTest::addColumn<int>("code");
    // A-1 stands for 7701000001 in the group "ИНН", which is the tax number of organization 1, so
    // the import has to reach that record.
    QTest::newRow("a key of the group") << "A-1" << 0;
    QTest::newRow("no transition") << "A-9" << 40;
    // A-3 does have a transition to 7701000001, but in the group "Другая". Code 40 here shows that
    // the group takes part in the lookup and not just the source value.
    QTest::newRow("a key of another group") << "A-3" << 40;
}

void TestExchangeImportKeys::transitionKeysFindTheRecords()
{
    QFETCH(QString, fileValue);
    QFETCH(int, code);
    // The file names the first organization by the sender's tax number, in
    // its record and in the order's link to it.
    QByteArray xml = exportedFile;
    // The angle brackets tie the match to a whole element text, so a longer value that merely
    // contains these digits stays as it is. For the first row ">7701000001<" becomes ">A-1<"
    // everywhere in the file.
    xml.replace(">7701000001<", QStringLiteral(">%1<").arg(fileValue).toUtf8());
    // The new name makes the update visible in the counts text. With the old name, an import that
    // found the record and one that skipped it would look the same.
    xml.replace("ООО «Ромашка»", "ООО «Ромашка» (обновлено)");
    const QString before = db.query(QString::fromLatin1(countsSql)).value(0);
    // The caller owns the returned rule set. The scoped pointer frees it also when a failed check
    // leaves the function early.
    QScopedPointer<Rules> rules(objectExchangeData->getRulesExchangeOnProtocols(10));
    QVERIFY(rules);
    // Confirms that transition_key_group has travelled from the dictionary into the rule. Without
    // the group the file value would have no transitions to go through.
    QCOMPARE(rules->rules.value(QStringLiteral("Организации"))->keyGroupField, QStringLiteral("ИНН"));
    rules->versionRules = QStringLiteral("2.1");
    QXmlStreamReader reader(xml);
    QCOMPARE(objectExchangeData->downloadXMLDataOnRules2(reader, rules.data(), QVariantMap()), code);
    const QString after = db.query(QString::fromLatin1(countsSql)).value(0);
    if (code == 0) {
        // The existing organization was updated, not copied, and the order
        // still links it.
        QCOMPARE(objectExchangeData->getCountInsertedItems(), 0);
        // replace() edits the string in place, so it works on a copy of the const text. Equality
        // means that the four counts are unchanged and that this one name is the only difference
        // among the organizations.
        QCOMPARE(after, QString(before).replace(QStringLiteral("ООО «Ромашка»"), QStringLiteral("ООО «Ромашка» (обновлено)")));
        // The transition serves to find the record; the database keeps its own tax number and does
        // not take over the sender's "A-1".
        QCOMPARE(db.query(QStringLiteral("SELECT inn FROM s_content.dict_organizations WHERE id = 1")),
                 QStringList{QStringLiteral("7701000001")});
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.func_orders WHERE organization = 1")),
                 QStringList{QStringLiteral("1")});
        // Puts the demo name back. A further row expecting code 0 would otherwise start from the
        // renamed organization, and the replacement above would give the suffix "(обновлено)"
        // twice.
        QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_organizations SET name = 'ООО «Ромашка»' WHERE id = 1")));
    } else {
        // The new name was in this file too, so an unchanged text shows that neither an insert nor
        // the rename was left behind by the refused import.
        QCOMPARE(after, before);
        QVERIFY2(objectExchangeData->getAllErrorsExchange().contains(
                     QStringLiteral("Группа ключей перехода: ИНН. Значение ключа: %1").arg(fileValue)),
                 qPrintable(objectExchangeData->getAllErrorsExchange()));
    }
}

// Under rules of version 2.0 records are matched by uuid and nothing is
// archived, "archiveOldItems" or not: one new position leaves the others
// of its classifier as they were.
void TestExchangeImportKeys::version20FilesArchiveNothing()
{
    // Gives "total/archived" for classifier 50, "1500/0" at this point. FILTER counts only rows
    // where the flag is true.
    const QString archived = QStringLiteral(
        "SELECT count(*) || '/' || count(*) FILTER (WHERE is_archived) FROM s_content.location_classifiers "
        "WHERE id_classifier = 50");
    const QStringList before = db.query(archived);
    // Objects here are data elements whose names stand in attributes, while the 2.1 test below
    // uses the names as tags. The uuid is freshly generated and so matches no stored position,
    // which is why one insert is expected.
    const QString xml = QStringLiteral(
        "<root><packageInfo/><content><data name=\"Валюты\" uuid=\"%1\">"
        "<property name=\"КодПозицииКлассификатора\"><value>9001</value></property>"
        "<property name=\"Наименование\"><value>Валюта 9001</value></property></data></content></root>")
                            .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    Rules rules;
    rules.versionRules = QStringLiteral("2.0");
    Rule *rule = new Rule(QStringLiteral("Валюты"), QStringLiteral("Валюты"));
    rule->properties.insert(QStringLiteral("КодПозицииКлассификатора"),
                            Property(QStringLiteral("КодПозицииКлассификатора"), QStringLiteral("string"), QString(), 1,
                                     false, true));
    rule->properties.insert(QStringLiteral("Наименование"),
                            Property(QStringLiteral("Наименование"), QStringLiteral("string"), QString(), 2, false, false));
    rules.rules.insert(rule->name, rule);
    objectExchangeData->setArchiveOldItems(true);
    QXmlStreamReader reader(xml);
    const int code = objectExchangeData->downloadXMLDataOnRules2(reader, &rules, QVariantMap());
    // The switch lives in the shared exchange object, so it is turned off before any check: a
    // failed check returns from the function and would leave it on for the next test.
    objectExchangeData->setArchiveOldItems(false);
    // Deleted before the checks for the same reason. A leftover 9001 would raise the total of 1600
    // that the next test expects. The insert itself is still proved by the counter below.
    db.runSql(QStringLiteral("DELETE FROM s_content.location_classifiers WHERE position_code = '9001'"));
    QVERIFY2(code == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    QCOMPARE(objectExchangeData->getCountInsertedItems(), 1);
    // With 9001 gone the text has to be "1500/0" again. Had the absent positions been archived, it
    // would read "1500/1500".
    QCOMPARE(db.query(archived), before);
}

void TestExchangeImportKeys::classifierPositionsAbsentFromTheFileAreArchived()
{
    // Positions 301..1500 again (renamed) and 1501..1600 new: 1300 objects,
    // written in two batches.
    QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><packageInfo/><content>");
    // A single arg() fills both places, since it replaces every occurrence of the lowest numbered
    // marker. The ending "(файл)" marks names that came from the file, and the last query counts
    // them by it.
    for (int code = 301; code <= 1600; ++code)
        xml += QStringLiteral("<Валюты><КодПозицииКлассификатора>%1</КодПозицииКлассификатора>"
                              "<Наименование>Валюта %1 (файл)</Наименование></Валюты>")
                   .arg(code)
                   .toUtf8();
    xml += "</content></root>";
    Rules rules;
    rules.versionRules = QStringLiteral("2.1");
    Rule *rule = new Rule(QStringLiteral("Валюты"), QStringLiteral("Валюты"));
    // The objects in this file carry no uuid, so the existing positions have to be found by their
    // code.
    rule->syncByUID = false;
    rule->properties.insert(QStringLiteral("КодПозицииКлассификатора"),
                            Property(QStringLiteral("КодПозицииКлассификатора"), QStringLiteral("string"), QString(), 1,
                                     false, true));
    rule->properties.insert(QStringLiteral("Наименование"),
                            Property(QStringLiteral("Наименование"), QStringLiteral("string"), QString(), 2, false, false));
    rules.rules.insert(rule->name, rule);
    objectExchangeData->setArchiveOldItems(true);
    QXmlStreamReader reader(xml);
    const int code = objectExchangeData->downloadXMLDataOnRules2(reader, &rules, QVariantMap());
    objectExchangeData->setArchiveOldItems(false);
    QVERIFY2(code == 0, qPrintable(objectExchangeData->getAllErrorsExchange()));
    // Codes 301 to 1500 exist already, which makes 1200 updates; 1501 to 1600 make the 100
    // inserts.
    QCOMPARE(objectExchangeData->getCountUpdatedItems(), 1200);
    QCOMPARE(objectExchangeData->getCountInsertedItems(), 100);

    // Archived positions get the day of the import as their end date. The expected
    // "50:1600:300:1-300:300:1300" reads: 1600 positions, 300 of them archived, codes 1 to 300,
    // 300 end dates of today, 1300 names from the file. If absence were judged by each batch
    // alone, positions of the other batch would be archived as well. Classifier 51 shares the
    // table and must stay untouched.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // Per classifier: positions, archived ones, the lowest and highest
    // archived code, the end dates, the names read from the file.
    QCOMPARE(db.query(QStringLiteral(
                 "SELECT id_classifier || ':' || count(*) || ':' || count(*) FILTER (WHERE is_archived) || ':' || "
                 "COALESCE(min(position_code::int) FILTER (WHERE is_archived), 0) || '-' || "
                 "COALESCE(max(position_code::int) FILTER (WHERE is_archived), 0) || ':' || "
                 "count(*) FILTER (WHERE end_date = '%1') || ':' || count(*) FILTER (WHERE name LIKE '%(файл)') "
                 "FROM s_content.location_classifiers WHERE id_classifier IN (50, 51) GROUP BY id_classifier "
                 "ORDER BY id_classifier")
                          .arg(today)),
             (QStringList{QStringLiteral("50:1600:300:1-300:300:1300"), QStringLiteral("51:10:0:0-0:0:0")}));
    // The count covers all 1600 positions, archived ones included. Classifier 51 was not in the
    // file, so its count is still NULL; COALESCE shows that as -1, because joining NULL to a text
    // would make the whole text NULL.
    QCOMPARE(db.query(QStringLiteral("SELECT id || ':' || COALESCE(record_count, -1) FROM s_content.dict_classifiers "
                                     "WHERE id IN (50, 51) ORDER BY id")),
             (QStringList{QStringLiteral("50:1600"), QStringLiteral("51:-1")}));
}

// The tests need an event loop and no windows, so a QCoreApplication is enough. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestExchangeImportKeys)
#include "tst_db_exchangeimportkeys.moc"
