// The single-task path shared by the task daemon and the tasks procedure.

#include "taskrun.h"
#include "taskdaemon_p.h"

#include "basebusinesslogic.h"
#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "queryexecutor.h"
#include "scripthelper.h"

namespace zvtask {

namespace {

using QueryExecutor::QueryParams;
using QueryExecutor::QueryResult;

// These aliases open the dictionaries through objectDataHelper. The part after the dot is also the
// prefix in the refresh filters below ("Справочник.Задачи" and "Задачи.Код = 0"), so both have to
// change together.
const QString tasksAlias = QStringLiteral("Справочник.Задачи");
const QString indicatorsAlias = QStringLiteral("Справочник.ПоказателиРесурсов");
const QString taskParametersAlias = QStringLiteral("Справочник.ПараметрыЗадачи");
const QString anyTypeIndicator = QStringLiteral("ПроизвольныйТипБезРедактирования");

// A task's scripts get the task itself, also when its author runs at the
// limited level.
[[maybe_unused]] const bool taskListed = [] {
    // This runs during static initialization, so the class is registered before a task script
    // starts. The bool exists only to give the call a place to run.
    ScriptHelper::registerReachable(&TaskObject::staticMetaObject, ScriptHelper::limitedLevel);
    return true;
}();

// Runs one script and records a failure in the task instead of returning it. A syntax error keeps
// the script from starting at all. A failure during the run shows as a false flag afterwards,
// lowered by the slot that runTaskScripts connects or by the script itself through the property.
void runTaskScript(TaskObject *task, const QString &script, QVariantMap &globals, const QVariantMap &options,
                   const QString &syntaxErrorText, const QString &failureText)
{
    // After an earlier failure (only the after-execution script runs then)
    // the first failure's text stands. The script sees the flag as the
    // steps before it left it, and the flag it leaves decides the status.
    const bool before = task->resultExecuteSuccessful;
    // The wrapper gives executeScript a function to call by name and lets a script use return at
    // its top level. The line break before the brace keeps a closing "//" comment in the script
    // from swallowing it.
    const QString text = QStringLiteral("function main(){\n%1\n}").arg(script);
    if (!scriptHelper->checkSyntax(text)) {
        task->resultExecuteSuccessful = false;
        if (before)
            task->resultExecuteText = syntaxErrorText;
        return;
    }
    // The script gets a pointer, not a copy, so what it sets on objectTask lands in the very task
    // whose outcome is written later.
    globals.insert(QStringLiteral("objectTask"), QVariant::fromValue<QObject *>(task));
    scriptHelper->executeScript(QStringLiteral("main"), text, globals, QVariantMap(), options);
    // On the first failure this text replaces whatever the script itself put into
    // resultExecuteText. After a successful run the script's own text stays.
    if (!task->resultExecuteSuccessful && before)
        task->resultExecuteText = failureText;
}

// Runs the scripts in the order before, main, after, and skips empty ones. If the first fails, the
// main one is left out, but the last still runs and can see the false flag. With all three empty
// the flag stays as it came, so a task that arrives with it true counts as successful.
void runTaskScripts(TaskObject *task, const TaskAuthor &author)
{
    QVariantMap globals{
        {QStringLiteral("objectDataHelper"),
         QVariant::fromValue<QObject *>(scriptHelper->getModuleObject(QStringLiteral("objectDataHelper")))}};
    const QVariantMap options{{QStringLiteral("simpleSyntax"), true}};
    // The scope object lives until the function returns, so all three scripts run inside it. As an
    // unnamed temporary it would end on this very line.
    const AuthorScope actingAsAuthor(author);
    // scriptHelper is shared and outlives a single task, so the connection is made for this run
    // and undone at the end. Left in place, an exception in a later task's script would lower this
    // task's flag too. qOverload picks the signal that carries the engine, matching the slot.
    const QMetaObject::Connection failures =
        QObject::connect(scriptHelper, qOverload<QScriptEngine *>(&ScriptHelper::exceptionCatched), task,
                         &TaskObject::exceptionCatchedScript);
    if (!task->scriptBefore.isEmpty())
        runTaskScript(task, task->scriptBefore, globals, options,
                      QStringLiteral("Синтаксическая ошибка скрипта \"Перед выполнением\""),
                      QStringLiteral("Ошибка выполнения скрипта \"Перед выполнением\""));
    if (task->resultExecuteSuccessful && !task->scriptTask.isEmpty())
        runTaskScript(task, task->scriptTask, globals, options,
                      QStringLiteral("Синтаксическая ошибка основного скрипта задачи"),
                      QStringLiteral("Ошибка выполнения основного скрипта задачи"));
    if (!task->scriptAfter.isEmpty())
        runTaskScript(task, task->scriptAfter, globals, options,
                      QStringLiteral("Синтаксическая ошибка скрипта \"После выполнения\""),
                      QStringLiteral("Ошибка выполнения скрипта \"После выполнения\""));
    QObject::disconnect(failures);
}

} // namespace

// Gives back whatever was found. An id of 0 means the status is not known, be it for a failed
// query, a missing model or a missing row, so a caller has to look at the ids before using them.
TaskStatuses readTaskStatuses()
{
    TaskStatuses found;
    if (!queryExecutor)
        return found;
    // The status model of the tasks, then its statuses.
    const QueryResult model = queryExecutor->execQuery(
        QStringLiteral("SELECT Модели.Код AS Код FROM Справочник.СтатусныеМодели AS Модели "
                       "WHERE Модели.Наименование = :model"),
        QueryParams(3, QStringList{QStringLiteral("Код")}), false,
        QueryBindValueList{QueryBindValue(QStringLiteral("model"), statusModel)}, QueryBindValueList(), true, false,
        DBUtils::defaultConnectionName);
    if (!model.result || model.isEmpty())
        return found;
    // The emptiness check above has to come first, as first() may not be called on an empty list.
    // If several models bear the name, the first record decides.
    const quint64 modelId = model.getRecordValue(QStringLiteral("Код"), model.records.first()).toULongLong();
    const QStringList fields{QStringLiteral("Код"), QStringLiteral("Наименование"), QStringLiteral("КодСтатуса")};
    const QueryResult statuses = queryExecutor->execQuery(
        QStringLiteral("SELECT Статусы.Код AS Код, Статусы.Наименование AS Наименование, Статусы.КодСтатуса AS "
                       "КодСтатуса FROM Справочник.Статусы AS Статусы WHERE Статусы.СтатуснаяМодель = :model "
                       "ORDER BY Статусы.Код"),
        QueryParams(3, fields), false,
        QueryBindValueList{QueryBindValue(QStringLiteral("model"), QVariant::fromValue<quint64>(modelId))},
        QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    if (!statuses.result)
        return found;
    // A status is known by its status code, which a rename keeps; a row
    // without a code (a model a project filled without them) by its name.
    // The first row of a code wins.
    struct Wanted
    {
        QString code;
        QString name;
        // A pointer to member says which id a match fills, so one loop serves all four statuses.
        DBSerial TaskStatuses::*id;
    };
    const Wanted wanted[] = {{newStatusCode, statusNewName, &TaskStatuses::newId},
                             {runningStatusCode, statusRunning, &TaskStatuses::runningId},
                             {doneStatusCode, statusDone, &TaskStatuses::doneId},
                             {errorStatusCode, statusError, &TaskStatuses::errorId}};
    for (const QVariant &record : statuses.records) {
        const DBSerial id = statuses.getRecordValue(QStringLiteral("Код"), record).toULongLong();
        const QString name = statuses.getRecordValue(QStringLiteral("Наименование"), record).toString();
        // A code made up of blanks becomes empty here and so falls back on the name.
        const QString code = statuses.getRecordValue(QStringLiteral("КодСтатуса"), record).toString().trimmed();
        for (const Wanted &status : wanted) {
            // A row with doneStatusCode fills doneId whatever its name, and so does a row with no
            // code named statusDone. A row with some other code and that same name does not match.
            // Because the query sorts by Код, the row kept by the test for 0 is the one with the
            // smallest id.
            if (found.*status.id == 0 && (code.isEmpty() ? name == status.name : code == status.code))
                found.*status.id = id;
        }
    }
    return found;
}

// Names the first status without an id, in the order a task passes through them; an empty string
// means all four are known. With runningId and errorId both 0, only statusRunning is reported.
QString TaskStatuses::missing() const
{
    if (newId == 0)
        return statusNewName;
    if (runningId == 0)
        return statusRunning;
    if (doneId == 0)
        return statusDone;
    if (errorId == 0)
        return statusError;
    return QString();
}

// Stores one task with its parameter rows and returns the new id, or 0 on failure. The checks
// before startTransaction can simply return. Each early return after it must roll back first, or
// the transaction would stay open on the default connection.
DBSerial writeTask(const TaskSettingObject &setting, const QDateTime &planned, const QString &hash,
                   const QList<ParameterTask> &parameters, DBSerial statusNew, const QDateTime &now)
{
    if (!objectDataHelper || !dbUtils)
        return 0;
    ObjectDataUnit *tasks = objectDataHelper->getContentDataUnitOnMetaAlias(tasksAlias, true);
    if (!tasks) {
        ZV_LOG(Log::ErrorMessages) << "createTask: not found dict" << "Задачи";
        return 0;
    }
    ObjectDataUnit *indicators = objectDataHelper->getContentDataUnitOnMetaAlias(indicatorsAlias, true);
    if (!indicators) {
        ZV_LOG(Log::ErrorMessages) << "createTask: not found dict" << "ПоказателиРесурсов";
        return 0;
    }
    indicators->refresh(QStringList{QStringLiteral("ПоказателиРесурсов.Алиас = '%1'").arg(anyTypeIndicator)});
    const quint64 indicatorId =
        indicators->getDataItemsCount() > 0 ? indicators->getObjectFieldValue(QStringLiteral("Код"), 0).toULongLong()
                                            : 0;
    // The id goes into the parameter rows, yet it is demanded even when there are no parameters:
    // without this indicator no task is created.
    if (indicatorId == 0) {
        ZV_LOG(Log::ErrorMessages) << "createTask: not found indicators" << anyTypeIndicator;
        return 0;
    }

    // Only the structure of the unit is needed here, not its rows.
    tasks->refresh(QStringList{QStringLiteral("Задачи.Код = 0")}, QStringList(), QStringList(), QStringList(), false);
    // The single row 0 carries the values set below. insertObject receives them through
    // getObjectFieldsWithValues(0), so a field has to be set before that call to be stored.
    tasks->setDataItemsCount(1, true);
    tasks->setObjectFieldValue(QStringLiteral("Наименование"), setting.name, 0);
    tasks->setObjectFieldValue(QStringLiteral("Настройка"), QVariant::fromValue<quint64>(setting.id), 0);
    tasks->setObjectFieldValue(QStringLiteral("ПлановаяДатаИВремя"), planned, 0);
    tasks->setObjectFieldValue(QStringLiteral("Хеш"), hash, 0);
    tasks->setObjectFieldValue(QStringLiteral("Автор"), QVariant::fromValue<quint64>(setting.author), 0);
    tasks->setObjectFieldValue(QStringLiteral("Комментарий"),
                               QStringLiteral("Создана автоматически %1").arg(now.toString(hashFormat)), 0);
    // A new task starts in the new status, whatever the dictionary's own
    // default says.
    if (statusNew != 0)
        tasks->setObjectFieldValue(QStringLiteral("Статус"), QVariant::fromValue<quint64>(statusNew), 0);

    if (!dbUtils->startTransaction(DBUtils::defaultConnectionName))
        return 0;
    quint64 taskId = 0;
    const ObjectOperationResult inserted =
        BaseBusinessLogic::insertObject(tasks, taskId, tasks->getObjectFieldsWithValues(0));
    // The parameter rows refer to the task by its id, so a reported success without an id is of no
    // use and is treated as a failure.
    if (inserted.result != QLatin1String("SUCCESS") || taskId == 0) {
        dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
        return 0;
    }
    if (!parameters.isEmpty()) {
        // The task row is already inserted at this point, inside the open transaction. A failure
        // from here on takes that row back as well, so a task is not left behind without its
        // parameters.
        ObjectDataUnit *taskParameters = objectDataHelper->getContentDataUnitOnMetaAlias(taskParametersAlias, true);
        if (!taskParameters) {
            dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
            return 0;
        }
        taskParameters->refresh(QStringList{QStringLiteral("ПараметрыЗадачи.Код = 0")}, QStringList(), QStringList(),
                                QStringList(), false);
        taskParameters->setDataItemsCount(parameters.size());
        QList<QList<FieldInfo>> rows;
        for (const ParameterTask &parameter : parameters) {
            // Each row starts from the dictionary's defaults, which remain for the fields not set
            // below.
            QList<FieldInfo> fields = taskParameters->getObjectFieldsWithDefaultValues();
            // Ties the row to its task. The id exists only after insertObject, which fixes the
            // order of the two inserts.
            ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Ссылка"), QVariant::fromValue<quint64>(taskId));
            ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Наименование"), parameter.name);
            ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("Обязательный"), parameter.isRequired);
            ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("УХ_П_Значение"), parameter.view);
            // The stored value goes in whole with its type prefix, as in "Строка#abc", while the
            // view has a field of its own.
            ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("УХ_З_Значение"), parameter.typeValue);
            ObjectDataUnit::setObjectFieldValue(fields, QStringLiteral("УХ_Н_Значение"),
                                                QVariant::fromValue<quint64>(indicatorId));
            rows.append(fields);
        }
        QList<quint64> ids;
        // All rows go in with one call, so a single result decides whether the transaction goes on
        // to the commit.
        const ObjectOperationResult stored =
            objectDataHelper->insertObjects(taskParameters->getDataPurpose(), ids, rows, false);
        if (stored.result != QLatin1String("SUCCESS")) {
            dbUtils->rollbackTransaction(DBUtils::defaultConnectionName);
            return 0;
        }
    }
    // A commit that does not come through (the connection lost on the
    // way) leaves nothing behind, so no id is handed out for it.
    return dbUtils->commitTransaction(DBUtils::defaultConnectionName) ? taskId : 0;
}

// Moves a task from new to running and returns true only to the run that did it. If two runs try
// the same task, the first changes one row and gets true; for the second the status no longer
// matches, no row changes, and it gets false and must leave the task alone.
bool claimTask(DBSerial taskId, const TaskStatuses &statuses)
{
    if (!queryExecutor || taskId == 0 || !statuses.claimable())
        return false;
    // One statement takes the task: it leaves the new status only here,
    // and only one run (of any daemon or program) sees its row change.
    const QueryResult claimed = queryExecutor->execQuery(
        QStringLiteral("UPDATE Задачи SET Статус = :running WHERE Код = :id AND Статус = :new"), QueryParams(0), false,
        QueryBindValueList{QueryBindValue(QStringLiteral("running"), QVariant::fromValue<quint64>(statuses.runningId)),
                           QueryBindValue(QStringLiteral("id"), QVariant::fromValue<quint64>(taskId)),
                           QueryBindValue(QStringLiteral("new"), QVariant::fromValue<quint64>(statuses.newId))},
        QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    // The statement can succeed without changing a row, so its result alone does not prove that
    // the task was taken.
    return claimed.result && claimed.rowsAffected == 1;
}

TaskAuthor authorOfSetting(DBSerial settingId, DBSerial statedAuthor)
{
    return readTaskAuthor(settingId, statedAuthor);
}

// Runs the scripts of a task and writes its outcome. It does not check the claim itself, so
// claimTask must have returned true before, or the same scripts could run twice. The return value
// tells whether the outcome was recorded, not whether the scripts succeeded: a failed task whose
// error status was written gives true.
bool runClaimedTask(TaskObject *task, const TaskAuthor &author, const TaskStatuses &statuses,
                    const std::function<QDateTime()> &clock)
{
    if (!task || !objectDataHelper || !scriptHelper)
        return false;
    // The scripts run as the setting's author, with his rights and his
    // script level; a setting written by a user who may not run code runs
    // nothing.
    if (!author.mayRunCode) {
        ZV_LOG(Log::ErrorMessages) << "executeTasks: task" << task->id << "not run: the author"
                                   << task->author << "of its setting holds no right to run code";
        // The refusal is handled like a failed run: the flag and the text lead the common path
        // below to write the error status, so the task does not stay in the running one.
        task->resultExecuteSuccessful = false;
        task->resultExecuteText = authorMayNotRunCode;
    } else {
        runTaskScripts(task, author);
    }
    // The end of the task: after its scripts, however long they worked.
    const QDateTime ended = clock ? clock() : QDateTime::currentDateTime();

    // By now the scripts have done their work, so false from here on means only that the outcome
    // was not stored. What the scripts changed is not undone here.
    ObjectDataUnit *unit = objectDataHelper->getContentDataUnitOnMetaAlias(tasksAlias, true);
    if (!unit)
        return false;
    unit->refresh(QStringList{QStringLiteral("Задачи.Код=%1").arg(task->id)});
    // The row is read after the scripts, so it may have been deleted while they ran; then there is
    // nothing to write to.
    if (unit->getDataItemsCount() == 0)
        return false;
    // The standard text only fills a gap: a recorded failure or a text set by a script takes
    // precedence.
    if (task->resultExecuteText.isEmpty())
        task->resultExecuteText = task->resultExecuteSuccessful ? QStringLiteral("Задача выполнена успешно")
                                                                : QStringLiteral("Ошибка выполнения задачи");
    // The three fields of the outcome alone are written: the row's other
    // fields, read a moment before, may meanwhile have been changed by
    // another session.
    QList<FieldInfo> written = unit->getObjectFieldsWithValues(
        0, {QStringLiteral("Статус"), QStringLiteral("ФактическаяДатаИВремя"), QStringLiteral("КомментарийВыполнения")});
    ObjectDataUnit::setObjectFieldValue(
        written, QStringLiteral("Статус"),
        QVariant::fromValue<quint64>(task->resultExecuteSuccessful ? statuses.doneId : statuses.errorId));
    ObjectDataUnit::setObjectFieldValue(written, QStringLiteral("ФактическаяДатаИВремя"), ended);
    ObjectDataUnit::setObjectFieldValue(written, QStringLiteral("КомментарийВыполнения"), task->resultExecuteText);
    const ObjectOperationResult updated =
        objectDataHelper->updateObject(unit->getDataPurpose(), task->id, written, false);
    if (updated.result != QLatin1String("SUCCESS")) {
        // The task stays running and nothing else would say why: its
        // text says the outcome is not recorded, never that it succeeded.
        ZV_LOG(Log::ErrorMessages) << "executeTasks: the outcome of task" << task->id
                                   << "was not written:" << updated.errorMessage << updated.detailErrorMessage;
        // The reason falls back from the message to the detail and then to a fixed phrase, so the
        // text never ends at its colon. With an empty message and the detail "x" it reads "Исход
        // задачи не записан: x".
        QString reason = !updated.errorMessage.isEmpty() ? updated.errorMessage : updated.detailErrorMessage;
        if (reason.isEmpty())
            reason = QStringLiteral("база данных не приняла запись");
        // This changes the object in memory only, replacing even a success text; the row in the
        // database is not written again.
        task->resultExecuteText = QStringLiteral("Исход задачи не записан: %1").arg(reason);
        return false;
    }
    return true;
}

} // namespace zvtask
