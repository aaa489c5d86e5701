// The rows a spreadsheet program copied to the clipboard, read from its XML
// form: XML Spreadsheet ("Table") or OpenDocument content ("table"), the
// latter also as a zipped document package.
#include "excelbase.h"
#include "outsidexml.h"

#include "log.h"
#include "systemutils.h"
#include "unzip.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMimeData>
#include <QXmlStreamReader>

namespace {

int intAttribute(const QXmlStreamReader &reader, const QString &name, int absent)
{
    const QStringRef value = reader.attributes().value(name);
    if (value.isNull())
        return absent;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : absent;
}

// Moves to the next start element inside the current element; false at
// its end (or at the end of the input).
bool nextChild(QXmlStreamReader &reader)
{
    return reader.readNextStartElement();
}

QString excelCellText(const QString &type, const QString &text)
{
    if (type == QLatin1String("DateTime")) {
        // A wall-clock value of the sheet, formatted as written: read as a
        // local time, a date at the midnight a clock change skips was no
        // valid time and pasted as nothing.
        const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
        const int t = text.indexOf(QLatin1Char('T'));
        const QTime time = t < 0 ? QTime(0, 0) : QTime::fromString(text.mid(t + 1), Qt::ISODateWithMs);
        const QDateTime moment(date, time, Qt::UTC);
        if (!moment.isValid())
            return QString();
        if (text.endsWith(QLatin1String("00:00:00.000")))
            return moment.toString(QStringLiteral("dd.MM.yyyy"));
        if (text.startsWith(QLatin1String("1899-12-31")))
            return moment.toString(QStringLiteral("hh:mm:ss"));
        return moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    if (type == QLatin1String("Number") && text.contains(QLatin1Char('.'))) {
        // The cell's value with the fifteen digits a sheet keeps: the noise
        // of binary fractions goes, no digit of the value does.
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok ? QString::number(number, 'g', 15) : text;
    }
    return text;
}

// Where the copied range of an office program's clipboard document starts:
// the document holds the range at its place on the sheet, and its first
// view names the table and starts at the range's first column and row
// ("ActiveTable", "PositionLeft", "PositionTop" of the settings part).
QHash<QString, QPair<int, int>> viewStarts(const QByteArray &settings)
{
    QHash<QString, QPair<int, int>> starts;
    if (settings.isEmpty() || OutsideXml::declaresDtd(settings, false))
        return starts;
    QXmlStreamReader reader(settings);
    int depth = 0;
    int viewsDepth = -1;
    bool inFirstView = false;
    bool firstViewDone = false;
    QString table;
    int left = -1;
    int top = -1;
    while (!reader.atEnd() && !reader.hasError() && !firstViewDone) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringRef name = reader.attributes().value(QStringLiteral("config:name"));
            if (viewsDepth < 0 && reader.name() == QLatin1String("config-item-map-indexed")
                && name == QLatin1String("Views")) {
                viewsDepth = depth;
            } else if (viewsDepth > 0 && depth == viewsDepth + 1
                       && reader.name() == QLatin1String("config-item-map-entry")) {
                inFirstView = true;
            } else if (inFirstView && depth == viewsDepth + 2 && reader.name() == QLatin1String("config-item")) {
                const QString item = name.toString();
                const QString text = reader.readElementText().trimmed();
                --depth;
                bool ok = false;
                const int value = text.toInt(&ok);
                if (item == QLatin1String("ActiveTable"))
                    table = text;
                else if (item == QLatin1String("PositionLeft") && ok && value >= 0)
                    left = value;
                else if (item == QLatin1String("PositionTop") && ok && value >= 0)
                    top = value;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (inFirstView && depth == viewsDepth + 1)
                firstViewDone = true;
            --depth;
        }
    }
    if (!table.isEmpty() && left >= 0 && top >= 0)
        starts.insert(table, qMakePair(left, top));
    return starts;
}

// An OpenDocument cell's text is its first paragraph, whatever child
// (a comment, an annotation) comes before it; the other children are
// passed over. Answers whether the cell has a paragraph at all.
bool readCellParagraph(QXmlStreamReader &reader, QString &text)
{
    bool paragraph = false;
    while (nextChild(reader)) {
        if (!paragraph && reader.name() == QLatin1String("p")) {
            paragraph = true;
            text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        } else {
            reader.skipCurrentElement();
        }
    }
    return paragraph;
}

} // namespace

QStringList ExcelBase::getExcelRowsFromClipboard()
{
    QByteArray data;
    const QMimeData *mime = QApplication::clipboard() ? QApplication::clipboard()->mimeData(QClipboard::Clipboard) : nullptr;
    bool found = false;
    if (mime) {
        for (const QString &format : mime->formats()) {
            if (format.contains(QLatin1String("xml"), Qt::CaseInsensitive)) {
                data = mime->data(format);
                found = true;
                break;
            }
        }
    }
    if (found)
        return getExcelRowsFromData(data);
    // Without a spreadsheet form: the tab-separated text every spreadsheet
    // program offers too.
    return mime && mime->hasText() ? getExcelRowsFromText(mime->text()) : QStringList();
}

QStringList ExcelBase::getExcelRowsFromText(const QString &text)
{
    // Lines end in LF or CR LF; the line break after the last row ends it
    // and starts no row. A cell in double quotes may hold tabs, line breaks
    // and doubled quotes; they become blanks (a pasted row keeps its cells
    // on one line) and one quote.
    QStringList rows;
    QStringList cells;
    QString cell;
    bool quoted = false;
    bool cellStart = true;
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < size && text.at(i + 1) == QLatin1Char('"')) {
                    cell += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                if (c != QLatin1Char('\n') || !cell.endsWith(QLatin1Char(' ')))
                    cell += QLatin1Char(' ');
            } else {
                cell += c;
            }
            continue;
        }
        if (cellStart && c == QLatin1Char('"')) {
            quoted = true;
            cellStart = false;
            continue;
        }
        cellStart = false;
        if (c == QLatin1Char('\t')) {
            cells << cell;
            cell.clear();
            cellStart = true;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            cells << cell;
            rows << cells.join(QLatin1Char('\t'));
            cells.clear();
            cell.clear();
            cellStart = true;
        } else {
            cell += c;
        }
    }
    if (!cellStart || !cells.isEmpty() || !cell.isEmpty()) {
        cells << cell;
        rows << cells.join(QLatin1Char('\t'));
    }
    return rows;
}

QStringList ExcelBase::getExcelRowsFromData(QByteArray data)
{
    systemUtils->showWaitDialog(false, false);
    systemUtils->setupWaitDialogProgress(QStringLiteral("Подготовка данных"), 0);
    QHash<QString, QPair<int, int>> starts;
    if (data.startsWith("PK")) {
        const QString tmp = systemUtils->getTmpDir(true);
        const QString archive = tmp + QStringLiteral("/clipboard.zip");
        const QString target = tmp + QStringLiteral("/clipboard");
        // The previous paste's content must not answer for this one.
        QFile::remove(target + QStringLiteral("/content.xml"));
        QFile::remove(target + QStringLiteral("/settings.xml"));
        systemUtils->writeDataToFile(archive, data, true);
        // A pasted archive unpacks under the archive limits, tighter in all
        // than a file's: a spreadsheet's clipboard holds one sheet.
        UnZip::Limits limits;
        limits.maxTotalSize = qint64(256) << 20;
        UnZip::zipDecompress(archive, target, QString(), limits);
        data = systemUtils->readDataFromFile(target + QStringLiteral("/content.xml"));
        if (QFile::exists(target + QStringLiteral("/settings.xml")))
            starts = viewStarts(systemUtils->readDataFromFile(target + QStringLiteral("/settings.xml")));
    }
    // Clipboard XML carries no DTD, whose entities could expand it.
    if (OutsideXml::declaresDtd(data, false))
        data.clear();

    QStringList rows;
    QXmlStreamReader reader(QString::fromUtf8(data));
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("Table")) {
            rows = parseExcelXml(reader);
            break;
        }
        if (reader.name() == QLatin1String("table")) {
            // The copied range's place, when the document tells it, is the
            // measure of what stands before the range; the first column
            // element counts only the columns of one width.
            const auto start = starts.constFind(reader.attributes().value(QStringLiteral("table:name")).toString());
            rows = start != starts.constEnd() ? parseOpenOfficeRange(reader, start->first, start->second)
                                              : parseOpenOfficeXml(reader);
            break;
        }
    }
    if (reader.hasError()) {
        ZV_LOG(Log::ErrorMessages) << "Can't parse clipboard XML:" << reader.errorString() << reader.lineNumber()
                                   << reader.columnNumber() << reader.characterOffset();
        rows.clear();
    }
    systemUtils->hideWaitDialog(QString(), true);
    return rows;
}

QStringList ExcelBase::parseExcelXml(QXmlStreamReader &reader)
{
    const int rowCount = qMin(intAttribute(reader, QStringLiteral("ss:ExpandedRowCount"), 0), 1048576);
    const int columnCount = qMin(intAttribute(reader, QStringLiteral("ss:ExpandedColumnCount"), 0), ExcelBase::maxColumns);
    const QString emptyRow(qMax(columnCount, 0), QLatin1Char('\t'));
    QStringList rows;
    while (nextChild(reader)) {
        if (reader.name() == QLatin1String("Row")) {
            const int target = intAttribute(reader, QStringLiteral("ss:Index"), 0) > 0
                                   ? intAttribute(reader, QStringLiteral("ss:Index"), 0) - 1
                                   : rows.size();
            while (rows.size() < qMin(target, 1048576))
                rows << emptyRow;
            QStringList cells = readExcelRow(reader);
            while (cells.size() < columnCount)
                cells << QString();
            rows << cells.join(QLatin1Char('\t'));
        } else {
            reader.skipCurrentElement();
        }
        systemUtils->refreshWaitDialog(-1, true);
    }
    while (rows.size() < rowCount)
        rows << emptyRow;
    return rows;
}

QStringList ExcelBase::readExcelRow(QXmlStreamReader &reader)
{
    QStringList cells;
    while (nextChild(reader)) {
        if (reader.name() != QLatin1String("Cell")) {
            reader.skipCurrentElement();
            continue;
        }
        const int index = intAttribute(reader, QStringLiteral("ss:Index"), 0);
        const int target = index > 0 ? index - 1 : cells.size();
        while (cells.size() < qMin(target, int(ExcelBase::maxColumns)))
            cells << QString();
        if (!nextChild(reader)) {
            cells << QString(); // an empty cell: its end came first
            continue;
        }
        if (reader.name() == QLatin1String("Data")) {
            QString type = reader.attributes().value(QStringLiteral("ss:Type")).toString();
            if (type.isEmpty())
                type = QStringLiteral("String");
            const QString text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (reader.hasError())
                return cells;
            cells << excelCellText(type, text);
        } else {
            reader.skipCurrentElement();
            cells << QString();
        }
        // The rest of the cell (comments, named ranges).
        while (nextChild(reader))
            reader.skipCurrentElement();
    }
    return cells;
}

QStringList ExcelBase::parseOpenOfficeXml(QXmlStreamReader &reader)
{
    QStringList rows;
    int leadingColumns = 0;
    bool firstRow = true;
    while (nextChild(reader)) {
        if (reader.name() == QLatin1String("table-column")) {
            if (leadingColumns == 0)
                leadingColumns = intAttribute(reader, QStringLiteral("table:number-columns-repeated"), 1);
            reader.skipCurrentElement();
        } else if (reader.name() == QLatin1String("table-row")) {
            // Repetitions are bounded by the size of a sheet.
            const int repeat = qMin(intAttribute(reader, QStringLiteral("table:number-rows-repeated"), 1), 1048576);
            bool rowIsEmpty = true;
            const QString row = readOpenOfficeRow(reader, leadingColumns, rowIsEmpty).join(QLatin1Char('\t'));
            if (!(firstRow && rowIsEmpty)) {
                for (int i = 0; i < repeat; ++i)
                    rows << row;
            }
            firstRow = false;
        } else {
            reader.skipCurrentElement();
        }
        systemUtils->refreshWaitDialog(-1, true);
    }
    return rows;
}

QStringList ExcelBase::readOpenOfficeRow(QXmlStreamReader &reader, int leadingColumns, bool &rowIsEmpty)
{
    QStringList cells;
    rowIsEmpty = true;
    bool firstCell = true;
    while (nextChild(reader)) {
        if (reader.name() != QLatin1String("table-cell")) {
            reader.skipCurrentElement();
            continue;
        }
        const int repeat = qMin(intAttribute(reader, QStringLiteral("table:number-columns-repeated"), 1), ExcelBase::maxColumns);
        QString text;
        const bool paragraph = readCellParagraph(reader, text);
        if (paragraph) {
            rowIsEmpty = false;
            for (int i = 0; i < repeat; ++i)
                cells << text;
        } else if (firstCell) {
            for (int i = leadingColumns; i < repeat; ++i)
                cells << QString();
        } else {
            for (int i = 0; i < repeat; ++i)
                cells << QString();
        }
        firstCell = false;
    }
    return cells;
}

QStringList ExcelBase::parseOpenOfficeRange(QXmlStreamReader &reader, int firstColumn, int firstRow)
{
    QStringList rows;
    int rowsBefore = firstRow;
    while (nextChild(reader)) {
        if (reader.name() == QLatin1String("table-row")) {
            int repeat = qMin(intAttribute(reader, QStringLiteral("table:number-rows-repeated"), 1), 1048576);
            const int before = qMin(qMax(repeat, 0), rowsBefore);
            rowsBefore -= before;
            repeat -= before;
            if (repeat <= 0) {
                reader.skipCurrentElement();
            } else {
                const QString row = readOpenOfficeRangeRow(reader, firstColumn).join(QLatin1Char('\t'));
                for (int i = 0; i < repeat; ++i)
                    rows << row;
            }
        } else {
            reader.skipCurrentElement();
        }
        systemUtils->refreshWaitDialog(-1, true);
    }
    return rows;
}

QStringList ExcelBase::readOpenOfficeRangeRow(QXmlStreamReader &reader, int firstColumn)
{
    QStringList cells;
    int column = 0;
    while (nextChild(reader)) {
        if (reader.name() != QLatin1String("table-cell")) {
            reader.skipCurrentElement();
            continue;
        }
        const int repeat = qMin(intAttribute(reader, QStringLiteral("table:number-columns-repeated"), 1), ExcelBase::maxColumns);
        QString text;
        readCellParagraph(reader, text);
        // The columns before the range give no fields.
        for (int i = 0; i < repeat && cells.size() < ExcelBase::maxColumns; ++i, ++column) {
            if (column >= firstColumn)
                cells << text;
        }
    }
    return cells;
}
