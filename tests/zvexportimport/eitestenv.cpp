/*
 * Prepares the process-wide state that the export and import tests share. The test server's
 * coordinates are read afresh on each call and go two ways: into globalProjectSettings, for calls
 * that fall back on the project, and into a parameter map, for calls that name their server.
 */
#include "eitestenv.h"

#include "exportimporthelper.h"
#include "platformtestenv.h"
#include "projectsettings.h"

namespace eitest {

void initGlobals(int level)
{
    static bool done = false;
    // EI_TEST_ECHO_LOG=1 still echoes the captured lines, as ZV_TEST_ECHO_LOG does.
    zvtest::installLogCapture("EI_TEST_ECHO_LOG");
    zvtest::initCoreGlobals(level);
    // The two steps above run on every call, so a later one can pass another level; only what
    // follows happens once. A helper that is already in place is kept.
    if (done)
        return;
    done = true;
    if (!exportImportHelper)
        exportImportHelper = new ExportImportHelper();
}

void setProjectServer(const QString &databaseName)
{
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    globalProjectSettings.setDbHostName(server.host);
    globalProjectSettings.setDbPort(server.port);
    globalProjectSettings.setDbUserName(server.user);
    globalProjectSettings.setDbPassword(server.password);
    globalProjectSettings.setDbDatabaseName(databaseName);
    globalProjectSettings.setPostgresDir(QString());
}

QVariantMap serverParams(const QString &databaseName)
{
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    return QVariantMap{{QStringLiteral("hostName"), server.host},
                       {QStringLiteral("port"), server.port},
                       {QStringLiteral("userName"), server.user},
                       {QStringLiteral("password"), server.password},
                       {QStringLiteral("databaseName"), databaseName},
                       {QStringLiteral("postgresDir"), ExportImportHelper::getDefaultPostgresDir()}};
}

QStringList takeLogLines()
{
    return zvtest::takeLogLines();
}

} // namespace eitest
