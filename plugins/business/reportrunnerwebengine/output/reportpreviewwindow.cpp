/*
 * Shows the pages of a report run in Qt's print preview dialog and adds the program's own buttons
 * to its tool bar. setRun() must come first, as create() makes nothing without a job; create()
 * then builds a fresh dialog on the job's printer, and execPreviewPrintReport() also runs it. When
 * the dialog wants pages it emits paintRequested, and printPreview() has the job draw the reports
 * again. The two toggles write their state into the job and ask for such a redraw.
 */
#include "reportpreviewwindow.h"

#include "systemutils.h"

#include "reportprintjob.h"
#include "reportprintlayout.h"

#include "stylehelper.h"

#include <QAction>
#include <QMainWindow>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QSizePolicy>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

// The standard actions of the preview tool bar, known by their captions:
// the program's (Russian) translation and the toolkit's own texts.
enum StandardAction {
    FitWidth, FitPage, Portrait, Landscape, FirstPage, PreviousPage, NextPage, LastPage, SinglePage,
    FacingPages, AllPages, PageSetup, Print, ZoomOut, ZoomIn, StandardActionCount
};

struct Caption
{
    const char *russian;
    const char *english;
    const char *icon;
};

// The rows follow the order of StandardAction, because standardAction() returns a row number that
// is used as the enum value. A row moved here without the enum would make one action pass for
// another.
const Caption captions[StandardActionCount] = {
    {"По ширине", "Fit width", "menu/reportFitToPageWidth"},
    {"На всю страницу", "Fit page", nullptr},
    {"Книжная", "Portrait", "menu/reportPortraitOrientation"},
    {"Альбомная", "Landscape", "menu/reportLandscapeOrientation"},
    {"Первая страница", "First page", "menu/reportToFirstPage"},
    {"Предыдущая страница", "Previous page", "menu/reportPrevious"},
    {"Следующая страница", "Next page", "menu/reportNext"},
    {"Последняя страница", "Last page", "menu/reportBackToLast"},
    {"Показать одну страницу", "Show single page", "menu/reportOnePage"},
    {"Показать титульные страницы", "Show facing pages", "menu/reportMultiplePages"},
    {"Показать обзор всех страниц", "Show overview of all pages", "menu/reportAllPages"},
    {"Параметры страницы", "Page setup", "menu/reportPageOptions"},
    {"Печать", "Print", "menu/reportExecutorPrint"},
    {"Уменьшить", "Zoom out", "menu/reportZoomOut"},
    {"Увеличить", "Zoom in", "menu/reportZoomIn"},
};

// Gives the row whose Russian or English caption equals the action's text, or -1. The match is
// exact and minds case once the & of keyboard shortcuts is dropped, so "&Print" is found as
// "Print".
int standardAction(const QAction *action)
{
    const QString text = action->text().remove(QLatin1Char('&'));
    const QString tip = action->toolTip().remove(QLatin1Char('&'));
    // Qt derives the tool tip from the text when none is set, so the two agree for a plain action;
    // one whose tool tip says something else is skipped.
    if (text != tip)
        return -1;
    for (int i = 0; i < StandardActionCount; ++i)
        if (text == QString::fromUtf8(captions[i].russian) || text == QLatin1String(captions[i].english))
            return i;
    return -1;
}

QIcon programIcon(const char *name)
{
    return styleHelper ? styleHelper->getIcon(QString::fromLatin1(name)) : QIcon();
}

} // namespace

ReportPreviewWindow::ReportPreviewWindow(QObject *parent) : QObject(parent) {}

// The dialog is made without a parent, so it has to be deleted here. If it is already gone, the
// QPointer gives null and nothing happens.
ReportPreviewWindow::~ReportPreviewWindow()
{
    delete dialog.data();
}

// Only the pointers are kept and this class never deletes them: the job and the layouts have to
// live as long as the preview can redraw, which each refresh or toggle does again.
void ReportPreviewWindow::setRun(ReportPrintJob *printJob, const QList<ReportPrintLayout *> &runReports)
{
    job = printJob;
    reports = runReports;
}

QPrintPreviewDialog *ReportPreviewWindow::create()
{
    if (!job)
        return nullptr;
    // An earlier print to a file leaves the printer on PDF output, see ReportPrintJob::print().
    job->printer()->setOutputFormat(QPrinter::NativeFormat);
    // The tool bar and its buttons go with the old dialog, so the QPointers to both toggles turn
    // null here.
    delete dialog.data();
    dialog = new QPrintPreviewDialog(job->printer(), nullptr,
                                     Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                                         | Qt::WindowCloseButtonHint);
    // A new window starts unchecked: so do the states the passes read.
    job->widthCompression = false;
    job->columnCarry = false;
    widget = nullptr;
    // The main window is sought among the direct children, then the preview widget and the tool
    // bar inside it. If no tool bar turns up, the window has none of the program's buttons and
    // both toggles stay null.
    for (QObject *child : dialog->children()) {
        auto *mainWindow = qobject_cast<QMainWindow *>(child);
        if (!mainWindow)
            continue;
        for (QObject *inner : mainWindow->children()) {
            if (auto *preview = qobject_cast<QPrintPreviewWidget *>(inner))
                widget = preview;
            else if (auto *toolBar = qobject_cast<QToolBar *>(inner))
                rearrangeToolBar(toolBar);
        }
    }
    // The toolkit's dialog keeps its preview widget directly below itself.
    if (!widget)
        widget = dialog->findChild<QPrintPreviewWidget *>();
    dialog->setWindowTitle(QStringLiteral("Предварительный просмотр печати"));
    dialog->setGeometry(100, 100, 1000, 700);
    connect(dialog.data(), &QPrintPreviewDialog::paintRequested, this, &ReportPreviewWindow::printPreview);
    return dialog;
}

// False when no job is set. True says that the window was closed, not that anything was printed.
// The closed dialog is kept until the next create() or the destructor.
bool ReportPreviewWindow::execPreviewPrintReport()
{
    if (!create())
        return false;
    dialog->exec();
    return true;
}

QPrintPreviewDialog *ReportPreviewWindow::previewDialog() const
{
    return dialog;
}

QPrintPreviewWidget *ReportPreviewWindow::previewWidget() const
{
    return widget;
}

QToolButton *ReportPreviewWindow::widthCompressionToggle() const
{
    return widthToggle;
}

QToolButton *ReportPreviewWindow::columnCarryToggle() const
{
    return carryToggle;
}

QToolButton *ReportPreviewWindow::makeButton(QToolBar *toolBar, const QString &objectName, const QString &text,
                                             const QString &toolTip, const QString &icon, bool checkable,
                                             int fallbackIcon)
{
    auto *button = new QToolButton(toolBar);
    button->setObjectName(objectName);
    button->setText(text);
    button->setToolTip(toolTip);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setCheckable(checkable);
    QIcon themed = styleHelper ? styleHelper->getIcon(icon) : QIcon();
    // Without the theme's icon a standard one keeps the button small.
    if (themed.isNull())
        themed = toolBar->style()->standardIcon(QStyle::StandardPixmap(fallbackIcon));
    button->setIcon(themed);
    return button;
}

// Inserts the items one after another before the fit-width action, so the order of the place()
// calls is the order on screen. The standard tool bar ends up as print, refresh, both toggles,
// orientation, page set-up, PDF, page navigation, single page, fit width, facing pages, all pages,
// spacer and zoom. Without a fit-width action place() moves nothing and the program's buttons go
// to the end.
void ReportPreviewWindow::rearrangeToolBar(QToolBar *toolBar)
{
    toolBar->setIconSize(QSize(26, 26));
    QAction *known[StandardActionCount] = {};
    QList<QAction *> unnamed;
    QAction *front = nullptr;
    for (QAction *action : toolBar->actions()) {
        // Entries with neither text nor tool tip can be told apart only by position, so they are
        // kept in tool bar order; the indexes given to entry() below rely on it.
        if (action->text().isEmpty() && action->toolTip().isEmpty()) {
            unnamed.append(action);
            continue;
        }
        const int which = standardAction(action);
        if (which < 0)
            continue;
        known[which] = action;
        if (which == FitPage) {
            action->setVisible(false);
            continue;
        }
        // The program's icon where the theme has one; the toolkit's stays
        // otherwise.
        if (captions[which].icon) {
            const QIcon icon = programIcon(captions[which].icon);
            if (!icon.isNull())
                action->setIcon(icon);
        }
        // The last of the three in tool bar order wins: with zoom out, zoom in, print, front is
        // print and the zoom buttons stay where they are.
        if (which == Print || which == ZoomOut || which == ZoomIn)
            front = action;
    }
    QAction *anchor = known[FitWidth];
    auto place = [toolBar, anchor](QAction *action) {
        // Qt takes an action that is already on the tool bar out before inserting it, so this
        // moves it and makes no second entry.
        if (anchor && action && action != anchor)
            toolBar->insertAction(anchor, action);
    };
    auto placeWidget = [toolBar, anchor](QWidget *w) {
        if (anchor)
            toolBar->insertWidget(anchor, w);
        else
            toolBar->addWidget(w);
    };
    auto entry = [&unnamed](int i) { return i < unnamed.size() ? unnamed.at(i) : nullptr; };

    place(front);
    QToolButton *refresh = makeButton(toolBar, QStringLiteral("updatePreviewButton"),
                                      QStringLiteral("Обновление предпросмотра"),
                                      QStringLiteral("Обновление предпросмотра печати"),
                                      QStringLiteral("menu/reportRefresh"), false, QStyle::SP_BrowserReload);
    connect(refresh, &QToolButton::clicked, this, &ReportPreviewWindow::updatePreview);
    placeWidget(refresh);
    if (entry(0) && known[PreviousPage])
        place(entry(0));

    widthToggle = makeButton(toolBar, QStringLiteral("printPrinterWidthCompressionButton"),
                             QStringLiteral("Маштабирование по ширине"), QStringLiteral("Маштабирование по ширине"),
                             QStringLiteral("menu/reportScalingByWidth"), true, QStyle::SP_TitleBarMaxButton);
    // clicked arrives after the checked state has changed, so the slot reads the new value;
    // setChecked() does not trigger it.
    connect(widthToggle.data(), &QToolButton::clicked, this,
            &ReportPreviewWindow::widthCompressionButtonButtonClicked);
    placeWidget(widthToggle);

    carryToggle = makeButton(toolBar, QStringLiteral("isRedefineBreakdownButton"),
                             QStringLiteral("Режим переноса колонок"),
                             QStringLiteral("Включить режим переноса колонок"),
                             QStringLiteral("tree_table_field_groups"), true, QStyle::SP_FileDialogListView);
    connect(carryToggle.data(), &QToolButton::clicked, this, &ReportPreviewWindow::isRedefineBreakdownButtonClicked);
    placeWidget(carryToggle);
    place(known[Portrait]);
    place(known[Landscape]);
    place(known[PageSetup]);

    QToolButton *pdf = makeButton(toolBar, QStringLiteral("printPdfButton"), QStringLiteral("Экспорт в Pdf"),
                                  QStringLiteral("Экспорт в Pdf"), QStringLiteral("menu/reportExportPdfPanel"),
                                  false, QStyle::SP_DialogSaveButton);
    connect(pdf, &QToolButton::clicked, this, &ReportPreviewWindow::printPdfButton);
    placeWidget(pdf);
    place(entry(2));
    place(known[FirstPage]);
    place(known[PreviousPage]);
    place(entry(4));
    place(known[NextPage]);
    place(known[LastPage]);
    place(entry(3));
    place(known[SinglePage]);

    // The standard tool bar has seven unnamed entries; a tool bar with fewer
    // keeps the ones it has where they are.
    if (QAction *zoomField = entry(1)) {
        if (known[FacingPages])
            toolBar->insertAction(zoomField, known[FacingPages]);
        if (known[AllPages])
            toolBar->insertAction(zoomField, known[AllPages]);
        auto *spacer = new QWidget(toolBar);
        // The spacer takes up the free width and pushes the zoom field and what follows it to the
        // right.
        spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        toolBar->insertWidget(zoomField, spacer);
    }
    if (unnamed.size() >= 7) {
        toolBar->removeAction(unnamed.at(6));
        toolBar->removeAction(unnamed.at(5));
    }
}

// The preview's pages, and its print: into a PDF file chosen there the
// pass goes through the PDF export's checks, a cut file is told.
void ReportPreviewWindow::printPreview(QPrinter *)
{
    // The printer passed in is not needed: the dialog was made on the job's printer, and the job
    // draws on that one.
    if (!job)
        return;
    QString error;
    // A pass that only draws pages leaves error empty even when it returns false; the text comes
    // from the PDF export, so the message box appears for a failed file.
    if (!job->print(reports, &error) && !error.isEmpty() && systemUtils)
        systemUtils->showErrorMessage(QStringLiteral("Ошибка печати отчета в файл"), error, QString(),
                                      QStringLiteral("Внимание"), 0, 3);
}

void ReportPreviewWindow::updatePreview()
{
    // The widget asks for its pages again through paintRequested, so this call leads back to
    // printPreview() and costs a whole drawing pass.
    if (widget)
        widget->updatePreview();
}

void ReportPreviewWindow::widthCompressionButtonButtonClicked()
{
    if (reports.isEmpty() || !job || !widthToggle)
        return;
    job->widthCompression = widthToggle->isChecked();
    widthToggle->setToolTip(job->widthCompression ? QStringLiteral("Установить оригинальный маштаб")
                                                  : QStringLiteral("Маштабирование по ширине"));
    // No factor of the last pass may stay; the job recalculates it in the next pass while
    // widthCompression is on.
    for (ReportPrintLayout *report : qAsConst(reports))
        if (report)
            report->widthCoef = 1.0;
    updatePreview();
}

void ReportPreviewWindow::isRedefineBreakdownButtonClicked()
{
    if (reports.isEmpty() || !job || !carryToggle)
        return;
    job->columnCarry = carryToggle->isChecked();
    carryToggle->setToolTip(job->columnCarry ? QStringLiteral("Отключить режим переноса колонок")
                                             : QStringLiteral("Включить режим переноса колонок"));
    // The pass sets this again from job->columnCarry, which is therefore the value that counts.
    for (ReportPrintLayout *report : qAsConst(reports))
        if (report)
            report->columnCarryPending = job->columnCarry;
    updatePreview();
}

void ReportPreviewWindow::printPdfButton()
{
    // The export itself is left to the receiver of the signal; with none connected a click does
    // nothing.
    emit pdfExportRequested();
}
