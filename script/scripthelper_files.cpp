// The script API of files, directories, archives and processes.
#include "scripthelper.h"
#include "scripthelper_p.h"

#include "log.h"
#include "systemutils.h"
#include "zvconstants.h"

#include "unzip.h"
#include "zip.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScriptEngine>

using zvscript::facade;

namespace {

QByteArray dataFromScript(const QString &data, bool convertFromBase64)
{
    const QByteArray bytes = data.toUtf8();
    return convertFromBase64 ? QByteArray::fromBase64(bytes) : bytes;
}

} // namespace

QString ScriptHelper::readDataFromFile(QString path, bool convertToBase64)
{
    if (filesRefused("readDataFromFile"))
        return QString();
    const QByteArray data = facade()->readDataFromFile(path);
    return convertToBase64 ? QString::fromLatin1(data.toBase64()) : QString::fromUtf8(data);
}

QString ScriptHelper::readTextFromFile(QString path, QString encoding)
{
    if (filesRefused("readTextFromFile"))
        return QString();
    return facade()->readTextFromFile(path, encoding);
}

bool ScriptHelper::writeDataToFile(QString path, QString data, bool makePath, bool convertFromBase64)
{
    if (filesRefused("writeDataToFile"))
        return false;
    return facade()->writeDataToFile(path, dataFromScript(data, convertFromBase64), makePath);
}

bool ScriptHelper::appendDataToFile(QString path, QString data, bool makePath, bool convertFromBase64)
{
    if (filesRefused("appendDataToFile"))
        return false;
    return facade()->appendDataToFile(path, dataFromScript(data, convertFromBase64), makePath);
}

bool ScriptHelper::writeTextToFile(QString path, QString text, bool makePath)
{
    if (filesRefused("writeTextToFile"))
        return false;
    return facade()->writeTextToFile(path, text, makePath);
}

bool ScriptHelper::appendTextToFile(QString path, QString text, bool makePath)
{
    if (filesRefused("appendTextToFile"))
        return false;
    return facade()->appendTextToFile(path, text, makePath);
}

void ScriptHelper::copyFile(QString fileName, QString newFileName, bool overwrite, bool makePath)
{
    if (filesRefused("copyFile"))
        return;
    facade()->copyFile(fileName, newFileName, overwrite, makePath);
}

void ScriptHelper::renameFile(QString fileName, QString newFileName, bool overwrite, bool makePath)
{
    if (filesRefused("renameFile"))
        return;
    facade()->renameFile(fileName, newFileName, overwrite, makePath);
}

void ScriptHelper::removeFile(QString fileName)
{
    if (filesRefused("removeFile"))
        return;
    facade()->removeFile(fileName);
}

QString ScriptHelper::calculateFileHash(QString fileName, QCryptographicHash::Algorithm hashAlgorithm)
{
    if (filesRefused("calculateFileHash"))
        return QString();
    QFile file(fileName.replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(hashAlgorithm);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

bool ScriptHelper::isFile(QString fileName)
{
    if (filesRefused("isFile"))
        return false;
    return QFileInfo(fileName).isFile();
}

bool ScriptHelper::isFileExists(QString fileName)
{
    if (filesRefused("isFileExists"))
        return false;
    const QFileInfo info(fileName);
    return info.isFile() && info.exists();
}

QString ScriptHelper::getAbsolutePath(QString fileName)
{
    if (filesRefused("getAbsolutePath"))
        return QString();
    const QFileInfo info(fileName);
    return info.exists() ? info.absolutePath() : QString();
}

QString ScriptHelper::getAbsoluteDir(QString fileName)
{
    if (filesRefused("getAbsoluteDir"))
        return QString();
    const QFileInfo info(fileName);
    return info.exists() ? info.absoluteDir().absolutePath() : QString();
}

QString ScriptHelper::getAbsoluteFilePath(QString fileName)
{
    if (filesRefused("getAbsoluteFilePath"))
        return QString();
    const QFileInfo info(fileName);
    return info.exists() ? info.absoluteFilePath() : QString();
}

QString ScriptHelper::getFileNameByAbsPath(QString fileName)
{
    if (filesRefused("getFileNameByAbsPath"))
        return QString();
    const QFileInfo info(fileName);
    return info.exists() ? info.fileName() : QString();
}

QString ScriptHelper::getFileType(QString fileName)
{
    if (filesRefused("getFileType"))
        return QString();
    const QFileInfo info(fileName);
    return info.exists() ? info.suffix() : QString();
}

bool ScriptHelper::isDir(QString dirName)
{
    if (filesRefused("isDir"))
        return false;
    return QFileInfo(dirName).isDir();
}

bool ScriptHelper::isDirExists(QString dirName)
{
    if (filesRefused("isDirExists"))
        return false;
    const QFileInfo info(dirName);
    return info.isDir() && info.exists();
}

bool ScriptHelper::dirIsReadable(QString dirName)
{
    if (filesRefused("dirIsReadable"))
        return false;
    return QDir(dirName).isReadable();
}

void ScriptHelper::copyDir(QString src, QString dst)
{
    if (filesRefused("copyDir"))
        return;
    facade()->copyDir(src, dst);
}

void ScriptHelper::removeDir(QString dirName)
{
    if (filesRefused("removeDir"))
        return;
    facade()->removeDir(dirName);
}

void ScriptHelper::renameDir(QString dirName, QString newDirName)
{
    if (filesRefused("renameDir"))
        return;
    facade()->renameDir(dirName, newDirName);
}

bool ScriptHelper::changeDir(QString dirName)
{
    if (filesRefused("changeDir"))
        return false;
    return facade()->changeDir(dirName);
}

QString ScriptHelper::cdUpDir(QString dirName, int operationCount)
{
    if (filesRefused("cdUpDir"))
        return QString();
    return facade()->cdUpDir(dirName, operationCount);
}

bool ScriptHelper::prepareDir(QString dirName)
{
    if (filesRefused("prepareDir"))
        return false;
    return facade()->prepareDir(dirName);
}

QStringList ScriptHelper::getDirEntryList(QScriptValue dirName, QDir::Filters filters, QDir::SortFlags sort)
{
    if (filesRefused("getDirEntryList"))
        return QStringList();
    return QDir(dirName.toString()).entryList(filters, sort);
}

QStringList ScriptHelper::getDirEntryListDirs(QScriptValue dirName)
{
    if (filesRefused("getDirEntryListDirs"))
        return QStringList();
    return getDirEntryList(dirName, QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Time);
}

QStringList ScriptHelper::getDirEntryListFiles(QScriptValue dirName)
{
    if (filesRefused("getDirEntryListFiles"))
        return QStringList();
    return getDirEntryList(dirName, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Time);
}

QStringList ScriptHelper::getDirEntryListDirsAndFiles(QScriptValue dirName)
{
    if (filesRefused("getDirEntryListDirsAndFiles"))
        return QStringList();
    return getDirEntryList(dirName, QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Time);
}

QStringList ScriptHelper::getListFileNamesInDirectory(QScriptValue fileCatalog)
{
    if (filesRefused("getListFileNamesInDirectory"))
        return QStringList();
    const QString path = fileCatalog.toString();
    // An empty path would list the current directory.
    if (path.isEmpty() || !QDir(path).exists())
        return QStringList();
    return QDir(path).entryList(QDir::Files | QDir::NoSymLinks, QDir::NoSort);
}

QString ScriptHelper::makeUniqueTempDir()
{
    if (filesRefused("makeUniqueTempDir"))
        return QString();
    return facade()->makeUniqueTempDir();
}

bool ScriptHelper::killUniqueTempDir(QString dirPath)
{
    if (filesRefused("killUniqueTempDir"))
        return false;
    return facade()->killUniqueTempDir(dirPath);
}

bool ScriptHelper::zipCompress(QString zipFileName, QString path, QString root, QString password, bool ignoreRoot)
{
    if (filesRefused("zipCompress"))
        return false;
    return Zip::zipCompress(zipFileName, path, root, password, ignoreRoot);
}

bool ScriptHelper::zipDecompress(QString zipFileName, QString outPath, QString password)
{
    if (filesRefused("zipDecompress"))
        return false;
    return UnZip::zipDecompress(zipFileName, outPath, password);
}

QVariantMap ScriptHelper::execProcessExt(QScriptValue cmd, QString execInDir)
{
    if (filesRefused("execProcessExt"))
        return QVariantMap();
    QVariantMap properties;
    properties.insert(QLatin1String(zv::processHome), execInDir);
    const QString command = cmd.toString();
    ZV_LOG(Log::Scripts) << "ScriptHelper::execProcessExt() process " << command;

    QString output;
    QString errors;
    const int exitCode = facade()->execProcess(command, output, errors, properties, true);
    if (exitCode != 0) {
        ZV_LOG(Log::ErrorMessages)
            << QStringLiteral("ScriptHelper::execProcessExt() Failed. Exit code: %1\nError: \n%2\nOutput: \n%3")
                   .arg(QString::number(exitCode), errors, output);
    } else {
        ZV_LOG(Log::Scripts) << QStringLiteral("ScriptHelper::execProcessExt() Success. Output: \n%1").arg(output);
    }

    QVariantMap result;
    result.insert(QStringLiteral("exitCode"), exitCode);
    result.insert(QStringLiteral("stdout"), output);
    result.insert(QStringLiteral("stderr"), errors);
    return result;
}

int ScriptHelper::execProcess(QScriptValue cmd)
{
    if (filesRefused("execProcess"))
        return -1;
    return execProcessExt(cmd, QDir::homePath()).value(QStringLiteral("exitCode")).toInt();
}

bool ScriptHelper::runPythonScript(QString name, QStringList args, QString interpretatorPath, QString workingDir)
{
    if (filesRefused("runPythonScript"))
        return false;
    return facade()->runPythonScript(name, args, interpretatorPath, workingDir);
}
