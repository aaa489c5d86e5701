#include "metadatatestenv.h"

#include "datahelper.h"
#include "dbutils.h"
#include "dbutilsproxy.h"
#include "log.h"
#include "objecthelper.h"
#include "objecthelperproxy.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "scripthelper.h"
#include "systemutils.h"
#include "translatorproxy.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSqlQuery>

#include <cstdio>

namespace zvmetadatatest {

namespace {
QMutex linesMutex;
QStringList lines;
bool echo = false;

void captureMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    QMutexLocker locker(&linesMutex);
    lines.append(message);
    // ZVMETADATA_TEST_ECHO_LOG=1 shows every captured line.
    if (echo)
        fprintf(stderr, "%s%s\n", type == QtDebugMsg ? "" : "QT: ", qPrintable(message));
}

// The option cache as the object data helper fills it: one record per
// option with its default value and its type's description.
void loadOptions()
{
    objectHelper->clearOptions();
    QSqlQuery query(dbUtils->getDb());
    if (!dbUtils->execQuery(QStringLiteral("SELECT id, type_id, alias, name_full, default_value, is_const, is_system "
                                           "FROM s_content_meta.t_option ORDER BY id"),
                            query, true))
        return;
    QList<ObjectHelper::OptionCache> records;
    while (query.next()) {
        ObjectHelper::OptionCache option;
        option.id = query.value(0).toULongLong();
        option.objectInfo = ObjectHelper::ObjectInfo(QStringLiteral("option"), option.id);
        option.typeId = query.value(1).toULongLong();
        option.name = query.value(2).toString();
        option.comment = query.value(3).toString();
        option.value = query.value(4);
        option.isConst = query.value(5).toBool();
        option.isSystem = query.value(6).toBool();
        records.append(option);
    }
    dbUtils->clearQuery(query);
    for (ObjectHelper::OptionCache &option : records) {
        option.typeInfo = objectHelper->getObject(
            QString(), ObjectHelper::ObjectInfo(QStringLiteral("common_type"), option.typeId), ObjectHelper::ObjectInfo());
        objectHelper->addOption(option);
    }
}
} // namespace

void initGlobals(int level)
{
    static bool done = false;
    logLevel = level;
    if (done)
        return;
    done = true;
    echo = qEnvironmentVariableIsSet("ZVMETADATA_TEST_ECHO_LOG");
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
    if (!openConnection(db.name(), DBUtils::defaultConnectionName, error))
        return false;
    return openDemoDatabaseOpened(error);
}

bool openDemoDatabaseOpened(QString *error)
{
    Q_UNUSED(error)
    objectHelper->clearCache();
    objectHelper->clearObjectsCaches();
    objectHelper->prepareCache();
    loadOptions();
    createTranslator(false);
    if (!queryExecutor)
        createQueryExecutor();
    return true;
}

QStringList takeLogLines()
{
    QMutexLocker locker(&linesMutex);
    QStringList taken = lines;
    lines.clear();
    return taken;
}

} // namespace zvmetadatatest
