// The task daemon: loading the task settings and their parameters, the
// schedule matcher, and the query of the tasks that already exist.

#include "taskdaemon.h"
#include "taskdaemon_p.h"

#include "dbutils.h"
#include "log.h"
#include "objecthelper.h"
#include "optionvalues.h"
#include "queryexecutor.h"

namespace {

using QueryExecutor::QueryParams;
using QueryExecutor::QueryResult;

// Loads the active settings into memory and answers the questions the scheduler asks about them.
// checkSettingTasks reads settings and then their parameters through run, replaces the settings
// list and rebuilds the watched aliases and the author cache along with it. scheduleFieldTakes and
// the functions for the start of a day, hour or minute hold the calendar rules, and the daemon's
// slots pass on to them. getTasks looks up the tasks of the settings currently in the list, so it
// depends on a load having come first.
QueryResult run(const QString &text, const QStringList &fields, const QueryBindValueList &binds = {})
{
    return queryExecutor->execQuery(text, QueryParams(3, fields), false, binds, QueryBindValueList(), true, false,
                                    DBUtils::defaultConnectionName);
}

} // namespace

// Replaces the whole list instead of updating it. The new rows are read first and the old settings
// released afterwards; when the query gives no result, the list stays empty until the next load.
void TaskDaemon::checkSettingTasks()
{
    ZV_LOG(Log::AppMessages) << "checkSettingTasks:begin";
    // 5 days when empty; below 1 or no number, with a log line.
    const QString periodName = QStringLiteral("ПериодПланировщика");
    schedulerPeriodDays = objectHelper ? zvoptionvalues::wholeNumberOption(
                                             periodName, objectHelper->getOptionValue(periodName, QVariant()), 5,
                                             "TaskDaemon")
                                       : 5;
    // Settings are taken when they start no later than now plus the period and have not ended yet.
    // With 5 days at 10 March 14:37, one starting on 15 March at 14:00 is loaded, while one
    // starting on 16 March waits for a later load.
    const QDateTime now = currentDateTime();

    // The names repeat the aliases of the select and are the keys used to read each record, so the
    // three have to change together.
    const QStringList fields{
        QStringLiteral("Код"),         QStringLiteral("Наименование"),
        QStringLiteral("Описание"),    QStringLiteral("Час"),
        QStringLiteral("Минута"),      QStringLiteral("День"),
        QStringLiteral("Автор"),       QStringLiteral("Месяц"),
        QStringLiteral("ДеньНедели"),  QStringLiteral("ДатаИВремяНачалаВыполнения"),
        QStringLiteral("ДатаИВремяОкончанияВыполнения"), QStringLiteral("ПериодЗапускаСкрипта"),
        QStringLiteral("СкриптСозданияЗадач"), QStringLiteral("СкриптПередВыполнением"),
        QStringLiteral("СкриптЗадачи"), QStringLiteral("СкриптПослеВыполнения"),
        QStringLiteral("СпособСоздания"), QStringLiteral("СпособВыполнения"),
        QStringLiteral("МаксимальноеКоличествоСоздаваемыхЗадач"), QStringLiteral("ПсевдонимОбъекта")};
    QueryResult result;
    if (queryExecutor) {
        Busy busy(this);
        // The bounds go to the database as typed date-times, never as text
        // that its date style could read month first.
        result = run(QStringLiteral(
                         "SELECT Настройка.Код AS Код, Настройка.Наименование AS Наименование, Настройка.Описание AS "
                         "Описание, Настройка.Час AS Час, Настройка.Минута AS Минута, Настройка.День AS День, "
                         "Настройка.Автор AS Автор, Настройка.Месяц AS Месяц, Настройка.ДеньНедели AS ДеньНедели, "
                         "Настройка.ДатаИВремяНачалаВыполнения AS ДатаИВремяНачалаВыполнения, "
                         "Настройка.ДатаИВремяОкончанияВыполнения AS ДатаИВремяОкончанияВыполнения, "
                         "Настройка.ПериодЗапускаСкрипта AS ПериодЗапускаСкрипта, Настройка.СкриптСозданияЗадач AS "
                         "СкриптСозданияЗадач, Настройка.СкриптПередВыполнением AS СкриптПередВыполнением, "
                         "Настройка.СкриптЗадачи AS СкриптЗадачи, Настройка.СкриптПослеВыполнения AS "
                         "СкриптПослеВыполнения, Настройка.СпособСоздания.Аббревиатура AS СпособСоздания, "
                         "Настройка.СпособВыполнения.Аббревиатура AS СпособВыполнения, "
                         "Настройка.МаксимальноеКоличествоСоздаваемыхЗадач AS МаксимальноеКоличествоСоздаваемыхЗадач, "
                         "Настройка.ПсевдонимОбъекта AS ПсевдонимОбъекта FROM Справочник.НастройкиФормированияЗадач "
                         "AS Настройка WHERE Настройка.Активность = TRUE AND "
                         "Настройка.ДатаИВремяНачалаВыполнения <= :date1 AND case when "
                         "Настройка.ДатаИВремяОкончанияВыполнения is null then true else "
                         "Настройка.ДатаИВремяОкончанияВыполнения >= :date2 end AND Настройка.ПризнакГруппы = FALSE "
                         "AND Настройка.СпособСоздания.Аббревиатура IN ('П','Р','С','И') "),
                     fields,
                     QueryBindValueList{QueryBindValue(QStringLiteral("date1"), now.addDays(schedulerPeriodDays)),
                                        QueryBindValue(QStringLiteral("date2"), now)});
    }

    // A slot such as createTasks may be walking its own copy of the old list, so the old objects
    // are handed to releaseSettings and not deleted here.
    releaseSettings(settings);
    watchedAliases.clear();
    // Emptied with the settings, so a load is also the point at which a changed author or a
    // withdrawn right is noticed; the loop below fills the cache again.
    authors.clear();
    QStringList ids;
    if (result.result) {
        for (const QVariant &record : qAsConst(result.records)) {
            // A null column reads as an empty string. For a schedule field that means it takes no
            // value, which is different from "*".
            auto text = [&](const char *field) {
                return result.getRecordValue(QString::fromUtf8(field), record).toString();
            };
            auto *setting = new TaskSettingObject(result.getRecordValue(QStringLiteral("Код"), record).toULongLong());
            ids.append(QString::number(setting->id));
            setting->name = text("Наименование");
            setting->description = text("Описание");
            setting->creationMethod = text("СпособСоздания");
            setting->author = result.getRecordValue(QStringLiteral("Автор"), record).toULongLong();
            setting->maxTasksToCreate =
                result.getRecordValue(QStringLiteral("МаксимальноеКоличествоСоздаваемыхЗадач"), record).toInt();
            // Null and text that is no number also read as 0 and get 5. A negative maximum is
            // kept, and createTasks then finds no room for the setting.
            if (setting->maxTasksToCreate == 0)
                setting->maxTasksToCreate = 5;
            setting->creationScript = text("СкриптСозданияЗадач");
            setting->scriptRunPeriod = text("ПериодЗапускаСкрипта");
            setting->objectAlias = text("ПсевдонимОбъекта");
            setting->scriptBefore = text("СкриптПередВыполнением");
            setting->scriptTask = text("СкриптЗадачи");
            setting->scriptAfter = text("СкриптПослеВыполнения");
            setting->day = text("День");
            setting->dayOfWeek = text("ДеньНедели");
            setting->month = text("Месяц");
            setting->hour = text("Час");
            setting->minute = text("Минута");
            setting->startDateTime =
                result.getRecordValue(QStringLiteral("ДатаИВремяНачалаВыполнения"), record).toDateTime();
            // A null end gives an invalid date-time, which scheduleMinutes reads as no end.
            setting->endDateTime =
                result.getRecordValue(QStringLiteral("ДатаИВремяОкончанияВыполнения"), record).toDateTime();
            // A setting whose author may not run code is not taken: no
            // task is made from it and none of its scripts runs.
            if (!authorOf(setting->id, setting->author).mayRunCode) {
                ZV_LOG(Log::ErrorMessages) << "checkSettingTasks: setting" << setting->id
                                           << "not run: its author" << setting->author
                                           << "holds no right to run code";
                // The id was appended last, so this drops exactly the rejected setting and keeps
                // ids in step with the settings that stay; the parameter query is built from ids.
                ids.removeLast();
                delete setting;
                continue;
            }
            // Two settings that watch the same object put its alias in the list twice.
            if (setting->creationMethod == zvtask::methodOnChange && !setting->objectAlias.isEmpty())
                watchedAliases.append(setting->objectAlias);
            settings.append(setting);
        }
    }
    ZV_LOG(Log::AppMessages) << "checkSettingTasks: tasksetting.size=" << ids.size()
                             << "listAbleChange.size=" << watchedAliases.size();
    // Without ids the IN list of the next query would be empty, which is not valid SQL.
    if (ids.isEmpty() || !queryExecutor)
        return;

    // The ids are numbers the daemon itself formatted.
    Busy busy(this);
    // One query fetches the parameters of all settings, and the loop below hands each row to its
    // owner. If it fails, the settings are already in the list and stay there without parameters.
    const QueryResult parameters =
        run(QStringLiteral("SELECT ПараметрыНастройки.Ссылка AS Ссылка, ПараметрыНастройки.Наименование AS "
                           "Наименование, ПараметрыНастройки.Обязательный AS Обязательный, "
                           "ПараметрыНастройки.УХ_П_Значение AS ПредставлениеПараметра, ПараметрыНастройки.УХ_З_Значение "
                           "AS Значение FROM Справочник.ПараметрыДляВыполненияЗадач AS ПараметрыНастройки WHERE "
                           "ПараметрыНастройки.Ссылка IN (%1) ORDER BY ПараметрыНастройки.Ссылка")
                .arg(ids.join(QLatin1Char(','))),
            QStringList{QStringLiteral("Ссылка"), QStringLiteral("Наименование"), QStringLiteral("Обязательный"),
                        QStringLiteral("ПредставлениеПараметра"), QStringLiteral("Значение")});
    if (!parameters.result)
        return;
    for (const QVariant &record : parameters.records) {
        const DBSerial owner = parameters.getRecordValue(QStringLiteral("Ссылка"), record).toULongLong();
        // Ids are unique in the list, so the first match is the owner and the search can stop.
        for (TaskSettingObject *setting : qAsConst(settings)) {
            if (setting->id != owner)
                continue;
            setting->addParam(parameters.getRecordValue(QStringLiteral("Наименование"), record).toString(),
                              parameters.getRecordValue(QStringLiteral("Значение"), record).toString(),
                              parameters.getRecordValue(QStringLiteral("ПредставлениеПараметра"), record).toString(),
                              parameters.getRecordValue(QStringLiteral("Обязательный"), record).toBool());
            break;
        }
    }
}

// Compares one calendar value with the comma-separated parts of a field, from left to right. An
// empty field has one empty part, which matches no value.
bool zvtask::scheduleFieldTakes(int paramF, const QString &paramP)
{
    const QStringList parts = paramP.split(QLatin1Char(','));
    const QString value = QString::number(paramF);
    for (const QString &part : parts) {
        // The comparison is by text, so the number has to be written as QString::number writes it:
        // "5" takes 5, while "05" and " 5" do not.
        if (part == QLatin1String("*") || part == value)
            return true;
        if (part.startsWith(QLatin1String("*/"))) {
            bool ok = false;
            const int step = part.mid(2).toInt(&ok);
            return ok && step != 0 && paramF % step == 0;
        }
        if (part.contains(QLatin1Char('-'))) {
            const QStringList bounds = part.split(QLatin1Char('-'));
            bool okLow = false;
            bool okHigh = false;
            // Both bounds must be numbers and there must be exactly two; "1-2-3" leaves the ok
            // flags false.
            const int low = bounds.size() == 2 ? bounds.at(0).toInt(&okLow) : 0;
            const int high = bounds.size() == 2 ? bounds.at(1).toInt(&okHigh) : 0;
            if (!okLow || !okHigh)
                return false;
            // Both ends belong to the range: "9-17" takes 9 and 17. A range does not wrap around,
            // so "22-3" takes nothing.
            if (low <= paramF && paramF <= high)
                return true;
        }
    }
    return false;
}

// The starts are instants that exist: a day whose midnight a clock change
// skips starts at its first wall-clock time, and the hour and the minute
// are found by going back the moment's own minutes, seconds and
// milliseconds, so a repeated hour keeps its offset and a clock with
// milliseconds gives the whole minute.
QDateTime zvtask::beginOfDay(const QDateTime &day)
{
    return day.date().startOfDay(Qt::LocalTime);
}

// At 14:37:20.500 it goes back 37 * 60000 + 20 * 1000 + 500 = 2240500 ms and lands on
// 14:00:00.000.
QDateTime zvtask::beginOfHour(const QDateTime &day)
{
    const QTime time = day.time();
    return day.addMSecs(-qint64(time.minute() * 60000 + time.second() * 1000 + time.msec()));
}

// Works like beginOfHour but keeps the minutes: 14:37:20.500 goes back 20500 ms to 14:37:00.000.
// Planned minutes and their hashes depend on this exact zero.
QDateTime zvtask::beginOfMinute(const QDateTime &moment)
{
    const QTime time = moment.time();
    return moment.addMSecs(-qint64(time.second() * 1000 + time.msec()));
}

bool TaskDaemon::checkParamShed(int paramF, const QString &paramP)
{
    return zvtask::scheduleFieldTakes(paramF, paramP);
}

QDateTime TaskDaemon::getBeginDay(const QDateTime &day)
{
    return zvtask::beginOfDay(day);
}

QDateTime TaskDaemon::getBeginHour(const QDateTime &day)
{
    return zvtask::beginOfHour(day);
}

// Adds to the two maps without clearing them, so callers pass empty ones. tasksIDs receives the
// hashes of the tasks by setting, tasksNew the number of those in the new status. With no settings
// or a failed query both stay as they were.
void TaskDaemon::getTasks(QDateTime date1, QDateTime date2, QHash<DBSerial, QStringList> &tasksIDs,
                          QHash<DBSerial, int> &tasksNew)
{
    QStringList ids;
    for (const TaskSettingObject *setting : qAsConst(settings))
        ids.append(QString::number(setting->id));
    if (ids.isEmpty() || !queryExecutor)
        return;
    // An invalid date drops its condition from the text. The bounds apply to periodic settings
    // alone; for the others the query returns their tasks of any time, which one-time settings
    // need to see that their task was created long ago.
    const QString lower = date1.isValid() ? QStringLiteral(" AND Задачи.ПлановаяДатаИВремя >= :date1 ") : QString();
    const QString upper = date2.isValid() ? QStringLiteral(" AND Задачи.ПлановаяДатаИВремя <= :date2 ") : QString();
    QueryBindValueList binds;
    // A value is bound under the same test that puts its placeholder into the text, so the two
    // stay matched.
    if (date1.isValid())
        binds.append(QueryBindValue(QStringLiteral("date1"), date1));
    if (date2.isValid())
        binds.append(QueryBindValue(QStringLiteral("date2"), date2));
    Busy busy(this);
    const QueryResult result = run(
        QStringLiteral("SELECT Задачи.Хеш AS Хеш, Задачи.Настройка AS Настройка, Задачи.Статус.КодСтатуса AS "
                       "КодСтатуса FROM Справочник.Задачи AS Задачи WHERE Задачи.Настройка IN (%1) AND ( "
                       "(Задачи.Настройка.СпособСоздания.Аббревиатура = 'П' %2 %3)  OR "
                       "Задачи.Настройка.СпособСоздания.Аббревиатура != 'П' ) ")
            .arg(ids.join(QLatin1Char(',')), lower, upper),
        QStringList{QStringLiteral("Хеш"), QStringLiteral("Настройка"), QStringLiteral("КодСтатуса")}, binds);
    if (!result.result)
        return;
    for (const QVariant &record : result.records) {
        const DBSerial setting = result.getRecordValue(QStringLiteral("Настройка"), record).toULongLong();
        // The entry is made even when the hash is empty, and createTasks relies on its presence
        // for one-time settings. Tasks of every status are listed, so a finished one still blocks
        // its hash.
        tasksIDs[setting].append(result.getRecordValue(QStringLiteral("Хеш"), record).toString());
        // A setting without new tasks gets no entry here; createTasks reads that as 0.
        if (result.getRecordValue(QStringLiteral("КодСтатуса"), record).toString() == zvtask::newStatusCode)
            ++tasksNew[setting];
    }
}
