// The task daemon: creating tasks from the settings' schedules, from their
// creation scripts, and writing one task with its parameters.

#include "taskdaemon.h"
#include "taskdaemon_p.h"
#include "taskrun.h"

#include "basebusinesslogic.h"
#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "scripthelper.h"



// Turns the loaded settings into stored tasks by two routes that meet in createTask. On the minute
// route, createTasks asks getTasks what exists, lets scheduleMinutes pick free minutes of the
// look-ahead window and writes a task for each; a one-time setting gets a single task at its
// start. On the script route, executeCreationScripts picks the settings of one period, runs their
// creation scripts as the author and writes a task per returned entry whose hash is new. Both
// routes work on a copy of the settings list, stop when running goes false and hold a Busy so that
// retired settings outlive their use.
void TaskDaemon::createTasks()
{
    Guard guard(inCreateTasks);
    if (!guard.entered || !running)
        return;
    Busy busy(this);
    ZV_LOG(Log::AppMessages) << "createTasks: begin";
    const QDateTime now = zvtask::beginOfMinute(currentDateTime());
    // Today counts as the first day: with 5 days and now at 10 March 14:37 the window ends at 15
    // March 00:00, so it holds the rest of today and four whole days.
    const QDateTime end = now.date().addDays(schedulerPeriodDays).startOfDay(Qt::LocalTime);

    QHash<DBSerial, QStringList> tasksIDs;
    QHash<DBSerial, int> tasksNew;
    getTasks(now, end, tasksIDs, tasksNew);
    ZV_LOG(Log::AppMessages) << "createTasks: tasksIDs" << tasksIDs.keys() << tasksIDs.values();

    // A reload while a task is being written replaces the list; this run
    // finishes with the settings it started with.
    const QList<TaskSettingObject *> current = settings;
    for (TaskSettingObject *setting : current) {
        if (!running)
            return;
        if (setting->creationMethod == zvtask::methodOnce) {
            // One existing task, whatever its status or planned time, is enough to stop a second;
            // getTasks does not limit one-time settings to the window.
            if (tasksIDs.contains(setting->id))
                continue;
            createTask(setting, setting->startDateTime, setting->startDateTime.toString(zvtask::hashFormat));
            continue;
        }
        if (setting->creationMethod != zvtask::methodPeriodic)
            continue;
        // Tasks in the new status inside the window take up the maximum: with a maximum of 5 and 3
        // of them, room is 2. Tasks in another status free their place, yet their hashes still
        // block their minutes.
        const int count = tasksNew.value(setting->id, 0);
        if (count >= setting->maxTasksToCreate)
            continue;
        // A task whose writing fails still takes its place toward the
        // maximum, and the walk goes on.
        const QList<QDateTime> minutes =
            scheduleMinutes(*setting, now, end, tasksIDs.value(setting->id), setting->maxTasksToCreate - count);
        for (const QDateTime &t : minutes) {
            if (!running)
                return;
            createTask(setting, t, t.toString(zvtask::hashFormat));
        }
    }
}

// Expects now at a whole minute. The first hour is stepped from now itself, so seconds left in it
// would enter the hashes, and the next run would not recognise the tasks.
QList<QDateTime> TaskDaemon::scheduleMinutes(const TaskSettingObject &setting, const QDateTime &now,
                                             const QDateTime &end, const QStringList &existing, int room)
{
    QList<QDateTime> minutes;
    // The limit below is tested after a minute is appended, so without this exit a room of zero
    // could still let one through.
    if (room <= 0)
        return minutes;
    // Whole days whose month, day and weekday do not match are passed
    // over, and whole hours whose hour does not; minutes are stepped only
    // inside matching hours.
    for (QDateTime dayStart = now; dayStart < end; dayStart = dayStart.date().addDays(1).startOfDay(Qt::LocalTime)) {
        const QDate date = dayStart.date();
        // The month must match, but the day of the month and the weekday are alternatives: day "1"
        // with weekday "1" takes the 1st and also Mondays. An empty field takes nothing, so day
        // "1" with an empty weekday means the 1st alone. Qt counts weekdays from 1 for Monday to 7
        // for Sunday.
        if (!checkParamShed(date.month(), setting.month) ||
            !(checkParamShed(date.day(), setting.day) || checkParamShed(date.dayOfWeek(), setting.dayOfWeek)))
            continue;
        const QDateTime nextDay = date.addDays(1).startOfDay(Qt::LocalTime);
        // The first pass may start inside an hour; going on by 3600 seconds and cutting back
        // aligns the rest: 14:37 becomes 15:37, then 15:00.
        for (QDateTime hourStart = dayStart; hourStart < nextDay; hourStart = getBeginHour(hourStart.addSecs(3600))) {
            if (!checkParamShed(hourStart.time().hour(), setting.hour))
                continue;
            const QDateTime nextHour = getBeginHour(hourStart.addSecs(3600));
            for (QDateTime t = hourStart; t < nextHour; t = t.addSecs(60)) {
                if (t < setting.startDateTime)
                    continue;
                // The end itself still counts. Time only grows in this walk, so the first minute
                // past the end finishes it; an invalid end means no end.
                if (setting.endDateTime.isValid() && setting.endDateTime < t)
                    return minutes;
                if (checkParamShed(t.time().minute(), setting.minute)) {
                    const QString hash = t.toString(zvtask::hashFormat);
                    ZV_LOG(Log::AppMessages) << "createTasks: new task hash=" << hash;
                    if (existing.contains(hash))
                        ZV_LOG(Log::AppMessages) << "createTasks: task exists with hash=" << hash;
                    else
                        minutes.append(t);
                }
                if (minutes.size() >= room)
                    return minutes;
            }
        }
    }
    return minutes;
}

// Shared last step of both routes. True means writeTask gave a non-zero result. An empty
// parameters list selects the setting's own parameters; a filled one replaces them entirely, and
// entries without a name are dropped.
bool TaskDaemon::createTask(TaskSettingObject *ts, QDateTime execDT, QString hashTask, QVariantList parameters)
{
    if (!ts || !objectDataHelper || !dbUtils)
        return false;
    ZV_LOG(Log::AppMessages) << "createTask: begin, setting=" << ts->name;
    Busy busy(this);

    QList<ParameterTask> list;
    if (parameters.isEmpty()) {
        list = ts->parameterList;
    } else {
        for (const QVariant &entry : qAsConst(parameters)) {
            const QVariantMap map = entry.toMap();
            const QString name = map.value(QStringLiteral("name")).toString();
            if (name.isEmpty())
                continue;
            // A ready typeValue is taken as it is; otherwise it is joined from type and value, so
            // a value of 5 without a type becomes "Строка#5". Both go in through one arg call,
            // which leaves a "%1" inside the value untouched.
            const QString typeValue =
                map.contains(QStringLiteral("typeValue"))
                    ? map.value(QStringLiteral("typeValue")).toString()
                    : QStringLiteral("%1#%2").arg(map.value(QStringLiteral("type"), QStringLiteral("Строка")).toString(),
                                                  map.value(QStringLiteral("value")).toString());
            const QString view = map.value(QStringLiteral("view")).toString();
            list.append(ParameterTask(name, typeValue, view.isEmpty() ? typeValue : view,
                                      map.value(QStringLiteral("isRequired")).toBool()));
        }
    }
    return zvtask::writeTask(*ts, execDT, hashTask, list, statusNewId, currentDateTime()) != 0;
}

void TaskDaemon::executeCreationScriptsDay()
{
    executeCreationScripts(QStringLiteral("0"));
}

void TaskDaemon::executeCreationScriptsHour()
{
    executeCreationScripts(QStringLiteral("1"));
}

void TaskDaemon::executeCreationScriptsMin()
{
    executeCreationScripts(QStringLiteral("2"));
}

// The period is compared as text with the setting's scriptRunPeriod. One guard flag serves all
// three periods, so a tick of one is dropped while scripts of another run.
void TaskDaemon::executeCreationScripts(const QString &period)
{
    Guard guard(inCreationScripts);
    if (!guard.entered || !running)
        return;
    Busy busy(this);
    const QList<TaskSettingObject *> current = settings;
    for (TaskSettingObject *setting : current) {
        if (!running)
            break;
        if (setting && setting->creationMethod == zvtask::methodScript && setting->scriptRunPeriod == period)
            executeCreationScriptTaskSetting(setting);
    }
}

void TaskDaemon::executeCreationScriptTaskSetting(TaskSettingObject *setting)
{
    ZV_LOG(Log::AppMessages) << "executeCreationScriptTask:begin";
    if (!setting || !scriptHelper)
        return;
    // The wrapper lets the script hand back its entries with a plain return. The line break before
    // the closing brace keeps a trailing // comment in the script from swallowing it.
    const QString text = QStringLiteral("function main(){\n%1\n}").arg(setting->creationScript);
    if (!scriptHelper->checkSyntax(text))
        return;
    Busy busy(this);
    // Set before the run, because a false left by an earlier run would discard this result. The
    // connection lasts for this run alone, so exceptions of other scripts on the shared helper do
    // not reach this setting.
    setting->creationScriptSuccessful = true;
    const QMetaObject::Connection failures =
        connect(scriptHelper, qOverload<QScriptEngine *>(&ScriptHelper::exceptionCatched), setting,
                &TaskSettingObject::exceptionCatchedScript);
    // Only the settings of authors who may run code are loaded; the script
    // runs as the author.
    const zvtask::TaskAuthor author = authorOf(setting->id, setting->author);
    QVariant result;
    if (author.mayRunCode) {
        // The scope ends with this block, so the query and the createTask calls below start under
        // the former user again.
        const zvtask::AuthorScope actingAsAuthor(author);
        result = scriptHelper->executeScript(
            QStringLiteral("main"), text,
            QVariantMap{{QStringLiteral("objectTaskSetting"), QVariant::fromValue<QObject *>(setting)}}, QVariantMap(),
            QVariantMap{{QStringLiteral("simpleSyntax"), true}});
    } else {
        setting->creationScriptSuccessful = false;
    }
    disconnect(failures);
    const QVariantList entries = result.toList();
    if (!setting->creationScriptSuccessful) {
        ZV_LOG(Log::ErrorMessages) << "Error exucete script creation taskSetting" << setting->name;
        return;
    }
    if (entries.isEmpty())
        return;

    QHash<DBSerial, QStringList> tasksIDs;
    QHash<DBSerial, int> tasksNew;
    // Invalid dates set no time bounds, so the hashes are compared with all tasks of the setting,
    // however old.
    getTasks(QDateTime(), QDateTime(), tasksIDs, tasksNew);
    const QStringList existing = tasksIDs.value(setting->id);
    for (const QVariant &entry : entries) {
        if (!running)
            return;
        const QVariantMap map = entry.toMap();
        const QDateTime now = currentDateTime();
        QString hash = map.value(QStringLiteral("hash")).toString();
        // Without a hash the day serves as one, such as "10.03.2025": once that task is stored,
        // later runs on the same day add no other. A hash that is present but empty stays empty.
        if (!map.contains(QStringLiteral("hash")))
            hash = now.toString(zvtask::dayHashFormat);
        if (existing.contains(hash))
            continue;
        QDateTime planned = map.value(QStringLiteral("dateTime")).toDateTime();
        // A task planned for now, say 14:37:20, falls due with the tick of 14:38, since
        // executeTasks compares with the start of the minute.
        if (!planned.isValid())
            planned = now;
        createTask(setting, planned, hash, map.value(QStringLiteral("parameters")).toList());
    }
}
