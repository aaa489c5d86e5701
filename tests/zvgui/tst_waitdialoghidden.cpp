#include "guihelper.h"
#include "systemutils.h"

#include <QApplication>
#include <QtTest>

#include <functional>

// With "--hwd" on the command line the wait dialog exists and answers as
// usual but is never made visible; its update steps flush posted events.
class TestWaitDialogHidden : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        new SystemUtils();
        guiHelper = new GuiHelper();
        guiHelper->init(QVariantMap());
    }

    void dialogWorksInvisibly()
    {
        QVERIFY(QCoreApplication::arguments().contains(QStringLiteral("--hwd")));
        const QString id = systemUtils->showWaitDialog(true, false);
        QVERIFY(!id.isEmpty());
        systemUtils->setupWaitDialogProgress(QStringLiteral("шаги"), 4);
        QVERIFY(systemUtils->refreshWaitDialog(1, true));
        QVERIFY(systemUtils->checkWaitDialog());
        systemUtils->showSplashDialog();
        systemUtils->restoreWaitDialog();
        QWidget *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (QLatin1String(w->metaObject()->className()) == QLatin1String("WaitDialog"))
                dialog = w;
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        systemUtils->hideWaitDialog(id, true);
        QCOMPARE(systemUtils->getWaitDialogMode(), QString());
    }

    void updateStepFlushesPostedEvents()
    {
        // Each update step ends by flushing what was posted, also when the
        // caller asks for no event processing.
        const QString id = systemUtils->showWaitDialog(false, false);
        QVERIFY(!id.isEmpty());
        QTest::qWait(80);
        PostedCounter counter;
        QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
        QTest::qSleep(60);
        QVERIFY(systemUtils->refreshWaitDialog(-1, false));
        QCOMPARE(counter.received, 1);
        systemUtils->hideWaitDialog(id, true);
    }

    // Another operation that ends in what the update step flushes hides and
    // deletes the dialog: the refresh answers as with no dialog (the
    // operation goes on) and touches nothing of the deleted one.
    void aDialogDeletedInTheFlushOfItsStep_data()
    {
        QTest::addColumn<bool>("processEvents");
        QTest::newRow("refresh that processes events") << true;
        QTest::newRow("refresh that processes none") << false;
    }

    void aDialogDeletedInTheFlushOfItsStep()
    {
        QFETCH(bool, processEvents);
        const QString id = systemUtils->showWaitDialog(false, false);
        QVERIFY(!id.isEmpty());
        QTest::qWait(80);
        PostedCall otherOperationEnds;
        otherOperationEnds.call = [] { systemUtils->hideWaitDialog(QStringLiteral("*"), true); };
        QCoreApplication::postEvent(&otherOperationEnds, new QEvent(QEvent::User));
        QTest::qSleep(60);
        QVERIFY(systemUtils->refreshWaitDialog(-1, processEvents));
        QVERIFY(otherOperationEnds.called);
        QVERIFY(!systemUtils->checkWaitDialog());
        QVERIFY(systemUtils->refreshWaitDialog(-1, processEvents));
    }

private:
    struct PostedCall : QObject
    {
        std::function<void()> call;
        bool called = false;
        bool event(QEvent *e) override
        {
            if (e->type() == QEvent::User) {
                called = true;
                call();
                return true;
            }
            return QObject::event(e);
        }
    };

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
};

// The switch goes to the application's arguments only; QtTest gets the
// command line as it was.
int main(int argc, char **argv)
{
    std::vector<char *> args(argv, argv + argc);
    char hwd[] = "--hwd";
    args.push_back(hwd);
    int appArgc = int(args.size());
    // The event dispatcher whose flush delivers the posted events (the
    // flush of the glib one does nothing, so the step could not be seen).
    qputenv("QT_NO_GLIB", "1");
    QApplication app(appArgc, args.data());
    TestWaitDialogHidden test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_waitdialoghidden.moc"
