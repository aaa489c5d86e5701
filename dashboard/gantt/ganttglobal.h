#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>

// The vocabulary every part of the Gantt engine shares: the item data roles
// (a contract with the plan-chart plug-in, numbers must not change), the item
// types, spans, and the style option an item hands to the painting delegate.

#include "zvdashboard_global.h"

#include <QDateTime>
#include <QDebug>
#include <QRectF>
#include <QStyleOptionViewItem>

namespace KDGantt {

enum ItemDataRole {
    StartTimeRole = Qt::UserRole + 1175, // 1431, QDateTime: plan start
    EndTimeRole,                         // 1432, QDateTime: plan end
    TaskCompletionRole,                  // 1433, completion in percent
    TypeTaskColor,                       // 1434, carried through
    ItemTypeRole,                        // 1435, int: an ItemType
    LegendRole,                          // 1436
    StartTimeRolePeriod,                 // 1437
    EndTimeRolePeriod,                   // 1438
    AuxiliaryRole1,                      // 1439
    AuxiliaryRole2,                      // 1440
    AuxiliaryRole3,                      // 1441
    LabelPositionRole,                   // 1442, StyleOptionGanttItem::LabelPosition
    StartTimeRoleFact,                   // 1443, QDateTime: fact start
    EndTimeRoleFact,                     // 1444, QDateTime: fact end
    AlarmStateRole,                      // 1445, ItemDelegate::AlarmState
    PlanColorRole,                       // 1446, colour name of the plan bar
    FactColorRole,                       // 1447, colour name of the fact bar
    PlanFactEqualFormsRole               // 1448, bool: fact drawn like plan
};

enum ItemType {
    TypeNone = 0,
    TypeEvent = 1,
    TypeTask = 2,
    TypeSummary = 3,
    TypeMulti = 4,
    TypeTaskF = 5,
    TypeSummaryPF = 6,
    TypeUser = 1000
};

// The dates of an item: plan (StartTimeRole/EndTimeRole) or fact.
inline int startRole(bool fact) { return fact ? StartTimeRoleFact : StartTimeRole; }
inline int endRole(bool fact) { return fact ? EndTimeRoleFact : EndTimeRole; }

// Graphics item type ids.
enum { GanttItemType = 65578, ConstraintItemType = 65579 };

class ZVDASHBOARD_EXPORT Span
{
public:
    Span() = default;
    Span(qreal start, qreal length) : m_start(start), m_length(length) {}

    qreal start() const { return m_start; }
    void setStart(qreal start) { m_start = start; }
    qreal length() const { return m_length; }
    void setLength(qreal length) { m_length = length; }
    qreal end() const { return m_start + m_length; }
    void setEnd(qreal end) { m_length = end - m_start; }
    bool isValid() const { return m_start >= 0.; }
    bool operator==(const Span &other) const { return m_start == other.m_start && m_length == other.m_length; }
    bool operator!=(const Span &other) const { return !(*this == other); }

private:
    qreal m_start = -1.;
    qreal m_length = 0.;
};

class ZVDASHBOARD_EXPORT DateTimeSpan
{
public:
    DateTimeSpan() = default;
    DateTimeSpan(const QDateTime &start, const QDateTime &end) : m_start(start), m_end(end) {}

    QDateTime start() const { return m_start; }
    void setStart(const QDateTime &start) { m_start = start; }
    QDateTime end() const { return m_end; }
    void setEnd(const QDateTime &end) { m_end = end; }
    bool isValid() const { return m_start.isValid() && m_end.isValid(); }
    bool equals(const DateTimeSpan &other) const { return m_start == other.m_start && m_end == other.m_end; }

private:
    QDateTime m_start;
    QDateTime m_end;
};

class AbstractGrid;

class ZVDASHBOARD_EXPORT StyleOptionGanttItem : public QStyleOptionViewItem
{
public:
    enum StyleOptionType { Type = SO_CustomBase + 89 };
    enum StyleOptionVersion { Version = 1 };
    enum LabelPosition { LabelLeft = 0, LabelRight = 1, LabelCenter = 2, LabelHidden = 3 };

    StyleOptionGanttItem();
    StyleOptionGanttItem(const StyleOptionGanttItem &other);
    StyleOptionGanttItem &operator=(const StyleOptionGanttItem &other);

    QRectF boundingRect;
    QRectF itemRect;
    int labelPosition = LabelLeft;
    AbstractGrid *grid = nullptr;
    QString text;
};

// Russian texts of the engine are UTF-8 literals turned into strings through
// the system's codec (plain UTF-8 decoding before the system utilities exist).
ZVDASHBOARD_EXPORT QString ganttText(const char *utf8);
// The scale's names of days and months and its dates are the program's
// (Russian, "dd.MM.yyyy"), whatever the system's locale.
ZVDASHBOARD_EXPORT QLocale ganttLocale();
ZVDASHBOARD_EXPORT QString ganttDate(const QDate &date);
ZVDASHBOARD_EXPORT QString ganttDateTime(const QDateTime &dateTime);
// A moment cut to the start of its day, or of its unit of msecs (a minute,
// ten minutes, an hour) within the day: instants that exist. A day whose
// midnight a clock change skips starts at its first time, and a unit is
// reached by going back the moment's own wall-clock time past the unit's
// start, so a repeated hour keeps its offset. (Setting the time of day
// 00:00 or hh:00 on the moment's date gave an invalid time on such a day.)
ZVDASHBOARD_EXPORT QDateTime ganttStartOfDay(const QDateTime &moment);
ZVDASHBOARD_EXPORT QDateTime ganttStartOfUnit(const QDateTime &moment, int unitMsecs);

ZVDASHBOARD_EXPORT QDebug operator<<(QDebug dbg, const Span &span);
ZVDASHBOARD_EXPORT QDebug operator<<(QDebug dbg, const DateTimeSpan &span);
ZVDASHBOARD_EXPORT QDebug operator<<(QDebug dbg, KDGantt::ItemDataRole role);
ZVDASHBOARD_EXPORT QDebug operator<<(QDebug dbg, KDGantt::ItemType type);

} // namespace KDGantt
