/*
 * Maps date-times to horizontal chart positions and back, and paints grid lines, header rows, free
 * days, period marks and the current-time line from that mapping. The abstract grid holds the
 * model and root index and gives neutral answers; the date-time grid extends the same private
 * record with its settings. Painting turns the left edge of the exposed area into a date, rounds
 * it down to the start of a cell, and steps cell by cell until the right edge. The scale decides
 * who defines a cell: fixed scales use row kinds with built-in rounding, the automatic and
 * user-defined ones ask a pair of formatters. Settings that move or resize cells emit gridChanged,
 * so that listeners can map their items again.
 */
#include "ganttgrid.h"

#include "ganttrowcontroller.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QWidget>

#include <cmath>
#include <functional>
#include <memory>

namespace KDGantt {

// ---- AbstractGrid ----------------------------------------------------------

class AbstractGrid::Private
{
public:
    // Virtual because ~AbstractGrid deletes the record through this base type, while a date-time
    // grid stores a larger derived record there that owns formatters.
    virtual ~Private() = default;
    // The grid does not own the model. The guarded pointer turns null when the model is destroyed
    // elsewhere, so model() then returns null instead of a dangling address.
    QPointer<QAbstractItemModel> model;
    // Persistent, so the root keeps naming the same row while rows are inserted or removed around
    // it, and turns invalid when that row itself goes.
    QPersistentModelIndex root;
};

AbstractGrid::AbstractGrid(QObject *parent) : QObject(parent), d_ptr(new Private)
{
}

// Takes over a record allocated by a subclass, which may be of a derived type; the destructor
// deletes it. No QObject parent is set on this path.
AbstractGrid::AbstractGrid(Private *d) : QObject(nullptr), d_ptr(d)
{
}

AbstractGrid::~AbstractGrid()
{
    delete d_ptr;
}

QAbstractItemModel *AbstractGrid::model() const
{
    return d_ptr->model;
}

QModelIndex AbstractGrid::rootIndex() const
{
    return d_ptr->root;
}

void AbstractGrid::setModel(QAbstractItemModel *model)
{
    // Stores the model only; the root index stays as it was and is set by its own call.
    d_ptr->model = model;
}

void AbstractGrid::setRootIndex(const QModelIndex &idx)
{
    d_ptr->root = idx;
}

qreal AbstractGrid::mapToChart(const QVariant &) const
{
    // Minus one stands for "no position"; the date-time grid gives the same answer for values it
    // cannot read.
    return -1.;
}

QVariant AbstractGrid::mapFromChart(qreal) const
{
    return QVariant();
}

bool AbstractGrid::isSatisfiedConstraint(const Constraint &c) const
{
    // A link with a missing end cannot be broken, so it counts as satisfied.
    if (!c.startIndex().isValid() || !c.endIndex().isValid())
        return true;
    // Passing false selects the planned dates, so facts play no part in whether a link holds.
    const Span ss = mapToChart(c.startIndex(), false);
    const Span es = mapToChart(c.endIndex(), false);
    // Finish-to-start rule in chart units: with a first span starting at 100 and 200 long, the
    // second must start at 300 or later. Exactly 300 still satisfies it.
    return es.start() >= ss.start() + ss.length();
}

void AbstractGrid::drawBackground(QPainter *, const QRectF &)
{
}

void AbstractGrid::drawForeground(QPainter *, const QRectF &)
{
}

// ---- DateTimeGrid private --------------------------------------------------

namespace {

// The unit of one fixed row. adjustForRow rounds down to it and paintRow steps by it, so a new
// kind needs a branch in both, and one in gridLineStyle if it is to show lines.
enum RowKind { TenMinuteRow = 0, HourRow, DayRow, WeekRow, MonthRow, QuarterRow, YearRow };

// One fixed header row: the text of a section and its rectangle.
class DateTextFormatter
{
public:
    virtual ~DateTextFormatter() = default;
    virtual QString formatText(const QDateTime &dt) const = 0;
    virtual QRect sectionRect(qreal x, qreal offset, qreal dayWidth, const QRectF &headerRect,
                              const QDateTime &dt) const = 0;
};

// Wraps two callables as a formatter, so that each fixed-scale header method can state its text
// and its cell geometry side by side as lambdas.
class FunctionTextFormatter : public DateTextFormatter
{
public:
    typedef std::function<QString(const QDateTime &)> TextFn;
    typedef std::function<QRect(qreal, qreal, qreal, const QRectF &, const QDateTime &)> RectFn;
    // The callables arrive by value and are moved into the members, which avoids a second copy of
    // whatever the lambdas capture.
    FunctionTextFormatter(TextFn t, RectFn r) : text(std::move(t)), rect(std::move(r)) {}
    QString formatText(const QDateTime &dt) const override { return text(dt); }
    QRect sectionRect(qreal x, qreal offset, qreal w, const QRectF &h, const QDateTime &dt) const override
    {
        return rect(x, offset, w, h, dt);
    }

private:
    TextFn text;
    RectFn rect;
};

qreal autoTextWidth()
{
    // Five wide letters in the application font serve as the least width for a readable cell. The
    // automatic scale compares the day width with it, so a larger font switches to coarser units
    // earlier.
    return QFontMetricsF(QApplication::font()).horizontalAdvance(QStringLiteral("XXXXX"));
}

int sectionHeight(const QString &text)
{
    QStyleOptionHeader opt;
    opt.text = text;
    // The style knows its own header margins, so it is asked for the height. Callers use two such
    // heights only as a proportion for splitting the header.
    return QApplication::style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), nullptr).height();
}

int daysInQuarter(const QDate &date)
{
    // Integer division finds the first month of the quarter: November gives (11 - 1) / 3 = 3, then
    // 3 * 3 + 1 = 10, October. The loop then adds 31, 30 and 31 days, 92 in all. It never leaves
    // the year, as the last quarter starts in month 10.
    const int first = ((date.month() - 1) / 3) * 3 + 1;
    int days = 0;
    for (int m = first; m < first + 3; ++m)
        days += QDate(date.year(), m, 1).daysInMonth();
    return days;
}

} // namespace

class DateTimeGrid::Private : public AbstractGrid::Private
{
public:
    Private()
        : startDateTime(QDateTime::currentDateTime().addDays(-3)), startDateTimePeriod(startDateTime),
          endDateTimePeriod(startDateTime), noInformationBrush(Qt::red, Qt::DiagCrossPattern),
          upper(new DateTimeScaleFormatter(DateTimeScaleFormatter::Week, QStringLiteral("w"))),
          lower(new DateTimeScaleFormatter(DateTimeScaleFormatter::Day, QStringLiteral("ddd"))),
          yearLower(DateTimeScaleFormatter::Month, QStringLiteral("MMM")),
          yearUpper(DateTimeScaleFormatter::Year, QStringLiteral("yyyy")),
          monthLower(DateTimeScaleFormatter::Week, QStringLiteral("w")),
          monthUpper(DateTimeScaleFormatter::Month, QStringLiteral("MMMM")),
          weekLower(DateTimeScaleFormatter::Day, QStringLiteral("ddd")),
          weekUpper(DateTimeScaleFormatter::Week, QStringLiteral("w")),
          dayLower(DateTimeScaleFormatter::Hour, QStringLiteral("hh")),
          dayUpper(DateTimeScaleFormatter::Day, QStringLiteral("dddd")),
          hourLower(DateTimeScaleFormatter::Minute, QStringLiteral("m")),
          hourUpper(DateTimeScaleFormatter::Hour, QStringLiteral("hh")),
          minuteLower(DateTimeScaleFormatter::Second, QStringLiteral("s")),
          minuteUpper(DateTimeScaleFormatter::Minute, QStringLiteral("m"))
    {
    }

    // Origin of the chart: x = 0 is this moment. It is declared before the two period fields
    // because the constructor copies it into them, and members are initialised in declaration
    // order.
    QDateTime startDateTime;
    QDateTime startDateTimePeriod;
    QDateTime endDateTimePeriod;
    bool paintDateStartBegin = false;
    bool isResolveViolations = false;
    // Chart units per day. It divides in xToDateTime, so it must never be zero; setDayWidth keeps
    // it at 1 or more.
    qreal dayWidth = 100.;
    Scale scale = AutoScale;
    Qt::DayOfWeek weekStart = Qt::Monday;
    QSet<Qt::DayOfWeek> freeDays{Qt::Saturday, Qt::Sunday};
    bool rowSeparators = false;
    // Hatches rows that carry no item type; a brush with style NoBrush turns the hatching off.
    QBrush noInformationBrush;
    // Left at its default NoBrush style, it makes fillFreeDay take the palette's Midlight colour
    // instead.
    QBrush freeDaysBrush;
    // The user-defined pair, owned here. Both must stay non-null even when another scale is
    // active, since paintRow measures their texts to place the line between the header rows; the
    // setters ignore null for that reason to hold.
    std::unique_ptr<DateTimeScaleFormatter> upper;
    std::unique_ptr<DateTimeScaleFormatter> lower;
    // Ready-made pairs for the automatic scale. They are held by value, so the pointers
    // autoFormatterPair returns stay valid as long as this record lives.
    DateTimeScaleFormatter yearLower, yearUpper, monthLower, monthUpper, weekLower, weekUpper, dayLower, dayUpper,
        hourLower, hourUpper, minuteLower, minuteUpper;

    // x counts whole days from the start's date plus the wall-clock time of
    // day, so every day is dayWidth wide, one with a clock change too; the
    // way back takes the day and the time of day from x and sets that time
    // on its day, the two mappings inverse on every day. (Adding the rest
    // of x as elapsed seconds to the day put a time an hour off on the day
    // of a clock change.)
    qreal dateTimeToX(const QDateTime &dt) const
    {
        // The position comes from the wall clock, so a date-time in another time spec is first
        // expressed in the start's. Otherwise a UTC time would land at its UTC hour on a chart
        // that counts local hours.
        const QDateTime at = dt.timeSpec() == startDateTime.timeSpec() ? dt : dt.toTimeSpec(startDateTime.timeSpec());
        return wallToX(at.date(), at.time());
    }

    // The x of a wall-clock date and time of day (in the start's time spec).
    qreal wallToX(const QDate &date, const QTime &time) const
    {
        // Days and time of day are counted apart, and the second part may be negative. With a
        // start at 12:00 and a day width of 100, a time two days on at 06:00 gives 2 days minus 6
        // hours, or 1.75 days, and x = 175.
        const qreal days = startDateTime.date().daysTo(date);
        const qreal msecs = startDateTime.time().msecsTo(time);
        return (dayWidth / 86400.) * (days * 24. * 60. * 60. + msecs / 1000.);
    }

    QDateTime xToDateTime(qreal x) const
    {
        constexpr qint64 msecsPerDay = 86400000;
        // Milliseconds since midnight of the start's date, negative for positions before that
        // midnight. For a start at 12:00, a day width of 100 and x = 175 this is 12 + 42 = 54
        // hours: two whole days and 06:00.
        const qint64 wall = startDateTime.time().msecsSinceStartOfDay() + qRound64(x * 86400000. / dayWidth);
        // Rounds down for negative values too, where plain division would round towards zero and
        // leave a negative time of day. One millisecond before the first midnight, wall = -1 gives
        // day -1 and a rest of 86399999, which is 23:59:59.999.
        const qint64 day = wall >= 0 ? wall / msecsPerDay : -((-wall + msecsPerDay - 1) / msecsPerDay);
        const QDate date = startDateTime.date().addDays(day);
        const QTime time = QTime::fromMSecsSinceStartOfDay(int(wall - day * msecsPerDay));
        // The offset argument matters only when the start is given as a fixed offset from UTC; for
        // local time and UTC it is ignored.
        QDateTime result(date, time, startDateTime.timeSpec(), startDateTime.offsetFromUtc());
        // A time of day the clock skips is read on past the gap.
        if (!result.isValid())
            result = date.startOfDay(startDateTime.timeSpec(), startDateTime.offsetFromUtc())
                         .addMSecs(time.msecsSinceStartOfDay());
        return result;
    }

    // The automatic pair for the day width: lower, upper.
    QPair<const DateTimeScaleFormatter *, const DateTimeScaleFormatter *> autoFormatterPair() const
    {
        // The tests run from the finest unit to the coarsest and the first match wins, since a
        // width that passes one test also passes those below it. With t = 50, a day width of 60
        // picks days under weeks, 13 picks weeks under months because 4 * 13 = 52, and 12 picks
        // months under years.
        const qreal t = autoTextWidth();
        const qreal w = dayWidth;
        // True when one second is wider than the sample text: a day has 86400 seconds, and the
        // lower row of this pair shows seconds. The next two tests do the same for minutes and
        // hours.
        if (w > t * 86400.)
            return {&minuteLower, &minuteUpper};
        if (w > t * 1440.)
            return {&hourLower, &hourUpper};
        if (w > t * 24.)
            return {&dayLower, &dayUpper};
        if (w > t)
            return {&weekLower, &weekUpper};
        if (4. * w > t)
            return {&monthLower, &monthUpper};
        return {&yearLower, &yearUpper};
    }

    QDateTime adjustForRow(const QDateTime &dt, int kind) const
    {
        // Every kind starts at midnight, the ten-minute and hour rows as well. This lines their
        // cells up with the clock, at the price of some steps left of the exposed edge before the
        // first visible cell.
        QDateTime result = dt;
        result.setTime(QTime(0, 0, 0, 0));
        QDate date = result.date();
        switch (kind) {
        case WeekRow:
            // Steps back to the first day of the week, six days at most: with Monday as the week
            // start, a Thursday goes back three days.
            while (date.dayOfWeek() != weekStart)
                date = date.addDays(-1);
            break;
        case MonthRow:
            date = QDate(date.year(), date.month(), 1);
            break;
        case QuarterRow:
            // August gives (8 - 1) / 3 * 3 + 1 = 7, so the quarter starts in July.
            date = QDate(date.year(), ((date.month() - 1) / 3) * 3 + 1, 1);
            break;
        case YearRow:
            date = QDate(date.year(), 1, 1);
            break;
        default:
            break;
        }
        result.setDate(date);
        return result;
    }

    Qt::PenStyle gridLineStyle(const QDateTime &dt, int kind) const
    {
        // Solid lines mark the start of the next larger unit and dashed lines the unit itself.
        // NoPen hides the days in between, which the week and month passes visit as well.
        switch (kind) {
        case TenMinuteRow:
            return dt.time().minute() == 0 ? Qt::SolidLine : Qt::DashLine;
        case HourRow:
            return dt.time().hour() == 0 ? Qt::SolidLine : Qt::DashLine;
        case DayRow:
            return dt.date().dayOfWeek() == weekStart ? Qt::SolidLine : Qt::DashLine;
        case WeekRow:
            // Tested before the week start, so a first of the month that also opens a week gets
            // the solid line.
            if (dt.date().day() == 1)
                return Qt::SolidLine;
            return dt.date().dayOfWeek() == weekStart ? Qt::DashLine : Qt::NoPen;
        case MonthRow:
            if (dt.date().dayOfYear() == 1)
                return Qt::SolidLine;
            return dt.date().day() == 1 ? Qt::DashLine : Qt::NoPen;
        // Quarter and year kinds draw no lines at all; their pass still shades the free days.
        default:
            return Qt::NoPen;
        }
    }

    void fillFreeDay(QPainter *painter, const QDateTime &dt, qreal x, const QRectF &exposedRect,
                     QWidget *widget) const
    {
        if (!freeDays.contains(static_cast<Qt::DayOfWeek>(dt.date().dayOfWeek())))
            return;
        QBrush brush = freeDaysBrush;
        // An unset brush falls back to the palette of the widget, or of the application when
        // painting without one, as a caller may pass a null widget.
        if (brush.style() == Qt::NoBrush)
            brush = (widget ? widget->palette() : QApplication::palette()).brush(QPalette::Midlight);
        // The shading ends at the next midnight, not a full day after dt, because hour and
        // ten-minute passes call this in the middle of a day. At 18:00 with a day width of 100 the
        // strip is 25 wide.
        QDateTime dayEnd = dt;
        dayEnd.setTime(QTime(0, 0));
        dayEnd = dayEnd.addDays(1);
        const qreal width = qMin(dateTimeToX(dayEnd) - x, dayWidth);
        const QBrush old = painter->brush();
        painter->setBrush(brush);
        painter->fillRect(QRectF(x, exposedRect.top(), width, exposedRect.height()), brush);
        painter->setBrush(old);
    }

    void paintRowKindLines(QPainter *painter, const QRectF &sceneRect, const QRectF &exposedRect, int kind,
                           QWidget *widget) const
    {
        QDateTime dt = adjustForRow(xToDateTime(exposedRect.left()), kind);
        // x is computed afresh from the date on every turn, so rounding errors do not add up
        // across a wide chart.
        for (qreal x = dateTimeToX(dt); x < exposedRect.right(); x = dateTimeToX(dt)) {
            QPen pen = painter->pen();
            pen.setBrush(QApplication::palette().brush(QPalette::Dark));
            // The style depends on the date, so the pen is rebuilt for each line.
            pen.setStyle(gridLineStyle(dt, kind));
            painter->setPen(pen);
            // Shading comes before the line of the same position; the other way round the fill
            // would cover it.
            fillFreeDay(painter, dt, x, exposedRect, widget);
            painter->drawLine(QPointF(x, sceneRect.top()), QPointF(x, sceneRect.bottom()));
            // Week, month, quarter and year kinds also advance by a single day. Each day has to be
            // tested for being free, and gridLineStyle leaves out the lines that do not belong to
            // the kind.
            if (kind == TenMinuteRow)
                dt = dt.addSecs(600);
            else if (kind == HourRow)
                dt = dt.addSecs(3600);
            else
                dt = dt.addDays(1);
        }
    }

    void paintFormatterLines(QPainter *painter, const QRectF &sceneRect, const QRectF &exposedRect,
                             const DateTimeScaleFormatter *f, QWidget *widget) const
    {
        // The first line may lie left of the exposed area, because the range that holds the left
        // edge usually begins before it.
        QDateTime dt = f->currentRangeBegin(xToDateTime(exposedRect.left()));
        QPen pen = painter->pen();
        pen.setBrush(QApplication::palette().brush(QPalette::Dark));
        pen.setStyle(Qt::DashLine);
        painter->setPen(pen);
        for (qreal x = dateTimeToX(dt); x < exposedRect.right(); x = dateTimeToX(dt)) {
            fillFreeDay(painter, dt, x, exposedRect, widget);
            painter->drawLine(QPointF(x, sceneRect.top()), QPointF(x, sceneRect.bottom()));
            // A formatter that returns no later start would keep the loop on one spot forever, so
            // the pass ends there.
            const QDateTime next = f->nextRangeBegin(dt);
            if (next <= dt)
                break;
            dt = next;
        }
    }

    void paintRow(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect, qreal offset,
                  QWidget *widget, int kind, const DateTextFormatter &formatter) const
    {
        QStyle *style = widget ? widget->style() : QApplication::style();
        // exposedRect is in header coordinates, and offset is the chart position of the header's
        // left edge. Adding it gives chart x; the section rectangles subtract it again.
        QDateTime dt = adjustForRow(xToDateTime(exposedRect.left() + offset), kind);
        auto advance = [kind](const QDateTime &d) {
            switch (kind) {
            case TenMinuteRow: return d.addSecs(600);
            case HourRow: return d.addSecs(3600);
            case DayRow: return d.addDays(1);
            case WeekRow: return d.addDays(7);
            // adjustForRow has put the date on the first of a month, so adding months never meets
            // a day the target month lacks.
            case MonthRow: return d.addMonths(1);
            case QuarterRow: return d.addMonths(3);
            default: return d.addMonths(12);
            }
        };
        for (qreal x = dateTimeToX(dt); x < exposedRect.right() + offset; x = dateTimeToX(dt)) {
            QStyleOptionHeader opt;
            // Copies palette, font metrics and state from the widget; without a widget the option
            // keeps its defaults.
            if (widget)
                opt.initFrom(widget);
            opt.rect = formatter.sectionRect(x, offset, dayWidth, headerRect, dt);
            opt.text = formatter.formatText(dt);
            opt.textAlignment = kind == WeekRow ? Qt::AlignLeft : Qt::AlignCenter;
            style->drawControl(QStyle::CE_Header, &opt, painter, widget);
            dt = advance(dt);
        }
        // Places the line between the two rows by the share of the upper formatter's height. With
        // heights of 20 and 20 in a header 50 high it lies at 25; qMax keeps the division defined
        // if the style reports zero for both.
        const int hl = sectionHeight(lower->text(dt));
        const int hu = sectionHeight(upper->text(dt));
        const qreal y = headerRect.top() + headerRect.height() * hu / qMax(1, hu + hl);
        painter->drawLine(QPointF(0, y), QPointF(headerRect.width(), y));
    }
};

DateTimeGrid::DateTimeGrid() : AbstractGrid(new Private)
{
}

// For subclasses with a larger record, which must derive from this Private, as d() casts to it.
DateTimeGrid::DateTimeGrid(Private *d) : AbstractGrid(d)
{
}

DateTimeGrid::~DateTimeGrid() = default;

DateTimeGrid::Private *DateTimeGrid::d() const
{
    // The cast holds because both constructors hand the base a record of this type or one derived
    // from it.
    return static_cast<Private *>(d_ptr);
}

// ---- settings --------------------------------------------------------------

QDateTime DateTimeGrid::startDateTime() const { return d()->startDateTime; }
// Moving the origin shifts the x of every date, so items have to be mapped again on the signal. It
// is emitted even when the value is unchanged, as in the other emitting setters.
void DateTimeGrid::setStartDateTime(const QDateTime &dt)
{
    d()->startDateTime = dt;
    emit gridChanged();
}
qreal DateTimeGrid::dayWidth() const { return d()->dayWidth; }
// The lower bound also keeps xToDateTime from dividing by zero: a request for 0 stores 1.
void DateTimeGrid::setDayWidth(qreal width)
{
    // The per-day painting passes step by the integer part of the width: a
    // day narrower than one unit would never advance them.
    d()->dayWidth = qMax<qreal>(1., width);
    emit gridChanged();
}
DateTimeGrid::Scale DateTimeGrid::scale() const { return d()->scale; }
void DateTimeGrid::setScale(Scale s)
{
    d()->scale = s;
    emit gridChanged();
}
Qt::DayOfWeek DateTimeGrid::weekStart() const { return d()->weekStart; }
// Must be one of the seven weekdays, since the week loops step back a day at a time until they
// meet this value.
void DateTimeGrid::setWeekStart(Qt::DayOfWeek day)
{
    d()->weekStart = day;
    emit gridChanged();
}
QSet<Qt::DayOfWeek> DateTimeGrid::freeDays() const { return d()->freeDays; }
void DateTimeGrid::setFreeDays(const QSet<Qt::DayOfWeek> &days)
{
    d()->freeDays = days;
    emit gridChanged();
}
QBrush DateTimeGrid::freeDaysBrush() const { return d()->freeDaysBrush; }
// Stores the brush without emitting gridChanged, so the new colour appears with the next repaint.
void DateTimeGrid::setFreeDaysBrush(QBrush brush) { d()->freeDaysBrush = brush; }
QBrush DateTimeGrid::noInformationBrush() const { return d()->noInformationBrush; }
void DateTimeGrid::setNoInformationBrush(const QBrush &brush)
{
    d()->noInformationBrush = brush;
    emit gridChanged();
}
bool DateTimeGrid::rowSeparators() const { return d()->rowSeparators; }
// No signal here either; the separators appear or vanish at the next repaint.
void DateTimeGrid::setRowSeparators(bool enable) { d()->rowSeparators = enable; }
DateTimeScaleFormatter *DateTimeGrid::userDefinedUpperScale() const { return d()->upper.get(); }
void DateTimeGrid::setUserDefinedUpperScale(DateTimeScaleFormatter *formatter)
{
    // Takes ownership and destroys the previous formatter, so pointers obtained earlier from the
    // getter end here. Null is ignored to keep the field usable, and the pointer already held is
    // skipped, as resetting to it would delete the object still in use.
    if (formatter && formatter != d()->upper.get())
        d()->upper.reset(formatter);
    emit gridChanged();
}
DateTimeScaleFormatter *DateTimeGrid::userDefinedLowerScale() const { return d()->lower.get(); }
void DateTimeGrid::setUserDefinedLowerScale(DateTimeScaleFormatter *formatter)
{
    // Same ownership rules as for the upper scale. This formatter also decides where the grid
    // lines fall and where a header cell begins and ends while the user-defined scale is active.
    if (formatter && formatter != d()->lower.get())
        d()->lower.reset(formatter);
    emit gridChanged();
}
QDateTime DateTimeGrid::startDateTimePeriod() const { return d()->startDateTimePeriod; }
void DateTimeGrid::setStartDateTimePeriod(const QDateTime &dt)
{
    // Place of the green mark in drawBackground, shown only while paintDateStartBegin is on.
    d()->startDateTimePeriod = dt;
    emit gridChanged();
}
QDateTime DateTimeGrid::endDateTimePeriod() const { return d()->endDateTimePeriod; }
void DateTimeGrid::setEndDateTimePeriod(const QDateTime &dt)
{
    // Place of the red mark, under the same condition as the green one.
    d()->endDateTimePeriod = dt;
    emit gridChanged();
}
bool DateTimeGrid::paintDateStartBegin() const { return d()->paintDateStartBegin; }
void DateTimeGrid::setPaintDateStartBegin(bool on)
{
    d()->paintDateStartBegin = on;
    emit gridChanged();
}
bool DateTimeGrid::isResolveViolations() const { return d()->isResolveViolations; }
void DateTimeGrid::setResolveViolations(bool on)
{
    d()->isResolveViolations = on;
    emit gridChanged();
}

// ---- mapping ---------------------------------------------------------------

QDateTime DateTimeGrid::mapToDateTime(qreal x) const
{
    return d()->xToDateTime(x);
}

namespace {

// The lower row's cell of a fixed scale that holds a date-time: its start
// and the start of the next one, as wall-clock dates and times (held in UTC
// date-times, which every date and time of day is): x counts wall-clock
// time, and a cell is one unit of it on every day (an hour a clock change
// repeats is one hour's cell, not one of none).
QPair<QDateTime, QDateTime> fixedLowerCell(const QDateTime &dt, DateTimeGrid::Scale scale, Qt::DayOfWeek weekStart)
{
    const QTime t = dt.time();
    const QDate d = dt.date();
    const auto wall = [](const QDate &date, const QTime &time) { return QDateTime(date, time, Qt::UTC); };
    switch (scale) {
    case DateTimeGrid::TenMinutesScale: {
        // The minute is rounded down to a multiple of ten: 11:47 gives the cell from 11:40 to
        // 11:50.
        const QDateTime begin = wall(d, QTime(t.hour(), t.minute() / 10 * 10));
        return {begin, begin.addSecs(600)};
    }
    case DateTimeGrid::HourScale: {
        const QDateTime begin = wall(d, QTime(t.hour(), 0));
        return {begin, begin.addSecs(3600)};
    }
    case DateTimeGrid::DayScale:
        return {wall(d, QTime(0, 0)), wall(d.addDays(1), QTime(0, 0))};
    case DateTimeGrid::WeekScale: {
        QDate day = d;
        while (day.dayOfWeek() != weekStart)
            day = day.addDays(-1);
        // The end is the start of the next week, so neighbouring cells share a border and leave no
        // gap.
        return {wall(day, QTime(0, 0)), wall(day.addDays(7), QTime(0, 0))};
    }
    case DateTimeGrid::MonthScale: {
        const QDate first(d.year(), d.month(), 1);
        return {wall(first, QTime(0, 0)), wall(first.addMonths(1), QTime(0, 0))};
    }
    case DateTimeGrid::QuarterScale: {
        const QDate first(d.year(), (d.month() - 1) / 3 * 3 + 1, 1);
        return {wall(first, QTime(0, 0)), wall(first.addMonths(3), QTime(0, 0))};
    }
    // Stands for the year scale. The callers handle the automatic and user-defined scales before
    // they come here.
    default: {
        const QDate first(d.year(), 1, 1);
        return {wall(first, QTime(0, 0)), wall(first.addYears(1), QTime(0, 0))};
    }
    }
}

} // namespace

// Returns the left border of the lower header cell under x. On the day scale, with a start at
// midnight and a day width of 100, x = 250 lies in the cell from 200 to 300, so this gives 200 and
// lowerHeaderCellEnd gives 300.
qreal DateTimeGrid::lowerHeaderCellStart(qreal x) const
{
    const Private *p = d();
    const QDateTime dt = p->xToDateTime(x);
    if (p->scale == AutoScale || p->scale == UserDefinedScale) {
        // The two formatter-driven scales differ only in where the lower formatter comes from; the
        // range logic after it is shared.
        const DateTimeScaleFormatter *lower = p->scale == AutoScale ? p->autoFormatterPair().first : p->lower.get();
        return p->dateTimeToX(lower->currentRangeBegin(dt));
    }
    const QDateTime begin = fixedLowerCell(dt, p->scale, p->weekStart).first;
    // wallToX and not dateTimeToX: the cell is labelled UTC only as a container, and a conversion
    // to the start's time spec would shift it by the local offset.
    return p->wallToX(begin.date(), begin.time());
}

qreal DateTimeGrid::lowerHeaderCellEnd(qreal x) const
{
    const Private *p = d();
    const QDateTime dt = p->xToDateTime(x);
    if (p->scale == AutoScale || p->scale == UserDefinedScale) {
        const DateTimeScaleFormatter *lower = p->scale == AutoScale ? p->autoFormatterPair().first : p->lower.get();
        // The range after an hour a clock change repeats starts at the
        // same wall-clock time (the hour's second pass): the cell ends at
        // the first range that lies on.
        const QDateTime begin = lower->currentRangeBegin(dt);
        const qreal start = p->dateTimeToX(begin);
        QDateTime next = lower->nextRangeBegin(begin);
        // Takes at most two further ranges, and only while the end has not moved right of the
        // start. The comparison with begin stops it at once for a formatter that makes no
        // progress.
        for (int step = 0; step < 2 && p->dateTimeToX(next) <= start && next > begin; ++step)
            next = lower->nextRangeBegin(next);
        return p->dateTimeToX(next);
    }
    const QDateTime end = fixedLowerCell(dt, p->scale, p->weekStart).second;
    return p->wallToX(end.date(), end.time());
}

qreal DateTimeGrid::mapFromDateTime(const QDateTime &dt) const
{
    return d()->dateTimeToX(dt);
}

static bool readDateTime(const QVariant &value, QDateTime *out)
{
    // Strings count as convertible to a date-time, so the empty one is turned away separately
    // below. A true result means only that a conversion was tried: text that is no date still
    // yields an invalid date-time, which mapDatesToChart checks for.
    if (!value.canConvert<QDateTime>())
        return false;
    if (value.type() == QVariant::String && value.toString().isEmpty())
        return false;
    *out = value.toDateTime();
    return true;
}

qreal DateTimeGrid::mapToChart(const QVariant &value) const
{
    QDateTime dt;
    if (!readDateTime(value, &dt))
        return -1.;
    return d()->dateTimeToX(dt);
}

Span DateTimeGrid::mapToChart(const QModelIndex &idx, bool fact) const
{
    // A span at -1 with no length is the answer for "nothing to draw", here and for unreadable
    // dates.
    if (!idx.isValid())
        return Span(-1., 0.);
    const QAbstractItemModel *m = idx.model();
    // The flag picks the roles, so one index can carry a planned pair of dates and a factual pair,
    // each mapped by the same code.
    return mapDatesToChart(m->data(idx, startRole(fact)), m->data(idx, endRole(fact)), fact);
}

Span DateTimeGrid::mapDatesToChart(const QVariant &startValue, const QVariant &endValue, bool fact) const
{
    QDateTime start, end;
    if (!readDateTime(startValue, &start) || !readDateTime(endValue, &end))
        return Span(-1., 0.);
    // The length is the difference of two positions, not of elapsed time, so a task from midnight
    // to midnight is one day width long on the day of a clock change as well.
    if (start.isValid() && end.isValid()) {
        const qreal x = d()->dateTimeToX(start);
        return Span(x, d()->dateTimeToX(end) - x);
    }
    // Reached when the end value could be read but holds no valid date-time. Such a bar grows with
    // each new mapping; a planned pair without an end gets no bar.
    if (fact && start.isValid()) {
        // A fact that has begun and not ended reaches up to now.
        const qreal x = d()->dateTimeToX(start);
        return Span(x, d()->dateTimeToX(QDateTime::currentDateTime()) - x);
    }
    return Span(-1., 0.);
}

QVariant DateTimeGrid::mapFromChart(qreal x) const
{
    return QVariant(d()->xToDateTime(x));
}

bool DateTimeGrid::mapFromChart(const Span &span, const QModelIndex &idx, const QList<Constraint> &,
                                bool fact) const
{
    if (!idx.isValid())
        return false;
    // An index gives out its model as const, while writing dates back needs setData, hence the
    // cast.
    auto *m = const_cast<QAbstractItemModel *>(idx.model());
    // Both dates are worked out before the first write, because setData can set off changes in
    // whoever listens to the model.
    const QDateTime start = d()->xToDateTime(span.start());
    const QDateTime end = d()->xToDateTime(span.start() + span.length());
    // The start is written first, and a refusal ends the call before the end is touched. True
    // therefore means that the model accepted both values.
    if (!m->setData(idx, start, startRole(fact)))
        return false;
    return m->setData(idx, end, endRole(fact));
}

QRectF DateTimeGrid::computeRect(const QDateTime &from, const QDateTime &to, const QRectF &rect) const
{
    const qreal x1 = d()->dateTimeToX(from);
    const qreal x2 = d()->dateTimeToX(to);
    // Only the horizontal extent comes from the dates; top and height are taken over from the
    // given rectangle.
    return QRectF(x1, rect.top(), x2 - x1, rect.height());
}

QPair<QDateTime, QDateTime> DateTimeGrid::dateTimeRange(const QRectF &rect) const
{
    return qMakePair(d()->xToDateTime(rect.left()), d()->xToDateTime(rect.right()));
}

QDateTime DateTimeGrid::getDateTimeDelta(const QDateTime &dt) const
{
    // Sets how wide the period marks in drawBackground become: finer scales get a shorter time, so
    // a mark does not swamp the chart. On the hour scale, 600 seconds at a day width of 1440 are
    // 10 units.
    switch (d()->scale) {
    case AutoScale:
    case QuarterScale:
    case YearScale:
        return dt.addDays(1);
    case TenMinutesScale:
        return dt.addSecs(60);
    case HourScale:
        return dt.addSecs(600);
    case DayScale:
    case WeekScale:
    case MonthScale:
        return dt.addSecs(1800);
    case UserDefinedScale:
        return dt.addSecs(10);
    }
    return dt;
}

// ---- painting --------------------------------------------------------------

void DateTimeGrid::paintGrid(QPainter *painter, const QRectF &sceneRect, const QRectF &exposedRect,
                             AbstractRowController *rowController, QWidget *widget)
{
    Private *p = d();
    // Vertical lines come first, by scale; the horizontal work on rows follows and needs a row
    // controller.
    switch (p->scale) {
    case AutoScale: {
        // These thresholds are those of autoFormatterPair and have to change together with them,
        // or the lines would switch units at other widths than the header.
        const qreal t = autoTextWidth();
        const qreal w = p->dayWidth;
        if (w > t * 86400.)
            p->paintFormatterLines(painter, sceneRect, exposedRect, &p->minuteLower, widget);
        else if (w > t * 1440.)
            p->paintRowKindLines(painter, sceneRect, exposedRect, HourRow, widget);
        else if (w > t * 24.)
            p->paintRowKindLines(painter, sceneRect, exposedRect, DayRow, widget);
        else if (w > t)
            p->paintFormatterLines(painter, sceneRect, exposedRect, &p->weekLower, widget);
        else if (4. * w > t)
            p->paintFormatterLines(painter, sceneRect, exposedRect, &p->monthLower, widget);
        else
            p->paintFormatterLines(painter, sceneRect, exposedRect, &p->yearLower, widget);
        break;
    }
    case TenMinutesScale: p->paintRowKindLines(painter, sceneRect, exposedRect, TenMinuteRow, widget); break;
    case HourScale: p->paintRowKindLines(painter, sceneRect, exposedRect, HourRow, widget); break;
    case DayScale: p->paintRowKindLines(painter, sceneRect, exposedRect, DayRow, widget); break;
    case WeekScale: p->paintRowKindLines(painter, sceneRect, exposedRect, WeekRow, widget); break;
    case MonthScale: p->paintRowKindLines(painter, sceneRect, exposedRect, MonthRow, widget); break;
    case QuarterScale: p->paintRowKindLines(painter, sceneRect, exposedRect, QuarterRow, widget); break;
    case YearScale: p->paintRowKindLines(painter, sceneRect, exposedRect, YearRow, widget); break;
    case UserDefinedScale:
        p->paintFormatterLines(painter, sceneRect, exposedRect, p->lower.get(), widget);
        break;
    }

    // Without a row controller there are no rows to measure, so only the vertical lines and free
    // days are painted.
    if (!rowController)
        return;
    QPen pen = painter->pen();
    pen.setBrush(QApplication::palette().brush(QPalette::Dark));
    pen.setStyle(Qt::DashLine);
    painter->setPen(pen);
    // Starts one row above the one at the top edge when there is such a row, so a separator on the
    // border of the exposed area is painted too.
    QModelIndex idx = rowController->indexAt(qRound(exposedRect.top()));
    if (rowController->indexAbove(idx).isValid())
        idx = rowController->indexAbove(idx);
    // Holds the bottom of the last row handled. Starting at 0 lets the first row through whenever
    // the exposed area reaches below the top of the chart.
    qreal y = 0;
    while (y < exposedRect.bottom() && idx.isValid()) {
        const Span s = rowController->rowGeometry(idx);
        y = s.start() + s.length();
        if (p->rowSeparators)
            painter->drawLine(QPointF(sceneRect.left(), y), QPointF(sceneRect.right(), y));
        // A row whose model gives no item type is hatched over the exposed width, unless the brush
        // is set to NoBrush.
        if (!idx.data(ItemTypeRole).isValid() && p->noInformationBrush.style() != Qt::NoBrush)
            painter->fillRect(QRectF(exposedRect.left(), s.start(), exposedRect.width(), s.length()),
                              p->noInformationBrush);
        idx = rowController->indexBelow(idx);
    }
}

void DateTimeGrid::paintHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect, qreal offset,
                               QWidget *widget)
{
    Private *p = d();
    // Clip and pen are changed below, and the matching restore gives the caller its painter back
    // as it was.
    painter->save();
    // Intersecting keeps any clip already set on the painter, so the header stays inside the area
    // the caller allowed.
    painter->setClipRect(headerRect, Qt::IntersectClip);
    QPen pen = painter->pen();
    pen.setBrush(QApplication::palette().brush(QPalette::Dark));
    painter->setPen(pen);
    switch (p->scale) {
    case TenMinutesScale: paint10MinutesScaleHeader(painter, headerRect, exposedRect, offset, widget); break;
    case HourScale: paintHourScaleHeader(painter, headerRect, exposedRect, offset, widget); break;
    case DayScale: paintDayScaleHeader(painter, headerRect, exposedRect, offset, widget); break;
    case WeekScale: paintWeekScaleHeader(painter, headerRect, exposedRect, offset, widget); break;
    case MonthScale: paintMonthScaleHeader(painter, headerRect, exposedRect, offset, widget); break;
    case QuarterScale: paintQuarterScaleHeader(painter, headerRect, exposedRect, offset, widget); break;
    case YearScale: paintYearScaleHeader(painter, headerRect, exposedRect, offset, widget); break;
    case AutoScale:
    case UserDefinedScale: {
        const DateTimeScaleFormatter *lower;
        const DateTimeScaleFormatter *upper;
        if (p->scale == AutoScale) {
            const auto pair = p->autoFormatterPair();
            lower = pair.first;
            upper = pair.second;
        } else {
            lower = p->lower.get();
            upper = p->upper.get();
        }
        // Heights are measured on the text of the start date as a sample, so the split stays the
        // same while scrolling.
        const int hl = sectionHeight(lower->text(p->startDateTime));
        const int hu = sectionHeight(upper->text(p->startDateTime));
        // Heights of 30 for the upper and 20 for the lower text give the upper row 30 / 50 of the
        // header: 36 of a height of 60.
        const qreal upperHeight = headerRect.height() * hu / qMax(1, hu + hl);
        const QRectF upperRect(headerRect.x(), headerRect.top(), headerRect.width() - 1, upperHeight);
        // One unit below the upper row, which leaves room for the dividing line drawn next.
        const QRectF lowerRect(headerRect.x(), upperRect.bottom() + 1, headerRect.width() - 1,
                               headerRect.height() - upperRect.height() - 1);
        painter->drawLine(QPointF(0, upperRect.bottom()), QPointF(headerRect.width(), upperRect.bottom()));
        paintUserDefinedHeader(painter, lowerRect, exposedRect, offset, lower, widget);
        paintUserDefinedHeader(painter, upperRect, exposedRect, offset, upper, widget);
        break;
    }
    }
    painter->drawLine(QPointF(0, headerRect.top()), QPointF(headerRect.width(), headerRect.top()));
    painter->drawLine(QPointF(0, headerRect.height() - 2), QPointF(headerRect.width(), headerRect.height() - 2));
    painter->restore();
}

void DateTimeGrid::paintUserDefinedHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect,
                                          qreal offset, const DateTimeScaleFormatter *formatter, QWidget *widget)
{
    Private *p = d();
    QStyle *style = widget ? widget->style() : QApplication::style();
    // Starts with the range that holds the left edge, so a partly visible first cell still gets
    // its text.
    QDateTime dt = formatter->currentRangeBegin(p->xToDateTime(exposedRect.left() + offset));
    qreal x = p->dateTimeToX(dt);
    while (x < exposedRect.right() + offset) {
        const QDateTime next = formatter->nextRangeBegin(dt);
        const qreal nx = p->dateTimeToX(next);
        QStyleOptionHeader opt;
        if (widget)
            opt.initFrom(widget);
        // One unit is left free on the left side as a gap between neighbours, and a range narrower
        // than that still gets a cell one unit wide. toAlignedRect rounds outwards to whole
        // pixels.
        opt.rect = QRectF(x - offset + 1, headerRect.top(), qMax<qreal>(1., nx - x - 1), headerRect.height())
                       .toAlignedRect();
        opt.textAlignment = formatter->alignment();
        opt.text = formatter->text(dt);
        // An hour alone does not tell the day, so hour cells also carry the date.
        if (formatter->range() == DateTimeScaleFormatter::Hour)
            opt.text = ganttDate(dt.date()) + QLatin1Char(' ') + formatter->text(dt)
                       + ganttText("ч.");
        style->drawControl(QStyle::CE_Header, &opt, painter, widget);
        // Checked after drawing: a formatter that does not advance still gets its one cell painted
        // before the loop ends.
        if (next <= dt)
            break;
        dt = next;
        x = nx;
    }
}

namespace {

// The fixed scales always split the header in equal halves; x and width come from the cell, while
// height and top come from the header.
QRectF topHalf(const QRectF &h, qreal x, qreal width)
{
    return QRectF(x, h.top(), width, h.height() / 2);
}

QRectF bottomHalf(const QRectF &h, qreal x, qreal width)
{
    return QRectF(x, h.top() + h.height() / 2, width, h.height() / 2);
}

} // namespace

void DateTimeGrid::paint10MinutesScaleHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect,
                                             qreal offset, QWidget *widget)
{
    FunctionTextFormatter lower(
        [](const QDateTime &dt) {
            // Shows the start of the cell: minute 47 reads 40, and any minute below ten reads 0.
            const int m = dt.time().minute();
            return m < 10 ? QStringLiteral("0") : QString::number((m / 10) * 10);
        },
        [](qreal x, qreal off, qreal w, const QRectF &h, const QDateTime &) {
            // A day has 144 cells of ten minutes, so a day width of 1440 makes each 10 wide. The
            // callable gets the day width, not the cell width, and divides it itself.
            return bottomHalf(h, x - off + 1, w / 144.).toAlignedRect();
        });
    FunctionTextFormatter upper(
        [](const QDateTime &dt) {
            return ganttDate(dt.date()) + QLatin1Char(' ') + dt.time().toString(QStringLiteral("h"))
                   + ganttText("ч.");
        },
        [](qreal x, qreal off, qreal w, const QRectF &h, const QDateTime &) {
            return topHalf(h, x - off, w / 24.).toAlignedRect();
        });
    // Two passes over the same exposed area, one per row. The kind must match the width used in
    // the lambda: ten minutes go with 1/144 of a day, hours with 1/24.
    d()->paintRow(painter, headerRect, exposedRect, offset, widget, TenMinuteRow, lower);
    d()->paintRow(painter, headerRect, exposedRect, offset, widget, HourRow, upper);
}

void DateTimeGrid::paintHourScaleHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect,
                                        qreal offset, QWidget *widget)
{
    FunctionTextFormatter lower([](const QDateTime &dt) { return dt.time().toString(QStringLiteral("hh")); },
                                [](qreal x, qreal off, qreal w, const QRectF &h, const QDateTime &) {
                                    return bottomHalf(h, x - off + 1, w / 24.).toAlignedRect();
                                });
    FunctionTextFormatter upper([](const QDateTime &dt) { return ganttDate(dt.date()); },
                                [](qreal x, qreal off, qreal w, const QRectF &h, const QDateTime &) {
                                    // The upper cell spans a whole day, above the 24 hour cells of
                                    // the lower row.
                                    return topHalf(h, x - off, w).toRect();
                                });
    d()->paintRow(painter, headerRect, exposedRect, offset, widget, HourRow, lower);
    d()->paintRow(painter, headerRect, exposedRect, offset, widget, DayRow, upper);
}

void DateTimeGrid::paintDayScaleHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect,
                                       qreal offset, QWidget *widget)
{
    FunctionTextFormatter lower([](const QDateTime &dt) {
        const QString day = ganttLocale().standaloneDayName(dt.date().dayOfWeek(), QLocale::ShortFormat);
        // Capitalises the first letter only, since some locales write day names in lower case.
        return day.left(1).toUpper() + day.mid(1);
    },
                                [](qreal x, qreal off, qreal w, const QRectF &h, const QDateTime &) {
                                    return bottomHalf(h, x - off + 1, w).toAlignedRect();
                                });
    FunctionTextFormatter upper(
        [](const QDateTime &dt) {
            // The date here is the first day of the week, because the upper row is painted with
            // WeekRow; the number in brackets is the ISO week of that day.
            return dt.date().toString(QStringLiteral("dd.MM.yy")) + QLatin1Char('(')
                   + QString::number(dt.date().weekNumber()) + QLatin1Char(')');
        },
        [](qreal x, qreal off, qreal w, const QRectF &h, const QDateTime &) {
            // Seven day widths, matching the seven days paintRow advances for this kind.
            return topHalf(h, x - off, 7. * w).toRect();
        });
    d()->paintRow(painter, headerRect, exposedRect, offset, widget, DayRow, lower);
    d()->paintRow(painter, headerRect, exposedRect, offset, widget, WeekRow, upper);
}

void DateTimeGrid::paintWeekScaleHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect,
                                        qreal offset, QWidget *widget)
{
    FunctionTextFormatter lower([](const QDateTime &dt) { return QString::number(dt.date().weekNumber()); },
                                [](qreal x, qreal off, qreal w, const QRectF &h, const QDateTime &) {
                                    return bottomHalf(h, x - off, 7. * w).toRect();
                                });
    FunctionTextFormatter upper(
        [](const QDateTime &dt) {
            return ganttLocale().standaloneMonthName(dt.date().month(), QLocale::LongFormat) + QLatin1Char('/')
                   + QString::number(dt.date().year());
        },
        [](qreal x, qreal off, qreal w, const QRectF &h, const QDateTime &dt) {
            // Months differ in length, so the width is taken from the date of the cell: 30 days at
            // a day width of 10 give 300.
            return topHalf(h, x - off, dt.date().daysInMonth() * w).toRect();
        });
    d()->paintRow(painter, headerRect, exposedRect, offset, widget, WeekRow, lower);
    d()->paintRow(painter, headerRect, exposedRect, offset, widget, MonthRow, upper);
}

void DateTimeGrid::paintMonthScaleHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect,
                                         qreal offset, QWidget *widget)
{
    FunctionTextFormatter lower(
        [](const QDateTime &dt) {
            return ganttLocale().standaloneMonthName(dt.date().month(), QLocale::ShortFormat) + QLatin1Char('/')
                   + QString::number(dt.date().year());
        },
        [](qreal x, qreal off, qreal w, const QRectF &h, const QDateTime &dt) {
            return bottomHalf(h, x - off, dt.date().daysInMonth() * w).toRect();
        });
    FunctionTextFormatter upper(
        [](const QDateTime &dt) {
            // Quarter number from the month: August gives (8 - 1) / 3 + 1 = 3.
            return ganttText("Квартал ") + QString::number((dt.date().month() - 1) / 3 + 1) + QLatin1Char('/')
                   + QString::number(dt.date().year());
        },
        [](qreal x, qreal off, qreal w, const QRectF &h, const QDateTime &dt) {
            // Summed from the real month lengths, so the cell ends where the next quarter begins,
            // in leap years too.
            return topHalf(h, x - off, daysInQuarter(dt.date()) * w).toRect();
        });
    d()->paintRow(painter, headerRect, exposedRect, offset, widget, MonthRow, lower);
    d()->paintRow(painter, headerRect, exposedRect, offset, widget, QuarterRow, upper);
}

void DateTimeGrid::paintQuarterScaleHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect,
                                           qreal offset, QWidget *widget)
{
    FunctionTextFormatter lower(
        [](const QDateTime &dt) {
            return QString::number((dt.date().month() - 1) / 3 + 1) + ganttText("кв") + QLatin1Char('/')
                   + QString::number(dt.date().year());
        },
        [](qreal x, qreal off, qreal w, const QRectF &h, const QDateTime &dt) {
            return bottomHalf(h, x - off, daysInQuarter(dt.date()) * w).toRect();
        });
    FunctionTextFormatter upper([](const QDateTime &dt) { return QString::number(dt.date().year()); },
                                [](qreal x, qreal off, qreal w, const QRectF &h, const QDateTime &dt) {
                                    // Takes 366 days in a leap year, which keeps the right border
                                    // on the next first of January.
                                    return topHalf(h, x - off, dt.date().daysInYear() * w).toRect();
                                });
    d()->paintRow(painter, headerRect, exposedRect, offset, widget, QuarterRow, lower);
    d()->paintRow(painter, headerRect, exposedRect, offset, widget, YearRow, upper);
}

void DateTimeGrid::paintYearScaleHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect,
                                        qreal offset, QWidget *widget)
{
    FunctionTextFormatter row([](const QDateTime &dt) { return QString::number(dt.date().year()); },
                              [](qreal x, qreal off, qreal w, const QRectF &h, const QDateTime &dt) {
                                  // The year scale has a single row of cells, placed in the lower
                                  // half; the upper half gets no cells.
                                  return bottomHalf(h, x - off, dt.date().daysInYear() * w).toRect();
                              });
    d()->paintRow(painter, headerRect, exposedRect, offset, widget, YearRow, row);
}

// Empty hook for subclasses. drawBackground calls it once per day of the exposed range, with a
// rectangle one unit short of the day width.
void DateTimeGrid::drawDayBackground(QPainter *, const QRectF &, const QDate &)
{
}

// Counterpart called from drawForeground, before the current-time line is painted, so that line
// stays on top of whatever a subclass draws.
void DateTimeGrid::drawDayForeground(QPainter *, const QRectF &, const QDate &)
{
}

// Walks the days of the exposed range for the per-day hooks; the day width
// is at least 1, so every step advances. The first day boundary is the last
// whole unit p before the next midnight (the date at p + 1 is the next day),
// computed from that midnight's x instead of stepping one unit at a time,
// which at the minute scale took tens of thousands of steps per paint.
static void walkDays(const std::function<QDateTime(qreal)> &dateAt, const std::function<qreal(const QDateTime &)> &xOf,
                     qreal w, const QRectF &rect, const std::function<void(const QRectF &, const QDate &)> &hook)
{
    QDate day = dateAt(rect.left()).date();
    int p = int(rect.left());
    const qreal boundary = xOf(QDateTime(day.addDays(1), QTime(0, 0)));
    // With a start at midnight, a day width of 100 and a left edge of 250, the next midnight is at
    // 300 and p becomes 299.
    p = qMax(p, int(std::ceil(boundary)) - 1);
    // Corrects p when rounding has carried it into the next day; it never goes left of the exposed
    // edge.
    while (p > int(rect.left()) && dateAt(p).date() != day)
        --p;
    // The opposite correction, limited to about one day width, so a mapping that never leaves the
    // day cannot hold the loop.
    while (dateAt(p + 1).date() == day && p < int(rect.left()) + int(w) + 2)
        ++p;
    // The first day is placed backwards from its right border, so its rectangle may begin left of
    // the exposed area. With p = 299 and a width of 100 it starts at 199, then gives up one unit
    // on the left.
    QRectF r(p - w, rect.top(), w, rect.height());
    r.setLeft(r.left() + 1);
    hook(r, day);
    const int step = qMax(1, int(w));
    while (p < int(rect.right())) {
        // p is the last unit of the previous day, hence the date is read one unit further on.
        day = dateAt(p + 1).date();
        QRectF dr(p, rect.top(), w, rect.height());
        dr.setLeft(dr.left() + 1);
        hook(dr, day);
        p += step;
    }
}

void DateTimeGrid::drawBackground(QPainter *painter, const QRectF &rect)
{
    Private *p = d();
    // Saved and restored around the hooks, so a subclass may change pen or brush without affecting
    // later painting.
    painter->save();
    walkDays([p](qreal x) { return p->xToDateTime(x); }, [p](const QDateTime &dt) { return p->dateTimeToX(dt); },
             p->dayWidth, rect,
             [this, painter](const QRectF &r, const QDate &day) { drawDayBackground(painter, r, day); });
    if (p->paintDateStartBegin) {
        const QDateTime left = p->xToDateTime(rect.left());
        const QDateTime right = p->xToDateTime(rect.right());
        auto mark = [&](const QDateTime &s, const QColor &colour) {
            // Only a mark that begins inside the exposed range is painted; its width is one step
            // of getDateTimeDelta at the current scale.
            if (left <= s && s <= right) {
                const qreal x = p->dateTimeToX(s);
                const QRectF r(x, rect.top(), p->dateTimeToX(getDateTimeDelta(s)) - x, rect.height());
                painter->fillRect(r, QBrush(colour, Qt::SolidPattern));
            }
        };
        // Red is painted after green, so it covers the green mark when both dates are equal, as
        // they are until one of them is set.
        mark(p->startDateTimePeriod, Qt::green);
        mark(p->endDateTimePeriod, Qt::red);
    }
    painter->restore();
}

void DateTimeGrid::drawForeground(QPainter *painter, const QRectF &rect)
{
    Private *p = d();
    painter->save();
    walkDays([p](qreal x) { return p->xToDateTime(x); }, [p](const QDateTime &dt) { return p->dateTimeToX(dt); },
             p->dayWidth, rect,
             [this, painter](const QRectF &r, const QDate &day) { drawDayForeground(painter, r, day); });

    // Read from the clock on each paint, so the line moves on only when the foreground is painted
    // again.
    const qreal x = p->dateTimeToX(QDateTime::currentDateTime());
    const qreal top = rect.top();
    const qreal bottom = rect.bottom();
    QPen pen(QBrush(Qt::red), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(QBrush(Qt::red));
    QPainterPath path;
    // Two curves form a foot at the bottom edge: from 10 units left up to a tip 20 units high on
    // the line, then down to 10 units right. The same shape, upside down, follows at the top.
    path.moveTo(x - 10, bottom);
    path.quadTo(QPointF(x, bottom), QPointF(x, bottom - 20));
    path.quadTo(QPointF(x, bottom), QPointF(x + 10, bottom));
    path.closeSubpath();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // A thin outline keeps the small shapes crisp; the width goes back to 3 for the line itself.
    pen.setWidth(1);
    painter->setPen(pen);
    painter->drawPath(path);
    path.moveTo(x - 10, top);
    path.quadTo(QPointF(x, top), QPointF(x, top + 20));
    path.quadTo(QPointF(x, top), QPointF(x + 10, top));
    path.closeSubpath();
    painter->drawPath(path);
    pen.setWidth(3);
    painter->setPen(pen);
    painter->drawLine(QPointF(x, top), QPointF(x, bottom));
    painter->restore();
}

} // namespace KDGantt
