#include "guihelper.h"
#include "notificationcontent.h"
#include "stylehelper.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "testdatabase.h"
#include "waitdialog.h"
#include "windowtest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QLabel>
#include <QMainWindow>
#include <QMovie>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QToolButton>
#include <QWindow>
#include <QVBoxLayout>
#include <QtTest>

// The wait dialog as a real window on an X screen with a window manager:
// delayed appearance while the GUI thread is busy, the fixed form with its
// animations, minimising the application and coming back, Escape and
// cancelling. Offscreen checks of the remaining-time texts are here too.
class TestWaitDialogWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void durationTexts_data();
    void durationTexts();
    void delayedShowWhileBusy();
    void progressFrames();
    void remainingTimeInSystemMode();
    void estimateInIterationMode();
    void splash();
    void hideMinimisesAndRestoreRaises();
    void escapeAndCancel();
    void notificationsInTheWorkArea();

private:
    static WaitDialog *dialog() { return WaitDialog::current(); }
    static QString netWmState(QWidget *widget);

    QMainWindow *mainWindow = nullptr;
};

void TestWaitDialogWindow::initTestCase()
{
    // The build's storages, which hold the default theme's animations.
    globalProjectSettings.setDataDir(0, zvtest::platformStorageDir());
    globalProjectSettings.setDataDir(1, zvtest::storageDir() + QStringLiteral("/app"));
    new SystemUtils();
    guiHelper = new GuiHelper();
    guiHelper->init(QVariantMap());
    new StyleHelper();
    mainWindow = new QMainWindow();
    mainWindow->setWindowTitle(QStringLiteral("main"));
    mainWindow->resize(900, 600);
    mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow));
}

void TestWaitDialogWindow::cleanup()
{
    systemUtils->hideWaitDialog(QStringLiteral("*"), true);
    QVERIFY(!dialog());
}

QString TestWaitDialogWindow::netWmState(QWidget *widget)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(widget->winId()), QStringLiteral("WM_STATE"),
                 QStringLiteral("_NET_WM_STATE")});
    xprop.waitForFinished(5000);
    return QString::fromLatin1(xprop.readAllStandardOutput());
}

void TestWaitDialogWindow::durationTexts_data()
{
    QTest::addColumn<int>("msecs");
    QTest::addColumn<QString>("text");
    QTest::newRow("under a second") << 999 << "";
    QTest::newRow("one second") << 1000 << "1 секунда ";
    QTest::newRow("minute and second") << 61000 << "1 минута 1 секунда ";
    QTest::newRow("two minutes five seconds") << 125000 << "2 минуты 5 секунд ";
    QTest::newRow("hour alone") << 3600000 << "1 час ";
    QTest::newRow("hour and minutes, no seconds") << 3725000 << "1 час 2 минуты ";
    QTest::newRow("22 seconds") << 22000 << "22 секунды ";
    QTest::newRow("11 minutes") << 11 * 60000 << "11 минут ";
    QTest::newRow("21 hours") << 21 * 3600000 << "21 час ";
    QTest::newRow("24 hours") << 86400000 << "24 часа ";
    QTest::newRow("over a day") << 86400001 << "";
}

void TestWaitDialogWindow::durationTexts()
{
    QFETCH(int, msecs);
    QFETCH(QString, text);
    QCOMPARE(WaitDialog::durationToText(msecs), text);
}

void TestWaitDialogWindow::delayedShowWhileBusy()
{
    QElapsedTimer clock;
    clock.start();
    const QString id = systemUtils->showWaitDialogWithDelay(2000, true, false);
    QVERIFY(!id.isEmpty());
    QVERIFY(dialog());
    // A busy operation: refreshes every 10 ms, the event loop never runs.
    while (clock.elapsed() < 1000) {
        QVERIFY(systemUtils->refreshWaitDialog(-1, false));
        QVERIFY(!dialog()->isVisible());
        QThread::msleep(10);
    }
    // Shown by the first refresh after the delay, never before it; the
    // dialog's own clock started after ours, so a loaded machine may need a
    // few more refreshes.
    while (clock.elapsed() < 6000 && !dialog()->isVisible()) {
        systemUtils->refreshWaitDialog(-1, false);
        if (!dialog()->isVisible())
            QThread::msleep(10);
    }
    QVERIFY(dialog()->isVisible());
    QVERIFY2(clock.elapsed() >= 2000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(QTest::qWaitForWindowExposed(dialog()));

    QCOMPARE(dialog()->size(), QSize(331, 461));
    QCOMPARE(dialog()->windowTitle(), QStringLiteral("Внимание"));
    QCOMPARE(dialog()->font().family(), QStringLiteral("MS UI Gothic"));
    QMovie *movie = dialog()->findChild<QLabel *>(QStringLiteral("waitLabel"))->movie();
    QVERIFY(movie && movie->isValid());
    QVERIFY(movie->fileName().endsWith(QStringLiteral("/circul.gif")));
    QVERIFY(!dialog()->findChild<QToolButton *>(QStringLiteral("cancelButton"))->isHidden());
    const QImage shot = dialog()->grab().toImage();
    QCOMPARE(shot.size(), QSize(331, 461));
    QVERIFY(zvwindowtest::saveScreenshot(shot, QStringLiteral("waitdialog-circul")));
    systemUtils->hideWaitDialog(id, true);
}

void TestWaitDialogWindow::progressFrames()
{
    const QString id = systemUtils->showWaitDialog(false, false);
    systemUtils->setupWaitDialogProgress(QStringLiteral("Загрузка записей"), 4);
    systemUtils->setupWaitDialogDetailedProgress(QStringLiteral("Текущая таблица"), 2);
    systemUtils->refreshWaitDialog(0, false);
    systemUtils->refreshDetailedWaitDialog(1, true);
    // The next update step (at most 50 ms later) moves the animations.
    QTest::qWait(120);
    QMovie *main = dialog()->findChild<QLabel *>(QStringLiteral("waitLabel"))->movie();
    QMovie *second = dialog()->findChild<QLabel *>(QStringLiteral("waitDetailedLabel"))->movie();
    QVERIFY(main->fileName().endsWith(QStringLiteral("/waitDialogProgressBar.gif")));
    // 25 per cent with a second progress at 50: 50 / 4 = 12, plus 25, plus 1.
    QCOMPARE(main->currentFrameNumber(), 38);
    QCOMPARE(second->currentFrameNumber(), 37);
    QCOMPARE(dialog()->findChild<QLabel *>(QStringLiteral("progressCurrentOperationLabel"))->text(),
             QStringLiteral("Прогресс текущей операции: 50 %"));
    QVERIFY(zvwindowtest::saveScreenshot(dialog()->grab().toImage(), QStringLiteral("waitdialog-progress")));

    // A second progress without steps of the main one changes no text.
    systemUtils->setupWaitDialogProgress(QStringLiteral("Без шагов"), 0);
    systemUtils->setupWaitDialogDetailedProgress(QString(), 10);
    auto *operation = dialog()->findChild<QLabel *>(QStringLiteral("progressCurrentOperationLabel"));
    const QString before = operation->text();
    systemUtils->refreshDetailedWaitDialog(5, false);
    QCOMPARE(operation->text(), before);
    systemUtils->hideWaitDialog(id, true);
}

void TestWaitDialogWindow::remainingTimeInSystemMode()
{
    const QString id = systemUtils->showWaitDialog(false, false);
    // A short estimate interval makes the text appear without waiting 10 s.
    systemUtils->setWaitDialogMode(QStringLiteral("systemMode"),
                                   QVariantMap{{QStringLiteral("processTimeTotalForStartRefreshOperationMsec"), 100}});
    QElapsedTimer clock;
    clock.start();
    systemUtils->setupWaitDialogProgress(QStringLiteral("Шаги"), 1000);
    QTest::qWait(250);
    systemUtils->refreshWaitDialog(0, false);
    const qint64 stepMsec = clock.elapsed();
    auto *endTime = dialog()->findChild<QLabel *>(QStringLiteral("endTimeLabel"));
    // At least 250 ms for one step (more on a loaded machine), 999 steps to
    // go: the estimate in whole minutes lies between the two.
    const QRegularExpressionMatch minutes =
        QRegularExpression(QStringLiteral("^Оставшееся время: (\\d+) минут")).match(endTime->text());
    QVERIFY2(minutes.hasMatch(), qPrintable(endTime->text()));
    QVERIFY2(minutes.captured(1).toLongLong() >= 250 * 999 / 60000, qPrintable(endTime->text()));
    QVERIFY2(minutes.captured(1).toLongLong() <= stepMsec * 999 / 60000, qPrintable(endTime->text()));
    const QString first = endTime->text();
    systemUtils->refreshWaitDialog(1, false);
    QCOMPARE(endTime->text(), first);
    // The elapsed time shows once the same interval has passed since showing.
    QTest::qWait(60);
    systemUtils->refreshWaitDialog(1, false);
    QVERIFY(dialog()->findChild<QLabel *>(QStringLiteral("elapsedTimeLabel"))->text().startsWith(
        QStringLiteral("Прошедшее время: ")));
    systemUtils->hideWaitDialog(id, true);
}

void TestWaitDialogWindow::estimateInIterationMode()
{
    const QString id = systemUtils->showWaitDialog(false, false);
    systemUtils->setWaitDialogMode(QStringLiteral("iterationTimeTrackingMode"),
                                   QVariantMap{{QStringLiteral("processTimeForStartRefreshOperationMsec"), 100}});
    QCOMPARE(systemUtils->getWaitDialogMode(), QStringLiteral("iterationTimeTrackingMode"));
    QCOMPARE(systemUtils->getWaitDialogProperties().toMap().value(QStringLiteral("processTimeTotalForStartRefreshOperationMsec")),
             QVariant(10000));
    systemUtils->setupWaitDialogProgress(QStringLiteral("Итерации"), 10);
    auto *operation = dialog()->findChild<QLabel *>(QStringLiteral("progressCurrentOperationLabel"));
    // Steps of about 150 ms: the estimate for 10 steps is one second and a half.
    for (int step = 0; step < 3; ++step) {
        QThread::msleep(150);
        systemUtils->refreshWaitDialog(step, false);
    }
    QVERIFY2(operation->text() == QStringLiteral("Время выполнения: 1 секунда "), qPrintable(operation->text()));
    QVERIFY(!operation->isHidden());
    // An empty mode is the system mode.
    systemUtils->setWaitDialogMode(QString(), QVariant());
    QCOMPARE(systemUtils->getWaitDialogMode(), QStringLiteral("systemMode"));
    systemUtils->hideWaitDialog(id, true);
}

void TestWaitDialogWindow::splash()
{
    systemUtils->showSplashDialog();
    QVERIFY(dialog());
    QVERIFY(QTest::qWaitForWindowExposed(dialog()));
    QMovie *movie = dialog()->findChild<QLabel *>(QStringLiteral("waitLabel"))->movie();
    QVERIFY(movie->fileName().endsWith(QStringLiteral("/splash.gif")));
    QCOMPARE(dialog()->findChild<QLabel *>(QStringLiteral("progressDetailedLabel"))->text(),
             QStringLiteral("Загрузка приложения..."));
    QVERIFY(dialog()->findChild<QToolButton *>(QStringLiteral("cancelButton"))->isHidden());
    QTest::qWait(200);
    QVERIFY(zvwindowtest::saveScreenshot(dialog()->grab().toImage(), QStringLiteral("waitdialog-splash")));
    systemUtils->hideWaitDialog(QStringLiteral("*"), true);
}

// The window manager answers in its own time: on a busy machine (the whole
// suite in parallel) it may take longer than the default five seconds.
constexpr int windowManagerWait = 30000;

void TestWaitDialogWindow::hideMinimisesAndRestoreRaises()
{
    const QString id = systemUtils->showWaitDialog(true, false);
    QVERIFY(QTest::qWaitForWindowExposed(dialog()));
    QVERIFY(zvwindowtest::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                         QStringLiteral("waitdialog-before-hide")));
    QTest::mouseClick(dialog()->findChild<QToolButton *>(QStringLiteral("hideButton")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(netWmState(mainWindow).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")), windowManagerWait);
    QTRY_VERIFY_WITH_TIMEOUT(netWmState(dialog()).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")), windowManagerWait);
    // The window system's report reaches the dialog, which minimises the rest again.
    QTRY_VERIFY_WITH_TIMEOUT(dialog()->windowState() & Qt::WindowMinimized, windowManagerWait);
    QVERIFY(zvwindowtest::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                         QStringLiteral("waitdialog-minimised")));

    // The user brings the main window back through the window manager, as a
    // click on its task-bar entry would: the wait dialog comes back with it.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowactivate"), QString::number(mainWindow->winId())});
    QTRY_VERIFY_WITH_TIMEOUT(netWmState(mainWindow).contains(QStringLiteral("window state: Normal")), windowManagerWait);
    QTRY_VERIFY_WITH_TIMEOUT(!(dialog()->windowState() & Qt::WindowMinimized), windowManagerWait);
    QTRY_VERIFY_WITH_TIMEOUT(netWmState(dialog()).contains(QStringLiteral("window state: Normal")), windowManagerWait);
    QTRY_VERIFY_WITH_TIMEOUT(!netWmState(dialog()).contains(QStringLiteral("_NET_WM_STATE_HIDDEN")), windowManagerWait);
    QVERIFY(systemUtils->refreshWaitDialog(-1, true));
    QVERIFY(QTest::qWaitForWindowExposed(dialog()));
    QTest::qWait(300);  // both windows painted again
    QVERIFY(zvwindowtest::saveScreenshot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(),
                                         QStringLiteral("waitdialog-restored")));
    systemUtils->hideWaitDialog(id, true);
    mainWindow->showNormal();
}

void TestWaitDialogWindow::escapeAndCancel()
{
    const QString id = systemUtils->showWaitDialog(true, false);
    QVERIFY(QTest::qWaitForWindowExposed(dialog()));
    QTest::keyClick(dialog(), Qt::Key_Escape);
    QTest::qWait(100);
    QVERIFY(dialog()->isVisible());
    QVERIFY(systemUtils->refreshWaitDialog(-1, true));

    // Closing by the title bar cancels (cancelling is allowed) but keeps the window.
    dialog()->close();
    QVERIFY(dialog()->isVisible());
    QVERIFY(!systemUtils->refreshWaitDialog(-1, true));
    systemUtils->hideWaitDialog(id, true);

    // Without cancelling, a close request changes nothing; the button is hidden.
    const QString second = systemUtils->showWaitDialog(false, false);
    dialog()->close();
    QVERIFY(systemUtils->refreshWaitDialog(-1, true));
    QVERIFY(dialog()->findChild<QToolButton *>(QStringLiteral("cancelButton"))->isHidden());
    systemUtils->hideWaitDialog(second, true);

    // "Отмена": the next refresh says stop, the dialog stays up.
    const QString third = systemUtils->showWaitDialog(true, false);
    QVERIFY(QTest::qWaitForWindowExposed(dialog()));
    QTest::mouseClick(dialog()->findChild<QToolButton *>(QStringLiteral("cancelButton")), Qt::LeftButton);
    QVERIFY(!systemUtils->refreshWaitDialog(0, true));
    QVERIFY(dialog()->isVisible());
    systemUtils->hideWaitDialog(third, true);
}

void TestWaitDialogWindow::notificationsInTheWorkArea()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QCOMPARE(screen->geometry(), QRect(0, 0, 1920, 1080));
    const QRect area = screen->availableGeometry();
    auto make = [](NotificationWidget::NotificationStyle style, const QString &text) {
        return makeNotification(style, QStringLiteral("Новое уведомление"), text, false);
    };
    QScopedPointer<NotificationWidget> first(make(NotificationWidget::Message, QStringLiteral("Документ сохранён")));
    QScopedPointer<NotificationWidget> second(make(NotificationWidget::Error, QStringLiteral("Не удалось отправить письмо")));
    first->show();
    second->show(first.data());
    QTRY_VERIFY(first->isVisible() && second->isVisible());
    QTRY_COMPARE(first->pos(), QPoint(area.x() + area.width() - 18 - 350, area.y() + area.height() - 18 - first->height()));
    QTRY_COMPARE(second->pos(), QPoint(first->x(), first->y() - 9 - second->height()));
    QTest::qWait(300);  // the fade-in
    QVERIFY(zvwindowtest::saveScreenshot(screen->grabWindow(0).toImage(), QStringLiteral("notifications-stacked")));
    first->stopAndClose();
    second->stopAndClose();
}

ZV_WINDOW_TEST_MAIN(TestWaitDialogWindow)
#include "tst_waitdialogwindow.moc"
