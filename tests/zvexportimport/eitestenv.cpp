#include "eitestenv.h"

#include "dbutilsproxy.h"
#include "exportimporthelper.h"
#include "log.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace eitest {

namespace {
QMutex linesMutex;
QStringList lines;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker locker(&linesMutex);
    lines.append(message);
    // EI_TEST_ECHO_LOG=1 shows every captured line.
    static const bool echo = qEnvironmentVariableIsSet("EI_TEST_ECHO_LOG");
    if (echo)
        fprintf(stderr, "%s\n", qPrintable(message));
}
}

void initGlobals(int level)
{
    static bool done = false;
    logLevel = level;
    if (done)
        return;
    done = true;
    qInstallMessageHandler(captureMessage);
    if (!systemUtils)
        new SystemUtils();
    if (!scriptHelper)
        createScriptHelper();
    globalProjectSettings.setDataDir(0, zvtest::platformStorageDir());
    globalProjectSettings.setDataDir(1, zvtest::storageDir() + QStringLiteral("/app"));
    globalProjectSettings.setDbDriver(QStringLiteral("QPSQL"));
    createDBUtils();
    dbUtils->init(true);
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
    QMutexLocker locker(&linesMutex);
    QStringList result;
    result.swap(lines);
    return result;
}

} // namespace eitest
