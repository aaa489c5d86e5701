/*
 * Reads the first sheet of an xlsx workbook into rows that can be edited, copied and deleted, and
 * writes the workbook back with the parts it does not change carried over as read. load() comes
 * first; copyRowsBelow() and deleteRows() both run shiftAll(), which keeps formulas, comments,
 * merged ranges and defined names on their rows. Rows below an operation wait in Aside until
 * reach() or bringBack() fetches them, so a method that reads rows directly has to call one of
 * these first. save() brings everything back before it writes the changed parts.
 */
#include "xlsxsheetmodel.h"

#include "templatefill_p.h"

#include "unzip.h"
#include "zip.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <limits>

using templatefill::xmlEscape;

namespace {

// Column letters are a base 26 without a zero, hence the "- 1" in both steps: 28 gives rest 1,
// "B", then 27 / 26 = 1 and "A", so "AB"; 702 is "ZZ".
QString columnName(int column)
{
    QString name;
    while (column > 0) {
        const int rest = (column - 1) % 26;
        name.prepend(QChar('A' + rest));
        column = (column - 1) / 26;
    }
    return name;
}

// Its caller lets through at most three letters, so the number cannot overflow: "AB" is 1 * 26 + 2
// = 28 and "ZZZ" is 18278.
int columnNumber(const QString &letters)
{
    int column = 0;
    for (const QChar c : letters)
        column = column * 26 + (c.toUpper().unicode() - 'A' + 1);
    return column;
}

// "AB12" -> (12, 28); (0, 0) when it is no cell reference, (-1, -1) when
// it is one past the last row or column a sheet has.
QPair<int, int> parseReference(const QString &reference)
{
    // The "$" signs are accepted and dropped. Row 0 passes the pattern, so "A0" comes back as (0,
    // 1): a caller that needs a row has to test the first number too, not only the column.
    static const QRegularExpression pattern(QStringLiteral("^\\$?([A-Za-z]{1,3})\\$?(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(reference);
    if (!match.hasMatch())
        return {0, 0};
    // A row number of more than eight digits counts as past the sheet without being converted, so
    // no length of digits can overflow.
    const qint64 row = match.capturedRef(2).size() > 8 ? XlsxSheetModel::MaxRow + 1 : match.capturedRef(2).toLongLong();
    const int column = columnNumber(match.captured(1));
    if (row > XlsxSheetModel::MaxRow || column > XlsxSheetModel::MaxColumn)
        return {-1, -1};
    return {int(row), column};
}

QString reference(int row, int column)
{
    return columnName(column) + QString::number(row);
}

// Attribute values come from the reader with their entities resolved, so they are escaped again
// here. The result begins with a blank and can be put right after an element's name.
QString attributesXml(const QXmlStreamAttributes &attributes, const QStringList &skip)
{
    QString out;
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (skip.contains(attribute.qualifiedName().toString()))
            continue;
        out += QLatin1Char(' ') + attribute.qualifiedName().toString() + QStringLiteral("=\"")
               + xmlEscape(attribute.value().toString()) + QLatin1Char('"');
    }
    return out;
}

// The text of the <t> elements below the element the reader stands on,
// phonetic runs left out; the reader ends on the element's end.
QString readText(QXmlStreamReader &reader)
{
    // A string with formatting is split into runs with a <t> each; their texts are joined and the
    // formatting is lost. Text inside rPh is a reading aid and would double the words, so it is
    // counted out by depth.
    QString text;
    int phonetic = 0;
    const QString end = reader.qualifiedName().toString();
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QStringRef name = reader.name();
            if (name == QLatin1String("rPh") || name.endsWith(QLatin1String(":rPh")))
                ++phonetic;
            else if ((name == QLatin1String("t") || name.endsWith(QLatin1String(":t"))) && phonetic == 0)
                text += reader.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (reader.isEndElement()) {
            const QStringRef name = reader.name();
            if (name == QLatin1String("rPh") || name.endsWith(QLatin1String(":rPh")))
                --phonetic;
            else if (reader.qualifiedName() == end)
                break;
        }
    }
    return text;
}

// Matches an element with or without a namespace prefix: "x:row" and "row" are both "row", while
// "arrow" is not, because the character before the match must be a colon.
bool localIs(const QStringRef &name, const char *local)
{
    const QLatin1String wanted(local);
    return name == wanted || (name.endsWith(wanted) && name.at(name.size() - wanted.size() - 1) == QLatin1Char(':'));
}

QString dirOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// A relationship target relative to the part's folder, as an archive path;
// empty when it climbs above the archive's root.
QString resolveTarget(const QString &baseDir, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    // For the folder "xl/worksheets" the target "../comments1.xml" removes "worksheets" and gives
    // "xl/comments1.xml". One ".." too many finds the list empty and yields the empty path, which
    // load() reports as an error.
    QStringList parts = baseDir.isEmpty() ? QStringList() : baseDir.split(QLatin1Char('/'));
    for (const QString &part : target.split(QLatin1Char('/'))) {
        if (part == QLatin1String("..")) {
            if (parts.isEmpty())
                return QString();
            parts.removeLast();
        } else if (part != QLatin1String(".")) {
            parts << part;
        }
    }
    return parts.join(QLatin1Char('/'));
}

// For "xl/worksheets/sheet1.xml" this is "xl/worksheets/_rels/sheet1.xml.rels", the place the
// package format sets for a part's relationships.
QString relsPathOf(const QString &part)
{
    return dirOf(part) + QStringLiteral("/_rels/") + part.section(QLatin1Char('/'), -1) + QStringLiteral(".rels");
}

// The relationships of a part: id -> (type's last word, target).
QMap<QString, QPair<QString, QString>> readRelationships(const QByteArray &xml)
{
    // The type is a long URI, of which the last word is enough to tell "sharedStrings", "comments"
    // and "vmlDrawing" apart. Should an id occur twice, the later entry replaces the earlier one.
    QMap<QString, QPair<QString, QString>> out;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && localIs(reader.qualifiedName(), "Relationship")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            out.insert(attributes.value(QStringLiteral("Id")).toString(),
                       {attributes.value(QStringLiteral("Type")).toString().section(QLatin1Char('/'), -1),
                        attributes.value(QStringLiteral("Target")).toString()});
        }
    }
    return out;
}

// A relationships or content-types part without the entries that name one
// of the paths (archive paths): a relationship by its target resolved from
// baseDir, an override by its part name.
QString withoutEntries(const QString &xml, const QString &baseDir, const QStringList &paths)
{
    // The entries are cut out of the text and not written anew through an XML writer, so
    // everything else in the part stays character for character as it was read.
    static const QRegularExpression entry(QStringLiteral("<(Relationship|Override)\\b[^>]*/>"));
    static const QRegularExpression named(QStringLiteral("\\b(Target|PartName)=\"([^\"]*)\""));
    QString out;
    int position = 0;
    auto entries = entry.globalMatch(xml);
    while (entries.hasNext()) {
        const QRegularExpressionMatch element = entries.next();
        const QRegularExpressionMatch name = named.match(element.captured(0));
        if (!name.hasMatch())
            continue;
        const QString value = templatefill::xmlUnescape(name.captured(2));
        const QString part = name.captured(1) == QLatin1String("PartName")
                                 ? (value.startsWith(QLatin1Char('/')) ? value.mid(1) : value)
                                 : resolveTarget(baseDir, value);
        if (part.isEmpty() || !paths.contains(part))
            continue;
        // Copies the text between the last entry removed and this one. Entries that are kept need
        // no step of their own: they lie in such a stretch or in the rest appended after the loop.
        out += xml.midRef(position, element.capturedStart() - position);
        position = element.capturedEnd();
    }
    out += xml.midRef(position);
    return out;
}

// Decides whether a text may be written as a numeric cell without changing what the reader sees.
// "12.50" and "-3" may; "007" would lose its zeros, and a number of more than fifteen whole digits
// would lose its last ones, so both stay text.
bool isPlainNumber(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^-?(0|[1-9]\\d{0,14})(\\.\\d{1,15})?$"));
    return pattern.match(text).hasMatch();
}

} // namespace

// ---- loading ---------------------------------------------------------------------------------------

// ---- references ------------------------------------------------------------------------------------

namespace {

// A reference in a formula: an optional sheet ("Лист1!", "'Мой лист'!"),
// a cell ("$C$3") and optionally ":" and a second cell; the positions are
// those in the formula's text.
struct FormulaRef
{
    // The positions in "Лист1!$C$3:D5" are start 0, cell 6, digits1 9, end1 10, digits2 12 and end
    // 13; abs1 is true, abs2 false, the rows are 3 and 5. A shift rewrites the digits alone and
    // copies the pieces between them, so sheet, columns and "$" signs stay as they were typed.
    int start = 0;       // the sheet, or the cell when there is none
    int cell = 0;        // the cell, after the sheet
    int digits1 = 0;     // the first row number
    int end1 = 0;        // after it
    int digits2 = -1;    // the second row number of a range, -1 for a cell
    int end = 0;         // after the reference
    // References to other sheets are kept in the list as well and copied through unchanged.
    bool ours = true;    // a reference to the sheet shifted
    bool abs1 = false;   // "$" before the row numbers
    bool abs2 = false;
    int row1 = 0;        // as read, 0 when it is no number a row can have
    int row2 = 0;
};

// Letters an unquoted sheet name may begin with: Latin, the underscore and the Unicode block of
// Cyrillic. Names with blanks or other signs have to stand in quotes, which sheetAt() reads on its
// own path.
bool isSheetStart(ushort u)
{
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || (u >= 0x400 && u <= 0x4FF);
}

bool isSheetChar(ushort u)
{
    return isSheetStart(u) || (u >= '0' && u <= '9') || u == '.';
}

bool isDigit(ushort u)
{
    return u >= '0' && u <= '9';
}

// A cell at p: "$", one to three capitals, "$", digits. End and the place
// of the digits, or -1.
int cellAt(const QString &f, int p, int *digits, bool *absolute)
{
    // At most three letters are taken, so "ABCD1" stops before "D", finds no digits and is no
    // cell. The outputs may be written even when the result is -1; they mean something only when
    // it is not.
    const int n = f.size();
    int q = p;
    if (q < n && f.at(q) == QLatin1Char('$'))
        ++q;
    int letters = 0;
    while (q < n && letters < 3 && f.at(q).unicode() >= 'A' && f.at(q).unicode() <= 'Z') {
        ++q;
        ++letters;
    }
    if (letters == 0)
        return -1;
    *absolute = q < n && f.at(q) == QLatin1Char('$');
    if (*absolute)
        ++q;
    *digits = q;
    while (q < n && isDigit(f.at(q).unicode()))
        ++q;
    return q > *digits ? q : -1;
}

// The sheet written before a cell at i ("name!" or "'name'!"): the end of
// the "!" part, or -1.
int sheetAt(const QString &f, int i)
{
    const int n = f.size();
    const ushort u = f.at(i).unicode();
    // Inside the quotes a doubled quote stands for one character of the name, so it does not end
    // it. Both an empty name and a closing quote without "!" after it give -1.
    if (u == '\'') {
        int j = i + 1;
        int characters = 0;
        while (j < n) {
            if (f.at(j) != QLatin1Char('\'')) {
                ++j;
                ++characters;
            } else if (j + 1 < n && f.at(j + 1) == QLatin1Char('\'')) {
                j += 2;
                ++characters;
            } else {
                break;
            }
        }
        if (j >= n || characters == 0 || j + 1 >= n || f.at(j + 1) != QLatin1Char('!'))
            return -1;
        return j + 2;
    }
    if (!isSheetStart(u))
        return -1;
    int j = i + 1;
    while (j < n && isSheetChar(f.at(j).unicode()))
        ++j;
    return j < n && f.at(j) == QLatin1Char('!') ? j + 1 : -1;
}

// A formula holding half of a surrogate pair is not taken apart at all: formulaRefs() finds no
// references in it, and so no shift changes its text.
bool validUtf16(const QString &f)
{
    const int n = f.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = f.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= n || !f.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// The references of a formula from left to right. Text literals ("..."
// with "" inside) are skipped; a name that goes on into letters, digits,
// "_" or "." before or after, or a function name ("LOG10("), is no
// reference. With ownSheet a reference without a sheet is to the sheet
// named ownName.
std::vector<FormulaRef> formulaRefs(const QString &f, const QString &ownName, bool ownSheet)
{
    std::vector<FormulaRef> refs;
    const int n = f.size();
    if (!validUtf16(f))
        return refs;
    int i = 0;
    while (i < n) {
        const QChar c = f.at(i);
        if (c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (f.at(j) == QLatin1Char('"')) {
                    if (j + 1 < n && f.at(j + 1) == QLatin1Char('"')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Continues after the closing quote. A literal that is never closed leaves j at the
            // end of the formula, which ends the scan.
            i = j + 1;
            continue;
        }
        // The scan moves on one character at a time, so without this test it would find "A1" in
        // the middle of a name such as "DATA1" or "x.A1".
        if (i > 0) {
            const QChar before = f.at(i - 1);
            if (before.isLetterOrNumber() || before == QLatin1Char('_') || before == QLatin1Char('.')) {
                ++i;
                continue;
            }
        }
        FormulaRef ref;
        ref.start = i;
        int sheetEnd = sheetAt(f, i);
        int end = sheetEnd > 0 ? cellAt(f, sheetEnd, &ref.digits1, &ref.abs1) : -1;
        // No sheet with a cell behind it: the same position is tried as a plain cell. This second
        // call sets digits1 and abs1 anew, so nothing of the failed attempt remains in ref.
        if (end < 0) {
            sheetEnd = -1;
            end = cellAt(f, i, &ref.digits1, &ref.abs1);
        }
        if (end < 0) {
            ++i;
            continue;
        }
        ref.end1 = end;
        if (end < n && f.at(end) == QLatin1Char(':')) {
            int digits = 0;
            bool absolute = false;
            // When no cell follows the colon, the part before it remains a reference to a single
            // cell. A sheet written before the first cell holds for both ends of a range.
            const int second = cellAt(f, end + 1, &digits, &absolute);
            if (second > 0) {
                ref.digits2 = digits;
                ref.abs2 = absolute;
                end = second;
            }
        }
        // "LOG10(" reads as column LOG, row 10, until the parenthesis shows that it is a function.
        // A letter, digit or underscore after the digits likewise makes it part of a longer name.
        const QChar after = end < n ? f.at(end) : QChar();
        if (after == QLatin1Char('(') || after.isLetterOrNumber() || after == QLatin1Char('_')) {
            ++i;
            continue;
        }
        ref.end = end;
        ref.cell = sheetEnd < 0 ? i : sheetEnd;
        if (sheetEnd < 0) {
            ref.ours = ownSheet;
        } else {
            // The quotes are taken off and doubled ones made single before the names are compared:
            // 'A''B'!C1 points to the sheet A'B.
            QString sheet = f.mid(i, sheetEnd - i - 1);
            if (sheet.startsWith(QLatin1Char('\'')))
                sheet = sheet.mid(1, sheet.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            ref.ours = sheet == ownName;
        }
        // toInt() gives 0 for a number too large for an int. Row 0 is never a valid target, so the
        // next shift turns such a reference into #REF!.
        ref.row1 = f.midRef(ref.digits1, ref.end1 - ref.digits1).toInt();
        ref.row2 = ref.digits2 < 0 ? ref.row1 : f.midRef(ref.digits2, end - ref.digits2).toInt();
        if (ref.digits2 < 0)
            ref.abs2 = ref.abs1;
        refs.push_back(ref);
        i = end;
    }
    return refs;
}

// A reference's rows (one row, or a range's two ends) after the rows
// first..last are deleted; false when nothing of it is left.
bool rowsAfterDelete(bool range, int first, int last, int *r1, int *r2)
{
    // With the rows 5 to 8 deleted, row 3 stays 3, row 10 becomes 6, and row 6 is gone.
    const int height = last - first + 1;
    if (!range) {
        if (*r1 >= first && *r1 <= last)
            return false;
        if (*r1 > last)
            *r1 -= height;
        *r2 = *r1;
        return true;
    }
    const int lo = std::min(*r1, *r2);
    const int hi = std::max(*r1, *r2);
    if (lo >= first && hi <= last)
        return false;
    // An end inside the deleted rows moves to the nearest row that is left: with 5 to 8 deleted,
    // 3:6 becomes 3:4, and 6:10 becomes 5:6, because the old rows 9 and 10 are now 5 and 6.
    const int nlo = lo > last ? lo - height : (lo >= first ? first : lo);
    const int nhi = hi > last ? hi - height : (hi >= first ? first - 1 : hi);
    // A range written upside down, such as C9:C2, is worked out by its lower and upper row but
    // goes back in the order in which it was written.
    const bool ascending = *r1 <= *r2;
    *r1 = ascending ? nlo : nhi;
    *r2 = ascending ? nhi : nlo;
    return true;
}

// The formula with its references shifted. grow: a range that ends inside
// the block of an insertion and starts at or above it grows with the copies
// (false for the block's own formulas).
QString shiftRefs(const QString &formula, const std::vector<FormulaRef> &refs, XlsxSheetModel::Shift kind, int first,
                  int last, int count, bool grow)
{
    using Shift = XlsxSheetModel::Shift;
    QString out;
    out.reserve(formula.size() + 8);
    int position = 0;
    const int at = last + 1;  // where the copies of an insertion go
    for (const FormulaRef &ref : refs) {
        out += formula.midRef(position, ref.start - position);
        position = ref.end;
        if (!ref.ours) {
            out += formula.midRef(ref.start, ref.end - ref.start);
            continue;
        }
        const bool range = ref.digits2 >= 0;
        int r1 = ref.row1;
        int r2 = ref.row2;
        bool broken = false;
        // Ends at or below the insertion point move down by count. The growth rule is what makes
        // totals work: with row 5 copied once, SUM(C5:C5) in a total row below has r1 = 5 and r2 =
        // 5 inside the block, and becomes SUM(C5:C6).
        if (kind == Shift::Insert) {
            const int n1 = r1 >= at ? r1 + count : r1;
            int n2 = r2 >= at ? r2 + count : r2;
            if (grow && range && r2 < at && r2 >= first && r2 <= last && r1 <= first)
                n2 = r2 + count;
            r1 = n1;
            r2 = n2;
        } else if (kind == Shift::Delete) {
            broken = !rowsAfterDelete(range, first, last, &r1, &r2);
        } else {  // offset of a copied cell
            // For a copied cell a row without "$" moves with the copy and one with "$" stays:
            // copied one row down, B5*$E$1 becomes B6*$E$1. Columns are left alone, since copies
            // go straight down.
            if (!ref.abs1)
                r1 += count;
            if (range && !ref.abs2)
                r2 += count;
            // For a single cell r2 only mirrors r1, so that the check below does not judge it by
            // the row it had before.
            if (!range)
                r2 = r1;
        }
        // Reached when the rows were deleted, when an offset leads above row 1, or when the number
        // read was 0 or too large. A reference with its sheet keeps it: "Лист1!C5" becomes
        // "Лист1!#REF!".
        if (broken || r1 < 1 || r2 < 1) {
            out += formula.midRef(ref.start, ref.cell - ref.start);  // the sheet stays
            out += QLatin1String("#REF!");
        } else {
            // Copies everything up to the row number, that is sheet, "$" and column letters. For a
            // range the piece from end1 to digits2 then supplies the colon and the second column.
            out += formula.midRef(ref.start, ref.digits1 - ref.start);
            out += QString::number(r1);
            if (range) {
                out += formula.midRef(ref.end1, ref.digits2 - ref.end1);
                out += QString::number(r2);
            }
        }
    }
    out += formula.midRef(position);
    return out;
}

} // namespace

// ---- rows put aside --------------------------------------------------------------------------------
//
// A block copied once per row moved every row below it at every copy
// (copies times rows). The rows below the rows an operation works on are
// put aside instead: they keep the row they had then ("stored") and one
// shift for all of them says where they are now. Their formulas are taken
// apart into references once; a reference that names a row at or below the
// rows put aside moves with them by the same shift (it is kept by its
// stored row too, "tail"), any other is looked at by each operation that
// reaches it ("window": the rows between the operation and the rows put
// aside, in the end the block being copied and its total). The rows come
// back, their formulas written once with the rows their references have
// reached, when a walk, a cell access or the writing reaches them; what
// they hold then is what moving them at each operation gave.

struct XlsxSheetModel::Aside
{
    // The first row put aside (every row before it is in the model's own
    // rows) and the shift from stored rows to rows.
    int from = std::numeric_limits<int>::max();
    // The row now is the stored row plus shift: rows 8 and 9 put aside at shift 0 are rows 11 and
    // 12 after three rows were inserted above them, with no entry in the maps touched. One shift
    // holds for all, so the order of the maps stays right too.
    int shift = 0;
    QMap<int, Row> rows;                       // by stored row
    QMap<QPair<int, int>, Comment> comments;   // by stored row and column
    std::multimap<int, int> merges;            // stored first row -> merge index
    // Indexes of ranges that are a single cell or upside down. An index may stay in this list
    // after its range was brought back, so the range's aside flag has to be checked before it is
    // dropped.
    std::vector<int> fragile;                  // merges any deletion drops
    // While this list is not empty, the bookkeeping and the shift are kept even when no row is put
    // aside, because the names' references still count on them.
    std::vector<int> names;                    // the formula of each defined name

    using Ends = std::multimap<int, std::pair<int, int>>;  // row -> (reference, end)
    // One reference to this sheet. As long as it is not broken, each of its ends has exactly one
    // entry, in window or in tailEnds, and at[] holds that entry so it can be erased without a
    // search. A broken reference has no entries. A range may have one end in each map.
    struct Ref
    {
        int row[2] = {0, 0};  // rows: "window" ends as they are, "tail" ends stored
        bool tail[2] = {false, false};
        bool range = false;
        bool broken = false;
        Ends::iterator at[2];
    };
    // The references to this sheet lie next to each other in refs, beginning at firstRef and in
    // the order of parsed. Code that walks parsed therefore counts up only at entries with ours
    // set; those of other sheets have no place in refs.
    struct Formula
    {
        QString text;                  // as put aside
        std::vector<FormulaRef> parsed;
        int firstRef = 0;              // its references to this sheet, in refs
        // Passed on to the cell when it comes back. It decides whether writeSheet() may keep the
        // formula's attributes, so it has to be set as soon as the text will differ.
        bool changed = false;          // written otherwise than as put aside
    };
    // Both maps are keyed by row, so an operation finds the ends it touches from its first row on.
    // They hold indexes and not pointers, because refs grows while entries exist.
    Ends window;
    Ends tailEnds;
    std::vector<Ref> refs;
    std::vector<int> refFormula;       // the formula of each reference
    std::vector<Formula> formulas;

    // The row an end names at this moment, whichever map it is in. It depends on shift, so
    // applyAside() asks for it before it changes the shift.
    int rowOf(const Ref &ref, int end) const { return ref.tail[end] ? ref.row[end] + shift : ref.row[end]; }

    // Files one end of a reference by its row: from 8 and shift 3 put row 9 into tailEnds as 6,
    // and row 5 into window as 5. The end must have no entry yet, or the old one would be left
    // behind.
    void place(int index, int end, int row)
    {
        Ref &ref = refs[size_t(index)];
        ref.tail[end] = row >= from;
        ref.row[end] = ref.tail[end] ? row - shift : row;
        ref.at[end] = (ref.tail[end] ? tailEnds : window).insert({ref.row[end], {index, end}});
    }

    void unplace(int index)
    {
        Ref &ref = refs[size_t(index)];
        if (ref.broken)
            return;
        for (int end = 0; end < (ref.range ? 2 : 1); ++end)
            (ref.tail[end] ? tailEnds : window).erase(ref.at[end]);
    }

    // Takes a formula apart into its references, placed by the rows they
    // name; its index in formulas.
    int add(const QString &text, const QString &sheetName, bool ownSheet)
    {
        Formula formula;
        formula.text = text;
        formula.parsed = formulaRefs(text, sheetName, ownSheet);
        formula.firstRef = int(refs.size());
        const int index = int(formulas.size());
        for (const FormulaRef &parsed : formula.parsed) {
            // Skipped without a place in refs; takeBack() and text() skip the same entries, which
            // keeps their counting in step.
            if (!parsed.ours)
                continue;
            const int refIndex = int(refs.size());
            refs.emplace_back();
            refFormula.push_back(index);
            Ref &ref = refs.back();
            ref.range = parsed.digits2 >= 0;
            // A row no shift writes as it is read (0, a number past an int)
            // is #REF! at the first one.
            ref.broken = parsed.row1 < 1 || parsed.row2 < 1;
            ref.row[0] = parsed.row1;
            ref.row[1] = parsed.row2;
            if (ref.broken)
                continue;
            place(refIndex, 0, parsed.row1);
            if (ref.range)
                place(refIndex, 1, parsed.row2);
            // The operation that puts it aside moves what names the rows put
            // aside.
            if (refs[size_t(refIndex)].tail[0] || (ref.range && refs[size_t(refIndex)].tail[1]))
                formula.changed = true;
        }
        // Compares the formula as it would be written with the text it came from. "A01" is written
        // as "A1" and a reference to row 0 as "#REF!", so such formulas count as changed even when
        // no operation moves a row they name.
        formulas.push_back(formula);
        // Each row number is written anew by a shift.
        if (!formulas.back().changed && this->text(formulas.back()) != text)
            formulas.back().changed = true;
        return index;
    }

    // Takes a formula's references out of the places; its text as written.
    QString takeBack(int index)
    {
        // A formula can be taken back once: its slot is emptied but stays in the vector, so the
        // indexes of the others remain valid. The caller has to forget the index, as bringBack()
        // does by setting the cell's aside to -1.
        Formula &formula = formulas[size_t(index)];
        int refIndex = formula.firstRef;
        for (const FormulaRef &parsed : formula.parsed)
            if (parsed.ours)
                unplace(refIndex++);
        const QString written = text(formula);
        formula = Formula();
        return written;
    }

    // The formula as the operations since it was put aside wrote it.
    QString text(const Formula &formula) const
    {
        QString out;
        out.reserve(formula.text.size() + 8);
        int position = 0;
        int index = formula.firstRef;
        for (const FormulaRef &parsed : formula.parsed) {
            out += formula.text.midRef(position, parsed.start - position);
            position = parsed.end;
            if (!parsed.ours) {
                out += formula.text.midRef(parsed.start, parsed.end - parsed.start);
                continue;
            }
            // The counter moves on for a broken reference as well, since it still has its place in
            // refs.
            const Ref &ref = refs[size_t(index++)];
            const int r1 = ref.broken ? 0 : rowOf(ref, 0);
            const int r2 = ref.broken ? 0 : (ref.range ? rowOf(ref, 1) : r1);
            if (ref.broken || r1 < 1 || r2 < 1) {
                out += formula.text.midRef(parsed.start, parsed.cell - parsed.start);
                out += QLatin1String("#REF!");
            } else {
                out += formula.text.midRef(parsed.start, parsed.digits1 - parsed.start);
                out += QString::number(r1);
                if (ref.range) {
                    out += formula.text.midRef(parsed.end1, parsed.digits2 - parsed.end1);
                    out += QString::number(r2);
                }
            }
        }
        out += formula.text.midRef(position);
        return out;
    }
};

// The Aside exists from the start, so the methods use it without a null check; load() replaces it
// with a fresh one.
XlsxSheetModel::XlsxSheetModel() : aside(new Aside) {}

// Defined here because Aside is complete only in this file, and deleting it needs the full type.
XlsxSheetModel::~XlsxSheetModel() = default;

// Makes the model's own rows complete up to the given row. It is const for its callers, because
// bringing rows back changes where they are kept and not what the sheet says; hence the casts. The
// largest int less one means the whole sheet, defined names included.
void XlsxSheetModel::reach(int row) const
{
    if (row == std::numeric_limits<int>::max() - 1)
        const_cast<XlsxSheetModel *>(this)->settle();
    else if (row >= aside->from)
        const_cast<XlsxSheetModel *>(this)->bringBack(row);
}

// Ends the putting aside altogether. Rows come back first and the defined names after them. Their
// texts then stand in nameFormulas again, where workbookText() reads them and where takeNames()
// starts at the next shift.
void XlsxSheetModel::settle()
{
    Aside &a = *aside;
    bringBack(std::numeric_limits<int>::max() - 1);
    // Everything is back: the defined names are written as they stand.
    for (int i = 0; i < int(a.names.size()) && i < nameFormulas.size(); ++i)
        nameFormulas[i] = a.takeBack(a.names[size_t(i)]);
    a.names.clear();
    bringBack(std::numeric_limits<int>::max() - 1);
}

void XlsxSheetModel::putAsideBelow(int last)
{
    // The shift starts again at 0 only when nothing counts on it. With a row, comment, range or
    // name still stored, a reset would move it to a wrong row.
    Aside &a = *aside;
    if (a.rows.isEmpty() && a.comments.isEmpty() && a.merges.empty() && a.names.empty())
        a.shift = 0;
    const int from = last + 1;
    // Rows from a.from on are aside already. In the other case the rows between last and the old
    // a.from join them, and their stored numbers are made with the current shift so that the one
    // shift fits old and new entries.
    if (from >= a.from)
        return;
    // Set before the formulas are taken apart, because place() sorts their references by this
    // boundary.
    a.from = from;
    for (auto it = rows.upperBound(last); it != rows.end();) {
        Row row = it.value();
        // rowsByReach covers the model's own rows alone; a row put aside is followed through its
        // references instead, so it has to leave the index first.
        unindexRow(it.key(), row);
        for (Cell &cell : row.cells)
            if (cell.hasFormula)
                cell.aside = a.add(cell.formula, sheetName, true);
        a.rows.insert(it.key() - a.shift, row);
        it = rows.erase(it);
    }
    for (auto it = comments.lowerBound({from, std::numeric_limits<int>::min()}); it != comments.end();) {
        a.comments.insert({it.key().first - a.shift, it.key().second}, it.value());
        it = comments.erase(it);
    }
    // Merged ranges wholly below; those that span the rows put aside stay
    // and are moved by each operation.
    for (auto it = mergesByRow.lower_bound({from, std::numeric_limits<int>::min()}); it != mergesByRow.end();) {
        Merge &merge = merges[it->second];
        // The index sorts by the larger row, so a range that begins above the boundary turns up
        // here too. It stays in the model's own list: its two ends move differently, which one
        // shift cannot express.
        const int top = std::min(merge.from.first, merge.to.first);
        if (top < from) {
            ++it;
            continue;
        }
        // Rows are stored less the shift, like those of the cells. The range itself keeps its
        // place in merges, and only its index moves from mergesByRow to the Aside.
        merge.aside = true;
        merge.from.first -= a.shift;
        merge.to.first -= a.shift;
        a.merges.insert({top - a.shift, it->second});
        if (it->first == std::numeric_limits<int>::max())
            a.fragile.push_back(it->second);
        it = mergesByRow.erase(it);
    }
}

// Applies an insertion or deletion to what is put aside and to the defined names. It expects
// shiftAll() to have called putAsideBelow(last) before, so that everything stored lies below the
// operation and one change of the shift moves it. References into the rows above are adjusted one
// by one.
void XlsxSheetModel::applyAside(Shift kind, int first, int last, int count)
{
    Aside &a = *aside;
    const bool insert = kind == Shift::Insert;
    const int height = last - first + 1;
    const int at = last + 1;
    // The references whose rows the operation may change: an end at or
    // below its first row (the ends put aside move by the shift).
    std::vector<int> touched;
    // Collected before anything changes: the loop below erases and inserts entries in window, and
    // a walk over the map itself could meet an end it has just moved. A range with both ends here
    // is listed twice, which the sorting and unique take care of.
    for (auto it = a.window.lower_bound(first); it != a.window.end(); ++it)
        touched.push_back(it->second.first);
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (const int index : touched) {
        Aside::Ref &ref = a.refs[size_t(index)];
        // Both ends are needed as real rows, even when just one of them is in window: whether a
        // range grows, shrinks or is gone depends on the pair.
        const int r1 = a.rowOf(ref, 0);
        const int r2 = ref.range ? a.rowOf(ref, 1) : r1;
        int n1 = r1;
        int n2 = r2;
        bool broken = false;
        // As shiftRefs does it for one reference.
        if (insert) {
            n1 = r1 >= at ? r1 + count : r1;
            n2 = r2 >= at ? r2 + count : r2;
            if (ref.range && r2 < at && r2 >= first && r2 <= last && r1 <= first)
                n2 = r2 + count;
        } else {
            broken = !rowsAfterDelete(ref.range, first, last, &n1, &n2);
        }
        Aside::Formula &formula = a.formulas[size_t(a.refFormula[size_t(index)])];
        if (broken || n1 < 1 || n2 < 1) {
            // The entries are removed before the flag is set, since unplace() does nothing for a
            // reference already marked broken.
            a.unplace(index);
            ref.broken = true;
            formula.changed = true;
            continue;
        }
        const int moved[2] = {n1, n2};
        for (int end = 0; end < (ref.range ? 2 : 1); ++end) {
            // An end in tailEnds lies below the operation, so its new row is its old one plus
            // count or minus height, exactly what the change of the shift gives. Moving it here as
            // well would count it twice.
            if (ref.tail[end])
                continue;  // moved by the shift
            if (moved[end] != ref.row[end]) {
                formula.changed = true;
                a.window.erase(ref.at[end]);
                ref.row[end] = moved[end];
                ref.at[end] = a.window.insert({moved[end], {index, end}});
            }
        }
    }
    // The boundary moves with the rows it stands for: after rows 5 to 8 are deleted, the rows put
    // aside from 9 on begin at 5.
    const int by = insert ? count : -height;
    a.shift += by;
    if (a.from != std::numeric_limits<int>::max())
        a.from += by;
    if (!insert) {
        // A deletion drops every single-cell or upside-down range.
        for (const int index : a.fragile) {
            // Marked instead of removed, so that the indexes of other ranges stay valid;
            // bringBack() skips it later. Ranges that are not aside are left to shiftAll(), which
            // applies the same rule to them, and so none is counted down twice.
            Merge &merge = merges[index];
            if (merge.aside && !merge.gone) {
                merge.gone = true;
                --mergesLeft;
            }
        }
        a.fragile.clear();
    }
}

// Returns everything put aside up to the given row to the model's own maps. The order matters:
// rows come first, with their formulas written at the current shift, then comments and ranges,
// then the boundary moves, and last the references that name the returned rows change from
// tailEnds to window.
void XlsxSheetModel::bringBack(int row)
{
    Aside &a = *aside;
    if (row < a.from)
        return;
    while (!a.rows.isEmpty() && a.rows.firstKey() + a.shift <= row) {
        const int at = a.rows.firstKey() + a.shift;
        Row back = a.rows.take(a.rows.firstKey());
        for (Cell &cell : back.cells) {
            if (cell.aside < 0)
                continue;
            // Marks the cell before takeBack() empties the formula's slot, flag included.
            if (a.formulas[size_t(cell.aside)].changed)
                cell.changed = true;
            cell.formula = a.takeBack(cell.aside);
            cell.aside = -1;
        }
        const auto placed = rows.insert(at, back);
        // The row is indexed after its formulas are text again, because indexRow() reads the reach
        // from that text.
        indexRow(at, placed.value());
    }
    while (!a.comments.isEmpty() && a.comments.firstKey().first + a.shift <= row) {
        const auto key = a.comments.firstKey();
        comments.insert({key.first + a.shift, key.second}, a.comments.take(key));
    }
    while (!a.merges.empty() && a.merges.begin()->first + a.shift <= row) {
        Merge &merge = merges[a.merges.begin()->second];
        const int index = a.merges.begin()->second;
        a.merges.erase(a.merges.begin());
        merge.aside = false;
        // A deletion dropped this range while it was aside. It loses its entry here and is not
        // indexed again, so no later operation and no writing sees it.
        if (merge.gone)
            continue;
        merge.from.first += a.shift;
        merge.to.first += a.shift;
        indexMerge(index);
    }
    // The largest row asked for is the largest int less one, so this sum cannot overflow; it then
    // equals the value that stands for nothing put aside.
    a.from = row + 1;
    // What named the rows brought back is looked at by the operations now.
    while (!a.tailEnds.empty() && a.tailEnds.begin()->first + a.shift < a.from) {
        const auto end = a.tailEnds.begin()->second;
        const int value = a.tailEnds.begin()->first + a.shift;
        // The entry goes over to window under its real row. From now on the shift no longer moves
        // it and applyAside() has to.
        a.tailEnds.erase(a.tailEnds.begin());
        Aside::Ref &ref = a.refs[size_t(end.first)];
        ref.tail[end.second] = false;
        ref.row[end.second] = value;
        ref.at[end.second] = a.window.insert({value, end});
    }
    // No cell and no name holds an index into refs or formulas any more, so the vectors can start
    // again at 0 instead of growing with each operation.
    if (a.rows.isEmpty() && a.comments.isEmpty() && a.merges.empty() && a.names.empty()) {
        a.from = std::numeric_limits<int>::max();
        a.window.clear();
        a.tailEnds.clear();
        a.refs.clear();
        a.refFormula.clear();
        a.formulas.clear();
        a.fragile.clear();
    }
}

// Looks for a comment in column A that contains the text, in the rows from..lastRow, and returns
// the first such row or 0. It searches the comments put aside in place, by their stored rows, so
// that a search does not undo the putting aside. The model's own comments lie above those, which
// is why the first hit is the topmost.
int XlsxSheetModel::commentRowBelow(int from, int lastRow, const QString &text) const
{
    for (auto it = comments.lowerBound({from, std::numeric_limits<int>::min()});
         it != comments.cend() && it.key().first <= lastRow; ++it)
        if (it.key().second == 1 && it.value().text.contains(text))
            return it.key().first;
    const Aside &a = *aside;
    for (auto it = a.comments.lowerBound({from - a.shift, std::numeric_limits<int>::min()});
         it != a.comments.cend() && it.key().first + a.shift <= lastRow; ++it)
        if (it.key().second == 1 && it.value().text.contains(text))
            return it.key().first + a.shift;
    return 0;
}

// Fills the model from the file, and gives false with a reason in error when the archive, a needed
// part or the sheet cannot be used. The parts stay in files as bytes; the first sheet is split
// into the text before its rows, the rows, and the text after them. After a failure the model may
// be half filled and has to be loaded again before use.
bool XlsxSheetModel::load(const QString &fileName, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    files.clear();
    if (!UnZip::readFiles(fileName, &files, UnZip::Limits::forTemplate()))
        return fail(QStringLiteral("файл %1 не является книгой xlsx (архив не читается)").arg(fileName));
    // Every part read here comes from outside: it passes the outside-XML
    // rules (no DTD at all, as package parts never carry one; bounded
    // nesting) before its reader sees it. A part refused stops the load.
    QString refused;
    // Gives a part's bytes, or null both when it is absent and when it is refused; refused tells
    // the two apart, so callers look at it before they treat a part as missing. The pointers lead
    // into files, which must not change while they are used.
    auto find = [this, &refused](const QString &path) -> const QByteArray * {
        for (const auto &file : qAsConst(files)) {
            if (file.first != path)
                continue;
            QString reason;
            if (!templatefill::checkPart(file.second, &reason)) {
                refused = QStringLiteral("часть %1 книги отклонена: %2").arg(path, reason);
                return nullptr;
            }
            return &file.second;
        }
        return nullptr;
    };
    const auto resolved = [&refused](const QString &baseDir, const QString &target) {
        const QString path = resolveTarget(baseDir, target);
        if (path.isEmpty() && refused.isEmpty())
            refused = QStringLiteral("ссылка %1 ведет за пределы книги").arg(target);
        return path;
    };

    const QByteArray *workbook = find(QStringLiteral("xl/workbook.xml"));
    const QByteArray *workbookRels = workbook ? find(QStringLiteral("xl/_rels/workbook.xml.rels")) : nullptr;
    if (!refused.isEmpty())
        return fail(refused);
    if (!workbook || !workbookRels)
        return fail(QStringLiteral("в книге нет части xl/workbook.xml"));
    QString firstSheetId;
    {
        QXmlStreamReader reader(*workbook);
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && localIs(reader.qualifiedName(), "sheet")) {
                const QXmlStreamAttributes attributes = reader.attributes();
                sheetName = attributes.value(QStringLiteral("name")).toString();
                // The relationship id carries a prefix, usually "r:id", and the file is free to
                // choose another. Comparing the local name finds it under any prefix. Only the
                // first sheet element is read.
                for (const QXmlStreamAttribute &attribute : attributes)
                    if (attribute.name() == QLatin1String("id"))
                        firstSheetId = attribute.value().toString();
                break;
            }
        }
    }
    const auto workbookRelations = readRelationships(*workbookRels);
    if (firstSheetId.isEmpty() || !workbookRelations.contains(firstSheetId))
        return fail(QStringLiteral("в книге нет листа"));
    sheetPath = resolved(QStringLiteral("xl"), workbookRelations.value(firstSheetId).second);
    const QByteArray *sheet = sheetPath.isEmpty() ? nullptr : find(sheetPath);
    if (!refused.isEmpty())
        return fail(refused);
    if (!sheet)
        return fail(QStringLiteral("в книге нет части %1").arg(sheetPath));

    // Cells name a shared string by its position, so an empty item has to be added too, or every
    // later index would give a wrong text.
    sharedStrings.clear();
    for (auto it = workbookRelations.cbegin(); it != workbookRelations.cend(); ++it) {
        if (it.value().first != QLatin1String("sharedStrings"))
            continue;
        const QString path = resolved(QStringLiteral("xl"), it.value().second);
        if (const QByteArray *strings = path.isEmpty() ? nullptr : find(path)) {
            QXmlStreamReader reader(*strings);
            reader.setNamespaceProcessing(false);
            while (!reader.atEnd()) {
                reader.readNext();
                if (reader.isStartElement() && localIs(reader.qualifiedName(), "si"))
                    sharedStrings << readText(reader);
            }
        }
        if (!refused.isEmpty())
            return fail(refused);
    }

    // The sheet: the rows are read into the model, the rest kept as text.
    // Where sheetData and mergeCells (children of the root) stand is asked
    // of a reader, so that the same words in a comment, a text or an
    // element of another name are not taken for them.
    const QString xml = QString::fromUtf8(*sheet);
    int dataStart = -1;
    int openEnd = -1;
    int dataEnd = -1;
    int closeEnd = -1;
    int mergeStart = -1;
    int mergeEnd = -1;
    QStringList mergeRefs;
    {
        QXmlStreamReader locator(xml);
        locator.setNamespaceProcessing(false);
        int depth = 0;
        bool inData = false;
        bool inMerges = false;
        while (!locator.atEnd()) {
            locator.readNext();
            if (locator.isStartElement()) {
                ++depth;
                if (depth == 2 && dataStart < 0 && localIs(locator.qualifiedName(), "sheetData")) {
                    inData = true;
                    // The reader stands just behind the start tag here. A raw "<" cannot occur
                    // inside a tag, so the nearest one before that point is where the tag begins.
                    openEnd = int(locator.characterOffset());
                    dataStart = xml.lastIndexOf(QLatin1Char('<'), openEnd - 1);
                } else if (depth == 2 && mergeStart < 0 && localIs(locator.qualifiedName(), "mergeCells")) {
                    inMerges = true;
                    mergeStart = xml.lastIndexOf(QLatin1Char('<'), int(locator.characterOffset()) - 1);
                } else if (depth == 3 && inMerges && localIs(locator.qualifiedName(), "mergeCell")) {
                    mergeRefs << locator.attributes().value(QStringLiteral("ref")).toString();
                }
            } else if (locator.isEndElement()) {
                if (depth == 2 && inData) {
                    inData = false;
                    closeEnd = int(locator.characterOffset());
                    // A self-closed element ends where it opened.
                    dataEnd = closeEnd == openEnd ? openEnd : xml.lastIndexOf(QLatin1String("</"), closeEnd - 1);
                } else if (depth == 2 && inMerges) {
                    inMerges = false;
                    mergeEnd = int(locator.characterOffset());
                }
                --depth;
            }
        }
    }
    if (dataStart < 0)
        return fail(QStringLiteral("на листе нет данных (sheetData)"));
    // Broken XML stops the locator before the end of sheetData is seen, which leaves closeEnd at
    // -1.
    if (closeEnd < 0 || dataEnd < openEnd)
        return fail(QStringLiteral("лист поврежден (нет конца sheetData)"));
    // prefix, the rows and suffix cover the sheet without a gap: the tags of sheetData itself are
    // dropped, and writeSheet() writes them anew.
    prefix = xml.left(dataStart);
    const QString rowsXml = xml.mid(openEnd, dataEnd - openEnd);
    suffix = xml.mid(closeEnd);

    // Rows and cells past the last ones a sheet has are damage: the filler
    // and the row shifts work with row numbers, and a sheet names at most
    // MaxRow rows and MaxColumn columns.
    const QString beyond = QStringLiteral("%1 за пределами листа (в листе %2 строк и %3 столбцов)");
    const auto outside = [&](const QString &what) {
        return fail(beyond.arg(what).arg(MaxRow).arg(MaxColumn));
    };
    rows.clear();
    aside.reset(new Aside);
    QXmlStreamReader reader(QStringLiteral("<d>") + rowsXml + QStringLiteral("</d>"));
    // Attributes of rows and cells may use prefixes that are declared on the sheet's root element.
    // That element is not in this fragment, so a reader that resolves namespaces would fail on
    // them.
    reader.setNamespaceProcessing(false);
    int currentRow = 0;
    int nextColumn = 1;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (localIs(reader.qualifiedName(), "row")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            const QStringRef number = attributes.value(QStringLiteral("r"));
            // The row number may be left out, which means the row after the previous one. Very
            // long numbers count as too large without being converted, and a row without a number
            // is checked as well, as it could go past the last row.
            const qint64 r = number.size() > 8 ? qint64(MaxRow) + 1 : number.toLongLong();
            if (r > MaxRow)
                return outside(QStringLiteral("строка %1").arg(number));
            if (r <= 0 && currentRow >= MaxRow)
                return outside(QStringLiteral("строка %1").arg(currentRow + 1));
            currentRow = r > 0 ? int(r) : currentRow + 1;
            nextColumn = 1;
            // The row number is dropped because it is written from the map's key, and spans
            // because the columns it states may no longer fit after an edit. Heights, styles and
            // the rest are kept as text.
            rows[currentRow].attributes = attributesXml(attributes, {QStringLiteral("r"), QStringLiteral("spans")});
        } else if (localIs(reader.qualifiedName(), "c")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            Cell cell;
            // Only the column is used: a cell belongs to the row element around it, whatever row
            // its reference names. A cell without a reference follows the previous one, so B2 is
            // followed by column 3.
            const QPair<int, int> at = parseReference(attributes.value(QStringLiteral("r")).toString());
            if (at.first < 0)
                return outside(QStringLiteral("ячейка %1").arg(attributes.value(QStringLiteral("r"))));
            if (at.second <= 0 && nextColumn > MaxColumn)
                return outside(QStringLiteral("столбец %1").arg(nextColumn));
            cell.column = at.second > 0 ? at.second : nextColumn;
            nextColumn = cell.column + 1;
            cell.style = attributes.value(QStringLiteral("s")).toString();
            cell.type = attributes.value(QStringLiteral("t")).toString();
            const QString cellEnd = reader.qualifiedName().toString();
            while (!reader.atEnd()) {
                reader.readNext();
                if (reader.isStartElement()) {
                    if (localIs(reader.qualifiedName(), "f")) {
                        cell.hasFormula = true;
                        cell.formulaAttributes = attributesXml(reader.attributes(), {});
                        cell.formula = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                    } else if (localIs(reader.qualifiedName(), "v")) {
                        cell.value = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                    } else if (localIs(reader.qualifiedName(), "is")) {
                        cell.text = readText(reader);
                    } else {
                        reader.skipCurrentElement();
                    }
                } else if (reader.isEndElement() && reader.qualifiedName() == cellEnd) {
                    break;
                }
            }
            // text is what cellText() returns, while value keeps the raw content. A cell that is
            // never changed is written with its type and raw value again, so the indexes of shared
            // strings stay valid and that part needs no rewriting.
            if (cell.type == QLatin1String("s")) {
                const int index = cell.value.toInt();
                cell.text = index >= 0 && index < sharedStrings.size() ? sharedStrings.at(index) : QString();
            } else if (cell.type != QLatin1String("inlineStr")) {
                cell.text = cell.value;
            }
            rows[currentRow].cells.insert(cell.column, cell);
        }
    }
    // A reader that meets an error counts as being at its end, so the loop stops quietly and the
    // error shows only here.
    if (reader.hasError())
        return fail(QStringLiteral("лист не читается: %1").arg(reader.errorString()));
    rowsByReach.clear();
    for (auto it = rows.begin(); it != rows.end(); ++it)
        indexRow(it.key(), it.value());
    namesTaken = false;
    workbookPieces.clear();
    nameFormulas.clear();

    // Merged ranges: taken out of the rest and written back in their place
    // (mergeCells follows sheetData; one before it is left as it is).
    merges.clear();
    mergesByRow.clear();
    mergesLeft = 0;
    // Marks the place of the ranges with a text that cannot occur in the sheet, since XML forbids
    // the character U+0001. The suffix begins at closeEnd, hence the difference of the positions.
    if (mergeStart >= closeEnd && mergeEnd > mergeStart) {
        static const QRegularExpression range(QStringLiteral("^([A-Za-z]+\\d+):([A-Za-z]+\\d+)$"));
        for (const QString &ref : qAsConst(mergeRefs)) {
            const QRegularExpressionMatch match = range.match(ref);
            if (!match.hasMatch())
                continue;
            const QPair<int, int> from = parseReference(match.captured(1));
            const QPair<int, int> to = parseReference(match.captured(2));
            if (from.first <= 0 || to.first <= 0)
                return outside(QStringLiteral("объединение %1").arg(ref));
            addMerge(Merge{from, to});
        }
        suffix.replace(mergeStart - closeEnd, mergeEnd - mergeStart, QStringLiteral("\x01MERGES\x01"));
    }

    // The sheet's comments and their drawing.
    comments.clear();
    authors.clear();
    commentsPath.clear();
    vmlPath.clear();
    sheetRelsPath = relsPathOf(sheetPath);
    // A sheet without relationships is normal: it has no comments, and loading goes on.
    if (const QByteArray *sheetRels = find(sheetRelsPath)) {
        const auto relations = readRelationships(*sheetRels);
        for (auto it = relations.cbegin(); it != relations.cend(); ++it) {
            if (it.value().first == QLatin1String("comments"))
                commentsPath = resolved(dirOf(sheetPath), it.value().second);
            else if (it.value().first == QLatin1String("vmlDrawing"))
                vmlPath = resolved(dirOf(sheetPath), it.value().second);
        }
    }
    if (!refused.isEmpty())
        return fail(refused);
    if (!commentsPath.isEmpty()) {
        if (const QByteArray *commentsXml = find(commentsPath)) {
            QXmlStreamReader commentsReader(*commentsXml);
            commentsReader.setNamespaceProcessing(false);
            while (!commentsReader.atEnd()) {
                commentsReader.readNext();
                if (!commentsReader.isStartElement())
                    continue;
                if (localIs(commentsReader.qualifiedName(), "author")) {
                    authors << commentsReader.readElementText(QXmlStreamReader::IncludeChildElements);
                } else if (localIs(commentsReader.qualifiedName(), "comment")) {
                    const QXmlStreamAttributes attributes = commentsReader.attributes();
                    const QPair<int, int> at = parseReference(attributes.value(QStringLiteral("ref")).toString());
                    if (at.first < 0)
                        return outside(QStringLiteral("примечание %1").arg(attributes.value(QStringLiteral("ref"))));
                    const int author = attributes.value(QStringLiteral("authorId")).toInt();
                    Comment comment;
                    // An author index outside the list gives an empty name instead of an error.
                    // Authors stand before the comments in the part, so the list is filled by the
                    // time it is needed.
                    comment.author = author >= 0 && author < authors.size() ? authors.at(author) : QString();
                    comment.text = readText(commentsReader);
                    if (at.first > 0)
                        comments.insert(at, comment);
                }
            }
        }
        if (!refused.isEmpty())
            return fail(refused);
    }
    return true;
}

// ---- cells --------------------------------------------------------------------------------------------

int XlsxSheetModel::lastRow() const
{
    if (!aside->rows.isEmpty())
        return aside->rows.lastKey() + aside->shift;
    return rows.isEmpty() ? 0 : rows.lastKey();
}

int XlsxSheetModel::lastColumn() const
{
    reach(std::numeric_limits<int>::max() - 1);
    int last = 0;
    for (const Row &row : rows)
        if (!row.cells.isEmpty())
            last = std::max(last, row.cells.lastKey());
    for (auto it = comments.cbegin(); it != comments.cend(); ++it)
        last = std::max(last, it.key().second);
    return last;
}

// The next row after the given one that has cells or a comment, 0 at the end. Starting from 0 and
// passing each result back walks the sheet. Rows are brought back just as far as the walk gets, so
// a walk that stops early leaves the rest aside.
int XlsxSheetModel::nextRow(int after) const
{
    const auto row = rows.upperBound(after);
    int next = row == rows.cend() ? 0 : row.key();
    const auto comment = comments.lowerBound({after + 1, 0});
    if (comment != comments.cend() && (next == 0 || comment.key().first < next))
        next = comment.key().first;
    if (next > 0)
        return next;
    // Below the rows of the model's own: the first row put aside.
    const Aside &a = *aside;
    if (!a.rows.isEmpty())
        next = a.rows.firstKey() + a.shift;
    if (!a.comments.isEmpty() && (next == 0 || a.comments.firstKey().first + a.shift < next))
        next = a.comments.firstKey().first + a.shift;
    if (next > 0)
        reach(next);
    return next;
}

QList<int> XlsxSheetModel::columns(int row) const
{
    reach(row);
    const auto r = rows.constFind(row);
    return r == rows.cend() ? QList<int>() : r->cells.keys();
}

QVector<QPair<int, int>> XlsxSheetModel::cells() const
{
    reach(std::numeric_limits<int>::max() - 1);
    QVector<QPair<int, int>> out;
    for (auto r = rows.cbegin(); r != rows.cend(); ++r)
        for (auto c = r->cells.cbegin(); c != r->cells.cend(); ++c)
            out.append({r.key(), c.key()});
    return out;
}

bool XlsxSheetModel::hasCell(int row, int column) const
{
    reach(row);
    return rows.contains(row) && rows.value(row).cells.contains(column);
}

// For a formula this is its text and not its result; otherwise it is the value set since loading,
// and then the text read. A cell that does not exist gives an empty text.
QString XlsxSheetModel::cellText(int row, int column) const
{
    reach(row);
    const auto r = rows.constFind(row);
    if (r == rows.cend())
        return QString();
    const auto c = r->cells.constFind(column);
    if (c == r->cells.cend())
        return QString();
    if (c->hasFormula)
        return c->formula;
    if (c->changed)
        return c->newValue.toString();
    return c->text;
}

bool XlsxSheetModel::cellHasFormula(int row, int column) const
{
    return hasCell(row, column) && rows.value(row).cells.value(column).hasFormula;
}

// Makes the row and the cell when they do not exist and keeps the cell's style. The row's reach is
// raised but never lowered here: too large a reach means one needless look at the next shift, too
// small a one would leave a formula unshifted.
void XlsxSheetModel::setCellFormula(int row, int column, const QString &formula)
{
    bringBack(row);
    Row &r = rows[row];
    const int reach = formulaReach(formula, sheetName);
    if (reach > r.reach) {
        // The index entry is found by the old reach, so it has to go before the reach changes.
        unindexRow(row, r);
        r.reach = reach;
        rowsByReach.insert({reach, row});
    }
    Cell &cell = r.cells[column];
    cell.column = column;
    cell.hasFormula = true;
    cell.formula = formula;
    cell.changed = true;
}

// Replaces a formula along with its attributes and keeps the style. An empty value leaves a cell
// without content that still shows its style. The type read from the file no longer counts, as
// writeSheet() goes by the type of newValue.
void XlsxSheetModel::setCellValue(int row, int column, const QVariant &value)
{
    bringBack(row);
    Cell &cell = rows[row].cells[column];
    cell.column = column;
    cell.hasFormula = false;
    cell.formula.clear();
    cell.formulaAttributes.clear();
    cell.changed = true;
    cell.newValue = value;
}

QString XlsxSheetModel::commentText(int row, int column) const
{
    reach(row);
    return comments.value({row, column}).text;
}

bool XlsxSheetModel::hasComment(int row, int column) const
{
    reach(row);
    return comments.contains({row, column});
}

void XlsxSheetModel::clearComment(int row, int column)
{
    bringBack(row);
    comments.remove({row, column});
}

QString XlsxSheetModel::shiftFormula(const QString &formula, Shift kind, int first, int last, int count,
                                     const QString &ownName, bool ownSheet)
{
    return shiftRefs(formula, formulaRefs(formula, ownName, ownSheet), kind, first, last, count, true);
}

// The largest row of this sheet that a formula names, 0 when it names none. SUM(C5:C9)+A2 has the
// reach 9, so an operation whose first row is 10 or later cannot change it and need not look at
// it.
int XlsxSheetModel::formulaReach(const QString &formula, const QString &ownName)
{
    int reach = 0;
    for (const FormulaRef &ref : formulaRefs(formula, ownName, true)) {
        if (!ref.ours)
            continue;
        // A shift writes every row number anew: one it would write
        // otherwise than it is read counts as reaching every row.
        const bool plain = ref.row1 >= 1 && ref.row2 >= 1 && formula.at(ref.digits1) != QLatin1Char('0')
                           && (ref.digits2 < 0 || formula.at(ref.digits2) != QLatin1Char('0'));
        // A number such as "05" is written as "5" by the first shift wherever it takes place, so
        // the row has to be found by each of them.
        if (!plain)
            return std::numeric_limits<int>::max();
        reach = std::max({reach, ref.row1, ref.row2});
    }
    return reach;
}

// Works out the row's reach from its formulas and files it; rows with reach 0 are left out, as no
// shift concerns them. A row has at most one entry, so unindexRow() must run before a row that is
// indexed is changed, moved or removed.
void XlsxSheetModel::indexRow(int row, Row &r)
{
    int reach = 0;
    for (const Cell &cell : qAsConst(r.cells))
        if (cell.hasFormula)
            reach = std::max(reach, formulaReach(cell.formula, sheetName));
    r.reach = reach;
    if (reach > 0)
        rowsByReach.insert({reach, row});
}

void XlsxSheetModel::unindexRow(int row, const Row &r)
{
    if (r.reach > 0)
        rowsByReach.erase({r.reach, row});
}

// Files a range by its larger row: A3:B5 goes under 5, so an operation that begins at row 6 does
// not meet it. Single cells and upside-down ranges go under the largest int, where a deletion at
// any row finds them and drops them.
void XlsxSheetModel::indexMerge(int index)
{
    const Merge &merge = merges.at(index);
    const int r1 = merge.from.first;
    const int r2 = merge.to.first;
    const bool fragile = r2 < r1 || (r1 == r2 && merge.from.second == merge.to.second);
    mergesByRow.insert({fragile ? std::numeric_limits<int>::max() : std::max(r1, r2), index});
}

// Ranges are appended and later at most marked as gone, never erased, because mergesByRow and the
// Aside refer to them by position. mergesLeft counts those still valid, for the count attribute
// and for leaving out an empty list.
void XlsxSheetModel::addMerge(const Merge &merge)
{
    merges.append(merge);
    ++mergesLeft;
    indexMerge(merges.size() - 1);
}

// Moves the sheet for one insertion after last or one deletion of first..last. The first four
// calls deal with the rows below and the names; the rest handles what stays in the model's own
// maps, that is the rows above and the block itself. An insertion leaves its new rows empty, and
// the caller fills them.
void XlsxSheetModel::shiftAll(Shift kind, int first, int last, int count)
{
    const int height = last - first + 1;
    const bool insert = kind == Shift::Insert;
    // The rows below are put aside and moved by the shift of them all.
    bringBack(last);
    // Must come before takeNames(), because the references of the names are filed by the boundary
    // it sets, and both must come before applyAside(), which moves what they filed.
    putAsideBelow(last);
    takeNames();
    applyAside(kind, first, last, count);
    const auto shiftRow = [&](Row &row, bool grow) {
        for (Cell &cell : row.cells) {
            if (!cell.hasFormula)
                continue;
            const QString shifted = shiftRefs(cell.formula, formulaRefs(cell.formula, sheetName, true), kind, first,
                                              last, count, grow);
            if (shifted != cell.formula) {
                cell.formula = shifted;
                cell.changed = true;
            }
        }
    };

    // Rows that stay where they are but whose formulas name the rows that
    // move: found by their reach, not by a walk over the sheet. The block's
    // own ranges do not grow with its copies.
    const int staying = insert ? last : first - 1;
    // The rows are listed first because re-indexing them changes rowsByReach during the walk. The
    // walk begins at first and not after last, since a range that ends inside the block may grow.
    QVector<int> reaching;
    for (auto it = rowsByReach.lower_bound({first, std::numeric_limits<int>::min()}); it != rowsByReach.end(); ++it)
        if (it->second <= staying)
            reaching.append(it->second);
    for (const int r : qAsConst(reaching)) {
        const auto row = rows.find(r);
        unindexRow(r, row.value());
        // A total above the block grows with the copies, while a row of the block itself keeps its
        // range, or the first copy would widen it to cover the next one.
        shiftRow(row.value(), !(insert && r >= first));
        indexRow(r, row.value());
    }

    // The rows below move (a deletion drops its own); their formulas shift.
    QVector<QPair<int, Row>> below;
    for (auto it = insert ? rows.upperBound(last) : rows.lowerBound(first); it != rows.end();) {
        // The index entry goes before the row does, otherwise rowsByReach would name a row that no
        // longer exists.
        unindexRow(it.key(), it.value());
        if (insert || it.key() > last)
            below.append({it.key(), it.value()});
        it = rows.erase(it);
    }
    for (auto &entry : below) {
        const int r = insert ? entry.first + count : entry.first - height;
        shiftRow(entry.second, true);
        const auto row = rows.insert(r, entry.second);
        indexRow(r, row.value());
    }

    QVector<QPair<QPair<int, int>, Comment>> movedComments;
    for (auto it = comments.lowerBound({insert ? last + 1 : first, std::numeric_limits<int>::min()});
         it != comments.end();) {
        if (insert || it.key().first > last)
            movedComments.append({it.key(), it.value()});
        it = comments.erase(it);
    }
    for (const auto &entry : qAsConst(movedComments))
        comments.insert({insert ? entry.first.first + count : entry.first.first - height, entry.first.second},
                        entry.second);

    // Merged ranges as areas of rows: an insertion below moves what lies
    // below, widens what spans it; a deletion takes what lies inside.
    QVector<int> touched;
    // Found by the larger row, so a range that begins above and ends below the operation is
    // included. Entries leave the index here and return through indexMerge() once the new rows are
    // known.
    for (auto it = mergesByRow.lower_bound({insert ? last + 1 : first, std::numeric_limits<int>::min()});
         it != mergesByRow.end();)
    {
        touched.append(it->second);
        it = mergesByRow.erase(it);
    }
    for (const int index : qAsConst(touched)) {
        Merge &merge = merges[index];
        int r1 = merge.from.first;
        int r2 = merge.to.first;
        if (insert) {
            // Each end is judged by itself, which widens a range that spans the insertion: with
            // one row added after row 5, A4:A10 becomes A4:A11.
            if (r1 > last)
                r1 += count;
            if (r2 > last)
                r2 += count;
        } else {
            bool drop = r1 >= first && r2 <= last;
            if (!drop) {
                // A range that loses some of its rows shrinks. Deleting row 5 makes A4:B5 into
                // A4:B4, which still joins two cells, while A4:A5 would be the single cell A4 and
                // is dropped.
                r1 = r1 > last ? r1 - height : (r1 >= first ? first : r1);
                r2 = r2 > last ? r2 - height : (r2 >= first ? first - 1 : r2);
                drop = r2 < r1 || (r1 == r2 && merge.from.second == merge.to.second);
            }
            if (drop) {
                merge.gone = true;
                --mergesLeft;
                continue;
            }
        }
        merge.from.first = r1;
        merge.to.first = r2;
        indexMerge(index);
    }

}

void XlsxSheetModel::takeNames()
{
    // The workbook's defined names that point into this sheet, taken apart
    // at the first shift and written back on save; their references follow
    // the shifts as those of the rows put aside do (a name's text, written
    // escaped and read back at each shift before, is the same).
    if (!namesTaken) {
        // Set even when the workbook has no names, so the part is searched once per load.
        namesTaken = true;
        workbookPieces.clear();
        nameFormulas.clear();
        for (const auto &file : qAsConst(files)) {
            if (file.first != QLatin1String("xl/workbook.xml"))
                continue;
            const QString xml = QString::fromUtf8(file.second);
            static const QRegularExpression definedName(QStringLiteral("(<definedName\\b[^>]*>)(.*?)(</definedName>)"),
                                                        QRegularExpression::DotMatchesEverythingOption);
            int position = 0;
            auto names = definedName.globalMatch(xml);
            while (names.hasNext()) {
                const QRegularExpressionMatch name = names.next();
                // The pieces and the names alternate, and there is one piece more than names, the
                // text after the last one. workbookText() relies on this to put the part together
                // again.
                workbookPieces.append(xml.mid(position, name.capturedStart(2) - position));
                nameFormulas.append(templatefill::xmlUnescape(name.captured(2)));
                position = name.capturedEnd(2);
            }
            workbookPieces.append(xml.mid(position));
            break;
        }
    }
    Aside &a = *aside;
    // Names that are already filed keep following the shifts. They are filed again only after
    // settle() has turned them back into text.
    if (!a.names.empty() || nameFormulas.isEmpty())
        return;
    // The last argument is false because a reference without a sheet in a defined name is not
    // taken as one to this sheet.
    for (const QString &formula : qAsConst(nameFormulas))
        a.names.push_back(a.add(templatefill::xmlUnescape(xmlEscape(formula)), sheetName, false));
}

// Returns the bytes unchanged when no shift has taken place. Otherwise nameFormulas has to be up
// to date, which it is after settle(); save() calls reach() for that before it comes here.
QByteArray XlsxSheetModel::workbookText(const QByteArray &read) const
{
    if (!namesTaken || workbookPieces.isEmpty())
        return read;
    QString out;
    for (int i = 0; i < workbookPieces.size(); ++i) {
        out += workbookPieces.at(i);
        if (i < nameFormulas.size())
            out += xmlEscape(nameFormulas.at(i));
    }
    return out.toUtf8();
}

// Inserts a copy of the rows first..last right below them, with values, styles, comments and
// merged ranges. Room is made first, so by the time the block is copied its own formulas already
// name the moved rows. With last before first nothing happens.
void XlsxSheetModel::copyRowsBelow(int first, int last)
{
    if (last < first)
        return;
    const int height = last - first + 1;
    shiftAll(Shift::Insert, first, last, height);
    // The rows the block has, not every number in it.
    QList<int> present;
    // The rows are listed before any copy is inserted, so the walk does not run over a map that is
    // being changed. Gaps in the block stay gaps in the copy.
    for (auto row = rows.lowerBound(first); row != rows.cend() && row.key() <= last; ++row)
        present << row.key();
    for (const int r : qAsConst(present)) {
        const auto source = rows.constFind(r);
        if (source != rows.cend()) {
            Row copy = source.value();
            for (Cell &cell : copy.cells) {
                if (!cell.hasFormula)
                    continue;
                // After the copying of row 5, B5*C5 in the copy reads B6*C6, and $E$1 is the same
                // in both.
                cell.formula = shiftFormula(cell.formula, Shift::Offset, first, last, height, sheetName, true);
                cell.changed = true;
                // A copy is a formula of its own, not one of a shared group.
                cell.formulaAttributes.clear();
            }
            const auto row = rows.insert(r + height, copy);
            // indexRow() replaces the reach taken over from the source row, so the copy gets an
            // entry for its own formulas.
            indexRow(r + height, row.value());
        }
    }
    QMap<QPair<int, int>, Comment> copies;
    for (auto it = comments.lowerBound({first, std::numeric_limits<int>::min()});
         it != comments.cend() && it.key().first <= last; ++it)
        copies.insert({it.key().first + height, it.key().second}, it.value());
    for (auto it = copies.cbegin(); it != copies.cend(); ++it)
        comments.insert(it.key(), it.value());
    // The block's merged ranges, in their order: those whose larger row is
    // in the block, and those kept by the largest key.
    QVector<int> inside;
    // Listed first, because addMerge() below adds to both merges and mergesByRow.
    for (auto it = mergesByRow.lower_bound({first, std::numeric_limits<int>::min()});
         it != mergesByRow.end() && it->first <= last; ++it)
        inside.append(it->second);
    for (auto it = mergesByRow.lower_bound({std::numeric_limits<int>::max(), std::numeric_limits<int>::min()});
         it != mergesByRow.end(); ++it)
        if (it->first > last)
            inside.append(it->second);
    // Sorted by position in merges, so that the copies are appended, and later written, in the
    // order of their sources.
    std::sort(inside.begin(), inside.end());
    for (const int index : qAsConst(inside)) {
        // Taken by value: addMerge() appends to the list, which may move its elements. A range
        // that reaches out of the block is not copied, as its copy would overlap it or the rows
        // below.
        Merge merge = merges.at(index);
        if (merge.from.first >= first && merge.to.first <= last) {
            merge.from.first += height;
            merge.to.first += height;
            addMerge(merge);
        }
    }
}

// The references to deleted rows become #REF!, and ranges that reach beyond them shrink. The rows
// below move up by the height of the block; with last before first nothing happens.
void XlsxSheetModel::deleteRows(int first, int last)
{
    if (last < first)
        return;
    shiftAll(Shift::Delete, first, last, last - first + 1);
}

// ---- writing ------------------------------------------------------------------------------------------

QByteArray XlsxSheetModel::writeSheet() const
{
    // Everything has to be back first, because the loops below read rows, comments and merges
    // directly.
    reach(std::numeric_limits<int>::max() - 1);
    QString out = prefix;
    static const QRegularExpression dimension(QStringLiteral("<dimension\\b[^>]*/>"));
    // An empty sheet is given the dimension A1:A1, since row 0 or column 0 has no reference.
    const int lastR = std::max(1, lastRow());
    const int lastC = std::max(1, lastColumn());
    out.replace(dimension, QStringLiteral("<dimension ref=\"A1:%1\"/>").arg(reference(lastR, lastC)));
    out += QLatin1String("<sheetData>");
    // The maps are ordered by number, which gives rows and cells in the ascending order that the
    // format asks for. A row without cells is still written for its attributes, such as its
    // height.
    for (auto r = rows.cbegin(); r != rows.cend(); ++r) {
        out += QStringLiteral("<row r=\"%1\"%2").arg(r.key()).arg(r->attributes);
        if (r->cells.isEmpty()) {
            out += QLatin1String("/>");
            continue;
        }
        out += QLatin1Char('>');
        for (const Cell &cell : r->cells) {
            const QString ref = reference(r.key(), cell.column);
            const QString style = cell.style.isEmpty() ? QString() : QStringLiteral(" s=\"%1\"").arg(cell.style);
            // The attributes may tie the formula to a shared group or to an area. They fit only
            // the text they were read with, so a changed formula is written as an ordinary one.
            if (cell.hasFormula) {
                // Results are made again when the workbook is opened.
                out += QStringLiteral("<c r=\"%1\"%2><f%3>%4</f></c>")
                           .arg(ref, style, cell.changed ? QString() : cell.formulaAttributes, xmlEscape(cell.formula));
                continue;
            }
            if (cell.changed) {
                const QVariant &value = cell.newValue;
                const int type = int(value.type());
                // A text counts as a number only when isPlainNumber() allows it, so a code like
                // "007" stays a text. Values of other types are written by their text form.
                const bool number = type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
                                    || type == QMetaType::ULongLong || type == QMetaType::Double
                                    || type == QMetaType::Float
                                    || (type == QMetaType::QString && isPlainNumber(value.toString()));
                const QString text = value.toString();
                if (text.isEmpty())
                    out += QStringLiteral("<c r=\"%1\"%2/>").arg(ref, style);
                else if (number)
                    out += QStringLiteral("<c r=\"%1\"%2><v>%3</v></c>")
                               .arg(ref, style, type == QMetaType::Double || type == QMetaType::Float
                                                    ? QString::number(value.toDouble(), 'g', 15)
                                                    : text);
                else
                    out += QStringLiteral("<c r=\"%1\"%2 t=\"inlineStr\"><is><t xml:space=\"preserve\">%3</t></is></c>")
                               .arg(ref, style, xmlEscape(text));
                continue;
            }
            // Cells that were never set go out with the type and value they were read with; for a
            // shared string that is its index, not its text.
            if (cell.type == QLatin1String("inlineStr")) {
                out += QStringLiteral("<c r=\"%1\"%2 t=\"inlineStr\"><is><t xml:space=\"preserve\">%3</t></is></c>")
                           .arg(ref, style, xmlEscape(cell.text));
            } else if (cell.value.isEmpty()) {
                out += QStringLiteral("<c r=\"%1\"%2/>").arg(ref, style);
            } else {
                const QString type = cell.type.isEmpty() ? QString() : QStringLiteral(" t=\"%1\"").arg(cell.type);
                out += QStringLiteral("<c r=\"%1\"%2%3><v>%4</v></c>").arg(ref, style, type, xmlEscape(cell.value));
            }
        }
        out += QLatin1String("</row>");
    }
    out += QLatin1String("</sheetData>");
    QString rest = suffix;
    QString mergeXml;
    // With no range left the element is left out altogether, because the format does not allow
    // mergeCells without a child.
    if (mergesLeft > 0) {
        mergeXml = QStringLiteral("<mergeCells count=\"%1\">").arg(mergesLeft);
        for (const auto &merge : merges)
            if (!merge.gone)
                mergeXml += QStringLiteral("<mergeCell ref=\"%1:%2\"/>")
                                .arg(reference(merge.from.first, merge.from.second),
                                     reference(merge.to.first, merge.to.second));
        mergeXml += QLatin1String("</mergeCells>");
    }
    rest.replace(QStringLiteral("\x01MERGES\x01"), mergeXml);
    // Once the comments are gone, save() leaves out their drawing as well, and this element would
    // refer to a relationship that no longer exists.
    if (comments.isEmpty()) {
        static const QRegularExpression legacy(QStringLiteral("<legacyDrawing\\b[^>]*/>"));
        rest.remove(legacy);
    }
    out += rest;
    return out.toUtf8();
}

// Writes the comments part anew from the map, one plain text for each comment without the
// formatting of its runs. At least one author is written, possibly with an empty name, so that the
// index 0 given to an unknown author exists.
QByteArray XlsxSheetModel::writeComments() const
{
    QStringList names = authors;
    if (names.isEmpty())
        names << QString();
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                 "<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><authors>");
    for (const QString &author : qAsConst(names))
        out += QStringLiteral("<author>%1</author>").arg(xmlEscape(author));
    out += QLatin1String("</authors><commentList>");
    for (auto it = comments.cbegin(); it != comments.cend(); ++it)
        out += QStringLiteral("<comment ref=\"%1\" authorId=\"%2\"><text><t xml:space=\"preserve\">%3</t></text></comment>")
                   .arg(reference(it.key().first, it.key().second))
                   .arg(std::max(0, int(names.indexOf(it.value().author))))
                   .arg(xmlEscape(it.value().text));
    out += QLatin1String("</commentList></comments>");
    return out.toUtf8();
}

// Builds the drawing from the comments alone, with one hidden note for each; nothing of the
// drawing that was read is carried over. Notes have to be redrawn because their cells may have
// moved, and a comment without a shape on its cell would not be shown properly.
QByteArray XlsxSheetModel::writeVml() const
{
    QString out = QStringLiteral(
        "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">"
        "<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"1\"/></o:shapelayout>"
        "<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\">"
        "<v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>");
    int id = 1025;
    for (auto it = comments.cbegin(); it != comments.cend(); ++it, ++id) {
        // The drawing counts rows and columns from 0, the model from 1: a comment on A3 gets Row 2
        // and Column 0, and its box is anchored from column 1, row 2 to column 3, row 5.
        const int row = it.key().first - 1;
        const int column = it.key().second - 1;
        out += QStringLiteral(
                   "<v:shape id=\"_x0000_s%1\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:59.25pt;"
                   "margin-top:1.5pt;width:108pt;height:59.25pt;z-index:1;visibility:hidden\" fillcolor=\"#ffffe1\" "
                   "o:insetmode=\"auto\"><v:fill color2=\"#ffffe1\"/><v:shadow on=\"t\" color=\"black\" obscured=\"t\"/>"
                   "<v:path o:connecttype=\"none\"/><v:textbox style=\"mso-direction-alt:auto\"><div style=\"text-align:left\">"
                   "</div></v:textbox><x:ClientData ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/>"
                   "<x:Anchor>%2, 15, %3, 2, %4, 15, %5, 16</x:Anchor><x:AutoFill>False</x:AutoFill>"
                   "<x:Row>%6</x:Row><x:Column>%7</x:Column></x:ClientData></v:shape>")
                   .arg(id)
                   .arg(column + 1)
                   .arg(row)
                   .arg(column + 3)
                   .arg(row + 3)
                   .arg(row)
                   .arg(column);
    }
    out += QLatin1String("</xml>");
    return out.toUtf8();
}

// Writes all parts in the order they were read, the changed ones made anew. files itself is left
// as it was, so further edits and another save are possible. False, with a reason in error, means
// the archive could not be written.
bool XlsxSheetModel::save(const QString &fileName, QString *error) const
{
    // Has to come before the test for empty comments: those put aside are not in the map, and the
    // part would be dropped although comments exist.
    reach(std::numeric_limits<int>::max() - 1);
    QVector<QPair<QString, QByteArray>> out;
    const bool dropComments = comments.isEmpty() && !commentsPath.isEmpty();
    // This part lists the cells with formulas in the order of calculation. After rows were copied
    // or deleted it would name cells without a formula, so it is left out, together with its
    // relationship and content type; a spreadsheet program builds it again.
    const QString calcChain = QStringLiteral("xl/calcChain.xml");
    for (const auto &file : files) {
        const QString &path = file.first;
        if (path == calcChain)
            continue;
        if (dropComments && (path == commentsPath || path == vmlPath))
            continue;
        QByteArray data = file.second;
        if (path == sheetPath) {
            data = writeSheet();
        } else if (!commentsPath.isEmpty() && path == commentsPath) {
            data = writeComments();
        } else if (!vmlPath.isEmpty() && path == vmlPath) {
            data = writeVml();
        } else if (path == QLatin1String("xl/workbook.xml")) {
            QString xml = QString::fromUtf8(workbookText(data));
            static const QRegularExpression calc(QStringLiteral("<calcPr\\b([^>]*?)/?>"));
            const QRegularExpressionMatch match = calc.match(xml);
            if (match.hasMatch()) {
                // Formula cells are written without results, so the workbook must be told to
                // calculate everything on opening. Other calculation settings are kept, and an
                // existing fullCalcOnLoad is removed first so that the attribute does not occur
                // twice.
                QString attributes = match.captured(1);
                attributes.remove(QRegularExpression(QStringLiteral("\\s*fullCalcOnLoad=\"[^\"]*\"")));
                xml.replace(match.capturedStart(0), match.capturedLength(0),
                            QStringLiteral("<calcPr%1 fullCalcOnLoad=\"1\"/>").arg(attributes));
            } else {
                // Without a calcPr the element is added where the workbook's fixed order of
                // elements puts it, after definedNames or, when there are none, after sheets.
                const int names = xml.indexOf(QLatin1String("</definedNames>"));
                const int sheets = xml.indexOf(QLatin1String("</sheets>"));
                const int at = names >= 0 ? names + int(qstrlen("</definedNames>"))
                                          : sheets >= 0 ? sheets + int(qstrlen("</sheets>")) : -1;
                if (at >= 0)
                    xml.insert(at, QStringLiteral("<calcPr fullCalcOnLoad=\"1\"/>"));
            }
            data = xml.toUtf8();
        } else if (path == QLatin1String("xl/_rels/workbook.xml.rels") || path == QLatin1String("[Content_Types].xml")
                   || (dropComments && path == sheetRelsPath)) {
            // The entries naming a part that is gone, matched by the whole
            // path they name (a part named "1.xml" is not "sheet1.xml").
            QStringList gone{calcChain};
            if (dropComments)
                gone << commentsPath << vmlPath;
            // A sheet may have comments without a drawing, which leaves vmlPath empty; an empty
            // path names no part and is taken out of the list.
            gone.removeAll(QString());
            // Relationship targets are relative to the folder of the part they belong to, while
            // content types name parts from the root of the archive. With a wrong base the paths
            // would not match, and entries for parts that are gone would stay behind.
            const QString base = path == sheetRelsPath ? dirOf(sheetPath)
                                 : path == QLatin1String("[Content_Types].xml") ? QString()
                                                                                 : QStringLiteral("xl");
            data = withoutEntries(QString::fromUtf8(data), base, gone).toUtf8();
        }
        out.append({path, data});
    }
    if (!Zip::writeFiles(fileName, out)) {
        if (error)
            *error = QStringLiteral("не удалось записать файл %1").arg(fileName);
        return false;
    }
    return true;
}
