// The data-unit and CSV exports on a database: a hierarchical dictionary
// with its group rows as outline levels (read by openpyxl and LibreOffice,
// compared with psql), and 2,500 records in keyset pages.
#include "excel/excelbase.h"
#include "excelenv.h"

#include "dbutils.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "systemutils.h"
#include "testdatabase.h"

#include <QFile>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A hierarchical dictionary whose records name their parents and mark
// their groups, and a flat one with 2,500 records whose names repeat in
// threes and hold a quote.
const char *fixtureSql = R"sql(
INSERT INTO s_content_meta.t_table (id, module_id, table_type_id, alias, name_short, name_full, name_entity, purpose, view_order) VALUES
    (1930, 2, 1, 'ТоварыПоГруппам', 'dict_excel_goods', 'Товары по группам', 'dict_excel_goods', 'hierarchical', 130),
    (1931, 2, 1, 'ЗаписиВыгрузки', 'dict_excel_rows', 'Записи выгрузки', 'dict_excel_rows', '', 131);
INSERT INTO s_content_meta.t_table_field (id, module_id, table_id, type_id, field_type_id, alias, name_short, name_full, view_field, view_order) VALUES
    (9301, 2, 1930, 11, 1, 'Наименование', 'name', 'Наименование', true, 1),
    (9302, 2, 1930, 15, 1, 'ИдентификаторРодительскойЗаписи', 'parent_id', 'Родитель', false, 2),
    (9303, 2, 1930, 18, 1, 'ПризнакГруппы', 'is_group', 'Группа', false, 3),
    (9304, 2, 1930, 17, 1, 'Цена', 'price', 'Цена', false, 4),
    (9305, 2, 1930, 19, 1, 'Поступление', 'arrival', 'Поступление', false, 5),
    (9311, 2, 1931, 11, 1, 'Наименование', 'name', 'Наименование', true, 1),
    (9312, 2, 1931, 15, 1, 'Номер', 'number', 'Номер', false, 2);
CREATE SEQUENCE s_content.dict_excel_goods_id_seq;
CREATE TABLE s_content.dict_excel_goods (id s_content.t_identity NOT NULL DEFAULT nextval('s_content.dict_excel_goods_id_seq') PRIMARY KEY,
    uuid s_content.t_uuid NOT NULL DEFAULT s_content.uuid_generate_v4() UNIQUE, name s_content.t_short_name,
    parent_id s_content.t_integer, is_group s_content.t_bool, price s_content.t_rub, arrival s_content.t_date);
INSERT INTO s_content.dict_excel_goods (id, name, parent_id, is_group, price, arrival) VALUES
    (1, 'Напитки', NULL, true, NULL, NULL), (2, 'Чай', 1, false, 120.50, DATE '2026-01-15'),
    (3, 'Кофе', 1, false, 450.00, DATE '2026-02-01'), (4, 'Соки', 1, true, NULL, NULL),
    (5, 'Яблочный', 4, false, 95.90, DATE '2026-03-10'), (6, 'Сахар', NULL, false, 70.00, NULL);
CREATE SEQUENCE s_content.dict_excel_rows_id_seq;
CREATE TABLE s_content.dict_excel_rows (id s_content.t_identity NOT NULL DEFAULT nextval('s_content.dict_excel_rows_id_seq') PRIMARY KEY,
    uuid s_content.t_uuid NOT NULL DEFAULT s_content.uuid_generate_v4() UNIQUE, name s_content.t_short_name,
    number s_content.t_integer);
INSERT INTO s_content.dict_excel_rows (id, name, number)
    SELECT i, 'it''s ' || lpad(((i - 1) / 3)::text, 4, '0'), i FROM generate_series(1, 2500) i;
)sql";

// Looks the dictionary up by its alias among the objects of type dict_table under dict_tables.
// initTestCase checks once that the result is not empty, and unitOf then relies on it.
ObjectHelper::ObjectInfo dictionary(const QString &alias)
{
    return objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                          ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
}

} // namespace

// The tests share one database, filled once by initTestCase, and one temporary directory. Two of
// them change names in dict_excel_rows and put them back before they check the export, because the
// other tests expect the names of the fixture. Each unit gets a unique name of its own and each
// export a file name of its own, so one test does not pick up the state of another.
class DbTestExcelDataUnit : public QObject
{
    Q_OBJECT

private:
    // Besides loading the fixture, this connection changes records behind the back of the export
    // and supplies the rows the workbook is compared with.
    zvtest::TestDatabase m_db;
    QTemporaryDir m_dir;

    // Gets the data unit of a dictionary and loads it before handing it out, so that callers can
    // ask for the item count or export at once. The first list of refresh is the filter and the
    // second the sort order, which stays empty here. A caller that needs another order refreshes
    // again, as keysetPagesKeepTheSelection does.
    QPointer<ObjectDataUnit> unitOf(const QString &alias, const QString &unique, const QStringList &where = {})
    {
        QPointer<ObjectDataUnit> unit = objectDataHelper->getContentDataUnit(
            dictionary(alias), ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo(unique));
        // A unit that could not be made is returned as null, so that the QVERIFY(unit) of the test
        // reports it instead of a crash here.
        if (unit)
            unit->refresh(where, QStringList(), QStringList(), QStringList(), true);
        return unit;
    }

    // The fields come back in the order of the aliases, and that order decides the sheet columns:
    // with the name first and the number second, the number lands in column B, where
    // exportedNumbers reads it.
    QList<FieldInfo> fieldsOf(ObjectDataUnit *unit, const QStringList &aliases)
    {
        QList<FieldInfo> fields;
        for (const QString &alias : aliases) {
            FieldInfo field = unit->getObjectField(alias);
            // A known width lets hierarchyAsOutline check the conversion to sheet units: 140 here
            // comes back as a column width of 20.0.
            field.fieldWidth = 140;
            fields << field;
        }
        return fields;
    }

    // The numbers of the exported records in sheet order (column B from
    // row 4 on), read by openpyxl.
    QStringList exportedNumbers(const QString &path, QString *error)
    {
        QString output;
        // The first record is in row 4 when the header items have no children and the last two
        // export flags are false, as in the tests that call this. A deeper header moves the
        // records down: in hierarchyAsOutline they start in row 6. An empty cell prints as None,
        // so a missing number shows up in the comparison instead of vanishing. If the script
        // fails, the single entry "failed" matches no expected list.
        if (!exceltest::runPython(QStringLiteral("import sys, openpyxl\n"
                                                 "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                                 "print(' '.join(str(r[1].value) for r in ws.iter_rows(min_row=4)))\n"),
                                  {path}, &output, error))
            return {QStringLiteral("failed")};
        // Without SkipEmptyParts a sheet with no records would give a list with one empty string
        // instead of an empty list.
        return output.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }

private slots:
    // The steps build on each other: the platform database must exist before the fixture SQL can
    // add to its tables, and the fixture is in place before the demo project is opened on it. If a
    // check fails here, Qt Test runs none of the tests.
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QVERIFY(m_dir.isValid());
        zvtest::initObjectDataGlobals(0x00FFFFFF);
        exceltest::initGlobals();
        QString error;
        QVERIFY2(zvtest::createPlatformDatabase(m_db, true, &error), qPrintable(error));
        QVERIFY2(m_db.runSql(QString::fromUtf8(fixtureSql), &error), qPrintable(error));
        QVERIFY2(zvtest::openObjectDataDemo(m_db, &error, false), qPrintable(error));
        if (!queryExecutor)
            createQueryExecutor();
        // The user is held as a copy, so the new id and name take effect only through setUser; the
        // other settings of the user stay as they were.
        UserInfo user = globalProjectSettings.getUser();
        user.id = 1;
        user.appName = QStringLiteral("admin");
        globalProjectSettings.setUser(user);
        // A fixture that the metadata lookup does not find stops the run here, with a clearer
        // message than a null unit in each test.
        QVERIFY(!dictionary(QStringLiteral("ТоварыПоГруппам")).isEmpty());
    }

    // Qt Test also calls this after initTestCase has failed or skipped, when dbUtils may not have
    // been created yet; hence the check.
    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    // The unit holds the two root records only, yet the sheet must hold all six, each group
    // followed by its children. The result is checked twice: openpyxl reads the structure and the
    // formats, LibreOffice the values as displayed.
    void hierarchyAsOutline()
    {
        QPointer<ObjectDataUnit> unit = unitOf(QStringLiteral("ТоварыПоГруппам"), QStringLiteral("excelTreeRoot"),
                                               {QStringLiteral("ТоварыПоГруппам.ИдентификаторРодительскойЗаписи IS NULL")});
        QVERIFY(unit);
        // The records without a parent are 1 (Напитки) and 6 (Сахар).
        QCOMPARE(unit->getDataItemsCount(), 2);
        const QList<FieldInfo> fields =
            fieldsOf(unit, {QStringLiteral("Наименование"), QStringLiteral("Цена"), QStringLiteral("Поступление")});
        // A header of two levels: the first item spans the columns of its two children, while the
        // third column has no children and must be merged downwards. That gives the ranges A3:B3
        // and C3:C4 expected below.
        QStandardItem goods(QStringLiteral("Товар"));
        // The parent item takes ownership of its children, so they need no delete. The parents
        // live on the stack and have to outlast the export, which gets their addresses.
        goods.setChild(0, 0, new QStandardItem(QStringLiteral("Наименование")));
        goods.setChild(0, 1, new QStandardItem(QStringLiteral("Цена")));
        QStandardItem arrival(QStringLiteral("Поступление"));
        const QString path = m_dir.filePath(QStringLiteral("tree.xlsx"));
        {
            exceltest::Answers answering({2});
            QVERIFY(ExcelBase::exportToExcel(unit, path, fields, {&goods, &arrival}, {}, true, true));
        }
        // The skip comes after the export, so a machine without openpyxl still checks that the
        // workbook gets written.
        if (!exceltest::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed");
        QString output;
        QString error;
        QVERIFY2(exceltest::runPython(
                     QStringLiteral("import sys, openpyxl\n"
                                    "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                    "print(ws.freeze_panes, sorted(str(r) for r in ws.merged_cells.ranges))\n"
                                    "print(ws['A3'].value, ws['A4'].value, ws['B4'].value, ws['C3'].value, ws['A5'].value)\n"
                                    "for r in range(6, ws.max_row + 1):\n"
                                    "    d = ws.row_dimensions[r]\n"
                                    "    print(ws.cell(r, 1).value, d.outline_level, d.hidden, ws.cell(r, 2).number_format,"
                                    " ws.cell(r, 3).number_format)\n"
                                    "print(ws.column_dimensions['B'].width)\n"),
                     {path}, &output, &error),
                 qPrintable(error));
        // Rows 1 and 2 are merged over the three columns, rows 3 and 4 hold the header and row 5
        // the column numbers, so the panes freeze at A6. The outline level is the depth in the
        // tree: Напитки 0, Соки 1, Яблочный 2. Rows below level 0 start hidden. A cell without a
        // value keeps the format General, as the arrival of Сахар shows. The empty last entry
        // comes from the newline that ends the output.
        QCOMPARE(output.split(QLatin1Char('\n')),
                 (QStringList{"A6 ['A1:C1', 'A2:C2', 'A3:B3', 'C3:C4']", "Товар Наименование Цена Поступление 1",
                              "Напитки 0 False General General", "Чай 1 True #,##0.00 mm-dd-yy",
                              "Кофе 1 True #,##0.00 mm-dd-yy", "Соки 1 True General General",
                              "Яблочный 2 True #,##0.00 mm-dd-yy", "Сахар 0 False #,##0.00 General", "20.0", ""}));
        if (!exceltest::haveSoffice())
            QSKIP("LibreOffice is not installed");
        QStringList lines;
        QVERIFY2(exceltest::sofficeCsv(path, &lines, &error), qPrintable(error));
        // The array of ids sorts each record right after its parent: {1}, {1,2}, {1,3}, {1,4},
        // {1,4,5}, {6}. COALESCE is needed because one NULL would turn the whole line into NULL;
        // Сахар gives "Сахар,70.00,". The prices stay below 1000, so the group separator of the
        // cell format does not appear and the plain to_char text can match.
        const QStringList expected = m_db.query(QStringLiteral(
            "WITH RECURSIVE t AS (SELECT id, name, price, arrival, ARRAY[id] AS path FROM s_content.dict_excel_goods "
            "WHERE parent_id IS NULL UNION ALL SELECT c.id, c.name, c.price, c.arrival, t.path || c.id "
            "FROM s_content.dict_excel_goods c JOIN t ON c.parent_id = t.id) "
            "SELECT name || ',' || COALESCE(to_char(price, 'FM999990.00'), '') || ',' || "
            "COALESCE(to_char(arrival, 'FMMM/FMDD/YYYY'), '') FROM t ORDER BY path"));
        QCOMPARE(expected.size(), 6);
        // The first five lines are the two title rows, the two header rows and the row of column
        // numbers.
        QCOMPARE(lines.mid(5).join(QLatin1Char('|')), expected.join(QLatin1Char('|')));
    }

    // "Нет" to the order question reads keyset pages by name and id: every
    // record once, equal names by id across the page boundaries, also with
    // a quote in the name the pages continue from.
    void keysetPagesWriteEveryRecordOnce()
    {
        if (!exceltest::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed");
        QPointer<ObjectDataUnit> unit = unitOf(QStringLiteral("ЗаписиВыгрузки"), QStringLiteral("excelRows"));
        QVERIFY(unit);
        QCOMPARE(unit->getDataItemsCount(), 2500);
        const QList<FieldInfo> fields = fieldsOf(unit, {QStringLiteral("Наименование"), QStringLiteral("Номер")});
        QStandardItem name(QStringLiteral("Наименование")), number(QStringLiteral("Номер"));
        const QString path = m_dir.filePath(QStringLiteral("keyset.xlsx"));
        // The answers are given in the order of the questions: 0 is the "Нет" to the question
        // about the order, which is checked below to be the first one asked.
        exceltest::Answers answering({0, 2});
        QVERIFY(ExcelBase::exportToExcel(unit, path, fields, {&name, &number}, {}, false, false));
        QVERIFY(answering.questions.first().startsWith(QStringLiteral("Учитывать ли текущую сортировку")));
        QString error;
        const QStringList numbers = exportedNumbers(path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Names are zero-padded and rise with the id, so the order by name and id is simply 1 to
        // 2500. Three records share each name: 1000, 1001 and 1002 are all "it's 0333", so a page
        // ending at record 1000 splits them. Going on by name alone would then lose or repeat
        // records, and either one breaks this comparison.
        QStringList expected;
        for (int i = 1; i <= 2500; ++i)
            expected << QString::number(i);
        QCOMPARE(numbers, expected);
    }

    // With a selection the keyset pages write the selected records only.
    void keysetPagesKeepTheSelection()
    {
        if (!exceltest::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed");
        QPointer<ObjectDataUnit> unit = unitOf(QStringLiteral("ЗаписиВыгрузки"), QStringLiteral("excelSelected"));
        QVERIFY(unit);
        // The descending order makes the row positions differ from the order of the export:
        // position p holds number 2500 - p.
        unit->refresh(QStringList(), {QStringLiteral("ЗаписиВыгрузки.Номер DESC")}, QStringList(), QStringList(), true);
        const QList<FieldInfo> fields = fieldsOf(unit, {QStringLiteral("Наименование"), QStringLiteral("Номер")});
        QStandardItem name(QStringLiteral("Наименование")), number(QStringLiteral("Номер"));
        const QString path = m_dir.filePath(QStringLiteral("selected.xlsx"));
        exceltest::Answers answering({0, 2});
        // The selection is given as positions in the unit as it is sorted now: 0 is number 2500,
        // 1500 is number 1000 and 2499 is number 1. The sheet lists them as 1, 1000, 2500, since
        // the keyset pages go by name and not by the order of the unit.
        QVERIFY(ExcelBase::exportToExcel(unit, path, fields, {&name, &number}, {0, 1500, 2499}, false, false));
        QString error;
        QCOMPARE(exportedNumbers(path, &error), (QStringList{"1", "1000", "2500"}));
    }

    // Records without a name come first; when they reach over a page
    // boundary the next page goes on with them, then with the named ones.
    void keysetPagesOverRecordsWithoutView()
    {
        if (!exceltest::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed");
        // This takes the name from 1201 records, 900 to 2100, which lie in one block at the start
        // of the export.
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_excel_rows SET name = NULL WHERE id BETWEEN 900 AND 2100")));
        QPointer<ObjectDataUnit> unit = unitOf(QStringLiteral("ЗаписиВыгрузки"), QStringLiteral("excelNoView"));
        QVERIFY(unit);
        const QList<FieldInfo> fields = fieldsOf(unit, {QStringLiteral("Наименование"), QStringLiteral("Номер")});
        QStandardItem name(QStringLiteral("Наименование")), number(QStringLiteral("Номер"));
        const QString path = m_dir.filePath(QStringLiteral("noview.xlsx"));
        // The results are kept and checked later, because a failed QVERIFY leaves the function at
        // once and the names would stay NULL for the tests that follow.
        bool written = false;
        {
            exceltest::Answers answering({0, 2});
            written = ExcelBase::exportToExcel(unit, path, fields, {&name, &number}, {}, false, false);
        }
        const QString csvPath = m_dir.filePath(QStringLiteral("noview.csv"));
        QPointer<ObjectDataUnit> csvUnit = unitOf(QStringLiteral("ЗаписиВыгрузки"), QStringLiteral("excelNoViewCsv"));
        bool csvWritten = false;
        {
            exceltest::Answers answering({0});
            // With both lists empty the file has an extra first column, then the name and the
            // number. That is why the scripts take the number from r[2].
            csvWritten = ExcelBase::exportToCsv(csvUnit, csvPath, {}, {});
        }
        // The fixture has no NULL names, so this condition finds exactly the records changed
        // above, and the formula is the one that first named them.
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_excel_rows SET name = 'it''s ' || lpad(((id - 1) / 3)::text, 4, '0') "
                                           "WHERE name IS NULL")));
        QVERIFY(written && csvWritten);
        // First the 1201 records without a name by id, then 1 to 899 and 2101 to 2500, whose names
        // rise with the id.
        QStringList expected;
        for (int i = 900; i <= 2100; ++i)
            expected << QString::number(i);
        for (int i = 1; i <= 2500; ++i) {
            if (i < 900 || i > 2100)
                expected << QString::number(i);
        }
        QString error;
        QCOMPARE(exportedNumbers(path, &error), expected);
        QString output;
        // Numbers may be written with a plain or a no-break space between the thousands, so both
        // are removed before comparing. The doubled backslash leaves the escape for Python to
        // decode.
        QVERIFY2(exceltest::runPython(
                     QStringLiteral("import csv, sys\n"
                                    "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8', newline=''), delimiter=';'))\n"
                                    "print(' '.join(r[2].replace(' ', '').replace('\\u00a0', '') for r in rows[1:]))\n"),
                     {csvPath}, &output, &error),
                 qPrintable(error));
        QCOMPARE(output.trimmed().split(QLatin1Char(' ')), expected);
    }

    // Another session renames records while the pages are read: one of
    // the first page past the pages still to come, one of the last page
    // before the pages read (committed once the first page is written).
    // Each record is written once, under its name when the export began
    // (read page by page, the first came twice and the second not at all).
    void keysetPagesReadOneSnapshot_data()
    {
        QTest::addColumn<bool>("csv");
        QTest::newRow("workbook") << false;
        QTest::newRow("csv") << true;
    }

    // Runs once for each row of the data function. The change is made from inside the running
    // export, through its progress signal, so its moment does not depend on timing.
    void keysetPagesReadOneSnapshot()
    {
        QFETCH(bool, csv);
        // The CSV run needs only the csv module of Python itself.
        if (!csv && !exceltest::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed");
        QPointer<ObjectDataUnit> unit =
            unitOf(QStringLiteral("ЗаписиВыгрузки"), csv ? QStringLiteral("excelSnapshotCsv") : QStringLiteral("excelSnapshot"));
        QVERIFY(unit);
        QCOMPARE(unit->getDataItemsCount(), 2500);
        bool renamed = false;
        bool renameDone = false;
        // Qt::DirectConnection runs the lambda inside the emit, so the export waits until the
        // rename is done. The lambda holds references to local variables, so it has to be
        // disconnected before the function ends.
        const QMetaObject::Connection meanwhile = connect(
            systemUtils, &SystemUtils::refreshWaitDialogInGui, this,
            [&](qlonglong current, bool *, bool) {
                // Waits until the progress has reached the end of the first page and then acts
                // once; later signals return here.
                if (renamed || current < 999)
                    return;
                renamed = true;
                // Record 5 moves from "it's 0001" to the end of the order and record 2400 from
                // "it's 0799" to its start. The result is stored, as a QVERIFY in the lambda would
                // only leave the lambda.
                renameDone = m_db.runSql(QStringLiteral(
                    "UPDATE s_content.dict_excel_rows SET name = CASE id WHEN 5 THEN 'zz renamed' ELSE 'aa renamed' END "
                    "WHERE id IN (5, 2400)"));
            },
            Qt::DirectConnection);
        const QString path = m_dir.filePath(csv ? QStringLiteral("snapshot.csv") : QStringLiteral("snapshot.xlsx"));
        bool written = false;
        if (csv) {
            exceltest::Answers answering({0});
            written = ExcelBase::exportToCsv(unit, path, {}, {});
        } else {
            const QList<FieldInfo> fields = fieldsOf(unit, {QStringLiteral("Наименование"), QStringLiteral("Номер")});
            QStandardItem name(QStringLiteral("Наименование")), number(QStringLiteral("Номер"));
            exceltest::Answers answering({0, 2});
            written = ExcelBase::exportToExcel(unit, path, fields, {&name, &number}, {}, false, false);
        }
        // From here on the restoring update and the checks run without the hook, and the names are
        // back before the first check can leave the function.
        disconnect(meanwhile);
        QVERIFY(m_db.runSql(QStringLiteral("UPDATE s_content.dict_excel_rows SET name = 'it''s ' || "
                                           "lpad(((id - 1) / 3)::text, 4, '0') WHERE id IN (5, 2400)")));
        // If the signal never came or the update failed, the export was not disturbed and a
        // correct file would prove nothing.
        QVERIFY(renamed && renameDone);
        QVERIFY(written);
        QStringList expected;
        for (int i = 1; i <= 2500; ++i)
            expected << QString::number(i);
        QString error;
        if (!csv) {
            QCOMPARE(exportedNumbers(path, &error), expected);
            return;
        }
        QString output;
        // Row 0 is the header, so rows[5] is record 5, one of the two renamed. Its name is printed
        // as well, to show that the old value was written: (5 - 1) / 3 = 1 gives "it's 0001".
        QVERIFY2(exceltest::runPython(
                     QStringLiteral("import csv, sys\n"
                                    "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8', newline=''), delimiter=';'))\n"
                                    "print(' '.join(r[2].replace(' ', '').replace('\\u00a0', '') for r in rows[1:]))\n"
                                    "print(rows[5][1])\n"),
                     {path}, &output, &error),
                 qPrintable(error));
        const QStringList lines = output.trimmed().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).split(QLatin1Char(' ')), expected);
        QCOMPARE(lines.at(1), QStringLiteral("it's 0001"));
    }

    void csvKeysetPages()
    {
        QPointer<ObjectDataUnit> unit = unitOf(QStringLiteral("ЗаписиВыгрузки"), QStringLiteral("excelCsv"));
        QVERIFY(unit);
        const QString path = m_dir.filePath(QStringLiteral("rows.csv"));
        exceltest::Answers answering({0});
        QVERIFY(ExcelBase::exportToCsv(unit, path, {}, {}));
        // The CSV export asks one question, where the workbook exports above are given two
        // answers.
        QCOMPARE(answering.questions.size(), 1);
        QString output;
        QString error;
        // The 2501 rows are the header and 2500 records. The header is compared from its second
        // column on, and the first column must hold a different value in each record.
        QVERIFY2(exceltest::runPython(
                     QStringLiteral("import csv, sys\n"
                                    "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8', newline=''), delimiter=';'))\n"
                                    "numbers = [int(r[2].replace(' ', '').replace('\\u00a0', '')) for r in rows[1:]]\n"
                                    "print(len(rows), rows[0][1:], numbers == list(range(1, 2501)), len(set(r[0] for r in rows[1:])))\n"),
                     {path}, &output, &error),
                 qPrintable(error));
        QCOMPARE(output.trimmed(), QStringLiteral("2501 ['Наименование', 'Номер'] True 2500"));
    }
};

// The class with Q_OBJECT is defined in this source file, so the output of moc has to be included
// after it; without that its meta-object code is missing at link time.
QTEST_MAIN(DbTestExcelDataUnit)
#include "tst_db_exceldataunit.moc"
