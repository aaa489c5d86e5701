/*
 * Prepares the process-wide state the controller tests run on: first the settings that say which
 * database to open, then, after the caller has opened it, the helpers. Both functions write to
 * global objects, so their effect lasts from one test to the next.
 */
#include "appcontroltestenv.h"

#include "businesslogichelper.h"
#include "datahelper.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "translator.h"
#include "translatorproxy.h"
#include "usersettings.h"

namespace appcontroltest {

void setConnectionSettings(const zvtest::TestDatabase &db, const zvtest::DbServer &server)
{
    globalProjectSettings.setDataDir(0, zvtest::platformStorageDir());
    globalProjectSettings.setDataDir(1, zvtest::storageDir() + QStringLiteral("/app"));
    globalProjectSettings.setDbDriver(QStringLiteral("QPSQL"));
    globalProjectSettings.setDbHostName(server.host);
    globalProjectSettings.setDbPort(server.port);
    globalProjectSettings.setDbDatabaseName(db.name());
    globalProjectSettings.setModeAuthorization(QStringLiteral("db"));
    globalProjectSettings.setDbUserName(server.user);
    globalProjectSettings.setDbPassword(server.password);
}

void startHelpers()
{
    // Drops what an earlier call cached before filling again.
    objectHelper->clearCache();
    objectHelper->clearObjectsCaches();
    objectHelper->prepareCache();
    createTranslator(false);
    objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
    objectDataHelper->init();
    businessLogicHelper->init();
    // Edits a copy and stores it back, so fields other than id and appName keep their values.
    UserInfo user = globalProjectSettings.getUser();
    user.id = 1;
    user.appName = QStringLiteral("admin");
    globalProjectSettings.setUser(user);
    // Must follow createTranslator, since objectTranslator is null before the start-up.
    objectTranslator->setAccessOn();
    globalUserSettings.prepareCache();
    dataHelper->prepareCache();
    objectDataHelper->prepareCache();
}

} // namespace appcontroltest
