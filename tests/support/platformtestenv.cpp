/*
 * Captures the Qt log into a list, creates the core global helpers and opens connections to the
 * test server. The captured list and its mutex are shared by the message handler and the functions
 * that read the lines. openConnection works through dbUtils, so initCoreGlobals must come first.
 */
#include "platformtestenv.h"

#include "dbutils.h"
#include "dbutilsproxy.h"
#include "log.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace zvtest {

namespace {
// Qt calls a message handler on whichever thread logs, so access to lines goes through this mutex.
QMutex linesMutex;
QStringList lines;
bool echo = false;

void captureMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    QMutexLocker locker(&linesMutex);
    lines.append(message);
    // Debug messages are echoed bare and others marked: a warning "x" prints as "QT: x".
    if (echo)
        fprintf(stderr, "%s%s\n", type == QtDebugMsg ? "" : "QT: ", qPrintable(message));
}
} // namespace

void installLogCapture(const char *formerEchoVariable)
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Being set is enough: an empty value or 0 turns the echo on as well.
    echo = qEnvironmentVariableIsSet("ZV_TEST_ECHO_LOG")
           || (formerEchoVariable && qEnvironmentVariableIsSet(formerEchoVariable));
    qInstallMessageHandler(captureMessage);
}

void initCoreGlobals(int level)
{
    static bool done = false;
    // Stands before the guard, so a later call can still change the level.
    logLevel = level;
    if (done)
        return;
    done = true;
    // Signal spies on the request signals only count; the out-parameters
    // need a type name all the same.
    qRegisterMetaType<int *>("int*");
    qRegisterMetaType<bool *>("bool*");
    if (!systemUtils)
        new SystemUtils();
    if (!scriptHelper)
        createScriptHelper();
    globalProjectSettings.setDataDir(0, platformStorageDir());
    globalProjectSettings.setDataDir(1, storageDir() + QStringLiteral("/app"));
    globalProjectSettings.setDbDriver(QStringLiteral("QPSQL"));
    createDBUtils();
    dbUtils->init(true);
}

bool openConnection(const QString &databaseName, const QString &connectionName, QString *error)
{
    const DbServer server = DbServer::fromEnvironment();
    QString errorStr;
    const bool result = dbUtils->openDB(QStringLiteral("QPSQL"), server.host, server.port, databaseName, server.user,
                                        server.password, errorStr, connectionName);
    if (error)
        *error = errorStr;
    return result;
}

bool openDemoDatabase(TestDatabase &db, QString *error)
{
    if (!createPlatformDatabase(db, true, error))
        return false;
    return openConnection(db.name(), DBUtils::defaultConnectionName, error);
}

QStringList takeLogLines()
{
    QMutexLocker locker(&linesMutex);
    QStringList result;
    // The swap empties the shared list under the same lock, so a line logged meanwhile lands in
    // this batch or the next, not in both.
    result.swap(lines);
    return result;
}

QStringList logLines()
{
    QMutexLocker locker(&linesMutex);
    return lines;
}

} // namespace zvtest
