// The dialog's hand-over to the output side: the action of a print run
// (preview, printer, PDF file) and the Excel export.
#include "reportexecutorwidget.h"

#include "reportprint.h"

#include "filelocation.h"
#include "log.h"
#include "objects/objectwidget.h"
#include "systemutils.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTabWidget>
#include <QTimer>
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
    // A printer the dialog set to print into a PDF file gets the PDF
    // export's checks: a cut file is an error box, not a print.
    QString error;
    if (job.print(selectedLayouts(), &error))
        return true;
    if (!error.isEmpty() && systemUtils)
        systemUtils->showErrorMessage(QStringLiteral("Ошибка печати отчета в файл"), error, QString(),
                                      QStringLiteral("Внимание"), 0, 3);
    return false;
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
    if (!printer || !systemUtils)
        return false;
    printer->setOutputFormat(QPrinter::NativeFormat);
    QPrintDialog dialog(printer, formObject ? formObject->getWidget() : nullptr);
    // The print dialog of these questions: the pages drawn are all or a
    // range (a selection draws none).
    const auto choosePrinter = [&](const QString &title) {
        dialog.setOptions(dialog.options() | QAbstractPrintDialog::PrintSelection);
        dialog.setWindowTitle(title);
        if (dialog.exec() == QDialog::Accepted)
            processingReportPrintData();
    };
    const QString defaultPrinter = QPrinterInfo::defaultPrinterName();
    if (!defaultPrinter.isEmpty()) {
        const int answer = systemUtils->showQuestionMessage(
            QStringLiteral("Печать будет производится на установленном по умолчанию принтере: \n\"%1\" \nНастроить "
                           "параметры печати?")
                .arg(defaultPrinter),
            QString(), QString(), QStringLiteral("Настроить печать?"),
            QStringList{QStringLiteral("Печать#default"), QStringLiteral("Настроить"), QStringLiteral("Отмена#escape")},
            0, 4);
        if (answer == 0)
            processingReportPrintData();
        else if (answer == 1)
            choosePrinter(QStringLiteral("Настройка печати"));
        return true;
    }
    const int answer = systemUtils->showQuestionMessage(
        QStringLiteral("Отсутствуют данные о установленном по умолчанию принтере! \nВыберите принтер в настройках "
                       "печати \nили установите принтер по умолчанию в операционной системе."),
        QString(), QString(), QStringLiteral("Выбрать принтер для печати?"),
        QStringList{QStringLiteral("Выбрать принтер#default"), QStringLiteral("Отмена#escape")}, 0, 4);
    if (answer == 0)
        choosePrinter(QStringLiteral("Настройка печати отчетов"));
    return false;
}

bool ReportExecutorWidget::execExportPdfReport()
{
    if (!systemUtils)
        return false;
    const QString proposed = ReportPrintJob::proposedFileName(systemUtils->getLastDir(), QDateTime::currentDateTime(),
                                                              QStringLiteral("pdf"));
    const QString path = systemUtils->getFileName(QStringLiteral("Экспорт отчетов в Pdf"), proposed,
                                                  QStringLiteral("PDF документ (*.pdf);;Все файлы (*.*)"));
    if (path.isEmpty())
        return false;
    systemUtils->setLastFileName(path);
    QString error;
    QString written;
    if (!job.exportPdf(selectedLayouts(), path, &error, &written)) {
        // A target that cannot be written is the user's to mend; a drawing
        // that wrote nothing is an error.
        if (!job.lastPdfTargetWritable())
            systemUtils->showInformationMessage(error);
        else
            systemUtils->showErrorMessage(QStringLiteral("Ошибка сохранения отчета в PDF"), error, QString(),
                                          QStringLiteral("Внимание"), 0, 3);
        return false;
    }
    showQuestionForMessageOpenFile(QStringLiteral("Показать/Открыть pdf-файл?"), written);
    return true;
}

void ReportExecutorWidget::showQuestionForMessageOpenFile(QString textQuestion, QString fileAbsPath)
{
    if (!systemUtils || directExcelMode)
        return;
    const int answer = systemUtils->showQuestionMessage(
        textQuestion, QString(), QString(), QString(),
        QStringList{QStringLiteral("Показать файл"), QStringLiteral("Открыть файл#default"),
                    QStringLiteral("Продолжить#escape")},
        0, 4);
    const QString path = QDir::toNativeSeparators(fileAbsPath);
    if (answer == 1) {
        if (!systemUtils->viewFile(path, false))
            systemUtils->showErrorMessage(
                QStringLiteral("Ошибка открытия созданного файла. Файл сохранен по адресу: %1").arg(fileAbsPath),
                QString(), QString(), QString(), 0, 3);
    } else if (answer == 0) {
        zvgui::showFileInFolder(path);
    }
}

// ---- Excel ---------------------------------------------------------------------------------------

QString ReportExecutorWidget::excelWorkFilePath(int objNumber)
{
    // Rows come only into an export that is collecting: once it has ended
    // (written, failed, stopped) a page's late portions name no file.
    if (excel)
        return excel->isCollecting() ? excel->workFilePath(objNumber) : QString();
    const QString dir = workDirectory();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("workData%1.wd").arg(objNumber));
}

void ReportExecutorWidget::on_excelExport_clicked()
{
    if (!excel || !tabs || tabs->currentIndex() < 0 || tabs->currentIndex() >= reportsList.size())
        return;
    ReportPrint *report = reportsList.at(tabs->currentIndex());
    if (!report || !report->webView)
        return;
    // The page hands its rows over only once it has drawn them: try again
    // in a second, for the tab that is current then. Presses while a retry
    // waits start no second export.
    if (!report->pageRendered) {
        if (excelExportRetryPending)
            return;
        excelExportRetryPending = true;
        QTimer::singleShot(1000, this, [this] {
            excelExportRetryPending = false;
            on_excelExport_clicked();
        });
        return;
    }
    excel->excelExportReport(tabs->currentIndex());
}

void ReportExecutorWidget::on_excelExportAll_clicked()
{
    if (!excel)
        return;
    if (directExcelMode)
        excel->setDirectMode(true, excelPresetFileName);
    // The export keeps its own run flag until the workbook is written
    // (disableQTButtons reads it).
    excel->excelExportAll();
}

void ReportExecutorWidget::excelWorkFileFailed(const QString &reason)
{
    if (excel)
        excel->failWorkFile(reason);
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
    // The report as its tab names it (the record's name where the report's
    // own is its alias).
    return position >= 0 && position < reportsList.size() ? reportsList.at(position)->caption() : QString();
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
    // A page whose load is on the way is not asked again (its address stays
    // empty until the load has begun): a new view at each look of the
    // export started the load over, and a page slower than the look never
    // drew.
    if (report->webView && report->webPage && report->webPage->url().fileName().isEmpty()
        && report->webPage->requestedUrl().fileName().isEmpty())
        report->webView->load(reportPageUrl);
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
