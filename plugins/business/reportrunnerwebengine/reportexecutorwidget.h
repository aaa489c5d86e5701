#pragma once

// The report executor's window: the form of the storage component
// "executorReportsDialog" with one tab per report, each tab a web view of
// the report page whose channel object "QT" is the tab's ReportPrint. The
// dialog deletes itself once its window has closed.

#include "dbutils.h"
#include "objectproperty.h"
#include "reportexcelexport.h"
#include "reportpreviewwindow.h"
#include "reportprintjob.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

class BaseDataDialog;
class ObjectWidget;
class ObjectBaseTemplate;
class QPrinter;
class QTabWidget;
class QTreeWidgetItem;
class ReportPrint;

class ReportExecutorWidget : public QObject, public ReportExcelHost
{
    Q_OBJECT

public:
    enum PrintReportModeType {
        PrintModeNone = -1,
        PrintModePreview = 2,
        PrintModePrinter = 3,
        PrintModePdf = 4,
    };

    ReportExecutorWidget(const QVariantMap &reportList, const QString &reportListFileName,
                         const ObjectPropertyList &properties);
    ~ReportExecutorWidget() override;

    // The reports in tab order (owned).
    const QList<ReportPrint *> &reports() const { return reportsList; }
    QTabWidget *tabWidget() const { return tabs; }
    ObjectWidget *form() const { return formObject; }
    QUrl pageUrl() const { return reportPageUrl; }
    bool isDirectExcelMode() const { return directExcelMode; }
    // The private directory of the dialog's work files and of the files the
    // pages write (removed with the dialog).
    QString workDirectory();
    // The Excel work file of a report or part number: a file of the
    // running export's own directory.
    QString excelWorkFilePath(int objNumber);
    // A report's Excel work file refused its rows: the export stops with
    // reason.
    void excelWorkFileFailed(const QString &reason);
    // The print work file of the report being prepared refused its rows:
    // the print run ends with reason, nothing is printed.
    void printWorkFileFailed(const QString &reason);
    ReportPrintJob &printJob() { return job; }
    ReportExcelExport *excelExport() const { return excel; }

    // ReportExcelHost: the export reaches the reports' pages through these.
    int excelReportCount() const override;
    QString excelReportName(int position) const override;
    bool excelPageRendered(int position) const override;
    bool excelHasView(int position) const override;
    void excelLoadPage(int position) override;
    void excelReleasePage(int position) override;
    void excelRunScript(int position, const QString &script) override;
    void excelOfferFile(const QString &question, const QString &path) override;

    // The first report entry per 1-based position, in the order the dialog
    // takes them (keys ascending as texts).
    static QList<QPair<QString, QVariantMap>> orderedEntries(const QVariantMap &reportList);

signals:
    void webOperationConnectionEnded();

public slots:
    void writeDataToFile(QString path, QByteArray data, bool makePath);
    void disableQTButtons();
    void enableQTButtons();
    void excelStep(int tabNumber, QVariantMap excelData, qlonglong totalStringsCount);
    // The export's kept step again (its wait for a report page to render).
    void excelStepSlot();
    void on_printButton_clicked();
    void on_excelExport_clicked();
    void on_btnBuildReport_clicked();
    void on_excelExportAll_clicked();
    void tabs_currentChanged(int index);
    void on_printReportButton_clicked();
    void on_printPrinterReporButton_clicked();
    void on_printPdfReportButton_clicked();
    void selectedReportsInitStart(int mode);
    void selectedReportInitStart();
    void selectedReportInitEnd();
    void printPreviewInitEnd();
    void startGetDocPdfArrayFromIndexMatrixEnd();
    void selectedReportsInitEnd();
    QList<ReportPrint *> showSelectedReportForPrintDialog(QList<ReportPrint *> reportPrintListSelected);
    // Keeps "Выбрать все" and the report items of the selection tree
    // consistent (the tree's itemChanged).
    void listReportPrintTreeWidgetItemChanged(QTreeWidgetItem *item, int column);
    bool renderReportTabWorkData(ReportPrint *report);
    bool creatingWorkFile(ReportPrint *report);
    void clearDataWorkCurrentListReport(bool needRemoveWorkFiles = false, int currentReportNumber = -1);
    bool removeDataFiles(int startReportNumber = 0, int endReportNumber = 0);
    bool execPreviewPrintReport();
    // One drawing pass of the selected reports on the run's printer (the
    // preview's paintRequested); the argument is not used.
    void printPreview(QPrinter *printer);
    bool execInstantPrintReportSelected();
    bool execExportPdfReport();
    bool processingReportPrintData();
    // The start and the end of a drawing pass on the run's printer: the
    // painter begun (startPainter is not consulted), the printer's margins
    // kept and set to 0; then the painter ended when endPainter is set and
    // the margins given back.
    bool printReportsStart(bool startPainter = true);
    bool printReportsEnd(bool endPainter = true);
    QString isQTMode();
    QString isLinux();
    QString getReloadedLoaderIndicatorFullPath();
    int onlyConditionNeeded();
    QVariantMap getDefaultParams(DBSerial idReport, QVariantMap userReportParams = QVariantMap());
    QVariantMap getTypesData();
    bool lessThenByOrder(QVariantMap type1, QVariantMap type2);
    bool cellsListSort(QVariant value1, QVariant value2);

private slots:
    // The preview window's commands, for the preview that is open (none:
    // nothing happens).
    void widthCompressionButtonButtonClicked();
    void isRedefineBreakdownButtonClicked();
    void updatePreview();
    void printPdfButton();
    void showQuestionForMessageOpenFile(QString textQuestion, QString fileAbsPath);
    void onCloseCompleted();

private:
    void build(const QVariantMap &reportList, const ObjectPropertyList &properties);
    void attachPage(ReportPrint *report, bool load);
    void attachPage(ReportPrint *report, bool load, const QString &caption);
    void replaceView(ReportPrint *report, bool load);
    void endRunAborted();
    void runOnPage(ReportPrint *report, const QString &script);
    void setButtonsEnabled(bool enabled);
    // The action of a print run (preview, printer, PDF) over the selected
    // reports, and the Excel export; both come from the output side.
    void runPrintAction(int mode);
    QList<ReportPrintLayout *> selectedLayouts() const;

    ObjectWidget *formObject = nullptr;
    BaseDataDialog *dialogObject = nullptr;
    QList<ObjectWidget *> buttons;
    QTabWidget *tabs = nullptr;
    bool directExcelMode = false;
    QUrl reportPageUrl;
    QList<ReportPrint *> reportsList;
    QString excelPresetFileName;
    int currentTabIndex = 0;
    bool busy = false;
    bool excelAllRunning = false;
    int excelReportIndex = -1;
    // "Excel" was pressed before the current page was drawn: one retry is
    // on its way.
    bool excelExportRetryPending = false;
    QTemporaryDir *workDir = nullptr;
    // Files of writeDataToFile that a chunk reached only in part (removed):
    // their later chunks are refused.
    QSet<QString> cutShortFiles;

    // The print run, its preview and the Excel export (the output side).
    ReportPrintJob job;
    ReportPreviewWindow *preview = nullptr;
    ReportExcelExport *excel = nullptr;
    int printMode = PrintModeNone;
    QList<ReportPrint *> selectedReports;
    int currentReport = 0;
    bool runActive = false;
};
