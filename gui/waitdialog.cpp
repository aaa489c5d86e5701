#include "waitdialog.h"

#include "guihelper.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

WaitDialog *WaitDialog::currentWaitDialog = nullptr;

namespace {

const int updateIntervalMsec = 50;

QLabel *makeLabel(QWidget *parent, const char *name, QVBoxLayout *layout)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFixedWidth(300);
    label->setMinimumHeight(24);
    layout->addWidget(label);
    return label;
}

} // namespace

WaitDialog::WaitDialog(QWidget *parent, bool exclusive, const QString &animationFile)
    : QDialog(parent), exclusive(exclusive)
{
    Q_UNUSED(animationFile)
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("WaitDialog"));
    id = systemUtils ? systemUtils->generateUuid() : QString();
    hideWaitDialogs = systemUtils && systemUtils->haveCmdArg(QLatin1String(zv::hideWaitDialogsArg),
                                                             QLatin1String(zv::hideWaitDialogsShortArg));
    setWindowTitle(QStringLiteral("Внимание"));
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 10, 15, 10);
    layout->setSpacing(3);
    titleLabel = makeLabel(this, "titleLabel", layout);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    titleLabel->setText(QStringLiteral("Идет выполнение операции. Подождите..."));
    progressLabel = makeLabel(this, "progressLabel", layout);
    endTimeLabel = makeLabel(this, "endTimeLabel", layout);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    layout->addWidget(progressBar);
    progressDetailedLabel = makeLabel(this, "progressDetailedLabel", layout);
    progressCurrentOperationLabel = makeLabel(this, "progressCurrentOperationLabel", layout);
    detailedProgressBar = new QProgressBar(this);
    detailedProgressBar->setObjectName(QStringLiteral("detailedProgressBar"));
    detailedProgressBar->setRange(0, 100);
    layout->addWidget(detailedProgressBar);
    elapsedTimeLabel = makeLabel(this, "elapsedTimeLabel", layout);

    auto *buttons = new QHBoxLayout();
    cancelButton = new QToolButton(this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setText(QStringLiteral("Отмена"));
    cancelButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cancelButton->setMinimumSize(140, 40);
    hideButton = new QToolButton(this);
    hideButton->setObjectName(QStringLiteral("hideButton"));
    hideButton->setText(QStringLiteral("Скрыть"));
    hideButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    hideButton->setMinimumSize(140, 40);
    buttons->addWidget(cancelButton);
    buttons->addWidget(hideButton);
    layout->addLayout(buttons);
    if (styleHelper)
        styleHelper->setObjectIcon(cancelButton, QStringLiteral("editor/loadscript_unique_file"));

    autoUpdateTimer = new QTimer();
    connect(autoUpdateTimer, &QTimer::timeout, this, &WaitDialog::autoUpdateTimerTimeout);
    showTimer = new QTimer();
    showTimer->setSingleShot(true);
    connect(showTimer, &QTimer::timeout, this, [this]() { showDialog(); });
    QMetaObject::connectSlotsByName(this);
}

WaitDialog::~WaitDialog()
{
    delete autoUpdateTimer;
    delete showTimer;
    if (currentWaitDialog == this)
        currentWaitDialog = nullptr;
}

// ---- class-level operations -----------------------------------------------------------------

QString WaitDialog::createWaitDialog(QWidget *parent, bool exclusive, const QString &animationFile)
{
    if (currentWaitDialog) {
        if (!currentWaitDialog->exclusive && exclusive) {
            currentWaitDialog->exclusive = true;
            return currentWaitDialog->id;
        }
        return QString();
    }
    bool needed = true;
    if (guiHelper)
        emit guiHelper->isWaitDialogNeeded(&needed);
    if (currentWaitDialog || !needed)
        return QString();
    currentWaitDialog = new WaitDialog(parent, exclusive, animationFile);
    return currentWaitDialog->id;
}

void WaitDialog::showWaitDialog(int delay, bool canCancel)
{
    WaitDialog *d = currentWaitDialog;
    if (!d)
        return;
    if (!QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::WaitCursor);
    d->setCancelEnabled(canCancel);
    if (styleHelper)
        styleHelper->setStyleSheet(d, QStringLiteral("waitDialog"));
    d->progressLabel->clear();
    d->endTimeLabel->clear();
    d->progressDetailedLabel->clear();
    d->progressCurrentOperationLabel->clear();
    d->elapsedTimeLabel->clear();
    d->total = 0;
    d->detailedTotal = 0;
    d->percent = 0;
    d->detailedPercent = 0;
    d->progressBar->setValue(0);
    d->detailedProgressBar->setValue(0);
    d->showTime = QDateTime::currentDateTime();
    d->isRunning = true;
    d->showDialog(delay);
}

void WaitDialog::showSplashDialog(const QString &text)
{
    WaitDialog *d = currentWaitDialog;
    if (!d)
        return;
    d->cancelButton->hide();
    d->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    if (styleHelper)
        styleHelper->setStyleSheet(d, QStringLiteral("waitSplashDialog"));
    if (!text.isEmpty()) {
        d->progressDetailedLabel->setAlignment(Qt::AlignCenter);
        d->setElidedText(d->progressDetailedLabel, text);
    }
    for (QLabel *label : {d->progressLabel, d->endTimeLabel, d->progressCurrentOperationLabel, d->elapsedTimeLabel})
        label->hide();
    d->endTimeLabel->clear();
    d->progressCurrentOperationLabel->clear();
    d->elapsedTimeLabel->clear();
    d->titleLabel->clear();
    d->progressBar->hide();
    d->detailedProgressBar->hide();
    d->isRunning = true;
    d->showDialog(0);
    QApplication::processEvents();
}

bool WaitDialog::hideWaitDialog(const QString &waitDialogId, bool autoDelete)
{
    WaitDialog *d = currentWaitDialog;
    if (!d)
        return false;
    if (!autoDelete && !d->isVisible() && !d->showTimer->isActive())
        return false;
    if (d->exclusive && waitDialogId != d->id && waitDialogId != QLatin1String("*"))
        return false;
    d->showTimer->stop();
    d->setVisible(false);
    d->autoUpdateTimer->stop();
    if (autoDelete) {
        currentWaitDialog = nullptr;
        delete d;
    }
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    return true;
}

void WaitDialog::restoreWaitDialog()
{
    WaitDialog *d = currentWaitDialog;
    if (!d)
        return;
    if (!QApplication::overrideCursor())
        QApplication::setOverrideCursor(Qt::WaitCursor);
    d->percent = 0;
    if (d->total <= 0)
        d->detailedPercent = 0;
    if (!d->hideWaitDialogs)
        d->setVisible(true);
    d->autoUpdateTimer->start(updateIntervalMsec);
}

void WaitDialog::setupWaitDialogProgress(const QString &progressStr, qint64 total)
{
    WaitDialog *d = currentWaitDialog;
    if (!d)
        return;
    if (!progressStr.isEmpty())
        d->setElidedText(d->progressLabel, progressStr);
    d->progressLabel->show();
    d->total = total;
    d->percent = 0;
    d->progressBar->setValue(0);
    d->updateWaitDialog(true);
}

void WaitDialog::setupWaitDialogDetailedProgress(const QString &progressStr, qint64 total)
{
    WaitDialog *d = currentWaitDialog;
    if (!d)
        return;
    if (!progressStr.isEmpty())
        d->setElidedText(d->progressDetailedLabel, progressStr);
    d->progressDetailedLabel->show();
    d->detailedTotal = total;
    d->detailedPercent = 0;
    d->detailedProgressBar->setValue(0);
    d->updateWaitDialog(true);
}

void WaitDialog::changeWaitDialogText(const QString &progressStr)
{
    if (WaitDialog *d = currentWaitDialog) {
        d->setElidedText(d->progressLabel, progressStr);
        d->updateWaitDialog(true);
    }
}

void WaitDialog::changeWaitDialogDetailedText(const QString &progressStr)
{
    if (WaitDialog *d = currentWaitDialog) {
        d->setElidedText(d->progressDetailedLabel, progressStr);
        d->updateWaitDialog(true);
    }
}

bool WaitDialog::refreshWaitDialog(qint64 current, bool needProcessEvents)
{
    WaitDialog *d = currentWaitDialog;
    if (!d) {
        if (guiHelper)
            emit guiHelper->refreshGui();
        return true;
    }
    if (current >= 0 && d->total > 0) {
        // Step index i of n steps means i + 1 steps done.
        const qint64 x = (current + 1) * 100 / d->total;
        if (x >= 0 && x <= 100) {
            d->percent = int(x);
            d->progressBar->setValue(d->percent);
        }
    }
    return d->updateWaitDialog(needProcessEvents);
}

bool WaitDialog::refreshDetailedWaitDialog(qint64 current, bool needProcessEvents)
{
    WaitDialog *d = currentWaitDialog;
    if (!d) {
        if (guiHelper)
            emit guiHelper->refreshGui();
        return true;
    }
    if (current >= 0 && d->total > 0 && d->detailedTotal > 0) {
        const qint64 x = current * 100 / d->detailedTotal;
        if (x >= 0 && x <= 100) {
            d->detailedPercent = int(x);
            d->detailedProgressBar->setValue(d->detailedPercent);
            d->progressCurrentOperationLabel->show();
            d->progressCurrentOperationLabel->setText(
                QStringLiteral("Прогресс текущей операции: %1 %").arg(double(x)));
        }
    }
    return d->updateWaitDialog(needProcessEvents);
}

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
    d->setWindowState(Qt::WindowActive);
}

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

// ---- instance steps -------------------------------------------------------------------------

void WaitDialog::showDialog(int delay)
{
    if (delay > 0) {
        showDelay = delay;
        showRequest.start();
        showTimer->start(delay);
        return;
    }
    showTimer->stop();
    if (!hideWaitDialogs) {
        setVisible(true);
        raise();
    }
    lastUpdate.invalidate();
    autoUpdateTimer->start(updateIntervalMsec);
}

void WaitDialog::setCancelEnabled(bool canCancel)
{
    cancelButton->setVisible(canCancel);
    setWindowFlags(canCancel ? (Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
                             : (Qt::Dialog | Qt::WindowTitleHint));
}

bool WaitDialog::updateWaitDialog(bool needProcessEvents)
{
    // A delayed dialog whose time has come appears on the next refresh even
    // when the operation never lets the event loop run its show timer.
    if (showTimer->isActive() && showRequest.isValid() && showRequest.elapsed() >= showDelay)
        showDialog(0);
    if (!lastUpdate.isValid() || lastUpdate.elapsed() > updateIntervalMsec) {
        lastUpdate.start();
        if (showTime.isValid()) {
            const qint64 elapsed = showTime.msecsTo(QDateTime::currentDateTime());
            if (elapsed >= processTimeTotalForStartRefreshOperationMsec) {
                elapsedTimeLabel->show();
                elapsedTimeLabel->setText(QStringLiteral("Прошло времени: %1 с").arg(elapsed / 1000));
            }
        }
        if (isVisible())
            repaint();
    }
    if (needProcessEvents)
        QApplication::processEvents();
    return isRunning;
}

void WaitDialog::setElidedText(QLabel *label, const QString &text)
{
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
    label->show();
}

void WaitDialog::setWaitDialogProperties(const QVariant &properties)
{
    const QVariantMap map = properties.toMap();
    if (map.contains(QStringLiteral("processTimeForStartRefreshOperationMsec")))
        processTimeForStartRefreshOperationMsec = map.value(QStringLiteral("processTimeForStartRefreshOperationMsec")).toInt();
    if (map.contains(QStringLiteral("processTimeTotalForStartRefreshOperationMsec")))
        processTimeTotalForStartRefreshOperationMsec =
            map.value(QStringLiteral("processTimeTotalForStartRefreshOperationMsec")).toInt();
}

void WaitDialog::autoUpdateTimerTimeout()
{
    updateWaitDialog(false);
}

void WaitDialog::on_cancelButton_clicked()
{
    isRunning = false;
}

void WaitDialog::on_hideButton_clicked()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->setWindowState(w->windowState() | Qt::WindowMinimized);
}

void WaitDialog::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
}

void WaitDialog::closeEvent(QCloseEvent *event)
{
    if (!cancelButton->isHidden())
        isRunning = false;
    event->ignore();
}
