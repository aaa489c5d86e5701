// The XLSX writer of the report Excel export: column letters, colours,
// sheet titles and names, and whole workbooks from Excel work files read
// back by openpyxl (sheets, merges, numbers as numbers, a 16-digit code as
// text, line breaks, sizes) and converted by LibreOffice; failures reported.

#include "reportfixtures.h"
#include "reportxlsxwriter.h"

#include "unzip.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace reportfixture;

namespace {

// Prints what openpyxl sees of a workbook as JSON.
const char inspectScript[] = R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "cells": {}, "merged": {}, "heights": {}, "widths": {}}
for ws in wb.worksheets:
    cells = {}
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                cells[c.coordinate] = [c.value, type(c.value).__name__, c.number_format]
    out["cells"][ws.title] = cells
    out["merged"][ws.title] = sorted(str(r) for r in ws.merged_cells.ranges)
    out["heights"][ws.title] = {str(k): v.height for k, v in ws.row_dimensions.items() if v.height}
    out["widths"][ws.title] = {k: v.width for k, v in ws.column_dimensions.items() if v.width}
print(json.dumps(out, ensure_ascii=False))
)PY";

// Copies the inspection script into dir on the first call, runs python on it with the workbook's
// path and parses the JSON it prints. Output that is no JSON, as when openpyxl cannot load the
// file, comes back as an empty object, so a caller must check isEmpty() before it trusts a missing
// cell.
QJsonObject inspect(const QString &xlsx, const QString &dir)
{
    const QString script = dir + QStringLiteral("/read_workbook.py");
    QFile f(script);
    if (!f.exists() && f.open(QIODevice::WriteOnly))
        f.write(inspectScript);
    // Flushes the script to disk before python reads it. On later calls the file exists and was
    // never opened, and close() then does nothing.
    f.close();
    const QString out = run(python(), {script, xlsx});
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls each one paired with a
// "_data" slot once per row of its table. The slots share the one directory tmp, so their file
// names must differ.
class TstReportXlsx : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;

    // Writes one inner list per sheet row and returns the path in the form the writer takes. The
    // cells carry their own row and column, both counted from 0.
    QString workFile(const QString &name, const QList<QVariantList> &rows)
    {
        const QString path = tmp.filePath(name);
        writeExcelWorkFile(path, rows);
        return path;
    }

private slots:
    void initTestCase()
    {
        // Being set is what counts: the variable keeps the files even with an empty value.
        tmp.setAutoRemove(!qEnvironmentVariableIsSet("ZV_TEST_KEEP_FILES"));
        qInfo("files in %s", qPrintable(tmp.path()));
    }

    // Letters count in base 26 without a zero digit, so 26 is Z and 27 starts over as AA. 703 is
    // 1*676 + 1*26 + 1, AAA; 16384 is 24*676 + 6*26 + 4, XFD, the last column a sheet can have.
    void columnLetters_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("letters");
        QTest::newRow("1") << 1 << "A";
        QTest::newRow("26") << 26 << "Z";
        QTest::newRow("27") << 27 << "AA";
        QTest::newRow("52") << 52 << "AZ";
        QTest::newRow("53") << 53 << "BA";
        QTest::newRow("702") << 702 << "ZZ";
        QTest::newRow("703") << 703 << "AAA";
        QTest::newRow("16384") << 16384 << "XFD";
        // Past either end of the range the answer is an empty string, not a wrapped or clamped
        // letter.
        QTest::newRow("16385") << 16385 << "";
        QTest::newRow("0") << 0 << "";
    }
    void columnLetters()
    {
        QFETCH(int, column);
        QFETCH(QString, letters);
        QCOMPARE(ReportXlsxWriter::columnLetters(column), letters);
    }

    // The result is eight hex digits with the opaque alpha FF in front, whichever way the colour
    // was written.
    void colours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("argb");
        QTest::newRow("rgb") << "rgb(255, 0, 0)" << "FFFF0000";
        QTest::newRow("name") << "red" << "FFFF0000";
        QTest::newRow("short hex") << "#0f0" << "FF00FF00";
        QTest::newRow("empty gives the default") << "" << "FFFFFFFF";
        // Only an empty text takes the caller's default. A text that is there but cannot be used,
        // such as a part above 255, gives black, and the white default in colours() keeps the two
        // cases apart.
        QTest::newRow("out of range") << "rgb(300,0,0)" << "FF000000";
        QTest::newRow("no colour") << "nocolour" << "FF000000";
    }
    void colours()
    {
        QFETCH(QString, text);
        QFETCH(QString, argb);
        QCOMPARE(ReportXlsxWriter::colorToArgb(text, "FFFFFFFF"), argb);
    }

    // The caller keeps the list of used titles: what a call puts into base has to be appended
    // before the next call, or a repeated title gets no new number.
    void sheetTitlesAndNames()
    {
        QStringList used;
        QString base;
        QCOMPARE(ReportXlsxWriter::sheetTitle("Итоги", used, &base), QString("Итоги"));
        used << base;
        QCOMPARE(ReportXlsxWriter::sheetTitle("Итоги", used, &base), QString("Итоги2"));
        used << base;
        QCOMPARE(ReportXlsxWriter::sheetTitle("Итоги", used, &base), QString("Итоги3"));
        QCOMPARE(ReportXlsxWriter::sheetTitle("Доход/расход: 2024?", {}), QString("Доход-расход- 2024-"));
        QCOMPARE(ReportXlsxWriter::sheetTitle("a\\b*'c'", {}), QString("a-b--c-"));
        // A Cyrillic letter takes two bytes in UTF-8, so a limit counted in bytes instead of
        // characters would fail here. The cut at 28 leaves room for a number within a sheet name's
        // 31 characters.
        const QString forty(40, QChar(0x416));
        QCOMPARE(ReportXlsxWriter::sheetTitle(forty, {}).size(), 28);
        QCOMPARE(ReportXlsxWriter::sheetTitle(forty, {forty.left(28)}).size(), 29);

        // Names: no character a spreadsheet refuses, at most 31, unique.
        QCOMPARE(ReportXlsxWriter::sheetName("a[1]*b"), QString("a-1--b"));
        // Double quotes are dropped, while the brackets and the asterisk above each become a dash.
        QCOMPARE(ReportXlsxWriter::sheetName("\"Кавычки\""), QString("Кавычки"));
        QCOMPARE(ReportXlsxWriter::sheetName(QString(40, 'x')).size(), 31);
        // Names that differ only in case count as the same, as they do in a spreadsheet.
        QCOMPARE(ReportXlsxWriter::sheetName("Лист", {"лист"}), QString("Лист2"));
        QCOMPARE(ReportXlsxWriter::sheetName(QString()), QString("Лист"));
        // XML 1.0 cannot hold U+0001 even when escaped, so it is left out. The z is no hex digit
        // and so ends the escape.
        QCOMPARE(ReportXlsxWriter::xmlEscaped("a&<>\"\x01z"), QString("a&amp;&lt;&gt;&quot;z"));
        // A line break pasted from Word (U+000B) and a page break are a line
        // feed: dropped, the two lines of a cell ran together.
        QCOMPARE(ReportXlsxWriter::xmlEscaped("5\vflat 3\fx"), QString("5\nflat 3\nx"));
    }

    void workbook()
    {
        // Sheet 1: a merged header over three columns and two rows, numbers,
        // a 16-digit code, a line break, an ampersand, far columns.
        QVariantMap header = excelCell(0, 0, "Остатки & движение", false, 3, 2);
        header.insert("backColor", "rgb(255, 0, 0)");
        header.insert("textStyleString", "B");
        QVariantMap tall = excelCell(2, 0, "Гвозди<br>строительные");
        tall.insert("height", 7);
        tall.insert("width", 100);
        QVariantMap low = excelCell(2, 1, "1234", true);
        // Two heights in one row: 7 gives 28 and 5 would give 20, so the row must take the larger,
        // not the last.
        low.insert("height", 5);
        const QList<QVariantList> first{
            {header},
            {},
            {tall, low, excelCell(2, 2, "12,5", true), excelCell(2, 3, "1234567890123456", true),
             excelCell(2, 4, "&amp; &< null", false), excelCell(2, 701, "ZZ"), excelCell(2, 702, "AAA"),
             excelCell(2, 5, "12 штук", true), excelCell(2, 6, "null")},
        };
        const QString firstFile = workFile("workData0.wd", first);
        // Blank lines between rows are no rows and do not end the sheet.
        QFile append(firstFile);
        QVERIFY(append.open(QIODevice::Append));
        append.write("\n\n");
        // One row is one line holding an object with "cells", hence the compact form: indented
        // JSON would spread over several lines.
        append.write(QJsonDocument(QJsonObject{{"cells", QJsonArray::fromVariantList({excelCell(3, 0, "после пустых строк")})}})
                         .toJson(QJsonDocument::Compact)
                     + "\n");
        // The row must be on disk before the writer opens the file by its path.
        append.close();
        const QString secondFile = workFile("workData1.wd", {{excelCell(0, 0, "Гвозди<br>строительные")}});

        ReportXlsxWriter writer;
        writer.setRemoveWorkFiles(true);
        const QString target = tmp.filePath("report.xlsx");
        QVERIFY2(writer.write(target, {{"Остатки: склад/1", firstFile}, {"Итоги [2024]", secondFile}}),
                 qPrintable(writer.errorString()));
        QVERIFY(!QFileInfo::exists(firstFile));

        const QJsonObject book = inspect(target, tmp.path());
        QVERIFY2(!book.isEmpty(), "openpyxl did not read the workbook");
        QCOMPARE(book.value("sheets").toArray(), QJsonArray({"Остатки- склад-1", "Итоги -2024-"}));
        const QJsonObject cells = book.value("cells").toObject().value("Остатки- склад-1").toObject();
        QCOMPARE(cells.value("A1").toArray().at(0).toString(), QString("Остатки & движение"));
        // Three columns and two rows from A1 reach C2, which is why the second row's list is
        // empty.
        QCOMPARE(book.value("merged").toObject().value("Остатки- склад-1").toArray(), QJsonArray({"A1:C2"}));
        QCOMPARE(cells.value("A3").toArray().at(0).toString(), QString("Гвозди\nстроительные"));
        QCOMPARE(cells.value("B3").toArray().at(0).toDouble(), 1234.0);
        QCOMPARE(cells.value("B3").toArray().at(1).toString(), QString("int"));
        QCOMPARE(cells.value("B3").toArray().at(2).toString(), QString("#,##0"));
        // The decimal comma of "12,5" is read as a point.
        QCOMPARE(cells.value("C3").toArray().at(0).toDouble(), 12.5);
        QCOMPARE(cells.value("C3").toArray().at(1).toString(), QString("float"));
        // A spreadsheet number keeps 15 significant digits, so the 16-digit code would lose its
        // last one; it becomes text although it is marked numeric.
        QCOMPARE(cells.value("D3").toArray().at(0).toString(), QString("1234567890123456"));
        QCOMPARE(cells.value("D3").toArray().at(1).toString(), QString("str"));
        // An entity typed as text must come back literally, and "null" within a longer text stays.
        // Only a cell that is "null" as a whole has no value, see G3.
        QCOMPARE(cells.value("E3").toArray().at(0).toString(), QString("&amp; &< null"));
        // A text marked numeric that is no number stays a text.
        QCOMPARE(cells.value("F3").toArray().at(0).toString(), QString("12 штук"));
        QVERIFY(!cells.contains("G3"));
        // Index 701 counted from 0 is column 702, ZZ; the next one takes three letters.
        QCOMPARE(cells.value("ZZ3").toArray().at(0).toString(), QString("ZZ"));
        QCOMPARE(cells.value("AAA3").toArray().at(0).toString(), QString("AAA"));
        QCOMPARE(cells.value("A4").toArray().at(0).toString(), QString("после пустых строк"));
        // Heights 7 and 5 give the row 28; a 100 wide cell gives 70.
        QCOMPARE(book.value("heights").toObject().value("Остатки- склад-1").toObject().value("3").toDouble(), 28.0);
        QCOMPARE(book.value("widths").toObject().value("Остатки- склад-1").toObject().value("A").toDouble(), 70.0);
        QCOMPARE(book.value("cells").toObject().value("Итоги -2024-").toObject().value("A1").toArray().at(0).toString(),
                 QString("Гвозди\nстроительные"));

        // The text both sheets hold is one shared string.
        QVector<QPair<QString, QByteArray>> parts;
        QVERIFY(UnZip::readFiles(target, &parts));
        QStringList names;
        QByteArray shared;
        for (const auto &p : parts) {
            names << p.first;
            if (p.first == "xl/sharedStrings.xml")
                shared = p.second;
        }
        QCOMPARE(shared.count("Гвозди\nстроительные"), 1);
        // Nine text cells: A1, A3, D3, E3, F3, ZZ3, AAA3 and A4 on the first sheet and A1 on the
        // second. The text of A3 repeats there, which leaves eight. Numbers and the "null" cell
        // are not counted.
        QVERIFY(shared.contains("count=\"9\" uniqueCount=\"8\""));
        QVERIFY(names.contains("xl/worksheets/sheet2.xml"));
        QVERIFY(!names.contains("xl/worksheets/sheet3.xml"));

        // LibreOffice reads it too.
        const QString converted = sofficeConvert(target, "pdf", tmp.filePath("converted"));
        QVERIFY2(!converted.isEmpty(), "soffice did not convert the workbook");
        QVERIFY(pdfText(converted).contains("Гвозди"));
    }

    // A work file that does not exist is no failure: the report had no rows, and its sheet is
    // still there under its title.
    void emptyAndMissingWorkFiles()
    {
        ReportXlsxWriter writer;
        const QString target = tmp.filePath("empty.xlsx");
        QVERIFY2(writer.write(target, {{"Пустой", tmp.filePath("missing.wd")}}), qPrintable(writer.errorString()));
        const QJsonObject book = inspect(target, tmp.path());
        QCOMPARE(book.value("sheets").toArray(), QJsonArray({"Пустой"}));
    }

    void failuresAreReported()
    {
        const QString work = workFile("one.wd", {{excelCell(0, 0, "x")}});
        ReportXlsxWriter writer;
        // Not even root may create a file here.
        QVERIFY(!writer.write("/proc/zv-report-test.xlsx", {{"a", work}}));
        QVERIFY(!writer.errorString().isEmpty());
        // A directory in the target's place is left alone.
        QVERIFY(QDir().mkpath(tmp.filePath("adir.xlsx")));
        QVERIFY(!writer.write(tmp.filePath("adir.xlsx"), {{"a", work}}));
        QVERIFY(QFileInfo(tmp.filePath("adir.xlsx")).isDir());
        // An existing file is replaced.
        const QString existing = tmp.filePath("existing.xlsx");
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        // The same writer has failed twice by now, so this also shows that a failure does not
        // spoil the next write. The three bytes "old" are no zip, so a valid one proves the
        // replacement.
        QVERIFY2(writer.write(existing, {{"a", work}}), qPrintable(writer.errorString()));
        QVERIFY(UnZip::isZipValid(existing));
    }
};

// The class is declared in this source file, so its moc output has to be included below; without
// it the program does not link.
QTEST_MAIN(TstReportXlsx)
#include "tst_reportxlsx.moc"
