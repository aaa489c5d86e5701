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

static QDateTime atMidnight(const QDateTime &dt)
{
    QDateTime result = dt;
    result.setTime(QTime(0, 0, 0, 0));
    return result;
}

QDateTime DateTimeScaleFormatter::currentRangeBegin(const QDateTime &datetime) const
{
    QDateTime result = datetime;
    switch (d->range) {
    case Second:
        break;
    case Minute:
        result.setTime(QTime(result.time().hour(), result.time().minute(), 0, 0));
        break;
    case Hour:
        result.setTime(QTime(result.time().hour(), 0, 0, 0));
        break;
    case Day:
        result = atMidnight(result);
        break;
    case Week:
        result = atMidnight(result);
        while (result.date().addDays(-1).weekNumber() == result.date().weekNumber())
            result = result.addDays(-1);
        break;
    case Month:
        result = atMidnight(result);
        result.setDate(QDate(result.date().year(), result.date().month(), 1));
        break;
    case Year:
        result = atMidnight(result);
        result.setDate(QDate(result.date().year(), 1, 1));
        break;
    }
    return result;
}

QDateTime DateTimeScaleFormatter::nextRangeBegin(const QDateTime &datetime) const
{
    QDateTime result = datetime;
    switch (d->range) {
    case Second:
        result = result.addSecs(1);
        break;
    case Minute:
        result.setTime(QTime(result.time().hour(), result.time().minute(), 0, 0));
        result = result.addSecs(60);
        break;
    case Hour:
        result.setTime(QTime(result.time().hour(), 0, 0, 0));
        result = result.addSecs(3600);
        break;
    case Day:
        result = atMidnight(result).addDays(1);
        break;
    case Week: {
        result = atMidnight(result);
        const int week = result.date().weekNumber();
        while (result.date().weekNumber() == week)
            result = result.addDays(1);
        break;
    }
    case Month:
        result = atMidnight(result);
        result.setDate(QDate(result.date().year(), result.date().month(), 1).addMonths(1));
        break;
    case Year:
        result = atMidnight(result);
        result.setDate(QDate(result.date().year() + 1, 1, 1));
        break;
    }
    return result;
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
