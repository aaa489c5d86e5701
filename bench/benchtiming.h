#pragma once

// Timing helpers the database benches share: the best of a few rounds and
// the ratio of two times as printed.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QString>
#include <QtGlobal>
#include <QVector>

#include <algorithm>
#include <functional>

namespace benchtiming {

// Rounds per measurement: 3, or ZV_BENCH_ROUNDS for steadier figures on a
// busy machine or a longer profile.
inline int defaultRounds()
{
    const int rounds = qEnvironmentVariableIntValue("ZV_BENCH_ROUNDS");
    return rounds > 0 ? rounds : 3;
}

// The middle value (of an even count, the mean of the two in the middle);
// 0 for none.
template<typename Number>
double median(QVector<Number> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const int n = values.size();
    return n % 2 ? double(values[n / 2]) : (double(values[n / 2 - 1]) + double(values[n / 2])) / 2;
}

// The fastest of `rounds` runs of work, in microseconds (at least 1).
template<typename Work>
qint64 bestMicros(Work work, int rounds = defaultRounds())
{
    qint64 fastest = -1;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        const qint64 elapsed = timer.nsecsElapsed() / 1000;
        if (fastest < 0 || elapsed < fastest)
            fastest = elapsed;
    }
    return qMax<qint64>(1, fastest);
}

// Works measured together: every round runs each work once, in the order
// they were added, and each keeps every round's time.
// A change of the machine's speed during the run then touches every work
// alike, and the ratio of two works in one round pairs times taken at the
// same speed (roundRatio: the median of those ratios).
class Interleaved
{
public:
    int add(std::function<void()> work)
    {
        works.append(std::move(work));
        times.append(QVector<qint64>());
        return works.size() - 1;
    }
    void run(int rounds = defaultRounds())
    {
        for (int r = 0; r < rounds; ++r) {
            for (int i = 0; i < works.size(); ++i) {
                QElapsedTimer timer;
                timer.start();
                works[i]();
                times[i].append(qMax<qint64>(1, timer.nsecsElapsed() / 1000));
            }
        }
    }
    // The fastest round (1 before any).
    qint64 best(int index) const
    {
        if (index < 0 || index >= times.size() || times[index].isEmpty())
            return 1;
        return *std::min_element(times[index].begin(), times[index].end());
    }
    // The median of the rounds' times (0 before any).
    double medianMicros(int index) const
    {
        return index < 0 || index >= times.size() ? 0 : benchtiming::median(times[index]);
    }
    // The median over the rounds of measured / bare in the same round.
    double roundRatio(int measured, int bare) const
    {
        if (measured < 0 || bare < 0 || measured >= times.size() || bare >= times.size())
            return 0;
        QVector<double> ratios;
        for (int r = 0; r < times[measured].size() && r < times[bare].size(); ++r)
            ratios.append(double(times[measured][r]) / double(times[bare][r]));
        return median(ratios);
    }

private:
    QVector<std::function<void()>> works;
    QVector<QVector<qint64>> times;
};

inline QString ratio(qint64 measured, qint64 bare)
{
    return QString::number(double(measured) / double(bare), 'f', 2);
}

// The one-minute, five-minute and fifteen-minute load averages, printed
// beside the figures ("?" where /proc has none).
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Runs a Python script given as text (a baseline, or a check of the files
// written) and answers what it printed, or "FAILED: " and its errors.
inline QString runPython(const char *python, const char *script, const QStringList &arguments)
{
    QProcess process;
    process.start(QString::fromLatin1(python), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return QStringLiteral("FAILED: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace benchtiming
