#pragma once

// Timing helpers the database benches share: the best of a few rounds and
// the ratio of two times as printed.
#include <QElapsedTimer>
#include <QString>

namespace benchtiming {

// The fastest of `rounds` runs of work, in microseconds (at least 1).
template<typename Work>
qint64 bestMicros(Work work, int rounds = 3)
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
