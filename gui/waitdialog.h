#pragma once

#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QTime>
#include <QVariant>

class QLabel;
class QMovie;
class QTimer;
class QToolButton;

// The one application-wide wait dialog. All access goes through the
// class-level operations, which act on the current dialog and do nothing
// (or answer the "no dialog" value) when there is none. The GUI helper's
// wait-dialog slots forward to them.
//
// The dialog has a fixed form (331 x 461): texts, a main animation that
// turns into a progress-bar animation (frame p + 1 for p per cent) once a
// progress with steps is set up, a second progress animation, remaining and
// elapsed time, and the cancel and hide buttons. It paints only from its
// update step, at most once per 50 ms, so that operations may refresh after
// every row.
class WaitDialog : public QDialog
{
    Q_OBJECT

public:
    WaitDialog(QWidget *parent, bool exclusive, const QString &animationFile);
    ~WaitDialog() override;

    static QString createWaitDialog(QWidget *parent, bool exclusive, const QString &animationFile);
    static void showWaitDialog(int delay, bool canCancel);
    static void showSplashDialog(const QString &text);
    static bool hideWaitDialog(const QString &waitDialogId, bool autoDelete);
    static void restoreWaitDialog();
    static void setupWaitDialogProgress(const QString &progressStr, qint64 total);
    static void setupWaitDialogDetailedProgress(const QString &progressStr, qint64 total);
    static void changeWaitDialogText(const QString &progressStr);
    static void changeWaitDialogDetailedText(const QString &progressStr);
    static bool refreshWaitDialog(qint64 current, bool needProcessEvents);
    static bool refreshDetailedWaitDialog(qint64 current, bool needProcessEvents);
    static bool checkWaitDialog();
    static bool waitDialogExists();
    static void stackUnderWaitDialog(QWidget *widget);
    static void setWaitDialogMode(const QString &mode, const QVariant &properties);
    static QString getWaitDialogMode();
    static QVariantMap getWaitDialogProperties();

    // The current dialog, or null (for the GUI helper and tests).
    static WaitDialog *current() { return currentWaitDialog; }
    QString getId() const { return id; }
    bool isExclusive() const { return exclusive; }
    bool isHiddenMode() const { return hideWaitDialogs; }
    int getPercent() const { return percent; }
    int getDetailedPercent() const { return detailedPercent; }

    // "%1 %2 " parts for hours, minutes and seconds in Russian.
    static QString durationToText(int msecs);

public slots:
    void showDialog(int delay = 0);

private slots:
    void autoUpdateTimerTimeout();
    void on_cancelButton_clicked();
    void on_hideButton_clicked();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Form;

    void setCancelEnabled(bool canCancel);
    void setWindowFlagsKeepingVisibility(Qt::WindowFlags flags);
    bool updateWaitDialog(bool needProcessEvents);
    // False when the dialog was deleted in the events it processed.
    bool displayNow();
    void resetAnimations();
    void fitWidthToAnimation();
    void setElidedText(QLabel *label, const QString &text, const QLabel *measure = nullptr);
    void setWaitDialogProperties(const QVariant &properties);
    void minimiseApplication();

    static WaitDialog *currentWaitDialog;

    Form *ui = nullptr;
    bool exclusive = false;
    QString id;
    bool hideWaitDialogs = false;
    qint64 total = 0;
    qint64 detailedTotal = 0;
    // Monotonic: the throttle neither reads the local time (costly) nor
    // stalls when the clock is set back.
    QElapsedTimer lastUpdateTime;
    bool isRunning = false;
    QMovie *waitMovie = nullptr;
    QMovie *detailedProgressBarMovie1 = nullptr;
    QMovie *detailedProgressBarMovie2 = nullptr;
    int percent = 0;
    int detailedPercent = 0;
    QTimer *autoUpdateTimer = nullptr;
    bool keepOnTop = false;
    QDateTime showTime;
    QDateTime progressStartTime;
    QDateTime lastEstimateTime;
    QTimer *showTimer = nullptr;
    QString mode = QStringLiteral("systemMode");
    QList<qint64> iterationTimes;
    QTime elapsedTime;
    QTime estimatedTime;
    QDateTime lastIterationTime;
    int processTimeForStartRefreshOperationMsec = 10000;
    int processTimeTotalForStartRefreshOperationMsec = 10000;
};
