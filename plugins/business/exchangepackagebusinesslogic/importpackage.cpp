// Preparing the files of an import and checking them.
#include "importpackage.h"

#include "exchangedata.h"
#include "exchangepackage.h"
#include "queryexecutor.h"
#include "systemutils.h"
#include "unzip.h"

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace ImportPackage {

namespace {

// Turns the file a user chose into FileEntry records for the import, and checks an exchange file's
// hash. entriesOf drives the path: prepareFiles fills the temporary directory, readManifest lists
// the contents when a package has a manifest, and protocolIdByUuid looks up each protocol in the
// database. Failures travel back as an empty list plus a text in the optional error pointer.
// checkHash and hashStateText stand apart from that path, and the functions share no state of
// their own.
bool copyInto(const QString &source, const QString &target, QString *error)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    // QFile::copy refuses to overwrite, so a leftover with the same name has to go first.
    QFile::remove(target);
    if (!QFile::copy(source, target) || !QFileInfo::exists(target)) {
        if (error)
            *error = QStringLiteral("Ошибка копирования файла <b>%1</b> во временный каталог.").arg(source);
        return false;
    }
    return true;
}

QString tmpDir()
{
    // Without systemUtils the system's own temporary directory serves instead.
    const QString dir = systemUtils ? systemUtils->getTmpDir(true) : QDir::tempPath();
    QDir().mkpath(dir);
    return dir;
}

} // namespace

QStringList prepareFiles(const QString &chosen, QString *manifestPath, QString *error)
{
    // Cleared before the first return: an empty path tells entriesOf that there is no manifest,
    // whether a single file was chosen or the preparation failed.
    if (manifestPath)
        manifestPath->clear();
    if (!QFileInfo(chosen).isFile()) {
        if (error)
            *error = QStringLiteral("Файл <b>%1</b> не найден.").arg(chosen);
        return {};
    }
    // Lowercased, so "Data.XML" takes the XML branch. A name shorter than four characters comes
    // back whole and ends up in the plain copy branch.
    const QString ending = chosen.right(4).toLower();
    if (ending == QLatin1String(".xml")) {
        // Called only to make sure the directory exists; the returned path is not needed here.
        tmpDir();
        const QString target = ExchangeData::getTmpFileForExchange() + QStringLiteral(".xml");
        return copyInto(chosen, target, error) ? QStringList{target} : QStringList();
    }
    if (ending != QLatin1String(".zip")) {
        // Other files keep their own name, because entriesOf later reads the type from the
        // extension: "rows.csv" becomes type "csv".
        const QString target = tmpDir() + QLatin1Char('/') + QFileInfo(chosen).fileName();
        return copyInto(chosen, target, error) ? QStringList{target} : QStringList();
    }
    if (!UnZip::isZipValid(chosen, QString())) {
        if (error)
            *error = QStringLiteral("Архив <b>%1</b> поврежден или содержит недопустимые имена файлов.").arg(chosen);
        return {};
    }
    tmpDir();
    const QString directory = ExchangeData::getTmpFileForExchange();
    if (!QDir().mkpath(directory) || !UnZip::zipDecompress(chosen, directory, QString())) {
        if (error)
            *error = QStringLiteral("Ошибка распаковки архива <b>%1</b>.").arg(chosen);
        return {};
    }
    QStringList paths;
    // Two levels are searched: the top of the package and the files directly inside its folders,
    // so "a/b/c.xml" is not picked up. The listing is unsorted, and without a manifest the import
    // follows this order.
    const QFileInfoList top = QDir(directory).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : top) {
        const QString path = entry.absoluteFilePath();
        if (entry.isFile() && (path.endsWith(QLatin1String(".xml")) || path.endsWith(QLatin1String(".csv")))) {
            // A manifest counts only at the top level and stays out of the list, so a package
            // holding nothing else ends with the "no files" error below.
            if (path.endsWith(QLatin1String("manifest.xml"))) {
                if (manifestPath)
                    *manifestPath = path;
            } else {
                paths << path;
            }
        } else if (entry.isDir()) {
            for (const QFileInfo &inner : QDir(path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted)) {
                const QString innerPath = inner.absoluteFilePath();
                if (innerPath.endsWith(QLatin1String(".xml")) || innerPath.endsWith(QLatin1String(".csv")))
                    paths << innerPath;
            }
        }
    }
    if (paths.isEmpty() && error)
        *error = QStringLiteral("В архиве <b>%1</b> нет файлов для загрузки.").arg(chosen);
    return paths;
}

bool readManifest(const QString &path, QList<FileEntry> *entries)
{
    // Emptied first, so a false result never leaves entries from an earlier call.
    entries->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QDomDocument document;
    if (!document.setContent(&file))
        return false;
    // The root's name is not checked, and several "files" blocks add up to one list.
    for (QDomElement files = document.documentElement().firstChildElement(); !files.isNull();
         files = files.nextSiblingElement()) {
        if (files.tagName() != QLatin1String("files"))
            continue;
        for (QDomElement f = files.firstChildElement(QStringLiteral("file")); !f.isNull(); f = f.nextSiblingElement()) {
            FileEntry entry;
            // A missing child element is a null element whose text is empty, so an absent tag
            // gives an empty field instead of failing the manifest.
            entry.protocolUuid = f.firstChildElement(QStringLiteral("protocolUuid")).text();
            entry.fileType = f.firstChildElement(QStringLiteral("fileType")).text();
            entry.csvSeparator = f.firstChildElement(QStringLiteral("csvSeparator")).text();
            entry.file = f.firstChildElement(QStringLiteral("file")).text();
            entry.objectAlias = f.firstChildElement(QStringLiteral("objectAlias")).text();
            *entries << entry;
        }
    }
    return true;
}

QList<FileEntry> entriesOf(const QString &chosen, QString *error)
{
    QString manifest;
    const QStringList paths = prepareFiles(chosen, &manifest, error);
    QList<FileEntry> entries;
    if (paths.isEmpty())
        return entries;
    if (!manifest.isEmpty()) {
        // A manifest that parses but names no file is treated like an unreadable one.
        if (!readManifest(manifest, &entries) || entries.isEmpty()) {
            if (error)
                *error = QStringLiteral("Ошибка чтения описания пакета <b>%1</b>.").arg(QFileInfo(manifest).fileName());
            return {};
        }
        // An entry that finds no match is kept: protocolId stays 0 or filePath stays empty, and
        // ImportRun::importOne deals with both.
        for (FileEntry &entry : entries) {
            if (!entry.protocolUuid.isEmpty())
                entry.protocolId = protocolIdByUuid(entry.protocolUuid);
            // The paths are absolute while the manifest holds the name inside the package, so the
            // endings are compared: "/tmp/x/data.xml" matches "data.xml". The first match wins. An
            // empty name is excluded because every string ends with it.
            for (const QString &path : paths)
                if (!entry.file.isEmpty() && path.endsWith(entry.file)) {
                    entry.filePath = path;
                    break;
                }
        }
        return entries;
    }
    for (const QString &path : paths) {
        FileEntry entry;
        entry.filePath = path;
        // For "/tmp/ab.xml" the dot is at 7 and mid(8) gives "xml". Without any dot the whole path
        // becomes the type; a path ending in a dot has an empty type and is dropped.
        const int dot = path.lastIndexOf(QLatin1Char('.'));
        entry.fileType = dot >= 0 ? path.mid(dot + 1) : path;
        if (!entry.fileType.isEmpty())
            entries << entry;
    }
    return entries;
}

quint64 protocolIdByUuid(const QString &uuid)
{
    if (!queryExecutor || uuid.isEmpty())
        return 0;
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("SELECT ПротоколыОбмена.Код AS Код FROM Справочник.ПротоколыОбмена AS ПротоколыОбмена "
                       "WHERE ПротоколыОбмена.УУИД = :uuid"),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код")}), false,
        QueryBindValueList{QueryBindValue(QStringLiteral("uuid"), uuid)}, QueryBindValueList(), true, false,
        DBUtils::defaultConnectionName);
    // A failed query and an unknown UUID both give 0, which importOne takes as "no protocol" and
    // answers by reading the rules from the file itself.
    if (!result.result || result.isEmpty())
        return 0;
    return result.getRecordValue(QStringLiteral("Код"), result.records.first()).toULongLong();
}

HashState checkHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return HashState::Unreadable;
    // Read whole because the bytes are used twice: for the header information and then for the
    // hash.
    QByteArray bytes = file.readAll();
    QXmlStreamReader reader(bytes);
    QVariantMap info;
    if (!ExchangeData::readInfoFileExchange(reader, info))
        return HashState::Unreadable;
    QString hash = info.value(QStringLiteral("hash2")).toString();
    QString placeholder = ExchangePackage::hashPlaceholder();
    // The hash and its placeholder change together, since each hash is checked with its own
    // placeholder; "hash" is consulted only when "hash2" is empty.
    if (hash.isEmpty()) {
        hash = info.value(QStringLiteral("hash")).toString();
        placeholder = QStringLiteral("##hash##");
    }
    if (hash.isEmpty())
        return HashState::NoHash;
    return ExchangeData::checkHashSum(bytes, hash, placeholder) ? HashState::Valid : HashState::Mismatch;
}

QString hashStateText(HashState state)
{
    switch (state) {
    case HashState::NoHash:
        return QStringLiteral("В файле нет хеш суммы!");
    case HashState::Valid:
        return QStringLiteral("Хеш сумма файла верная!");
    case HashState::Mismatch:
        return QStringLiteral("Не совпадает хеш сумма файла!");
    case HashState::Unreadable:
        // Leaves the switch for the shared text at the end, which also covers a value outside the
        // enum.
        break;
    }
    return QStringLiteral("Ошибка чтения файла!");
}

} // namespace ImportPackage
