// The task daemon: executing the due tasks with their three scripts and
// recording the outcome.

#include "taskdaemon.h"
#include "taskdaemon_p.h"
#include "taskrun.h"

#include "basebusinesslogic.h"
#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "queryexecutor.h"
#include "scripthelper.h"

#include <memory>

namespace {

using QueryExecutor::QueryParams;
using QueryExecutor::QueryResult;

// Takes due tasks from the database, runs them one after another and announces their outcome.
// executeTasks first reads the due tasks together with the scripts of their settings, then their
// parameters in one query, and holds both in memory. Each task is then claimed through its status
// directly before runClaimedTask runs it under the author that authorOf supplies. The order
// matters: the list may be out of date by the time a task's turn comes, and the claim decides who
// runs it. The author cache is shared with the loading of the settings, which empties it.
const QString tasksAlias = QStringLiteral("Справочник.Задачи");

} // namespace

// Reads the author on the first request for a setting and answers later ones from the cache, so
// statedAuthor has an effect on that first call alone. A result without rights is cached as well.
// The reference points into the hash, whose entries last until checkSettingTasks clears it.
const zvtask::TaskAuthor &TaskDaemon::authorOf(DBSerial settingId, DBSerial statedAuthor)
{
    auto found = authors.find(settingId);
    if (found == authors.end())
        found = authors.insert(settingId, zvtask::readTaskAuthor(settingId, statedAuthor));
    return found.value();
}

// Runs on one thread of control from query to messages: the tasks are worked off in the order of
// their planned time, and a tick that arrives before the last one is finished is dropped by the
// guard.
void TaskDaemon::executeTasks()
{
    Guard guard(inExecuteTasks);
    if (!guard.entered || !running || !queryExecutor || !objectDataHelper || !scriptHelper)
        return;
    Busy busy(this);
    ZV_LOG(Log::AppMessages) << "executeTasks:begin";
    // A task is taken by moving it from the new status to the running one,
    // and ends in the done or the error status: without any of the four no
    // task is taken (one whose outcome could not be recorded would stay
    // running, or end without a status), and none runs.
    const zvtask::TaskStatuses statuses{statusNewId, statusRunningId, statusDoneId, statusErrorId};
    if (!statuses.claimable()) {
        ZV_LOG(Log::ErrorMessages) << "executeTasks: the task status model has no status" << statuses.missing();
        return;
    }
    // Cut to the whole minute, the bound matches the minutes createTasks plans: at 14:38:05 it is
    // 14:38:00, which takes a task planned for 14:38:00 and leaves one planned for 14:38:03 to the
    // next minute. Urgent tasks are taken whatever their planned time.
    const QDateTime now = zvtask::beginOfMinute(currentDateTime());
    // These names are the column aliases of the query below and the keys the reading loop asks
    // for, so a new column has to be added in all three places.
    const QStringList fields{QStringLiteral("Код"),          QStringLiteral("ПлановаяДатаИВремя"),
                             QStringLiteral("Наименование"), QStringLiteral("Исполнитель"),
                             QStringLiteral("Настройка"),    QStringLiteral("УведомлятьОВыполненииЗадачи"),
                             QStringLiteral("СкриптПередВыполнением"), QStringLiteral("СкриптПослеВыполнения"),
                             QStringLiteral("СкриптЗадачи"), QStringLiteral("Автор")};
    // The time goes to the database typed, not as text its date style
    // could read month first.
    const QueryResult due = queryExecutor->execQuery(
        QStringLiteral("SELECT Задачи.Код AS Код, Задачи.ПлановаяДатаИВремя AS ПлановаяДатаИВремя, Задачи.Наименование "
                       "AS Наименование, Задачи.Исполнитель AS Исполнитель, Задачи.Настройка.Код AS Настройка, "
                       "Задачи.Настройка.УведомлятьОВыполненииЗадачи AS УведомлятьОВыполненииЗадачи, "
                       "Задачи.Настройка.СкриптПередВыполнением AS СкриптПередВыполнением, "
                       "Задачи.Настройка.СкриптПослеВыполнения AS СкриптПослеВыполнения, "
                       "Задачи.Настройка.СкриптЗадачи AS СкриптЗадачи, Задачи.Настройка.Автор AS Автор FROM "
                       "Справочник.Задачи AS Задачи WHERE "
                       "(Задачи.ПлановаяДатаИВремя <= :date1 OR Задачи.Срочная) AND Задачи.Статус.КодСтатуса = 'Н' "
                       "AND Задачи.Настройка.СпособВыполнения.Аббревиатура = 'А' ORDER BY Задачи.ПлановаяДатаИВремя"),
        QueryParams(3, fields), false, QueryBindValueList{QueryBindValue(QStringLiteral("date1"), now)},
        QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    // A failed query ends the run with no status changed, so the same tasks are found again by the
    // next tick.
    if (!due.result)
        return;

    // The vector owns the task objects and frees them on each way out of the method; the loops
    // below borrow plain pointers.
    std::vector<std::unique_ptr<TaskObject>> tasks;
    QStringList ids;
    for (const QVariant &record : due.records) {
        auto task = std::make_unique<TaskObject>(due.getRecordValue(QStringLiteral("Код"), record).toULongLong());
        task->name = due.getRecordValue(QStringLiteral("Наименование"), record).toString();
        task->plannedDateTime = due.getRecordValue(QStringLiteral("ПлановаяДатаИВремя"), record).toDateTime();
        task->executor = due.getRecordValue(QStringLiteral("Исполнитель"), record).toULongLong();
        // Scripts, notification flag and author come from the setting as it is stored now, not
        // from the settings list in memory, so a changed script applies to tasks created before
        // the change.
        task->settingId = due.getRecordValue(QStringLiteral("Настройка"), record).toULongLong();
        task->notifyOnExecution = due.getRecordValue(QStringLiteral("УведомлятьОВыполненииЗадачи"), record).toBool();
        task->scriptBefore = due.getRecordValue(QStringLiteral("СкриптПередВыполнением"), record).toString();
        task->scriptTask = due.getRecordValue(QStringLiteral("СкриптЗадачи"), record).toString();
        task->scriptAfter = due.getRecordValue(QStringLiteral("СкриптПослеВыполнения"), record).toString();
        task->author = due.getRecordValue(QStringLiteral("Автор"), record).toULongLong();
        ids.append(QString::number(task->id));
        tasks.push_back(std::move(task));
    }
    ZV_LOG(Log::AppMessages) << "executeTasks: will be started " << ids << "tasks";
    // Besides saving a query, this keeps the IN list below from being empty, which would not be
    // valid SQL.
    if (tasks.empty())
        return;

    // The ids are numbers the daemon formatted itself.
    const QueryResult parameters = queryExecutor->execQuery(
        QStringLiteral("SELECT ПараметрыЗадачи.Ссылка AS Ссылка, ПараметрыЗадачи.Наименование AS Наименование, "
                       "ПараметрыЗадачи.Обязательный AS Обязательный, ПараметрыЗадачи.УХ_П_Значение AS "
                       "ПредставлениеПараметра, ПараметрыЗадачи.УХ_З_Значение AS Значение FROM "
                       "Справочник.ПараметрыЗадачи AS ПараметрыЗадачи WHERE ПараметрыЗадачи.Ссылка IN (%1) ORDER BY "
                       "ПараметрыЗадачи.Ссылка")
            .arg(ids.join(QLatin1Char(','))),
        QueryParams(3, QStringList{QStringLiteral("Ссылка"), QStringLiteral("Наименование"),
                                   QStringLiteral("Обязательный"), QStringLiteral("ПредставлениеПараметра"),
                                   QStringLiteral("Значение")}),
        false, QueryBindValueList(), QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    if (parameters.result) {
        for (const QVariant &record : parameters.records) {
            const DBSerial owner = parameters.getRecordValue(QStringLiteral("Ссылка"), record).toULongLong();
            // A parameter row names its task by id, and each row belongs to one task, so the
            // search stops at the first match.
            for (const auto &task : tasks) {
                if (task->id != owner)
                    continue;
                task->addParam(parameters.getRecordValue(QStringLiteral("Наименование"), record).toString(),
                               parameters.getRecordValue(QStringLiteral("Значение"), record).toString(),
                               parameters.getRecordValue(QStringLiteral("ПредставлениеПараметра"), record).toString(),
                               parameters.getRecordValue(QStringLiteral("Обязательный"), record).toBool());
                break;
            }
        }
    }

    // Tasks are claimed one at a time and not as a batch: those still waiting when running goes
    // false keep the new status and can be taken later.
    for (const auto &owned : tasks) {
        if (!running)
            return;
        TaskObject *task = owned.get();
        // Tested before the claim, so that a task passed over here has not yet been moved to the
        // running status.
        if (!objectDataHelper->getContentDataUnitOnMetaAlias(tasksAlias, true))
            continue;
        // Another run, another daemon or the tasks procedure took it
        // meanwhile, or it is gone.
        if (!zvtask::claimTask(task->id, statuses)) {
            ZV_LOG(Log::AppMessages) << "executeTasks: task taken elsewhere" << task->id;
            continue;
        }
        ZV_LOG(Log::AppMessages) << "executeTasks: start task " << task->name;
        // The clock is handed over as a function, not as a moment, so the run can ask for the time
        // when it needs it and follows a clock set through setClock. A false result skips the
        // message.
        if (!zvtask::runClaimedTask(task, authorOf(task->settingId, task->author), statuses,
                                     [this] { return currentDateTime(); }))
            continue;
        ZV_LOG(Log::AppMessages) << "executeTasks: update task " << task->name << task->plannedDateTime;

        const QString messageName = task->name.isEmpty() ? QStringLiteral("Менеджер задач") : task->name;
        // The notification flag wins over the executor: with it the message carries no user list,
        // without it the message names the executor alone. An executor of 0 means none is set, and
        // then no message is sent.
        if (task->notifyOnExecution)
            BaseBusinessLogic::addMessageEvent(messageName, task->resultExecuteText, QVariantMap());
        else if (task->executor != 0)
            BaseBusinessLogic::addMessageEvent(
                messageName, task->resultExecuteText,
                QVariantMap{{QStringLiteral("users"), QVariantList{QVariant::fromValue<quint64>(task->executor)}}});
    }
}
