// The export of a data unit's records to a workbook: title, header tree with
// merged cells, optional number row, data rows in pages (the unit's order
// or keyset pages by view and id) and, for hierarchical tables, the
// children of every group row as collapsed outline levels.
#include "excelbase.h"
#include "excelbase_p.h"

#include "datahelper.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "systemutils.h"

#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardItem>
#include <QTime>
#include <QUrl>
#include <QXmlStreamWriter>

namespace {

// Safe on null. Both counts are tested because the sub-headers of an item are the columns of its
// child row 0, which callers then read as child(0, j).
bool hasSubHeaders(const QStandardItem *item)
{
    return item && item->rowCount() > 0 && item->columnCount() > 0;
}

// Linear search over the direct child elements by their "r" attribute. It serves rows ("4") and
// cells ("B4") alike, and gives a null element when nothing matches, so callers test isNull().
QDomElement findChildByRef(const QDomElement &parent, const QString &ref)
{
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.attribute(QStringLiteral("r")) == ref)
            return child;
    }
    return QDomElement();
}

QDomElement findRow(const QDomElement &sheetData, int row)
{
    return findChildByRef(sheetData, QString::number(row));
}

// Puts the text as the next shared string into the header cell at (row,
// column), when the header has that cell.
void setHeaderCellText(QDomElement &sheetData, QDomDocument &document, QXmlStreamWriter &stringsWriter, int row,
                       int column, const QString &text, int &stringIndex)
{
    QDomElement rowElement = findRow(sheetData, row);
    // Leaving here, or at the cell test below, happens before anything is written. The strings
    // part and stringIndex therefore stay in step even when the cell does not exist.
    if (rowElement.isNull())
        return;
    QDomElement cell =
        findChildByRef(rowElement, ExcelBase::getExcelLettersFromNumber(column) + QString::number(row));
    if (cell.isNull())
        return;
    // The string and the index go together: stringIndex is the position this text takes in the
    // strings part. Writing one without advancing the other would make all later cells show the
    // wrong text.
    excelsheet::writeSharedString(stringsWriter, text);
    QDomElement value = document.createElement(QStringLiteral("v"));
    value.appendChild(document.createTextNode(QString::number(stringIndex++)));
    cell.appendChild(value);
}

// Widens the merge of header row o that ends in the column before to this
// column, or starts one over the two columns.
void extendMerge(QDomElement &mergeCells, QDomDocument &document, int column, int row)
{
    // With column 3 and row 3 these are B3 and C3. A merge A3:B3 ends in B3 and becomes A3:C3; if
    // none ends there, a new merge B3:C3 is added.
    const QString before = ExcelBase::getExcelLettersFromNumber(column - 1) + QString::number(row);
    const QString here = ExcelBase::getExcelLettersFromNumber(column) + QString::number(row);
    for (QDomElement merge = mergeCells.firstChildElement(); !merge.isNull(); merge = merge.nextSiblingElement()) {
        const QString ref = merge.attribute(QStringLiteral("ref"));
        // Section 1 of the reference is its end cell. Comparing the end alone finds the merge
        // whatever column it began in, so it can grow one column at a time.
        if (ref.section(QLatin1Char(':'), 1, 1) == before) {
            merge.setAttribute(QStringLiteral("ref"), ref.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':') + here);
            return;
        }
    }
    QDomElement merge = document.createElement(QStringLiteral("mergeCell"));
    merge.setAttribute(QStringLiteral("ref"), before + QLatin1Char(':') + here);
    mergeCells.appendChild(merge);
}

// Replays a document-object element through the stream writer, so that
// the header fragments land in the part exactly where they belong.
void writeElement(QXmlStreamWriter &writer, const QDomElement &element)
{
    // Attributes have to be written before any child or text, since the stream writer closes the
    // start tag with the first content. The children follow in document order by recursion; nodes
    // that are neither elements nor text are dropped.
    writer.writeStartElement(element.tagName());
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        writer.writeAttribute(attribute.name(), attribute.value());
    }
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isElement())
            writeElement(writer, child.toElement());
        else if (child.isText())
            writer.writeCharacters(child.toText().data());
    }
    writer.writeEndElement();
}

bool isNumber(const QString &text)
{
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

// Day 0 of the serial numbers written for dates. Excel counts a 29 February 1900 that never
// existed, so starting at 30 December 1899 makes the serials agree from 1 March 1900 (61) onwards.
const QDate &excelEpoch()
{
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

// Writes one complete row and, in the same pass, the shared strings its cells refer to. On entry
// stringIndex must equal the number of strings written so far, and it does again on return. A cell
// gets a bare value when its content can be read as the column's kind, and otherwise falls back to
// text.
void writeRecord(QXmlStreamWriter &sheet, QXmlStreamWriter &strings, ObjectDataUnit::DataItem &item,
                 const QList<FieldInfo> &fields, int rowNumber, bool oddRow, int outlineLevel, bool byType,
                 int &stringIndex)
{
    excelsheet::startRow(sheet, rowNumber, fields.size());
    // Children of a group row are hidden until the user opens the outline. These attributes belong
    // to the row element that startRow left open, so they must be written before the first cell.
    if (outlineLevel != 0) {
        sheet.writeAttribute(QStringLiteral("hidden"), QStringLiteral("1"));
        sheet.writeAttribute(QStringLiteral("outlineLevel"), QString::number(outlineLevel));
        sheet.writeAttribute(QStringLiteral("collapsed"), QStringLiteral("1"));
    }
    const QString row = QString::number(rowNumber);
    int column = 0;
    for (const FieldInfo &field : fields) {
        ++column;
        FieldType type = field.dataUnitFieldType();
        const QString format = ExcelBase::getNumFmtIdForFieldType(type);
        const ObjectDataUnit::DataItem::DataField data = item.getDataField(field.dataUnitFieldMetaAlias(false));
        const QVariant value = data.getValue();
        FieldInfo description = field;
        // byType is set when the records are written in the unit's own order. The text is then
        // formatted by the type of this value, which may differ from the type the column declares.
        if (byType && objectHelper)
            description = objectHelper->getFieldInfoByType(field, data.getType());
        // The display text goes through the number formatter, which is
        // dear: it is made only where the cell needs it (plain numbers and
        // texts); a money, date or time value that is there has one.
        QString text;
        const bool typed = format == QLatin1String("4") || format == QLatin1String("14")
                           || format == QLatin1String("21") || format == QLatin1String("22");
        if ((!typed || value.isNull()) && field.isAccessible())
            text = excelcell::shownText(value, data.getView(), data.getType(), description);

        sheet.writeStartElement(QStringLiteral("c"));
        sheet.writeAttribute(QStringLiteral("r"), ExcelBase::getExcelLettersFromNumber(column) + row);
        // An empty style after the branches below is the signal that no bare value was possible
        // and that the cell must become a shared string. A branch that fails to parse its value
        // simply leaves the style unset.
        QString style;
        QString number;
        // Tested before anything else, so that neither the value nor its text reaches the
        // workbook. The text was not made above for such a field either.
        if (!field.isAccessible()) {
            // A column the user may not see keeps its place but shows nothing.
            style = oddRow ? QStringLiteral("4") : QStringLiteral("3");
        } else if (format != QLatin1String("0") && value.isNull()) {
            // A missing number or date is an empty cell, not a zero.
            style = oddRow ? QStringLiteral("4") : QStringLiteral("3");
        } else if (format == QLatin1String("-1")) {
            // Counts the characters of the raw value without its separators: "1234,56" gives
            // 123456, so 6. Sixteen or more go in as text, because Excel keeps 15 significant
            // digits and would turn the rest into zeros.
            QString digits = value.toString();
            digits.replace(QLatin1Char(','), QLatin1Char('.')).remove(QLatin1Char('.'));
            // Built from the display text, so the cell keeps the rounding the user sees. Group
            // spaces are dropped and the comma becomes a dot: "1 234,5" turns into 1234.5.
            QString plain;
            for (const QChar c : text) {
                if (!c.isSpace())
                    plain.append(c == QLatin1Char(',') ? QChar(QLatin1Char('.')) : c);
            }
            // Only a text that reads as a number goes in bare; anything else
            // (an over-long value, a unit sign) becomes a shared string.
            if (digits.size() < 16 && (plain.isEmpty() || isNumber(plain))) {
                style = oddRow ? QStringLiteral("4") : QStringLiteral("3");
                // May be empty when the display text is empty; the cell then has a style but no
                // value element.
                number = plain;
            }
        } else if (format == QLatin1String("4")) {
            // Taken from the raw value rather than the display text, so grouping and currency
            // signs do not get in the way. What still does not read as a number leaves the style
            // empty and is shown as text.
            const QString money = value.toString().replace(QLatin1Char(','), QLatin1Char('.'));
            if (isNumber(money)) {
                style = oddRow ? QStringLiteral("10") : QStringLiteral("9");
                number = money;
            }
        } else if (format == QLatin1String("14")) {
            const QDate date = value.toDate();
            if (date.isValid()) {
                style = oddRow ? QStringLiteral("12") : QStringLiteral("11");
                // Whole days since the epoch: 1 January 2000 gives 36526.
                number = QString::number(excelEpoch().daysTo(date));
            }
        } else if (format == QLatin1String("21")) {
            const QTime time = value.toTime();
            if (time.isValid()) {
                style = oddRow ? QStringLiteral("14") : QStringLiteral("13");
                // A time is the part of a day gone since midnight: 18:00 is 64800 / 86400 = 0.75.
                // One second is about 0.0000116, so ten decimals keep it, and the 'f' format
                // avoids an exponent. Milliseconds are ignored.
                number = QString::number(QTime(0, 0).secsTo(time) / 86400.0, 'f', 10);
            }
        } else if (format == QLatin1String("22")) {
            const QDateTime moment = value.toDateTime();
            if (moment.isValid()) {
                style = oddRow ? QStringLiteral("16") : QStringLiteral("15");
                // The day serial plus the part of the day: noon on 1 January 2000 gives 36526.5.
                // The default of six significant digits would leave one decimal here and lose the
                // minutes.
                number = QString::number(excelEpoch().daysTo(moment.date())
                                             + QTime(0, 0).secsTo(moment.time()) / 86400.0,
                                         'f', 10);
            }
        }
        // The attributes "s" and "t" must precede the "v" element in both branches, because the
        // writer can no longer add them once the cell has content.
        if (!style.isEmpty()) {
            sheet.writeAttribute(QStringLiteral("s"), style);
            if (!number.isEmpty())
                sheet.writeTextElement(QStringLiteral("v"), number);
        } else {
            // A typed value that failed to parse, such as a money value that is no number, has no
            // text yet, since it was put off above. It is made here so that the cell shows the
            // value instead of nothing.
            if (typed && !value.isNull())
                text = excelcell::shownText(value, data.getView(), data.getType(), description);
            // Written even when the text is empty, because the cell below refers to this index in
            // any case.
            excelsheet::writeSharedString(strings, text);
            sheet.writeAttribute(QStringLiteral("s"), oddRow ? QStringLiteral("4") : QStringLiteral("3"));
            sheet.writeAttribute(QStringLiteral("t"), QStringLiteral("s"));
            sheet.writeTextElement(QStringLiteral("v"), QString::number(stringIndex++));
        }
        sheet.writeEndElement();
    }
    sheet.writeEndElement();
}

// Asks whether to keep the unit's order for a large export (answer "Да").
bool askKeepCurrentOrder()
{
    // Any answer but 0 keeps the unit's order. Answer 0 lets exportContentToExcel read the records
    // in keyset pages, provided the unit is not prefilled.
    return systemUtils->showQuestionMessage(
               QStringLiteral("Учитывать ли текущую сортировку (на больших объемах данных это может сильно "
                              "замедлить выгрузку)?"),
               QString(), QString(), QString(), QStringList(), 0, 4, true)
           != 0;
}

// Opens the folder that holds the file, not the file itself, and gives false when the file does
// not exist.
bool showFileInFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

} // namespace

// Adds 1 to height for the item and for each descendant that has sub-headers; a leaf or a null
// item adds nothing. Siblings add up, as q is carried from one to the next: an item with two
// branched children of leaves adds 3. The result is thus at least the number of levels, not
// exactly it.
void ExcelBase::columnHeaderHeight(QStandardItem *item, int &height)
{
    if (!hasSubHeaders(item))
        return;
    int q = height + 1;
    for (int j = 0; j < item->columnCount(); ++j)
        columnHeaderHeight(item->child(0, j), q);
    height = q;
}

// Places the children of one header item in sheet row "row", starting at "column", and goes down a
// row for each branch. A leaf takes one column and a branch as many as its leaves. The caller
// passes width as 0 and reads from it how many columns were used. The text of the item itself has
// already been written by the caller, one row up.
void ExcelBase::headerLevelToExcel(QStandardItem *item, QDomElement &sheetData, QDomElement &mergeCells,
                                   QDomDocument &document, QXmlStreamWriter &stringsWriter, int &level, int row,
                                   int column, int &width, LowerHeaderElement &element,
                                   QList<LowerHeaderElement> &lowerElements, int &stringIndex, int cellCount)
{
    bool deeper = false;
    // The column of the next child. It moves together with width, so it equals column + width at
    // the top of each pass; a missing child takes no column.
    int a = column;
    for (int h = 0; h < item->columnCount(); ++h) {
        QStandardItem *sub = item->child(0, h);
        if (!sub)
            continue;
        if (!sub->text().isEmpty())
            setHeaderCellText(sheetData, document, stringsWriter, row, a, sub->text(), stringIndex);
        // Each child after the first makes the headers above it one column wider, from row 3 down
        // to its parent's row. For a header with children P (two leaves) and Q (a leaf), the
        // second leaf of P creates A3:B3 and A4:B4, and Q then widens the first to A3:C3. The
        // first child needs nothing, as it sits in its parent's own column.
        if (h > 0 && row >= 4) {
            for (int o = 3; o <= row - 1; ++o)
                extendMerge(mergeCells, document, a, o);
        }
        if (!hasSubHeaders(sub)) {
            // Leaves are collected with the row they ended in, so that exportToExcel can later
            // merge the shorter ones down to the last header row.
            element = LowerHeaderElement{sub, row, a};
            lowerElements.append(element);
            ++width;
            ++a;
            continue;
        }
        // Must exist before the recursion, since setHeaderCellText silently does nothing without a
        // cell. Branches side by side share the row, hence the test.
        if (findRow(sheetData, row + 1).isNull())
            createRowElement(sheetData, document, row + 1, cellCount, QStringLiteral("2"));
        int subWidth = 0;
        headerLevelToExcel(sub, sheetData, mergeCells, document, stringsWriter, level, row + 1, a, subWidth, element,
                           lowerElements, stringIndex, cellCount);
        width += subWidth;
        a += subWidth;
        deeper = true;
    }
    // The deepest call on a path reports its depth as a count of header rows starting at row 3, so
    // row 5 gives 3. A maximum is kept because another branch may have gone deeper.
    if (!deeper && level < row - 2)
        level = row - 2;
}

// Writes the sheet and the shared strings side by side into temporary parts and then packs them
// into the workbook at path. It returns false for too many columns, a cancelled empty export, a
// failed write or failed packing. Once the file is packed the result is true, whatever the user
// answers to the last question. A null unit is treated as one without records and still yields a
// header.
bool ExcelBase::exportToExcel(QPointer<ObjectDataUnit> &objectDataUnit, const QString &path,
                              const QList<FieldInfo> &fields, QList<QStandardItem *> headerItems,
                              const QList<uint> &selectedRows, bool tree, bool numberRow)
{
    // Checked before the wait dialog appears and before any part is touched, so this exit has
    // nothing to undo.
    if (fields.size() > maxColumns) {
        systemUtils->showErrorMessage(
            QStringLiteral("Лист Excel вмещает не более %1 столбцов, выгружается %2.").arg(maxColumns).arg(fields.size()));
        return false;
    }
    systemUtils->showWaitDialog(false, false);
    const int unitCount = objectDataUnit ? objectDataUnit->getDataItemsCount() : 0;
    const int recordCount = selectedRows.isEmpty() ? unitCount : selectedRows.size();
    if (recordCount == 0) {
        // The wait dialog is taken down for the question and put back if the user goes on, so a
        // cancel leaves no dialog behind.
        systemUtils->hideWaitDialog(QString(), true);
        const int answer = systemUtils->showQuestionMessage(
            QStringLiteral("Отсутствуют записи в таблице.\nПродолжить экспорт в excel?"), QString(), QString(),
            QString(), {QStringLiteral("Да#default"), QStringLiteral("Отмена#escape")}, 0, 4, true);
        // Answers are numbered in the order of the button list, so 1 is the cancel button.
        if (answer == 1)
            return false;
        systemUtils->showWaitDialog(false, false);
    }

    // The order matters: parts left by an earlier export go first, then the styles are created.
    // The && chain opens the files only when both steps worked.
    bool written = removeGeneratedParts() && createStylesFile(path, fields, headerItems);
    QFile sheetFile(sheetPartPath());
    QFile stringsFile(sharedStringsPartPath());
    written = written && sheetFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
              && stringsFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (written) {
        const int fieldCount = fields.size();
        // Without fields the sheet still needs a column for its references, so the last letter is
        // then that of column 1.
        const QString lastLetters = getExcelLettersFromNumber(qMax(fieldCount, 1));
        QXmlStreamWriter strings(&stringsFile);
        excelsheet::startSharedStrings(strings);
        // Multiplied in 64 bits: 1 000 000 records of 3 000 columns make 3 000 000 000, more than
        // an int holds.
        const QString total = QString::number(qint64(recordCount) * fieldCount);
        strings.writeAttribute(QStringLiteral("count"), total);
        strings.writeAttribute(QStringLiteral("uniqueCount"), total);

        QXmlStreamWriter sheet(&sheetFile);
        excelsheet::startWorksheet(sheet);

        // An estimate of the header rows, needed now because the dimension precedes the rows in
        // the part. A flat header counts 1. A header with one level of leaves counts 2, and 10
        // records then give 10 + 2 + 2 = 14 as the last row.
        int depth = 1;
        for (QStandardItem *item : headerItems) {
            if (!hasSubHeaders(item))
                continue;
            int d = 2;
            for (int j = 0; j < item->columnCount(); ++j)
                columnHeaderHeight(item->child(0, j), d);
            depth = qMax(depth, d);
        }
        sheet.writeEmptyElement(QStringLiteral("dimension"));
        sheet.writeAttribute(QStringLiteral("ref"), QStringLiteral("A1:%1%2").arg(lastLetters).arg(recordCount + depth + 2));

        // The header as document-object rows and merges.
        int stringIndex = 0;
        // Counts the header rows from row 3 on, so the header ends in row headerRows + 2 and the
        // data start in row headerRows + 3. The pane, the number row and exportContentToExcel all
        // rely on this.
        int headerRows = 1;
        QDomDocument document;
        // The header is filled column by column and its merges keep growing, while the sheet has
        // to be written row by row with the merges after the data. Both are therefore kept in
        // memory until their place comes.
        QDomElement sheetData = document.createElement(QStringLiteral("sheetData"));
        QDomElement mergeCells = document.createElement(QStringLiteral("mergeCells"));
        QList<LowerHeaderElement> lowerElements;
        LowerHeaderElement element;
        // The title takes shared string 0; the header texts follow it.
        const DataHelper::DataUnit *dataUnit = objectDataUnit ? objectDataUnit->getDataUnit() : nullptr;
        // Written even when there is no title, because cell A1 refers to string 0 in any case.
        excelsheet::writeSharedString(strings, dataUnit ? dataUnit->titleForOneCaption : QString());
        ++stringIndex;
        systemUtils->setupWaitDialogProgress(QStringLiteral("Создание заголовка"), headerItems.size());
        createRowElement(sheetData, document, 3, fieldCount, QStringLiteral("2"));
        // Headers take columns from left to right, one for each leaf. The data columns follow the
        // order of fields, so the leaves must come in that same order to stand above their data.
        int nextColumn = 1;
        for (int i = 0; i < headerItems.size(); ++i) {
            QStandardItem *item = headerItems.at(i);
            if (!item)
                continue;
            if (!item->text().isEmpty())
                setHeaderCellText(sheetData, document, strings, 3, nextColumn, item->text(), stringIndex);
            // A branch has at least two header rows, 3 and 4, so level starts at 2 and the
            // recursion raises it. headerRows keeps the deepest branch of all items.
            if (hasSubHeaders(item)) {
                int level = 2;
                int width = 0;
                if (findRow(sheetData, 4).isNull())
                    createRowElement(sheetData, document, 4, fieldCount, QStringLiteral("2"));
                headerLevelToExcel(item, sheetData, mergeCells, document, strings, level, 4, nextColumn, width,
                                   element, lowerElements, stringIndex, fieldCount);
                headerRows = qMax(headerRows, level);
                nextColumn += width;
            } else {
                // A header without children stays in row 3 and is listed as a leaf, to be merged
                // down later if others go deeper.
                lowerElements.append(LowerHeaderElement{item, 3, nextColumn});
                ++nextColumn;
            }
            systemUtils->refreshWaitDialog(i, true);
        }
        if (numberRow) {
            // The number row goes directly below the header. With two header rows (3 and 4) it is
            // row 5; headerRows then becomes 3, which moves the frozen pane and the first data row
            // to row 6.
            const int row = headerRows + 3;
            createRowElement(sheetData, document, row, fieldCount, QStringLiteral("2"));
            for (int i = 0; i < fieldCount; ++i)
                setHeaderCellText(sheetData, document, strings, row, i + 1, QString::number(i + 1), stringIndex);
            ++headerRows;
        }

        excelsheet::startPane(sheet);
        sheet.writeAttribute(QStringLiteral("state"), QStringLiteral("frozen"));
        // Freezes the title row, row 2 and the header. With headerRows 2 that is four rows, and
        // scrolling begins at A5.
        sheet.writeAttribute(QStringLiteral("ySplit"), QString::number(headerRows + 2));
        sheet.writeAttribute(QStringLiteral("topLeftCell"), QStringLiteral("A%1").arg(headerRows + 3));
        sheet.writeEndElement();
        sheet.writeEndElement();

        excelsheet::writeSheetFormat(sheet);
        // The element is left out when there are no fields, because the sheet format does not
        // allow it to be empty.
        if (fieldCount > 0) {
            sheet.writeStartElement(QStringLiteral("cols"));
            for (int k = 1; k <= fieldCount; ++k) {
                const FieldInfo &field = fields.at(k - 1);
                systemUtils->setupWaitDialogProgress(QStringLiteral("Формирование столбца %1, (%2 из %3 сформировано)")
                                                         .arg(field.comment)
                                                         .arg(k)
                                                         .arg(fieldCount),
                                                     unitCount);
                // A field that states no width (0) gets the 100 px a table
                // view gives it, not a collapsed column.
                excelsheet::writeColumn(sheet, k, (field.fieldWidth < 1 ? 100 : field.fieldWidth) / 7);
            }
            sheet.writeEndElement();
        }

        sheet.writeStartElement(QStringLiteral("sheetData"));
        excelsheet::startRow(sheet, 1, fieldCount);
        // The title cell is merged across the table, but a cell is written for each column so that
        // the style covers the whole width.
        for (int k = 1; k <= fieldCount; ++k) {
            sheet.writeStartElement(QStringLiteral("c"));
            sheet.writeAttribute(QStringLiteral("r"), getExcelLettersFromNumber(k) + QStringLiteral("1"));
            sheet.writeAttribute(QStringLiteral("s"), QStringLiteral("5"));
            sheet.writeAttribute(QStringLiteral("t"), QStringLiteral("s"));
            // A merged area shows its top left cell, so only A1 gets a value: shared string 0, the
            // title.
            if (k == 1)
                sheet.writeTextElement(QStringLiteral("v"), QStringLiteral("0"));
            sheet.writeEndElement();
        }
        sheet.writeEndElement();
        // Rows must stand in the part in ascending order, so the header goes between the title row
        // and the data.
        for (QDomElement row = sheetData.firstChildElement(); !row.isNull(); row = row.nextSiblingElement())
            writeElement(sheet, row);

        const int pageSize = 1000;
        // Rounded up: 2500 records make 3 pages, 2000 make 2 and none make 0.
        const int pageCount = unitCount / pageSize + (unitCount % pageSize ? 1 : 0);
        bool currentOrder = true;
        // The question is asked only for more than 1000 records, where sorted reading may become
        // slow. Hierarchical tables and units of purpose "part_table" keep the current order
        // without being asked.
        if (objectDataUnit && pageCount >= 2 && !tree
            && objectDataUnit->getObjectInfo().objectPurpose != QLatin1String("part_table"))
            currentOrder = askKeepCurrentOrder();
        systemUtils->setupWaitDialogProgress(QStringLiteral("Формирование строк"), unitCount);
        if (objectDataUnit) {
            const QStringList whereConditions = objectDataUnit->getWhereConditions();
            // The position of the keyset paging, the string index and the row counter are handed
            // over by reference, so that they carry on from page to page and through nested
            // levels.
            quint64 lastId = 0;
            QString lastView;
            int count = unitCount;
            int rowCounter = 0;
            int outlineLevel = 0;
            const bool notPrefilled = !objectDataUnit->isPrefilled();
            // Named rather than temporary, so that it lives to the end of this block and spans all
            // the page reads below.
            const excelkeyset::Snapshot snapshot;
            exportContentToExcel(sheet, strings, objectDataUnit, fields, selectedRows, whereConditions, lastId,
                                 lastView, count, stringIndex, rowCounter, outlineLevel, headerRows, pageSize,
                                 pageCount, currentOrder, notPrefilled, tree);
        }
        sheet.writeEndElement(); // sheetData

        // Merges follow the rows in the sheet format, which is why the header merges had to wait
        // until here.
        sheet.writeStartElement(QStringLiteral("mergeCells"));
        for (const QString &ref : {QStringLiteral("A1:") + lastLetters + QStringLiteral("1"),
                                   QStringLiteral("A2:") + lastLetters + QStringLiteral("2")}) {
            sheet.writeEmptyElement(QStringLiteral("mergeCell"));
            sheet.writeAttribute(QStringLiteral("ref"), ref);
        }
        for (QDomElement merge = mergeCells.firstChildElement(); !merge.isNull(); merge = merge.nextSiblingElement())
            writeElement(sheet, merge);
        systemUtils->setupWaitDialogProgress(QStringLiteral("Объединение подзаголовков"), lowerElements.size());
        // The last row of the header texts, without the number row, so that no leaf is merged over
        // its column number.
        const int lastHeaderRow = (numberRow ? headerRows - 1 : headerRows) + 2;
        for (int i = 0; i < lowerElements.size(); ++i) {
            const LowerHeaderElement &leaf = lowerElements.at(i);
            // With a last header row of 4, a leaf of column C left in row 3 gives C3:C4. A leaf
            // already in the last row needs no merge.
            if (leaf.row != lastHeaderRow) {
                const QString letters = getExcelLettersFromNumber(leaf.column);
                sheet.writeEmptyElement(QStringLiteral("mergeCell"));
                sheet.writeAttribute(QStringLiteral("ref"),
                                     QStringLiteral("%1%2:%1%3").arg(letters).arg(leaf.row).arg(lastHeaderRow));
            }
            systemUtils->refreshWaitDialog(i, true);
        }
        sheet.writeEndElement(); // mergeCells

        excelsheet::writePageSetup(sheet, QStringLiteral("portrait"));
        strings.writeEndElement();
        strings.writeEndDocument();
        sheet.writeEndElement();
        sheet.writeEndDocument();
        // A write that failed anywhere along the way shows up here, so the calls above need no
        // checks of their own.
        written = !sheet.hasError() && !strings.hasError();
    }
    // Both closed, each checked to its last byte.
    const bool sheetClosed = excelsheet::closePart(sheetFile);
    const bool stringsClosed = excelsheet::closePart(stringsFile);
    written = written && sheetClosed && stringsClosed;
    if (!written) {
        // Half-written parts are removed, so that no later step can pack them.
        removeGeneratedParts();
        systemUtils->hideWaitDialog(QString(), true);
        systemUtils->showErrorMessage(QStringLiteral("Не удалось записать временные файлы книги Excel в каталог %1.")
                                          .arg(QDir::toNativeSeparators(systemUtils->getTmpDir(true))));
        return false;
    }

    QString error;
    if (!packWorkbook(path, &error)) {
        systemUtils->hideWaitDialog(QString(), true);
        // A failure, told as one (it was an information box).
        systemUtils->showErrorMessage(QStringLiteral("Не удалось создать файл по указанному пути."), QString(), error);
        return false;
    }
    const int answer = systemUtils->showQuestionMessage(
        QStringLiteral("Показать/Открыть excel-файл?"), QString(), QString(), QString(),
        {QStringLiteral("Показать файл"), QStringLiteral("Открыть файл#default"), QStringLiteral("Продолжить#escape")}, 0,
        4, true);
    // Answers follow the button list: 0 shows the folder, 1 opens the file, and anything else just
    // ends. The result of either action is not checked, as the workbook already exists.
    if (answer == 0)
        showFileInFolder(path);
    else if (answer == 1)
        systemUtils->viewFile(QDir::toNativeSeparators(path), false);
    systemUtils->hideWaitDialog(QString(), true);
    return true;
}

// Writes the records of one unit page by page and calls itself for the children of group rows.
// stringIndex and rowCounter run on through all levels, so rows and strings keep a single
// numbering. lastId and lastView belong to one level, and outlineLevel is restored after each
// nested call.
void ExcelBase::exportContentToExcel(QXmlStreamWriter &sheetWriter, QXmlStreamWriter &stringsWriter,
                                     QPointer<ObjectDataUnit> &objectDataUnit, const QList<FieldInfo> &fields,
                                     const QList<uint> &selectedRows, const QStringList &whereConditions,
                                     quint64 &lastId, QString &lastView, int &recordCount, int &stringIndex,
                                     int &rowCounter, int &outlineLevel, const int &headerRows, const int &pageSize,
                                     const int &pageCount, const bool &currentOrder, const bool &notPrefilled,
                                     const bool &tree)
{
    if (!objectDataUnit || pageSize <= 0)
        return;
    // A unit held in memory cannot be re-read in another order: it is
    // written as it is, every record once.
    const bool keyset = !currentOrder && notPrefilled;
    const DataHelper::DataUnit *dataUnit = objectDataUnit->getDataUnit();
    const QString table = dataUnit ? dataUnit->tableMetaAlias : QString();
    const QString idAlias = dataUnit ? dataUnit->tableIdMetaAlias : QString();
    const QString viewAlias = dataUnit ? dataUnit->tableViewMetaAlias : QString();
    // The view takes part in the ordering only if the unit really has that field; otherwise the
    // pages go by id alone.
    const bool hasView = !viewAlias.isEmpty() && !objectDataUnit->getObjectField(viewAlias).isEmpty();
    // Used both in the sort order and in the condition for the next page. The two must stay the
    // same expression, or pages would skip or repeat records.
    const QString viewExpression = QStringLiteral("VIEW(%1.%2)").arg(table, viewAlias);
    const QString idExpression = QStringLiteral("%1.%2").arg(table, idAlias);

    // Selected row numbers refer to the order the unit has now; the keyset
    // pages read another order, so the selection is taken by record id.
    QSet<DBSerial> selectedIds;
    const bool bySelectedIds = keyset && !selectedRows.isEmpty();
    if (bySelectedIds) {
        // Has to run before the first page is read, since refresh replaces the records these row
        // numbers point to. Empty items are left out.
        for (uint row : selectedRows) {
            const ObjectDataUnit::DataItem item = objectDataUnit->getObjectDataItem(int(row), 1);
            if (!item.isEmpty())
                selectedIds.insert(item.getId());
        }
    }

    // Writes one record and, in a hierarchical table, everything below it. The sheet row is
    // headerRows + rowCounter + 3, so with one header row the first record lands in row 4. Odd
    // values of rowCounter get the second stripe style.
    auto writeOne = [&](ObjectDataUnit::DataItem &item, qint64 progress) {
        writeRecord(sheetWriter, stringsWriter, item, fields, headerRows + rowCounter + 3, rowCounter % 2 != 0,
                    outlineLevel, !keyset, stringIndex);
        systemUtils->refreshWaitDialog(progress, true);
        // Raised before the children are read, so that their rows follow the group row. It also
        // gives the child unit below a number of its own.
        ++rowCounter;
        if (!tree || !objectDataUnit || !objectDataHelper)
            return;
        // Only records flagged as groups can have children; the rest are done once their row is
        // written.
        if (!item.getDataField(QStringLiteral("ПризнакГруппы")).getValue().toBool())
            return;
        QPointer<ObjectDataUnit> children = objectDataHelper->getContentDataUnit(
            objectDataUnit->getObjectInfo(), objectDataUnit->getParentObjectInfo(),
            ObjectHelper::ObjectInfo(QStringLiteral("treeLevelDataUnit%1").arg(rowCounter)));
        if (!children)
            return;
        // Refreshed twice: first without conditions, after which the table name is read from the
        // unit, then with the condition that limits it to the children of this record. The
        // parent's table is the fallback name, and the parent's sort order is kept.
        children->refresh(QStringList(), QStringList(), QStringList(), QStringList(), true);
        const DataHelper::DataUnit *childUnit = children->getDataUnit();
        const QString childTable = childUnit ? childUnit->tableMetaAlias : table;
        children->refresh({QStringLiteral("%1.%2=%3")
                               .arg(childTable, QStringLiteral("ИдентификаторРодительскойЗаписи"))
                               .arg(item.getId())},
                          objectDataUnit->getSortOrders(), QStringList(), QStringList(), true);
        const int childCount = children->getDataItemsCount();
        if (childCount > 0) {
            ++outlineLevel;
            quint64 childLastId = 0;
            QString childLastView;
            const int childPages = childCount / 1000 + (childCount % 1000 ? 1 : 0);
            const int childPageSize = 1000;
            // The selection chose this group; its children all come with it.
            const QList<uint> noSelection;
            // The children's own conditions are passed on, so that the limit to this parent holds
            // in any further page read. Since tree is passed too, groups among the children open
            // their own children one outline level deeper.
            exportContentToExcel(sheetWriter, stringsWriter, children, fields, noSelection,
                                 children->getWhereConditions(), childLastId, childLastView, recordCount,
                                 stringIndex, rowCounter, outlineLevel, headerRows, childPageSize, childPages,
                                 currentOrder, notPrefilled, tree);
            --outlineLevel;
        }
        // Released as soon as its rows are written, so that units do not pile up over many groups.
        // The pointer is tested because the unit may already be gone.
        if (children)
            objectDataHelper->deleteObjectDataUnit(children, false, true);
    };

    for (int page = 0; page < pageCount && objectDataUnit; ++page) {
        if (!keyset) {
            // Page 1 with 1000 rows covers items 1000 to 1999. The unit and its count are tested
            // again on each step, as either may change while the export runs.
            for (int j = page * pageSize; objectDataUnit && j < objectDataUnit->getDataItemsCount()
                                          && j < (page + 1) * pageSize;
                 ++j) {
                // In this order the selected numbers are positions in the unit and can be compared
                // directly. Rows left out do not raise rowCounter, so the sheet has no gaps.
                if (!selectedRows.isEmpty() && !selectedRows.contains(uint(j)))
                    continue;
                ObjectDataUnit::DataItem item = objectDataUnit->getObjectDataItem(j, (page + 1) * pageSize - j);
                writeOne(item, j);
            }
            continue;
        }
        // Started afresh from the unit's conditions for each page, so that the limits of earlier
        // pages do not pile up.
        QStringList conditions = whereConditions;
        QStringList sortOrders;
        if (hasView) {
            // The id settles the order among equal views; without it a page break inside such a
            // run could lose or repeat records. The next page starts after the pair of last view
            // and last id.
            sortOrders << QStringLiteral("%1 ASC NULLS FIRST, %2 ASC").arg(viewExpression, idExpression);
            if (page > 0)
                conditions << excelkeyset::condition(viewExpression, idExpression, lastView, lastId);
        } else if (page > 0) {
            conditions << QStringLiteral("(%1 > %2)").arg(idExpression).arg(lastId);
        }
        objectDataUnit->refresh(conditions, sortOrders, QStringList(), QStringList(), true);
        for (int j = 0; objectDataUnit && j < objectDataUnit->getDataItemsCount(); ++j) {
            ObjectDataUnit::DataItem item = objectDataUnit->getObjectDataItem(j, pageSize - j);
            // The position is taken from the last record of a full page, before the selection is
            // checked. If it were taken only from written records, a page ending in unselected
            // rows would be read again in part. A shorter page leaves it unchanged.
            if (j == pageSize - 1) {
                lastId = item.getId();
                lastView = excelkeyset::viewOf(item, viewAlias);
            }
            // A record beyond the page size belongs to the next page, which starts after the
            // position just stored.
            if (j == pageSize)
                break;
            if (bySelectedIds && !selectedIds.contains(item.getId()))
                continue;
            // Progress counts the records read, skipped ones included: record 5 of page 2 reports
            // 2005.
            writeOne(item, qint64(pageSize) * page + j);
        }
    }
}
