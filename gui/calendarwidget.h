#pragma once

#include "zvgui_global.h"

#include <QDate>
#include <QFrame>
#include <QTime>

class QCalendarWidget;
class QTimeEdit;
class QPushButton;

// The date and time pop-up of the date-time field widgets: a month view,
// a time editor and a button row, each only when asked for. Accepting the
// choice emits currentDateChanged and activated and closes the pop-up.
class ZVGUI_EXPORT CalendarWidget : public QFrame
{
    Q_OBJECT

public:
    CalendarWidget(bool hasDate, bool hasTime, bool withButtons, QWidget *parent = nullptr);

    void setFormatForShow(const QString &format);
    QString getFormatForShow() const { return formatForShow; }
    void setCurrentDate(const QDate &date);
    void setCurrentTime(const QTime &time);
    QDate getCurrentDate() const;
    QTime getCurrentTime() const;
    void setFocus();

signals:
    void currentDateChanged(QDate date);
    void activated(QDate date);

public slots:
    void accept();

private:
    bool hasDate;
    bool hasTime;
    QString formatForShow;
    QCalendarWidget *calendar = nullptr;
    QTimeEdit *timeEdit = nullptr;
    QPushButton *okButton = nullptr;
    QTime fallbackTime;
};
