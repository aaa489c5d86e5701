#include "guihelper.h"
#include "systemutils.h"

#include <QApplication>
#include <QtTest>

// With "--hwd" on the command line the wait dialog exists and answers as
// usual but is never made visible.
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
};

// The switch goes to the application's arguments only; QtTest gets the
// command line as it was.
int main(int argc, char **argv)
{
    std::vector<char *> args(argv, argv + argc);
    char hwd[] = "--hwd";
    args.push_back(hwd);
    int appArgc = int(args.size());
    QApplication app(appArgc, args.data());
    TestWaitDialogHidden test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_waitdialoghidden.moc"
