// The task daemon's object: construction, start-up, the timers, the
// database notifications and the shutdown; the task statuses it works with.

#include "taskdaemon.h"
#include "taskrun.h"
#include "taskdaemon_p.h"

#include "dbutils.h"
#include "queryexecutor.h"
#include "log.h"

#include <QTimer>

TaskDaemon::TaskDaemon(QObject *parent) : QObject(nullptr)
{
    createTasksTimer = new QTimer(parent);
    executeTasksTimer = new QTimer(parent);
    dayCreationTimer = new QTimer(parent);
    hourCreationTimer = new QTimer(parent);
    minuteCreationTimer = new QTimer(parent);
}

TaskDaemon::~TaskDaemon()
{
    if (running)
        destroy();
    qDeleteAll(settings);
    qDeleteAll(retiredSettings);
}

void TaskDaemon::setClock(std::function<QDateTime()> newClock)
{
    clock = std::move(newClock);
}

QDateTime TaskDaemon::currentDateTime() const
{
    return clock ? clock() : QDateTime::currentDateTime();
}

void TaskDaemon::init()
{
    resolveStatuses();
    connect(createTasksTimer, &QTimer::timeout, this, &TaskDaemon::createTasks);
    connect(executeTasksTimer, &QTimer::timeout, this, &TaskDaemon::executeTasks);
    connect(dayCreationTimer, &QTimer::timeout, this, &TaskDaemon::executeCreationScriptsDay);
    connect(hourCreationTimer, &QTimer::timeout, this, &TaskDaemon::executeCreationScriptsHour);
    connect(minuteCreationTimer, &QTimer::timeout, this, &TaskDaemon::executeCreationScriptsMin);
    watchedAliases.clear();
    running = true;
    checkSettingTasks();
    startTimersCreation();
    createTasks();
    createTasksTimer->start(zvtask::createTasksInterval);
    executeTasksTimer->start(zvtask::executeTasksInterval);
    if (dbUtils) {
        connect(dbUtils, &DBUtils::notification, this, &TaskDaemon::notificationHandler);
        // Queued: the statement that met the lost session finishes first.
        connect(dbUtils, &DBUtils::reconnectedDB, this, &TaskDaemon::readSettingsAfterReconnect,
                Qt::QueuedConnection);
        dbUtils->subscribeToNotification(zvtask::taskSettingsChanged, DBUtils::defaultConnectionName);
        dbUtils->subscribeToNotification(zvtask::historyChanged, DBUtils::defaultConnectionName);
        // The host's session listens to it as well and leaves it at its
        // end: the daemon does not leave it on its own.
        dbUtils->subscribeToNotification(zvtask::versionChanged, DBUtils::defaultConnectionName);
    }
}

bool TaskDaemon::destroy()
{
    ZV_LOG(Log::Messages) << "TaskDaemon::Destroy";
    if (!running)
        return true;
    running = false;
    // No notification reaches the daemon any more: the handler is
    // disconnected and the channels are left.
    if (dbUtils) {
        disconnect(dbUtils, &DBUtils::notification, this, &TaskDaemon::notificationHandler);
        disconnect(dbUtils, &DBUtils::reconnectedDB, this, &TaskDaemon::readSettingsAfterReconnect);
        if (dbUtils->isConnected(DBUtils::defaultConnectionName)) {
            dbUtils->unsubscribeFromNotification(zvtask::taskSettingsChanged, DBUtils::defaultConnectionName);
            dbUtils->unsubscribeFromNotification(zvtask::historyChanged, DBUtils::defaultConnectionName);
        }
    }
    for (QPointer<QTimer> *timer : {&createTasksTimer, &executeTasksTimer, &dayCreationTimer, &hourCreationTimer,
                                    &minuteCreationTimer}) {
        delete timer->data();
        *timer = nullptr;
    }
    releaseSettings(settings);
    return true;
}

void TaskDaemon::releaseSettings(QList<TaskSettingObject *> &list)
{
    // A slot further up the stack may still be working with these settings
    // while it waits for the database; they go once no slot runs.
    retiredSettings.append(list);
    list.clear();
    flushRetiredSettings();
}

void TaskDaemon::flushRetiredSettings()
{
    if (busyDepth > 0 || retiredSettings.isEmpty())
        return;
    qDeleteAll(retiredSettings);
    retiredSettings.clear();
}

void TaskDaemon::startTimersCreation()
{
    ZV_LOG(Log::AppMessages) << "startTimersCreation:begin";
    bool day = false;
    bool hour = false;
    bool minute = false;
    for (const TaskSettingObject *setting : qAsConst(settings)) {
        if (setting->creationMethod != zvtask::methodScript)
            continue;
        if (setting->scriptRunPeriod == QLatin1String("0"))
            day = true;
        else if (setting->scriptRunPeriod == QLatin1String("1"))
            hour = true;
        else if (setting->scriptRunPeriod == QLatin1String("2"))
            minute = true;
    }
    startTimerCreation(dayCreationTimer, day, zvtask::dayInterval);
    startTimerCreation(hourCreationTimer, hour, zvtask::hourInterval);
    startTimerCreation(minuteCreationTimer, minute, zvtask::minuteInterval);
}

void TaskDaemon::startTimerCreation(QTimer *timer, bool start, int interval)
{
    if (!timer)
        return;
    if (start && !timer->isActive())
        timer->start(interval);
    else if (!start && timer->isActive())
        timer->stop();
}

void TaskDaemon::notificationHandler(QString name, QSqlDriver::NotificationSource source, QVariantMap payload)
{
    if (!running)
        return;
    if (name == zvtask::versionChanged) {
        // The authors are asked again: the settings of one who lost the
        // right to run code are taken no more, and a task of them waiting
        // ends unrun.
        const QString alias = payload.value(QStringLiteral("alias")).toString();
        if (alias != zvtask::accessRightsAlias && alias != zvtask::usersAlias)
            return;
        ZV_LOG(Log::Messages) << "TaskDaemon::Rights changed, the settings' authors are asked again";
        checkSettingTasks();
        if (running)
            startTimersCreation();
        return;
    }
    if (name != zvtask::taskSettingsChanged && name != zvtask::historyChanged)
        return;
    ZV_LOG(Log::Messages) << "ObjectsWidget::Received notification" << name << "payload" << payload << "from"
                          << int(source);
    if (name == zvtask::taskSettingsChanged) {
        checkSettingTasks();
        if (running)
            startTimersCreation();
        return;
    }
    if (!payload.contains(QStringLiteral("alias")))
        return;
    const QString alias = payload.value(QStringLiteral("alias")).toString();
    if (!watchedAliases.contains(alias))
        return;
    const QList<TaskSettingObject *> current = settings;
    Busy busy(this);
    for (TaskSettingObject *setting : current) {
        if (!running)
            break;
        if (setting->creationMethod == zvtask::methodOnChange && setting->objectAlias == alias)
            executeCreationScriptTaskSetting(setting);
    }
}

void TaskDaemon::readSettingsAfterReconnect()
{
    if (!running)
        return;
    // A change of the settings announced while the session was lost
    // reached nobody: without this the setting stayed unknown until a later
    // change or a restart. A record change ("HistoryChanged") of that time
    // is not run again.
    ZV_LOG(Log::Messages) << "TaskDaemon::Session opened again, the settings are read again";
    checkSettingTasks();
    if (running)
        startTimersCreation();
}

void TaskDaemon::resolveStatuses()
{
    const zvtask::TaskStatuses statuses = zvtask::readTaskStatuses();
    statusNewId = statuses.newId;
    statusRunningId = statuses.runningId;
    statusDoneId = statuses.doneId;
    statusErrorId = statuses.errorId;
}
