/*
 * Keeps a worksheet's cells in a sparse map, beside runs of columns, row settings and merged
 * ranges, and converts all of it from and to the sheet's XML. Elements it does not model are
 * stored as raw text with a slot, and saving puts each slot back between the modelled parts so
 * that the element order stays valid. Formats are looked up by number on loading, so the
 * workbook's styles must be loaded first. Saving may add formats and shared strings, so those two
 * tables have to be written after the sheets.
 */
#include "xlsxworksheet.h"
#include "xlsxcellxml_p.h"
#include "xlsxformat_p.h"
#include "xlsxstyles.h"
#include "xlsxworkbook.h"
#include "xlsxxml_p.h"

#include <QXmlStreamReader>

namespace QXlsx {

namespace {

// Both limits are inclusive; the last column is XFD. They also decide what counts as a reference
// in a formula: XFE1 would be column 16385 and is left alone as a name.
const int kMaxRow = 1048576;
const int kMaxColumn = 16384;

// Where a kept element goes back relative to the modelled ones.
enum Slot { BeforeDimension, BeforeColumns, BeforeMergedCells, AfterMergedCells };

// These elements must stand before mergeCells. A file without merged cells gives no mark for that
// place, so the names decide it; otherwise a merge added later could be written on the wrong side
// of autoFilter or sheetProtection.
bool isBetweenDataAndMerges(const QStringRef &name)
{
    static const QStringList names = {
        QStringLiteral("sheetCalcPr"), QStringLiteral("sheetProtection"), QStringLiteral("protectedRanges"),
        QStringLiteral("scenarios"), QStringLiteral("autoFilter"), QStringLiteral("sortState"),
        QStringLiteral("dataConsolidate"), QStringLiteral("customSheetViews")};
    return names.contains(name.toString());
}

bool inRange(int row, int column)
{
    return row >= 1 && row <= kMaxRow && column >= 1 && column <= kMaxColumn;
}

// "$" is not included, since it may also begin a reference; the scan for the end of a word tests
// for it separately.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('\\');
}

// Letters are digits from 1 to 26 with no zero: "AB" is 1 * 26 + 2 = 28. readRefPart() passes at
// most three ASCII letters, which keeps the sum small.
int columnNumber(const QString &letters)
{
    int n = 0;
    for (QChar c : letters)
        n = n * 26 + (c.toUpper().unicode() - 'A' + 1);
    return n;
}

// The reverse of columnNumber(). One is taken off before each division because there is no zero
// digit: 28 gives rest 1, "B", then 1 gives "A", so "AB"; 26 gives "Z" and stops. Zero or less
// gives an empty text.
QString columnLetters(int column)
{
    QString s;
    while (column > 0) {
        const int rest = (column - 1) % 26;
        s.prepend(QChar('A' + rest));
        column = (column - 1) / 26;
    }
    return s;
}

// One A1 reference (or half of a whole-column or whole-row range) at pos:
// "$"? letters "$"? digits, "$"? letters, or "$"? digits. Gives its length,
// 0 when the text there is no reference.
struct RefPart
{
    // A column or row of 0 means that this half is absent, as in "A" of "A:C" or "2" of "2:5". The
    // length includes the "$" signs.
    bool absColumn = false, absRow = false;
    int column = 0, row = 0;
    int length = 0;
};

// The two flags say whether a half without row or without column is acceptable here. The caller
// sets them for the second half of a range by what the first half lacked.
RefPart readRefPart(const QString &f, int pos, bool allowColumnOnly, bool allowRowOnly)
{
    RefPart part;
    int i = pos;
    const int n = f.size();
    int colStart = i;
    if (i < n && f.at(i) == QLatin1Char('$')) {
        part.absColumn = true;
        ++i;
        colStart = i;
    }
    // A fourth letter is read just to show that the word is too long for a column, so "TOTAL1" is
    // refused. Letters outside ASCII stop the scan because columnNumber() counts from "A".
    while (i < n && i - colStart < 4 && f.at(i).unicode() < 128 && f.at(i).isLetter())
        ++i;
    const QString letters = f.mid(colStart, i - colStart);
    if (letters.size() > 3)
        return RefPart();
    int rowMark = i;
    if (i < n && f.at(i) == QLatin1Char('$')) {
        part.absRow = true;
        ++i;
    }
    const int rowStart = i;
    while (i < n && f.at(i).isDigit())
        ++i;
    const QString digits = f.mid(rowStart, i - rowStart);
    if (letters.isEmpty()) {
        // A row-only half ("$"? digits); a "$" read above belongs to the row.
        if (digits.isEmpty() || !allowRowOnly)
            return RefPart();
        if (part.absColumn) {
            part.absRow = true;
            part.absColumn = false;
        }
        // toInt() gives 0 for digits too long for an int, so the test below refuses those together
        // with row 0.
        part.row = digits.toInt();
        if (part.row < 1)
            return RefPart();
    } else if (digits.isEmpty()) {
        if (!allowColumnOnly || part.absRow)
            return RefPart();
        i = rowMark;
        part.column = columnNumber(letters);
    } else {
        part.column = columnNumber(letters);
        part.row = digits.toInt();
    }
    if (part.column > kMaxColumn || part.row > kMaxRow || (!letters.isEmpty() && !digits.isEmpty() && part.row < 1))
        return RefPart();
    part.length = i - pos;
    return part;
}

// Moves the relative halves of one reference and writes it out again, with the column in capitals.
// The flag is set but not cleared here, so one flag can gather the result of both ends of a range;
// the caller starts it at false.
QString shiftedRefPart(RefPart part, int rows, int columns, bool *outside)
{
    QString s;
    if (part.column) {
        if (!part.absColumn)
            part.column += columns;
        if (part.column < 1 || part.column > kMaxColumn)
            *outside = true;
        s += (part.absColumn ? QStringLiteral("$") : QString()) + columnLetters(part.column);
    }
    if (part.row) {
        if (!part.absRow)
            part.row += rows;
        if (part.row < 1 || part.row > kMaxRow)
            *outside = true;
        s += (part.absRow ? QStringLiteral("$") : QString()) + QString::number(part.row);
    }
    return s;
}

} // namespace

// The formula of a shared formula's master moved to a cell rows and columns
// away, as the spreadsheet derives the other cells of the group: relative
// references (A1, A$1, $A1, ranges, whole columns and rows, with or without
// a sheet) move, absolute parts stay; texts in quotes, quoted sheet names,
// structured references in brackets, function names and defined names are
// left alone. A reference moved off the sheet becomes #REF!.
QString Worksheet::shiftedFormula(const QString &formula, int rows, int columns)
{
    // Goes through the formula token by token and copies what is not a reference. "SUM(A1,$B2)"
    // moved one row and one column gives "SUM(B2,$B3)": SUM is copied as a call, A1 moves both
    // ways and $B2 moves down.
    QString out;
    const int n = formula.size();
    int i = 0;
    while (i < n) {
        const QChar c = formula.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A text or a quoted sheet name, doubled quotes inside.
            int j = i + 1;
            while (j < n) {
                // A doubled quote stands for one quote inside the text, so 'Bob''s' is a single
                // token. Ending at the first of the pair would expose the rest to the search for
                // references.
                if (formula.at(j) == c) {
                    if (j + 1 < n && formula.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Steps past the closing quote. When the quote is not closed, j is already n and the
            // rest of the formula is copied as it stands.
            j = qMin(j + 1, n);
            out += formula.midRef(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('[')) {
            // Brackets nest, as in Table1[[#All],[Q1]]. Without the depth the token would end at
            // the first "]" and Q1, here a column title, would be moved as a cell.
            int depth = 0, j = i;
            for (; j < n; ++j) {
                if (formula.at(j) == QLatin1Char('['))
                    ++depth;
                else if (formula.at(j) == QLatin1Char(']') && --depth == 0)
                    break;
            }
            j = qMin(j + 1, n);
            out += formula.midRef(i, j - i);
            i = j;
            continue;
        }
        // Keeps a reference from being found inside a name. In "_A1" the underscore is copied by
        // the last branch, and the "A" after it is no start because a name character stands before
        // it.
        const bool boundary = i == 0 || !isNameChar(formula.at(i - 1));
        if (boundary && (c == QLatin1Char('$') || c.isLetterOrNumber())) {
            // The word that starts here, as far as a name goes.
            int end = i;
            while (end < n && (isNameChar(formula.at(end)) || formula.at(end) == QLatin1Char('$')))
                ++end;
            // Function and sheet names can look like cells: LOG10( would be column LOG, row 10,
            // and Q1! would be cell Q1. The character after the word tells them apart.
            const bool call = end < n && formula.at(end) == QLatin1Char('(');
            const bool sheetName = end < n && formula.at(end) == QLatin1Char('!');
            RefPart first;
            RefPart second;
            int length = 0;
            if (!call && !sheetName) {
                // A cell, or a range of cells, whole columns or whole rows.
                first = readRefPart(formula, i, true, true);
                if (first.length) {
                    const int colon = i + first.length;
                    if (colon < n && formula.at(colon) == QLatin1Char(':')) {
                        // The second half may lack a row or a column just when the first does:
                        // "A:C" and "2:5" are read as ranges.
                        second = readRefPart(formula, colon + 1, first.row == 0, first.column == 0);
                        const int after = colon + 1 + second.length;
                        const bool kindsMatch = second.length && (first.column != 0) == (second.column != 0)
                            && (first.row != 0) == (second.row != 0);
                        // The range must also end where the word ends, so a name that merely
                        // begins like a cell is not cut in two.
                        if (kindsMatch && (after >= n || !isNameChar(formula.at(after))))
                            length = after - i;
                    }
                    // No range was found, but the first part may still be a cell by itself. In
                    // "A1:INDEX(B:B,3)" the text after the colon is a call, so A1 is moved alone
                    // and the call is handled in later passes.
                    if (!length) {
                        second = RefPart();
                        const int after = i + first.length;
                        // A lone reference must name a cell and end the word.
                        if (first.column && first.row && after == end)
                            length = first.length;
                    }
                }
            }
            if (length) {
                bool outside = false;
                QString ref = shiftedRefPart(first, rows, columns, &outside);
                if (second.length)
                    ref += QLatin1Char(':') + shiftedRefPart(second, rows, columns, &outside);
                // One end off the sheet spoils the whole range: "A1:B2" moved one column left
                // becomes a single #REF!, not a range with one broken end.
                out += outside ? QStringLiteral("#REF!") : ref;
                i += length;
            } else {
                // The word is copied whole so that its inner characters are not looked at again.
                // It holds at least the current character, so the loop moves on.
                out += formula.midRef(i, end - i);
                i = end;
            }
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// One run of neighbouring columns with the same settings, both ends included. hasWidth tells a
// width of 0 from no width at all, and extra holds the attributes not modelled here, to be written
// back.
struct Worksheet::ColumnInfo
{
    int first = 0;
    int last = 0;
    double width = 0;
    bool hasWidth = false;
    bool customWidth = false;
    Format format;
    bool hidden = false;
    xml::Attributes extra;
};

// The settings of one row, stored apart from its cells: a row may have settings without cells and
// cells without settings.
struct Worksheet::RowInfo
{
    double height = 0;
    bool hasHeight = false;
    bool customHeight = false;
    Format format;
    bool hidden = false;
    xml::Attributes extra;
};

// An element kept as raw XML. Its name is kept too because saving must recognise sheetViews, whose
// tabSelected attribute depends on the current sheet.
struct Worksheet::Fragment
{
    Slot slot;
    QString name;
    QByteArray xml;
};

struct Worksheet::Data
{
    // Row number to column number to cell, both maps in ascending order. dimension() takes its
    // bounds from their ends, and saveToXml() writes rows and cells in this order.
    std::map<int, std::map<int, std::unique_ptr<Cell>>> cells;
    QList<CellRange> merged;
    QList<ColumnInfo> columns;
    QMap<int, RowInfo> rows;
    xml::RootElement root;
    QList<Fragment> fragments;
    // Set once a root element has been read. Saving then leaves out the default view, row height
    // and margins, since the fragments carry whatever the file had.
    bool loaded = false;
};

// A cell about to be replaced that is the master of a shared formula (the
// one carrying its text) leaves the other cells of the group without the
// formula they refer to: each of them gets the formula as its own, moved to
// its place.
void Worksheet::releaseSharedFormula(int row, int column)
{
    const Cell *old = cellAt(row, column);
    // A cell without formula text has nothing to hand on. That covers the other members of a
    // group, which carry just the attributes, so overwriting one of them changes no other cell.
    if (!old || old->m_formula.isEmpty())
        return;
    QString type, index;
    for (const auto &a : old->m_formulaAttributes) {
        if (a.first == QLatin1String("t"))
            type = a.second;
        else if (a.first == QLatin1String("si"))
            index = a.second;
    }
    if (type != QLatin1String("shared") || index.isEmpty())
        return;
    const QString formula = old->m_formula;
    // A group is linked by its index alone, not by a list of members, so every cell is searched.
    // This cost arises only when a master is replaced.
    for (auto &r : d->cells) {
        for (auto &c : r.second) {
            Cell *cell = c.second.get();
            // The master itself is about to go, and a cell with its own text does not depend on
            // it.
            if (!cell || (r.first == row && c.first == column) || !cell->m_formula.isEmpty())
                continue;
            bool shared = false, sameGroup = false;
            for (const auto &a : cell->m_formulaAttributes) {
                if (a.first == QLatin1String("t") && a.second == QLatin1String("shared"))
                    shared = true;
                else if (a.first == QLatin1String("si") && a.second == index)
                    sameGroup = true;
            }
            if (!shared || !sameGroup)
                continue;
            // Without the group's type, index and range the cell is saved as an ordinary formula;
            // its other attributes stay.
            QVector<QPair<QString, QString>> kept;
            for (const auto &a : cell->m_formulaAttributes) {
                if (a.first != QLatin1String("t") && a.first != QLatin1String("si") && a.first != QLatin1String("ref"))
                    kept.append(a);
            }
            cell->m_formulaAttributes = kept;
            // If the master in C1 holds "A1+B1", the member in C3 is two rows away and gets
            // "A3+B3". The member's stored value is not touched.
            cell->m_formula = shiftedFormula(formula, r.first - row, c.first - column);
        }
    }
}

Worksheet::Worksheet(const QString &name, int sheetId, Workbook *workbook)
    : AbstractSheet(name, sheetId, workbook, ST_WorkSheet), d(new Data)
{
}

Worksheet::~Worksheet() = default;

bool Worksheet::isDate1904() const
{
    return workbook() && workbook()->isDate1904();
}

// The sheet owns the cell returned. A later write() to the same place destroys it, so the pointer
// must not be kept across writes.
Cell *Worksheet::cellAt(int row, int column) const
{
    const auto r = d->cells.find(row);
    if (r == d->cells.end())
        return nullptr;
    const auto c = r->second.find(column);
    return c == r->second.end() ? nullptr : c->second.get();
}

Cell *Worksheet::cellAt(const CellReference &cell) const
{
    return cellAt(cell.row(), cell.column());
}

QVariant Worksheet::read(int row, int column) const
{
    const Cell *cell = cellAt(row, column);
    if (!cell)
        return QVariant();
    // A formula is returned as text with its "=", the form write() accepts, instead of the stored
    // result. That result can be had from the cell itself.
    if (cell->hasFormula())
        return QStringLiteral("=") + cell->formula();
    return cell->value();
}

// Gives the format a new cell starts with. The row's format goes before the column's; a row that
// has settings but no valid format lets the column decide.
Format Worksheet::defaultFormatAt(int row, int column) const
{
    const auto r = d->rows.constFind(row);
    if (r != d->rows.constEnd() && r->format.isValid())
        return r->format;
    if (const ColumnInfo *c = findColumnInfo(column))
        return c->format;
    return Format();
}

bool Worksheet::write(int row, int column, const QVariant &value, const Format &format)
{
    if (!inRange(row, column))
        return false;
    Format fmt = format;
    // Writing without a format keeps the look of the cell being replaced, so its format has to be
    // fetched before the old cell is gone.
    if (!fmt.isValid()) {
        if (const Cell *old = cellAt(row, column))
            fmt = old->format();
        else
            fmt = defaultFormatAt(row, column);
    }
    // This must come before the new cell is stored, as it reads the master's formula from the cell
    // that the assignment at the end destroys.
    releaseSharedFormula(row, column);
    auto cell = std::make_unique<Cell>(QVariant(), Cell::BlankType, fmt, this);
    const int type = value.userType();
    const bool date1904 = isDate1904();
    // Dates are stored as serial numbers, and just the number format makes them show as dates. A
    // format that already shows a date or time is kept; otherwise the built-in one given by the
    // caller is set.
    auto dateValue = [&](double serial, int builtInFormat) {
        cell->m_type = Cell::NumberType;
        cell->m_value = serial;
        if (!cell->m_format.isDateTimeFormat())
            cell->m_format.setNumberFormatIndex(builtInFormat);
    };
    // Tested before the type, because a null variant can still have one: a null int would
    // otherwise be written as 0.
    if (!value.isValid() || value.isNull()) {
        // A blank cell keeps only its format.
    } else if (type == QMetaType::Bool) {
        cell->m_type = Cell::BooleanType;
        cell->m_value = value.toBool();
    } else if (type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
               || type == QMetaType::ULongLong || type == QMetaType::Double || type == QMetaType::Float
               || type == QMetaType::Short || type == QMetaType::UShort || type == QMetaType::Long
               || type == QMetaType::ULong || type == QMetaType::Char || type == QMetaType::UChar
               || type == QMetaType::SChar) {
        cell->m_type = Cell::NumberType;
        // Every number type is held as a double, so whole numbers beyond 2^53 can lose their last
        // digits.
        cell->m_value = value.toDouble();
    } else if (type == QMetaType::QDateTime) {
        dateValue(xml::dateTimeToSerial(value.toDateTime(), date1904), 22);
    } else if (type == QMetaType::QDate) {
        dateValue(xml::dateToSerial(value.toDate(), date1904), 14);
    } else if (type == QMetaType::QTime) {
        dateValue(xml::timeToSerial(value.toTime()), 21);
    } else {
        const QString text = value.toString();
        // "=A1" is stored as "A1" with no value, so it is saved without a result. A lone "=" is
        // plain text, and an empty text leaves the cell blank.
        if (text.size() > 1 && text.startsWith(QLatin1Char('='))) {
            cell->m_type = Cell::NumberType;
            cell->m_formula = text.mid(1);
        } else if (!text.isEmpty()) {
            cell->m_type = Cell::StringType;
            cell->m_value = text;
        }
    }
    d->cells[row][column] = std::move(cell);
    return true;
}

bool Worksheet::write(const CellReference &cell, const QVariant &value, const Format &format)
{
    return write(cell.row(), cell.column(), value, format);
}

CellRange Worksheet::dimension() const
{
    // Rows and columns count from 1, so 0 can mean "none yet".
    int top = 0, bottom = 0, left = 0, right = 0;
    for (const auto &r : d->cells) {
        if (r.second.empty())
            continue;
        // Rows come in ascending order, so the first gives the top and the last the bottom, but
        // left and right must be compared over all rows. Cells D1 and B2 give B1:D2.
        if (!top)
            top = r.first;
        bottom = r.first;
        const int first = r.second.begin()->first;
        const int last = r.second.rbegin()->first;
        if (!left || first < left)
            left = first;
        if (last > right)
            right = last;
    }
    if (!top)
        return CellRange();
    return CellRange(top, left, bottom, right);
}

bool Worksheet::mergeCells(const CellRange &range, const Format &format)
{
    // A full sheet has 2^20 * 2^14 = 2^34 cells, more than an int holds, hence the 64-bit product.
    // A single cell is refused because there is nothing to merge.
    if (!range.isValid() || range.rowCount() * qint64(range.columnCount()) < 2
        || range.lastRow() > kMaxRow || range.lastColumn() > kMaxColumn)
        return false;
    // Merged areas must not overlap. The check comes before any formatting, so a refused merge
    // leaves the cells as they were.
    for (const CellRange &m : qAsConst(d->merged)) {
        if (m.intersects(range))
            return false;
    }
    if (format.isValid()) {
        // The cells the range holds take the format; a blank cell of the
        // format is made only along the range's edges, which draw the merged
        // area's borders (its first cell shows the value, fill and
        // alignment; the cells inside are hidden). A blank cell for every
        // cell of the range took about 140 bytes a cell: a merge of 100,000
        // rows by 100 columns took the memory until the program died.
        for (auto row = d->cells.lower_bound(range.firstRow());
             row != d->cells.end() && row->first <= range.lastRow(); ++row) {
            for (auto cell = row->second.lower_bound(range.firstColumn());
                 cell != row->second.end() && cell->first <= range.lastColumn(); ++cell)
                cell->second->m_format = format;
        }
        // An existing cell keeps its value and already has the format from the loop above. The
        // check also covers corners and ranges of one row or column, where the same cell comes up
        // twice.
        const auto edge = [&](int row, int column) {
            if (!cellAt(row, column))
                write(row, column, QVariant(), format);
        };
        for (int column = range.firstColumn(); column <= range.lastColumn(); ++column) {
            edge(range.firstRow(), column);
            edge(range.lastRow(), column);
        }
        // The first and last rows are done, so the sides start one row in and stop one short. For
        // 100,000 rows by 100 columns that makes at most 200 + 199,996 = 200,196 cells.
        for (int row = range.firstRow() + 1; row < range.lastRow(); ++row) {
            edge(row, range.firstColumn());
            edge(row, range.lastColumn());
        }
    }
    d->merged.append(range);
    return true;
}

// The range must equal a merged one exactly; naming a part of it changes nothing and gives false.
// Formats and blank cells made by the merge remain.
bool Worksheet::unmergeCells(const CellRange &range)
{
    return d->merged.removeOne(range);
}

QList<CellRange> Worksheet::mergedCells() const { return d->merged; }

const Worksheet::ColumnInfo *Worksheet::findColumnInfo(int column) const
{
    for (const ColumnInfo &c : d->columns) {
        if (column >= c.first && column <= c.last)
            return &c;
    }
    return nullptr;
}

// Gives an entry that covers this column alone, so that a setter does not change its neighbours.
// The pointer is meant for immediate use, before the list changes again.
Worksheet::ColumnInfo *Worksheet::columnInfoFor(int column, bool create)
{
    for (int i = 0; i < d->columns.size(); ++i) {
        ColumnInfo &c = d->columns[i];
        if (column < c.first || column > c.last)
            continue;
        if (c.first == c.last)
            return &c;
        // Split a run of columns so that this one can change alone.
        ColumnInfo before = c, self = c, after = c;
        // Column 4 in a run 2 to 6 gives 2 to 3, 4 and 5 to 6, all with the old settings. For
        // column 2 the part before would be 2 to 1, which the test below drops.
        before.last = column - 1;
        self.first = self.last = column;
        after.first = column + 1;
        // c refers to the element removed here and must not be used afterwards; the three copies
        // above stand in for it.
        d->columns.removeAt(i);
        int at = i;
        if (before.first <= before.last)
            d->columns.insert(at++, before);
        d->columns.insert(at, self);
        if (after.first <= after.last)
            d->columns.insert(at + 1, after);
        return &d->columns[at];
    }
    if (!create)
        return nullptr;
    ColumnInfo info;
    info.first = info.last = column;
    int at = 0;
    // The new entry goes before the first run that starts further right. This keeps the list
    // ascending, which the col elements need when saved.
    while (at < d->columns.size() && d->columns.at(at).first < column)
        ++at;
    d->columns.insert(at, info);
    return &d->columns[at];
}

bool Worksheet::setColumnWidth(int column, double width)
{
    if (column < 1 || column > kMaxColumn || width < 0 || width > 255)
        return false;
    ColumnInfo *c = columnInfoFor(column, true);
    c->width = width;
    c->hasWidth = true;
    c->customWidth = true;
    return true;
}

// 0 is returned both for a column without a width and for one whose width is 0.
double Worksheet::columnWidth(int column) const
{
    const ColumnInfo *c = findColumnInfo(column);
    return c && c->hasWidth ? c->width : 0.0;
}

bool Worksheet::setColumnFormat(int column, const Format &format)
{
    if (column < 1 || column > kMaxColumn)
        return false;
    columnInfoFor(column, true)->format = format;
    return true;
}

Format Worksheet::columnFormat(int column) const
{
    const ColumnInfo *c = findColumnInfo(column);
    return c ? c->format : Format();
}

bool Worksheet::setColumnHidden(int column, bool hidden)
{
    if (column < 1 || column > kMaxColumn)
        return false;
    columnInfoFor(column, true)->hidden = hidden;
    return true;
}

bool Worksheet::isColumnHidden(int column) const
{
    const ColumnInfo *c = findColumnInfo(column);
    return c && c->hidden;
}

// An entry made here causes a row element to be written on saving, even when it has no cells and
// its settings are at their defaults.
Worksheet::RowInfo *Worksheet::rowInfoFor(int row, bool create)
{
    auto it = d->rows.find(row);
    if (it == d->rows.end()) {
        if (!create)
            return nullptr;
        it = d->rows.insert(row, RowInfo());
    }
    return &it.value();
}

bool Worksheet::setRowHeight(int row, double height)
{
    if (row < 1 || row > kMaxRow || height < 0 || height > 409)
        return false;
    RowInfo *r = rowInfoFor(row, true);
    r->height = height;
    r->hasHeight = true;
    r->customHeight = true;
    return true;
}

// As with columns, 0 also stands for a row without a height of its own.
double Worksheet::rowHeight(int row) const
{
    const auto it = d->rows.constFind(row);
    return it != d->rows.constEnd() && it->hasHeight ? it->height : 0.0;
}

bool Worksheet::setRowFormat(int row, const Format &format)
{
    if (row < 1 || row > kMaxRow)
        return false;
    rowInfoFor(row, true)->format = format;
    return true;
}

Format Worksheet::rowFormat(int row) const
{
    const auto it = d->rows.constFind(row);
    return it != d->rows.constEnd() ? it->format : Format();
}

bool Worksheet::setRowHidden(int row, bool hidden)
{
    if (row < 1 || row > kMaxRow)
        return false;
    rowInfoFor(row, true)->hidden = hidden;
    return true;
}

bool Worksheet::isRowHidden(int row) const
{
    const auto it = d->rows.constFind(row);
    return it != d->rows.constEnd() && it->hidden;
}

// ---------------------------------------------------------------- reading

bool Worksheet::loadFromXml(const QByteArray &data, const QVector<QPair<QString, QByteArray>> &sharedStrings)
{
    QXmlStreamReader r(data);
    if (!r.readNextStartElement())
        return false;
    d->root.read(r);
    // Set before the contents are read, so a sheet that fails half way also counts as loaded. What
    // was read up to the error stays in it.
    d->loaded = true;
    bool seenData = false;
    bool seenMerges = false;
    while (r.readNextStartElement()) {
        const QStringRef name = r.name();
        if (name == QLatin1String("sheetData")) {
            readSheetData(r, sharedStrings);
            seenData = true;
        } else if (name == QLatin1String("cols")) {
            readColumns(r);
        } else if (name == QLatin1String("mergeCells")) {
            readMergedCells(r);
            seenMerges = true;
        } else if (name == QLatin1String("dimension")) {
            // Dropped because saveToXml() works the dimension out anew from the cells.
            r.skipCurrentElement();
        } else {
            Fragment f;
            f.name = name.toString();
            // The slot is chosen by what has been passed so far. Views before the data go to
            // BeforeColumns; autoFilter after it goes to BeforeMergedCells, while pageMargins goes
            // to AfterMergedCells. Fragments of one slot keep their order from the file.
            if (name == QLatin1String("sheetPr"))
                f.slot = BeforeDimension;
            else if (!seenData)
                f.slot = BeforeColumns;
            else if (!seenMerges && isBetweenDataAndMerges(name))
                f.slot = BeforeMergedCells;
            else
                f.slot = AfterMergedCells;
            // Copying moves the reader on, and name is a view into the reader's text, so the name
            // and slot have to be settled before this.
            f.xml = xml::copyElement(r);
            d->fragments.append(f);
        }
    }
    return !r.hasError();
}

void Worksheet::readColumns(QXmlStreamReader &r)
{
    Styles *styles = workbook()->styles();
    while (r.readNextStartElement()) {
        if (r.name() != QLatin1String("col")) {
            r.skipCurrentElement();
            continue;
        }
        ColumnInfo c;
        c.first = xml::attribute(r, QStringLiteral("min")).toInt();
        c.last = xml::attribute(r, QStringLiteral("max")).toInt();
        const QXmlStreamAttributes a = r.attributes();
        if (a.hasAttribute(QLatin1String("width"))) {
            c.hasWidth = true;
            c.width = a.value(QLatin1String("width")).toDouble();
        }
        c.customWidth = a.value(QLatin1String("customWidth")) == QLatin1String("1")
            || a.value(QLatin1String("customWidth")) == QLatin1String("true");
        c.hidden = a.value(QLatin1String("hidden")) == QLatin1String("1")
            || a.value(QLatin1String("hidden")) == QLatin1String("true");
        if (a.hasAttribute(QLatin1String("style")))
            c.format = styles->xfFormat(a.value(QLatin1String("style")).toInt());
        // The attributes belong to the reader's current element, so they must be taken before
        // skipCurrentElement() moves past it.
        c.extra = xml::attributesOf(r, {QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("width"),
                                        QStringLiteral("customWidth"), QStringLiteral("hidden"),
                                        QStringLiteral("style")});
        r.skipCurrentElement();
        // Tested after the element has been skipped, so dropping a bad run leaves the reader at
        // the right place. A min that is not a number reads as 0 and fails here.
        if (c.first < 1 || c.last < c.first || c.last > kMaxColumn)
            continue;
        d->columns.append(c);
    }
    // columnInfoFor() looks for the place of a new entry on the assumption that the runs ascend.
    std::sort(d->columns.begin(), d->columns.end(),
              [](const ColumnInfo &a, const ColumnInfo &b) { return a.first < b.first; });
}

void Worksheet::readMergedCells(QXmlStreamReader &r)
{
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("mergeCell")) {
            const CellRange range(xml::attribute(r, QStringLiteral("ref")));
            if (range.isValid())
                d->merged.append(range);
        }
        r.skipCurrentElement();
    }
}

void Worksheet::readSheetData(QXmlStreamReader &r, const QVector<QPair<QString, QByteArray>> &sharedStrings)
{
    Styles *styles = workbook()->styles();
    const bool date1904 = isDate1904();
    int rowNumber = 0;
    while (r.readNextStartElement()) {
        if (r.name() != QLatin1String("row")) {
            r.skipCurrentElement();
            continue;
        }
        const QXmlStreamAttributes ra = r.attributes();
        // The row number is optional in the file: a row without one after row 5 is row 6, and a
        // first row without one is row 1.
        rowNumber = ra.hasAttribute(QLatin1String("r")) ? ra.value(QLatin1String("r")).toInt() : rowNumber + 1;
        RowInfo info;
        bool hasInfo = false;
        if (ra.hasAttribute(QLatin1String("ht"))) {
            info.hasHeight = true;
            info.height = ra.value(QLatin1String("ht")).toDouble();
            hasInfo = true;
        }
        info.customHeight = ra.value(QLatin1String("customHeight")) == QLatin1String("1")
            || ra.value(QLatin1String("customHeight")) == QLatin1String("true");
        info.hidden = ra.value(QLatin1String("hidden")) == QLatin1String("1")
            || ra.value(QLatin1String("hidden")) == QLatin1String("true");
        // A row's style number applies only when customFormat is set, so without it the number is
        // ignored.
        const bool customFormat = ra.value(QLatin1String("customFormat")) == QLatin1String("1")
            || ra.value(QLatin1String("customFormat")) == QLatin1String("true");
        if (customFormat && ra.hasAttribute(QLatin1String("s")))
            info.format = styles->xfFormat(ra.value(QLatin1String("s")).toInt());
        // spans is named here so that it is not kept: it is an optional hint about the used
        // columns, which later writes could make wrong.
        info.extra = xml::attributesOf(r, {QStringLiteral("r"), QStringLiteral("spans"), QStringLiteral("ht"),
                                           QStringLiteral("customHeight"), QStringLiteral("hidden"),
                                           QStringLiteral("s"), QStringLiteral("customFormat")});
        if (hasInfo || info.hidden || info.format.isValid() || !info.extra.isEmpty())
            d->rows.insert(rowNumber, info);

        // Holds the column of the cell read last and is passed on for the next one. Within this
        // loop it hides the function of the same name.
        int columnNumber = 0;
        while (r.readNextStartElement()) {
            if (r.name() != QLatin1String("c")) {
                r.skipCurrentElement();
                continue;
            }
            xml::CellXml parsed;
            xml::readCellXml(r, rowNumber, columnNumber, parsed);
            columnNumber = parsed.column;
            auto cell = std::make_unique<Cell>(QVariant(), Cell::BlankType, styles->xfFormat(parsed.style), this);
            cell->m_formula = parsed.formula;
            // Kept even when there is no formula text: the type and index are what tie a cell to
            // its shared formula, both for saving and for releaseSharedFormula().
            cell->m_formulaAttributes = parsed.formulaAttributes;
            xml::cellValue(parsed, sharedStrings, date1904, cell->m_value, cell->m_type, &cell->m_richText);
            // A cell outside the sheet's limits is read but not stored. If a place occurs twice,
            // the later cell replaces the earlier one.
            if (inRange(parsed.row, parsed.column))
                d->cells[parsed.row][parsed.column] = std::move(cell);
        }
    }
}

// ---------------------------------------------------------------- writing

QByteArray Worksheet::saveToXml(bool selected, QHash<QString, int> *sharedStringIndex,
                                QList<QPair<QString, QByteArray>> *sharedStrings) const
{
    // The method is const for the sheet, yet xfIndex() may add formats to the workbook's style
    // table.
    Styles *styles = workbook()->styles();
    xml::Writer w(d->root.prefix);
    w.declaration();
    // A loaded sheet gets its own root element back, with the namespace declarations that prefixes
    // in the kept fragments may rely on.
    if (d->root.isValid()) {
        d->root.writeStart(w);
    } else {
        w.start(QStringLiteral("worksheet"));
        w.attr(QStringLiteral("xmlns"), QString::fromLatin1(xml::kMainNs));
        w.attr(QStringLiteral("xmlns:r"), QString::fromLatin1(xml::kRelNs));
    }
    auto writeSlot = [&](Slot slot) {
        for (const Fragment &f : d->fragments) {
            if (f.slot != slot)
                continue;
            // The tabSelected value from the file may no longer fit the current sheet, so this one
            // attribute is replaced inside the kept text.
            if (f.name == QLatin1String("sheetViews"))
                w.raw(xml::patchAttribute(f.xml, QStringLiteral("sheetView"), QStringLiteral("tabSelected"),
                                          selected ? QStringLiteral("1") : QString()));
            else
                w.raw(f.xml);
        }
    };

    writeSlot(BeforeDimension);
    const CellRange dim = dimension();
    w.start(QStringLiteral("dimension"));
    // A sheet without cells has no valid dimension, and "A1" is written for it.
    w.attr(QStringLiteral("ref"), dim.isValid() ? dim.toString() : QStringLiteral("A1"));
    w.end();
    writeSlot(BeforeColumns);
    if (!d->loaded) {
        w.start(QStringLiteral("sheetViews"));
        w.start(QStringLiteral("sheetView"));
        if (selected)
            w.attr(QStringLiteral("tabSelected"), 1);
        w.attr(QStringLiteral("workbookViewId"), 0);
        w.end();
        w.end();
        w.start(QStringLiteral("sheetFormatPr"));
        w.attr(QStringLiteral("defaultRowHeight"), 15);
        w.end();
    }

    bool anyColumn = false;
    for (const ColumnInfo &c : d->columns) {
        // An entry can end up with nothing to say, for instance after a column was shown that was
        // not hidden. The cols element is opened at the first useful entry because an empty one is
        // not valid.
        if (!c.hasWidth && !c.format.isValid() && !c.hidden && c.extra.isEmpty())
            continue;
        if (!anyColumn) {
            w.start(QStringLiteral("cols"));
            anyColumn = true;
        }
        w.start(QStringLiteral("col"));
        w.attr(QStringLiteral("min"), c.first);
        w.attr(QStringLiteral("max"), c.last);
        if (c.hasWidth)
            w.attr(QStringLiteral("width"), c.width);
        if (c.format.isValid())
            w.attr(QStringLiteral("style"), styles->xfIndex(c.format));
        if (c.hidden)
            w.attr(QStringLiteral("hidden"), 1);
        if (c.customWidth)
            w.attr(QStringLiteral("customWidth"), 1);
        for (const auto &a : c.extra)
            w.attr(a.first, a.second);
        w.end();
    }
    if (anyColumn)
        w.end();

    w.start(QStringLiteral("sheetData"));
    // Rows come from the settings and from the cells: settings for 1 and 3 and cells in 3 and 4
    // give 1, 3, 4. std::unique() removes equal neighbours only, hence the sort before it.
    QList<int> rowNumbers = d->rows.keys();
    for (const auto &r : d->cells)
        rowNumbers.append(r.first);
    std::sort(rowNumbers.begin(), rowNumbers.end());
    rowNumbers.erase(std::unique(rowNumbers.begin(), rowNumbers.end()), rowNumbers.end());
    for (int rowNumber : qAsConst(rowNumbers)) {
        w.start(QStringLiteral("row"));
        w.attr(QStringLiteral("r"), rowNumber);
        const auto info = d->rows.constFind(rowNumber);
        if (info != d->rows.constEnd()) {
            if (info->format.isValid()) {
                w.attr(QStringLiteral("s"), styles->xfIndex(info->format));
                w.attr(QStringLiteral("customFormat"), 1);
            }
            if (info->hasHeight)
                w.attr(QStringLiteral("ht"), info->height);
            if (info->hidden)
                w.attr(QStringLiteral("hidden"), 1);
            if (info->customHeight)
                w.attr(QStringLiteral("customHeight"), 1);
            for (const auto &a : info->extra)
                w.attr(a.first, a.second);
        }
        const auto cells = d->cells.find(rowNumber);
        if (cells != d->cells.end()) {
            for (const auto &entry : cells->second) {
                const Cell &cell = *entry.second;
                w.start(QStringLiteral("c"));
                w.attr(QStringLiteral("r"), CellReference(rowNumber, entry.first).toString());
                const int style = styles->xfIndex(cell.m_format);
                // 0 is the default cell format, which a cell without the attribute has anyway.
                if (style)
                    w.attr(QStringLiteral("s"), style);
                // Attributes alone also count, or the members of a shared formula would lose their
                // f element and with it their link to the master.
                const bool formula = !cell.m_formula.isEmpty() || !cell.m_formulaAttributes.isEmpty();
                const bool hasValue = cell.m_value.isValid() && !cell.m_value.isNull();
                // The type attribute tells how to read the v element written further down, so both
                // switches must agree: "str" is a formula's text in place, "s" a shared string's
                // number. A cell without the attribute is a number.
                switch (cell.m_type) {
                case Cell::StringType:
                    if (formula)
                        w.attr(QStringLiteral("t"), QStringLiteral("str"));
                    else if (hasValue)
                        w.attr(QStringLiteral("t"), QStringLiteral("s"));
                    break;
                case Cell::BooleanType:
                    if (hasValue)
                        w.attr(QStringLiteral("t"), QStringLiteral("b"));
                    break;
                case Cell::ErrorType:
                    w.attr(QStringLiteral("t"), QStringLiteral("e"));
                    break;
                default:
                    break;
                }
                if (formula) {
                    w.start(QStringLiteral("f"));
                    for (const auto &a : cell.m_formulaAttributes)
                        w.attr(a.first, a.second);
                    if (!cell.m_formula.isEmpty())
                        w.text(cell.m_formula);
                    w.end();
                }
                if (hasValue) {
                    QString v;
                    switch (cell.m_type) {
                    case Cell::StringType:
                        if (formula) {
                            v = xml::encodeCellText(cell.m_value.toString());
                        } else {
                            const QString text = cell.m_value.toString();
                            // The leading letter keeps plain and formatted texts apart; otherwise
                            // a plain text spelling out the same XML would share the entry. Two
                            // plain cells "abc" both use the key "tabc" and get one number.
                            const QString key = cell.m_richText.isEmpty()
                                ? QLatin1Char('t') + text
                                : QLatin1Char('r') + QString::fromUtf8(cell.m_richText);
                            auto it = sharedStringIndex->constFind(key);
                            if (it == sharedStringIndex->constEnd()) {
                                // The number is the list's size before the append, which is the
                                // position the string is about to take, so the order of these two
                                // lines matters. The caller has to pass a matching index and list,
                                // and the same pair for every sheet that shares the table.
                                it = sharedStringIndex->insert(key, sharedStrings->size());
                                sharedStrings->append({text, cell.m_richText});
                            }
                            v = QString::number(it.value());
                        }
                        break;
                    case Cell::BooleanType:
                        v = cell.m_value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
                        break;
                    case Cell::ErrorType:
                        v = cell.m_value.toString();
                        break;
                    default:
                        // Dates and times take this path too, since write() has already turned
                        // them into serial numbers.
                        v = xml::numberText(cell.m_value.toDouble());
                        break;
                    }
                    w.start(QStringLiteral("v"));
                    w.text(v);
                    w.end();
                }
                w.end();
            }
        }
        w.end();
    }
    w.end();

    writeSlot(BeforeMergedCells);
    // Left out when there is nothing to list, as an empty mergeCells element is not valid.
    if (!d->merged.isEmpty()) {
        w.start(QStringLiteral("mergeCells"));
        w.attr(QStringLiteral("count"), d->merged.size());
        for (const CellRange &range : d->merged) {
            w.start(QStringLiteral("mergeCell"));
            w.attr(QStringLiteral("ref"), range.toString());
            w.end();
        }
        w.end();
    }
    writeSlot(AfterMergedCells);
    // Default margins, in inches, for a sheet made here. They belong after the merged cells, so
    // they cannot be written together with the default view above.
    if (!d->loaded) {
        w.start(QStringLiteral("pageMargins"));
        w.attr(QStringLiteral("left"), 0.7);
        w.attr(QStringLiteral("right"), 0.7);
        w.attr(QStringLiteral("top"), 0.75);
        w.attr(QStringLiteral("bottom"), 0.75);
        w.attr(QStringLiteral("header"), 0.3);
        w.attr(QStringLiteral("footer"), 0.3);
        w.end();
    }
    w.end();
    return w.data();
}

} // namespace QXlsx
