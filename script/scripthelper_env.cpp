// The script API of dialogs, the wait dialog, settings and environment:
// nearly everything is passed on to the system facade, whose signals the GUI
// side answers.
#include "scripthelper.h"
#include "scripthelper_p.h"

#include "log.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QProcessEnvironment>
#include <QScriptEngine>

using zvscript::facade;

namespace {

qlonglong toLongLong(const QScriptValue &value)
{
    return value.toVariant().toLongLong();
}

} // namespace

// ---- message boxes and dialogs ------------------------------------------------------

void ScriptHelper::error(QString title, QString text, QString informativeText, QString detailedText,
                         int autoCloseTime)
{
    facade()->showErrorMessage(text, informativeText, detailedText, title, autoCloseTime, 3);
}

void ScriptHelper::warning(QString title, QString text, QString informativeText, QString detailedText,
                           int autoCloseTime)
{
    facade()->showErrorMessage(text, informativeText, detailedText, title, autoCloseTime, 2);
}

void ScriptHelper::information(QString title, QString text, QString informativeText, QString detailedText,
                               int autoCloseTime)
{
    facade()->showErrorMessage(text, informativeText, detailedText, title, autoCloseTime, 1);
}

int ScriptHelper::question(QString text, QString informativeText, QString detailedText, QString title,
                           QStringList buttonTexts, int autoCloseTime, int messageType)
{
    return facade()->showQuestionMessage(text, informativeText, detailedText, title, buttonTexts, autoCloseTime,
                                         messageType, true);
}

int ScriptHelper::askQuestion(QString text, QString informativeText, QString detailedText, QString title,
                              QStringList buttonTexts, int autoCloseTime, int messageType)
{
    return facade()->showQuestionMessage(text, informativeText, detailedText, title, buttonTexts, autoCloseTime,
                                         messageType, false);
}

void ScriptHelper::html(QString title, QString html, bool replaceSpecialSymbols, bool showExecButton, int fontSize)
{
    facade()->showHtmlMessage(html, title, replaceSpecialSymbols, showExecButton, fontSize);
}

bool ScriptHelper::htmlWithExec(QString title, QString html, bool replaceSpecialSymbols)
{
    return facade()->showHtmlMessage(html, title, replaceSpecialSymbols, true, 0);
}

QString ScriptHelper::inputDialog(QString title, QString fieldLabel, QVariant fieldValue)
{
    return facade()->showInputDialog(title, fieldLabel, fieldValue).toString();
}

QString ScriptHelper::getFileName(QString caption, QString dir, QString filter, bool isForOpen, bool isDir)
{
    if (refusedBelowTrust("getFileName"))
        return QString();
    return facade()->getFileName(caption, dir, filter, isForOpen, isDir);
}

QStringList ScriptHelper::getFileNames(QString caption, QString dir, QString filter)
{
    if (refusedBelowTrust("getFileNames"))
        return QStringList();
    return facade()->getFileNames(caption, dir, filter);
}

bool ScriptHelper::viewFile(QString fileName, bool showQuestion)
{
    if (filesRefused("viewFile"))
        return false;
    return facade()->viewFile(fileName, showQuestion);
}

// ---- wait dialog ---------------------------------------------------------------------------

QString ScriptHelper::showWaitDialog(bool canCancel, bool exclusive)
{
    return facade()->showWaitDialog(canCancel, exclusive);
}

QString ScriptHelper::showWaitDialogWithDelay(int delay, bool canCancel, bool exclusive)
{
    return facade()->showWaitDialogWithDelay(delay, canCancel, exclusive);
}

void ScriptHelper::hideWaitDialog(QScriptValue waitDialogId, bool autoDelete)
{
    const QString id = waitDialogId.isValid() && !waitDialogId.isUndefined() ? waitDialogId.toString() : QString();
    facade()->hideWaitDialog(id, autoDelete);
}

void ScriptHelper::restoreWaitDialog()
{
    facade()->restoreWaitDialog();
}

void ScriptHelper::changeWaitDialogText(QScriptValue progressStrScriptValue)
{
    facade()->changeWaitDialogText(progressStrScriptValue.toString());
}

void ScriptHelper::changeWaitDialogDetailedText(QScriptValue progressStrScriptValue)
{
    facade()->changeWaitDialogDetailedText(progressStrScriptValue.toString());
}

void ScriptHelper::setupWaitDialogProgress(QScriptValue progressStrScriptValue, QScriptValue totalScriptValue)
{
    facade()->setupWaitDialogProgress(progressStrScriptValue.toString(), toLongLong(totalScriptValue));
}

void ScriptHelper::setupWaitDialogDetailedProgress(QScriptValue progressStrScriptValue,
                                                   QScriptValue totalScriptValue)
{
    facade()->setupWaitDialogDetailedProgress(progressStrScriptValue.toString(), toLongLong(totalScriptValue));
}

bool ScriptHelper::refreshWaitDialog(QScriptValue currentScriptValue)
{
    return facade()->refreshWaitDialog(toLongLong(currentScriptValue), true);
}

bool ScriptHelper::refreshDetailedWaitDialog(QScriptValue currentScriptValue)
{
    return facade()->refreshDetailedWaitDialog(toLongLong(currentScriptValue), true);
}

void ScriptHelper::setWaitDialogMode(QScriptValue waitDialogMode, QVariant waitDialogProperties)
{
    const QString mode = waitDialogMode.toString();
    if (!mode.isEmpty())
        facade()->setWaitDialogMode(mode, waitDialogProperties);
}

QString ScriptHelper::getWaitDialogMode()
{
    return facade()->getWaitDialogMode();
}

// ---- error-message control ---------------------------------------------------------------

void ScriptHelper::setShowErrorMessages(QScriptValue showErrorMessages)
{
    const bool show = showErrorMessages.toBool();
    if (QScriptEngine *engine = showErrorMessages.engine())
        engine->setProperty(zvscript::propShowErrorMessages, show);
    facade()->setShowErrorMessages(show);
}

QString ScriptHelper::getLastErrorMessageInformativeText()
{
    return facade()->getLastErrorMessage().informativeText;
}

QString ScriptHelper::getLastErrorMessageDetailedText()
{
    return facade()->getLastErrorMessage().detailedText;
}

// ---- application, host and user ---------------------------------------------------------

QString ScriptHelper::getApplicationName()
{
    return QCoreApplication::applicationName();
}

QString ScriptHelper::getApplicationVersion()
{
    return QCoreApplication::applicationVersion();
}

QString ScriptHelper::getApplicationPath(bool needFile)
{
    if (refusedBelowTrust("getApplicationPath"))
        return QString();
    return facade()->getApplicationPath(needFile);
}

QString ScriptHelper::getPlatformVersion()
{
    return facade()->getGlobalVariable(QLatin1String(zv::globalPlatformVersion)).toString();
}

QString ScriptHelper::getMetaDataVersion()
{
    return facade()->getGlobalVariable(QLatin1String(zv::globalMetaDataVersion)).toString();
}

QString ScriptHelper::getCurrentHost()
{
    if (refusedBelowTrust("getCurrentHost"))
        return QString();
    return QHostInfo::localHostName();
}

QVariantMap ScriptHelper::getCurrentUserInfo()
{
    // No script needs the passwords back: they are not given.
    QVariantMap user = globalProjectSettings.getUser().toMap();
    user.remove(QStringLiteral("password"));
    user.remove(QStringLiteral("appPassword"));
    return user;
}

// Scripts written for the Windows desktop ask these; a build for another
// system answers for the system it runs on.
QString ScriptHelper::getOsType()
{
#ifdef Q_OS_WIN
    return QStringLiteral("WINDOWS");
#else
    return QStringLiteral("LINUX");
#endif
}

bool ScriptHelper::isWindowsOs()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

bool ScriptHelper::isLinuxOs()
{
#ifdef Q_OS_LINUX
    return true;
#else
    return false;
#endif
}

QString ScriptHelper::getEnironmentVar(QString varName)
{
    if (refusedBelowTrust("getEnironmentVar"))
        return QString();
    return QProcessEnvironment::systemEnvironment().value(varName);
}

bool ScriptHelper::haveCmdArg(QString argument, QString shortArgument)
{
    if (refusedBelowTrust("haveCmdArg"))
        return false;
    return facade()->haveCmdArg(argument, shortArgument);
}

// ---- directories and remembered paths -------------------------------------------------------

QString ScriptHelper::getDataDir(int _dataStorage)
{
    if (refusedBelowTrust("getDataDir"))
        return QString();
    return facade()->getDataDir(_dataStorage);
}

QString ScriptHelper::getHomeDir()
{
    if (refusedBelowTrust("getHomeDir"))
        return QString();
    return facade()->getHomeDir();
}

QString ScriptHelper::getCurrentDir(bool onlyName)
{
    if (refusedBelowTrust("getCurrentDir"))
        return QString();
    return facade()->getCurrentDir(onlyName);
}

QString ScriptHelper::getUserAppLocalDataDirPath(bool makePath)
{
    if (refusedBelowTrust("getUserAppLocalDataDirPath"))
        return QString();
    return facade()->getUserAppLocalDataDirPath(makePath);
}

QString ScriptHelper::getTmpDir()
{
    if (refusedBelowTrust("getTmpDir"))
        return QString();
    return facade()->getTmpDir(true);
}

QString ScriptHelper::getTemporaryDir()
{
    return getTmpDir();
}

QString ScriptHelper::generateTmpFilePath(QString fileName)
{
    if (refusedBelowTrust("generateTmpFilePath"))
        return QString();
    return facade()->generateTmpPath(fileName, true);
}

QString ScriptHelper::getLastDir()
{
    if (refusedBelowTrust("getLastDir"))
        return QString();
    return facade()->getLastDir();
}

void ScriptHelper::setLastDir(QString path)
{
    if (refusedBelowTrust("setLastDir"))
        return;
    facade()->setLastDir(path);
}

void ScriptHelper::setLastFileName(QString fileName)
{
    if (refusedBelowTrust("setLastFileName"))
        return;
    facade()->setLastFileName(fileName);
}

QString ScriptHelper::getPostgresDir()
{
    if (refusedBelowTrust("getPostgresDir"))
        return QString();
    return globalProjectSettings.getPostgresDir();
}

void ScriptHelper::setPostgresDir(QString path)
{
    if (refusedBelowTrust("setPostgresDir"))
        return;
    globalProjectSettings.setPostgresDir(path);
}

QString ScriptHelper::getScriptText(QScriptValue scriptName, QScriptValue relativePath, QScriptValue extension)
{
    return facade()->getScriptText(scriptName.toString(), relativePath.toString(), extension.toString());
}

QString ScriptHelper::getTextTemplatesScript(QScriptValue scriptName, QScriptValue relativePath,
                                             QScriptValue extension)
{
    return getScriptText(scriptName, relativePath, extension);
}

// ---- log level ------------------------------------------------------------------------------------

int ScriptHelper::getLogLevel()
{
    return logLevel;
}

int ScriptHelper::getMaxLogLevel()
{
    return Log::Maximum;
}

QVariantMap ScriptHelper::getLogLevelInfoMap()
{
    return facade()->getLogLevelInfoMap();
}

int ScriptHelper::getLogLevelFromLogLevels(QString logLevelsStr)
{
    return Log::logLevelFromLogLevels(logLevelsStr);
}

QString ScriptHelper::getLogLevelsFromLogLevel(int _logLevel)
{
    return Log::logLevelsFromLogLevel(_logLevel);
}

void ScriptHelper::setNewLogLevel(int newLogLevel)
{
    if (refusedBelowTrust("setNewLogLevel"))
        return;
    Log::setLogLevel(newLogLevel);
}

// ---- global variables and pauses -------------------------------------------------------------

void ScriptHelper::setGlobalVariable(QScriptValue name, QScriptValue value)
{
    if (refusedBelowTrust("setGlobalVariable"))
        return;
    facade()->setGlobalVariable(name.toString(), value.toVariant());
}

QScriptValue ScriptHelper::getGlobalVariable(QScriptValue name)
{
    QScriptEngine *engine = name.engine();
    if (!engine)
        return QScriptValue();
    // The program's globals (the GUI controller among them) are no script's
    // below trustedLevel.
    if (!levelAllows(engine, trustedLevel, QStringLiteral("getGlobalVariable")))
        return QScriptValue(engine, QScriptValue::UndefinedValue);
    const QVariant value = facade()->getGlobalVariable(name.toString());
    if (!value.isValid())
        return QScriptValue(engine, QScriptValue::UndefinedValue);
    return engine->toScriptValue(value);
}

void ScriptHelper::mSleep(int msecs)
{
    facade()->mSleep(msecs);
}
