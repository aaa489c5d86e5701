/*
 * Checks reading and writing of xlsx workbooks through Document, Worksheet and the streaming
 * SheetReader. Workbooks come from Document itself, from an external Python script built on
 * openpyxl, or from XML parts written by hand and zipped by writeZip. Results are judged by
 * loading the file again, by the script's JSON dump, or by the raw bytes of the zip entries. The
 * helpers in the unnamed namespace carry that traffic, and the test methods share no state beyond
 * its constants. Checks that need openpyxl are passed over where it is not installed.
 */
#include "fulldisk.h"
#include "zoneswap.h"

#include <xlsxdocument.h>
#include <xlsxworkbook.h>
#include <xlsxworksheet.h>
#include <xlsxsheetreader.h>
#include <xlsxstyles.h>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <ctime>

using namespace QXlsx;

namespace {

// The absolute path wins over whatever python3 the PATH would find first. haveOpenpyxl and probe
// both ask here, so the interpreter found to have the module is the one that later runs the
// script.
QString systemPython()
{
    return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                             : QStringLiteral("python3");
}

// Runs the openpyxl probe; false (with its error output logged) on failure.
bool probe(const QString &command, const QString &path, QByteArray *out = nullptr)
{
    // The script gets two arguments, a command ("make" or "dump" in these tests) and the
    // workbook's path. Its standard output is the answer and its standard error is shown only when
    // it fails.
    QProcess p;
    p.start(systemPython(), {QStringLiteral(ZVXLSX_PROBE), command, path});
    // False covers a process that did not start as well as one still running after 120 seconds. In
    // both cases out is left as the caller had it.
    if (!p.waitForFinished(120000))
        return false;
    // Output is handed over before the exit code is looked at, so after a failed run out may hold
    // a partial answer. Go by the return value, not by whether out is empty.
    if (out)
        *out = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning().noquote() << p.readAllStandardError();
        return false;
    }
    return true;
}

bool haveOpenpyxl()
{
    QProcess p;
    p.start(systemPython(), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    // Importing the module and doing nothing else exits with 0 when it is installed and with 1
    // when the import raises. An interpreter that cannot be started makes waitForFinished false,
    // so that counts as not installed too.
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// Gives the script's description of a workbook as a JSON object. A failed run and output that is
// not a JSON object both end as an empty object, which is why callers check isEmpty() or compare
// against values that an empty object cannot give.
QJsonObject dump(const QString &path)
{
    QByteArray out;
    if (!probe(QStringLiteral("dump"), path, &out))
        return QJsonObject();
    return QJsonDocument::fromJson(out).object();
}

// Walks cells, then the sheet name, then a reference such as "B2". A missing step yields an empty
// object instead of an error, and its values then convert to "", 0 or false. A comparison
// therefore proves that the cell is there only if the expected value is none of these.
QJsonObject cell(const QJsonObject &d, const QString &sheet, const QString &ref)
{
    return d.value(QStringLiteral("cells")).toObject().value(sheet).toObject().value(ref).toObject();
}

// Reads each entry of the archive into memory, keyed by its full name inside the zip. A file that
// is not a zip gives an empty map, and an entry that cannot be opened is left out, so look for the
// key before trusting a comparison of contents.
QMap<QString, QByteArray> zipEntries(const QString &path)
{
    QMap<QString, QByteArray> entries;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return entries;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        // The QuaZipFile reads whichever entry the archive currently stands on. It is destroyed at
        // the end of the loop body, which closes the entry before goToNextFile moves on.
        QuaZipFile f(&zip);
        if (f.open(QIODevice::ReadOnly))
            entries.insert(zip.getCurrentFileName(), f.readAll());
    }
    return entries;
}

// A Cyrillic sheet name, so that each lookup by this name also shows that text outside ASCII
// survives in the workbook part, in defined names and in the script's JSON.
const QString kData = QStringLiteral("Данные");

// The parts of a one-sheet workbook around the given sheet and shared
// strings.
QList<QPair<QString, QByteArray>> minimalParts(const QByteArray &sheet, const QByteArray &strings)
{
    // rel is the common start of the relationship types and also the namespace of r:id; rels is
    // the namespace of the relationship parts themselves. They differ in one path step and are not
    // interchangeable.
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray rels = "http://schemas.openxmlformats.org/package/2006/relationships";
    // The sheet is called "S" and is found by following ids: the workbook names rId1, and the
    // relationships map rId1 to sheet1.xml and rId2 to the shared strings. There is no style part,
    // and the content types hold only defaults by extension, so a reader has to find its parts
    // through the relationships. formattedParts replaces two of these entries by name, so keep the
    // names in step.
    return {
        {QStringLiteral("[Content_Types].xml"),
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
        {QStringLiteral("_rels/.rels"),
         "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" + rel
             + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + rel
             + "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" + rel
             + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel
             + "/sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheet},
        {QStringLiteral("xl/sharedStrings.xml"), strings},
    };
}

// Creates the archive anew, so a test may call it again with the same path to put another package
// in place of the first. The parts are stored in list order. False means that the archive or an
// entry could not be opened, or that closing the archive reported an error.
bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &parts)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &part : parts) {
        QuaZipFile f(&zip);
        // Level 9 is the strongest deflate setting. The refusal tests depend on it: their huge but
        // repetitive parts have to pack into a file of less than 64 KiB.
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(part.first), nullptr, 0, Z_DEFLATED, 9))
            return false;
        f.write(part.second);
        // A zip archive takes one entry at a time, so this one has to be closed before the next is
        // opened. The central directory is written by zip.close(), which is why the error is asked
        // for only after it.
        f.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}

// Puts the given cells into row 1 of an otherwise empty sheet, so their references have to name
// row 1 (A1, B1 and so on). The result has no XML declaration, which lets callers put a DOCTYPE in
// front of it.
QByteArray sheetWith(const QByteArray &cells)
{
    return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
           "<row r=\"1\">" + cells + "</row></sheetData></worksheet>";
}

// Two strings: index 0 is "zero" and index 1 is "one". An index of 2 or more therefore names
// nothing, and a reader that falls back to index 0 gives itself away by showing "zero".
const QByteArray kStrings = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                            "<si><t>zero</t></si><si><t>one</t></si></sst>";

} // namespace

// Qt Test runs the private slots in the order declared here. A slot whose name ends in _data fills
// a table first, and its partner then runs once for each row, fetching the columns by name. There
// are no data members: each test makes its own documents and files, so tests can be moved or run
// alone.
class tst_XlsxDocument : public QObject
{
    Q_OBJECT

private slots:
    void writtenWorkbookOpensInIndependentReader();
    void independentWorkbookLoadsAndKeepsUnknownParts();
    void prefixedPackageWithRichTextIsKept();
    void definedNameLookup_data();
    void definedNameLookup();
    void cellRanges_data();
    void cellRanges();
    void dateSerials_data();
    void dateSerials();
    void datesOfADayWhoseMidnightIsSkipped();
    void numberFormatsTravelBetweenWorkbooks();
    void sheetAndMergeRules();
    void aLargeMergeFormatsItsCellsAndEdges();
    void hostilePackagesAreRefused_data();
    void hostilePackagesAreRefused();
    void sharedStringIndexesAreChecked();
    void shiftedFormulas_data();
    void shiftedFormulas();
    void sharedFormulaOutlivesItsMaster();
    void sheetReaderStreamsRows();
    void sheetReaderGivesTheCellsOfADocument_data();
    void sheetReaderGivesTheCellsOfADocument();
    void textsXmlCannotHoldLeaveThePartsReadable();
    void aWorkbookTheDiskRefusesKeepsTheOldFile_data();
    void aWorkbookTheDiskRefusesKeepsTheOldFile();
};

// Writes one workbook with many kinds of content, saves it twice with a change in between, and has
// openpyxl describe both files. A mistake that Document's writer and reader share would cancel out
// in a round trip, but not here.
void tst_XlsxDocument::writtenWorkbookOpensInIndependentReader()
{
    if (!haveOpenpyxl())
        QSKIP("python3-openpyxl is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    {
        // The inner scope ends the writing Document before the files are read, so the checks below
        // can depend only on what reached the disk.
        Document doc;
        // addSheet makes the new sheet the current one, and write, mergeCells and the width and
        // height calls act on the current sheet. The order of addSheet, insertSheet and
        // selectSheet therefore decides where each later line lands.
        QVERIFY(doc.addSheet(kData));
        Format title;
        title.setFontName(QStringLiteral("Arial"));
        title.setFontSize(14);
        title.setFontBold(true);
        title.setFontColor(QColor(255, 0, 0));
        // Only a background colour: the solid fill must still show green.
        title.setPatternBackgroundColor(QColor(QStringLiteral("#00FF00")));
        title.setBorderStyle(Format::BorderThin);
        title.setBottomBorderStyle(Format::BorderDouble);
        title.setBottomBorderColor(QColor(0, 0, 255));
        title.setHorizontalAlignment(Format::AlignHCenter);
        title.setVerticalAlignment(Format::AlignTop);
        title.setTextWarp(true);
        QVERIFY(doc.write(1, 1, QStringLiteral("Заголовок"), title));
        QVERIFY(doc.write(2, 2, 42.5));
        Format money;
        money.setNumberFormat(QStringLiteral("#,##0.00 \"руб.\""));
        QVERIFY(doc.write(2, 3, 1234.5, money));
        QVERIFY(doc.write(3, 3, QDate(2015, 3, 1)));
        QVERIFY(doc.write(4, 3, QDateTime(QDate(2020, 2, 29), QTime(12, 30))));
        QVERIFY(doc.write(5, 3, true));
        // A text that starts with "=" is stored as a formula, not as a string. The script reports
        // it with the sign, while Cell::formula() gives it without.
        QVERIFY(doc.write(6, 3, QStringLiteral("=B2*2")));
        QVERIFY(doc.write(9, 1, QStringLiteral("  padded\nline  ")));
        // In spreadsheet XML the sequence _x0041_ stands for the letter A, so the writer has to
        // escape text that merely looks like it. Unescaped, this cell would come back as "A &
        // <tag>". The ampersand and the angle brackets need the ordinary XML escapes as well.
        QVERIFY(doc.write(10, 1, QStringLiteral("_x0041_ & <tag>")));
        QVERIFY(doc.mergeCells(CellRange(QStringLiteral("A7:C8")), title));
        QVERIFY(doc.setColumnWidth(2, 20));
        QVERIFY(doc.setRowHeight(2, 30));
        QVERIFY(doc.defineName(QStringLiteral("Block"), QStringLiteral("=Данные!$A$1:$C$6")));
        QVERIFY(doc.addSheet(QStringLiteral("Second")));
        QVERIFY(doc.write(1, 1, QStringLiteral("second")));
        // The last argument limits the name to one sheet. The file records that scope as the
        // sheet's zero-based position, here 1 because Second follows the first sheet, and not as
        // the sheet's name.
        QVERIFY(doc.defineName(QStringLiteral("Local"), QStringLiteral("Second!$A$1"), QString(),
                               QStringLiteral("Second")));
        QVERIFY(doc.selectSheet(kData));
        QVERIFY(doc.saveAs(path));
        // A second save, after a sheet was put in front, is a whole workbook too.
        QVERIFY(doc.insertSheet(0, QStringLiteral("Front")));
        // insertSheet also makes its sheet current, so this goes to Front!A1 and the heading in A1
        // of the older sheet must stay. Both are checked in the second file.
        QVERIFY(doc.write(1, 1, QStringLiteral("front")));
        QVERIFY(doc.selectSheet(kData));
        QVERIFY(doc.saveAs(dir.filePath(QStringLiteral("again.xlsx"))));
    }

    const QJsonObject again = dump(dir.filePath(QStringLiteral("again.xlsx")));
    QCOMPARE(again.value(QStringLiteral("sheets")).toVariant().toStringList(),
             QStringList({QStringLiteral("Front"), kData, QStringLiteral("Second")}));
    QCOMPARE(cell(again, QStringLiteral("Front"), QStringLiteral("A1")).value(QStringLiteral("v")).toString(),
             QStringLiteral("front"));
    QCOMPARE(cell(again, kData, QStringLiteral("A1")).value(QStringLiteral("v")).toString(),
             QStringLiteral("Заголовок"));
    // Front now stands at position 0, which moves Second from 1 to 2. The scope stored with the
    // name has to follow: a stale 1 would tie Local to the wrong sheet.
    QCOMPARE(again.value(QStringLiteral("names")).toObject().value(QStringLiteral("Local")).toVariant().toList().value(1).toInt(), 2);

    const QJsonObject d = dump(path);
    // Stops here when the script failed; otherwise the comparisons below would blame single cells
    // for a workbook that could not be read at all.
    QVERIFY(!d.isEmpty());
    QCOMPARE(d.value(QStringLiteral("sheets")).toVariant().toStringList(), QStringList({kData, QStringLiteral("Second")}));
    QCOMPARE(d.value(QStringLiteral("active")).toString(), kData);

    const QJsonObject a1 = cell(d, kData, QStringLiteral("A1"));
    QCOMPARE(a1.value(QStringLiteral("v")).toString(), QStringLiteral("Заголовок"));
    QCOMPARE(a1.value(QStringLiteral("font")).toString(), QStringLiteral("Arial"));
    QCOMPARE(a1.value(QStringLiteral("size")).toDouble(), 14.0);
    QCOMPARE(a1.value(QStringLiteral("bold")).toBool(), true);
    // Colours come back as alpha, red, green and blue in hexadecimal. QColor(255, 0, 0) is opaque,
    // so it reads FFFF0000.
    QCOMPARE(a1.value(QStringLiteral("color")).toString(), QStringLiteral("FFFF0000"));
    QCOMPARE(a1.value(QStringLiteral("fill")).toString(), QStringLiteral("solid"));
    // The format set only a background colour, yet the file holds it as the foreground. A solid
    // fill is drawn in the foreground colour, so the writer has to move a lone background colour
    // there and choose the solid pattern itself.
    QCOMPARE(a1.value(QStringLiteral("fg")).toString(), QStringLiteral("FF00FF00"));
    QCOMPARE(a1.value(QStringLiteral("left")).toString(), QStringLiteral("thin"));
    QCOMPARE(a1.value(QStringLiteral("bottom")).toString(), QStringLiteral("double"));
    QCOMPARE(a1.value(QStringLiteral("bottomColor")).toString(), QStringLiteral("FF0000FF"));
    QCOMPARE(a1.value(QStringLiteral("h")).toString(), QStringLiteral("center"));
    QCOMPARE(a1.value(QStringLiteral("v_align")).toString(), QStringLiteral("top"));
    QCOMPARE(a1.value(QStringLiteral("wrap")).toBool(), true);

    QCOMPARE(cell(d, kData, QStringLiteral("B2")).value(QStringLiteral("v")).toDouble(), 42.5);
    QCOMPARE(cell(d, kData, QStringLiteral("C2")).value(QStringLiteral("numfmt")).toString(),
             QStringLiteral("#,##0.00 \"руб.\""));
    // A QDate is stored as a whole day number, so the reader sees midnight. The next cell carries
    // its half past twelve as the fraction of the day.
    QCOMPARE(cell(d, kData, QStringLiteral("C3")).value(QStringLiteral("v")).toString(), QStringLiteral("2015-03-01T00:00:00"));
    QCOMPARE(cell(d, kData, QStringLiteral("C4")).value(QStringLiteral("v")).toString(), QStringLiteral("2020-02-29T12:30:00"));
    QCOMPARE(cell(d, kData, QStringLiteral("C5")).value(QStringLiteral("v")).toBool(), true);
    QCOMPARE(cell(d, kData, QStringLiteral("C6")).value(QStringLiteral("v")).toString(), QStringLiteral("=B2*2"));
    QCOMPARE(cell(d, kData, QStringLiteral("A9")).value(QStringLiteral("v")).toString(), QStringLiteral("  padded\nline  "));
    // The merge was given the title format, and A7, which nobody wrote to, must still exist as a
    // blank cell that carries it.
    QCOMPARE(cell(d, kData, QStringLiteral("A7")).value(QStringLiteral("bold")).toBool(), true);
    QCOMPARE(cell(d, kData, QStringLiteral("A7")).value(QStringLiteral("h")).toString(), QStringLiteral("center"));

    QCOMPARE(d.value(QStringLiteral("merged")).toObject().value(kData).toVariant().toStringList(),
             QStringList({QStringLiteral("A7:C8")}));
    QCOMPARE(d.value(QStringLiteral("widths")).toObject().value(kData).toObject().value(QStringLiteral("B")).toDouble(), 20.0);
    QCOMPARE(d.value(QStringLiteral("heights")).toObject().value(kData).toObject().value(QStringLiteral("2")).toDouble(), 30.0);
    const QJsonObject names = d.value(QStringLiteral("names")).toObject();
    const QJsonArray block = names.value(QStringLiteral("Block")).toArray();
    QCOMPARE(block.at(0).toString(), QStringLiteral("Данные!$A$1:$C$6"));
    // A null scope marks a name that holds for the whole workbook, unlike Local, whose scope is a
    // number. The formula has also lost the "=" it was defined with.
    QVERIFY(block.at(1).isNull());
    QCOMPARE(names.value(QStringLiteral("Local")).toVariant().toList(),
             QVariantList({QStringLiteral("Second!$A$1"), 1}));
    QCOMPARE(cell(d, QStringLiteral("Second"), QStringLiteral("A1")).value(QStringLiteral("v")).toString(),
             QStringLiteral("second"));

    // Our own reader agrees, including the text that looks like an escape.
    Document back(path);
    QVERIFY(back.isLoadPackage());
    QCOMPARE(back.read(10, 1).toString(), QStringLiteral("_x0041_ & <tag>"));
    QCOMPARE(back.read(9, 1).toString(), QStringLiteral("  padded\nline  "));
}

// Goes the other way: the script makes a workbook, Document loads it, and each value, format and
// size is compared. Then two cells are changed and the file is saved, to show that the edits
// arrive and the rest of the package survives them.
void tst_XlsxDocument::independentWorkbookLoadsAndKeepsUnknownParts()
{
    if (!haveOpenpyxl())
        QSKIP("python3-openpyxl is not installed");
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("in.xlsx"));
    const QString target = dir.filePath(QStringLiteral("out.xlsx"));
    QVERIFY(probe(QStringLiteral("make"), source));

    Document doc(source);
    QVERIFY(doc.isLoadPackage());
    QCOMPARE(doc.sheetNames(), QStringList({kData, QStringLiteral("Second")}));
    QCOMPARE(doc.currentSheet()->sheetName(), kData);

    const Cell *a1 = doc.cellAt(1, 1);
    QVERIFY(a1);
    QCOMPARE(a1->value().toString(), QStringLiteral("Заголовок"));
    const Format f = a1->format();
    QCOMPARE(f.fontName(), QStringLiteral("Arial"));
    QCOMPARE(f.fontSize(), 14);
    QVERIFY(f.fontBold());
    QCOMPARE(f.fontColor(), QColor(255, 0, 0));
    QCOMPARE(f.fillPattern(), Format::PatternSolid);
    QCOMPARE(f.patternForegroundColor(), QColor(0, 255, 0));
    QCOMPARE(f.leftBorderStyle(), Format::BorderThin);
    QCOMPARE(f.bottomBorderStyle(), Format::BorderDouble);
    QCOMPARE(f.bottomBorderColor(), QColor(0, 0, 255));
    QCOMPARE(f.rightBorderStyle(), Format::BorderNone);
    QCOMPARE(f.horizontalAlignment(), Format::AlignHCenter);
    QCOMPARE(f.verticalAlignment(), Format::AlignTop);
    QVERIFY(f.textWrap());

    QCOMPARE(doc.cellAt(2, 2)->value().toDouble(), 42.5);
    // Index 2 is the built-in two-decimal format. Whether a number counts as a date hangs on its
    // number format, so a cell that has a format, but not a date format, must stay a plain number.
    QCOMPARE(doc.cellAt(2, 2)->format().numberFormatIndex(), 2);
    QVERIFY(!doc.cellAt(2, 2)->isDateTime());
    const Cell *c3 = doc.cellAt(3, 3);
    QVERIFY(c3->isDateTime());
    // The stored value is the count of days from 30 December 1899: 1 March 2015 is day 42064.
    // value() gives this raw number and dateTime() the converted moment.
    QCOMPARE(c3->value().toDouble(), 42064.0);
    QCOMPARE(c3->dateTime(), QDateTime(QDate(2015, 3, 1), QTime(0, 0)));
    QCOMPARE(c3->format().numberFormat(), QStringLiteral("dd.mm.yyyy"));
    QVERIFY(doc.cellAt(4, 3)->isDateTime());
    QCOMPARE(doc.cellAt(4, 3)->dateTime(), QDateTime(QDate(2020, 2, 29), QTime(12, 30)));
    QCOMPARE(doc.cellAt(5, 3)->value(), QVariant(true));
    QCOMPARE(doc.cellAt(6, 3)->formula(), QStringLiteral("B2*2"));
    QCOMPARE(doc.read(6, 3).toString(), QStringLiteral("=B2*2"));
    // B1 holds nothing, and cellAt answers with a null pointer for that, not with an empty cell.
    // Code that follows the pointer has to check it first.
    QVERIFY(!doc.cellAt(1, 2));

    // The arguments are first row, first column, last row, last column. The used area ends at row
    // 6 although A7:C8 is merged, so a merge alone does not extend it.
    QCOMPARE(doc.dimension(), CellRange(1, 1, 6, 3));
    QCOMPARE(doc.currentWorksheet()->mergedCells(), QList<CellRange>({CellRange(7, 1, 8, 3)}));
    QCOMPARE(doc.columnWidth(2), 20.0);
    // 0.0 means that the column has no width of its own in the file; it is not a hidden column.
    // rowHeight(3) below follows the same rule.
    QCOMPARE(doc.columnWidth(1), 0.0);
    QCOMPARE(doc.rowHeight(2), 30.0);
    QCOMPARE(doc.rowHeight(3), 0.0);
    QCOMPARE(doc.getDefineNameFormulaByName(QStringLiteral("Block")), QStringLiteral("'Данные'!$A$1:$C$6"));

    QVERIFY(doc.write(2, 2, 99));
    // Row 10 lies below both the used area and the merged block, so saving has to add a row that
    // the loaded sheet did not have. B2 above covers the replacing of a present value.
    QVERIFY(doc.write(10, 1, QStringLiteral("новое")));
    QVERIFY(doc.saveAs(target));

    // A loaded sheet deleted and a new one added, saved twice: the deleted
    // sheet's part goes, the new one is related to the workbook both times.
    {
        // Starts again from the source, so these sheet changes do not mix with the cell edits
        // above. The second saveAs begins from whatever state the first one left in the same
        // Document, which is where a relationship could be dropped or added twice.
        Document edited(source);
        QVERIFY(edited.deleteSheet(QStringLiteral("Second")));
        QVERIFY(edited.addSheet(QStringLiteral("Третий")));
        QVERIFY(edited.write(1, 1, 3));
        const QString first = dir.filePath(QStringLiteral("edited1.xlsx"));
        const QString second = dir.filePath(QStringLiteral("edited2.xlsx"));
        QVERIFY(edited.saveAs(first));
        QVERIFY(edited.saveAs(second));
        for (const QString &path : {first, second}) {
            const QJsonObject e = dump(path);
            QCOMPARE(e.value(QStringLiteral("sheets")).toVariant().toStringList(),
                     QStringList({kData, QStringLiteral("Третий")}));
            QCOMPARE(cell(e, QStringLiteral("Третий"), QStringLiteral("A1")).value(QStringLiteral("v")).toInt(), 3);
            // The sheet added last was current when the document was saved, and the file must name
            // it as the active one.
            QCOMPARE(e.value(QStringLiteral("active")).toString(), QStringLiteral("Третий"));
        }
    }

    // Parts the layer does not model come back byte for byte.
    const QMap<QString, QByteArray> before = zipEntries(source);
    const QMap<QString, QByteArray> after = zipEntries(target);
    for (const QString &part : {QStringLiteral("xl/theme/theme1.xml"), QStringLiteral("xl/comments/comment1.xml"),
                                QStringLiteral("xl/drawings/commentsDrawing1.vml"),
                                QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"),
                                QStringLiteral("docProps/app.xml"), QStringLiteral("docProps/core.xml")}) {
        // Checks presence first, because value() gives an empty array for a missing key: a part
        // absent from both files would otherwise compare as equal.
        QVERIFY2(before.contains(part), qPrintable(part));
        QVERIFY2(after.value(part) == before.value(part), qPrintable(part));
    }

    const QJsonObject d = dump(target);
    QVERIFY(!d.isEmpty());
    QCOMPARE(d.value(QStringLiteral("comments")).toObject().value(kData + QStringLiteral("!A1")).toString(),
             QStringLiteral("примечание"));
    QCOMPARE(d.value(QStringLiteral("validations")).toObject().value(kData).toVariant().toStringList(),
             QStringList({QStringLiteral("D1:D5")}));
    // B2 is the first cell that scrolls, so row 1 and column A stay fixed. This setting lives
    // inside the sheet part, which was rewritten for the changed cells, and has to be carried
    // across that rewrite.
    QCOMPARE(d.value(QStringLiteral("freeze")).toObject().value(kData).toString(), QStringLiteral("B2"));
    QCOMPARE(cell(d, kData, QStringLiteral("B2")).value(QStringLiteral("v")).toDouble(), 99.0);
    QCOMPARE(cell(d, kData, QStringLiteral("A10")).value(QStringLiteral("v")).toString(), QStringLiteral("новое"));
    // Neither A1 nor C3 was written to, so their formats must still point at the right styles
    // after the save has handled the style part.
    QCOMPARE(cell(d, kData, QStringLiteral("A1")).value(QStringLiteral("bottom")).toString(), QStringLiteral("double"));
    QCOMPARE(cell(d, kData, QStringLiteral("C3")).value(QStringLiteral("numfmt")).toString(), QStringLiteral("dd.mm.yyyy"));
    QCOMPARE(d.value(QStringLiteral("merged")).toObject().value(kData).toVariant().toStringList(),
             QStringList({QStringLiteral("A7:C8")}));
    QCOMPARE(d.value(QStringLiteral("names")).toObject().value(QStringLiteral("Block")).toVariant().toList().value(0).toString(),
             QStringLiteral("'Данные'!$A$1:$C$6"));
}

// Builds such a package by hand, adds one italic cell, and looks at the saved parts both as bytes
// and through readers. The bytes show that the foreign prefix and the run formatting survive,
// which a plain reading of the text would not tell.
void tst_XlsxDocument::prefixedPackageWithRichTextIsKept()
{
    // Some writers put the main namespace under a prefix and give no style
    // part; a shared string with runs of formatting must keep them.
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("prefixed.xlsx"));
    const QString target = dir.filePath(QStringLiteral("saved.xlsx"));
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // A1 refers to shared string 0, made of a bold run "Bold" and a plain run " plain". The second
    // run needs xml:space="preserve" to hold on to its leading space. B1 is a bare number, and the
    // page margins are there as content after the cells that must be carried through.
    const QList<QPair<QString, QByteArray>> parts = {
        {QStringLiteral("[Content_Types].xml"),
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
         "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
         "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
         "</Types>"},
        {QStringLiteral("_rels/.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         "<x:workbook xmlns:x=\"" + main + "\" xmlns:r=\"" + rel + "\"><x:sheets>"
         "<x:sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></x:sheets></x:workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "</Relationships>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"),
         "<x:worksheet xmlns:x=\"" + main + "\"><x:sheetData><x:row r=\"1\">"
         "<x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c><x:c r=\"B1\"><x:v>2.5</x:v></x:c>"
         "</x:row></x:sheetData><x:pageMargins left=\"0.5\" right=\"0.5\" top=\"1\" bottom=\"1\" header=\"0\" footer=\"0\"/>"
         "</x:worksheet>"},
        {QStringLiteral("xl/sharedStrings.xml"),
         "<x:sst xmlns:x=\"" + main + "\" count=\"1\" uniqueCount=\"1\"><x:si>"
         "<x:r><x:rPr><x:b/></x:rPr><x:t>Bold</x:t></x:r><x:r><x:t xml:space=\"preserve\"> plain</x:t></x:r>"
         "</x:si></x:sst>"},
    };
    {
        QuaZip zip(source);
        QVERIFY(zip.open(QuaZip::mdCreate));
        for (const auto &part : parts) {
            QuaZipFile f(&zip);
            QVERIFY(f.open(QIODevice::WriteOnly, QuaZipNewInfo(part.first)));
            f.write(part.second);
            f.close();
        }
        // Closing writes the zip directory, without which the Document below could not open the
        // file.
        zip.close();
    }

    Document doc(source);
    QVERIFY(doc.isLoadPackage());
    // Reading joins the runs into one text, "Bold" + " plain", and drops their formatting from the
    // result. The formatting is looked for in the saved bytes instead.
    QCOMPARE(doc.read(1, 1).toString(), QStringLiteral("Bold plain"));
    QCOMPARE(doc.read(1, 2).toDouble(), 2.5);
    Format italic;
    italic.setFontItalic(true);
    // A new string and a new format in one cell: the save has to extend the prefixed string table
    // and also make a style part where the package had none.
    QVERIFY(doc.write(1, 3, QStringLiteral("new"), italic));
    QVERIFY(doc.saveAs(target));

    const QMap<QString, QByteArray> saved = zipEntries(target);
    QVERIFY(saved.value(QStringLiteral("xl/sharedStrings.xml")).contains("<x:b/>"));
    // The sheet part in the source had no XML declaration, so finding one shows that the part was
    // written anew. The next check then proves that the margins, with their prefix and values,
    // came through that rewriting.
    QVERIFY(saved.value(QStringLiteral("xl/worksheets/sheet1.xml")).startsWith("<?xml"));
    QVERIFY(saved.value(QStringLiteral("xl/worksheets/sheet1.xml")).contains("<x:pageMargins left=\"0.5\""));
    QVERIFY(!saved.value(QStringLiteral("xl/styles.xml")).isEmpty());

    Document back(target);
    QVERIFY(back.isLoadPackage());
    QCOMPARE(back.read(1, 1).toString(), QStringLiteral("Bold plain"));
    QCOMPARE(back.read(1, 3).toString(), QStringLiteral("new"));
    QVERIFY(back.cellAt(1, 3)->format().fontItalic());

    // Returns instead of skipping, because the checks above have already passed without openpyxl.
    // QSKIP would report the whole test as skipped.
    if (!haveOpenpyxl())
        return;
    const QJsonObject d = dump(target);
    QCOMPARE(cell(d, QStringLiteral("S"), QStringLiteral("A1")).value(QStringLiteral("v")).toString(), QStringLiteral("Bold plain"));
    QCOMPARE(cell(d, QStringLiteral("S"), QStringLiteral("B1")).value(QStringLiteral("v")).toDouble(), 2.5);
    QCOMPARE(cell(d, QStringLiteral("S"), QStringLiteral("C1")).value(QStringLiteral("italic")).toBool(), true);
}

void tst_XlsxDocument::definedNameLookup_data()
{
    // Each definition is "name|formula|scope".
    QTest::addColumn<QStringList>("definitions");
    // name is what to look up and formula is the expected answer; an empty one means that nothing
    // is found.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("formula");
    QTest::newRow("no names") << QStringList() << "Block" << QString();
    // The lookup distinguishes upper and lower case, so "block" does not find "Block".
    QTest::newRow("case differs") << QStringList({"Block|Sheet1!$A$1|"}) << "block" << QString();
    QTest::newRow("leading equals dropped") << QStringList({"Block|=Sheet1!$A$1:$B$2|"}) << "Block"
                                            << "Sheet1!$A$1:$B$2";
    // Area is defined twice, for Sheet1 and for the whole workbook. A lookup by name alone gives
    // the definition made first, not the one with the wider scope, so the order of definitions
    // must also outlast saving and loading.
    QTest::newRow("first of two scopes") << QStringList({"Area|Sheet1!$A$1|Sheet1", "Area|Sheet2!$B$2|"})
                                         << "Area" << "Sheet1!$A$1";
    // A name need not point at cells: a constant comes back as its text. The other name in front
    // of it shows that the lookup passes over entries that do not match.
    QTest::newRow("named constant") << QStringList({"Other|Sheet2!$C$3|Sheet2", "Rate|0.2|"}) << "Rate" << "0.2";
}

void tst_XlsxDocument::definedNameLookup()
{
    QFETCH(QStringList, definitions);
    QFETCH(QString, name);
    QFETCH(QString, formula);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("names.xlsx"));
    {
        Document doc;
        QVERIFY(doc.addSheet(QStringLiteral("Sheet1")));
        QVERIFY(doc.addSheet(QStringLiteral("Sheet2")));
        for (const QString &def : definitions) {
            // split keeps empty parts, so "Rate|0.2|" gives "Rate", "0.2" and "". The third part
            // can be read for each definition, and an empty scope makes the name hold for the
            // whole workbook.
            const QStringList p = def.split(QLatin1Char('|'));
            QVERIFY(doc.defineName(p.at(0), p.at(1), QString(), p.at(2)));
        }
        QCOMPARE(doc.getDefineNameFormulaByName(name), formula);
        // Document and Workbook each offer this lookup and have to agree. The same question is put
        // again to the loaded file below, which covers the writing and reading of the names.
        QCOMPARE(doc.workbook()->getDefineNameFormulaByName(name), formula);
        QVERIFY(doc.saveAs(path));
    }
    Document back(path);
    QVERIFY(back.isLoadPackage());
    QCOMPARE(back.getDefineNameFormulaByName(name), formula);
}

// Column letters count in base 26 without a zero: AA is 26 + 1 = 27, and XFD is 24 * 676 + 6 * 26
// + 4 = 16384, the last column. XFE would be 16385 and is refused, as is row 0, since rows start
// at 1. A refused text gives -1 for both first values and -2 for both last ones, so last lies
// before first.
void tst_XlsxDocument::cellRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("firstColumn");
    QTest::addColumn<int>("lastRow");
    QTest::addColumn<int>("lastColumn");
    QTest::newRow("plain") << "A1:C5" << true << 1 << 1 << 5 << 3;
    QTest::newRow("absolute") << "$B$2:$AA$30" << true << 2 << 2 << 30 << 27;
    QTest::newRow("single cell") << "D7" << true << 7 << 4 << 7 << 4;
    QTest::newRow("last column") << "XFD1048576" << true << 1048576 << 16384 << 1048576 << 16384;
    QTest::newRow("row zero") << "A0" << false << -1 << -1 << -2 << -2;
    QTest::newRow("past last column") << "XFE1" << false << -1 << -1 << -2 << -2;
    QTest::newRow("sheet prefix left on") << "Sheet1!A1" << false << -1 << -1 << -2 << -2;
    QTest::newRow("empty") << "" << false << -1 << -1 << -2 << -2;
}

void tst_XlsxDocument::cellRanges()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, firstRow);
    QFETCH(int, firstColumn);
    QFETCH(int, lastRow);
    QFETCH(int, lastColumn);
    const CellRange range(text);
    QCOMPARE(range.isValid(), valid);
    QCOMPARE(range.firstRow(), firstRow);
    QCOMPARE(range.firstColumn(), firstColumn);
    QCOMPARE(range.lastRow(), lastRow);
    QCOMPARE(range.lastColumn(), lastColumn);
    // Compares the ranges and not the texts, so dollar signs in the source need not come back.
    // Invalid ranges are left out, as they have no cell text to return to.
    if (valid)
        QCOMPARE(CellRange(range.toString()), range);
}

// The 1900 date system counts a 29 February 1900 that never was, as day 60. Day 59 is 28 February
// and day 61 is 1 March, so the conversion has to change its starting day between them. A value
// below 1 is a time alone: 0.75 * 24 = 18 hours, placed on 30 December 1899.
void tst_XlsxDocument::dateSerials_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<QDateTime>("dateTime");
    QTest::newRow("first day") << 1.0 << QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    QTest::newRow("before the missing leap day") << 59.0 << QDateTime(QDate(1900, 2, 28), QTime(0, 0));
    QTest::newRow("after the missing leap day") << 61.0 << QDateTime(QDate(1900, 3, 1), QTime(0, 0));
    QTest::newRow("modern date") << 42064.0 << QDateTime(QDate(2015, 3, 1), QTime(0, 0));
    QTest::newRow("date and time") << 43890.5208333333 << QDateTime(QDate(2020, 2, 29), QTime(12, 30));
    QTest::newRow("time only") << 0.75 << QDateTime(QDate(1899, 12, 30), QTime(18, 0));
}

void tst_XlsxDocument::dateSerials()
{
    QFETCH(double, serial);
    QFETCH(QDateTime, dateTime);
    Document doc;
    Format date;
    // Index 22 is a built-in date and time format. Without a date format the serial would be an
    // ordinary number and isDateTime() would be false.
    date.setNumberFormatIndex(22);
    QVERIFY(doc.write(1, 1, serial, date));
    QVERIFY(doc.cellAt(1, 1)->isDateTime());
    // The match is exact to the millisecond, so the conversion has to round. The fraction
    // 0.5208333333 of 86,400,000 ms falls about 0.003 ms short of 12:30, and cutting it off would
    // give 12:29:59.999.
    QCOMPARE(doc.cellAt(1, 1)->dateTime(), dateTime);

    QVERIFY(doc.write(2, 1, dateTime));
    // The way back from a moment to a serial. The table writes 12:30 with ten decimals, so an
    // exact comparison would fail; 1e-6 of a day is less than a tenth of a second.
    QVERIFY(qAbs(doc.cellAt(2, 1)->value().toDouble() - serial) < 1e-6);
    QCOMPARE(doc.cellAt(2, 1)->format().numberFormatIndex(), 22);
    QVERIFY(doc.write(3, 1, dateTime.date()));
    // Written without a format, a QDateTime gets index 22 and a QDate gets 14, the built-in short
    // date. The type handed to write decides which of the two a user sees.
    QCOMPARE(doc.cellAt(3, 1)->format().numberFormatIndex(), 14);
    QCOMPARE(doc.cellAt(3, 1)->dateTime().date(), dateTime.date());
}

// A sheet's dates are wall-clock values: on a day whose midnight a clock
// change skips (America/Santiago, 6 September 2026) a date cell reads as
// that day, a time the change skips reads on past the gap, and a cell of
// type "d" keeps its value, in the loaded document and in the streaming
// reader. (They read as invalid date-times: the import showed an empty
// text and the reader dropped the cell.)
void tst_XlsxDocument::datesOfADayWhoseMidnightIsSkipped()
{
    // Held in a named variable so that it lives to the end of the test. As a temporary it would be
    // gone after this statement, and the conversions below would run in the machine's own zone,
    // where this midnight may well exist.
    const ZoneSwap zoneSwap(QByteArray("America/Santiago"));
    const QDate day(2026, 9, 6);
    // daysTo counts calendar days, so no clock change enters the expected value. It comes to
    // 46271.
    const double serial = double(QDate(1899, 12, 30).daysTo(day));

    Document doc;
    QVERIFY(doc.write(1, 1, day));
    QCOMPARE(doc.cellAt(1, 1)->value().toDouble(), serial);
    // startOfDay gives the first moment that exists on that day, 01:00 here. Building 00:00
    // directly would name a local time that the clock never shows.
    QCOMPARE(doc.cellAt(1, 1)->dateTime(), day.startOfDay());
    QCOMPARE(doc.cellAt(1, 1)->dateTime().toString(QStringLiteral("dd.MM.yyyy")), QStringLiteral("06.09.2026"));
    Format stamp;
    stamp.setNumberFormatIndex(22);
    QVERIFY(doc.write(2, 1, serial + 1. / 48., stamp));  // 00:30, skipped
    // Half an hour is 1/48 of a day. 00:30 falls into the skipped hour and is moved on by the
    // length of the gap, giving 01:30.
    QCOMPARE(doc.cellAt(2, 1)->dateTime(), QDateTime(day, QTime(1, 30)));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("skipped.xlsx"));
    // Cells of type "d" hold ISO text instead of a serial. A1 and B1 name the skipped midnight,
    // once with a time and once as a bare date, and C1 is noon, well clear of the gap.
    QVERIFY(writeZip(path, minimalParts(sheetWith("<c r=\"A1\" t=\"d\"><v>2026-09-06T00:00:00</v></c>"
                                                  "<c r=\"B1\" t=\"d\"><v>2026-09-06</v></c>"
                                                  "<c r=\"C1\" t=\"d\"><v>2026-09-06T12:00:00</v></c>"),
                                        kStrings)));
    Document file(path);
    QVERIFY(file.isLoadPackage());
    for (int column = 1; column <= 2; ++column) {
        QVERIFY2(file.cellAt(1, column), qPrintable(QString::number(column)));
        QCOMPARE(file.cellAt(1, column)->value().toDouble(), serial);
    }
    // Noon is half a day by the wall clock. Only eleven hours have really passed since the day
    // began, and a conversion by elapsed time would give 11/24 in place of 0.5.
    QCOMPARE(file.cellAt(1, 3)->value().toDouble(), serial + 0.5);
    SheetReader reader(path);
    QVERIFY2(reader.isOpen(), qPrintable(reader.errorString()));
    int row = 0;
    QVector<QVariant> values;
    QVERIFY(reader.readRow(&row, &values));
    QCOMPARE(values.size(), 3);
    // The streaming reader hands date cells over as date-times and not as serials, so it has to
    // make the same move past the gap on its own path.
    QCOMPARE(values.at(0).toDateTime(), day.startOfDay());
    QCOMPARE(values.at(1).toDateTime(), day.startOfDay());
    QCOMPARE(values.at(2).toDateTime(), QDateTime(day, QTime(12, 0)));
}

// Custom formats are stored under numbers that mean something only inside one workbook. A Format
// copied from one file into another must therefore travel by its text, and this test arranges for
// two files to use one number for different texts.
void tst_XlsxDocument::numberFormatsTravelBetweenWorkbooks()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.xlsx"));
    const QString second = dir.filePath(QStringLiteral("second.xlsx"));
    {
        Document doc;
        // A new document already has a default format at index 0, which cells without a format of
        // their own fall back to.
        QCOMPARE(doc.workbook()->styles()->xfFormat(0).fontName(), QStringLiteral("Calibri"));
        QCOMPARE(doc.workbook()->styles()->xfFormat(0).fontSize(), 11);
        Format percent;
        percent.setNumberFormat(QStringLiteral("0.000%"));
        QVERIFY(doc.write(1, 1, 0.125, percent));
        Format bold;
        bold.setFontBold(true);
        QVERIFY(doc.setColumnFormat(3, bold));
        QVERIFY(doc.setRowFormat(4, bold));
        QVERIFY(doc.saveAs(first));
    }
    Document loaded(first);
    QVERIFY(loaded.isLoadPackage());
    const Format copied = loaded.cellAt(1, 1)->format();
    QCOMPARE(copied.numberFormat(), QStringLiteral("0.000%"));
    // Numbers below 164 are kept for built-in formats, so a custom text must not be given one of
    // them.
    QVERIFY(copied.numberFormatIndex() >= 164);
    QVERIFY(loaded.columnFormat(3).fontBold());
    QVERIFY(loaded.rowFormat(4).fontBold());
    // A column that nobody formatted gives an invalid Format, which tells it apart from one that
    // was given plain settings.
    QVERIFY(!loaded.columnFormat(2).isValid());

    // The other workbook already uses the same custom number for another
    // format; the copied format must keep its own text.
    {
        Document doc;
        Format tenths;
        tenths.setNumberFormat(QStringLiteral("#,##0.0"));
        QVERIFY(doc.write(1, 1, 5, tenths));
        QVERIFY(doc.saveAs(second));
    }
    {
        Document doc(second);
        // Makes sure that the clash is really there. If the two numbers differed, the checks at
        // the end would pass without proving anything.
        QCOMPARE(doc.cellAt(1, 1)->format().numberFormatIndex(), copied.numberFormatIndex());
        // The number inside copied already belongs to "#,##0.0" in this workbook. The writer has
        // to notice that the text differs and register "0.000%" under another number. The save
        // also goes over the very file this document was loaded from.
        QVERIFY(doc.write(2, 1, 0.5, copied));
        QVERIFY(doc.saveAs(second));
    }
    Document back(second);
    QCOMPARE(back.cellAt(1, 1)->format().numberFormat(), QStringLiteral("#,##0.0"));
    QCOMPARE(back.cellAt(2, 1)->format().numberFormat(), QStringLiteral("0.000%"));
}

// A merge with a format over a large block (100,000 rows by 100 columns)
// gives the format to the cells the block holds and to its edges, which
// draw the merged area's borders, and makes no blank cell inside: a blank
// cell for each of its ten million cells took the memory until the
// program died (std::bad_alloc). The merge and the formats come back from
// the saved workbook.
void tst_XlsxDocument::aLargeMergeFormatsItsCellsAndEdges()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("merged.xlsx"));
    // The full edge of this block is 2 * 100,000 + 2 * 100 - 4 = 200,196 cells, against 10,000,000
    // in the whole of it.
    const CellRange block(1, 1, 100000, 100);
    {
        Document doc;
        QVERIFY(doc.write(1, 1, QStringLiteral("Шапка")));
        QVERIFY(doc.write(500, 50, 7));
        Format bold;
        bold.setFontBold(true);
        bold.setHorizontalAlignment(Format::AlignHCenter);
        // Merging comes after the two writes, so the format has to reach cells that already hold
        // values as well as the blank ones it adds along the edge.
        QVERIFY(doc.mergeCells(block, bold));
        QVERIFY(!doc.cellAt(50000, 50));
        QVERIFY(doc.saveAs(path));
    }
    Document back(path);
    QCOMPARE(back.currentWorksheet()->mergedCells(), QList<CellRange>{block});
    // Two cells with values, one of them well inside the block, the three remaining corners, and
    // two places halfway down the left and right sides. An invalid QVariant marks a cell that must
    // exist and be bold but has no value to compare.
    const struct {
        int row;
        int column;
        QVariant value;
    } formatted[] = {{1, 1, QStringLiteral("Шапка")}, {500, 50, 7}, {1, 100, QVariant()}, {100000, 1, QVariant()},
                     {100000, 100, QVariant()}, {70000, 1, QVariant()}, {70000, 100, QVariant()}};
    for (const auto &cell : formatted) {
        const Cell *read = back.cellAt(cell.row, cell.column);
        QVERIFY2(read, qPrintable(QStringLiteral("%1,%2").arg(cell.row).arg(cell.column)));
        QVERIFY(read->format().fontBold());
        if (cell.value.isValid())
            QCOMPARE(read->value().toString(), cell.value.toString());
    }
    // Loading must not fill the inside with blank cells either; the merged range alone describes
    // it.
    QVERIFY(!back.cellAt(50000, 50));
}

// Walks one document through the calls that must answer false and those that must work, in an
// order where each step relies on the sheets and merges left by the ones before it.
void tst_XlsxDocument::sheetAndMergeRules()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rules.xlsx"));
    Document doc;
    QVERIFY(doc.addSheet(QStringLiteral("A")));
    // Sheet names are compared without regard to case, so "a" clashes with "A". The slash is a
    // character that sheet names may not contain, and deleting A fails below while it is the only
    // sheet.
    QVERIFY(!doc.addSheet(QStringLiteral("a")));
    QVERIFY(!doc.addSheet(QStringLiteral("bad/name")));
    QVERIFY(!doc.deleteSheet(QStringLiteral("A")));
    QVERIFY(doc.addSheet(QStringLiteral("B")));
    QCOMPARE(doc.currentSheet()->sheetName(), QStringLiteral("B"));
    QVERIFY(!doc.selectSheet(QStringLiteral("none")));
    // Rows and columns count from 1, so row 0 is off the sheet, and 16385 is one past the last
    // column, XFD.
    QVERIFY(!doc.write(0, 1, 1));
    QVERIFY(!doc.write(1, 16385, 1));

    QVERIFY(doc.mergeCells(CellRange(QStringLiteral("A1:B2"))));
    // Overlaps the merge above in the one cell B2, which is enough to refuse it. D4 alone is
    // refused next, as one cell leaves nothing to merge.
    QVERIFY(!doc.mergeCells(CellRange(QStringLiteral("B2:C3"))));
    QVERIFY(!doc.mergeCells(CellRange(QStringLiteral("D4"))));
    QVERIFY(doc.unmergeCells(CellRange(QStringLiteral("A1:B2"))));
    // The range was released just before, so a second attempt finds no merge and answers false.
    QVERIFY(!doc.unmergeCells(CellRange(QStringLiteral("A1:B2"))));
    QVERIFY(doc.currentWorksheet()->mergedCells().isEmpty());

    // A name local to a sheet goes when the sheet goes; a global one stays.
    QVERIFY(doc.defineName(QStringLiteral("OnB"), QStringLiteral("B!$A$1"), QString(), QStringLiteral("B")));
    QVERIFY(doc.defineName(QStringLiteral("Everywhere"), QStringLiteral("A!$A$1")));
    // B is still current, so the text lands there. After B is deleted, cell A1 of sheet A must be
    // empty, which the last check on the loaded file confirms.
    QVERIFY(doc.write(1, 1, QStringLiteral("on B")));
    QVERIFY(doc.deleteSheet(QStringLiteral("B")));
    // Deleting the current sheet has to make another one current, or later writes would have no
    // sheet to go to.
    QCOMPARE(doc.currentSheet()->sheetName(), QStringLiteral("A"));
    QVERIFY(doc.saveAs(path));
    Document back(path);
    QCOMPARE(back.sheetNames(), QStringList({QStringLiteral("A")}));
    QCOMPARE(back.getDefineNameFormulaByName(QStringLiteral("OnB")), QString());
    QCOMPARE(back.getDefineNameFormulaByName(QStringLiteral("Everywhere")), QStringLiteral("A!$A$1"));
    QVERIFY(!back.cellAt(1, 1));

    // Not a workbook: an empty document that still saves.
    const QString junk = dir.filePath(QStringLiteral("junk.xlsx"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a zip");
    f.close();
    Document broken(junk);
    QVERIFY(!broken.isLoadPackage());
    QVERIFY(broken.sheetNames().isEmpty());
    // saveAs does not make folders: with the parent folder missing it answers false.
    QVERIFY(!broken.saveAs(dir.filePath(QStringLiteral("missing/dir/out.xlsx"))));
}

// Each row gives a sheet part and a strings part, one of which must get the package refused. The
// entity row needs 3 bytes for each use, 840,000 bytes in all, but would grow to 4,000 * 280,000 =
// 1,120,000,000 characters. The bomb adds 32 MiB of spaces after the root element, where XML
// allows them, so it is refused for its size and not for its syntax.
void tst_XlsxDocument::hostilePackagesAreRefused_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QByteArray>("strings");
    // Inside this function the name hides the helper cell(). It is a plain reference to shared
    // string 0, valid in itself, so the refusal can only come from what each row adds around it.
    const QByteArray cell = "<c r=\"A1\" t=\"s\"><v>0</v></c>";
    // A few kilobytes packed: a 4,000-character entity used 280,000 times
    // in the shared strings.
    QTest::newRow("entity in the shared strings")
        << sheetWith(cell)
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY e \"" + QByteArray(4000, 'x')
                      + "\">]><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>"
                      + QByteArray("&e;").repeated(280000) + "</t></si></sst>");
    QTest::newRow("DTD in the sheet")
        << QByteArray("<!DOCTYPE worksheet SYSTEM \"sheet.dtd\">" + sheetWith(cell)) << kStrings;
    // Packs about a thousand to one: a bomb.
    QTest::newRow("bomb part") << QByteArray(sheetWith(cell) + QByteArray(32 << 20, ' ')) << kStrings;
}

void tst_XlsxDocument::hostilePackagesAreRefused()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QByteArray, strings);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hostile.xlsx"));
    QVERIFY(writeZip(path, minimalParts(sheet, strings)));
    // Shows that the file on disk is small, so a limit on the packed size alone would let it
    // through.
    QVERIFY(QFileInfo(path).size() < 64 * 1024);
    // Silences the expected messages while the package is loaded. The old handler goes back before
    // the next QVERIFY, because a failed check returns from the test at once and would leave later
    // tests without their messages.
    QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    Document doc(path);
    qInstallMessageHandler(old);
    QVERIFY(!doc.isLoadPackage());
    QVERIFY(doc.sheetNames().isEmpty());

    // The same package without the hostile part loads.
    QVERIFY(writeZip(path, minimalParts(sheetWith("<c r=\"A1\" t=\"s\"><v>1</v></c>"), kStrings)));
    Document fine(path);
    QVERIFY(fine.isLoadPackage());
    QCOMPARE(fine.read(1, 1).toString(), QStringLiteral("one"));
}

// An index past the strings, or past the range of int, names no string:
// it used to show string 0.
void tst_XlsxDocument::sharedStringIndexesAreChecked()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("indexes.xlsx"));
    // With two strings, index 2 is the first one past the end. 4294967296 is 2 to the power 32 and
    // would turn into 0 if cut down to 32 bits. "-1" and "zero" are not usable indexes, while " 0
    // " is a good one with spaces around it and must still find its string.
    QVERIFY(writeZip(path, minimalParts(sheetWith("<c r=\"A1\" t=\"s\"><v>1</v></c>"
                                                  "<c r=\"B1\" t=\"s\"><v>4294967296</v></c>"
                                                  "<c r=\"C1\" t=\"s\"><v>2</v></c>"
                                                  "<c r=\"D1\" t=\"s\"><v>-1</v></c>"
                                                  "<c r=\"E1\" t=\"s\"><v>zero</v></c>"
                                                  "<c r=\"F1\" t=\"s\"><v> 0 </v></c>"),
                                        kStrings)));
    Document doc(path);
    QVERIFY(doc.isLoadPackage());
    QCOMPARE(doc.read(1, 1).toString(), QStringLiteral("one"));
    // Columns 2 to 5 are the four bad indexes. They read as empty text, and the load as a whole
    // still succeeds: a bad index costs one cell and not the workbook.
    for (int column = 2; column <= 5; ++column)
        QVERIFY2(doc.read(1, column).toString().isEmpty(), qPrintable(QString::number(column)));
    QCOMPARE(doc.read(1, 6).toString(), QStringLiteral("zero"));
}

// rows and columns say how far the formula moves. A dollar sign pins the part after it: moved by 2
// rows and 1 column, A$1 becomes B$1, $A1 becomes $A3, A1 becomes B3 and $A$1 stays.
void tst_XlsxDocument::shiftedFormulas_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("expected");
    QTest::newRow("relative") << "A1*2" << 1 << 0 << "A2*2";
    QTest::newRow("mixed and absolute") << "$A$1+A$1+$A1+A1" << 2 << 1 << "$A$1+B$1+$A3+B3";
    QTest::newRow("range") << "SUM(A1:B2)" << 1 << 1 << "SUM(B2:C3)";
    // References without a row or without a column move only along the part they have. In 1:$2 the
    // first row moves to 2 while the pinned one stays, which gives 2:$2.
    QTest::newRow("whole columns and rows") << "SUM(A:A)+SUM($B:C)+SUM(1:$2)" << 1 << 1
                                            << "SUM(B:B)+SUM($B:D)+SUM(2:$2)";
    QTest::newRow("sheets") << "Sheet2!A1+'My Sheet'!B1:B2" << 1 << 0 << "Sheet2!A2+'My Sheet'!B2:B3";
    // Looks like a reference but is not one: the quoted text "A1", the name Rate1x, the function
    // LOG10 in front of its bracket, and the sheet name 'A1''s' with its doubled quote. Only the
    // real references after them move.
    QTest::newRow("texts and names stay") << "IF(\"A1\"=Rate1x,LOG10(A1),'A1''s'!C1)" << 1 << 0
                                          << "IF(\"A1\"=Rate1x,LOG10(A2),'A1''s'!C2)";
    QTest::newRow("numbers stay") << "A1*1.5+2E+3+TRUE" << 1 << 0 << "A2*1.5+2E+3+TRUE";
    // What stands in square brackets is a column name of a table, so A1 stays there and moves
    // outside.
    QTest::newRow("structured reference") << "SUM(T[A1])+A1" << 1 << 0 << "SUM(T[A1])+A2";
    // XFD is the last column, so one step to the right leaves the sheet and the reference becomes
    // #REF!. The rest of the formula is still moved as usual.
    QTest::newRow("off the sheet") << "XFD1+A1" << 0 << 1 << "#REF!+B1";
}

void tst_XlsxDocument::shiftedFormulas()
{
    QFETCH(QString, formula);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QString, expected);
    QCOMPARE(Worksheet::shiftedFormula(formula, rows, columns), expected);
}

// Writing over the cell that holds a shared formula's text hands the formula
// to the other cells of its group, each moved to its place; the saved file
// reads the same in an independent reader.
void tst_XlsxDocument::sharedFormulaOutlivesItsMaster()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.xlsx"));
    const QString saved = dir.filePath(QStringLiteral("saved.xlsx"));
    // Two groups. Group 0 has its text in B1 and covers B1:C2, with C1, B2 and C2 holding just the
    // group number; group 1 does the same for D1 and D2. Such a cell has no text of its own, so it
    // loses its formula if the first cell of its group is simply replaced.
    const QByteArray sheet =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:C2\" si=\"0\">A1*$A$1</f><v>1</v></c>"
        "<c r=\"C1\"><f t=\"shared\" si=\"0\"/><v>1</v></c><c r=\"D1\"><f t=\"shared\" ref=\"D1:D2\" si=\"1\">A1</f><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\"><v>2</v></c><c r=\"B2\"><f t=\"shared\" si=\"0\"/><v>2</v></c>"
        "<c r=\"C2\"><f t=\"shared\" si=\"0\"/><v>1</v></c><c r=\"D2\"><f t=\"shared\" si=\"1\"/><v>2</v></c></row>"
        "</sheetData></worksheet>";
    QVERIFY(writeZip(path, minimalParts(sheet, kStrings)));
    Document doc(path);
    QVERIFY(doc.isLoadPackage());
    // Replaces B1, the holder of A1*$A$1. C1 lies one column to the right and gets B1*$A$1, B2
    // lies one row down and gets A2*$A$1, and C2 moves both ways to B2*$A$1. The pinned part stays
    // the same in all three.
    QVERIFY(doc.write(1, 2, 5));
    QCOMPARE(doc.read(1, 2).toDouble(), 5.0);
    QCOMPARE(doc.read(1, 3).toString(), QStringLiteral("=B1*$A$1"));
    QCOMPARE(doc.read(2, 2).toString(), QStringLiteral("=A2*$A$1"));
    QCOMPARE(doc.read(2, 3).toString(), QStringLiteral("=B2*$A$1"));
    // The other group is untouched.
    QCOMPARE(doc.read(1, 4).toString(), QStringLiteral("=A1"));
    QVERIFY(doc.saveAs(saved));

    const QByteArray xml = zipEntries(saved).value(QStringLiteral("xl/worksheets/sheet1.xml"));
    // No cell may still refer to group 0, whose text has gone from B1, since a reader could not
    // resolve it. Group 1 stays shared in the file, as nothing in it was changed.
    QVERIFY(!xml.contains("si=\"0\""));
    QVERIFY(xml.contains("si=\"1\""));
    Document back(saved);
    QCOMPARE(back.read(2, 3).toString(), QStringLiteral("=B2*$A$1"));
    QCOMPARE(back.read(1, 4).toString(), QStringLiteral("=A1"));

    if (!haveOpenpyxl())
        return;
    const QJsonObject d = dump(saved);
    QCOMPARE(cell(d, QStringLiteral("S"), QStringLiteral("C1")).value(QStringLiteral("v")).toString(), QStringLiteral("=B1*$A$1"));
    QCOMPARE(cell(d, QStringLiteral("S"), QStringLiteral("B2")).value(QStringLiteral("v")).toString(), QStringLiteral("=A2*$A$1"));
    // D2 holds only its group number in the file, so the reader has to work out =A2 from D1's
    // text, moved down one row.
    QCOMPARE(cell(d, QStringLiteral("S"), QStringLiteral("D2")).value(QStringLiteral("v")).toString(), QStringLiteral("=A2"));
}

// The streaming reader gives the values a Document reads, row by row, and
// refuses what a Document refuses.
void tst_XlsxDocument::sheetReaderStreamsRows()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.xlsx"));
    {
        Document doc;
        // No sheet was added, so this first write creates one by itself, which appears as "Sheet1"
        // in the list of names below.
        doc.write(1, 1, QStringLiteral("текст"));
        doc.write(1, 3, 2.5);
        doc.write(3, 2, true);
        doc.write(4, 1, QStringLiteral("=1+1"));
        QVERIFY(doc.addSheet(QStringLiteral("Второй")));
        QVERIFY(doc.selectSheet(QStringLiteral("Второй")));
        doc.write(2, 2, QStringLiteral("b2"));
        QVERIFY(doc.saveAs(path));
    }
    // Without a sheet name or the ActiveSheet flag the reader takes the first sheet, although the
    // document was saved with the second one current.
    SheetReader reader(path);
    QVERIFY2(reader.isOpen(), qPrintable(reader.errorString()));
    QCOMPARE(reader.sheetNames(), (QStringList{"Sheet1", QString::fromUtf8("Второй")}));
    int row = 0;
    QVector<QVariant> values;
    // A row comes back as a list in which column n stands at index n - 1, up to the last cell with
    // a value. Row 1 has cells in columns 1 and 3, so it gives three entries with an invalid one
    // between them.
    QVERIFY(reader.readRow(&row, &values));
    QCOMPARE(row, 1);
    QCOMPARE(values.size(), 3);
    QCOMPARE(values.at(0).toString(), QString::fromUtf8("текст"));
    QVERIFY(!values.at(1).isValid());
    QCOMPARE(values.at(2).toDouble(), 2.5);
    QVERIFY(reader.readRow(&row, &values));
    // Row 2 has no cells and is passed over. The row number has to be taken from row; counting the
    // calls would give 2 here.
    QCOMPARE(row, 3);
    QCOMPARE(values.value(1), QVariant(true));
    // A formula without a cached value holds no value.
    QVERIFY(!reader.readRow(&row, &values));
    // readRow answers false both at the end and on an error. The text tells them apart: empty
    // means that the sheet was read to its end.
    QVERIFY(reader.errorString().isEmpty());

    SheetReader second(path, QString::fromUtf8("Второй"));
    QVERIFY(second.readRow(&row, &values));
    QCOMPARE(row, 2);
    QCOMPARE(values.value(1).toString(), QStringLiteral("b2"));
    QVERIFY(!SheetReader(path, QStringLiteral("none")).isOpen());

    // A DTD in a part, a bomb part and a damaged sheet are refused.
    const QByteArray cell = "<c r=\"A1\" t=\"s\"><v>0</v></c>";
    QVERIFY(writeZip(path, minimalParts("<!DOCTYPE worksheet [<!ENTITY e \"x\">]>" + sheetWith(cell), kStrings)));
    SheetReader dtd(path);
    // The refusal may come when the reader is opened or only when rows are read, so the check is
    // on readRow and on the error text, which cover both.
    QVERIFY(!dtd.readRow(&row, &values));
    QVERIFY(!dtd.errorString().isEmpty());
    QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    QVERIFY(writeZip(path, minimalParts(sheetWith(cell) + QByteArray(32 << 20, ' '), kStrings)));
    // An oversized part is refused on opening, before a row is asked for. The package is the same
    // kind that Document refuses in hostilePackagesAreRefused.
    QVERIFY(!SheetReader(path).isOpen());
    qInstallMessageHandler(old);
}

// A hand-made workbook of two sheets, the second one active, in the 1904
// date system: cells of every type, a blank cell with a format, a date of
// type "d", a cell reference-less, formats with a date, a custom date and a
// bold border, merged ranges, and a row far wider than the others after
// the first rows.
QList<QPair<QString, QByteArray>> formattedParts()
{
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray rels = "http://schemas.openxmlformats.org/package/2006/relationships";
    // The first sheet holds one number and is not the active one, so a reader that opens the wrong
    // sheet shows it at once.
    const QByteArray first = "<worksheet xmlns=\"" + main + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                             "</sheetData></worksheet>";
    // The dimension element claims A1:C2 while the cells reach K6, so a reader must not size its
    // rows by it. The cell without a reference follows D1 and therefore is E1. A2 joins two runs
    // into one word, and F2 names string 7 of two. 45000.5 counts from 1 January 1904 here and is
    // noon on 16 March 2027; in the 1900 system it would be 15 March 2023.
    const QByteArray second =
        "<worksheet xmlns=\"" + main + "\"><dimension ref=\"A1:C2\"/><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"s\" s=\"1\"><v>1</v></c><c r=\"B1\" s=\"2\"><v>45000.5</v></c>"
        "<c r=\"C1\" s=\"3\"><v>1</v></c><c r=\"D1\" s=\"1\"/><c t=\"b\"><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><r><t>на</t></r><r><t>бор</t></r></is></c>"
        "<c r=\"B2\" t=\"d\" s=\"2\"><v>2024-02-29T10:30:00</v></c><c r=\"C2\" t=\"e\"><v>#DIV/0!</v></c>"
        "<c r=\"D2\" t=\"str\"><f>CONCAT(\"a\",\"b\")</f><v>ab</v></c><c r=\"E2\"><f>1+1</f></c>"
        "<c r=\"F2\" t=\"s\"><v>7</v></c></row>"
        "<row r=\"5\"><c r=\"A5\"><v>-2.25E-3</v></c></row>"
        "<row r=\"6\"><c r=\"K6\" s=\"3\"><v>3</v></c></row>"
        "</sheetData><mergeCells count=\"2\"><mergeCell ref=\"A1:B2\"/><mergeCell ref=\"C5:D6\"/></mergeCells>"
        "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
        "</worksheet>";
    // A cell's s attribute is a zero-based index into cellXfs. 1 is the bold red font with
    // borders, 2 is the custom date format under number 164, and 3 is the built-in date format 14
    // with the bold font. Keep the order of the xf elements in step with the sheet above.
    const QByteArray styles =
        "<styleSheet xmlns=\"" + main + "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yy hh:mm\"/>"
        "</numFmts><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font><font><b/><i/><sz val=\"9\"/>"
        "<color rgb=\"FFFF0000\"/><name val=\"Arial\"/></font></fonts><fills count=\"1\"><fill><patternFill "
        "patternType=\"none\"/></fill></fills><borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/>"
        "</border><border><left style=\"thin\"><color rgb=\"FF00FF00\"/></left><right/><top style=\"double\"/>"
        "<bottom/><diagonal/></border></borders><cellXfs count=\"4\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"1\" applyFont=\"1\" "
        "applyBorder=\"1\"/><xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" applyNumberFormat=\"1\"/>"
        "<xf numFmtId=\"14\" fontId=\"1\" fillId=\"0\" borderId=\"0\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
    QList<QPair<QString, QByteArray>> parts = minimalParts(first, kStrings);
    // The workbook and its relationships are replaced in place, because the second sheet needs an
    // entry in both, joined by rId3. activeTab counts from zero, so 1 means the second sheet.
    for (auto &part : parts) {
        if (part.first == QLatin1String("xl/workbook.xml"))
            part.second = "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\"><workbookPr date1904=\"1\"/>"
                          "<bookViews><workbookView activeTab=\"1\"/></bookViews><sheets><sheet name=\"Первый\" "
                          "sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Второй\" sheetId=\"2\" r:id=\"rId3\"/></sheets>"
                          "</workbook>";
        else if (part.first == QLatin1String("xl/_rels/workbook.xml.rels"))
            part.second = "<Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" + rel
                          + "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel
                          + "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel
                          + "/worksheet\" Target=\"worksheets/sheet2.xml\"/><Relationship Id=\"rId4\" Type=\"" + rel
                          + "/styles\" Target=\"styles.xml\"/></Relationships>";
    }
    // These two parts do not exist in the minimal package, so they are added; the targets in the
    // relationships above have to match their names.
    parts.append({QStringLiteral("xl/worksheets/sheet2.xml"), second});
    parts.append({QStringLiteral("xl/styles.xml"), styles});
    return parts;
}

// The text picks a branch in the test. The three sources differ in who wrote the XML, so the two
// readers are compared on more than the forms that Document itself writes.
void tst_XlsxDocument::sheetReaderGivesTheCellsOfADocument_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("hand-made: 1904, active second sheet, every cell type") << QStringLiteral("hand");
    QTest::newRow("our writer: dates, formats, merges") << QStringLiteral("writer");
    QTest::newRow("openpyxl") << QStringLiteral("openpyxl");
}

// With its formats the streaming reader gives every cell of every sheet as
// a loaded Document holds it (value, type, format, date, formula), the
// Document's current sheet as its active one, and the merged ranges.
void tst_XlsxDocument::sheetReaderGivesTheCellsOfADocument()
{
    QFETCH(QString, source);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("formats.xlsx"));
    if (source == QLatin1String("hand")) {
        QVERIFY(writeZip(path, formattedParts()));
    } else if (source == QLatin1String("writer")) {
        Document doc;
        Format bold;
        bold.setFontBold(true);
        bold.setTopBorderStyle(Format::BorderMedium);
        bold.setTopBorderColor(QColor(10, 20, 30));
        Format date;
        date.setNumberFormat(QStringLiteral("yyyy-mm-dd hh:mm"));
        doc.write(1, 1, QStringLiteral("заголовок"), bold);
        doc.write(2, 1, QDateTime(QDate(2026, 1, 31), QTime(23, 59, 1)), date);
        // 28 February 1900 is day 59, on the early side of the leap day that never was. The time
        // alone is a fraction below 1, and 1e-7 is likely to be written with an exponent.
        doc.write(2, 2, QDate(1900, 2, 28));
        doc.write(2, 3, QTime(6, 15));
        doc.write(3, 4, 1e-7);
        // A merge with a format leaves blank cells behind that carry only the format. The
        // streaming reader has to give those too, or the count further down will not match.
        QVERIFY(doc.mergeCells(CellRange(4, 1, 5, 3), bold));
        QVERIFY(doc.addSheet(QStringLiteral("Второй")));
        doc.write(1, 2, QStringLiteral("b1"));
        QVERIFY(doc.selectSheet(QStringLiteral("Sheet1")));
        QVERIFY(doc.saveAs(path));
    } else {
        if (!haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed");
        QVERIFY(probe(QStringLiteral("make"), path));
    }
    Document doc(path);
    QVERIFY(doc.isLoadPackage());
    for (const QString &name : doc.sheetNames()) {
        // Sheets are fetched by position, so the name is turned into its index first. The cast
        // gives null for a sheet that is not a worksheet, and such a sheet has no cells to
        // compare.
        auto *sheet = dynamic_cast<Worksheet *>(doc.workbook()->sheet(doc.sheetNames().indexOf(name)));
        if (!sheet)
            continue;
        SheetReader reader(path, name, SheetReader::Formats);
        QVERIFY2(reader.isOpen(), qPrintable(reader.errorString()));
        QCOMPARE(reader.isDate1904(), doc.workbook()->isDate1904());
        int row = 0;
        int cells = 0;
        QVector<SheetReader::RowCell> streamed;
        // This form of readRow gives just the cells that exist, each with its own column number,
        // in contrast to the form that fills a list with gaps.
        while (reader.readRow(&row, &streamed)) {
            for (const SheetReader::RowCell &c : qAsConst(streamed)) {
                const QString where = QStringLiteral("%1!R%2C%3").arg(name).arg(row).arg(c.column);
                const Cell *held = sheet->cellAt(row, c.column);
                // cellAt gives null when the Document does not hold this cell, so this check has
                // to come before held is used. The text names the place, as a failure inside the
                // loops would not.
                QVERIFY2(held, qPrintable(where));
                ++cells;
                QCOMPARE(c.cell.value(), held->value());
                QCOMPARE(c.cell.cellType(), held->cellType());
                QVERIFY2(c.cell.format() == held->format(), qPrintable(where));
                QCOMPARE(c.cell.isDateTime(), held->isDateTime());
                QCOMPARE(c.cell.dateTime(), held->dateTime());
                QCOMPARE(c.cell.formula(), held->formula());
            }
        }
        QVERIFY2(reader.errorString().isEmpty(), qPrintable(reader.errorString()));
        // The loop above proves that each streamed cell is held by the Document. Counting the
        // Document's cells over its used area proves the reverse, that the reader left none out.
        int held = 0;
        const CellRange used = sheet->dimension();
        for (int r = 1; r <= used.lastRow(); ++r)
            for (int c = 1; c <= used.lastColumn(); ++c)
                held += sheet->cellAt(r, c) ? 1 : 0;
        QCOMPARE(cells, held);
        // Asked for after the last row, because the merged ranges stand behind the cells in the
        // sheet part and a streaming reader has not seen them earlier.
        QCOMPARE(reader.mergedCells(), sheet->mergedCells());
    }
    // An empty name together with ActiveSheet opens the sheet that the workbook marks as active,
    // the one a loaded Document takes as its current sheet.
    SheetReader active(path, QString(), SheetReader::Formats | SheetReader::ActiveSheet);
    QVERIFY(active.isOpen());
    int row = 0;
    QVector<QVariant> values;
    QVector<QVariant> expected;
    QVERIFY(active.readRow(&row, &values));
    // Only text cells are compared: this form of readRow gives dates as date-times, while the
    // Document's cell holds the serial. Columns count from 1 and the list from 0, hence c - 1.
    for (int c = 1; c <= doc.dimension().lastColumn(); ++c)
        if (doc.cellAt(row, c) && doc.cellAt(row, c)->cellType() == Cell::StringType)
            QCOMPARE(values.value(c - 1).toString(), doc.cellAt(row, c)->value().toString());

    // Passing over the rows still finds the merges and the widest row.
    SheetReader skipping(path, QString(), SheetReader::ActiveSheet);
    QVERIFY(skipping.readRow(&row, &values));
    // Starts at a value that no column has, so a call that leaves it alone cannot pass the check
    // below.
    int lastColumn = -1;
    skipping.skipToEnd(&lastColumn);
    QVERIFY(skipping.errorString().isEmpty());
    QCOMPARE(skipping.mergedCells(), doc.currentWorksheet()->mergedCells());
    if (source == QLatin1String("hand")) {
        QCOMPARE(doc.currentSheet()->sheetName(), QString::fromUtf8("Второй"));
        // K is the eleventh letter, and K6 is the farthest cell. Neither the first row, which ends
        // at E, nor the dimension element, which says C, would lead there, so the passed-over rows
        // must still be looked at.
        QCOMPARE(lastColumn, 11);
        QVERIFY(doc.workbook()->isDate1904());
        QVERIFY(doc.cellAt(1, 2)->isDateTime());
        QCOMPARE(doc.cellAt(2, 1)->value().toString(), QString::fromUtf8("набор"));
    }
}

// A character beyond U+FFFF stays whole, a cell's control character or lone
// surrogate travels in the cell escape, and free texts written outside the
// cells (a number format code) leave out what XML cannot hold: every part
// still parses and the cells read back as written.
void tst_XlsxDocument::textsXmlCannotHoldLeaveThePartsReadable()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("texts.xlsx"));
    // Characters beyond U+FFFF take two QChar units, a surrogate pair, and have to be written as
    // one character. A writer that works unit by unit would split them.
    const QString emoji = QStringLiteral("Чай\U0001F375\U0001D7D9 1 234,50 \U0001F469\u200D\U0001F4BB");
    // These two units would form one tea cup if they stood together. The "b" between them leaves
    // each alone, and XML cannot hold a lone surrogate.
    const QString lone = QStringLiteral("a") + QChar(0xD83C) + QStringLiteral("b") + QChar(0xDF75);
    // XML 1.0 allows tab and newline but neither 0x01 nor 0x0B, even as a character reference, so
    // the cell escape is the only way to carry them.
    const QString control = QStringLiteral("x\x01y\x0Bz");
    {
        Document doc;
        QVERIFY(doc.addSheet(kData));
        QVERIFY(doc.write(1, 1, emoji));
        QVERIFY(doc.write(2, 1, lone));
        QVERIFY(doc.write(3, 1, control));
        Format odd;
        odd.setNumberFormat(QStringLiteral("0\x01\" шт\""));
        QVERIFY(doc.write(4, 1, 5, odd));
        QVERIFY(doc.saveAs(path));
    }
    const QMap<QString, QByteArray> entries = zipEntries(path);
    QVERIFY(!entries.isEmpty());
    // Parses each XML part to its end. atEnd() also turns true on an error, so the loop stops
    // either way and hasError() tells which it was.
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        if (!it.key().endsWith(QLatin1String(".xml")) && !it.key().endsWith(QLatin1String(".rels")))
            continue;
        QXmlStreamReader reader(it.value());
        while (!reader.atEnd())
            reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(it.key() + QStringLiteral(": ") + reader.errorString()));
    }
    // Looks for the plain UTF-8 bytes, so the pair was neither split nor turned into an escape
    // that only Document's own reader would undo.
    QVERIFY(entries.value(QStringLiteral("xl/sharedStrings.xml")).contains(emoji.toUtf8()));
    Document back(path);
    QVERIFY(back.isLoadPackage());
    QCOMPARE(back.read(1, 1).toString(), emoji);
    QCOMPARE(back.read(2, 1).toString(), lone);
    QCOMPARE(back.read(3, 1).toString(), control);
    // Only the number is compared: the control character has no place in the format code and was
    // left out, so that text cannot come back as it was set.
    QCOMPARE(back.read(4, 1).toInt(), 5);
}

// Runs the slots without a GUI application, so no display is needed. The moc output is included
// below because the class is declared in this .cpp. Test methods may still be defined after it, as
// the class already declares them.
QTEST_GUILESS_MAIN(tst_XlsxDocument)
#include "tst_xlsxdocument.moc"

// A workbook the disk refuses (a full small filesystem, /dev/full) is a
// false answer: a workbook it was to replace stays as it was and nothing
// is left beside it. A small package sat whole in the save file's buffer,
// its refused flush went unseen and an empty file took the old one's place.
void tst_XlsxDocument::aWorkbookTheDiskRefusesKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("devFull");
    QTest::newRow("a full disk") << false;
    QTest::newRow("/dev/full") << true;
}

void tst_XlsxDocument::aWorkbookTheDiskRefusesKeepsTheOldFile()
{
    QFETCH(bool, devFull);
    Document doc;
    QVERIFY(doc.addSheet(kData));
    QVERIFY(doc.write(1, 1, QStringLiteral("Чай")));
    // /dev/full can be opened, but writes to it fail as on a full disk. There is no old file to
    // keep here, so the false answer is the whole check and the test ends.
    if (devFull) {
        if (!QFileInfo(QStringLiteral("/dev/full")).exists())
            QSKIP("no /dev/full");
        QVERIFY(!doc.saveAs(QStringLiteral("/dev/full")));
        return;
    }
    FullDisk disk;
    // Such a small filesystem cannot be set up everywhere; the test is then skipped with the
    // reason given.
    if (!disk.isValid())
        QSKIP(qPrintable(disk.reason()));
    const QString target = disk.filePath(QStringLiteral("book.xlsx"));
    const QByteArray old = "the old workbook";
    {
        // The old file has to be written and closed before the disk is filled, since afterwards
        // there would be no room for it.
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), qint64(old.size()));
    }
    QVERIFY(disk.fill());
    QVERIFY(!doc.saveAs(target));
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), old);
    // Lists what is on the disk: a temporary file that the failed save left behind would show up
    // next to the old workbook.
    QCOMPARE(disk.entries(), QStringList{QStringLiteral("book.xlsx")});
}
