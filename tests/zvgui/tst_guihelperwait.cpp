#include "guihelper.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMovie>
#include <QScriptEngineDebugger>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <functional>

// The wait-dialog services as long operations reach them: through the
// system utilities' wait-dialog calls, which the GUI helper forwards to the
// one wait dialog.
class TestGuiHelperWait : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void nestedRequestsShareOneDialog();
    void exclusiveUseNeedsItsOwnId();
    void refusedDialogIsNeverCreated();
    void mainProgressCountsSteps();
    void cancelStopsTheOperation();
    void delayedDialogWaitsHidden();
    void refreshWithinTheIntervalStillProcessesEvents();
    void aDialogDeletedWhileItProcessesEvents_data();
    void aDialogDeletedWhileItProcessesEvents();
    void modeAndPropertiesRoundTrip();
    void splashOnlyWithoutADialog();
    void debuggerServices();

private:
    static QWidget *waitDialog();

    GuiHelper *helper = nullptr;
};

QWidget *TestGuiHelperWait::waitDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (QLatin1String(w->metaObject()->className()) == QLatin1String("WaitDialog"))
            return w;
    return nullptr;
}

void TestGuiHelperWait::initTestCase()
{
    // The build's storages, which hold the default theme's animations.
    globalProjectSettings.setDataDir(0, zvtest::platformStorageDir());
    globalProjectSettings.setDataDir(1, zvtest::storageDir() + QStringLiteral("/app"));
    new SystemUtils();
    helper = new GuiHelper();
    guiHelper = helper;
    helper->init(QVariantMap());
}

void TestGuiHelperWait::cleanup()
{
    systemUtils->hideWaitDialog(QStringLiteral("*"), true);
    QVERIFY(!waitDialog());
}

void TestGuiHelperWait::nestedRequestsShareOneDialog()
{
    const QString outer = systemUtils->showWaitDialog(false, false);
    QVERIFY(!outer.isEmpty());
    QWidget *dialog = waitDialog();
    QVERIFY(dialog && dialog->isVisible());
    const QString inner = systemUtils->showWaitDialog(true, false);
    QVERIFY(inner.isEmpty());
    QCOMPARE(waitDialog(), dialog);
    // The inner call did not change the outer call's cancel choice.
    QVERIFY(dialog->findChild<QToolButton *>(QStringLiteral("cancelButton"))->isHidden());

    // A hide without deletion keeps the dialog for a restore.
    systemUtils->hideWaitDialog(inner, false);
    QVERIFY(!dialog->isVisible());
    systemUtils->restoreWaitDialog();
    QVERIFY(dialog->isVisible());
    systemUtils->hideWaitDialog(outer, true);
    QVERIFY(!waitDialog());
}

void TestGuiHelperWait::exclusiveUseNeedsItsOwnId()
{
    const QString outer = systemUtils->showWaitDialog(false, false);
    const QString inner = systemUtils->showWaitDialog(false, true);
    QCOMPARE(inner, outer);
    QCOMPARE(systemUtils->showWaitDialog(false, true), QString());

    QVERIFY(!helper->hideWaitDialog(QStringLiteral("another"), false));
    QVERIFY(!helper->hideWaitDialog(QString(), false));
    QVERIFY(waitDialog()->isVisible());
    // By name with no arguments: empty id, no deletion.
    bool hidden = true;
    QVERIFY(QMetaObject::invokeMethod(helper, "hideWaitDialog", Q_RETURN_ARG(bool, hidden)));
    QVERIFY(!hidden);
    QVERIFY(helper->hideWaitDialog(inner, false));
    QVERIFY(!waitDialog()->isVisible());
    // Nothing visible or pending: a plain hide has nothing to do.
    QVERIFY(!helper->hideWaitDialog(QStringLiteral("*"), false));
    QVERIFY(helper->hideWaitDialog(QStringLiteral("*"), true));
}

void TestGuiHelperWait::refusedDialogIsNeverCreated()
{
    QObject loginWindow;
    connect(helper, &GuiHelper::isWaitDialogNeeded, &loginWindow, [](bool *needed) { *needed = false; });
    QSignalSpy refreshes(helper, &GuiHelper::refreshGui);

    QCOMPARE(systemUtils->showWaitDialog(true, false), QString());
    QVERIFY(!waitDialog());
    QVERIFY(systemUtils->refreshWaitDialog(3, false));
    QVERIFY(systemUtils->refreshDetailedWaitDialog(3, false));
    QCOMPARE(refreshes.count(), 2);
    QVERIFY(!systemUtils->checkWaitDialog());
    QCOMPARE(systemUtils->getWaitDialogMode(), QString());
    QCOMPARE(systemUtils->getWaitDialogProperties().toMap(), QVariantMap());
    disconnect(helper, nullptr, &loginWindow, nullptr);
}

void TestGuiHelperWait::mainProgressCountsSteps()
{
    systemUtils->showWaitDialog(false, false);
    systemUtils->setupWaitDialogProgress(QStringLiteral("Шаги"), 10);
    // The progress-bar animation shows p per cent at frame p + 1; the dialog
    // paints (and steps its animation) at most once per 50 ms.
    QMovie *movie = waitDialog()->findChild<QLabel *>(QStringLiteral("waitLabel"))->movie();
    QVERIFY(movie && movie->isValid());
    QCOMPARE(movie->frameCount(), 102);
    const struct {
        qint64 index;
        int frame;
    } steps[] = {{0, 11}, {4, 51}, {9, 101}, {10, 101}, {-1, 101}};
    for (const auto &step : steps) {
        QVERIFY(systemUtils->refreshWaitDialog(step.index, false));
        QTest::qWait(120);
        QCOMPARE(movie->currentFrameNumber(), step.frame);
    }
    QVERIFY(systemUtils->checkWaitDialog());
}

void TestGuiHelperWait::cancelStopsTheOperation()
{
    systemUtils->showWaitDialog(true, false);
    QWidget *dialog = waitDialog();
    auto *cancel = dialog->findChild<QToolButton *>(QStringLiteral("cancelButton"));
    QVERIFY(!cancel->isHidden());
    QVERIFY(systemUtils->refreshWaitDialog(-1, false));
    cancel->click();
    QVERIFY(!systemUtils->refreshWaitDialog(-1, false));
    QVERIFY(dialog->isVisible());
    QVERIFY(!systemUtils->checkWaitDialog());

    // Without a cancel button, closing the window does not cancel.
    systemUtils->hideWaitDialog(QStringLiteral("*"), true);
    systemUtils->showWaitDialog(false, false);
    waitDialog()->close();
    QVERIFY(waitDialog()->isVisible());
    QVERIFY(systemUtils->refreshWaitDialog(-1, false));
    // Escape does nothing to the dialog either.
    QTest::keyClick(waitDialog(), Qt::Key_Escape);
    QVERIFY(waitDialog()->isVisible());
}

void TestGuiHelperWait::delayedDialogWaitsHidden()
{
    const QString id = systemUtils->showWaitDialogWithDelay(3600000, false, false);
    QVERIFY(!id.isEmpty());
    QVERIFY(!waitDialog()->isVisible());
    QVERIFY(systemUtils->refreshWaitDialog(-1, true));
    QVERIFY(!waitDialog()->isVisible());
    // A pending dialog counts as something to hide.
    QVERIFY(helper->hideWaitDialog(id, false));
}

namespace {
struct PostedCounter : QObject
{
    int received = 0;
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User) {
            ++received;
            return true;
        }
        return QObject::event(e);
    }
};
} // namespace

// Kept on purpose (docs/zvgui.md): the 50 ms interval spares the repaint,
// not the event processing a refresh asks for, so that the accessibility bus
// and the dialog's buttons answer while an operation refreshes; a refresh
// that does not ask leaves posted events queued.
void TestGuiHelperWait::refreshWithinTheIntervalStillProcessesEvents()
{
    systemUtils->showWaitDialog(false, false);
    systemUtils->setupWaitDialogProgress(QStringLiteral("x"), 1000000);
    // The refreshes must come within the interval: a round that a busy
    // machine stretched beyond it proves nothing and is run again.
    bool checked = false;
    for (int round = 0; round < 20 && !checked; ++round) {
        QTest::qWait(80);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(systemUtils->refreshWaitDialog(0, true));
        PostedCounter counter;
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        QVERIFY(systemUtils->refreshWaitDialog(1, false));
        const int afterUnasked = counter.received;
        QVERIFY(systemUtils->refreshWaitDialog(2, true));
        const int afterAsked = counter.received;
        if (clock.elapsed() >= 40)
            continue;
        checked = true;
        QCOMPARE(afterUnasked, 0);
        QCOMPARE(afterAsked, 1);
    }
    QVERIFY2(checked, "no three refreshes came within 40 ms");
}

namespace {
// Runs a function when its posted event arrives: what another operation,
// ending in the events a refresh or a show processes, does.
struct PostedCall : QObject
{
    std::function<void()> call;
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User) {
            call();
            return true;
        }
        return QObject::event(e);
    }
};
} // namespace

// Another operation that ends while the dialog processes events (inside a
// refresh that asks for it, or while it is being shown) hides the dialog
// and deletes it: the refresh answers as with no dialog, and nothing of the
// deleted dialog is touched afterwards (its update timer was started on a
// deleted dialog, whose first tick crashed the program).
void TestGuiHelperWait::aDialogDeletedWhileItProcessesEvents_data()
{
    QTest::addColumn<bool>("whileShowing");
    QTest::newRow("while refreshing") << false;
    QTest::newRow("while showing") << true;
}

void TestGuiHelperWait::aDialogDeletedWhileItProcessesEvents()
{
    QFETCH(bool, whileShowing);
    PostedCall otherOperationEnds;
    otherOperationEnds.call = [] { systemUtils->hideWaitDialog(QStringLiteral("*"), true); };
    if (whileShowing) {
        QCoreApplication::postEvent(&otherOperationEnds, new QEvent(QEvent::User));
        systemUtils->showWaitDialog(false, false);
    } else {
        systemUtils->showWaitDialog(false, false);
        QTest::qWait(60);
        QVERIFY(waitDialog());
        QCoreApplication::postEvent(&otherOperationEnds, new QEvent(QEvent::User));
        QVERIFY(systemUtils->refreshWaitDialog(-1, true));
    }
    QVERIFY(!waitDialog());
    // The ticks a started update timer would give.
    QTest::qWait(200);
    QVERIFY(systemUtils->refreshWaitDialog(-1, true));
    QVERIFY(!systemUtils->checkWaitDialog());
}

void TestGuiHelperWait::modeAndPropertiesRoundTrip()
{
    systemUtils->showWaitDialog(false, false);
    QCOMPARE(systemUtils->getWaitDialogMode(), QStringLiteral("systemMode"));
    QVariantMap properties = systemUtils->getWaitDialogProperties().toMap();
    QCOMPARE(properties.value(QStringLiteral("processTimeForStartRefreshOperationMsec")).toInt(), 10000);
    QCOMPARE(properties.value(QStringLiteral("processTimeTotalForStartRefreshOperationMsec")).toInt(), 10000);

    systemUtils->setWaitDialogMode(QStringLiteral("iterationTimeTrackingMode"),
                                   QVariantMap{{QStringLiteral("processTimeForStartRefreshOperationMsec"), 500}});
    QCOMPARE(systemUtils->getWaitDialogMode(), QStringLiteral("iterationTimeTrackingMode"));
    properties = systemUtils->getWaitDialogProperties().toMap();
    QCOMPARE(properties.value(QStringLiteral("processTimeForStartRefreshOperationMsec")).toInt(), 500);
    QCOMPARE(properties.value(QStringLiteral("processTimeTotalForStartRefreshOperationMsec")).toInt(), 10000);
    systemUtils->setWaitDialogMode(QString());
    QCOMPARE(systemUtils->getWaitDialogMode(), QStringLiteral("systemMode"));
}

void TestGuiHelperWait::splashOnlyWithoutADialog()
{
    systemUtils->showWaitDialog(false, false);
    QWidget *dialog = waitDialog();
    systemUtils->changeWaitDialogText(QStringLiteral("Работаем"));
    systemUtils->showSplashDialog();
    QCOMPARE(waitDialog(), dialog);
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("progressLabel"))->text(), QStringLiteral("Работаем"));
    systemUtils->hideWaitDialog(QStringLiteral("*"), true);

    systemUtils->showSplashDialog();
    QVERIFY(waitDialog() && waitDialog()->isVisible());
    QCOMPARE(waitDialog()->findChild<QLabel *>(QStringLiteral("progressDetailedLabel"))->text(),
             QStringLiteral("Загрузка приложения..."));
    QVERIFY(waitDialog()->findChild<QToolButton *>(QStringLiteral("cancelButton"))->isHidden());
}

void TestGuiHelperWait::debuggerServices()
{
    QScriptEngineDebugger debugger;
    QSignalSpy interrupts(debugger.action(QScriptEngineDebugger::InterruptAction), &QAction::triggered);
    QObject plain;
    systemUtils->interruptNextScript(&plain);
    systemUtils->interruptNextScript(nullptr);
    QCOMPARE(interrupts.count(), 0);
    systemUtils->interruptNextScript(&debugger);
    QCOMPARE(interrupts.count(), 1);

    helper->debuggerCreated(&debugger);
    QCOMPARE(debugger.standardWindow()->windowModality(), Qt::ApplicationModal);
    debugger.standardWindow()->show();
    helper->hideDebugger(&debugger);
    QVERIFY(!debugger.standardWindow()->isVisible());
    helper->debuggerCreated(nullptr);
    helper->hideDebugger(nullptr);
}

QTEST_MAIN(TestGuiHelperWait)
#include "tst_guihelperwait.moc"
