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
#include <QTreeWidgetItemIterator>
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

namespace {

// The selection tree keeps the report's position in the reports list under
// this role; the select-all item keeps "allChecked" there.
constexpr int reportPositionRole = 1;

bool isSelectAll(const QTreeWidgetItem *item)
{
    return item->data(0, reportPositionRole).toString() == QLatin1String("allChecked");
}

} // namespace

QList<ReportPrint *> ReportExecutorWidget::showSelectedReportForPrintDialog(QList<ReportPrint *> reportPrintListSelected)
{
    auto *dialog = new QDialog(tabs ? static_cast<QWidget *>(tabs) : (formObject ? formObject->getWidget() : nullptr));
    dialog->setWindowTitle(QStringLiteral("Выбор отчетов для печати"));
    dialog->setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    dialog->setObjectName(QStringLiteral("selectedReportsForPrintDialog"));
    dialog->setModal(true);
    dialog->resize(400, 600);
    auto *layout = new QVBoxLayout(dialog);
    layout->setObjectName(QStringLiteral("reportSelectedDialogLayout"));
    auto *tree = new QTreeWidget(dialog);
    tree->setObjectName(QStringLiteral("listReportPrintTreeWidget"));
    tree->setAlternatingRowColors(true);
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setItemsExpandable(true);
    tree->setAllColumnsShowFocus(true);
    tree->setColumnCount(1);
    tree->setHeaderLabels(QStringList{QStringLiteral("Список отчетов доступных для печати")});
    tree->setDragEnabled(false);
    tree->setAcceptDrops(false);
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->invisibleRootItem()->setFlags(Qt::NoItemFlags);
    auto *all = new QTreeWidgetItem(tree, QStringList{QStringLiteral("Выбрать все")});
    all->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    all->setData(0, reportPositionRole, QStringLiteral("allChecked"));
    all->setCheckState(0, Qt::Unchecked);
    all->setExpanded(true);
    connect(tree, &QTreeWidget::itemChanged, this, &ReportExecutorWidget::listReportPrintTreeWidgetItemChanged);
    for (int i = 0; i < reportsList.size(); ++i) {
        ReportPrint *report = reportsList.at(i);
        auto *item = new QTreeWidgetItem(all);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setText(0, report->reportName);
        item->setToolTip(0, report->reportName);
        item->setData(0, reportPositionRole, i);
        item->setCheckState(0, reportPrintListSelected.contains(report) ? Qt::Checked : Qt::Unchecked);
    }
    all->setCheckState(0, Qt::Checked);
    tree->resizeColumnToContents(0);
    layout->addWidget(tree);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, dialog);
    box->setObjectName(QStringLiteral("okAndCancelButtonBox"));
    connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(box);
    QList<ReportPrint *> chosen;
    if (dialog->exec() == QDialog::Accepted) {
        for (QTreeWidgetItemIterator it(all); *it; ++it) {
            if ((*it)->checkState(0) != Qt::Checked)
                continue;
            ReportPrint *report = reportsList.value((*it)->data(0, reportPositionRole).toInt());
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
    if (!item)
        return;
    QTreeWidget *tree = item->treeWidget();
    // The marks set here must not come back through itemChanged.
    const bool blocked = tree ? tree->blockSignals(true) : false;
    const auto setChildren = [](QTreeWidgetItem *parent, Qt::CheckState state) {
        for (int i = 0; i < parent->childCount(); ++i)
            parent->child(i)->setCheckState(0, state);
    };
    if (isSelectAll(item)) {
        if (item->checkState(0) == Qt::Checked) {
            setChildren(item, Qt::Checked);
        } else {
            bool someUnchecked = false;
            for (int i = 0; i < item->childCount(); ++i)
                someUnchecked = someUnchecked || item->child(i)->checkState(0) == Qt::Unchecked;
            if (!someUnchecked)
                setChildren(item, Qt::Unchecked);
        }
    } else if (QTreeWidgetItem *parent = item->parent()) {
        bool allMarked = true;
        for (int i = 0; i < parent->childCount(); ++i)
            allMarked = allMarked && parent->child(i)->checkState(0) != Qt::Unchecked;
        if (allMarked) {
            setChildren(parent, Qt::Checked);
            parent->setCheckState(0, Qt::Checked);
        } else if (item->checkState(0) == Qt::Unchecked) {
            parent->setCheckState(0, Qt::Unchecked);
        }
    }
    if (tree)
        tree->blockSignals(blocked);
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
    // A new printer and painter for the run; every selected report draws
    // through it.
    job.reset();
    for (ReportPrint *report : qAsConst(selectedReports))
        report->layout.setJob(&job);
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
