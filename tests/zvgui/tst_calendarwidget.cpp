/*
 * Drives the date and time picker through its public setters and through the child widgets a user
 * would click, found by object name, and compares the chosen date with what the grids, spin boxes
 * and buttons show. The widgets share one current date: a change from a setter, spin box, grid or
 * navigator button is checked against the range and then shown in the others. Signals come into
 * play when the choice is accepted. The storage directories and the two helper objects are set up
 * once, before the first picker is made. Most expectations are worked out from real calendar
 * months, so changing a date means recounting the cells.
 */
#include "calendarwidget.h"
#include "projectsettings.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "testdatabase.h"
#include "windowtest.h"

#include <QApplication>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

// The calendar picker: month, year and decade grids, the navigator, the
// spin boxes, range clamping, formats, acceptance and rejection.
class TestCalendarWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void monthGridOfFebruary2024();
    void monthGridOfFebruary2021();
    void newPickerShowsToday();
    void rangeClampsTheDate_data();
    void rangeClampsTheDate();
    void impossibleSpinBoxDateIsUndone();
    void acceptAndReject();
    void timeParts();
    void formats();
    void decadeAndYearViews();
    void navigatorPeriods();
    void pickerWithoutParts();
};

namespace {
// Searches the children at any depth and returns null when there is none, which the tests use to
// show that a part was not built. The object names are therefore fixed: renaming one in the widget
// breaks these lookups.
QTableWidget *view(CalendarWidget &w, const char *name)
{
    return w.findChild<QTableWidget *>(QString::fromLatin1(name));
}
QSpinBox *spin(CalendarWidget &w, const char *name)
{
    return w.findChild<QSpinBox *>(QString::fromLatin1(name));
}
QToolButton *button(CalendarWidget &w, const char *name)
{
    return w.findChild<QToolButton *>(QString::fromLatin1(name));
}
} // namespace

void TestCalendarWidget::initTestCase()
{
    // Qt Test calls this slot once before the other tests. Both data directories point into the
    // tests' own storage, and they are set before the helpers are created.
    globalProjectSettings.setDataDir(0, zvtest::platformStorageDir());
    globalProjectSettings.setDataDir(1, zvtest::storageDir() + QStringLiteral("/app"));
    new SystemUtils();
    new StyleHelper();
}

void TestCalendarWidget::monthGridOfFebruary2024()
{
    CalendarWidget picker;
    picker.setCurrentDate(QDate(2024, 2, 14));
    QTableWidget *month = view(picker, "CalendarMonthView");
    QVERIFY(month);
    // Six weeks of seven days hold any month: 31 days starting on a Sunday need 6 + 31 = 37 cells,
    // which is more than five rows.
    QCOMPARE(month->rowCount() * month->columnCount(), 42);
    // 1 February 2024 is a Thursday: column 3 of row 0.
    QCOMPARE(month->item(0, 3)->text(), QStringLiteral("1"));
    QCOMPARE(month->item(0, 3)->data(Qt::UserRole).toDate(), QDate(2024, 2, 1));
    // The Monday of that week is 29 January. Days of the neighbouring months show their number but
    // carry no date and no flags, so they cannot be selected or taken for a day of this month.
    QCOMPARE(month->item(0, 0)->text(), QStringLiteral("29"));
    QVERIFY(!month->item(0, 0)->data(Qt::UserRole).toDate().isValid());
    QCOMPARE(month->item(0, 0)->flags(), Qt::NoItemFlags);
    // 29 days: the last at index 3 + 28 = 31 (row 4, column 3), then March.
    QCOMPARE(month->item(4, 3)->text(), QStringLiteral("29"));
    // Index 32 is 1 March, so the last cell, index 41, is 41 - 32 + 1 = 10 March.
    QCOMPARE(month->item(4, 4)->text(), QStringLiteral("1"));
    QCOMPARE(month->item(5, 6)->text(), QStringLiteral("10"));
    // The 14th is at index 3 + 13 = 16, row 2 and column 2; the date is read from the cell's data,
    // not from its text.
    QCOMPARE(month->currentItem()->data(Qt::UserRole).toDate(), QDate(2024, 2, 14));
    // The program's language whatever the system's locale (the tests run
    // under C.UTF-8): the month's name and the day names are Russian.
    QCOMPARE(button(picker, "view-button")->text(), QStringLiteral("Февраль 2024"));
    QStringList days;
    for (int d = 0; d < month->columnCount(); ++d)
        days << month->horizontalHeaderItem(d)->text();
    // The week starts on Monday, which all the cell positions in these tests rely on.
    QCOMPARE(days, (QStringList{"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"}));
    picker.resize(360, 420);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QVERIFY(zvwindowtest::saveScreenshot(picker.grab().toImage(), QStringLiteral("calendar-february-2024")));

    // Another day of the same month moves only the selection.
    month->item(0, 3)->setText(QStringLiteral("marked"));
    // Refilling the grid would write "1" over the marked cell, so the mark surviving shows that
    // the cells were left alone.
    picker.setCurrentDate(QDate(2024, 2, 20));
    QCOMPARE(month->item(0, 3)->text(), QStringLiteral("marked"));
    QCOMPARE(month->currentItem()->text(), QStringLiteral("20"));
}

// This month starts on a Monday and has 28 days, so it fills exactly four rows with no leading
// cells. The two rows left over run from 1 to 14 March.
void TestCalendarWidget::monthGridOfFebruary2021()
{
    CalendarWidget picker;
    picker.setCurrentDate(QDate(2021, 2, 1));
    QTableWidget *month = view(picker, "CalendarMonthView");
    QCOMPARE(month->item(0, 0)->text(), QStringLiteral("1"));
    QCOMPARE(month->item(3, 6)->text(), QStringLiteral("28"));
    QCOMPARE(month->item(4, 0)->text(), QStringLiteral("1"));
    QCOMPARE(month->item(5, 6)->text(), QStringLiteral("14"));
    // A range starting mid-month disables the earlier days only.
    picker.setMinimumDate(QDate(2021, 2, 10));
    // Raising the minimum past the current date moves that date at once, from the 1st to the 10th,
    // with no further call.
    QCOMPARE(picker.getCurrentDate(), QDate(2021, 2, 10));
    // The 9th is at index 8, row 1 and column 1; the 10th, the minimum itself, is the next cell
    // and stays enabled.
    QCOMPARE(month->item(1, 1)->flags(), Qt::NoItemFlags);            // 9th
    QVERIFY(month->item(1, 2)->flags() & Qt::ItemIsEnabled);          // 10th
}

void TestCalendarWidget::newPickerShowsToday()
{
    CalendarWidget picker;
    QCOMPARE(picker.getCurrentDate(), QDate::currentDate());
    QCOMPARE(picker.getMinimumDate(), QDate(1900, 1, 1));
    QCOMPARE(picker.getMaximumDate(), QDate(2999, 12, 31));
    QTableWidget *month = view(picker, "CalendarMonthView");
    QTableWidgetItem *today = month->currentItem();
    QCOMPARE(today->data(Qt::UserRole).toDate(), QDate::currentDate());
    // On Qt 5's weight scale 75 is QFont::Bold, so today's cell stands out.
    QCOMPARE(today->font().weight(), 75);
    picker.setCurrentDate(QDate(2024, 2, 14));
    // An invalid date means today. Moving to another date first shows that it is not simply
    // ignored, which would leave 14 February.
    picker.setCurrentDate(QDate());
    QCOMPARE(picker.getCurrentDate(), QDate::currentDate());
}

void TestCalendarWidget::rangeClampsTheDate_data()
{
    QTest::addColumn<QDate>("minimum");
    QTest::addColumn<QDate>("maximum");
    QTest::addColumn<QDate>("asked");
    QTest::addColumn<QDate>("chosen");
    QTest::newRow("inside") << QDate(2024, 1, 1) << QDate(2024, 12, 31) << QDate(2024, 5, 5) << QDate(2024, 5, 5);
    QTest::newRow("before") << QDate(2024, 1, 1) << QDate(2024, 12, 31) << QDate(2020, 5, 5) << QDate(2024, 1, 1);
    QTest::newRow("after") << QDate(2024, 1, 1) << QDate(2024, 12, 31) << QDate(2030, 5, 5) << QDate(2024, 12, 31);
    // Crossed limits are not swapped: between 1 January 2024 and 1 January 2025 the date asked for
    // would be inside and kept. The maximum wins instead.
    QTest::newRow("minimum after maximum") << QDate(2025, 1, 1) << QDate(2024, 1, 1) << QDate(2024, 6, 1)
                                           << QDate(2024, 1, 1);
}

void TestCalendarWidget::rangeClampsTheDate()
{
    QFETCH(QDate, minimum);
    QFETCH(QDate, maximum);
    QFETCH(QDate, asked);
    QFETCH(QDate, chosen);
    CalendarWidget picker;
    // The range comes first, so that setCurrentDate() itself has to do the clamping.
    picker.setDateRange(minimum, maximum);
    picker.setCurrentDate(asked);
    QCOMPARE(picker.getCurrentDate(), chosen);
    // The spin boxes must show the date that was chosen, not the one that was asked for.
    QCOMPARE(spin(picker, "spinBoxDateFrame_yearSpinBox")->value(), chosen.year());
    QCOMPARE(spin(picker, "spinBoxDateFrame_daySpinBox")->value(), chosen.day());
}

void TestCalendarWidget::impossibleSpinBoxDateIsUndone()
{
    CalendarWidget picker;
    picker.setCurrentDate(QDate(2024, 2, 14));
    QSpinBox *day = spin(picker, "spinBoxDateFrame_daySpinBox");
    QSpinBox *month = spin(picker, "spinBoxDateFrame_monthSpinBox");
    QSpinBox *year = spin(picker, "spinBoxDateFrame_yearSpinBox");
    QCOMPARE(day->text(), QStringLiteral("14"));
    // The month is shown with two digits, although its value is plain 2.
    QCOMPARE(month->text(), QStringLiteral("02"));
    // February has no 31st. The change is undone inside setValue(), so the box is back at 14 when
    // the call returns, and month and year are unchanged.
    day->setValue(31);
    QCOMPARE(picker.getCurrentDate(), QDate(2024, 2, 14));
    QCOMPARE(day->value(), 14);
    QCOMPARE(month->value(), 2);
    QCOMPARE(year->value(), 2024);
    // 2024 is a leap year, so the 29th is accepted and the grid's selection follows it.
    day->setValue(29);
    QCOMPARE(picker.getCurrentDate(), QDate(2024, 2, 29));
    QCOMPARE(view(picker, "CalendarMonthView")->currentItem()->text(), QStringLiteral("29"));
    // A valid date clamped back to the unchanged current date keeps the typed values.
    picker.setMaximumDate(QDate(2024, 2, 29));
    // 29 March is a real date but past the maximum, so it is clamped to 29 February, which is
    // already current. As the date does not change, the boxes are not written back and the month
    // stays 3.
    month->setValue(3);
    QCOMPARE(picker.getCurrentDate(), QDate(2024, 2, 29));
    QCOMPARE(month->value(), 3);
}

void TestCalendarWidget::acceptAndReject()
{
    CalendarWidget picker;
    picker.setCurrentDate(QDate(2024, 2, 14));
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    // Both signals write to one list, so the test sees their order as well as their number.
    QStringList order;
    connect(&picker, &CalendarWidget::currentDateChanged, &picker, [&](QDate d) { order << "changed " + d.toString(Qt::ISODate); });
    connect(&picker, &CalendarWidget::activated, &picker, [&](QDate d) { order << "activated " + d.toString(Qt::ISODate); });
    // Moving around emits nothing; accepting emits both, in order, and closes.
    picker.setCurrentDate(QDate(2024, 2, 15));
    QVERIFY(order.isEmpty());
    button(picker, "acceptButton")->click();
    QCOMPARE(order, (QStringList{"changed 2024-02-15", "activated 2024-02-15"}));
    QVERIFY(!picker.isVisible());

    picker.show();
    order.clear();
    // Rejecting closes the picker too, but neither signal is emitted.
    button(picker, "rejectButton")->click();
    QVERIFY(order.isEmpty());
    QVERIFY(!picker.isVisible());

    // A double click on an enabled day accepts that day.
    picker.show();
    QTableWidget *month = view(picker, "CalendarMonthView");
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    // Row 2, column 0 is index 14, and 14 - 3 + 1 gives 12 February. The rectangle is taken once
    // the window is exposed, when the cells have their final places.
    const QRect cell = month->visualItemRect(month->item(2, 0));
    // An item view receives mouse events through its viewport, and visualItemRect() uses the
    // viewport's coordinates, so the events are sent there and not to the table.
    QTest::mouseClick(month->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(month->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // The signal for the changed date comes first, so the last entry is the acceptance.
    QCOMPARE(order.last(), QStringLiteral("activated 2024-02-12"));
}

void TestCalendarWidget::timeParts()
{
    CalendarWidget dateOnly;
    QCOMPARE(dateOnly.getCurrentTime(), QTime(0, 0, 0));
    // A picker made without arguments has no time part: the time stays at midnight and setting it
    // has no effect.
    dateOnly.setCurrentTime(QTime(10, 11, 12));
    QCOMPARE(dateOnly.getCurrentTime(), QTime(0, 0, 0));

    CalendarWidget both(true, true, true);
    both.setCurrentTime(QTime(10, 11, 12));
    QCOMPARE(both.getCurrentTime(), QTime(10, 11, 12));
    QCOMPARE(button(both, "setCurrentDateTimeValueButton")->text(),
             QStringLiteral("Установить текущие дату и время"));

    // The first argument turns the date part on. Without it there is no month grid, and the button
    // speaks of the time alone.
    CalendarWidget timeOnly(false, true, true);
    QVERIFY(!view(timeOnly, "CalendarMonthView"));
    QCOMPARE(button(timeOnly, "setCurrentDateTimeValueButton")->text(), QStringLiteral("Установить текущее время"));
    timeOnly.setCurrentTime(QTime());
    // An invalid time means now. The clock runs on between the two readings, so a few seconds of
    // difference are allowed.
    QVERIFY(qAbs(timeOnly.getCurrentTime().secsTo(QTime::currentTime())) < 5);
}

void TestCalendarWidget::formats()
{
    CalendarWidget picker(true, true, true);
    picker.setCurrentDate(QDate(2024, 2, 14));
    picker.setFormatForShow(QStringLiteral("MM.yyyy"));
    // The picker has not been shown, so isVisible() would be false for all its children.
    // isVisibleTo() tells whether they would appear along with it.
    QCOMPARE(picker.findChild<QWidget *>(QStringLiteral("CalendarYearView"))->isVisibleTo(&picker), true);
    // The format has no day, so the day box is hidden and the grid of months becomes the finest
    // view. The seconds go as well, even though this picker was built with a time.
    QVERIFY(!spin(picker, "spinBoxDateFrame_daySpinBox")->isVisibleTo(&picker));
    QVERIFY(spin(picker, "spinBoxDateFrame_monthSpinBox")->isVisibleTo(&picker));
    QVERIFY(!spin(picker, "secondsSpinBox-timeFrame")->isVisibleTo(&picker));
    QCOMPARE(button(picker, "view-button")->text(), QStringLiteral("2024"));

    picker.setFormatForShow(QStringLiteral("yyyy"));
    QVERIFY(picker.findChild<QWidget *>(QStringLiteral("CalendarDecadeView"))->isVisibleTo(&picker));
    // The decade view covers twelve years, and the button names the first and the last of them.
    QCOMPARE(button(picker, "view-button")->text(), QStringLiteral("2016 - 2027"));
    // Only the decade view is allowed: the period button does nothing.
    button(picker, "view-button")->click();
    QVERIFY(picker.findChild<QWidget *>(QStringLiteral("CalendarDecadeView"))->isVisibleTo(&picker));
    QCOMPARE(picker.getFormatForShow(), QStringLiteral("yyyy"));
}

void TestCalendarWidget::decadeAndYearViews()
{
    CalendarWidget picker;
    picker.setCurrentDate(QDate(2024, 3, 31));
    QTableWidget *decade = view(picker, "CalendarDecadeView");
    QCOMPARE(decade->item(0, 0)->text(), QStringLiteral("2016"));
    // Three rows of four: the last cell is 2 * 4 + 3 = 11 years after 2016. 2024 is 8 years after
    // it, at row 2 and column 0.
    QCOMPARE(decade->item(2, 3)->text(), QStringLiteral("2027"));
    QCOMPARE(decade->currentItem()->text(), QStringLiteral("2024"));
    // In the year view the 31st maps to the month's last day.
    QTableWidget *year = view(picker, "CalendarYearView");
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    // The period button goes up one level, from the days of a month to the months of a year.
    button(picker, "view-button")->click();
    QVERIFY(year->isVisible());
    QTest::mouseClick(year->viewport(), Qt::LeftButton, Qt::NoModifier,
                      year->visualItemRect(year->item(0, 3)).center());
    // Column 3 is April, which has no 31st, so the day is cut to the 30th.
    QCOMPARE(picker.getCurrentDate(), QDate(2024, 4, 30));
    // A click in the year view goes back to the month view.
    QTRY_VERIFY(view(picker, "CalendarMonthView")->isVisible());
    button(picker, "view-button")->click();
    QTest::mouseClick(year->viewport(), Qt::LeftButton, Qt::NoModifier,
                      year->visualItemRect(year->item(0, 1)).center());
    // Column 1 is February: the 30th is cut again, to the 29th of a leap year.
    QCOMPARE(picker.getCurrentDate(), QDate(2024, 2, 29));
}

void TestCalendarWidget::navigatorPeriods()
{
    CalendarWidget picker;
    picker.setDateRange(QDate(2024, 1, 1), QDate(2024, 3, 31));
    picker.setCurrentDate(QDate(2024, 2, 10));
    QToolButton *previous = button(picker, "previous-period-button");
    QToolButton *next = button(picker, "next-period-button");
    QVERIFY(previous->isEnabled() && next->isEnabled());
    next->click();
    QCOMPARE(picker.getCurrentDate(), QDate(2024, 3, 10));
    // April lies wholly past the maximum, so there is no next period to go to.
    QVERIFY(!next->isEnabled());
    // click() on a disabled button does nothing, so the date stays in March.
    next->click();
    QCOMPARE(picker.getCurrentDate(), QDate(2024, 3, 10));
    // Two steps back lead from March through February to January, the first month of the range.
    // The day stays the 10th throughout.
    previous->click();
    previous->click();
    QCOMPARE(picker.getCurrentDate(), QDate(2024, 1, 10));
    QVERIFY(!previous->isEnabled());
}

void TestCalendarWidget::pickerWithoutParts()
{
    CalendarWidget empty(false, false, false);
    QVERIFY(!view(empty, "CalendarMonthView"));
    empty.setCurrentDate(QDate(2024, 2, 14));
    // With no part built a date can still be set and read back. The minimum is invalid here, so no
    // lower limit holds the date.
    QCOMPARE(empty.getCurrentDate(), QDate(2024, 2, 14));
    QVERIFY(!empty.getMinimumDate().isValid());
}

QTEST_MAIN(TestCalendarWidget)
#include "tst_calendarwidget.moc"
