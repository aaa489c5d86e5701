// The print layout of a report: page set-up, width coefficient, page edges
// and splitting, column carry, vertical page breaks and page ranges, cell
// drawing helpers. Printing runs into a PDF file of a temporary directory.

#include "reportfixtures.h"
#include "reportprintjob.h"
#include "reportprintlayout.h"
#include "systemutils.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace reportfixture;

class TstReportPrintLayout : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;

    // A job printing into a PDF and a layout of A4 portrait with the margins
    // given, set up as a print run does it.
    void prepare(ReportPrintJob &job, ReportPrintLayout &layout, double margin = 10, const QString &name = "x.pdf")
    {
        job.printer()->setOutputFormat(QPrinter::PdfFormat);
        job.printer()->setOutputFileName(tmp.filePath(name));
        layout.setJob(&job);
        layout.printPreviewInit(QVariantMap{{"pageSize", "A4"},
                                            {"orientation", "P"},
                                            {"leftFieldValue", margin},
                                            {"topFieldValue", margin},
                                            {"rightFieldValue", margin},
                                            {"bottomFieldValue", margin}},
                                0);
        layout.refreshPageSize(true);
    }

    // Prints the rows as one report and answers the number of document
    // pages drawn (counter + 1); the row count is the rows' unless given.
    int printedPages(ReportPrintJob &job, ReportPrintLayout &layout, const QList<QVariantList> &rows,
                     int rowCount = -1)
    {
        const QString work = tmp.filePath(QStringLiteral("rows%1.tmp").arg(++files));
        writePrintWorkFile(work, rows);
        layout.setWorkFilePath(work);
        layout.allRowCount = rowCount < 0 ? rows.size() : rowCount;
        job.printReportsStart();
        layout.printReportStartInit();
        layout.printReportWorkDataFile();
        const int pages = job.pageCounter + 1;
        layout.printReportEndInit();
        job.printReportsEnd();
        return pages;
    }
    int files = 0;

private slots:
    void pageSetup_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::newRow("A0") << "A0" << int(QPrinter::A0);
        QTest::newRow("A3") << "A3" << int(QPrinter::A3);
        QTest::newRow("A6") << "A6" << int(QPrinter::A6);
        QTest::newRow("lower case") << "a4" << int(QPrinter::A4);
        QTest::newRow("Letter") << "Letter" << int(QPrinter::A4);
        QTest::newRow("empty") << "" << int(QPrinter::A4);
    }
    void pageSetup()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        QCOMPARE(int(ReportPrintLayout::getPageSize(name)), size);
    }

    void pageParameters()
    {
        ReportPrintLayout layout;
        QVERIFY(layout.printPreviewInit(QVariantMap(), 10));
        QCOMPARE(layout.pageSizeId, QPrinter::A4);
        QCOMPARE(layout.pageOrientation, QPrinter::Portrait);
        QCOMPARE(layout.pageMarginLeft, 10.0);
        QCOMPARE(layout.pageMarginBottom, 10.0);

        QVERIFY(layout.printPreviewInit(QVariantMap{{"pageSize", "A3"}, {"orientation", "L"},
                                                    {"leftFieldValue", -5}, {"topFieldValue", 7},
                                                    {"rightFieldValue", 0}, {"bottomFieldValue", 3}},
                                        10));
        QCOMPARE(layout.pageSizeId, QPrinter::A3);
        QCOMPARE(layout.pageOrientation, QPrinter::Landscape);
        QCOMPARE(layout.pageMarginLeft, 0.0);
        QCOMPARE(layout.pageMarginTop, 7.0);

        // More than 500 pages of 40 rows asks first; without an answer the
        // question counts as "Нет".
        QVERIFY(!ReportPrintLayout::asksBeforePreview(20039));
        QVERIFY(ReportPrintLayout::asksBeforePreview(20040));
        QVERIFY(!layout.printPreviewInit(QVariantMap(), 20040));
    }

    // The question before a long preview, with the default buttons: "Да"
    // (1) goes on, "Нет" (0) stops.
    void longPreviewGoesOnOnYesOnly_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("Да") << 1 << true;
        QTest::newRow("Нет") << 0 << false;
    }
    void longPreviewGoesOnOnYesOnly()
    {
        QFETCH(int, answer);
        QFETCH(bool, goesOn);
        if (!systemUtils)
            new SystemUtils(this);
        QStringList asked;
        const auto connection = connect(systemUtils, &SystemUtils::showQuestionMessageInGui, this,
                                        [&asked, answer](QString text, int *result) {
                                            asked << text;
                                            *result = answer;
                                        });
        ReportPrintLayout layout;
        const bool went = layout.printPreviewInit(QVariantMap(), 20040);
        disconnect(connection);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().startsWith(QStringLiteral("Отчет содержит более 500 страниц.")));
        QCOMPARE(went, goesOn);
    }

    void contentRectangle()
    {
        ReportPrintJob job;
        ReportPrintLayout layout;
        prepare(job, layout, 10);
        // The paper less the margins, once.
        QCOMPARE(layout.contentRect.width(), 190.0);
        QCOMPARE(layout.contentRect.height(), 277.0);
        QCOMPARE(job.savedMargins.left(), 10.0);

        // A second report adopts the margins the first one saved.
        ReportPrintLayout second;
        second.setJob(&job);
        second.pageMarginLeft = 30;
        second.refreshPageSize(false);
        QCOMPARE(second.pageMarginLeft, 10.0);
        QCOMPARE(second.contentRect.width(), 190.0);
    }

    void widthCoefficient()
    {
        ReportPrintJob job;
        ReportPrintLayout layout;
        prepare(job, layout, 10);
        layout.recalculateCompressionWidthByCell(QVariantMap{{"left", 300}, {"width", 80}});
        layout.recalculateCompressionWidthByCell(QVariantMap{{"left", 10}, {"width", 20}});
        QCOMPARE(layout.maxRightEdge, 380.0);
        QCOMPARE(layout.recalculateCompressionByWidthCoef(), (190 - 0.001) / 380);
    }

    void pageEdges()
    {
        ReportPrintLayout layout;
        layout.contentRect = QRectF(10, 10, 190, 277);
        QCOMPARE(layout.getPageNumberForCoordWidh(189.99), 0);
        QCOMPARE(layout.getPageNumberForCoordWidh(190), 1);
        QCOMPARE(layout.getPageNumberForCoordWidh(380), 2);
        QCOMPARE(layout.getWidthForPageNumberRight(2), 570.0);
        // Moved edges: a value not above 0 stands for the previous plus W.
        layout.pageEdges = {170, 0, 500};
        QCOMPARE(layout.getWidthForPageNumberRight(0), 170.0);
        QCOMPARE(layout.getWidthForPageNumberRight(1), 360.0);
        QCOMPARE(layout.getWidthForPageNumberRight(2), 500.0);
        QCOMPARE(layout.getWidthForPageNumberRight(3), 690.0);
        QCOMPARE(layout.getPageNumberForCoordWidh(170), 1);
        QCOMPARE(layout.getPageNumberForCoordWidh(499), 2);
    }

    void splitTextCell()
    {
        ReportPrintLayout layout;
        layout.contentRect = QRectF(10, 10, 190, 277);
        QVariantMap cell = printCell(150, 0, 100, 10, QString());
        cell.insert("letters", QVariantList{QVariantMap{{"l", "QQ=="}, {"x", 38}, {"y", 1}, {"lh", 4}},
                                            QVariantMap{{"l", "Qg=="}, {"x", 40}, {"y", 1}, {"lh", 4}},
                                            QVariantMap{{"l", "Qw=="}, {"x", 10}, {"y", 1}, {"lh", 4}},
                                            QVariantMap{{"l", ""}, {"x", 12}, {"y", 1}, {"lh", 4}}});
        QVariantList row{cell};
        QVERIFY(layout.splitLongCellsToRight(cell, row));
        QCOMPARE(row.size(), 2);
        const QVariantMap right = row.at(1).toMap();
        QCOMPARE(cell.value("width").toDouble(), 40.0);
        QCOMPARE(right.value("left").toDouble(), 190.0);
        QCOMPARE(right.value("width").toDouble(), 60.0);
        // The straddling letter lies on both parts; the one at 40 on the
        // right only; the empty record is dropped.
        QCOMPARE(cell.value("letters").toList().size(), 2);
        const QVariantList rightLetters = right.value("letters").toList();
        QCOMPARE(rightLetters.size(), 2);
        QCOMPARE(rightLetters.at(0).toMap().value("x").toDouble(), -2.0);
        QCOMPARE(rightLetters.at(1).toMap().value("x").toDouble(), 0.0);
        QCOMPARE(cell.value("rightFillWhite").toDouble(), 4.0);
        QCOMPARE(right.value("leftFillWhite").toDouble(), 4.0);
        QCOMPARE(cell.value("align").toString(), QString("right"));
        QVERIFY(cell.value("droppedCell").toBool() && right.value("droppedCell").toBool());

        // A cell without letters over several pages is cut at every edge as
        // the row loop reaches its parts.
        QVariantMap line = printCell(150, 0, 450, 10, QString());
        QVariantList cells{line};
        for (int i = 0; i < cells.size(); ++i) {
            QVariantMap c = cells.at(i).toMap();
            layout.splitLongCellsToRight(c, cells);
            cells[i] = c;
        }
        QCOMPARE(cells.size(), 4);
        const QList<QPair<double, double>> expected{{150, 190}, {190, 380}, {380, 570}, {570, 600}};
        for (int i = 0; i < 4; ++i) {
            const QVariantMap c = cells.at(i).toMap();
            QCOMPARE(c.value("left").toDouble(), expected.at(i).first);
            QCOMPARE(c.value("left").toDouble() + c.value("width").toDouble(), expected.at(i).second);
        }

        // Ending exactly on an edge is no crossing.
        QVariantMap exact = printCell(150, 0, 40, 10, "x");
        QVariantList one{exact};
        QVERIFY(!layout.splitLongCellsToRight(exact, one));
        QCOMPARE(one.size(), 1);
    }

    void columnCarry()
    {
        ReportPrintLayout layout;
        layout.contentRect = QRectF(10, 10, 190, 277);
        // Rows counted from 0: the carry width is set at the second row.
        layout.processingStakeoutSettings(QVariantList(), 0, 3, 0.3);
        layout.processingStakeoutSettings(QVariantList{printCell(100, 0, 110, 5, "wide")}, 1, 3, 0.3);
        QVERIFY(layout.pageEdges.isEmpty() || layout.pageEdges.at(0) == 190.0);
        const QList<double> edges =
            layout.processingStakeoutSettings(QVariantList{printCell(170, 5, 40, 5, "near")}, 2, 3, 0.3);
        QCOMPARE(layout.carryWidth, 57.0);
        QVERIFY(edges.size() >= 2);
        QCOMPARE(edges.at(0), 170.0);
        QCOMPARE(edges.at(1), 360.0);
        QVERIFY(!layout.columnCarryPending);
    }

    void pageBreaks()
    {
        // Margins 53.5 mm at top and bottom leave a content height of 190.
        ReportPrintJob job;
        ReportPrintLayout layout;
        prepare(job, layout, 10, "breaks.pdf");
        layout.pageMarginTop = layout.pageMarginBottom = 53.5;
        layout.printParams.insert("topFieldValue", 53.5);
        layout.printParams.insert("bottomFieldValue", 53.5);
        layout.printPreviewInit(layout.printParams, 2);
        layout.refreshPageSize(true);
        QCOMPARE(layout.contentRect.height(), 190.0);

        const QList<QVariantList> fits{{printCell(0, 0, 50, 100, "a")}, {printCell(0, 100, 50, 90, "b")}};
        QCOMPARE(printedPages(job, layout, fits), 1);
        const QList<QVariantList> over{{printCell(0, 0, 50, 100, "a")}, {printCell(0, 100, 50, 90.01, "b")}};
        QCOMPARE(printedPages(job, layout, over), 2);
        QVariantMap forced = printCell(0, 100, 50, 10, "c");
        forced.insert("newPage", true);
        QCOMPARE(printedPages(job, layout, {{printCell(0, 0, 50, 10, "a")}, {forced}}), 2);
        // The very first row never leaves an empty page before it.
        QVariantMap first = printCell(0, 0, 50, 10, "d");
        first.insert("newPage", true);
        QCOMPARE(printedPages(job, layout, {{first}}), 1);
    }

    void pagesToTheRight()
    {
        ReportPrintJob job;
        ReportPrintLayout layout;
        prepare(job, layout, 10, "right.pdf");
        // Base page, page 1 empty of content (only empty cells), page 2.
        QVariantMap emptyOnPage1 = printCell(200, 0, 10, 5, QString(), false);
        const QList<QVariantList> rows{{printCell(0, 0, 50, 5, "left"), emptyOnPage1, printCell(400, 0, 50, 5, "far")}};
        QCOMPARE(printedPages(job, layout, rows), 2);
        // A work file that ends before the row count the page gave (it
        // stopped handing rows over) still prints the page to the right of
        // its last band.
        QCOMPARE(printedPages(job, layout, {{printCell(0, 0, 50, 5, "left"), printCell(400, 0, 50, 5, "far")}}, 3), 2);
        // Nothing queued: no page, the counter unchanged.
        job.printReportsStart();
        QVERIFY(!layout.rightSplittingPagesPrint());
        QCOMPARE(job.pageCounter, 0);
        job.printReportsEnd();
    }

    void pageRange()
    {
        // A 5-page report printed with the range 2 to 3: two PDF pages.
        ReportPrintJob job;
        ReportPrintLayout layout;
        prepare(job, layout, 10, "range.pdf");
        QList<QVariantList> rows;
        for (int p = 0; p < 5; ++p)
            rows.append(QVariantList{printCell(0, p * 270, 50, 270, QStringLiteral("страница%1").arg(p + 1))});
        job.printer()->setPrintRange(QPrinter::PageRange);
        job.printer()->setFromTo(2, 3);
        QString work = tmp.filePath("range.tmp");
        writePrintWorkFile(work, rows);
        layout.setWorkFilePath(work);
        layout.allRowCount = rows.size();
        QVERIFY(job.processingReportPrintData({&layout}));
        QCOMPARE(pdfPages(tmp.filePath("range.pdf")), 2);
        const QString text = pdfText(tmp.filePath("range.pdf"));
        QVERIFY2(text.contains("страница2") && text.contains("страница3") && !text.contains("страница4")
                     && !text.contains("страница1"),
                 qPrintable(text));
    }

    void colours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("red") << "rgb(255, 0, 0)" << QColor(255, 0, 0);
        QTest::newRow("out of range") << "rgb(256,0,0)" << QColor(255, 255, 255);
        QTest::newRow("name") << "red" << QColor(255, 255, 255);
        QTest::newRow("two parts") << "rgb(1,2)" << QColor(255, 255, 255);
    }
    void colours()
    {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QCOMPARE(ReportPrintLayout::getColorByStringColor(text), colour);
    }

    void fontsAndTexts()
    {
        QCOMPARE(ReportPrintLayout::fontFamilyName("'Times New Roman'"), QString("Times New Roman"));
        QCOMPARE(ReportPrintLayout::fontFamilyName("\"Calibri\""), QString("Calibri"));
        QCOMPARE(ReportPrintLayout::fontFamilyName("Verdana"), QString("Arial"));
        const QString encoded = QString::fromLatin1(QByteArray("\nA&nbsp;B&lt;&C&gt;").toBase64());
        QCOMPARE(ReportPrintLayout::processingTextReport(encoded), QString("A B\"C\""));
        QCOMPARE(ReportPrintLayout::processingTextReport(QString()), QString());
    }

    void headerPlaces()
    {
        QLineF line;
        QVERIFY(ReportPrintLayout::setDescendingDiagonalHeader("R2C1 x R5C3", line));
        QCOMPARE(line, QLineF(1, 2, 3, 5));
        QVERIFY(!ReportPrintLayout::setDescendingDiagonalHeader("R2C3 x R2C1", line));
        QCOMPARE(line, QLineF(1, 2, 3, 5));
        QVERIFY(ReportPrintLayout::setDescendingDiagonalHeader("R5C1 x R2C3", line));
        QCOMPARE(line, QLineF(1, 5, 3, 2));
        QVERIFY(!ReportPrintLayout::setDescendingDiagonalHeader("R5C1", line));
        QVERIFY(!ReportPrintLayout::setDescendingDiagonalHeader(QString(), line));
    }

    void cellTests()
    {
        QCOMPARE(ReportPrintLayout::getCoordinatesCellForTable(QVariantMap{{"coord", "R12C7"}}), QPoint(7, 12));
        const QVariantMap empty{{"letters", QVariantList()}, {"topBorder", 2}};
        const QVariantMap line{{"topBorder", 1}};
        QVERIFY(ReportPrintLayout::isAllFollowingCellEmpty(empty, QVariantList{line, empty}, 1));
        QVERIFY(!ReportPrintLayout::isAllFollowingCellEmpty(empty, QVariantList{empty, line}, 0));
        QVERIFY(!ReportPrintLayout::isAllFollowingCellEmpty(line, QVariantList(), 0));
    }

    void drawingAnswers()
    {
        ReportPrintJob job;
        ReportPrintLayout layout;
        prepare(job, layout, 10, "draw.pdf");
        job.printReportsStart();
        QVERIFY(layout.drawFontReport(QRectF(0, 0, 10, 10), "rgb(255, 0, 0)"));
        // A colour name draws no background and answers false.
        QVERIFY(!layout.drawFontReport(QRectF(0, 0, 10, 10), "red"));
        QVERIFY(!layout.drawBordersReport(QRectF(0, 0, 0, 10), 1, 1));
        QVERIFY(layout.drawBordersReport(QRectF(0, 0, 10, 10), 1, 1));
        QCOMPARE(job.painter()->brush().style(), Qt::NoBrush);
        QVERIFY(!layout.drawTextReport(QRectF(0, 0, 10, 10), QVariantList(), false));
        QVERIFY(layout.drawTextReport(QRectF(0, 0, 10, 10), letters("Текст", false), false, "left", "top",
                                      "'Times New Roman'", 10.9, "BI"));
        QCOMPARE(job.painter()->font().pointSize(), 10);
        QVERIFY(job.painter()->font().bold());
        layout.drawTextReport(QRectF(0, 0, 10, 10), letters("x", false), false, "left", "top", "Arial", 0.4);
        QCOMPARE(job.painter()->font().pointSize(), 8);
        QVERIFY(layout.headersDraw(QVariantMap()));
        job.printReportsEnd();
    }

    // The cells of the last column and the last row close the table: a cell
    // draws its right and bottom lines when it says so, its top and left
    // ones always; its letters stand where the page placed them (a number
    // at the right of its cell). Drawn on a picture of 4 dots per mm.
    void framesAndLetterPlaces()
    {
        ReportPrintJob job;
        ReportPrintLayout layout;
        layout.setJob(&job);
        QImage picture(600, 200, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QVERIFY(job.painter()->begin(&picture));
        job.dotsPerMm = 4;
        layout.widthCoef = 1;
        layout.pageMarginLeft = layout.pageMarginTop = 0;
        const auto cell = [](double left, int closing, const QString &text, double x) {
            QVariantList marks;
            if (!text.isEmpty())
                marks << QVariantMap{{"l", text}, {"x", x}, {"y", 0}, {"lh", 6}};
            return QVariantMap{{"left", left}, {"top", 10}, {"width", 40}, {"height", 20},
                               {"letters", marks}, {"lettersNew", marks}, {"topBorder", 1},
                               {"leftBorder", 1}, {"rightBorder", closing}, {"bottomBorder", closing},
                               {"fontSize", 12}, {"fontFamily", "Arial"}};
        };
        // Closed: x 40..200, y 40..120; open: x 240..400.
        QVERIFY(layout.drawCellForCurrentPage(cell(10, 1, "10", 30), -1));
        QVERIFY(layout.drawCellForCurrentPage(cell(60, 0, QString(), 0), -1));
        job.painter()->end();
        const auto inkAt = [&picture](int x0, int y0, int x1, int y1) {
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    if (qGray(picture.pixel(x, y)) < 128)
                        return true;
            return false;
        };
        // Lines of the closed cell: top, left, right, bottom.
        QVERIFY(inkAt(120, 39, 120, 41));
        QVERIFY(inkAt(39, 80, 41, 80));
        QVERIFY(inkAt(199, 80, 201, 80));
        QVERIFY(inkAt(120, 119, 120, 121));
        // The open cell: top and left only.
        QVERIFY(inkAt(320, 39, 320, 41));
        QVERIFY(inkAt(239, 80, 241, 80));
        QVERIFY(!inkAt(398, 50, 402, 110));
        QVERIFY(!inkAt(250, 118, 390, 122));
        // The number right of the cell's middle, nothing left of it.
        QVERIFY(inkAt(165, 45, 197, 115));
        QVERIFY(!inkAt(45, 45, 155, 115));
    }
};

QTEST_MAIN(TstReportPrintLayout)
#include "tst_reportprintlayout.moc"
