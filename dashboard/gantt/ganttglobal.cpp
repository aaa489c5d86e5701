/*
 * Gives the engine its common tools: copying of the style option, texts and dates in the program's
 * fixed form, cutting of moments to a day or unit, and debug output. The functions keep no state
 * of their own; ganttText consults the global systemUtils anew at each call. The two cutting
 * functions hand an invalid moment back unchanged.
 */
#include "ganttglobal.h"

#include "systemutils.h"

#include <QTextCodec>

namespace KDGantt {

StyleOptionGanttItem::StyleOptionGanttItem()
{
    type = Type;
    version = Version;
}

StyleOptionGanttItem::StyleOptionGanttItem(const StyleOptionGanttItem &other)
    : QStyleOptionViewItem(other), boundingRect(other.boundingRect), itemRect(other.itemRect),
      labelPosition(other.labelPosition), grid(other.grid), text(other.text)
{
    type = Type;
    version = Version;
}

StyleOptionGanttItem &StyleOptionGanttItem::operator=(const StyleOptionGanttItem &other)
{
    QStyleOptionViewItem::operator=(other);
    boundingRect = other.boundingRect;
    itemRect = other.itemRect;
    labelPosition = other.labelPosition;
    grid = other.grid;
    text = other.text;
    return *this;
}

QLocale ganttLocale()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

QString ganttDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString ganttDateTime(const QDateTime &dateTime)
{
    return dateTime.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QDateTime ganttStartOfDay(const QDateTime &moment)
{
    if (!moment.isValid())
        return moment;
    // A moment in UTC or at a fixed offset keeps its spec and offset; without these arguments
    // startOfDay would answer in local time.
    return moment.date().startOfDay(moment.timeSpec(), moment.offsetFromUtc());
}

QDateTime ganttStartOfUnit(const QDateTime &moment, int unitMsecs)
{
    // A unit of zero has to stop here, since the remainder below would divide by it.
    if (!moment.isValid() || unitMsecs <= 0)
        return moment;
    // With a unit of 600000 (ten minutes), 10:37:20 is 38240000 msecs into the day, the remainder
    // is 440000, and going back 7 min 20 s gives 10:30:00.
    return moment.addMSecs(-qint64(moment.time().msecsSinceStartOfDay() % unitMsecs));
}

QString ganttText(const char *utf8)
{
    if (systemUtils) {
        if (QTextCodec *codec = systemUtils->getCodec())
            return codec->toUnicode(utf8);
    }
    return QString::fromUtf8(utf8);
}

QDebug operator<<(QDebug dbg, const Span &span)
{
    dbg << "KDGantt::Span[ start=" << span.start() << " length=" << span.length() << "]";
    return dbg;
}

QDebug operator<<(QDebug dbg, const DateTimeSpan &span)
{
    dbg << "KDGantt::DateTimeSpan[ start=" << span.start() << " end=" << span.end() << "]";
    return dbg;
}

QDebug operator<<(QDebug dbg, KDGantt::ItemDataRole role)
{
    static const char *const names[] = {
        "KDGantt::StartTimeRole",       "KDGantt::EndTimeRole",   "KDGantt::TaskCompletionRole",
        "KDGantt::TypeTaskColor",       "KDGantt::ItemTypeRole",  "KDGantt::LegendRole",
        "KDGantt::StartTimeRolePeriod", "KDGantt::EndTimeRolePeriod"};
    const int r = int(role);
    // The names cover roles 1431 to 1438, at indexes 0 to 7: role 1436 prints names[5]. The
    // engine's later roles, such as 1442, go on to the output for Qt's own roles.
    if (r >= StartTimeRole && r <= EndTimeRolePeriod) {
        dbg << names[r - StartTimeRole];
        return dbg;
    }
    dbg << static_cast<Qt::ItemDataRole>(r);
    return dbg;
}

QDebug operator<<(QDebug dbg, KDGantt::ItemType type)
{
    switch (type) {
    case TypeNone: dbg << "KDGantt::TypeNone"; break;
    case TypeEvent: dbg << "KDGantt::TypeEvent"; break;
    case TypeTask: dbg << "KDGantt::TypeTask"; break;
    case TypeSummary: dbg << "KDGantt::TypeSummary"; break;
    case TypeMulti: dbg << "KDGantt::TypeMulti"; break;
    case TypeTaskF: dbg << "KDGantt::TypeTaskF"; break;
    case TypeSummaryPF: dbg << "KDGantt::TypeSummaryPF"; break;
    case TypeUser: dbg << "KDGantt::TypeUser"; break;
    default: dbg << int(type); break;
    }
    return dbg;
}

} // namespace KDGantt
