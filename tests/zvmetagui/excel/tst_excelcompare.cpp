// The export of a table comparison: the row filter, which positions each
// kind writes, the state styles of the cells and the cancelled export.
#include "excel/excelbase.h"
#include "excel/tablescomparerows.h"
#include "excelenv.h"

#include "systemutils.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Source and target of four positions: 0 identical, 1 differing (only the
// second column differs), 2 only in the source, 3 only in the target; the
// tables have empty rows for each other's extra rows.
TablesCompareModelRowsInfo info(int state, int pairedRow)
{
    TablesCompareModelRowsInfo record;
    record.state = state;
    record.pairedRow = pairedRow;
    return record;
}

struct Compare
{
    QVector<QVector<QString>> sourceData{{"1", "h", "a"}, {"2", "h", "b"}, {"3", "h", "c"}, {"", "", ""}};
    QVector<QVector<QString>> targetData{{"1", "h", "a"}, {"2", "h", "B"}, {"", "", ""}, {"4", "h", "d"}};
    // A third field without a view column has no workbook column.
    CompareFieldList columns{{QStringLiteral("Код"), QStringLiteral("code"), FieldKey, 250, 0, false, true},
                             {QStringLiteral("Скрытое"), QStringLiteral("hidden"), FieldUnused, 80, 0, false, false},
                             {QStringLiteral("Имя"), QStringLiteral("name"), FieldData, 4, 0, false, true}};
    CompareRowInfos sourceInfo{{0, info(StateNone, 0)}, {1, info(StateModified, 1)}, {2, info(StateDelited, -1)},
                               {3, info(StateAdded, -1)}};
    CompareRowInfos targetInfo = sourceInfo;
    QHash<int, int> sourceMap{{0, 0}, {1, 1}, {2, 2}, {3, 3}};
    QHash<int, int> targetMap{{0, 0}, {1, 1}, {2, 2}, {3, 3}};

    bool write(const QString &path, int kind, uchar filter, bool emptyRows)
    {
        return ExcelBase::exportTablesCompareToExcel(path, kind, filter, emptyRows, 1, 1, 1, 1, &sourceData,
                                                     &targetData, &columns, &columns, &sourceInfo, &targetInfo,
                                                     &sourceMap, &targetMap);
    }
};

} // namespace

class TestExcelCompare : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        exceltest::initGlobals();
        QVERIFY(m_dir.isValid());
    }

    void filter_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("passing");
        QTest::newRow("none") << 0 << "";
        QTest::newRow("all") << 15 << "0123";
        QTest::newRow("identical") << 1 << "0";
        QTest::newRow("differing and target only") << 6 << "13";
    }

    void filter()
    {
        QFETCH(int, filter);
        QFETCH(QString, passing);
        Compare compare;
        // Position 9 has no data row: it is judged by data row 0.
        QString result;
        for (int position : {0, 1, 2, 3})
            if (ExcelBase::tableCompareIsFilter(position, &compare.sourceInfo, &compare.sourceMap, uchar(filter)))
                result += QString::number(position);
        QCOMPARE(result, passing);
        QCOMPARE(ExcelBase::tableCompareIsFilter(9, &compare.sourceInfo, &compare.sourceMap, uchar(filter)),
                 bool(filter & 1));
        compare.sourceInfo.remove(2);
        QCOMPARE(ExcelBase::tableCompareIsFilter(2, &compare.sourceInfo, &compare.sourceMap, uchar(filter)),
                 bool(filter & 1));
        // A state outside 0..3 is never written.
        compare.sourceInfo[1].state = 5;
        QVERIFY(!ExcelBase::tableCompareIsFilter(1, &compare.sourceInfo, &compare.sourceMap, uchar(filter)));
    }

    void sheets_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("filter");
        QTest::addColumn<bool>("emptyRows");
        QTest::addColumn<QStringList>("rows"); // per data row: style:text of each cell
        QTest::newRow("source, all") << 1 << 15 << true
                                     << QStringList{"17:1 17:a", "18:2 21:b", "20:3 20:c", "19: 19:"};
        // The target's extra rows come with the empty rows, whatever the filter.
        QTest::newRow("source, differing, empty rows") << 1 << 2 << true << QStringList{"18:2 21:b", "19: 19:"};
        QTest::newRow("source, differing") << 1 << 2 << false << QStringList{"18:2 21:b"};
        QTest::newRow("target, all") << 2 << 15 << true
                                     << QStringList{"17:1 17:a", "18:2 21:B", "20: 20:", "19:4 19:d"};
        QTest::newRow("both, only-in rows without empty rows") << 3 << 12 << false
                                                               << QStringList{"20:3 20:c 2: 20: 20:"};
        QTest::newRow("both, all") << 3 << 15 << true
                                   << QStringList{"17:1 17:a 2: 17:1 17:a", "18:2 21:b 2: 18:2 21:B",
                                                  "20:3 20:c 2: 20: 20:", "19: 19: 2: 19:4 19:d"};
    }

    void sheets()
    {
        QFETCH(int, kind);
        QFETCH(int, filter);
        QFETCH(bool, emptyRows);
        QFETCH(QStringList, rows);
        Compare compare;
        const QString path = m_dir.filePath(QStringLiteral("compare.xlsx"));
        QVERIFY(compare.write(path, kind, uchar(filter), emptyRows));
        const QDomDocument sheet = exceltest::workbookPart(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        const QDomDocument stringsPart = exceltest::workbookPart(path, QStringLiteral("xl/sharedStrings.xml"));
        const QStringList strings = exceltest::sharedStringsOf(stringsPart);
        const QDomNodeList rowElements = sheet.elementsByTagName(QStringLiteral("row"));
        QCOMPARE(rowElements.size(), rows.size() + 1);
        QStringList actual;
        QStringList header;
        for (int r = 0; r < rowElements.size(); ++r) {
            QStringList cells;
            for (QDomElement c = rowElements.at(r).firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
                cells << c.attribute(QStringLiteral("s")) + QLatin1Char(':') + strings.value(c.text().toInt());
            (r == 0 ? header : actual) << cells.join(QLatin1Char(' '));
        }
        QCOMPARE(actual, rows);
        QCOMPARE(header.first().section(QLatin1Char(' '), 0, 1), QStringLiteral("22:Код 2:Имя"));
        const int columns = kind == 3 ? 5 : 2;
        QCOMPARE(exceltest::attributeList(stringsPart, QStringLiteral("sst"), QStringLiteral("count")).value(0),
                 QString::number(columns * (rows.size() + 1)));
        QCOMPARE(exceltest::attributeList(sheet, QStringLiteral("col"), QStringLiteral("width")).mid(0, 2),
                 (QStringList{"50", "0"}));
    }

    // The workbook holds each cell's own text, as the comparison read it:
    // a flag's word, a date or time stamp, a text that looks like one.
    void cellsKeepTheirOwnTexts_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::newRow("true") << "true";
        QTest::newRow("false") << "false";
        QTest::newRow("date") << "2020-01-01";
        QTest::newRow("time stamp") << "2020-01-31T09:05:07";
        QTest::newRow("time stamp with a blank and ms") << "2020-01-31 09:05:07.250";
        QTest::newRow("time stamp with an offset") << "2020-01-31T09:05:07+03:00";
        QTest::newRow("no such date") << "2020-13-45";
        QTest::newRow("a code that looks like one") << "2020-01-01-7";
        QTest::newRow("text") << "Петров";
    }

    void cellsKeepTheirOwnTexts()
    {
        QFETCH(QString, cell);
        Compare compare;
        compare.sourceData[0][2] = cell;
        compare.targetData[0][2] = cell;
        const QString path = m_dir.filePath(QStringLiteral("compare-words.xlsx"));
        QVERIFY(compare.write(path, 1, 1, false));
        const QStringList strings = exceltest::sharedStringsOf(
            exceltest::workbookPart(path, QStringLiteral("xl/sharedStrings.xml")));
        QVERIFY2(strings.contains(cell), qPrintable(strings.join(QLatin1Char('|'))));
    }

    // The state styles as a spreadsheet program shows them.
    void peersSeeTheStateColours()
    {
        if (!exceltest::haveOpenpyxl())
            QSKIP("python3-openpyxl is not installed");
        Compare compare;
        const QString path = m_dir.filePath(QStringLiteral("colours.xlsx"));
        QVERIFY(compare.write(path, 3, 15, true));
        QString output;
        QString error;
        QVERIFY2(exceltest::runPython(
                     QStringLiteral("import sys, openpyxl\n"
                                    "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                    "for ref in ('A1', 'C1', 'A2', 'A3', 'B3', 'A4', 'E5'):\n"
                                    "    c = ws[ref]\n"
                                    "    print(ref, c.value, c.fill.fgColor.rgb, c.font.b, c.font.name)\n"
                                    "print(ws.freeze_panes)\n"),
                     {path}, &output, &error),
                 qPrintable(error));
        QCOMPARE(output.split(QLatin1Char('\n')),
                 (QStringList{"A1 Код 69602523 False Calibri", "C1  FF586169 False Calibri",
                              "A2 1 00FFFFFF False Tahoma", "A3 2 00C8C8FF False Tahoma", "B3 b 00C8C8FF True Tahoma",
                              "A4 3 00FFC8C8 False Tahoma", "E5 d 00C8FFC8 False Tahoma", "A2", ""}));
        if (!exceltest::haveSoffice())
            QSKIP("LibreOffice is not installed");
        QStringList lines;
        QVERIFY2(exceltest::sofficeCsv(path, &lines, &error), qPrintable(error));
        QCOMPARE(lines, (QStringList{"Код,Имя,,Код,Имя", "1,a,,1,a", "2,b,,2,B", "3,c,,,", ",,,4,d"}));
    }

    // A kind other than the three writes a sheet of no columns: an empty
    // header row and a dimension that is a range ("A1"; the letters of no
    // column would make it "A1:1", which names no cell).
    void otherKindWritesASheetWithoutColumns()
    {
        Compare compare;
        const QString path = m_dir.filePath(QStringLiteral("nothing.xlsx"));
        QVERIFY(compare.write(path, 5, 15, true));
        const QDomDocument sheet = exceltest::workbookPart(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        QCOMPARE(exceltest::attributeList(sheet, QStringLiteral("dimension"), QStringLiteral("ref")),
                 QStringList{QStringLiteral("A1")});
        QVERIFY(sheet.elementsByTagName(QStringLiteral("cols")).isEmpty());
        QCOMPARE(sheet.elementsByTagName(QStringLiteral("row")).size(), 1);
        QCOMPARE(sheet.elementsByTagName(QStringLiteral("c")).size(), 0);
        const QDomDocument strings = exceltest::workbookPart(path, QStringLiteral("xl/sharedStrings.xml"));
        QCOMPARE(exceltest::attributeList(strings, QStringLiteral("sst"), QStringLiteral("count")),
                 QStringList{QStringLiteral("0")});
    }

    // The temporary directory full once the styles part is written: the
    // sheet and its strings are refused, and the export fails and keeps the
    // workbook it was to replace (a close without a check of the buffered
    // bytes gave an empty sheet, packed and told as written).
    void aFullTemporaryDirectoryKeepsTheOldWorkbook()
    {
        Compare compare;
        QVERIFY(compare.write(m_dir.filePath(QStringLiteral("measure.xlsx")), 1, 1, false));
        const qint64 styles = QFileInfo(ExcelBase::stylesPartPath()).size();
        QVERIFY(styles > 0);
        const QString path = m_dir.filePath(QStringLiteral("kept.xlsx"));
        const exceltest::OldWorkbook old(path);
        QVERIFY(old.written());
        exceltest::FullTemporaryDirectory temporary;
        if (!temporary.isValid())
            QSKIP(qPrintable(temporary.reason()));
        QVERIFY(temporary.fill((styles + 4095) / 4096 * 4096));
        QVERIFY(!compare.write(path, 1, 1, false));
        QCOMPARE(old.contents(), old.bytes());
    }

    void cancelledExportWritesNothing()
    {
        // 600 identical rows reach the first progress check, which the
        // cancelled wait dialog answers with false.
        Compare compare;
        compare.sourceData.clear();
        compare.sourceMap.clear();
        compare.sourceInfo.clear();
        for (int i = 0; i < 600; ++i) {
            compare.sourceData.append({QString::number(i), QStringLiteral("h"), QStringLiteral("x")});
            compare.sourceMap.insert(i, i);
        }
        QObject cancel;
        connect(systemUtils, &SystemUtils::refreshWaitDialogInGui, &cancel,
                [](qlonglong, bool *running, bool) { *running = false; }, Qt::DirectConnection);
        const QString path = m_dir.filePath(QStringLiteral("cancelled.xlsx"));
        QVERIFY(!ExcelBase::exportTablesCompareToExcel(path, 1, 1, false, 600, 0, 0, 0, &compare.sourceData, nullptr,
                                                       &compare.columns, nullptr, &compare.sourceInfo, nullptr,
                                                       &compare.sourceMap, nullptr));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_MAIN(TestExcelCompare)
#include "tst_excelcompare.moc"
