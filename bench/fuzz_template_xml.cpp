// libFuzzer target: the XML parts of an office template. The first byte
// picks the part of a fixed workbook or document (the shared strings, the
// sheet, the workbook's or the sheet's relationships, the comments, the
// Word document or its comments) and the rest stands in its place; the
// template is then filled from a small request tree. Nothing may crash,
// hang or expand; a filled workbook loads again.
#include "templatefill.h"
#include "xlsxsheetmodel.h"
#include "zip.h"

#include <QMap>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// One folder for the whole process; each run writes its template over the file of the previous run
// with the same extension.
const QTemporaryDir &work()
{
    static QTemporaryDir *dir = new QTemporaryDir;
    return *dir;
}

// QByteArray rather than plain literals, so that + can join them with the string literals around
// them in the parts below.
const QByteArray mainNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
// A bare prefix that gets the kind of relationship appended, such as "worksheet" or "comments",
// while the constants on either side are complete xmlns attributes.
const QByteArray relations = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
const QByteArray package = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";

// A small workbook whose parts depend on each other. Cell A1 takes shared string 1 (@Склад) and A2
// takes string 0 (#{g.name}#); the comment on A2 opens and closes the block g. Around that row
// stand things that refer to cells by address: the formulas in B2 and A4, the merged range B2:C2
// and the defined name on A2. Changing a cell here means checking those references too.
QMap<QString, QByteArray> workbook()
{
    return {
        {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"xl/workbook.xml", "<workbook " + mainNs + " xmlns:r=\"r\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" "
                            "r:id=\"rId1\"/></sheets><definedNames><definedName name=\"n\">Лист1!$A$2</definedName>"
                            "</definedNames></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships " + package + "><Relationship Id=\"rId1\" Type=\"" + relations
             + "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + relations
             + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", "<sst " + mainNs + "><si><t>#{g.name}#</t></si><si><t>@Склад</t></si></sst>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet " + mainNs + "><dimension ref=\"A1:C3\"/><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c>"
             "</row><row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\"><f>A2&amp;\"x\"</f></c>"
             "<c r=\"C2\" t=\"inlineStr\"><is><t>#{g.sum$}#</t></is></c></row><row r=\"3\"><c r=\"A3\" "
             "t=\"inlineStr\"><is><t>#{УДАЛ}#</t></is></c></row><row r=\"4\"><c r=\"A4\"><f>SUM(B2:B3)</f></c></row>"
             "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"B2:C2\"/></mergeCells></worksheet>"},
        {"xl/worksheets/_rels/sheet1.xml.rels",
         "<Relationships " + package + "><Relationship Id=\"rId1\" Type=\"" + relations
             + "comments\" Target=\"../comments1.xml\"/></Relationships>"},
        {"xl/comments1.xml", "<comments " + mainNs + "><authors><author>a</author></authors><commentList>"
                             "<comment ref=\"A2\" authorId=\"0\"><text><t>Начало блока(g) Конец блока(g)</t></text>"
                             "</comment></commentList></comments>"}};
}

// A Word body with a placeholder split over two runs ("#{g." and "name}#"), so it is found only
// when text is joined across runs. The ranges with ids 1 and 2 match the comments with the same
// ids in word/comments.xml, one around text in a table cell and one around a paragraph, and the
// form field is named g_flag.
QMap<QString, QByteArray> document()
{
    const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    return {
        {"word/document.xml",
         "<w:document " + w + "><w:body><w:p><w:r><w:t>@Склад #{g.</w:t></w:r><w:r><w:t>name}#</w:t></w:r></w:p>"
             "<w:tbl><w:tr><w:tc><w:p><w:commentRangeStart w:id=\"1\"/><w:r><w:t>#{&amp;}# #{g.name}#</w:t></w:r>"
             "<w:commentRangeEnd w:id=\"1\"/><w:r><w:commentReference w:id=\"1\"/></w:r></w:p></w:tc></w:tr></w:tbl>"
             "<w:p><w:commentRangeStart w:id=\"2\"/><w:r><w:t>#{g.sum$}#</w:t></w:r><w:commentRangeEnd w:id=\"2\"/></w:p>"
             "<w:p><w:r><w:fldChar><w:ffData><w:name w:val=\"g_flag\"/><w:checkBox><w:default w:val=\"0\"/>"
             "</w:checkBox></w:ffData></w:fldChar></w:r></w:p></w:body></w:document>"},
        {"word/comments.xml", "<w:comments " + w + "><w:comment w:id=\"1\"><w:p><w:r><w:t>Начало блока#(g)</w:t></w:r>"
                              "</w:p></w:comment><w:comment w:id=\"2\"><w:p><w:r><w:t>Начало блока-(g)</w:t></w:r>"
                              "</w:p></w:comment></w:comments>"}};
}

// The position in this array is what the first input byte selects, so reordering or inserting
// entries changes the meaning of saved inputs. Each path must also be a key of workbook() or
// document(), and the "word/" prefix decides which of the two is used.
const char *const parts[] = {"xl/sharedStrings.xml", "xl/worksheets/sheet1.xml", "xl/_rels/workbook.xml.rels",
                             "xl/worksheets/_rels/sheet1.xml.rels", "xl/comments1.xml", "word/document.xml",
                             "word/comments.xml"};

// QMap iterates in key order, so the entries are handed over sorted by path, with
// "[Content_Types].xml" ahead of the "xl/" parts.
bool write(const QString &path, const QMap<QString, QByteArray> &entries)
{
    QVector<QPair<QString, QByteArray>> files;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        files.append({it.key(), it.value()});
    return Zip::writeFiles(path, files);
}

// One request with the alias g, which the placeholders and block marks of both templates use, and
// two rows of data. The names in the rows themselves look like a placeholder and a parameter, so a
// filler that scans its own output again would have something to expand.
QVariantList requests()
{
    const auto row = [](const char *name, double sum) {
        return QVariantMap{{QStringLiteral("name"), QString::fromUtf8(name)}, {QStringLiteral("sum"), sum},
                           {QStringLiteral("flag"), true}};
    };
    return {QVariantMap{{QStringLiteral("alias"), QStringLiteral("g")}, {QStringLiteral("is_head"), true},
                        {QStringLiteral("uuid"), QStringLiteral("g")},
                        {QStringLiteral("queryResult"), QVariantList{row("Чай #{g.name}#", 1.5), row("@Склад", 2)}}}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    // The first byte is the choice, so an empty input has nothing to select with. An input of one
    // byte is accepted and puts an empty part in place.
    if (size < 1)
        return 0;
    // With seven parts, byte 9 gives 9 % 7 = 2, the workbook's relationships, and byte 12 gives 5,
    // the Word document.
    const int choice = data[0] % int(sizeof(parts) / sizeof(parts[0]));
    const QByteArray part(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    const bool word = QByteArray(parts[choice]).startsWith("word/");
    QMap<QString, QByteArray> entries = word ? document() : workbook();
    // The key is already in the map, so this replaces the stock part and leaves the others intact.
    entries.insert(QString::fromLatin1(parts[choice]), part);
    const QString path = work().filePath(word ? QStringLiteral("t.docx") : QStringLiteral("t.xlsx"));
    if (!write(path, entries))
        return 0;

    // The context keeps a pointer to this list, so the list has to outlive the fill calls below.
    QVariantList tree = requests();
    templatefill::FillContext context;
    context.requestsList = &tree;
    // The value of the parameter holds a placeholder of its own, for the same reason as the row
    // names in requests().
    context.paramsViews = QVariantMap{{QStringLiteral("Склад"), QStringLiteral("Основной #{g.name}#")}};
    context.isAmountColumn = [](const QVariantMap &, const QString &column) { return column == QLatin1String("sum"); };
    QString failure;
    // The Word filler gets its values from a flat map keyed by alias and column, "g.name", rather
    // than from the rows alone. Its outcome is not examined: this branch looks for crashes and
    // hangs.
    if (word) {
        templatefill::fillDocx(path, QVariantMap{{QStringLiteral("g.name"), QStringLiteral("Чай")},
                                                 {QStringLiteral("g.flag"), true}},
                               context, &failure);
        return 0;
    }
    QStringList errors;
    // A refusal is a valid outcome for a damaged part; from here on the fill has reported success,
    // so the file at the same path must be loadable.
    if (!templatefill::fillXlsx(path, tree, context, &errors, &failure))
        return 0;
    XlsxSheetModel filled;
    if (!filled.load(path, &failure))
        std::abort();
    return 0;
}
