// The report executor's window: construction from the report list, the tabs
// with their pages and channels, the buttons and the dialog's lifetime.
#include "reportexecutorwidget.h"

#include "reportexecutorprocedure.h"
#include "webview/webpagetypes.h"
#include "webview/basewebview.h"

#include "reportfilechunk.h"
#include "reportprint.h"

#include "controller/basewindows.h"
#include "guihelper.h"
#include "log.h"
#include "objects/objectbasecreator.h"
#include "objectbasetemplate.h"
#include "objectdatahelper.h"
#include "objectguihelper/objectguihelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "objects/objectwidget.h"
#include "queryexecutor.h"
#include "systemutils.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFrame>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <algorithm>

namespace {

// build() looks the buttons up in this order and needs every one of them. A name added here must
// exist in the form as a baseToolButton, or the build stops before the tabs are set up.
const QStringList buttonNames{QStringLiteral("btnBuildReport"),       QStringLiteral("printButton"),
                              QStringLiteral("excelExport"),          QStringLiteral("excelExportAll"),
                              QStringLiteral("printReportButton"),    QStringLiteral("printPdfReportButton"),
                              QStringLiteral("printPrinterReporButton")};

// Query texts are stored as Base64 over UTF-8. The Base64 alphabet is plain ASCII, so toLatin1()
// loses nothing, and an empty value decodes to an empty text.
QString decodeQueryText(const QVariant &stored)
{
    return QString::fromUtf8(QByteArray::fromBase64(stored.toString().toLatin1()));
}

// Null covers three cases alike: no root, no child of that name and class, and a child that is not
// an ObjectWidget. Callers need one test only.
ObjectWidget *childOf(ObjectWidget *root, const QString &name, const QString &objectClass)
{
    if (!root)
        return nullptr;
    return qobject_cast<ObjectWidget *>(root->findObjectInAllChildObjects(name, objectClass));
}

} // namespace

// The keys set the order of the tabs. Being compared as texts, "1", "2" and "10" come out as "1",
// "10", "2". A value that is no map gives an empty entry, which build() skips because it names no
// report.
QList<QPair<QString, QVariantMap>> ReportExecutorWidget::orderedEntries(const QVariantMap &reportList)
{
    // QVariantMap keeps its keys in ascending order as texts.
    QList<QPair<QString, QVariantMap>> entries;
    for (auto it = reportList.cbegin(); it != reportList.cend(); ++it)
        entries.append(qMakePair(it.key(), it.value().toMap()));
    return entries;
}

ReportExecutorWidget::ReportExecutorWidget(const QVariantMap &reportList, const QString &reportListFileName,
                                           const ObjectPropertyList &properties)
{
    if (!reportListFileName.isEmpty())
        excelPresetFileName = reportListFileName;
    // The file name, the export object and its connection are set up before build(), because in
    // the direct mode build() waits for a page and starts the export of all reports before it
    // returns.
    excel = new ReportExcelExport(this, this);
    // A page's error ends an export's wait for the pages.
    connect(this, &ReportExecutorWidget::webOperationConnectionEnded, excel, &ReportExcelExport::endDirectWait);
    build(reportList, properties);
}

ReportExecutorWidget::~ReportExecutorWidget()
{
    // Deleting a view takes its tab out of the tab widget, which can emit currentChanged. The flag
    // makes tabs_currentChanged() return at once instead of working on reports that are half
    // deleted.
    busy = true;
    for (ReportPrint *report : qAsConst(reportsList)) {
        // The page was created without a parent and the view does not own it, so each is deleted
        // by itself. The views go before the form, whose widget is their parent.
        if (report->webPage)
            report->webPage->deleteLater();
        delete report->webView;
        delete report;
    }
    // With the list empty, a tab signal sent while the form is taken down finds no report to act
    // on.
    reportsList.clear();
    busy = false;
    if (formObject) {
        if (objectGuiHelper)
            objectGuiHelper->deleteObject(formObject);
        else
            delete formObject;
    }
    // QTemporaryDir removes its directory when destroyed, so it goes after the reports, which were
    // given this directory to work in.
    delete workDir;
    delete preview;
    delete excel;
}

// Gives the window's own temporary directory, made on the first call and the same from then on.
// The text is empty when it could not be made; the failed object is kept, so later calls do not
// try again. The path is cleaned because writeDataToFile() compares it as a prefix with other
// cleaned paths.
QString ReportExecutorWidget::workDirectory()
{
    if (!workDir) {
        QString base = systemUtils ? systemUtils->generateTmpPath(QStringLiteral("workDataFilesReportsTmpDir"), true)
                                   : QDir::tempPath();
        QDir().mkpath(base);
        // QTemporaryDir replaces the XXXXXX with random characters, so windows open at the same
        // time get directories of their own.
        workDir = new QTemporaryDir(base + QStringLiteral("/run-XXXXXX"));
    }
    return workDir->isValid() ? QDir::cleanPath(workDir->path()) : QString();
}

// Builds the form, finds its parts, connects them, then makes one ReportPrint with one tab for
// each report that is found and allowed. Only the first page is loaded here; the others load when
// their tab is taken. The direct mode goes on to wait for that first page and starts the export,
// all inside this call.
void ReportExecutorWidget::build(const QVariantMap &reportList, const ObjectPropertyList &properties)
{
    auto *formTemplate = new ObjectBaseTemplate();
    formTemplate->setObjectType(QStringLiteral("widget"));
    formTemplate->setObjectClass(QStringLiteral("executorReportsDialog"));
    formTemplate->setObjectName(QStringLiteral("ОкноИсполнителяОтчетов"));

    // The first property of this name without targets decides. Unlike
    // ReportExecutorProcedureBusinessLogic::propertyValue(), one with targets is passed over and
    // the search goes on. A property of another type ends it and leaves the mode as it was.
    for (const ObjectPropertyPointer &property : properties) {
        if (property && property->name == QLatin1String("printReportsToExcelDirectlyWithoutWindows")
            && property->targetNames.isEmpty()) {
            if (const auto value = qSharedPointerDynamicCast<ObjectQVariantProperty>(property))
                directExcelMode = value->value.toBool();
            break;
        }
    }
    // The direct mode asks for an invisible form when it is created; the dialog inside it gets the
    // same property separately below.
    ObjectPropertyList formProperties;
    if (directExcelMode)
        formProperties.append(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("visible"), false)));
    formObject = ObjectWidgetCreator::createObjectWidget(formTemplate, formProperties, nullptr, nullptr, true);
    if (!formObject) {
        // No form came of the template, so its tree is deleted here before leaving.
        ObjectBaseTemplate::deleteTree(formTemplate);
        ZV_LOG(Log::ErrorMessages) << "ReportExecutorWidget: the component executorReportsDialog could not be built";
        return;
    }
    dialogObject = qobject_cast<BaseDataDialog *>(childOf(formObject, QStringLiteral("ReportExecutorWidget"),
                                                          QStringLiteral("baseDataDialog")));
    if (!dialogObject)
        return;
    if (directExcelMode)
        dialogObject->addProperty(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("visible"), false)));
    connect(dialogObject, &BaseDataDialog::closeCompleted, this, &ReportExecutorWidget::onCloseCompleted);
    // Escape closes the window as it closes the program's other windows,
    // also while a report page has the focus.
    if (QWidget *window = dialogObject->getWidget()) {
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        escape->setContext(Qt::WindowShortcut);
        connect(escape, &QShortcut::activated, dialogObject, &BaseDataDialog::close);
    }

    for (const QString &name : buttonNames) {
        ObjectWidget *button = childOf(formObject, name, QStringLiteral("baseToolButton"));
        if (!button)
            return;
        buttons.append(button);
    }
    ObjectWidget *tabsObject = childOf(formObject, QStringLiteral("tabs"), QStringLiteral("baseTabWidget"));
    // Null when the form has no such tab widget. That is why setButtonsEnabled() and the click
    // slots test tabs before using it.
    tabs = tabsObject ? qobject_cast<QTabWidget *>(tabsObject->getWidget()) : nullptr;
    ObjectWidget *topFrame = childOf(formObject, QStringLiteral("topFrame"), QStringLiteral("baseBoxLayout"));
    ObjectWidget *mainArea = childOf(formObject, QStringLiteral("mainArea"), QStringLiteral("baseScrollArea"));
    ObjectWidget *mainAreaContents = childOf(formObject, QStringLiteral("mainAreaContents"), QStringLiteral("baseBoxLayout"));
    if (!tabs || !topFrame || !mainArea || !mainAreaContents)
        return;
    if (guiHelper) {
        if (auto *frame = qobject_cast<QFrame *>(topFrame->getWidget()))
            guiHelper->initTopFrame(frame, frame->layout());
        if (auto *area = qobject_cast<QScrollArea *>(mainArea->getWidget()))
            guiHelper->initMainArea(area, mainAreaContents->getWidget());
    }

    // The slots are connected by their text, so the compiler does not check these names: a slot
    // renamed in the class must be renamed here as well.
    const QList<QPair<QString, const char *>> signalSlots{
        {QStringLiteral("clickedBtnBuildReport()"), SLOT(on_btnBuildReport_clicked())},
        {QStringLiteral("clickedPrintButton()"), SLOT(on_printButton_clicked())},
        {QStringLiteral("clickedExcelExport()"), SLOT(on_excelExport_clicked())},
        {QStringLiteral("clickedExcelExportAll()"), SLOT(on_excelExportAll_clicked())},
        {QStringLiteral("clickedPrintReportButton()"), SLOT(on_printReportButton_clicked())},
        {QStringLiteral("clickedPrintPdfReportButton()"), SLOT(on_printPdfReportButton_clicked())},
        {QStringLiteral("clickedPrintPrinterReporButton()"), SLOT(on_printPrinterReporButton_clicked())}};
    for (const auto &pair : signalSlots)
        formObject->connectVirtualSignal(pair.first, this, QString::fromLatin1(pair.second));
    // Connected before any tab exists, so the handler also runs for the first addTab() below. It
    // does nothing then, because the report is appended to reportsList only after its page is
    // attached.
    connect(tabs, &QTabWidget::currentChanged, this, &ReportExecutorWidget::tabs_currentChanged);
    reportsList.clear();
    excelReportIndex = -1;
    excelAllRunning = false;
    currentTabIndex = 0;
    busy = false;

    const QString templates = systemUtils ? systemUtils->getTemplatesDir(0) : QString();
    // Tested before the data units are fetched, so this return has no unit to give back.
    if (!QFileInfo::exists(templates + QStringLiteral("/pages/userReportsItem_new.html"))) {
        if (systemUtils)
            systemUtils->showErrorMessage(QStringLiteral("Не найдена папка шаблонов платформы!"), QString(), QString(),
                                          QString(), 0, 3);
        return;
    }
    reportPageUrl = QUrl::fromLocalFile(templates + QStringLiteral("/pages/webengine/UserReportsFR.html"));

    ObjectDataUnit *reportsUnit =
        objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(QStringLiteral("Справочник.РедакторОтчетов"), false)
                         : nullptr;
    ObjectDataUnit *queriesUnit =
        objectDataHelper ? objectDataHelper->getContentDataUnitOnMetaAlias(QStringLiteral("Справочник.Запросы"), false)
                         : nullptr;
    // Both units are needed: one holds the reports, the other their queries. Without either, no
    // tab is made and the window stays empty.
    if (reportsUnit && queriesUnit) {
        if (systemUtils) {
            systemUtils->showWaitDialog(false, false);
            // The total is one more than the number of entries: three entries report steps 1, 2
            // and 3 against 4.
            systemUtils->setupWaitDialogProgress(QStringLiteral("Идет формирование печатных форм"), reportList.size() + 1);
        }
        // Fetched once before the loop and given to every report alike.
        const QVariantMap types = getTypesData();
        int position = 1;
        for (const auto &pair : orderedEntries(reportList)) {
            const QVariantMap entry = pair.second;
            // Counts the entries, also those skipped below. If the second of three is skipped, the
            // others keep the indexes 1 and 3 while their tabs are 0 and 1, so reportIndex must
            // not be used as a position in reportsList.
            const int index = position++;
            if (systemUtils)
                systemUtils->refreshWaitDialog(index, true);
            DBSerial reportId = 0;
            // An id wins over an alias when the entry has both. It can be put into the condition's
            // text because toULongLong() leaves only a number there; a text that is no number
            // becomes 0.
            if (entry.contains(QStringLiteral("idReport"))) {
                reportId = entry.value(QStringLiteral("idReport")).toULongLong();
                reportsUnit->refresh(QStringList{QStringLiteral("РедакторОтчетов.Код = %1").arg(reportId)}, QStringList(),
                                     QStringList(), QStringList(), true);
            } else if (entry.contains(QStringLiteral("aliasReport"))) {
                // The alias is bound: it cannot change the condition.
                reportsUnit->refresh(QStringList{QStringLiteral("РедакторОтчетов.Псевдоним = :zvReportAlias")},
                                     QueryBindValueList{QueryBindValue(QStringLiteral("zvReportAlias"),
                                                                       entry.value(QStringLiteral("aliasReport")).toString())},
                                     QStringList(), QStringList(), QStringList(), true);
            } else {
                // An entry with neither id nor alias names no report and gets no tab.
                continue;
            }
            if (reportsUnit->getDataItemsCount() == 0)
                continue;
            // The id is read back from the record, so that the queries and parameters below are
            // found also when the report was asked for by alias.
            const DBSerial recordId = reportsUnit->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong();
            // The report's own right, whoever asked for it and by what.
            const QString refused = ReportExecutorProcedureBusinessLogic::reportRefusal(
                reportsUnit->getObjectFieldValue(QStringLiteral("Псевдоним"), 0).toString(),
                reportsUnit->getObjectFieldValue(QStringLiteral("Наименование"), 0).toString());
            // A refused report is logged and shown to the user, and the loop goes on: the other
            // reports of the list still get their tabs.
            if (!refused.isEmpty()) {
                ZV_LOG(Log::ErrorMessages) << "ReportExecutorWidget::Report refused" << recordId;
                if (systemUtils)
                    systemUtils->showErrorMessage(refused, QString(), QString(), QString(), 0, 3);
                continue;
            }
            auto *report = new ReportPrint(formObject->getWidget(), this);
            // The page talks to its ReportPrint, and these connections pass its signals on to the
            // window, which owns the buttons and tabs that all reports share.
            connect(report, &ReportPrint::excelStep, this, &ReportExecutorWidget::excelStep);
            connect(report, &ReportPrint::disableQTButtons, this, &ReportExecutorWidget::disableQTButtons);
            connect(report, &ReportPrint::enableQTButtons, this, &ReportExecutorWidget::enableQTButtons);
            connect(report, &ReportPrint::pageIsRendered_, this, &ReportExecutorWidget::selectedReportInitEnd);
            const QString alias = reportsUnit->getObjectFieldValue(QStringLiteral("Псевдоним"), 0).toString();
            report->reportName = entry.value(QStringLiteral("nameReport")).toString();
            if (report->reportName.isEmpty())
                report->reportName = alias;
            report->reportFileId = reportsUnit->getObjectFieldValue(QStringLiteral("ФайлОтчета"), 0).toULongLong();
            report->reportFileName = reportsUnit->getObjectFieldView(QStringLiteral("ФайлОтчета"), 0);
            report->templateText = reportsUnit->getObjectFieldValue(QStringLiteral("Шаблон"), 0).toString();
            report->dataSources = reportsUnit->getObjectFieldValue(QStringLiteral("ИсточникиДанных"), 0).toString();
            report->reportId = reportId;
            report->reportIndex = index;
            // All reports of the window share one directory; the first call here is what usually
            // creates it.
            report->setRunDirectory(workDirectory());

            queriesUnit->refresh(QStringList{QStringLiteral("Запросы.Ссылка=%1").arg(recordId)}, QStringList(),
                                 QStringList(), QStringList(), true);
            for (int row = 0; row < queriesUnit->getDataItemsCount(); ++row)
                report->requests.insert(queriesUnit->getObjectFieldValue(QStringLiteral("Наименование"), row).toString(),
                                        decodeQueryText(queriesUnit->getObjectFieldValue(QStringLiteral("ТекстЗапроса"), row)));

            // Splits each parameter's map in two: the three object keys go into parameterObjects
            // under the parameter's name, all other keys into extra, under their own names. For
            // {"p": {"idObject": 5, "Year": 2020}}, parameterObjects gets "p" with id 5 and extra
            // gets {"Year": 2020}. When two parameters bring the same extra key, the later one in
            // key order stays.
            QVariantMap extra;
            const QVariantMap parameters = entry.value(QStringLiteral("parameters")).toMap();
            for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
                const QVariantMap value = it.value().toMap();
                ReportPrint::ParameterObject object;
                object.idObject = value.value(QStringLiteral("idObject")).toULongLong();
                object.uuidObject = value.value(QStringLiteral("uuidObject")).toString();
                object.viewObject = value.value(QStringLiteral("viewObject")).toString();
                report->parameterObjects.insert(it.key(), object);
                for (auto key = value.cbegin(); key != value.cend(); ++key) {
                    if (key.key() != QLatin1String("idObject") && key.key() != QLatin1String("uuidObject")
                        && key.key() != QLatin1String("viewObject"))
                        extra.insert(key.key(), key.value());
                }
            }
            // The extra values take the place of the stored defaults of the parameters they name.
            report->defaultParams = getDefaultParams(recordId, extra);
            report->typesData = types;
            // The tab shows the report's name: the caller's when it gives
            // one of its own, else the record's, its alias only when the
            // record has no name (a print form's mapping names the report
            // by its alias).
            const QString recordName = reportsUnit->getObjectFieldValue(QStringLiteral("Наименование"), 0).toString();
            // With alias "inv" and record name "Invoice", a caller that gives no name or "inv"
            // gets the tab "Invoice", while reportName stays "inv". A caller that gives "March"
            // keeps "March".
            QString caption = report->reportName;
            if ((caption.isEmpty() || caption == alias) && !recordName.trimmed().isEmpty())
                caption = recordName;
            if (caption != report->reportName)
                report->shownName = caption;
            // Tab and report are added in step, so a tab's index is also the report's index in
            // reportsList. The slots and replaceView() rely on this. Appending first would let the
            // tab signal of addTab() find a report that has no view yet.
            attachPage(report, false, caption);
            reportsList.append(report);
        }
        // The first tab is current already, so no later tab change would load its page; it has to
        // be started here.
        if (!reportsList.isEmpty() && reportsList.first()->webView)
            reportsList.first()->webView->load(reportPageUrl);
        if (systemUtils)
            systemUtils->hideWaitDialog(QString(), true);
    }
    // Stands outside the test for both units, so that a unit found without the other is given back
    // too.
    if (objectDataHelper) {
        if (reportsUnit)
            objectDataHelper->deleteObjectDataUnit(reportsUnit, false, true);
        if (queriesUnit)
            objectDataHelper->deleteObjectDataUnit(queriesUnit, false, true);
    }
    if (tabs->count() > 0)
        tabs->setCurrentIndex(0);
    formObject->refreshWidget();
    if (!directExcelMode) {
        formObject->showWidget();
        return;
    }
    formObject->showWidget();
    if (reportsList.isEmpty())
        return;
    ReportPrint *first = reportsList.first();
    // Loading is asynchronous, so a local event loop waits for the page. A page already rendered
    // is not waited for, as its signal has passed and the loop might not end.
    if (!first->pageRendered) {
        QEventLoop loop;
        connect(first, &ReportPrint::pageIsRendered_, &loop, &QEventLoop::quit);
        // A page error ends the wait as well, so pageRendered is tested again before the export is
        // started.
        connect(this, &ReportExecutorWidget::webOperationConnectionEnded, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (first->pageRendered)
        on_excelExportAll_clicked();
    // The direct mode has no window to close: its work is done.
    deleteLater();
}

void ReportExecutorWidget::attachPage(ReportPrint *report, bool load)
{
    attachPage(report, load, report->reportName);
}

// Gives the report a view in a new tab, with a page and a channel of its own. The view belongs to
// the form's widgets, while the page has no parent and must be deleted explicitly, as
// replaceView() and the destructor do. The channel is the page's child and goes with it.
void ReportExecutorWidget::attachPage(ReportPrint *report, bool load, const QString &caption)
{
    BaseWebPage::prepareEngine();
    auto *view = new QWebEngineView(formObject ? formObject->getWidget() : nullptr);
    auto *page = new QWebEnginePage();
    // The channel script, the channel and its object are all in place before the page is loaded,
    // so its scripts can use them from the start.
    BaseWebPage::addChannelScript(page);
    view->setPage(page);
    tabs->addTab(view, caption.isEmpty() ? report->reportName : caption);
    auto *channel = new QWebChannel(page);
    page->setWebChannel(channel);
    // Scripts in the page reach the report under the name "QT". replaceView() must register the
    // same name, as it loads the same page.
    channel->registerObject(QStringLiteral("QT"), report);
    report->webView = view;
    report->webPage = page;
    if (load)
        view->load(reportPageUrl);
}

// Puts a fresh view and page in place of the report's old ones, at the same tab position. With
// load false the new page stays empty until tabs_currentChanged() sees its empty address and loads
// it. The current tab may change on the way; restoring it is left to the caller.
void ReportExecutorWidget::replaceView(ReportPrint *report, bool load)
{
    // Deleting the current view makes the tab widget choose another tab and signal it. Without the
    // flag, tabs_currentChanged() would take that for the user's choice and start replacing pages
    // in the middle of this replacement.
    busy = true;
    // The position comes from the list, which has the same order as the tabs. For a report not in
    // the list it is -1, and insertTab() then appends.
    const int position = reportsList.indexOf(report);
    if (report->webPage)
        report->webPage->deleteLater();
    delete report->webView;
    // Cleared at once, so that code testing these pointers, such as runOnPage(), does not reach
    // the deleted view or the page about to go.
    report->webView = nullptr;
    report->webPage = nullptr;
    busy = false;
    BaseWebPage::prepareEngine();
    auto *view = new QWebEngineView(formObject ? formObject->getWidget() : nullptr);
    auto *page = new QWebEnginePage();
    BaseWebPage::addChannelScript(page);
    view->setPage(page);
    auto *channel = new QWebChannel(page);
    page->setWebChannel(channel);
    channel->registerObject(QStringLiteral("QT"), report);
    // Inserting a tab can change the current one as well, so the handler is kept out here too.
    busy = true;
    // The new view keeps the tab's caption (the record's name where the
    // report's own is its alias).
    tabs->insertTab(position, view, report->caption());
    busy = false;
    report->webView = view;
    report->webPage = page;
    if (load)
        view->load(reportPageUrl);
}

void ReportExecutorWidget::onCloseCompleted()
{
    deleteLater();
}

// ---- buttons -------------------------------------------------------------------------------------

void ReportExecutorWidget::setButtonsEnabled(bool enabled)
{
    // Switches the buttons together with all tabs but the current one: while a page is at work the
    // user can neither start something else nor leave its tab.
    for (ObjectWidget *button : qAsConst(buttons)) {
        if (button)
            button->setEnabled(enabled);
    }
    if (!tabs)
        return;
    for (int i = 0; i < tabs->count(); ++i) {
        if (i != tabs->currentIndex())
            tabs->setTabEnabled(i, enabled);
    }
    // Painted at once, since the caller may go on with long work before the event loop gets to
    // paint.
    tabs->repaint();
}

void ReportExecutorWidget::disableQTButtons()
{
    // A print run, or an export of all reports until its workbook is
    // written, goes from page to page: the buttons stay as they are.
    if (excelAllRunning || (excel && excel->isAllRunning()))
        return;
    setButtonsEnabled(false);
}

void ReportExecutorWidget::enableQTButtons()
{
    setButtonsEnabled(true);
}

// Starts the script and returns without waiting for it or its result. A report without a page is
// passed over, as during a replacement.
void ReportExecutorWidget::runOnPage(ReportPrint *report, const QString &script)
{
    if (report && report->webPage)
        report->webPage->runJavaScript(script);
}

void ReportExecutorWidget::on_printButton_clicked()
{
    // The buttons go off before the script is sent. They come back when the page's ReportPrint
    // emits enableQTButtons.
    disableQTButtons();
    if (tabs && tabs->currentIndex() >= 0 && tabs->currentIndex() < reportsList.size())
        runOnPage(reportsList.at(tabs->currentIndex()), QStringLiteral("showParam();"));
}

void ReportExecutorWidget::on_btnBuildReport_clicked()
{
    // Unlike the print button, this one does not disable the buttons itself before it runs the
    // script.
    if (tabs && tabs->currentIndex() >= 0 && tabs->currentIndex() < reportsList.size()
        && reportsList.at(tabs->currentIndex())->webView)
        runOnPage(reportsList.at(tabs->currentIndex()), QStringLiteral("hiddenParam(true, false);"));
}

void ReportExecutorWidget::tabs_currentChanged(int index)
{
    if (busy || !tabs)
        return;
    // The tab left behind (but the first) gives its page up; the tab taken
    // loads its page when it has none yet.
    const int left = currentTabIndex;
    // The signal brings only the new index, so the old one has to be read before it is
    // overwritten.
    currentTabIndex = index;
    // Tab 0 keeps its page for good, and during a run every page is kept, since runActive blocks
    // the replacement.
    if (left > 0 && left < reportsList.size() && left != index && !runActive) {
        ReportPrint *report = reportsList.at(left);
        // Reset because the new page has rendered nothing yet; code that waits for the page goes
        // by this flag.
        report->pageRendered = false;
        replaceView(report, false);
        busy = true;
        // The replacement has moved the tabs. Going from 2 to 3, deleting the view of 2 shifts tab
        // 3 down to 2 and inserting the new view pushes it back to 3, so the user's choice is set
        // again, with the handler kept out.
        tabs->setCurrentIndex(index);
        busy = false;
    }
    if (index >= 0 && index < reportsList.size()) {
        ReportPrint *report = reportsList.at(index);
        // Nothing can be started on a page that is still loading; the page
        // enables the buttons again once it is ready. A page asked to load
        // (its load still on the way) is not asked again.
        if (report->webView && report->webPage && report->webPage->url().fileName().isEmpty()
            && report->webPage->requestedUrl().fileName().isEmpty()) {
            disableQTButtons();
            report->webView->load(reportPageUrl);
        }
    }
}

// Makes the empty work file first and only then asks the page to start producing its data. True
// means that the file was made, not that the data is there: the script runs on after the return.
bool ReportExecutorWidget::creatingWorkFile(ReportPrint *report)
{
    if (!report)
        return false;
    if (!report->createEmptyWorkFile()) {
        if (systemUtils)
            systemUtils->showInformationMessage(
                QStringLiteral("Отказ доступа к временным файлам!"),
                QStringLiteral("Отсутвуют права на чтение или запись файлов во временном каталоге приложения для выполнения печати."));
        return false;
    }
    if (report->webPage) {
        // The callback may come long after this call, even when the window is gone, so it captures
        // nothing and uses only the global systemUtils.
        report->webPage->runJavaScript(QStringLiteral("StartGetDocPdfArrayFromIndexMatrix();"), [](const QVariant &result) {
            if (result.toString() == QLatin1String("breakUser") && systemUtils)
                systemUtils->showInformationMessage(QStringLiteral("Обработка данных печати прервана пользователем!"));
        });
    }
    return true;
}

void ReportExecutorWidget::clearDataWorkCurrentListReport(bool needRemoveWorkFiles, int currentReportNumber)
{
    if (!needRemoveWorkFiles)
        return;
    // -1 stands for the last selected report; 2 removes the files of reports 0, 1 and 2. With
    // nothing selected the range becomes 0 to -1, which removeDataFiles() turns down.
    removeDataFiles(0, currentReportNumber == -1 ? selectedReports.size() - 1 : currentReportNumber);
}

// Removes the work files of the selected reports from start to end, both included and in either
// order. The numbers are positions in selectedReports, not tabs. A range reaching outside the list
// removes nothing and gives false.
bool ReportExecutorWidget::removeDataFiles(int startReportNumber, int endReportNumber)
{
    if (endReportNumber < startReportNumber)
        std::swap(startReportNumber, endReportNumber);
    if (startReportNumber < 0 || endReportNumber < 0 || startReportNumber >= selectedReports.size()
        || endReportNumber >= selectedReports.size())
        return false;
    bool gone = true;
    for (int i = startReportNumber; i <= endReportNumber; ++i) {
        ReportPrint *report = selectedReports.at(i);
        // A report that never had a work file has nothing to remove and does not count as a
        // failure.
        if (!report || report->workFile.fileName().isEmpty())
            continue;
        // Closed first, because Windows does not let an open file be removed.
        if (report->workFile.isOpen())
            report->workFile.close();
        QFile::remove(report->workFile.fileName());
        // The answer rests on whether the file still exists, not on what remove() returned, so a
        // file that was already missing counts as gone. One that stays does not stop the others
        // from being removed.
        if (QFileInfo::exists(report->workFile.fileName()))
            gone = false;
    }
    return gone;
}

void ReportExecutorWidget::writeDataToFile(QString path, QByteArray data, bool makePath)
{
    // Only inside the dialog's own directory. A page writes a file in
    // chunks, so each call adds its bytes to the end. A file that cannot be
    // opened is passed over; one that takes a chunk only in part (a full
    // disk) goes, and its later chunks are refused: they would make a new
    // file of the rest that passes for the whole.
    const QString dir = workDirectory();
    // cleanPath() resolves ".." before the comparison: in /tmp/run-a, the path "../x" becomes
    // /tmp/x and is refused. The slash added to the prefix below keeps out a neighbour such as
    // /tmp/run-ab.
    const QString clean = QDir::cleanPath(QDir(dir).absoluteFilePath(path));
    if (dir.isEmpty() || !clean.startsWith(dir + QLatin1Char('/')) || cutShortFiles.contains(clean))
        return;
    if (makePath)
        QDir().mkpath(QFileInfo(clean).absolutePath());
    if (reportfilechunk::append(clean, data, QDir(dir).relativeFilePath(clean), "ReportExecutorWidget::writeDataToFile:")
        == reportfilechunk::Outcome::CutShort)
        cutShortFiles.insert(clean);
}

// ---- answers shared with the pages ---------------------------------------------------------------

QString ReportExecutorWidget::isQTMode()
{
    return QStringLiteral("1");
}

QString ReportExecutorWidget::isLinux()
{
    return QStringLiteral("0");
}

QString ReportExecutorWidget::getReloadedLoaderIndicatorFullPath()
{
    return systemUtils ? systemUtils->getGifImage(QStringLiteral("circul")) : QString();
}

int ReportExecutorWidget::onlyConditionNeeded()
{
    return 0;
}

bool ReportExecutorWidget::cellsListSort(QVariant value1, QVariant value2)
{
    // Compares as numbers, so 9 comes before 10; a cell without "coord_x" counts as 0. Equal cells
    // give false both ways, as a sort's comparison must.
    return value1.toMap().value(QStringLiteral("coord_x")).toInt() < value2.toMap().value(QStringLiteral("coord_x")).toInt();
}

bool ReportExecutorWidget::lessThenByOrder(QVariantMap type1, QVariantMap type2)
{
    return zvweb::typeEntryLess(type1, type2);
}

QVariantMap ReportExecutorWidget::getTypesData()
{
    return zvweb::pageTypesData(zvweb::PageTypeForm::Report);
}

// Describes the report's parameters in the shape of a query answer: {"queryResult": {"views": [one
// map per parameter]}}. When the helpers or the data unit are missing, the same shape comes back
// with an empty list, so the reader needs no separate case.
QVariantMap ReportExecutorWidget::getDefaultParams(DBSerial idReport, QVariantMap userReportParams)
{
    const QVariantMap empty{{QStringLiteral("queryResult"), QVariantMap{{QStringLiteral("views"), QVariantList()}}}};
    if (!objectHelper || !objectDataHelper)
        return empty;
    const ObjectHelper::ObjectInfo part = objectHelper->getObjectByAlias(
        QStringLiteral("ПараметрыЗапросов"), ObjectHelper::ObjectInfo(QStringLiteral("part_table")),
        ObjectHelper::ObjectInfo(QStringLiteral("part_tables")));
    // An objectId of 0 means that the parameter table was not found, and no unit is asked for.
    ObjectDataUnit *unit = part.objectId ? objectDataHelper->getContentDataUnit(
                                               part, ObjectHelper::ObjectInfo(),
                                               ObjectHelper::ObjectInfo(QStringLiteral("forReportExecutorWidget")))
                                         : nullptr;
    if (!unit)
        return empty;
    unit->refresh(QStringList{QStringLiteral("ПараметрыЗапросов.Ссылка.Код=%1").arg(idReport)}, QStringList(),
                  QStringList(), QStringList(), true);
    QVariantList views;
    for (int row = 0; row < unit->getDataItemsCount(); ++row) {
        const auto field = [unit, row](const char *name) { return unit->getObjectFieldValue(QString::fromUtf8(name), row); };
        QVariantMap description{{QStringLiteral("Код"), field("Код")},
                                {QStringLiteral("Ссылка"), field("Ссылка")},
                                {QStringLiteral("Тип"), field("Тип")},
                                {QStringLiteral("Параметр"), field("Параметр").toString()},
                                {QStringLiteral("УУИД"), field("УУИД")},
                                {QStringLiteral("ТипUuid"), field("ТипUuid")},
                                {QStringLiteral("Обязательный"), field("Обязательный")},
                                {QStringLiteral("Список"), field("Список")}};
        const QString name = description.value(QStringLiteral("Параметр")).toString();
        // A value from the caller replaces the stored default of the parameter with the same name.
        // A name that matches no parameter is ignored, since only the rows of the table are
        // walked.
        if (userReportParams.contains(name)) {
            description.insert(QStringLiteral("ЗначениеПоУмолчанию"), userReportParams.value(name));
            // The stored code and UUID belong to the default that was just replaced, so they are
            // emptied; left in place they would point to another object than the new value.
            description.insert(QStringLiteral("ЗначениеПоУмолчаниюКод"), QString());
            description.insert(QStringLiteral("ЗначениеПоУмолчаниюКодУуид"), QString());
        } else {
            description.insert(QStringLiteral("ЗначениеПоУмолчанию"), field("ЗначениеПоУмолчанию"));
            description.insert(QStringLiteral("ЗначениеПоУмолчаниюКод"), field("ЗначениеПоУмолчаниюКод"));
            description.insert(QStringLiteral("ЗначениеПоУмолчаниюКодУуид"), field("ЗначениеПоУмолчаниюКодУуид"));
        }
        views.append(description);
    }
    return QVariantMap{{QStringLiteral("queryResult"), QVariantMap{{QStringLiteral("views"), views}}}};
}
