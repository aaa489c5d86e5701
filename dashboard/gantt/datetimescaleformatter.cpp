#include "datetimescaleformatter.h"

#include "ganttglobal.h"

namespace KDGantt {

class DateTimeScaleFormatter::Private
{
public:
    Private(Range r, const QString &f, const QString &t, Qt::Alignment a)
        : range(r), format(f), textTemplate(t), alignment(a)
    {
    }
    Range range;
    QString format;
    QString textTemplate;
    Qt::Alignment alignment;
};

DateTimeScaleFormatter::DateTimeScaleFormatter(Range range, const QString &format, const QString &templ,
                                               Qt::Alignment alignment)
    : d(new Private(range, format, templ, alignment))
{
}

DateTimeScaleFormatter::DateTimeScaleFormatter(Range range, const QString &format, Qt::Alignment alignment)
    : d(new Private(range, format, QStringLiteral("%1"), alignment))
{
}

DateTimeScaleFormatter::DateTimeScaleFormatter(const DateTimeScaleFormatter &other)
    : d(new Private(other.d->range, other.d->format, other.d->textTemplate, other.d->alignment))
{
}

DateTimeScaleFormatter::~DateTimeScaleFormatter()
{
    delete d;
}

DateTimeScaleFormatter &DateTimeScaleFormatter::operator=(const DateTimeScaleFormatter &other)
{
    if (this == &other)
        return *this;
    *d = *other.d;
    return *this;
}

DateTimeScaleFormatter::Range DateTimeScaleFormatter::range() const
{
    return d->range;
}

QString DateTimeScaleFormatter::format() const
{
    return d->format;
}

Qt::Alignment DateTimeScaleFormatter::alignment() const
{
    return d->alignment;
}

// A scale's month standing alone is named in the nominative: the names a
// Russian date format gives are the genitive ("февраля"), right only beside
// a day number ("12 февраля"). The names are Cyrillic, no format letters, so
// they go into the format as they are; quoted text is left alone.
static QString withStandaloneMonths(const QString &format, const QDate &date)
{
    bool quoted = false;
    bool dayNumber = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        int n = 1;
        while (!quoted && c != QLatin1Char('\'') && i + n < format.size() && format.at(i + n) == c)
            ++n;
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('d') && n <= 2)
            dayNumber = true;
        i += n;
    }
    if (dayNumber)
        return format;
    QString result;
    quoted = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            result += c;
            ++i;
            continue;
        }
        int n = 1;
        while (!quoted && i + n < format.size() && format.at(i + n) == c)
            ++n;
        if (!quoted && c == QLatin1Char('M') && (n == 3 || n == 4))
            result += ganttLocale().standaloneMonthName(date.month(), n == 4 ? QLocale::LongFormat
                                                                              : QLocale::ShortFormat);
        else
            result += format.mid(i, n);
        i += n;
    }
    return result;
}

QString DateTimeScaleFormatter::format(const QDateTime &datetime) const
{
    QString result = d->format;
    // The week is labelled with the year the ISO week belongs to, so that the
    // last days of December in week 1 read "1/<next year>".
    int weekYear = 0;
    const int week = datetime.date().weekNumber(&weekYear);
    const QString shortForm = QStringLiteral("%1/%2").arg(week).arg(weekYear);
    const QString longForm = QStringLiteral("%1/%2").arg(week, 2, 10, QLatin1Char('0')).arg(weekYear);
    result.replace(QLatin1String("ww"), longForm);
    result.replace(QLatin1Char('w'), shortForm);
    const QDateTime local = datetime.toLocalTime();
    return ganttLocale().toString(local, withStandaloneMonths(result, local.date()));
}

QString DateTimeScaleFormatter::text(const QDateTime &datetime) const
{
    return d->textTemplate.arg(format(datetime), 0, QLatin1Char(' '));
}

// The first time of a day in the time spec of a moment: its midnight where
// that exists (a day whose midnight a clock change skips starts later).
static QDateTime dayStart(const QDateTime &like, const QDate &date)
{
    return date.startOfDay(like.timeSpec(), like.offsetFromUtc());
}

QDateTime DateTimeScaleFormatter::currentRangeBegin(const QDateTime &datetime) const
{
    if (!datetime.isValid())
        return datetime;
    QDate date = datetime.date();
    switch (d->range) {
    case Second:
        return datetime;
    case Minute:
        return ganttStartOfUnit(datetime, 60000);
    case Hour:
        return ganttStartOfUnit(datetime, 3600000);
    case Day:
        break;
    case Week:
        while (date.addDays(-1).weekNumber() == date.weekNumber())
            date = date.addDays(-1);
        break;
    case Month:
        date = QDate(date.year(), date.month(), 1);
        break;
    case Year:
        date = QDate(date.year(), 1, 1);
        break;
    }
    return dayStart(datetime, date);
}

QDateTime DateTimeScaleFormatter::nextRangeBegin(const QDateTime &datetime) const
{
    if (!datetime.isValid())
        return datetime;
    QDate date = datetime.date();
    switch (d->range) {
    case Second:
        return datetime.addSecs(1);
    case Minute:
        return ganttStartOfUnit(datetime, 60000).addSecs(60);
    case Hour:
        return ganttStartOfUnit(datetime, 3600000).addSecs(3600);
    case Day:
        date = date.addDays(1);
        break;
    case Week: {
        const int week = date.weekNumber();
        while (date.weekNumber() == week)
            date = date.addDays(1);
        break;
    }
    case Month:
        date = QDate(date.year(), date.month(), 1).addMonths(1);
        break;
    case Year:
        date = QDate(date.year() + 1, 1, 1);
        break;
    }
    return dayStart(datetime, date);
}

QDebug operator<<(QDebug dbg, DateTimeScaleFormatter::Range range)
{
    switch (range) {
    case DateTimeScaleFormatter::Second: dbg << "KDGantt::DateTimeScaleFormatter::Second"; break;
    case DateTimeScaleFormatter::Minute: dbg << "KDGantt::DateTimeScaleFormatter::Minute"; break;
    case DateTimeScaleFormatter::Hour: dbg << "KDGantt::DateTimeScaleFormatter::Hour"; break;
    case DateTimeScaleFormatter::Day: dbg << "KDGantt::DateTimeScaleFormatter::Day"; break;
    case DateTimeScaleFormatter::Week: dbg << "KDGantt::DateTimeScaleFormatter::Week"; break;
    case DateTimeScaleFormatter::Month: dbg << "KDGantt::DateTimeScaleFormatter::Month"; break;
    case DateTimeScaleFormatter::Year: dbg << "KDGantt::DateTimeScaleFormatter::Year"; break;
    }
    return dbg;
}

} // namespace KDGantt
