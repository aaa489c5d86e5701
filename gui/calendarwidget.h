/*
 * Declares the picker that owns the grids, the navigator and the spin boxes and keeps them on one
 * date. currentDate is the value they all follow, and setCurrentDate() is the way to change it,
 * from inside and outside alike. Which parts exist is fixed by the constructor's three flags and
 * can be read from the null pointers afterwards. Setting a date stays silent towards the user of
 * the class, who hears of a choice only when it is accepted.
 */
#pragma once

#include "zvgui_global.h"

#include <QDate>
#include <QFrame>
#include <QTime>

// Forward declarations are enough because the class holds only pointers to these types, so its
// users need not include their headers.
class AdvancedSpinBox;
class CalendarDecadeView;
class CalendarMonthView;
class CalendarNavigator;
class CalendarYearView;
class QHBoxLayout;
class QLabel;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

// The date and time picker: a navigator over month, year and decade grids,
// day/month/year and hour/minute/second spin boxes, a button setting the
// present moment, and accept and reject buttons, each part only when asked
// for. Accepting emits currentDateChanged and activated and closes the
// picker; rejecting only closes it.
class ZVGUI_EXPORT CalendarWidget : public QFrame
{
    Q_OBJECT

public:
    // haveButtons covers the accept and reject buttons and, if there is a date or time part, the
    // one that sets the present moment.
    explicit CalendarWidget(bool haveDate = true, bool haveTime = false, bool haveButtons = true);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override { return minimumSizeHint(); }
    QString getFormatForShow() const { return formatForShow; }

signals:
    // Both signals come from acceptToolButtonClicked() alone, one after the other and with the
    // same date.
    void currentDateChanged(QDate date);
    void activated(QDate date);

public slots:
    void setFormatForShow(const QString &formatForShow);
    QDate getMinimumDate() const;
    QDate getMaximumDate() const;
    QDate getCurrentDate() const { return currentDate; }
    // Hides the QWidget functions of this name. As those are not virtual, a call through a QWidget
    // pointer does not come here.
    void setFocus();
    void setMinimumDate(const QDate &_minimumDate);
    void setMaximumDate(const QDate &_maximumDate);
    void setDateRange(const QDate &_minimumDate, const QDate &_maximumDate);
    void setCurrentDate(const QDate &_currentDate);
    void tabNext();
    void tabPrevious();
    QTime getCurrentTime() const;
    void setCurrentTime(const QTime &_currentTime);
    // Accepts the current choice as the accept button does.
    void accept() { acceptToolButtonClicked(); }

private slots:
    void onNavigatorStateChanged(int state, int previousState);
    void onNavigatorPreviousPeriodButtonClicked();
    void onNavigatorNextPeriodButtonClicked();
    void onSpinBoxDateValueChanged(int newSpinBoxDateValue);
    void on_setCurrentDateTimeValueButtonClicked();
    void acceptToolButtonClicked();
    void rejectToolButtonClicked();

private:
    void createSpinBoxDateFrame(bool haveDate);
    void createDateFrame(bool haveDate);
    void createTimeFrame(bool haveTime);
    void createButtonsFrame(bool haveButtons);
    void createRejectButton(bool haveDate, bool haveTime, bool haveButtons);
    void createSetCurrentDateTimeValueButton(bool haveDate, bool haveTime, bool haveButtons);
    void createAdditionalSpinBoxFramesLayout(bool haveDate, bool haveTime);
    void setTabOrders();
    bool getIsAnimated() const { return animated; }
    void setIsAnimated(bool on) { animated = on; }
    AdvancedSpinBox *makeSpinBox(const QString &name, int minimum, int maximum, const QString &sample);
    void blockViews(bool block);
    void restoreDateSpinBoxes();

    // Invalid until setCurrentDate() first runs; with a date part the constructor already sees to
    // that.
    QDate currentDate;
    bool animated = true;
    QVBoxLayout *mainLayout = nullptr;
    QStackedLayout *viewsLayout = nullptr;
    QFrame *viewsFrame = nullptr;
    CalendarNavigator *navigator = nullptr;
    CalendarMonthView *monthView = nullptr;
    CalendarYearView *yearView = nullptr;
    CalendarDecadeView *decadeView = nullptr;
    QFrame *spinBoxDateFrame = nullptr;
    QVBoxLayout *spinBoxDateColumn = nullptr;
    QHBoxLayout *spinBoxDateRow = nullptr;
    AdvancedSpinBox *daySpinBox = nullptr;
    AdvancedSpinBox *monthSpinBox = nullptr;
    AdvancedSpinBox *yearSpinBox = nullptr;
    QLabel *dateTitle = nullptr;
    // The last date applied with a date part present, used to restore the boxes after an
    // impossible entry.
    QDate currentDateCopy;
    QFrame *timeFrame = nullptr;
    QVBoxLayout *timeColumn = nullptr;
    QHBoxLayout *timeRow = nullptr;
    QHBoxLayout *timeTitleRow = nullptr;
    AdvancedSpinBox *hoursSpinBox = nullptr;
    AdvancedSpinBox *minutesSpinBox = nullptr;
    AdvancedSpinBox *secondsSpinBox = nullptr;
    QLabel *timeTitle = nullptr;
    QFrame *buttonsFrame = nullptr;
    QHBoxLayout *buttonsLayout = nullptr;
    QToolButton *acceptButton = nullptr;
    QToolButton *rejectButton = nullptr;
    QFrame *setCurrentFrame = nullptr;
    QHBoxLayout *setCurrentLayout = nullptr;
    QToolButton *setCurrentButton = nullptr;
    QHBoxLayout *extraRow = nullptr;
    // The last format that was not empty; empty until one is set, with every box still shown.
    QString formatForShow;
};
