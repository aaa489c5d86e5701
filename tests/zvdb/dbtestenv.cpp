#include "dbtestenv.h"

#include "dbutils.h"
#include "dbutilsproxy.h"
#include "log.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <cstdio>

namespace zvdbtest {

namespace {
QMutex linesMutex;
QStringList lines;

bool echo = false;

void captureMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    QMutexLocker locker(&linesMutex);
    lines.append(message);
    // ZVDB_TEST_ECHO_LOG=1 shows every captured line, Qt's warnings included.
    if (echo)
        fprintf(stderr, "%s%s\n", type == QtDebugMsg ? "" : "QT: ", qPrintable(message));
}
}

void initGlobals(int level)
{
    static bool done = false;
    logLevel = level;
    if (done)
        return;
    done = true;
    echo = qEnvironmentVariableIsSet("ZVDB_TEST_ECHO_LOG");
    // Signal spies on the request signals only count; the out-parameters
    // need a type name all the same.
    qRegisterMetaType<int *>("int*");
    qRegisterMetaType<bool *>("bool*");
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
