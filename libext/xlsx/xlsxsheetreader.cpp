/*
 * Streams one worksheet of an .xlsx package and hands out its rows in file order. The constructor
 * goes from the package relationships to the workbook, picks a sheet, loads formats when asked and
 * shared strings, then leaves the XML reader just inside the worksheet root. Both forms of readRow
 * pull from nextRow, while skipToEnd drives the same reader itself, so calls can be mixed and go
 * on where the last one stopped. The reader position, inData and done are the state they share. A
 * failure sets error and done, and no more rows come after it.
 */
#include "xlsxsheetreader.h"

#include "outsidexml.h"
#include "unzipentry.h"
#include "xlsxcellrange.h"
#include "xlsxcellxml_p.h"
#include "xlsxstyles.h"
#include "xlsxxml_p.h"

#include <QDateTime>
#include <QXmlStreamReader>

namespace QXlsx {

namespace {

constexpr int kMaxRow = 1048576;
constexpr int kMaxColumn = 16384;

using xml::localName;

UnZip::Limits packageLimits()
{
    // Just the total size is set here; the other limits keep the defaults of UnZip::Limits.
    UnZip::Limits limits;
    limits.maxTotalSize = xml::kMaxPackageSize;
    return limits;
}

// A small part read whole; empty when missing, refused or with a DTD.
QByteArray readPart(const QString &path, const QString &part)
{
    UnZipEntryDevice device(path, part, packageLimits());
    if (!device.open(QIODevice::ReadOnly))
        return QByteArray();
    // failed() is asked after readAll, so trouble met in the middle of the entry also throws away
    // the bytes already read. Callers see an empty array and need no second error path.
    const QByteArray data = device.readAll();
    if (device.failed() || OutsideXml::declaresDtd(data, false))
        return QByteArray();
    return data;
}

} // namespace

struct SheetReader::Private
{
    QString error;
    QStringList names;
    xml::SharedStrings strings;
    Styles styles;
    QVector<Format> formats;  // by number, made once
    bool date1904 = false;
    // Declared before reader, which keeps a plain pointer to it: members are destroyed in reverse
    // order, so the reader goes first.
    std::unique_ptr<UnZipEntryDevice> device;
    QXmlStreamReader reader;
    // Turns true once the reader has stepped into sheetData and stays true. It tells nextRow and
    // skipToEnd whether the elements before the rows still have to be passed.
    bool inData = false;
    bool done = false;
    // Number of the row element met last, even one without cells; an unnumbered row counts on from
    // it.
    int lastRow = 0;
    QList<CellRange> merged;
    QVector<xml::CellXml> row;  // the cells of the row being read

    // Gives false so that a caller can record the message and leave in one statement.
    bool fail(const QString &message)
    {
        error = message;
        done = true;
        return false;
    }
    bool readStrings(const QString &path, const QString &part);
    bool start(const QString &path, const QString &part);
    bool nextRow(int *rowNumber);
    void readRest();
};

// Cells name a shared string by position, so the si elements are appended in file order: the third
// one gets index 2. Other elements are skipped and take no index.
bool SheetReader::Private::readStrings(const QString &path, const QString &part)
{
    UnZipEntryDevice stringsDevice(path, part, packageLimits());
    if (!stringsDevice.open(QIODevice::ReadOnly))
        return true;  // a workbook without shared strings
    QXmlStreamReader r(&stringsDevice);
    if (!OutsideXml::enterRoot(r, false))
        return fail(r.errorString());
    while (r.readNextStartElement()) {
        if (localName(r) == QLatin1String("si"))
            strings.append(xml::readSharedString(r, false));
        else
            r.skipCurrentElement();
    }
    // The loop ends in the same way at the end of the root and on an error, so the parser and the
    // device are both asked afterwards.
    if (r.hasError() || stringsDevice.failed())
        return fail(QStringLiteral("shared strings: %1").arg(r.errorString()));
    return true;
}

// Opens the sheet part without reading its rows. After enterRoot the reader stands inside the
// worksheet element, which is where nextRow expects it.
bool SheetReader::Private::start(const QString &path, const QString &part)
{
    device.reset(new UnZipEntryDevice(path, part, packageLimits()));
    if (!device->open(QIODevice::ReadOnly))
        return fail(device->errorString());
    reader.setDevice(device.get());
    if (!OutsideXml::enterRoot(reader, false))
        return fail(reader.errorString());
    return true;
}

// The elements after the cells: the merged ranges are kept.
void SheetReader::Private::readRest()
{
    // Runs from just behind the end of sheetData to the end of the root, so it must come after the
    // last row has been consumed.
    QXmlStreamReader &r = reader;
    while (r.readNextStartElement()) {
        if (localName(r) != QLatin1String("mergeCells")) {
            r.skipCurrentElement();
            continue;
        }
        while (r.readNextStartElement()) {
            if (localName(r) == QLatin1String("mergeCell")) {
                const CellRange range(r.attributes().value(QLatin1String("ref")).toString());
                if (range.isValid())
                    merged.append(range);
            }
            r.skipCurrentElement();
        }
    }
}

// The next row element with a cell element in range, its cells in row.
bool SheetReader::Private::nextRow(int *rowNumber)
{
    row.clear();
    // The device is still null when the constructor gave up before start, so reading from such an
    // object simply yields no rows.
    if (done || !device)
        return false;
    QXmlStreamReader &r = reader;
    // The first call passes over the children of the root that precede sheetData. Later calls
    // resume inside it, right behind the end tag of the last row.
    if (!inData) {
        while (r.readNextStartElement()) {
            if (localName(r) == QLatin1String("sheetData")) {
                inData = true;
                break;
            }
            r.skipCurrentElement();
        }
        // A sheet without sheetData just has no rows; it is a failure only when the parser or the
        // device reports one.
        if (!inData) {
            done = true;
            if (r.hasError() || device->failed())
                fail(r.errorString());
            return false;
        }
    }
    while (r.readNextStartElement()) {
        if (localName(r) != QLatin1String("row")) {
            r.skipCurrentElement();
            continue;
        }
        bool numbered = false;
        int number = r.attributes().value(QLatin1String("r")).toInt(&numbered);
        // A row without a usable number follows the one before: after row 5 it becomes row 6, even
        // if row 5 held no cells and was not handed out.
        if (!numbered)
            number = lastRow + 1;
        if (number < 1 || number > kMaxRow)
            return fail(QStringLiteral("row %1 out of range").arg(number));
        lastRow = number;
        int column = 0;
        xml::CellXml cell;
        while (r.readNextStartElement()) {
            if (localName(r) != QLatin1String("c")) {
                r.skipCurrentElement();
                continue;
            }
            // column goes in as the position of the cell before, 0 at the start of a row, and
            // comes back as the position of this one.
            xml::readCellXml(r, number, column, cell);
            column = cell.column;
            // A cell beyond column XFD is left out, but column still moves on with it.
            if (column >= 1 && column <= kMaxColumn)
                row.append(cell);
        }
        // A row cut short by a parse error is not handed out; the error is reported below instead.
        if (r.hasError())
            break;
        if (!row.isEmpty()) {
            *rowNumber = number;
            return true;
        }
    }
    // The end tag of sheetData stopped the loop, so the reader is now where readRest has to start.
    if (!r.hasError())
        readRest();
    done = true;
    // The device may report a failure while the parser has none, so its message is used when the
    // parser's is empty.
    if (r.hasError() || device->failed())
        return fail(r.errorString().isEmpty() ? device->errorString() : r.errorString());
    return false;
}

SheetReader::SheetReader(const QString &xlsxName, const QString &sheetName, int options) : d(new Private)
{
    QString workbookPart;
    // There is no break, so the last matching relationship wins. External targets are passed over
    // because the workbook is read from this package.
    for (const xml::Relationship &rel : xml::readRelationships(readPart(xlsxName, QStringLiteral("_rels/.rels")))) {
        if (rel.type == QLatin1String(xml::kRelTypeOfficeDocument) && !rel.external)
            workbookPart = xml::resolveTarget(QString(), rel.target);
    }
    const QByteArray workbook = workbookPart.isEmpty() ? QByteArray() : readPart(xlsxName, workbookPart);
    if (workbook.isEmpty()) {
        d->fail(QStringLiteral("no workbook"));
        return;
    }
    QMap<QString, xml::Relationship> relById;
    QString stringsPart;
    QString stylesPart;
    // Targets are resolved against the workbook part. relById is kept for the sheet elements
    // below, which name their part by relationship id.
    for (const xml::Relationship &rel :
         xml::readRelationships(readPart(xlsxName, xml::relationshipsPart(workbookPart)))) {
        relById.insert(rel.id, rel);
        const QString target = xml::resolveTarget(workbookPart, rel.target);
        if (rel.type == QLatin1String(xml::kRelTypeSharedStrings))
            stringsPart = target;
        else if (rel.type == QLatin1String(xml::kRelTypeStyles))
            stylesPart = target;
    }
    // Both lists run parallel to names: a sheet has the same index in the three of them.
    QStringList parts;
    QVector<bool> worksheets;
    int activeTab = 0;
    bool viewSeen = false;
    QXmlStreamReader r(workbook);
    // A flat walk over the start elements, matched by name whatever their depth.
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const QStringRef element = localName(r);
        if (element == QLatin1String("workbookPr")) {
            const QStringRef flag = r.attributes().value(QLatin1String("date1904"));
            d->date1904 = flag == QLatin1String("1") || flag == QLatin1String("true");
        } else if (element == QLatin1String("workbookView") && !viewSeen) {
            // Further views are ignored. A missing activeTab reads as 0, the first sheet.
            viewSeen = true;
            activeTab = r.attributes().value(QLatin1String("activeTab")).toInt();
        } else if (element == QLatin1String("sheet")) {
            QString relId;
            // The prefix of the id attribute is free, so its namespace decides. Comparing the
            // ending accepts both the transitional and the strict form of the relationships
            // namespace.
            for (const QXmlStreamAttribute &a : r.attributes()) {
                if (a.name() == QLatin1String("id") && a.namespaceUri().endsWith(QLatin1String("/relationships")))
                    relId = a.value().toString();
            }
            // An unknown id gives an empty relationship. The sheet still takes its place in the
            // lists with an empty part, so later indexes stay right.
            const xml::Relationship rel = relById.value(relId);
            d->names.append(r.attributes().value(QLatin1String("name")).toString());
            parts.append(rel.target.isEmpty() ? QString() : xml::resolveTarget(workbookPart, rel.target));
            // What a Document takes for a worksheet: a sheet that is no
            // chart, dialog or macro sheet.
            worksheets.append(!rel.type.endsWith(QLatin1String("/chartsheet"))
                              && !rel.type.endsWith(QLatin1String("/dialogsheet"))
                              && !rel.type.endsWith(QLatin1String("/xlMacrosheet"))
                              && !rel.type.endsWith(QLatin1String("/macrosheet")));
        }
    }
    QString sheetPart;
    if (!sheetName.isEmpty()) {
        const int index = d->names.indexOf(sheetName);
        if (index >= 0)
            sheetPart = parts.at(index);
    } else if (options & ActiveSheet) {
        // An active tab outside the list falls back to the first sheet. With a chart or dialog
        // sheet in front sheetPart stays empty, and opening fails below rather than taking another
        // sheet.
        const int index = activeTab >= 0 && activeTab < parts.size() ? activeTab : 0;
        if (index < parts.size() && worksheets.at(index))
            sheetPart = parts.at(index);
    } else if (!parts.isEmpty()) {
        sheetPart = parts.first();
    }
    if (sheetPart.isEmpty()) {
        d->fail(QStringLiteral("no sheet %1").arg(sheetName));
        return;
    }
    if (options & Formats) {
        if (!stylesPart.isEmpty()) {
            const QByteArray styles = readPart(xlsxName, stylesPart);
            if (!styles.isEmpty())
                d->styles.loadFromXml(styles);
        }
        // Formats are built once here, so a cell costs a lookup by number. Without a style part
        // the Styles object still has its default record, which becomes number 0.
        for (int i = 0; i < d->styles.xfCount(); ++i)
            d->formats.append(d->styles.xfFormat(i));
    }
    // Strings come before the sheet is opened: if they fail, device stays null and isOpen gives
    // false.
    if (!stringsPart.isEmpty() && !d->readStrings(xlsxName, stringsPart))
        return;
    d->start(xlsxName, sheetPart);
}

SheetReader::~SheetReader() = default;

bool SheetReader::isOpen() const
{
    // Turns false on a later read error too, but stays true after a normal end of the sheet.
    return d->device && d->error.isEmpty();
}

QStringList SheetReader::sheetNames() const
{
    return d->names;
}

QString SheetReader::errorString() const
{
    return d->error;
}

Format SheetReader::format(int style) const
{
    return style >= 0 && style < d->formats.size() ? d->formats.at(style) : Format();
}

bool SheetReader::isDate1904() const
{
    return d->date1904;
}

QList<CellRange> SheetReader::mergedCells() const
{
    return d->merged;
}

void SheetReader::skipToEnd(int *lastColumn)
{
    // Set before the early returns below, so the caller gets 0 when there is nothing to pass over.
    if (lastColumn)
        *lastColumn = 0;
    // nextRow is borrowed to find sheetData. It also consumes the first row with cells, so the
    // columns of that row are counted here.
    if (!d->inData) {
        int number = 0;
        if (!d->nextRow(&number))
            return;
        for (const xml::CellXml &cell : qAsConst(d->row))
            if (lastColumn)
                *lastColumn = qMax(*lastColumn, cell.column);
    }
    if (d->done)
        return;
    QXmlStreamReader &r = d->reader;
    while (r.readNextStartElement()) {
        if (localName(r) != QLatin1String("row")) {
            r.skipCurrentElement();
            continue;
        }
        int column = 0;
        while (r.readNextStartElement()) {
            if (localName(r) == QLatin1String("c") && lastColumn) {
                const QStringRef ref = r.attributes().value(QLatin1String("r"));
                // Follows the cells without decoding them: B2, a cell without reference and E2
                // give 2, 3 and 5, so lastColumn becomes 5.
                column = ref.isNull() ? column + 1 : CellReference(ref.toString()).column();
                if (column >= 1 && column <= kMaxColumn)
                    *lastColumn = qMax(*lastColumn, column);
            }
            r.skipCurrentElement();
        }
    }
    if (!r.hasError())
        d->readRest();
    d->done = true;
    if (r.hasError() || d->device->failed())
        d->fail(r.errorString().isEmpty() ? d->device->errorString() : r.errorString());
}

bool SheetReader::readRow(int *rowNumber, QVector<QVariant> *values)
{
    values->clear();
    int number = 0;
    while (d->nextRow(&number)) {
        for (const xml::CellXml &cell : qAsConst(d->row)) {
            const QString &type = cell.type;
            QVariant value;
            if (type == QLatin1String("s")) {
                bool isIndex = false;
                // An index that is no number or lies outside the table leaves the value invalid,
                // and the cell then counts as absent.
                const int index = cell.value.trimmed().toInt(&isIndex);
                if (cell.hasValue && isIndex && index >= 0 && index < d->strings.size())
                    value = d->strings.at(index).first;
            } else if (type == QLatin1String("inlineStr")) {
                value = xml::decodeCellText(cell.inlineText);
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                value = xml::decodeCellText(cell.value);
            } else if (type == QLatin1String("b")) {
                if (cell.hasValue)
                    value = cell.value.trimmed() == QLatin1String("1") || cell.value.trimmed() == QLatin1String("true");
            } else if (type == QLatin1String("d")) {
                value = xml::isoCellDateTime(cell.value);
            } else if (cell.hasValue && !cell.value.isEmpty()) {
                value = cell.value.toDouble();
            }
            if (!value.isValid())
                continue;
            // Grows the list up to the column and leaves gaps invalid: a row with just D filled
            // gives four entries, the first three invalid.
            if (values->size() < cell.column)
                values->resize(cell.column);
            (*values)[cell.column - 1] = value;
        }
        // A row whose cells hold no value leaves the list empty, so the loop goes on to the next
        // row.
        if (!values->isEmpty()) {
            *rowNumber = number;
            return true;
        }
    }
    return false;
}

bool SheetReader::readRow(int *rowNumber, QVector<RowCell> *cells)
{
    cells->clear();
    if (!d->nextRow(rowNumber))
        return false;
    // One entry per cell element, without gaps for missing columns; out.column tells the position.
    cells->resize(d->row.size());
    for (int i = 0; i < d->row.size(); ++i) {
        const xml::CellXml &parsed = d->row.at(i);
        RowCell &out = (*cells)[i];
        out.column = parsed.column;
        out.style = parsed.style;
        Cell &cell = out.cell;
        cell.m_format = format(parsed.style);
        cell.m_formula = parsed.formula;
        cell.m_formulaAttributes = parsed.formulaAttributes;
        cell.m_date1904 = d->date1904;
        // Needs the shared strings and the date system because the raw cell text alone does not
        // settle value and type.
        xml::cellValue(parsed, d->strings, d->date1904, cell.m_value, cell.m_type, nullptr);
    }
    return true;
}

} // namespace QXlsx
