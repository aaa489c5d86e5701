/*
 * Turns an item model, flat or a tree, into an Excel workbook by walking it twice with one cursor.
 * The first walk collects the styles of header and text cells and writes the texts as shared
 * strings. The style sheet is written next, which gives the collected styles their indexes, and
 * the second walk writes the worksheet, looking styles and strings up again. Both walks must
 * therefore see the same cells in the same order. The maps live in the object and ExportToExcel
 * does not empty them at its start, so one object serves one export.
 */
#include "modeltoexcel.h"

#include "excelbase.h"
#include "excelbase_p.h"

#include "log.h"
#include "systemutils.h"

#include <QColor>
#include <QFile>
#include <QStandardItemModel>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

// The form is "#AARRGGBB"; alpha is included so that colors differing only in opacity get separate
// style keys.
QString colorName(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

// Drops the "#" and raises the case, as in "#ff586169" to "FF586169", the ARGB form of the "rgb"
// attribute.
QString excelColor(const QColor &color)
{
    return colorName(color).mid(1).toUpper();
}

// Decides whether a cell is written as a number or as a shared string. Both walks ask it about the
// same value, and their answers must agree: a text the first walk took for a number would have no
// shared string in the second. Types not listed, an invalid value included, count as text.
bool isNumber(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    case QMetaType::Double:
        // NaN and infinities have no number form in a cell.
        return std::isfinite(value.toDouble());
    default:
        return false;
    }
}

// The alignment name of the flags, the later flag of the list winning.
QString alignmentName(int alignment, const QList<QPair<int, const char *>> &flags)
{
    QString result;
    for (const auto &flag : flags) {
        if (alignment & flag.first)
            result = QString::fromLatin1(flag.second);
    }
    return result;
}

// The bits are those of Qt::Alignment. Qt::AlignCenter, 0x84, gives "center" here through 0x4 and
// "center" in verticalAlignment through 0x80; flags without any listed bit give an empty string,
// which means no attribute.
QString horizontalAlignment(int alignment)
{
    return alignmentName(alignment, {{0x1, "left"}, {0x2, "right"}, {0x4, "center"}});
}

QString verticalAlignment(int alignment)
{
    return alignmentName(alignment, {{0x20, "top"}, {0x40, "bottom"}, {0x80, "center"}});
}

} // namespace

ModelToExcel::ModelToExcel() = default;

ModelToExcel::~ModelToExcel() = default;

// Sets the cursor to the first cell. A model without rows or columns returns false and leaves the
// cursor as it was, so callers must not read cells then. excelRow counts data rows from 1; the
// sheet row is one more, because the header takes row 1.
bool ModelToExcel::toFirstRow()
{
    if (!model || model->rowCount() == 0 || model->columnCount() == 0)
        return false;
    currentIndex = model->index(0, 0);
    treeLevel = 0;
    excelColumn = 1;
    excelRow = 1;
    return true;
}

// Goes to the next row depth first: the first child, else the next sibling, else the next sibling
// of the nearest ancestor that has one. For A with children B and C, followed by D, the order is
// A, B, C, D with levels 0, 1, 1, 0 and excelRow 1 to 4.
bool ModelToExcel::toNextRow()
{
    if (!model || !currentIndex.isValid())
        return false;
    // Children are looked up under the row's first column, so the cursor returns there before
    // asking for them.
    currentIndex = currentIndex.sibling(currentIndex.row(), 0);
    excelColumn = 1;
    const QModelIndex child = model->index(0, 0, currentIndex);
    if (child.isValid()) {
        currentIndex = child;
        ++treeLevel;
        ++excelRow;
        return true;
    }
    for (;;) {
        const QModelIndex next = currentIndex.sibling(currentIndex.row() + 1, currentIndex.column());
        if (next.isValid()) {
            currentIndex = next;
            ++excelRow;
            return true;
        }
        // At the top level there is no ancestor left to climb to, so the walk is over. excelRow
        // does not change while climbing, only when a row is found.
        if (treeLevel <= 0)
            return false;
        currentIndex = currentIndex.parent();
        --treeLevel;
    }
}

void ModelToExcel::toFirstColumn()
{
    currentIndex = currentIndex.sibling(currentIndex.row(), 0);
    excelColumn = 1;
}

// At the last column it returns false and leaves the cursor on that cell; toNextRow goes on from
// there.
bool ModelToExcel::toNextColumn()
{
    const QModelIndex next = currentIndex.sibling(currentIndex.row(), currentIndex.column() + 1);
    if (!next.isValid())
        return false;
    currentIndex = next;
    ++excelColumn;
    return true;
}

// Null for a model that is not a QStandardItemModel. Cell values are read with cellData instead,
// which works on any item model.
QStandardItem *ModelToExcel::item()
{
    auto *items = qobject_cast<QStandardItemModel *>(model);
    return items ? items->itemFromIndex(currentIndex) : nullptr;
}

QVariant ModelToExcel::cellData(int role) const
{
    return model ? model->data(currentIndex, role) : QVariant();
}

// A QStandardItemModel without an item for the column falls back to the column's number as its
// title, so such a column is treated as having no header. Other models are taken to have a header
// for every column.
bool ModelToExcel::hasHeader(int section) const
{
    if (!model)
        return false;
    const auto *items = qobject_cast<const QStandardItemModel *>(model);
    return !items || items->horizontalHeaderItem(section);
}

QVariant ModelToExcel::headerData(int section, int role) const
{
    return hasHeader(section) ? model->headerData(section, Qt::Horizontal, role) : QVariant();
}

int ModelToExcel::level()
{
    return treeLevel;
}

int ModelToExcel::eRow()
{
    return excelRow;
}

int ModelToExcel::eColumn()
{
    return excelColumn;
}

// Registers the look of one cell. The font with its color and the fill are each stored under a key
// made of their properties, so cells that look alike share one entry, and cellStyleKeys remembers
// which entry the cell uses.
void ModelToExcel::generateMapStyle(int cellId, const QVariant &font, const QVariant &foreground,
                                    const QVariant &background, int alignment)
{
    // Without values from the model the cell gets the default font in black on white.
    QFont cellFont;
    QBrush textBrush{QColor(QStringLiteral("#ff000000"))};
    QBrush backgroundBrush{QColor(QStringLiteral("#ffffffff"))};
    if (foreground.isValid())
        textBrush = foreground.value<QBrush>();
    if (font.isValid())
        cellFont = font.value<QFont>();
    if (background.isValid())
        backgroundBrush = background.value<QBrush>();
    const QString fontKey = cellFont.toString() + QLatin1Char('-') + colorName(textBrush.color());
    const QString fillKey = colorName(backgroundBrush.color());
    // Storing resets the index to -1, even for a look that is known already. All registrations
    // must therefore come before modelToExcelStylesCreate, which hands out the real numbers.
    fontStyles[fontKey] = FontStyle{cellFont, textBrush, -1};
    fillStyles[fillKey] = FillStyle{backgroundBrush, -1};
    const int clamped = qMax(alignment, 0);
    const QString cellKey = fontKey + QLatin1Char('-') + fillKey + QLatin1Char('-') + QString::number(clamped);
    cellStyles[cellKey] = CellStyle{fontKey, fillKey, clamped, -1};
    cellStyleKeys[cellId] = cellKey;
}

// Writes the style sheet from the collected maps and stores in each entry the position it got.
// Fonts and fills have to be numbered first, since the cell styles read those indexes.
bool ModelToExcel::modelToExcelStylesCreate()
{
    QDomDocument document;
    QDomElement root = ExcelBase::createStyleSheetRoot(document);
    const QString zero = QStringLiteral("0");
    const QString one = QStringLiteral("1");

    QDomElement fonts = document.createElement(QStringLiteral("fonts"));
    fonts.setAttribute(QStringLiteral("count"), fontStyles.size());
    fonts.setAttribute(QStringLiteral("x14ac:knownFonts"), 1);
    int number = 0;
    for (auto it = fontStyles.begin(); it != fontStyles.end(); ++it) {
        const QFont &font = it->font;
        // A QFont sized in pixels reports a point size of -1; 11 is used then.
        const int size = font.pointSize() > 0 ? font.pointSize() : 11;
        // On Qt 5's weight scale Medium is 57 and DemiBold 63, so bold starts above Medium. Italic
        // and oblique fonts both become italic.
        ExcelBase::createFontElement(fonts, document, QString::number(size), QStringLiteral("rgb"),
                                     excelColor(it->textBrush.color()), font.family(), QStringLiteral("2"), QString(),
                                     font.weight() > 57, font.style() != QFont::StyleNormal, font.underline());
        it->index = number++;
    }
    root.appendChild(fonts);

    QDomElement fills = document.createElement(QStringLiteral("fills"));
    // The two extra fills are "none" and "gray125", which Excel expects at 0 and 1; the collected
    // ones are numbered from 2.
    fills.setAttribute(QStringLiteral("count"), fillStyles.size() + 2);
    ExcelBase::createFillElement(fills, document, QStringLiteral("none"), QString());
    ExcelBase::createFillElement(fills, document, QStringLiteral("gray125"), QString());
    number = 2;
    for (auto it = fillStyles.begin(); it != fillStyles.end(); ++it) {
        ExcelBase::createFillElement(fills, document, QStringLiteral("solid"), excelColor(it->brush.color()));
        it->index = number++;
    }
    root.appendChild(fills);

    QDomElement borders = document.createElement(QStringLiteral("borders"));
    borders.setAttribute(QStringLiteral("count"), 2);
    ExcelBase::createBorderElement(borders, document, QString(), QString(), QString(), QString(), QString(), QString(),
                                   QString(), QString(), QString(), QString());
    const QString thin = QStringLiteral("thin");
    const QString indexed = QStringLiteral("64");
    ExcelBase::createBorderElement(borders, document, thin, indexed, thin, indexed, thin, indexed, thin, indexed,
                                   QString(), QString());
    root.appendChild(borders);

    QDomElement styleXfs = document.createElement(QStringLiteral("cellStyleXfs"));
    styleXfs.setAttribute(QStringLiteral("count"), 1);
    ExcelBase::createXfElement(styleXfs, document, zero, zero, zero, zero, QString(), QString(), QString(), QString(),
                               QString(), QString(), QString(), QString(), QString(), QString());
    root.appendChild(styleXfs);

    QDomElement cellXfs = document.createElement(QStringLiteral("cellXfs"));
    cellXfs.setAttribute(QStringLiteral("count"), cellStyles.size() + 2);
    // Style 0 is plain and is what cells without a registered style get; style 1 adds the thin
    // border. The collected styles follow from 2, hence the count of size() + 2.
    ExcelBase::createXfElement(cellXfs, document, zero, zero, zero, zero, zero, QString(), QString(), QString(),
                               QString(), QString(), QString(), QString(), QString(), QString());
    ExcelBase::createXfElement(cellXfs, document, zero, zero, zero, one, zero, one, QString(), QString(), QString(),
                               QString(), QString(), QString(), QString(), QString());
    number = 2;
    for (auto it = cellStyles.begin(); it != cellStyles.end(); ++it) {
        const QString horizontal = horizontalAlignment(it->alignment);
        const QString vertical = verticalAlignment(it->alignment);
        const bool aligned = !horizontal.isEmpty() || !vertical.isEmpty();
        ExcelBase::createXfElement(cellXfs, document, zero, QString::number(fontStyles.value(it->fontKey).index),
                                   QString::number(fillStyles.value(it->fillKey).index), one, zero, one, one,
                                   QString(), QString(), aligned ? one : QString(), horizontal, vertical, QString(),
                                   QString());
        it->xfIndex = number++;
    }
    root.appendChild(cellXfs);

    ExcelBase::appendStyleSheetTail(root, document);
    document.appendChild(root);
    return excelstyles::writeDocument(document, ExcelBase::stylesPartPath());
}

// Returns true only when the workbook has been packed. A null model gives false without a message;
// later failures are logged and shown to the user.
bool ModelToExcel::ExportToExcel(const QString &fileName, QAbstractItemModel *_model, int rowCount)
{
    model = _model;
    if (!model)
        return false;
    // The total is doubled because the model is walked twice.
    if (rowCount > 0)
        systemUtils->setupWaitDialogProgress(QStringLiteral("Формирование файла экспорта"), 2 * qint64(rowCount));
    const int n = model->columnCount();
    qint64 progress = 0;
    // A negative rowCount switches the progress off. Otherwise the dialog is refreshed at every
    // 500th step, so 1200 steps refresh it twice.
    auto step = [&]() {
        if (rowCount < 0)
            return;
        ++progress;
        if (progress % 500 == 0)
            systemUtils->refreshWaitDialog(progress, true);
    };
    // A cell that registered no look gets style 0. Number cells are among these, as the first walk
    // registers only text cells.
    auto styleOf = [this](int cellId) {
        const auto key = cellStyleKeys.constFind(cellId);
        if (key == cellStyleKeys.constEnd())
            return 0;
        const auto style = cellStyles.constFind(*key);
        return style == cellStyles.constEnd() ? 0 : style->xfIndex;
    };
    auto alignmentOf = [](const QVariant &value) { return value.isValid() ? value.toInt() : 0; };

    bool written = ExcelBase::removeGeneratedParts();
    QFile sheetFile(ExcelBase::sheetPartPath());
    QFile stringsFile(ExcelBase::sharedStringsPartPath());
    written = written && sheetFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
              && stringsFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (written) {
        QXmlStreamWriter strings(&stringsFile);
        excelsheet::startSharedStrings(strings);
        int stringIndex = 0;
        // Writes a text once, at its first appearance, and notes its position. The position must
        // match the order of the entries in the file, so no string may be written past this
        // function.
        auto addString = [&](const QString &key, const QString &text, bool preserve) {
            if (sharedStrings.contains(key))
                return;
            excelsheet::writeSharedString(strings, text, preserve);
            sharedStrings.insert(key, QString::number(stringIndex++));
        };

        // Header cells use the numbers 0 to n - 1 for their styles.
        for (int j = 0; j < n; ++j) {
            if (!hasHeader(j)) {
                generateMapStyle(j, QVariant(), QVariant(), QVariant(), 0);
                addString(QString(), QString(), false);
                continue;
            }
            generateMapStyle(j, headerData(j, Qt::FontRole), headerData(j, Qt::ForegroundRole),
                             headerData(j, Qt::BackgroundRole), alignmentOf(headerData(j, Qt::TextAlignmentRole)));
            const QString text = qvariant_cast<QString>(headerData(j, Qt::DisplayRole));
            addString(text, text, false);
        }

        // Every cell of the tree (a cell without an item is an empty one).
        for (bool more = toFirstRow(); more;) {
            const QVariant value = cellData(Qt::DisplayRole);
            if (!isNumber(value)) {
                step();
                // The number is unique per cell as long as no row is wider than n. With n = 3 the
                // headers have 0 to 2, the first data row 4 to 6 and the second 7 to 9.
                generateMapStyle(excelColumn + excelRow * n, cellData(Qt::FontRole), cellData(Qt::ForegroundRole),
                                 cellData(Qt::BackgroundRole), alignmentOf(cellData(Qt::TextAlignmentRole)));
                QString text = value.toString();
                // sharedStringKey may indent the text and then returns a key that differs from it.
                // That difference asks for the spaces to be preserved, since leading blanks could
                // otherwise be lost on reading.
                const QString key = sharedStringKey(&text);
                addString(key, text, key != text);
            }
            if (!toNextColumn())
                more = toNextRow();
        }

        // Has to stand between the two walks: the looks are all known now, and styleOf would
        // return -1 for them before this call.
        written = modelToExcelStylesCreate();
        strings.writeEndElement();
        strings.writeEndDocument();

        QXmlStreamWriter sheet(&sheetFile);
        excelsheet::startWorksheet(sheet);
        excelsheet::writeHeaderPane(sheet);
        excelsheet::writeSheetFormat(sheet);
        // The schema wants at least one "col" inside "cols", so a model without columns gets no
        // such element.
        if (n > 0) {
            sheet.writeStartElement(QStringLiteral("cols"));
            for (int i = 1; i <= n; ++i) {
                // The width is a fifth of the header's size hint. A missing hint has width -1 and
                // counts as 100, giving 20; a hint of 150 gives 30.
                const int hint = hasHeader(i - 1) ? qvariant_cast<QSize>(headerData(i - 1, Qt::SizeHintRole)).width() : -1;
                excelsheet::writeColumn(sheet, i, (hint < 1 ? 100 : hint) / 5);
            }
            sheet.writeEndElement();
        }
        sheet.writeStartElement(QStringLiteral("sheetData"));
        // A row's height is its first cell's (the header's first cell's for
        // the header row), where it has one.
        auto startRow = [&](int row, const QVariant &firstSizeHint, int outline) {
            excelsheet::startRow(sheet, row, n);
            // Rows below the top level start folded: hidden, with their depth in the tree as the
            // outline level. The user sees only the top rows until a group is opened.
            if (outline != 0) {
                sheet.writeAttribute(QStringLiteral("hidden"), QStringLiteral("1"));
                sheet.writeAttribute(QStringLiteral("outlineLevel"), QString::number(outline));
                sheet.writeAttribute(QStringLiteral("collapsed"), QStringLiteral("1"));
            }
            const int height = qvariant_cast<QSize>(firstSizeHint).height();
            // A missing size hint yields height -1 and leaves the row at its default height.
            if (height >= 0) {
                sheet.writeAttribute(QStringLiteral("ht"), QString::number(height));
                sheet.writeAttribute(QStringLiteral("customHeight"), QStringLiteral("1"));
            }
        };
        startRow(1, n >= 1 ? headerData(0, Qt::SizeHintRole) : QVariant(), 0);
        for (int i = 1; i <= n; ++i) {
            const QString text = hasHeader(i - 1) ? qvariant_cast<QString>(headerData(i - 1, Qt::DisplayRole)) : QString();
            sheet.writeStartElement(QStringLiteral("c"));
            sheet.writeAttribute(QStringLiteral("r"), ExcelBase::getExcelLettersFromNumber(i) + QStringLiteral("1"));
            sheet.writeAttribute(QStringLiteral("t"), QStringLiteral("s"));
            sheet.writeAttribute(QStringLiteral("s"), QString::number(styleOf(i - 1)));
            // The cell holds the position of its text in the shared strings, not the text itself;
            // t="s" tells the reader so.
            sheet.writeTextElement(QStringLiteral("v"), sharedStrings.value(text));
            sheet.writeEndElement();
        }
        sheet.writeEndElement();

        // toFirstRow puts row, column and level back to their start, so that the style numbers and
        // string keys come out as in the first walk.
        for (bool more = toFirstRow(); more;) {
            toFirstColumn();
            startRow(excelRow + 1, cellData(Qt::SizeHintRole), treeLevel);
            for (bool column = true; column; column = toNextColumn()) {
                step();
                const QVariant value = cellData(Qt::DisplayRole);
                sheet.writeStartElement(QStringLiteral("c"));
                // The second column of the third data row becomes "B4".
                sheet.writeAttribute(QStringLiteral("r"), ExcelBase::getExcelLettersFromNumber(excelColumn)
                                                              + QString::number(excelRow + 1));
                sheet.writeAttribute(QStringLiteral("s"), QString::number(styleOf(excelColumn + excelRow * n)));
                // A number is written directly and without a "t" attribute, whose default type is
                // numeric.
                if (isNumber(value)) {
                    sheet.writeTextElement(QStringLiteral("v"), value.toString());
                } else {
                    QString text = value.toString();
                    sheet.writeAttribute(QStringLiteral("t"), QStringLiteral("s"));
                    // The key depends on the cursor's level and column as well as on the text, so
                    // it must be built while the cursor stands on this cell.
                    sheet.writeTextElement(QStringLiteral("v"), sharedStrings.value(sharedStringKey(&text)));
                }
                sheet.writeEndElement();
            }
            sheet.writeEndElement();
            more = toNextRow();
        }
        sheet.writeEndElement(); // sheetData
        // The page setup comes after "sheetData", as the schema orders the parts of a worksheet.
        excelsheet::writePageSetup(sheet, QStringLiteral("landscape"));
        sheet.writeEndElement();
        sheet.writeEndDocument();
        written = written && !sheet.hasError() && !strings.hasError();
    }
    // Both closed, each checked to its last byte.
    const bool sheetClosed = excelsheet::closePart(sheetFile);
    const bool stringsClosed = excelsheet::closePart(stringsFile);
    // Both results were taken before this line, so a failure of the first file does not keep the
    // second from being closed.
    written = written && sheetClosed && stringsClosed;
    // This text is reported when writing the parts failed; packWorkbook receives the variable so
    // that it can put its own reason there.
    QString error = QStringLiteral("Не удалось записать временные файлы книги Excel.");
    if (written && ExcelBase::packWorkbook(fileName, &error))
        return true;
    // Reached without packing, so the parts written so far are removed here.
    if (!written)
        ExcelBase::removeGeneratedParts();
    ZV_LOG(Log::ErrorMessages) << "ModelToExcel::Export failed:" << error;
    systemUtils->showErrorMessage(QStringLiteral("Не удалось создать файл по указанному пути."), QString(), error);
    return false;
}

// The key of a cell's text; the first cell of a child row is indented by
// four spaces per level and kept apart from the same text unindented.
QString ModelToExcel::sharedStringKey(QString *text) const
{
    // At level 2 the first cell "Pump" becomes "Pump" after eight spaces, both in *text and behind
    // the key's prefix. Other columns and top-level rows leave *text unchanged and use it as the
    // key, so equal texts there share one entry with the headers.
    if (treeLevel != 0 && excelColumn == 1) {
        *text = QString(4 * treeLevel, QLatin1Char(' ')) + *text;
        return QStringLiteral("xml:space preserve ") + *text;
    }
    return *text;
}
