#pragma once

#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QVariant>

class QLabel;
class QProgressBar;
class QTimer;
class QToolButton;

// The one application-wide wait dialog. All access goes through the
// class-level operations, which act on the current dialog and do nothing
// (or answer the "no dialog" value) when there is none. The GUI helper's
// wait-dialog slots forward to them.
//
// So far the dialog shows its texts, two progress bars, an elapsed-time
// line and the cancel and hide buttons; the animations, the remaining-time
// estimates and the minimising of the application are still to come.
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

public slots:
    void showDialog(int delay = 0);

private slots:
    void autoUpdateTimerTimeout();
    void on_cancelButton_clicked();
    void on_hideButton_clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setCancelEnabled(bool canCancel);
    bool updateWaitDialog(bool needProcessEvents);
    void setElidedText(QLabel *label, const QString &text);
    void setWaitDialogProperties(const QVariant &properties);

    static WaitDialog *currentWaitDialog;

    bool exclusive = false;
    QString id;
    bool hideWaitDialogs = false;
    qint64 total = 0;
    qint64 detailedTotal = 0;
    bool isRunning = false;
    int percent = 0;
    int detailedPercent = 0;
    QTimer *autoUpdateTimer = nullptr;
    QTimer *showTimer = nullptr;
    QElapsedTimer showRequest;
    int showDelay = 0;
    QElapsedTimer lastUpdate;
    QDateTime showTime;
    QString mode = QStringLiteral("systemMode");
    int processTimeForStartRefreshOperationMsec = 10000;
    int processTimeTotalForStartRefreshOperationMsec = 10000;

    QLabel *titleLabel = nullptr;
    QLabel *progressLabel = nullptr;
    QLabel *endTimeLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *progressDetailedLabel = nullptr;
    QLabel *progressCurrentOperationLabel = nullptr;
    QProgressBar *detailedProgressBar = nullptr;
    QLabel *elapsedTimeLabel = nullptr;
    QToolButton *cancelButton = nullptr;
    QToolButton *hideButton = nullptr;
};
