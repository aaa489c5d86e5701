// The print run of the report executor: the reports chosen for printing
// hand their print forms over one after the other; then the preview, the
// printer or the PDF file takes them all.
#include "reportexecutorwidget.h"

#include "reportprint.h"

#include "log.h"
#include "objectguihelper/printformselection.h"
#include "objects/objectwidget.h"
#include "systemutils.h"

#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWebEnginePage>
#include <QWebEngineView>

// The three print buttons share one path and differ only in the mode, which is kept in printMode
// and not used until selectedReportsInitEnd, after each selected report has been prepared.
void ReportExecutorWidget::on_printReportButton_clicked()
{
    selectedReportsInitStart(PrintModePreview);
}

void ReportExecutorWidget::on_printPrinterReporButton_clicked()
{
    selectedReportsInitStart(PrintModePrinter);
}

void ReportExecutorWidget::on_printPdfReportButton_clicked()
{
    selectedReportsInitStart(PrintModePdf);
}

// The selection tree keeps the report's position in the reports list under
// role 1, where the select-all item keeps "allChecked".
QList<ReportPrint *> ReportExecutorWidget::showSelectedReportForPrintDialog(QList<ReportPrint *> reportPrintListSelected)
{
    // The tab widget is the dialog's parent, or the form's widget when there are no tabs.
    const zvprintforms::SelectionDialog made = zvprintforms::makeSelectionDialog(
        tabs ? static_cast<QWidget *>(tabs) : (formObject ? formObject->getWidget() : nullptr), 400, 600);
    QDialog *dialog = made.dialog;
    QTreeWidget *tree = made.tree;
    QTreeWidgetItem *all = made.all;
    dialog->setModal(true);
    tree->setDragEnabled(false);
    tree->setAcceptDrops(false);
    all->setCheckState(0, Qt::Unchecked);
    connect(tree, &QTreeWidget::itemChanged, this, &ReportExecutorWidget::listReportPrintTreeWidgetItemChanged);
    for (int i = 0; i < reportsList.size(); ++i) {
        ReportPrint *report = reportsList.at(i);
        auto *item = new QTreeWidgetItem(all);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        // Each report as its tab names it (the record's name where the
        // report's own is its alias).
        item->setText(0, report->caption());
        item->setToolTip(0, report->caption());
        // The position links the item back to reportsList when the choice is read, so the list
        // must not be reordered while the dialog is open.
        item->setData(0, Qt::DecorationRole, i);
        item->setCheckState(0, reportPrintListSelected.contains(report) ? Qt::Checked : Qt::Unchecked);
    }
    // Set after the children exist and with itemChanged already connected, so the handler sees
    // this change with the whole tree in place.
    all->setCheckState(0, Qt::Checked);
    tree->resizeColumnToContents(0);
    QList<ReportPrint *> chosen;
    if (dialog->exec() == QDialog::Accepted) {
        // The walk starts at the select-all item itself. Its "allChecked" text converts to 0, so
        // when it is checked it yields report 0; the item of report 0 is then skipped by the
        // contains test and the list stays free of duplicates. A partially checked select-all item
        // is passed over. The result is in tab order, and empty if the dialog was not accepted.
        for (QTreeWidgetItemIterator it(all); *it; ++it) {
            if ((*it)->checkState(0) != Qt::Checked)
                continue;
            ReportPrint *report = reportsList.value((*it)->data(0, Qt::DecorationRole).toInt());
            if (report && !chosen.contains(report))
                chosen.append(report);
        }
    }
    dialog->deleteLater();
    return chosen;
}

void ReportExecutorWidget::listReportPrintTreeWidgetItemChanged(QTreeWidgetItem *item, int column)
{
    Q_UNUSED(column)
    zvprintforms::keepChecksConsistent(item);
}

void ReportExecutorWidget::selectedReportsInitStart(int mode)
{
    if (!tabs || currentTabIndex + 1 > reportsList.size())
        return;
    // Printing starts only when the current tab's page has been drawn; until then the press is
    // dropped without a message.
    if (currentTabIndex < reportsList.size() && !reportsList.at(currentTabIndex)->pageRendered)
        return;
    if (reportsList.isEmpty()) {
        if (systemUtils)
            systemUtils->showInformationMessage(QStringLiteral("Отсутсвую данные для печати."),
                                                QStringLiteral("В исполнителе отсутвую данные о отчетах."));
        return;
    }
    // A single report needs no choice, so the dialog is skipped. An empty choice leaves before any
    // run state is touched.
    selectedReports = reportsList.size() == 1 ? reportsList : showSelectedReportForPrintDialog(reportsList);
    if (selectedReports.isEmpty())
        return;
    printMode = mode;
    runActive = true;
    // A new printer and painter for the run; every selected report draws
    // through it.
    job.reset();
    for (ReportPrint *report : qAsConst(selectedReports))
        report->layout.setJob(&job);
    if (systemUtils)
        systemUtils->showWaitDialog(true, false);
    // This flag is also held during a print run, so both ways out, endRunAborted and
    // selectedReportsInitEnd, have to clear it.
    excelAllRunning = true;
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(
            QStringLiteral("Получение и обработка данных отчетов [%1/%2]").arg(1).arg(selectedReports.size()),
            selectedReports.size());
    currentReport = 0;
    selectedReportInitStart();
}

void ReportExecutorWidget::endRunAborted()
{
    // Reports are prepared in order, so only those up to the current one can have work files:
    // stopping at index 1 of 4 clears 0 to 1. The upper bound is capped at the last selected
    // report.
    removeDataFiles(0, currentReport < 0 ? selectedReports.size() - 1 : qMin(currentReport, selectedReports.size() - 1));
    // With the flag down, late calls from a page return at the guards of the step methods and
    // cannot revive the run.
    runActive = false;
    excelAllRunning = false;
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
}

void ReportExecutorWidget::printWorkFileFailed(const QString &reason)
{
    // The page stops handing rows over at the refusal, so nothing else
    // would end the run: its wait dialog stayed up and nothing was printed
    // without a word.
    ZV_LOG(Log::ErrorMessages) << "ReportExecutorWidget::A print work file refused its rows:" << reason;
    // Read before endRunAborted clears the flag. A further refusal after the run has ended
    // therefore shows no second error box.
    const bool wasActive = runActive;
    endRunAborted();
    if (wasActive && systemUtils)
        systemUtils->showErrorMessage(QStringLiteral("Ошибка подготовки отчета к печати"), QString(), reason,
                                      QStringLiteral("Внимание"), 0, 3);
}

void ReportExecutorWidget::selectedReportInitStart()
{
    if (systemUtils) {
        systemUtils->changeWaitDialogText(QStringLiteral("Получение и обработка данных отчетов [%1/%2]")
                                              .arg(currentReport + 1)
                                              .arg(selectedReports.size()));
        // A false answer from the wait dialog ends the run before the next report is started.
        if (!systemUtils->refreshWaitDialog(currentReport, true)) {
            endRunAborted();
            return;
        }
    }
    if (!renderReportTabWorkData(selectedReports.value(currentReport)))
        endRunAborted();
}

// True means the report is under way, not finished. A drawn page goes straight on; one whose
// address has no file name yet gets a new view that loads the report page, and the run waits for
// selectedReportInitEnd. Any other state returns false, and the caller aborts the run.
bool ReportExecutorWidget::renderReportTabWorkData(ReportPrint *report)
{
    if (!report)
        return false;
    if (report->pageRendered) {
        selectedReportInitEnd();
        return true;
    }
    if (report->webView && report->webPage && report->webPage->url().fileName().isEmpty()) {
        replaceView(report, true);
        return true;
    }
    return false;
}

void ReportExecutorWidget::selectedReportInitEnd()
{
    if (!runActive || currentReport < 0 || currentReport >= selectedReports.size())
        return;
    runOnPage(selectedReports.at(currentReport), QStringLiteral("printPreviewInit();"));
}

void ReportExecutorWidget::printPreviewInitEnd()
{
    if (!runActive || currentReport < 0 || currentReport >= selectedReports.size())
        return;
    ReportPrint *report = selectedReports.at(currentReport);
    report->preparePrintPage(currentReport == 0);
    // On success nothing more is started here; the run moves on in
    // startGetDocPdfArrayFromIndexMatrixEnd.
    if (!creatingWorkFile(report))
        endRunAborted();
}

void ReportExecutorWidget::startGetDocPdfArrayFromIndexMatrixEnd()
{
    if (!runActive || currentReport < 0 || currentReport >= selectedReports.size())
        return;
    ReportPrint *report = selectedReports.at(currentReport);
    const int position = reportsList.indexOf(report);
    // The first report and the current tab keep their pages; other tabs get an empty view once
    // their data is handed over. pageRendered must be cleared with it, or a later run would send
    // its script to an empty page instead of loading it again.
    if (position > 0 && tabs && position != tabs->currentIndex() && report->webView) {
        report->pageRendered = false;
        replaceView(report, false);
    }
    // With three reports selected, the index goes 0, 1, 2 and the third call falls through to the
    // end of the run.
    if (currentReport + 1 < selectedReports.size()) {
        ++currentReport;
        selectedReportInitStart();
        return;
    }
    runActive = false;
    selectedReportsInitEnd();
}

// The order matters: the wait dialog is hidden before the action opens its own windows, and the
// work files are removed only after the action has returned, because the selected reports are
// drawn during it.
void ReportExecutorWidget::selectedReportsInitEnd()
{
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
    runPrintAction(printMode);
    if (systemUtils)
        systemUtils->showWaitDialog(false, false);
    removeDataFiles(0, selectedReports.size() - 1);
    excelAllRunning = false;
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
}
