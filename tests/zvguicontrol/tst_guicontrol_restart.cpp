// A restart request starts one detached process of the same program, from
// its own directory, with the options that are no credentials, and the
// old instance's event loop ends with 0.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

class TestRestart : public QObject
{
    Q_OBJECT

private slots:
    void restartStartsOneDetachedProcess();
};

void TestRestart::restartStartsOneDetachedProcess()
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("starts.txt"));
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZV_RESTART_MARKER"), marker);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(ZV_RESTART_PROBE),
                {QStringLiteral("--nr"), QStringLiteral("--pn"), QStringLiteral("Демо"), QStringLiteral("-P"),
                 QStringLiteral("secret"), QStringLiteral("-h"), QStringLiteral("localhost")});
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);

    const auto lines = [&marker] {
        QFile file(marker);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    QElapsedTimer clock;
    clock.start();
    while (lines().size() < 2 && clock.elapsed() < 20000)
        QThread::msleep(50);
    QThread::msleep(500);
    const QStringList starts = lines();
    QCOMPARE(starts.size(), 2);
    QCOMPARE(starts.at(0), QStringLiteral("--nr --pn Демо -P secret -h localhost"));
    // The new instance keeps the project and server, never the password.
    QCOMPARE(starts.at(1), QStringLiteral("--nr --pn Демо -h localhost"));
}

QTEST_GUILESS_MAIN(TestRestart)
#include "tst_guicontrol_restart.moc"
