/*
 * Fills the placeholders of an xlsx, odt or docx template with query results and saves the
 * document where the user or the caller wants it. exportReport chooses the target, has the stored
 * template copied to a temporary directory, runs the queries and passes their first rows to fill.
 * There the archive is read into memory, the text parts go through fillText, and all entries are
 * packed again beside the target before they replace it. The document kind, taken from the file
 * name, decides which parts are filled. Temporary directories live only as long as the call that
 * made them.
 */
#include "reportofficetemplate.h"

#include "reportprintjob.h"
#include "reportxlsxwriter.h"

#include "log.h"
#include "systemutils.h"
#include "unzip.h"
#include "zip.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// The base directory is created here because QTemporaryDir does not create missing parent
// directories.
QString tmpBase()
{
    const QString base = systemUtils ? systemUtils->getTmpDir(true) : QDir::tempPath();
    QDir().mkpath(base);
    return base;
}

// Numeric character references (&#1057; or &#x421;) as the characters
// themselves, so that a placeholder an office program wrote that way is
// found; the characters of the markup stay references.
QString decodeCharacterReferences(const QString &xml)
{
    static const QRegularExpression reference(QStringLiteral("&#(x[0-9A-Fa-f]+|[0-9]+);"));
    QString out;
    int from = 0;
    auto it = reference.globalMatch(xml);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString code = m.captured(1);
        bool ok = false;
        // A leading x selects base 16, otherwise base 10 applies. A number too large for uint
        // clears ok, and the reference then stays as written.
        const uint value = code.startsWith(QLatin1Char('x')) ? code.mid(1).toUInt(&ok, 16) : code.toUInt(&ok, 10);
        const bool markup = value == '<' || value == '&' || value == '>' || value == '"' || value == '\'';
        // A skipped reference leaves from where it is, so it is copied unchanged with the next
        // stretch of text. "&#1057;" becomes the letter, while "&#60;" stays because a bare "<"
        // would break the markup. Control codes, surrogates and values beyond Unicode stay as
        // well.
        if (!ok || markup || value < 0x20 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            continue;
        out += xml.midRef(from, m.capturedStart() - from);
        out += QString::fromUcs4(&value, 1);
        from = m.capturedEnd();
    }
    out += xml.midRef(from);
    return out;
}

} // namespace

// Selects the entries whose text may hold placeholders. For a workbook that is the shared strings
// and sheets such as xl/worksheets/sheet3.xml, for a docx the body and parts such as
// word/header1.xml; other entries are packed again as they are.
bool ReportOfficeTemplate::isFilledPart(Kind kind, const QString &entry)
{
    static const QRegularExpression sheet(QStringLiteral("^xl/worksheets/sheet[0-9]*\\.xml$"));
    static const QRegularExpression headerFooter(QStringLiteral("^word/(header|footer)[0-9]*\\.xml$"));
    switch (kind) {
    case Xlsx: return entry == contentPart(kind) || sheet.match(entry).hasMatch();
    case Odt: return entry == contentPart(kind) || entry == QLatin1String("styles.xml");
    case Docx: break;
    }
    return entry == contentPart(kind) || headerFooter.match(entry).hasMatch();
}

// Only the last suffix counts, in either letter case. A name without a suffix or with an unknown
// one is treated as docx.
ReportOfficeTemplate::Kind ReportOfficeTemplate::kindForFileName(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return Xlsx;
    if (suffix == QLatin1String("odt"))
        return Odt;
    return Docx;
}

QString ReportOfficeTemplate::suffix(Kind kind)
{
    switch (kind) {
    case Xlsx: return QStringLiteral("xlsx");
    case Odt: return QStringLiteral("odt");
    case Docx: break;
    }
    return QStringLiteral("docx");
}

QString ReportOfficeTemplate::saveFilter(Kind kind)
{
    switch (kind) {
    case Xlsx: return QStringLiteral("Лист Excel (*.xlsx);;Все файлы (*.*)");
    case Odt: return QStringLiteral("Документ OpenOffice (*.odt);;Все файлы (*.*)");
    case Docx: break;
    }
    return QStringLiteral("Документ Word (*.docx);;Все файлы (*.*)");
}

// The main text part of each kind. fill refuses an odt or docx archive that lacks it.
QString ReportOfficeTemplate::contentPart(Kind kind)
{
    switch (kind) {
    case Xlsx: return QStringLiteral("xl/sharedStrings.xml");
    case Odt: return QStringLiteral("content.xml");
    case Docx: break;
    }
    return QStringLiteral("word/document.xml");
}

// Makes one pass over the text for each query. With the field Sum = 12 in query Q, "Total #Q.Sum."
// becomes "Total 12.". A pass does not search the values it has just inserted, because the search
// goes on in the old text behind the field name.
QString ReportOfficeTemplate::fillText(const QString &text, const QMap<QString, QVariantMap> &rows)
{
    QString result = text;
    for (auto query = rows.constBegin(); query != rows.constEnd(); ++query) {
        // Longest field names first, so that #Q.Сумма never eats the start
        // of #Q.СуммаНДС.
        QStringList fields = query.value().keys();
        std::stable_sort(fields.begin(), fields.end(),
                         [](const QString &a, const QString &b) { return a.size() > b.size(); });
        const QString prefix = QLatin1Char('#') + query.key() + QLatin1Char('.');
        QString out;
        out.reserve(result.size());
        int from = 0;
        for (int at = result.indexOf(prefix); at >= 0; at = result.indexOf(prefix, from)) {
            out += result.midRef(from, at - from);
            const int nameStart = at + prefix.size();
            bool replaced = false;
            for (const QString &field : qAsConst(fields)) {
                // An empty field name would match at any place and swallow the prefix, so it is
                // skipped. Near the end of the text midRef returns a shorter piece, which simply
                // does not match.
                if (!field.isEmpty() && result.midRef(nameStart, field.size()) == field) {
                    // The text is XML, so the value has to be escaped before it goes in.
                    out += ReportXlsxWriter::xmlEscaped(query.value().value(field).toString());
                    from = nameStart + field.size();
                    replaced = true;
                    break;
                }
            }
            // A field the query does not have keeps its placeholder in the document. Moving from
            // behind the prefix also keeps the search from finding the same place again.
            if (!replaced) {
                out += prefix;
                from = nameStart;
            }
        }
        out += result.midRef(from);
        result = out;
    }
    return result;
}

// Nothing is written at the target before the new archive is complete, so a failure while
// unpacking, filling or packing leaves an existing target file as it was. Both error and detail
// may be null.
bool ReportOfficeTemplate::fill(const QString &templatePath, Kind kind, const QMap<QString, QVariantMap> &rows,
                                const QString &targetPath, QString *error, QString *detail)
{
    // Logs, fills the two texts and returns false, so that each failing step can end with a single
    // return.
    auto failed = [&](const QString &message, const QString &more) {
        if (error)
            *error = message;
        if (detail)
            *detail = more;
        ZV_LOG(Log::ErrorMessages) << "ReportOfficeTemplate::" << message << more;
        return false;
    };
    // Holds the unpacked entries and the packed archive, and removes them on every way out of the
    // method.
    QTemporaryDir work(tmpBase() + QStringLiteral("/office-XXXXXX"));
    const QString unpackDir = work.path() + QStringLiteral("/unpacked");
    const QString unpackDetail = QStringLiteral("Путь к файлу отчета: %1, путь к каталогу архива: %2")
                                     .arg(templatePath, unpackDir);
    QVector<QPair<QString, QByteArray>> files;
    if (!work.isValid() || !UnZip::readFiles(templatePath, &files, UnZip::Limits::forTemplate()))
        return failed(QStringLiteral("Ошибка распаковки файла отчета"), unpackDetail);

    // The text part, and the parts that hold text beside it: the sheets of
    // a workbook (inline strings), headers and footers.
    const QString part = contentPart(kind);
    bool partFound = false;
    for (auto &file : files) {
        if (isFilledPart(kind, file.first)) {
            file.second = fillText(decodeCharacterReferences(QString::fromUtf8(file.second)), rows).toUtf8();
            // In a workbook any filled part is enough, since one with only inline strings may have
            // no shared strings. The other kinds need their main part itself.
            partFound = partFound || file.first == part || kind == Xlsx;
        }
    }
    if (!partFound)
        return failed(QStringLiteral("Ошибка распаковки файла отчета"),
                      unpackDetail + QStringLiteral(", в архиве нет части %1").arg(part));

    for (const auto &file : qAsConst(files)) {
        const QString path = unpackDir + QLatin1Char('/') + file.first;
        // Entries such as word/document.xml need their subdirectory before the file can be opened.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        // QFile buffers its output, so a full disk may show only on flush; a short write counts as
        // a failure too.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file.second) != file.second.size()
            || !out.flush())
            return failed(QStringLiteral("Ошибка распаковки файла отчета"), unpackDetail);
    }

    // Packed again in the template's own entry order; "mimetype" (the first
    // entry of an OpenDocument file) stays uncompressed.
    const QString packDetail = QStringLiteral("Путь к файлу отчета: %1, путь к каталогу архива: %2")
                                   .arg(targetPath, unpackDir);
    const QFileInfo target(targetPath);
    // A directory or a write-protected file at the target is refused before the work of packing
    // begins.
    if (targetPath.isEmpty() || (target.exists() && (!target.isFile() || !target.isWritable())))
        return failed(QStringLiteral("Ошибка упаковки файла отчета"), packDetail);
    const QString partial = work.path() + QStringLiteral("/packed.zip");
    {
        Zip zip;
        if (zip.createArchive(partial, true) != Zip::Ok)
            return failed(QStringLiteral("Ошибка упаковки файла отчета"), packDetail);
        for (const auto &file : qAsConst(files)) {
            const int slash = file.first.lastIndexOf(QLatin1Char('/'));
            const QString root = slash < 0 ? QString() : file.first.left(slash);
            const Zip::CompressionLevel level = file.first == QLatin1String("mimetype") ? Zip::Store : Zip::Deflate6;
            if (zip.addFile(unpackDir + QLatin1Char('/') + file.first, root, level) != Zip::Ok) {
                zip.closeArchive();
                return failed(QStringLiteral("Ошибка упаковки файла отчета"), packDetail);
            }
        }
        // The directory of a zip file stands at its end, so the archive is usable only after a
        // successful close.
        if (zip.closeArchive() != Zip::Ok)
            return failed(QStringLiteral("Ошибка упаковки файла отчета"), packDetail);
    }
    QDir().mkpath(target.absolutePath());
    // The copy lies in the target's own directory, so the last step is a rename within one
    // directory and not a copy from the temporary one. For a.docx it is named .a.docx.part.
    const QString beside = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
    // QFile::copy does not overwrite, so a leftover of the same name would make it fail.
    QFile::remove(beside);
    if (!QFile::copy(partial, beside))
        return failed(QStringLiteral("Ошибка упаковки файла отчета"), packDetail);
    // QFile::rename does not replace an existing file either, so the old target is removed first,
    // once the complete copy lies beside it.
    if ((QFile::exists(targetPath) && !QFile::remove(targetPath)) || !QFile::rename(beside, targetPath)) {
        QFile::remove(beside);
        return failed(QStringLiteral("Ошибка упаковки файла отчета"), packDetail);
    }
    return true;
}

// Returns true only when the document stands at the target. A false result with *cancelled set
// means that no target was chosen; other failures are shown to the user here if systemUtils
// exists.
bool ReportOfficeTemplate::exportReport(const QString &reportFileName, quint64 reportFileId,
                                        const QMap<QString, QString> &queries,
                                        const std::function<bool(const QString &)> &saveStoredFile,
                                        const std::function<QVariantMap(const QString &, const QString &)> &runQuery,
                                        const QString &presetTarget, bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    const Kind kind = kindForFileName(reportFileName);
    // A preset target skips the save dialog. Without one and without systemUtils the target stays
    // empty, which counts as cancelled.
    QString target = presetTarget;
    if (target.isEmpty() && systemUtils) {
        const QString proposal =
            ReportPrintJob::proposedFileName(systemUtils->getLastDir(), QDateTime::currentDateTime(), suffix(kind));
        target = systemUtils->getFileName(QStringLiteral("Выберите путь к файлу"), proposal, saveFilter(kind), false,
                                          false);
    }
    if (target.isEmpty()) {
        if (cancelled)
            *cancelled = true;
        return false;
    }
    if (systemUtils)
        systemUtils->setLastFileName(target);

    auto show = [](const QString &error, const QString &detail) {
        if (systemUtils)
            systemUtils->showErrorMessage(error, QString(), detail, QStringLiteral("Ошибка подготовки отчета"), 0, 3);
        return false;
    };
    QTemporaryDir copyDir(tmpBase() + QStringLiteral("/reportfile-XXXXXX"));
    // Only the name of the stored file is used, never a path it may carry.
    QString name = QFileInfo(reportFileName).fileName();
    // The name may be empty or a directory reference, which cannot name a file, so a neutral name
    // with the right suffix takes its place. For an odt template that is report.odt.
    if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String("."))
        name = QStringLiteral("report.") + suffix(kind);
    const QString copy = copyDir.path() + QLatin1Char('/') + name;
    // The callback has to report success and also leave the file there. The tests run in this
    // order so that it is not called without a valid directory.
    if (!copyDir.isValid() || !saveStoredFile || !saveStoredFile(copy) || !QFile::exists(copy))
        return show(QStringLiteral("Ошибка выгрузки файла отчета из базы данных"),
                    QStringLiteral("Имя файла отчета: %1, идентификатор загрузки: %2")
                        .arg(reportFileName, QString::number(reportFileId)));

    QMap<QString, QVariantMap> rows;
    for (auto it = queries.constBegin(); it != queries.constEnd(); ++it) {
        // Without a query function the document is still produced, with its placeholders
        // unchanged.
        if (!runQuery)
            break;
        // The rows of query Q are expected under "Q" and then "views" in the result. A missing
        // level yields an empty list instead of an error.
        const QVariantList views = runQuery(it.key(), it.value()).value(it.key()).toMap()
                                       .value(QStringLiteral("views")).toList();
        // Only the first row feeds the placeholders. A query without rows is left out of the map,
        // so its placeholders remain in the text.
        if (!views.isEmpty())
            rows.insert(it.key(), views.first().toMap());
    }
    QString error, detail;
    if (!fill(copy, kind, rows, target, &error, &detail))
        return show(error, detail);
    return true;
}
