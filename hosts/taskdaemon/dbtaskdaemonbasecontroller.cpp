/*
 * Ties a TaskDaemon to the shared start and stop helpers of the daemon hosts. The constructor
 * creates the scheduler, and init() and destroy() pass its own init() and destroy() as callbacks
 * to startDaemonController and stopDaemonController.
 */
#include "dbtaskdaemonbasecontroller.h"

#include "daemoncontroller.h"
#include "taskdaemon.h"

DBTaskDaemonBaseController::DBTaskDaemonBaseController(const QString &platformVersion, const QString &projectVersion,
                                                       const QString &organisation, const QString &product,
                                                       const QString &metaSchema, QObject *parent)
    : BaseAppController(platformVersion, projectVersion, organisation, product, metaSchema, parent)
{
    taskDaemon = new TaskDaemon(this);
    // The controller owns the scheduler as its QObject child, which is deleted along with it.
    taskDaemon->setParent(this);
}

DBTaskDaemonBaseController::~DBTaskDaemonBaseController() = default;

bool DBTaskDaemonBaseController::init()
{
    // The result is that of startDaemonController alone; nothing from taskDaemon->init() enters
    // it.
    return zvhost::startDaemonController(this, QStringLiteral("TaskDaemon"), organisation, product,
                                         "DBTaskDaemonBaseController::Can't login to database, exiting...", nullptr,
                                         [this] { taskDaemon->init(); });
}

bool DBTaskDaemonBaseController::destroy()
{
    return zvhost::stopDaemonController(this, [this] { taskDaemon->destroy(); });
}
