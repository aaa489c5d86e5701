#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class QEventLoop;
class QTemporaryDir;

// What the Excel export needs of the report executor dialog: its reports in
// tab order and their pages. Positions are 0-based tab positions.
class ReportExcelHost
{
public:
    virtual ~ReportExcelHost() = default;

    virtual int excelReportCount() const = 0;
    virtual QString excelReportName(int position) const = 0;
    // The report's page has rendered its report (pageRendered).
    virtual bool excelPageRendered(int position) const = 0;
    // The report has a web view (a tab of its own).
    virtual bool excelHasView(int position) const = 0;
    // Loads the report page into the view when nothing is loaded yet.
    virtual void excelLoadPage(int position) = 0;
    // Releases the page of a finished report (a new empty view in its tab).
    virtual void excelReleasePage(int position) = 0;
    // Runs a page function on the report's page; no result is awaited.
    virtual void excelRunScript(int position, const QString &script) = 0;
    // Offers to show or open the written file (the dialog's
    // showQuestionForMessageOpenFile).
    virtual void excelOfferFile(const QString &question, const QString &path) = 0;
};

// The Excel export of the report executor: the target file, asking each
// report page for its rows ("getData_('<position>');"), collecting the
// answers step by step (excelStep) and writing the workbook
// (ReportXlsxWriter). One object per dialog. Each export gets a fresh
// private directory for the Excel work files that the pages fill: the
// web-channel object writes the rows of report n into workFilePath(n).
class ReportExcelExport : public QObject
{
    Q_OBJECT

public:
    explicit ReportExcelExport(ReportExcelHost *host, QObject *parent = nullptr);
    ~ReportExcelExport() override;

    // The caller's "printReportsToExcelDirectlyWithoutWindows" and
    // "reportListFileName".
    void setDirectMode(bool direct, const QString &presetFileName);
    bool directMode() const;

    // The Excel work file of a report or part number (decimal text as the
    // page gives it, or the number) in this export's directory.
    QString workFilePath(const QString &objNumber);
    QString workFilePath(int objNumber);

    // Export of the report at position (asks for the target file).
    void excelExportReport(int position);
    // Export of all reports into one workbook; in the direct mode into the
    // preset file without any question, and waiting in a local event loop
    // until webOperationConnectionEnded (the dialog then releases its
    // reports and closes).
    void excelExportAll();
    // The export of all reports is collecting (the dialog ignores the pages'
    // requests to disable its buttons meanwhile).
    bool isAllRunning() const;
    // An export asks the pages for their rows (from its start until the
    // workbook is written or the export ends otherwise).
    bool isCollecting() const;
    // A work file refused rows: the export ends without a workbook, its
    // work files removed, and the user is told reason ("Ошибка выгрузки
    // отчета в Excel"); the pages' later answers are passed over.
    void failWorkFile(const QString &reason);

    QString filePath() const;
    // Longest wait for a page to render, in ms (60 s); after it the export
    // ends with an error.
    void setPageWaitLimit(int msecs);
    // Target file of the next export chosen without a dialog (tests and
    // scripts); empty: the save dialog asks.
    void setNextTarget(const QString &path);

signals:
    // The direct-mode export has ended (written, failed or a page error);
    // the dialog forwards its own webOperationConnectionEnded here through
    // endDirectWait().
    void webOperationConnectionEnded();
    // The workbook was written (true) or not (false).
    void exportFinished(bool ok, const QString &path);

public slots:
    // Connected to ReportPrint::excelStep of every report: tabNumber is the
    // position of the report that answered plus 1.
    void excelStep(int tabNumber, const QVariantMap &excelData, qlonglong totalStringsCount);
    // Ends the running export without a workbook and the direct-mode wait
    // (a page reported an error).
    void endDirectWait();

private slots:
    void excelStepSlot();

private:
    QString askTarget(bool allReports);
    void beginExport();
    void storeReport(int position, const QVariantMap &excelData);
    void finishExport();
    bool makeExcelFilesFromMultidata();
    void failWait(int position);

    ReportExcelHost *host;
    bool direct = false;
    QString presetFileName;
    QString nextTarget;
    QString excelFilePath;
    int excelReportIndex = -1;
    QVariantMap excelMultidata;
    QStringList excelUsedTitles;
    qint64 excelTotalRows = 0;
    int excelAllRunning = 0;
    int pendingTabNumber = 0;
    QVariantMap pendingData;
    qlonglong pendingTotal = 0;
    int pageWaitLimit = 60000;
    int pageWaited = 0;
    bool directEnded = false;
    bool active = false; // an export is collecting or writing
    QEventLoop *directLoop = nullptr;
    std::unique_ptr<QTemporaryDir> workDir;
};
