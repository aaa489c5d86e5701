/*
 * Runs Qt Test checks over the Gantt engine: a slot with a matching _data slot runs once per table
 * row, the others build their fixture inline. Most fixtures are a QStandardItemModel filled
 * through roles, or a grid with a fixed start and day width, so that expected x values and texts
 * can be worked out by hand. Header painting is observed through a style that records sections,
 * bar painting through one pixel of an image. Tests that depend on a time zone create a ZoneSwap
 * first and build their times after it, and the test that changes the default locale puts it back
 * before its first check that can fail.
 */
#include "datetimescaleformatter.h"
#include "ganttconstraint.h"
#include "gantttestmodel.h"
#include "ganttgraphicsscene.h"
#include "ganttgrid.h"
#include "ganttitemdelegate.h"
#include "ganttproxymodels.h"
#include "ganttrowcontroller.h"
#include "zoneswap.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionHeader>
#include <QTreeView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <ctime>

using namespace KDGantt;
using gantttest::addRow;
using gantttest::at;

namespace {

// Records the header sections a grid draws (text and rectangle).
class RecordingStyle : public QProxyStyle
{
public:
    // Holds copies of the option's text and rectangle, since the style option lives no longer than
    // the draw call that passes it in.
    struct Section {
        QString text;
        QRect rect;
    };
    QList<Section> sections;

    // QStyle declares drawControl const, so the list can be filled only through the const_cast
    // below. That is sound here because headerSections creates the style as a non-const object.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // CE_Header stands for a whole section. Drawing it makes the base style come back for
        // CE_HeaderSection and CE_HeaderLabel, which this test lets pass, so a section is recorded
        // once and not three times.
        if (element == CE_Header)
            if (auto *h = qstyleoption_cast<const QStyleOptionHeader *>(option))
                const_cast<RecordingStyle *>(this)->sections.append({h->text, h->rect});
        // The call still goes to the base style after recording, so the header is really painted
        // and the grid's painting path runs as it would on screen.
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // Texts in the order of drawing, with the rectangles left out.
    QStringList texts() const
    {
        QStringList list;
        for (const Section &s : sections)
            list << s.text;
        return list;
    }
};

// The sections of a header painted from x = 0 over width units.
QList<RecordingStyle::Section> headerSections(DateTimeGrid &grid, qreal width)
{
    // The style is created on the heap and deleted by hand below, because QWidget::setStyle does
    // not take ownership of it.
    auto *style = new RecordingStyle();
    QWidget widget;
    widget.setStyle(style);
    // The image is 10 pixels wider than the header, so a fractional width cut down by int() still
    // leaves room for the last section.
    QImage image(int(width) + 10, 40, QImage::Format_ARGB32);
    QPainter painter(&image);
    // The widget is passed along because it carries the recording style. Without it the grid would
    // have no way to reach the style, and the list would stay empty.
    grid.paintHeader(&painter, QRectF(0, 0, width, 40), QRectF(0, 0, width, 40), 0, &widget);
    painter.end();
    // The sections are copied out before the style that owns the list is deleted.
    const QList<RecordingStyle::Section> sections = style->sections;
    // Takes the style off the widget before the delete. The widget is destroyed later than the
    // style, at the end of the function, and would otherwise still point at a dead object.
    widget.setStyle(nullptr);
    delete style;
    return sections;
}

} // namespace

// Needed for addColumn and QFETCH to carry a Range in a QVariant. The macro specialises a template
// of Qt's global namespace, so it has to stand outside any namespace and ahead of the first use of
// the type in a column.
Q_DECLARE_METATYPE(KDGantt::DateTimeScaleFormatter::Range)

// The model side of the Gantt engine: scale formatters, time-to-x mapping,
// dependencies and their models, and the proxy models with summaries.
class TestGanttEngine : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these private slots through the meta-object and runs them in the order
    // declared. A slot ending in _data is not a test itself: it fills the table for the slot of
    // the same name without the ending, so both have to be renamed together.
    void formatterText_data();
    void formatterText();
    void formatterRanges_data();
    void formatterRanges();
    void formatterRangesOverAClockChange_data();
    void formatterRangesOverAClockChange();
    void formatterRangeInARepeatedHour();
    void lowerCellsOverAClockChange_data();
    void lowerCellsOverAClockChange();
    void formatterCopyAndDebug();
    void gridDefaultsAndSignals();
    void timeToX_data();
    void timeToX();
    void dayWidthBelowOne();
    void mapItemSpans();
    void mapFromChartWritesBothDates();
    void satisfiedConstraint();
    void constraintModelRules();
    void constraintProxyMirrorsBothWays();
    void constraintIndexFollowsRows();
    void proxyModelColumnsToRoles();
    void summaryFromChildren();
    void summaryKeepsOwnDatesWithoutChildDates();
    void summaryCacheDroppedPerLevel();
    void debugOutput();
    void headerRows();
    void headerLanguage_data();
    void headerLanguage();
    void rowControllers();
    void delegateHitTest_data();
    void delegateHitTest();
    void delegateSpansAndToolTips();
    void delegatePaint_data();
    void delegatePaint();
    void sceneDelegateSetAgain();
};

// ---- formatter -------------------------------------------------------------

void TestGanttEngine::formatterText_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QDateTime>("dt");
    QTest::addColumn<QString>("text");
    // 12 February 2024 is a Monday and the 43rd day of a year that itself begins on a Monday. Six
    // full weeks lie before it, hence week 7. The weekday also gives "понедельник" further down.
    const QDateTime feb12(QDate(2024, 2, 12), QTime(10, 0));
    QTest::newRow("w") << "w" << "%1" << feb12 << "7/2024";
    QTest::newRow("ww") << "ww" << "%1" << feb12 << "07/2024";
    // A week of two digits must not be padded further: 20 March is day 80 of 2024, after 11 full
    // weeks, so week 12.
    QTest::newRow("ww two digits") << "ww" << "%1" << QDateTime(QDate(2024, 3, 20), QTime(0, 0)) << "12/2024";
    // 31 December 2024 lies in ISO week 1 of 2025: the week's own year.
    QTest::newRow("week-year at new year") << "w" << "%1" << QDateTime(QDate(2024, 12, 31), QTime(0, 0)) << "1/2025";
    // 2 January 2021 is a Saturday. The Thursday of its week is 31 December 2020, so the ISO week
    // is the 53rd of 2020, although the date itself carries the year 2021.
    QTest::newRow("week-year back") << "w" << "%1" << QDateTime(QDate(2021, 1, 2), QTime(0, 0)) << "53/2020";
    QTest::newRow("template") << "yyyy" << "[%1]" << feb12 << "[2024]";
    QTest::newRow("hours") << "hh:mm" << "%1" << feb12 << "10:00";
    // A month standing alone on a scale is named in the nominative; beside a
    // day number it takes the form of a date ("12 февраля").
    QTest::newRow("long month alone") << "MMMM" << "%1" << feb12 << QString::fromUtf8("февраль");
    QTest::newRow("short month alone") << "MMM yyyy" << "%1" << QDateTime(QDate(2024, 5, 3), QTime(0, 0))
                                       << QString::fromUtf8("май 2024");
    QTest::newRow("month with its day") << "d MMMM" << "%1" << feb12 << QString::fromUtf8("12 февраля");
    // A week day is not a day number, so "dddd" leaves the month in the nominative. A formatter
    // that took any "d" for a day number would answer "февраля" here.
    QTest::newRow("month beside a week day") << "dddd, MMMM" << "%1" << feb12
                                             << QString::fromUtf8("понедельник, февраль");
    // The quoted part has to come out letter by letter and must not be taken for a month, while
    // the unquoted one beside it is still replaced.
    QTest::newRow("quoted letters") << "'MMMM' MMMM" << "%1" << feb12 << QString::fromUtf8("MMMM февраль");
}

// The range is Day for each row although the formats run from hours to years: the expected text
// depends on the format and the template alone.
void TestGanttEngine::formatterText()
{
    QFETCH(QString, format);
    QFETCH(QString, templ);
    QFETCH(QDateTime, dt);
    QFETCH(QString, text);
    DateTimeScaleFormatter f(DateTimeScaleFormatter::Day, format, templ);
    QCOMPARE(f.text(dt), text);
}

// Each row gives a moment, the start of the range that holds it and the start of the range after
// it. The moments are chosen near the ends of ranges, where cutting and stepping are easiest to
// get wrong.
void TestGanttEngine::formatterRanges_data()
{
    QTest::addColumn<DateTimeScaleFormatter::Range>("range");
    QTest::addColumn<QDateTime>("dt");
    QTest::addColumn<QDateTime>("current");
    QTest::addColumn<QDateTime>("next");
    // Sunday 23:59 is the last minute of a week that starts on Monday, so the week must reach back
    // to 29 January and end at the very next midnight.
    const QDateTime sunday(QDate(2024, 2, 4), QTime(23, 59));
    QTest::newRow("week") << DateTimeScaleFormatter::Week << sunday << QDateTime(QDate(2024, 1, 29), QTime(0, 0))
                          << QDateTime(QDate(2024, 2, 5), QTime(0, 0));
    const QDateTime ms(QDate(2024, 2, 4), QTime(10, 20, 30, 400));
    // A second is the one range here that is not cut to its start: the 400 ms stay, so the current
    // range begins at 10:20:30.400 and the next at 10:20:31.400. The minute below does drop its
    // seconds and milliseconds.
    QTest::newRow("second") << DateTimeScaleFormatter::Second << ms << ms << ms.addSecs(1);
    QTest::newRow("minute") << DateTimeScaleFormatter::Minute << ms << QDateTime(QDate(2024, 2, 4), QTime(10, 20))
                            << QDateTime(QDate(2024, 2, 4), QTime(10, 21));
    QTest::newRow("hour") << DateTimeScaleFormatter::Hour << ms << QDateTime(QDate(2024, 2, 4), QTime(10, 0))
                          << QDateTime(QDate(2024, 2, 4), QTime(11, 0));
    QTest::newRow("day") << DateTimeScaleFormatter::Day << ms << QDateTime(QDate(2024, 2, 4), QTime(0, 0))
                         << QDateTime(QDate(2024, 2, 5), QTime(0, 0));
    // Adding a month to 31 January gives 29 February in a leap year. The expected 1 February is
    // reached by stepping from the start of the month, not from the given day.
    QTest::newRow("month end") << DateTimeScaleFormatter::Month << QDateTime(QDate(2024, 1, 31), QTime(12, 0))
                               << QDateTime(QDate(2024, 1, 1), QTime(0, 0))
                               << QDateTime(QDate(2024, 2, 1), QTime(0, 0));
    QTest::newRow("year end") << DateTimeScaleFormatter::Year << QDateTime(QDate(2024, 12, 31), QTime(12, 0))
                              << QDateTime(QDate(2024, 1, 1), QTime(0, 0))
                              << QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    // The week runs from Monday 30 December 2024 to Monday 6 January 2025: a week's start may lie
    // in another year than the moment it is asked for.
    QTest::newRow("week over new year") << DateTimeScaleFormatter::Week << QDateTime(QDate(2025, 1, 1), QTime(8, 0))
                                        << QDateTime(QDate(2024, 12, 30), QTime(0, 0))
                                        << QDateTime(QDate(2025, 1, 6), QTime(0, 0));
}

// Checks both bounds from the same moment. The "w" format plays no part, since no text is asked
// for.
void TestGanttEngine::formatterRanges()
{
    QFETCH(DateTimeScaleFormatter::Range, range);
    QFETCH(QDateTime, dt);
    QFETCH(QDateTime, current);
    QFETCH(QDateTime, next);
    DateTimeScaleFormatter f(range, QStringLiteral("w"));
    QCOMPARE(f.currentRangeBegin(dt), current);
    QCOMPARE(f.nextRangeBegin(dt), next);
}

// A scale's ranges start on instants that exist, in a zone with clock
// changes too: a day whose midnight is skipped starts at its first time and
// is labelled, a repeated hour keeps its offset, and each range moves on.
// (The day was cut to 00:00 on its date, an invalid time there, and its
// label was empty.)
void TestGanttEngine::formatterRangesOverAClockChange_data()
{
    // The times in the table are built before the test slot swaps the zone, so they serve only as
    // carriers of a date and a time. The slot builds them anew from these two parts.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<DateTimeScaleFormatter::Range>("range");
    QTest::addColumn<QDateTime>("dt");  // wall-clock times in the zone
    QTest::addColumn<QDateTime>("current");
    QTest::addColumn<QDateTime>("next");
    QTest::addColumn<QString>("text");  // of the current range, format "dd.MM hh:mm"
    const QByteArray santiago("America/Santiago");
    // On 6 September 2026 clocks in Santiago go from 00:00 straight to 01:00, so the times from
    // 00:00 to 00:59 do not exist on that date.
    const QDate skipped(2026, 9, 6);
    QTest::newRow("day whose midnight is skipped")
        << santiago << DateTimeScaleFormatter::Day << QDateTime(skipped, QTime(12, 0)) << QDateTime(skipped, QTime(1, 0))
        << QDateTime(QDate(2026, 9, 7), QTime(0, 0)) << "06.09 01:00";
    // The next start seen from 5 September is 01:00 on the 6th and not 00:00. That instant is
    // still exactly 24 hours after the day's start, since the skipped hour begins where the day
    // ends.
    QTest::newRow("day before it")
        << santiago << DateTimeScaleFormatter::Day << QDateTime(QDate(2026, 9, 5), QTime(12, 0))
        << QDateTime(QDate(2026, 9, 5), QTime(0, 0)) << QDateTime(skipped, QTime(1, 0)) << "05.09 00:00";
    // The week starts and ends on midnights that exist, with the gap inside it. It is 167 hours
    // long, so stepping by seven times 86400 seconds would end at 01:00 on Monday.
    QTest::newRow("week over it")
        << santiago << DateTimeScaleFormatter::Week << QDateTime(skipped, QTime(12, 0))
        << QDateTime(QDate(2026, 8, 31), QTime(0, 0)) << QDateTime(QDate(2026, 9, 7), QTime(0, 0)) << "31.08 00:00";
    QTest::newRow("month over it")
        << santiago << DateTimeScaleFormatter::Month << QDateTime(skipped, QTime(12, 0))
        << QDateTime(QDate(2026, 9, 1), QTime(0, 0)) << QDateTime(QDate(2026, 10, 1), QTime(0, 0)) << "01.09 00:00";
    QTest::newRow("first hour of it")
        << santiago << DateTimeScaleFormatter::Hour << QDateTime(skipped, QTime(1, 40)) << QDateTime(skipped, QTime(1, 0))
        << QDateTime(skipped, QTime(2, 0)) << "06.09 01:00";
    const QByteArray cairo("Africa/Cairo");
    // In Cairo the clocks skip the hour after midnight on Friday 24 April 2026. Here the gap lies
    // in the middle of a week, while in Santiago it falls on the week's last day.
    const QDate cairoSkipped(2026, 4, 24);
    QTest::newRow("Cairo, week over a skipped midnight")
        << cairo << DateTimeScaleFormatter::Week << QDateTime(QDate(2026, 4, 26), QTime(12, 0))
        << QDateTime(QDate(2026, 4, 20), QTime(0, 0)) << QDateTime(QDate(2026, 4, 27), QTime(0, 0)) << "20.04 00:00";
    QTest::newRow("Cairo, the day")
        << cairo << DateTimeScaleFormatter::Day << QDateTime(cairoSkipped, QTime(8, 0))
        << QDateTime(cairoSkipped, QTime(1, 0)) << QDateTime(QDate(2026, 4, 25), QTime(0, 0)) << "24.04 01:00";
    // Berlin goes from 02:00 to 03:00 on 29 March 2026. For 03:20 the hour must begin at 03:00,
    // the first instant after the gap.
    QTest::newRow("Berlin, an hour skipped")
        << QByteArray("Europe/Berlin") << DateTimeScaleFormatter::Hour << QDateTime(QDate(2026, 3, 29), QTime(3, 20))
        << QDateTime(QDate(2026, 3, 29), QTime(3, 0)) << QDateTime(QDate(2026, 3, 29), QTime(4, 0)) << "29.03 03:00";
    // New York goes from 02:00 to 03:00 on 8 March 2026. The moment lies 30 seconds and 5 ms past
    // the gap, and cutting it to the minute must land on 03:00, not on the far side of the gap.
    QTest::newRow("New York, minute in an hour skipped")
        << QByteArray("America/New_York") << DateTimeScaleFormatter::Minute
        << QDateTime(QDate(2026, 3, 8), QTime(3, 0, 30, 5)) << QDateTime(QDate(2026, 3, 8), QTime(3, 0))
        << QDateTime(QDate(2026, 3, 8), QTime(3, 1)) << "08.03 03:00";
}

// Compares the bounds and the label of the range around one moment, in the row's own zone.
void TestGanttEngine::formatterRangesOverAClockChange()
{
    QFETCH(QByteArray, zone);
    QFETCH(DateTimeScaleFormatter::Range, range);
    QFETCH(QDateTime, dt);
    QFETCH(QDateTime, current);
    QFETCH(QDateTime, next);
    QFETCH(QString, text);
    // Has to come before the times below are built, because a local QDateTime is resolved against
    // the zone in force.
    const ZoneSwap zoneSwap(zone);
    // The fixture's times are built in the zone.
    const QDateTime at(dt.date(), dt.time());
    const QDateTime begin(current.date(), current.time());
    const QDateTime after(next.date(), next.time());
    // Guards the table itself: a row that names a wall-clock time missing in its zone fails here,
    // and not further down as a puzzling difference.
    QVERIFY(at.isValid() && begin.isValid() && after.isValid());
    DateTimeScaleFormatter f(range, QStringLiteral("dd.MM hh:mm"));
    QCOMPARE(f.currentRangeBegin(at), begin);
    QCOMPARE(f.text(f.currentRangeBegin(at)), text);
    QCOMPARE(f.nextRangeBegin(at), after);
    // Asked from the start of a range, the next start must be the same as from inside it. A
    // painting loop walks from start to start and would stall or repeat a cell if this did not
    // hold.
    QCOMPARE(f.nextRangeBegin(f.currentRangeBegin(at)), after);
}

// A repeated hour: the cut keeps the moment's offset, so the second 02:00
// is its own range after the first, and the ranges walk on through both.
void TestGanttEngine::formatterRangeInARepeatedHour()
{
    // Clocks in Berlin go from 03:00 back to 02:00 on 25 October 2026, so the hour from 02:00
    // passes twice, first at +02:00 and then at +01:00.
    const ZoneSwap zoneSwap(QByteArray("Europe/Berlin"));
    // 02:30 alone would name two instants. Adding an hour to 01:30, which occurs once, lands on
    // the first of them without doubt, and another hour gives the second.
    const QDateTime firstHalf = QDateTime(QDate(2026, 10, 25), QTime(1, 30)).addSecs(3600);  // 02:30 +02
    const QDateTime secondHalf = firstHalf.addSecs(3600);                                 // 02:30 +01
    // Makes sure that the two moments really differ in offset before anything is built on them.
    QCOMPARE(firstHalf.offsetFromUtc(), 7200);
    QCOMPARE(secondHalf.offsetFromUtc(), 3600);
    DateTimeScaleFormatter hours(DateTimeScaleFormatter::Hour, QStringLiteral("hh"));
    const QDateTime second = hours.currentRangeBegin(secondHalf);
    QCOMPARE(second.time(), QTime(2, 0));
    QCOMPARE(second.offsetFromUtc(), 3600);
    QCOMPARE(hours.currentRangeBegin(firstHalf).offsetFromUtc(), 7200);
    // The range after the first 02:00 is the second 02:00. A step by wall-clock time would go to
    // 03:00 and leave out an hour that does exist.
    QCOMPARE(hours.nextRangeBegin(firstHalf), second);
    QCOMPARE(hours.nextRangeBegin(secondHalf), QDateTime(QDate(2026, 10, 25), QTime(3, 0)));
}

// The lower row's cell that holds an x is one unit of wall-clock time on
// every day: the hour a clock change repeats is one hour wide (its end was
// the hour's second pass, at the x of its start: a cell of no width, and a
// printout's last page ended before the bar in it), the day whose midnight
// is skipped a day wide.
void TestGanttEngine::lowerCellsOverAClockChange_data()
{
    // x follows the wall clock, at 240 units a day or 10 an hour. In Berlin x = 25 is 02:30, whose
    // hour cell runs from 20 to 30.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("first");  // the grid's first day, at 10 units an hour
    QTest::addColumn<int>("scale");
    QTest::addColumn<qreal>("x");
    QTest::addColumn<qreal>("start");
    QTest::addColumn<qreal>("end");
    const QDate autumn(2026, 10, 25);
    QTest::newRow("repeated hour, hour scale") << QByteArray("Europe/Berlin") << autumn << int(DateTimeGrid::HourScale)
                                               << 25. << 20. << 30.;
    // x = 25.5 is 02:33, in the cell from 02:30 to 02:40. That starts at 25 and is a sixth of an
    // hour wide, 10 / 6 units.
    QTest::newRow("repeated hour, ten minutes") << QByteArray("Europe/Berlin") << autumn
                                                << int(DateTimeGrid::TenMinutesScale) << 25.5 << 25. << (25. + 10. / 6.);
    QTest::newRow("repeated hour, user-defined hours") << QByteArray("Europe/Berlin") << autumn
                                                       << int(DateTimeGrid::UserDefinedScale) << 25. << 20. << 30.;
    // In New York the repeated hour is the one from 01:00, so x = 15, 01:30, lies in the cell from
    // 10 to 20.
    QTest::newRow("repeated hour, west") << QByteArray("America/New_York") << QDate(2026, 11, 1)
                                         << int(DateTimeGrid::HourScale) << 15. << 10. << 20.;
    // The grid starts a day earlier, so x = 360 is noon of the day without a midnight. Its cell is
    // a full 240 units, from 240 to 480, although the day's first instant is 01:00.
    QTest::newRow("skipped midnight, day scale") << QByteArray("America/Santiago") << QDate(2026, 9, 5)
                                                 << int(DateTimeGrid::DayScale) << 360. << 240. << 480.;
}

// The scale travels as an int and is cast back, which spares a metatype for the enum. The bounds
// are compared as x values, in the units the table is written in.
void TestGanttEngine::lowerCellsOverAClockChange()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, first);
    QFETCH(int, scale);
    QFETCH(qreal, x);
    QFETCH(qreal, start);
    QFETCH(qreal, end);
    const ZoneSwap zoneSwap(zone);
    DateTimeGrid grid;
    // startOfDay is called after the zone swap, so that it answers in the row's zone.
    grid.setStartDateTime(first.startOfDay());
    grid.setDayWidth(240);
    grid.setScale(DateTimeGrid::Scale(scale));
    // The grid's default lower formatter is one of days ("ddd"). The hour formatter is what makes
    // a user-defined cell an hour wide, as the row expects.
    if (scale == DateTimeGrid::UserDefinedScale) {
        grid.setUserDefinedUpperScale(new DateTimeScaleFormatter(DateTimeScaleFormatter::Day, QStringLiteral("dd")));
        grid.setUserDefinedLowerScale(new DateTimeScaleFormatter(DateTimeScaleFormatter::Hour, QStringLiteral("hh")));
    }
    QCOMPARE(grid.lowerHeaderCellStart(x), start);
    QCOMPARE(grid.lowerHeaderCellEnd(x), end);
}

void TestGanttEngine::formatterCopyAndDebug()
{
    auto *f = new DateTimeScaleFormatter(DateTimeScaleFormatter::Month, QStringLiteral("MMM"),
                                         QStringLiteral("<%1>"), Qt::AlignLeft);
    DateTimeScaleFormatter copy(*f);
    // The original is deleted before the copy is read, so a copy that merely pointed at the
    // original's data would be caught here.
    delete f;
    QCOMPARE(copy.range(), DateTimeScaleFormatter::Month);
    QCOMPARE(copy.format(), QStringLiteral("MMM"));
    QCOMPARE(copy.alignment(), Qt::Alignment(Qt::AlignLeft));
    QVERIFY(copy.text(QDateTime(QDate(2024, 5, 1), QTime(0, 0))).startsWith(QLatin1Char('<')));

    QString out;
    QDebug(&out) << DateTimeScaleFormatter::Hour;
    // QDebug puts a space after each item, hence the trimmed().
    QCOMPARE(out.trimmed(), QStringLiteral("KDGantt::DateTimeScaleFormatter::Hour"));
    out.clear();
    // 7 is cast to a range for which no name is expected: the operator has to print nothing for it
    // and must not fail.
    QDebug(&out) << static_cast<DateTimeScaleFormatter::Range>(7);
    QCOMPARE(out.trimmed(), QString());
}

// ---- grid ------------------------------------------------------------------

void TestGanttEngine::gridDefaultsAndSignals()
{
    // The first half pins what a new grid starts with, so that a changed default shows up here and
    // not as a shifted chart in a caller.
    DateTimeGrid grid;
    QCOMPARE(grid.scale(), DateTimeGrid::AutoScale);
    QCOMPARE(grid.dayWidth(), 100.);
    QCOMPARE(grid.weekStart(), Qt::Monday);
    QCOMPARE(grid.freeDays(), (QSet<Qt::DayOfWeek>{Qt::Saturday, Qt::Sunday}));
    QCOMPARE(grid.freeDaysBrush().style(), Qt::NoBrush);
    QVERIFY(!grid.rowSeparators());
    QVERIFY(!grid.paintDateStartBegin());
    QCOMPARE(grid.noInformationBrush().style(), Qt::DiagCrossPattern);
    // A new grid starts three days before now, counted as 3 * 86400 seconds. The 5 seconds allow
    // for the time between making the grid and reading the clock.
    QVERIFY(qAbs(grid.startDateTime().secsTo(QDateTime::currentDateTime()) - 3 * 86400) < 5);
    QCOMPARE(grid.userDefinedUpperScale()->range(), DateTimeScaleFormatter::Week);
    QCOMPARE(grid.userDefinedLowerScale()->format(), QStringLiteral("ddd"));

    // The spy is attached after the defaults were read, so the counts below cover the setters
    // alone.
    QSignalSpy changed(&grid, &AbstractGrid::gridChanged);
    grid.setFreeDaysBrush(QBrush(Qt::gray));
    grid.setRowSeparators(true);
    // The free-day brush and the row separators change without a gridChanged, so a caller that
    // needs a repaint cannot count on the signal after these two.
    QCOMPARE(changed.count(), 0);
    grid.setUserDefinedUpperScale(new DateTimeScaleFormatter(DateTimeScaleFormatter::Hour, QStringLiteral("h")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(grid.userDefinedUpperScale()->range(), DateTimeScaleFormatter::Hour);
    grid.setDayWidth(24);
    grid.setScale(DateTimeGrid::DayScale);
    grid.setResolveViolations(true);
    // One signal from the formatter set above and three more from the day width, the scale and the
    // violation flag make 4.
    QCOMPARE(changed.count(), 4);
}

// x is the number of days since the grid's start times the day width. At width 24 an hour is one
// unit, so 01:00 is 1 and noon of the day before is -12. At width 100, one day and six hours give
// 1.25 * 100 = 125.
void TestGanttEngine::timeToX_data()
{
    QTest::addColumn<qreal>("dayWidth");
    QTest::addColumn<QDateTime>("dt");
    QTest::addColumn<qreal>("x");
    const QDate d(2024, 3, 4);
    QTest::newRow("01:00 at width 24") << 24. << QDateTime(d, QTime(1, 0)) << 1.;
    QTest::newRow("start") << 24. << QDateTime(d, QTime(0, 0)) << 0.;
    QTest::newRow("two days") << 24. << QDateTime(d.addDays(2), QTime(0, 0)) << 48.;
    QTest::newRow("half hour") << 24. << QDateTime(d, QTime(0, 30)) << 0.5;
    QTest::newRow("before start") << 24. << QDateTime(d.addDays(-1), QTime(12, 0)) << -12.;
    QTest::newRow("width 100") << 100. << QDateTime(d.addDays(1), QTime(6, 0)) << 125.;
    QTest::newRow("minute scale") << 29000. << QDateTime(d, QTime(0, 1)) << 29000. / 1440.;
}

// Checks the mapping in both directions and the QVariant forms beside the typed ones, which must
// agree with them.
void TestGanttEngine::timeToX()
{
    QFETCH(qreal, dayWidth);
    QFETCH(QDateTime, dt);
    QFETCH(qreal, x);
    DateTimeGrid grid;
    grid.setStartDateTime(QDateTime(QDate(2024, 3, 4), QTime(0, 0)));
    grid.setDayWidth(dayWidth);
    // qFuzzyCompare compares relative to the smaller number and is of no use when one side is 0.
    // Adding 1 to both sides makes the row with x = 0 work.
    QVERIFY(qFuzzyCompare(1. + grid.mapFromDateTime(dt), 1. + x));
    // The way back from x to a time is compared exactly, and only for points at or after the
    // grid's start.
    if (x >= 0)
        QCOMPARE(grid.mapToDateTime(x), dt);
    QCOMPARE(grid.mapFromChart(x).toDateTime(), grid.mapToDateTime(x));
    QVERIFY(qFuzzyCompare(1. + grid.mapToChart(QVariant(dt)), 1. + x));
}

void TestGanttEngine::dayWidthBelowOne()
{
    // A day narrower than one unit would stall the per-day painting passes.
    DateTimeGrid grid;
    // Both a fraction and a negative width end up as 1, the smallest width a grid accepts.
    grid.setDayWidth(0.5);
    QCOMPARE(grid.dayWidth(), 1.);
    grid.setDayWidth(-3);
    QCOMPARE(grid.dayWidth(), 1.);
    QImage image(400, 100, QImage::Format_ARGB32);
    QPainter painter(&image);
    // Nothing is asserted about the picture. At one unit a day the two passes have 400 days to
    // cross, and the test is that they come back.
    grid.drawBackground(&painter, QRectF(0, 0, 400, 100));
    grid.drawForeground(&painter, QRectF(0, 0, 400, 100));
}

// Covers the spans of a whole row by its plan or fact dates. A span is a start and a length, not a
// start and an end, and Span(-1, 0) is the answer where no span can be formed.
void TestGanttEngine::mapItemSpans()
{
    QStandardItemModel model(4, 1);
    DateTimeGrid grid;
    // at(0) is midnight of 4 March 2024; further arguments are the hour and the minute. With the
    // grid starting there at width 24, at(d, h) lies at x = 24 * d + h.
    grid.setStartDateTime(at(0));
    grid.setDayWidth(24);
    // Writes a pair of dates under the plan or the fact roles. The values are variants, so a row
    // can hold an empty string or an invalid time in place of a date.
    auto set = [&](int row, const QVariant &s, const QVariant &e, bool fact) {
        model.setData(model.index(row, 0), s, fact ? StartTimeRoleFact : StartTimeRole);
        model.setData(model.index(row, 0), e, fact ? EndTimeRoleFact : EndTimeRole);
    };
    set(0, at(1), at(2, 12), false);
    set(1, at(1), QStringLiteral(""), true);
    set(2, at(0), QDateTime(), true);
    set(3, at(1), QDateTime(), false);

    // From at(1) to at(2, 12) are 36 hours: start 24, length 36.
    QCOMPARE(grid.mapToChart(model.index(0, 0), false), Span(24, 36));
    QCOMPARE(grid.mapToChart(model.index(1, 0), true), Span(-1, 0));
    // A fact that began and has not ended reaches up to now.
    const Span running = grid.mapToChart(model.index(2, 0), true);
    QCOMPARE(running.start(), 0.);
    // The end follows the clock, so it is compared with a time read afterwards. One unit, an hour
    // at this width, is the tolerance.
    QVERIFY(qAbs(running.end() - grid.mapFromDateTime(QDateTime::currentDateTime())) < 1.);
    // A plan without an end does not run on to now as a fact does. The same missing end gives no
    // span here.
    QCOMPARE(grid.mapToChart(model.index(3, 0), false), Span(-1, 0));
    QCOMPARE(grid.mapToChart(QModelIndex(), false), Span(-1, 0));
    QCOMPARE(grid.mapToChart(QVariant(QStringLiteral(""))), -1.);
}

// The reverse of mapItemSpans: a span goes in, two dates are written. Span(48, 12) becomes at(2)
// and at(2, 12).
void TestGanttEngine::mapFromChartWritesBothDates()
{
    QStandardItemModel model(2, 1);
    DateTimeGrid grid;
    grid.setStartDateTime(at(0));
    grid.setDayWidth(24);
    // A rigid dependency in the list does not restrict the write.
    QList<Constraint> deps{Constraint(model.index(0, 0), model.index(1, 0), Constraint::TypeRigid)};
    QVERIFY(grid.mapFromChart(Span(48, 12), model.index(0, 0), deps, false));
    QCOMPARE(model.index(0, 0).data(StartTimeRole).toDateTime(), at(2));
    QCOMPARE(model.index(0, 0).data(EndTimeRole).toDateTime(), at(2, 12));
    // With the last argument true the fact roles are written. The check after the two dates makes
    // sure that the plan roles of the same row stay untouched.
    QVERIFY(grid.mapFromChart(Span(24, 24), model.index(1, 0), {}, true));
    QCOMPARE(model.index(1, 0).data(StartTimeRoleFact).toDateTime(), at(1));
    QCOMPARE(model.index(1, 0).data(EndTimeRoleFact).toDateTime(), at(2));
    QVERIFY(!model.index(1, 0).data(StartTimeRole).isValid());
    // An invalid index has no row to write to, which is reported by false and not by an assertion.
    QVERIFY(!grid.mapFromChart(Span(0, 1), QModelIndex(), {}, false));
}

// The predecessor lasts from 08:00 to 12:00, the successor from 10:00 to 14:00. For both relations
// the answer turns on the successor's start against the predecessor's end.
void TestGanttEngine::satisfiedConstraint()
{
    QStandardItemModel model(2, 1);
    DateTimeGrid grid;
    grid.setStartDateTime(at(0));
    grid.setDayWidth(24);
    model.setData(model.index(0, 0), at(0, 8), StartTimeRole);
    model.setData(model.index(0, 0), at(0, 12), EndTimeRole);
    model.setData(model.index(1, 0), at(0, 10), StartTimeRole);
    model.setData(model.index(1, 0), at(0, 14), EndTimeRole);
    // The successor starts two hours after the predecessor starts but two hours before it ends.
    // StartStart is reported as not satisfied just like FinishStart, so the relation does not
    // soften the check.
    for (auto relation : {Constraint::StartStart, Constraint::FinishStart})
        QVERIFY(!grid.isSatisfiedConstraint(Constraint(model.index(0, 0), model.index(1, 0), Constraint::TypeFree,
                                                       relation)));
    // Moved to 12:00, the successor starts at the very moment the predecessor ends. Touching
    // counts as satisfied.
    model.setData(model.index(1, 0), at(0, 12), StartTimeRole);
    QVERIFY(grid.isSatisfiedConstraint(Constraint(model.index(0, 0), model.index(1, 0))));
    // A dependency with a free end has nothing to compare and counts as satisfied.
    QVERIFY(grid.isSatisfiedConstraint(Constraint(QModelIndex(), model.index(1, 0))));
}

// ---- constraints -----------------------------------------------------------

void TestGanttEngine::constraintModelRules()
{
    // Adding and removing go by the pair of indexes in their order, and the data decides whether
    // an equal pair is a repeat or a replacement. The signal counts are checked along the way
    // because other models follow this one through them.
    QStandardItemModel items(4, 1);
    const QModelIndex a = items.index(0, 0), b = items.index(1, 0), c = items.index(2, 0);
    ConstraintModel model;
    QSignalSpy added(&model, &ConstraintModel::constraintAdded);
    QSignalSpy removed(&model, &ConstraintModel::constraintRemoved);

    const Constraint ab(a, b);
    model.addConstraint(ab);
    // The repeated add changes nothing and stays silent: one signal, one entry.
    model.addConstraint(ab);
    QCOMPARE(added.count(), 1);
    QCOMPARE(model.constraints().size(), 1);

    // Same indexes, same data, another relation: nothing.
    model.addConstraint(Constraint(a, b, Constraint::TypeFree, Constraint::StartStart));
    QCOMPARE(added.count(), 1);
    QCOMPARE(model.constraints().first().relationType(), Constraint::FinishStart);

    // Same indexes, another lag: replaced.
    Constraint::DataMap lag;
    // The lag sits in the constraint's data under key 0. It differs from the empty data of the
    // stored constraint, and that difference triggers the replacement.
    lag.insert(0, QVariant(quint64(3600)));
    model.addConstraint(Constraint(a, b, Constraint::TypeFree, Constraint::FinishStart, lag));
    // A replacement is seen from outside as one removal followed by one addition, while the number
    // of constraints stays at 1.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(added.count(), 2);
    QCOMPARE(model.constraints().size(), 1);
    QCOMPARE(model.constraints().first().data(0).toULongLong(), 3600ull);

    model.addConstraint(Constraint(c, a));
    // The lookup finds a constraint by either end: a starts one of these and ends the other. They
    // come in the order in which they were added.
    QCOMPARE(model.constraintsForIndex(a).size(), 2);
    QCOMPARE(model.constraintsForIndex(a).at(0).endIndex(), b);
    QCOMPARE(model.constraintsForIndex(a).at(1).startIndex(), c);
    QVERIFY(model.hasConstraint(c, a));
    // Direction matters: c to a exists, a to c does not.
    QVERIFY(!model.hasConstraint(a, c));

    Constraint missing(b, c);
    // When nothing matches, findConstraint hands back a reference to its own argument, so a caller
    // can tell a miss by comparing addresses.
    QCOMPARE(&model.findConstraint(missing), &missing);

    // Removal matches on indexes and reports the argument.
    const Constraint other(c, a, Constraint::TypeRigid, Constraint::StartFinish);
    removed.clear();
    // The stored constraint is a free finish-start one and the argument a rigid start-finish one.
    // It is removed all the same, and the signal carries the argument, not the stored constraint.
    QVERIFY(model.removeConstraint(other));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().first().value<Constraint>(), other);
    QVERIFY(!model.removeConstraint(other));

    // Brings the list to a-b, b-c, c-a, in this order.
    model.addConstraint(Constraint(b, c));
    model.addConstraint(Constraint(c, a));
    removed.clear();
    model.clear();
    // clear() sends a removal for each entry in the order of the list, so a model listening to the
    // signals can empty itself without a separate reset.
    QCOMPARE(removed.count(), 3);
    QCOMPARE(removed.at(0).first().value<Constraint>().startIndex(), a);
    QCOMPARE(removed.at(2).first().value<Constraint>().startIndex(), c);

    // Two constraints with an invalid start compare equal, which lets a dependency with a free end
    // be found and removed.
    QVERIFY(Constraint(QModelIndex(), b) == Constraint(QModelIndex(), b));
}

// The source holds constraints between indexes of the caller's model, the destination the same
// ones between indexes of the proxy. The mirror translates them on the way.
void TestGanttEngine::constraintProxyMirrorsBothWays()
{
    QStandardItemModel items;
    gantttest::fillPlan(&items);
    ProxyModel proxy;
    proxy.setSourceModel(&items);
    ConstraintModel source, destination;
    const QModelIndex a = items.index(10, 0), b = items.index(11, 0);
    // Added before the mirror exists, so it can reach the destination only through the copy made
    // while the models are being connected, not through a signal.
    source.addConstraint(Constraint(a, b));

    ConstraintProxy mirror;
    mirror.setProxyModel(&proxy);
    mirror.setSourceModel(&source);
    mirror.setDestinationModel(&destination);
    QCOMPARE(destination.constraints().size(), 1);
    QCOMPARE(destination.constraints().first().startIndex(), proxy.mapFromSource(a));

    // Drawn in the chart, it reaches the caller's model; removed there, it
    // leaves the chart.
    destination.addConstraint(Constraint(proxy.mapFromSource(b), proxy.mapFromSource(items.index(12, 0))));
    QVERIFY(source.hasConstraint(b, items.index(12, 0)));
    source.removeConstraint(Constraint(a, b));
    QCOMPARE(destination.constraints().size(), 1);
    // One constraint is left on both sides: the one added through the destination, which the
    // removal of the other must not have touched.
    QCOMPARE(source.constraints().size(), 1);
}

// The dependencies of a task are looked up by endpoint; the lookup must
// answer what a walk along every dependency answers while rows come, go and
// move, and while dependencies are added, replaced and removed.
static QList<Constraint> scanFor(const ConstraintModel &model, const QModelIndex &idx)
{
    // The plain reference answer. One condition covers both ends, so a constraint from a row to
    // itself is taken once, and the result keeps the order of the model's list.
    QList<Constraint> result;
    for (const Constraint &c : model.constraints())
        if (c.startIndex() == idx || c.endIndex() == idx)
            result.append(c);
    return result;
}

// Compares the lookup with the walk for each top-level row. The step's name goes into the message,
// since the same check runs after many different changes.
static void checkAgainstScan(QStandardItemModel &items, const ConstraintModel &model, const char *step)
{
    for (int r = 0; r < items.rowCount(); ++r) {
        const QModelIndex idx = items.index(r, 0);
        // Lists are compared with their order, so a lookup that finds the right constraints in
        // another sequence fails too. QFAIL returns from this helper only: the failure is
        // recorded, but the calling test goes on.
        if (model.constraintsForIndex(idx) != scanFor(model, idx))
            QFAIL(qPrintable(QStringLiteral("%1: row %2 differs from the walk").arg(QLatin1String(step)).arg(r)));
    }
}

// Takes one set of constraints through a series of row changes and edits. The steps build on each
// other, so a new step in the middle shifts the row numbers that later ones rely on.
void TestGanttEngine::constraintIndexFollowsRows()
{
    QStandardItemModel items(8, 1);
    // The index is made anew at each call. After an insertion the same number names another row,
    // which is what the checks below make use of.
    const auto row = [&items](int r) { return items.index(r, 0); };
    ConstraintModel model;
    // A chain, a fan out of row 0, a self-link and a link with a free end.
    for (int r = 0; r + 1 < 8; ++r)
        model.addConstraint(Constraint(row(r), row(r + 1)));
    model.addConstraint(Constraint(row(0), row(5)));
    model.addConstraint(Constraint(row(6), row(0)));
    model.addConstraint(Constraint(row(3), row(3)));
    model.addConstraint(Constraint(row(4), QModelIndex()));
    checkAgainstScan(items, model, "built");
    // The self-link has row 3 at both ends and must still appear once, or the count would be 4.
    QCOMPARE(model.constraintsForIndex(row(3)).size(), 3); // 2->3, 3->4, 3->3 once
    QCOMPARE(model.constraintsForIndex(row(0)).at(2).startIndex(), row(6)); // order of arrival

    // Rows inserted above and between: the dependencies follow their rows.
    items.insertRows(0, 2);
    // After the two insertions the former rows 0, 1 and 2 stand at 2, 3 and 4, row 5 is blank, and
    // the former row 3 stands at 6.
    items.insertRows(5, 1);
    checkAgainstScan(items, model, "rows inserted");
    QCOMPARE(model.constraintsForIndex(row(2)).size(), 3);
    QVERIFY(model.constraintsForIndex(row(0)).isEmpty());
    QVERIFY(model.hasConstraint(row(2), row(3)));
    QVERIFY(model.hasConstraint(row(3), row(4)));
    // The chain goes on from row 4 to row 6. Row 5 is the new one and has no dependency.
    QVERIFY(!model.hasConstraint(row(4), row(5)));

    // Rows moved: still in step.
    items.moveRows(QModelIndex(), 8, 2, QModelIndex(), 1);
    checkAgainstScan(items, model, "rows moved");

    // A row removed: its dependencies keep a free end, reached through the
    // other end and through the invalid index, and can be removed.
    const QModelIndex task1 = items.index(items.rowCount() - 1, 0);
    const int before = model.constraints().size();
    const QList<Constraint> lastLinks = model.constraintsForIndex(task1);
    QVERIFY(!lastLinks.isEmpty());
    items.removeRows(task1.row(), 1);
    checkAgainstScan(items, model, "row removed");
    // Removing a row does not remove its dependencies. Their number stays the same and just one of
    // their ends becomes invalid.
    QCOMPARE(model.constraints().size(), before);
    const QList<Constraint> loose = model.constraintsForIndex(QModelIndex());
    // The invalid index finds the dependency that was built with a free end, which is the 1, and
    // those that lost an end with the row.
    QCOMPARE(loose.size(), 1 + lastLinks.size());
    // The loop runs over a copy of the list, so removing from the model does not disturb it.
    for (const Constraint &c : loose)
        QVERIFY(model.removeConstraint(c));
    checkAgainstScan(items, model, "free ends removed");
    QVERIFY(model.constraintsForIndex(QModelIndex()).isEmpty());

    // Replaced (another lag) and removed by indexes only; then cleared.
    Constraint::DataMap lag;
    lag.insert(0, QVariant(quint64(60)));
    const QModelIndex a = row(2), b = row(3);
    model.addConstraint(Constraint(a, b, Constraint::TypeRigid, Constraint::FinishStart, lag));
    // The new constraint goes to the end of the list, so last() reaches it from both of its ends.
    QCOMPARE(model.constraintsForIndex(a).last().data(0).toULongLong(), 60ull);
    QCOMPARE(model.constraintsForIndex(b).last().type(), Constraint::TypeRigid);
    checkAgainstScan(items, model, "replaced");
    // The argument has neither the lag nor the rigid type of the stored constraint. Equal indexes
    // are enough.
    QVERIFY(model.removeConstraint(Constraint(a, b)));
    QVERIFY(!model.hasConstraint(a, b));
    checkAgainstScan(items, model, "removed");
    // A change made through findConstraint shows in the lookup by endpoint.
    const Constraint stored = model.constraints().first();
    // A separate object with the same indexes. On a miss findConstraint would return this probe,
    // the type would change on it alone, and the loop below would find the model's constraint
    // still free.
    Constraint probe(stored.startIndex(), stored.endIndex());
    // Makes sure that the type really changes in the next step.
    QCOMPARE(stored.type(), Constraint::TypeFree);
    model.findConstraint(probe).setType(Constraint::TypeRigid);
    // Looks from both ends, since a lookup that kept its own copy per end could have changed one
    // and left the other behind.
    for (const QModelIndex &end : {stored.startIndex(), stored.endIndex()})
        for (const Constraint &c : model.constraintsForIndex(end))
            if (c.compareIndexes(probe))
                QCOMPARE(c.type(), Constraint::TypeRigid);
    model.clear();
    QVERIFY(model.constraints().isEmpty());
    checkAgainstScan(items, model, "cleared");
    for (int r = 0; r < items.rowCount(); ++r)
        QVERIFY(model.constraintsForIndex(row(r)).isEmpty());
}

// ---- proxy models ----------------------------------------------------------

void TestGanttEngine::proxyModelColumnsToRoles()
{
    // The source spreads a task over columns: name 0, type 1, start 2 and end 3. The proxy folds
    // them into a single column in which each value sits under a role.
    QStandardItemModel items;
    // The type arrives as the text "2" and is read back through the proxy as the number of
    // TypeTask.
    auto row = addRow(&items, nullptr, QStringLiteral("Задача"), QStringLiteral("2"), at(1), at(2));
    row[0]->setData(QStringLiteral("#ff0000"), FactColorRole);
    ProxyModel proxy;
    proxy.setSourceModel(&items);
    QCOMPARE(proxy.columnCount(), 1);
    const QModelIndex idx = proxy.index(0, 0);
    QCOMPARE(idx.data(ItemTypeRole).toInt(), int(TypeTask));
    QCOMPARE(idx.data(StartTimeRole).toDateTime(), at(1));
    QCOMPARE(idx.data(EndTimeRole).toDateTime(), at(2));
    QCOMPARE(idx.data(Qt::DisplayRole).toString(), QStringLiteral("Задача"));
    QCOMPARE(idx.data(FactColorRole).toString(), QStringLiteral("#ff0000"));
    QCOMPARE(proxy.column(FactColorRole), 0);
    QCOMPARE(proxy.column(EndTimeRole), 3);
    // A source index of any column in the row leads to the same proxy index, here checked with the
    // column of the end date.
    QCOMPARE(proxy.mapFromSource(items.index(0, 3)), idx);

    // A write by role goes back to the column that holds this role, here column 2 of the source.
    QVERIFY(proxy.setData(idx, at(5), StartTimeRole));
    QCOMPARE(items.index(0, 2).data(StartTimeRole).toDateTime(), at(5));

    QSignalSpy reset(&proxy, &QAbstractItemModel::modelReset);
    // A changed layout in the source is passed on as a full reset, so indexes of this proxy must
    // not be kept across it.
    emit items.layoutChanged();
    QCOMPARE(reset.count(), 1);
}

// A summary spans its children: the earliest start, 08:00, and the latest end, 12:00. Its own
// dates in the fixture, 00:00 to 09:00, differ from both, so a summary that kept them would be
// noticed.
void TestGanttEngine::summaryFromChildren()
{
    QStandardItemModel items;
    auto summary = addRow(&items, nullptr, QStringLiteral("Итог"), QStringLiteral("3"), at(0), at(0, 9));
    addRow(&items, summary[0], QStringLiteral("А"), QStringLiteral("2"), at(0, 8), at(0, 10));
    addRow(&items, summary[0], QStringLiteral("Б"), QStringLiteral("2"), at(0, 9), at(0, 12));
    // This child has an end but no start and is left out entirely. If its end counted, the summary
    // would last until 20:00.
    addRow(&items, summary[0], QStringLiteral("В"), QStringLiteral("2"), QDateTime(), at(0, 20));
    ProxyModel proxy;
    proxy.setSourceModel(&items);
    SummaryHandlingProxyModel summaries;
    summaries.setSourceModel(&proxy);

    const QModelIndex s = summaries.index(0, 0);
    QCOMPARE(s.data(StartTimeRole).toDateTime(), at(0, 8));
    QCOMPARE(s.data(EndTimeRole).toDateTime(), at(0, 12));
    // Written back into the caller's model.
    QCOMPARE(gantttest::planStart(items.index(0, 0)), at(0, 8));
    QCOMPARE(gantttest::planEnd(items.index(0, 0)), at(0, 12));
    // A summary's dates follow from its children, so it has no flags at all and cannot be dragged
    // or edited, while its child stays editable.
    QCOMPARE(summaries.flags(s), Qt::ItemFlags());
    QVERIFY(summaries.flags(summaries.index(0, 0, s)) & Qt::ItemIsEditable);
}

// With no child that has both dates there is nothing to compute from. The summary must then keep
// what the caller entered and must not overwrite it with invalid times.
void TestGanttEngine::summaryKeepsOwnDatesWithoutChildDates()
{
    QStandardItemModel items;
    auto summary = addRow(&items, nullptr, QStringLiteral("Итог"), QStringLiteral("3"), at(2), at(4));
    addRow(&items, summary[0], QStringLiteral("А"), QStringLiteral("2"), QDateTime(), QDateTime());
    // An end alone is not enough: at(5) lies beyond the summary's own end and must not stretch it.
    addRow(&items, summary[0], QStringLiteral("Б"), QStringLiteral("2"), QDateTime(), at(5));
    // A summary without children and without dates has to stay without them.
    auto empty = addRow(&items, nullptr, QStringLiteral("Пусто"), QStringLiteral("3"), QDateTime(), QDateTime());
    ProxyModel proxy;
    proxy.setSourceModel(&items);
    SummaryHandlingProxyModel summaries;
    summaries.setSourceModel(&proxy);

    QCOMPARE(summaries.index(0, 0).data(StartTimeRole).toDateTime(), at(2));
    QCOMPARE(summaries.index(0, 0).data(EndTimeRole).toDateTime(), at(4));
    QCOMPARE(gantttest::planStart(items.index(0, 0)), at(2));
    QCOMPARE(gantttest::planEnd(items.index(0, 0)), at(4));
    QVERIFY(summaries.index(1, 0).data(StartTimeRole).toDateTime().isNull());
}

// A leaf under two nested summaries. A change in the leaf has to reach both levels, the nearest
// one and the one above.
void TestGanttEngine::summaryCacheDroppedPerLevel()
{
    QStandardItemModel items;
    auto top = addRow(&items, nullptr, QStringLiteral("Верх"), QStringLiteral("3"), at(0), at(1));
    auto mid = addRow(&items, top[0], QStringLiteral("Середина"), QStringLiteral("3"), at(0), at(1));
    addRow(&items, mid[0], QStringLiteral("Лист"), QStringLiteral("2"), at(1), at(2));
    ProxyModel proxy;
    proxy.setSourceModel(&items);
    SummaryHandlingProxyModel summaries;
    summaries.setSourceModel(&proxy);
    const QModelIndex t = summaries.index(0, 0);
    const QModelIndex m = summaries.index(0, 0, t);
    const QModelIndex leaf = summaries.index(0, 0, m);
    // Reading the top summary first fills what is kept for it and shows that the value comes from
    // the leaf two levels down: at(1) and not its own at(0).
    QCOMPARE(t.data(StartTimeRole).toDateTime(), at(1));

    // The spy starts after the first reading, so it counts just the changes caused by the two
    // writes.
    QSignalSpy changed(&summaries, &QAbstractItemModel::dataChanged);
    QVERIFY(summaries.setData(leaf, at(3), StartTimeRole));
    QVERIFY(summaries.setData(leaf, at(4), EndTimeRole));
    // One change per summary level for each write, then the leaf's own
    // column change coming back from the source.
    int summaryChanges = 0;
    for (const auto &args : changed)
        if (args.at(0).toModelIndex() == t || args.at(0).toModelIndex() == m)
            ++summaryChanges;
    // Two writes times two summary levels make 4. More are allowed, since the dates written back
    // to the source may report changes of their own.
    QVERIFY(summaryChanges >= 4);
    // Both summaries must show the new dates. A value still kept from the first reading would give
    // at(1) at the top.
    QCOMPARE(t.data(StartTimeRole).toDateTime(), at(3));
    QCOMPARE(m.data(EndTimeRole).toDateTime(), at(4));
}

// The debug texts matter to whoever reads a log of the model, and the second half checks that the
// style option can be copied with its added fields.
void TestGanttEngine::debugOutput()
{
    QString out;
    // nospace() switches off the blanks QDebug would add, so the separators are written out. A
    // type with no name of its own prints as a number, the known role by its name.
    QDebug(&out).nospace() << KDGantt::ItemType(7) << ' ' << KDGantt::TypeSummaryPF << ' '
                           << KDGantt::ItemDataRole(1433);
    QVERIFY(out.startsWith(QStringLiteral("7 KDGantt::TypeSummaryPF KDGantt::TaskCompletionRole")));
    out.clear();
    QDebug(&out) << Span(2, 3);
    // Here the blanks are QDebug's own, one after each item, which is why two stand before
    // "length".
    QVERIFY(out.contains(QStringLiteral("KDGantt::Span[ start= 2  length= 3 ]")));
    out.clear();
    QDebug(&out) << KDGantt::ItemDataRole(0);
    // 0 is Qt's own display role and not one of this engine, so its name must not appear.
    QVERIFY(!out.contains(QStringLiteral("KDGantt")));

    StyleOptionGanttItem a;
    a.text = QStringLiteral("x");
    a.itemRect = QRectF(1, 2, 3, 4);
    a.labelPosition = StyleOptionGanttItem::LabelCenter;
    // The copy constructor and the assignment are tried apart, because a field forgotten in one of
    // them would not show in the other.
    StyleOptionGanttItem b(a);
    StyleOptionGanttItem c;
    c = a;
    QCOMPARE(b.text, a.text);
    QCOMPARE(c.itemRect, a.itemRect);
    QCOMPARE(c.labelPosition, int(StyleOptionGanttItem::LabelCenter));
    QCOMPARE(int(c.type), 3929);
}

// Takes one grid through several scales and reads back the drawn sections. The grid keeps its
// start, while the day width is set anew for each scale so that the expected sections fit into a
// short header.
void TestGanttEngine::headerRows()
{
    DateTimeGrid grid;
    grid.setStartDateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));

    // Month scale, January to June 2024: two quarter sections of 91 days.
    grid.setScale(DateTimeGrid::MonthScale);
    // Both quarters of this half-year have 91 days (31 + 29 + 31 and 30 + 31 + 30), so at 2 units
    // a day each section is 182 wide.
    grid.setDayWidth(2);
    // One unit less than two quarters, so that the third is not begun and does not enter the list.
    auto sections = headerSections(grid, 182 * 2 - 1);
    QStringList quarters;
    for (const auto &s : sections)
        if (s.text.startsWith(QStringLiteral("Квартал")))
            quarters << s.text;
    QCOMPARE(quarters, (QStringList{"Квартал 1/2024", "Квартал 2/2024"}));
    for (const auto &s : sections)
        if (s.text.startsWith(QStringLiteral("Квартал")))
            QCOMPARE(s.rect.width(), 182);

    // Quarter scale: "1кв/2024" under the year.
    grid.setScale(DateTimeGrid::QuarterScale);
    grid.setDayWidth(1);
    sections = headerSections(grid, 100);
    // The lower row is drawn before the upper one, so the first section belongs to the lower row
    // and the last to the upper. Later checks on last() rest on the same order.
    QCOMPARE(sections.first().text, QStringLiteral("1кв/2024"));
    QCOMPARE(sections.last().text, QStringLiteral("2024"));

    // Day scale with the week starting on Sunday: the week sections begin on
    // Sundays and show that Sunday with its ISO week.
    grid.setScale(DateTimeGrid::DayScale);
    grid.setDayWidth(20);
    // 1 January 2024 is a Monday, so with weeks from Sunday the first section begins on 31
    // December, before the header's left edge. That Sunday still closes ISO week 52 of 2023, and
    // the next one closes week 1.
    grid.setWeekStart(Qt::Sunday);
    sections = headerSections(grid, 300);
    QStringList weeks;
    for (const auto &s : sections)
        if (s.text.contains(QLatin1Char('(')))
            weeks << s.text;
    QCOMPARE(weeks.first(), QStringLiteral("31.12.23(52)"));
    QCOMPARE(weeks.at(1), QStringLiteral("07.01.24(1)"));
    // The days under the weeks by their Russian names, one after the other,
    // whatever the system locale.
    QStringList days;
    for (const auto &s : sections)
        if (!s.text.contains(QLatin1Char('(')))
            days << s.text;
    const QStringList week{"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
    // At 20 units a day 300 units hold 15 days. With at least 8 the names must run past a week's
    // end and start over, which the comparison below follows by the remainder of 7.
    QVERIFY(days.size() >= 8);
    // The first drawn day is looked up and not assumed. From there the names must follow without a
    // gap or a repeat.
    const int first = week.indexOf(days.first());
    QVERIFY2(first >= 0, qPrintable(days.join(QLatin1Char(' '))));
    for (int i = 0; i < days.size(); ++i)
        QCOMPARE(days.at(i), week.at((first + i) % 7));

    // A user-defined upper row of hours reads the date, the hour and "ч.".
    grid.setScale(DateTimeGrid::UserDefinedScale);
    // One unit is one minute, so 100 units show 100 minute cells below and the hours 0 and 1
    // above, 102 sections in total.
    grid.setDayWidth(24 * 60);
    grid.setUserDefinedUpperScale(new DateTimeScaleFormatter(DateTimeScaleFormatter::Hour, QStringLiteral("h")));
    grid.setUserDefinedLowerScale(new DateTimeScaleFormatter(DateTimeScaleFormatter::Minute, QStringLiteral("m")));
    sections = headerSections(grid, 100);
    QStringList hours;
    for (const auto &s : sections)
        if (s.text.endsWith(QStringLiteral("ч.")))
            hours << s.text;
    const QString day = QStringLiteral("01.01.2024");
    QCOMPARE(hours, (QStringList{day + QStringLiteral(" 0ч."), day + QStringLiteral(" 1ч.")}));
    QCOMPARE(sections.size(), 100 + 2);

    // The automatic scale picks its pair by the day width.
    grid.setScale(DateTimeGrid::AutoScale);
    // Measured with the font of the application and not given as a number, so the check holds on
    // systems with other fonts.
    const qreal t = QFontMetricsF(QApplication::font()).horizontalAdvance(QStringLiteral("XXXXX"));
    grid.setDayWidth(t + 1);
    sections = headerSections(grid, 3 * (t + 1));
    QVERIFY(sections.last().text.contains(QStringLiteral("/2024"))); // weeks above days
    // At this width an hour is slightly wider than the measured text, and the upper row changes
    // from weeks to the name of the day.
    grid.setDayWidth(t * 24 + 1);
    sections = headerSections(grid, 100);
    QCOMPARE(sections.last().text, QStringLiteral("понедельник"));
}

// Every fixed header row speaks Russian, as its own texts ("Квартал",
// "кв", "ч.") do, whatever locale the process has: under the C locale of a
// Debian system with no locale set, the default locale's names and Qt's text
// date put "Mon Feb 12 2024 10ч." or "February/2024" into the same header
// as "Квартал 1/2024".
void TestGanttEngine::headerLanguage_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<qreal>("dayWidth");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ten minutes, the hour above") << int(DateTimeGrid::TenMinutesScale) << qreal(1440)
                                                 << QString::fromUtf8("12.02.2024 10ч.");
    QTest::newRow("hours, the date above") << int(DateTimeGrid::HourScale) << qreal(240) << QStringLiteral("12.02.2024");
    QTest::newRow("days by name") << int(DateTimeGrid::DayScale) << qreal(20) << QString::fromUtf8("Пн");
    QTest::newRow("weeks, the month above") << int(DateTimeGrid::WeekScale) << qreal(5)
                                            << QString::fromUtf8("февраль/2024");
    QTest::newRow("months") << int(DateTimeGrid::MonthScale) << qreal(2) << QString::fromUtf8("февр./2024");
}

// The first check looks for one expected text in the header, the second for a single Latin letter
// anywhere, which would give away a name from the English locale.
void TestGanttEngine::headerLanguage()
{
    QFETCH(int, scale);
    QFETCH(qreal, dayWidth);
    QFETCH(QString, expected);
    // A default-constructed QLocale is the current default, kept here to be put back.
    const QLocale before;
    // English is set on purpose: under a Russian default, a text taken from the wrong locale would
    // look right.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    DateTimeGrid grid;
    // The start at 10:00 on a Monday gives the hour "10ч." and the day "Пн" expected by the table.
    grid.setStartDateTime(QDateTime(QDate(2024, 2, 12), QTime(10, 0)));
    grid.setScale(DateTimeGrid::Scale(scale));
    grid.setDayWidth(dayWidth);
    const auto sections = headerSections(grid, 300);
    // Restored before the first check, since a failing QVERIFY returns at once and would leave the
    // English default to the tests that follow.
    QLocale::setDefault(before);
    QStringList texts;
    for (const auto &s : sections)
        texts << s.text;
    QVERIFY2(texts.contains(expected), qPrintable(texts.join(QStringLiteral(" | "))));
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const QString &text : texts)
        QVERIFY2(!text.contains(latin), qPrintable(text));
}

// The views show the source model itself, while the controllers speak in indexes of the proxy.
// Each index handed in or compared therefore goes through mapFromSource first.
void TestGanttEngine::rowControllers()
{
    QStandardItemModel items;
    gantttest::fillPlan(&items);
    ProxyModel proxy;
    proxy.setSourceModel(&items);

    QTreeView tree;
    tree.setModel(&items);
    // Makes the scroll bar count pixels. Counted by items, the value 40 further down would mean
    // something else.
    tree.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    tree.resize(300, 200);
    tree.show();
    // Row rectangles depend on the view's layout, so the test waits until the window is really
    // shown.
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    TreeViewRowController trees(&tree, &proxy);
    const QModelIndex summary = proxy.mapFromSource(items.index(0, 0));
    const QModelIndex child = proxy.mapFromSource(items.index(0, 0, items.index(0, 0)));
    // A collapsed branch: its rows are not visible and have no height.
    QVERIFY(!trees.isRowExpanded(summary));
    QVERIFY(!trees.isRowVisible(child));
    QCOMPARE(trees.rowGeometry(child).length(), 0.);
    tree.expandAll();
    QVERIFY(trees.isRowExpanded(summary));
    const Span second = trees.rowGeometry(child);
    QVERIFY(second.length() > 0);
    // The number counts the rows as shown and is not a height: 0 is the summary and 1 its first
    // child, now that the tree is expanded.
    QCOMPARE(trees.indexAt(0), summary);
    QCOMPARE(trees.indexAt(1), child);
    QCOMPARE(trees.indexBelow(summary), child);
    QCOMPARE(trees.indexAbove(child), summary);
    // Scrolled by 40 pixels, spans stay in content coordinates.
    tree.verticalScrollBar()->setValue(40);
    QCOMPARE(trees.rowGeometry(child), second);
    QCOMPARE(trees.maximumItemHeight(), QFontMetrics(tree.font()).height());

    QListView list;
    list.setModel(&items);
    ListViewRowController lists(&list, &proxy);
    const QModelIndex last = proxy.mapFromSource(items.index(items.rowCount() - 1, 0));
    QVERIFY(!lists.indexBelow(last).isValid());
    // A list has no branches: below the summary comes the next top-level row and not its child, as
    // it was in the tree.
    QCOMPARE(lists.indexBelow(summary), proxy.mapFromSource(items.index(1, 0)));
    // Past either end of the list the answer is an invalid index.
    QVERIFY(!lists.indexAbove(summary).isValid());
    QVERIFY(!lists.isRowExpanded(summary));
}

// Near an edge of a bar the pointer resizes, in between it moves. The rows put x on both sides of
// the limits for narrow and wide bars.
void TestGanttEngine::delegateHitTest_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<qreal>("x");
    QTest::addColumn<int>("state");
    // At 14 units the grip is very thin: x = 0 still resizes and x = 1 already moves. At 100 units
    // x = 3 still resizes.
    QTest::newRow("narrow left edge") << int(TypeTask) << true << 14. << 0. << int(ItemDelegate::StateResizeStart);
    QTest::newRow("narrow one in") << int(TypeTask) << true << 14. << 1. << int(ItemDelegate::StateMove);
    QTest::newRow("4 from right") << int(TypeTask) << true << 20. << 16. << int(ItemDelegate::StateResizeEnd);
    QTest::newRow("3 from left") << int(TypeTask) << true << 100. << 3. << int(ItemDelegate::StateResizeStart);
    QTest::newRow("middle") << int(TypeTask) << true << 100. << 50. << int(ItemDelegate::StateMove);
    QTest::newRow("outside") << int(TypeTask) << true << 100. << 101. << int(ItemDelegate::StateIdle);
    // Bars that must not be changed answer idle even in the middle: a row without the editable
    // flag, a summary and an item without a type.
    QTest::newRow("not editable") << int(TypeTask) << false << 100. << 50. << int(ItemDelegate::StateIdle);
    QTest::newRow("summary") << int(TypeSummary) << true << 100. << 50. << int(ItemDelegate::StateIdle);
    QTest::newRow("none") << int(TypeNone) << true << 100. << 50. << int(ItemDelegate::StateIdle);
    // An event has no length, so its rectangle is 0 wide. It is caught beside its point, at x =
    // -8, where a task would be missed.
    QTest::newRow("event left of its point") << int(TypeEvent) << true << 0. << -8. << int(ItemDelegate::StateMove);
}

// The point lies at half the height of the bar, so x alone decides.
void TestGanttEngine::delegateHitTest()
{
    QFETCH(int, type);
    QFETCH(bool, editable);
    QFETCH(qreal, width);
    QFETCH(qreal, x);
    QFETCH(int, state);
    QStandardItemModel model(1, 1);
    auto *item = new QStandardItem();
    model.setItem(0, 0, item);
    item->setData(type, ItemTypeRole);
    // QStandardItem sets the flag that the model then reports for the index, and the delegate
    // reads it from there.
    item->setEditable(editable);
    ItemDelegate delegate;
    StyleOptionGanttItem opt;
    opt.itemRect = QRectF(0, 0, width, 20);
    QCOMPARE(int(delegate.interactionStateFor(QPointF(x, 10), opt, model.index(0, 0))), state);
}

// A label beside a bar widens the span that the item takes up, so this span has to grow on the
// side where the text stands.
void TestGanttEngine::delegateSpansAndToolTips()
{
    QStandardItemModel model(2, 1);
    model.setData(model.index(0, 0), int(TypeTask), ItemTypeRole);
    model.setData(model.index(0, 0), QStringLiteral("Работа"), Qt::DisplayRole);
    model.setData(model.index(0, 0), at(1, 8), StartTimeRole);
    model.setData(model.index(0, 0), at(1, 17, 30), EndTimeRole);
    ItemDelegate delegate;
    StyleOptionGanttItem opt;
    opt.itemRect = QRectF(100, 0, 60, 20);
    // Measured with the metrics of the same option the delegate receives, so the widths agree
    // whatever the font.
    const int text = opt.fontMetrics.horizontalAdvance(QStringLiteral("Работа"));
    opt.labelPosition = StyleOptionGanttItem::LabelLeft;
    // A label on the left takes its width and 10 units of distance: the start moves from 100 to
    // 100 - text - 10 and the length grows by the same amount, leaving the right end at 160.
    QCOMPARE(delegate.itemBoundingSpan(opt, model.index(0, 0)), Span(100 - text - 10, 60 + text + 10));
    opt.labelPosition = StyleOptionGanttItem::LabelRight;
    QCOMPARE(delegate.itemBoundingSpan(opt, model.index(0, 0)), Span(100, 60 + text + 10));
    opt.labelPosition = StyleOptionGanttItem::LabelHidden;
    QCOMPARE(delegate.itemBoundingSpan(opt, model.index(0, 0)), Span(100, 60));
    QCOMPARE(delegate.itemBoundingSpan(opt, QModelIndex()), Span(-1, 0));

    QCOMPARE(delegate.toolTip(model.index(0, 0)),
             QStringLiteral("05-03-2024 08:00:00 -> 05-03-2024 17:30:00: Работа"));
    // A tool tip set in the model wins over the composed one even when it is empty, which lets a
    // caller switch it off for a row.
    model.setData(model.index(0, 0), QStringLiteral(""), Qt::ToolTipRole);
    QCOMPARE(delegate.toolTip(model.index(0, 0)), QString(""));
    QVERIFY(delegate.toolTip(QModelIndex()).isNull());

    // Dependency lines: the long finish-start route through the middle when
    // the successor starts less than 10 units after the predecessor ends.
    const Constraint c(model.index(0, 0), model.index(1, 0));
    // The successor starts at 105, 5 units after the predecessor's end at 100, so the line goes 10
    // units past the end to 110 and comes in from 10 units before the start, 95. The box also
    // reaches 5 units below the end point, with a margin of 1.5 on each side.
    const QRectF r = delegate.constraintBoundingRect(QPointF(100, 10), QPointF(105, 50), c);
    QCOMPARE(r, QRectF(QPointF(95 - 1.5, 10 - 1.5), QPointF(110 + 1.5, 55 + 1.5)));
}

// One pixel of the bar tells which colour won. The order runs from the item's own plan colour over
// the alarm state of a summary to a default: bright green for a task, a darker green for a
// summary.
void TestGanttEngine::delegatePaint_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("alarm");
    QTest::addColumn<QString>("planColour");
    QTest::addColumn<QDateTime>("factEnd");
    QTest::addColumn<QColor>("expected");
    // White is the colour the image is filled with, so this value means that nothing was painted
    // at the sampled point.
    const QColor none = Qt::white;
    QTest::newRow("task plan bar") << int(TypeTask) << QVariant() << QString() << QDateTime() << QColor("#00FF00");
    QTest::newRow("task own colour") << int(TypeTask) << QVariant() << "#3050a0" << QDateTime() << QColor("#3050a0");
    // The fact ends exactly when the plan does, and the plan colour is gone from this spot. An
    // hour later in the next row, and it shows again.
    QTest::newRow("task done as planned") << int(TypeTask) << QVariant() << QString() << at(2) << none;
    QTest::newRow("task late") << int(TypeTask) << QVariant() << QString() << at(2, 1) << QColor("#00FF00");
    QTest::newRow("summary failed") << int(TypeSummary) << QVariant(2) << QString() << QDateTime()
                                    << QColor(165, 42, 42);
    // An alarm value without a colour of its own falls back to the summary's default.
    QTest::newRow("summary unknown state") << int(TypeSummary) << QVariant(7) << QString() << QDateTime()
                                           << QColor("#008000");
    QTest::newRow("summary own colour wins") << int(TypeSummary) << QVariant(2) << "#0000ff" << QDateTime()
                                             << QColor("#0000ff");
}

// Draws one item with its plan side (the last argument of paintGanttItem is false) and reads the
// pixel back.
void TestGanttEngine::delegatePaint()
{
    QFETCH(int, type);
    QFETCH(QVariant, alarm);
    QFETCH(QString, planColour);
    QFETCH(QDateTime, factEnd);
    QFETCH(QColor, expected);
    QStandardItemModel model(1, 1);
    const QModelIndex idx = model.index(0, 0);
    model.setData(idx, type, ItemTypeRole);
    model.setData(idx, at(1), StartTimeRole);
    model.setData(idx, at(2), EndTimeRole);
    // A role is set only when the row has a value for it, so the delegate sees a role that is
    // missing and not one holding an empty value.
    if (alarm.isValid())
        model.setData(idx, alarm, AlarmStateRole);
    if (!planColour.isEmpty())
        model.setData(idx, planColour, PlanColorRole);
    if (factEnd.isValid())
        model.setData(idx, factEnd, EndTimeRoleFact);
    ItemDelegate delegate;
    StyleOptionGanttItem opt;
    opt.itemRect = QRectF(10, 10, 100, 24);
    opt.boundingRect = QRectF(10, 10, 100, 24);
    // Without a label no text can cover the sampled pixel or bring a foreign colour into it.
    opt.labelPosition = StyleOptionGanttItem::LabelHidden;
    QImage image(140, 50, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paintGanttItem(&painter, opt, idx, false);
    // Ends painting before the image is read.
    painter.end();
    // Task bars: 12 high, 5 below the item's top; summaries: the upper half.
    QCOMPARE(image.pixelColor(60, 10 + 8), expected);
}

// The scene deletes the delegate it made when another takes its place; the
// one it holds, handed to it again, stays.
void TestGanttEngine::sceneDelegateSetAgain()
{
    // Ownership depends on where the delegate came from: the scene deletes the one it created
    // itself and leaves alone one that was handed to it.
    GraphicsScene scene;
    // A QPointer turns null when its object is deleted, so the test can see the deletion without
    // touching freed memory.
    QPointer<ItemDelegate> own = scene.itemDelegate();
    QVERIFY(own);
    // Setting the current delegate again must not go through deleting the old one first, since old
    // and new are the same object here.
    scene.setItemDelegate(own);
    QVERIFY(own);
    QCOMPARE(scene.itemDelegate(), own.data());

    // This delegate lives on the stack. Had the scene deleted it when it was set a second time,
    // the program would fail on freeing memory that never came from the heap.
    ItemDelegate foreign;
    scene.setItemDelegate(&foreign);
    QVERIFY(!own);
    QCOMPARE(scene.itemDelegate(), &foreign);
    scene.setItemDelegate(&foreign);
    QCOMPARE(scene.itemDelegate(), &foreign);
}

// Provides main() with a QApplication, which the widgets, the styles and QApplication::font()
// need. The include after it brings in the meta-object code of the class, which is required
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestGanttEngine)
#include "tst_ganttengine.moc"
