/*
 * Holds the in-memory records of tasks and task settings and the parameter list both share. A
 * parameter call goes from the record to TaskParameters, which searches the list by name, and
 * ParameterTask then cuts or rebuilds the text around the separator. The records are QObjects, so
 * their copies are spelled out field by field and have no parent. Each record also has a slot for
 * script exceptions that lowers a success flag; the flag starts true and is read after the scripts
 * have run.
 */
#include "taskobjects.h"

namespace {
const QChar separator = QLatin1Char('#');
}

// ---- ParameterTask -----------------------------------------------------------------

ParameterTask::ParameterTask(const QString &name, const QString &typeValue, const QString &view, bool isRequired)
    : QObject(nullptr), name(name), typeValue(typeValue), view(view), isRequired(isRequired)
{
}

// QObject itself cannot be copied, so that part starts afresh. Keeping parameters by value in a
// QList depends on this constructor.
ParameterTask::ParameterTask(const ParameterTask &other)
    : QObject(nullptr), name(other.name), typeValue(other.typeValue), view(other.view), isRequired(other.isRequired)
{
}

ParameterTask &ParameterTask::operator=(const ParameterTask &other)
{
    name = other.name;
    typeValue = other.typeValue;
    view = other.view;
    isRequired = other.isRequired;
    return *this;
}

ParameterTask::~ParameterTask() = default;

QString ParameterTask::valueOf(const QString &typeValue)
{
    // In "Строка#abc" the last separator is at 6, so mid(7) gives "abc"; "Строка#" gives an empty
    // string.
    const int last = typeValue.lastIndexOf(separator);
    return last < 0 ? typeValue : typeValue.mid(last + 1);
}

QString ParameterTask::withValue(const QString &typeValue, const QString &value)
{
    // For "Строка#abc" and the value "xyz", left(7) keeps "Строка#" and the result is
    // "Строка#xyz".
    const int first = typeValue.indexOf(separator);
    return first < 0 ? value : typeValue.left(first + 1) + value;
}

// ---- TaskParameters ----------------------------------------------------------------

const ParameterTask *TaskParameters::find(const QString &name) const
{
    // The pointer returned leads into parameterList, so it holds only until the list changes; use
    // it at once.
    for (const ParameterTask &parameter : parameterList) {
        if (parameter.name == name)
            return &parameter;
    }
    return nullptr;
}

QVariant TaskParameters::getParam(const QString &name) const
{
    const ParameterTask *parameter = find(name);
    // A missing name gives an invalid QVariant, a parameter with an empty value a valid empty
    // string, so the two can be told apart.
    return parameter ? QVariant(ParameterTask::valueOf(parameter->typeValue)) : QVariant();
}

QVariant TaskParameters::getParamView(const QString &name) const
{
    const ParameterTask *parameter = find(name);
    // Unlike getParam, a missing name gives a valid empty string here.
    return QVariant(parameter ? parameter->view : QStringLiteral(""));
}

void TaskParameters::setParam(const QString &name, const QVariant &value)
{
    // An unknown name changes nothing. The type prefix of the stored value is kept, and view keeps
    // its old text.
    for (ParameterTask &parameter : parameterList) {
        if (parameter.name == name) {
            parameter.typeValue = ParameterTask::withValue(parameter.typeValue, value.toString());
            return;
        }
    }
}

void TaskParameters::addParam(const QString &name, const QString &typeValue, const QString &view, bool isRequired)
{
    // Names are not checked for duplicates: a second one is appended, but find stops at the
    // earlier one.
    parameterList.append(ParameterTask(name, typeValue, view, isRequired));
}

// ---- TaskObject ---------------------------------------------------------------------

TaskObject::TaskObject(DBSerial id) : QObject(nullptr), id(id) {}

TaskObject::TaskObject(DBSerial id, const QString &name, const QDateTime &plannedDateTime, const QString &scriptAfter,
                       const QString &scriptBefore, const QString &scriptTask)
    : QObject(nullptr), id(id), name(name), scriptAfter(scriptAfter), scriptBefore(scriptBefore),
      scriptTask(scriptTask), plannedDateTime(plannedDateTime)
{
}

TaskObject::TaskObject(DBSerial id, const QString &name, const QDateTime &plannedDateTime,
                       const TaskSettingObject *setting)
    : QObject(nullptr), id(id), name(name), plannedDateTime(plannedDateTime)
{
    // Without a setting the task keeps its defaults: settingId 0 and empty scripts.
    if (!setting)
        return;
    // The values are copied, so later changes to the setting do not reach this task. The setting's
    // parameterList is not taken over.
    settingId = setting->id;
    description = setting->description;
    creationMethod = setting->creationMethod;
    author = setting->author;
    scriptAfter = setting->scriptAfter;
    scriptBefore = setting->scriptBefore;
    scriptTask = setting->scriptTask;
}

TaskObject::TaskObject(const TaskObject &other) : QObject(nullptr), TaskParameters(other)
{
    *this = other;
}

TaskObject &TaskObject::operator=(const TaskObject &other)
{
    // The copy constructor relies on this list, so a new field has to be added here as well.
    parameterList = other.parameterList;
    id = other.id;
    settingId = other.settingId;
    executor = other.executor;
    name = other.name;
    description = other.description;
    creationMethod = other.creationMethod;
    author = other.author;
    scriptAfter = other.scriptAfter;
    scriptBefore = other.scriptBefore;
    scriptTask = other.scriptTask;
    plannedDateTime = other.plannedDateTime;
    resultExecuteSuccessful = other.resultExecuteSuccessful;
    resultExecuteText = other.resultExecuteText;
    notifyOnExecution = other.notifyOnExecution;
    return *this;
}

TaskObject::~TaskObject() = default;

void TaskObject::exceptionCatchedScript(QScriptEngine *script)
{
    Q_UNUSED(script)
    resultExecuteSuccessful = false;
}

// ---- TaskSettingObject --------------------------------------------------------------

TaskSettingObject::TaskSettingObject(DBSerial id) : QObject(nullptr), id(id) {}

TaskSettingObject::TaskSettingObject(const TaskSettingObject &other) : QObject(nullptr), TaskParameters(other)
{
    *this = other;
}

TaskSettingObject &TaskSettingObject::operator=(const TaskSettingObject &other)
{
    parameterList = other.parameterList;
    id = other.id;
    active = other.active;
    name = other.name;
    description = other.description;
    creationMethod = other.creationMethod;
    author = other.author;
    maxTasksToCreate = other.maxTasksToCreate;
    creationScript = other.creationScript;
    scriptRunPeriod = other.scriptRunPeriod;
    objectAlias = other.objectAlias;
    scriptAfter = other.scriptAfter;
    scriptBefore = other.scriptBefore;
    scriptTask = other.scriptTask;
    startDateTime = other.startDateTime;
    endDateTime = other.endDateTime;
    day = other.day;
    dayOfWeek = other.dayOfWeek;
    month = other.month;
    hour = other.hour;
    minute = other.minute;
    creationScriptSuccessful = other.creationScriptSuccessful;
    return *this;
}

TaskSettingObject::~TaskSettingObject() = default;

void TaskSettingObject::exceptionCatchedScript(QScriptEngine *script)
{
    Q_UNUSED(script)
    creationScriptSuccessful = false;
}
