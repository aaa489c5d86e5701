// The dialog's hand-over to the output side: the action of a print run
// (preview, printer, PDF file) and the Excel export.
#include "reportexecutorwidget.h"

#include "reportprint.h"

#include "log.h"
#include "objects/objectwidget.h"
#include "systemutils.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabWidget>
#include <QWebEnginePage>
#include <QWebEngineView>

QList<ReportPrintLayout *> ReportExecutorWidget::selectedLayouts() const
{
    QList<ReportPrintLayout *> layouts;
    for (ReportPrint *report : selectedReports)
        layouts.append(report ? &report->layout : nullptr);
    return layouts;
}

void ReportExecutorWidget::runPrintAction(int mode)
{
    switch (mode) {
    case PrintModePreview:
        execPreviewPrintReport();
        break;
    case PrintModePrinter:
        execInstantPrintReportSelected();
        break;
    case PrintModePdf:
        execExportPdfReport();
        break;
    default:
        break;
    }
}

bool ReportExecutorWidget::processingReportPrintData()
{
    return job.processingReportPrintData(selectedLayouts());
}

bool ReportExecutorWidget::execPreviewPrintReport()
{
    if (!preview) {
        preview = new ReportPreviewWindow(this);
        connect(preview, &ReportPreviewWindow::pdfExportRequested, this, [this]() { execExportPdfReport(); });
    }
    preview->setRun(&job, selectedLayouts());
    return preview->execPreviewPrintReport();
}

void ReportExecutorWidget::printPreview(QPrinter *printer)
{
    Q_UNUSED(printer)
    processingReportPrintData();
}

bool ReportExecutorWidget::printReportsStart(bool startPainter)
{
    Q_UNUSED(startPainter)
    return job.printReportsStart();
}

bool ReportExecutorWidget::printReportsEnd(bool endPainter)
{
    return job.printReportsEnd(endPainter);
}

void ReportExecutorWidget::widthCompressionButtonButtonClicked()
{
    if (preview)
        preview->widthCompressionButtonButtonClicked();
}

void ReportExecutorWidget::isRedefineBreakdownButtonClicked()
{
    if (preview)
        preview->isRedefineBreakdownButtonClicked();
}

void ReportExecutorWidget::updatePreview()
{
    if (preview)
        preview->updatePreview();
}

void ReportExecutorWidget::printPdfButton()
{
    execExportPdfReport();
}

bool ReportExecutorWidget::execInstantPrintReportSelected()
{
    QPrinter *printer = job.printer();
    if (!printer)
        return false;
    QPrintDialog dialog(printer, formObject ? formObject->getWidget() : nullptr);
    dialog.setWindowTitle(QStringLiteral("Печать отчетов"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return processingReportPrintData();
}

bool ReportExecutorWidget::execExportPdfReport()
{
    if (!systemUtils)
        return false;
    const QString proposed = ReportPrintJob::proposedFileName(systemUtils->getLastDir(), QDateTime::currentDateTime(),
                                                              QStringLiteral("pdf"));
    const QString path = systemUtils->getFileName(QStringLiteral("Сохранить отчет в PDF"), proposed,
                                                  QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return false;
    QString error;
    QString written;
    if (!job.exportPdf(selectedLayouts(), path, &error, &written)) {
        systemUtils->showErrorMessage(QStringLiteral("Ошибка сохранения отчета в PDF"), error, QString(),
                                      QStringLiteral("Внимание"), 0, 3);
        return false;
    }
    systemUtils->setLastFileName(written);
    showQuestionForMessageOpenFile(QStringLiteral("Показать/Открыть pdf-файл?"), written);
    return true;
}

void ReportExecutorWidget::showQuestionForMessageOpenFile(QString textQuestion, QString fileAbsPath)
{
    if (!systemUtils || directExcelMode)
        return;
    const int answer = systemUtils->showQuestionMessage(
        textQuestion, QStringLiteral("Файл сохранен: %1").arg(QDir::toNativeSeparators(fileAbsPath)), QString(),
        QString(), QStringList{QStringLiteral("Открыть файл#default"), QStringLiteral("Не открывать#escape")});
    if (answer == 0)
        systemUtils->viewFile(fileAbsPath);
}

// ---- Excel ---------------------------------------------------------------------------------------

QString ReportExecutorWidget::excelWorkFilePath(int objNumber)
{
    if (excel)
        return excel->workFilePath(objNumber);
    const QString dir = workDirectory();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("workData%1.wd").arg(objNumber));
}

void ReportExecutorWidget::on_excelExport_clicked()
{
    if (!excel || !tabs || tabs->currentIndex() < 0 || tabs->currentIndex() >= reportsList.size())
        return;
    excel->excelExportReport(tabs->currentIndex());
}

void ReportExecutorWidget::on_excelExportAll_clicked()
{
    if (!excel)
        return;
    if (directExcelMode)
        excel->setDirectMode(true, excelPresetFileName);
    excelAllRunning = true;
    excel->excelExportAll();
    excelAllRunning = false;
}

void ReportExecutorWidget::excelStepSlot()
{
    if (excel)
        QMetaObject::invokeMethod(excel, "excelStepSlot", Qt::DirectConnection);
}

void ReportExecutorWidget::excelStep(int tabNumber, QVariantMap excelData, qlonglong totalStringsCount)
{
    if (excel)
        excel->excelStep(tabNumber, excelData, totalStringsCount);
}

int ReportExecutorWidget::excelReportCount() const
{
    return reportsList.size();
}

QString ReportExecutorWidget::excelReportName(int position) const
{
    return position >= 0 && position < reportsList.size() ? reportsList.at(position)->reportName : QString();
}

bool ReportExecutorWidget::excelPageRendered(int position) const
{
    return position >= 0 && position < reportsList.size() && reportsList.at(position)->pageRendered;
}

bool ReportExecutorWidget::excelHasView(int position) const
{
    return position >= 0 && position < reportsList.size() && reportsList.at(position)->webView;
}

void ReportExecutorWidget::excelLoadPage(int position)
{
    if (position < 0 || position >= reportsList.size())
        return;
    ReportPrint *report = reportsList.at(position);
    if (report->webPage && report->webPage->url().fileName().isEmpty())
        replaceView(report, true);
}

void ReportExecutorWidget::excelReleasePage(int position)
{
    if (position <= 0 || position >= reportsList.size() || !tabs || position == tabs->currentIndex())
        return;
    ReportPrint *report = reportsList.at(position);
    report->pageRendered = false;
    replaceView(report, false);
}

void ReportExecutorWidget::excelRunScript(int position, const QString &script)
{
    if (position >= 0 && position < reportsList.size())
        runOnPage(reportsList.at(position), script);
}

void ReportExecutorWidget::excelOfferFile(const QString &question, const QString &path)
{
    showQuestionForMessageOpenFile(question, path);
}
