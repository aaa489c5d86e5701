// PDF export of reports handed over as print work files: page counts by
// pdfinfo, cell texts (Cyrillic) by pdftotext, pages to the right of a
// report wider than A4, width compression, column carry, several reports in
// one document, and an unwritable target.

#include "reportfixtures.h"
#include "reportprintjob.h"
#include "reportprintlayout.h"
#include "fulldisk.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace reportfixture;

namespace {

QString pageText(const QString &pdf, int page)
{
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

} // namespace

class TstReportPdf : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir tmp;

    // A report laid out on A4 with 10 mm margins from its rows.
    void setUp(ReportPrintLayout &layout, const QString &name, const QList<QVariantList> &rows,
               const QString &orientation = QStringLiteral("P"), const QString &size = QStringLiteral("A4"))
    {
        const QString work = tmp.filePath(name + QStringLiteral(".tmp"));
        QVERIFY(writePrintWorkFile(work, rows));
        layout.reportName = name;
        layout.printPreviewInit(QVariantMap{{"pageSize", size},
                                            {"orientation", orientation},
                                            {"leftFieldValue", 10},
                                            {"topFieldValue", 10},
                                            {"rightFieldValue", 10},
                                            {"bottomFieldValue", 10}},
                                rows.size());
        layout.setWorkFilePath(work);
        for (const QVariantList &row : rows)
            for (const QVariant &cell : row)
                layout.recalculateCompressionWidthByCell(cell.toMap());
    }

    QString exportPdf(ReportPrintJob &job, const QList<ReportPrintLayout *> &reports, const QString &name)
    {
        QString error, written;
        const bool ok = job.exportPdf(reports, tmp.filePath(name), &error, &written);
        if (!ok)
            qWarning("%s", qPrintable(error));
        return ok ? written : QString();
    }

    // 120 rows of four 45 mm columns, 8 mm high: 34 rows to a portrait page.
    static QList<QVariantList> stockRows()
    {
        return printTable(120, 4, 45, 8, [](int r, int c) {
            switch (c) {
            case 0: return QStringLiteral("Склад №%1").arg(r + 1);
            case 1: return QStringLiteral("Гвозди строительные");
            case 2: return QString::number((r + 1) * 10);
            default: return QStringLiteral("шт.");
            }
        });
    }
    // 40 rows of ten 40 mm columns (400 mm): three pages side by side per
    // band, two bands.
    static QList<QVariantList> wideRows()
    {
        return printTable(40, 10, 40, 8, [](int r, int c) {
            return c == 9 ? QStringLiteral("Итог%1").arg(r + 1) : QStringLiteral("Колонка%1").arg(c);
        });
    }

private slots:
    void initTestCase()
    {
        // ZV_TEST_KEEP_FILES=1 keeps the PDF files for a look.
        tmp.setAutoRemove(!qEnvironmentVariableIsSet("ZV_TEST_KEEP_FILES"));
        qInfo("files in %s", qPrintable(tmp.path()));
    }

    // A cell the page placed or sized past any page to the right (a
    // template's width written 1e21, a position that reads as infinite)
    // prints on a bounded number of pages: its page number overflowed and
    // the program crashed, or the walk over the page edges never ended.
    // The rows around it print as before.
    void aCellPastEveryPageStaysBounded_data()
    {
        QTest::addColumn<QVariant>("left");
        QTest::addColumn<QVariant>("width");
        QTest::addColumn<bool>("carry");
        QTest::addColumn<int>("pages");
        QTest::newRow("left 1e21") << QVariant(1e21) << QVariant(45.0) << false << 2;
        QTest::newRow("left 1e21, column carry") << QVariant(1e21) << QVariant(45.0) << true << 2;
        QTest::newRow("left read as infinite") << QVariant(QStringLiteral("1e400")) << QVariant(45.0) << false << 2;
        QTest::newRow("width 1e21") << QVariant(45.0) << QVariant(1e21) << false << 16384;
        QTest::newRow("width 1e21, column carry") << QVariant(45.0) << QVariant(1e21) << true << 16384;
        QTest::newRow("left -1e21") << QVariant(-1e21) << QVariant(45.0) << false << 1;
    }
    void aCellPastEveryPageStaysBounded()
    {
        QFETCH(QVariant, left);
        QFETCH(QVariant, width);
        QFETCH(bool, carry);
        QFETCH(int, pages);
        QList<QVariantList> rows =
            printTable(3, 2, 45, 8, [](int r, int c) { return QStringLiteral("Ячейка%1%2").arg(r).arg(c); });
        QVariantMap cell = rows[1][1].toMap();
        cell.insert("left", left);
        cell.insert("width", width);
        rows[1][1] = cell;
        ReportPrintJob job;
        job.columnCarry = carry;
        ReportPrintLayout layout;
        setUp(layout, "far", rows);
        const QString pdf = exportPdf(job, {&layout}, "far.pdf");
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(pdfPages(pdf), pages);
        QVERIFY(pageText(pdf, 1).contains("Ячейка10"));
    }

    void tallReport()
    {
        ReportPrintJob job;
        ReportPrintLayout layout;
        setUp(layout, "stock", stockRows());
        const QString pdf = exportPdf(job, {&layout}, "stock.pdf");
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(pdfPages(pdf), 4);
        const QString first = pageText(pdf, 1);
        QVERIFY2(first.contains("Склад №1 ") && first.contains("Гвозди") && first.contains("Склад №34")
                     && !first.contains("Склад №35"),
                 qPrintable(first));
        QVERIFY(pageText(pdf, 4).contains("Склад №120"));
    }

    void tallReportLandscape()
    {
        ReportPrintJob job;
        ReportPrintLayout layout;
        setUp(layout, "stock", stockRows(), "L");
        const QString pdf = exportPdf(job, {&layout}, "landscape.pdf");
        // 190 mm of content height: 23 rows to a page.
        QCOMPARE(pdfPages(pdf), 6);
        QVERIFY(pageText(pdf, 2).contains("Склад №24"));
    }

    void tallReportOnA3()
    {
        ReportPrintJob job;
        ReportPrintLayout layout;
        setUp(layout, "stock", stockRows(), "P", "A3");
        const QString pdf = exportPdf(job, {&layout}, "a3.pdf");
        // 400 mm of content height: 50 rows to a page.
        QCOMPARE(pdfPages(pdf), 3);
        QVERIFY(run("pdfinfo", {pdf}).contains("842 x 1191 pts"));
        QVERIFY(pageText(pdf, 2).contains("Склад №51"));
    }

    void wideReport()
    {
        ReportPrintJob job;
        ReportPrintLayout layout;
        setUp(layout, "wide", wideRows());
        const QString pdf = exportPdf(job, {&layout}, "wide.pdf");
        QCOMPARE(pdfPages(pdf), 6);
        // Each band: the base page, then the pages to its right.
        QVERIFY(pageText(pdf, 1).contains("Колонка0"));
        QVERIFY(!pageText(pdf, 1).contains("Итог1"));
        QVERIFY(pageText(pdf, 2).contains("Колонка5"));
        // The last column (360-400) starts on the second page; its part
        // beyond 380 makes the third.
        QVERIFY(pageText(pdf, 2).contains("Итог1"));
        QVERIFY(!pageText(pdf, 2).contains("Итог35"));
        QVERIFY(pageText(pdf, 5).contains("Итог35"));
        QVERIFY(pageText(pdf, 5).contains("Итог40"));
        // The column at 160-200 starts on the base page.
        QVERIFY(pageText(pdf, 1).contains("Колонка4"));
    }

    void wideReportCompressed()
    {
        ReportPrintJob job;
        job.widthCompression = true;
        ReportPrintLayout layout;
        setUp(layout, "wide", wideRows());
        const QString pdf = exportPdf(job, {&layout}, "compressed.pdf");
        QCOMPARE(pdfPages(pdf), 1);
        QVERIFY(qAbs(layout.widthCoef - (190 - 0.001) / 400) < 1e-9);
        const QString text = pdfText(pdf);
        QVERIFY(text.contains("Итог40") && text.contains("Колонка0"));
    }

    void wideReportColumnCarry()
    {
        ReportPrintJob job;
        job.columnCarry = true;
        ReportPrintLayout layout;
        setUp(layout, "wide", wideRows());
        const QString pdf = exportPdf(job, {&layout}, "carry.pdf");
        QCOMPARE(pdfPages(pdf), 6);
        // The column crossing the first edge moves whole to the next page.
        QVERIFY(!pageText(pdf, 1).contains("Колонка4"));
        QVERIFY(pageText(pdf, 2).contains("Колонка4"));
    }

    void twoReportsOneDocument()
    {
        ReportPrintJob job;
        ReportPrintLayout stock, wide;
        setUp(stock, "stock", stockRows());
        setUp(wide, "wide", wideRows());
        const QString pdf = exportPdf(job, {&stock, &wide}, "both");
        // No suffix given: ".pdf" is appended.
        QCOMPARE(QFileInfo(pdf).fileName(), QString("both.pdf"));
        QCOMPARE(pdfPages(pdf), 10);
        QVERIFY(pageText(pdf, 5).contains("Колонка0"));
    }

    void pictureAndBackground()
    {
        // A JPEG picture as the page sends it: Base64 of the data URL, "+"
        // written as "plusplusplus".
        QImage picture(64, 32, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "JPEG"));
        QString image = QString::fromLatin1(("data:image/jpeg;base64," + jpeg.toBase64()).toBase64());
        image.replace("+", "plusplusplus");
        QVariantMap withPicture = printCell(0, 0, 60, 30, QString());
        withPicture.insert("image", image);
        QVariantMap coloured = printCell(0, 30, 60, 10, "Фон");
        coloured.insert("backColor", "rgb(200, 230, 255)");
        ReportPrintJob job;
        ReportPrintLayout layout;
        setUp(layout, "picture", {{withPicture}, {coloured}});
        const QString pdf = exportPdf(job, {&layout}, "picture.pdf");
        QCOMPARE(pdfPages(pdf), 1);
        const QStringList images = run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts);
        // The header lines and one picture.
        QCOMPARE(images.size(), 3);
        QVERIFY(pdfText(pdf).contains("Фон"));
    }

    void reportsOfTwoOrientations()
    {
        // Each report keeps its own page set-up in one document.
        ReportPrintJob job;
        ReportPrintLayout portrait, landscape;
        setUp(portrait, "portrait", stockRows());
        setUp(landscape, "landscape", stockRows(), "L");
        const QString pdf = exportPdf(job, {&portrait, &landscape}, "orientations.pdf");
        QCOMPARE(pdfPages(pdf), 10);
        const QString sizes = run("pdfinfo", {"-f", "1", "-l", "10", pdf});
        QVERIFY2(sizes.contains(QRegularExpression("Page +4 size: +595 x 842")), qPrintable(sizes));
        QVERIFY2(sizes.contains(QRegularExpression("Page +5 size: +842 x 595")), qPrintable(sizes));
        QVERIFY(pageText(pdf, 5).contains("Склад №1 "));
    }

    void unwritableTarget()
    {
        ReportPrintJob job;
        ReportPrintLayout layout;
        setUp(layout, "stock", stockRows());
        QString error;
        // Not even root may create a file here.
        QVERIFY(!job.exportPdf({&layout}, "/proc/zv-report-test.pdf", &error));
        QVERIFY(error.contains("Экспорт pdf в выбранный файл не возможен"));
        QVERIFY(!QFileInfo::exists("/proc/zv-report-test.pdf"));
    }

    // The stock report (21 KB of PDF) onto a filesystem with 4 KB or 8 KB
    // left, or none: the printer tells nothing of the refused bytes, the
    // PDF's end is read back: the export answers false with the system's
    // reason, no cut PDF is left and the file it was to replace stays.
    void fullDiskKeepsNoCutPdf_data()
    {
        QTest::addColumn<qint64>("left");
        QTest::addColumn<bool>("replaces");
        QTest::newRow("4 KB left") << qint64(4096) << false;
        QTest::newRow("8 KB left, over an older report") << qint64(8192) << true;
        QTest::newRow("full") << qint64(0) << true;
    }
    void fullDiskKeepsNoCutPdf()
    {
        QFETCH(qint64, left);
        QFETCH(bool, replaces);
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        const QString target = disk.filePath(QStringLiteral("Отчет.pdf"));
        const QByteArray older = "%PDF-1.4 an older report\n%%EOF\n";
        if (replaces) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(older), qint64(older.size()));
        }
        QVERIFY(disk.fill(left));
        ReportPrintJob job;
        ReportPrintLayout layout;
        setUp(layout, "stock", stockRows());
        QString error, written;
        QVERIFY(!job.exportPdf({&layout}, target, &error, &written));
        QVERIFY2(error.contains(QStringLiteral("No space left on device")), qPrintable(error));
        QVERIFY2(error.contains(target), qPrintable(error));
        // The target could be written: an error, not the user's to mend.
        QVERIFY(job.lastPdfTargetWritable());
        QCOMPARE(disk.entries(), replaces ? QStringList{QStringLiteral("Отчет.pdf")} : QStringList());
        if (replaces) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), older);
        }
    }

    // A printer its dialog set to print into a PDF file ("Print to File",
    // also from the preview): the print pass goes through the PDF export's
    // checks; on a disk with 8 KB left it answers false with the system's
    // reason and the older file stays, on a sound disk the PDF is whole, and
    // the printer keeps the dialog's choice.
    void printerPrintingIntoAFileIsChecked_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("8 KB left") << true;
        QTest::newRow("room") << false;
    }
    void printerPrintingIntoAFileIsChecked()
    {
        QFETCH(bool, full);
        FullDisk disk;
        if (!disk.isValid())
            QSKIP(qPrintable(disk.reason()));
        const QString target = disk.filePath(QStringLiteral("Печать.pdf"));
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("older");
        }
        if (full)
            QVERIFY(disk.fill(8192));
        ReportPrintJob job;
        ReportPrintLayout layout;
        setUp(layout, "stock", stockRows());
        job.printer()->setOutputFormat(QPrinter::PdfFormat);
        job.printer()->setOutputFileName(target);
        QString error;
        QCOMPARE(job.print({&layout}, &error), !full);
        QCOMPARE(disk.entries(), QStringList{QStringLiteral("Печать.pdf")});
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        if (full) {
            QVERIFY2(error.contains(QStringLiteral("No space left on device")), qPrintable(error));
            QCOMPARE(file.readAll(), QByteArray("older"));
        } else {
            QVERIFY(file.size() > 10000);
            QVERIFY(pageText(target, 1).contains("Склад №1 "));
        }
        QCOMPARE(job.printer()->outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(job.printer()->outputFileName(), target);
    }

    // A whole PDF written over an older file replaces it.
    void wholePdfReplacesAnOlderFile()
    {
        const QString target = tmp.filePath(QStringLiteral("older.pdf"));
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4 older");
        }
        ReportPrintJob job;
        ReportPrintLayout layout;
        setUp(layout, "stock", stockRows());
        QCOMPARE(exportPdf(job, {&layout}, QStringLiteral("older.pdf")), target);
        QVERIFY(QFileInfo(target).size() > 10000);
        QVERIFY(pageText(target, 1).contains("Склад №1 "));
        QCOMPARE(QDir(tmp.path()).entryList({QStringLiteral(".older*")}, QDir::Files | QDir::Hidden), QStringList());
    }

    void proposedName()
    {
        const QDateTime at(QDate(2026, 12, 16), QTime(11, 45));
        QCOMPARE(ReportPrintJob::proposedFileName("/home/u", at), QString("/home/u/Отчет_от_16_12_2026_11_45.pdf"));
    }
};

QTEST_MAIN(TstReportPdf)
#include "tst_reportpdf.moc"
