// The table's exports on the demo database. The organisations exported to
// XLSX through the table and its data source: openpyxl reads the headers and
// every row equal to PostgreSQL's. The hierarchical catalogue exported as a
// tree: its top level first, the children as outline levels. The positions
// of a classifier written as CSV (";", quoted where needed, line breaks
// made blanks) read by Python's csv module; a file that cannot be
// written and a register that does not exist are failures the user is told
// about, with no file left. A web link and an interval are written as the
// list shows them.
#include "pasteexportenv.h"

#include "excel/excelbase.h"
#include "table/basetablemodel.h"

#include "systemutils.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace zvpastetest;

namespace {

const char fixtureSql[] = R"sql(
INSERT INTO s_content.dict_organizations (id, name, inn) VALUES
  (3, 'ИП Петров; "Север"', NULL),
  (4, 'ЗАО ''Юг''', '7701000004');
SELECT setval('s_content.dict_organizations_id_seq', 4);
INSERT INTO s_content.dict_classifiers (id, name, metaview, data_table_alias) VALUES
  (501, 'Цвета', 'ПозицииКлассификаторов', 'ПозицииКлассификаторов'),
  (502, 'Размеры', 'ПозицииКлассификаторов', 'ПозицииКлассификаторов'),
  (503, 'Нет такого', 'НетТакогоРегистра', 'НетТакогоРегистра');
INSERT INTO s_content.location_classifiers (id_classifier, position_code, name) VALUES
  (501, '01', 'Красный'),
  (501, '02', 'Синий; тёмный'),
  (501, '03', E'Зелёный\nсветлый'),
  (502, '01', 'Большой');
)sql";

// The rows of the first sheet as text, and the outline level of each.
const char readWorkbook[] = R"py(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
rows = [["" if cell is None else str(cell) for cell in row] for row in sheet.iter_rows(values_only=True)]
levels = [sheet.row_dimensions[i + 1].outline_level for i in range(sheet.max_row)]
print(json.dumps({"rows": rows, "levels": levels}, ensure_ascii=False))
)py";

const char readCsv[] = R"py(
import csv, json, sys
with open(sys.argv[1], newline="", encoding="utf-8") as handle:
    raw = handle.read()
rows = list(csv.reader(raw.splitlines(True), delimiter=";"))  # a quoted line break stays in its cell
print(json.dumps({"rows": rows, "lf": raw.endswith("\n") and "\r" not in raw, "bom": raw.startswith("\ufeff")},
                 ensure_ascii=False))
)py";

QJsonObject jsonOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QList<QStringList> rowsOf(const QJsonObject &object)
{
    QList<QStringList> rows;
    for (const QJsonValue &row : object.value(QStringLiteral("rows")).toArray()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

} // namespace

class TestDbTableExport : public QObject
{
    Q_OBJECT

private:
    zvtest::TestDatabase m_db;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        ZV_REQUIRE_TEST_DB();
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(prepare(m_db, fixtureSql, &error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        if (dbUtils)
            dbUtils->closeDB(DBUtils::defaultConnectionName);
    }

    void init() { clear(); }

    // The table asks for the file (the caption as the stem, the date and
    // time) and its data source writes the workbook: openpyxl reads the
    // headers and every row as PostgreSQL holds them.
    void organisationsToXlsx()
    {
        const DictionaryTable opened = openDictionary(QStringLiteral("Организации"));
        QVERIFY(opened.table && opened.source);
        const QString path = m_dir.filePath(QStringLiteral("organisations.xlsx"));
        recorder()->fileName = path;
        QSignalSpy asked(opened.table, &BaseTable::exportToExcel);
        opened.table->onExportToExcel();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(recorder()->proposed.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("/[^/]*_\\d\\d_\\d\\d_\\d{4}_\\d\\d_\\d\\d\\.xlsx$"))
                     .match(recorder()->proposed.first())
                     .hasMatch(),
                 qPrintable(recorder()->proposed.first()));
        QVERIFY(QFile::exists(path));
        QString error;
        const QString output = python(QString::fromUtf8(readWorkbook), {path}, &error);
        if (output.isEmpty() && error.contains(QStringLiteral("No module named")))
            QSKIP("python3-openpyxl is needed");
        QVERIFY2(!output.isEmpty(), qPrintable(error));
        const QList<QStringList> rows = rowsOf(jsonOf(output));
        int header = -1;
        int nameColumn = -1;
        int innColumn = -1;
        for (int r = 0; r < rows.size() && header < 0; ++r) {
            nameColumn = rows.at(r).indexOf(QStringLiteral("Наименование"));
            innColumn = rows.at(r).indexOf(QStringLiteral("ИНН"));
            if (nameColumn >= 0 && innColumn >= 0)
                header = r;
        }
        QVERIFY2(header >= 0, qPrintable(output));
        QStringList written;
        for (int r = header + 1; r < rows.size(); ++r) {
            const QStringList &cells = rows.at(r);
            if (cells.value(nameColumn).isEmpty())
                continue;
            written << cells.value(nameColumn) + QLatin1Char('|') + cells.value(innColumn);
        }
        written.sort();
        QStringList expected = m_db.query(QStringLiteral(
            "SELECT name || chr(1) || coalesce(inn, '') FROM s_content.dict_organizations"));
        for (QString &line : expected)
            line.replace(QChar(1), QLatin1Char('|'));
        expected.sort();
        QCOMPARE(expected.size(), 4);
        QCOMPARE(written, expected);
        // A cancelled file dialog writes nothing.
        recorder()->fileName.clear();
        opened.table->onExportToExcel();
        QCOMPARE(asked.size(), 1);
        // Rows held in memory (prefilled) are read from the database again
        // for the export, and stay so.
        ObjectDataUnit *unit = opened.source->getObjectDataUnit();
        unit->setPrefilledType(ObjectDataUnit::Prefilled);
        const QString again = m_dir.filePath(QStringLiteral("again.xlsx"));
        QVERIFY(opened.source->exportToExcel(again, asked.first().at(1).value<QList<FieldInfo>>(), {}));
        QCOMPARE(unit->getPrefilledType(), ObjectDataUnit::NotPrefilled);
        QCOMPARE(unit->getDataItemsCount(), 4);
        release(opened.form);
    }

    // The workbook takes every field the table reads for its columns, also
    // one whose field hides its column ("columnHidden" in its property
    // string): such a column is read with the rows for the form's scripts.
    void hiddenColumnIsExportedToo()
    {
        DataHelper::DataUnit *unit = nullptr;
        QVariant shown;
        {
            const DictionaryTable opened = openDictionary(QStringLiteral("Организации"));
            QVERIFY(opened.table && opened.source);
            unit = dataHelper->getDataUnit(opened.source->getDataPurpose());
            release(opened.form);
        }
        QVERIFY(unit);
        FieldInfo *inn = nullptr;
        for (FieldInfo &field : unit->fields)
            if (field.fieldMetaAlias == QStringLiteral("ИНН"))
                inn = &field;
        QVERIFY(inn);
        shown = inn->properties.value(QStringLiteral("ps"));
        inn->properties.insert(QStringLiteral("ps"), shown.toString() + QStringLiteral("_columnHidden"));
        const auto restore = qScopeGuard([inn, shown] { inn->properties.insert(QStringLiteral("ps"), shown); });
        const DictionaryTable opened = openDictionary(QStringLiteral("Организации"));
        QVERIFY(opened.table && opened.table->getFieldsHelper());
        const int column = opened.table->model()->columnOfAlias(QStringLiteral("ИНН"));
        QVERIFY(column >= 0);
        QVERIFY(opened.table->view()->isColumnHidden(column));
        recorder()->fileName = m_dir.filePath(QStringLiteral("hidden.xlsx"));
        QSignalSpy asked(opened.table, &BaseTable::exportToExcel);
        opened.table->onExportToExcel();
        QCOMPARE(asked.size(), 1);
        QStringList exported;
        for (const FieldInfo &field : asked.first().at(1).value<QList<FieldInfo>>())
            exported << field.fieldMetaAlias;
        QStringList selected;
        FieldsHelper *helper = opened.table->getFieldsHelper();
        for (int n = 0; n < helper->fieldsForSelectCount(); ++n)
            selected << helper->getField(n).fieldMetaAlias;
        QVERIFY(exported.contains(QStringLiteral("ИНН")));
        QCOMPARE(exported, selected);
        // The workbook holds the column with its values.
        QString error;
        const QString output = python(QString::fromUtf8(readWorkbook), {recorder()->fileName}, &error);
        if (output.isEmpty() && error.contains(QStringLiteral("No module named")))
            QSKIP("python3-openpyxl is needed");
        QVERIFY2(output.contains(QStringLiteral("7701000004")), qPrintable(output + error));
        release(opened.form);
    }

    // The whole hierarchy of the catalogue from its top level, the records
    // below a group as outline rows.
    void catalogueTreeToXlsx()
    {
        const DictionaryTable opened = openDictionary(QStringLiteral("КаталогТоваров"));
        QVERIFY(opened.table && opened.source);
        QList<FieldInfo> fields;
        for (const FieldInfo &field : opened.source->getObjectDataUnit()->getObjectFields(false)) {
            if (field.fieldMetaAlias == QStringLiteral("Наименование"))
                fields << field;
        }
        QCOMPARE(fields.size(), 1);
        QStandardItem *caption = new QStandardItem(QStringLiteral("Наименование"));
        const QString path = m_dir.filePath(QStringLiteral("catalogue.xlsx"));
        QVERIFY(opened.source->exportTreeToExcel(path, fields, {caption}));
        delete caption;
        QString error;
        const QString output = python(QString::fromUtf8(readWorkbook), {path}, &error);
        if (output.isEmpty() && error.contains(QStringLiteral("No module named")))
            QSKIP("python3-openpyxl is needed");
        QVERIFY2(!output.isEmpty(), qPrintable(error));
        const QJsonObject workbook = jsonOf(output);
        const QList<QStringList> rows = rowsOf(workbook);
        const QJsonArray levels = workbook.value(QStringLiteral("levels")).toArray();
        QStringList names;
        QSet<int> depths;
        int firstData = -1;
        for (int r = 0; r < rows.size(); ++r) {
            if (rows.at(r).value(0) == QStringLiteral("Наименование")) {
                firstData = r + 1;
                continue;
            }
            if (firstData < 0 || r < firstData || rows.at(r).value(0).isEmpty())
                continue;
            names << rows.at(r).value(0);
            depths.insert(levels.at(r).toInt());
        }
        QStringList expected = m_db.query(QStringLiteral("SELECT name FROM s_content.dict_catalogue"));
        QCOMPARE(names.size(), expected.size());
        names.sort();
        expected.sort();
        QCOMPARE(names, expected);
        // Roots at level 0, groups below them and their goods deeper.
        QVERIFY2(depths.contains(0) && depths.contains(1) && depths.size() >= 3, qPrintable(output));
        const QStringList roots =
            m_db.query(QStringLiteral("SELECT name FROM s_content.dict_catalogue WHERE parent_id IS NULL"));
        QVERIFY(roots.contains(rows.at(firstData).value(0)));
        release(opened.form);
    }

    // A web link and an interval are written as the list shows them, to
    // XLSX and to CSV: the link's text, not its JSON; years to seconds, not
    // the count of seconds. The list itself is asked what it shows.
    void linksAndIntervalsAsTheListShowsThem()
    {
        const DictionaryTable opened = openDictionary(QStringLiteral("ПодключенияКСерверам"));
        QVERIFY(opened.table && opened.source);
        ObjectDataUnit *unit = opened.source->getObjectDataUnit();
        QList<FieldInfo> fields;
        QList<QStandardItem *> captions;
        for (const QString &alias : {QStringLiteral("Наименование"), QStringLiteral("Сайт"),
                                     QStringLiteral("ИнтервалОпроса")}) {
            for (const FieldInfo &field : unit->getObjectFields(false)) {
                if (field.fieldMetaAlias == alias) {
                    fields << field;
                    captions << new QStandardItem(alias);
                }
            }
        }
        QCOMPARE(fields.size(), 3);
        BaseTableModel *model = opened.table->model();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(BaseTableModel::displayText(fields.at(2), unit->getObjectFieldValue(QStringLiteral("ИнтервалОпроса"), 0),
                                             QString()),
                 QStringLiteral("01:01:01"));

        const QString book = m_dir.filePath(QStringLiteral("links.xlsx"));
        QVERIFY(opened.source->exportToExcel(book, fields, captions));
        qDeleteAll(captions);
        QString error;
        const QString output = python(QString::fromUtf8(readWorkbook), {book}, &error);
        if (output.isEmpty() && error.contains(QStringLiteral("No module named")))
            QSKIP("python3-openpyxl is needed");
        QVERIFY2(!output.isEmpty(), qPrintable(error));
        const QList<QStringList> rows = rowsOf(jsonOf(output));
        const QStringList expected{QStringLiteral("Сервер обмена"), QStringLiteral("Сайт обмена"),
                                   QStringLiteral("01:01:01")};
        QVERIFY2(rows.contains(expected), qPrintable(output));

        const QString csv = m_dir.filePath(QStringLiteral("links.csv"));
        QVERIFY(ExcelBase::exportToCsv(unit, csv, {}, {}));
        const QString read = python(QString::fromUtf8(readCsv), {csv}, &error);
        QVERIFY2(!read.isEmpty(), qPrintable(error));
        const QList<QStringList> lines = rowsOf(jsonOf(read));
        QCOMPARE(lines.size(), 2);
        const QStringList header = lines.first();
        const QStringList record = lines.at(1);
        QCOMPARE(record.value(header.indexOf(QStringLiteral("Сайт"))), QStringLiteral("Сайт обмена"));
        QCOMPARE(record.value(header.indexOf(QStringLiteral("Интервал опроса"))), QStringLiteral("01:01:01"));
        // A longer interval: days, months and years before the time of day.
        m_db.query(QStringLiteral("UPDATE s_content.dict_server_links SET poll_interval = 32140800 + 2678400 * 2 + "
                                  "86400 * 3 + 3661, site = 'не ссылка' WHERE id = 1"));
        opened.source->refresh();
        QVERIFY(ExcelBase::exportToCsv(unit, csv, {}, {}));
        const QStringList again = rowsOf(jsonOf(python(QString::fromUtf8(readCsv), {csv}, &error))).value(1);
        QCOMPARE(again.value(header.indexOf(QStringLiteral("Интервал опроса"))),
                 QStringLiteral("1 г. 2 мес. 3 дн. 01:01:01"));
        // A text that is no link is written as it is.
        QCOMPARE(again.value(header.indexOf(QStringLiteral("Сайт"))), QStringLiteral("не ссылка"));
        m_db.query(QStringLiteral("UPDATE s_content.dict_server_links SET poll_interval = 3661, "
                                  "site = '{\"addr\":\"https://example.org\",\"text\":\"Сайт обмена\"}' WHERE id = 1"));
        release(opened.form);
    }

    // The positions of the current row's classifier as CSV; an unwritable
    // file and an unknown register are failures, with no file.
    void classifierToCsv()
    {
        const DictionaryTable opened = openDictionary(QStringLiteral("КаталогКлассификаторов"));
        QVERIFY(opened.table && opened.source);
        BaseTableModel *model = opened.table->model();
        const auto rowOf = [model](DBSerial id) {
            for (int r = 0; r < model->rowCount(); ++r) {
                if (model->rowId(r) == id)
                    return r;
            }
            return -1;
        };
        QVERIFY(rowOf(501) >= 0);
        opened.table->view()->setCurrentIndex(model->index(rowOf(501), 0));
        const QString path = m_dir.filePath(QStringLiteral("colours/positions.csv"));
        recorder()->fileName = path;
        QVERIFY(opened.table->onExportToCSV());
        QVERIFY(recorder()->texts(3).isEmpty());
        QVERIFY(recorder()->proposed.first().contains(QRegularExpression(QStringLiteral("/table_[0-9_]+\\.csv$"))));
        QString error;
        const QString output = python(QString::fromUtf8(readCsv), {path}, &error);
        QVERIFY2(!output.isEmpty(), qPrintable(error));
        const QJsonObject csv = jsonOf(output);
        QVERIFY(csv.value(QStringLiteral("lf")).toBool());
        QVERIFY(!csv.value(QStringLiteral("bom")).toBool());
        const QList<QStringList> rows = rowsOf(csv);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.first().first(), QStringLiteral("УУИД"));
        const int nameColumn = rows.first().indexOf(QStringLiteral("Наименование"));
        QVERIFY2(nameColumn > 0, qPrintable(rows.first().join(QLatin1Char(';'))));
        QStringList names;
        QStringList uuids;
        for (int r = 1; r < rows.size(); ++r) {
            QCOMPARE(rows.at(r).size(), rows.first().size());
            names << rows.at(r).at(nameColumn);
            uuids << rows.at(r).first();
        }
        names.sort();
        // The stored "Синий; тёмный" arrives whole (quoted, no longer made
        // ","), and so does the stored line break of "Зелёный\nсветлый"
        // (quoted, no longer made a blank).
        QCOMPARE(names, (QStringList{QStringLiteral("Зелёный\nсветлый"), QStringLiteral("Красный"),
                                     QStringLiteral("Синий; тёмный")}));
        uuids.sort();
        QCOMPARE(uuids, m_db.query(QStringLiteral("SELECT uuid::text FROM s_content.location_classifiers "
                                                  "WHERE id_classifier = 501 ORDER BY 1")));

        // A path whose folder is a file: the failure is reported.
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        recorder()->fileName = blocker + QStringLiteral("/positions.csv");
        QVERIFY(!opened.table->onExportToCSV());
        QCOMPARE(recorder()->texts(3), QStringList{QStringLiteral("Выгрузка в CSV не выполнена.")});
        QVERIFY(recorder()->messages.last().informativeText.contains(QStringLiteral("positions.csv")));

        // A row naming no register: told, and no file.
        recorder()->messages.clear();
        opened.table->view()->setCurrentIndex(model->index(rowOf(503), 0));
        const QString nothing = m_dir.filePath(QStringLiteral("nothing.csv"));
        recorder()->fileName = nothing;
        QVERIFY(!opened.table->onExportToCSV());
        QCOMPARE(recorder()->texts(3), QStringList{QStringLiteral("Выгрузка в CSV не выполнена.")});
        QVERIFY(!QFile::exists(nothing));
        release(opened.form);
    }
};

QTEST_MAIN(TestDbTableExport)
#include "tst_db_tableexport.moc"
