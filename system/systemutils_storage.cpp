#include "log.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

QString join(const QString &dir, const QString &name)
{
    return dir + QLatin1Char('/') + name;
}

QString extended(const QString &path, const QString &extension)
{
    return path + QLatin1Char('.') + extension;
}

// One part of a script's name, folder or extension: no separator, no
// drive or stream colon, no "." or ".." of its own, nothing that ends a
// C string.
bool plainPart(const QString &part)
{
    return !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..")
           && !part.contains(QLatin1Char('/')) && !part.contains(QLatin1Char('\\'))
           && !part.contains(QLatin1Char(':')) && !part.contains(QChar(0));
}

// Subdirectories of a search step: directories only, no links, no dot entries.
QStringList subdirectories(const QDir &dir)
{
    return dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
}

} // namespace

// ---- storages and their directories ------------------------------------------------------

QString SystemUtils::getDataDir(int dataStorage)
{
    return globalProjectSettings.getDataDir(dataStorage);
}

QString SystemUtils::getDataStorageName(int dataStorage)
{
    return QLatin1String(dataStorage == 1 ? zv::appStorageName : zv::platformStorageName);
}

QString SystemUtils::findDataDir(int dataStorage)
{
    if (dataStorage == 0)
        return findDirPathWithFileAndText(QLatin1String(zv::packageInfoFileName),
                                          QLatin1String(zv::platformStorageName));
    // The application storage sits beside the platform storage; nothing is searched.
    const QString parent = QFileInfo(QDir::cleanPath(globalProjectSettings.getDataDir(0))).absolutePath();
    return join(parent, QLatin1String(zv::appStorageDirName));
}

QString SystemUtils::getModelsDir(int dataStorage)
{
    return join(getDataDir(dataStorage), QLatin1String(zv::modelsDirName));
}

QString SystemUtils::getTemplatesDir(int dataStorage)
{
    return join(getDataDir(dataStorage), QLatin1String(zv::templatesDirName));
}

QString SystemUtils::getConnectionsDir(int dataStorage)
{
    return join(getTemplatesDir(dataStorage), QLatin1String(zv::connectionsDirName));
}

QString SystemUtils::getQtScriptsDir(int dataStorage)
{
    return join(getDataDir(dataStorage), QLatin1String(zv::qtScriptsDirName));
}

QString SystemUtils::getJsScriptsDir(int dataStorage)
{
    return join(getQtScriptsDir(dataStorage), QLatin1String(zv::jsScriptsDirName));
}

QString SystemUtils::getTemplatesScriptsDir(int dataStorage)
{
    return join(getQtScriptsDir(dataStorage), QLatin1String(zv::templatesDirName));
}

QString SystemUtils::getFontsDir(int dataStorage)
{
    return join(getDataDir(dataStorage), QLatin1String(zv::fontsDirName));
}

QString SystemUtils::getThemeDir(int dataStorage, bool useDefaultTheme)
{
    QString name;
    if (!useDefaultTheme)
        name = theme.isEmpty() ? startingTheme : theme;
    else if (dataStorage == 1)
        name = defaultTheme.isEmpty() ? QString::fromLatin1(zv::defaultThemeName) : defaultTheme;
    else
        name = QLatin1String(zv::defaultThemeName);
    return join(join(getDataDir(dataStorage), QLatin1String(zv::themesDirName)), name);
}

QString SystemUtils::getQssDir(int dataStorage, bool useDefaultTheme)
{
    return join(getThemeDir(dataStorage, useDefaultTheme), QLatin1String(zv::qssDirName));
}

QString SystemUtils::getConstantsDir(int dataStorage, bool useDefaultTheme)
{
    return join(getThemeDir(dataStorage, useDefaultTheme), QLatin1String(zv::constantsDirName));
}

QString SystemUtils::getImagesDir(int dataStorage, bool useDefaultTheme)
{
    return join(getThemeDir(dataStorage, useDefaultTheme), QLatin1String(zv::imagesDirName));
}

// ---- files in the storages ---------------------------------------------------------------

QString SystemUtils::getConnectionsFilePath(QString senderClass, QString receiverClass, QString ownerObjectClass,
                                            QString objectAlias)
{
    const QString suffix = objectAlias.isEmpty() ? QString() : QLatin1Char('.') + objectAlias;
    const QStringList names{QStringLiteral("%1_to_%2_for_%3%4").arg(senderClass, receiverClass, ownerObjectClass, suffix),
                            QStringLiteral("%1_to_%2%3").arg(senderClass, receiverClass, suffix)};
    for (const QString &name : names) {
        for (int storage = 1; storage >= 0; --storage) {
            const QString path = extended(join(getConnectionsDir(storage), name), QLatin1String(zv::guiExtension));
            if (QFileInfo::exists(path))
                return path;
        }
    }
    if (!objectAlias.isEmpty())
        return getConnectionsFilePath(senderClass, receiverClass, ownerObjectClass, QString());
    return QString();
}

QStringList SystemUtils::getConstantFilePaths(QString fileName)
{
    QStringList paths;
    for (int storage = 0; storage <= 1; ++storage) {
        for (bool useDefault : {true, false}) {
            const QString path =
                extended(join(getConstantsDir(storage, useDefault), fileName), QLatin1String(zv::jsonExtension));
            if (QFileInfo::exists(path))
                paths << path;
        }
    }
    return paths;
}

QString SystemUtils::getJsScriptPath(QString fileName, QString relativePath, QString extension)
{
    for (int storage = 1; storage >= 0; --storage) {
        const QString path =
            extended(join(join(getQtScriptsDir(storage), relativePath), fileName), extension);
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

QString SystemUtils::getTemplateScriptPath(QString fileName, QString extension)
{
    for (int storage = 1; storage >= 0; --storage) {
        const QString path = extended(join(getTemplatesScriptsDir(storage), fileName), extension);
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

QMap<QString, QString> SystemUtils::getTemplatesScripts()
{
    QMap<QString, QString> scripts;
    // Platform first, so that an application file of the same name replaces it.
    for (int storage = 0; storage <= 1; ++storage) {
        const QDir dir(getTemplatesScriptsDir(storage));
        const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
        for (const QFileInfo &file : files)
            scripts.insert(file.fileName().chopped(qMin(3, file.fileName().size())), file.absoluteFilePath());
    }
    return scripts;
}

bool SystemUtils::isScriptLookUpInsideStorages(const QString &scriptName, const QString &relativePath,
                                              const QString &extension)
{
    if (!extension.isEmpty() && (!plainPart(extension) || extension.contains(QLatin1String(".."))))
        return false;
    // The name may name a folder of its own ("simplesyntax/operateSimpleSyntax"),
    // from the script folder's root ("/templates/secretPairFieldEdit").
    const auto plainPath = [](const QString &path) {
        const QString inside = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
        for (const QString &part : inside.split(QLatin1Char('/')))
            if (!plainPart(part))
                return false;
        return true;
    };
    return plainPath(scriptName) && (relativePath.isEmpty() || plainPath(relativePath));
}

QString SystemUtils::getScriptText(QString scriptName, QString relativePath, QString extension)
{
    if (!isGuiThread())
        return QString();
    // A script is looked up by its name in the storages' script folders and
    // the scripts dictionary: a name, a folder or an extension that would
    // lead out of them finds nothing.
    if (!isScriptLookUpInsideStorages(scriptName, relativePath, extension)) {
        ZV_LOG(Log::ErrorMessages) << "SystemUtils::Script look-up outside the storages refused:" << scriptName
                                   << relativePath << extension;
        return QString();
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&SystemUtils::getScriptTextInBusinessLogic))) {
        QString text;
        emit getScriptTextInBusinessLogic(scriptName, relativePath, extension, &text);
        return text;
    }
    const QString path =
        extended(join(join(getQtScriptsDir(0), relativePath), scriptName), extension);
    if (!QFileInfo::exists(path))
        return QString();
    ZV_LOG(Log::Messages) << "SystemUtils::Get script from file" << path;
    return readTextFromFile(path);
}

QString SystemUtils::getTestSettingsFilePath(QString testClassName)
{
    const QString name = testClassName.isEmpty() ? QStringLiteral("common") : testClassName.toLower();
    return extended(join(join(getModelsDir(0), QLatin1String(zv::testsSettingsDirName)), name),
                    QLatin1String(zv::jsonExtension));
}

// ---- the user's directories ---------------------------------------------------------------------

QString SystemUtils::getApplicationPath(bool needFile)
{
    if (!QCoreApplication::instance())
        return QString();
    return needFile ? QCoreApplication::applicationFilePath() : QCoreApplication::applicationDirPath();
}

QString SystemUtils::getCurrentDir(bool onlyName)
{
    const QDir current = QDir::current();
    return onlyName ? current.dirName() : current.absolutePath();
}

QString SystemUtils::getHomeDir()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.contains(QStringLiteral("HOME")))
        return env.value(QStringLiteral("HOME"));
    if (env.contains(QStringLiteral("HOMEDRIVE")) && env.contains(QStringLiteral("HOMEPATH")))
        return env.value(QStringLiteral("HOMEDRIVE")) + env.value(QStringLiteral("HOMEPATH"));
    return getCurrentDir();
}

void SystemUtils::setUserAppLocalDataDirPath(QString organization, QString product)
{
    userAppLocalDataDirPath = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                              QLatin1Char('/') + organization + QLatin1Char('/') + product;
}

QString SystemUtils::getUserAppLocalDataDirPath(bool makePath)
{
    if (makePath && !userAppLocalDataDirPath.isEmpty() && !QDir(userAppLocalDataDirPath).exists())
        QDir().mkpath(userAppLocalDataDirPath);
    return userAppLocalDataDirPath;
}

QString SystemUtils::generateUserAppLocalDataDirPath(QString path)
{
    return join(userAppLocalDataDirPath, path);
}

// ---- discovery ------------------------------------------------------------------------------------

QString SystemUtils::findDirPathWithFileAndText(QString fileName, QString text, QString initialDir,
                                                QString textOfWaitDialog, QString textOfMessageNoFound,
                                                bool showMessageOnError)
{
    if (fileName.isEmpty())
        return QString();
    showWaitDialog(true, false);
    setupWaitDialogProgress(textOfWaitDialog.isEmpty() ? QStringLiteral("Поиск пути: ") : textOfWaitDialog, -1);

    bool isDialogRunning = true;
    const QString found = initialDir.isEmpty()
                              ? findAbsoluteFileNameFromCurrentDir(fileName, isDialogRunning, text)
                              : findAbsoluteFileName(QDir(initialDir), fileName, isDialogRunning, text);
    hideWaitDialog(QString(), true);

    if (!isDialogRunning) {
        if (showMessageOnError)
            showInformationMessage(QStringLiteral("Поиск пути к каталогу отменён!"), QString(), QString(),
                                   QStringLiteral("Операция отменена"));
        return QString();
    }
    if (!found.isEmpty())
        return found.left(found.lastIndexOf(QLatin1Char('/')));
    if (showMessageOnError)
        showInformationMessage(QStringLiteral("Не найден файл %1!").arg(fileName), QString(), QString(),
                               textOfMessageNoFound.isEmpty() ? QStringLiteral("Ошибка поиска пути")
                                                              : textOfMessageNoFound);
    return QString();
}

QString SystemUtils::findAbsoluteFileNameFromCurrentDir(QString fileName, bool &isDialogRunning, QString text)
{
    QDir dir(getApplicationPath());
    QString found = findAbsoluteFileNameInDir(dir, fileName, text);
    if (!found.isEmpty())
        return found;
    isDialogRunning = refreshWaitDialog(-1, true);
    while (isDialogRunning) {
        const QString left = dir.dirName();
        if (dir.isRoot() || !dir.cdUp())
            return QString();
        QStringList siblings = subdirectories(dir);
        siblings.removeOne(left);
        found = findAbsoluteFileNameInInitialDirs(dir, siblings, fileName, isDialogRunning, text);
        if (!found.isEmpty() || !isDialogRunning)
            return found;
    }
    return QString();
}

QString SystemUtils::findAbsoluteFileName(QDir initialDir, QString fileName, bool &isDialogRunning, QString text)
{
    isDialogRunning = refreshWaitDialog(-1, true);
    if (!isDialogRunning)
        return QString();
    setupWaitDialogProgress(QStringLiteral("Ищем в каталоге: ") + getShortText(initialDir.path(), QString(), 45), 0);

    const QString found = findAbsoluteFileNameInDir(initialDir, fileName, text);
    if (!found.isEmpty())
        return found;
    const QStringList dirs = subdirectories(initialDir);
    for (const QString &name : dirs) {
        isDialogRunning = refreshWaitDialog(-1, true);
        if (!isDialogRunning)
            return QString();
        const QString hit = findAbsoluteFileName(QDir(initialDir.filePath(name)), fileName, isDialogRunning, text);
        if (!hit.isEmpty())
            return hit;
        if (!isDialogRunning)
            return QString();
    }
    return QString();
}

QString SystemUtils::findAbsoluteFileNameInInitialDirs(QDir parentDir, QStringList initialStringDirs, QString fileName,
                                                       bool &isDialogRunning, QString text)
{
    const QString found = findAbsoluteFileNameInDir(parentDir, fileName, text);
    if (!found.isEmpty())
        return found;
    for (const QString &name : qAsConst(initialStringDirs)) {
        const QString hit = findAbsoluteFileName(QDir(parentDir.filePath(name)), fileName, isDialogRunning, text);
        if (!hit.isEmpty())
            return hit;
        if (!isDialogRunning)
            return QString();
    }
    return QString();
}

QString SystemUtils::findAbsoluteFileNameInDir(QDir dir, QString fileName, QString text)
{
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo &file : files) {
        if (file.fileName() != fileName)
            continue;
        const QString path = file.absoluteFilePath();
        if (text.isEmpty() || readTextFromFile(path) == text)
            return path;
        return QString();
    }
    return QString();
}
