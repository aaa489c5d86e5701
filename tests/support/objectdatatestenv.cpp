/*
 * Sets up process-wide helper objects in two stages: initObjectDataGlobals makes the ones created
 * before a connection exists, and openObjectDataDatabase connects and makes or refreshes the rest.
 * The second stage uses objectHelper without a check, so the first must have run.
 */
#include "objectdatatestenv.h"

#include "plainconnection.h"

#include "datahelper.h"
#include "dbutils.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objecthelperproxy.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "translator.h"
#include "translatorproxy.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace zvtest {

void initObjectDataGlobals(int level, const char *formerEchoVariable)
{
    // Guards the helpers alone: the log level passed to initCoreGlobals takes effect on later
    // calls too.
    static bool done = false;
    installLogCapture(formerEchoVariable);
    initCoreGlobals(level);
    if (done)
        return;
    done = true;
    if (!dataHelper)
        dataHelper = new DataHelper();
    createObjectHelper(QStringLiteral("s_content_meta"));
    objectHelper->init();
}

void setDataDirs(const QString &platformDir, const QString &appDir)
{
    // The first initCoreGlobals sets both directories itself, so a call made before it is
    // overwritten.
    globalProjectSettings.setDataDir(0, platformDir);
    globalProjectSettings.setDataDir(1, appDir);
}

bool openObjectDataDemo(TestDatabase &db, QString *error, bool fill)
{
    if (fill && !createPlatformDatabase(db, true, error))
        return false;
    return openObjectDataDatabase(db.name(), error);
}

bool openObjectDataDatabase(const QString &databaseName, QString *error)
{
    if (!openConnection(databaseName, DBUtils::defaultConnectionName, error))
        return false;
    // objectHelper outlives a single database, so what it cached from an earlier one goes before
    // the new one is read.
    objectHelper->clearCache();
    objectHelper->clearObjectsCaches();
    objectHelper->prepareCache();
    createTranslator(false);
    if (!objectDataHelper)
        createObjectDataHelper();
    return true;
}

bool openPlainConnection(const TestDatabase &db, const QString &name, QString *error)
{
    return addPlainConnection(db.name(), name, error);
}

void reloadMetadata()
{
    // Both helpers' caches are emptied and filled again before the translator is initialised.
    objectHelper->clearCache();
    objectHelper->clearObjectsCaches();
    dataHelper->clearCache();
    objectHelper->prepareCache();
    dataHelper->prepareCache();
    objectTranslator->init();
    objectTranslator->setAccessOn();
}

} // namespace zvtest
