#pragma once

#include <QList>
#include <QMarginsF>
#include <QString>

#include <memory>

class QDateTime;
class QPainter;
class QPrinter;
class ReportPrintLayout;

// What one print run of the report executor draws on: the printer, its
// painter and the counters of the document being drawn. The executor dialog
// keeps one per run (reset() at the start of a run) and every report of the
// run draws through it; the preview window, printing and the PDF export all
// run the same drawing pass over the run's reports.
class ReportPrintJob
{
public:
    // Print range of a drawing pass: every page, or the pages firstPage to
    // lastPage; any other range of the printer draws no page.
    enum PrintRange { AllPages = 0, PageRange = 2 };

    ReportPrintJob();
    ~ReportPrintJob();

    ReportPrintJob(const ReportPrintJob &) = delete;
    ReportPrintJob &operator=(const ReportPrintJob &) = delete;

    // A new high-resolution printer in full-page mode (A4, landscape, page
    // margins 0) and a new painter not yet begun; savedMargins takes the
    // printer's margins. The previous printer and painter are deleted.
    void reset();

    QPrinter *printer() const;
    QPainter *painter() const;

    // Whether the page counter's page (or the given 0-based page) is drawn.
    bool isPageToPrint() const;
    bool isPageToPrint(int page) const;
    // Whether reaching the current page calls QPrinter::newPage: every page
    // but the first one that is drawn.
    bool startsPrinterPage() const;
    // Raises the page counter and starts a printer page when the new page
    // is to be drawn and is not the first drawn one.
    void nextPage();

    // Begins the painter on the printer (when it is not active yet), takes
    // dots per mm, the print range and the printer margins (into
    // savedMargins) and sets the printer margins to 0. False when the painter
    // cannot be begun.
    bool printReportsStart();
    // Ends the painter (unless endPainter is false) and gives the printer
    // back its saved margins.
    bool printReportsEnd(bool endPainter = true);
    // Whether the printer takes page size, orientation and margins now: not
    // while a printer (or the preview) is being painted on; a PDF file
    // takes them for its next page.
    bool canChangePageLayout() const;

    // One drawing pass over the reports, in order, each after the other on
    // new pages: the preview regenerating its pages, printing and the PDF
    // export all call this. False when the list is empty or holds a null.
    bool processingReportPrintData(const QList<ReportPrintLayout *> &reports);

    // One drawing pass into the PDF file at path (".pdf" appended when the
    // name has no suffix). The PDF is drawn into a file beside the target,
    // read back (its trailer and the table it points to) and only then
    // renamed over the target; false, with the reason in *error (the
    // system's, for a disk that refused the PDF's end), when the target
    // cannot be written or the PDF is empty or cut: nothing is then left
    // under the name and a file there stays as it was.
    bool exportPdf(const QList<ReportPrintLayout *> &reports, const QString &path,
                   QString *error = nullptr, QString *writtenPath = nullptr);
    // One drawing pass onto the printer as its dialog left it: a printer
    // printing into a PDF file (the dialog's "Print to File") goes through
    // exportPdf with that file, so a cut PDF is refused with *error as
    // there; any other printer as processingReportPrintData.
    bool print(const QList<ReportPrintLayout *> &reports, QString *error = nullptr);
    // Whether the target of the last exportPdf could be opened for writing
    // (false when the file is open elsewhere or may not be written).
    bool lastPdfTargetWritable() const { return pdfTargetWritable; }

    // "<lastDir>/Отчет_от_dd_MM_yyyy_hh_mm.<suffix>": the name the save
    // dialogs of the PDF, Excel and office-template exports propose.
    static QString proposedFileName(const QString &lastDir, const QDateTime &now,
                                    const QString &suffix = QStringLiteral("pdf"));

    // State of the drawing pass that the reports read.
    int printRange = AllPages;
    int firstPage = -1;  // 0-based; -1 without a page range
    int lastPage = -1;   // 0-based
    int pageCounter = 0; // 0-based page of the document being drawn
    double dotsPerMm = 1.0;
    double fontScale = 1.0;
    QMarginsF savedMargins; // mm: left, top, right, bottom
    // Switches of the preview window (ReportPreviewWindow keeps them up to
    // date); printing and the PDF export use the states last chosen.
    bool widthCompression = false;
    bool columnCarry = false;

private:
    std::unique_ptr<QPrinter> printerObject;
    std::unique_ptr<QPainter> painterObject;
    bool pdfTargetWritable = true;
};
