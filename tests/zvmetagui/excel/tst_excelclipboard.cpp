// Spreadsheet rows from the clipboard: XML Spreadsheet tables, OpenDocument
// content (plain and zipped), their padding and repetition rules and the
// failures that give no rows.
#include "xserver.h"
#include "excel/excelbase.h"
#include "excelenv.h"

#include "platformtestenv.h"
#include "systemutils.h"
#include "zip.h"
#include "zoneswap.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <ctime>

namespace {

// Wraps the given markup in a one-sheet workbook. The caller passes the whole Table element, so an
// empty string gives a well-formed sheet with no table at all. The default namespace and the ss
// prefix name the same URI, so unprefixed elements and ss: attributes belong to one vocabulary.
QByteArray spreadsheet(const QString &table)
{
    return QStringLiteral("<?xml version=\"1.0\"?>\n"
                          "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                          "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">"
                          "<Worksheet ss:Name=\"Лист1\">%1</Worksheet></Workbook>")
        .arg(table)
        .toUtf8();
}

// Unlike spreadsheet(), this already supplies the table element, so the caller passes only its
// columns and rows. The table name is the one a test must also pass to viewSettings() for the two
// parts to agree.
QByteArray openDocument(const QString &table)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                          "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
                          "<office:body><office:spreadsheet><table:table table:name=\"Лист1\">%1</table:table>"
                          "</office:spreadsheet></office:body></office:document-content>")
        .arg(table)
        .toUtf8();
}

// Builds one cell element. A null text gives an element without a paragraph, an empty but non-null
// text gives an empty paragraph. The text goes in unescaped, which lets a test pass markup such as
// a text:span; a literal ampersand or angle bracket must be escaped by the caller.
QString cell(const QString &text, int repeat = 1)
{
    // A count of 1 leaves the attribute out, so the ordinary cell is tested in its plain form;
    // cell(QString(), 4) becomes one empty element with number-columns-repeated="4".
    const QString repeated =
        repeat == 1 ? QString() : QStringLiteral(" table:number-columns-repeated=\"%1\"").arg(repeat);
    // Both values go to a single arg call, which replaces the markers in one pass; with chained
    // calls a percent marker inside the cell text could be taken for the next one.
    return text.isNull() ? QStringLiteral("<table:table-cell%1/>").arg(repeated)
                         : QStringLiteral("<table:table-cell%1><text:p>%2</text:p></table:table-cell>").arg(repeated, text);
}

// The view settings of an office program's clipboard document: its first
// view names the table and starts at the copied range's first column and
// row.
QByteArray viewSettings(const QString &table, int left, int top)
{
    // The second view names the same table but starts at column 7 and row 7. A reader that took
    // the last view, or let later values overwrite earlier ones, would cut the range at the wrong
    // place and fail the tests.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<office:document-settings xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                          "xmlns:config=\"urn:oasis:names:tc:opendocument:xmlns:config:1.0\"><office:settings>"
                          "<config:config-item-set config:name=\"ooo:view-settings\">"
                          "<config:config-item config:name=\"VisibleAreaTop\" config:type=\"int\">0</config:config-item>"
                          "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-map-entry>"
                          "<config:config-item config:name=\"ActiveTable\" config:type=\"string\">%1</config:config-item>"
                          "<config:config-item config:name=\"PositionLeft\" config:type=\"short\">%2</config:config-item>"
                          "<config:config-item config:name=\"PositionTop\" config:type=\"int\">%3</config:config-item>"
                          "</config:config-item-map-entry><config:config-item-map-entry>"
                          "<config:config-item config:name=\"ActiveTable\" config:type=\"string\">%1</config:config-item>"
                          "<config:config-item config:name=\"PositionLeft\" config:type=\"short\">7</config:config-item>"
                          "<config:config-item config:name=\"PositionTop\" config:type=\"int\">7</config:config-item>"
                          "</config:config-item-map-entry></config:config-item-map-indexed>"
                          "</config:config-item-set></office:settings></office:document-settings>")
        .arg(table)
        .arg(left)
        .arg(top)
        .toUtf8();
}

// The OpenDocument content packed the way office programs put it on the
// clipboard, with the view settings when they are given.
QByteArray zipped(const QByteArray &content, const QString &dir, const QByteArray &settings = QByteArray())
{
    // The part is written to disk first because the archive is built from file paths. It stays in
    // the directory afterwards; zippedOpenDocument() counts on that when it removes content.xml.
    QFile file(dir + QStringLiteral("/content.xml"));
    file.open(QIODevice::WriteOnly);
    file.write(content);
    file.close();
    // Calls share one directory, so the settings of an earlier call are cleared. What gets packed
    // is still decided by the argument below, not by whether the file exists.
    QFile::remove(dir + QStringLiteral("/settings.xml"));
    if (!settings.isEmpty()) {
        QFile settingsFile(dir + QStringLiteral("/settings.xml"));
        settingsFile.open(QIODevice::WriteOnly);
        settingsFile.write(settings);
        settingsFile.close();
    }
    Zip zip;
    zip.createArchive(dir + QStringLiteral("/clip.ods"), true);
    zip.addFile(dir + QStringLiteral("/content.xml"), QString(), Zip::BestCompression);
    if (!settings.isEmpty())
        zip.addFile(dir + QStringLiteral("/settings.xml"), QString(), Zip::BestCompression);
    // A zip file ends with its directory of entries, so the archive has to be closed before its
    // bytes are read back; read earlier, it would be incomplete.
    zip.closeArchive();
    QFile archive(dir + QStringLiteral("/clip.ods"));
    archive.open(QIODevice::ReadOnly);
    return archive.readAll();
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls each slot once per row
// of the _data slot with the same name. The last two slots form a pair: one starts this program
// again, the other is what runs in that second process.
class TestExcelClipboard : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests that need files, which reuse fixed names in it such as content.xml and
    // clip.ods. The directory is removed together with the test object, and the child process has
    // one of its own.
    QTemporaryDir m_dir;

private slots:
    // Runs before the other slots. If the check here fails, Qt Test runs none of them, so they use
    // the directory without testing it again.
    void initTestCase()
    {
        exceltest::initGlobals();
        QVERIFY(m_dir.isValid());
    }

    void rows_data()
    {
        // The values streamed into each row must follow the order and types of these columns, and
        // rows() fetches them by the same names. An empty list of rows stands for input that must
        // be refused.
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("rows");
        // The only row has index 3 of a declared 4, so two rows are added before it and one after.
        // An added row has one tab for each of the 3 columns, while the real row has three fields
        // and so two tabs: "a" and two empty ones.
        QTest::newRow("rows left out are padded") << spreadsheet(
            "<Table ss:ExpandedColumnCount=\"3\" ss:ExpandedRowCount=\"4\"><Column/>"
            "<Row ss:Index=\"3\"><Cell><Data ss:Type=\"String\">a</Data></Cell></Row></Table>")
                                                  << QStringList{"\t\t\t", "\t\t\t", "a\t\t", "\t\t\t"};
        // The index jumps from column 1 to 4, so columns 2 and 3 become empty fields and three
        // tabs stand between a and d. The Comment element adds no text, and the empty last cell
        // still counts, which gives the final tab.
        QTest::newRow("cell index") << spreadsheet("<Table><Row><Cell><Data>a</Data></Cell>"
                                                   "<Cell ss:Index=\"4\"><Data>d</Data><Comment/></Cell>"
                                                   "<Cell/></Row></Table>")
                                    << QStringList{"a\t\t\td\t"};
        // Midnight drops the time and the day 1899-12-31 drops the date, but that day at midnight
        // is written as a date, since otherwise nothing would remain. A text that is no date gives
        // an empty field, so the 42 after it keeps its column.
        QTest::newRow("dates and numbers") << spreadsheet(
            "<Table><Row>"
            "<Cell><Data ss:Type=\"DateTime\">2023-05-17T00:00:00.000</Data></Cell>"
            "<Cell><Data ss:Type=\"DateTime\">2023-05-17T13:45:10.000</Data></Cell>"
            "<Cell><Data ss:Type=\"DateTime\">1899-12-31T13:45:10.000</Data></Cell>"
            "<Cell><Data ss:Type=\"DateTime\">1899-12-31T00:00:00.000</Data></Cell>"
            "<Cell><Data ss:Type=\"DateTime\">не дата</Data></Cell>"
            "<Cell><Data ss:Type=\"Number\">42</Data></Cell>"
            "<Cell><Data ss:Type=\"Number\">3.14159265</Data></Cell>"
            "<Cell><Data ss:Type=\"Number\">0.125</Data></Cell>"
            "</Row></Table>")
                                           << QStringList{"17.05.2023\t17.05.2023 13:45:10\t13:45:10\t31.12.1899\t\t42\t3.14159265\t0.125"};
        // A number cell holds the value itself: pasted with all its digits
        // (cut to six, a price of 1234567.5 became 1.23457e+06 and
        // 98765.4321 became 98765.4); a sum a sheet wrote with the noise of
        // binary fractions comes as the number a sheet shows.
        QTest::newRow("numbers keep their digits") << spreadsheet(
            "<Table><Row>"
            "<Cell><Data ss:Type=\"Number\">1234567.5</Data></Cell>"
            "<Cell><Data ss:Type=\"Number\">98765.4321</Data></Cell>"
            "<Cell><Data ss:Type=\"Number\">0.30000000000000004</Data></Cell>"
            "<Cell><Data ss:Type=\"Number\">-0.000012345678</Data></Cell>"
            "<Cell><Data ss:Type=\"Number\">1.5E+20</Data></Cell>"
            "</Row></Table>")
                                                   << QStringList{"1234567.5\t98765.4321\t0.3\t-1.2345678e-05\t1.5e+20"};
        // A tab inside a cell is indistinguishable from the separator once the row is joined, so
        // two cells come out as three fields: a, b and "c, line break, d". The line break stays
        // within the one list item and starts no new row.
        QTest::newRow("tabs split, line breaks stay") << spreadsheet(
            "<Table><Row><Cell><Data>a&#9;b</Data></Cell><Cell><Data>c&#10;d</Data></Cell></Row></Table>")
                                                      << QStringList{"a\tb\tc\nd"};
        // One element inside Data refuses the whole table, not just that cell: the expected list
        // is empty, and rows() also wants the parse message in the log.
        QTest::newRow("data with an element") << spreadsheet(
            "<Table><Row><Cell><Data>a<B>b</B></Data></Cell></Row></Table>") << QStringList();
        // Passed without the workbook wrapper and with its elements left open, so the XML parser
        // itself fails.
        QTest::newRow("not well formed") << QByteArray("<Table><Row><Cell>") << QStringList();
        // The start of this tag matters: rows() compares it to exempt the case from the log check,
        // so renaming the row changes what is demanded of it.
        QTest::newRow("no table") << spreadsheet(QString()) << QStringList();

        // Without view settings the empty first row is left out. Of the three empty cells before x
        // one remains, two fewer, which is the repeat count of the first column element; the a in
        // the next row stands in the first column and is kept. Text inside a span joins the rest
        // of its paragraph, the covered cell adds no field, and the repeated row comes out twice.
        QTest::newRow("open document") << openDocument(
            "<table:table-column table:number-columns-repeated=\"2\"/><table:table-column/>"
            "<table:table-row>" + cell(QString(), 4) + "</table:table-row>"
            "<table:table-row>" + cell(QString(), 3) + cell("x") + "</table:table-row>"
            "<table:table-row>" + cell("a") + cell(QString()) + cell("<text:span>b</text:span>c") +
            "<table:covered-table-cell/></table:table-row>"
            "<table:table-row table:number-rows-repeated=\"2\">" + cell("r", 2) + "</table:table-row>"
            "<table:table-row>" + cell(QString()) + "</table:table-row>")
                                       << QStringList{"\tx", "a\t\tbc", "r\tr", "r\tr", ""};
        // A cell with a comment: office programs write the annotation before
        // the cell's paragraph. The text is the cell's paragraph, and the
        // rows after it are read (docs/zvmetagui-excel.md).
        QTest::newRow("open document, a cell with a comment") << openDocument(
            "<table:table-row>" + cell("a") +
            "<table:table-cell><office:annotation><text:p>заметка</text:p></office:annotation>"
            "<text:p>b</text:p></table:table-cell></table:table-row>"
            "<table:table-row>" + cell("c") + "</table:table-row>")
            << QStringList{"a\tb", "c"};
    }

    void rows()
    {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, rows);
        // Lines logged before this point are taken and dropped, so the message looked for below
        // belongs to this row's data.
        zvtest::takeLogLines();
        QCOMPARE(ExcelBase::getExcelRowsFromData(data), rows);
        // An empty result alone would not tell a refused document from one that was read and held
        // nothing, so the parse message is required as well, except where the document is valid
        // and merely has no table.
        if (rows.isEmpty() && !QByteArray(QTest::currentDataTag()).startsWith("no table"))
            QVERIFY(zvtest::takeLogLines().join(QLatin1Char('\n')).contains(QStringLiteral("Can't parse clipboard XML:")));
    }

    // A copied date is the sheet's wall-clock value: on a day whose
    // midnight a clock change skips it pastes as that day (read as a local
    // time, it was no valid time and pasted as nothing).
    void datesOfADayWhoseMidnightIsSkipped_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("text");
        // On this day the clocks in Santiago go from midnight straight to 01:00, so the local time
        // 00:00 does not exist.
        QTest::newRow("Santiago, the date") << QByteArray("America/Santiago") << "2026-09-06T00:00:00.000"
                                            << "06.09.2026";
        // A time inside the gap keeps its own digits: 00:30 must not be moved to 01:30 or lose its
        // time part.
        QTest::newRow("Santiago, a skipped time") << QByteArray("America/Santiago") << "2026-09-06T00:30:00.000"
                                                  << "06.09.2026 00:30:00";
        QTest::newRow("Cairo, the date") << QByteArray("Africa/Cairo") << "2026-04-24T00:00:00.000" << "24.04.2026";
        // Here midnight exists and the gap runs from 02:00 to 03:00, so this row covers a skipped
        // time that is not at the start of the day.
        QTest::newRow("Berlin, a skipped hour") << QByteArray("Europe/Berlin") << "2026-03-29T02:30:00.000"
                                                << "29.03.2026 02:30:00";
    }

    void datesOfADayWhoseMidnightIsSkipped()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, cell);
        QFETCH(QString, text);
        // The object is named so that it lives to the end of the slot and spans the conversion
        // below; an unnamed temporary would be destroyed at the end of this statement.
        const ZoneSwap zoneSwap(zone);
        const QByteArray data = spreadsheet("<Table><Row><Cell><Data ss:Type=\"DateTime\">" + cell
                                            + "</Data></Cell><Cell><Data>x</Data></Cell></Row></Table>");
        // The x in the second cell shows that the date fills exactly one field and that reading
        // goes on after it.
        QCOMPARE(ExcelBase::getExcelRowsFromData(data), QStringList{text + QStringLiteral("\tx")});
    }

    void zippedOpenDocument()
    {
        const QByteArray content = openDocument("<table:table-row>" + cell("Чай") + cell("3") + "</table:table-row>");
        // This read must succeed first: it is the earlier paste whose rows could leak into the
        // second half of the test. No settings are passed, so the content is read without a view
        // position.
        QCOMPARE(ExcelBase::getExcelRowsFromData(zipped(content, m_dir.path())), QStringList{"Чай\t3"});
        // An archive without the content gives no rows, not the last paste's.
        QVERIFY(QFile::remove(m_dir.filePath(QStringLiteral("content.xml"))));
        // The replacement is well-formed XML under another name, so only the lack of a content.xml
        // entry can be the reason for the empty result.
        QFile other(m_dir.filePath(QStringLiteral("other.xml")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("<x/>");
        other.close();
        Zip zip;
        QCOMPARE(zip.createArchive(m_dir.filePath(QStringLiteral("other.zip")), true), Zip::Ok);
        QCOMPARE(zip.addFile(m_dir.filePath(QStringLiteral("other.xml")), QString(), Zip::BestCompression), Zip::Ok);
        zip.closeArchive();
        QFile archive(m_dir.filePath(QStringLiteral("other.zip")));
        QVERIFY(archive.open(QIODevice::ReadOnly));
        QCOMPARE(ExcelBase::getExcelRowsFromData(archive.readAll()), QStringList());
    }

    // An office program's clipboard document holds the copied range where it
    // stood on its sheet, the columns and rows before it empty, and its view
    // starts at the range. The fields are those of the range: an empty first
    // cell of a range that starts in column A is a field, and so is an empty
    // first row (the columns of the first column element are no measure of
    // the columns before the range: it counts the columns of one width).
    void zippedRangeKeepsItsColumns_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<QStringList>("rows");
        const QString columns = QStringLiteral("<table:table-column table:number-columns-repeated=\"2\"/><table:table-column/>");
        // Makes one table row from ready cell markup, so the cases below read as a grid.
        auto row = [](const QString &cells) { return QStringLiteral("<table:table-row>%1</table:table-row>").arg(cells); };
        // Left and top are 0, so nothing is cut. The last row writes its two empty cells as one
        // repeated element, and both must come back as fields: two tabs before z.
        QTest::newRow("range from A1") << openDocument(columns + row(cell("Имя") + cell("Кол") + cell("Дата"))
                                                       + row(cell(QString()) + cell("5") + cell("x"))
                                                       + row(cell("Чай") + cell("3.5") + cell(QString()))
                                                       + row(cell(QString(), 2) + cell("z")))
                                       << 0 << 0 << QStringList{"Имя\tКол\tДата", "\t5\tx", "Чай\t3.5\t", "\t\tz"};
        // With top 0 the empty first row belongs to the range and gives three empty fields, two
        // tabs. The "open document" case in rows_data(), which has no settings, drops such a row.
        QTest::newRow("range from A1, first row empty") << openDocument(columns + row(cell(QString(), 3))
                                                                        + row(cell("a") + cell("b") + cell("c")))
                                                        << 0 << 0 << QStringList{"\t\t", "a\tb\tc"};
        // The positions count from zero, so C2 is left 2 and top 1. One row and two cells of every
        // remaining row are cut; the empty row in the middle keeps its third cell and stays as a
        // row with one empty field.
        QTest::newRow("range from C2") << openDocument(columns + row(cell(QString(), 3))
                                                       + row(cell(QString(), 2) + cell("x"))
                                                       + row(cell(QString(), 3)) + row(cell(QString(), 2) + cell("z")))
                                       << 2 << 1 << QStringList{"x", "", "z"};
        // Each column has its own element without a repeat count, so only the view position tells
        // that two columns precede the range. The rows write those columns once as two cells and
        // once as a repeated one, and both forms must be cut alike.
        QTest::newRow("range from C1, columns of other widths") << openDocument(
            "<table:table-column/><table:table-column/><table:table-column/>"
            + row(cell(QString()) + cell(QString()) + cell("x")) + row(cell(QString(), 2) + cell("y")))
                                                                << 2 << 0 << QStringList{"x", "y"};
        // The two rows before the range are a single repeated element, so rows have to be counted
        // after repetition: top 2 removes that one element and leaves b3 and the empty row under
        // it.
        QTest::newRow("range from B3, rows repeated before it") << openDocument(
            "<table:table-column/><table:table-column/>"
            "<table:table-row table:number-rows-repeated=\"2\">" + cell(QString(), 2) + "</table:table-row>"
            + row(cell(QString()) + cell("b3")) + row(cell(QString(), 2)))
                                                                << 1 << 2 << QStringList{"b3", ""};
    }

    void zippedRangeKeepsItsColumns()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(QStringList, rows);
        // The sheet name given here is the one openDocument() writes, so the view refers to the
        // table being read.
        const QByteArray data = zipped(content, m_dir.path(), viewSettings(QStringLiteral("Лист1"), left, top));
        QCOMPARE(ExcelBase::getExcelRowsFromData(data), rows);
    }

    // The clipboard as a spreadsheet program fills it: the text form (tab
    // separated) beside an XML form; the rows read from the XML form are the
    // lines of the text form.
    void fromTheClipboard_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("data");
        const QString tsv = QStringLiteral("Чай\t3\t120,5\nКофе\t5\t450");
        // The 120,5 carries no number type and is expected with its comma, as in the text form;
        // the cells typed as numbers hold whole values, which look the same in both forms.
        QTest::newRow("XML Spreadsheet") << "application/x-qt-windows-mime;value=\"XML Spreadsheet\""
                                         << spreadsheet("<Table><Row><Cell><Data>Чай</Data></Cell><Cell><Data "
                                                        "ss:Type=\"Number\">3</Data></Cell><Cell><Data>120,5</Data>"
                                                        "</Cell></Row><Row><Cell><Data>Кофе</Data></Cell><Cell><Data "
                                                        "ss:Type=\"Number\">5</Data></Cell><Cell><Data "
                                                        "ss:Type=\"Number\">450</Data></Cell></Row></Table>");
        // The archive is packed while the data table is being filled and its bytes are stored in
        // the row, so reusing clip.ods later does not affect it.
        QTest::newRow("zipped OpenDocument")
            << "application/x-openoffice-embed-source-xml;windows_formatname=\"Star Embed Source (XML)\""
            << zipped(openDocument("<table:table-row>" + cell("Чай") + cell("3") + cell("120,5") +
                                   "</table:table-row><table:table-row>" + cell("Кофе") + cell("5") + cell("450") +
                                   "</table:table-row>"),
                      m_dir.path());
    }

    void fromTheClipboard()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, data);
        QClipboard *clipboard = QApplication::clipboard();
        auto *mime = new QMimeData;
        const QString tsv = QStringLiteral("Чай\t3\t120,5\nКофе\t5\t450");
        // The spreadsheet form wins over the plain text beside it.
        mime->setText(QStringLiteral("другое\tтекст\n"));
        // Both forms sit in the same object. The plain text deliberately holds other words, so a
        // reader that preferred it would return a different row and fail.
        mime->setData(format, data);
        // The clipboard takes ownership of the object, so it is not deleted here; the same holds
        // for the two set further down.
        clipboard->setMimeData(mime);
        // The data is asked back before anything is compared, so a platform whose clipboard drops
        // the format skips the test instead of failing it.
        if (!clipboard->mimeData() || !clipboard->mimeData()->hasFormat(format))
            QSKIP("this platform keeps no clipboard");
        QCOMPARE(ExcelBase::getExcelRowsFromClipboard(), tsv.split(QLatin1Char('\n')));
        // Plain text alone: its tab-separated rows.
        auto *text = new QMimeData;
        // The added break ends the second row and must not produce a third, empty one.
        text->setText(tsv + QLatin1Char('\n'));
        clipboard->setMimeData(text);
        QCOMPARE(ExcelBase::getExcelRowsFromClipboard(), tsv.split(QLatin1Char('\n')));
        // A clipboard that offers no format at all gives an empty list, not the rows of the paste
        // before it.
        clipboard->setMimeData(new QMimeData);
        QCOMPARE(ExcelBase::getExcelRowsFromClipboard(), QStringList());
    }

    // The plain form of a copied range: rows by LF or CR LF (the last break
    // starts no row), empty cells kept, quoted cells with tabs, breaks and
    // doubled quotes kept on their row.
    void rowsFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        // No text gives no rows, which differs from a list holding one empty row.
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("one cell") << QStringLiteral("Чай") << QStringList{QStringLiteral("Чай")};
        QTest::newRow("trailing break") << QStringLiteral("a\tb\nc\td\n")
                                        << QStringList{QStringLiteral("a\tb"), QStringLiteral("c\td")};
        QTest::newRow("CR LF") << QStringLiteral("a\tb\r\nc\td\r\n")
                               << QStringList{QStringLiteral("a\tb"), QStringLiteral("c\td")};
        // Only the last break starts no row: the first ends "x" with its empty neighbours, the
        // second ends an empty row, so two rows come out.
        QTest::newRow("empty cells") << QStringLiteral("\t\tx\t\n\n")
                                     << QStringList{QStringLiteral("\t\tx\t"), QString()};
        // The outer quotes go away, a tab or a CR LF pair inside them becomes one blank, and a
        // doubled quote becomes a single one. The blanks keep the cell from splitting into more
        // fields or rows.
        QTest::newRow("quoted") << QStringLiteral("\"a\tb\"\t\"line\r\nbreak\"\t\"say \"\"hi\"\"\"\nnext")
                                << QStringList{QStringLiteral("a b\tline break\tsay \"hi\""), QStringLiteral("next")};
        // A quote opens a quoted cell only at the cell's start. Taken as an opening quote here, it
        // would swallow the tab after "disk".
        QTest::newRow("quote inside") << QStringLiteral("5\" disk\tx") << QStringList{QStringLiteral("5\" disk\tx")};
    }

    void rowsFromText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        QCOMPARE(ExcelBase::getExcelRowsFromText(text), rows);
    }

    // Another program owns the X clipboard (xclip under Xvfb, offering the
    // spreadsheet form of the copied range): this test runs itself in that
    // display and reads the rows through the real clipboard.
    void fromAnotherProgramUnderXvfb()
    {
        // Keeps the child from starting a further child if it is ever run with all of its slots.
        if (qEnvironmentVariableIsSet("ZV_EXCEL_CLIPBOARD_CHILD"))
            QSKIP("the child reads in childReadsTheClipboard");
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
            QSKIP("Xvfb and xclip are needed");
        const QString data = m_dir.filePath(QStringLiteral("clip.xml"));
        QFile file(data);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The second row starts at column 2, so the expected output also proves that an empty
        // leading field survives the trip between the programs.
        file.write(spreadsheet("<Table><Row><Cell><Data>Чай</Data></Cell><Cell><Data ss:Type=\"Number\">3.14159265"
                               "</Data></Cell></Row><Row><Cell ss:Index=\"2\"><Data>450</Data></Cell></Row></Table>"));
        file.close();
        // The && keeps the child from starting when xclip fails. xclip goes on serving the
        // selection in the background after its command returns, so the data is still offered
        // while the child reads. The xcb platform is set so that the child uses the X clipboard of
        // that display.
        const QString script = QStringLiteral(
            "xclip -selection clipboard -t 'XML Spreadsheet' -i \"$1\" && "
            "ZV_EXCEL_CLIPBOARD_CHILD=1 QT_QPA_PLATFORM=xcb \"$2\" childReadsTheClipboard");
        QProcess process;
        // The outer sh runs the display script, whose remaining arguments are the command to run
        // inside it. The "sh" after the script text only fills $0, so the data file becomes $1 and
        // this program $2.
        process.start(QStringLiteral("sh"), {zvtest::privateXServerScript(), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                                  QStringLiteral("sh"), data, QCoreApplication::applicationFilePath()});
        QVERIFY(process.waitForFinished(60000));
        // Reading empties the process's buffer, so the output is kept for both checks below.
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(process.exitCode() == 0, qPrintable(output + QString::fromUtf8(process.readAllStandardError())));
        // The exit code is not enough, because a child that skipped its slot also ends with 0;
        // only the printed rows prove that the clipboard was read.
        QVERIFY2(output.contains(QStringLiteral("ROWS [Чай|3.14159265][|450]")), qPrintable(output));
    }

    // Reports what it reads instead of checking it: the parent process compares the printed line,
    // and this slot is selected by its name on the command line.
    void childReadsTheClipboard()
    {
        if (!qEnvironmentVariableIsSet("ZV_EXCEL_CLIPBOARD_CHILD"))
            QSKIP("runs inside fromAnotherProgramUnderXvfb");
        QString rows;
        // Tabs become bars and each row gets brackets, so empty fields and row limits can be seen
        // in the output: an empty field before 450 prints as [|450].
        for (const QString &row : ExcelBase::getExcelRowsFromClipboard())
            rows += QLatin1Char('[') + QString(row).replace(QLatin1Char('\t'), QLatin1Char('|')) + QLatin1Char(']');
        std::printf("ROWS %s\n", rows.toUtf8().constData());
        // Qt Test writes its own messages to the same stream, so the line is flushed at once; the
        // parent searches the output for it rather than expecting it alone.
        std::fflush(stdout);
    }

};

// The generated main passes the command line to Qt Test, which is what lets the parent process run
// a single slot by name.
QTEST_MAIN(TestExcelClipboard)
#include "tst_excelclipboard.moc"
