// Module configuration files, the module repository operations and the git
// commands they are built of.

#include "exportimporthelper.h"
#include "outsidexml.h"

#include "exportimport_p.h"
#include "log.h"
#include "systemutils.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>

// ---- git commands --------------------------------------------------------------------

namespace {

// Seconds a transfer of git may move nothing before git gives up itself:
// the runs have no cancel button, and a remote that accepts and never
// answers held the program for good. ZV_GIT_STALL_SECONDS, 60 by default;
// 0 waits without end.
int gitStallSeconds()
{
    // given turns false for an unset or unreadable value. So "90" gives 90, "0" gives 0, and both
    // "-5" and "soon" fall back to 60.
    bool given = false;
    const int seconds = qEnvironmentVariableIntValue("ZV_GIT_STALL_SECONDS", &given);
    return given && seconds >= 0 ? seconds : 60;
}

} // namespace

// The one way the git methods here run git. An empty answer means exit code 0, and git's own
// output then goes to the log alone; otherwise the answer holds the code and both outputs. Callers
// rely on this to chain steps.
QString ExportImportHelper::runGit(const QString &gitPath, const QStringList &arguments, const QVariantMap &settings,
                                   const QString &logTitle)
{
    QVariantMap processSettings = settings;
    // Git looks for the user's configuration, such as name and mail for commits, under HOME. The
    // value replaces one the caller may have put in settings.
    processSettings.insert(QStringLiteral("HOME"), QDir::homePath());
    QStringList bounded;
    // With a stall of 60 a transfer that stays under 1 byte per second for 60 seconds is ended by
    // git. The settings govern HTTP transfers. A stall of 0 adds no options and leaves git's own
    // behaviour.
    if (const int stall = gitStallSeconds())
        bounded << QStringLiteral("-c") << QStringLiteral("http.lowSpeedLimit=1") << QStringLiteral("-c")
                << QStringLiteral("http.lowSpeedTime=%1").arg(stall);
    // The "-c" pairs have to stand before the subcommand: git reads them as its own options there,
    // while after "commit" the same letters mean something else.
    const Command command{gitPath, bounded + arguments};
    ZV_LOG(Log::Messages) << logTitle << command.toString();
    QString output;
    QString error;
    // Stays -1 when git is not started, so a run off the GUI thread or without systemUtils is
    // reported as an error and not as success.
    int code = -1;
    // Off the GUI thread the runner would start nothing and answer 0.
    if (!SystemUtils::isGuiThread())
        ZV_LOG(Log::ErrorMessages) << "ExportImportHelper::Client programs run on the GUI thread only";
    else if (systemUtils)
        code = systemUtils->execProcess(gitPath, command.arguments, output, error, processSettings, false);
    // The texts go in through one arg call, which fills the places in a single pass. With chained
    // calls a "%3" within git's output would be taken for a placeholder.
    ZV_LOG(Log::Messages) << QStringLiteral("ExportImportHelper::Execution exit code: %1 output: %2 error: %3")
                                 .arg(QString::number(code), output, error);
    if (code == 0)
        return QString();
    // The order differs from the log line above: code, then error, then output. The message text
    // has to number its places to match.
    return ei::text(ei::msgGitError).arg(QString::number(code), error, output);
}

// Splitting follows QProcess rules, so a path with blanks needs double quotes: a.txt "my file.txt"
// becomes two arguments, a.txt and my file.txt.
QString ExportImportHelper::gitAdd(const QString &gitPath, const QString &paths, const QVariantMap &settings)
{
    // The caller writes one path or pattern, or several separated by blanks.
    return runGit(gitPath, QStringList{QStringLiteral("add")} + QProcess::splitCommand(paths), settings,
                  QStringLiteral("ExportImportHelper::Git add command"));
}

QString ExportImportHelper::gitClone(const QString &gitPath, const QString &remoteRepositoryPath,
                                     const QString &localPath, const QVariantMap &settings)
{
    QStringList arguments{QStringLiteral("clone")};
    // "--" keeps a remote that begins with "-" from being read as an option.
    if (remoteRepositoryPath.startsWith(QLatin1Char('-')) || localPath.startsWith(QLatin1Char('-')))
        arguments << QStringLiteral("--");
    arguments << remoteRepositoryPath << localPath;
    return runGit(gitPath, arguments, settings, QStringLiteral("ExportImportHelper::Git clone command"));
}

// The message is one argument and passes through no shell, so blanks and quotes in it need no
// escaping. Git ends with an error for an empty message and also when nothing is staged, and both
// come back as error text.
QString ExportImportHelper::gitCommit(const QString &gitPath, const QString &message, const QVariantMap &settings)
{
    return runGit(gitPath, QStringList{QStringLiteral("commit"), QStringLiteral("-m"), message}, settings,
                  QStringLiteral("ExportImportHelper::Git commit command"));
}

QString ExportImportHelper::gitInit(const QString &gitPath, const QString &dir, const QVariantMap &settings)
{
    QStringList arguments{QStringLiteral("init")};
    ei::appendPositional(arguments, dir);
    if (dir.isEmpty())
        arguments << dir;
    return runGit(gitPath, arguments, settings, QStringLiteral("ExportImportHelper::Create git repository command"));
}

// No remote or branch is named, so git uses the upstream configured for the current branch. The
// repository is the one in the working directory given by settings.
QString ExportImportHelper::gitPull(const QString &gitPath, const QVariantMap &settings)
{
    return runGit(gitPath, QStringList{QStringLiteral("pull")}, settings,
                  QStringLiteral("ExportImportHelper::Git pull command"));
}

QString ExportImportHelper::gitPush(const QString &gitPath, const QVariantMap &settings)
{
    return runGit(gitPath, QStringList{QStringLiteral("push")}, settings,
                  QStringLiteral("ExportImportHelper::Git push command"));
}

QString ExportImportHelper::gitRemoteShow(const QString &gitPath, const QString &remoteName,
                                          const QVariantMap &settings)
{
    QStringList arguments{QStringLiteral("remote"), QStringLiteral("show")};
    ei::appendPositional(arguments, remoteName);
    if (remoteName.isEmpty())
        arguments << remoteName;
    return runGit(gitPath, arguments, settings,
                  QStringLiteral("ExportImportHelper::Git remote repository show command"));
}

QString ExportImportHelper::gitStash(const QString &gitPath, const QVariantMap &settings)
{
    return runGit(gitPath, QStringList{QStringLiteral("stash")}, settings,
                  QStringLiteral("ExportImportHelper::Git stash command"));
}

// Git ends with 0 here even when files are changed, so an empty answer tells that the repository
// can be read, not that it has no changes.
QString ExportImportHelper::gitStatus(const QString &gitPath, const QVariantMap &settings)
{
    return runGit(gitPath, QStringList{QStringLiteral("status")}, settings,
                  QStringLiteral("ExportImportHelper::Git status command"));
}

// Gives the file name without a directory; fillModulesConfigPaths puts gitDir in front of it.
QString ExportImportHelper::getGitFileName()
{
    return getRealExecFileName(QStringLiteral("git"));
}

QString ExportImportHelper::getDiffFileName()
{
    return getRealExecFileName(QStringLiteral("diff"));
}

// ---- module configuration files ----------------------------------------------------------

void ExportImportHelper::fillModulesConfigFileNamesAndDataStorage(QString &fileName, QString &userFileName,
                                                                  int &dataStorage)
{
    if (!systemUtils)
        return;
    // A file in the user's data directory wins over those in the models directory. In that case
    // dataStorage is left as the caller set it, so it must be initialised before the call, as
    // getGitDir does.
    const QString userFile = QStringLiteral("%1/%2").arg(systemUtils->getUserAppLocalDataDirPath(false),
                                                         QLatin1String(ei::modulesUserFileName));
    if (systemUtils->findFile(userFile)) {
        fileName = userFile;
        userFileName = userFile;
        return;
    }
    dataStorage = 0;
    const QString modelsDir = systemUtils->getModelsDir(0);
    const QString storageUserFile = QStringLiteral("%1/%2").arg(modelsDir, QLatin1String(ei::modulesUserFileName));
    // Within the models directory the user variant is preferred to the common file. The latter is
    // taken without a check, so a missing one shows up later as an open error in
    // fillModulesConfigPaths.
    fileName = systemUtils->findFile(storageUserFile)
                   ? storageUserFile
                   : QStringLiteral("%1/%2").arg(modelsDir, QLatin1String(ei::modulesFileName));
    // From here on the two names differ: fileName is the file to read now, userFileName the place
    // for the user's own file, which was not found above.
    userFileName = QStringLiteral("%1/%2").arg(systemUtils->getUserAppLocalDataDirPath(true),
                                               QLatin1String(ei::modulesUserFileName));
}

// Reads the three settings from the XML file. The path parameters keep the caller's values where
// the file has no filled element, and dataStorage serves the log alone. If the file cannot be
// opened or parsed, they and gitDir stay unchanged.
QString ExportImportHelper::fillModulesConfigPaths(const QString &fileName, const int &dataStorage,
                                                   QString &localModulesPath, QString &remoteRepositoryPath,
                                                   QString &gitPath)
{
    ZV_LOG(Log::Messages) << "ObjectDataHelper::Loading modules paths from data storage"
                          << (systemUtils ? systemUtils->getDataStorageName(dataStorage) : QString()) << "from path"
                          << fileName;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        ZV_LOG(Log::ErrorMessages) << QStringLiteral("ExportImportHelper::Can't open file %1").arg(fileName);
        return ei::text(ei::msgCantOpenFile).arg(fileName);
    }
    QDomDocument document;
    OutsideXml::Error parseError;
    if (!OutsideXml::readDocument(&document, file.readAll(), false, &parseError)) {
        ZV_LOG(Log::ErrorMessages) << QStringLiteral("ExportImportHelper::Can't parse file %1 error %2 at %3 column %4")
                                          .arg(fileName, parseError.message, QString::number(parseError.line),
                                               QString::number(parseError.column));
        return ei::text(ei::msgCantParseFile).arg(fileName);
    }

    for (QDomElement element = document.documentElement().firstChildElement(); !element.isNull();
         element = element.nextSiblingElement()) {
        const QString value = element.text();
        // Skipping empty elements lets an earlier value stand. If a tag is repeated, the last
        // filled one wins.
        if (value.isEmpty())
            continue;
        if (element.tagName() == QLatin1String(ei::localModulesPath))
            localModulesPath = value;
        else if (element.tagName() == QLatin1String(ei::remoteRepositoryPath))
            remoteRepositoryPath = value;
        else if (element.tagName() == QLatin1String(ei::gitPath))
            gitDir = value;
    }

    // Reports the first missing setting in this order: local path, remote path, git directory. A
    // value that was passed in already filled counts as present.
    QString error;
    if (localModulesPath.isEmpty())
        error = ei::text(ei::msgNoLocalPath);
    else if (remoteRepositoryPath.isEmpty())
        error = ei::text(ei::msgNoRemotePath);
    else if (gitDir.isEmpty())
        error = ei::text(ei::msgNoGitPath);
    // The element named by ei::gitPath holds a directory, kept in the member gitDir; the parameter
    // gitPath gets the full program name, "/usr/bin" and "git" giving "/usr/bin/git". It is filled
    // even when an error is returned, so check the answer before using it.
    gitPath = QStringLiteral("%1/%2").arg(gitDir, getGitFileName());
    return error;
}

QString ExportImportHelper::getGitDir()
{
    // Loads the configuration on first use and keeps the directory in the member. The error text
    // is dropped: a failed load returns an empty string, and the next call tries again.
    if (gitDir.isEmpty()) {
        QString fileName;
        QString userFileName;
        int dataStorage = 0;
        fillModulesConfigFileNamesAndDataStorage(fileName, userFileName, dataStorage);
        QString localPath;
        QString remotePath;
        QString gitPath;
        fillModulesConfigPaths(fileName, dataStorage, localPath, remotePath, gitPath);
    }
    return gitDir;
}

// A filled value spares getGitDir the loading, and an empty one makes it load again. A later
// fillModulesConfigPaths still replaces it if the file names a directory.
void ExportImportHelper::setGitDir(const QString &dir)
{
    gitDir = dir;
}

// ---- repository operations --------------------------------------------------------------

bool ExportImportHelper::haveLocalModulesRepository(const QString &localModulesPath, const QString &gitPath)
{
    // Git runs inside the modules directory, so its exit code answers for that place. A run that
    // could not be started also gives error text and so counts as no repository.
    const QVariantMap settings{{QStringLiteral("workingDirectory"), localModulesPath}};
    return gitStatus(gitPath, settings).isEmpty();
}

// Replaces the local copy with a fresh clone. The old directory goes first because git clone
// refuses a target that is not empty; commits not yet pushed go with it.
QString ExportImportHelper::updateModulesLocalRepository(const QString &localModulesPath,
                                                         const QString &remoteRepositoryPath, const QString &gitPath)
{
    // An empty name is the current directory to QDir: never deleted (the
    // clone into it then fails with git's own message).
    if (systemUtils && !localModulesPath.trimmed().isEmpty())
        systemUtils->removeDir(localModulesPath);
    return gitClone(gitPath, remoteRepositoryPath, localModulesPath, QVariantMap());
}

QString ExportImportHelper::updateModulesRemoteRepository(const QString &localModulesPath, const QString &gitPath)
{
    const QVariantMap settings{{QStringLiteral("workingDirectory"), localModulesPath}};
    const QString stashError = gitStash(gitPath, settings);
    // Push is not tried once the stash has failed. A stash with nothing to save ends with 0, so a
    // tree without changes goes on to the push.
    if (!stashError.isEmpty())
        return stashError;
    return gitPush(gitPath, settings);
}

QString ExportImportHelper::commitModulesLocalRepository(const QString &message, const QString &paths,
                                                         const QString &localModulesPath, const QString &gitPath)
{
    const QVariantMap settings{{QStringLiteral("workingDirectory"), localModulesPath}};
    QString error = gitStash(gitPath, settings);
    // An empty text means the step before ended with 0. The first failure therefore skips the
    // steps after it, and its message reaches the caller unchanged.
    if (error.isEmpty())
        error = gitAdd(gitPath, paths, settings);
    if (error.isEmpty())
        error = gitCommit(gitPath, message, settings);
    return error;
}
