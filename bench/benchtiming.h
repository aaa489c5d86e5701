#pragma once

// Timing helpers the database benches share: the best of a few rounds and
// the ratio of two times as printed.
#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>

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

inline QString ratio(qint64 measured, qint64 bare)
{
    return QString::number(double(measured) / double(bare), 'f', 2);
}

} // namespace benchtiming
