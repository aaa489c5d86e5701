// The export of an item model: walk order, outline rows and indentation,
// shared strings, cell styles from fonts, colours and alignments, column
// widths and row heights.
#include "excel/excelbase.h"
#include "excel/modeltoexcel.h"
#include "excelenv.h"

#include "systemutils.h"

#include <QFile>
#include <QFileInfo>
#include <QIdentityProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

// Each slot builds its own model and writes files under its own names in the shared directory, so
// the slots do not depend on each other's workbooks or on the order they run in.
class TestExcelModel : public QObject
{
    Q_OBJECT

private:
    // Removed with all the workbooks in it when the test object is destroyed.
    QTemporaryDir m_dir;

    // Two columns; "Корень" has the child "Лист" (with the grandchild
    // "Корень" again) and a second top row holds numbers.
    void fill(QStandardItemModel &model)
    {
        // Setting the labels creates the header items, so horizontalHeaderItem(1) in the next line
        // is not null. Only the second column gets a size hint; the first has none, and the width
        // check relies on that difference.
        model.setHorizontalHeaderLabels({QStringLiteral("Имя"), QStringLiteral("Значение")});
        model.horizontalHeaderItem(1)->setSizeHint(QSize(250, 30));
        auto *root = new QStandardItem(QStringLiteral("Корень"));
        auto *child = new QStandardItem(QStringLiteral("Лист"));
        auto *grandchild = new QStandardItem(QStringLiteral("Корень"));
        // Children hang on the item in column 0, and their rows have two cells as well, so every
        // level fills both columns.
        child->appendRow({grandchild, new QStandardItem(QStringLiteral("г"))});
        root->appendRow({child, new QStandardItem(QStringLiteral("к"))});
        auto *centred = new QStandardItem(QStringLiteral("к"));
        // 0x84 is Qt::AlignHCenter (0x4) with Qt::AlignVCenter (0x80), so the cell tests both
        // directions at once.
        centred->setData(0x84, Qt::TextAlignmentRole);
        centred->setData(QColor(Qt::red), Qt::BackgroundRole);
        model.appendRow({root, centred});
        auto *number = new QStandardItem;
        // Set as a double, not through the text constructor, so the display data keeps its numeric
        // type. Its neighbour holds the same characters as text; the pair shows that the cell type
        // follows the type of the data and not its look.
        number->setData(2.5, Qt::DisplayRole);
        auto *justified = new QStandardItem(QStringLiteral("2.5"));
        // 0x8 is Qt::AlignJustify with no vertical flag, the case expected to leave no alignment
        // in the style.
        justified->setData(0x8, Qt::TextAlignmentRole);
        model.appendRow({number, justified});
    }

private slots:
    void initTestCase()
    {
        // Qt Test runs this slot once before the others and runs none of them if it fails, so they
        // can use the globals and the directory without checking again.
        exceltest::initGlobals();
        QVERIFY(m_dir.isValid());
    }

    void walkVisitsRowsDepthFirst()
    {
        QStandardItemModel model;
        fill(model);
        ModelToExcel writer;
        QVERIFY(!writer.toFirstRow()); // no model yet
        // The 4 counts the rows of all levels (root, child, grandchild, number), not the two top
        // rows. After the export the same writer can be walked again from the start, as long as
        // the model is alive.
        QVERIFY(writer.ExportToExcel(m_dir.filePath(QStringLiteral("walk.xlsx")), &model, 4));
        QStringList visited;
        for (bool more = writer.toFirstRow(); more; more = writer.toNextRow()) {
            // toFirstRow and toNextRow already stand on the first column, so the cell is read
            // before toNextColumn is asked. A plain while loop would lose column 1 of each row.
            do {
                visited << QStringLiteral("%1:%2:%3:%4")
                               .arg(writer.eRow())
                               .arg(writer.eColumn())
                               .arg(writer.level())
                               .arg(writer.item()->data(Qt::DisplayRole).toString());
            } while (writer.toNextColumn());
        }
        // Each entry is row:column:level:text. Rows and columns count from 1 without the header,
        // so walk row 1 is sheet row 2. The level goes 0, 1, 2 down the branch and drops straight
        // back to 0 for the number row.
        QCOMPARE(visited, (QStringList{"1:1:0:Корень", "1:2:0:к", "2:1:1:Лист", "2:2:1:к", "3:1:2:Корень", "3:2:2:г",
                                       "4:1:0:2.5", "4:2:0:2.5"}));
    }

    void workbookKeepsTheModelsLook()
    {
        QStandardItemModel model;
        fill(model);
        ModelToExcel writer;
        const QString path = m_dir.filePath(QStringLiteral("model.xlsx"));
        QVERIFY(writer.ExportToExcel(path, &model, 4));
        const QDomDocument sheet = exceltest::workbookPart(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        const QDomDocument stringsPart = exceltest::workbookPart(path, QStringLiteral("xl/sharedStrings.xml"));
        const QDomDocument styles = exceltest::workbookPart(path, QStringLiteral("xl/styles.xml"));
        const QStringList strings = exceltest::sharedStringsOf(stringsPart);
        const auto cells = exceltest::cellsOf(sheet);
        // A text cell holds an index into the shared strings, not the text. A cell that is absent
        // reads as index 0 and so gives the first string, not an error. Use this for string cells
        // only: the "2.5" of a number cell is no index.
        auto text = [&](const QString &ref) { return strings.value(cells.value(ref).text().toInt()); };

        QCOMPARE(text("A1") + QLatin1Char('|') + text("B1"), QStringLiteral("Имя|Значение"));
        QCOMPARE(text("A2"), QStringLiteral("Корень"));
        // Four spaces for each level: level 1 gets four and level 2 gets eight. Only the first
        // column is indented, as the plain "г" in B4 shows.
        QCOMPARE(text("A3"), QStringLiteral("    Лист"));
        QCOMPARE(text("A4"), QStringLiteral("        Корень"));
        QCOMPARE(text("B4"), QStringLiteral("г"));
        // The indented texts are kept apart and keep their spaces.
        QCOMPARE(strings.count(QStringLiteral("Корень")), 1);
        // The two are "    Лист" and "        Корень". Without xml:space="preserve" a reader may
        // drop leading spaces, and the outline would look flat.
        QCOMPARE(exceltest::attributeList(stringsPart, QStringLiteral("t"), QStringLiteral("xml:space")).count("preserve"), 2);
        const QDomElement number = cells.value(QStringLiteral("A5"));
        QCOMPARE(number.text(), QStringLiteral("2.5"));
        // No t attribute means a number, and the value stands in the cell itself. B5 shows the
        // same 2.5 but came from text, so it has t="s" and goes through the shared strings.
        QVERIFY(!number.hasAttribute(QStringLiteral("t")));
        QCOMPARE(number.attribute(QStringLiteral("s")), QStringLiteral("0"));
        QCOMPARE(cells.value(QStringLiteral("B5")).attribute(QStringLiteral("t")), QStringLiteral("s"));

        // One entry for each sheet row, header first; an empty string means the attribute is
        // absent. Rows 3 and 4 are the child and grandchild, and the next check expects just these
        // two hidden, so the outline opens collapsed.
        QCOMPARE(exceltest::attributeList(sheet, QStringLiteral("row"), QStringLiteral("outlineLevel")),
                 (QStringList{"", "", "1", "2", ""}));
        QCOMPARE(exceltest::attributeList(sheet, QStringLiteral("row"), QStringLiteral("hidden")),
                 (QStringList{"", "", "1", "1", ""}));
        // The header's size hint is 30 high, yet no row carries a height: only the width of the
        // hint reaches the sheet.
        QCOMPARE(exceltest::attributeList(sheet, QStringLiteral("row"), QStringLiteral("ht")),
                 (QStringList{"", "", "", "", ""}));
        // The hint of 250 gives the width 50, a fifth of it; the column without a hint gets 20.
        QCOMPARE(exceltest::attributeList(sheet, QStringLiteral("col"), QStringLiteral("width")),
                 (QStringList{"20", "50"}));
        const QDomElement pane = sheet.elementsByTagName(QStringLiteral("pane")).at(0).toElement();
        // The lower pane starts right under the header, so row 1 is outside the part that scrolls.
        QCOMPARE(pane.attribute(QStringLiteral("topLeftCell")), QStringLiteral("A2"));
        QVERIFY(sheet.elementsByTagName(QStringLiteral("dimension")).isEmpty());

        // Fills: none, gray125, then white and red as used.
        QCOMPARE(exceltest::attributeList(styles, QStringLiteral("fgColor"), QStringLiteral("rgb")),
                 (QStringList{"FFFF0000", "FFFFFFFF"}));
        // The s attribute of a cell counts xf elements inside cellXfs only. The format also allows
        // xf elements under cellStyleXfs, so a search of the whole document could shift the index.
        const QDomNodeList xfs = styles.elementsByTagName(QStringLiteral("cellXfs")).at(0).toElement().elementsByTagName(
            QStringLiteral("xf"));
        auto xfOf = [&](const QString &ref) { return xfs.at(cells.value(ref).attribute(QStringLiteral("s")).toInt()).toElement(); };
        const QDomElement centred = xfOf(QStringLiteral("B2"));
        // Ids 0 and 1 are the two fixed fills, so red, the first colour listed, is 2 and white is
        // 3. B5 below has fill 3 although its item sets no background.
        QCOMPARE(centred.attribute(QStringLiteral("fillId")), QStringLiteral("2"));
        QCOMPARE(centred.firstChildElement().attribute(QStringLiteral("horizontal")), QStringLiteral("center"));
        QCOMPARE(centred.firstChildElement().attribute(QStringLiteral("vertical")), QStringLiteral("center"));
        const QDomElement justified = xfOf(QStringLiteral("B5"));
        // Justify is not carried over: the style of B5 does not ask for any alignment to be
        // applied.
        QVERIFY(!justified.hasAttribute(QStringLiteral("applyAlignment")));
        QCOMPARE(justified.attribute(QStringLiteral("fillId")), QStringLiteral("3"));
        // Every plain cell shares one style.
        QCOMPARE(cells.value(QStringLiteral("A2")).attribute(QStringLiteral("s")),
                 cells.value(QStringLiteral("B4")).attribute(QStringLiteral("s")));

        // QSKIP leaves the slot here, so without openpyxl the LibreOffice check is not reached
        // either. The checks above have run by then.
        if (!exceltest::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed");
        QString output;
        QString error;
        QVERIFY2(exceltest::runPython(QStringLiteral("import sys, openpyxl\n"
                                                     "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                                     "print([ws.row_dimensions[r].outline_level for r in range(1, 6)])\n"
                                                     "print(repr(ws['A4'].value), ws['A5'].value, ws['B2'].fill.fgColor.rgb)\n"),
                                      {path}, &output, &error),
                 qPrintable(error));
        // repr puts A4 in quotes, which makes its eight leading spaces part of the compared
        // output.
        QCOMPARE(output, QStringLiteral("[0, 0, 1, 2, 0]\n'        Корень' 2.5 FFFF0000\n"));
        if (!exceltest::haveSoffice())
            QSKIP("LibreOffice is not installed");
        QStringList lines;
        QVERIFY2(exceltest::sofficeCsv(path, &lines, &error), qPrintable(error));
        // The CSV has the hidden rows 3 and 4 too, and the number and the text 2.5 look alike in
        // it; only the XML checks above tell them apart.
        QCOMPARE(lines, (QStringList{"Имя,Значение", "Корень,к", "    Лист,к", "        Корень,г", "2.5,2.5"}));
    }

    // A model that is no standard item model (here a proxy of one) is
    // written from its data and header data: the same parts as the
    // standard model gives. A standard model's column without a header item
    // has an empty header cell, not the column's number.
    void anyModelWritesAsItsData()
    {
        QStandardItemModel model;
        fill(model);
        QIdentityProxyModel proxy;
        // The proxy passes on the data, headers and tree of the model but cannot be cast to
        // QStandardItemModel, so the writer has no items to read from.
        proxy.setSourceModel(&model);
        const QString standardPath = m_dir.filePath(QStringLiteral("standard.xlsx"));
        const QString proxyPath = m_dir.filePath(QStringLiteral("proxy.xlsx"));
        QVERIFY(ModelToExcel().ExportToExcel(standardPath, &model, 4));
        QVERIFY(ModelToExcel().ExportToExcel(proxyPath, &proxy, 4));
        for (const QString &part : {QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("xl/sharedStrings.xml"),
                                    QStringLiteral("xl/styles.xml")})
            QCOMPARE(exceltest::workbookPart(proxyPath, part).toString(),
                     exceltest::workbookPart(standardPath, part).toString());

        QStandardItemModel unnamed(1, 3);
        // Two labels for three columns leave column 3 without a header item. For such a column
        // headerData falls back to the section number plus one, so a header taken from there would
        // read "3".
        unnamed.setHorizontalHeaderLabels({QStringLiteral("a"), QStringLiteral("b")});
        unnamed.setItem(0, 2, new QStandardItem(QStringLiteral("c")));
        const QString path = m_dir.filePath(QStringLiteral("unnamed.xlsx"));
        QVERIFY(ModelToExcel().ExportToExcel(path, &unnamed, 1));
        const QStringList strings =
            exceltest::sharedStringsOf(exceltest::workbookPart(path, QStringLiteral("xl/sharedStrings.xml")));
        const auto cells = exceltest::cellsOf(exceltest::workbookPart(path, QStringLiteral("xl/worksheets/sheet1.xml")));
        QCOMPARE(strings.value(cells.value(QStringLiteral("C1")).text().toInt()), QString());
        QCOMPARE(strings.value(cells.value(QStringLiteral("C2")).text().toInt()), QStringLiteral("c"));
        // No item was set at row 0, column 0, so an empty place in a standard model also has to
        // give an empty string.
        QCOMPARE(strings.value(cells.value(QStringLiteral("A2")).text().toInt()), QString());
    }

    // The temporary directory full once the styles part is written: the
    // sheet and its strings are refused, and the export says so and keeps
    // the workbook it was to replace (a close without a check of the
    // buffered bytes gave empty parts, packed and told as written).
    void aFullTemporaryDirectoryKeepsTheOldWorkbook()
    {
        QStandardItemModel model;
        fill(model);
        // This first export only serves to leave a styles part whose size can be measured; it has
        // to come before the temporary directory is replaced.
        QVERIFY(ModelToExcel().ExportToExcel(m_dir.filePath(QStringLiteral("measure.xlsx")), &model, 4));
        const qint64 styles = QFileInfo(ExcelBase::stylesPartPath()).size();
        QVERIFY(styles > 0);
        const QString path = m_dir.filePath(QStringLiteral("kept.xlsx"));
        const exceltest::OldWorkbook old(path);
        QVERIFY(old.written());
        exceltest::FullTemporaryDirectory temporary;
        if (!temporary.isValid())
            QSKIP(qPrintable(temporary.reason()));
        // Rounds up to whole blocks of 4096 bytes: 5000 becomes 8192, while 4096 stays 4096. The
        // styles part is thus covered, with less than one block to spare.
        QVERIFY(temporary.fill((styles + 4095) / 4096 * 4096));
        QStringList errors;
        // The direct connection runs the lambda inside the emit, so a message sent during the
        // export is in the list when the call returns.
        const QMetaObject::Connection boxes = connect(
            systemUtils, &SystemUtils::showErrorMessageInGui, this, [&errors](QString text) { errors << text; },
            Qt::DirectConnection);
        const bool written = ModelToExcel().ExportToExcel(path, &model, 4);
        // The lambda refers to the local list while its context object, the test, lives on. The
        // connection must therefore end before the slot does, which is why the result is stored
        // first and checked only afterwards: a failing QVERIFY returns at once.
        disconnect(boxes);
        QVERIFY(!written);
        QCOMPARE(old.contents(), old.bytes());
        QCOMPARE(errors.size(), 1);
    }

    void emptyModelGivesHeaderOnly()
    {
        // No rows but two columns: the one row expected in the sheet is the header with its two
        // cells.
        QStandardItemModel model(0, 2);
        model.setHorizontalHeaderLabels({QStringLiteral("a"), QStringLiteral("b")});
        ModelToExcel writer;
        const QString path = m_dir.filePath(QStringLiteral("header.xlsx"));
        QVERIFY(writer.ExportToExcel(path, &model, 0));
        const QDomDocument sheet = exceltest::workbookPart(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        QCOMPARE(sheet.elementsByTagName(QStringLiteral("row")).size(), 1);
        QCOMPARE(sheet.elementsByTagName(QStringLiteral("c")).size(), 2);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included here, after
// the definition.
QTEST_MAIN(TestExcelModel)
#include "tst_excelmodel.moc"
