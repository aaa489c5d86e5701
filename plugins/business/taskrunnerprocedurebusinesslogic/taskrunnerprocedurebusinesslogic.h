#pragma once

#include "basebusinesslogiccreator.h"
#include "dictbusinesslogic.h"
#include "taskobjects.h"

#include <QVariantMap>

#include <memory>

// The procedure "Tasks": runs a task of the task scheduler at once instead
// of waiting for the daemon. "operationTaskType" "exec" runs the task
// "taskId"; "cre_and_exec_by_setting" first writes a new task of the
// setting "settingTaskId" (with its parameter rows, in one transaction) and
// runs that. From the list of "Задачи" (no "operationTaskType", the list's
// "currentObjectId") it runs the current task. A task is run only when this
// call takes it out of the new status (the daemon's claim), as its
// setting's author; the outcome goes into the task row and an information
// message.
class TaskRunnerProcedureBusinessLogic : public ProcedureBusinessLogic
{
    Q_OBJECT

public:
    TaskRunnerProcedureBusinessLogic(const ObjectInfo &objectInfo, const ObjectInfo &parentObjectInfo);
    void executeOperation(const QString &operation, const ObjectPropertyList &properties) override;

    // The setting with its scripts and parameters (only its id when it
    // cannot be read).
    static std::unique_ptr<TaskSettingObject> readTaskSetting(DBSerial settingId);
    // A new task of the setting planned for now; values replace the values
    // of the setting's parameters of the same name. 0 when nothing was
    // written.
    static DBSerial createTaskBySetting(DBSerial settingId, const QVariantMap &values = QVariantMap());
    // Runs the task and returns its result text ("Id task is null" when no
    // new task of a setting has the id).
    static QString executeTask(DBSerial taskId);
    // The information message of a result text: whole up to 300
    // characters, else its first 295 and " ..." with the whole text as the
    // detailed text.
    static void showResult(const QString &text);
};

class TaskRunnerProcedureBusinessLogicCreator : public BaseBusinessLogicCreator
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Vorn.ZV.TaskRunnerProcedureBusinessLogicCreator" FILE "taskrunnerprocedurebusinesslogic.json")
    Q_INTERFACES(BaseBusinessLogicCreator)

public:
    QString getDestinationPurpose() override;
    QString getDestinationAlias() override;
    using BaseBusinessLogicCreator::create;
    BaseBusinessLogic *create(const ObjectHelper::ObjectInfo &objectInfo,
                              const ObjectHelper::ObjectInfo &parentObjectInfo) override;
};
