// The modal watchdog every test carries (tests/support/modalwatchdog.cpp):
// a modal box nobody answers fails its test with the box's title and text
// and is closed, so that the test ends; a box shown again and again, each
// time answered, is left alone however long the shows last together. The
// boxes are shown by modalwatchdogchild, run here.

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

class TestModalWatchdog : public QObject
{
    Q_OBJECT

private slots:
    void watchesTheModalThatStays_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QStringList>("notSaid");
        QTest::newRow("unanswered box: failed, named and closed")
            << QStringLiteral("unanswered") << QStringLiteral("1") << 1
            << QStringList{QStringLiteral("modal watchdog: a modal dialog nobody answered for 1 s: "
                                          "QMessageBox \"Unanswered title\": Unanswered text"),
                           QStringLiteral("the box returned")}
            << QStringList{};
        QTest::newRow("box shown again and again, each time answered: left alone")
            << QStringLiteral("answeredAgainAndAgain") << QStringLiteral("3") << 0 << QStringList{}
            << QStringList{QStringLiteral("modal watchdog")};
    }

    void watchesTheModalThatStays()
    {
        QFETCH(QString, function);
        QFETCH(QString, seconds);
        QFETCH(int, exitCode);
        QFETCH(QStringList, said);
        QFETCH(QStringList, notSaid);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZV_TEST_MODAL_WATCHDOG"), seconds);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/modalwatchdogchild"), {function});
        QVERIFY2(child.waitForStarted(30000), qPrintable(child.errorString()));
        const bool ended = child.waitForFinished(120000);
        const QString output = QString::fromUtf8(child.readAll());
        if (!ended)
            child.kill();
        QVERIFY2(ended, qPrintable(QStringLiteral("the child still waits in its box: ") + output));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == exitCode, qPrintable(output));
        for (const QString &line : said)
            QVERIFY2(output.contains(line), qPrintable(QStringLiteral("no \"%1\" in: %2").arg(line, output)));
        for (const QString &line : notSaid)
            QVERIFY2(!output.contains(line), qPrintable(QStringLiteral("\"%1\" in: %2").arg(line, output)));
    }
};

QTEST_GUILESS_MAIN(TestModalWatchdog)
#include "tst_modalwatchdog.moc"
