#pragma once

#include "zvtask_global.h"
#include "dbserial.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <QScriptEngine>

// One named parameter of a task or a task setting. The stored value is a
// type name, "#" and the value text ("Строка#abc"); a text without "#" is
// the bare value.
class ZVTASK_EXPORT ParameterTask : public QObject
{
    Q_OBJECT

public:
    ParameterTask(const QString &name = QString(), const QString &typeValue = QString(),
                  const QString &view = QString(), bool isRequired = false);
    ParameterTask(const ParameterTask &other);
    ParameterTask &operator=(const ParameterTask &other);
    ~ParameterTask() override;

    // The value part of a stored value: after the last "#", or all of it.
    static QString valueOf(const QString &typeValue);
    // A stored value with its value part replaced: the text up to and
    // including the first "#", then the new value; or the new value alone.
    static QString withValue(const QString &typeValue, const QString &value);

    QString name;
    QString typeValue;
    QString view;
    bool isRequired = false;
};

// The parameter list both record classes carry, with the lookups their
// scripts use. The first parameter of a name is the one that counts.
class ZVTASK_EXPORT TaskParameters
{
public:
    QVariant getParam(const QString &name) const;
    QVariant getParamView(const QString &name) const;
    void setParam(const QString &name, const QVariant &value);
    void addParam(const QString &name, const QString &typeValue, const QString &view, bool isRequired);

    QList<ParameterTask> parameterList;

private:
    const ParameterTask *find(const QString &name) const;
};

class TaskSettingObject;

namespace zvtask {

// Who wrote a task setting, as the daemon acts for him: his login and
// whether he holds the right to run code (the administrator right).
struct TaskAuthor
{
    DBSerial id = 0;
    QString login;
    bool mayRunCode = false;
};

} // namespace zvtask

// One task: generated from a setting, or read back from the tasks
// dictionary to be executed. Its three scripts see it as "objectTask".
class ZVTASK_EXPORT TaskObject : public QObject, public TaskParameters
{
    Q_OBJECT
    Q_PROPERTY(bool resultExecuteSuccessful MEMBER resultExecuteSuccessful)
    Q_PROPERTY(QString resultExecuteText MEMBER resultExecuteText)
    Q_PROPERTY(DBSerial id MEMBER id)

public:
    explicit TaskObject(DBSerial id = 0);
    TaskObject(DBSerial id, const QString &name, const QDateTime &plannedDateTime, const QString &scriptAfter,
               const QString &scriptBefore, const QString &scriptTask);
    TaskObject(DBSerial id, const QString &name, const QDateTime &plannedDateTime, const TaskSettingObject *setting);
    // A full copy of every field (nothing in the system copies tasks; the
    // copy is offered whole rather than in part).
    TaskObject(const TaskObject &other);
    TaskObject &operator=(const TaskObject &other);
    ~TaskObject() override;

    DBSerial id = 0;
    DBSerial settingId = 0;
    DBSerial executor = 0;
    QString name;
    QString description;
    QString creationMethod;
    DBSerial author = 0;
    QString scriptAfter;
    QString scriptBefore;
    QString scriptTask;
    QDateTime plannedDateTime;
    bool resultExecuteSuccessful = true;
    QString resultExecuteText;
    bool notifyOnExecution = false;

public slots:
    QVariant getParam(QString name) { return TaskParameters::getParam(name); }
    QVariant getParamView(QString name) { return TaskParameters::getParamView(name); }
    void setParam(QString name, QVariant value) { TaskParameters::setParam(name, value); }
    void addParam(QString name, QString typeValue, QString view = QString(), bool isRequired = false)
    {
        TaskParameters::addParam(name, typeValue, view, isRequired);
    }
    void exceptionCatchedScript(QScriptEngine *script);
};

// One task-generation setting of "НастройкиФормированияЗадач". Its creation
// script sees it as "objectTaskSetting".
class ZVTASK_EXPORT TaskSettingObject : public QObject, public TaskParameters
{
    Q_OBJECT
    Q_PROPERTY(bool active MEMBER active)
    Q_PROPERTY(DBSerial id MEMBER id)

public:
    explicit TaskSettingObject(DBSerial id = 0);
    TaskSettingObject(const TaskSettingObject &other);
    TaskSettingObject &operator=(const TaskSettingObject &other);
    ~TaskSettingObject() override;

    DBSerial id = 0;
    bool active = false;
    QString name;
    QString description;
    QString creationMethod;
    DBSerial author = 0;
    int maxTasksToCreate = 5;
    QString creationScript;
    QString scriptRunPeriod;
    QString objectAlias;
    QString scriptAfter;
    QString scriptBefore;
    QString scriptTask;
    QDateTime startDateTime;
    QDateTime endDateTime;
    QString day;
    QString dayOfWeek;
    QString month;
    QString hour;
    QString minute;
    bool creationScriptSuccessful = true;

public slots:
    QVariant getParam(QString name) { return TaskParameters::getParam(name); }
    QVariant getParamView(QString name) { return TaskParameters::getParamView(name); }
    void setParam(QString name, QVariant value) { TaskParameters::setParam(name, value); }
    void addParam(QString name, QString typeValue = QString(), QString view = QString(), bool isRequired = false)
    {
        TaskParameters::addParam(name, typeValue, view, isRequired);
    }
    void exceptionCatchedScript(QScriptEngine *script);
};
