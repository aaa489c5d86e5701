/*
 * Supplies the common ground of the spreadsheet exports: the text a cell shows, fixed pieces of
 * worksheet XML, the packing of the finished parts and the paging of the records. An export clears
 * old parts, streams its worksheet and shared strings through the excelsheet functions, closes
 * each file with a check and has the parts zipped into the workbook. Several excelsheet functions
 * leave elements open on the writer they are given, so their order and the closing calls are the
 * caller's duty. For the records, viewOf() and condition() turn the last one read into the SQL
 * condition of the next page, while a Snapshot keeps the pages consistent.
 */
#include "excelbase.h"
#include "excelbase_p.h"

#include "datasource/basedatasource.h"
#include "dbutils.h"
#include "table/basetablemodel.h"

#include "log.h"
#include "systemutils.h"
#include "xmltext.h"
#include "zip.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamWriter>

// Picks the text by the field's edit type; types other than "url" and "interval" go to FieldInfo's
// general conversion. For a link, {"addr": "a", "text": "Site"} gives "Site", while plain text
// such as "Site 2" is no JSON object and comes back unchanged.
QString excelcell::shownText(const QVariant &value, const QVariant &view, const QVariant &valueType,
                             const FieldInfo &field)
{
    const QString &editType = field.fieldType.editType;
    if (editType == QLatin1String("url")) {
        // A link is kept as {"addr": ..., "text": ...}; the list shows its
        // text. A value that is no such object is written as it is.
        const QJsonDocument link = QJsonDocument::fromJson(value.toString().toUtf8());
        // An object without "text" gives an empty string here, not its raw JSON; failed parsing
        // and JSON arrays go on to the line below.
        if (link.isObject())
            return link.object().value(QStringLiteral("text")).toString();
        return value.toString();
    }
    // A missing interval is answered before displayText() is asked, so its cell stays empty.
    if (editType == QLatin1String("interval"))
        return value.isNull() ? QString() : BaseTableModel::displayText(field, value, view.toString());
    return FieldInfo::convertFieldValueForShow(value, view, valueType, field);
}

ExcelBase::ExcelBase() = default;

ExcelBase::~ExcelBase() = default;

QString ExcelBase::getExcelLettersFromNumber(int column)
{
    if (column < 1 || column > maxColumns)
        return QString();
    // Bijective base 26: A..Z, AA..ZZ, AAA..XFD.
    QString letters;
    // There is no digit for zero, hence the n - 1 in both the remainder and the division. For 28,
    // 27 % 26 = 1 gives B, then 27 / 26 = 1 gives A: "AB". For 26, 25 gives Z and 25 / 26 = 0 ends
    // the loop, where a plain base 26 would carry into a second letter.
    for (int n = column; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(QLatin1Char('A').unicode() + (n - 1) % 26));
    return letters;
}

// Appends a row of equally styled cells without values: row 3 with two cells gives A3 and B3 and
// the span "1:2". Type "s" declares a cell's value to be an index into the shared strings, so
// whoever fills a cell must add that index and not the text itself.
void ExcelBase::createRowElement(QDomElement &parent, QDomDocument &document, int row, int cellCount,
                                 const QString &style)
{
    QDomElement rowElement = document.createElement(QStringLiteral("row"));
    rowElement.setAttribute(QStringLiteral("r"), row);
    rowElement.setAttribute(QStringLiteral("spans"), QStringLiteral("1:%1").arg(cellCount));
    rowElement.setAttribute(QStringLiteral("x14ac:dyDescent"), QStringLiteral("0.25"));
    for (int column = 1; column <= cellCount; ++column) {
        QDomElement cell = document.createElement(QStringLiteral("c"));
        cell.setAttribute(QStringLiteral("r"), getExcelLettersFromNumber(column) + QString::number(row));
        cell.setAttribute(QStringLiteral("s"), style);
        cell.setAttribute(QStringLiteral("t"), QStringLiteral("s"));
        rowElement.appendChild(cell);
    }
    parent.appendChild(rowElement);
}

// The ids 0, 4, 14, 21 and 22 are number formats built into SpreadsheetML, so they need no
// definition of their own in the style sheet. The "-1" of integer and float is none of these ids,
// and a caller has to tell it apart. Unlisted edit types get 0, the general format.
QString ExcelBase::getNumFmtIdForFieldType(FieldType &type)
{
    const QString &name = type.editType;
    if (name == QLatin1String("rub"))
        return QStringLiteral("4");
    if (name == QLatin1String("integer") || name == QLatin1String("float"))
        return QStringLiteral("-1");
    if (name == QLatin1String("date"))
        return QStringLiteral("14");
    if (name == QLatin1String("time"))
        return QStringLiteral("21");
    if (name == QLatin1String("timestamp"))
        return QStringLiteral("22");
    return QStringLiteral("0");
}

// The nesting depth of a purpose: a part table itself stands on level 1 beside the plain fields,
// its own fields on level 2. The match is exact, and an unlisted purpose gives 0.
int ExcelBase::getGroupLevelElement(const QString &purpose)
{
    static const QStringList first{QStringLiteral("table_field"),     QStringLiteral("table_field_code"),
                                   QStringLiteral("table_field_uuid"), QStringLiteral("part_table"),
                                   QStringLiteral("register_dimension_field"),
                                   QStringLiteral("register_value_field")};
    static const QStringList second{QStringLiteral("part_table_field"), QStringLiteral("part_table_field_code"),
                                    QStringLiteral("part_table_field_uuid")};
    if (first.contains(purpose))
        return 1;
    if (second.contains(purpose))
        return 2;
    return 0;
}

// ---- the package -------------------------------------------------------------------

QString ExcelBase::sheetPartPath()
{
    return QStringLiteral("%1/sheet1.xml").arg(systemUtils->getTmpDir(true));
}

QString ExcelBase::sharedStringsPartPath()
{
    return QStringLiteral("%1/sharedStrings.xml").arg(systemUtils->getTmpDir(true));
}

QString ExcelBase::stylesPartPath()
{
    return QStringLiteral("%1/styles.xml").arg(systemUtils->getTmpDir(true));
}

bool ExcelBase::removeGeneratedParts()
{
    bool removed = true;
    // A part that does not exist counts as removed, and a failure does not end the loop, so the
    // remaining parts are still deleted.
    for (const QString &path : {sheetPartPath(), sharedStringsPartPath(), stylesPartPath()}) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            removed = false;
    }
    return removed;
}

// The second string is the folder inside the archive, empty for the root, where the package format
// expects [Content_Types].xml. The last three paths repeat the names from sheetPartPath(),
// sharedStringsPartPath() and stylesPartPath(); a name changed in one place must be changed in the
// other, or packing looks for a file nobody wrote.
QList<QPair<QString, QString>> ExcelBase::packageParts()
{
    const QString data = systemUtils->getDataDir(0);
    const QString tmp = systemUtils->getTmpDir(true);
    const QString templates = data + QStringLiteral("/templates/emptyExcel");
    return {
        {templates + QStringLiteral("/[Content_Types].xml"), QString()},
        {templates + QStringLiteral("/_rels/.rels"), QStringLiteral("_rels")},
        {templates + QStringLiteral("/docProps/app.xml"), QStringLiteral("docProps")},
        {templates + QStringLiteral("/docProps/core.xml"), QStringLiteral("docProps")},
        {templates + QStringLiteral("/xl/workbook.xml"), QStringLiteral("xl")},
        {templates + QStringLiteral("/xl/_rels/workbook.xml.rels"), QStringLiteral("xl/_rels")},
        {templates + QStringLiteral("/xl/printerSettings/printerSettings1.bin"), QStringLiteral("xl/printerSettings")},
        {templates + QStringLiteral("/xl/theme/theme1.xml"), QStringLiteral("xl/theme")},
        {templates + QStringLiteral("/xl/worksheets/sheet2.xml"), QStringLiteral("xl/worksheets")},
        {templates + QStringLiteral("/xl/worksheets/sheet3.xml"), QStringLiteral("xl/worksheets")},
        {templates + QStringLiteral("/xl/worksheets/_rels/sheet1.xml.rels"), QStringLiteral("xl/worksheets/_rels")},
        {tmp + QStringLiteral("/sharedStrings.xml"), QStringLiteral("xl")},
        {tmp + QStringLiteral("/styles.xml"), QStringLiteral("xl")},
        {tmp + QStringLiteral("/sheet1.xml"), QStringLiteral("xl/worksheets")},
    };
}

bool ExcelBase::packWorkbook(const QString &path, QString *error)
{
    // Carries the outcome through the steps: as long as it is empty nothing has failed, and each
    // failing step fills it, which also keeps the later ones from running.
    QString reason;
    Zip zip;
    const Zip::ErrorCode created = zip.createArchive(path, true);
    if (created != Zip::Ok) {
        reason = zip.errorString().isEmpty() ? QStringLiteral("Unable to create archive: ") + Zip::formatError(created)
                                             : zip.errorString();
        ZV_LOG(Log::ObjectsData) << qPrintable(QStringLiteral("Zip::compress: ") + reason);
    } else {
        for (const auto &part : packageParts()) {
            const Zip::ErrorCode added = zip.addFile(part.first, part.second, Zip::BestCompression);
            if (added == Zip::Ok)
                continue;
            zip.cancelArchive();
            reason = zip.errorString().isEmpty()
                         ? QStringLiteral("Unable to add file: ") + Zip::formatError(added) + QStringLiteral(" (%1)").arg(part.first)
                         : zip.errorString();
            ZV_LOG(Log::ObjectsData) << qPrintable(QStringLiteral("Zip::compress: ") + reason);
            break;
        }
        // Reached with a reason when a part failed; that archive is already cancelled and must not
        // be closed as if it were whole.
        if (reason.isEmpty()) {
            zip.setArchiveComment(QStringLiteral("Halcyon_Zip_from_Excel"));
            const Zip::ErrorCode closed = zip.closeArchive();
            if (closed != Zip::Ok) {
                reason = zip.errorString().isEmpty()
                             ? QStringLiteral("Unable to close archive: ") + Zip::formatError(closed)
                             : zip.errorString();
                ZV_LOG(Log::ObjectsData) << qPrintable(QStringLiteral("Zip::compress: ") + reason);
            }
        }
    }
    // Even when each step reported success, the workbook counts as made only if a file is found at
    // the path.
    if (reason.isEmpty() && !QFileInfo::exists(path))
        reason = QStringLiteral("No file at ") + path;
    if (reason.isEmpty())
        return true;
    // A package without all its parts is no workbook: the archive was
    // written beside the target and is dropped, a workbook it was to
    // replace stays as it was (it used to be removed before the writing,
    // and a full disk left no workbook at all).
    if (error)
        *error = reason;
    return false;
}

// ---- the worksheet frame --------------------------------------------------------

namespace excelsheet {

// Opens the worksheet and leaves its root element open. The format fixes the order of what
// follows: sheetViews, sheetFormatPr, cols, sheetData, mergeCells, pageMargins, pageSetup. The
// prefixes declared here serve the other functions: "r" for the page setup's r:id, "x14ac" for the
// dyDescent attributes, which mc:Ignorable lets a program that does not know them skip.
void startWorksheet(QXmlStreamWriter &writer)
{
    writer.setAutoFormatting(true);
    writer.setCodec("UTF-8");
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("worksheet"));
    writer.writeAttribute(QStringLiteral("xmlns"), excelns::main);
    writer.writeAttribute(QStringLiteral("xmlns:r"), excelns::relationships);
    writer.writeAttribute(QStringLiteral("xmlns:mc"), excelns::markupCompatibility);
    writer.writeAttribute(QStringLiteral("xmlns:x14ac"), excelns::x14ac);
    writer.writeAttribute(QStringLiteral("mc:Ignorable"), QStringLiteral("x14ac"));
    writer.writeStartElement(QStringLiteral("sheetPr"));
    // Attributes written after writeEmptyElement() still belong to that element, which closes
    // itself; the writeEndElement() below therefore ends sheetPr. The value "0" says that a
    // group's summary row stands above its detail rows.
    writer.writeEmptyElement(QStringLiteral("outlinePr"));
    writer.writeAttribute(QStringLiteral("summaryBelow"), QStringLiteral("0"));
    writer.writeEndElement();
}

void writeSheetFormat(QXmlStreamWriter &writer)
{
    writer.writeEmptyElement(QStringLiteral("sheetFormatPr"));
    writer.writeAttribute(QStringLiteral("defaultRowHeight"), QStringLiteral("15"));
    writer.writeAttribute(QStringLiteral("x14ac:dyDescent"), QStringLiteral("0.25"));
}

// Describes a single column, counted from 1, as a range whose two ends are equal. The caller must
// have opened the enclosing "cols" element. Without customWidth the width would not be marked as
// set on purpose.
void writeColumn(QXmlStreamWriter &writer, int column, int width)
{
    writer.writeEmptyElement(QStringLiteral("col"));
    writer.writeAttribute(QStringLiteral("min"), QString::number(column));
    writer.writeAttribute(QStringLiteral("max"), QString::number(column));
    writer.writeAttribute(QStringLiteral("width"), QString::number(width));
    writer.writeAttribute(QStringLiteral("customWidth"), QStringLiteral("1"));
}

// Returns with sheetViews and sheetView open and the pane still taking attributes. The caller
// writes the pane's attributes before anything else, then ends both elements, as writeHeaderPane()
// does.
void startPane(QXmlStreamWriter &writer)
{
    writer.writeStartElement(QStringLiteral("sheetViews"));
    writer.writeStartElement(QStringLiteral("sheetView"));
    writer.writeAttribute(QStringLiteral("tabSelected"), QStringLiteral("1"));
    writer.writeAttribute(QStringLiteral("workbookViewId"), QStringLiteral("0"));
    writer.writeEmptyElement(QStringLiteral("pane"));
}

// Leaves the row open for its cells; the caller ends it. Row 5 with three columns starts as r="5"
// spans="1:3".
void startRow(QXmlStreamWriter &writer, int row, int columnCount)
{
    writer.writeStartElement(QStringLiteral("row"));
    writer.writeAttribute(QStringLiteral("r"), QString::number(row));
    writer.writeAttribute(QStringLiteral("spans"), QStringLiteral("1:%1").arg(columnCount));
    writer.writeAttribute(QStringLiteral("x14ac:dyDescent"), QStringLiteral("0.25"));
}

// Freezes the first row: the split lies after one row, and the scrolling pane below it begins at
// A2. A header of more rows needs its own values after startPane().
void writeHeaderPane(QXmlStreamWriter &writer)
{
    startPane(writer);
    writer.writeAttribute(QStringLiteral("ySplit"), QStringLiteral("1"));
    writer.writeAttribute(QStringLiteral("topLeftCell"), QStringLiteral("A2"));
    writer.writeAttribute(QStringLiteral("activePane"), QStringLiteral("bottomLeft"));
    writer.writeAttribute(QStringLiteral("state"), QStringLiteral("frozen"));
    writer.writeEmptyElement(QStringLiteral("selection"));
    writer.writeAttribute(QStringLiteral("pane"), QStringLiteral("bottomLeft"));
    // The pane and the selection are empty elements, so these two calls close sheetView and
    // sheetViews.
    writer.writeEndElement();
    writer.writeEndElement();
}

// Paper size 9 is A4, and the margins are in inches. The r:id is looked up in the sheet's
// relationships part, which packageParts() takes from the template, so "rId1" has to exist there.
void writePageSetup(QXmlStreamWriter &writer, const QString &orientation)
{
    writer.writeEmptyElement(QStringLiteral("pageMargins"));
    writer.writeAttribute(QStringLiteral("left"), QStringLiteral("0.7"));
    writer.writeAttribute(QStringLiteral("right"), QStringLiteral("0.7"));
    writer.writeAttribute(QStringLiteral("top"), QStringLiteral("0.75"));
    writer.writeAttribute(QStringLiteral("bottom"), QStringLiteral("0.75"));
    writer.writeAttribute(QStringLiteral("header"), QStringLiteral("0.3"));
    writer.writeAttribute(QStringLiteral("footer"), QStringLiteral("0.3"));
    writer.writeEmptyElement(QStringLiteral("pageSetup"));
    writer.writeAttribute(QStringLiteral("paperSize"), QStringLiteral("9"));
    writer.writeAttribute(QStringLiteral("orientation"), orientation);
    writer.writeAttribute(QStringLiteral("r:id"), QStringLiteral("rId1"));
}

// Leaves the root open for the writeSharedString() calls. The optional totals are not written,
// since the number of strings is not known while they are being streamed.
void startSharedStrings(QXmlStreamWriter &writer)
{
    writer.setAutoFormatting(true);
    writer.setCodec("UTF-8");
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("sst"));
    writer.writeAttribute(QStringLiteral("xmlns"), excelns::main);
}

// Tells whether the whole part reached the disk; a file that was never opened counts as failed.
// The error is read before close(), which may reset it, and once more afterwards because closing
// can fail too.
bool closePart(QFile &file)
{
    if (!file.isOpen())
        return false;
    const bool flushed = file.flush() && file.error() == QFileDevice::NoError;
    file.close();
    return flushed && file.error() == QFileDevice::NoError;
}

// Cells refer to a string by its position, counted from 0 in the order of these calls. An empty
// text takes a position as well, so the caller's index must advance by one per call.
void writeSharedString(QXmlStreamWriter &writer, const QString &text, bool preserveSpace)
{
    writer.writeStartElement(QStringLiteral("si"));
    writer.writeStartElement(QStringLiteral("t"));
    // Without this attribute a reading program may drop blanks at the start and end of the text.
    if (preserveSpace)
        writer.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    // Only what XML cannot hold is left out: a control character other than
    // tab and line breaks, U+FFFE, U+FFFF, a surrogate without its partner;
    // a character beyond U+FFFF (an emoji) stays whole, and a line break
    // pasted from Word is a line break.
    writer.writeCharacters(XmlText::withBreaksForXml(text));
    writer.writeEndElement();
    writer.writeEndElement();
}

} // namespace excelsheet

// ---- keyset pages ----------------------------------------------------------------------

namespace excelkeyset {

// Selects the records after the last one read, which requires the query to sort by view with nulls
// first, then by id. After view "B" and id 7 it takes ("B", 8) and ("C", 1) but not ("B", 7). A
// null last view means the nulls are still being read: those with a greater id follow, then all
// records with a view.
QString condition(const QString &viewExpression, const QString &idExpression, const QString &lastView,
                  quint64 lastId)
{
    if (lastView.isNull()) {
        return QStringLiteral("((%1 IS NULL AND %2 > %3) OR %1 IS NOT NULL)")
            .arg(viewExpression, idExpression, QString::number(lastId));
    }
    // Null views drop out by themselves, as a comparison with NULL is never true; they were read
    // before. All values go into one arg() call, because chained calls would also replace a "%2"
    // that happens to stand in the view text.
    return QStringLiteral("(%1 > %3 OR (%1 = %3 AND %2 > %4))")
        .arg(viewExpression, idExpression, FieldInfo::quotedLiteral(lastView), QString::number(lastId));
}

// Keeps apart the two cases condition() distinguishes by isNull(): a field without a value gives a
// null string, a value whose view is null gives an empty one. Were the latter null too,
// condition() would take the branch for nulls and select records with a view that were already
// read.
QString viewOf(const ObjectDataUnit::DataItem &item, const QString &viewAlias)
{
    const ObjectDataUnit::DataItem::DataField field = item.getDataField(viewAlias);
    if (field.getValue().isNull())
        return QString();
    const QString view = field.getView();
    return view.isNull() ? QStringLiteral("") : view;
}

// Holds one state of the database for all pages, so records changed meanwhile neither repeat nor
// go missing between two of them. Inside somebody else's transaction it does nothing, and the
// isolation is then whatever that owner chose.
Snapshot::Snapshot()
{
    if (!dbUtils || dbUtils->isHaveTransaction() || !dbUtils->startTransaction())
        return;
    own = true;
    // The first statement of the transaction: the snapshot is taken by the
    // first read after it.
    if (!dbUtils->execQuery(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"), nullptr, false)) {
        ZV_LOG(Log::ErrorMessages) << "ExcelBase::The pages are read without one snapshot";
        // The export goes on without a snapshot. The transaction is rolled back if the failed
        // statement left it open, and own is cleared so that the destructor does not commit a
        // transaction begun later by other code.
        if (dbUtils->isHaveTransaction())
            dbUtils->rollbackTransaction();
        own = false;
    }
}

// Ends only the transaction the constructor began, provided it is still open, so the object must
// outlive the reading of the last page. A failed commit is merely logged, as a destructor has no
// result to return.
Snapshot::~Snapshot()
{
    if (own && dbUtils && dbUtils->isHaveTransaction() && !dbUtils->commitTransaction())
        ZV_LOG(Log::ErrorMessages) << "ExcelBase::The snapshot's transaction was not committed";
}

} // namespace excelkeyset
