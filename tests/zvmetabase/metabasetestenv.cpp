#include "metabasetestenv.h"

#include "datahelper.h"
#include "dbutils.h"
#include "dbutilsproxy.h"
#include "log.h"
#include "objecthelper.h"
#include "objecthelperproxy.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace zvmetabasetest {

namespace {
QMutex linesMutex;
QStringList lines;
bool echo = false;

void captureMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    QMutexLocker locker(&linesMutex);
    lines.append(message);
    // ZVMETABASE_TEST_ECHO_LOG=1 shows every captured line.
    if (echo)
        fprintf(stderr, "%s%s\n", type == QtDebugMsg ? "" : "QT: ", qPrintable(message));
}
} // namespace

void initGlobals(int level)
{
    static bool done = false;
    logLevel = level;
    if (done)
        return;
    done = true;
    echo = qEnvironmentVariableIsSet("ZVMETABASE_TEST_ECHO_LOG");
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
    if (!dataHelper)
        dataHelper = new DataHelper();
    createObjectHelper(QStringLiteral("s_content_meta"));
    objectHelper->init();
}

bool openConnection(const QString &databaseName, const QString &connectionName, QString *error)
{
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    QString errorStr;
    const bool result = dbUtils->openDB(QStringLiteral("QPSQL"), server.host, server.port, databaseName, server.user,
                                        server.password, errorStr, connectionName);
    if (error)
        *error = errorStr;
    return result;
}

bool openDemoDatabase(zvtest::TestDatabase &db, QString *error)
{
    if (!zvtest::createPlatformDatabase(db, true, error))
        return false;
    return openConnection(db.name(), DBUtils::defaultConnectionName, error);
}

QStringList takeLogLines()
{
    QMutexLocker locker(&linesMutex);
    QStringList result;
    result.swap(lines);
    return result;
}

} // namespace zvmetabasetest
