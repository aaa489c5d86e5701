#include "packagecheck.h"

#include "base64text.h"
#include "exchangedata.h"
#include "outsidexml.h"
#include "queryexecutor.h"
#include "systemutils.h"
#include "unzip.h"

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUuid>
#include <QXmlStreamReader>

namespace LoadPackage {

namespace {

QString lastFour(const QString &path)
{
    return path.right(4).toLower();
}

QString freshName(const QString &tmpDir)
{
    return QDir(tmpDir).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

bool copyReplacing(const QString &from, const QString &to)
{
    QFile::remove(to);
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(from, to);
}

// The validator words its messages as XHTML; the user reads them as text.
QString plainText(const QString &message)
{
    QString text = message;
    text.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QString());
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text.simplified();
}

// True when the path, links resolved, lies inside the directory.
bool inside(const QString &path, const QString &directory)
{
    const QString root = QFileInfo(directory).canonicalFilePath();
    const QString real = QFileInfo(path).canonicalFilePath();
    return !root.isEmpty() && !real.isEmpty() && real.startsWith(root + QLatin1Char('/'));
}

} // namespace

PreparedFiles prepareFiles(const QString &path, const QString &tmpDir)
{
    PreparedFiles prepared;
    if (path.isEmpty()) {
        prepared.error = QStringLiteral("Не выбран файл загрузки");
        return prepared;
    }
    if (!QFileInfo(path).isFile()) {
        prepared.error = QStringLiteral("Файл %1 не найден.").arg(path);
        return prepared;
    }
    const QString ending = lastFour(path);
    if (ending != QLatin1String(".zip")) {
        const QString target = ending == QLatin1String(".xml")
                                   ? freshName(tmpDir) + QStringLiteral(".xml")
                                   : QDir(tmpDir).filePath(QFileInfo(path).fileName());
        if (!copyReplacing(path, target) || !QFileInfo::exists(target)) {
            prepared.error = QStringLiteral("Ошибка копирования файла %1 во временный каталог %2.").arg(path, tmpDir);
            return prepared;
        }
        prepared.paths << target;
        return prepared;
    }

    // The unpacker refuses absolute entries and entries climbing out with
    // ".." before it writes anything; the walk below checks the result once
    // more, links resolved.
    if (!UnZip::isZipValid(path, QString())) {
        prepared.error = QStringLiteral("Архив %1 не прошел проверку: он поврежден или содержит файлы с недопустимыми "
                                        "именами (абсолютный путь или выход за пределы каталога).")
                             .arg(path);
        return prepared;
    }
    const QString directory = freshName(tmpDir);
    if (!QDir().mkpath(directory)) {
        prepared.error = QStringLiteral("Не удалось создать временный каталог %1.").arg(directory);
        return prepared;
    }
    if (!UnZip::zipDecompress(path, directory, QString())) {
        QDir(directory).removeRecursively();
        prepared.error = QStringLiteral("Ошибка разархивирования файла %1.").arg(path);
        return prepared;
    }
    QDirIterator all(directory, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                     QDirIterator::Subdirectories);
    while (all.hasNext()) {
        const QString entry = all.next();
        if (QFileInfo(entry).isSymLink() || !inside(entry, directory)) {
            QDir(directory).removeRecursively();
            prepared.error = QStringLiteral("Архив %1 содержит файл вне временного каталога: %2.").arg(path, entry);
            return prepared;
        }
    }
    const auto take = [&prepared](const QFileInfo &info, bool manifestAllowed) {
        const QString entry = info.filePath();
        if (!entry.endsWith(QLatin1String(".xml")) && !entry.endsWith(QLatin1String(".csv")))
            return;
        if (manifestAllowed && entry.endsWith(QLatin1String("manifest.xml")))
            prepared.manifestPath = entry;
        else
            prepared.paths << entry;
    };
    const QFileInfoList top = QDir(directory).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : top) {
        if (info.isDir()) {
            const QFileInfoList inner = QDir(info.filePath()).entryInfoList(QDir::Files, QDir::Name);
            for (const QFileInfo &file : inner)
                take(file, false);
        } else {
            take(info, true);
        }
    }
    if (prepared.paths.isEmpty())
        prepared.error = QStringLiteral("В архиве %1 нет файлов для загрузки (*.xml, *.csv).").arg(path);
    return prepared;
}

bool readManifest(const QString &path, QList<LoadFileManifestInfo> *files, QString *reason)
{
    files->clear();
    const auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("файл не открывается"));
    // A manifest lists a few files: anything larger is not one, and is not
    // read into memory to find that out.
    const QByteArray text = file.read(MaxManifestSize + 1);
    if (text.size() > MaxManifestSize)
        return refuse(QStringLiteral("файл больше %1 байт").arg(MaxManifestSize));
    QDomDocument document;
    OutsideXml::Error error;
    OutsideXml::Limits limits;
    limits.maxSize = MaxManifestSize;
    if (!OutsideXml::readDocument(&document, text, false, &error, limits))
        return refuse(QStringLiteral("%1 (строка %2, позиция %3)").arg(error.message).arg(error.line).arg(error.column));
    for (QDomElement group = document.documentElement().firstChildElement(); !group.isNull();
         group = group.nextSiblingElement()) {
        if (group.tagName() != QLatin1String("files"))
            continue;
        for (QDomElement element = group.firstChildElement(QStringLiteral("file")); !element.isNull();
             element = element.nextSiblingElement()) {
            LoadFileManifestInfo entry;
            for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
                const QString tag = child.tagName();
                if (tag == QLatin1String("protocolUuid"))
                    entry.protocolUuid = child.text();
                else if (tag == QLatin1String("fileType"))
                    entry.fileType = child.text();
                else if (tag == QLatin1String("csvSeparator"))
                    entry.csvSeparator = child.text();
                else if (tag == QLatin1String("file"))
                    entry.file = child.text();
                else if (tag == QLatin1String("objectAlias"))
                    entry.objectAlias = child.text();
            }
            files->append(entry);
        }
    }
    return true;
}

QList<LoadFileManifestInfo> listFiles(const QString &path, const QString &tmpDir, QString *error)
{
    QList<LoadFileManifestInfo> files;
    const PreparedFiles prepared = prepareFiles(path, tmpDir);
    if (prepared.paths.isEmpty()) {
        if (error)
            *error = prepared.error;
        return files;
    }
    if (!prepared.manifestPath.isEmpty()) {
        QString damage;
        if (!readManifest(prepared.manifestPath, &files, &damage) || files.isEmpty()) {
            if (error)
                *error = damage.isEmpty()
                             ? QStringLiteral("Файл описания пакета manifest.xml в архиве %1 поврежден или пуст.").arg(path)
                             : QStringLiteral("Файл описания пакета manifest.xml в архиве %1 поврежден: %2.").arg(path, damage);
            files.clear();
            return files;
        }
        // The schema the export puts beside its data is listed too: it is
        // read through the protocol, not imported.
        for (int i = files.size() - 1; i >= 0; --i) {
            if (files.at(i).file.toLower().endsWith(QLatin1String(".xsd")))
                files.removeAt(i);
        }
        // An entry names one file of the archive: the file at that path
        // inside it, else the one file whose path ends in "/" and that
        // name. A name two files end in, and a file two entries name, make
        // the manifest damaged: each file is imported once, as it says.
        const QString root = QDir(tmpDir).absolutePath() + QLatin1Char('/');
        QStringList inner;
        for (const QString &candidate : prepared.paths) {
            const QString relative = QDir(root).relativeFilePath(QFileInfo(candidate).absoluteFilePath());
            const int slash = relative.indexOf(QLatin1Char('/'));
            inner << (slash < 0 ? relative : relative.mid(slash + 1));
        }
        // The paths are indexed once, whole and by every end after a "/":
        // an entry is found in one look-up, not in a pass over the archive
        // (thousands of entries by name took minutes).
        QHash<QString, int> whole;
        QHash<QString, QVector<int>> byEnd;
        for (int i = 0; i < inner.size(); ++i) {
            const QString &candidate = inner.at(i);
            whole.insert(candidate, i);
            for (int slash = candidate.indexOf(QLatin1Char('/')); slash >= 0;
                 slash = candidate.indexOf(QLatin1Char('/'), slash + 1))
                byEnd[candidate.mid(slash + 1)].append(i);
        }
        QHash<QString, QString> named;
        for (LoadFileManifestInfo &entry : files) {
            const QString name = QDir::cleanPath(entry.file);
            if (entry.file.isEmpty())
                continue;
            int found = whole.value(name, -1);
            if (found < 0) {
                const QVector<int> ends = byEnd.value(name);
                if (ends.size() > 1)
                    damage = QStringLiteral("имя %1 подходит к нескольким файлам архива (%2, %3)")
                                 .arg(entry.file, inner.at(ends.at(0)), inner.at(ends.at(1)));
                else if (ends.size() == 1)
                    found = ends.at(0);
            }
            if (!damage.isEmpty())
                break;
            if (found < 0)
                continue;
            const QString first = named.value(prepared.paths.at(found));
            if (!first.isNull()) {
                damage = first == entry.file
                             ? QStringLiteral("файл %1 назван в нём дважды").arg(inner.at(found))
                             : QStringLiteral("файл %1 назван в нём дважды (%2 и %3)")
                                   .arg(inner.at(found), first, entry.file);
                break;
            }
            named.insert(prepared.paths.at(found), entry.file);
            entry.filePath = prepared.paths.at(found);
        }
        if (!damage.isEmpty()) {
            if (error)
                *error = QStringLiteral("Файл описания пакета manifest.xml в архиве %1 поврежден: %2.").arg(path, damage);
            files.clear();
            return files;
        }
        for (LoadFileManifestInfo &entry : files) {
            if (!entry.protocolUuid.isEmpty())
                entry.protocolId = protocolIdByUuid(entry.protocolUuid);
            if (entry.isXml())
                validateEntry(entry);
            entry.name = QFileInfo(entry.filePath).baseName();
            entry.logFile = logFileName(tmpDir, entry.filePath);
        }
        return files;
    }
    for (const QString &candidate : prepared.paths) {
        LoadFileManifestInfo entry;
        entry.filePath = candidate;
        const int dot = candidate.lastIndexOf(QLatin1Char('.'));
        entry.fileType = dot < 0 ? candidate : candidate.mid(dot + 1);
        if (entry.fileType.isEmpty())
            continue;
        entry.name = QFileInfo(candidate).baseName();
        entry.logFile = logFileName(tmpDir, candidate);
        files << entry;
    }
    return files;
}

quint64 protocolIdByUuid(const QString &uuid)
{
    if (uuid.isEmpty() || !queryExecutor)
        return 0;
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("SELECT ПротоколыОбмена.Код AS Код FROM Справочник.ПротоколыОбмена AS ПротоколыОбмена "
                       "WHERE ПротоколыОбмена.УУИД = :uuid"),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Код")}), false,
        QueryBindValueList{QueryBindValue(QStringLiteral("uuid"), uuid)}, QueryBindValueList(), true, false,
        DBUtils::defaultConnectionName);
    if (!result.result || result.isEmpty())
        return 0;
    return result.getRecordValue(QStringLiteral("Код"), result.records.first()).toULongLong();
}

bool loadXsdSchema(quint64 protocolId, QString *xsd)
{
    if (protocolId == 0 || !queryExecutor)
        return false;
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("SELECT ПротоколыОбмена.XsdСхема AS XsdСхема FROM Спр.ПротоколыОбмена AS ПротоколыОбмена "
                       "WHERE ПротоколыОбмена.Код = %1 ")
            .arg(protocolId),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("XsdСхема")}), false, QueryBindValueList(),
        QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    if (!result.result || result.isEmpty())
        return false;
    *xsd = result.getRecordValue(QStringLiteral("XsdСхема"), result.records.first()).toString();
    return true;
}

QString logFileName(const QString &tmpDir, const QString &path)
{
    return QStringLiteral("%1%2result_%3.txt").arg(tmpDir, QStringLiteral("/"), QFileInfo(path).baseName());
}

XmlFileInfo xmlFileInformation(const QString &path)
{
    XmlFileInfo info;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return info;
    info.opened = true;
    info.text = QStringLiteral("Информация о файле:");
    QXmlStreamReader reader(&file);
    QVariantMap header;
    // A header cut short inside "packageInfo" is as unreadable as one that
    // fails before it.
    if (!ExchangeData::readInfoFileExchange(reader, header) || reader.hasError()) {
        info.text = QStringLiteral("Не удалось прочитать файл!");
        return info;
    }
    info.headerRead = true;
    const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    bool encoded = false;
    // A value that is not whole Base64 is shown as the file holds it, not
    // as the bytes a lenient decoding makes of it.
    const auto decode = [](QString &value) {
        QString decoded;
        if (!Base64Text::decodeUtf8(value, &decoded))
            return false;
        value = decoded;
        return true;
    };
    for (auto it = header.cbegin(); it != header.cend(); ++it) {
        const QString key = it.key();
        QString value = it.value().toString();
        if (key == QLatin1String("versionPlatform")) {
            info.text += QStringLiteral("\nВерсия платформы:  %1").arg(value);
        } else if (key == QLatin1String("versionMetadata")) {
            info.text += QStringLiteral("\nВерсия метаданных: %1").arg(value);
            info.versionMetadata = value;
        } else if (key == QLatin1String("versionRules")) {
            info.text += QStringLiteral("\nВерсия правил обмена: %1").arg(value);
        } else if (key == QLatin1String("typeRules")) {
            info.text += QStringLiteral("\nТип файла обмена: %1").arg(value);
        } else if (key == QLatin1String("dateUpload")) {
            info.text += QStringLiteral("\nДата выгрузки: %1\n").arg(value);
        } else if (key == QLatin1String("hash") || key == QLatin1String("hash2")) {
            info.hasHash = !value.isEmpty() || info.hasHash;
            // Read a chunk at a time, the file left as it is (the whole
            // file read for it was as large as the file, and a file past a
            // digest's chunk was a mismatch).
            const bool ok = ExchangeData::checkFileHashSum(
                file, value,
                key == QLatin1String("hash") ? QStringLiteral("##hash##") : QStringLiteral("############################hash"));
            if (!ok)
                info.hashMismatch = true;
            const QString tail = key == QLatin1String("hash2") ? QStringLiteral("\n") : QString();
            info.text += (ok ? QStringLiteral("\nХеш сумма файла верная!") : QStringLiteral("\nНе совпадает хеш сумма файла!")) + tail;
        } else if (key == QString::fromUtf8("Период") || key == QString::fromUtf8("ОКПО")) {
            if (!digits.match(value).hasMatch() && decode(value))
                encoded = true;
            info.text += QStringLiteral("\n%1: %2").arg(key, value);
        } else if (key == QString::fromUtf8("Организация")) {
            if (encoded)
                decode(value);
            info.text += QStringLiteral("\nОрганизация: %1").arg(value);
        } else {
            info.text += QStringLiteral("\n%1: %2").arg(key, value);
        }
    }
    if (!info.hasHash)
        info.text += QStringLiteral("\nВ файле нет хеш суммы!");
    return info;
}

CsvFileInfo csvFileInformation(const QString &path, const QString &separator)
{
    CsvFileInfo info;
    const auto describe = [&info]() {
        info.text = QStringLiteral("Информация о файле:\nКолонки: %1\nКоличество записей : %2")
                        .arg(info.columns.join(QStringLiteral(", ")))
                        .arg(info.records);
        if (info.lineCut)
            info.text += QStringLiteral("\nПервая строка файла длиннее %1 байт: показаны колонки её начала.")
                             .arg(MaxCsvHeaderLine);
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        describe();
        return info;
    }
    info.opened = true;
    // One byte more than a line may have: a line of MaxCsvHeaderLine bytes
    // ends inside it.
    QByteArray block = file.read(MaxCsvHeaderLine + 1);
    // The header is the first line that holds more than its line break:
    // empty lines before it are passed over. One of them ended by CR LF
    // makes CR LF the end of every record, as the header's own CR LF does.
    bool skippedCrLf = false;
    char skippedLast = '\0';
    while (true) {
        int start = 0;
        while (start < block.size() && (block.at(start) == '\n' || block.at(start) == '\r')) {
            if (block.at(start) == '\n' && skippedLast == '\r')
                skippedCrLf = true;
            skippedLast = block.at(start++);
        }
        if (start == 0)
            break;
        block = block.mid(start) + file.read(start);
        if (block.isEmpty())
            break;
    }
    // No text holds a NUL (an archive, an image, a UTF-16 file); other
    // control bytes occur in text: the end-of-file mark of older programs,
    // an escape inside a value.
    if (block.contains('\0')) {
        info.text = QStringLiteral("Информация о файле:\nФайл %1 не является текстовым: колонки и записи не показаны.")
                        .arg(path);
        return info;
    }
    info.isText = true;
    int end = block.indexOf('\n');
    // The byte before the header's LF: a CR makes CR LF the end of every
    // record, as the table model reads the file.
    char beforeEnd = end > 0 ? block.at(end - 1) : '\0';
    QString line;
    if (end >= 0 || file.atEnd()) {
        line = QString::fromUtf8(block.left(end >= 0 ? end : block.size())).trimmed();
    } else {
        // The line goes on past what is read of it: its last column is cut.
        info.lineCut = true;
        line = QString::fromUtf8(block.left(MaxCsvHeaderLine)).trimmed();
        const int last = separator.isEmpty() ? -1 : line.lastIndexOf(separator);
        if (last >= 0)
            line.truncate(last);
        // The rest of the line is passed over block by block.
        do {
            const char last = block.isEmpty() ? '\0' : block.at(block.size() - 1);
            block = file.read(MaxCsvHeaderLine);
            end = block.indexOf('\n');
            beforeEnd = end > 0 ? block.at(end - 1) : last;
        } while (end < 0 && !block.isEmpty());
    }
    const bool crlf = skippedCrLf || (end >= 0 && beforeEnd == '\r');
    info.columns = line.split(separator);
    // The records: the lines after the first that hold more than blanks,
    // a line ending in CR LF when the header does (an LF alone is then a
    // break inside a record).
    bool content = false;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; };
    int from = end >= 0 ? end + 1 : block.size();
    char previous = '\0';
    while (true) {
        for (int i = from; i < block.size(); ++i) {
            const char c = block.at(i);
            if (c == '\n' && (!crlf || previous == '\r')) {
                if (content)
                    ++info.records;
                content = false;
            } else if (!blank(c) && c != '\n') {
                content = true;
            }
            previous = c;
        }
        if (file.atEnd())
            break;
        block = file.read(MaxCsvHeaderLine);
        from = 0;
        if (block.isEmpty())
            break;
    }
    if (content)
        ++info.records;
    describe();
    return info;
}

QByteArray withoutSchemaLocation(const QByteArray &xml)
{
    static const QByteArray name("noNamespaceSchemaLocation=");
    const int root = xml.indexOf(name);
    const int rootEnd = xml.indexOf('>', xml.indexOf("<", xml.indexOf("?>") + 1));
    if (root < 0 || root >= rootEnd)
        return xml;
    // The attribute begins after the white space in front of its prefix:
    // a blank, a TAB or a line break.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    int start = root;
    while (start > 0 && !blank(xml.at(start - 1)) && xml.at(start - 1) != '<')
        --start;
    const int valueAt = root + name.size();
    const char quote = valueAt < xml.size() ? xml.at(valueAt) : '\0';
    const int end = quote == '"' || quote == '\'' ? xml.indexOf(quote, valueAt + 1) : -1;
    if (start <= 0 || !blank(xml.at(start - 1)) || end < 0 || end >= rootEnd)
        return xml;
    QByteArray cut = xml;
    cut.remove(start - 1, end + 1 - (start - 1));
    return cut;
}

void validateEntry(LoadFileManifestInfo &entry, QString *errors)
{
    entry.xmlValidation = -1;
    if (!entry.isXml() || entry.filePath.isEmpty())
        return;
    QString xsd;
    if (!loadXsdSchema(entry.protocolId, &xsd) || xsd.trimmed().isEmpty())
        return;
    entry.xsdSchema = xsd;
    QFile file(entry.filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The schema that counts is the protocol's: the file's own pointer to a
    // schema beside it is left out, so that nothing else is loaded.
    const QByteArray data = withoutSchemaLocation(file.readAll());
    file.close();
    createExchangeData();
    const int result = objectExchangeData->validateXML(xsd, data);
    entry.xmlValidation = result == 0 ? 1 : 0;
    if (result != 0 && errors)
        *errors = plainText(objectExchangeData->getErrorsValidateXML());
}

QString validationLine(int state)
{
    if (state == 1)
        return QStringLiteral("\nXML файл прошел валидацию.");
    if (state == 0)
        return QStringLiteral("\nXML файл НЕ прошел валидацию.");
    return QString();
}

} // namespace LoadPackage
