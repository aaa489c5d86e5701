#include "dbtestenv.h"

#include "dbutils.h"
#include "dbutilsproxy.h"
#include "log.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QCoreApplication>
#include <QMutexLocker>

namespace zvdbtest {

namespace {
QMutex linesMutex;
QStringList lines;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker locker(&linesMutex);
    lines.append(message);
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
}

void setProjectDatabase(const QString &databaseName)
{
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    globalProjectSettings.setDbDriver(QStringLiteral("QPSQL"));
    globalProjectSettings.setDbHostName(server.host);
    globalProjectSettings.setDbPort(server.port);
    globalProjectSettings.setDbDatabaseName(databaseName);
}

bool openConnection(const QString &databaseName, const QString &connectionName, QString *errorStr)
{
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    QString error;
    const bool result = dbUtils->openDB(QStringLiteral("QPSQL"), server.host, server.port, databaseName,
                                        server.user, server.password, error, connectionName);
    if (errorStr)
        *errorStr = error;
    return result;
}

QStringList takeLogLines()
{
    QMutexLocker locker(&linesMutex);
    QStringList result;
    result.swap(lines);
    return result;
}

QStringList logLines()
{
    QMutexLocker locker(&linesMutex);
    return lines;
}

QStringList psql(const zvtest::TestDatabase &db, const QString &sql)
{
    QString error;
    const QStringList rows = const_cast<zvtest::TestDatabase &>(db).query(sql, &error);
    if (!error.isEmpty())
        qWarning("psql: %s", qPrintable(error));
    return rows;
}

} // namespace zvdbtest
