// CSV import and export by exchange protocol on the demo database: 10,000
// awkward rows imported equal to the file with their links, a second run
// updating by the search field, a bad link late in a file writing nothing,
// and an export of 2,500 rows read back by Python's csv module.
#include "csvdataexporter.h"
#include "csvdataimporter.h"
#include "csvhostile.h"
#include "csvmodel.h"
#include "dbutils.h"
#include "fulldisk.h"

#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "systemutils.h"
#include "tablelock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <optional>
#include <QtTest>

namespace {

// Protocol 20 imports goods (searched by name, the parent a link into the
// same dictionary); protocol 21 imports active users whose user is a link
// to the users found by login; protocol 22 exports organizations.
const char *protocolsSql = R"sql(
INSERT INTO s_content.dict_is_entities (id, structure_id, name, alias, deletion_mark) VALUES
    (7, 1, 'Активные пользователи', 'АктивныеПользователи', false),
    (8, 1, 'Пользователи', 'Пользователи', false);
INSERT INTO s_content.dict_is_entity_fields (id, entity_id, structure_id, is_group, field_class_id, name, alias) VALUES
    (20, 7, 1, false, 1, 'Наименование', 'Наименование'),
    (21, 7, 1, false, 1, 'Пользователь', 'Пользователь'),
    (22, 8, 1, false, 1, 'Логин', 'Логин'),
    (23, 2, 1, false, 1, 'УУИД', 'УУИД');
INSERT INTO s_content.part_is_field_types (link, base_type_id, entity_id) VALUES
    (20, 1, NULL), (21, 6, 8), (22, 1, NULL), (23, 2, NULL);
INSERT INTO s_content.dict_exchange_protocols (id, name, db_structure_id, external_structure_id, main_entity_id) VALUES
    (20, 'CSV товары', 1, 1, 1), (21, 'CSV активные пользователи', 1, 1, 7), (22, 'CSV организации', 1, 1, 2),
    (23, 'CSV заказы', 1, 1, 4), (25, 'CSV одна организация', 1, 1, 2),
    (36, 'CSV организация по ИНН', 1, 1, 2);
INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, external_entity_id,
    is_export_rule, replace_existing) VALUES
    (201, 'Номенклатура', 20, 1, 1, true, true),
    (211, 'Активные', 21, 7, 7, false, true), (212, 'Пользователи', 21, 8, 8, false, true),
    (221, 'Организации', 22, 2, 2, true, true),
    (231, 'Заказы', 23, 4, 4, true, true), (232, 'Организации', 23, 2, 2, false, true),
    (233, 'Склады', 23, 3, 3, false, true), (251, 'Организация', 25, 2, 2, true, true),
    (361, 'Организация', 36, 2, 2, true, true);
UPDATE s_content.dict_entity_conversion_rules SET export_query =
    'SELECT Организации.Наименование AS Наименование FROM Справочник.Организации AS '
    'Организации WHERE Организации.ИНН = :inn OR Организации.Код IN (:codes)' WHERE id = 361;
UPDATE s_content.dict_entity_conversion_rules SET export_query =
    'SELECT Организации.УУИД AS УУИД, Организации.Наименование AS Наименование FROM Справочник.Организации AS '
    'Организации WHERE Организации.Код = :org' WHERE id = 251;
INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id,
    external_field_id, perform_search, is_group) VALUES
    (201, 'Наименование', 201, 1, 1, true, false), (202, 'ИдентификаторРодительскойЗаписи', 201, 2, 2, false, false),
    (203, 'Цена', 201, 3, 3, false, false),
    (211, 'Наименование', 211, 20, 20, true, false), (212, 'Пользователь', 211, 21, 21, false, false),
    (213, 'Логин', 212, 22, 22, true, false),
    (221, 'УУИД', 221, 23, 23, false, false), (222, 'Наименование', 221, 5, 5, false, false),
    (223, 'ИНН', 221, 6, 6, false, false),
    (251, 'Наименование', 251, 5, 5, false, false),
    (361, 'Наименование', 361, 5, 5, false, false),
    (231, 'Номер', 231, 8, 8, false, false), (232, 'Организация', 231, 10, 10, false, false),
    (233, 'Организация', 231, 10, 5, false, false), (234, 'ИНН', 232, 6, 6, true, false);
UPDATE s_content.dict_field_conversion_rules SET conversion_rule_id = 232 WHERE id = 232;
UPDATE s_content.dict_field_conversion_rules SET conversion_rule_id = 233 WHERE id = 233;
INSERT INTO s_content.dict_exchange_regulations (id, name) VALUES (1, 'Активные пользователи'), (2, 'Пустой');
INSERT INTO s_content.part_regulation_rules (link, protocol_id) VALUES (1, 21);
INSERT INTO s_content.dict_classifiers (id, name, metaview, data_table_alias, is_group, abbreviation) VALUES
    (1, 'Номенклатура', 'Номенклатура', 'Номенклатура', false, 'НОМ'),
    (2, 'Организации', 'Организации', 'Организации', false, 'ОРГ'),
    (3, 'Единицы', 'ПозицииКлассификаторов', 'ПозицииКлассификаторов', false, 'ОКЕИ'),
    (4, 'Другой', 'Другой', 'ПозицииКлассификаторов', false, 'ДР');
-- Protocol 24 imports classifier positions, the classifier found by its
-- abbreviation.
INSERT INTO s_content.dict_is_entities (id, structure_id, name, alias, deletion_mark) VALUES
    (9, 1, 'Позиции', 'ПозицииКлассификаторов', false), (10, 1, 'Каталог', 'КаталогКлассификаторов', false);
INSERT INTO s_content.dict_is_entity_fields (id, entity_id, structure_id, is_group, field_class_id, name, alias) VALUES
    (30, 9, 1, false, 1, 'КодПозицииКлассификатора', 'КодПозицииКлассификатора'),
    (31, 9, 1, false, 1, 'Наименование', 'Наименование'),
    (32, 9, 1, false, 1, 'Классификатор', 'Классификатор'),
    (33, 10, 1, false, 1, 'Аббревиатура', 'Аббревиатура');
INSERT INTO s_content.part_is_field_types (link, base_type_id, entity_id) VALUES
    (30, 1, NULL), (31, 1, NULL), (32, 6, 10), (33, 1, NULL);
INSERT INTO s_content.dict_exchange_protocols (id, name, db_structure_id, external_structure_id, main_entity_id) VALUES
    (24, 'CSV позиции', 1, 1, 9);
INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, external_entity_id,
    is_export_rule, replace_existing) VALUES
    (241, 'Позиции', 24, 9, 9, false, true), (242, 'Каталог', 24, 10, 10, false, true);
INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id,
    external_field_id, perform_search, is_group) VALUES
    (241, 'Код', 241, 30, 30, true, false), (242, 'Наименование', 241, 31, 31, false, false),
    (243, 'Классификатор', 241, 32, 32, false, false), (244, 'Аббревиатура', 242, 33, 33, true, false);
-- Protocol 26 finds active users by their user (a link), protocol 27 by
-- name and user.
INSERT INTO s_content.dict_exchange_protocols (id, name, db_structure_id, external_structure_id, main_entity_id) VALUES
    (26, 'CSV сеансы по пользователю', 1, 1, 7), (27, 'CSV сеансы по имени и пользователю', 1, 1, 7);
INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, external_entity_id,
    is_export_rule, replace_existing) VALUES
    (261, 'Активные', 26, 7, 7, false, true), (262, 'Пользователи', 26, 8, 8, false, true),
    (271, 'Активные', 27, 7, 7, false, true), (272, 'Пользователи', 27, 8, 8, false, true);
INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id,
    external_field_id, perform_search, is_group) VALUES
    (261, 'Наименование', 261, 20, 20, false, false), (262, 'Пользователь', 261, 21, 21, true, false),
    (263, 'Логин', 262, 22, 22, true, false),
    (271, 'Наименование', 271, 20, 20, true, false), (272, 'Пользователь', 271, 21, 21, true, false),
    (273, 'Логин', 272, 22, 22, true, false);
-- Protocol 29 updates organizations found by name, with their tax number.
INSERT INTO s_content.dict_exchange_protocols (id, name, db_structure_id, external_structure_id, main_entity_id) VALUES
    (29, 'CSV организации по наименованию', 1, 1, 2);
INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, external_entity_id,
    is_export_rule, replace_existing) VALUES (291, 'Организации', 29, 2, 2, false, true);
INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id,
    external_field_id, perform_search, is_group) VALUES
    (291, 'Наименование', 291, 5, 5, true, false), (292, 'ИНН', 291, 6, 6, false, false);
-- Protocol 30 updates organizations found by tax number, with their name.
INSERT INTO s_content.dict_exchange_protocols (id, name, db_structure_id, external_structure_id, main_entity_id) VALUES
    (30, 'CSV организации по ИНН', 1, 1, 2);
INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, external_entity_id,
    is_export_rule, replace_existing) VALUES (301, 'Организации', 30, 2, 2, false, true);
INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, db_field_id,
    external_field_id, perform_search, is_group) VALUES
    (301, 'Наименование', 301, 5, 5, false, false), (302, 'ИНН', 301, 6, 6, true, false);
)sql";

// The organizations' shared unit, refreshed as a form showing it would be
// (after rows were written behind its back) under the given conditions.
ObjectDataUnit *organizations(const QStringList &conditions = QStringList(),
                              const QStringList &sort = QStringList())
{
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnitOnMetaAlias(QStringLiteral("Организации"), true);
    if (unit)
        unit->refresh(conditions, sort);
    return unit;
}

// A constraint checked only at commit refuses every written row.
const char *refusingCommitSql = R"sql(
CREATE FUNCTION s_content.zv_refuse_commit() RETURNS trigger LANGUAGE plpgsql AS
    $f$ BEGIN RAISE EXCEPTION 'refused at commit'; END $f$;
CREATE CONSTRAINT TRIGGER zv_refuse_commit AFTER INSERT OR UPDATE ON s_content.%1
    DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION s_content.zv_refuse_commit();
)sql";

QString python()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

QString goodsName(int i)
{
    QString name = QString::fromUtf8("Товар №%1; «ёлка» \"%2\"").arg(i).arg(i % 7);
    if (i % 10 == 3)
        name += QString::fromUtf8("\nвторая строка");
    return name;
}

// Writes the goods file with Python's csv module (CRLF, quotes as needed).
bool writeGoods(const QString &path, int rows, int priceShift)
{
    QStringList lines;
    QFile list(path + ".json");
    if (!list.open(QIODevice::WriteOnly))
        return false;
    QJsonArray array;
    for (int i = 0; i < rows; ++i)
        array.append(QJsonArray{goodsName(i), QString::fromUtf8("Группа %1").arg(i % 20),
                                QString::number(i + priceShift) + QStringLiteral(".25")});
    list.write(QJsonDocument(array).toJson());
    list.close();
    QProcess process;
    process.start(python(), {QStringLiteral("-c"),
                             QStringLiteral("import csv,json,sys\n"
                                            "rows=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                                            "with open(sys.argv[2],'w',newline='',encoding='utf-8') as f:\n"
                                            "    w=csv.writer(f,delimiter=';',quotechar='\"',lineterminator='\\r\\n')\n"
                                            "    w.writerow(['Наименование','ИдентификаторРодительскойЗаписи','Цена'])\n"
                                            "    w.writerows(rows)\n"),
                             path + ".json", path});
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

} // namespace

// The rows of the import that races another session.
const int raceRows = 600;

class TestCsvExchange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void importEqualsTheFileAndUpdatesBySearchField();
    void badLinkLateInTheFileWritesNothing();
    void withoutTransactionAndTrimmed();
    void aNumberItsFieldCannotReadIsRefused_data();
    void aNumberItsFieldCannotReadIsRefused();
    void aRefusedCommitIsAFailure();
    void textsArriveAsWritten();
    void textAfterAClosingQuoteStaysInItsRecord_data();
    void textAfterAClosingQuoteStaysInItsRecord();
    void classifierPositions_data();
    void classifierPositions();
    void refusals_data();
    void refusals();
    void anOverlongRecordIsRefused_data();
    void anOverlongRecordIsRefused();
    void aRecordOfAnotherCountOfValuesThanTheHeader_data();
    void theStructuresShowTheirReadingByEntryPoint_data();
    void theStructuresShowTheirReadingByEntryPoint();
    void aRecordOfAnotherCountOfValuesThanTheHeader();
    void exportWritesTheSharedUnitAsTheCallerNarrowedIt();
    void exportIsReadByPython_data();
    void exportIsReadByPython();
    void aReadThatFailsFailsTheExport_data();
    void aReadThatFailsFailsTheExport();
    void exportRefusesAnUnwritableFile();
    void exportToDirectory();
    void directoryExportBindsParametersAsGiven_data();
    void directoryExportBindsParametersAsGiven();
    void exportOnAFullDisk();
    void directoryExportShowsItsRowsAndNamesAMissingEntity();
    void aRuleWithoutAFileNameFails_data();
    void aRuleWithoutAFileNameFails();
    void hostileValuesComeBack_data();
    void hostileValuesComeBack();
    void directoryFilesHoldTheValuesAsStored();
    void searchIndexFindsWhatTheQueryPerRowFinds_data();
    void searchIndexFindsWhatTheQueryPerRowFinds();
    // Last: it reads the organizations' unit, which the export counts.
    void refusedUpdateNamesItsField();
    void anUpdatedRecordGetsANewVersion();
    void usersComeWithoutPasswords();
    void refusedRowAmongQueuedUpdates_data();
    void refusedRowAmongQueuedUpdates();
    // After the others: it replaces the goods the first test imported.
    void theSearchIndexHoldsOneBatch();
    void theRowsHeldAreBoundedByTheirCharacters();
    void aRecordAnotherSessionAddsMidImportIsUpdated_data();
    void aRecordAnotherSessionAddsMidImportIsUpdated();
    void aRecordAnotherSessionDeletesMidImportIsNotLost_data();
    void aRecordAnotherSessionDeletesMidImportIsNotLost();

private:
    // 600 goods rows "Гонка <i>;<i>.5" imported by the protocol of the
    // race cases; another session runs otherSql, committed at once, while
    // the import is at row 420 (the row it touches is 450).
    void importWhileAnotherSessionWrites(const QString &fileName, const QString &otherSql, CsvDataImporter &importer);

    zvtest::TestDatabase db{QStringLiteral("zvcsvexchange")};
    QTemporaryDir dir;
};

void TestCsvExchange::initTestCase()
{
    ZV_REQUIRE_TEST_DB();
    QVERIFY(dir.isValid());
    zvtest::initObjectDataGlobals(0x001f0000);
    QString error;
    QVERIFY2(zvtest::openObjectDataDemo(db, &error), qPrintable(error));
    QVERIFY2(db.runSql(QString::fromUtf8(protocolsSql), &error), qPrintable(error));
}

void TestCsvExchange::importEqualsTheFileAndUpdatesBySearchField()
{
    const int rows = 10000;
    const QString path = dir.filePath("goods.csv");
    QVERIFY(writeGoods(path, rows, 0));
    {
        CsvDataImporter importer;
        importer.setSeparator(";");
        importer.setTextSeparator("\"");
        importer.importEntityByProtocol(20, QStringLiteral("Номенклатура"), path);
        QVERIFY2(!importer.getError(), qPrintable(importer.getLastErrorText()));
        QCOMPARE(importer.getCountInsertesItems(), rows);
        QCOMPARE(importer.getCountUpdatedItems(), 0);
    }
    // The database holds the file: names (line breaks read as LF), prices
    // and parents made from the link values.
    const CsvModel model(path, false, ";", "\"");
    QCOMPARE(model.getRowCount(), rows);
    const QStringList stored =
        db.query(QStringLiteral("SELECT replace(g.name, E'\\n', '^') || '|' || p.name || '|' || g.price "
                                "FROM s_content.dict_goods g "
                                "JOIN s_content.dict_goods p ON p.id = g.parent WHERE g.name LIKE 'Товар №%' "
                                "ORDER BY g.id"));
    QCOMPARE(stored.size(), rows);
    for (int i = 0; i < rows; ++i)
        QCOMPARE(stored.at(i), QString(model.getValue(i, 0)).replace('\n', '^') + '|' + model.getValue(i, 1) + '|' +
                                   model.getValue(i, 2));
    QCOMPARE(model.getValue(3, 0), goodsName(3));
    QCOMPARE(db.query("SELECT count(*) FROM s_content.dict_goods WHERE name LIKE 'Группа %'"), QStringList{"20"});
    QCOMPARE(db.query("SELECT record_count FROM s_content.dict_classifiers WHERE id = 1"),
             QStringList{QString::number(rows + 20 + 3)});

    // A second run with new prices updates every row found by its name.
    QVERIFY(writeGoods(path, rows, 1000));
    CsvDataImporter again;
    again.setSeparator(";");
    again.setTextSeparator("\"");
    again.importEntityByProtocol(20, QStringLiteral("Номенклатура"), path);
    QVERIFY2(!again.getError(), qPrintable(again.getLastErrorText()));
    QCOMPARE(again.getCountUpdatedItems(), rows);
    QCOMPARE(again.getCountInsertesItems(), 0);
    QCOMPARE(db.query("SELECT count(*) FROM s_content.dict_goods"), QStringList{QString::number(rows + 23)});
    QCOMPARE(db.query("SELECT price FROM s_content.dict_goods WHERE name = 'Товар №9999; «ёлка» \"3\"'"),
             QStringList{"10999.25"});
}

void TestCsvExchange::badLinkLateInTheFileWritesNothing()
{
    const QString path = dir.filePath("active.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Наименование;Пользователь\r\n");
    for (int i = 0; i < 10000; ++i)
        file.write(QStringLiteral("Сеанс %1;%2\r\n").arg(i).arg(i == 8999 ? "nobody" : (i % 2 ? "admin" : "storekeeper")).toUtf8());
    file.close();
    const QString before = db.query("SELECT count(*) FROM s_content.dict_active_users").value(0);
    CsvDataImporter importer;
    importer.setSeparator(";");
    importer.importEntityByProtocol(21, QStringLiteral("АктивныеПользователи"), path);
    QVERIFY(importer.getError());
    QCOMPARE(importer.getLastErrorText(),
             QString::fromUtf8("Ошибка получения записи справочника Пользователи по значению <b>nobody</b> поля "
                               "<b>Логин</b>."));
    QCOMPARE(db.query("SELECT count(*) FROM s_content.dict_active_users").value(0), before);

    // Without the bad row every link resolves to the right user; the
    // regulation leads to the protocol and its main entity.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Наименование;Пользователь\r\nА;admin\r\nБ;storekeeper\r\n");
    file.close();
    CsvDataImporter good;
    good.setSeparator(";");
    good.import(1, path);
    QVERIFY2(!good.getError(), qPrintable(good.getLastErrorText()));
    QCOMPARE(db.query("SELECT name || '=' || user_id FROM s_content.dict_active_users WHERE name IN ('А','Б') "
                      "ORDER BY name"),
             (QStringList{"А=1", "Б=2"}));
}

// Without the transaction the rows before a failure stay; the trim options
// strip the values written (the search runs on the untrimmed value).
void TestCsvExchange::withoutTransactionAndTrimmed()
{
    const QString path = dir.filePath("loose.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Наименование;Пользователь\r\nР1;admin\r\nР2;admin\r\nР3;nobody\r\nР4;admin\r\n");
    file.close();
    CsvDataImporter loose;
    loose.setSeparator(";");
    loose.setMakeInTransaction(false);
    loose.importEntityByProtocol(21, QStringLiteral("АктивныеПользователи"), path);
    QVERIFY(loose.getError());
    QCOMPARE(db.query("SELECT name FROM s_content.dict_active_users WHERE name LIKE 'Р_' ORDER BY name"),
             (QStringList{"Р1", "Р2"}));
    // A second call on a failed importer writes nothing.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Наименование;Пользователь\r\n  Т  ;admin\r\n");
    file.close();
    loose.importEntityByProtocol(21, QStringLiteral("АктивныеПользователи"), path);
    QCOMPARE(db.query("SELECT count(*) FROM s_content.dict_active_users WHERE name LIKE '%Т%'"), QStringList{"0"});

    CsvDataImporter trimmed;
    trimmed.setSeparator(";");
    trimmed.setTrimValuesBegin(true);
    trimmed.setTrimValuesEnd(true);
    trimmed.importEntityByProtocol(21, QStringLiteral("АктивныеПользователи"), path);
    QVERIFY2(!trimmed.getError(), qPrintable(trimmed.getLastErrorText()));
    QCOMPARE(db.query("SELECT '[' || name || ']' FROM s_content.dict_active_users WHERE name LIKE '%Т%'"),
             QStringList{"[Т]"});
}

// A price the number field cannot read ("3,5" with a decimal comma, as a
// spreadsheet of a Russian locale writes it; "12abc"; "1 234.50") was
// stored as 0.00 and the import told a success; "nan" was stored as NaN. The import is refused,
// naming the value, the field and the file's line; nothing is stored.
void TestCsvExchange::aNumberItsFieldCannotReadIsRefused_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("stored");
    QTest::newRow("decimal comma") << "3,5" << QString();
    QTest::newRow("letters after the digits") << "12abc" << QString();
    QTest::newRow("a blank between thousands") << "1 234.50" << QString();
    QTest::newRow("hexadecimal") << "0x10" << QString();
    QTest::newRow("not a number") << "nan" << QString();
    QTest::newRow("infinity") << "-inf" << QString();
    QTest::newRow("decimal point") << "3.5" << "3.50";
    QTest::newRow("exponent") << "2.5e2" << "250.00";
    QTest::newRow("below the cents") << "1e-7" << "0.00";
}

void TestCsvExchange::aNumberItsFieldCannotReadIsRefused()
{
    QFETCH(QString, price);
    QFETCH(QString, stored);
    const QString name = QStringLiteral("Ценовой товар");
    db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE name = '%1'").arg(name));
    const auto cleanup = qScopeGuard([&] { db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE name = '%1'").arg(name)); });
    const QString path = dir.filePath("prices.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("Наименование;ИдентификаторРодительскойЗаписи;Цена\n%1;;%2\n").arg(name, price).toUtf8());
    file.close();
    CsvDataImporter importer;
    importer.setSeparator(";");
    importer.importEntityByProtocol(20, QStringLiteral("Номенклатура"), path);
    const QStringList rows =
        db.query(QStringLiteral("SELECT price::text FROM s_content.dict_goods WHERE name = '%1'").arg(name));
    if (stored.isEmpty()) {
        QVERIFY2(importer.getError(), qPrintable(rows.join(QLatin1Char(','))));
        QCOMPARE(importer.getLastErrorText(),
                 QStringLiteral("Значение <b>%1</b> поля <b>Цена</b> (строка 2 файла) не читается как значение "
                                "этого поля.").arg(price));
        QCOMPARE(rows, QStringList());
    } else {
        QVERIFY2(!importer.getError(), qPrintable(importer.getLastErrorText()));
        QCOMPARE(rows, QStringList{stored});
    }
}

// The database refuses the import at its commit (a deferred constraint):
// the import is rolled back and fails with "Ошибка фиксации транзакции.",
// where it used to report a success with nothing kept.
void TestCsvExchange::aRefusedCommitIsAFailure()
{
    const QString path = dir.filePath("refused.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QString::fromUtf8("Наименование;ИдентификаторРодительскойЗаписи;Цена\nОтвергнутый товар;;5\n").toUtf8());
    file.close();
    const QStringList before = db.query("SELECT count(*) || '/' || coalesce(sum(price), 0) FROM s_content.dict_goods");
    QString error;
    QVERIFY2(db.runSql(QString::fromUtf8(refusingCommitSql).arg(QStringLiteral("dict_goods")), &error),
             qPrintable(error));
    CsvDataImporter importer;
    importer.setSeparator(";");
    importer.importEntityByProtocol(20, QStringLiteral("Номенклатура"), path);
    db.runSql(QStringLiteral("DROP TRIGGER zv_refuse_commit ON s_content.dict_goods; "
                             "DROP FUNCTION s_content.zv_refuse_commit()"));
    QVERIFY(importer.getError());
    QCOMPARE(importer.getLastErrorText(), QString::fromUtf8("Ошибка фиксации транзакции."));
    QCOMPARE(db.query("SELECT count(*) || '/' || coalesce(sum(price), 0) FROM s_content.dict_goods"), before);
}

// A text cell is the value, not a database literal: "::" is no cast and
// apostrophes are no quotes. A second import finds the same records by
// those texts and adds none.
void TestCsvExchange::textsArriveAsWritten()
{
    const QString path = dir.filePath("literal.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Наименование;ИдентификаторРодительскойЗаписи;Цена\r\nВинт M6::ГОСТ;;10.50\r\n'в кавычках';;11\r\n"
               "O'Brien's ''двойные'';;12\r\nx::text;;13\r\n");
    file.close();
    const QStringList written{"'в кавычках'|11.00", "O'Brien's ''двойные''|12.00", "x::text|13.00",
                              "Винт M6::ГОСТ|10.50"};
    const QString names = QStringLiteral("SELECT name || '|' || price FROM s_content.dict_goods WHERE name IN "
                                         "('Винт M6::ГОСТ', '''в кавычках''', 'O''Brien''s ''''двойные''''', "
                                         "'x::text') ORDER BY name COLLATE \"C\"");
    for (int run = 0; run < 2; ++run) {
        CsvDataImporter importer;
        importer.setSeparator(";");
        importer.importEntityByProtocol(20, QStringLiteral("Номенклатура"), path);
        QVERIFY2(!importer.getError(), qPrintable(importer.getLastErrorText()));
        QCOMPARE(db.query(names), written);
    }
    QCOMPARE(db.query("SELECT count(*) FROM s_content.dict_goods WHERE name IN ('Винт M6', 'в кавычках', 'x')"),
             QStringList{"0"});
}

// Text after a closing quote belongs to its value, as Python's csv module
// and LibreOffice read it: the quoted value used to run on into the next
// line, and two rows came in as one ("Данные успешно импортированы.").
void TestCsvExchange::textAfterAClosingQuoteStaysInItsRecord_data()
{
    QTest::addColumn<QString>("quote");
    QTest::newRow("quotation mark") << "\"";
    QTest::newRow("apostrophe") << "'";
}

void TestCsvExchange::textAfterAClosingQuoteStaysInItsRecord()
{
    QFETCH(QString, quote);
    const QString path = dir.filePath("tail.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("Наименование;Цена\n%1Хвост после кавычки%1x;21\n%1Норм тест%1;22\n").arg(quote).toUtf8());
    file.close();
    CsvDataImporter importer;
    importer.setSeparator(";");
    importer.setTextSeparator(quote);
    importer.importEntityByProtocol(20, QStringLiteral("Номенклатура"), path);
    QVERIFY2(!importer.getError(), qPrintable(importer.getLastErrorText()));
    QCOMPARE(db.query("SELECT name || '|' || price FROM s_content.dict_goods WHERE name LIKE 'Хвост%' OR name LIKE "
                      "'Норм тест%' ORDER BY name"),
             (QStringList{"Норм тест|22.00", "Хвост после кавычкиx|21.00"}));
    QVERIFY(db.runSql("DELETE FROM s_content.dict_goods WHERE name LIKE 'Хвост%' OR name LIKE 'Норм тест%'"));
}

void TestCsvExchange::classifierPositions_data()
{
    QTest::addColumn<bool>("clear");
    QTest::addColumn<bool>("archive");
    QTest::addColumn<QStringList>("positions");
    QTest::addColumn<QString>("count");
    // code|name|archived of classifier 3, then classifier 4 untouched.
    QTest::newRow("update and insert") << false << false
                                       << QStringList{"1|один|f", "2|Два|f", "3|три|f", "4|Четыре|f", "1|д1|f", "2|д2|f"}
                                       << "4";
    QTest::newRow("archive the others") << false << true
                                        << QStringList{"1|один|t", "2|Два|f", "3|три|t", "4|Четыре|f", "1|д1|f",
                                                       "2|д2|f"}
                                        << "4";
    QTest::newRow("clear first") << true << false << QStringList{"2|Два|f", "4|Четыре|f", "1|д1|f", "2|д2|f"}
                                 << "2";
}

// Only the imported classifier's positions are cleared or archived, and
// its catalogue entry gets its position count.
void TestCsvExchange::classifierPositions()
{
    QFETCH(bool, clear);
    QFETCH(bool, archive);
    QFETCH(QStringList, positions);
    QFETCH(QString, count);
    QString error;
    QVERIFY2(db.runSql(QStringLiteral(
                           "DELETE FROM s_content.location_classifiers;"
                           "INSERT INTO s_content.location_classifiers (id_classifier, position_code, name, is_archived) "
                           "VALUES (3, '1', 'один', false), (3, '2', 'два', false), (3, '3', 'три', false),"
                           " (4, '1', 'д1', false), (4, '2', 'д2', false);"),
                       &error),
             qPrintable(error));
    const QString path = dir.filePath("positions.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("КодПозицииКлассификатора;Наименование;Классификатор\r\n2;Два;ОКЕИ\r\n4;Четыре;ОКЕИ\r\n");
    file.close();
    CsvDataImporter importer;
    importer.setSeparator(";");
    importer.setClearBeforeLoad(clear);
    importer.setArchiveOldItems(archive);
    importer.importEntityByProtocol(24, QStringLiteral("ПозицииКлассификаторов"), path);
    QVERIFY2(!importer.getError(), qPrintable(importer.getLastErrorText()));
    QCOMPARE(db.query("SELECT position_code || '|' || name || '|' || CASE WHEN is_archived THEN 't' ELSE 'f' END FROM "
                      "s_content.location_classifiers ORDER BY id_classifier, position_code"),
             positions);
    QCOMPARE(db.query("SELECT count(*) FROM s_content.location_classifiers WHERE is_archived AND end_date = "
                      "current_date"),
             QStringList{archive ? "2" : "0"});
    QCOMPARE(db.query("SELECT record_count FROM s_content.dict_classifiers WHERE id = 3"), QStringList{count});
}

void TestCsvExchange::refusals_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing file") << 0 << QByteArray() << QString::fromUtf8("Файл с данными не найден.");
    QTest::newRow("no regulation") << 1 << QByteArray("a\n") << QString::fromUtf8("Регламент обмена не выбран.");
    QTest::newRow("regulation without rules") << 5 << QByteArray("a\n")
                                              << QString::fromUtf8("Ошибка получения записи настройки конвертации.");
    QTest::newRow("unknown protocol") << 2 << QByteArray("a\n")
                                      << QString::fromUtf8("Ошибка получения информационной структуры приемника.");
    QTest::newRow("unknown column") << 3 << QByteArray("Наименование;Лишнее\n")
                                    << QString::fromUtf8("Не найдено поле сущности <b>Лишнее</b>");
    // A column named twice in the header: which of its values is meant is
    // not known, so nothing is read (the first was taken for every field,
    // each looked up through the whole header for every row).
    QTest::newRow("column named twice") << 3 << QByteArray("Наименование;Цена;Наименование\nА;1;Б\n")
                                        << QString::fromUtf8("Колонка <b>Наименование</b> указана в заголовке файла "
                                                             "дважды (колонки 1 и 3).");
    // An empty file named no column ("Не найдено поле сущности" with no
    // name); a header alone was a success with nothing read.
    QTest::newRow("empty file") << 6 << QByteArray()
                                << QString::fromUtf8("Файл пуст: в нем нет строки заголовка с именами полей.");
    QTest::newRow("header alone") << 3 << QByteArray("Наименование;Цена\r\n\r\n")
                                  << QString::fromUtf8("В файле нет ни одной записи после строки заголовка: "
                                                       "импортировать нечего.");
    QTest::newRow("unknown entity") << 4 << QByteArray("Наименование\n")
                                    << QString::fromUtf8("Ошибка получения правила преобразования (Код 0) протокола "
                                                         "обмена (Код 20).");
}

void TestCsvExchange::refusals()
{
    QFETCH(int, entry);
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    const QString path = dir.filePath("refused.csv");
    QFile::remove(path);
    if (!content.isEmpty() || entry == 6) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QString before = db.query("SELECT count(*) FROM s_content.dict_goods").value(0);
    CsvDataImporter importer;
    importer.setSeparator(";");
    switch (entry) {
    case 0: importer.import(0, path); break;
    case 1: importer.import(0, path); break;
    case 2: importer.importByProtocol(999, path); break;
    case 5: importer.import(2, path); break;
    case 3:
    case 6: importer.importEntityByProtocol(20, QStringLiteral("Номенклатура"), path); break;
    default: importer.importEntityByProtocol(20, QStringLiteral("Нет"), path); break;
    }
    QVERIFY(importer.getError());
    QCOMPARE(importer.getLastErrorText(), text);
    QCOMPARE(db.query("SELECT count(*) FROM s_content.dict_goods").value(0), before);
}

// A record of fewer values than the header has columns is refused whole,
// naming the record, before anything is written (its missing fields were
// stored empty and the import told a success); one of more values too.
// An empty value at the end ("a;") is a value, and empty values past the
// last column (a separator ending the line) lose nothing: both go in.
void TestCsvExchange::aRecordOfAnotherCountOfValuesThanTheHeader_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("fewer values")
        << QString::fromUtf8("Наименование;Цена\nДлина1;1.50\nДлина2\nДлина3;3.50\n")
        << QString::fromUtf8("В записи 2 файла значений меньше (1), чем колонок в заголовке (2): проверьте "
                             "разделитель и ограничитель текста.")
        << QStringList();
    QTest::newRow("fewer values in the last record")
        << QString::fromUtf8("Наименование;Цена\r\nДлина1;1.50\r\nДлина2")
        << QString::fromUtf8("В записи 2 файла значений меньше (1), чем колонок в заголовке (2): проверьте "
                             "разделитель и ограничитель текста.")
        << QStringList();
    QTest::newRow("more values")
        << QString::fromUtf8("Наименование;Цена\nДлина1;1.50\nДлина2;2;50\n")
        << QString::fromUtf8("В записи 2 файла значений больше (3), чем колонок в заголовке (2): проверьте "
                             "разделитель и ограничитель текста.")
        << QStringList();
    QTest::newRow("an empty value at the end")
        << QString::fromUtf8("Наименование;Цена\nДлина1;\nДлина2;2.00\n") << QString()
        << QStringList{QString::fromUtf8("Длина1=-"), QString::fromUtf8("Длина2=2.00")};
    QTest::newRow("a separator ending the line")
        << QString::fromUtf8("Наименование;Цена\nДлина1;1.00;\n") << QString()
        << QStringList{QString::fromUtf8("Длина1=1.00")};
}

void TestCsvExchange::aRecordOfAnotherCountOfValuesThanTheHeader()
{
    QFETCH(QString, content);
    QFETCH(QString, error);
    QFETCH(QStringList, stored);
    const QString path = dir.filePath("length.csv");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content.toUtf8());
    }
    const auto written = [this]() {
        return db.query(QString::fromUtf8("SELECT name || '=' || coalesce(price::text, '-') FROM s_content.dict_goods "
                                          "WHERE name LIKE 'Длина%' ORDER BY name"));
    };
    QVERIFY(db.runSql(QString::fromUtf8("DELETE FROM s_content.dict_goods WHERE name LIKE 'Длина%'")));
    CsvDataImporter importer;
    importer.setSeparator(";");
    importer.importEntityByProtocol(20, QStringLiteral("Номенклатура"), path);
    QCOMPARE(importer.getError(), !error.isEmpty());
    QCOMPARE(importer.getLastErrorText(), error);
    QCOMPARE(written(), stored);
    QVERIFY(db.runSql(QString::fromUtf8("DELETE FROM s_content.dict_goods WHERE name LIKE 'Длина%'")));
}

// The import of one entity by its protocol (an exchange package's CSV
// file) reads its information structures with their progress in the wait
// dialog, the entities' count first; the import by a regulation reads its
// structure whole without it, as its reading on demand would show nothing.
void TestCsvExchange::theStructuresShowTheirReadingByEntryPoint_data()
{
    QTest::addColumn<bool>("byEntity");
    QTest::addColumn<bool>("reading");
    QTest::newRow("one entity by its protocol") << true << true;
    QTest::newRow("by a regulation") << false << false;
}

void TestCsvExchange::theStructuresShowTheirReadingByEntryPoint()
{
    QFETCH(bool, byEntity);
    QFETCH(bool, reading);
    const QString path = dir.filePath("progress.csv");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("Наименование;Пользователь\r\nПрогресс;admin\r\n");
    }
    QStringList texts;
    const auto hook = connect(systemUtils, &SystemUtils::setupWaitDialogProgressInGui, this,
                              [&texts](QString text, qlonglong total) {
                                  texts << QStringLiteral("%1 (%2)").arg(text).arg(total);
                              },
                              Qt::DirectConnection);
    CsvDataImporter importer;
    importer.setSeparator(";");
    if (byEntity)
        importer.importEntityByProtocol(21, QStringLiteral("АктивныеПользователи"), path);
    else
        importer.import(1, path);
    disconnect(hook);
    QVERIFY2(!importer.getError(), qPrintable(importer.getLastErrorText()));
    QVERIFY(db.runSql(QString::fromUtf8("DELETE FROM s_content.dict_active_users WHERE name = 'Прогресс'")));
    const QString entities = QString::fromUtf8("Чтение данных сущностей... (%1)")
                                 .arg(db.query("SELECT count(*) FROM s_content.dict_is_entities WHERE structure_id = 1 "
                                               "AND NOT deletion_mark")
                                          .value(0));
    // The structure's reading (its entities, their fields, then its
    // conversion rules) comes before the import's one text.
    QStringList expected;
    if (reading)
        expected << entities << QString::fromUtf8("Чтение данных реквизитов... (0)");
    expected << QString::fromUtf8("Импорт данных... (1)");
    QStringList shown;
    for (const QString &text : qAsConst(texts))
        if (!text.startsWith(QString::fromUtf8("Чтение правил преобразования")))
            shown << text;
    QCOMPARE(shown.join(QLatin1Char('|')), expected.join(QLatin1Char('|')));
    QCOMPARE(texts.size() > shown.size(), reading);
}

void TestCsvExchange::anOverlongRecordIsRefused_data()
{
    // The file: head, unit repeated, tail.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("unit");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<QString>("text");
    const int past = int(csv::MaxRecordBytes / 2 + 1);
    const QByteArray header = QString::fromUtf8("Наименование;ИНН\n").toUtf8();
    QTest::newRow("one line of values, no line break")
        << QByteArray() << QByteArray("a;") << past << QByteArray() << csv::recordTooLongMessage(1);
    QTest::newRow("a good row, then an overlong one")
        << header + QString::fromUtf8("Первая;997801\n").toUtf8() << QByteArray("x;") << past << QByteArray("\n")
        << csv::recordTooLongMessage(3);
    QTest::newRow("a quoted name going on over lines")
        << header + '"' << QByteArray(1023, 'x') + '\n' << past / 512 << QByteArray("\";997802\n")
        << csv::recordTooLongMessage(2);
}

// A received file whose record runs on past the bound is refused with that
// record's line before anything is written, without reading it whole (a
// 300 MB line took the import to 9 GB and out of memory).
void TestCsvExchange::anOverlongRecordIsRefused()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, unit);
    QFETCH(int, repeat);
    QFETCH(QByteArray, tail);
    QFETCH(QString, text);
    const QString path = dir.filePath("overlong.csv");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(head);
        file.write(unit.repeated(repeat));
        file.write(tail);
    }
    const QString count = QStringLiteral("SELECT count(*) FROM s_content.dict_organizations");
    const QString before = db.query(count).value(0);
    CsvDataImporter importer;
    importer.setSeparator(";");
    importer.importEntityByProtocol(30, QStringLiteral("Организации"), path);
    QVERIFY(importer.getError());
    QCOMPARE(importer.getLastErrorText(), text);
    QCOMPARE(db.query(count).value(0), before);
    QFile::remove(path);
}

// A row whose update the database refuses (another organization's unique
// tax number, after a row updated by the same prepared statement) fails the
// import, writes nothing, and the unique error's signal names the field.
void TestCsvExchange::refusedUpdateNamesItsField()
{
    const QString path = dir.filePath("organizations.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QString::fromUtf8("Наименование;ИНН\nАО «Василёк»;7701000002\nООО «Ромашка»;7701000002\n").toUtf8());
    file.close();
    const QStringList before = db.query("SELECT name || '|' || inn FROM s_content.dict_organizations ORDER BY id");
    // The spy keeps the captions as the helper's own init registers them.
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
    QSignalSpy uniques(objectDataHelper, &ObjectDataHelper::showErrorMessageWithUniques);
    CsvDataImporter importer;
    importer.setSeparator(";");
    importer.importEntityByProtocol(29, QStringLiteral("Организации"), path);
    QVERIFY(importer.getError());
    QCOMPARE(importer.getLastErrorText(), QString::fromUtf8("Ошибка обновления данных в <b>Организации</b>."));
    QCOMPARE(uniques.count(), 1);
    const QMap<QString, QString> captions = uniques.first().at(1).value<QMap<QString, QString>>();
    QVERIFY2(captions.value(QStringLiteral("inn")).contains(QString::fromUtf8("ИНН")),
             qPrintable(QStringList(captions.values()).join(',')));
    QCOMPARE(db.query("SELECT name || '|' || inn FROM s_content.dict_organizations ORDER BY id"), before);
}

// A record the import updates gets the import's time as its version: a
// form that read it before sees that it changed under it and does not
// save its older copy over the import.
void TestCsvExchange::anUpdatedRecordGetsANewVersion()
{
    // Protocol 28 updates the goods catalogue, found by name, with a price.
    QString error;
    QVERIFY2(db.runSql(QString::fromUtf8(
                           "INSERT INTO s_content.dict_is_entities (id, structure_id, name, alias, deletion_mark) VALUES "
                           "  (11, 1, 'Каталог товаров', 'КаталогТоваров', false);"
                           "INSERT INTO s_content.dict_is_entity_fields (id, entity_id, structure_id, is_group, "
                           "  field_class_id, name, alias) VALUES (34, 11, 1, false, 1, 'Наименование', 'Наименование'),"
                           "  (35, 11, 1, false, 1, 'Цена', 'Цена');"
                           "INSERT INTO s_content.part_is_field_types (link, base_type_id, entity_id) VALUES "
                           "  (34, 1, NULL), (35, 1, NULL);"
                           "INSERT INTO s_content.dict_classifiers (id, name, metaview, data_table_alias, is_group, "
                           "  abbreviation) VALUES (5, 'Каталог', 'КаталогТоваров', 'КаталогТоваров', false, 'КТ');"
                           "INSERT INTO s_content.dict_exchange_protocols (id, name, db_structure_id, "
                           "  external_structure_id, main_entity_id) VALUES (28, 'CSV каталог', 1, 1, 11);"
                           "INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, "
                           "  external_entity_id, is_export_rule, replace_existing) VALUES "
                           "  (281, 'КаталогТоваров', 28, 11, 11, false, true);"
                           "INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, "
                           "  db_field_id, external_field_id, perform_search, is_group) VALUES "
                           "  (281, 'Наименование', 281, 34, 34, true, false), (282, 'Цена', 281, 35, 35, false, false);"
                           "UPDATE s_content.dict_catalogue SET version_stamp = '2024-03-05 10:20:30' "
                           "  WHERE name = 'Бытовая химия';"),
                       &error),
             qPrintable(error));
    const QString path = dir.filePath("catalogue.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QString::fromUtf8("Наименование;Цена\nБытовая химия;7\n").toUtf8());
    file.close();
    CsvDataImporter importer;
    importer.setSeparator(";");
    importer.importEntityByProtocol(28, QString::fromUtf8("КаталогТоваров"), path);
    QVERIFY2(!importer.getError(), qPrintable(importer.getLastErrorText()));
    QCOMPARE(importer.getCountUpdatedItems(), 1);
    QCOMPARE(db.query(QString::fromUtf8("SELECT price::text || '|' || (version_stamp > '2024-03-06') "
                                        "FROM s_content.dict_catalogue WHERE name = 'Бытовая химия'")),
             QStringList{QStringLiteral("7.00|true")});
}

// A file of users with a password and a salt column, under a protocol
// that maps them: the import writes neither, so the user found by his login
// keeps his stored digest and a new user has none (he cannot log in until
// the administrator sets a password). Before, the file's values were
// written, and whoever made the file logged in as that user.
void TestCsvExchange::usersComeWithoutPasswords()
{
    QString error;
    QVERIFY2(db.runSql(QString::fromUtf8(
                           "INSERT INTO s_content.dict_is_entities (id, structure_id, name, alias, deletion_mark) VALUES "
                           "  (12, 1, 'Пользователи с паролем', 'Пользователи', false);"
                           "INSERT INTO s_content.dict_is_entity_fields (id, entity_id, structure_id, is_group, "
                           "  field_class_id, name, alias) VALUES (36, 12, 1, false, 1, 'Логин', 'Логин'),"
                           "  (37, 12, 1, false, 1, 'Наименование', 'Наименование'),"
                           "  (38, 12, 1, false, 1, 'Пароль', 'Пароль'), (39, 12, 1, false, 1, 'Соль', 'Соль');"
                           "INSERT INTO s_content.part_is_field_types (link, base_type_id, entity_id) VALUES "
                           "  (36, 1, NULL), (37, 1, NULL), (38, 1, NULL), (39, 1, NULL);"
                           "INSERT INTO s_content.dict_exchange_protocols (id, name, db_structure_id, "
                           "  external_structure_id, main_entity_id) VALUES (32, 'CSV пользователи', 1, 1, 12);"
                           "INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, "
                           "  external_entity_id, is_export_rule, replace_existing) VALUES "
                           "  (321, 'Пользователи', 32, 12, 12, false, true);"
                           "INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, "
                           "  db_field_id, external_field_id, perform_search, is_group) VALUES "
                           "  (321, 'Логин', 321, 36, 36, true, false), (322, 'Наименование', 321, 37, 37, false, false),"
                           "  (323, 'Пароль', 321, 38, 38, false, false), (324, 'Соль', 321, 39, 39, false, false);"
                           "INSERT INTO s_content.dict_users (id, name, login, password_hash, salt) VALUES "
                           "  (6700, 'Прежнее имя', 'csv-known', 'stored-digest-6700', 'stored-salt-6700');"),
                       &error),
             qPrintable(error));
    const QString path = dir.filePath("users.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QString::fromUtf8("Логин;Наименование;Пароль;Соль\n"
                                 "csv-known;Знакомый;forged-digest;forged-salt\n"
                                 "csv-new;Новый;forged-digest;forged-salt\n")
                   .toUtf8());
    file.close();
    CsvDataImporter importer;
    importer.setSeparator(";");
    importer.importEntityByProtocol(32, QStringLiteral("Пользователи"), path);
    QVERIFY2(!importer.getError(), qPrintable(importer.getLastErrorText()));
    QCOMPARE(importer.getCountUpdatedItems(), 1);
    QCOMPARE(importer.getCountInsertesItems(), 1);
    QCOMPARE(db.query(QStringLiteral("SELECT login || '|' || name || '|' || coalesce(password_hash, '') || '|' || "
                                     "coalesce(salt, '') FROM s_content.dict_users WHERE login LIKE 'csv-%' ORDER BY login")),
             (QStringList{QStringLiteral("csv-known|Знакомый|stored-digest-6700|stored-salt-6700"),
                          QStringLiteral("csv-new|Новый||")}));
}

// An open form narrowed the organizations to one row: the export writes
// that row alone and leaves the unit as the form had it.
void TestCsvExchange::exportWritesTheSharedUnitAsTheCallerNarrowedIt()
{
    const QStringList narrowed{QString::fromUtf8("Организации.Код = 1")};
    ObjectDataUnit *unit = organizations(narrowed);
    QVERIFY(unit);
    QCOMPARE(unit->getDataItemsCount(), 1);
    const QString path = dir.filePath("narrowed.csv");
    QString text;
    QVERIFY2(CsvDataExporter::exportDataToFile(";", path, 22, text), qPrintable(text));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.value(1).section(';', 0, 0),
             db.query("SELECT uuid FROM s_content.dict_organizations WHERE id = 1").value(0));
    QCOMPARE(unit->getWhereConditions(), narrowed);
    QCOMPARE(unit->getDataItemsCount(), 1);
}

void TestCsvExchange::exportIsReadByPython_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("bound");
    QTest::newRow("the table's order kept") << 1 << false;
    QTest::newRow("paged by view and id") << 0 << false;
    // A form's filter may bind its values: each page keeps them.
    QTest::newRow("paged under a bound condition") << 0 << true;
}

// 2,500 organizations, many sharing one name, ids of different lengths:
// both ways of paging write every row exactly once.
void TestCsvExchange::exportIsReadByPython()
{
    QFETCH(int, answer);
    QFETCH(bool, bound);
    int asked = 0;
    const QMetaObject::Connection question = connect(
        systemUtils, &SystemUtils::showQuestionMessageInGui, this,
        [&](QString, int *result, QString, QString, QString, QStringList, int, int, bool) {
            ++asked;
            *result = answer;
        },
        Qt::DirectConnection);
    QString error;
    if (answer == 1)
    QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content.dict_organizations (name, inn) SELECT "
                                      "CASE WHEN g % 3 = 0 THEN 'Одинаковое; имя' ELSE 'Орг ' || g END, "
                                      "CASE WHEN g % 5 = 0 THEN NULL ELSE (7000000000 + g)::text END "
                                      "FROM generate_series(1, 2498) g"),
                       &error),
             qPrintable(error));
    // The caller's unit, all rows under a condition of its own: the paging
    // by key leaves it with that condition and every row.
    const QStringList all{bound ? QString::fromUtf8("Организации.Код > :least")
                                : QString::fromUtf8("Организации.Код > 0")};
    ObjectDataUnit *unit = organizations(all);
    QVERIFY(unit);
    if (bound)
        unit->refresh(all, QueryBindValueList{QueryBindValue(QStringLiteral("least"), 0)});
    QCOMPARE(unit->getDataItemsCount(), 2500);
    const QString path = dir.filePath("orgs.csv");
    QString text;
    const bool exported = CsvDataExporter::exportDataToFile(";", path, 22, text);
    disconnect(question);
    QVERIFY2(exported, qPrintable(text));
    QVERIFY(text.isEmpty());
    QCOMPARE(asked, 1);
    QCOMPARE(unit->getWhereConditions(), all);
    QCOMPARE(unit->getDataItemsCount(), 2500);
    QProcess process;
    process.start(python(), {QStringLiteral("-c"),
                             QStringLiteral("import csv,sys\n"
                                            "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8'),"
                                            "delimiter=';'))\n"
                                            "ids=[r[0] for r in rows[1:]]\n"
                                            "print(rows[0]); print(len(ids), len(set(ids)))\n"),
                             path});
    QVERIFY(process.waitForFinished(60000));
    const QStringList out = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
    QCOMPARE(out.value(0), QString::fromUtf8("['УУИД', 'Наименование', 'ИНН']"));
    QCOMPARE(out.value(1), QStringLiteral("2500 2500"));
    // A value holding the separator is quoted (it used to become a comma).
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(QString::fromUtf8(";\"Одинаковое; имя\";").toUtf8()));
}

// Another session holds a table the export reads longer than the export
// waits: a protocol dictionary, the exported table, or (from the first row
// on) the rules a link cell is read through. The export fails naming what
// it could not read, and the file it was to replace stays: the rows it
// could not read read as none, so the package went without its file, the
// single file without its rows, a link cell empty, told as success.
void TestCsvExchange::aReadThatFailsFailsTheExport_data()
{
    QTest::addColumn<bool>("directory");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("atTheRows");
    QTest::addColumn<QString>("error");
    QTest::newRow("the entity rules") << true << 23 << "dict_entity_conversion_rules" << false
                                      << "Ошибка чтения справочника <b>ПравилаПреобразованияСущностей</b>";
    QTest::newRow("the field rules") << true << 23 << "dict_field_conversion_rules" << false
                                     << "Ошибка чтения справочника <b>ПравилаПреобразованияПолей</b>";
    QTest::newRow("a link's rules") << true << 23 << "dict_entity_conversion_rules" << true
                                    << "Ошибка чтения справочника <b>ПравилаПреобразованияСущностей</b>";
    // The rules' count does not read their protocols; the read of the rule
    // does: the cell went out as the organisation's name, not its ИНН.
    QTest::newRow("a link's rule read") << true << 23 << "dict_exchange_protocols" << true
                                        << "Ошибка чтения справочника <b>ПравилаПреобразованияСущностей</b>";
    QTest::newRow("the protocol of one file") << false << 22 << "dict_exchange_protocols" << false
                                              << "Ошибка чтения справочника <b>ПротоколыОбмена</b>";
    QTest::newRow("the rows of one file") << false << 22 << "dict_organizations" << false
                                          << "Ошибка чтения записей таблицы <b>Организации</b>";
}

void TestCsvExchange::aReadThatFailsFailsTheExport()
{
    QFETCH(bool, directory);
    QFETCH(int, protocol);
    QFETCH(QString, table);
    QFETCH(bool, atTheRows);
    QFETCH(QString, error);
    QTemporaryDir out;
    const QString path = out.filePath(QString::fromUtf8("Заказы.csv"));
    const QString single = out.filePath(QStringLiteral("one.csv"));
    for (const QString &name : {path, single}) {
        QFile older(name);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older\n");
    }
    std::optional<zvtest::TableLock> lock;
    auto take = [&] {
        lock.emplace(db.name(), QStringLiteral("s_content.") + table);
        return lock->held();
    };
    bool held = false;
    const QMetaObject::Connection rows = connect(
        systemUtils, &SystemUtils::setupWaitDialogProgressInGui, this,
        [&](QString text, qlonglong) {
            if (atTheRows && text == QString::fromUtf8("Формирование строк") && !lock)
                held = take();
        },
        Qt::DirectConnection);
    if (!atTheRows)
        held = take();
    QVERIFY(dbUtils->execQuery(QStringLiteral("SET statement_timeout = '300ms'"), nullptr, true));
    QStringList files;
    QString text;
    const bool exported = directory ? CsvDataExporter::exportDataToDir(";", out.path(), protocol, files, text, false, {})
                                    : CsvDataExporter::exportDataToFile(";", single, protocol, text);
    dbUtils->execQuery(QStringLiteral("RESET statement_timeout"), nullptr, true);
    disconnect(rows);
    lock.reset();
    QVERIFY(held);
    QVERIFY(!exported);
    QCOMPARE(text, error);
    QVERIFY(files.isEmpty());
    for (const QString &name : {path, single}) {
        QFile older(name);
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("older\n"));
    }
}

void TestCsvExchange::exportRefusesAnUnwritableFile()
{
    QString text;
    QVERIFY(!CsvDataExporter::exportDataToFile(";", dir.filePath("missing/dir/x.csv"), 22, text));
    QCOMPARE(text, QString::fromUtf8("Ошибка открытия файла %1").arg(dir.filePath("missing/dir/x.csv")));
    QVERIFY(!CsvDataExporter::exportDataToFile("", "x.csv", 0, text));
    QCOMPARE(text, QString::fromUtf8("Не указан протокол обмена."));
    QVERIFY(!CsvDataExporter::exportDataToFile("", "x.csv", 22, text));
    QCOMPARE(text, QString::fromUtf8("Не указан разделитель данных CSV файла."));
}

void TestCsvExchange::exportToDirectory()
{
    QStringList files;
    QString text;
    QVERIFY(!CsvDataExporter::exportDataToDir(";", "   ", 22, files, text, false, {}));
    QCOMPARE(text, QString::fromUtf8("Не указан каталог для сохранения данных."));
    QVERIFY2(CsvDataExporter::exportDataToDir(";", dir.path(), 22, files, text, false, {}), qPrintable(text));
    QCOMPARE(files, QStringList{dir.path() + QString::fromUtf8("/Организации.csv")});
    QFile file(files.value(0));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readLine(), QByteArray("\xef\xbb\xbf") + QString::fromUtf8("УУИД;Наименование;ИНН\n").toUtf8());

    // Orders: the organization link written as the organization's search
    // field (its tax number) under one header, and as the plain value under
    // a rule without a search field; the list grows.
    QVERIFY2(CsvDataExporter::exportDataToDir(";", dir.path() + "/", 23, files, text, false, {}), qPrintable(text));
    QCOMPARE(files.size(), 2);
    QFile orders(files.value(1));
    QVERIFY(orders.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(orders.readAll()),
             QString::fromUtf8("\xef\xbb\xbfНомер;Организация;Наименование\nЗ-0001;7701000001;ООО «Ромашка»\n"));

    // A rule's own export query with a parameter of the caller (a text
    // bound as the number it reads as).
    QStringList one;
    // A directory that does not exist: the file cannot be opened, an error.
    QVERIFY(!CsvDataExporter::exportDataToDir(";", dir.filePath("one"), 25, one, text, false, {{"org", "2"}}));
    QVERIFY2(text.startsWith(QString::fromUtf8("Ошибка открытия файла ")), qPrintable(text));
    QVERIFY(one.isEmpty());
    QVERIFY(QDir().mkpath(dir.filePath("one")));
    QVERIFY2(CsvDataExporter::exportDataToDir(";", dir.filePath("one"), 25, one, text, false, {{"org", "2"}}),
             qPrintable(text));
    QFile single(one.value(0));
    QVERIFY(single.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(single.readAll()), QString::fromUtf8("\xef\xbb\xbfНаименование\nАО «Василёк»\n"));
}

// The caller's parameters reach the rule's query as they are given: a
// text stays text (an INN with its leading digits, a name), a list is one
// placeholder per value, and a value the query cannot take ("1.5" or a
// name for a number) refuses the export naming the parameter; none of
// them becomes 0 or is cut to a whole number.
void TestCsvExchange::directoryExportBindsParametersAsGiven_data()
{
    QTest::addColumn<QVariantMap>("parameters");
    QTest::addColumn<QString>("expected");
    QTest::newRow("inn as text") << QVariantMap{{"inn", "7701000001"}, {"codes", QVariantList{}}}
                                 << QString::fromUtf8("ООО «Ромашка»");
    QTest::newRow("codes as a list") << QVariantMap{{"inn", "нет такого"}, {"codes", QVariantList{2}}}
                                     << QString::fromUtf8("АО «Василёк»");
    QTest::newRow("1.5 for a code") << QVariantMap{{"inn", "-"}, {"codes", "1.5"}} << QString("codes = «1.5»");
    QTest::newRow("a name for a code") << QVariantMap{{"inn", "-"}, {"codes", QString::fromUtf8("Иванов")}}
                                       << QString::fromUtf8("codes = «Иванов»");
}

void TestCsvExchange::directoryExportBindsParametersAsGiven()
{
    QFETCH(QVariantMap, parameters);
    QFETCH(QString, expected);
    QTemporaryDir out;
    QStringList files;
    QString text;
    const bool exported = CsvDataExporter::exportDataToDir(";", out.path(), 36, files, text, false, parameters);
    if (expected.contains(QString::fromUtf8(" = «"))) {
        QVERIFY(!exported);
        QVERIFY2(text.contains(expected), qPrintable(text));
        QVERIFY(files.isEmpty());
        return;
    }
    QVERIFY2(exported, qPrintable(text));
    QCOMPARE(files.size(), 1);
    QFile file(files.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), QString::fromUtf8("\xef\xbb\xbfНаименование\n") + expected + "\n");
}

// Both CSV exports on a device that refuses every byte and on a disk that
// takes no more: false with the system's reason, no file left under the
// name, a file it was to replace as it was.
void TestCsvExchange::exportOnAFullDisk()
{
    QString text;
    if (QFileInfo::exists("/dev/full")) {
        QVERIFY(!CsvDataExporter::exportDataToFile(";", "/dev/full", 22, text));
        QVERIFY2(text.contains("No space left on device"), qPrintable(text));
    }
    FullDisk disk;
    if (!disk.isValid())
        QSKIP(qPrintable(disk.reason()));
    const QString old = disk.filePath("Организации.csv");
    {
        QFile file(old);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("older;export\n");
    }
    QVERIFY(disk.fill());
    text.clear();
    QVERIFY(!CsvDataExporter::exportDataToFile(";", old, 22, text));
    QVERIFY2(text.contains("No space left on device"), qPrintable(text));
    QStringList files;
    text.clear();
    QVERIFY(!CsvDataExporter::exportDataToDir(";", disk.path(), 22, files, text, false, {}));
    QVERIFY2(text.contains("No space left on device"), qPrintable(text));
    QVERIFY(files.isEmpty());
    QFile file(old);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("older;export\n"));
    QCOMPARE(disk.entries(), QStringList{QString::fromUtf8("Организации.csv")});
}

// The directory export shows its rows in the wait dialog ("Формирование
// строк", one step per row from 0), and an export rule whose entity has no
// record names the entity's code.
void TestCsvExchange::directoryExportShowsItsRowsAndNamesAMissingEntity()
{
    QStringList progress;
    QList<qlonglong> steps;
    const QMetaObject::Connection setup =
        connect(systemUtils, &SystemUtils::setupWaitDialogProgressInGui, this,
                [&](QString text, qlonglong total) { progress << QStringLiteral("%1:%2").arg(text).arg(total); },
                Qt::DirectConnection);
    const QMetaObject::Connection refresh =
        connect(systemUtils, &SystemUtils::refreshWaitDialogInGui, this,
                [&](qlonglong current, bool *running, bool) {
                    if (current >= 0) // -1: the waits of the database layer
                        steps << current;
                    if (running)
                        *running = true;
                },
                Qt::DirectConnection);
    QTemporaryDir out;
    QStringList files;
    QString text;
    const bool exported = CsvDataExporter::exportDataToDir(";", out.path(), 23, files, text, false, {});
    disconnect(setup);
    disconnect(refresh);
    QVERIFY2(exported, qPrintable(text));
    QCOMPARE(progress, QStringList{QString::fromUtf8("Формирование строк:1")});
    QCOMPARE(steps, QList<qlonglong>{0});

    QString error;
    QVERIFY2(db.runSql(QString::fromUtf8(
                           "INSERT INTO s_content.dict_exchange_protocols (id, name, db_structure_id, "
                           "external_structure_id, main_entity_id) VALUES (40, 'CSV без сущности', 1, 1, 2);"
                           "INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, "
                           "external_entity_id, is_export_rule, replace_existing) VALUES "
                           "(401, 'Без сущности', 40, NULL, 2, true, true);"
                           "INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, "
                           "db_field_id, external_field_id, perform_search, is_group) VALUES "
                           "(401, 'Наименование', 401, 5, 5, false, false)"),
                       &error),
             qPrintable(error));
    QVERIFY(!CsvDataExporter::exportDataToDir(";", out.path(), 40, files, text, false, {}));
    QCOMPARE(text, QString::fromUtf8("Ошибка получения сущности информационной структуры по коду 0."));
}

void TestCsvExchange::aRuleWithoutAFileNameFails_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("entity");
    QTest::addColumn<QStringList>("written"); // the files of the list
    // Two export rules of one entity: the first has the entity's alias and
    // writes its file; the second has none, instead of writing its file
    // over the first one's.
    QTest::newRow("a second rule of the entity")
        << QString::fromUtf8("INSERT INTO s_content.dict_exchange_protocols (id, name, db_structure_id, "
                             "external_structure_id, main_entity_id) VALUES (41, 'CSV два правила', 1, 1, 2);"
                             "INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, "
                             "external_entity_id, is_export_rule, replace_existing) VALUES "
                             "(411, 'Организации по имени', 41, 2, 2, true, true),"
                             "(412, 'Организации по ИНН', 41, 2, 2, true, true);"
                             "INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, "
                             "db_field_id, external_field_id, perform_search, is_group) VALUES "
                             "(411, 'Наименование', 411, 5, 5, false, false), (412, 'ИНН', 412, 6, 6, false, false)")
        << 41 << 2 << QStringList{QString::fromUtf8("Организации.csv")};
    // The alias makes the file name: one that is no plain word would
    // write outside the directory.
    QTest::newRow("an alias that leaves the directory")
        << QString::fromUtf8("INSERT INTO s_content.dict_is_entities (id, structure_id, name, alias, deletion_mark) "
                             "VALUES (12, 1, 'Побег', '../Побег', false);"
                             "INSERT INTO s_content.dict_exchange_protocols (id, name, db_structure_id, "
                             "external_structure_id, main_entity_id) VALUES (42, 'CSV побег', 1, 1, 12);"
                             "INSERT INTO s_content.dict_entity_conversion_rules (id, name, protocol_id, db_entity_id, "
                             "external_entity_id, is_export_rule, replace_existing) VALUES "
                             "(421, 'Побег', 42, 12, 12, true, true);"
                             "INSERT INTO s_content.dict_field_conversion_rules (id, name, parent_conversion_rule_id, "
                             "db_field_id, external_field_id, perform_search, is_group) VALUES "
                             "(421, 'Наименование', 421, 5, 5, false, false)")
        << 42 << 12 << QStringList();
}

// An export rule whose entity's alias can be no file name fails the
// export with the alias message; the files written before stay.
void TestCsvExchange::aRuleWithoutAFileNameFails()
{
    QFETCH(QString, sql);
    QFETCH(int, protocol);
    QFETCH(int, entity);
    QFETCH(QStringList, written);
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("DELETE FROM s_content.dict_field_conversion_rules WHERE id IN (411, 412, 421);"
                                 "DELETE FROM s_content.dict_entity_conversion_rules WHERE id IN (411, 412, 421);"
                                 "DELETE FROM s_content.dict_exchange_protocols WHERE id IN (41, 42);"
                                 "DELETE FROM s_content.dict_is_entities WHERE id = 12"));
    });
    QString error;
    QVERIFY2(db.runSql(sql, &error), qPrintable(error));
    QTemporaryDir out;
    const QString inner = out.filePath(QStringLiteral("inner"));
    QVERIFY(QDir().mkpath(inner));
    QStringList files;
    QString text;
    QVERIFY(!CsvDataExporter::exportDataToDir(";", inner, protocol, files, text, false, {}));
    QCOMPARE(text, QString::fromUtf8("Ошибка получения псевдонима сущности (код %1) информационной структуры")
                       .arg(entity));
    QStringList expected;
    for (const QString &name : written)
        expected << inner + QLatin1Char('/') + name;
    QCOMPARE(files, expected);
    QCOMPARE(QDir(inner).entryList(QDir::Files), written);
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList());
    if (!files.isEmpty()) {
        QFile file(files.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readLine(), QByteArray("\xef\xbb\xbf") + QString::fromUtf8("Наименование\n").toUtf8());
    }
}

void TestCsvExchange::hostileValuesComeBack_data()
{
    QTest::addColumn<bool>("toDirectory");
    QTest::addColumn<QString>("separator");
    QTest::newRow("one file, ;") << false << ";";
    QTest::newRow("one file, |;|") << false << "|;|";
    QTest::newRow("directory, ;") << true << ";";
    QTest::newRow("directory, comma") << true << ",";
}

// Organizations with hostile names and tax numbers: both exports write
// them so that the platform's reader gives them back as they are stored.
// In the single file, meant for a spreadsheet, no cell starts a formula;
// the directory's files, for other programs, hold the values as stored
// (read so by Python's csv module).
void TestCsvExchange::hostileValuesComeBack()
{
    QFETCH(bool, toDirectory);
    QFETCH(QString, separator);
    const QStringList hostile = csvhostile::values();
    QStringList inserts;
    for (int i = 0; i < hostile.size(); ++i)
        inserts << QStringLiteral("($h$%1$h$, $h$%2$h$)").arg(hostile.at(i), hostile.at(hostile.size() - 1 - i));
    QString error;
    if (db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_organizations WHERE name = '=cmd|'' /C calc''!A0'"))
        == QStringList{QStringLiteral("0")})
        QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content.dict_organizations (name, inn) VALUES ")
                               + inserts.join(QLatin1Char(',')),
                           &error),
                 qPrintable(error));
    QStringList stored = db.query(QStringLiteral("SELECT uuid || '|' || name || '|' || coalesce(inn, '') "
                                                 "FROM s_content.dict_organizations"));
    stored.sort();
    QVERIFY(stored.size() >= hostile.size());

    QString path;
    QString text;
    if (toDirectory) {
        QStringList files;
        QVERIFY2(CsvDataExporter::exportDataToDir(separator, dir.path(), 22, files, text, false, {}), qPrintable(text));
        path = files.value(0);
    } else {
        QVERIFY(organizations());
        path = dir.filePath(QStringLiteral("hostile.csv"));
        QVERIFY2(CsvDataExporter::exportDataToFile(separator, path, 22, text), qPrintable(text));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString content = QString::fromUtf8(file.readAll());
    file.close();
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    if (toDirectory) {
        QProcess process;
        process.start(python(),
                      {QStringLiteral("-c"),
                       QStringLiteral("import csv,json,sys\n"
                                      "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8-sig'),"
                                      "delimiter=sys.argv[2]))\n"
                                      "print(json.dumps(['|'.join(r) for r in rows[1:]]))\n"),
                       path, separator});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QStringList python;
        for (const QJsonValue &row : QJsonDocument::fromJson(process.readAllStandardOutput()).array())
            python << row.toString();
        python.sort();
        QCOMPARE(python, stored);
    } else {
        const QString formula = csvhostile::formulaCell(csvhostile::spreadsheetCells(content, separator));
        QVERIFY2(formula.isNull(), qPrintable(formula));
    }

    const CsvModel model(path, false, separator, QStringLiteral("\""));
    QVERIFY2(model.errorString().isEmpty(), qPrintable(model.errorString()));
    const QStringList columns = model.getColumns();
    QCOMPARE(columns, (QStringList{QString::fromUtf8("УУИД"), QString::fromUtf8("Наименование"),
                                   QString::fromUtf8("ИНН")}));
    QStringList read;
    for (int i = 0; i < model.getRowCount(); ++i)
        read << model.getValues(i).join(QLatin1Char('|'));
    read.sort();
    QVERIFY2(read.size() == stored.size(), qPrintable(QStringLiteral("%1 lines, %2 rows, head: %3").arg(content.count('\n')).arg(model.getRowCount()).arg(content.left(600))));
    QCOMPARE(read, stored);
}

// The files of the directory export go into exchange packages that other
// programs read: a value that starts with a sign, "=" or "@" is written as
// it is stored (no spreadsheet apostrophe in front), Python's csv module
// reads it so, and the platform's import brings it back; a file written
// with the apostrophe before still loads back as it did, a value of its own
// beginning with an apostrophe included.
void TestCsvExchange::directoryFilesHoldTheValuesAsStored()
{
    struct Case
    {
        QString value;
        QString cell;   // as the export writes it
        QString python; // as another program reads it
        QString before; // as the export wrote it before
    };
    const QList<Case> cases{
        {QStringLiteral("-5"), QStringLiteral("-5"), QStringLiteral("-5"), QStringLiteral("\"'-5\"")},
        {QStringLiteral("+7 999"), QStringLiteral("+7 999"), QStringLiteral("+7 999"), QStringLiteral("\"'+7 999\"")},
        {QStringLiteral("=1"), QStringLiteral("=1"), QStringLiteral("=1"), QStringLiteral("\"'=1\"")},
        {QStringLiteral("@x"), QStringLiteral("@x"), QStringLiteral("@x"), QStringLiteral("\"'@x\"")},
        {QStringLiteral("'-5"), QStringLiteral("'-5"), QStringLiteral("'-5"), QStringLiteral("\"''-5\"")},
        // Enclosed for its separator, a value of its own apostrophe before a
        // sign keeps it under one more, which the platform's readers take
        // back (they take one off an enclosed value that so begins).
        {QStringLiteral("'-5;x"), QStringLiteral("\"''-5;x\""), QStringLiteral("''-5;x"),
         QStringLiteral("\"''-5;x\"")},
        {QStringLiteral("a;-b"), QStringLiteral("\"a;-b\""), QStringLiteral("a;-b"), QStringLiteral("\"a;-b\"")},
    };
    auto cleanup = qScopeGuard([this] {
        db.runSql(QStringLiteral("DELETE FROM s_content.dict_organizations WHERE inn LIKE '99770%'"));
    });
    QStringList inserts;
    QStringList stored;
    for (int i = 0; i < cases.size(); ++i) {
        inserts << QStringLiteral("($v$%1$v$, '99770%2')").arg(cases.at(i).value).arg(i);
        stored << QStringLiteral("99770%1|%2").arg(i).arg(cases.at(i).value);
    }
    QString error;
    QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content.dict_organizations (name, inn) VALUES ")
                           + inserts.join(QLatin1Char(',')),
                       &error),
             qPrintable(error));
    const QString names = QStringLiteral(
        "SELECT inn || '|' || name FROM s_content.dict_organizations WHERE inn LIKE '99770%' ORDER BY inn");
    QCOMPARE(db.query(names), stored);

    QTemporaryDir out;
    QStringList files;
    QString text;
    QVERIFY2(CsvDataExporter::exportDataToDir(";", out.path(), 22, files, text, false, {}), qPrintable(text));
    QFile file(files.value(0));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    QStringList written;
    QStringList expected;
    for (int i = 0; i < cases.size(); ++i) {
        const QString inn = QStringLiteral(";99770%1").arg(i);
        for (const QString &line : lines)
            if (line.endsWith(inn))
                written << line.section(QLatin1Char(';'), 1).chopped(inn.size());
        expected << cases.at(i).cell;
    }
    QCOMPARE(written, expected);

    QProcess process;
    process.start(python(), {QStringLiteral("-c"),
                             QStringLiteral("import csv,sys\n"
                                            "for r in csv.reader(open(sys.argv[1],newline='',encoding='utf-8-sig'),"
                                            "delimiter=';'):\n"
                                            "    if r[2].startswith('99770'): print(r[2]+'|'+r[1])\n"),
                             files.value(0)});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QStringList read = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    read.sort();
    QStringList python;
    for (int i = 0; i < cases.size(); ++i)
        python << QStringLiteral("99770%1|%2").arg(i).arg(cases.at(i).python);
    QCOMPARE(read, python);

    // The cells as written now and as written before, imported by tax
    // number over names emptied first: every name comes back as stored.
    for (const bool before : {false, true}) {
        QVERIFY(db.runSql(QStringLiteral("UPDATE s_content.dict_organizations SET name = 'x' WHERE inn LIKE '99770%'")));
        const QString path = dir.filePath(before ? "written-before.csv" : "written-now.csv");
        QFile import(path);
        QVERIFY(import.open(QIODevice::WriteOnly));
        QString content = QString::fromUtf8("Наименование;ИНН\n");
        for (int i = 0; i < cases.size(); ++i)
            content += QStringLiteral("%1;99770%2\n").arg(before ? cases.at(i).before : written.value(i)).arg(i);
        import.write(content.toUtf8());
        import.close();
        CsvDataImporter importer;
        importer.setSeparator(";");
        importer.importEntityByProtocol(30, QStringLiteral("Организации"), path);
        QVERIFY2(!importer.getError(), qPrintable(importer.getLastErrorText()));
        QCOMPARE(db.query(names), stored);
    }
}

void TestCsvExchange::searchIndexFindsWhatTheQueryPerRowFinds_data()
{
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("entity");
    QTest::addColumn<QString>("reset");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("batch");
    const QString goods = QStringLiteral(
        "DELETE FROM s_content.dict_goods WHERE id >= 900000;"
        "INSERT INTO s_content.dict_goods (id, name, price, is_group) VALUES (900001, 'Эталон дубль', 1, false),"
        " (900002, 'Эталон дубль', 2, false), (900003, NULL, 3, false), (900004, '', 4, false),"
        " (900005, 'Эталон', 5, false);"
        "SELECT setval('s_content.dict_goods_id_seq', 910000, false);");
    const QString goodsState = QStringLiteral(
        "SELECT id || '|' || coalesce(name, '<null>') || '|' || coalesce(parent::text, '-') || '|' || price "
        "FROM s_content.dict_goods WHERE id >= 900000 ORDER BY id");
    // Duplicates (the smallest id is found), a row finding a record made by
    // an earlier row or by a link, a blank value (NULL or ''), blanks only
    // (''), quotes the conversion drops, inner blanks kept.
    QTest::newRow("goods by name") << 20 << QStringLiteral("Номенклатура") << goods
                                   << QByteArray("Наименование;ИдентификаторРодительскойЗаписи;Цена\r\n"
                                                 "Эталон дубль;;10\r\nНовый;Эталон;11\r\nНовый;;12\r\n"
                                                 ";Группа Э;13\r\nГруппа Э;;14\r\n;;15\r\n\"  \";;16\r\n"
                                                 "'Кавычки';;17\r\nКавычки;;18\r\n\"' Пробел '\";;19\r\n"
                                                 "\"' Пробел '\";;20\r\n")
                                   << goodsState << QString() << 0;
    // Reads of the index by batch (not the whole dictionary): records
    // written by one batch found by the next.
    QTest::newRow("goods by name, batches of 3 rows") << 20 << QStringLiteral("Номенклатура") << goods
                                   << QByteArray("Наименование;ИдентификаторРодительскойЗаписи;Цена\r\n"
                                                 "Эталон дубль;;10\r\nНовый;Эталон;11\r\nНовый;;12\r\n"
                                                 ";Группа Э;13\r\nГруппа Э;;14\r\n;;15\r\n\"  \";;16\r\n"
                                                 "'Кавычки';;17\r\nКавычки;;18\r\n\"' Пробел '\";;19\r\n"
                                                 "\"' Пробел '\";;20\r\n")
                                   << goodsState << QString() << 3;
    const QString sessions = QStringLiteral(
        "DELETE FROM s_content.dict_active_users;"
        "INSERT INTO s_content.dict_active_users (id, name, user_id) VALUES (900001, 'x', 2), (900002, 'y', NULL),"
        " (900003, 'z', 2), (900004, NULL, 1);"
        "SELECT setval('s_content.dict_active_users_id_seq', 910000, false);");
    const QString sessionsState = QStringLiteral(
        "SELECT id || '|' || coalesce(name, '<null>') || '|' || coalesce(user_id::text, '-') FROM "
        "s_content.dict_active_users ORDER BY id");
    QTest::newRow("sessions by user") << 26 << QStringLiteral("АктивныеПользователи") << sessions
                                      << QByteArray("Наименование;Пользователь\r\nА;admin\r\nБ;admin\r\n"
                                                    "В;storekeeper\r\nГ;\r\nД;storekeeper\r\n")
                                      << sessionsState << QString() << 0;
    QTest::newRow("sessions by name and user")
        << 27 << QStringLiteral("АктивныеПользователи") << sessions
        << QByteArray("Наименование;Пользователь\r\nx;storekeeper\r\nz;storekeeper\r\nx;admin\r\nx;admin\r\n"
                      ";storekeeper\r\n;storekeeper\r\n;admin\r\ny;\r\ny;\r\n")
        << sessionsState << QString() << 0;
    QTest::newRow("sessions by name and user, batches of 2 rows")
        << 27 << QStringLiteral("АктивныеПользователи") << sessions
        << QByteArray("Наименование;Пользователь\r\nx;storekeeper\r\nz;storekeeper\r\nx;admin\r\nx;admin\r\n"
                      ";storekeeper\r\n;storekeeper\r\n;admin\r\ny;\r\ny;\r\n")
        << sessionsState << QString() << 2;
    // A record that cannot be written (a name too long for its column)
    // fails the import before a bad link of a later row does.
    QTest::newRow("the first failure in row order")
        << 21 << QStringLiteral("АктивныеПользователи") << sessions
        << (QByteArray("Наименование;Пользователь\r\nа;admin\r\n") + QString(200, QChar(0x44F)).toUtf8() +
            QByteArray(";admin\r\nв;nobody\r\n"))
        << sessionsState << QString::fromUtf8("Ошибка записи данных в <b>АктивныеПользователи</b>.") << 0;
}

// The same file imported into the same records through the search index
// (new records inserted together) and with a query per row leaves the same
// rows and counts, or fails with the same error.
void TestCsvExchange::searchIndexFindsWhatTheQueryPerRowFinds()
{
    QFETCH(int, protocol);
    QFETCH(QString, entity);
    QFETCH(QString, reset);
    QFETCH(QByteArray, content);
    QFETCH(QString, state);
    QFETCH(QString, failure);
    QFETCH(int, batch);
    const QString path = dir.filePath("agree.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QStringList results[2];
    for (int eachRow = 0; eachRow < 2; ++eachRow) {
        QString error;
        QVERIFY2(db.runSql(reset, &error), qPrintable(error));
        CsvDataImporter importer;
        importer.setSeparator(";");
        importer.setTextSeparator("\"");
        importer.setSearchEachRow(eachRow == 1);
        if (batch > 0)
            importer.setSearchBatch(batch, -1);
        importer.importEntityByProtocol(protocol, entity, path);
        if (failure.isEmpty())
            QVERIFY2(!importer.getError(), qPrintable(importer.getLastErrorText()));
        else
            QCOMPARE(importer.getLastErrorText(), failure);
        QCOMPARE(importer.searchedByIndex(), eachRow == 0);
        results[eachRow] = db.query(state);
        // After a failure nothing is written, whatever the counts say.
        if (failure.isEmpty())
            results[eachRow].prepend(QStringLiteral("inserted %1, updated %2")
                                         .arg(importer.getCountInsertesItems())
                                         .arg(importer.getCountUpdatedItems()));
    }
    QCOMPARE(results[0], results[1]);
    qDebug().noquote() << results[0].join(QStringLiteral("\n"));
}

// The updates of found rows go to the connection's thread up to 200 in one
// visit. A row refused at any place among them (the first row, which
// prepares the statement; the first, a middle and the last of a visit; the
// file's last row) ends the import as the row-by-row updates of the query
// per row end it: the same error, the same rows written before it, the
// refused row sent and nothing after it; a row whose update changes no row
// ends it with the same error, nothing after it sent. A check of the goods counts the
// rows the server got in a sequence (which a rollback does not take back)
// and refuses one row, or takes the record of one row away while the row
// before it is written, so that its update changes no row (a trigger would
// make the import read each record back, and write row by row).
void TestCsvExchange::refusedRowAmongQueuedUpdates_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("refused");
    QTest::newRow("every row written") << QStringLiteral("none") << -1;
    for (const char *kind : {"refused", "no row"}) {
        for (int row : {0, 1, 100, 199, 200, 300, 399, 449})
            if (row > 0 || strcmp(kind, "no row") != 0)
                QTest::addRow("%s at row %d", kind, row) << QString::fromLatin1(kind) << row;
    }
}

void TestCsvExchange::refusedRowAmongQueuedUpdates()
{
    QFETCH(QString, kind);
    QFETCH(int, refused);
    const int rows = 450;
    QString error;
    QVERIFY2(db.runSql(QStringLiteral(
                           "CREATE TABLE IF NOT EXISTS public.csv_queue_probe (name text, how text, after text);"
                           "CREATE SEQUENCE IF NOT EXISTS public.csv_queue_sent;"
                           "CREATE OR REPLACE FUNCTION public.csv_queue_check(written text) RETURNS boolean AS $$ "
                           "DECLARE p record; BEGIN "
                           "FOR p IN SELECT * FROM public.csv_queue_probe LOOP "
                           "PERFORM nextval('public.csv_queue_sent'); "
                           "IF p.how = 'refused' AND p.name = written THEN RETURN false; END IF; "
                           "IF p.how = 'no row' AND p.after = written THEN "
                           "DELETE FROM s_content.dict_goods g WHERE g.name = p.name; END IF; "
                           "END LOOP; RETURN true; END $$ LANGUAGE plpgsql;"
                           "ALTER TABLE s_content.dict_goods DROP CONSTRAINT IF EXISTS csv_queue_check;"
                           "ALTER TABLE s_content.dict_goods ADD CONSTRAINT csv_queue_check "
                           "CHECK (public.csv_queue_check(name)) NOT VALID;"),
                       &error),
             qPrintable(error));
    if (db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_goods WHERE name LIKE 'Пакет %'")) !=
        QStringList{QString::number(rows)})
        QVERIFY2(db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (name, price) "
                                          "SELECT 'Пакет ' || n, n FROM generate_series(0, %1) n")
                               .arg(rows - 1),
                           &error),
                 qPrintable(error));
    QByteArray content = QByteArray("Наименование;Цена\n");
    for (int i = 0; i < rows; ++i)
        content += QStringLiteral("Пакет %1;%2.5\n").arg(i).arg(i + 1000).toUtf8();
    const QString path = dir.filePath("queued.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    const QString state = QStringLiteral("SELECT string_agg(price::text, ',' ORDER BY id) FROM s_content.dict_goods "
                                         "WHERE name LIKE 'Пакет %'");
    // The query per row would not find a record taken away (it inserts the
    // row instead): a row that changes no row is checked on the queued
    // updates alone.
    const int paths = kind == QLatin1String("no row") ? 1 : 2;
    QStringList results[2];
    for (int eachRow = 0; eachRow < paths; ++eachRow) {
        QVERIFY2(db.runSql(QStringLiteral("DELETE FROM public.csv_queue_probe;"
                                          "UPDATE s_content.dict_goods SET price = substr(name, 7)::numeric "
                                          "WHERE name LIKE 'Пакет %';"
                                          "INSERT INTO public.csv_queue_probe VALUES ('Пакет %1', '%2', "
                                          "'Пакет %3');"
                                          "SELECT setval('public.csv_queue_sent', 1, false);")
                               .arg(refused)
                               .arg(kind)
                               .arg(refused - 1),
                           &error),
                 qPrintable(error));
        CsvDataImporter importer;
        importer.setSeparator(";");
        importer.setSearchEachRow(eachRow == 1);
        importer.importEntityByProtocol(20, QStringLiteral("Номенклатура"), path);
        QCOMPARE(importer.searchedByIndex(), eachRow == 0);
        const int sent = db.query(QStringLiteral("SELECT nextval('public.csv_queue_sent') - 1")).value(0).toInt();
        if (refused < 0) {
            QVERIFY2(!importer.getError(), qPrintable(importer.getLastErrorText()));
            QCOMPARE(importer.getCountUpdatedItems(), rows);
            QCOMPARE(sent, rows);
        } else {
            QCOMPARE(importer.getLastErrorText(), QString::fromUtf8("Ошибка обновления данных в <b>Номенклатура</b>."));
            // The rows before it written, the refused one sent (a row
            // whose record is gone is not checked), none after.
            QCOMPARE(importer.getCountUpdatedItems(), refused);
            QCOMPARE(sent, kind == QLatin1String("refused") ? refused + 1 : refused);
        }
        results[eachRow] << importer.getLastErrorText() << QString::number(importer.getCountUpdatedItems())
                         << QString::number(sent) << db.query(state);
    }
    if (paths == 2)
        QCOMPARE(results[0], results[1]);
    QVERIFY2(db.runSql(QStringLiteral("ALTER TABLE s_content.dict_goods DROP CONSTRAINT csv_queue_check;"), &error),
             qPrintable(error));
}

// What the import holds is bounded by a batch of rows, not by the file or
// the dictionary: a file of 3,000 new goods imported in batches of 500 into
// a dictionary read whole (it holds at most 1,000 records) lets that go once
// the records written make it larger; the same file imported again, every
// row an update, reads each batch's records alone. (The index kept every
// record read and written: 3,000 and more each time.)
void TestCsvExchange::theSearchIndexHoldsOneBatch()
{
    const int rows = 3000;
    const int batch = 500;
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE name LIKE 'Товар №%'")));
    const QString path = dir.filePath("bounded.csv");
    for (int shift : {0, 500}) {
        QVERIFY(writeGoods(path, rows, shift));
        CsvDataImporter importer;
        importer.setSeparator(";");
        importer.setTextSeparator("\"");
        importer.setSearchBatch(batch, 1000);
        importer.importEntityByProtocol(20, QStringLiteral("Номенклатура"), path);
        QVERIFY2(!importer.getError(), qPrintable(importer.getLastErrorText()));
        QVERIFY(importer.searchedByIndex());
        QCOMPARE(importer.getCountInsertesItems(), shift == 0 ? rows : 0);
        QCOMPARE(importer.getCountUpdatedItems(), shift == 0 ? 0 : rows);
        QVERIFY2(importer.largestSearchIndex() <= 1000 + 2 * batch, qPrintable(QString::number(importer.largestSearchIndex())));
        QVERIFY(importer.largestSearchIndex() > 0);
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) || '|' || min(price) || '|' || max(price) FROM "
                                         "s_content.dict_goods WHERE name LIKE 'Товар №%'")),
                 QStringList{QStringLiteral("%1|%2.25|%3.25").arg(rows).arg(shift).arg(rows - 1 + shift)});
    }
}

// The rows read ahead for a search batch and those waiting to be written
// (inserts, updates) are bounded by their characters as well as by their
// number: a file of rows that each come near the bound of a record would
// otherwise be held a thousand rows at a time (18 rows of 16 MiB took the
// import past 11 GB). With a small bound the batches are cut short and
// the import still writes and updates every row; the bound holds, past it
// only by the row that came last.
void TestCsvExchange::theRowsHeldAreBoundedByTheirCharacters()
{
    const int rows = 600;
    const qint64 bound = 2000;
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE name LIKE 'Товар №%'")));
    const QString path = dir.filePath("heldrows.csv");
    for (int shift : {0, 500}) {
        QVERIFY(writeGoods(path, rows, shift));
        const CsvModel model(path, false, ";", "\"");
        qint64 longest = 0;
        for (int i = 0; i < model.getRowCount(); ++i) {
            qint64 chars = 0;
            for (const QString &cell : model.getValues(i))
                chars += cell.size();
            longest = qMax(longest, chars);
        }
        CsvDataImporter importer;
        importer.setSeparator(";");
        importer.setTextSeparator("\"");
        importer.setRowsHeldAtMost(bound);
        importer.importEntityByProtocol(20, QStringLiteral("Номенклатура"), path);
        QVERIFY2(!importer.getError(), qPrintable(importer.getLastErrorText()));
        QVERIFY(importer.searchedByIndex());
        QCOMPARE(importer.getCountInsertesItems(), shift == 0 ? rows : 0);
        QCOMPARE(importer.getCountUpdatedItems(), shift == 0 ? 0 : rows);
        QVERIFY2(importer.largestRowsHeld() <= bound + longest, qPrintable(QString::number(importer.largestRowsHeld())));
        QVERIFY(importer.largestRowsHeld() > 0);
        QCOMPARE(db.query(QStringLiteral("SELECT count(*) || '|' || min(price) || '|' || max(price) FROM "
                                         "s_content.dict_goods WHERE name LIKE 'Товар №%'")),
                 QStringList{QStringLiteral("%1|%2.25|%3.25").arg(rows).arg(shift).arg(rows - 1 + shift)});
    }
}

// Another session commits a record of a name the file holds further down
// while the import runs (at row 420 of 600, the record's row is 450): the
// row finds it and updates it, instead of inserting a second record of the
// name, whether the index read the dictionary whole, read the batch's
// candidates before the record came, or the import inserts row by row
// (no transaction).
void TestCsvExchange::aRecordAnotherSessionAddsMidImportIsUpdated_data()
{
    QTest::addColumn<qint64>("wholeUpTo");
    QTest::addColumn<bool>("transaction");
    QTest::addColumn<bool>("eachRow");
    QTest::newRow("the dictionary read whole") << qint64(200000) << true << false;
    QTest::newRow("the batch's candidates read") << qint64(-1) << true << false;
    QTest::newRow("row by row, no transaction") << qint64(200000) << false << false;
    QTest::newRow("a search per row") << qint64(200000) << true << true;
}

void TestCsvExchange::importWhileAnotherSessionWrites(const QString &fileName, const QString &otherSql,
                                                      CsvDataImporter &importer)
{
    QFETCH(qint64, wholeUpTo);
    QFETCH(bool, transaction);
    QFETCH(bool, eachRow);
    const QString path = dir.filePath(fileName);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray text = "Наименование;Цена\r\n";
    for (int i = 0; i < raceRows; ++i)
        text += QStringLiteral("Гонка %1;%1.5\r\n").arg(i).toUtf8();
    file.write(text);
    file.close();
    bool committed = false;
    QString error;
    const QMetaObject::Connection other = connect(
        systemUtils, &SystemUtils::refreshWaitDialogInGui, this,
        [&](qlonglong current, bool *, bool) {
            if (current != 420 || committed)
                return;
            committed = true;
            // psql: a session of its own, committed at once.
            db.runSql(otherSql, &error);
        },
        Qt::DirectConnection);
    importer.setSeparator(";");
    importer.setTextSeparator("\"");
    importer.setSearchBatch(100, wholeUpTo);
    importer.setMakeInTransaction(transaction);
    importer.setSearchEachRow(eachRow);
    importer.importEntityByProtocol(20, QStringLiteral("Номенклатура"), path);
    disconnect(other);
    QVERIFY(committed);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestCsvExchange::aRecordAnotherSessionAddsMidImportIsUpdated()
{
    QFETCH(bool, eachRow);
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE name LIKE 'Гонка %'")));
    const auto cleanup = qScopeGuard([this] { db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE name LIKE 'Гонка %'")); });
    CsvDataImporter importer;
    importWhileAnotherSessionWrites(
        QStringLiteral("race.csv"),
        QStringLiteral("INSERT INTO s_content.dict_goods (name, price, is_group) VALUES ('Гонка 450', 0, false)"), importer);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!importer.getError(), qPrintable(importer.getLastErrorText()));
    QCOMPARE(importer.searchedByIndex(), !eachRow);
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) || '|' || min(price) FROM s_content.dict_goods WHERE name = "
                                     "'Гонка 450'")),
             QStringList{QStringLiteral("1|450.50")});
    QCOMPARE(db.query(QStringLiteral("SELECT count(*) FROM s_content.dict_goods WHERE name LIKE 'Гонка %'")),
             QStringList{QString::number(raceRows)});
    QCOMPARE(importer.getCountInsertesItems(), raceRows - 1);
    QCOMPARE(importer.getCountUpdatedItems(), 1);
}

// The other way round: the record a row names is there when the index
// reads it, and another session deletes it (committed at row 420 of 600,
// the row is 450). The row's values are not lost under a count of
// records updated: the row's record is stored with them, or the import
// tells that it could not write them.
void TestCsvExchange::aRecordAnotherSessionDeletesMidImportIsNotLost_data()
{
    aRecordAnotherSessionAddsMidImportIsUpdated_data();
}

void TestCsvExchange::aRecordAnotherSessionDeletesMidImportIsNotLost()
{
    QVERIFY(db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE name LIKE 'Гонка %'")));
    const auto cleanup = qScopeGuard([this] { db.runSql(QStringLiteral("DELETE FROM s_content.dict_goods WHERE name LIKE 'Гонка %'")); });
    QVERIFY(db.runSql(QStringLiteral("INSERT INTO s_content.dict_goods (name, price, is_group) VALUES ('Гонка 450', 0, false)")));
    CsvDataImporter importer;
    importWhileAnotherSessionWrites(QStringLiteral("race-delete.csv"),
                                    QStringLiteral("DELETE FROM s_content.dict_goods WHERE name = 'Гонка 450'"), importer);
    if (QTest::currentTestFailed())
        return;
    const QStringList stored = db.query(QStringLiteral("SELECT count(*) || '|' || coalesce(min(price)::text, '-') FROM "
                                                       "s_content.dict_goods WHERE name = 'Гонка 450'"));
    // With the index the row's update finds no record and the import
    // stops, told; a search per row inserts it.
    if (importer.getError()) {
        QVERIFY(importer.getLastErrorText().contains(QStringLiteral("Номенклатура")));
        return;
    }
    QCOMPARE(stored, QStringList{QStringLiteral("1|450.50")});
}

QTEST_MAIN(TestCsvExchange)
#include "tst_db_csvexchange.moc"
