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
    const QByteArray data = facade()->readDataFromFile(path);
    return convertToBase64 ? QString::fromLatin1(data.toBase64()) : QString::fromUtf8(data);
}

QString ScriptHelper::readTextFromFile(QString path, QString encoding)
{
    return facade()->readTextFromFile(path, encoding);
}

bool ScriptHelper::writeDataToFile(QString path, QString data, bool makePath, bool convertFromBase64)
{
    return facade()->writeDataToFile(path, dataFromScript(data, convertFromBase64), makePath);
}

bool ScriptHelper::appendDataToFile(QString path, QString data, bool makePath, bool convertFromBase64)
{
    return facade()->appendDataToFile(path, dataFromScript(data, convertFromBase64), makePath);
}

bool ScriptHelper::writeTextToFile(QString path, QString text, bool makePath)
{
    return facade()->writeTextToFile(path, text, makePath);
}

bool ScriptHelper::appendTextToFile(QString path, QString text, bool makePath)
{
    return facade()->appendTextToFile(path, text, makePath);
}

void ScriptHelper::copyFile(QString fileName, QString newFileName, bool overwrite, bool makePath)
{
    facade()->copyFile(fileName, newFileName, overwrite, makePath);
}

void ScriptHelper::renameFile(QString fileName, QString newFileName, bool overwrite, bool makePath)
{
    facade()->renameFile(fileName, newFileName, overwrite, makePath);
}

void ScriptHelper::removeFile(QString fileName)
{
    facade()->removeFile(fileName);
}

QString ScriptHelper::calculateFileHash(QString fileName, QCryptographicHash::Algorithm hashAlgorithm)
{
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
    return QFileInfo(fileName).isFile();
}

bool ScriptHelper::isFileExists(QString fileName)
{
    const QFileInfo info(fileName);
    return info.isFile() && info.exists();
}

QString ScriptHelper::getAbsolutePath(QString fileName)
{
    const QFileInfo info(fileName);
    return info.exists() ? info.absolutePath() : QString();
}

QString ScriptHelper::getAbsoluteDir(QString fileName)
{
    const QFileInfo info(fileName);
    return info.exists() ? info.absoluteDir().absolutePath() : QString();
}

QString ScriptHelper::getAbsoluteFilePath(QString fileName)
{
    const QFileInfo info(fileName);
    return info.exists() ? info.absoluteFilePath() : QString();
}

QString ScriptHelper::getFileNameByAbsPath(QString fileName)
{
    const QFileInfo info(fileName);
    return info.exists() ? info.fileName() : QString();
}

QString ScriptHelper::getFileType(QString fileName)
{
    const QFileInfo info(fileName);
    return info.exists() ? info.suffix() : QString();
}

bool ScriptHelper::isDir(QString dirName)
{
    return QFileInfo(dirName).isDir();
}

bool ScriptHelper::isDirExists(QString dirName)
{
    const QFileInfo info(dirName);
    return info.isDir() && info.exists();
}

bool ScriptHelper::dirIsReadable(QString dirName)
{
    return QDir(dirName).isReadable();
}

void ScriptHelper::copyDir(QString src, QString dst)
{
    facade()->copyDir(src, dst);
}

void ScriptHelper::removeDir(QString dirName)
{
    facade()->removeDir(dirName);
}

void ScriptHelper::renameDir(QString dirName, QString newDirName)
{
    facade()->renameDir(dirName, newDirName);
}

bool ScriptHelper::changeDir(QString dirName)
{
    return facade()->changeDir(dirName);
}

QString ScriptHelper::cdUpDir(QString dirName, int operationCount)
{
    return facade()->cdUpDir(dirName, operationCount);
}

bool ScriptHelper::prepareDir(QString dirName)
{
    return facade()->prepareDir(dirName);
}

QStringList ScriptHelper::getDirEntryList(QScriptValue dirName, QDir::Filters filters, QDir::SortFlags sort)
{
    return QDir(dirName.toString()).entryList(filters, sort);
}

QStringList ScriptHelper::getDirEntryListDirs(QScriptValue dirName)
{
    return getDirEntryList(dirName, QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Time);
}

QStringList ScriptHelper::getDirEntryListFiles(QScriptValue dirName)
{
    return getDirEntryList(dirName, QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Time);
}

QStringList ScriptHelper::getDirEntryListDirsAndFiles(QScriptValue dirName)
{
    return getDirEntryList(dirName, QDir::Dirs | QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Time);
}

QStringList ScriptHelper::getListFileNamesInDirectory(QScriptValue fileCatalog)
{
    const QString path = fileCatalog.toString();
    // An empty path would list the current directory.
    if (path.isEmpty() || !QDir(path).exists())
        return QStringList();
    return QDir(path).entryList(QDir::Files | QDir::NoSymLinks, QDir::NoSort);
}

QString ScriptHelper::makeUniqueTempDir()
{
    return facade()->makeUniqueTempDir();
}

bool ScriptHelper::killUniqueTempDir(QString dirPath)
{
    return facade()->killUniqueTempDir(dirPath);
}

bool ScriptHelper::zipCompress(QString zipFileName, QString path, QString root, QString password, bool ignoreRoot)
{
    return Zip::zipCompress(zipFileName, path, root, password, ignoreRoot);
}

bool ScriptHelper::zipDecompress(QString zipFileName, QString outPath, QString password)
{
    return UnZip::zipDecompress(zipFileName, outPath, password);
}

QVariantMap ScriptHelper::execProcessExt(QScriptValue cmd, QString execInDir)
{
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
    return execProcessExt(cmd, QDir::homePath()).value(QStringLiteral("exitCode")).toInt();
}

bool ScriptHelper::runPythonScript(QString name, QStringList args, QString interpretatorPath, QString workingDir)
{
    return facade()->runPythonScript(name, args, interpretatorPath, workingDir);
}
