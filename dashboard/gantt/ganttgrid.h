/*
 * Declares the contract by which chart code turns dates into horizontal positions and back,
 * together with one implementation of it in which that conversion is linear. Callers work through
 * the virtual mapping and painting methods of the base class, and the derived class overrides them
 * and splits header painting into one overridable method per scale. State sits in nested Private
 * objects reached through the single pointer the base declares. A parameterless signal announces
 * changes, after which positions computed earlier have to be asked for again.
 */
#pragma once

// The time axis of a Gantt chart. AbstractGrid maps model indexes to
// horizontal spans and back and paints header, rows area and foreground;
// DateTimeGrid is the linear axis on which x = 0 is the start date-time and
// one day is dayWidth scene units wide.

#include "datetimescaleformatter.h"
#include "ganttconstraint.h"
#include "ganttglobal.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QObject>
#include <QSet>

// Pointers to these types are enough for the signatures below, so the painter and widget headers
// are not pulled into users of this header.
class QPainter;
class QWidget;

namespace KDGantt {

class AbstractRowController;

class ZVDASHBOARD_EXPORT AbstractGrid : public QObject
{
    Q_OBJECT

public:
    explicit AbstractGrid(QObject *parent = nullptr);
    ~AbstractGrid() override;

    QAbstractItemModel *model() const;
    QModelIndex rootIndex() const;

    // The single-value conversions have a base implementation, while the index and span versions
    // below are pure and must be supplied by a concrete grid.
    virtual qreal mapToChart(const QVariant &value) const;
    virtual Span mapToChart(const QModelIndex &idx, bool fact) const = 0;
    virtual QVariant mapFromChart(qreal x) const;
    virtual bool mapFromChart(const Span &span, const QModelIndex &idx, const QList<Constraint> &constraints,
                              bool fact) const = 0;
    // Default arguments of a virtual call come from the static type of the caller's pointer, not
    // from the override that runs, so overrides have to repeat the same defaults.
    virtual void paintGrid(QPainter *painter, const QRectF &sceneRect, const QRectF &exposedRect,
                           AbstractRowController *rowController = nullptr, QWidget *widget = nullptr) = 0;
    virtual void paintHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect, qreal offset,
                             QWidget *widget = nullptr) = 0;

    bool isSatisfiedConstraint(const Constraint &c) const;

public slots:
    virtual void setModel(QAbstractItemModel *model);
    virtual void setRootIndex(const QModelIndex &idx);

public:
    virtual void drawBackground(QPainter *painter, const QRectF &rect);
    virtual void drawForeground(QPainter *painter, const QRectF &rect);

signals:
    // Carries no details of the change, so a listener has to reread whatever grid settings it
    // depends on.
    void gridChanged();

protected:
    class Private;
    // Lets a subclass hand in its own extended private object, so both class levels share one
    // allocation and one pointer.
    explicit AbstractGrid(Private *d);
    Private *d_ptr;
};

class ZVDASHBOARD_EXPORT DateTimeGrid : public AbstractGrid
{
    Q_OBJECT

public:
    // From TenMinutesScale to YearScale the values rise with the length of the unit; a new scale
    // belongs at its place in that order, with UserDefinedScale kept outside it.
    enum Scale {
        AutoScale = 0,
        TenMinutesScale,
        HourScale,
        DayScale,
        WeekScale,
        MonthScale,
        QuarterScale,
        YearScale,
        UserDefinedScale
    };

    // Takes no parent, unlike the base constructor, so the creator has to call setParent or delete
    // the grid itself.
    DateTimeGrid();
    ~DateTimeGrid() override;

    QDateTime startDateTime() const;
    void setStartDateTime(const QDateTime &dt);
    qreal dayWidth() const;
    // A day is at least one scene unit wide: narrower widths are raised to 1.
    void setDayWidth(qreal width);
    Scale scale() const;
    void setScale(Scale s);
    Qt::DayOfWeek weekStart() const;
    void setWeekStart(Qt::DayOfWeek day);
    // The set is returned by value: changing the result does not touch the grid, and an edit takes
    // effect through setFreeDays.
    QSet<Qt::DayOfWeek> freeDays() const;
    void setFreeDays(const QSet<Qt::DayOfWeek> &days);
    QBrush freeDaysBrush() const;
    void setFreeDaysBrush(QBrush brush);
    QBrush noInformationBrush() const;
    void setNoInformationBrush(const QBrush &brush);
    bool rowSeparators() const;
    void setRowSeparators(bool enable);
    DateTimeScaleFormatter *userDefinedUpperScale() const;
    void setUserDefinedUpperScale(DateTimeScaleFormatter *formatter);
    DateTimeScaleFormatter *userDefinedLowerScale() const;
    void setUserDefinedLowerScale(DateTimeScaleFormatter *formatter);
    QDateTime startDateTimePeriod() const;
    void setStartDateTimePeriod(const QDateTime &dt);
    QDateTime endDateTimePeriod() const;
    void setEndDateTimePeriod(const QDateTime &dt);
    bool paintDateStartBegin() const;
    void setPaintDateStartBegin(bool on);
    bool isResolveViolations() const;
    void setResolveViolations(bool on);

    // With a dayWidth of 48, x = 72 lies one and a half days after startDateTime, and twelve hours
    // take 24 units. Both the start and the width enter the result, so x values must not be kept
    // across a change of either.
    QDateTime mapToDateTime(qreal x) const;
    qreal mapFromDateTime(const QDateTime &dt) const;
    // Where the cell of the header's lower row that holds scene x begins,
    // and where the next one begins: a printed page that ends there cuts
    // no label of the scale.
    qreal lowerHeaderCellStart(qreal x) const;
    qreal lowerHeaderCellEnd(qreal x) const;

    // Both overloads are redeclared, because overriding just one would hide the other from calls
    // made through a DateTimeGrid.
    qreal mapToChart(const QVariant &value) const override;
    Span mapToChart(const QModelIndex &idx, bool fact) const override;
    // What mapToChart(idx, fact) answers for a cell whose start and end
    // (startRole(fact), endRole(fact)) the caller has read.
    Span mapDatesToChart(const QVariant &start, const QVariant &end, bool fact) const;
    QVariant mapFromChart(qreal x) const override;
    bool mapFromChart(const Span &span, const QModelIndex &idx, const QList<Constraint> &constraints,
                      bool fact) const override;
    void paintGrid(QPainter *painter, const QRectF &sceneRect, const QRectF &exposedRect,
                   AbstractRowController *rowController = nullptr, QWidget *widget = nullptr) override;
    void paintHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect, qreal offset,
                     QWidget *widget = nullptr) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

protected:
    // Inside this class the name hides AbstractGrid::Private, so the constructor below takes this
    // class's own type.
    class Private;
    explicit DateTimeGrid(Private *d);

    QRectF computeRect(const QDateTime &from, const QDateTime &to, const QRectF &rect) const;
    QPair<QDateTime, QDateTime> dateTimeRange(const QRectF &rect) const;
    QDateTime getDateTimeDelta(const QDateTime &dt) const;

    virtual void paint10MinutesScaleHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect,
                                           qreal offset, QWidget *widget = nullptr);
    virtual void paintHourScaleHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect,
                                      qreal offset, QWidget *widget = nullptr);
    virtual void paintDayScaleHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect,
                                     qreal offset, QWidget *widget = nullptr);
    virtual void paintWeekScaleHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect,
                                      qreal offset, QWidget *widget = nullptr);
    virtual void paintMonthScaleHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect,
                                       qreal offset, QWidget *widget = nullptr);
    virtual void paintQuarterScaleHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect,
                                         qreal offset, QWidget *widget = nullptr);
    // The formatter is a parameter, so one method can serve either of the two user-defined header
    // rows.
    virtual void paintUserDefinedHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect,
                                        qreal offset, const DateTimeScaleFormatter *formatter,
                                        QWidget *widget = nullptr);
    virtual void paintYearScaleHeader(QPainter *painter, const QRectF &headerRect, const QRectF &exposedRect,
                                      qreal offset, QWidget *widget = nullptr);
    virtual void drawDayBackground(QPainter *painter, const QRectF &rect, const QDate &date);
    virtual void drawDayForeground(QPainter *painter, const QRectF &rect, const QDate &date);

private:
    // d_ptr is declared with the base's Private type; this accessor gives the same state under
    // this class's Private type without a second pointer to keep in step.
    Private *d() const;
};

} // namespace KDGantt
