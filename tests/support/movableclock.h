#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QtTest>

// A case that needs the wall clock set while it runs (a correction of the
// system clock, a machine resumed), the monotonic clock left as it is: the
// case runs again in a child of the test program under libfaketime (package
// faketime), whose clock the case moves with setMovableClock("+1h"). In the
// first run movableClockFile() is empty and runUnderMovableClock starts the
// child and tells how it ended; in the child it names the clock's file.
namespace zvtest {

inline QString movableClockFile()
{
    return qEnvironmentVariable("ZV_TEST_CLOCK_FILE");
}

inline bool setMovableClock(const QByteArray &step)
{
    QFile file(movableClockFile());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(step) == step.size();
}

// The current case (function and data row) run again in a child whose clock
// file lies in directory; false when the child failed or outlasted
// timeoutMs (its output in *output), true when it passed. *available is false
// when libfaketime is not installed (the caller skips).
inline bool runUnderMovableClock(const QString &directory, int timeoutMs, QByteArray *output, bool *available)
{
    const QString library = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1");
    *available = QFile::exists(library);
    if (!*available)
        return false;
    const QString clock = directory + QStringLiteral("/clock");
    QFile file(clock);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("+0") != 2) {
        *output = "the clock's file could not be written";
        return false;
    }
    file.close();
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZV_TEST_CLOCK_FILE"), clock);
    env.insert(QStringLiteral("LD_PRELOAD"), library);
    env.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), clock);
    env.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    QString testCase = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag() && *QTest::currentDataTag())
        testCase += QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag());
    run.start(QCoreApplication::applicationFilePath(), {testCase});
    const bool ended = run.waitForFinished(timeoutMs);
    if (!ended) {
        run.kill();
        run.waitForFinished(5000);
    }
    *output = run.readAll();
    if (!ended)
        output->prepend("the case went on after its time-out\n");
    return ended && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

} // namespace zvtest
