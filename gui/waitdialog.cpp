/*
 * Shows one application-wide wait dialog while a long operation runs on the GUI thread, and lets
 * the user ask that operation to stop. The static functions work on the dialog held in
 * currentWaitDialog: it is created, shown or splashed, given totals, refreshed step by step and
 * finally hidden. Both refresh functions end in updateWaitDialog, which limits redrawing to one
 * pass per interval, delivers events and returns isRunning, so false tells the operation that the
 * user cancelled. Delivered events may delete the dialog, so code that runs after them has to
 * check that it is still alive.
 */
#include "waitdialog.h"

#include "guihelper.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QtMath>

// The one dialog that the static functions share, null while there is none. The creator sets it;
// hideWaitDialog with autoDelete and the destructor clear it.
WaitDialog *WaitDialog::currentWaitDialog = nullptr;

namespace {

// Serves both as the tick of autoUpdateTimer and as the minimum gap between two redraws in
// updateWaitDialog.
const int updateIntervalMsec = 50;
// Longest duration written as text, 24 hours; durationToText returns an empty string above it, and
// the remaining-time label shows an infinity sign instead.
const int dayMsecs = 86400000;

QFont shellFont(int points, bool bold = false)
{
    QFont font(QStringLiteral("MS Shell Dlg 2"), points);
    font.setBold(bold);
    return font;
}

// Minimum and maximum are set to the same size, which pins the frame whatever its size policy is.
// fitWidthToAnimation later replaces the two widths and leaves the heights.
QFrame *makeFrame(QWidget *parent, const char *name, int width, int height, bool fixed = true)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setLineWidth(0);
    frame->setMinimumSize(width, height);
    frame->setMaximumSize(width, height);
    if (fixed)
        frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return frame;
}

QLabel *makeTextLabel(QFrame *frame, QLayout *layout, const char *name)
{
    auto *label = new QLabel(frame);
    label->setObjectName(QLatin1String(name));
    label->setLineWidth(0);
    label->setMinimumSize(300, 24);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    label->setFont(shellFont(10));
    layout->addWidget(label);
    return label;
}

// A frame of the form holding one text label in a layout named after the
// frame (spacing 0, no margins); the label shows its own name as placeholder.
QLabel *makeLabelFrame(QWidget *parent, QFrame *&frame, const char *frameName, int height, bool vertical,
                       const char *labelName, bool fixed = true)
{
    // The frame goes back to the caller through the reference and is not yet in any layout of its
    // parent; setupUi adds it where its row belongs.
    frame = makeFrame(parent, frameName, 300, height, fixed);
    QBoxLayout *layout = vertical ? static_cast<QBoxLayout *>(new QVBoxLayout(frame))
                                  : static_cast<QBoxLayout *>(new QHBoxLayout(frame));
    layout->setObjectName(QLatin1String(frameName) + QStringLiteral("Layout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *label = makeTextLabel(frame, layout, labelName);
    label->setText(QLatin1String(labelName));
    return label;
}

// The label is placed by hand at the frame's origin because the frame has no layout. This lets
// several animation labels of the same size lie on top of each other.
QLabel *makeAnimationLabel(QFrame *frame, const char *name)
{
    auto *label = new QLabel(frame);
    label->setObjectName(QLatin1String(name));
    label->setLineWidth(0);
    label->setGeometry(0, 0, 300, 260);
    label->setMinimumSize(300, 260);
    label->setMaximumSize(300, 260);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The object name matters beyond style sheets: connectSlotsByName uses it to find the button's
// click slot.
QToolButton *makeButton(QFrame *frame, QLayout *layout, const char *name, const QString &text)
{
    auto *button = new QToolButton(frame);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(165, 40);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFont(shellFont(11, true));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setIconSize(QSize(35, 35));
    button->setCursor(Qt::ArrowCursor);
    button->setMouseTracking(false);
    button->setCheckable(false);
    button->setAutoRaise(false);
    button->setArrowType(Qt::NoArrow);
    button->setText(text);
    layout->addWidget(button);
    return button;
}

// Caching keeps decoded frames, which suits the way this dialog moves through a movie: it jumps to
// frames by number, also backwards.
QMovie *makeMovie(const QString &file)
{
    auto *movie = new QMovie(file);
    movie->setCacheMode(QMovie::CacheAll);
    return movie;
}

// Without systemUtils the path is empty; the constructor attaches a movie to its label only after
// checking that it is valid.
QString gifPath(const char *name)
{
    return systemUtils ? systemUtils->getGifImage(QLatin1String(name)) : QString();
}

// The Russian plural of a count: forms for 1, for 2-4 and for the rest,
// with 11-14 taking the last form.
QString unitWord(int n, const char *one, const char *few, const char *many)
{
    // The last two digits are tested before the last one: 12 ends in 2 but takes the last form,
    // while 22 takes the form for 2-4 and 21 the form for 1.
    const int lastTwo = n % 100;
    const int last = n % 10;
    if (lastTwo >= 11 && lastTwo <= 14)
        return QString::fromUtf8(many);
    if (last == 1)
        return QString::fromUtf8(one);
    if (last >= 2 && last <= 4)
        return QString::fromUtf8(few);
    return QString::fromUtf8(many);
}

} // namespace

// The widgets of the form, named as the style sheets address them.
struct WaitDialog::Form
{
    // These pointers do not own the widgets. Each widget has a Qt parent inside the dialog and is
    // destroyed with it.
    QVBoxLayout *verticalLayout = nullptr;
    QFrame *mainFrame = nullptr;
    QFrame *titleFrame = nullptr;
    QLabel *titleLabel = nullptr;
    QFrame *progressFrame = nullptr;
    QLabel *progressLabel = nullptr;
    QFrame *endTimeFrame = nullptr;
    QLabel *endTimeLabel = nullptr;
    QFrame *waitFrame = nullptr;
    QLabel *waitDetailedLabelBackground = nullptr;
    QLabel *waitDetailedLabel = nullptr;
    QLabel *waitLabel = nullptr;
    QFrame *progressDetailedFrame = nullptr;
    QFrame *progressDetailedLabelFrame = nullptr;
    QLabel *progressDetailedLabel = nullptr;
    QFrame *progressCurrentOperationFrame = nullptr;
    QLabel *progressCurrentOperationLabel = nullptr;
    QFrame *elapsedTimeFrame = nullptr;
    QLabel *elapsedTimeLabel = nullptr;
    QFrame *cancelAndhHideButtonFrame = nullptr;
    QToolButton *cancelButton = nullptr;
    QToolButton *hideButton = nullptr;

    // Builds the widget tree once per dialog. The label texts that makeLabelFrame leaves are
    // placeholders, so the show functions clear or hide those labels before the dialog appears.
    void setupUi(QDialog *dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("WaitDialog"));
        dialog->setWindowTitle(QStringLiteral("Внимание"));
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The size leaves room for the 300-wide rows plus two side margins of 15, and for the row
        // heights: 20 + 20 + 24 + 260 + 62, four gaps of 3 and margins of 20 give 418, and the 40
        // of the button row makes 458.
        dialog->setFixedSize(331, 461);
        dialog->setFont(QFont(QStringLiteral("MS UI Gothic")));

        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);
        verticalLayout->setSizeConstraint(QLayout::SetMinimumSize);

        mainFrame = new QFrame(dialog);
        mainFrame->setObjectName(QStringLiteral("mainFrame"));
        mainFrame->setLineWidth(0);
        auto *mainFrameLayout = new QVBoxLayout(mainFrame);
        mainFrameLayout->setObjectName(QStringLiteral("mainFrameLayout"));
        mainFrameLayout->setSpacing(3);
        mainFrameLayout->setContentsMargins(15, 10, 15, 10);

        titleLabel = makeLabelFrame(mainFrame, titleFrame, "titleFrame", 20, false, "titleLabel");
        titleLabel->setFont(shellFont(10, true));
        titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        titleLabel->setText(QStringLiteral("Идет выполнение операции. Подождите..."));
        progressLabel = makeLabelFrame(mainFrame, progressFrame, "progressFrame", 20, true, "progressLabel");
        endTimeLabel = makeLabelFrame(mainFrame, endTimeFrame, "endTimeFrame", 24, false, "endTimeLabel");

        waitFrame = makeFrame(mainFrame, "waitFrame", 300, 260);
        waitFrame->setFrameShape(QFrame::StyledPanel);
        waitFrame->setFrameShadow(QFrame::Raised);
        // The three labels share one rectangle: the detailed background lies lowest, the detailed
        // bar above it and waitLabel on top.
        waitDetailedLabelBackground = makeAnimationLabel(waitFrame, "waitDetailedLabelBackground");
        waitDetailedLabel = makeAnimationLabel(waitFrame, "waitDetailedLabel");
        waitLabel = makeAnimationLabel(waitFrame, "waitLabel");
        waitLabel->raise();

        progressDetailedFrame = makeFrame(mainFrame, "progressDetailedFrame", 300, 62);
        auto *progressDetailedFrameLayout = new QVBoxLayout(progressDetailedFrame);
        progressDetailedFrameLayout->setObjectName(QStringLiteral("progressDetailedFrameLayout"));
        progressDetailedFrameLayout->setSpacing(3);
        progressDetailedFrameLayout->setContentsMargins(0, 0, 0, 0);

        progressDetailedLabel = makeLabelFrame(progressDetailedFrame, progressDetailedLabelFrame,
                                               "progressDetailedLabelFrame", 24, false, "progressDetailedLabel");
        // The last argument leaves the default size policy on this row's frame, but its equal
        // minimum and maximum still hold it at 300 x 24.
        progressCurrentOperationLabel =
            makeLabelFrame(progressDetailedFrame, progressCurrentOperationFrame, "progressCurrentOperationFrame", 24,
                           false, "progressCurrentOperationLabel", false);
        elapsedTimeLabel = makeLabelFrame(progressDetailedFrame, elapsedTimeFrame, "elapsedTimeFrame", 24, false,
                                          "elapsedTimeLabel");

        progressDetailedFrameLayout->addWidget(progressDetailedLabelFrame);
        progressDetailedFrameLayout->addWidget(progressCurrentOperationFrame);
        progressDetailedFrameLayout->addWidget(elapsedTimeFrame);

        // The order of these calls is the order of the rows from top to bottom; creating the
        // frames above did not place them.
        mainFrameLayout->addWidget(titleFrame);
        mainFrameLayout->addWidget(progressFrame);
        mainFrameLayout->addWidget(endTimeFrame);
        mainFrameLayout->addWidget(waitFrame);
        mainFrameLayout->addWidget(progressDetailedFrame);

        cancelAndhHideButtonFrame = new QFrame(dialog);
        cancelAndhHideButtonFrame->setObjectName(QStringLiteral("cancelAndhHideButtonFrame"));
        cancelAndhHideButtonFrame->setLineWidth(0);
        cancelAndhHideButtonFrame->setMinimumSize(330, 40);
        cancelAndhHideButtonFrame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto *buttonLayout = new QHBoxLayout(cancelAndhHideButtonFrame);
        buttonLayout->setObjectName(QStringLiteral("cancelAndhHideButtonFrameLayout"));
        buttonLayout->setSpacing(0);
        buttonLayout->setContentsMargins(0, 0, 0, 0);
        cancelButton = makeButton(cancelAndhHideButtonFrame, buttonLayout, "cancelButton", QStringLiteral("Отмена"));
        hideButton = makeButton(cancelAndhHideButtonFrame, buttonLayout, "hideButton", QStringLiteral("Скрыть"));

        verticalLayout->addWidget(mainFrame);
        verticalLayout->addWidget(cancelAndhHideButtonFrame);
    }
};

// Prepares everything but shows nothing; showDialog or displayNow does that later. The movies
// always exist afterwards, possibly invalid, while the helpers systemUtils and styleHelper may be
// null.
WaitDialog::WaitDialog(QWidget *parent, bool exclusive, const QString &animationFile)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint), ui(new Form), exclusive(exclusive)
{
    ui->setupUi(this);
    id = systemUtils ? systemUtils->generateUuid() : QString();
    // With this command-line switch the dialog exists and reports progress and isRunning as usual,
    // but it is kept off the screen.
    hideWaitDialogs = systemUtils && systemUtils->haveCmdArg(QLatin1String(zv::hideWaitDialogsArg),
                                                             QLatin1String(zv::hideWaitDialogsShortArg));
    // Starts the clock that updateWaitDialog compares with the update interval, so the first
    // redraw waits one interval too.
    lastUpdateTime.start();
    if (styleHelper)
        styleHelper->setObjectIcon(ui->cancelButton, QStringLiteral("editor/loadscript_unique_file"));
    ui->cancelButton->setCursor(Qt::ArrowCursor);
    ui->waitDetailedLabelBackground->hide();
    ui->waitDetailedLabel->hide();

    waitMovie = makeMovie(animationFile.isEmpty() ? gifPath("circul") : animationFile);
    detailedProgressBarMovie1 = makeMovie(gifPath("waitDialogDetailedProgressBar1"));
    detailedProgressBarMovie2 = makeMovie(gifPath("waitDialogDetailedProgressBar2"));
    if (waitMovie->isValid())
        ui->waitLabel->setMovie(waitMovie);
    if (detailedProgressBarMovie1->isValid()) {
        ui->waitDetailedLabelBackground->setMovie(detailedProgressBarMovie1);
        // Restarting on finish keeps the background moving without end once
        // setupWaitDialogProgress has started it. The other two movies are not started;
        // updateWaitDialog steps them frame by frame.
        connect(detailedProgressBarMovie1, &QMovie::finished, detailedProgressBarMovie1, &QMovie::start);
    }
    if (detailedProgressBarMovie2->isValid())
        ui->waitDetailedLabel->setMovie(detailedProgressBarMovie2);

    // The timers and movies are created without a parent, so the destructor has to delete them.
    autoUpdateTimer = new QTimer();
    connect(autoUpdateTimer, &QTimer::timeout, this, &WaitDialog::autoUpdateTimerTimeout);
    showTimer = new QTimer();
    showTimer->setSingleShot(true);
    showTimer->setTimerType(Qt::PreciseTimer);
    connect(showTimer, &QTimer::timeout, this, [this]() { showDialog(); });
    // Links on_cancelButton_clicked and on_hideButton_clicked through the object names given in
    // setupUi, so it has to run after setupUi, and renaming a button there cuts its slot off.
    QMetaObject::connectSlotsByName(this);
    // The labels get their widths now, so that texts set before the first
    // show are elided to the real width.
    layout()->activate();
    // The dialog filters its own events as well, so that eventFilter sees when the dialog itself
    // is minimised.
    installEventFilter(this);
}

WaitDialog::~WaitDialog()
{
    delete autoUpdateTimer;
    delete showTimer;
    delete waitMovie;
    delete detailedProgressBarMovie1;
    delete detailedProgressBarMovie2;
    // Frees just the struct of pointers; the widgets go with the dialog, their parent.
    delete ui;
    // Covers a dialog deleted by other means than hideWaitDialog, for example by its parent, so
    // that the static functions do not follow a dangling pointer.
    if (currentWaitDialog == this)
        currentWaitDialog = nullptr;
}

// ---- class-level operations -----------------------------------------------------------------

QString WaitDialog::createWaitDialog(QWidget *parent, bool exclusive, const QString &animationFile)
{
    if (currentWaitDialog) {
        // An exclusive request takes over an existing shared dialog and gets its id. The dialog
        // keeps its parent and animation; from now on hideWaitDialog demands that id or "*".
        if (!currentWaitDialog->exclusive && exclusive) {
            currentWaitDialog->exclusive = true;
            return currentWaitDialog->id;
        }
        return QString();
    }
    bool needed = true;
    if (guiHelper)
        emit guiHelper->isWaitDialogNeeded(&needed);
    // The pointer is tested a second time because a receiver of the signal may have created a
    // dialog meanwhile; creating another would lose the first.
    if (currentWaitDialog || !needed)
        return QString();
    currentWaitDialog = new WaitDialog(parent, exclusive, animationFile);
    return currentWaitDialog->id;
}

// Resets the current dialog for a new operation and shows it, at once or after delay milliseconds.
// Does nothing if createWaitDialog has not made a dialog.
void WaitDialog::showWaitDialog(int delay, bool canCancel)
{
    WaitDialog *d = currentWaitDialog;
    if (!d)
        return;
    // At most one wait cursor is pushed here, even over repeated calls, because hideWaitDialog
    // pops just one level of Qt's cursor stack.
    if (!QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::WaitCursor);
    d->setCancelEnabled(canCancel);
    if (styleHelper)
        styleHelper->setStyleSheet(d, QStringLiteral("waitDialog"));
    // Removes placeholders and texts left by an earlier operation before the dialog can become
    // visible.
    d->ui->progressLabel->clear();
    d->ui->progressLabel->show();
    d->ui->endTimeLabel->hide();
    d->ui->endTimeLabel->clear();
    d->ui->progressDetailedLabel->hide();
    d->ui->progressCurrentOperationLabel->hide();
    d->ui->progressCurrentOperationLabel->clear();
    d->ui->elapsedTimeLabel->clear();
    d->resetAnimations();
    // Elapsed time counts from this request, so a delay before the dialog appears is included in
    // it.
    d->showTime = QDateTime::currentDateTimeUtc();
    d->isRunning = true;
    // Stays last: without a delay this delivers events, and those may delete the dialog that d
    // points to.
    d->showDialog(delay);
}

// Turns the current dialog into a splash without cancel button, close button, title or progress
// rows, and displays it without delay. An empty text leaves the detailed label as it was.
void WaitDialog::showSplashDialog(const QString &text)
{
    WaitDialog *d = currentWaitDialog;
    if (!d)
        return;
    d->ui->cancelButton->hide();
    d->setWindowFlagsKeepingVisibility(Qt::Dialog | Qt::WindowTitleHint);
    if (styleHelper)
        styleHelper->setStyleSheet(d, QStringLiteral("waitSplashDialog"));
    if (!text.isEmpty()) {
        d->ui->progressDetailedLabel->setAlignment(Qt::AlignCenter);
        d->setElidedText(d->ui->progressDetailedLabel, text, d->ui->progressDetailedLabel);
    }
    d->ui->progressLabel->hide();
    for (QLabel *label : {d->ui->endTimeLabel, d->ui->progressCurrentOperationLabel, d->ui->elapsedTimeLabel}) {
        label->hide();
        label->clear();
    }
    d->ui->titleLabel->clear();
    d->resetAnimations();
    d->isRunning = true;
    d->displayNow();
}

// Hides the dialog and, with autoDelete, destroys it. Returns true if the call took effect, false
// if there was no dialog, it was already hidden, or the id did not match an exclusive one.
bool WaitDialog::hideWaitDialog(const QString &waitDialogId, bool autoDelete)
{
    WaitDialog *d = currentWaitDialog;
    if (!d)
        return false;
    // A dialog that waits for its delayed show counts as shown, so that hiding it also cancels the
    // pending show.
    if (!autoDelete && !d->isVisible() && !d->showTimer->isActive())
        return false;
    // An exclusive dialog yields to its own id or to "*"; a shared one can be hidden with any id.
    if (d->exclusive && waitDialogId != d->id && waitDialogId != QLatin1String("*"))
        return false;
    d->showTimer->stop();
    if (!d->hideWaitDialogs)
        d->setVisible(false);
    d->autoUpdateTimer->stop();
    if (autoDelete) {
        // The pointer is cleared before the delete, so code reached during destruction finds no
        // dialog.
        currentWaitDialog = nullptr;
        delete d;
    }
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    return true;
}

// Brings back a dialog hidden without autoDelete. Totals, texts and isRunning are kept; the
// animations rewind, and the next refreshWaitDialog call sets the percentage again.
void WaitDialog::restoreWaitDialog()
{
    WaitDialog *d = currentWaitDialog;
    if (!d)
        return;
    if (!QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::WaitCursor);
    if (d->waitMovie) {
        d->waitMovie->jumpToFrame(0);
        d->percent = 0;
    }
    // The detailed bar is rewound only when there is no overall total; with one, it keeps its
    // position.
    if (d->total <= 0 && d->detailedProgressBarMovie1 && d->detailedProgressBarMovie2) {
        d->detailedProgressBarMovie1->jumpToFrame(0);
        d->detailedProgressBarMovie2->jumpToFrame(0);
        d->detailedPercent = 0;
    }
    if (!d->hideWaitDialogs)
        d->setVisible(true);
    d->autoUpdateTimer->start(updateIntervalMsec);
}

// Starts a new overall progress of total steps, or an endless animation when total is zero or
// less. In iterationTimeTrackingMode the mode has to be set before this call, because the
// iteration times are reset here.
void WaitDialog::setupWaitDialogProgress(const QString &progressStr, qint64 total)
{
    WaitDialog *d = currentWaitDialog;
    if (!d)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (d->mode == QLatin1String("iterationTimeTrackingMode")) {
        d->ui->progressDetailedLabel->hide();
        d->iterationTimes.clear();
        d->lastIterationTime = now;
        // Uses the start time of the previous progress, so it has to come before progressStartTime
        // is set to now further down; afterwards the result would be 0.
        d->elapsedTime = QTime(0, 0).addMSecs(int(d->progressStartTime.isValid() ? d->progressStartTime.msecsTo(now) : 0));
        d->estimatedTime = d->elapsedTime;
    }
    if (progressStr.isEmpty())
        d->ui->progressLabel->clear();
    else
        d->setElidedText(d->ui->progressLabel, progressStr);
    d->ui->progressLabel->show();
    if (total > 0) {
        d->progressStartTime = now;
        // Starting the estimate clock here holds back the first time estimate until the configured
        // delay has passed.
        d->lastEstimateTime = now;
        d->ui->endTimeLabel->clear();
        d->ui->endTimeLabel->show();
        // Replaces the endless animation by a progress bar movie whose frame number stands for the
        // percentage, see updateWaitDialog.
        d->waitMovie->setFileName(gifPath("waitDialogProgressBar"));
        if (d->waitMovie->isValid() && d->ui->waitLabel->movie() != d->waitMovie)
            d->ui->waitLabel->setMovie(d->waitMovie);
        d->ui->waitDetailedLabelBackground->show();
        d->ui->waitDetailedLabel->show();
        if (d->detailedProgressBarMovie1 && d->detailedProgressBarMovie2) {
            d->detailedProgressBarMovie1->setSpeed(400);
            d->detailedProgressBarMovie1->start();
        }
    } else {
        d->ui->endTimeLabel->hide();
    }
    d->total = total;
    d->waitMovie->jumpToFrame(0);
    // A new overall progress drops the detailed one, so setupWaitDialogDetailedProgress has to be
    // called after this function, not before.
    d->detailedTotal = 0;
    d->detailedProgressBarMovie2->jumpToFrame(0);
    d->percent = 0;
    d->detailedPercent = 0;
    // Stays last: the events delivered here may delete the dialog that d points to.
    d->updateWaitDialog(true);
}

// Starts the progress of the operation within the current step. An empty text keeps the detailed
// label's present text.
void WaitDialog::setupWaitDialogDetailedProgress(const QString &progressStr, qint64 total)
{
    WaitDialog *d = currentWaitDialog;
    if (!d)
        return;
    if (!progressStr.isEmpty())
        d->setElidedText(d->ui->progressDetailedLabel, progressStr, d->ui->progressLabel);
    d->ui->progressDetailedLabel->show();
    if (total > 0) {
        d->ui->waitDetailedLabelBackground->show();
        d->ui->waitDetailedLabel->show();
        // Without an overall total, waitLabel would cover the detailed bar with its endless
        // animation, so it is hidden.
        d->ui->waitLabel->setVisible(d->total > 0);
    }
    d->detailedTotal = total;
    d->detailedProgressBarMovie2->jumpToFrame(0);
    d->detailedPercent = 0;
    d->updateWaitDialog(true);
}

void WaitDialog::changeWaitDialogText(const QString &progressStr)
{
    if (WaitDialog *d = currentWaitDialog) {
        d->setElidedText(d->ui->progressLabel, progressStr);
        d->updateWaitDialog(true);
    }
}

void WaitDialog::changeWaitDialogDetailedText(const QString &progressStr)
{
    if (WaitDialog *d = currentWaitDialog) {
        d->setElidedText(d->ui->progressDetailedLabel, progressStr);
        d->updateWaitDialog(true);
    }
}

// Reports that step current, counted from 0, is done, and returns false once the user has
// cancelled. A negative current leaves the progress alone and just refreshes the dialog.
bool WaitDialog::refreshWaitDialog(qint64 current, bool needProcessEvents)
{
    WaitDialog *d = currentWaitDialog;
    if (!d) {
        // With no dialog the GUI is still refreshed, and the answer true lets the operation go on.
        if (guiHelper)
            emit guiHelper->refreshGui();
        return true;
    }
    if (current >= 0 && d->total > 0) {
        // Step index i of n steps means i + 1 steps done.
        const double p = std::floor(double(current + 1) * 100.0 / double(d->total));
        // With a total of 4, step 0 gives 25 and step 3 gives 100; step 4 would give 125 and
        // leaves the old percentage. A finished step also empties the detailed progress.
        if (p >= 0 && p <= 100) {
            d->percent = int(p);
            d->detailedPercent = 0;
        }
        const QDateTime now = QDateTime::currentDateTimeUtc();
        if (d->mode == QLatin1String("systemMode")) {
            if (d->lastEstimateTime.msecsTo(now) > d->processTimeTotalForStartRefreshOperationMsec) {
                d->lastEstimateTime = now;
                // Average time per finished step times the steps left: 10 seconds for 2 of 5 steps
                // give 10000 / 2 * 3 = 15000 ms. Dividing by current + 1 is sound because current
                // is at least 0 here.
                const double r = double(d->progressStartTime.msecsTo(d->lastEstimateTime)) / double(current + 1)
                                 * double(d->total - (current + 1));
                d->ui->endTimeLabel->setText(
                    r <= dayMsecs ? QStringLiteral("Оставшееся время: %1").arg(durationToText(int(r)))
                                  : QStringLiteral("Оставшееся время: ∞"));
            }
        } else if (d->mode == QLatin1String("iterationTimeTrackingMode")) {
            // The time is recorded on every step, also while no text is shown yet, so that the
            // average covers all iterations since setup.
            d->iterationTimes.append(d->lastIterationTime.msecsTo(now));
            d->lastIterationTime = now;
            // In this mode lastEstimateTime stays at the setup time, so the threshold is a single
            // initial delay and the text then changes with each step.
            if (d->lastEstimateTime.msecsTo(now) > d->processTimeForStartRefreshOperationMsec) {
                qint64 sum = 0;
                for (qint64 t : qAsConst(d->iterationTimes))
                    sum += t;
                const qint64 average = d->iterationTimes.isEmpty() ? 0 : sum / d->iterationTimes.size();
                // This is the expected time of the whole loop, not the rest of it: iterations of
                // 200 and 400 ms average 300, and with a total of 50 that makes 15000 ms.
                const int e = int(d->total * average);
                d->estimatedTime = QTime(0, 0).addMSecs(e);
                d->ui->progressCurrentOperationLabel->show();
                d->ui->progressCurrentOperationLabel->setText(
                    d->elapsedTime <= d->estimatedTime
                        ? QStringLiteral("Время выполнения: %1").arg(durationToText(e))
                        : QStringLiteral("Время выполнения: ∞"));
            }
        }
    }
    return d->updateWaitDialog(needProcessEvents);
}

// Reports progress inside the current step. Both totals have to be positive for it to count;
// otherwise the call still refreshes the dialog and returns the cancel state.
bool WaitDialog::refreshDetailedWaitDialog(qint64 current, bool needProcessEvents)
{
    WaitDialog *d = currentWaitDialog;
    if (!d) {
        if (guiHelper)
            emit guiHelper->refreshGui();
        return true;
    }
    if (current >= 0 && d->total > 0 && d->detailedTotal > 0) {
        // Here current is an amount already done, without the + 1 of refreshWaitDialog: 5 of 20
        // gives 25, and 0 gives 0.
        const double x = std::floor(double(current) * 100.0 / double(d->detailedTotal));
        if (x >= 0 && x <= 100) {
            d->detailedPercent = int(x);
            d->ui->progressCurrentOperationLabel->show();
            d->ui->progressCurrentOperationLabel->setText(
                QStringLiteral("Прогресс текущей операции: %1 %").arg(x, 0, 'g'));
        }
    }
    return d->updateWaitDialog(needProcessEvents);
}

// False both when there is no dialog and when the user has cancelled; waitDialogExists tells the
// two apart.
bool WaitDialog::checkWaitDialog()
{
    return currentWaitDialog && currentWaitDialog->isRunning;
}

bool WaitDialog::waitDialogExists()
{
    return currentWaitDialog != nullptr;
}

void WaitDialog::stackUnderWaitDialog(QWidget *widget)
{
    WaitDialog *d = currentWaitDialog;
    if (!d || !widget)
        return;
    widget->stackUnder(d);
    // Sets the complete window state, so a minimised dialog is also restored.
    d->setWindowState(Qt::WindowActive);
}

// "systemMode", also chosen by an empty mode, estimates the remaining time and
// "iterationTimeTrackingMode" the time of the whole loop. With another mode refreshWaitDialog
// writes no estimate.
void WaitDialog::setWaitDialogMode(const QString &mode, const QVariant &properties)
{
    WaitDialog *d = currentWaitDialog;
    if (!d)
        return;
    d->mode = mode.isEmpty() ? QStringLiteral("systemMode") : mode;
    d->setWaitDialogProperties(properties);
}

QString WaitDialog::getWaitDialogMode()
{
    return currentWaitDialog ? currentWaitDialog->mode : QString();
}

QVariantMap WaitDialog::getWaitDialogProperties()
{
    QVariantMap map;
    if (WaitDialog *d = currentWaitDialog) {
        map.insert(QStringLiteral("processTimeForStartRefreshOperationMsec"),
                   d->processTimeForStartRefreshOperationMsec);
        map.insert(QStringLiteral("processTimeTotalForStartRefreshOperationMsec"),
                   d->processTimeTotalForStartRefreshOperationMsec);
    }
    return map;
}

// Writes at most two units, each followed by a space: 90500 ms gives "1 минута 30 секунд ". Less
// than a second, or more than a day, gives an empty string.
QString WaitDialog::durationToText(int msecs)
{
    QString text;
    bool hoursWritten = false;
    if (msecs >= 3600000 && msecs <= dayMsecs) {
        const int h = msecs / 3600000;
        text += QStringLiteral("%1 %2 ").arg(h).arg(unitWord(h, "час", "часа", "часов"));
        msecs %= 3600000;
        // Seconds are dropped once hours are written: 3661000 ms gives "1 час 1 минута ", and the
        // last second is left out.
        hoursWritten = true;
    }
    if (msecs >= 60000 && msecs <= 3599999) {
        const int m = msecs / 60000;
        text += QStringLiteral("%1 %2 ").arg(m).arg(unitWord(m, "минута", "минуты", "минут"));
        msecs %= 60000;
    }
    if (!hoursWritten && msecs >= 1000 && msecs <= 59999) {
        const int sec = msecs / 1000;
        text += QStringLiteral("%1 %2 ").arg(sec).arg(unitWord(sec, "секунда", "секунды", "секунд"));
    }
    return text;
}

// ---- instance steps -------------------------------------------------------------------------

void WaitDialog::showDialog(int delay)
{
    if (delay > 0) {
        showTimer->start(delay);
        return;
    }
    displayNow();
}

// Returns false if the dialog was deleted by the events delivered here; the caller must then not
// touch any member.
bool WaitDialog::displayNow()
{
    // Stops a pending delayed show, which would otherwise display the dialog a second time when
    // this is reached from updateWaitDialog.
    showTimer->stop();
    if (!hideWaitDialogs) {
        setVisible(true);
        // The form's size is fixed; adjusting it to the layout's hint would
        // shrink it below 331 x 461.
        resize(331, 461);
        fitWidthToAnimation();
        // Another operation that ends in these events may hide and delete
        // this dialog: nothing of it is touched afterwards (an update timer
        // started on a deleted dialog crashed at its first tick).
        const QPointer<WaitDialog> alive(this);
        QCoreApplication::processEvents();
        if (!alive)
            return false;
        if (systemUtils)
            systemUtils->refreshApplication();
        if (!alive)
            return false;
    }
    // Lets updates raise the dialog again, which minimiseApplication had switched off.
    keepOnTop = true;
    autoUpdateTimer->start(updateIntervalMsec);
    return true;
}

void WaitDialog::resetAnimations()
{
    if (waitMovie) {
        waitMovie->jumpToFrame(0);
        percent = 0;
    }
    if (detailedProgressBarMovie1 && detailedProgressBarMovie2) {
        detailedProgressBarMovie1->jumpToFrame(0);
        detailedProgressBarMovie2->jumpToFrame(0);
        detailedPercent = 0;
    }
}

void WaitDialog::setWindowFlagsKeepingVisibility(Qt::WindowFlags flags)
{
    // Changing the flags hides a visible window in Qt, so equal flags return early and a dialog
    // that was visible is shown again below.
    if (windowFlags() == flags)
        return;
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    if (wasVisible && !hideWaitDialogs)
        setVisible(true);
}

// The cancel button and the window's close button come and go together; closeEvent relies on the
// former to tell whether cancelling is allowed.
void WaitDialog::setCancelEnabled(bool canCancel)
{
    ui->cancelButton->setVisible(canCancel);
    setWindowFlagsKeepingVisibility(canCancel ? (Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
                                              : (Qt::Dialog | Qt::WindowTitleHint));
}

bool WaitDialog::updateWaitDialog(bool needProcessEvents)
{
    // Another operation that ends in the events this step delivers (its
    // flush, its event processing, showing a delayed dialog) may hide and
    // delete this dialog: then nothing of it is touched afterwards and the
    // refresh answers as no dialog does, the operation goes on.
    const QPointer<WaitDialog> alive(this);
    if (lastUpdateTime.elapsed() > updateIntervalMsec) {
        // Restarted before anything that delivers events, so that a nested call from
        // autoUpdateTimer skips the redraw instead of repeating it.
        lastUpdateTime.restart();
        const QDateTime nowDate = QDateTime::currentDateTimeUtc();
        // A show time that was never set, as after showSplashDialog alone, counts as no time
        // elapsed.
        const int elapsed = int(showTime.isValid() ? showTime.msecsTo(nowDate) : 0);
        if (elapsed >= processTimeTotalForStartRefreshOperationMsec) {
            ui->elapsedTimeLabel->show();
            ui->elapsedTimeLabel->setText(QStringLiteral("Прошедшее время: %1").arg(durationToText(elapsed)));
        }
        elapsedTime = QTime(0, 0).addMSecs(int(progressStartTime.isValid() ? progressStartTime.msecsTo(nowDate) : 0));
        // A busy GUI thread delivers no timer events: a delayed dialog whose
        // time has come is shown from here.
        if (showTimer->isActive() && showTimer->remainingTime() <= 0 && !displayNow())
            return true;
        if (keepOnTop)
            raise();
        if (waitMovie && detailedProgressBarMovie2) {
            if (total <= 0) {
                waitMovie->jumpToNextFrame();
                if (!detailedProgressBarMovie2->jumpToNextFrame())
                    detailedProgressBarMovie2->jumpToFrame(0);
                // Loops the endless animation by going back to the first frame when the last is
                // reached. A frame count of 0 means that QMovie does not know the number, so no
                // wrap is made here.
                if (waitMovie->frameCount() > 0 && waitMovie->currentFrameNumber() >= waitMovie->frameCount() - 1)
                    waitMovie->jumpToFrame(0);
            } else {
                int f = percent;
                // The detailed percentage fills the share of one step: with a total of 4, percent
                // 25 and detailedPercent 50 give 50 / 4 = 12, so f is 37. The value then selects
                // the movie frame.
                if (detailedTotal > 0)
                    f = int(std::floor(double(detailedPercent / total) + percent));
                waitMovie->jumpToFrame(f + 1);
                detailedProgressBarMovie2->jumpToFrame(f);
            }
        }
        repaint();
        // What the step posted (the repaint's window-system work among it)
        // goes out now, also when the caller processes no events.
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->flush();
        if (!alive)
            return true;
    }
    // Events are processed on every refresh that asks, not once per
    // interval: the accessibility bus and the dialog's buttons are answered
    // only here while an operation runs (docs/zvgui.md).
    if (needProcessEvents) {
        QCoreApplication::processEvents();
        if (!alive)
            return true;
    }
    // Read after the events were processed, so a click on Cancel delivered just now is answered at
    // once.
    return isRunning;
}

void WaitDialog::fitWidthToAnimation()
{
    // Gives all rows the width of the wider movie, but at least 300: movies of 320 and 280 give
    // 320, and movies without a frame count as 0 and leave 300.
    const int waitWidth = waitMovie ? waitMovie->frameRect().width() : 0;
    const int detailedWidth = detailedProgressBarMovie2 ? detailedProgressBarMovie2->frameRect().width() : 0;
    const int w = qMax(300, detailedWidth > waitWidth ? detailedWidth : waitWidth);
    for (QWidget *widget : std::initializer_list<QWidget *>{
             ui->titleFrame, ui->progressFrame, ui->endTimeFrame, ui->waitFrame, ui->waitLabel,
             ui->waitDetailedLabelBackground, ui->waitDetailedLabel, ui->progressDetailedLabelFrame,
             ui->progressCurrentOperationFrame, ui->elapsedTimeFrame}) {
        widget->setMinimumWidth(w);
        widget->setMaximumWidth(w);
    }
}

// Cuts the text with an ellipsis to fit and shows the label. When measure is given, its font is
// used together with the width of progressLabel; otherwise font and width are the label's own. The
// cut is made once and is not repeated if the width changes.
void WaitDialog::setElidedText(QLabel *label, const QString &text, const QLabel *measure)
{
    const QLabel *by = measure ? measure : label;
    label->setText(by->fontMetrics().elidedText(text, Qt::ElideRight, (measure ? ui->progressLabel : label)->width()));
    label->show();
}

void WaitDialog::setWaitDialogProperties(const QVariant &properties)
{
    // Keys that are absent keep their present values, so an empty or unsuitable variant, which
    // converts to an empty map, changes nothing.
    const QVariantMap map = properties.toMap();
    if (map.contains(QStringLiteral("processTimeForStartRefreshOperationMsec")))
        processTimeForStartRefreshOperationMsec = map.value(QStringLiteral("processTimeForStartRefreshOperationMsec")).toInt();
    if (map.contains(QStringLiteral("processTimeTotalForStartRefreshOperationMsec")))
        processTimeTotalForStartRefreshOperationMsec =
            map.value(QStringLiteral("processTimeTotalForStartRefreshOperationMsec")).toInt();
}

// Keeps the animation and the elapsed time moving while the event loop runs between the
// operation's own refreshes.
void WaitDialog::autoUpdateTimerTimeout()
{
    if (currentWaitDialog)
        updateWaitDialog(true);
}

void WaitDialog::on_cancelButton_clicked()
{
    // Nothing is interrupted here: the dialog stays open until the operation sees false from its
    // next refresh and hides it.
    isRunning = false;
}

void WaitDialog::on_hideButton_clicked()
{
    minimiseApplication();
}

void WaitDialog::minimiseApplication()
{
    for (QWindow *window : QGuiApplication::allWindows()) {
        // The filter on each window lets eventFilter notice when one of them is restored.
        // Installing it again on a later call does not double it, as Qt keeps one entry per filter
        // object.
        window->installEventFilter(this);
        window->setWindowState(Qt::WindowMinimized);
    }
    // Otherwise the next update would raise the dialog that was just minimised.
    keepOnTop = false;
}

// Ties the dialog and the other windows together: minimising the dialog minimises them, and
// restoring one of them restores the dialog. Events other than window state changes take the
// normal way.
bool WaitDialog::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() != QEvent::WindowStateChange)
        return QDialog::eventFilter(object, event);
    // The active flag is masked out, so a window that is both minimised and active still counts as
    // minimised.
    auto minimised = [](Qt::WindowStates states) { return (states & ~Qt::WindowActive) == Qt::WindowMinimized; };
    // The dialog's window knows at once that it was minimised; the widget
    // learns it only from the window system's report, which may come late
    // or, on some X servers, not at all.
    const bool dialogMinimised =
        minimised(windowState()) || (windowHandle() && minimised(windowHandle()->windowState()));
    if (!dialogMinimised)
        return QDialog::eventFilter(object, event);
    if (object == this || object == windowHandle()) {
        // Minimising the wait dialog minimises the whole application. The
        // report to the dialog's window goes on, so that the widget learns
        // its state.
        minimiseApplication();
        // True stops the event for the widget itself, false passes it on to the dialog's window.
        return object == this;
    }
    auto *window = qobject_cast<QWindow *>(object);
    if (window && !minimised(window->windowState())) {
        // Another window came back: the dialog comes back with it, on top.
        setWindowState(Qt::WindowActive);
        raise();
    }
    return true;
}

void WaitDialog::keyPressEvent(QKeyEvent *event)
{
    // Bypasses QDialog's key handling, in which Escape would reject and so close the dialog while
    // the operation still runs.
    event->ignore();
}

void WaitDialog::closeEvent(QCloseEvent *event)
{
    // Closing counts as cancelling, but only where cancelling is offered. isHidden tells whether
    // the button itself was hidden, whereas isVisible would also be false when just the dialog is.
    if (!ui->cancelButton->isHidden())
        isRunning = false;
    // The window stays open in either case; only hideWaitDialog takes it away.
    event->ignore();
}
