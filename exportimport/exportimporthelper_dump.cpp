// Dump and restore of databases and schemas, and the clean database file.

#include "exportimporthelper.h"

#include "exportimport_p.h"
#include "filewriter.h"
#include "log.h"
#include "systemutils.h"

#include <QFile>
#include <QFileInfo>

namespace {
QString value(const QVariantMap &params, const char *key)
{
    return params.value(QLatin1String(key)).toString();
}

// Takes the whole parameter map; an absent password becomes an empty string under the same key.
QVariantMap passwordEnvironment(const QVariantMap &params)
{
    return QVariantMap{{QStringLiteral("connectionPassword"), value(params, ei::password)}};
}

// Whether the extra options make pg_dump write a directory ("-Fd",
// "--format=directory"), which it makes itself under the name given.
bool writesDirectory(const QStringList &options)
{
    for (int i = 0; i < options.size(); ++i) {
        // Three spellings are read: "--format=d" (the prefix is 9 characters long), "-Fd", and
        // "-F" or "--format" with the value in the next element. The index check keeps a trailing
        // "-F" from reading past the end of the list.
        QString format;
        const QString &option = options.at(i);
        if (option.startsWith(QLatin1String("--format=")))
            format = option.mid(9);
        else if (option.startsWith(QLatin1String("-F")) && option.size() > 2)
            format = option.mid(2);
        else if ((option == QLatin1String("-F") || option == QLatin1String("--format")) && i + 1 < options.size())
            format = options.at(i + 1);
        if (format == QLatin1String("d") || format == QLatin1String("directory"))
            return true;
    }
    return false;
}

// An archive pg_dump writes beside its name and that is put in place only
// when pg_dump ended well: a dump that fails (a full disk, a lost
// connection, a database not reached) or is cancelled keeps the archive it
// was to replace and leaves no cut archive under the name. A directory
// archive is made by pg_dump under its name (an old one removed first).
template <typename Run>
QString dumpBeside(const QString &fileName, const QStringList &options, Run run, const char *failed)
{
    // A directory archive cannot go through FileBeside, which handles a single file, so run gets
    // the final name itself. pg_dump refuses a target directory that already holds files, hence
    // the removal before it.
    if (writesDirectory(options)) {
        if (systemUtils)
            systemUtils->removeFile(fileName);
        return run(fileName);
    }
    // beside must outlive the run: its path is where pg_dump writes, and finish is called on it
    // afterwards.
    FileBeside beside(fileName);
    if (!beside.reserve())
        return ei::text(failed).arg(beside.errorString());
    const QString answer = run(beside.path());
    // An empty answer from run means success, and then alone is finish called. If putting the file
    // in place fails, that is reported with the same message as a failed dump, so the caller never
    // reads it as done.
    if (answer.isEmpty() && !beside.finish(0))
        return ei::text(failed).arg(beside.errorString());
    return answer;
}
}

// fileName is the path pg_dump really writes, which may be the temporary one chosen by dumpBeside.
// With structure, "-c" adds statements that drop the old objects before creating them; otherwise
// rows alone are written and the tables must already exist at restore.
ExportImportHelper::Command ExportImportHelper::dumpDBCommand(const QString &fileName, const QVariantMap &params,
                                                              bool withStructure)
{
    Command command;
    command.program = value(params, ei::postgresDir) + QLatin1Char('/') + getPostgresDumpFileName();
    command.arguments << QStringLiteral("--file=") + fileName << QStringLiteral("--encoding=UTF8")
                      << (withStructure ? QStringLiteral("-c") : QStringLiteral("--data-only"))
                      << QStringLiteral("--host=") + value(params, ei::hostName)
                      << QStringLiteral("--port=") + value(params, ei::port)
                      << QStringLiteral("--username=") + getRole(params) << ei::additionalOptions(params);
    ei::appendPositional(command.arguments, ei::connectionDatabaseName(value(params, ei::databaseName)));
    return command;
}

// Differs from dumpDBCommand in reading both structure flags from params, naming one schema, and
// writing rows as INSERT statements instead of COPY blocks.
ExportImportHelper::Command ExportImportHelper::dumpDBSchemaCommand(const QString &fileName,
                                                                    const QVariantMap &params)
{
    Command command;
    command.program = value(params, ei::postgresDir) + QLatin1Char('/') + getPostgresDumpFileName();
    command.arguments << QStringLiteral("--file=") + fileName << QStringLiteral("--encoding=UTF8");
    // The two flags are independent here, but pg_dump refuses "-c" together with "--data-only", so
    // a caller may set one of them at most. With neither, structure and rows are written without
    // drop statements.
    if (params.value(QLatin1String(ei::needSaveStructure)).toBool())
        command.arguments << QStringLiteral("-c");
    if (params.value(QLatin1String(ei::needDataOnly)).toBool())
        command.arguments << QStringLiteral("--data-only");
    // pg_dump reads this value as a pattern: "sales" selects one schema, while "sales*" takes in
    // each schema whose name begins so.
    command.arguments << QStringLiteral("--schema=") + value(params, ei::schemaName)
                      << QStringLiteral("--host=") + value(params, ei::hostName)
                      << QStringLiteral("--port=") + value(params, ei::port)
                      << QStringLiteral("--username=") + getRole(params)
                      << QStringLiteral("--dbname=") + ei::connectionDatabaseName(value(params, ei::databaseName))
                      << QStringLiteral("--inserts") << ei::additionalOptions(params);
    return command;
}

// The two clients take the input file differently. psql reads it through "--file="; for pg_restore
// that same option names an output file, so its archive has to be a bare argument after the
// options.
ExportImportHelper::Command ExportImportHelper::restoreDBCommand(const QString &fileName, const QVariantMap &params)
{
    // cmdFileName is compared below as plain "psql" or "pg_restore", so it must come without a
    // directory or an ending such as ".exe"; getPostgresFileName turns it into the program file
    // name.
    const QString program =
        params.contains(QLatin1String(ei::cmdFileName)) ? value(params, ei::cmdFileName) : QStringLiteral("psql");
    Command command;
    command.program = value(params, ei::postgresDir) + QLatin1Char('/') + getPostgresFileName(program);
    if (program == QLatin1String("psql"))
        command.arguments << QStringLiteral("--file=") + fileName;
    command.arguments << QStringLiteral("--host=") + value(params, ei::hostName)
                      << QStringLiteral("--port=") + value(params, ei::port)
                      << QStringLiteral("--username=") + getRole(params)
                      << QStringLiteral("--dbname=") + ei::connectionDatabaseName(value(params, ei::databaseName))
                      << ei::additionalOptions(params);
    if (program == QLatin1String("pg_restore"))
        ei::appendPositional(command.arguments, fileName);
    return command;
}

// Settles the structure choice first, then builds and runs the command inside the function given
// to dumpBeside, so that "--file=" gets the path chosen there.
QString ExportImportHelper::dumpDB(const QString &fileName, const QVariantMap &params)
{
    if (fileName.isEmpty())
        return ei::text(ei::msgDumpNoFile);
    // The parameter decides when it is present, even when it is false. If it is absent the user is
    // asked and answer 1 means with structure; without systemUtils nobody can be asked and the
    // structure is included.
    bool withStructure = true;
    if (params.contains(QLatin1String(ei::needSaveStructure))) {
        withStructure = params.value(QLatin1String(ei::needSaveStructure)).toBool();
    } else if (systemUtils) {
        withStructure = systemUtils->showQuestionMessage(ei::text(ei::msgDumpQuestion), QString(), QString(),
                                                         QString(), QStringList(), 0, 4, true) == 1;
    }
    // Capturing by reference is sound because dumpBeside calls the function before it returns and
    // does not keep it. The options are passed separately since they decide between a file and a
    // directory archive.
    const QString answer = dumpBeside(
        fileName, ei::additionalOptions(params),
        [&](const QString &path) {
            QString output;
            QString error;
            const int code = runClient(dumpDBCommand(path, params, withStructure), output, error,
                                       passwordEnvironment(params), QStringLiteral("ExportImportHelper::Dump command"),
                                       QStringLiteral("ExportImportHelper::"));
            if (code < 0)
                return ei::text(ei::msgDumpCancelled);
            if (code > 0)
                return ei::text(ei::msgDumpFailed).arg(error);
            return QString();
        },
        ei::msgDumpFailed);
    // dumpBeside answers an empty text for success; it is turned into the closing message here.
    return answer.isEmpty() ? ei::text(ei::msgDumpDone) : answer;
}

QString ExportImportHelper::dumpDBSchema(const QString &fileName, const QVariantMap &params)
{
    if (fileName.isEmpty())
        return ei::text(ei::msgSchemaNoFile);
    // The schema name must be present as a key: without one, "--schema=" would go out with no
    // value. The check asks for the key, not for a filled value.
    if (params.isEmpty() || !params.contains(QLatin1String(ei::schemaName)))
        return ei::text(ei::msgSchemaNoParams);
    const QString answer = dumpBeside(
        fileName, ei::additionalOptions(params),
        [&](const QString &path) {
            QString output;
            QString error;
            const int code = runClient(dumpDBSchemaCommand(path, params), output, error, passwordEnvironment(params),
                                       QStringLiteral("ExportImportHelper::Dump command"),
                                       QStringLiteral("ExportImportHelper::"));
            if (code < 0)
                return ei::text(ei::msgSchemaCancelled);
            if (code > 0)
                return ei::text(ei::msgSchemaFailed).arg(error);
            return QString();
        },
        ei::msgSchemaFailed);
    return answer.isEmpty() ? ei::text(ei::msgSchemaDone) : answer;
}

// Works on the archive in place and needs no FileBeside, since the file is read and not written.
// The message follows the exit code of the client.
QString ExportImportHelper::restoreDB(const QString &fileName, const QVariantMap &params)
{
    if (fileName.isEmpty())
        return ei::text(ei::msgRestoreNoFile);
    QString output;
    QString error;
    const int code = runClient(restoreDBCommand(fileName, params), output, error, passwordEnvironment(params),
                               QStringLiteral("ExportImportHelper::Restore command"),
                               QStringLiteral("ExportImportHelper::"));
    if (code < 0)
        return ei::text(ei::msgRestoreCancelled);
    if (code > 0)
        return ei::text(ei::msgRestoreFailed).arg(error);
    return ei::text(ei::msgRestoreDone);
}

// Copies the template, then fills its placeholders in memory and writes the text back in one step,
// so a failure while reading leaves the copy with its placeholders.
QString ExportImportHelper::generateCleanDatabaseDumpFile(const QVariantMap &params)
{
    const char *required[] = {ei::cleanTemplateDatabaseDumpFileName, ei::cleanDatabaseDumpFileName, ei::projectName,
                              ei::packageName, ei::databaseName};
    bool complete = !params.isEmpty();
    // Tests that the keys exist, not that they hold text: an empty package name passes and its
    // placeholders are replaced by nothing.
    for (const char *key : required)
        complete = complete && params.contains(QLatin1String(key));
    if (!complete || !systemUtils)
        return ei::text(ei::msgCleanNoParams);

    const QString templatePath = value(params, ei::cleanTemplateDatabaseDumpFileName);
    const QString cleanPath = value(params, ei::cleanDatabaseDumpFileName);
    if (!QFileInfo::exists(templatePath))
        return ei::text(ei::msgCleanNoTemplate);
    // copyFile answers true at once for equal paths: the template itself is filled then.
    systemUtils->copyFile(templatePath, cleanPath, true, true);
    // The result of the copy is judged by whether the target exists. This must come before the
    // open below, because opening for reading and writing would create a missing file and hide the
    // failure.
    if (!QFileInfo::exists(cleanPath))
        return ei::text(ei::msgCleanNoFile);

    QFile file(cleanPath);
    // The text is just read through this handle. Asking for write access as well makes a read-only
    // copy fail here, before the replacing.
    if (!file.open(QIODevice::ReadWrite))
        return ei::text(ei::msgCleanCantOpen);
    QString text = QString::fromUtf8(file.readAll());
    // Closed before writeTextToFile opens the same path by name; Windows may refuse to replace a
    // file that is still open.
    file.close();

    const QString project = value(params, ei::projectName);
    const QString package = value(params, ei::packageName);
    // The closing "@" keeps the placeholders apart, so "@PACKAGE_NAME@" cannot match within a
    // longer one. Project Shop with package shop_core gives Shop for the name and the caption, and
    // shop_core for the package name and the alias.
    text.replace(QStringLiteral("@DATABASE_NAME@"), value(params, ei::databaseName));
    text.replace(QStringLiteral("@PROJECT_NAME@"), project);
    text.replace(QStringLiteral("@PACKAGE_NAME@"), package);
    text.replace(QStringLiteral("@PACKAGE_CAPTION@"), project);
    text.replace(QStringLiteral("@PACKAGE_MODULE_ALIAS@"), package);
    text.replace(QStringLiteral("@PACKAGE_MODULE_METAALIAS@"), systemUtils->toCamel(project, false));
    // A filled text the disk refused is told: the copy under the name still
    // holds the placeholders.
    if (!systemUtils->writeTextToFile(cleanPath, text, true))
        return ei::text(ei::msgCleanCantWrite);
    return ei::text(ei::msgCleanDone);
}
