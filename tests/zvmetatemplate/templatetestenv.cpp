#include "templatetestenv.h"

#include "datahelper.h"
#include "dbutils.h"
#include "dbutilsproxy.h"
#include "log.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objecthelperproxy.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "translatorproxy.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace zvtemplatetest {

namespace {
QMutex linesMutex;
QStringList lines;
bool echo = false;

void captureMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    QMutexLocker locker(&linesMutex);
    lines.append(message);
    // ZVTEMPLATE_TEST_ECHO_LOG=1 shows every captured line.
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
    echo = qEnvironmentVariableIsSet("ZVTEMPLATE_TEST_ECHO_LOG");
    qRegisterMetaType<int *>("int*");
    qRegisterMetaType<bool *>("bool*");
    qInstallMessageHandler(captureMessage);
    if (!systemUtils)
        new SystemUtils();
    if (!scriptHelper)
        createScriptHelper();
    setDataDirs(zvtest::platformStorageDir(), zvtest::storageDir() + QStringLiteral("/app"));
    globalProjectSettings.setDbDriver(QStringLiteral("QPSQL"));
    createDBUtils();
    dbUtils->init(true);
    if (!dataHelper)
        dataHelper = new DataHelper();
    createObjectHelper(QStringLiteral("s_content_meta"));
    objectHelper->init();
}

void setDataDirs(const QString &platformDir, const QString &appDir)
{
    globalProjectSettings.setDataDir(0, platformDir);
    globalProjectSettings.setDataDir(1, appDir);
}

bool openDemoDatabase(zvtest::TestDatabase &db, QString *error, bool fill)
{
    if (fill && !zvtest::createPlatformDatabase(db, true, error))
        return false;
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    QString errorStr;
    if (!dbUtils->openDB(QStringLiteral("QPSQL"), server.host, server.port, db.name(), server.user, server.password,
                         errorStr, DBUtils::defaultConnectionName)) {
        if (error)
            *error = errorStr;
        return false;
    }
    objectHelper->clearCache();
    objectHelper->clearObjectsCaches();
    objectHelper->prepareCache();
    createTranslator(false);
    if (!objectDataHelper)
        createObjectDataHelper();
    return true;
}

QStringList takeLogLines()
{
    QMutexLocker locker(&linesMutex);
    QStringList taken = lines;
    lines.clear();
    return taken;
}

} // namespace zvtemplatetest
