// The tasks procedure: a task run on request through the scheduler's
// single-task path.
#include "taskrunnerprocedurebusinesslogic.h"

#include "taskrun.h"

#include "dbutils.h"
#include "log.h"
#include "objectproperty.h"
#include "queryexecutor.h"
#include "systemutils.h"

namespace {

using QueryExecutor::QueryParams;
using QueryExecutor::QueryResult;

// executeTask returns this one text for several outcomes: no query executor, a zero id, no usable
// task row, and a claim that did not succeed. Of these only the last also writes a log line here.
const QString taskIsNull = QStringLiteral("Id task is null");

// The names in fields repeat the AS aliases of the select, and callers read each column back with
// getRecordValue under the same name. Alias, list entry and read therefore have to change
// together. queryExecutor is used unchecked, so a caller tests it first, as readTaskSetting and
// executeTask do.
QueryResult metaQuery(const QString &text, const QStringList &fields,
                      const QueryBindValueList &bindValues = QueryBindValueList())
{
    return queryExecutor->execQuery(text, QueryParams(3, fields), false, bindValues, QueryBindValueList(), true, false,
                                    DBUtils::defaultConnectionName);
}

// A missing property and a value that does not convert to an unsigned number both give 0, which
// the callers treat as "no id".
quint64 idOf(const ObjectPropertyList &properties, const QString &name)
{
    const auto value = findPropertyAs<ObjectQVariantProperty>(properties, name);
    return value ? value->value.toULongLong() : 0;
}

} // namespace

TaskRunnerProcedureBusinessLogic::TaskRunnerProcedureBusinessLogic(const ObjectInfo &objectInfo,
                                                                   const ObjectInfo &parentObjectInfo)
    : ProcedureBusinessLogic(objectInfo, parentObjectInfo)
{
    // The object name differs from the class name, so a Qt lookup by name has to use this string.
    setObjectName(QStringLiteral("ScheduleProcedureBusinessLogic"));
}

// The properties alone decide what runs. Each branch only works out a task id; running the task
// and showing its result are shared by all branches at the end.
void TaskRunnerProcedureBusinessLogic::executeOperation(const QString &operation, const ObjectPropertyList &properties)
{
    Q_UNUSED(operation)
    DBSerial taskId = 0;
    // Absent and unknown are different cases: without the property the call counts as coming from
    // the list, while an unrecognised kind leaves taskId at 0 and nothing runs.
    const auto type = findPropertyAs<ObjectQVariantProperty>(properties, QStringLiteral("operationTaskType"));
    if (!type) {
        // The command of the tasks' list: the list's current task.
        taskId = idOf(properties, QStringLiteral("currentObjectId"));
    } else {
        const QString kind = type->value.toString();
        if (kind == QLatin1String("exec")) {
            taskId = idOf(properties, QStringLiteral("taskId"));
        } else if (kind == QLatin1String("cre_and_exec_by_setting")) {
            const DBSerial settingId = idOf(properties, QStringLiteral("settingTaskId"));
            const auto values = findPropertyAs<ObjectQVariantProperty>(properties, QStringLiteral("taskParameters"));
            // Without "taskParameters" the map is empty, so the new task keeps the setting's own
            // parameter values.
            if (settingId != 0)
                taskId = createTaskBySetting(settingId, values ? values->value.toMap() : QVariantMap());
        }
    }
    // Covers a missing id, an unknown kind and a task that was not written. Returning here means
    // that no message appears, since executeTask would answer 0 with its "Id task is null" text.
    if (taskId == 0)
        return;
    showResult(executeTask(taskId));
}

// Fills the object in two steps, the setting's own row and then its parameter rows, and returns
// what it has as soon as a step fails. The pointer is never null, so callers use it without a
// check. If only the second query fails, the scripts are set but no parameters are added.
std::unique_ptr<TaskSettingObject> TaskRunnerProcedureBusinessLogic::readTaskSetting(DBSerial settingId)
{
    auto setting = std::make_unique<TaskSettingObject>(settingId);
    if (!queryExecutor)
        return setting;
    const QueryResult found = metaQuery(
        QStringLiteral("SELECT Настройка.Код AS Код, Настройка.Автор AS Автор, Настройка.Наименование AS Наименование, "
                       "Настройка.СкриптСозданияЗадач AS СкриптСозданияЗадач, Настройка.СкриптПередВыполнением AS "
                       "СкриптПередВыполнением, Настройка.СкриптЗадачи AS СкриптЗадачи, "
                       "Настройка.СкриптПослеВыполнения AS СкриптПослеВыполнения FROM "
                       "Справочник.НастройкиФормированияЗадач AS Настройка WHERE Настройка.Код = :settingTaskId "),
        QStringList{QStringLiteral("Код"), QStringLiteral("Автор"), QStringLiteral("Наименование"),
                    QStringLiteral("СкриптСозданияЗадач"), QStringLiteral("СкриптПередВыполнением"),
                    QStringLiteral("СкриптЗадачи"), QStringLiteral("СкриптПослеВыполнения")},
        QueryBindValueList{QueryBindValue(QStringLiteral("settingTaskId"), QVariant::fromValue<quint64>(settingId))});
    if (!found.result || found.records.isEmpty())
        return setting;
    // The select is by Код; if it returned several rows, the last one would win, because each pass
    // overwrites the same fields.
    for (const QVariant &record : found.records) {
        setting->author = found.getRecordValue(QStringLiteral("Автор"), record).toULongLong();
        setting->name = found.getRecordValue(QStringLiteral("Наименование"), record).toString();
        setting->creationScript = found.getRecordValue(QStringLiteral("СкриптСозданияЗадач"), record).toString();
        setting->scriptBefore = found.getRecordValue(QStringLiteral("СкриптПередВыполнением"), record).toString();
        setting->scriptTask = found.getRecordValue(QStringLiteral("СкриптЗадачи"), record).toString();
        setting->scriptAfter = found.getRecordValue(QStringLiteral("СкриптПослеВыполнения"), record).toString();
    }
    // The id is a number, bound.
    const QueryResult parameters = metaQuery(
        QStringLiteral("SELECT ПараметрыНастройки.Ссылка AS Ссылка, ПараметрыНастройки.Наименование AS Наименование, "
                       "ПараметрыНастройки.Обязательный AS Обязательный, ПараметрыНастройки.УХ_П_Значение AS "
                       "ПредставлениеПараметра, ПараметрыНастройки.УХ_З_Значение AS Значение FROM "
                       "Справочник.ПараметрыДляВыполненияЗадач AS ПараметрыНастройки WHERE ПараметрыНастройки.Ссылка "
                       "= :settingTaskId ORDER BY ПараметрыНастройки.Код"),
        QStringList{QStringLiteral("Ссылка"), QStringLiteral("Наименование"), QStringLiteral("Обязательный"),
                    QStringLiteral("ПредставлениеПараметра"), QStringLiteral("Значение")},
        QueryBindValueList{QueryBindValue(QStringLiteral("settingTaskId"), QVariant::fromValue<quint64>(settingId))});
    if (!parameters.result)
        return setting;
    // addParam takes name, value, view, required. The value comes before its view here, although
    // the select lists them the other way round.
    for (const QVariant &record : parameters.records)
        setting->addParam(parameters.getRecordValue(QStringLiteral("Наименование"), record).toString(),
                          parameters.getRecordValue(QStringLiteral("Значение"), record).toString(),
                          parameters.getRecordValue(QStringLiteral("ПредставлениеПараметра"), record).toString(),
                          parameters.getRecordValue(QStringLiteral("Обязательный"), record).toBool());
    return setting;
}

DBSerial TaskRunnerProcedureBusinessLogic::createTaskBySetting(DBSerial settingId, const QVariantMap &values)
{
    if (settingId == 0)
        return 0;
    const std::unique_ptr<TaskSettingObject> setting = readTaskSetting(settingId);
    // A value given by the caller replaces the setting's value of that
    // parameter (its type part stays); names the setting does not declare
    // are left out.
    QList<ParameterTask> parameters = setting->parameterList;
    // The list is a copy, so the changes reach writeTask through parameters while
    // setting->parameterList stays as read.
    for (ParameterTask &parameter : parameters) {
        // Tests for the key and not for a filled value: an empty string given by the caller still
        // replaces the setting's value.
        if (!values.contains(parameter.name))
            continue;
        const QString value = values.value(parameter.name).toString();
        // The old typeValue is passed in because it carries the type part. The view is set to the
        // same new text, or the parameter would go on showing the replaced value. With {"A": "5"},
        // parameter A gets view "5" and the others stay unchanged.
        parameter.typeValue = ParameterTask::withValue(parameter.typeValue, value);
        parameter.view = value;
    }
    // Read once, so that the planned time and the time in the task's name agree even if the second
    // changes in between. In the format MM is the month and mm the minutes, and hh without an
    // AM/PM mark counts 24 hours.
    const QDateTime now = QDateTime::currentDateTime();
    const zvtask::TaskStatuses statuses = zvtask::readTaskStatuses();
    // The row starts in the new status, the one executeTask must find to be able to claim the
    // task.
    return zvtask::writeTask(*setting, now, now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")), parameters,
                             statuses.newId, now);
}

// Everything the run needs is read and checked before the claim, so an early return leaves the
// task's status untouched.
QString TaskRunnerProcedureBusinessLogic::executeTask(DBSerial taskId)
{
    if (!queryExecutor || taskId == 0)
        return taskIsNull;
    const QueryResult found = metaQuery(
        QStringLiteral("SELECT Задачи.Код AS Код, Задачи.ПлановаяДатаИВремя AS ПлановаяДатаИВремя, Задачи.Наименование "
                       "AS Наименование, Задачи.Настройка.Код AS Настройка FROM Справочник.Задачи AS Задачи WHERE "
                       "Задачи.Код = :taskId ORDER BY Задачи.ПлановаяДатаИВремя "),
        QStringList{QStringLiteral("Код"), QStringLiteral("ПлановаяДатаИВремя"), QStringLiteral("Наименование"),
                    QStringLiteral("Настройка")},
        QueryBindValueList{QueryBindValue(QStringLiteral("taskId"), QVariant::fromValue<quint64>(taskId))});
    // Stays null until a row with a setting is found, which lets one check below cover a failed
    // query, no row and a row without a setting.
    std::unique_ptr<TaskObject> task;
    if (found.result) {
        for (const QVariant &record : found.records) {
            const DBSerial settingId = found.getRecordValue(QStringLiteral("Настройка"), record).toULongLong();
            // The scripts belong to the setting, so a task without one has nothing to run.
            if (settingId == 0)
                continue;
            const std::unique_ptr<TaskSettingObject> setting = readTaskSetting(settingId);
            task = std::make_unique<TaskObject>(
                found.getRecordValue(QStringLiteral("Код"), record).toULongLong(),
                found.getRecordValue(QStringLiteral("Наименование"), record).toString(),
                found.getRecordValue(QStringLiteral("ПлановаяДатаИВремя"), record).toDateTime(), setting.get());
            // This parameter is not among the rows read below: it hands the setting's id, as
            // decimal text, to the run and is added before them.
            task->addParam(QStringLiteral("idSetting"), QString::number(settingId), QStringLiteral("idSetting"), true);
            break;
        }
    }
    if (!task)
        return taskIsNull;
    // Reads the task's own parameter rows and not the setting's, so values replaced in
    // createTaskBySetting reach the run.
    const QueryResult parameters = metaQuery(
        QStringLiteral("SELECT ПараметрыЗадачи.Ссылка AS Ссылка, ПараметрыЗадачи.Наименование AS Наименование, "
                       "ПараметрыЗадачи.Обязательный AS Обязательный, ПараметрыЗадачи.УХ_П_Значение AS "
                       "ПредставлениеПараметра, ПараметрыЗадачи.УХ_З_Значение AS Значение FROM "
                       "Справочник.ПараметрыЗадачи AS ПараметрыЗадачи WHERE ПараметрыЗадачи.Ссылка = :taskId ORDER BY "
                       "ПараметрыЗадачи.Код "),
        QStringList{QStringLiteral("Ссылка"), QStringLiteral("Наименование"), QStringLiteral("Обязательный"),
                    QStringLiteral("ПредставлениеПараметра"), QStringLiteral("Значение")},
        QueryBindValueList{QueryBindValue(QStringLiteral("taskId"), QVariant::fromValue<quint64>(taskId))});
    if (parameters.result) {
        for (const QVariant &record : parameters.records)
            task->addParam(parameters.getRecordValue(QStringLiteral("Наименование"), record).toString(),
                           parameters.getRecordValue(QStringLiteral("Значение"), record).toString(),
                           parameters.getRecordValue(QStringLiteral("ПредставлениеПараметра"), record).toString(),
                           parameters.getRecordValue(QStringLiteral("Обязательный"), record).toBool());
    }

    // Taken here or not at all: a task the daemon, another program or an
    // earlier call took (or finished) is not run again.
    const zvtask::TaskStatuses statuses = zvtask::readTaskStatuses();
    // Without the new or the running status no task can be taken, and
    // without the done or the error status its outcome could not be
    // recorded: it is not taken, and the message names the status the
    // model lacks.
    if (!statuses.claimable()) {
        const QString missing = statuses.missing();
        ZV_LOG(Log::ErrorMessages) << "TaskRunnerProcedureBusinessLogic::executeTask: no task status" << missing;
        return QStringLiteral("В модели статусов задач нет статуса «%1»: задача не выполнена").arg(missing);
    }
    // The caller gets the same text as for an unknown id; the log line with the id is what tells
    // the two apart.
    if (!zvtask::claimTask(task->id, statuses)) {
        ZV_LOG(Log::AppMessages) << "TaskRunnerProcedureBusinessLogic::executeTask: task not new" << task->id;
        return taskIsNull;
    }
    // Uses the statuses checked above and does not read them again, so the outcome is recorded
    // with the ids that passed the check.
    zvtask::runClaimedTask(task.get(), zvtask::authorOfSetting(task->settingId, task->author), statuses);
    return task->resultExecuteText;
}

void TaskRunnerProcedureBusinessLogic::showResult(const QString &text)
{
    // Without systemUtils the text is dropped, although the task may already have run.
    if (!systemUtils)
        return;
    const QString title = QStringLiteral("Информация");
    // A text of 300 characters is shown whole; one of 301 becomes 295 plus the four of " ...", 299
    // in all, with the full text in the third argument.
    if (text.size() <= 300)
        systemUtils->showInformationMessage(text, QString(), QString(), title, 60);
    else
        systemUtils->showInformationMessage(text.left(295) + QStringLiteral(" ..."), QString(), text, title, 60);
}

QString TaskRunnerProcedureBusinessLogicCreator::getDestinationPurpose()
{
    // Looked up on every call, so the answer is an empty string for as long as objectHelper is
    // null.
    return objectHelper ? objectHelper->getObjectTypeAlias(QStringLiteral("procedure")) : QString();
}

QString TaskRunnerProcedureBusinessLogicCreator::getDestinationAlias()
{
    return QStringLiteral("Tasks");
}

BaseBusinessLogic *TaskRunnerProcedureBusinessLogicCreator::create(const ObjectHelper::ObjectInfo &objectInfo,
                                                                   const ObjectHelper::ObjectInfo &parentObjectInfo)
{
    // The new object gets no parent and no pointer to it is kept here, so its lifetime is up to
    // the caller.
    return new TaskRunnerProcedureBusinessLogic(objectInfo, parentObjectInfo);
}
