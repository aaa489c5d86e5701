#pragma once

#include "zvtask_global.h"
#include "dbserial.h"
#include "taskobjects.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDriver>
#include <QTimer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

namespace zvtask {

// Whether a schedule field ("*", a number, a list, a step or a range)
// takes the value; the start of the day, of the hour and of the minute of
// a moment (an instant that exists, with no milliseconds). The
// scheduler's walk and its slots checkParamShed, getBeginDay and
// getBeginHour answer with these.
ZVTASK_EXPORT bool scheduleFieldTakes(int value, const QString &field);
ZVTASK_EXPORT QDateTime beginOfDay(const QDateTime &moment);
ZVTASK_EXPORT QDateTime beginOfHour(const QDateTime &moment);
ZVTASK_EXPORT QDateTime beginOfMinute(const QDateTime &moment);

} // namespace zvtask

// The task scheduler. Between init and destroy it keeps the active task
// settings in memory, generates tasks from them every minute, executes the
// due tasks every minute, runs the settings' creation scripts on their day,
// hour and minute timers or when a watched object changes, and reloads the
// settings when the database announces a change of them.
class ZVTASK_EXPORT TaskDaemon : public QObject
{
    Q_OBJECT

public:
    explicit TaskDaemon(QObject *parent = nullptr);
    ~TaskDaemon() override;

    void init();
    bool destroy();

    // What the scheduler takes as the current time (the system clock unless
    // a host or a test sets another).
    void setClock(std::function<QDateTime()> clock);
    QDateTime currentDateTime() const;

    // Read access for hosts and tests.
    const QList<TaskSettingObject *> &getSettings() const { return settings; }
    QStringList getWatchedAliases() const { return watchedAliases; }
    int getSchedulerPeriodDays() const { return schedulerPeriodDays; }
    DBSerial getStatusNewId() const { return statusNewId; }
    DBSerial getStatusRunningId() const { return statusRunningId; }
    DBSerial getStatusDoneId() const { return statusDoneId; }
    DBSerial getStatusErrorId() const { return statusErrorId; }
    QTimer *getCreateTasksTimer() const { return createTasksTimer; }
    QTimer *getExecuteTasksTimer() const { return executeTasksTimer; }
    QTimer *getDayCreationTimer() const { return dayCreationTimer; }
    QTimer *getHourCreationTimer() const { return hourCreationTimer; }
    QTimer *getMinuteCreationTimer() const { return minuteCreationTimer; }

    // The minutes of the look-ahead window [now, end) that fit the
    // setting's schedule and validity and whose hashes are not among the
    // existing ones, at most room of them, earliest first.
    static QList<QDateTime> scheduleMinutes(const TaskSettingObject &setting, const QDateTime &now,
                                            const QDateTime &end, const QStringList &existing, int room);

private slots:
    void checkSettingTasks();
    void createTasks();
    void executeTasks();
    void executeCreationScriptsDay();
    void executeCreationScriptsHour();
    void executeCreationScriptsMin();
    bool createTask(TaskSettingObject *ts, QDateTime execDT, QString hashTask,
                    QVariantList parameters = QVariantList());
    static bool checkParamShed(int paramF, const QString &paramP);
    void getTasks(QDateTime date1, QDateTime date2, QHash<DBSerial, QStringList> &tasksIDs,
                  QHash<DBSerial, int> &tasksNew);
    static QDateTime getBeginDay(const QDateTime &day);
    static QDateTime getBeginHour(const QDateTime &day);
    void notificationHandler(QString name, QSqlDriver::NotificationSource source, QVariantMap payload);

private:
    // Keeps one slot of the daemon from running inside itself while it
    // waits for the database; a tick that comes meanwhile is dropped (the
    // next tick does the work).
    class Guard
    {
    public:
        Guard(bool &busy) : entered(!busy), flag(busy) { flag = true; }
        ~Guard()
        {
            if (entered)
                flag = false;
        }
        bool entered;

    private:
        bool &flag;
    };

    // Counts the daemon's work in progress; settings a reload retired are
    // deleted when the last piece of work ends.
    class Busy
    {
    public:
        explicit Busy(TaskDaemon *daemon) : daemon(daemon) { ++daemon->busyDepth; }
        ~Busy()
        {
            --daemon->busyDepth;
            daemon->flushRetiredSettings();
        }

    private:
        TaskDaemon *daemon;
    };
    friend class Busy;

    void flushRetiredSettings();
    // A new session of the default connection: what was announced while
    // the old one was gone never comes, so the settings are read again.
    void readSettingsAfterReconnect();
    // The author of a setting (see zvtask::readTaskAuthor), read once per
    // settings load.
    const zvtask::TaskAuthor &authorOf(DBSerial settingId, DBSerial statedAuthor);
    void resolveStatuses();
    void startTimersCreation();
    void startTimerCreation(QTimer *timer, bool start, int interval);
    void executeCreationScripts(const QString &period);
    void executeCreationScriptTaskSetting(TaskSettingObject *setting);
    void releaseSettings(QList<TaskSettingObject *> &list);
    // The timers belong to the daemon's owner (the host controller), which
    // may delete them first at its end.
    QPointer<QTimer> createTasksTimer;
    QPointer<QTimer> executeTasksTimer;
    QPointer<QTimer> dayCreationTimer;
    QPointer<QTimer> hourCreationTimer;
    QPointer<QTimer> minuteCreationTimer;
    QList<TaskSettingObject *> settings;
    QStringList watchedAliases;
    int schedulerPeriodDays = 5;
    DBSerial statusDoneId = 0;
    DBSerial statusErrorId = 0;
    DBSerial statusRunningId = 0;
    DBSerial statusNewId = 0;

    std::function<QDateTime()> clock;
    bool running = false;
    bool inCreateTasks = false;
    bool inExecuteTasks = false;
    bool inCreationScripts = false;
    // Settings a reload took out of the list while a slot may still use
    // them: deleted once no slot is running.
    QList<TaskSettingObject *> retiredSettings;
    int busyDepth = 0;
    QHash<DBSerial, zvtask::TaskAuthor> authors; // by setting
};
