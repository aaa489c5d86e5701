// The schedule matcher of the task scheduler, the day and hour starts, and
// the parameter lookups of the task records.

#include "taskdaemon.h"
#include "taskobjects.h"
#include "zoneswap.h"

#include <QtTest>

#include <ctime>

// Checks the scheduling rules and task records of the task daemon without creating a TaskDaemon:
// the schedule walk is called as a static function and the slots are read from the static
// meta-object. The data-driven tests go from one schedule field against one number, to whole
// settings walked over a five-day window, to the same walk in zones whose clock changes. The walks
// compare formatted text, so a failure shows the minutes themselves. The last test works on task
// and setting objects in memory: how parameters are stored, found and rewritten, and what a task
// takes over from its setting.
class TestTaskSchedule : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix how a comma-separated field is read, from left to right. An equal number or a
    // range holding the value accepts it; a range that misses, or an element that is no number,
    // range or step, passes on to the next element. A step, or a range whose ends are not numbers,
    // settles the answer at once, whatever follows it.
    void matcher_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("matches");
        QTest::newRow("star") << "*" << 37 << true;
        QTest::newRow("number") << "5" << 5 << true;
        QTest::newRow("other number") << "5" << 6 << false;
        // A number matches only in its plain decimal form: 5 is taken by "5", but not by "05" or "
        // 5".
        QTest::newRow("leading zero") << "05" << 5 << false;
        QTest::newRow("leading space") << " 5" << 5 << false;
        QTest::newRow("list, first") << "1,15" << 1 << true;
        QTest::newRow("list, second") << "1,15" << 15 << true;
        QTest::newRow("list, neither") << "1,15" << 2 << false;
        QTest::newRow("step 0") << "*/15" << 0 << true;
        QTest::newRow("step 45") << "*/15" << 45 << true;
        QTest::newRow("step 10") << "*/15" << 10 << false;
        // A step of zero has to be refused before the remainder is taken, since a division by zero
        // would end the program.
        QTest::newRow("step of zero") << "*/0" << 0 << false;
        QTest::newRow("step of text") << "*/x" << 0 << false;
        QTest::newRow("range low end") << "8-17" << 8 << true;
        QTest::newRow("range high end") << "8-17" << 17 << true;
        QTest::newRow("past the range") << "8-17" << 18 << false;
        QTest::newRow("reversed range") << "17-8" << 10 << false;
        QTest::newRow("three-part range") << "1-2-3" << 2 << false;
        QTest::newRow("range of text") << "a-5" << 3 << false;
        QTest::newRow("empty field") << "" << 0 << false;
        // 3 is no multiple of 5, so the step answers no and the 3 after the comma is never looked
        // at. With the order turned round, as in the next row, the equal number answers first.
        QTest::newRow("step decides first") << "*/5,3" << 3 << false;
        QTest::newRow("number before step") << "3,*/5" << 3 << true;
        QTest::newRow("range passes on") << "1-2,9" << 9 << true;
        // Unlike "1-2,9" above, where a well-formed range that misses lets 9 match, a range
        // without numbers ends the search with no.
        QTest::newRow("bad range decides") << "x-y,9" << 9 << false;
        QTest::newRow("unknown element passes on") << "abc,9" << 9 << true;
    }

    void matcher()
    {
        QFETCH(QString, field);
        QFETCH(int, value);
        QFETCH(bool, matches);
        QCOMPARE(zvtask::scheduleFieldTakes(value, field), matches);
    }

    void scheduleWalk_data()
    {
        // Monday 10 June 2030, 10:07:30; the window runs to the start of the
        // day five days later.
        QTest::addColumn<QStringList>("fields");  // month, day, weekday, hour, minute
        // Both offsets count from 10:07:30. A start of -1440 lies a day back and so does not limit
        // the walk.
        QTest::addColumn<int>("startOffsetMinutes");
        QTest::addColumn<int>("endOffsetMinutes");  // 0: no end
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<int>("room");
        QTest::addColumn<QStringList>("expected");
        const QStringList every{"*", "*", "*", "*", "*/15"};
        QTest::newRow("quarter hours, the earliest three")
            << every << -1440 << 0 << QStringList() << 3
            << QStringList{"10.06.2030 10:15:00", "10.06.2030 10:30:00", "10.06.2030 10:45:00"};
        // The stored 10:30 uses up no room: with room for 2 the walk goes on and still returns two
        // new minutes, 10:15 and 10:45.
        QTest::newRow("a stored hash is passed over")
            << every << -1440 << 0 << QStringList{"10.06.2030 10:30:00"} << 2
            << QStringList{"10.06.2030 10:15:00", "10.06.2030 10:45:00"};
        // The walk begins at 10:07:00, so minute 7 is still taken although the clock already shows
        // 10:07:30.
        QTest::newRow("the current minute itself")
            << QStringList{"*", "*", "*", "*", "7"} << -1440 << 0 << QStringList() << 1
            << QStringList{"10.06.2030 10:07:00"};
        // The start is 11:07:30, so 10:15 to 11:00 fall away and 11:15 is the first quarter hour
        // left.
        QTest::newRow("minutes before the start are skipped")
            << every << 60 << 0 << QStringList() << 1 << QStringList{"10.06.2030 11:15:00"};
        // The end is 10:47:30: 11:00 is past it, and the walk returns three minutes although there
        // is room for five.
        QTest::newRow("the end stops the walk")
            << every << -1440 << 40 << QStringList() << 5
            << QStringList{"10.06.2030 10:15:00", "10.06.2030 10:30:00", "10.06.2030 10:45:00"};
        // With both day fields restricted, one match is enough: 12 June is a Wednesday and matches
        // by its date, 14 June is a Friday and matches weekday 5. The window closes at the start
        // of 15 June, so nothing more follows.
        QTest::newRow("day of the month or day of the week")
            << QStringList{"*", "12", "5", "9", "0"} << -1440 << 0 << QStringList() << 5
            << QStringList{"12.06.2030 09:00:00", "14.06.2030 09:00:00"};
        QTest::newRow("no room") << every << -1440 << 0 << QStringList() << 0 << QStringList();
        // The window covers 10 to 14 June, so a schedule for July finds nothing, however much room
        // there is.
        QTest::newRow("a month outside the window")
            << QStringList{"7", "*", "*", "*", "*"} << -1440 << 0 << QStringList() << 5 << QStringList();
    }

    void scheduleWalk()
    {
        QFETCH(QStringList, fields);
        QFETCH(int, startOffsetMinutes);
        QFETCH(int, endOffsetMinutes);
        QFETCH(QStringList, existing);
        QFETCH(int, room);
        QFETCH(QStringList, expected);
        const QDateTime now(QDate(2030, 6, 10), QTime(10, 7, 30));
        TaskSettingObject setting(1);
        setting.month = fields.at(0);
        setting.day = fields.at(1);
        setting.dayOfWeek = fields.at(2);
        setting.hour = fields.at(3);
        setting.minute = fields.at(4);
        setting.startDateTime = now.addSecs(startOffsetMinutes * 60);
        // Zero leaves endDateTime as the constructor set it, which is how a setting without an end
        // is tested.
        if (endOffsetMinutes != 0)
            setting.endDateTime = now.addSecs(endOffsetMinutes * 60);
        // The walk starts at the current minute (seconds dropped), as the
        // creation step passes it.
        const QDateTime from = zvtask::beginOfMinute(now);
        QStringList minutes;
        for (const QDateTime &t : TaskDaemon::scheduleMinutes(setting, from, zvtask::beginOfDay(from.addDays(5)),
                                                             existing, room))
            minutes.append(t.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
        QCOMPARE(minutes, expected);
    }

    // The walk over a day whose clock changes: in the zone of the change,
    // each wall-clock slot that exists is taken once, in order (the
    // skipped hour has none, the repeated hour has two), and the walk
    // ends; the days, hours and minutes start on instants that exist.
    void scheduleWalkOverAClockChange_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("from");  // wall-clock time in the zone
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("minute");
        QTest::addColumn<int>("room");
        QTest::addColumn<QStringList>("expected");  // wall-clock time and offset from UTC in hours
        // The clock goes from 23:59 at -4 straight to 01:00 at -3, so the hourly schedule has no
        // slot at 00:00 on 6 September.
        QTest::newRow("midnight skipped")
            << QByteArray("America/Santiago") << QDateTime(QDate(2026, 9, 5), QTime(22, 30)) << "*" << "0" << 3
            << QStringList{"05.09.2026 23:00 -4", "06.09.2026 01:00 -3", "06.09.2026 02:00 -3"};
        QTest::newRow("midnight skipped, daily")
            << QByteArray("America/Santiago") << QDateTime(QDate(2026, 9, 5), QTime(22, 30)) << "9" << "30" << 2
            << QStringList{"06.09.2026 09:30 -3", "07.09.2026 09:30 -3"};
        // 02:00 does not exist on this day: after 01:30 the next full hour is 03:00, already at
        // offset 2.
        QTest::newRow("an hour skipped")
            << QByteArray("Europe/Berlin") << QDateTime(QDate(2026, 3, 29), QTime(1, 30)) << "*" << "0" << 2
            << QStringList{"29.03.2026 03:00 2", "29.03.2026 04:00 2"};
        // The clock runs through the hour from 02:00 twice, first at offset 2 and then at offset
        // 1. Both are separate instants and each takes one place of the room.
        QTest::newRow("an hour repeated")
            << QByteArray("Europe/Berlin") << QDateTime(QDate(2026, 10, 25), QTime(1, 30)) << "*" << "0" << 3
            << QStringList{"25.10.2026 02:00 2", "25.10.2026 02:00 1", "25.10.2026 03:00 1"};
        // Both half-hour slots of the first pass come before those of the second, so the order
        // follows the instants and not the wall-clock text.
        QTest::newRow("an hour repeated, west")
            << QByteArray("America/New_York") << QDateTime(QDate(2026, 11, 1), QTime(0, 50)) << "*" << "*/30" << 4
            << QStringList{"01.11.2026 01:00 -4", "01.11.2026 01:30 -4", "01.11.2026 01:00 -5",
                           "01.11.2026 01:30 -5"};
    }

    void scheduleWalkOverAClockChange()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, from);
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(int, room);
        QFETCH(QStringList, expected);
        // This has to come before the dates below are built, as they are local times and get their
        // offset from the zone then in force.
        const ZoneSwap zoneSwap(zone);
        // The row's value was built before the zone was swapped. Only its date and time are taken
        // over, to be read anew as wall-clock time in the test's zone.
        const QDateTime now(from.date(), from.time());
        QVERIFY(now.isValid());
        TaskSettingObject setting(1);
        setting.month = setting.day = setting.dayOfWeek = QStringLiteral("*");
        setting.hour = hour;
        setting.minute = minute;
        // A start one day back keeps the start limit out of these rows; only the clock change
        // shapes the result.
        setting.startDateTime = now.addDays(-1);
        QStringList minutes;
        // The offset is printed beside the time because the two passes of a repeated hour would
        // otherwise give the same text.
        for (const QDateTime &t : TaskDaemon::scheduleMinutes(setting, zvtask::beginOfMinute(now),
                                                             zvtask::beginOfDay(now.addDays(5)), QStringList(), room))
            minutes.append(QStringLiteral("%1 %2").arg(t.toString(QStringLiteral("dd.MM.yyyy hh:mm")))
                               .arg(t.offsetFromUtc() / 3600));
        QCOMPARE(minutes, expected);
        // The first instant of the day whose midnight is skipped.
        if (zone == "America/Santiago")
            QCOMPARE(zvtask::beginOfDay(QDateTime(QDate(2026, 9, 6), QTime(12, 0))),
                     QDateTime(QDate(2026, 9, 6), QTime(1, 0)));
    }

    void dayAndHourStarts()
    {
        const QDateTime t(QDate(2030, 6, 10), QTime(14, 37, 12, 345));
        QCOMPARE(zvtask::beginOfHour(t), QDateTime(QDate(2030, 6, 10), QTime(14, 0)));
        QCOMPARE(zvtask::beginOfDay(t), QDateTime(QDate(2030, 6, 10), QTime(0, 0)));
        // The minute drops the seconds and the milliseconds alike.
        QCOMPARE(zvtask::beginOfMinute(t), QDateTime(QDate(2030, 6, 10), QTime(14, 37)));
        QCOMPARE(zvtask::beginOfMinute(t).time().msec(), 0);
    }

    // The scheduler's slots: all private, in their declared order (the
    // schedule helpers the walk and this test call stand apart, outside
    // the meta-object).
    void slotsInTheirOrder()
    {
        const QMetaObject &meta = TaskDaemon::staticMetaObject;
        QStringList found;
        // Counting from methodOffset() leaves out the methods inherited from the base class, so
        // the list holds TaskDaemon's own entries in the order moc recorded them.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            // The order of the words follows QMetaMethod::Access, where Private is 0, Protected 1
            // and Public 2, so the enum value serves as the index.
            const char *access[] = {"private", "protected", "public"};
            found << QStringLiteral("%1 %2 %3").arg(QLatin1String(access[method.access()]),
                                                    QLatin1String(method.typeName()),
                                                    QString::fromLatin1(method.methodSignature()));
        }
        // The whole list is compared, so a slot added, removed, moved or given other parameters
        // fails here. The signatures are in moc's normalized form: a const reference appears as
        // the plain type, while a reference that can be written to keeps its "&".
        QCOMPARE(found,
                 (QStringList{QStringLiteral("private void checkSettingTasks()"),
                              QStringLiteral("private void createTasks()"),
                              QStringLiteral("private void executeTasks()"),
                              QStringLiteral("private void executeCreationScriptsDay()"),
                              QStringLiteral("private void executeCreationScriptsHour()"),
                              QStringLiteral("private void executeCreationScriptsMin()"),
                              QStringLiteral("private bool createTask(TaskSettingObject*,QDateTime,QString,"
                                             "QVariantList)"),
                              QStringLiteral("private bool createTask(TaskSettingObject*,QDateTime,QString)"),
                              QStringLiteral("private bool checkParamShed(int,QString)"),
                              QStringLiteral("private void getTasks(QDateTime,QDateTime,QHash<DBSerial,QStringList>&,"
                                             "QHash<DBSerial,int>&)"),
                              QStringLiteral("private QDateTime getBeginDay(QDateTime)"),
                              QStringLiteral("private QDateTime getBeginHour(QDateTime)"),
                              QStringLiteral("private void notificationHandler(QString,QSqlDriver::NotificationSource,"
                                             "QVariantMap)")}));
    }

    void parameters()
    {
        // Each parameter is a name, a type text of the form type#value and an optional view. The
        // name "Склад" is added twice on purpose, and the last text has no "#" at all.
        TaskObject task(7);
        task.addParam(QStringLiteral("Склад"), QStringLiteral("Строка#Главный"), QStringLiteral("Главный склад"));
        task.addParam(QStringLiteral("Склад"), QStringLiteral("Строка#Второй"));
        task.addParam(QStringLiteral("Код"), QStringLiteral("a#b#c"));
        task.addParam(QStringLiteral("Голый"), QStringLiteral("42"));
        // The first parameter of a name counts; the value is after the last "#".
        QCOMPARE(task.getParam(QStringLiteral("Склад")), QVariant(QStringLiteral("Главный")));
        QCOMPARE(task.getParamView(QStringLiteral("Склад")), QVariant(QStringLiteral("Главный склад")));
        QCOMPARE(task.getParam(QStringLiteral("Код")), QVariant(QStringLiteral("c")));
        // Without a "#" the whole text is the value.
        QCOMPARE(task.getParam(QStringLiteral("Голый")), QVariant(QStringLiteral("42")));
        // An unknown name gives an invalid QVariant for the value but an empty string for the
        // view, so only the value tells a missing parameter from an empty one.
        QVERIFY(!task.getParam(QStringLiteral("Нет")).isValid());
        QCOMPARE(task.getParamView(QStringLiteral("Нет")), QVariant(QStringLiteral("")));
        // Writing keeps the type up to the first "#".
        task.setParam(QStringLiteral("Код"), 5);
        // Reading takes what follows the last "#", but writing replaces everything after the
        // first: "a#b#c" read as "c" and becomes "a#5", with the "b" gone.
        QCOMPARE(task.parameterList.at(2).typeValue, QStringLiteral("a#5"));
        // A text without a "#" has no type to keep, so it is replaced as a whole.
        task.setParam(QStringLiteral("Голый"), QStringLiteral("x"));
        QCOMPARE(task.parameterList.at(3).typeValue, QStringLiteral("x"));
        // Writing to an unknown name adds no parameter; the list keeps its four entries, the
        // repeated name counted twice.
        task.setParam(QStringLiteral("Нет"), 1);
        QCOMPARE(task.parameterList.size(), 4);

        TaskSettingObject setting(3);
        setting.addParam(QStringLiteral("Только имя"));
        QCOMPARE(setting.parameterList.size(), 1);
        QCOMPARE(setting.maxTasksToCreate, 5);
        QVERIFY(setting.creationScriptSuccessful);
        // The flag starts as true and is cleared by this call even when no exception object is
        // passed.
        setting.exceptionCatchedScript(nullptr);
        QVERIFY(!setting.creationScriptSuccessful);

        // A task made from a setting takes its scripts, not its parameters.
        setting.scriptTask = QStringLiteral("return 1;");
        setting.author = 9;
        // The setting holds one parameter by now, so the empty list checked below shows that
        // parameters are not carried over, while the setting's id, author and script are.
        const TaskObject made(0, QStringLiteral("Задача"), QDateTime(), &setting);
        QCOMPARE(made.settingId, DBSerial(3));
        QCOMPARE(made.author, DBSerial(9));
        QCOMPARE(made.scriptTask, setting.scriptTask);
        QVERIFY(made.parameterList.isEmpty());
        QVERIFY(made.resultExecuteSuccessful);
        QCOMPARE(made.property("id").toULongLong(), 0ULL);
    }
};

QTEST_GUILESS_MAIN(TestTaskSchedule)
#include "tst_taskschedule.moc"
