// The "excelHelper" script module: ExcelDocObject, a workbook of the zvxlsx
// layer with cell, sheet, size, merge and defined-name methods, and the
// block operations that fill workbook templates (a range read with its
// values, formats and sizes, placeholders "#name#" replaced, the block
// written again elsewhere).
#include "filescriptmodules.h"
#include "filewriter.h"
#include "log.h"

#include "excelformatscriptobject.h"
#include "xlsxcell.h"
#include "xlsxcellrange.h"
#include "xlsxdocument.h"
#include "xlsxstyles.h"
#include "xlsxworkbook.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValueIterator>
#include <QVariantMap>

using namespace zvscriptobjects;

namespace {

// Runs for "new ExcelDocObject(path)". A path that names an existing file opens that workbook; no
// path, or one where no file is found, gives a new workbook and no error, so a script that needs
// the file must check for it beforehand.
QScriptValue docConstructor(QScriptContext *context, QScriptEngine *engine)
{
    // The call must come first: without "new" there is no fresh object in thisObject() to carry
    // the document.
    QScriptValue error;
    if (refuseCallWithoutNew(context, &error))
        return error;
    const QScriptValue argument = context->argument(0);
    // Undefined and null are tested before toString(), which would turn them into the texts
    // "undefined" and "null" and so into file names.
    const QString path = argument.isUndefined() || argument.isNull() ? QString() : argument.toString();
    ExcelDocPointer document(!path.isEmpty() && QFileInfo(path).isFile() ? new QXlsx::Document(path)
                                                                           : new QXlsx::Document());
    // The document pointer is put into the object that "new" made rather than into another one, so
    // the methods called on that object find it again through thisDocument.
    return engine->newVariant(context->thisObject(), QVariant::fromValue(document));
}

// A format object handed to a script; the script's collector releases it.
QScriptValue formatObject(QScriptEngine *engine, const QXlsx::Format &format)
{
    // Each call makes a new object holding its own copy of the format, so two cells read with
    // equal formats can be changed apart from each other.
    return engine->newQObject(new ExcelFormatScriptObject(format), QScriptEngine::ScriptOwnership);
}

// The format a cell map carries, a default one when it carries none.
QXlsx::Format formatOfCellMap(const QScriptValue &map)
{
    // The format may arrive in several wrappings, tried in turn: a script object around a QObject,
    // as formatObject makes it, then a variant with the typed pointer, then a variant with a plain
    // QObject pointer. A missing property passes through all three and ends as a null pointer.
    const QScriptValue value = map.property(QStringLiteral("cellFormat"));
    QObject *object = value.toQObject();
    if (!object) {
        const QVariant variant = value.toVariant();
        object = variant.value<ExcelFormatScriptObject *>();
        if (!object)
            object = variant.value<QObject *>();
    }
    // The cast checks the real class, so some other QObject stored under "cellFormat" counts as no
    // format. It accepts null as well, which is why no test stands before it.
    if (auto *format = qobject_cast<ExcelFormatScriptObject *>(object))
        return format->format();
    return QXlsx::Format();
}

// Makes the text shown for a date or time cell; cellMap calls it only when isDateTime() holds.
QString cellView(const QXlsx::Cell *cell)
{
    // The cell's number format index picks one of three patterns: 14 gives the date, 21 the time,
    // and any other index both. For 5 March 2024, 14:30, index 14 gives "05.03.2024" and index 22
    // gives "05.03.2024 14:30:00". In Qt patterns MM is the month and mm the minutes, so the case
    // of the letters matters.
    const int index = cell->format().numberFormatIndex();
    const QString pattern = index == 14   ? QStringLiteral("dd.MM.yyyy")
                            : index == 21 ? QStringLiteral("hh:mm:ss")
                                          : QStringLiteral("dd.MM.yyyy hh:mm:ss");
    return cell->dateTime().toString(pattern);
}

// Builds the script's picture of one cell. The property names are shared with formatOfCellMap,
// writeRangeList and replacePlaceholders, so a rename has to be made in all of them. withView is
// set for a single cell read and left out for blocks, where the display text is not written back.
QScriptValue cellMap(QScriptEngine *engine, QXlsx::Document *document, int row, int column, bool withView)
{
    QScriptValue map = engine->newObject();
    const QXlsx::Cell *cell = document->cellAt(row, column);
    if (cell) {
        // The value is converted once and serves both properties, so for a cell that is no date or
        // time cellView equals cellValue.
        const QScriptValue value = engine->toScriptValue(cell->value());
        map.setProperty(QStringLiteral("cellValue"), value);
        if (withView)
            map.setProperty(QStringLiteral("cellView"),
                            cell->isDateTime() ? QScriptValue(cellView(cell)) : value);
        map.setProperty(QStringLiteral("cellFormat"), formatObject(engine, cell->format()));
    } else {
        // A position without a cell gets the same properties with an empty text and a default
        // format, so a script can read or change the map without testing for null first.
        map.setProperty(QStringLiteral("cellValue"), QString());
        if (withView)
            map.setProperty(QStringLiteral("cellView"), QString());
        map.setProperty(QStringLiteral("cellFormat"), formatObject(engine, QXlsx::Format()));
    }
    // The position is information for the script. The write functions do not read it, so a map can
    // be written to a different cell unchanged.
    map.setProperty(QStringLiteral("row"), row);
    map.setProperty(QStringLiteral("column"), column);
    return map;
}

// The four bounds a range argument names: "range" with four numbers,
// "formula" with a range text, "defineName" with a defined name whose
// formula is "sheet!range"; anything else reads row 0, column 0.
QXlsx::CellRange resolveRange(QScriptContext *context, QXlsx::Document *document)
{
    // kind and subject are changeable because a defined name is first rewritten as a "formula"
    // request and then takes the same path as one given directly.
    QString kind = context->argument(0).toString();
    QString subject = context->argument(1).toString();
    if (kind == QLatin1String("defineName")) {
        // A formula "Sheet1!A1:B3" splits into "Sheet1" and "A1:B3", and the second part becomes
        // the range of rows 1 to 3 and columns 1 to 2. The sheet part is not used: the caller
        // reads from the sheet the document has selected, so a script selects the right one
        // beforehand.
        const QStringList parts = document->getDefineNameFormulaByName(subject).split(QLatin1Char('!'));
        // A formula without "!" leaves kind as "defineName", which matches neither test below and
        // ends in the fallback range.
        if (parts.size() >= 2) {
            kind = QStringLiteral("formula");
            subject = parts.at(1);
        }
    }
    if (kind == QLatin1String("formula")) {
        const QXlsx::CellRange range(subject);
        return range;
    }
    // The four numbers follow the order first row, first column, last row, last column.
    if (kind == QLatin1String("range"))
        return QXlsx::CellRange(context->argument(1).toInt32(), context->argument(2).toInt32(),
                                context->argument(3).toInt32(), context->argument(4).toInt32());
    // First and last are equal here, so rangeList still answers with one row of one cell, not with
    // an empty array.
    return QXlsx::CellRange(0, 0, 0, 0);
}

// Reads a block as an array of rows, each an array of cell maps. Array indexes start at 0 while
// the maps keep sheet positions: for rows 5 to 6 and columns 2 to 3, rows[0][1] is the cell in row
// 5, column 3. Each cell gets its own format object, so the cost grows with the area of the range.
QScriptValue rangeList(QScriptEngine *engine, QXlsx::Document *document, const QXlsx::CellRange &range)
{
    QScriptValue rows = engine->newArray();
    // A range whose last row lies above its first gives an empty array, which the write functions
    // accept and treat as nothing to do.
    if (range.lastRow() < range.firstRow())
        return rows;
    quint32 t = 0;
    for (int row = range.firstRow(); row <= range.lastRow(); ++row, ++t) {
        QScriptValue cells = engine->newArray();
        quint32 i = 0;
        for (int column = range.firstColumn(); column <= range.lastColumn(); ++column, ++i)
            cells.setProperty(i, cellMap(engine, document, row, column, false));
        rows.setProperty(t, cells);
    }
    return rows;
}

// Reads the row heights and column widths of a block, in sheet order, into the shape that
// writeRangeSizes expects. The cells themselves are left to rangeList.
QScriptValue rangeSizes(QScriptEngine *engine, QXlsx::Document *document, const QXlsx::CellRange &range)
{
    QScriptValue rows = engine->newArray();
    quint32 i = 0;
    for (int row = range.firstRow(); row <= range.lastRow(); ++row, ++i) {
        const double height = document->rowHeight(row);
        QScriptValue entry = engine->newObject();
        // A stored height of 0 is reported as 15, as getRowHeight does, so that writing the block
        // elsewhere does not set rows to height 0. The target rows then get 15 as a height of
        // their own.
        entry.setProperty(QStringLiteral("height"), height == 0 ? 15.0 : height);
        entry.setProperty(QStringLiteral("rowNumber"), row);
        rows.setProperty(i, entry);
    }
    QScriptValue columns = engine->newArray();
    i = 0;
    for (int column = range.firstColumn(); column <= range.lastColumn(); ++column, ++i) {
        const double width = document->columnWidth(column);
        QScriptValue entry = engine->newObject();
        // The same substitution for columns, with 8.43 in place of 0; getColumnWidth uses the same
        // number, and the two should stay equal.
        entry.setProperty(QStringLiteral("width"), width == 0 ? 8.43 : width);
        entry.setProperty(QStringLiteral("columnNumber"), column);
        columns.setProperty(i, entry);
    }
    QScriptValue sizes = engine->newObject();
    sizes.setProperty(QStringLiteral("rows"), rows);
    sizes.setProperty(QStringLiteral("columns"), columns);
    return sizes;
}

// Answers 0 for anything that is not an array, including a missing property. The loops over blocks
// rely on this: a row that a script set to null or left out is passed over.
quint32 lengthOf(const QScriptValue &array)
{
    return array.isArray() ? array.property(QStringLiteral("length")).toUInt32() : 0;
}

// Writes a block with its top left cell at firstRow, firstColumn. The place of a cell follows from
// its array indexes, not from the row and column in its map: with the corner at row 20, column 3,
// rows[1][2] goes to row 21, column 5.
void writeRangeList(QXlsx::Document *document, const QScriptValue &rows, int firstRow, int firstColumn)
{
    const quint32 rowCount = lengthOf(rows);
    for (quint32 t = 0; t < rowCount; ++t) {
        const QScriptValue cells = rows.property(t);
        const quint32 cellCount = lengthOf(cells);
        for (quint32 i = 0; i < cellCount; ++i) {
            const QScriptValue map = cells.property(i);
            // The format goes in together with the value, so a map without "cellFormat" writes its
            // cell with a default format.
            document->write(firstRow + int(t), firstColumn + int(i),
                            map.property(QStringLiteral("cellValue")).toVariant(), formatOfCellMap(map));
        }
    }
}

// Counterpart of rangeSizes. Entries are applied by index and rowNumber and columnNumber are
// ignored: a block read from rows 10 to 12 and written at 20 sets rows 20 to 22. A missing "rows"
// or "columns" leaves that direction untouched.
void writeRangeSizes(QXlsx::Document *document, const QScriptValue &sizes, int firstRow, int firstColumn)
{
    const QScriptValue rows = sizes.property(QStringLiteral("rows"));
    const quint32 rowCount = lengthOf(rows);
    for (quint32 i = 0; i < rowCount; ++i)
        document->setRowHeight(firstRow + int(i), rows.property(i).property(QStringLiteral("height")).toNumber());
    const QScriptValue columns = sizes.property(QStringLiteral("columns"));
    const quint32 columnCount = lengthOf(columns);
    for (quint32 i = 0; i < columnCount; ++i)
        document->setColumnWidth(firstColumn + int(i),
                                 columns.property(i).property(QStringLiteral("width")).toNumber());
}

// Placeholders applied in name order: a cell that is exactly "#name#"
// takes the value itself (with its type); otherwise every occurrence is
// replaced by the value's text and the cell becomes text.
QScriptValue replacePlaceholders(QScriptEngine *engine, const QScriptValue &rows, const QScriptValue &placeholders)
{
    // A QVariantMap keeps its keys sorted, and this is where the name order comes from; the order
    // in which the script added the names plays no part.
    const QVariantMap map = placeholders.toVariant().toMap();
    QScriptValue result = engine->newArray();
    const quint32 rowCount = lengthOf(rows);
    for (quint32 t = 0; t < rowCount; ++t) {
        const QScriptValue cells = rows.property(t);
        QScriptValue newCells = engine->newArray();
        const quint32 cellCount = lengthOf(cells);
        for (quint32 i = 0; i < cellCount; ++i) {
            const QScriptValue cell = cells.property(i);
            // The caller's cell map is not changed. Its properties are copied one level deep, so a
            // cellFormat object is the same one in the source and in the result, and a setter
            // called on it shows in both.
            QScriptValue copy = engine->newObject();
            QScriptValueIterator it(cell);
            while (it.hasNext()) {
                it.next();
                copy.setProperty(it.name(), it.value());
            }
            // value carries over from one placeholder to the next, so a replacement can itself
            // hold a placeholder whose name sorts later. With a = "#b#" and b = 5, the cell "#a#"
            // becomes "#b#" and then 5; with a = 5 and b = "#a#", the cell "#b#" stops at "#a#".
            QScriptValue value = copy.property(QStringLiteral("cellValue"));
            for (auto p = map.cbegin(); p != map.cend(); ++p) {
                const QString placeholder = QStringLiteral("#%1#").arg(p.key());
                const QString text = value.toString();
                if (text == placeholder) {
                    value = engine->toScriptValue(p.value());
                } else {
                    // Works on part of a text: with sum = 12.5 the cell "Total #sum#" becomes
                    // "Total 12.5". replace() changes the string in place, hence the copy.
                    QString replaced = text;
                    replaced.replace(placeholder, p.value().toString());
                    value = QScriptValue(replaced);
                }
            }
            copy.setProperty(QStringLiteral("cellValue"), value);
            newCells.setProperty(i, copy);
        }
        result.setProperty(t, newCells);
    }
    return result;
}

// Finds the document that docConstructor stored in the object the method was called on. A null
// result means that error holds the thrown exception and the caller must return it at once; this
// happens when a script borrows a method for some other object.
ExcelDocPointer thisDocument(QScriptContext *context, QScriptValue *error)
{
    ExcelDocPointer document = pointerOf<ExcelDocPointer>(context->thisObject());
    if (!document)
        *error = context->throwError(QScriptContext::TypeError,
                                     QStringLiteral("this object is not an ExcelDocPointer"));
    return document;
}

// Defines one native function and takes care of the check on "this", so a body can use context,
// engine and a non-null doc. The body is variadic because braces do not shield commas from the
// preprocessor: a comma outside parentheses would otherwise split it into several arguments. A
// body must end in a return on every path.
#define DOC_METHOD(fname, ...)                                                                                      \
    QScriptValue fname(QScriptContext *context, QScriptEngine *engine)                                               \
    {                                                                                                                \
        Q_UNUSED(engine)                                                                                             \
        QScriptValue error;                                                                                          \
        const ExcelDocPointer doc = thisDocument(context, &error);                                                   \
        if (!doc)                                                                                                    \
            return error;                                                                                            \
        __VA_ARGS__                                                                                                  \
    }

// An argument the script left out is undefined and arrives as the text "undefined", not as an
// empty string.
QString text(QScriptContext *context, int index)
{
    return context->argument(index).toString();
}

// A missing argument or one that is no number becomes 0, and a fraction is cut off: 2.9 gives 2.
int number(QScriptContext *context, int index)
{
    return context->argument(index).toInt32();
}

// The usual order for a template is getRangeData, then replaceRangeDataPlaceholders for each copy,
// then setRangeData at the copy's place. The range readers take their arguments as resolveRange
// describes, while the setters take the block first and then the row and column of its top left
// cell. Formats of columns and rows go in and out as shared pointer handles, unlike those in cell
// maps; when no handle is found, a default format is set. mergeCells keeps the top left cell's
// format and centres it both ways.
DOC_METHOD(addSheet, return QScriptValue(doc->addSheet(text(context, 0)));)
DOC_METHOD(deleteSheet, return QScriptValue(doc->deleteSheet(text(context, 0)));)
DOC_METHOD(selectSheet, return QScriptValue(doc->selectSheet(text(context, 0)));)
DOC_METHOD(readCell, return cellMap(engine, doc.data(), number(context, 0), number(context, 1), true);)
DOC_METHOD(writeCell, {
    const QScriptValue map = context->argument(0);
    return QScriptValue(doc->write(number(context, 1), number(context, 2),
                                   map.property(QStringLiteral("cellValue")).toVariant(), formatOfCellMap(map)));
})
DOC_METHOD(saveAs, {
    const QString path = text(context, 0);
    // Written beside the file and renamed over it once whole: a file the
    // disk refuses is a false answer and a workbook it was to replace stays
    // as it was (opened for writing first, it was emptied before the save).
    FileWriter writer(path);
    if (!writer.open())
        return context->throwError(QStringLiteral("can not open file: %1").arg(path));
    QBuffer package;
    package.open(QIODevice::WriteOnly);
    const bool saved = doc->saveAs(&package) && writer.write(package.data()) && writer.commit();
    if (!saved)
        ZV_LOG(Log::ErrorMessages) << "ExcelDocObject::saveAs:" << writer.errorString();
    return QScriptValue(saved);
})
DOC_METHOD(defineName, return QScriptValue(doc->defineName(text(context, 0), text(context, 1), text(context, 2),
                                                           text(context, 3)));)
DOC_METHOD(getDefineNameFormulaByName, return QScriptValue(doc->getDefineNameFormulaByName(text(context, 0)));)
DOC_METHOD(getRangeList, return rangeList(engine, doc.data(), resolveRange(context, doc.data()));)
DOC_METHOD(getRangeSizes, return rangeSizes(engine, doc.data(), resolveRange(context, doc.data()));)
DOC_METHOD(getRangeData, {
    const QXlsx::CellRange range = resolveRange(context, doc.data());
    QScriptValue data = engine->newObject();
    data.setProperty(QStringLiteral("rowList"), rangeList(engine, doc.data(), range));
    data.setProperty(QStringLiteral("rangeSizes"), rangeSizes(engine, doc.data(), range));
    return data;
})
DOC_METHOD(setRangeList, {
    writeRangeList(doc.data(), context->argument(0), number(context, 1), number(context, 2));
    return QScriptValue(true);
})
DOC_METHOD(setRangeSizes, {
    writeRangeSizes(doc.data(), context->argument(0), number(context, 1), number(context, 2));
    return QScriptValue(true);
})
DOC_METHOD(setRangeData, {
    const QScriptValue data = context->argument(0);
    writeRangeList(doc.data(), data.property(QStringLiteral("rowList")), number(context, 1), number(context, 2));
    writeRangeSizes(doc.data(), data.property(QStringLiteral("rangeSizes")), number(context, 1),
                    number(context, 2));
    return QScriptValue(true);
})
DOC_METHOD(replaceRangeListPlaceholders,
           return replacePlaceholders(engine, context->argument(0), context->argument(1));)
DOC_METHOD(replaceRangeDataPlaceholders, {
    // A copy to the block's depth, made through a variant (its sizes and
    // any entry of the caller's own are new objects): the caller's block
    // stays as it was, ready for the next copy. The rows are made anew
    // below.
    const QScriptValue source = context->argument(0);
    QScriptValue data = engine->newObject();
    if (source.isObject()) {
        // rowList is skipped in this loop because the statement after it fills that property from
        // the source block. A source that is no object never gets here, and the result is then a
        // block with an empty rowList.
        QScriptValueIterator it(source);
        while (it.hasNext()) {
            it.next();
            if (it.name() != QLatin1String("rowList"))
                data.setProperty(it.name(), engine->toScriptValue(it.value().toVariant()));
        }
    }
    data.setProperty(QStringLiteral("rowList"),
                     replacePlaceholders(engine, source.property(QStringLiteral("rowList")), context->argument(1)));
    return data;
})
DOC_METHOD(firstRow, return QScriptValue(doc->dimension().firstRow());)
DOC_METHOD(lastRow, return QScriptValue(doc->dimension().lastRow());)
DOC_METHOD(firstColumn, return QScriptValue(doc->dimension().firstColumn());)
DOC_METHOD(lastColumn, return QScriptValue(doc->dimension().lastColumn());)
DOC_METHOD(getDefaultFormat, return formatObject(engine, doc->workbook()->styles()->xfFormat(0));)
DOC_METHOD(getColumnFormat, {
    const ExcelFormatScriptObjectPointer handle(new ExcelFormatScriptObject(doc->columnFormat(number(context, 0))));
    return engine->newVariant(QVariant::fromValue(handle));
})
DOC_METHOD(setColumnFormat, {
    const auto handle = pointerOf<ExcelFormatScriptObjectPointer>(context->argument(1));
    return QScriptValue(doc->setColumnFormat(number(context, 0), handle ? handle->format() : QXlsx::Format()));
})
DOC_METHOD(getColumnWidth, {
    const double width = doc->columnWidth(number(context, 0));
    return QScriptValue(width == 0 ? 8.43 : width);
})
DOC_METHOD(setColumnWidth, return QScriptValue(doc->setColumnWidth(number(context, 0), number(context, 1)));)
DOC_METHOD(getRowFormat, {
    const ExcelFormatScriptObjectPointer handle(new ExcelFormatScriptObject(doc->rowFormat(number(context, 0))));
    return engine->newVariant(QVariant::fromValue(handle));
})
DOC_METHOD(setRowFormat, {
    const auto handle = pointerOf<ExcelFormatScriptObjectPointer>(context->argument(1));
    return QScriptValue(doc->setRowFormat(number(context, 0), handle ? handle->format() : QXlsx::Format()));
})
DOC_METHOD(getRowHeight, {
    const double height = doc->rowHeight(number(context, 0));
    return QScriptValue(height == 0 ? 15.0 : height);
})
DOC_METHOD(setRowHeight, return QScriptValue(doc->setRowHeight(number(context, 0), number(context, 1)));)
DOC_METHOD(mergeCells, {
    const int row = number(context, 0);
    const int column = number(context, 1);
    const QXlsx::Cell *cell = doc->cellAt(row, column);
    QXlsx::Format format = cell ? cell->format() : QXlsx::Format();
    format.setHorizontalAlignment(QXlsx::Format::AlignHCenter);
    format.setVerticalAlignment(QXlsx::Format::AlignVCenter);
    return QScriptValue(
        doc->mergeCells(QXlsx::CellRange(row, column, number(context, 2), number(context, 3)), format));
})
DOC_METHOD(unmergeCells, return QScriptValue(doc->unmergeCells(QXlsx::CellRange(
                             number(context, 0), number(context, 1), number(context, 2), number(context, 3))));)

} // namespace

ExcelScriptHelperModule::ExcelScriptHelperModule() : QObject(nullptr)
{
    registerTypes();
}

// Installs the constructor and its methods in the engine that the name value belongs to. A value
// without an engine, or any other name, is passed over without an error.
void ExcelScriptHelperModule::importObjects(const QScriptValue &_name)
{
    QScriptEngine *engine = _name.engine();
    // The engine is tested before the name is read. The comparison ignores case, so "excelObject"
    // and "ExcelObject" both match.
    if (!engine || _name.toString().toUpper() != QLatin1String("EXCELOBJECT"))
        return;
    registerTypes();
    // Ties script names to the native functions above. A function defined with DOC_METHOD stays
    // out of a script's reach until it is listed here, and two names differ: "read" calls readCell
    // and "write" calls writeCell.
    installConstructor(engine, "ExcelDocObject", docConstructor,
                       {{"addSheet", addSheet},
                        {"deleteSheet", deleteSheet},
                        {"selectSheet", selectSheet},
                        {"read", readCell},
                        {"write", writeCell},
                        {"saveAs", saveAs},
                        {"defineName", defineName},
                        {"getDefineNameFormulaByName", getDefineNameFormulaByName},
                        {"getRangeData", getRangeData},
                        {"setRangeData", setRangeData},
                        {"replaceRangeDataPlaceholders", replaceRangeDataPlaceholders},
                        {"getRangeList", getRangeList},
                        {"setRangeList", setRangeList},
                        {"firstRow", firstRow},
                        {"lastRow", lastRow},
                        {"firstColumn", firstColumn},
                        {"lastColumn", lastColumn},
                        {"replaceRangeListPlaceholders", replaceRangeListPlaceholders},
                        {"getRangeSizes", getRangeSizes},
                        {"setRangeSizes", setRangeSizes},
                        {"getDefaultFormat", getDefaultFormat},
                        {"getColumnFormat", getColumnFormat},
                        {"setColumnFormat", setColumnFormat},
                        {"getColumnWidth", getColumnWidth},
                        {"setColumnWidth", setColumnWidth},
                        {"getRowFormat", getRowFormat},
                        {"setRowFormat", setRowFormat},
                        {"getRowHeight", getRowHeight},
                        {"setRowHeight", setRowHeight},
                        {"mergeCells", mergeCells},
                        {"unmergeCells", unmergeCells}});
}
