// The result of a table comparison as a workbook: the source table, the
// target table or both side by side, each data cell styled by its row's
// compare state. The field lists and row records are those of the
// comparison models (tablescomparerows.h); a field without a view column
// (visibled false) has no workbook column either.
#include "excelbase.h"
#include "excelbase_p.h"

#include "log.h"
#include "systemutils.h"
#include "tablescomparerows.h"

#include <QBuffer>
#include <QFile>
#include <QTextStream>
#include <QXmlStreamWriter>

namespace {

using RowsInfo = CompareRowInfos;
using Columns = CompareFieldList;
using Data = QVector<QVector<QString>>;

// One worksheet column, planned before anything is written. Header cells, column widths and data
// cells are produced from the same list, so they stay aligned.
struct SheetColumn
{
    QString caption;
    int width = 0;
    QString headerStyle;
    // The cell index of the column's field in a data row (-1: separator).
    int field = -1;
};

// Null data and indexes out of range give an empty string instead of an invalid access. The
// separator's field of -1 is thus harmless, and a short row reads as if it were padded with empty
// cells.
QString cellText(const Data *data, int row, int column)
{
    if (!data || row < 0 || row >= data->size() || column < 0 || column >= data->at(row).size())
        return QString();
    return data->at(row).at(column);
}

// The cell style of a data cell of a row in the given state.
QString stateStyle(const RowsInfo *rowsInfo, int dataRow, int column, const Data *data, const Data *otherData)
{
    // Without row infos, or for a row that has no entry in them, a default info is used, so the
    // style follows the state that default carries.
    const TablesCompareModelRowsInfo info = rowsInfo ? rowsInfo->value(dataRow) : TablesCompareModelRowsInfo();
    switch (info.state) {
    case StateModified:
        // In a modified row the cells that really differ from the paired row get "21" and the rest
        // "18". The same field index is used in both tables, so the comparison relies on matching
        // field order. Example: a row ("5", "abc") paired with ("5", "abd") gives "18" for field 0
        // and "21" for field 1.
        if (info.pairedRow != -1 && cellText(data, dataRow, column) != cellText(otherData, info.pairedRow, column))
            return QStringLiteral("21");
        return QStringLiteral("18");
    case StateAdded:
        return QStringLiteral("19");
    case StateDelited:
        return QStringLiteral("20");
    default:
        return QStringLiteral("17");
    }
}

// Largest display position in a map of position to data row. The hash is unordered, so the keys
// have to be scanned. A null or empty map gives -1, which keeps a loop running up to it from
// starting.
int lastPosition(const QHash<int, int> *map)
{
    int last = -1;
    if (map) {
        for (auto it = map->constBegin(); it != map->constEnd(); ++it)
            last = qMax(last, it.key());
    }
    return last;
}

void logMessage(const char *text)
{
    ZV_LOG(Log::Messages) << text;
}

} // namespace

// Tells whether the row shown at a display position passes the filter: the position is turned into
// a data row, then into that row's state. A position absent from the map falls back to data row 0,
// so a caller that needs to know whether the position is occupied must ask the map itself, as the
// side-by-side branch of the export does.
bool ExcelBase::tableCompareIsFilter(int row, const QHash<int, TablesCompareModelRowsInfo> *rowsInfo,
                                     const QHash<int, int> *rowMap, uchar filter)
{
    const int dataRow = rowMap ? rowMap->value(row, 0) : 0;
    const int state = rowsInfo ? rowsInfo->value(dataRow).state : int(StateNone);
    // Unlike the model's filter, a state outside 0..3 is never written.
    if (state < StateNone || state > StateDelited)
        return false;
    return compareStatePasses(state, filter);
}

// Plans the columns and the row count first, then writes worksheet cells and shared strings in
// step, and finally packs the parts into the workbook. Kind 1 exports the source table, 2 the
// target, 3 both with a separator column between them. Returns false on failure and on
// cancellation; an error message is shown just for failure.
bool ExcelBase::exportTablesCompareToExcel(const QString &fileName, int exportKind, uchar filter, bool emptyRows,
                                           int identicalCount, int differingCount, int onlyInTargetCount,
                                           int onlyInSourceCount, const QVector<QVector<QString>> *sourceData,
                                           const QVector<QVector<QString>> *targetData, const void *sourceColumns,
                                           const void *targetColumns, const void *sourceRowsInfo,
                                           const void *targetRowsInfo, QHash<int, int> *sourceRowMap,
                                           QHash<int, int> *targetRowMap)
{
    // The wait dialog opened here has to be closed on each way out: fail, cancel and the
    // successful end all do so.
    systemUtils->showWaitDialog(true, false);
    logMessage("ExcelBase : Начат зкспорт таблиц в Excel");
    // The casts from void pointers are unchecked, so the caller must pass exactly CompareFieldList
    // and CompareRowInfos objects. Null is tolerated for these four.
    const auto *sourceCols = static_cast<const Columns *>(sourceColumns);
    const auto *targetCols = static_cast<const Columns *>(targetColumns);
    const auto *sourceInfo = static_cast<const RowsInfo *>(sourceRowsInfo);
    const auto *targetInfo = static_cast<const RowsInfo *>(targetRowsInfo);

    // The widened mask is used for choosing rows, while the row count below tests the caller's own
    // filter. Keep the two apart when changing either.
    uchar effective = filter;
    if (exportKind == 1)
        effective |= 4;
    else if (exportKind == 2)
        effective |= 8;

    QList<SheetColumn> columns;
    auto addColumns = [&columns](const Columns *list) {
        if (!list)
            return;
        for (int i = 0; i < list->size(); ++i) {
            const CompareField &field = list->at(i);
            // The index stored is the one in the full field list, not the one among visible
            // columns. With fields 0, 1, 2 and field 1 hidden, the sheet gets two columns reading
            // data cells 0 and 2. The width is divided as an integer, so 120 becomes 24.
            if (field.visibled)
                columns.append({field.name, field.width / 5,
                                field.type == FieldKey ? QStringLiteral("22") : QStringLiteral("2"), i});
        }
    };
    if (exportKind == 1 || exportKind == 3)
        addColumns(sourceCols);
    // Taken before the separator is added, so it is also the zero-based index of the separator in
    // a side-by-side export.
    const int sourceColumnCount = columns.size();
    if (exportKind == 3)
        columns.append({QString(), 1, QStringLiteral("2"), -1});
    if (exportKind == 2 || exportKind == 3)
        addColumns(targetCols);
    const int columnCount = columns.size();

    auto bit = [filter](int mask, int count) { return (filter & mask) ? count : 0; };
    // Rows expected below the header; the dimension, the string totals and the progress range are
    // fixed from it before a row is written. Example with all filter bits set: 10 identical, 2
    // differing, 3 only in the target, 5 only in the source. Side by side that is 20 rows with
    // emptyRows, and 12 + max(3, 5) = 17 without, as unmatched rows of both sides then share
    // lines. An unknown kind leaves 0, so no data row is written.
    int rowCount = 0;
    if (exportKind == 1)
        rowCount = bit(1, identicalCount) + bit(2, differingCount) + bit(8, onlyInSourceCount)
                   + (emptyRows ? onlyInTargetCount : 0);
    else if (exportKind == 2)
        rowCount = bit(1, identicalCount) + bit(2, differingCount) + bit(4, onlyInTargetCount)
                   + (emptyRows ? onlyInSourceCount : 0);
    else if (exportKind == 3)
        rowCount = bit(1, identicalCount) + bit(2, differingCount)
                   + (emptyRows ? bit(4, onlyInTargetCount) + bit(8, onlyInSourceCount)
                                : qMax(bit(4, onlyInTargetCount), bit(8, onlyInSourceCount)));

    systemUtils->setupWaitDialogProgress(QStringLiteral("Выгружаем данные в Excel"), 2 * qint64(rowCount));
    qint64 progress = 0;
    auto fail = [](const QString &detail) {
        systemUtils->hideWaitDialog(QString(), true);
        systemUtils->showErrorMessage(QStringLiteral("Не удалось создать файл по указанному пути."), QString(), detail);
        logMessage("ExcelBase : Экспорт таблиц в Excel не выполнен");
        return false;
    };
    // Checked before the old parts are removed or new ones created, so a table that is too wide
    // touches no file.
    if (columnCount > maxColumns)
        return fail(QStringLiteral("Лист Excel вмещает не более %1 столбцов.").arg(maxColumns));
    if (!removeGeneratedParts() || !createStylesFile(fileName, QList<FieldInfo>(), QList<QStandardItem *>()))
        return fail(QStringLiteral("Не удалось записать временные файлы книги Excel."));
    QFile sheetFile(sheetPartPath());
    if (!sheetFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("Не удалось записать временные файлы книги Excel."));

    // The shared strings grow in memory while the worksheet goes straight to its file, since both
    // are produced by the same pass over the cells.
    QByteArray stringsBytes;
    QBuffer stringsBuffer(&stringsBytes);
    stringsBuffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter strings(&stringsBuffer);
    excelsheet::startSharedStrings(strings);
    // Strings are not deduplicated: each cell, header and blank ones included, adds its own entry,
    // so both totals are equal. For 5 columns and 10 rows that is 5 * 11 = 55. The cast keeps the
    // product from overflowing int.
    const QString total = QString::number(qint64(columnCount) * (rowCount + 1));
    strings.writeAttribute(QStringLiteral("count"), total);
    strings.writeAttribute(QStringLiteral("uniqueCount"), total);

    QXmlStreamWriter sheet(&sheetFile);
    excelsheet::startWorksheet(sheet);
    const QString lastLetters = getExcelLettersFromNumber(columnCount);
    sheet.writeEmptyElement(QStringLiteral("dimension"));
    sheet.writeAttribute(QStringLiteral("ref"), columnCount > 0 ? QStringLiteral("A1:%1%2").arg(lastLetters).arg(rowCount + 1)
                                                               : QStringLiteral("A1"));
    excelsheet::writeHeaderPane(sheet);
    excelsheet::writeSheetFormat(sheet);
    // The worksheet format does not allow a cols element without a col inside, so it is left out
    // when there are no columns.
    if (columnCount > 0) {
        sheet.writeStartElement(QStringLiteral("cols"));
        for (int i = 0; i < columnCount; ++i)
            excelsheet::writeColumn(sheet, i + 1, columns.at(i).width);
        sheet.writeEndElement();
    }
    sheet.writeStartElement(QStringLiteral("sheetData"));
    int stringIndex = 0;
    // The cell holds the index of its text, not the text. The index is right just because the
    // string is appended in the same call; writing to one of the two streams elsewhere would shift
    // all later cells to wrong texts.
    auto writeCell = [&](int column, int row, const QString &style, const QString &text) {
        sheet.writeStartElement(QStringLiteral("c"));
        sheet.writeAttribute(QStringLiteral("r"), getExcelLettersFromNumber(column) + QString::number(row));
        sheet.writeAttribute(QStringLiteral("t"), QStringLiteral("s"));
        sheet.writeAttribute(QStringLiteral("s"), style);
        sheet.writeTextElement(QStringLiteral("v"), QString::number(stringIndex++));
        sheet.writeEndElement();
        excelsheet::writeSharedString(strings, text);
    };
    auto startRow = [&](int row) { excelsheet::startRow(sheet, row, columnCount); };
    // Both the worksheet and the shared strings count a step per row.
    auto advance = [&]() {
        for (int step = 0; step < 2; ++step) {
            ++progress;
            if (progress % 500 == 0 && !systemUtils->refreshWaitDialog(progress, true))
                return false;
        }
        return true;
    };
    auto cancel = [&]() {
        sheetFile.close();
        systemUtils->hideWaitDialog(QString(), true);
        logMessage("ExcelBase : Экспорт таблиц в Excel отменен");
        return false;
    };

    if (!advance())
        return cancel();
    startRow(1);
    for (int i = 0; i < columnCount; ++i)
        writeCell(i + 1, 1, columns.at(i).headerStyle, columns.at(i).caption);
    sheet.writeEndElement();

    const int sourceWidth = sourceCols ? sourceColumnCount : 0;
    const int lastPos = qMax(lastPosition(sourceRowMap), lastPosition(targetRowMap));
    int written = 0;
    // Positions run in display order. The limit on written rows keeps the sheet within the
    // dimension and totals already declared.
    for (int position = 0; written < rowCount && position <= lastPos; ++position) {
        const bool inSource = tableCompareIsFilter(position, sourceInfo, sourceRowMap, effective);
        const bool inTarget = tableCompareIsFilter(position, targetInfo, targetRowMap, effective);
        bool take = false;
        if (exportKind == 1)
            take = inSource;
        else if (exportKind == 2)
            take = inTarget;
        else if (exportKind == 3)
            take = inSource || inTarget;
        else
            take = true;
        if (!take)
            continue;
        if (!advance())
            return cancel();
        // Row 1 is the header, and numbering follows the written rows rather than the positions,
        // so skipped positions leave no gaps.
        const int row = written + 2;
        startRow(row);
        if (exportKind == 1 || exportKind == 2) {
            const bool source = exportKind == 1;
            const QHash<int, int> *map = source ? sourceRowMap : targetRowMap;
            const int dataRow = map ? map->value(position, 0) : 0;
            const Data *data = source ? sourceData : targetData;
            const Data *other = source ? targetData : sourceData;
            for (int column = 0; column < columnCount; ++column) {
                const int field = columns.at(column).field;
                writeCell(column + 1, row, stateStyle(source ? sourceInfo : targetInfo, dataRow, field, data, other),
                          cellText(data, dataRow, field));
            }
        } else if (exportKind == 3) {
            // The map must really contain the position, because the lookup below yields data row 0
            // for an absent one. A side without a row here gets blank cells in style "0".
            const bool sourceRow = sourceRowMap && sourceRowMap->contains(position) && inSource;
            const bool targetRow = targetRowMap && targetRowMap->contains(position) && inTarget;
            const int sourceDataRow = sourceRowMap ? sourceRowMap->value(position, 0) : 0;
            const int targetDataRow = targetRowMap ? targetRowMap->value(position, 0) : 0;
            for (int column = 0; column < columnCount; ++column) {
                const int field = columns.at(column).field;
                // With 3 source and 2 target columns, indexes 0 to 2 are source, 3 is the
                // separator, and 4 and 5 are target.
                if (column < sourceWidth) {
                    writeCell(column + 1, row,
                              sourceRow ? stateStyle(sourceInfo, sourceDataRow, field, sourceData, targetData)
                                        : QStringLiteral("0"),
                              sourceRow ? cellText(sourceData, sourceDataRow, field) : QString());
                } else if (column == sourceWidth) {
                    writeCell(column + 1, row, QStringLiteral("2"), QString());
                } else {
                    writeCell(column + 1, row,
                              targetRow ? stateStyle(targetInfo, targetDataRow, field, targetData, sourceData)
                                        : QStringLiteral("0"),
                              targetRow ? cellText(targetData, targetDataRow, field) : QString());
                }
            }
        }
        sheet.writeEndElement();
        ++written;
    }
    sheet.writeEndElement(); // sheetData
    excelsheet::writePageSetup(sheet, QStringLiteral("landscape"));
    strings.writeEndElement();
    strings.writeEndDocument();
    sheet.writeEndElement();
    sheet.writeEndDocument();
    // The file is closed before the writer's error state is combined in, so it is closed even
    // after a failed write.
    const bool sheetClosed = excelsheet::closePart(sheetFile);
    const bool sheetWritten = !sheet.hasError() && sheetClosed;

    QFile stringsFile(sharedStringsPartPath());
    bool stringsWritten = stringsFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (stringsWritten)
        stringsWritten = stringsFile.write(stringsBytes) == stringsBytes.size();
    // closePart stands on the left of && so that it runs even if opening or writing has failed.
    stringsWritten = excelsheet::closePart(stringsFile) && stringsWritten;
    if (!sheetWritten || !stringsWritten) {
        removeGeneratedParts();
        return fail(QStringLiteral("Не удалось записать временные файлы книги Excel."));
    }
    QString error;
    // Packing comes last, since both parts must be complete and closed on disk by then; its own
    // error text becomes the detail of the message.
    if (!packWorkbook(fileName, &error))
        return fail(error);
    systemUtils->hideWaitDialog(QString(), true);
    logMessage("ExcelBase : Экспорт таблиц в Excel закончен");
    return true;
}
