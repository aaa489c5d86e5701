#include "exportimporthelperscripthelpermodule.h"

#include "exportimport_p.h"
#include "exportimporthelper.h"
#include "log.h"
#include "projectsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QVariantMap asMap(const QVariant &params)
{
    return params.type() == QVariant::Map ? params.toMap() : QVariantMap();
}

QString text(const QVariantMap &params, const char *key)
{
    return params.value(QLatin1String(key)).toString();
}

bool hasText(const QVariantMap &params, const char *key)
{
    return params.contains(QLatin1String(key)) && !text(params, key).isEmpty();
}

// Empty text when the helper's answer is the completion message, else the answer.
QString unlessCompleted(const QString &answer, const char *completion)
{
    return answer == ei::text(completion) ? QString() : answer;
}

bool hasConnectionKeys(const QVariantMap &params)
{
    return params.contains(QLatin1String(ei::hostName)) && params.contains(QLatin1String(ei::port))
           && params.contains(QLatin1String(ei::databaseName));
}

// An archive that can be read: a file that opens and holds something, or
// the directory of a directory-format dump with its table of contents. An
// empty file restores into an empty database, told as done.
bool archiveReadable(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (info.isDir())
        return info.isReadable() && archiveReadable(QDir(fileName).filePath(QStringLiteral("toc.dat")));
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && !file.read(1).isEmpty();
}

// The archive formats of pg_dump: plain SQL for psql; a custom-format file
// (it begins with "PGDMP"), a tar file or a dump directory for pg_restore.
bool customFormat(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "PGDMP";
}

bool tarFormat(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.seek(257) && file.read(5) == "ustar";
}

// A plain archive with a statement in it: one of blanks and "--" comment
// lines alone restores nothing, told as done. A plain dump is text, with no
// NUL byte: one that has it is no plain archive (a compressed one, a zip),
// which psql would refuse only after the database was made anew.
bool holdsAStatement(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.peek(1 << 16).contains('\0'))
        return false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(1 << 16).trimmed();
        if (!line.isEmpty() && !line.startsWith("--"))
            return true;
    }
    return false;
}

// The archive the client the restore runs can restore: psql reads a plain
// file (a dump directory, or a custom or tar file, it refuses), pg_restore
// one of its formats (a plain file it refuses). Found out only by the
// restore, such an archive left the replaced database empty.
bool archiveRestorable(const QString &fileName, const QVariantMap &params)
{
    if (!archiveReadable(fileName))
        return false;
    const QString program = params.contains(QLatin1String(ei::cmdFileName)) ? text(params, ei::cmdFileName)
                                                                            : QStringLiteral("psql");
    const bool directory = QFileInfo(fileName).isDir();
    if (program == QLatin1String("psql"))
        return !directory && !customFormat(fileName) && !tarFormat(fileName) && holdsAStatement(fileName);
    if (program == QLatin1String("pg_restore"))
        return directory || customFormat(fileName) || tarFormat(fileName);
    return true;
}

void defaultToMaintenanceDatabase(QVariantMap &params)
{
    if (text(params, ei::databaseName).isEmpty())
        params.insert(QLatin1String(ei::databaseName), QLatin1String(ei::maintenanceDatabase));
}
}

ExportImportHelperScriptHelperModule::ExportImportHelperScriptHelperModule(QObject *parent) : QObject(parent)
{
    setObjectName(QLatin1String(ei::moduleObjectName));
}

QVariantMap ExportImportHelperScriptHelperModule::getResultDatabaseOperationParams(const QVariant &params)
{
    QVariantMap map = asMap(params);
    const auto fill = [&map](const char *key, const QVariant &value) {
        if (!map.contains(QLatin1String(key)))
            map.insert(QLatin1String(key), value);
    };
    fill(ei::postgresDir, exportImportHelper ? exportImportHelper->getProjectPostgresDir()
                                             : globalProjectSettings.getPostgresDir());
    fill(ei::hostName, globalProjectSettings.getDbHostName());
    fill(ei::port, globalProjectSettings.getDbPort());
    fill(ei::driver, globalProjectSettings.getDbDriver());
    fill(ei::databaseName, globalProjectSettings.getDbDatabaseName());
    fill(ei::userName, globalProjectSettings.getDbUserName());
    fill(ei::password, globalProjectSettings.getDbPassword());
    return map;
}

bool ExportImportHelperScriptHelperModule::containsAllDatabaseOperationParams(const QVariantMap &params)
{
    return hasText(params, ei::postgresDir) && hasText(params, ei::hostName) && hasText(params, ei::port)
           && params.contains(QLatin1String(ei::databaseName))
           && (hasText(params, ei::superUserName) || hasText(params, ei::userName))
           && hasText(params, ei::password);
}

bool ExportImportHelperScriptHelperModule::checkTheAbilityToExecuteSQLScript()
{
    return exportImportHelper && exportImportHelper->checkTheAbilityToExecuteSQLScript();
}

QString ExportImportHelperScriptHelperModule::getInitialDir()
{
    return exportImportHelper ? exportImportHelper->getInitialDir() : QString();
}

QString ExportImportHelperScriptHelperModule::getPostgresFileName(QString mainPartOfFileName)
{
    return exportImportHelper ? exportImportHelper->getPostgresFileName(mainPartOfFileName) : QString();
}

bool ExportImportHelperScriptHelperModule::executeSQLScript(QString scriptString, QString userName,
                                                            QString password, bool executeInTransaction,
                                                            QScriptValue params)
{
    QVariantMap map = params.isObject() ? asMap(params.toVariant()) : QVariantMap();
    if (!userName.isEmpty())
        map.insert(QLatin1String(ei::userName), userName);
    if (!password.isEmpty())
        map.insert(QLatin1String(ei::password), password);
    if (!exportImportHelper)
        return false;
    const QString result = exportImportHelper->executeSQLScript(scriptString, executeInTransaction, map);
    ZV_LOG(Log::Messages) << "ExportImportHelperScriptHelperModule::executeSQLScript with params"
                          << ei::withoutPasswords(map) << "result" << result;
    if (map.contains(QLatin1String(ei::exitCode)) && map.value(QLatin1String(ei::exitCode)).toInt() != 0)
        return false;
    if (map.contains(QLatin1String(ei::haveError)))
        return !map.value(QLatin1String(ei::haveError)).toBool();
    return true;
}

QVariant ExportImportHelperScriptHelperModule::executeSQLScriptWithOutput(QString scriptString, QVariant params,
                                                                          QString executingParamName,
                                                                          bool executeInTransaction)
{
    QVariantMap map = asMap(params);
    if (map.contains(QLatin1String(ei::postgresDir)) && map.contains(QLatin1String(ei::hostName))
        && map.contains(QLatin1String(ei::port)) && exportImportHelper) {
        defaultToMaintenanceDatabase(map);
        const QString result = exportImportHelper->executeSQLScript(scriptString, executeInTransaction, map);
        ZV_LOG(Log::Messages) << "ExportImportHelperScriptHelperModule::executeSQLScriptWithOutput with params"
                              << ei::withoutPasswords(map) << "result" << result;
        if (map.value(QLatin1String(ei::haveError)).toBool())
            map.insert(QLatin1String(ei::errorString), result);
    } else {
        map.insert(QLatin1String(ei::haveError), true);
        map.insert(QLatin1String(ei::errorString), ei::text(ei::msgModScriptNoParams));
    }
    if (!executingParamName.isEmpty() && map.contains(executingParamName))
        return map.value(executingParamName);
    return map;
}

QString ExportImportHelperScriptHelperModule::generateCleanDatabaseDumpFile(QVariant params)
{
    if (!exportImportHelper)
        return ei::text(ei::msgCleanNoParams);
    return unlessCompleted(exportImportHelper->generateCleanDatabaseDumpFile(asMap(params)), ei::msgCleanDone);
}

QString ExportImportHelperScriptHelperModule::dumpDatabase(QString fileName, QVariant params)
{
    if (fileName.isEmpty())
        return ei::text(ei::msgModDumpNoFile);
    const QVariantMap map = getResultDatabaseOperationParams(params);
    if (!containsAllDatabaseOperationParams(map) || !exportImportHelper)
        return ei::text(ei::msgModDumpNoParams);
    return unlessCompleted(exportImportHelper->dumpDB(fileName, map), ei::msgDumpDone);
}

QString ExportImportHelperScriptHelperModule::dumpDatabaseSchema(QString fileName, QVariant params)
{
    const QVariantMap map = getResultDatabaseOperationParams(params);
    if (!containsAllDatabaseOperationParams(map) || !exportImportHelper)
        return ei::text(ei::msgModSchemaNoParams);
    return unlessCompleted(exportImportHelper->dumpDBSchema(fileName, map), ei::msgSchemaDone);
}

QString ExportImportHelperScriptHelperModule::restoreDatabase(QString fileName, QVariant params)
{
    if (fileName.isEmpty())
        return ei::text(ei::msgModRestoreNoFile);
    if (!hasConnectionKeys(asMap(params)))
        return ei::text(ei::msgModRestoreNoParams);
    const QVariantMap map = getResultDatabaseOperationParams(params);
    if (!containsAllDatabaseOperationParams(map) || !exportImportHelper)
        return ei::text(ei::msgModRestoreNoParams);
    if (map.value(QLatin1String(ei::needToCreateDatabase)).toBool()) {
        // Making the database first may drop the one of that name: not for
        // an archive that cannot be restored, which would leave it empty.
        if (!archiveRestorable(fileName, map))
            return ei::text(ei::msgModRestoreError).arg(ei::text(ei::msgRestoreNoFile));
        const QString created = createDatabase(params);
        if (!created.isEmpty())
            return ei::text(ei::msgModRestoreError).arg(created);
    }
    return unlessCompleted(exportImportHelper->restoreDB(fileName, map), ei::msgRestoreDone);
}

QString ExportImportHelperScriptHelperModule::createDatabase(QVariant params)
{
    const QVariantMap map = getResultDatabaseOperationParams(params);
    if (!containsAllDatabaseOperationParams(map) || !exportImportHelper)
        return ei::text(ei::msgModCreateNoParams);
    if (map.value(QLatin1String(ei::needToReplaceDatabase)).toBool()) {
        const QString user = hasText(map, ei::superUserName) ? text(map, ei::superUserName) : text(map, ei::userName);
        QStringList databases;
        const QString listError = exportImportHelper->fillListOfDatabaseNames(
            text(map, ei::hostName), map.value(QLatin1String(ei::port)).toInt(), user, text(map, ei::password),
            text(map, ei::postgresDir), databases);
        if (!listError.isEmpty())
            return ei::text(ei::msgModCreateError).arg(listError);
        if (databases.contains(text(map, ei::databaseName), Qt::CaseSensitive)) {
            const QString dropped = exportImportHelper->dropDB(map);
            if (dropped != ei::text(ei::msgDropDone))
                return ei::text(ei::msgModCreateError).arg(dropped);
        }
    }
    return unlessCompleted(exportImportHelper->createDB(map), ei::msgCreateDone);
}

QString ExportImportHelperScriptHelperModule::dropDatabase(QVariant params)
{
    if (!hasConnectionKeys(asMap(params)))
        return ei::text(ei::msgModDropNoParams);
    const QVariantMap map = getResultDatabaseOperationParams(params);
    if (!containsAllDatabaseOperationParams(map) || !exportImportHelper)
        return ei::text(ei::msgModDropNoParams);
    return unlessCompleted(exportImportHelper->dropDB(map), ei::msgDropDone);
}

QVariant ExportImportHelperScriptHelperModule::getGroupRoles(QVariant params, bool needFullOutput)
{
    QVariantMap map = asMap(params);
    defaultToMaintenanceDatabase(map);
    if (!exportImportHelper)
        return QStringList();
    return exportImportHelper->getGroupRoles(map, needFullOutput);
}

QVariant ExportImportHelperScriptHelperModule::getUserGroupRoles(QString userName, QVariant params,
                                                                 bool needFullOutput)
{
    QVariantMap map = asMap(params);
    map.insert(QLatin1String(ei::userFilter), userName);
    return getGroupRoles(map, needFullOutput);
}

bool ExportImportHelperScriptHelperModule::haveUserGroupRole(QString userName, QString groupRole, QVariant params)
{
    return exportImportHelper && exportImportHelper->haveUserGroupRole(userName, groupRole, asMap(params));
}
