// The shared pieces of the workbook writers: column letters, header row
// elements, number formats, the fixed style sheet and the package with its
// failure paths.
#include "excel/excelbase.h"
#include "excelenv.h"

#include "platformtestenv.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "testdatabase.h"

#include <QDir>
#include <QFile>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QtTest>

// Calls the static helpers of ExcelBase directly and needs no database. The generated parts lie at
// paths that do not depend on the name of the workbook, so one export finds what an earlier one
// left there. A test that changes these parts or the data directory has to put things back before
// its checks.
class TestExcelBase : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // A data unit-free workbook: the compare export of nothing is the
    // smallest writer that goes through the whole package step.
    bool writeEmptyWorkbook(const QString &path)
    {
        // The result is returned without a check, because two of the tests expect this export to
        // fail.
        return ExcelBase::exportTablesCompareToExcel(path, 0, 15, false, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr, nullptr, nullptr, nullptr);
    }

private slots:
    void initTestCase()
    {
        exceltest::initGlobals();
        QVERIFY(m_dir.isValid());
    }

    // The letters count without a zero digit: after Z (26) comes AA (27), and ZZ is 26 * 26 + 26 =
    // 702. The last column of a sheet is XFD: 24 * 676 + 6 * 26 + 4 = 16384. Numbers outside 1 to
    // 16384 give an empty string, so a caller has to keep to the range to get a usable cell
    // reference.
    void columnLetters_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("letters");
        QTest::newRow("first") << 1 << "A";
        QTest::newRow("last single") << 26 << "Z";
        QTest::newRow("first double") << 27 << "AA";
        QTest::newRow("28") << 28 << "AB";
        QTest::newRow("52") << 52 << "AZ";
        QTest::newRow("53") << 53 << "BA";
        QTest::newRow("last double") << 702 << "ZZ";
        QTest::newRow("first triple") << 703 << "AAA";
        QTest::newRow("sheet end") << 16384 << "XFD";
        QTest::newRow("beyond the sheet") << 16385 << "";
        QTest::newRow("zero") << 0 << "";
    }

    void columnLetters()
    {
        QFETCH(int, column);
        QFETCH(QString, letters);
        QCOMPARE(ExcelBase::getExcelLettersFromNumber(column), letters);
    }

    // The helper lays out a whole row of cells ahead of their values: row 4 with three columns
    // gives A4, B4 and C4, each with the given style.
    void rowElements()
    {
        QDomDocument document;
        QDomElement parent = document.createElement(QStringLiteral("sheetData"));
        ExcelBase::createRowElement(parent, document, 4, 3, QStringLiteral("2"));
        // A row of no columns is allowed: it is still appended, with the span "1:0" and no cells.
        ExcelBase::createRowElement(parent, document, 5, 0, QStringLiteral("2"));
        const QDomElement row = parent.firstChildElement();
        QCOMPARE(row.attribute(QStringLiteral("r")), QStringLiteral("4"));
        QCOMPARE(row.attribute(QStringLiteral("spans")), QStringLiteral("1:3"));
        QCOMPARE(row.attribute(QStringLiteral("x14ac:dyDescent")), QStringLiteral("0.25"));
        QStringList refs;
        for (QDomElement c = row.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            refs << c.attribute(QStringLiteral("r"));
            QCOMPARE(c.attribute(QStringLiteral("s")), QStringLiteral("2"));
            // Type "s" marks a cell whose value is an index into the shared strings. The cells
            // come without that value, so it has to be added for text to show.
            QCOMPARE(c.attribute(QStringLiteral("t")), QStringLiteral("s"));
            QVERIFY(!c.hasChildNodes());
        }
        QCOMPARE(refs, (QStringList{"A4", "B4", "C4"}));
        const QDomElement empty = row.nextSiblingElement();
        QCOMPARE(empty.attribute(QStringLiteral("spans")), QStringLiteral("1:0"));
        QVERIFY(!empty.hasChildNodes());
    }

    // The ids 4, 14, 21 and 22 turn up again as the first number of the cell styles checked in
    // styleSheetIsFixed, so both places have to change together. Integer and float give -1, which
    // is not a format id, while types without a format of their own, unknown ones too, give 0.
    void numberFormats_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("format");
        QTest::newRow("money") << "rub" << "4";
        QTest::newRow("integer") << "integer" << "-1";
        QTest::newRow("float") << "float" << "-1";
        QTest::newRow("date") << "date" << "14";
        QTest::newRow("time") << "time" << "21";
        QTest::newRow("timestamp") << "timestamp" << "22";
        QTest::newRow("bool") << "bool" << "0";
        QTest::newRow("link") << "link" << "0";
        QTest::newRow("unknown") << "whatever" << "0";
    }

    void numberFormats()
    {
        QFETCH(QString, type);
        QFETCH(QString, format);
        FieldType fieldType(type);
        QCOMPARE(ExcelBase::getNumFmtIdForFieldType(fieldType), format);
    }

    void groupLevels()
    {
        QCOMPARE(ExcelBase::getGroupLevelElement(QStringLiteral("table_field_uuid")), 1);
        QCOMPARE(ExcelBase::getGroupLevelElement(QStringLiteral("register_value_field")), 1);
        // This name contains "table_field_" just as the first one does and must still give 2, so
        // looking for that text alone would put it on the wrong level.
        QCOMPARE(ExcelBase::getGroupLevelElement(QStringLiteral("part_table_field_code")), 2);
        QCOMPARE(ExcelBase::getGroupLevelElement(QStringLiteral("dict_table")), 0);
    }

    // Cells refer to their style by its position in the sheet, so the content must not depend on
    // the workbook, its fields or its header. Two calls with different arguments have to write the
    // same bytes; after that the content itself is checked.
    void styleSheetIsFixed()
    {
        // The directory of this path does not exist, and the call must succeed all the same: the
        // path has no influence on where the part is written.
        QVERIFY(ExcelBase::createStylesFile(QStringLiteral("/nowhere/a.xlsx"), {}, {}));
        QFile first(ExcelBase::stylesPartPath());
        QVERIFY(first.open(QIODevice::ReadOnly));
        // The bytes are kept and the file is closed, because the next call writes to the same
        // place.
        const QByteArray bytes = first.readAll();
        first.close();
        // The part must start with the XML itself and not with a UTF-8 byte order mark.
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QStandardItem item(QStringLiteral("x"));
        QVERIFY(ExcelBase::createStylesFile(QStringLiteral("/other.xlsx"), {FieldInfo(QStringLiteral("f"))}, {&item}));
        QFile second(ExcelBase::stylesPartPath());
        QVERIFY(second.open(QIODevice::ReadOnly));
        QCOMPARE(second.readAll(), bytes);
        QVERIFY(!QFile::exists(QStringLiteral("/nowhere/a.xlsx")));

        QDomDocument document;
        QVERIFY(document.setContent(bytes));
        const QDomElement root = document.documentElement();
        // Both the order of the sections and their count attributes are compared. extLst has no
        // such attribute, so its entry ends after the equals sign. The counts are what the file
        // declares, not the number of elements found.
        QStringList children;
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            children << e.tagName() + QLatin1Char('=') + e.attribute(QStringLiteral("count"));
        QCOMPARE(children, (QStringList{"fonts=6", "fills=23", "borders=2", "cellStyleXfs=1", "cellXfs=31",
                                        "cellStyles=1", "dxfs=0", "tableStyles=0", "extLst="}));
        // The document is parsed without namespace processing, so the attribute is found under its
        // name with the prefix.
        QCOMPARE(root.firstChildElement(QStringLiteral("fonts")).attribute(QStringLiteral("x14ac:knownFonts")),
                 QStringLiteral("1"));
        const QStringList colors = exceltest::attributeList(document, QStringLiteral("fgColor"), QStringLiteral("rgb"));
        // There are 23 fills but 21 colors, since the first two fills have none. The color at
        // position n therefore belongs to fill n + 2: position 12 is fill 14 and position 20 is
        // fill 22, the last one.
        QCOMPARE(colors.size(), 21);
        QCOMPARE(colors.at(0), QStringLiteral("FF586169"));
        QCOMPARE(colors.at(12), QStringLiteral("69602523")); // fill 14
        QCOMPARE(colors.at(20), QStringLiteral("F2DCDB"));

        // Cell styles by number: format, font, fill, border.
        const QDomNodeList xfs = root.firstChildElement(QStringLiteral("cellXfs")).elementsByTagName(QStringLiteral("xf"));
        // Joins the four ids into one text, so that a single comparison covers a style. "14,3,3,1"
        // for style 11 is the font, fill and border of style 3 with the date format 14.
        auto xf = [&xfs](int i) {
            const QDomElement e = xfs.at(i).toElement();
            return QStringList{e.attribute(QStringLiteral("numFmtId")), e.attribute(QStringLiteral("fontId")),
                               e.attribute(QStringLiteral("fillId")), e.attribute(QStringLiteral("borderId"))}
                .join(QLatin1Char(','));
        };
        QCOMPARE(xf(2), QStringLiteral("0,2,2,1"));
        QCOMPARE(xf(3), QStringLiteral("0,3,3,1"));
        QCOMPARE(xf(10), QStringLiteral("4,4,4,1"));
        QCOMPARE(xf(11), QStringLiteral("14,3,3,1"));
        QCOMPARE(xf(14), QStringLiteral("21,4,4,1"));
        QCOMPARE(xf(16), QStringLiteral("22,4,4,1"));
        QCOMPARE(xf(21), QStringLiteral("0,5,11,1"));
        QCOMPARE(xf(22), QStringLiteral("0,2,14,1"));
        // Style 30 is the last of the 31. A style inserted before it would shift the later numbers
        // and give existing cells another look, so new ones belong at the end.
        QCOMPARE(xf(30), QStringLiteral("0,4,22,1"));
        const QDomElement title = xfs.at(5).toElement();
        QCOMPARE(title.attribute(QStringLiteral("applyAlignment")), QStringLiteral("1"));
        // The attribute has to be absent, not just empty or 0.
        QVERIFY(!title.hasAttribute(QStringLiteral("applyBorder")));
        const QDomElement alignment = title.firstChildElement(QStringLiteral("alignment"));
        QCOMPARE(alignment.attribute(QStringLiteral("horizontal")), QStringLiteral("center"));
        QCOMPARE(alignment.attribute(QStringLiteral("vertical")), QStringLiteral("center"));
        QCOMPARE(alignment.attribute(QStringLiteral("wrapText")), QStringLiteral("1"));
        QCOMPARE(xfs.at(0).toElement().attributes().count(), 5);
    }

    // Covers how the builders treat empty arguments. Some leave the part out, others write the
    // element or attribute all the same, and callers pass empty strings for whatever they do not
    // need.
    void elementBuildersSkipEmptyParts()
    {
        QDomDocument document;
        QDomElement parent = document.createElement(QStringLiteral("p"));
        ExcelBase::createFontElement(parent, document, QString(), QStringLiteral("theme"), QStringLiteral("1"),
                                     QStringLiteral("Arial"), QString(), QString(), false, true, true);
        const QDomElement font = parent.lastChildElement();
        QStringList tags;
        for (QDomElement e = font.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            tags << e.tagName();
        // The list also fixes the order of the tags. Of the three flags at the end of the call,
        // the false one adds no tag and the two true ones give i and u.
        QCOMPARE(tags, (QStringList{"sz", "color", "name", "family", "i", "u"}));

        ExcelBase::createFillElement(parent, document, QStringLiteral("none"), QString());
        // The steps go from the fill to its pattern and on to the color, which must be missing
        // when no color is given.
        QVERIFY(parent.lastChildElement().firstChildElement().firstChildElement().isNull());

        ExcelBase::createBorderElement(parent, document, QString(), QStringLiteral("64"), QStringLiteral("thin"),
                                       QString(), QString(), QString(), QString(), QString(), QString(), QString());
        const QDomElement border = parent.lastChildElement();
        // This would also hold if the left side were missing altogether; the count of five
        // children below shows that sides without values are still written.
        QVERIFY(!border.firstChildElement(QStringLiteral("left")).hasChildNodes());
        const QDomElement right = border.firstChildElement(QStringLiteral("right"));
        QCOMPARE(right.attribute(QStringLiteral("style")), QStringLiteral("thin"));
        QVERIFY(right.firstChildElement(QStringLiteral("color")).hasAttribute(QStringLiteral("indexed")));
        QCOMPARE(border.childNodes().count(), 5);

        // The alignment values are given here, but the argument just before them is empty, so no
        // alignment element may appear. The format id, in contrast, is written as an attribute
        // even when it is empty.
        ExcelBase::createXfElement(parent, document, QString(), QString(), QString(), QString(), QString(), QString(),
                                   QString(), QString(), QString(), QString(), QStringLiteral("left"),
                                   QStringLiteral("top"), QStringLiteral("1"), QStringLiteral("2"));
        QDomElement xf = parent.lastChildElement();
        QVERIFY(xf.hasAttribute(QStringLiteral("numFmtId")));
        QVERIFY(xf.firstChildElement().isNull());
        // Now that argument is "1", while the horizontal alignment is empty. The indent "2" must
        // then be left out.
        ExcelBase::createXfElement(parent, document, QString(), QString(), QString(), QString(), QString(), QString(),
                                   QString(), QString(), QString(), QStringLiteral("1"), QString(),
                                   QStringLiteral("top"), QString(), QStringLiteral("2"));
        xf = parent.lastChildElement();
        QVERIFY(!xf.firstChildElement(QStringLiteral("alignment")).hasAttribute(QStringLiteral("indent")));
    }

    void packageHoldsTheFourteenParts()
    {
        const QString path = m_dir.filePath(QStringLiteral("empty.xlsx"));
        QVERIFY(writeEmptyWorkbook(path));
        QStringList names;
        QString comment;
        QVERIFY(exceltest::zipEntries(path, &names, &comment));
        QCOMPARE(comment, QStringLiteral("Halcyon_Zip_from_Excel"));
        // The order of the entries is compared too, so adding a part in another place fails here
        // as much as a missing one.
        QCOMPARE(names, (QStringList{"[Content_Types].xml", "_rels/.rels", "docProps/app.xml", "docProps/core.xml",
                                     "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                     "xl/printerSettings/printerSettings1.bin", "xl/theme/theme1.xml",
                                     "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml",
                                     "xl/worksheets/_rels/sheet1.xml.rels", "xl/sharedStrings.xml", "xl/styles.xml",
                                     "xl/worksheets/sheet1.xml"}));
    }

    void templatePartsFormAWorkbookForPeers()
    {
        // The other tests look at the package through the helpers of this suite; here two
        // independent readers have to accept it.
        if (!exceltest::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed");
        const QString path = m_dir.filePath(QStringLiteral("peer.xlsx"));
        QVERIFY(writeEmptyWorkbook(path));
        QString output;
        QString error;
        QVERIFY2(exceltest::runPython(QStringLiteral("import sys, openpyxl\n"
                                                     "wb = openpyxl.load_workbook(sys.argv[1])\n"
                                                     "print(','.join(wb.sheetnames), wb.active.title)\n"),
                                      {path}, &output, &error),
                 qPrintable(error));
        // The workbook opens with three sheets and the first one active, although the export
        // writes data for the first sheet alone.
        QCOMPARE(output.trimmed(), QStringLiteral("Лист1,Лист2,Лист3 Лист1"));
        if (!exceltest::haveSoffice())
            QSKIP("LibreOffice is not installed");
        QStringList lines;
        // The sheet is empty, so it is enough that LibreOffice converts the file; the lines are
        // not compared.
        QVERIFY2(exceltest::sofficeCsv(path, &lines, &error), qPrintable(error));
    }

    // A missing template part leaves no workbook and says why.
    void missingTemplatePartFails()
    {
        QTemporaryDir storage;
        const QString source = zvtest::platformStorageDir() + QStringLiteral("/templates/emptyExcel");
        const QString copy = storage.path() + QStringLiteral("/templates/emptyExcel");
        // Ten parts are copied and xl/theme/theme1.xml is left out. In the order of the package it
        // comes after seven others, so the export has to fail with part of the work done and still
        // leave no file behind.
        for (const char *part : {"[Content_Types].xml", "_rels/.rels", "docProps/app.xml", "docProps/core.xml",
                                    "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                    "xl/printerSettings/printerSettings1.bin", "xl/worksheets/sheet2.xml",
                                    "xl/worksheets/sheet3.xml", "xl/worksheets/_rels/sheet1.xml.rels"}) {
            // QFile::copy does not create directories, so the path of each part has to be made
            // first.
            QDir().mkpath(QFileInfo(copy + QLatin1Char('/') + part).path());
            QVERIFY(QFile::copy(source + QLatin1Char('/') + part, copy + QLatin1Char('/') + part));
        }
        globalProjectSettings.setDataDir(0, storage.path());
        // Drops the lines logged so far, so that the message found below comes from this export.
        zvtest::takeLogLines();
        const QString path = m_dir.filePath(QStringLiteral("no-theme.xlsx"));
        const bool written = writeEmptyWorkbook(path);
        // The data directory is set back before the first check. A failed check would otherwise
        // leave the later tests with a directory that is removed when this function ends.
        globalProjectSettings.setDataDir(0, zvtest::platformStorageDir());
        QVERIFY(!written);
        QVERIFY(!QFile::exists(path));
        QVERIFY(zvtest::takeLogLines().join(QLatin1Char('\n')).contains(QStringLiteral("Unable to add file: ")));
    }

    // A generated part that cannot be written must not be replaced by the
    // one an earlier export left.
    void unwritablePartLeavesNoWorkbook()
    {
        const QString path = m_dir.filePath(QStringLiteral("first.xlsx"));
        QVERIFY(writeEmptyWorkbook(path));
        // The worksheet part stays on disk after a successful export. This is the leftover that
        // the second export could pack by mistake.
        QVERIFY(QFile::exists(ExcelBase::sheetPartPath()));
        // A directory in place of the worksheet part cannot be opened for
        // writing, by root neither.
        QVERIFY(QFile::remove(ExcelBase::sheetPartPath()));
        QVERIFY(QDir().mkpath(ExcelBase::sheetPartPath()));
        const QString second = m_dir.filePath(QStringLiteral("second.xlsx"));
        // The result is kept until the directory is gone again, because later exports need to
        // write a file at this path.
        const bool written = writeEmptyWorkbook(second);
        // rmdir removes only an empty directory, so this also shows that the export put nothing
        // into it.
        QVERIFY(QDir().rmdir(ExcelBase::sheetPartPath()));
        QVERIFY(!written);
        QVERIFY(!QFile::exists(second));
    }
};

QTEST_MAIN(TestExcelBase)
#include "tst_excelbase.moc"
