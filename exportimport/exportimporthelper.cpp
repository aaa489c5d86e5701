#include "exportimporthelper.h"

#include "exportimport_p.h"
#include "exportimporthelperscripthelpermodule.h"
#include "log.h"
#include "projectsettings.h"
#include "scripthelper.h"
#include "systemutils.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTextCodec>

ExportImportHelper *exportImportHelper = nullptr;

namespace ei {

QString text(const char *utf8)
{
    if (systemUtils && systemUtils->getCodec())
        return systemUtils->getCodec()->toUnicode(utf8);
    return QString::fromUtf8(utf8);
}

QVariantMap withoutPasswords(QVariantMap params)
{
    params.remove(QLatin1String(password));
    params.remove(QStringLiteral("connectionPassword"));
    return params;
}

QStringList additionalOptions(const QVariantMap &params)
{
    QStringList options;
    const QStringList entries = params.value(QLatin1String(additionalSQLScriptParams)).toStringList();
    for (const QString &entry : entries)
        options << QProcess::splitCommand(entry);
    return options;
}

void appendPositional(QStringList &arguments, const QString &value)
{
    if (value.isEmpty())
        return;
    if (value.startsWith(QLatin1Char('-')))
        arguments << QStringLiteral("--");
    arguments << value;
}

QString connectionDatabaseName(const QString &name)
{
    if (!name.contains(QLatin1Char('=')) && !name.startsWith(QLatin1String("postgresql://"))
        && !name.startsWith(QLatin1String("postgres://")))
        return name;
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QStringLiteral("dbname='%1'").arg(quoted);
}

} // namespace ei

// ---- the command line for the log ------------------------------------------------

QString ExportImportHelper::Command::toString() const
{
    const auto quoted = [](QString value) {
        value.replace(QLatin1Char('"'), QLatin1String("\\\""));
        return QStringLiteral("\"%1\"").arg(value);
    };
    QStringList parts{quoted(program)};
    for (const QString &argument : arguments) {
        if (argument.isEmpty() || argument.contains(QRegularExpression(QStringLiteral("[\\s\"']"))))
            parts << quoted(argument);
        else
            parts << argument;
    }
    return parts.join(QLatin1Char(' '));
}

// ---- the object ----------------------------------------------------------------------

ExportImportHelper::ExportImportHelper() : QObject(nullptr) {}

ExportImportHelper::~ExportImportHelper()
{
    if (exportImportHelper == this)
        exportImportHelper = nullptr;
}

void ExportImportHelper::init()
{
    addModulesToScriptHelper();
}

void ExportImportHelper::addModulesToScriptHelper()
{
    if (!scriptHelper) {
        ZV_LOG(Log::ErrorMessages) << "ExportImportHelper::No script helper, the script module is not registered";
        return;
    }
    // One module a process: it holds nothing of its own and works on the
    // global helper, so a start-up that runs init again (the application
    // controller's constructor, then the desktop program's start-up) keeps
    // the one registered; a second one was registered over it and never
    // freed.
    if (qobject_cast<ExportImportHelperScriptHelperModule *>(
            scriptHelper->getModuleObject(QLatin1String(ei::moduleName)))) {
        ZV_LOG(Log::Scripts) << "ExportImportHelper::Script module registered already";
        return;
    }
    // The module lives until the process ends, as the helper does.
    auto *module = new ExportImportHelperScriptHelperModule();
    scriptHelper->registerModule(QLatin1String(ei::moduleName), module);
}

QString ExportImportHelper::getPostgresFileName(const QString &mainPartOfFileName)
{
    return getRealExecFileName(mainPartOfFileName, QVariant());
}

QString ExportImportHelper::getPostgresDumpFileName()
{
    return getPostgresFileName(QStringLiteral("pg_dump"));
}

QString ExportImportHelper::getProjectPostgresDir()
{
    const QString configured = globalProjectSettings.getPostgresDir();
    if (!configured.isEmpty() && QFileInfo(configured).isDir())
        return configured;
    return getDefaultPostgresDir();
}

bool ExportImportHelper::checkTheAbilityToExecuteSQLScript()
{
    if (!systemUtils)
        return false;
    const QString path =
        systemUtils->getFilePath(QStringList{getProjectPostgresDir(), getPostgresFileName(QStringLiteral("psql"))});
    return QFileInfo(path).isFile();
}

QString ExportImportHelper::getRole(const QVariantMap &params, const QString &defaultRole)
{
    if (params.contains(QLatin1String(ei::superUserName)))
        return params.value(QLatin1String(ei::superUserName)).toString();
    if (params.contains(QLatin1String(ei::userName)))
        return params.value(QLatin1String(ei::userName)).toString();
    return defaultRole;
}

QString ExportImportHelper::findFirstError(const QString &errorOutput)
{
    QString marker;
    if (errorOutput.contains(QLatin1String(ei::errorMarker)))
        marker = QLatin1String(ei::errorMarker);
    else if (errorOutput.contains(ei::text(ei::errorMarkerRu)))
        marker = ei::text(ei::errorMarkerRu);
    if (marker.isEmpty())
        return QString();
    // Text after the first marker up to the next line feed; none without one.
    const int start = errorOutput.indexOf(marker) + marker.size();
    const int end = errorOutput.indexOf(QLatin1Char('\n'), start);
    if (end < 0)
        return QString();
    return errorOutput.mid(start, end - start);
}

int ExportImportHelper::runClient(const Command &command, QString &output, QString &error,
                                  const QVariantMap &environment, const QString &logTitle, const QString &logPrefix)
{
    ZV_LOG(Log::Messages) << logTitle << command.toString();
    int code = -1;
    // The runner starts nothing off the GUI thread and answers 0 there,
    // which would read as success: such a call counts as not started.
    if (!SystemUtils::isGuiThread())
        ZV_LOG(Log::ErrorMessages) << "ExportImportHelper::Client programs run on the GUI thread only";
    else if (systemUtils)
        code = systemUtils->execProcess(command.program, command.arguments, output, error, environment, true);
    ZV_LOG(Log::Messages) << QStringLiteral("%1Execution exit code:").arg(logPrefix) << code << "output:" << output
                          << "error:" << error;
    return code;
}

// ---- the entry of an application server -------------------------------------------------

QVariant ExportImportHelper::executeSQLScript(QVariantMap paramsMap)
{
    QVariantMap executingParams = paramsMap.value(QLatin1String(ei::requestParams)).toMap();
    const QString result = executeSQLScript(paramsMap.value(QLatin1String(ei::requestScript)).toString(),
                                            paramsMap.value(QLatin1String(ei::requestInTransaction)).toBool(),
                                            executingParams);
    QVariantMap answer;
    answer.insert(QLatin1String(ei::requestResult), result);
    answer.insert(QLatin1String(ei::requestParams), executingParams);
    return answer;
}
