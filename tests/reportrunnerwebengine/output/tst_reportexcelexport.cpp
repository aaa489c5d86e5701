// The Excel export flow of the report executor against a stand-in dialog:
// all reports into one workbook (sheet titles numbered), the direct mode
// without window, one report, an unwritable target, a page that renders
// late or never, and the release of finished pages in long exports.

#include "reportexcelexport.h"
#include "reportfixtures.h"

#include "systemutils.h"
#include "unzip.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace reportfixture;

namespace {

// The dialog as the export sees it: each page answers getData_ by writing
// one row into its work file and stepping on, as a report page does.
class StandInDialog : public ReportExcelHost
{
public:
    // One entry per report; its size is the report count, and position is an index into this list
    // and into rendered.
    QStringList names;
    // Parallel to names. standIn() fills both to the same length, so the indexed writes below stay
    // in range for the positions the export uses.
    QList<bool> rendered;
    // Script texts in the order the export ran them. An empty list means that no page was asked
    // for its data.
    QStringList scripts;
    // Positions the export asked to load, each recorded once.
    QList<int> loaded;
    QList<int> released;
    // Question and path of each offer joined with '|', so a test compares both as one string.
    QStringList offers;
    int renderDelayMs = -1; // a page asked to load renders after this delay
    // Not owned. It has to be set before the first script runs, because excelRunScript() takes the
    // work file path from it and steps on through it. The export is built on the address of the
    // dialog, so tests declare the dialog first and it is destroyed last.
    ReportExcelExport *excel = nullptr;

    int excelReportCount() const override { return names.size(); }
    QString excelReportName(int position) const override { return names.value(position); }
    // value() gives false for a position outside the list.
    bool excelPageRendered(int position) const override { return rendered.value(position); }
    bool excelHasView(int) const override { return true; }
    void excelLoadPage(int position) override
    {
        // Repeated requests for the same page are ignored, so loaded holds no duplicates and only
        // one render timer is started per page.
        if (loaded.contains(position))
            return;
        loaded << position;
        // With the default of -1 no timer starts and the page stays unrendered for good. The timer
        // captures this without a context object, so the dialog has to live until it has fired;
        // pageRendersLate() stays in the event loop until the export has finished.
        if (renderDelayMs >= 0)
            QTimer::singleShot(renderDelayMs, [this, position]() { rendered[position] = true; });
    }
    // A released page counts as not rendered from here on, so it would have to be loaded again
    // before it could give data.
    void excelReleasePage(int position) override
    {
        released << position;
        rendered[position] = false;
    }
    // The work file is complete before the step is reported; in the reverse order the export could
    // read a file that is not yet written.
    void excelRunScript(int position, const QString &script) override
    {
        scripts << script;
        // One row of two cells: a text made from the report name, and position + 1 as a number.
        // Position 1 of "Первый", "Второй" gives "Второй строка" and 2, which oneReport() looks up
        // in the workbook.
        writeExcelWorkFile(excel->workFilePath(position),
                           {{excelCell(0, 0, names.at(position) + QStringLiteral(" строка")),
                             excelCell(0, 1, QString::number(position + 1), true)}});
        // The step comes from the event loop, after excelRunScript() has returned, so the export
        // is never re-entered from within its own call. It carries the next position: page 0 steps
        // to 1.
        QTimer::singleShot(0, [this, position]() { excel->excelStep(position + 1, QVariantMap(), 1); });
    }
    void excelOfferFile(const QString &question, const QString &path) override { offers << question + '|' + path; }
};

// Sheet titles in workbook order, taken from the raw XML of the workbook part. An archive that
// cannot be read, or one without that part, gives an empty list, so a comparison with expected
// titles fails.
QStringList sheetNames(const QString &xlsx)
{
    QVector<QPair<QString, QByteArray>> parts;
    if (!UnZip::readFiles(xlsx, &parts))
        return {};
    for (const auto &p : parts)
        if (p.first == QLatin1String("xl/workbook.xml")) {
            QStringList names;
            // The space after "sheet" keeps the enclosing "sheets" element from matching. The name
            // has to be the first attribute, and XML entities in a title stay as they are written.
            auto it = QRegularExpression(QStringLiteral("<sheet name=\"([^\"]*)\"")).globalMatch(QString::fromUtf8(p.second));
            while (it.hasNext())
                names << it.next().captured(1);
            return names;
        }
    return {};
}

// Raw XML of the shared strings part, empty when the workbook has none, so a contains() check on
// it then fails.
QByteArray sharedStrings(const QString &xlsx)
{
    QVector<QPair<QString, QByteArray>> parts;
    UnZip::readFiles(xlsx, &parts);
    for (const auto &p : parts)
        if (p.first == QLatin1String("xl/sharedStrings.xml"))
            return p.second;
    return {};
}

} // namespace

// Each test builds its own dialog and export; only the temporary folder and the error list are
// shared between tests.
class TstReportExcelExport : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run, so each test uses its own target name. Otherwise the checks
    // that no file was written could meet a workbook left by another test.
    QTemporaryDir tmp;
    // Error messages as text, a space and the detail, collected by the connection made in
    // initTestCase().
    QStringList errors;

    // Call it once per dialog and before changing rendered: the flags are appended, and tests such
    // as pageRendersLate() then switch single pages off by index.
    void standIn(StandInDialog &dialog, ReportExcelExport &excel, const QStringList &names)
    {
        dialog.names = names;
        for (int i = 0; i < names.size(); ++i)
            dialog.rendered << true;
        dialog.excel = &excel;
    }

private slots:
    void initTestCase()
    {
        // Made before the connect below, which goes through systemUtils. The test object is its
        // parent and deletes it.
        new SystemUtils(this);
        connect(systemUtils, &SystemUtils::showErrorMessageInGui, this,
                [this](QString text, QString, QString detail) { errors << text + ' ' + detail; });
    }
    // Qt Test calls this before each test function, so an expected error count of 1 refers to the
    // current test alone.
    void init() { errors.clear(); }

    void allReportsIntoOneWorkbook()
    {
        StandInDialog dialog;
        ReportExcelExport excel(&dialog);
        // Equal names on purpose of the check below: the first title stays as it is and the
        // repeats get 2 and 3 appended.
        standIn(dialog, excel, {"Итоги", "Итоги", "Итоги"});
        QSignalSpy finished(&excel, &ReportExcelExport::exportFinished);
        const QString target = tmp.filePath("all.xlsx");
        // Names the target up front. Without it the export would have to ask for a file, and
        // cancelledFileDialog() shows that nothing starts then.
        excel.setNextTarget(target);
        excel.excelExportAll();
        // Still running at this point, because the pages' steps arrive through the event loop,
        // which first turns in the QTRY_COMPARE below.
        QVERIFY(excel.isAllRunning());
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(finished.at(0).at(0).toBool());
        QVERIFY(!excel.isAllRunning());
        QCOMPARE(dialog.scripts, QStringList({"getData_('0');", "getData_('1');", "getData_('2');"}));
        QCOMPARE(sheetNames(target), QStringList({"Итоги", "Итоги2", "Итоги3"}));
        QCOMPARE(dialog.offers, QStringList({"Показать/Открыть excel-файл?|" + target}));
        QVERIFY(errors.isEmpty());
    }

    // The wait dialog tells the two stages of the writing apart: the sheets
    // under "Формирование файла Excel" (per mille), then, before the archive
    // is made, "Сжатие файла в архив" with an indeterminate bar; then it
    // is hidden.
    void waitDialogShowsTheArchiveStage()
    {
        StandInDialog dialog;
        ReportExcelExport excel(&dialog);
        standIn(dialog, excel, {"Первый", "Второй"});
        const QString target = tmp.filePath("stages.xlsx");
        QStringList stages;
        // Context of the three connections below. It is declared after stages, so it is destroyed
        // first and cuts the connections while the list they write to still exists; without it,
        // signals from later tests would reach a dead list.
        QObject watching;
        connect(systemUtils, &SystemUtils::setupWaitDialogProgressInGui, &watching,
                [&stages, &target](QString text, qlonglong total) {
                    // Each entry also records whether the target exists at that moment, which
                    // shows that both stages begin before the finished file is in place.
                    stages << QStringLiteral("%1|%2|%3").arg(text).arg(total).arg(
                        QFileInfo::exists(target) ? QStringLiteral("file") : QStringLiteral("no file"));
                });
        connect(systemUtils, &SystemUtils::refreshWaitDialogInGui, &watching,
                [&stages](qlonglong current, bool *, bool) {
                    // A run of refreshes is kept as a single entry, so the expected list does not
                    // depend on how often the progress is reported.
                    if (stages.isEmpty() || !stages.last().startsWith(QLatin1String("refresh")))
                        stages << QStringLiteral("refresh");
                    Q_UNUSED(current)
                });
        connect(systemUtils, &SystemUtils::hideWaitDialogInGui, &watching,
                [&stages](QString, bool) { stages << QStringLiteral("hide"); });
        QSignalSpy finished(&excel, &ReportExcelExport::exportFinished);
        excel.setNextTarget(target);
        excel.excelExportAll();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(finished.at(0).at(0).toBool());
        // Entries before the sheet stage are skipped. From there on the list has to match to its
        // end, so an extra stage or a second hide would fail the comparison.
        const int sheets = stages.indexOf(QStringLiteral("Формирование файла Excel|1000|no file"));
        QVERIFY2(sheets >= 0, qPrintable(stages.join(QLatin1String(", "))));
        QCOMPARE(stages.mid(sheets),
                 (QStringList{QStringLiteral("Формирование файла Excel|1000|no file"), QStringLiteral("refresh"),
                              QStringLiteral("Сжатие файла в архив|0|no file"), QStringLiteral("hide")}));
        QCOMPARE(sheetNames(target), QStringList({"Первый", "Второй"}));
    }

    void directModeWaitsAndSignals()
    {
        StandInDialog dialog;
        ReportExcelExport excel(&dialog);
        standIn(dialog, excel, {"Остатки", "Движение"});
        QSignalSpy ended(&excel, &ReportExcelExport::webOperationConnectionEnded);
        const QString target = tmp.filePath("direct.xlsx");
        excel.setDirectMode(true, target);
        excel.excelExportAll();
        // The call returns once the workbook is written.
        QCOMPARE(ended.count(), 1);
        QCOMPARE(sheetNames(target), QStringList({"Остатки", "Движение"}));
        // In direct mode the finished file is not offered for opening.
        QVERIFY(dialog.offers.isEmpty());
    }

    void directModeWithoutFileName()
    {
        StandInDialog dialog;
        ReportExcelExport excel(&dialog);
        standIn(dialog, excel, {"Остатки"});
        excel.setDirectMode(true, QString());
        excel.excelExportAll();
        // Direct mode with an empty file name ends before a page is asked for data.
        QVERIFY(dialog.scripts.isEmpty());
        QVERIFY(!excel.isAllRunning());
    }

    void oneReport()
    {
        StandInDialog dialog;
        ReportExcelExport excel(&dialog);
        standIn(dialog, excel, {"Первый", "Второй"});
        QSignalSpy finished(&excel, &ReportExcelExport::exportFinished);
        const QString target = tmp.filePath("one.xlsx");
        excel.setNextTarget(target);
        // The position counts from 0, so 1 is the second report; the first must appear neither in
        // the scripts nor among the sheets.
        excel.excelExportReport(1);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(dialog.scripts, QStringList({"getData_('1');"}));
        QCOMPARE(sheetNames(target), QStringList({"Второй"}));
        QVERIFY(sharedStrings(target).contains("Второй строка"));
    }

    void cancelledFileDialog()
    {
        StandInDialog dialog;
        ReportExcelExport excel(&dialog);
        standIn(dialog, excel, {"Первый"});
        // No file chosen (no dialog answers here): nothing starts.
        excel.excelExportReport(0);
        excel.excelExportAll();
        QVERIFY(dialog.scripts.isEmpty());
        QVERIFY(excel.filePath().isEmpty());
        QVERIFY(!excel.isAllRunning());
    }

    void unwritableTarget()
    {
        StandInDialog dialog;
        ReportExcelExport excel(&dialog);
        standIn(dialog, excel, {"Первый"});
        QSignalSpy finished(&excel, &ReportExcelExport::exportFinished);
        // A file cannot be created under /proc on Linux, even by root, so the failure does not
        // depend on the user running the test.
        excel.setNextTarget("/proc/zv-report-test.xlsx");
        excel.excelExportAll();
        QTRY_COMPARE(finished.count(), 1);
        // The finishing signal comes after a failure too, with false as its first argument.
        QVERIFY(!finished.at(0).at(0).toBool());
        // An error, and no offer to open a file that is not there.
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors.at(0).startsWith("Ошибка выгрузки отчета в Excel"));
        QVERIFY(dialog.offers.isEmpty());
    }

    void pageRendersLate()
    {
        StandInDialog dialog;
        ReportExcelExport excel(&dialog);
        standIn(dialog, excel, {"Первый", "Второй"});
        dialog.rendered[1] = false;
        dialog.renderDelayMs = 700;
        QSignalSpy finished(&excel, &ReportExcelExport::exportFinished);
        excel.setNextTarget(tmp.filePath("late.xlsx"));
        excel.excelExportAll();
        // The limit is above the 5 seconds of a plain QTRY_COMPARE, to leave room for the 700 ms
        // delay and the export's own waiting.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QVERIFY(finished.at(0).at(0).toBool());
        // Page 0 was rendered from the start, so only page 1 had to be loaded.
        QCOMPARE(dialog.loaded, QList<int>({1}));
        QCOMPARE(sheetNames(tmp.filePath("late.xlsx")).size(), 2);
    }

    void pageNeverRenders()
    {
        StandInDialog dialog;
        ReportExcelExport excel(&dialog);
        standIn(dialog, excel, {"Первый", "Второй"});
        // renderDelayMs stays at -1, so the load request is recorded but never fulfilled, and only
        // the limit set below can end the wait.
        dialog.rendered[1] = false;
        excel.setPageWaitLimit(1000);
        const QString target = tmp.filePath("never.xlsx");
        excel.setDirectMode(true, target);
        QSignalSpy ended(&excel, &ReportExcelExport::webOperationConnectionEnded);
        excel.excelExportAll();
        // The end is signalled once on failure too, so whoever waits for a direct export is not
        // left hanging.
        QCOMPARE(ended.count(), 1);
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(errors.size(), 1);
        // The message names the report whose page did not render.
        QVERIFY(errors.at(0).contains("Второй"));
    }

    void pageErrorEndsTheExport()
    {
        StandInDialog dialog;
        ReportExcelExport excel(&dialog);
        standIn(dialog, excel, {"Первый", "Второй"});
        dialog.rendered[1] = false;
        const QString target = tmp.filePath("error.xlsx");
        excel.setDirectMode(true, target);
        // The page of the second report reports an error while it is waited
        // for; the dialog ends the export.
        QTimer::singleShot(600, &excel, &ReportExcelExport::endDirectWait);
        // Page 1 never renders by itself, so this call returns only because the timer above fires
        // inside its wait.
        excel.excelExportAll();
        QVERIFY(!excel.isAllRunning());
        // The page becomes ready only now. An export still waiting for it would notice during the
        // 700 ms below and write the target, so the missing file shows that it has really ended.
        dialog.rendered[1] = true;
        QTest::qWait(700);
        QVERIFY(!QFileInfo::exists(target));
        // A step arriving afterwards (no export running) changes nothing.
        excel.excelStep(2, QVariantMap(), 1);
        QVERIFY(!QFileInfo::exists(target));
    }

    void longExportReleasesFinishedPages()
    {
        StandInDialog dialog;
        ReportExcelExport excel(&dialog);
        QStringList names;
        for (int i = 0; i < 12; ++i)
            names << QStringLiteral("Отчет %1").arg(i + 1);
        standIn(dialog, excel, names);
        QSignalSpy finished(&excel, &ReportExcelExport::exportFinished);
        excel.setNextTarget(tmp.filePath("twelve.xlsx"));
        excel.excelExportAll();
        QTRY_COMPARE(finished.count(), 1);
        // Of the twelve positions 0 to 11, the first seven and the last two keep their pages.
        QCOMPARE(dialog.released, QList<int>({7, 8, 9}));
        // Releasing a page loses no sheet: the workbook still has all twelve.
        QCOMPARE(sheetNames(tmp.filePath("twelve.xlsx")).size(), 12);
    }

    void workFilesArePrivate()
    {
        StandInDialog one, two;
        ReportExcelExport a(&one), b(&two);
        // Two exports alive at once need different paths for the same position, or one would
        // overwrite the rows the other still has to read.
        QVERIFY(a.workFilePath(0) != b.workFilePath(0));
        QCOMPARE(QFileInfo(a.workFilePath("3")).fileName(), QString("workData3.wd"));
    }
};

QTEST_MAIN(TstReportExcelExport)
#include "tst_reportexcelexport.moc"
