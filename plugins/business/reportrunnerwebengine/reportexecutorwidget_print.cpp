// The print run of the report executor: the reports chosen for printing
// hand their print forms over one after the other; then the preview, the
// printer or the PDF file takes them all.
#include "reportexecutorwidget.h"

#include "reportprint.h"

#include "log.h"
#include "objects/objectwidget.h"
#include "systemutils.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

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

QList<ReportPrint *> ReportExecutorWidget::showSelectedReportForPrintDialog(QList<ReportPrint *> reportPrintListSelected)
{
    QDialog dialog(formObject ? formObject->getWidget() : nullptr);
    dialog.setWindowTitle(QStringLiteral("Выбор отчетов для печати"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *tree = new QTreeWidget(&dialog);
    tree->setObjectName(QStringLiteral("listReportPrintTreeWidget"));
    tree->setHeaderHidden(true);
    auto *all = new QTreeWidgetItem(tree, QStringList{QStringLiteral("Все отчеты")});
    all->setFlags(all->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    all->setCheckState(0, Qt::Checked);
    for (ReportPrint *report : reportPrintListSelected) {
        auto *item = new QTreeWidgetItem(all, QStringList{report->reportName});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
    }
    tree->expandAll();
    layout->addWidget(tree);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(box);
    QList<ReportPrint *> chosen;
    if (dialog.exec() != QDialog::Accepted)
        return chosen;
    for (int i = 0; i < all->childCount(); ++i) {
        if (all->child(i)->checkState(0) == Qt::Checked)
            chosen.append(reportPrintListSelected.at(i));
    }
    return chosen;
}

void ReportExecutorWidget::selectedReportsInitStart(int mode)
{
    if (!tabs || currentTabIndex + 1 > reportsList.size())
        return;
    if (currentTabIndex < reportsList.size() && !reportsList.at(currentTabIndex)->pageRendered)
        return;
    if (reportsList.isEmpty()) {
        if (systemUtils)
            systemUtils->showInformationMessage(QStringLiteral("Отсутсвую данные для печати."),
                                                QStringLiteral("В исполнителе отсутвую данные о отчетах."));
        return;
    }
    selectedReports = reportsList.size() == 1 ? reportsList : showSelectedReportForPrintDialog(reportsList);
    if (selectedReports.isEmpty())
        return;
    printMode = mode;
    runActive = true;
    if (systemUtils)
        systemUtils->showWaitDialog(true, false);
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
    removeDataFiles(0, currentReport < 0 ? selectedReports.size() - 1 : qMin(currentReport, selectedReports.size() - 1));
    runActive = false;
    excelAllRunning = false;
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
}

void ReportExecutorWidget::selectedReportInitStart()
{
    if (systemUtils) {
        systemUtils->changeWaitDialogText(QStringLiteral("Получение и обработка данных отчетов [%1/%2]")
                                              .arg(currentReport + 1)
                                              .arg(selectedReports.size()));
        if (!systemUtils->refreshWaitDialog(currentReport, true)) {
            endRunAborted();
            return;
        }
    }
    if (!renderReportTabWorkData(selectedReports.value(currentReport)))
        endRunAborted();
}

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
    if (!creatingWorkFile(report))
        endRunAborted();
}

void ReportExecutorWidget::startGetDocPdfArrayFromIndexMatrixEnd()
{
    if (!runActive || currentReport < 0 || currentReport >= selectedReports.size())
        return;
    ReportPrint *report = selectedReports.at(currentReport);
    const int position = reportsList.indexOf(report);
    if (position > 0 && tabs && position != tabs->currentIndex() && report->webView) {
        report->pageRendered = false;
        replaceView(report, false);
    }
    if (currentReport + 1 < selectedReports.size()) {
        ++currentReport;
        selectedReportInitStart();
        return;
    }
    runActive = false;
    selectedReportsInitEnd();
}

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
