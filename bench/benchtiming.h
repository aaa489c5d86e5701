#pragma once

// Timing helpers the database benches share: the best of a few rounds and
// the ratio of two times as printed.
#include <QElapsedTimer>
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
// they were added, and each keeps its fastest round and every round's time.
// A change of the machine's speed during the run then touches every work
// alike, and the ratio of two works in one round pairs times taken at the
// same speed (roundRatio: the median of those ratios).
class Interleaved
{
public:
    int add(std::function<void()> work)
    {
        works.append(std::move(work));
        fastest.append(-1);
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
                const qint64 elapsed = timer.nsecsElapsed() / 1000;
                if (fastest[i] < 0 || elapsed < fastest[i])
                    fastest[i] = elapsed;
                times[i].append(qMax<qint64>(1, elapsed));
            }
        }
    }
    qint64 best(int index) const { return index >= 0 && index < fastest.size() ? qMax<qint64>(1, fastest[index]) : 1; }
    // The median over the rounds of measured / bare in the same round.
    double roundRatio(int measured, int bare) const
    {
        if (measured < 0 || bare < 0 || measured >= times.size() || bare >= times.size())
            return 0;
        QVector<double> ratios;
        for (int r = 0; r < times[measured].size() && r < times[bare].size(); ++r)
            ratios.append(double(times[measured][r]) / double(times[bare][r]));
        if (ratios.isEmpty())
            return 0;
        std::sort(ratios.begin(), ratios.end());
        const int n = ratios.size();
        return n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    }

private:
    QVector<std::function<void()>> works;
    QVector<qint64> fastest;
    QVector<QVector<qint64>> times;
};

inline QString ratio(qint64 measured, qint64 bare)
{
    return QString::number(double(measured) / double(bare), 'f', 2);
}

} // namespace benchtiming
