#pragma once

// The single-task path that the task daemon and the tasks procedure of the
// desktop program share: the task statuses, writing one task with its
// parameter rows in one transaction, taking a task with one conditional
// update, running its three scripts as its setting's author and recording
// the outcome in its row.

#include "zvtask_global.h"
#include "dbserial.h"
#include "taskobjects.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace zvtask {

// The statuses of the status model "СтатусыЗадач", found by their status
// codes ("Н" new, "В" running, "З" done, "О" error), which a rename of a
// status keeps; a status row without a code is known by its name. 0 where
// a status is missing.
struct ZVTASK_EXPORT TaskStatuses
{
    DBSerial newId = 0;
    DBSerial runningId = 0;
    DBSerial doneId = 0;
    DBSerial errorId = 0;
    // A task can be taken: it moves from the new status to the running one,
    // and its outcome can be recorded as done or as failed. A task whose
    // outcome could not be recorded is not taken at all: it stays new.
    bool claimable() const { return newId != 0 && runningId != 0 && doneId != 0 && errorId != 0; }
    // The name of the first status the model lacks (empty when none does).
    QString missing() const;
};

ZVTASK_EXPORT TaskStatuses readTaskStatuses();

// Writes one task of the setting (its name, id and author; planned for
// planned, hashed by hash, in the new status) and a row of
// "ПараметрыЗадачи" per parameter, all in one transaction on the default
// connection: either everything is stored or nothing. Returns the new
// task's id, 0 when nothing was stored.
ZVTASK_EXPORT DBSerial writeTask(const TaskSettingObject &setting, const QDateTime &planned, const QString &hash,
                                 const QList<ParameterTask> &parameters, DBSerial statusNew, const QDateTime &now);

// Marks the task running only while it is still new: one conditional
// update, so that two runs (of the daemon, of the procedure, of two
// programs) never both take it. True when this call took it.
ZVTASK_EXPORT bool claimTask(DBSerial taskId, const TaskStatuses &statuses);

// The author of a setting (who wrote it last by its change history; see
// taskdaemon_p.h) and whether he may run code.
ZVTASK_EXPORT TaskAuthor authorOfSetting(DBSerial settingId, DBSerial statedAuthor);

// Runs a task taken by claimTask: its before-, task and after-scripts as
// the author (nothing when he may not run code: the task fails with
// authorMayNotRunCode), then writes the status, the time the scripts
// ended (read from clock then; the system clock when none is given) and
// the comment into its row. False when the row is gone (nothing is
// written) or the outcome could not be written: the task's text then says
// so ("Исход задачи не записан: " and the reason), never that it
// succeeded.
ZVTASK_EXPORT bool runClaimedTask(TaskObject *task, const TaskAuthor &author, const TaskStatuses &statuses,
                                  const std::function<QDateTime()> &clock = {});

} // namespace zvtask
