#pragma once

#include "zvtaskdaemon_global.h"
#include "baseappcontroller.h"

class TaskDaemon;

// The controller of a task daemon process: opens the database with the
// account of its settings (no login prompt, no window), prepares the
// helpers and runs the task scheduler until the host ends the loop.
class ZVTASKDAEMON_EXPORT DBTaskDaemonBaseController : public BaseAppController
{
    Q_OBJECT

public:
    DBTaskDaemonBaseController(const QString &platformVersion, const QString &projectVersion,
                               const QString &organisation, const QString &product, const QString &metaSchema,
                               QObject *parent = nullptr);
    ~DBTaskDaemonBaseController() override;

    bool init() override;
    bool destroy() override;

    TaskDaemon *getTaskDaemon() const { return taskDaemon; }

private:
    TaskDaemon *taskDaemon = nullptr;
};
