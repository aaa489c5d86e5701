// The data-unit export on units held in memory: header tree and merges,
// frozen rows, number row, typed cells, selections, the empty table, and
// the workbook as openpyxl and LibreOffice read it.
#include "excel/excelbase.h"
#include "excelenv.h"
#include "fulldisk.h"

#include "objectdataunit.h"
#include "systemutils.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>

#include <memory>

namespace {

// Owns the two top-level header items of a nested header. The tests hand the exporter raw
// pointers, so a Header has to stay alive until the export has returned.
struct Header
{
    // The children x1 and x2 belong to x, because setChild hands them over; deleting x deletes
    // them too.
    std::unique_ptr<QStandardItem> x, y;
};

// x over x1 and x2, and y alone.
QList<QStandardItem *> nestedHeader(Header &header)
{
    // The children sit in row 0 at columns 0 and 1, so the order of the sheet's columns is the
    // order of the child columns. The tree has three leaves, x1, x2 and y, one for each field set
    // up in init(). The list returned holds borrowed pointers; refilling the same Header would
    // leave an earlier list dangling.
    header.x = std::make_unique<QStandardItem>(QStringLiteral("x"));
    header.x->setChild(0, 0, new QStandardItem(QStringLiteral("x1")));
    header.x->setChild(0, 1, new QStandardItem(QStringLiteral("x2")));
    header.y = std::make_unique<QStandardItem>(QStringLiteral("y"));
    return {header.x.get(), header.y.get()};
}

// Reads the attribute from the first element with that tag. If there is none, Qt goes on through
// null nodes and gives an empty string, so a missing pane or dimension shows up as a failed
// comparison and not as a crash.
QString attributeOf(const QDomDocument &document, const QString &tag, const QString &attribute)
{
    return document.elementsByTagName(tag).at(0).toElement().attribute(attribute);
}

} // namespace

// The cell references in these tests rest on one layout: rows 1 and 2 are merged across the
// columns, the header tree starts at row 3 and takes one row per level, an optional number row
// follows, then the records. With a flat header the first record is in row 4; with two levels and
// a number row it is in row 6.
class TestExcelDataUnit : public QObject
{
    Q_OBJECT

private:
    // One directory serves the whole run, so files of earlier tests stay in it. Tests that check
    // that a workbook is absent use a file name of their own.
    QTemporaryDir m_dir;
    // Both the unit and the export are built from this list. A test that needs other fields
    // changes it before it calls memoryUnit, so that the unit's values and the exported columns
    // stay in step.
    QList<FieldInfo> m_fields;

    // Exports the unit with the final question answered "go on".
    bool exportUnit(ObjectDataUnit *unit, const QString &name, QList<QStandardItem *> header,
                    const QList<uint> &selected = {}, bool numberRow = false, QList<int> answers = {2})
    {
        // The scripted answers have to be in place before the export starts and last until it
        // returns, hence a local that lives through the call. The list is in the order the
        // questions are asked: an export that asks one more question first needs its answer in
        // front of the 2, as emptyTableAsksFirst shows with {0, 2}.
        exceltest::Answers answering(answers);
        QPointer<ObjectDataUnit> pointer(unit);
        // An empty selection exports all records, as flatHeader relies on. The path is always
        // under m_dir, so a test that writes elsewhere has to call exportToExcel itself.
        return ExcelBase::exportToExcel(pointer, m_dir.filePath(name), m_fields, header, selected, false, numberRow);
    }

private slots:
    void initTestCase()
    {
        exceltest::initGlobals();
        QVERIFY(m_dir.isValid());
    }

    // Qt Test runs this before each test function and each data row. That undoes what typedCells,
    // hiddenFieldsStayEmpty and others do to m_fields, so no test depends on which one ran before
    // it.
    void init()
    {
        m_fields = {exceltest::field(QStringLiteral("Наименование"), QStringLiteral("string"), QStringLiteral("Товар"), 100),
                    exceltest::field(QStringLiteral("Количество"), QStringLiteral("integer"), QString(), 6),
                    exceltest::field(QStringLiteral("Цена"), QStringLiteral("rub"), QString(), 140)};
    }

    void flatHeader()
    {
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit(
            m_fields, {{QStringLiteral("Чай"), 3, 120.5}, {QStringLiteral("Кофе"), 5, 450.0}}));
        // The header items live on the stack and belong to no model; they are destroyed at the end
        // of the test, after the export has used them.
        QStandardItem a(QStringLiteral("a")), b(QStringLiteral("b")), c(QStringLiteral("c"));
        QVERIFY(exportUnit(unit.get(), QStringLiteral("flat.xlsx"), {&a, &b, &c}));
        const QString path = m_dir.filePath(QStringLiteral("flat.xlsx"));
        const QDomDocument sheet = exceltest::workbookPart(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        const QStringList strings =
            exceltest::sharedStringsOf(exceltest::workbookPart(path, QStringLiteral("xl/sharedStrings.xml")));
        const auto cells = exceltest::cellsOf(sheet);
        // A text cell holds an index into the shared strings, not the text itself. Use this only
        // for cells known to hold a text: an empty cell converts to 0 and would give the first
        // string of the list.
        auto text = [&](const QString &ref) { return strings.value(cells.value(ref).text().toInt()); };
        // Two rows on top, one header row and two records make five rows, over three columns:
        // A1:C5.
        QCOMPARE(attributeOf(sheet, QStringLiteral("dimension"), QStringLiteral("ref")), QStringLiteral("A1:C5"));
        // The split counts the rows that stay in view, 2 + 1 header level = 3, and the scrolling
        // part then begins in the next row, A4. The two values have to move together.
        QCOMPARE(attributeOf(sheet, QStringLiteral("pane"), QStringLiteral("ySplit")), QStringLiteral("3"));
        QCOMPARE(attributeOf(sheet, QStringLiteral("pane"), QStringLiteral("topLeftCell")), QStringLiteral("A4"));
        QCOMPARE(attributeOf(sheet, QStringLiteral("pane"), QStringLiteral("state")), QStringLiteral("frozen"));
        QCOMPARE(exceltest::attributeList(sheet, QStringLiteral("mergeCell"), QStringLiteral("ref")),
                 (QStringList{"A1:C1", "A2:C2"}));
        // The expected widths are the field widths in whole sevenths: 100 / 7 gives 14, 140 / 7
        // gives 20, and 6 / 7 falls to 0. The column with width 0 is still written, as the check
        // of B5 shows.
        QCOMPARE(exceltest::attributeList(sheet, QStringLiteral("col"), QStringLiteral("width")),
                 (QStringList{"14", "0", "20"}));
        QCOMPARE(text(QStringLiteral("A1")), QStringLiteral("Товары на складе"));
        // B1 is covered by the merge A1:C1 but still has to exist with its own style.
        QCOMPARE(cells.value(QStringLiteral("B1")).attribute(QStringLiteral("s")), QStringLiteral("5"));
        QCOMPARE(text(QStringLiteral("A3")) + text(QStringLiteral("B3")) + text(QStringLiteral("C3")), QStringLiteral("abc"));
        QCOMPARE(text(QStringLiteral("A4")), QStringLiteral("Чай"));
        // Styles alternate by record: the first record takes 3 and the second 4. Money has a pair
        // of its own, 9 and 10, checked on C4 and C5 below.
        QCOMPARE(cells.value(QStringLiteral("A4")).attribute(QStringLiteral("s")), QStringLiteral("3"));
        QCOMPARE(cells.value(QStringLiteral("A5")).attribute(QStringLiteral("s")), QStringLiteral("4"));
        QCOMPARE(cells.value(QStringLiteral("B5")).text(), QStringLiteral("5"));
        QCOMPARE(cells.value(QStringLiteral("C4")).text(), QStringLiteral("120.5"));
        QCOMPARE(cells.value(QStringLiteral("C4")).attribute(QStringLiteral("s")), QStringLiteral("9"));
        QCOMPARE(cells.value(QStringLiteral("C5")).attribute(QStringLiteral("s")), QStringLiteral("10"));
        // Without a "t" attribute a cell's value is a number. With t="s" the same 450 would be
        // looked up as a string index.
        QVERIFY(!cells.value(QStringLiteral("C5")).hasAttribute(QStringLiteral("t")));
    }

    void nestedHeaderAndNumberRow_data()
    {
        QTest::addColumn<bool>("numberRow");
        QTest::addColumn<QString>("ySplit");
        QTest::addColumn<QString>("topLeft");
        // The frozen part is two rows plus two header levels, 4 in all, so records begin at A5.
        // The number row adds one to both values: 5 and A6.
        QTest::newRow("header only") << false << "4" << "A5";
        QTest::newRow("with number row") << true << "5" << "A6";
    }

    void nestedHeaderAndNumberRow()
    {
        QFETCH(bool, numberRow);
        QFETCH(QString, ySplit);
        QFETCH(QString, topLeft);
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit(m_fields, {{QStringLiteral("Чай"), 3, 120.5}}));
        Header header;
        QVERIFY(exportUnit(unit.get(), QStringLiteral("nested.xlsx"), nestedHeader(header), {}, numberRow));
        const QString path = m_dir.filePath(QStringLiteral("nested.xlsx"));
        const QDomDocument sheet = exceltest::workbookPart(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        const QStringList strings =
            exceltest::sharedStringsOf(exceltest::workbookPart(path, QStringLiteral("xl/sharedStrings.xml")));
        const auto cells = exceltest::cellsOf(sheet);
        // The empty check matters here, as B3 and C4 lie under merges and hold no value. Without
        // it they would convert to index 0 and come back as the first shared string.
        auto text = [&](const QString &ref) {
            const QDomElement cell = cells.value(ref);
            return cell.text().isEmpty() ? QString() : strings.value(cell.text().toInt());
        };
        QCOMPARE(QStringList({text("A3"), text("B3"), text("C3"), text("A4"), text("B4"), text("C4")}),
                 (QStringList{"x", "", "y", "x1", "x2", ""}));
        // A parent is merged across its children, x over x1 and x2 as A3:B3. A leaf that ends
        // above the deepest level is merged downwards, y as C3:C4. Both x1 and x2 reach the last
        // level and need no merge.
        QCOMPARE(exceltest::attributeList(sheet, QStringLiteral("mergeCell"), QStringLiteral("ref")),
                 (QStringList{"A1:C1", "A2:C2", "A3:B3", "C3:C4"}));
        QCOMPARE(attributeOf(sheet, QStringLiteral("pane"), QStringLiteral("ySplit")), ySplit);
        QCOMPARE(attributeOf(sheet, QStringLiteral("pane"), QStringLiteral("topLeftCell")), topLeft);
        if (numberRow) {
            // The column numbers are looked up through the shared strings, so they are written as
            // texts and not as numbers.
            QCOMPARE(QStringList({text("A5"), text("B5"), text("C5")}), (QStringList{"1", "2", "3"}));
            QCOMPARE(cells.value(QStringLiteral("C5")).attribute(QStringLiteral("s")), QStringLiteral("2"));
            QCOMPARE(text(QStringLiteral("A6")), QStringLiteral("Чай"));
        } else {
            QCOMPARE(text(QStringLiteral("A5")), QStringLiteral("Чай"));
        }
    }

    void typedCells_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QVariant>("value");
        // The number and text columns together choose the branch in typedCells: both empty means
        // an empty cell, only a text means a shared string, and a number means a bare value. At
        // most one of them may be filled.
        QTest::addColumn<QString>("number");  // the bare value; empty for a shared string or an empty cell
        QTest::addColumn<QString>("text");    // the shared string
        QTest::addColumn<QString>("evenStyle");
        QTest::newRow("integer") << "integer" << QVariant(1234) << "1234" << "" << "3";
        QTest::newRow("float") << "float" << QVariant(12.5) << "12.5" << "" << "3";
        // Spreadsheet numbers keep about 15 significant digits, so a 16-digit value would lose its
        // last digit as a number. It is expected as a text grouped in threes instead, with the
        // plain style 3.
        QTest::newRow("16 digits") << "float" << QVariant(QStringLiteral("1234567890123456"))
                                   << "" << "1 234 567 890 123 456" << "3";
        QTest::newRow("money") << "rub" << QVariant(1234.5) << "1234.5" << "" << "9";
        // Dates are day counts and times are fractions of a day: 1 January 2020 is day 43831, noon
        // is 0.5, and 6:00 on that date is 43831.25. Values with a time part carry ten decimals.
        QTest::newRow("date") << "date" << QVariant(QDate(2020, 1, 1)) << "43831" << "" << "11";
        QTest::newRow("time") << "time" << QVariant(QTime(12, 0)) << "0.5000000000" << "" << "13";
        QTest::newRow("timestamp") << "timestamp" << QVariant(QDateTime(QDate(2020, 1, 1), QTime(6, 0)))
                                   << "43831.2500000000" << "" << "15";
        // A missing value is an empty cell, not a zero or a text.
        QTest::newRow("empty date") << "date" << QVariant() << "" << "" << "3";
        // This is a null that still has the type double, and converting it would give 0. The
        // expected style is the plain 3 and not the money style 9, so the null has to be noticed
        // before the value is formatted.
        QTest::newRow("empty money") << "rub" << QVariant(QVariant::Double) << "" << "" << "3";
        // The literal is split in two because a hex escape takes in as many hex digits as follow:
        // "\x01b" would be the single character 0x1B.
        QTest::newRow("control character") << "string" << QVariant(QStringLiteral("a\x01" "b")) << "" << "ab" << "3";
        // A line break pasted from Word (U+000B) and a page break are a line
        // break in the cell: left out, the two lines ran together.
        QTest::newRow("pasted line break") << "string" << QVariant(QStringLiteral("д. 5\u000Bкв. 3\u000Cх")) << ""
                                           << QStringLiteral("д. 5\nкв. 3\nх") << "3";
        // Only what XML cannot hold is left out: a character beyond U+FFFF
        // (an emoji, a mathematical digit) and a joiner stay.
        QTest::newRow("emoji") << "string" << QVariant(QStringLiteral("Чай\U0001F375\U0001D7D9 1 234,50")) << ""
                               << QStringLiteral("Чай\U0001F375\U0001D7D9 1 234,50") << "3";
        // The zero width joiner U+200D ties the two pictures into one sign, and U+00AD is a soft
        // hyphen. Both are allowed in XML, so the text has to arrive unchanged.
        QTest::newRow("joined emoji") << "string" << QVariant(QStringLiteral("\U0001F469\u200D\U0001F4BB\u00AD"))
                                      << "" << QStringLiteral("\U0001F469\u200D\U0001F4BB\u00AD") << "3";
        // A high surrogate without its low half is not a character, and U+FFFE is outside what XML
        // 1.0 allows. Both go and the letters around them stay, giving "ab". A surrogate therefore
        // has to be judged together with its neighbour, or the emoji rows above would break.
        QTest::newRow("lone surrogate") << "string"
                                        << QVariant(QStringLiteral("a") + QChar(0xD83C) + QStringLiteral("b\uFFFE"))
                                        << "" << "ab" << "3";
    }

    void typedCells()
    {
        QFETCH(QString, type);
        QFETCH(QVariant, value);
        QFETCH(QString, number);
        QFETCH(QString, text);
        QFETCH(QString, evenStyle);
        m_fields = {exceltest::field(QStringLiteral("Поле"), type)};
        // The same value is stored twice so that one export shows both row styles: A4 gets the
        // even one and A5 the odd one.
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit(m_fields, {{value}, {value}}));
        QStandardItem title(QStringLiteral("Поле"));
        QVERIFY(exportUnit(unit.get(), QStringLiteral("typed.xlsx"), {&title}));
        const QString path = m_dir.filePath(QStringLiteral("typed.xlsx"));
        const auto cells = exceltest::cellsOf(exceltest::workbookPart(path, QStringLiteral("xl/worksheets/sheet1.xml")));
        const QStringList strings =
            exceltest::sharedStringsOf(exceltest::workbookPart(path, QStringLiteral("xl/sharedStrings.xml")));
        const QDomElement even = cells.value(QStringLiteral("A4"));
        const QDomElement odd = cells.value(QStringLiteral("A5"));
        QCOMPARE(even.attribute(QStringLiteral("s")), evenStyle);
        // Each odd style directly follows its even one in the style table, for example 11 and 12
        // for dates. A style put between the two halves of a pair breaks this.
        QCOMPARE(odd.attribute(QStringLiteral("s")).toInt(), evenStyle.toInt() + 1);
        if (number.isEmpty() && text.isEmpty()) {
            // A cell marked as a shared string but left without an index would not count as empty,
            // so the mark has to be missing as well as the value.
            QVERIFY(!even.hasAttribute(QStringLiteral("t")));
            QVERIFY(even.text().isEmpty());
        } else if (number.isEmpty()) {
            QCOMPARE(even.attribute(QStringLiteral("t")), QStringLiteral("s"));
            QCOMPARE(strings.value(even.text().toInt()), text);
        } else {
            QVERIFY(!even.hasAttribute(QStringLiteral("t")));
            QCOMPARE(even.text(), number);
        }
    }

    void selectedRowsOnly()
    {
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit(
            m_fields, {{QStringLiteral("r0"), 0, 1.0}, {QStringLiteral("r1"), 1, 1.0}, {QStringLiteral("r2"), 2, 1.0}}));
        QStandardItem a(QStringLiteral("a"));
        // Only one header item is given for three fields. The record columns still follow
        // m_fields, which is why column B can be read below.
        QVERIFY(exportUnit(unit.get(), QStringLiteral("selected.xlsx"), {&a}, {0, 2}));
        const QString path = m_dir.filePath(QStringLiteral("selected.xlsx"));
        const QDomDocument strings = exceltest::workbookPart(path, QStringLiteral("xl/sharedStrings.xml"));
        QCOMPARE(attributeOf(strings, QStringLiteral("sst"), QStringLiteral("count")), QStringLiteral("6"));
        const auto cells = exceltest::cellsOf(exceltest::workbookPart(path, QStringLiteral("xl/worksheets/sheet1.xml")));
        // The chosen records close up: record 0 goes to row 4 and record 2 to row 5, with no gap
        // for record 1. The quantities in column B are their own indexes, so the two cells joined
        // give "02", and A6 has to be absent.
        QCOMPARE(cells.value(QStringLiteral("B4")).text() + cells.value(QStringLiteral("B5")).text(), QStringLiteral("02"));
        QVERIFY(!cells.contains(QStringLiteral("A6")));
    }

    // A field the user may not see keeps its column but no value reaches
    // the workbook.
    void hiddenFieldsStayEmpty()
    {
        // The flag is set before the unit is built, so the unit and the export both get the fields
        // as hidden.
        m_fields[0].properties.insert(QStringLiteral("acc"), false);
        m_fields[2].properties.insert(QStringLiteral("acc"), false);
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit(m_fields, {{QStringLiteral("тайна"), 3, 120.5}}));
        QStandardItem a(QStringLiteral("a")), b(QStringLiteral("b")), c(QStringLiteral("c"));
        QVERIFY(exportUnit(unit.get(), QStringLiteral("hidden.xlsx"), {&a, &b, &c}));
        const QString path = m_dir.filePath(QStringLiteral("hidden.xlsx"));
        const auto cells = exceltest::cellsOf(exceltest::workbookPart(path, QStringLiteral("xl/worksheets/sheet1.xml")));
        QVERIFY(cells.value(QStringLiteral("A4")).text().isEmpty());
        QVERIFY(!cells.value(QStringLiteral("A4")).hasAttribute(QStringLiteral("t")));
        QCOMPARE(cells.value(QStringLiteral("B4")).text(), QStringLiteral("3"));
        QVERIFY(cells.value(QStringLiteral("C4")).text().isEmpty());
        const QStringList strings =
            exceltest::sharedStringsOf(exceltest::workbookPart(path, QStringLiteral("xl/sharedStrings.xml")));
        // Empty cells alone do not prove the value stayed out: a string could be in the shared
        // list with no cell pointing to it, and still be readable in the file.
        QVERIFY(!strings.contains(QStringLiteral("тайна")));
    }

    void emptyTableAsksFirst()
    {
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit(m_fields, {}));
        QStandardItem a(QStringLiteral("a"));
        // The answer 1 declines the question about the empty table, and no file may appear.
        QVERIFY(!exportUnit(unit.get(), QStringLiteral("declined.xlsx"), {&a}, {}, false, {1}));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("declined.xlsx"))));
        // Here 0 goes on with the empty table and 2 answers the final question, so the order of
        // the two answers matters.
        QVERIFY(exportUnit(unit.get(), QStringLiteral("empty.xlsx"), {&a}, {}, false, {0, 2}));
        const QDomDocument strings =
            exceltest::workbookPart(m_dir.filePath(QStringLiteral("empty.xlsx")), QStringLiteral("xl/sharedStrings.xml"));
        QCOMPARE(attributeOf(strings, QStringLiteral("sst"), QStringLiteral("uniqueCount")), QStringLiteral("0"));
    }

    // A worksheet part that cannot be written stops the export with a
    // message; no workbook is packed from what an earlier export left.
    void unwritablePartStopsTheExport()
    {
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit(m_fields, {{QStringLiteral("Чай"), 3, 120.5}}));
        QStandardItem a(QStringLiteral("a"));
        // The first export has to succeed so that its parts are left in the temporary directory;
        // the removal in the next line fails if the sheet part is not there.
        QVERIFY(exportUnit(unit.get(), QStringLiteral("before.xlsx"), {&a}));
        QVERIFY(QFile::remove(ExcelBase::sheetPartPath()));
        // A directory with the part's name makes opening it for writing fail, whatever rights the
        // test runs with.
        QVERIFY(QDir().mkpath(ExcelBase::sheetPartPath()));
        QStringList errors;
        QObject receiver;
        // The direct connection runs the lambda while the signal is being emitted, so the message
        // is in the list when the export returns. The receiver is declared after the list and is
        // destroyed before it, which ends the connection in time.
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, &receiver,
                [&errors](QString text) { errors << text; }, Qt::DirectConnection);
        const bool written = exportUnit(unit.get(), QStringLiteral("after.xlsx"), {&a});
        // The directory is removed before the result is checked. A failed QVERIFY leaves the
        // function at once, and a directory left behind would block the sheet part for the tests
        // that follow.
        QVERIFY(QDir().rmdir(ExcelBase::sheetPartPath()));
        QVERIFY(!written);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("after.xlsx"))));
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.first().startsWith(QStringLiteral("Не удалось записать временные файлы")));
        QVERIFY(!QFile::exists(ExcelBase::sharedStringsPartPath()));
    }

    void peersReadTheWorkbook()
    {
        if (!exceltest::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed");
        // The fourth field needs a fourth header item, added below as "Дата". Being a leaf at the
        // top level, it is merged down as D3:D4.
        m_fields << exceltest::field(QStringLiteral("Поступление"), QStringLiteral("date"), QString(), 84);
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit(
            m_fields, {{QStringLiteral("Чай"), 3, 120.5, QDate(2026, 1, 15)},
                       {QStringLiteral("Кофе; молотый"), 5, 450.0, QDate(2026, 2, 1)}}));
        Header header;
        QList<QStandardItem *> items = nestedHeader(header);
        QStandardItem date(QStringLiteral("Дата"));
        items << &date;
        QVERIFY(exportUnit(unit.get(), QStringLiteral("peers.xlsx"), items, {}, true));
        const QString path = m_dir.filePath(QStringLiteral("peers.xlsx"));
        QString output;
        QString error;
        QVERIFY2(exceltest::runPython(
                     QStringLiteral("import sys, openpyxl\n"
                                    "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                    "print(ws['A1'].value)\n"
                                    "print(ws.freeze_panes)\n"
                                    "print(sorted(str(r) for r in ws.merged_cells.ranges))\n"
                                    "print([ws.cell(4, c).value for c in range(1, 5)])\n"
                                    "print([ws.cell(5, c).value for c in range(1, 5)])\n"
                                    "print(ws.column_dimensions['A'].width, ws.column_dimensions['C'].width)\n"
                                    "r = [c for c in ws[7]]\n"
                                    "print(r[0].value, r[1].value, r[2].value, r[2].number_format, "
                                    "r[3].value.date(), r[3].number_format)\n"),
                     {path}, &output, &error),
                 qPrintable(error));
        // With two header levels and the number row, records start in row 6, so row 7 is the
        // second record. The numbers '1' to '4' come back as texts, and 450.0 as the whole number
        // 450. The last, empty entry comes from the line break that ends the output.
        QCOMPARE(output.split(QLatin1Char('\n')),
                 (QStringList{"Товары на складе", "A6", "['A1:D1', 'A2:D2', 'A3:B3', 'C3:C4', 'D3:D4']",
                              "['x1', 'x2', None, None]", "['1', '2', '3', '4']", "14.0 20.0",
                              "Кофе; молотый 5 450 #,##0.00 2026-02-01 mm-dd-yy", ""}));
        // The openpyxl checks have already passed when this skip is reached; only the LibreOffice
        // part is left out.
        if (!exceltest::haveSoffice())
            QSKIP("LibreOffice is not installed");
        QStringList lines;
        QVERIFY2(exceltest::sofficeCsv(path, &lines, &error), qPrintable(error));
        QCOMPARE(lines.value(0), QStringLiteral("Товары на складе,,,"));
        // CSV output shows cells as they are displayed, so this checks the number formats too: the
        // stored 120.5 appears as 120.50 and the day count as a date. Index 5 is sheet row 6, the
        // first record.
        QCOMPARE(lines.value(5), QStringLiteral("Чай,3,120.50,1/15/2026"));
        QCOMPARE(lines.value(6), QStringLiteral("Кофе; молотый,5,450.00,2/1/2026"));
    }

    // "Экспорт в Excel" with the temporary directory full once the styles
    // part is written: the sheet and its strings are refused. Their bytes
    // sat in the files' buffers and the refused flush at the close went
    // unseen, so a workbook of empty parts replaced the old one, told as
    // written. Now the export is told as failed, the old workbook stays.
    void aFullTemporaryDirectoryKeepsTheOldWorkbook()
    {
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit(m_fields, {{QStringLiteral("Чай"), 3, 120.5}}));
        QStandardItem a(QStringLiteral("a"));
        QVERIFY(exportUnit(unit.get(), QStringLiteral("measure.xlsx"), {&a}));
        // The size comes from a real export of the same unit, made while there is still room, so
        // the test follows the styles part when it grows.
        const qint64 styles = QFileInfo(ExcelBase::stylesPartPath()).size();
        QVERIFY(styles > 0);
        const QString path = m_dir.filePath(QStringLiteral("kept.xlsx"));
        const exceltest::OldWorkbook old(path);
        QVERIFY(old.written());
        exceltest::FullTemporaryDirectory temporary;
        if (!temporary.isValid())
            QSKIP(qPrintable(temporary.reason()));
        // The size is rounded up to whole blocks of 4096 bytes, since a file takes up whole
        // blocks: 5000 bytes give 8192, and exactly 4096 stay 4096.
        QVERIFY(temporary.fill((styles + 4095) / 4096 * 4096));
        QStringList errors;
        const QMetaObject::Connection boxes = connect(
            systemUtils, &SystemUtils::showErrorMessageInGui, this, [&errors](QString text) { errors << text; },
            Qt::DirectConnection);
        const bool written = exportUnit(unit.get(), QStringLiteral("kept.xlsx"), {&a});
        // The receiver is the test object, which outlives the local list. Without this, an error
        // message in a later test would write into a list that no longer exists.
        disconnect(boxes);
        QVERIFY(!written);
        QCOMPARE(old.contents(), old.bytes());
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(QStringLiteral("Не удалось записать временные файлы")),
                 qPrintable(errors.first()));
    }

    // "Экспорт в Excel" over an existing workbook on a full device: the old
    // workbook stays as it was and nothing else is left there, and the
    // failure comes in an error box with the system's reason (the old
    // workbook used to be removed before the archive was written, and an
    // information box told of it).
    void aFullDiskKeepsTheOldWorkbook()
    {
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        const QString path = disk.filePath(QStringLiteral("Заказы.xlsx"));
        const exceltest::OldWorkbook old(path);
        QVERIFY(old.written());
        // The disk is filled only after the old workbook is on it, otherwise that file could be
        // refused itself.
        QVERIFY(disk.fill(4096));
        m_fields = {exceltest::field(QStringLiteral("Наименование"), QStringLiteral("string"))};
        QList<QVariantList> rows;
        // The new workbook has to need more room than is left, so there are many rows and no two
        // texts are alike: row 1 is "строка 1 7919", row 2 "строка 2 15838".
        for (int i = 0; i < 400; ++i)
            rows << QVariantList{QStringLiteral("строка %1 %2").arg(i).arg(i * 7919)};
        std::unique_ptr<ObjectDataUnit> unit(exceltest::memoryUnit(m_fields, rows));
        QStandardItem title(QStringLiteral("Наименование"));
        QList<int> boxTypes;
        QStringList boxTexts;
        const QMetaObject::Connection boxes = connect(
            systemUtils, &SystemUtils::showErrorMessageInGui, this,
            [&](QString text, QString informative, QString detail, QString, int, int type) {
                boxTypes << type;
                boxTexts << text + '|' + informative + '|' + detail;
            },
            Qt::DirectConnection);
        exceltest::Answers answering({2});
        QPointer<ObjectDataUnit> pointer(unit.get());
        // The call is made directly because exportUnit would put the file under m_dir and not on
        // the full disk.
        const bool exported = ExcelBase::exportToExcel(pointer, path, m_fields, {&title}, {}, false, false);
        disconnect(boxes);
        QVERIFY(!exported);
        QCOMPARE(old.contents(), old.bytes());
        // The old workbook has to be the only entry, so a partly written file under another name
        // fails the test as well.
        QCOMPARE(disk.entries(), QStringList{QStringLiteral("Заказы.xlsx")});
        QCOMPARE(boxTypes, QList<int>{3});
        // The three parts are joined by "|". The "||" right after the message means the
        // informative text is empty, and a text that does not end in "|" means the detail, where
        // the system's reason goes, is filled.
        QVERIFY2(boxTexts.first().startsWith(QStringLiteral("Не удалось создать файл по указанному пути.||"))
                     && !boxTexts.first().endsWith(QLatin1Char('|')),
                 qPrintable(boxTexts.first()));
    }
};

QTEST_MAIN(TestExcelDataUnit)
#include "tst_exceldataunit.moc"
