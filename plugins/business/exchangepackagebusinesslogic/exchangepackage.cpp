// The exchange package, the options of the exchange procedure and the
// pieces of an export that need no window.
#include "exchangepackage.h"

#include "exchangedata.h"
#include "filewriter.h"
#include "objecthelper.h"
#include "queryexecutor.h"
#include "zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamWriter>

namespace ExchangePackage {

// Supplies the names, checks and file steps an export is made of, with no state kept between
// calls. Parameter values are split into single and list ones, the lists are expanded into one set
// of values per file, and each file gets a name beside the chosen one. A hash can then replace the
// placeholder inside a written file, and the files go into an archive together with a manifest.
// The hash has to be written before packing, since the archive takes a copy of the file as it
// stands. The folder "exfiles" is spelled out in both entryName and writePackage and must stay the
// same in both.
QString hashPlaceholder()
{
    return QStringLiteral("############################hash");
}

// Journal rows store this text as their operation, so a changed wording would not match the rows
// already written.
QString exportOperation()
{
    return QStringLiteral("Выгрузка данных");
}

QString fastExportOperation()
{
    return QStringLiteral("Быстрая выгрузка данных");
}

QString importOperation()
{
    return QStringLiteral("Загрузка данных");
}

QString exportForbiddenOption()
{
    return QStringLiteral("ЗапретВыгрузкиДанныхВОбменеДанными");
}

QString fastExportForbiddenOption()
{
    return QStringLiteral("ЗапретБыстройВыгрузкиДанныхВОбменеДанными");
}

QString importForbiddenOption()
{
    return QStringLiteral("ЗапретЗагрузкиДанныхВОбменеДанными");
}

// Besides its use as an option, this name decides the form of the journal's statement: when it is
// true, rows are written without result, protocol and service information.
QString protocolExchangeForbiddenOption()
{
    return QStringLiteral("ЗапретОбменаДаннымиПоПротоколу");
}

// A missing helper or an option the project does not have forbids nothing, so an operation stays
// available until an option is explicitly true.
bool optionForbids(const QString &optionName)
{
    if (!objectHelper || !objectHelper->haveOption(optionName))
        return false;
    return objectHelper->getOptionValue(optionName, QVariant()).toBool();
}

// The fast export depends on the ordinary one: forbidding export removes both, even when
// fastExportForbidden is false. With only the export forbidden, the import alone is left; with all
// forbidden, the list is empty.
QStringList offeredOperations(bool exportForbidden, bool fastExportForbidden, bool importForbidden)
{
    QStringList operations;
    if (!exportForbidden) {
        operations << exportOperation();
        if (!fastExportForbidden)
            operations << fastExportOperation();
    }
    if (!importForbidden)
        operations << importOperation();
    return operations;
}

QByteArray manifestDocument(const QVariantMap &packageInfo, const QString &protocolUuid, const QString &fileType,
                            const QStringList &entryNames, const QString &csvSeparator)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setCodec("UTF-8");
    writer.setAutoFormatting(true);
    writer.writeStartDocument(QStringLiteral("1.0"));
    writer.writeStartElement(QStringLiteral("manifest"));
    writer.writeStartElement(QStringLiteral("packageInfo"));
    // The keys become element names, so each must be a valid XML name; they are written in sorted
    // order.
    for (auto it = packageInfo.cbegin(); it != packageInfo.cend(); ++it)
        writer.writeTextElement(it.key(), it.value().toString());
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("files"));
    for (const QString &entry : entryNames) {
        writer.writeStartElement(QStringLiteral("file"));
        writer.writeTextElement(QStringLiteral("protocolUuid"), protocolUuid);
        writer.writeTextElement(QStringLiteral("fileType"), fileType);
        // An empty separator leaves the element out. CDATA lets characters such as "&" or "<"
        // stand in the text unescaped.
        if (!csvSeparator.isEmpty()) {
            writer.writeStartElement(QStringLiteral("csvSeparator"));
            writer.writeCDATA(csvSeparator);
            writer.writeEndElement();
        }
        writer.writeTextElement(QStringLiteral("file"), entry);
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return bytes;
}

// Returns the path of the written file, or an empty string on failure, which a caller must check:
// writePackage takes an empty manifest path to mean a package without a manifest.
QString writeManifest(const QString &workDir, const QVariantMap &packageInfo, const QString &protocolUuid,
                      const QString &fileType, const QStringList &entryNames, const QString &csvSeparator,
                      QString *error)
{
    const QByteArray bytes = manifestDocument(packageInfo, protocolUuid, fileType, entryNames, csvSeparator);
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("Ошибка формирования manifest файла");
        return QString();
    }
    const QString path = workDir + QStringLiteral("/manifest.xml");
    if (!FileWriter::writeFile(path, bytes, error, FileWriter::Private))
        return QString();
    return path;
}

bool zipTrailerWhole(const QString &path)
{
    // The end of central directory record, written last: "PK\5\6" 22 bytes
    // before the end of an archive without a comment.
    QFile file(path);
    // An archive shorter than the record cannot be whole, and the size test also keeps the seek
    // from going negative. In a file of 1000 bytes the signature is expected at offset 978.
    if (!file.open(QIODevice::ReadOnly) || file.size() < 22 || !file.seek(file.size() - 22))
        return false;
    return file.read(4) == QByteArray("PK\x05\x06", 4);
}

QString entryName(const QString &filePath)
{
    // Only the last part of the path is kept, so "/work/a/data.xml" becomes "exfiles/data.xml".
    // Files of one package therefore need different names, even if they come from different
    // folders.
    return QStringLiteral("exfiles/%1").arg(QFileInfo(filePath).fileName());
}

bool writePackage(const QString &zipPath, const QStringList &files, const QString &manifestPath, QString *error)
{
    // Written beside the target and moved over it when complete, so that a
    // failure leaves neither a partial archive nor a damaged older one.
    FileBeside beside(zipPath);
    // Every failure leaves through this lambda, which drops the partial file. Texts with
    // beside.reason() are built before the call, so the reason is read before discard() runs.
    auto fail = [&](const QString &text) {
        beside.discard();
        if (error)
            *error = text;
        return false;
    };
    if (!beside.reserve())
        return fail(QStringLiteral("Ошибка создания архива %1: %2").arg(zipPath, beside.reason()));
    const QString partial = beside.path();
    Zip zip;
    if (zip.createArchive(partial, true) != Zip::Ok)
        return fail(QStringLiteral("Ошибка создания архива %1").arg(zipPath));
    for (const QString &file : files) {
        if (zip.addFile(file, QStringLiteral("exfiles"), Zip::BestCompression) != Zip::Ok) {
            // The archive is closed first, so that the partial file is no longer in use when
            // fail() discards it.
            zip.closeArchive();
            return fail(QStringLiteral("Ошибка добавления файла в архив! %1").arg(file));
        }
    }
    // The manifest goes in without a folder, apart from the exported files.
    if (!manifestPath.isEmpty() && zip.addFile(manifestPath, QString(), Zip::BestCompression) != Zip::Ok) {
        zip.closeArchive();
        return fail(QStringLiteral("Ошибка добавления manifest файла в архив!"));
    }
    if (zip.closeArchive() != Zip::Ok)
        return fail(QStringLiteral("Ошибка записи в архив! %1").arg(zipPath));
    // The archive's writer does not tell a refused last buffer: its end is
    // read back.
    if (!zipTrailerWhole(partial))
        return fail(QStringLiteral("Ошибка записи в архив! %1: архив записан не полностью").arg(zipPath));
    // Only now does the new archive take the target's place, after closing and the check of its
    // end have both succeeded.
    if (!beside.finish())
        return fail(QStringLiteral("Ошибка записи в архив! %1: %2").arg(zipPath, beside.reason()));
    return true;
}

// The result is empty for id 0, without an executor, on a failed query and for an unknown protocol
// alike. The id is a number, so it is put straight into the statement's text.
QString protocolUuid(quint64 protocolId)
{
    if (protocolId == 0 || !queryExecutor)
        return QString();
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("SELECT ПротоколыОбмена.УУИД AS УУИД FROM Справочник.ПротоколыОбмена AS ПротоколыОбмена "
                       "WHERE ПротоколыОбмена.Код = %1")
            .arg(protocolId),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("УУИД")}), false, QueryBindValueList(),
        QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    if (!result.result || result.isEmpty())
        return QString();
    return result.getRecordValue(QStringLiteral("УУИД"), result.records.first()).toString();
}

bool writeHashOverPlaceholder(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray placeholder = hashPlaceholder().toLatin1();
    // The placeholder sits in the root element's attributes, near the start;
    // the search reads the file in overlapping chunks all the same.
    const qint64 chunk = 4 * 1024 * 1024;
    qint64 position = 0;
    qint64 found = -1;
    while (found < 0) {
        if (!file.seek(position))
            return false;
        const QByteArray bytes = file.read(chunk);
        if (bytes.isEmpty())
            break;
        const int at = bytes.indexOf(placeholder);
        // Adding the chunk's start turns the position within the chunk into one within the file. A
        // chunk shorter than requested is the last one, so the search ends there.
        if (at >= 0)
            found = position + at;
        else if (bytes.size() < chunk)
            break;
        else
            position += bytes.size() - placeholder.size();
    }
    if (found < 0)
        return false;
    // The search has moved the position, so it is set back to the start. The hash is taken while
    // the placeholder is still in the file; whoever checks it has to put the placeholder back
    // first.
    file.seek(0);
    const QByteArray hash = ExchangeData::getHashSum(file).toLatin1();
    // Only a hash of the same length can be written in place; any other would overwrite the bytes
    // that follow or leave part of the placeholder.
    if (hash.size() != placeholder.size())
        return false;
    // QFile buffers its writes, so a full disk may show only at the flush; success is reported
    // after that.
    return file.seek(found) && file.write(hash) == hash.size() && file.flush() && file.error() == QFileDevice::NoError;
}

// Takes one list parameter, fixes each of its values in turn and recurses over the rest, so the
// result is every combination. A = 1, 2 and B = x, y give (1, x), (1, y), (2, x), (2, y). Without
// list parameters there is one set, the parameters themselves; one empty list makes the whole
// result empty.
QList<QVariantMap> exportCombinations(const QVariantMap &parameters, const QVariantMap &listParameters)
{
    if (listParameters.isEmpty())
        return {parameters};
    QVariantMap rest = listParameters;
    const QString name = rest.firstKey();
    const QVariantList values = rest.take(name).toList();
    QList<QVariantMap> combinations;
    for (const QVariant &value : values) {
        QVariantMap one = parameters;
        one.insert(name, value);
        combinations += exportCombinations(one, rest);
    }
    return combinations;
}

// Lists named in mergedNames stay whole and go to one export together, as do null values; other
// lists are set aside for exportCombinations. Both output maps are added to, not cleared, and must
// not be null.
void splitListParameters(const QVariantMap &values, const QStringList &mergedNames, QVariantMap *parameters,
                         QVariantMap *listParameters)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!it.value().isNull() && it.value().type() == QVariant::List && !mergedNames.contains(it.key()))
            listParameters->insert(it.key(), it.value());
        else
            parameters->insert(it.key(), it.value());
    }
}

QString exportFileName(const QString &chosenFile, const QString &generatedBaseName)
{
    QString base = generatedBaseName;
    // Without dots in the base, the suffix of the result is exactly that of the chosen file, and a
    // name like ".." becomes empty and is refused below.
    base.remove(QLatin1Char('.'));
    if (base.isEmpty() || base.contains(QLatin1Char('/')) || base.contains(QLatin1Char('\\')))
        return QString();
    const QFileInfo chosen(chosenFile);
    // The complete suffix starts at the first dot: "/out/data.xml.zip" with the base "rep.01"
    // gives "/out/rep01.xml.zip".
    const QString suffix = chosen.completeSuffix();
    const QString directory = chosen.absolutePath();
    const QString path = directory + QLatin1Char('/') + base + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    // The finished path must still lie directly in the chosen file's directory; otherwise the
    // result is empty, as for an unusable base name.
    if (QFileInfo(path).absolutePath() != QDir(directory).absolutePath())
        return QString();
    return path;
}

} // namespace ExchangePackage
