// Creating, dropping and listing databases, and the group roles.

#include "exportimporthelper.h"

#include "exportimport_p.h"
#include "log.h"
#include "projectsettings.h"
#include "systemutils.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {
// An absent key reads as an empty string, so a missing port yields the bare argument "--port=" and
// no error here. Numbers convert as well: an integer 5432 gives "5432".
QString value(const QVariantMap &params, const char *key)
{
    return params.value(QLatin1String(key)).toString();
}

// The password travels in this map and not in Command, which keeps it out of the argument list.
QVariantMap passwordEnvironment(const QString &password)
{
    return QVariantMap{{QStringLiteral("connectionPassword"), password}};
}

// dir has to be filled: "/opt/pg/bin" and "psql" join to "/opt/pg/bin/psql", while an empty dir
// would point at "/psql".
QString programPath(const QString &dir, const QString &fileName)
{
    return dir + QLatin1Char('/') + fileName;
}
}

ExportImportHelper::Command ExportImportHelper::createDBCommand(const QVariantMap &params)
{
    // The default stands in for an absent key, not for an empty value: a key that is present but
    // empty passes "--template=" with nothing after it.
    const QString templateDatabase = params.contains(QLatin1String(ei::templateDatabase))
                                         ? value(params, ei::templateDatabase)
                                         : QLatin1String(ei::defaultTemplateDatabase);
    Command command;
    command.program = programPath(value(params, ei::postgresDir), getPostgresFileName(QStringLiteral("createdb")));
    command.arguments << QStringLiteral("--host=") + value(params, ei::hostName)
                      << QStringLiteral("--port=") + value(params, ei::port)
                      << QStringLiteral("--username=") + getRole(params)
                      << QStringLiteral("--template=") + templateDatabase;
    // The name goes last. createdb reads a second bare word as the comment of the new database, so
    // no other bare word may be added.
    ei::appendPositional(command.arguments, value(params, ei::databaseName));
    return command;
}

ExportImportHelper::Command ExportImportHelper::dropDBCommand(const QVariantMap &params)
{
    Command command;
    command.program = programPath(value(params, ei::postgresDir), getPostgresFileName(QStringLiteral("dropdb")));
    // Unlike createDBCommand, this one lets the caller add options, for example "--if-exists";
    // they stand before the database name.
    command.arguments << QStringLiteral("--host=") + value(params, ei::hostName)
                      << QStringLiteral("--port=") + value(params, ei::port)
                      << QStringLiteral("--username=") + getRole(params) << ei::additionalOptions(params);
    ei::appendPositional(command.arguments, value(params, ei::databaseName));
    return command;
}

// Uses the user name as given, where the create and drop commands ask getRole. "--tuples-only"
// drops the title, the column heads and the row count, which fillListOfDatabaseNames would
// otherwise take for database names.
ExportImportHelper::Command ExportImportHelper::listDatabasesCommand(const QString &hostName, int port,
                                                                     const QString &userName,
                                                                     const QString &postgresDir)
{
    Command command;
    command.program = programPath(postgresDir, getPostgresFileName(QStringLiteral("psql")));
    command.arguments << QStringLiteral("--host=") + hostName << QStringLiteral("--port=") + QString::number(port)
                      << QStringLiteral("--username=") + userName << QStringLiteral("--list")
                      << QStringLiteral("--tuples-only");
    return command;
}

// Success is answered with a text of its own, so a caller cannot recognise it by an empty answer
// as with fillListOfDatabaseNames. A negative code is reported as cancelled, and a positive one
// carries the error output of createdb.
QString ExportImportHelper::createDB(const QVariantMap &params)
{
    QString output;
    QString error;
    const int code = runClient(createDBCommand(params), output, error,
                               passwordEnvironment(value(params, ei::password)),
                               QStringLiteral("ExportImportHelperScriptHelperModule::Create database command"),
                               QStringLiteral("ExportImportHelperScriptHelperModule::"));
    if (code < 0)
        return ei::text(ei::msgCreateCancelled);
    if (code > 0)
        return ei::text(ei::msgCreateFailed).arg(error);
    return ei::text(ei::msgCreateDone);
}

QString ExportImportHelper::dropDB(const QVariantMap &params)
{
    QString output;
    QString error;
    const int code = runClient(dropDBCommand(params), output, error, passwordEnvironment(value(params, ei::password)),
                               QStringLiteral("ExportImportHelperScriptHelperModule::Drop database command"),
                               QStringLiteral("ExportImportHelperScriptHelperModule::"));
    if (code < 0)
        return ei::text(ei::msgDropCancelled);
    if (code > 0)
        return ei::text(ei::msgDropFailed).arg(error);
    return ei::text(ei::msgDropDone);
}

// Answers an empty string on success and a message otherwise. Names are appended to databaseNames
// without clearing it, and on failure the list stays as it was.
QString ExportImportHelper::fillListOfDatabaseNames(const QString &hostName, int port, const QString &userName,
                                                    const QString &password, const QString &postgresDir,
                                                    QStringList &databaseNames)
{
    const Command command = listDatabasesCommand(hostName, port, userName, postgresDir);
    if (!QFileInfo(command.program).isFile())
        return ei::text(ei::msgNoPsqlForList);
    QString output;
    QString error;
    const int code = runClient(command, output, error, passwordEnvironment(password),
                               QStringLiteral("ExportImportHelper::Execute command"),
                               QStringLiteral("ExportImportHelper::"));
    // Error output is searched even though the exit code is known, because it can hold an error
    // while the code is 0. The exit code is judged first and the found text counts after that.
    const QString firstError = findFirstError(error);
    if (code < 0)
        return ei::text(ei::msgCancelled);
    if (code > 0)
        return ei::text(ei::msgFailed);
    if (!firstError.isEmpty())
        return ei::text(ei::msgFirstError).arg(firstError);

    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // The name is the first column: " sales | postgres | UTF8" gives "sales". Trimming also
        // takes off the carriage return of a Windows line end.
        const QString name = line.section(QLatin1Char('|'), 0, 0).trimmed().replace(blanks, QStringLiteral(" "));
        // A database with several access privileges spreads over more lines whose first column is
        // blank; they and the empty last line are skipped here.
        if (!name.isEmpty())
            databaseNames << name;
    }
    return QString();
}

// The type inside the answer depends on needFullOutput: the parameter map with the results added,
// or a plain list of role names.
QVariant ExportImportHelper::getGroupRoles(const QVariantMap &params, bool needFullOutput)
{
    QVariantMap copy = params;
    // Replaces options the caller may have put under this key. The parsing below takes each line
    // for a role, so heads and row counts must not be printed.
    copy.insert(QLatin1String(ei::additionalSQLScriptParams), QStringList{QStringLiteral("--tuples-only")});

    QString query;
    // Three cases: no filter key lists the roles that cannot log in, an empty filter means the
    // database user of the project, and a filled one means that user. The join finds direct
    // memberships, not those inherited through another role.
    if (copy.contains(QLatin1String(ei::userFilter))) {
        QString user = value(copy, ei::userFilter);
        if (user.isEmpty())
            user = globalProjectSettings.getDbUserName();
        // Doubling the quote keeps the name inside its SQL literal: o'neil becomes 'o''neil' in
        // the query.
        user.replace(QLatin1Char('\''), QLatin1String("''"));
        query = QStringLiteral("SELECT pg_roles.rolname FROM pg_catalog.pg_user "
                               "JOIN pg_catalog.pg_auth_members ON pg_user.usesysid = pg_auth_members.member "
                               "JOIN pg_catalog.pg_roles ON pg_roles.oid = pg_auth_members.roleid "
                               "WHERE pg_user.usename = '%1'")
                    .arg(user);
    } else {
        query = QStringLiteral("SELECT rolname FROM pg_catalog.pg_roles WHERE pg_roles.rolcanlogin = false");
    }

    ExportImportHelper *runner = exportImportHelper ? exportImportHelper : this;
    const QString result = runner->executeSQLScript(query, true, copy);
    ZV_LOG(Log::Messages) << "ExportImportHelperScriptHelperModule::Getting group roles with params"
                          << ei::withoutPasswords(copy) << "result" << result;

    // The outcome is read from the map handed to executeSQLScript; its returned text serves as the
    // error message.
    if (copy.value(QLatin1String(ei::haveError)).toBool()) {
        ZV_LOG(Log::ErrorMessages) << QStringLiteral("ExportImportHelper::Getting group roles finished with error %1")
                                          .arg(result);
        copy.insert(QLatin1String(ei::errorString), result);
        if (needFullOutput)
            return copy;
        // Without full output a failed query looks like a user with no roles; the difference is
        // left in the log, and haveUserGroupRole then answers false.
        return QStringList();
    }

    const QStringList lines = value(copy, ei::outputString).split(QLatin1Char('\n'));
    QStringList roles;
    // Walking backwards and prepending keeps the order in which the server sent the roles.
    for (int i = lines.size() - 1; i >= 0; --i) {
        QString line = lines.at(i);
        line.remove(QLatin1Char(' '));
        line.remove(QLatin1Char('\r'));
        if (!line.isEmpty())
            roles.prepend(line);
    }
    if (needFullOutput) {
        copy.insert(QLatin1String(ei::outputString), roles);
        return copy;
    }
    return roles;
}

QVariant ExportImportHelper::getUserGroupRoles(const QString &userName, const QVariantMap &params,
                                               bool needFullOutput)
{
    QVariantMap copy = params;
    copy.insert(QLatin1String(ei::userFilter), userName);
    return getGroupRoles(copy, needFullOutput);
}

// The comparison is exact. PostgreSQL stores unquoted names in lower case, so a role created as
// Managers has to be asked for as "managers".
bool ExportImportHelper::haveUserGroupRole(const QString &userName, const QString &groupRole,
                                           const QVariantMap &params)
{
    return getUserGroupRoles(userName, params, false).toStringList().contains(groupRole, Qt::CaseSensitive);
}
