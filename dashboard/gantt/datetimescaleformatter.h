#pragma once

// One row of a Gantt header whose sections follow a calendar unit: where the
// section holding a date-time begins, where the next begins, and its text.
// Formats are QDateTime::toString formats with "w" (ISO week / week-year)
// and "ww" (the same with a two-digit week).

#include "zvdashboard_global.h"

#include <QDateTime>
#include <QDebug>

namespace KDGantt {

class ZVDASHBOARD_EXPORT DateTimeScaleFormatter
{
public:
    enum Range { Second = 0, Minute, Hour, Day, Week, Month, Year };

    DateTimeScaleFormatter(Range range, const QString &format, const QString &templ,
                           Qt::Alignment alignment = Qt::AlignCenter);
    DateTimeScaleFormatter(Range range, const QString &format, Qt::Alignment alignment = Qt::AlignCenter);
    DateTimeScaleFormatter(const DateTimeScaleFormatter &other);
    virtual ~DateTimeScaleFormatter();
    DateTimeScaleFormatter &operator=(const DateTimeScaleFormatter &other);

    Range range() const;
    QString format() const;
    Qt::Alignment alignment() const;
    QString format(const QDateTime &datetime) const;

    virtual QDateTime nextRangeBegin(const QDateTime &datetime) const;
    virtual QDateTime currentRangeBegin(const QDateTime &datetime) const;
    virtual QString text(const QDateTime &datetime) const;

private:
    class Private;
    Private *d;
};

ZVDASHBOARD_EXPORT QDebug operator<<(QDebug dbg, DateTimeScaleFormatter::Range range);

} // namespace KDGantt
