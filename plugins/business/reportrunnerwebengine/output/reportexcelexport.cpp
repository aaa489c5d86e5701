/*
 * Drives the export of one report or of all reports into an xlsx workbook, as a chain of steps
 * that the report pages answer asynchronously. A start method picks the target file, clears the
 * state and runs a script on a page; each answer comes back through excelStep, which stores it and
 * asks the next page or finishes. The rows themselves lie in work files of a temporary directory,
 * while the object keeps titles, positions and the row total. The flag active ties it together:
 * once it is cleared, answers that still arrive are ignored. Success and failure both end by
 * emitting exportFinished.
 */
#include "reportexcelexport.h"

#include "reportprintjob.h"
#include "reportxlsxwriter.h"

#include "log.h"
#include "systemutils.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// The pause between two looks at a page that has not rendered yet. It is also the amount added to
// pageWaited, so with the default limit of 60000 a page gets 120 retries.
constexpr int stepRetryMs = 500;

QString excelFilter()
{
    return QStringLiteral("Лист Excel (*.xlsx);;Все файлы (*.*)");
}

} // namespace

ReportExcelExport::ReportExcelExport(ReportExcelHost *excelHost, QObject *parent)
    : QObject(parent), host(excelHost)
{
}

ReportExcelExport::~ReportExcelExport() = default;

// Has to be called before excelExportAll, which takes the preset name only in direct mode.
// excelExportReport asks for its target in either mode.
void ReportExcelExport::setDirectMode(bool isDirect, const QString &fileName)
{
    direct = isDirect;
    presetFileName = fileName;
}

bool ReportExcelExport::directMode() const
{
    return direct;
}

bool ReportExcelExport::isAllRunning() const
{
    return excelAllRunning != 0;
}

bool ReportExcelExport::isCollecting() const
{
    return active;
}

QString ReportExcelExport::filePath() const
{
    return excelFilePath;
}

void ReportExcelExport::setPageWaitLimit(int msecs)
{
    pageWaitLimit = msecs;
}

void ReportExcelExport::setNextTarget(const QString &path)
{
    nextTarget = path;
}

QString ReportExcelExport::workFilePath(const QString &objNumber)
{
    // Text that is not a decimal number converts to 0 and so names the work file of report 0.
    return workFilePath(objNumber.toInt());
}

QString ReportExcelExport::workFilePath(int objNumber)
{
    // The directory is made on first use and again after a reset, so the path is valid only until
    // the export ends and drops workDir.
    if (!workDir || !workDir->isValid()) {
        const QString base = systemUtils ? systemUtils->getTmpDir(true) : QDir::tempPath();
        QDir().mkpath(base);
        workDir.reset(new QTemporaryDir(base + QStringLiteral("/excel-XXXXXX")));
    }
    return workDir->path() + QStringLiteral("/workData%1.wd").arg(objNumber);
}

QString ReportExcelExport::askTarget(bool allReports)
{
    // The preset target serves one export only; the next one asks again unless it is set anew.
    if (!nextTarget.isEmpty()) {
        const QString path = nextTarget;
        nextTarget.clear();
        return path;
    }
    // An empty path means that no target was chosen, and both start methods then leave without an
    // export.
    if (!systemUtils)
        return QString();
    const QString lastDir = systemUtils->getLastDir();
    const QDateTime now = QDateTime::currentDateTime();
    const QString proposal = allReports
        ? QStringLiteral("%1/%2_%3.%4")
              .arg(lastDir, QStringLiteral("report"), now.toString(QStringLiteral("dd_MM_yyyy_hh_mm")),
                   QStringLiteral("xlsx"))
        : ReportPrintJob::proposedFileName(lastDir, now, QStringLiteral("xlsx"));
    return systemUtils->getFileName(QStringLiteral("Выберите путь к файлу"), proposal, excelFilter(), false, false);
}

void ReportExcelExport::beginExport()
{
    // A fresh private directory for the work files of this export.
    workDir.reset();
    // Called only to create the new directory; the path itself is not needed.
    workFilePath(0);
    excelMultidata.clear();
    excelUsedTitles.clear();
    excelTotalRows = 0;
    pageWaited = 0;
    active = true;
}

void ReportExcelExport::excelExportReport(int position)
{
    excelFilePath = askTarget(false);
    if (excelFilePath.isEmpty())
        return;
    if (systemUtils)
        systemUtils->setLastFileName(excelFilePath);
    beginExport();
    // An index of 0 or more marks the export of a single report: excelStep then finishes with the
    // first answer, whatever tab number it carries.
    excelReportIndex = position;
    if (systemUtils) {
        systemUtils->showWaitDialog(false, false);
        systemUtils->setupWaitDialogProgress(
            QStringLiteral("Получение данных отчета \"%1\"").arg(host ? host->excelReportName(position) : QString()),
            1000);
    }
    QFile::remove(workFilePath(position));
    if (host)
        host->excelRunScript(position, QStringLiteral("getData_('%1');").arg(position));
}

void ReportExcelExport::excelExportAll()
{
    // Set before the save dialog opens, so isAllRunning is already true while the user chooses.
    // Each early return has to clear it again.
    excelAllRunning = 1;
    const int count = host ? host->excelReportCount() : 0;
    if (count == 0) {
        excelAllRunning = 0;
        return;
    }
    excelFilePath = direct ? presetFileName : askTarget(true);
    if (excelFilePath.isEmpty()) {
        // Nothing to export: the dialog's buttons follow the pages again.
        excelAllRunning = 0;
        return;
    }
    if (systemUtils)
        systemUtils->setLastFileName(excelFilePath);
    beginExport();
    // Minus one tells excelStep and storeReport that all reports are being collected.
    excelReportIndex = -1;
    if (systemUtils) {
        systemUtils->showWaitDialog(false, false);
        systemUtils->setupWaitDialogProgress(QStringLiteral("Получение данных отчетов [1/%1]").arg(count), count);
        systemUtils->refreshWaitDialog(0, true);
    }
    QFile::remove(workFilePath(0));
    // Cleared before the script runs, because a page error may call endDirectWait while
    // excelRunScript is still on the stack. The loop below is then not entered, as nothing would
    // be left to end it.
    directEnded = false;
    host->excelRunScript(0, QStringLiteral("getData_('0');"));
    if (direct && !directEnded) {
        // Keeps the direct-mode caller inside this method while the pages answer. The ended signal
        // or endDirectWait quits the loop, and directLoop is set only while it exists.
        QEventLoop loop;
        directLoop = &loop;
        connect(this, &ReportExcelExport::webOperationConnectionEnded, &loop, &QEventLoop::quit);
        loop.exec();
        directLoop = nullptr;
    }
}

void ReportExcelExport::endDirectWait()
{
    // A page error ends the export: later answers of the pages are ignored.
    if (active) {
        active = false;
        excelAllRunning = 0;
        if (systemUtils)
            systemUtils->hideWaitDialog(QString(), true);
    }
    directEnded = true;
    if (directLoop)
        directLoop->quit();
}

// Replays the answer that was put aside while the next page was rendering.
void ReportExcelExport::excelStepSlot()
{
    excelStep(pendingTabNumber, pendingData, pendingTotal);
}

// tabNumber is both the count of reports answered and the position to ask next. With three
// reports, answer 1 stores report 0 and asks page 1, answer 2 stores report 1 and asks page 2, and
// answer 3 stores report 2 and writes the workbook.
void ReportExcelExport::excelStep(int tabNumber, const QVariantMap &excelData, qlonglong totalStringsCount)
{
    if (!active)
        return;
    const int count = host ? host->excelReportCount() : 0;
    if (excelReportIndex >= 0 || tabNumber >= count) {
        excelTotalRows += totalStringsCount;
        ZV_LOG(Log::Messages) << "create file xls" << tabNumber << count << excelReportIndex;
        if (excelReportIndex >= 0)
            storeReport(excelReportIndex, excelData);
        else
            storeReport(tabNumber - 1, excelData);
        finishExport();
        return;
    }
    const int next = tabNumber;
    // Nothing has been stored or added to the total at this point, so the same answer can be
    // replayed until the page is ready and still counts once.
    if (!host->excelPageRendered(next) && host->excelHasView(next)) {
        if (pageWaited >= pageWaitLimit) {
            failWait(next);
            return;
        }
        host->excelLoadPage(next);
        pendingTabNumber = tabNumber;
        pendingData = excelData;
        pendingTotal = totalStringsCount;
        pageWaited += stepRetryMs;
        QTimer::singleShot(stepRetryMs, this, &ReportExcelExport::excelStepSlot);
        return;
    }
    // The limit applies to each page separately, so the wait starts from zero once a page is
    // ready.
    pageWaited = 0;
    // The page released is the one before the report that has just answered: tab number 9 releases
    // position 7 and keeps position 8.
    if (tabNumber > 8)
        host->excelReleasePage(tabNumber - 2);
    excelTotalRows += totalStringsCount;
    if (tabNumber > 0)
        storeReport(tabNumber - 1, excelData);
    if (host->excelHasView(next)) {
        QFile::remove(workFilePath(next));
        if (systemUtils) {
            systemUtils->changeWaitDialogText(QStringLiteral("Получение данных отчетов [%1/%2]").arg(next + 1).arg(count));
            systemUtils->refreshWaitDialog(next, true);
        }
        host->excelRunScript(next, QStringLiteral("getData_('%1');").arg(next));
    } else {
        // A report without a page of its own gives an empty sheet instead of
        // stopping the export.
        QTimer::singleShot(0, this, [this, next]() { excelStep(next + 1, QVariantMap(), 0); });
    }
}

// Entries are keyed from "0" upwards because the workbook is built by counting. A single report at
// position 4 is therefore stored under "0", and its position entry still leads to workData4.wd.
void ReportExcelExport::storeReport(int position, const QVariantMap &excelData)
{
    QString base;
    const QString title =
        ReportXlsxWriter::sheetTitle(host ? host->excelReportName(position) : QString(), excelUsedTitles, &base);
    const QString key = excelReportIndex >= 0 ? QStringLiteral("0") : QString::number(position);
    excelMultidata.insert(key, QVariantMap{{QStringLiteral("title"), title},
                                           {QStringLiteral("data"), excelData},
                                           {QStringLiteral("collected"), 0},
                                           {QStringLiteral("position"), position}});
    excelUsedTitles.append(base);
}

void ReportExcelExport::finishExport()
{
    // Cleared before the writing starts, so an answer that comes in meanwhile is dropped by
    // excelStep.
    active = false;
    excelAllRunning = 0;
    makeExcelFilesFromMultidata();
}

bool ReportExcelExport::makeExcelFilesFromMultidata()
{
    if (systemUtils)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Формирование файла Excel"), 1000);
    QList<ReportXlsxSheet> sheets;
    // Fetched by number and not by iterating the map, whose text keys would put "10" before "2"
    // and mix up the sheets.
    for (int i = 0; i < excelMultidata.size(); ++i) {
        const QVariantMap entry = excelMultidata.value(QString::number(i)).toMap();
        ReportXlsxSheet sheet;
        sheet.title = entry.value(QStringLiteral("title")).toString();
        sheet.workFilePath = workFilePath(entry.value(QStringLiteral("position"), i).toInt());
        sheets.append(sheet);
    }
    ReportXlsxWriter writer;
    writer.setTotalRows(excelTotalRows);
    writer.setRemoveWorkFiles(true);
    writer.setProgressCallback([](qint64 perMille) {
        if (systemUtils)
            systemUtils->refreshWaitDialog(perMille, true);
    });
    writer.setArchiveStageCallback([] {
        if (systemUtils)
            systemUtils->setupWaitDialogProgress(QStringLiteral("Сжатие файла в архив"), 0);
    });
    const bool ok = writer.write(excelFilePath, sheets);
    // The work files are needed until write returns; afterwards the directory goes, whether the
    // workbook was written or not.
    workDir.reset();
    if (systemUtils)
        systemUtils->hideWaitDialog(QString(), true);
    if (!ok) {
        ZV_LOG(Log::ErrorMessages) << "ReportExcelExport::The workbook was not written:" << writer.errorString();
        if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Ошибка выгрузки отчета в Excel"), QString(),
                                          writer.errorString(), QStringLiteral("Внимание"), 0, 3);
    }
    emit exportFinished(ok, excelFilePath);
    // The direct mode must emit the signal after a failure too, since excelExportAll is waiting
    // for it. The offer to open the file is made only outside that mode and only for a written
    // workbook.
    if (direct)
        emit webOperationConnectionEnded();
    else if (ok && host)
        host->excelOfferFile(QStringLiteral("Показать/Открыть excel-файл?"), excelFilePath);
    return ok;
}

// Ends the export because a page stayed unrendered for the whole limit. The message gives the
// limit in whole seconds, so 60000 is shown as 60.
void ReportExcelExport::failWait(int position)
{
    active = false;
    excelAllRunning = 0;
    workDir.reset();
    if (systemUtils) {
        systemUtils->hideWaitDialog(QString(), true);
        systemUtils->showErrorMessage(
            QStringLiteral("Страница отчета \"%1\" не подготовила данные за %2 с; выгрузка в Excel прервана")
                .arg(host ? host->excelReportName(position) : QString())
                .arg(pageWaitLimit / 1000),
            QString(), QString(), QStringLiteral("Внимание"), 0, 3);
    }
    emit exportFinished(false, excelFilePath);
    if (direct)
        emit webOperationConnectionEnded();
}

void ReportExcelExport::failWorkFile(const QString &reason)
{
    // Several refusals may follow one another; only the first finds the export active and is
    // shown.
    if (!active)
        return;
    active = false;
    excelAllRunning = 0;
    workDir.reset();
    ZV_LOG(Log::ErrorMessages) << "ReportExcelExport::A work file refused its rows:" << reason;
    if (systemUtils) {
        systemUtils->hideWaitDialog(QString(), true);
        systemUtils->showErrorMessage(QStringLiteral("Ошибка выгрузки отчета в Excel"), QString(), reason,
                                      QStringLiteral("Внимание"), 0, 3);
    }
    emit exportFinished(false, excelFilePath);
    if (direct)
        emit webOperationConnectionEnded();
}
