#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <functional>

// Fills an office document kept as a report's report file with the first
// row of each of the report's queries: "#<query>.<field>" placeholders in
// the document's text part are replaced by the values (XML-escaped). The
// document is a zip archive of XML parts; it is unpacked into a fresh
// private directory, one part is rewritten, and the archive is packed again
// in its original entry order into the target file. No office program is
// involved.
class ReportOfficeTemplate
{
public:
    enum Kind { Xlsx, Odt, Docx };

    // By the suffix of the file name, without regard to case: xlsx, odt,
    // anything else Word.
    static Kind kindForFileName(const QString &fileName);
    static QString suffix(Kind kind);
    // Filter of the save dialog.
    static QString saveFilter(Kind kind);
    // The part that holds the placeholders, relative to the archive root.
    static QString contentPart(Kind kind);
    // The parts that are filled: the text part and those beside it that
    // hold text (the sheets of a workbook, headers and footers).
    static bool isFilledPart(Kind kind, const QString &entry);

    // Replaces the placeholders of the rows in text: for each query (name to
    // its first row), "#<query>.<field>" followed by the longest field name
    // that matches there; values are XML-escaped. Placeholders of other
    // queries, and of fields the row does not have, stay.
    static QString fillText(const QString &text, const QMap<QString, QVariantMap> &rows);

    // Unpacks templatePath, fills its part and packs it into targetPath
    // (replaced only when everything succeeded). False with the message
    // texts of the failure in *error and *detail.
    static bool fill(const QString &templatePath, Kind kind, const QMap<QString, QVariantMap> &rows,
                     const QString &targetPath, QString *error = nullptr, QString *detail = nullptr);

    // The whole export of a report with a report file: asks for the target
    // (the save dialog through SystemUtils::getFileName; a preset target
    // skips it), saves the stored file with saveStoredFile(path), runs every
    // query (name to final text, in name order) with runQuery, which answers
    // as ReportPrint::getDataQuery ({name: {"views": rows}}), and fills the
    // document. Failures are shown with the title "Ошибка подготовки
    // отчета". True when the document was written; *cancelled tells a save
    // dialog the user closed (nothing shown) from a failure.
    static bool exportReport(const QString &reportFileName, quint64 reportFileId,
                             const QMap<QString, QString> &queries,
                             const std::function<bool(const QString &path)> &saveStoredFile,
                             const std::function<QVariantMap(const QString &name, const QString &text)> &runQuery,
                             const QString &presetTarget = QString(), bool *cancelled = nullptr);
};
