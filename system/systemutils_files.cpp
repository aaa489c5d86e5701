#include "filewriter.h"
#include "log.h"
#include "projectsettings.h"
#include "systemutils.h"
#include "zvconstants.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextCodec>

#include <cerrno>
#include <cstdlib>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The base of the temporary files, without creating anything.
QString temporaryBase()
{
    return QDir::fromNativeSeparators(globalProjectSettings.getUseDefaultTemporaryDir() ||
                                              globalProjectSettings.getTemporaryDir().isEmpty()
                                          ? QDir::tempPath()
                                          : globalProjectSettings.getTemporaryDir());
}

// Whether the path lies inside this process's own temporary directory
// (once it has one).
bool inProcessTemporaryDir(const QString &path)
{
    const QString sub = globalProjectSettings.getTemporarySubDir();
    if (sub.isEmpty())
        return false;
    const QString own = QDir::cleanPath(temporaryBase() + QLatin1Char('/') + sub);
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return target == own || target.startsWith(own + QLatin1Char('/'));
}

// A directory of this account only (mode 0700): made here, or found as a
// real directory (no symbolic link) owned by this account.
bool makePrivateDir(const QString &path, bool *madeHere = nullptr)
{
    const QByteArray native = QFile::encodeName(path);
    if (madeHere)
        *madeHere = false;
    if (::mkdir(native.constData(), 0700) == 0) {
        if (madeHere)
            *madeHere = true;
        return true;
    }
    if (errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 0077) != 0)
        return ::chmod(native.constData(), 0700) == 0;
    return true;
}

// The process's temporary directories as this process made them (one per
// base it was used under): the path and the identity (device, inode) of
// the directory mkdir made. They go with their content when the process
// ends normally (main returns, or exit() is called): whatever was written
// there (reports, received files, exported parts) is this run's and would
// otherwise stay behind.
struct OwnTemporaryDir
{
    QByteArray path;
    pid_t pid = 0;
    dev_t device = 0;
    ino_t inode = 0;
};
std::vector<OwnTemporaryDir> ownTemporaryDirs;

// Removes the entries of the open directory fd and closes it. Nothing is
// followed: a link is removed as a link, and only real directories of
// this tree are entered.
void removeEntriesAt(int fd)
{
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        struct stat st;
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            ::fchmodat(fd, name, 0700, 0);
            const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                removeEntriesAt(sub);
            ::unlinkat(fd, name, AT_REMOVEDIR);
        } else {
            ::unlinkat(fd, name, 0);
        }
    }
    ::closedir(dir);
}

// At the process's normal end: the directories it made go, each when it
// is still that directory. A forked child that ends through exit() leaves
// its parent's; a link or another directory put at the place is left.
void removeOwnTemporaryDirs()
{
    const std::vector<OwnTemporaryDir> dirs = std::move(ownTemporaryDirs);
    ownTemporaryDirs.clear();
    for (const OwnTemporaryDir &own : dirs) {
        if (own.pid != ::getpid())
            continue;
        const int fd = ::open(own.path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_dev != own.device || st.st_ino != own.inode
            || st.st_uid != ::geteuid()) {
            ::close(fd);
            continue;
        }
        removeEntriesAt(fd);
        ::rmdir(own.path.constData());
    }
}

// Remembers the process's directory that getTmpDir has just made.
void ownTemporaryDirMade(const QString &path)
{
    static bool hooked = false;
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0)
        return;
    ownTemporaryDirs.push_back({native, ::getpid(), st.st_dev, st.st_ino});
    if (!hooked)
        hooked = std::atexit(removeOwnTemporaryDirs) == 0;
}

bool makeParentPath(const QString &path)
{
    const QString dir = QFileInfo(path).absolutePath();
    if (!inProcessTemporaryDir(dir))
        return QDir().mkpath(dir);
    // Below the process's temporary directory every level is private.
    if (QFileInfo(dir).isDir())
        return true;
    const QString parent = QFileInfo(dir).absolutePath();
    if (parent != dir && !makeParentPath(dir))
        return false;
    return makePrivateDir(dir);
}

// A file the platform writes into the process's temporary directory is
// readable by this account only.
void keepPrivate(QFile &file)
{
    if (inProcessTemporaryDir(file.fileName()))
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Makes a link at target with the text of the link at source, replacing
// what target held; a relative link stays relative.
void copyDirectoryLink(const QString &source, const QString &target)
{
    const QByteArray native = QFile::encodeName(source);
    QByteArray text(4096, '\0');
    const ssize_t length = ::readlink(native.constData(), text.data(), size_t(text.size()));
    if (length <= 0 || length >= text.size())
        return;
    text.truncate(int(length));
    const QByteArray link = QFile::encodeName(target);
    struct stat st;
    if (::lstat(link.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            return;
        ::unlink(link.constData());
    }
    (void)::symlink(text.constData(), link.constData());
}

// The last component of a path written with either separator.
QString lastComponent(const QString &path)
{
    const int slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

// Two names of one existing file: equal as written, or the same file once
// "." and ".." steps and links are resolved. Removing the "existing target"
// of a copy or rename onto the file itself would remove the file.
bool isSameFile(const QString &fileName, const QString &newFileName)
{
    if (fileName == newFileName)
        return true;
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(newFileName).canonicalFilePath();
}

} // namespace

// ---- whole files -----------------------------------------------------------------

QByteArray SystemUtils::readDataFromFile(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString SystemUtils::readTextFromFile(QString path, QString encoding)
{
    const QByteArray data = readDataFromFile(path);
    QTextCodec *textCodec = encoding.isEmpty() ? nullptr : QTextCodec::codecForName(encoding.toLatin1());
    if (!textCodec)
        return QString::fromUtf8(data);
    return textCodec->toUnicode(data);
}

bool SystemUtils::writeDataToFile(QString path, QByteArray data, bool makePath)
{
    if (makePath && !makeParentPath(path))
        return false;
    // Written beside and renamed: a write the disk refuses answers false and
    // leaves a file it was to replace as it was.
    QString error;
    // The process's temporary files and the program's own files in the
    // user's directory are this account's only.
    const QString own = QDir::cleanPath(userAppLocalDataDirPath);
    const bool mine = inProcessTemporaryDir(path)
                      || (!userAppLocalDataDirPath.isEmpty()
                          && QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(own + QLatin1Char('/')));
    if (FileWriter::writeFile(path, data, &error, mine ? FileWriter::Private : FileWriter::NoOption))
        return true;
    ZV_LOG(Log::ErrorMessages) << "SystemUtils::writeDataToFile:" << error;
    return false;
}

bool SystemUtils::writeTextToFile(QString path, QString text, bool makePath)
{
    return writeDataToFile(path, text.toUtf8(), makePath);
}

bool SystemUtils::appendDataToFile(QString path, QByteArray data, bool makePath)
{
    if (makePath)
        makeParentPath(path);
    // Unbuffered: what the disk refused is not kept back for a later write.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return writeDataToFile(path, data, makePath);
    keepPrivate(file);
    // An append the disk refuses in part is taken back: the file ends where
    // it ended.
    const qint64 before = file.size();
    if (file.write(data) == data.size() && file.error() == QFileDevice::NoError)
        return true;
    ZV_LOG(Log::ErrorMessages) << "SystemUtils::appendDataToFile:" << path << file.errorString();
    if (file.isSequential() || ::ftruncate(file.handle(), off_t(before)) != 0)
        ZV_LOG(Log::ErrorMessages) << "SystemUtils::appendDataToFile: not taken back" << path;
    return false;
}

bool SystemUtils::appendTextToFile(QString path, QString text, bool makePath)
{
    return appendDataToFile(path, text.toUtf8(), makePath);
}

qint64 SystemUtils::calculateFileSize(QString fileName)
{
    const QFileInfo info(fileName);
    return info.exists() ? info.size() : -1;
}

// ---- files --------------------------------------------------------------------------

bool SystemUtils::copyFile(QString fileName, QString newFileName, bool overwrite, bool makePath)
{
    if (isSameFile(fileName, newFileName))
        return true;
    if (!QFile::exists(fileName))
        return false;
    if (makePath && !makeParentPath(newFileName))
        return false;
    if (!overwrite)
        return QFile::copy(fileName, newFileName);
    // Copied beside the target and renamed over it: a copy the disk refuses
    // leaves the file it was to replace as it was.
    const QFileInfo target(newFileName);
    if (!target.exists() && !target.isSymLink())
        return QFile::copy(fileName, newFileName);
    if (target.isDir())
        return false;
    FileBeside beside(newFileName);
    if (!beside.reserve())
        return false;
    if (beside.path() == newFileName) {
        // A device or a pipe takes the bytes in place.
        QFile source(fileName);
        return source.open(QIODevice::ReadOnly) && FileWriter::writeFile(newFileName, source.readAll());
    }
    QFile::remove(beside.path());
    if (!QFile::copy(fileName, beside.path())) {
        ZV_LOG(Log::ErrorMessages) << "SystemUtils::copyFile: not copied to" << newFileName;
        return false;
    }
    return beside.finish(QFileInfo(fileName).size());
}

void SystemUtils::renameFile(QString fileName, QString newFileName, bool overwrite, bool makePath)
{
    if (isSameFile(fileName, newFileName) || !QFile::exists(fileName))
        return;
    if (overwrite)
        removeFile(newFileName);
    if (makePath)
        makeParentPath(newFileName);
    QFile::rename(fileName, newFileName);
}

void SystemUtils::removeFile(QString fileName)
{
    const QFileInfo info(fileName);
    // A dangling link does not "exist" but is still removed.
    if (info.exists() || info.isSymLink())
        QFile::remove(fileName);
}

// ---- directories ----------------------------------------------------------------------

bool SystemUtils::prepareDir(QString dirName)
{
    QDir dir(dirName);
    if (dir.exists())
        return true;
    return dir.mkdir(dir.absolutePath());
}

bool SystemUtils::makeDirPath(QString dirPath)
{
    return QDir().mkpath(dirPath);
}

void SystemUtils::copyDir(QString src, QString dst)
{
    if (src == dst)
        return;
    QDir source(src);
    if (!source.exists() || !prepareDir(dst))
        return;
    const QString sep = QDir::separator();
    const QStringList dirs = source.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                              QDir::Unsorted);
    for (const QString &name : dirs) {
        const QString target = dst + sep + name;
        // A linked directory is copied as the link, with its target as
        // written: followed, a link to the tree itself or to a parent made
        // the copy recurse until the path grew too long.
        if (QFileInfo(src + sep + name).isSymLink()) {
            copyDirectoryLink(src + sep + name, target);
            continue;
        }
        if (prepareDir(target))
            copyDir(src + sep + name, target);
    }
    const QStringList files = source.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : files)
        copyFile(src + sep + name, dst + sep + name, true, true);
}

bool SystemUtils::removeDir(QString dirName)
{
    QDir dir(dirName);
    if (!dir.exists())
        return false;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        // A link is removed as a link: following it would empty or change
        // a directory outside the tree being removed.
        if (entry.isSymLink()) {
            QFile::remove(entry.absoluteFilePath());
            continue;
        }
        QFile::setPermissions(entry.absoluteFilePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                             QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                             QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
        if (entry.isDir())
            removeDir(entry.absoluteFilePath());
        else
            removeFile(entry.absoluteFilePath());
    }
    return dir.rmdir(dir.absolutePath());
}

void SystemUtils::renameDir(QString dirName, QString newDirName)
{
    QDir dir(dirName);
    if (dir.exists())
        dir.rename(dir.absolutePath(), newDirName);
}

bool SystemUtils::changeDir(QString dirName)
{
    return QDir::setCurrent(dirName);
}

QString SystemUtils::cdUpDir(QString dirName, int operationCount)
{
    if (dirName.isEmpty())
        return QString();
    QString path = QDir::cleanPath(dirName);
    for (int i = 0; i < operationCount; ++i) {
        if (QDir(path).isRoot())
            break;
        const QString up = QDir::cleanPath(path + QStringLiteral("/.."));
        if (up == path)
            break;
        path = up;
    }
    return path;
}

// ---- temporary directories and files ---------------------------------------------------

QString SystemUtils::getTemporaryDir()
{
    return globalProjectSettings.getTemporaryDir();
}

QString SystemUtils::getTmpDir(bool useTemporarySubDir)
{
    QString dir = temporaryBase();
    if (!useTemporarySubDir) {
        if (!QDir(dir).exists())
            QDir().mkdir(dir);
        return dir;
    }
    // One sub-directory per process, shared by all its temporary files and
    // private to this account (mode 0700). A generated name is taken only
    // when the directory is made here (mkdir fails on any name that exists,
    // a symbolic link too); a name set beforehand is kept when it is this
    // account's own real directory.
    if (!QDir(dir).exists())
        QDir().mkpath(dir);
    QString sub = globalProjectSettings.getTemporarySubDir();
    bool made = false;
    if (!sub.isEmpty() && makePrivateDir(dir + QLatin1Char('/') + sub, &made)) {
        if (made)
            ownTemporaryDirMade(dir + QLatin1Char('/') + sub);
        return dir + QLatin1Char('/') + sub;
    }
    if (!sub.isEmpty())
        ZV_LOG(Log::ErrorMessages) << "SystemUtils::Temporary subdir" << sub << "is not this account's own, another is made";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = generateUuid().right(8);
        if (makePrivateDir(dir + QLatin1Char('/') + name, &made) && made) {
            ownTemporaryDirMade(dir + QLatin1Char('/') + name);
            globalProjectSettings.setTemporarySubDir(name);
            ZV_LOG(Log::Messages) << "SystemUtils::Generated temporary subdir" << name << "from" << dir;
            return dir + QLatin1Char('/') + name;
        }
    }
    ZV_LOG(Log::ErrorMessages) << "SystemUtils::No temporary subdir could be made in" << dir;
    return dir;
}

QString SystemUtils::generateTmpPath(QString path, QString &subDir, bool useTemporarySubDir)
{
    const QString tmp = getTmpDir(useTemporarySubDir);
    subDir = subDir.isEmpty() ? tmp : tmp + QLatin1Char('/') + subDir;
    const QString result = subDir + QLatin1Char('/') + lastComponent(path);
    if (!result.contains(QLatin1Char('@')))
        return result;
    for (qint64 n = 1;; ++n) {
        QString candidate = result;
        candidate.replace(QLatin1Char('@'), QString::number(n));
        if (!QFile::exists(candidate))
            return candidate;
    }
}

QString SystemUtils::generateTmpPath(QString path, bool useTemporarySubDir)
{
    QString subDir;
    return generateTmpPath(path, subDir, useTemporarySubDir);
}

QString SystemUtils::makeUniqueTempDir()
{
    QString path = getTmpDir(true);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += QLatin1Char('_') + generateUuid();
    ZV_LOG(Log::AppMessages) << "SystemUtils::Создание временного каталога" << path;
    bool made = false;
    return makePrivateDir(path, &made) && made ? path : QString();
}

bool SystemUtils::killUniqueTempDir(QString dirPath)
{
    ZV_LOG(Log::AppMessages) << "SystemUtils::Удаление временного каталога" << dirPath;
    const QString tmp = QDir::cleanPath(getTmpDir(true));
    const QString path = QDir::cleanPath(dirPath);
    // The path is judged where it leads, not as written: a link standing in
    // the temporary directory (the job itself or a directory above it) would
    // have its target outside emptied.
    const QFileInfo given(path);
    const QString realTmp = QFileInfo(tmp).canonicalFilePath();
    const QString real = given.canonicalFilePath();
    const bool leadsInside = !given.exists()
                             || (!realTmp.isEmpty() && !given.isSymLink()
                                 && (real == realTmp || real.startsWith(realTmp + QLatin1Char('/'))));
    if ((path == tmp || path.startsWith(tmp + QLatin1Char('/'))) && leadsInside)
        return removeDir(path);
    ZV_LOG(Log::ErrorMessages) << "SystemUtils::Заданный на удаление каталог" << dirPath
                               << "не является подкаталогом для каталога временных файлов" << tmp;
    return false;
}

void SystemUtils::clearShaderCache()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/cache/qtshadercache");
    ZV_LOG(Log::Messages) << "SystemUtils::Clear shader cache files at" << dir;
    const QDir cache(dir);
    if (!cache.exists())
        return;
    const QFileInfoList files = cache.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo &file : files) {
        ZV_LOG(Log::Messages) << "SystemUtils::Clear shader cache file" << file.absoluteFilePath();
        removeFile(file.absoluteFilePath());
    }
}

// ---- last directory and names --------------------------------------------------------------

void SystemUtils::setLastDir(QString path)
{
    lastDir = path;
}

void SystemUtils::setLastFileName(QString fileName)
{
    lastDir = QFileInfo(fileName).absolutePath();
}

QString SystemUtils::getLastDir()
{
    return lastDir.isEmpty() ? getTmpDir(true) : lastDir;
}

QString SystemUtils::getArchiveExtension()
{
    return globalProjectSettings.getArchiveExtension();
}

QString SystemUtils::getExportExtension()
{
    return globalProjectSettings.getExportExtension();
}

QString SystemUtils::getLogExtension()
{
    return QLatin1String(zv::logExtension);
}

QString SystemUtils::getPdfExtension()
{
    return QLatin1String(zv::pdfExtension);
}

QString SystemUtils::getPrintExtension()
{
    return QLatin1String(zv::printExtension);
}

QString SystemUtils::getCurrentUserName()
{
    return currentUserName;
}

QString SystemUtils::getCurrentTicket()
{
    return currentTicket;
}

void SystemUtils::setCurrentUserName(QString name)
{
    currentUserName = name;
}

void SystemUtils::setCurrentTicket(QString ticket)
{
    currentTicket = ticket;
}

QString SystemUtils::appendCurrentTicketToFileName(QString fileName)
{
    if (currentTicket.isEmpty())
        return fileName;
    return QStringLiteral("%1_%2").arg(fileName, currentTicket);
}

// ---- text between markers --------------------------------------------------------------------

QString SystemUtils::findValue(QString source, QString begPattern, QString endPattern, QString defaultValue,
                               bool findLast)
{
    int begin = 0;
    if (!begPattern.isEmpty()) {
        const int at = source.indexOf(begPattern);
        if (at < 0)
            return defaultValue;
        begin = at + begPattern.size();
    }
    int end = -1;
    if (findLast)
        end = endPattern.isEmpty() ? source.size() : source.lastIndexOf(endPattern);
    else if (!endPattern.isEmpty())
        end = source.indexOf(endPattern, begin);
    if (end <= begin)
        return defaultValue;
    return source.mid(begin, end - begin);
}
