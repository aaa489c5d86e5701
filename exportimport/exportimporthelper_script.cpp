// Running SQL scripts through psql or through the database connection.

#include "exportimporthelper.h"

#include "dbutils.h"
#include "exportimport_p.h"
#include "log.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QFileInfo>

namespace {
// The shared keys that a script run takes from the project settings when
// the caller left them out.
QVariantMap completedFromProject(QVariantMap params, const QString &postgresDir)
{
    const auto fill = [&params](const char *key, const QVariant &value) {
        if (!params.contains(QLatin1String(key)))
            params.insert(QLatin1String(key), value);
    };
    fill(ei::hostName, globalProjectSettings.getDbHostName());
    fill(ei::port, globalProjectSettings.getDbPort());
    fill(ei::userName, globalProjectSettings.getDbUserName());
    fill(ei::password, globalProjectSettings.getDbPassword());
    fill(ei::databaseName, globalProjectSettings.getDbDatabaseName());
    fill(ei::postgresDir, postgresDir);
    return params;
}

QString messageForRun(int code, const QString &firstError)
{
    if (code < 0)
        return ei::text(ei::msgCancelled);
    if (code > 0)
        return ei::text(ei::msgFailed);
    if (firstError.isEmpty())
        return ei::text(ei::msgSuccess);
    return ei::text(ei::msgFirstError).arg(firstError);
}
}

ExportImportHelper::Command ExportImportHelper::executeSQLScriptCommand(const QString &scriptFilePath,
                                                                        bool executeInTransaction,
                                                                        const QVariantMap &params)
{
    const auto value = [&params](const char *key) { return params.value(QLatin1String(key)).toString(); };
    Command command;
    command.program = value(ei::postgresDir) + QLatin1Char('/') + getPostgresFileName(QStringLiteral("psql"));
    if (executeInTransaction)
        command.arguments << QStringLiteral("-1");
    command.arguments << QStringLiteral("--file=") + scriptFilePath << QStringLiteral("--host=") + value(ei::hostName)
                      << QStringLiteral("--port=") + value(ei::port)
                      << QStringLiteral("--username=") + getRole(params)
                      << QStringLiteral("--dbname=") + ei::connectionDatabaseName(value(ei::databaseName))
                      << ei::additionalOptions(params);
    return command;
}

QString ExportImportHelper::executeSQLScript(const QString &scriptString, bool executeInTransaction,
                                             QVariantMap &executingParams)
{
    if (scriptString.isEmpty()) {
        executingParams.insert(QLatin1String(ei::haveError), true);
        return ei::text(ei::msgNoScript);
    }
    if (executingParams.value(QLatin1String(ei::withoutPsql)).toBool())
        return executeSQLScriptThroughConnection(scriptString, executingParams);
    if (!systemUtils) {
        executingParams.insert(QLatin1String(ei::haveError), true);
        return ei::text(ei::msgNoTmpFile);
    }

    // The script file is written in the encoding that psql is told to read.
    const QString scriptPath = systemUtils->generateTmpPath(QLatin1String(ei::scriptFileName), true);
    QString text = scriptString;
    text.replace(QStringLiteral("SET client_encoding = 'UTF8';"),
                 QStringLiteral("SET client_encoding = '%1';").arg(scriptClientEncoding()), Qt::CaseInsensitive);
    // A file that could not be written would leave the previous run's
    // script in its place: that counts as missing too.
    const bool written = systemUtils->writeDataToFile(scriptPath, encodeScriptText(text), true);
    if (!written || !QFileInfo::exists(scriptPath)) {
        executingParams.insert(QLatin1String(ei::haveError), true);
        return ei::text(ei::msgNoTmpFile);
    }

    const QVariantMap params = completedFromProject(executingParams, getProjectPostgresDir());
    const Command direct = executeSQLScriptCommand(scriptPath, executeInTransaction, params);
    if (!QFileInfo(direct.program).isFile()) {
        executingParams.insert(QLatin1String(ei::haveError), true);
        return ei::text(ei::msgNoPsql);
    }

    QVariantMap environment;
    environment.insert(QStringLiteral("connectionPassword"), params.value(QLatin1String(ei::password)).toString());
    environment.insert(QStringLiteral("connectionClientEncoding"), scriptClientEncoding());

    Command command = direct;
    QString title = QStringLiteral("ExportImportHelper::Execute command");
    ZV_LOG(Log::Messages) << title << direct.toString() << "with script" << scriptPath;
    if (executingParams.value(QLatin1String(ei::useCommandFile)).toBool()) {
        const QString commandFilePath = systemUtils->generateTmpPath(commandFileName(), true);
        if (!systemUtils->writeDataToFile(commandFilePath, commandFileText(direct), true)) {
            executingParams.insert(QLatin1String(ei::haveError), true);
            return ei::text(ei::msgNoTmpFile);
        }
        command = commandFileRunner(commandFilePath);
        title = QStringLiteral("ExportImportHelper::Execute command from command file");
    }

    QString output;
    QString error;
    const int code = runClient(command, output, error, environment, title, QStringLiteral("ExportImportHelper::"));
    const QString firstError = findFirstError(error);

    executingParams.clear();
    executingParams.insert(QLatin1String(ei::exitCode), code);
    executingParams.insert(QLatin1String(ei::outputString), output);
    executingParams.insert(QLatin1String(ei::errorString), error);
    executingParams.insert(QLatin1String(ei::firstError), firstError);
    // A psql that could not connect, was cancelled or failed prints no server
    // error line: its exit code is an error all the same.
    executingParams.insert(QLatin1String(ei::haveError), !firstError.isEmpty() || code != 0);
    return messageForRun(code, firstError);
}

QString ExportImportHelper::executeSQLScriptThroughConnection(const QString &scriptString,
                                                              QVariantMap &executingParams)
{
    const QString role = getRole(executingParams, globalProjectSettings.getDbUserName());
    const QString password = executingParams.contains(QLatin1String(ei::password))
                                 ? executingParams.value(QLatin1String(ei::password)).toString()
                                 : globalProjectSettings.getDbPassword();

    bool failed = false;
    QString errorText;
    QString connectionName = DBUtils::defaultConnectionName;
    bool ownConnection = false;
    if (!dbUtils) {
        failed = true;
    } else if (role != globalProjectSettings.getDbUserName()) {
        connectionName = systemUtils ? systemUtils->generateUuid().left(8) : QStringLiteral("eiscript");
        if (dbUtils->openDB(role, password, errorText, connectionName)) {
            ownConnection = true;
        } else {
            failed = true;
            ZV_LOG(Log::ErrorMessages) << "ExportImportHelper::Can't connect to DB";
        }
    }
    if (!failed) {
        const QVariantMap result =
            dbUtils->execQueryThroughQueryExecutor(scriptString, QueryBindValueList(), false, connectionName, true)
                .toMap();
        // No answer at all (no query executor) counts as a failure too.
        if (!result.value(QStringLiteral("r")).toBool()) {
            failed = true;
            errorText = result.value(QStringLiteral("e")).toString();
        }
        if (ownConnection)
            dbUtils->closeDB(connectionName);
    }

    executingParams.clear();
    executingParams.insert(QLatin1String(ei::exitCode), failed ? 1 : 0);
    executingParams.insert(QLatin1String(ei::firstError), errorText);
    executingParams.insert(QLatin1String(ei::haveError), failed);
    return failed ? ei::text(ei::msgFirstError).arg(errorText) : ei::text(ei::msgSuccess);
}
