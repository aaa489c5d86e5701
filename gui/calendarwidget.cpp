#include "calendarwidget.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

CalendarWidget::CalendarWidget(bool hasDate, bool hasTime, bool withButtons, QWidget *parent)
    : QFrame(parent), hasDate(hasDate), hasTime(hasTime)
{
    setObjectName(QStringLiteral("CalendarWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    if (hasDate) {
        calendar = new QCalendarWidget(this);
        calendar->setObjectName(QStringLiteral("calendar"));
        calendar->setGridVisible(true);
        layout->addWidget(calendar);
        connect(calendar, &QCalendarWidget::activated, this, [this](const QDate &) { accept(); });
    }
    if (hasTime) {
        timeEdit = new QTimeEdit(this);
        timeEdit->setObjectName(QStringLiteral("timeEdit"));
        timeEdit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
        layout->addWidget(timeEdit);
    }
    if (withButtons) {
        auto *buttons = new QHBoxLayout();
        buttons->addStretch();
        okButton = new QPushButton(QStringLiteral("Выбрать"), this);
        okButton->setObjectName(QStringLiteral("okButton"));
        buttons->addWidget(okButton);
        layout->addLayout(buttons);
        connect(okButton, &QPushButton::clicked, this, &CalendarWidget::accept);
    }
}

void CalendarWidget::setFormatForShow(const QString &format)
{
    formatForShow = format;
}

void CalendarWidget::setCurrentDate(const QDate &date)
{
    if (calendar)
        calendar->setSelectedDate(date.isValid() ? date : QDate::currentDate());
}

void CalendarWidget::setCurrentTime(const QTime &time)
{
    fallbackTime = time.isValid() ? time : QTime(0, 0);
    if (timeEdit)
        timeEdit->setTime(fallbackTime);
}

QDate CalendarWidget::getCurrentDate() const
{
    return calendar ? calendar->selectedDate() : QDate();
}

QTime CalendarWidget::getCurrentTime() const
{
    return timeEdit ? timeEdit->time() : fallbackTime;
}

void CalendarWidget::setFocus()
{
    if (calendar)
        calendar->setFocus();
    else if (timeEdit)
        timeEdit->setFocus();
    else
        QFrame::setFocus();
}

void CalendarWidget::accept()
{
    const QDate date = getCurrentDate();
    emit currentDateChanged(date);
    emit activated(date);
    close();
}
