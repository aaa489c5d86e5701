#pragma once

// The start-up both daemon host controllers share, step by step as their
// classes document it; each controller gives its application name, its log
// line for a failed login and what it starts before and as its daemon.

#include "baseappcontroller.h"
#include "businesslogichelper.h"
#include "dbutils.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "projectsettings.h"
#include "translatorproxy.h"

#include <functional>

namespace zvhost {

inline bool startDaemonController(BaseAppController *controller, const QString &appName,
                                  const QString &organisation, const QString &product, const char *loginFailedLine,
                                  const std::function<void()> &beforeDaemon, const std::function<void()> &startDaemon)
{
    if (!controller->BaseAppController::init())
        return false;
    controller->loadSettings(appName);
    controller->setGlobalVariables();
    dbUtils->init(true);
    globalProjectSettings.loadCmdArgs();
    globalProjectSettings.loadSession(organisation, product);
    // A daemon always logs in with the database account of its settings;
    // an operating-system login means the local server.
    if (globalProjectSettings.getModeAuthorization() == QLatin1String("os"))
        globalProjectSettings.setDbHostName(QStringLiteral("localhost"));
    globalProjectSettings.setModeAuthorization(QStringLiteral("db"));
    // PostgreSQL is the platform's database: a setting that names no driver
    // means it.
    if (globalProjectSettings.getDbDriver().isEmpty())
        globalProjectSettings.setDbDriver(QStringLiteral("QPSQL"));
    if (!controller->openDB()) {
        ZV_LOG(Log::ErrorMessages) << loginFailedLine;
        return false;
    }
    if (controller->enableUseScriptsFromFiles() && businessLogicHelper)
        businessLogicHelper->setUseScriptsFromFiles(true);
    objectHelper->init();
    objectHelper->loadObjectUnitsFromFile(QStringLiteral("dbmaildaemon_objects"));
    objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
    createTranslator(false);
    objectDataHelper->init(product);
    businessLogicHelper->init();
    if (!controller->selectUser() || !controller->connectUser())
        return false;
    objectHelper->prepareCache();
    objectDataHelper->prepareCache();
    if (beforeDaemon)
        beforeDaemon();
    startDaemon();
    return controller->initFinished();
}

// The shutdown both share: the base's, then the daemon's, then the rest of
// the base's.
inline bool stopDaemonController(BaseAppController *controller, const std::function<void()> &stopDaemon)
{
    if (!controller->BaseAppController::destroy())
        return false;
    stopDaemon();
    return controller->destroyFinished();
}

} // namespace zvhost
