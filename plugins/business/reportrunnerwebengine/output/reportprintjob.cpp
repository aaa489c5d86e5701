/*
 * Draws a list of reports as one document on a printer it owns, through one painter shared by the
 * layouts. processingReportPrintData() is the full pass: it sets up the first page, begins the
 * painter, lets each layout draw itself and ends the painter. exportPdf() runs that pass into a
 * file beside the target and keeps it only if it proves whole; print() picks between the two. The
 * page counter and the page range read at the start of a pass decide which pages reach the
 * printer.
 */
#include "reportprintjob.h"

#include "reportprintlayout.h"

#include "filewriter.h"
#include "log.h"
#include "pdfprinter.h"
#include "systemutils.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QPrinter>

ReportPrintJob::ReportPrintJob()
{
    reset();
}

ReportPrintJob::~ReportPrintJob()
{
    if (painterObject && painterObject->isActive())
        painterObject->end();
}

// Makes a new printer with A4 landscape and no margins. The painter goes first, as it must not
// outlive the device it draws on. widthCompression and columnCarry are left as they are.
void ReportPrintJob::reset()
{
    if (painterObject && painterObject->isActive())
        painterObject->end();
    painterObject.reset();
    printerObject.reset(new QPrinter(QPrinter::HighResolution));
    printerObject->setFullPage(true);
    printerObject->setPageSize(QPageSize(QPageSize::A4));
    printerObject->setPageOrientation(QPageLayout::Landscape);
    printerObject->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    savedMargins = printerObject->pageLayout().margins(QPageLayout::Millimeter);
    painterObject.reset(new QPainter());
    printRange = AllPages;
    firstPage = -1;
    lastPage = -1;
    pageCounter = 0;
}

QPrinter *ReportPrintJob::printer() const
{
    return printerObject.get();
}

QPainter *ReportPrintJob::painter() const
{
    return painterObject.get();
}

bool ReportPrintJob::isPageToPrint() const
{
    return isPageToPrint(pageCounter);
}

// Pages count from 0 here: a dialog range of 3 to 5 gives firstPage 2 and lastPage 4, so pages 2,
// 3 and 4 print. A range other than AllPages and PageRange prints nothing.
bool ReportPrintJob::isPageToPrint(int page) const
{
    if (printRange == AllPages)
        return true;
    return printRange == PageRange && firstPage <= page && page <= lastPage;
}

// begin() has already opened the first sheet, so the first page of a range must not ask for
// another. With firstPage 2, page 2 goes on the open sheet, and pages 3 and 4 each start a new
// one. For AllPages no such check is needed, because nextPage() has raised the counter to at least
// 1 by then.
bool ReportPrintJob::startsPrinterPage() const
{
    return printRange == AllPages || (printRange == PageRange && firstPage < pageCounter);
}

// Skipped pages are counted too, so that the range check sees the page's place in the whole
// document.
void ReportPrintJob::nextPage()
{
    ++pageCounter;
    if (isPageToPrint() && startsPrinterPage() && printerObject && painterObject && painterObject->isActive())
        printerObject->newPage();
}

bool ReportPrintJob::canChangePageLayout() const
{
    // A printer refuses layout changes while it prints, a PDF file takes
    // them for its next page.
    if (painterObject->isActive() || printerObject->printerState() == QPrinter::Active) {
        const QPaintEngine *engine = printerObject->paintEngine();
        return engine && engine->type() == QPaintEngine::Pdf;
    }
    return true;
}

bool ReportPrintJob::printReportsStart()
{
    pageCounter = 0;
    // The margins are saved and set to 0 before the painter begins: cells
    // are placed from the paper's corner.
    if (canChangePageLayout()) {
        savedMargins = printerObject->pageLayout().margins(QPageLayout::Millimeter);
        printerObject->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    }
    if (!painterObject->isActive()) {
        painterObject->begin(printerObject.get());
        if (!painterObject->isActive()) {
            ZV_LOG(Log::ErrorMessages) << "ReportPrintJob::The painter cannot begin on the printer";
            return false;
        }
        painterObject->setRenderHint(QPainter::TextAntialiasing, true);
        painterObject->setBrush(Qt::NoBrush);
        QPen pen(QBrush(Qt::black), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        pen.setCosmetic(true);
        painterObject->setPen(pen);
    }
    // An inch is 25.4 mm: 600 dots per inch give about 23.6 dots per mm. Read at each start, as
    // the resolution can differ between printers and output formats.
    dotsPerMm = printerObject->resolution() / 25.4;
    printRange = printerObject->printRange();
    firstPage = printerObject->fromPage() - 1;
    lastPage = printerObject->toPage() - 1;
    return true;
}

bool ReportPrintJob::printReportsEnd(bool endPainter)
{
    pageCounter = 0;
    // The painter ends first: a native printer that is still printing refuses new margins, and the
    // saved ones would not come back.
    if (endPainter && painterObject->isActive())
        painterObject->end();
    if (canChangePageLayout())
        printerObject->setPageMargins(savedMargins, QPageLayout::Millimeter);
    return true;
}

bool ReportPrintJob::processingReportPrintData(const QList<ReportPrintLayout *> &reports)
{
    if (reports.isEmpty()) {
        printReportsEnd();
        return false;
    }
    // The first report's page set-up before the painter begins: the first
    // page of the document takes it.
    if (reports.first() && canChangePageLayout()) {
        reports.first()->setJob(this);
        reports.first()->refreshPageSize(true);
    }
    printReportsStart();
    for (int i = 0; i < reports.size(); ++i) {
        ReportPrintLayout *report = reports.at(i);
        // A null entry stops the whole run. Reports before it are already drawn, but the false
        // result makes exportPdf() discard the file.
        if (!report) {
            printReportsEnd();
            if (systemUtils)
                systemUtils->hideWaitDialog(QString(), true);
            return false;
        }
        report->setJob(this);
        report->printReportStartInit();
        if (i > 0)
            nextPage();
        else if (systemUtils)
            systemUtils->showWaitDialog(true, false);
        // Set back first, so that a factor from an earlier pass does not stay in force when
        // compression is off.
        report->widthCoef = 1.0;
        if (widthCompression)
            report->recalculateCompressionByWidthCoef();
        report->columnCarryPending = columnCarry;
        if (systemUtils) {
            systemUtils->setupWaitDialogProgress(QStringLiteral("Обработка данных отчета \"%1\"[%2/%3]")
                                                     .arg(report->reportName)
                                                     .arg(i + 1)
                                                     .arg(reports.size()),
                                                 reports.size());
            systemUtils->refreshWaitDialog(i, true);
        }
        report->printReportWorkDataFile();
        report->printReportEndInit();
    }
    printReportsEnd();
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
    return true;
}

bool ReportPrintJob::exportPdf(const QList<ReportPrintLayout *> &reports, const QString &path, QString *error,
                               QString *writtenPath)
{
    QString target = path;
    // Any suffix counts: "report" becomes "report.pdf", "report.v2" stays. *writtenPath is set
    // before the checks, so the caller has the name after a failure too.
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".pdf");
    if (writtenPath)
        *writtenPath = target;
    // Drawn beside the target and renamed over it once whole: a file it
    // replaces stays as it was until then, and nothing cut is left.
    FileBeside beside(target);
    pdfTargetWritable = !target.isEmpty() && beside.reserve();
    if (!pdfTargetWritable) {
        if (error)
            *error = QStringLiteral("Экспорт pdf в выбранный файл не возможен. \nФайл открыт или отсутствуют "
                                    "права на запись! \nЗакройте файл или выберите другой путь сохранения.");
        return false;
    }
    printerObject->setOutputFormat(QPrinter::PdfFormat);
    printerObject->setOutputFileName(beside.path());
    const bool drawn = processingReportPrintData(reports);
    // Read before the output goes back to native, because that switch gives the printer another
    // engine, whose state says nothing about this pass.
    const bool failed = printerObject->printerState() == QPrinter::Error;
    printerObject->setOutputFileName(QString());
    printerObject->setOutputFormat(QPrinter::NativeFormat);
    if (drawn && !failed && QFileInfo(beside.path()).size() > 0 && pdfoutput::isWhole(beside.path())) {
        if (beside.finish())
            return true;
        ZV_LOG(Log::ErrorMessages) << "ReportPrintJob::exportPdf:" << beside.errorString();
        if (error)
            *error = QStringLiteral("Не удалось записать pdf-файл: %1 (%2)").arg(target, beside.reason());
        return false;
    }
    // What the pass left is no report: nothing is left to be taken for
    // one. A drawing the system refused in part is told with its reason.
    QString reason;
    // The reason has to be read from the drawn file before discard() gives that file up.
    if (drawn && !failed && beside.path() != target) {
        reason = pdfoutput::refusedReason(beside.path());
        if (reason.isEmpty() && QFileInfo(beside.path()).size() > 0)
            reason = QStringLiteral("файл записан не полностью");
    }
    beside.discard();
    if (!reason.isEmpty())
        ZV_LOG(Log::ErrorMessages) << "ReportPrintJob::exportPdf:" << target << reason;
    if (error)
        *error = reason.isEmpty() ? QStringLiteral("Не удалось записать pdf-файл: %1").arg(target)
                                  : QStringLiteral("Не удалось записать pdf-файл: %1 (%2)").arg(target, reason);
    return false;
}

bool ReportPrintJob::print(const QList<ReportPrintLayout *> &reports, QString *error)
{
    // On this way *error stays untouched, so a failure shows only in the result.
    if (!pdfoutput::printsToFile(printerObject.get()))
        return processingReportPrintData(reports);
    // The print dialog's "Print to File": the PDF export's checks, and the
    // dialog's choice stays for the next print.
    const QString file = printerObject->outputFileName();
    const bool written = exportPdf(reports, file, error);
    printerObject->setOutputFormat(QPrinter::PdfFormat);
    printerObject->setOutputFileName(file);
    return written;
}

QString ReportPrintJob::proposedFileName(const QString &lastDir, const QDateTime &now, const QString &suffix)
{
    // The arguments fill the markers in rising order, so %3 takes the time and %4 the suffix
    // although there is no %2. One arg() call for all three also leaves a percent sign in lastDir
    // alone. Names proposed within the same minute are equal.
    return QStringLiteral("%1/Отчет_от_%3.%4")
        .arg(lastDir, now.toString(QStringLiteral("dd_MM_yyyy_hh_mm")), suffix);
}
