/*
 * Keeps the cell styles of a workbook, reads them from a style part and writes them back. Loading
 * merges the font, fill, border and number format that a cell record points to into one Format, so
 * a single style number describes a cell. xfIndex finds or adds such a record, and saveToXml takes
 * the records apart again, adding the fonts, fills, borders and number formats that are still
 * missing. Sections that are not modelled are kept as copied XML and put back on saving. Fonts,
 * fills, borders and number formats must be read before the cell records that refer to them.
 */
#include "xlsxstyles.h"
#include "xlsxformat_p.h"
#include "xlsxxml_p.h"

#include <QHash>
#include <QXmlStreamReader>

namespace QXlsx {

namespace {

using Props = QMap<int, QVariant>;

// The position of a name in these tables is the value stored in the Format property, and it is
// compared with Format enum values such as PatternSolid. The order must therefore match the enums;
// a name put in the middle would shift those behind it.
const char *const kHorizontal[] = {"general", "left", "center", "right", "fill", "justify",
                                   "centerContinuous", "distributed"};
const char *const kVertical[] = {"top", "center", "bottom", "justify", "distributed"};
const char *const kBorderStyles[] = {"none", "thin", "medium", "dashed", "dotted", "thick", "double",
                                     "hair", "mediumDashed", "dashDot", "mediumDashDot", "dashDotDot",
                                     "mediumDashDotDot", "slantDashDot"};
const char *const kPatterns[] = {"none", "solid", "mediumGray", "darkGray", "lightGray", "darkHorizontal",
                                 "darkVertical", "darkDown", "darkUp", "darkGrid", "darkTrellis",
                                 "lightHorizontal", "lightVertical", "lightDown", "lightUp",
                                 "lightTrellis", "gray125", "gray0625", "lightGrid"};
const char *const kUnderlines[] = {"none", "single", "double", "singleAccounting", "doubleAccounting"};
const char *const kScripts[] = {"baseline", "superscript", "subscript"};

// Turns an attribute text into its table position, or into fallback for a text not in the table.
// The array length is deduced, so a table can grow without a separate count.
template <size_t N>
int indexIn(const char *const (&names)[N], const QStringRef &value, int fallback)
{
    for (size_t i = 0; i < N; ++i) {
        if (value == QLatin1String(names[i]))
            return int(i);
    }
    return fallback;
}

// Reverse of indexIn. The sign is tested before the cast to size_t, which would turn -1 into a
// huge number; an index outside the table gives a null string.
template <size_t N>
QString nameIn(const char *const (&names)[N], int index)
{
    return index >= 0 && size_t(index) < N ? QString::fromLatin1(names[index]) : QString();
}

// A flag element without the attribute, such as a bare b element, means true, hence the default of
// absent. Attributes that are off unless given, such as diagonalUp, pass false.
bool boolValue(const QXmlStreamReader &r, const QString &name, bool absent = true)
{
    const QStringRef v = r.attributes().value(name);
    if (v.isNull())
        return absent;
    return !(v == QLatin1String("0") || v == QLatin1String("false"));
}

// Picks the properties of one component out of a merged Format. saveToXml uses group 0 for the
// font, 1 for the fill, 2 for the border, 3 for the alignment and 5 for the protection.
Props group(const Format &format, int g)
{
    Props props;
    for (int id : format.propertyIds()) {
        if (propertyGroup(id) == g)
            props.insert(id, format.property(id));
    }
    return props;
}

// Builds a text that is equal for equal property sets; the map iterates by id, so the order of
// insertion does not matter.
QString keyOf(const Props &props)
{
    QString key;
    // The separator keeps entries apart. Without it, id 1 with "a" and id 2 with "b" would give
    // 1=a2=b, the same text as id 1 alone with "a2=b".
    for (auto it = props.cbegin(); it != props.cend(); ++it)
        key += QString::number(it.key()) + QLatin1Char('=') + it.value().toString() + QLatin1Char('\x1f');
    return key;
}

// Stores a property just for the elements present, so that a font which does not mention bold
// stays different from one that turns it off.
Props readFont(QXmlStreamReader &r)
{
    Props p;
    while (r.readNextStartElement()) {
        const QStringRef n = r.name();
        const QStringRef val = r.attributes().value(QLatin1String("val"));
        if (n == QLatin1String("b")) p.insert(P_Font_Bold, boolValue(r, QStringLiteral("val")));
        else if (n == QLatin1String("i")) p.insert(P_Font_Italic, boolValue(r, QStringLiteral("val")));
        else if (n == QLatin1String("strike")) p.insert(P_Font_StrikeOut, boolValue(r, QStringLiteral("val")));
        else if (n == QLatin1String("condense")) p.insert(P_Font_Condense, boolValue(r, QStringLiteral("val")));
        else if (n == QLatin1String("extend")) p.insert(P_Font_Extend, boolValue(r, QStringLiteral("val")));
        else if (n == QLatin1String("outline")) p.insert(P_Font_Outline, boolValue(r, QStringLiteral("val")));
        else if (n == QLatin1String("shadow")) p.insert(P_Font_Shadow, boolValue(r, QStringLiteral("val")));
        else if (n == QLatin1String("u")) p.insert(P_Font_Underline, val.isNull() ? 1 : indexIn(kUnderlines, val, 1));
        else if (n == QLatin1String("vertAlign")) p.insert(P_Font_Script, indexIn(kScripts, val, 0));
        else if (n == QLatin1String("sz")) p.insert(P_Font_Size, val.toDouble());
        else if (n == QLatin1String("color")) p.insert(P_Font_Color, xml::colorSpecFromAttributes(r));
        else if (n == QLatin1String("name") || n == QLatin1String("rFont")) p.insert(P_Font_Name, val.toString());
        else if (n == QLatin1String("family")) p.insert(P_Font_Family, val.toInt());
        else if (n == QLatin1String("charset")) p.insert(P_Font_Charset, val.toInt());
        else if (n == QLatin1String("scheme")) p.insert(P_Font_Scheme, val.toString());
        // Moves to the end tag of the child. Without this the next readNextStartElement would meet
        // that end tag, give false and end the loop after one property.
        r.skipCurrentElement();
    }
    return p;
}

void writeFont(xml::Writer &w, const Props &p)
{
    w.start(QStringLiteral("font"));
    // Mirrors boolValue: the bare element means on, and a property stored as false is written with
    // val 0 so that it is still there after loading.
    auto flag = [&](int id, const char *name) {
        if (p.contains(id)) {
            w.start(QLatin1String(name));
            if (!p.value(id).toBool())
                w.attr(QStringLiteral("val"), QStringLiteral("0"));
            w.end();
        }
    };
    flag(P_Font_Bold, "b");
    flag(P_Font_Italic, "i");
    flag(P_Font_StrikeOut, "strike");
    flag(P_Font_Condense, "condense");
    flag(P_Font_Extend, "extend");
    flag(P_Font_Outline, "outline");
    flag(P_Font_Shadow, "shadow");
    // No underline is expressed by leaving the element out. A single underline is written without
    // val, which readFont takes as 1.
    if (p.contains(P_Font_Underline) && p.value(P_Font_Underline).toInt() != Format::FontUnderlineNone) {
        w.start(QStringLiteral("u"));
        const int u = p.value(P_Font_Underline).toInt();
        if (u != Format::FontUnderlineSingle)
            w.attr(QStringLiteral("val"), nameIn(kUnderlines, u));
        w.end();
    }
    if (p.contains(P_Font_Script) && p.value(P_Font_Script).toInt() != Format::FontScriptNormal) {
        w.start(QStringLiteral("vertAlign"));
        w.attr(QStringLiteral("val"), nameIn(kScripts, p.value(P_Font_Script).toInt()));
        w.end();
    }
    if (p.contains(P_Font_Size)) {
        w.start(QStringLiteral("sz"));
        w.attr(QStringLiteral("val"), p.value(P_Font_Size).toDouble());
        w.end();
    }
    if (p.contains(P_Font_Color))
        xml::writeColor(w, QStringLiteral("color"), p.value(P_Font_Color).toString());
    auto valued = [&](int id, const char *name) {
        if (p.contains(id)) {
            w.start(QLatin1String(name));
            w.attr(QStringLiteral("val"), p.value(id).toString());
            w.end();
        }
    };
    valued(P_Font_Name, "name");
    valued(P_Font_Family, "family");
    valued(P_Font_Charset, "charset");
    valued(P_Font_Scheme, "scheme");
    w.end();
}

// A pattern fill is taken apart into properties. Another kind of fill, such as a gradient, is kept
// as XML text in P_Fill_Raw and goes back unchanged.
Props readFill(QXmlStreamReader &r)
{
    Props p;
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("patternFill")) {
            const QStringRef type = r.attributes().value(QLatin1String("patternType"));
            // Without patternType no pattern is stored, and writeFill then leaves the attribute
            // out again; an unknown name becomes 0, none.
            if (!type.isNull())
                p.insert(P_Fill_Pattern, indexIn(kPatterns, type, 0));
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("fgColor"))
                    p.insert(P_Fill_FgColor, xml::colorSpecFromAttributes(r));
                else if (r.name() == QLatin1String("bgColor"))
                    p.insert(P_Fill_BgColor, xml::colorSpecFromAttributes(r));
                r.skipCurrentElement();
            }
        } else {
            // There is no skip in this branch, so the loop counts on copyElement to leave the
            // reader at the end of the element.
            p.insert(P_Fill_Raw, QString::fromUtf8(xml::copyElement(r)));
        }
    }
    return p;
}

void writeFill(xml::Writer &w, const Props &p)
{
    w.start(QStringLiteral("fill"));
    // Raw text takes precedence: pattern and colour properties set beside it are not written.
    if (p.contains(P_Fill_Raw)) {
        w.raw(p.value(P_Fill_Raw).toString().toUtf8());
    } else {
        w.start(QStringLiteral("patternFill"));
        if (p.contains(P_Fill_Pattern))
            w.attr(QStringLiteral("patternType"), nameIn(kPatterns, p.value(P_Fill_Pattern).toInt()));
        QString fg = p.value(P_Fill_FgColor).toString();
        // A solid fill shows its foreground colour; a solid fill given only
        // a background colour is shown in that colour.
        if (fg.isEmpty() && p.value(P_Fill_Pattern).toInt() == Format::PatternSolid)
            fg = p.value(P_Fill_BgColor).toString();
        xml::writeColor(w, QStringLiteral("fgColor"), fg);
        xml::writeColor(w, QStringLiteral("bgColor"), p.value(P_Fill_BgColor).toString());
        w.end();
    }
    w.end();
}

// Ties the element name of a side to its style and colour property ids, so that readBorder and
// writeBorder share one table. The table order is also the order in which the sides are written.
struct Side { const char *name; int style; int color; };
const Side kSides[] = {{"left", P_Border_LeftStyle, P_Border_LeftColor},
                       {"right", P_Border_RightStyle, P_Border_RightColor},
                       {"top", P_Border_TopStyle, P_Border_TopColor},
                       {"bottom", P_Border_BottomStyle, P_Border_BottomColor},
                       {"diagonal", P_Border_DiagonalStyle, P_Border_DiagonalColor}};

Props readBorder(QXmlStreamReader &r)
{
    Props p;
    // The diagonal element holds one line style for both directions; these two attributes on the
    // border element tell which directions are drawn. With neither set, no diagonal type is
    // stored.
    const bool up = boolValue(r, QStringLiteral("diagonalUp"), false);
    const bool down = boolValue(r, QStringLiteral("diagonalDown"), false);
    if (up || down)
        p.insert(P_Border_DiagonalType, up && down ? int(Format::DiagonalBorderBoth)
                                        : up ? int(Format::DiagonalBorderUp) : int(Format::DiagonalBorderDown));
    while (r.readNextStartElement()) {
        const QStringRef n = r.name();
        const Side *side = nullptr;
        // start and end are accepted as other names for left and right. They map to the same
        // properties, so they are written back as left and right.
        for (const Side &s : kSides) {
            if (n == QLatin1String(s.name) || (n == QLatin1String("start") && s.style == P_Border_LeftStyle)
                || (n == QLatin1String("end") && s.style == P_Border_RightStyle))
                side = &s;
        }
        if (side) {
            const QStringRef style = r.attributes().value(QLatin1String("style"));
            if (!style.isNull())
                p.insert(side->style, indexIn(kBorderStyles, style, 0));
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("color"))
                    p.insert(side->color, xml::colorSpecFromAttributes(r));
                r.skipCurrentElement();
            }
        } else {
            r.skipCurrentElement();
        }
    }
    return p;
}

void writeBorder(xml::Writer &w, const Props &p)
{
    w.start(QStringLiteral("border"));
    const int diagonal = p.value(P_Border_DiagonalType, 0).toInt();
    if (diagonal == Format::DiagonalBorderUp || diagonal == Format::DiagonalBorderBoth)
        w.attr(QStringLiteral("diagonalUp"), QStringLiteral("1"));
    if (diagonal == Format::DiagonalBorderDown || diagonal == Format::DiagonalBorderBoth)
        w.attr(QStringLiteral("diagonalDown"), QStringLiteral("1"));
    // The side elements are written even when empty. A colour is dropped when the side has no line
    // style, since there is no line to show it.
    for (const Side &s : kSides) {
        w.start(QLatin1String(s.name));
        const int style = p.value(s.style, 0).toInt();
        if (style != Format::BorderNone) {
            w.attr(QStringLiteral("style"), nameIn(kBorderStyles, style));
            xml::writeColor(w, QStringLiteral("color"), p.value(s.color).toString());
        }
        w.end();
    }
    w.end();
}

} // namespace

struct Styles::Private
{
    xml::RootElement root;
    // Number formats defined in the style part itself, by number. Built-in ones are found through
    // builtInNumberFormatIndex and need no entry here.
    QMap<int, QString> numFmts;
    // The position in these lists is the number that a cell record uses, so entries are appended
    // and not moved or removed while the styles are in use.
    QVector<Props> fonts;
    QVector<Props> fills;
    QVector<Props> borders;
    // The cell records as merged formats; the position is the style number of a cell.
    QVector<Format> xfs;
    // Lookup from the key of a format to its position in xfs. It is filled on the first search and
    // must be emptied whenever xfs is replaced.
    QHash<QString, int> xfKeys;
    // Number of records in the cellStyleXfs section that was read, used as the upper bound for
    // style ids on saving.
    int cellStyleXfCount = 0;
    // Sections kept as read, by element name.
    QMap<QString, QByteArray> kept;
    // Elements with a name not known here, in the order read.
    QList<QByteArray> unknown;

    void setDefaults();
    Format formatFromXf(QXmlStreamReader &r);
    int componentIndex(QVector<Props> &list, const Props &props);
    int numberFormatId(const Format &format);
    // Gathers the properties in a map first, so the key does not depend on the order in which
    // propertyIds lists them.
    QString xfKey(const Format &format) const
    {
        Props all;
        for (int id : format.propertyIds())
            all.insert(id, format.property(id));
        return keyOf(all);
    }
};

// Sets up the smallest style set a new workbook needs: one font, two fills, one empty border and
// one cell record.
void Styles::Private::setDefaults()
{
    Props font;
    font.insert(P_Font_Size, 11.0);
    font.insert(P_Font_Name, QStringLiteral("Calibri"));
    font.insert(P_Font_Family, 2);
    fonts = {font};
    Props none;
    none.insert(P_Fill_Pattern, int(Format::PatternNone));
    // Spreadsheet programs reserve the first two fills for none and gray125, so both are there
    // before a fill of the user's own, which then starts at number 2.
    Props gray;
    gray.insert(P_Fill_Pattern, int(Format::PatternGray125));
    fills = {none, gray};
    borders = {Props()};
    // Record 0 spells out the default font and the empty fill, just as if it had been loaded from
    // a style part, and so matches a format that carries the same properties.
    Format xf0;
    for (auto it = font.cbegin(); it != font.cend(); ++it)
        xf0.setProperty(it.key(), it.value());
    xf0.setProperty(P_Fill_Pattern, int(Format::PatternNone));
    xf0.setProperty(P_NumFmt_Id, 0);
    xf0.setProperty(P_Xf_StyleId, 0);
    xfs = {xf0};
    // The keys point into the old xfs and would give wrong numbers after the change.
    xfKeys.clear();
    cellStyleXfCount = 0;
}

// Resolves the numbers of one xf element into properties. The lists it looks into must already be
// filled, as later additions do not reach a Format made here.
Format Styles::Private::formatFromXf(QXmlStreamReader &r)
{
    Format f;
    auto merge = [&f](const Props &p) {
        for (auto it = p.cbegin(); it != p.cend(); ++it)
            f.setProperty(it.key(), it.value());
    };
    const int numFmtId = xml::attribute(r, QStringLiteral("numFmtId")).toInt();
    const int fontId = xml::attribute(r, QStringLiteral("fontId")).toInt();
    const int fillId = xml::attribute(r, QStringLiteral("fillId")).toInt();
    const int borderId = xml::attribute(r, QStringLiteral("borderId")).toInt();
    // value() gives an empty set for a number outside the list, so a bad reference adds no
    // properties.
    merge(fonts.value(fontId));
    merge(fills.value(fillId));
    merge(borders.value(borderId));
    f.setProperty(P_NumFmt_Id, numFmtId);
    // The code is copied into the format so that it still means the same when the format is used
    // in another workbook; numberFormatId relies on it there.
    if (numFmts.contains(numFmtId))
        f.setProperty(P_NumFmt_Code, numFmts.value(numFmtId));
    // Stored just when present. On saving, a format without it gets style id 0.
    if (r.attributes().hasAttribute(QLatin1String("xfId")))
        f.setProperty(P_Xf_StyleId, xml::attribute(r, QStringLiteral("xfId")).toInt());
    if (boolValue(r, QStringLiteral("quotePrefix"), false))
        f.setProperty(P_Xf_QuotePrefix, true);
    while (r.readNextStartElement()) {
        if (r.name() == QLatin1String("alignment")) {
            const QXmlStreamAttributes a = r.attributes();
            // Alignment attributes are recorded one by one when present, so saving writes back
            // those that were given and adds no defaults. An unknown horizontal name becomes
            // general, an unknown vertical one bottom.
            if (a.hasAttribute(QLatin1String("horizontal")))
                f.setProperty(P_Align_Horizontal, indexIn(kHorizontal, a.value(QLatin1String("horizontal")), 0));
            if (a.hasAttribute(QLatin1String("vertical")))
                f.setProperty(P_Align_Vertical, indexIn(kVertical, a.value(QLatin1String("vertical")), 2));
            if (a.hasAttribute(QLatin1String("wrapText")))
                f.setProperty(P_Align_Wrap, boolValue(r, QStringLiteral("wrapText")));
            if (a.hasAttribute(QLatin1String("textRotation")))
                f.setProperty(P_Align_Rotation, a.value(QLatin1String("textRotation")).toInt());
            if (a.hasAttribute(QLatin1String("indent")))
                f.setProperty(P_Align_Indent, a.value(QLatin1String("indent")).toInt());
            if (a.hasAttribute(QLatin1String("shrinkToFit")))
                f.setProperty(P_Align_Shrink, boolValue(r, QStringLiteral("shrinkToFit")));
            if (a.hasAttribute(QLatin1String("readingOrder")))
                f.setProperty(P_Align_ReadingOrder, a.value(QLatin1String("readingOrder")).toInt());
            if (a.hasAttribute(QLatin1String("justifyLastLine")))
                f.setProperty(P_Align_JustifyLastLine, boolValue(r, QStringLiteral("justifyLastLine")));
        } else if (r.name() == QLatin1String("protection")) {
            if (r.attributes().hasAttribute(QLatin1String("locked")))
                f.setProperty(P_Protection_Locked, boolValue(r, QStringLiteral("locked")));
            if (r.attributes().hasAttribute(QLatin1String("hidden")))
                f.setProperty(P_Protection_Hidden, boolValue(r, QStringLiteral("hidden")));
        }
        r.skipCurrentElement();
    }
    return f;
}

// Finds an equal property set or appends it, and gives its position. Two formats with the same
// border therefore share one entry; the whole set must match, not just a part of it.
int Styles::Private::componentIndex(QVector<Props> &list, const Props &props)
{
    const int found = list.indexOf(props);
    if (found >= 0)
        return found;
    list.append(props);
    return list.size() - 1;
}

// Finds the number to write for a format, trying in turn its own number, the built-in codes, the
// codes of this workbook and at last a new entry.
int Styles::Private::numberFormatId(const Format &format)
{
    const bool hasCode = format.hasProperty(P_NumFmt_Code);
    const QString code = format.property(P_NumFmt_Code).toString();
    if (format.hasProperty(P_NumFmt_Id)) {
        const int id = format.property(P_NumFmt_Id).toInt();
        // The format's own number is good when it brings no code or when this workbook has the
        // same code under it. In a format from another workbook the number may stand for a
        // different code here, so the code decides then.
        if (!hasCode || numFmts.value(id) == code)
            return id;
    }
    // Neither a number nor a code: 0, the general format.
    if (!hasCode)
        return 0;
    const int builtIn = builtInNumberFormatIndex(code);
    if (builtIn >= 0)
        return builtIn;
    for (auto it = numFmts.cbegin(); it != numFmts.cend(); ++it) {
        if (it.value() == code)
            return it.key();
    }
    // A format copied from another workbook keeps its text and gets a
    // number of this workbook.
    const int id = qMax(164, numFmts.isEmpty() ? 164 : numFmts.lastKey() + 1);
    // With no codes yet the number is 164; with 164 and 170 in use it is 171; with just a low
    // number such as 37 it is still 164, where custom numbers start. Stored at once, so the next
    // format with this code finds it.
    numFmts.insert(id, code);
    return id;
}

Styles::Styles() : d(new Private)
{
    d->setDefaults();
}

Styles::~Styles() = default;

// A number outside the list gives an empty Format.
Format Styles::xfFormat(int index) const
{
    return d->xfs.value(index);
}

int Styles::xfCount() const { return d->xfs.size(); }

// Gives the number of an equal record or appends the format as a new one. Numbers given out
// earlier stay valid because records are just added at the end.
int Styles::xfIndex(const Format &format)
{
    // An empty format stands for the default record and adds nothing to the list.
    if (format.isEmpty())
        return 0;
    if (d->xfKeys.isEmpty()) {
        // Runs backwards so that of equal records the lowest number is inserted last and wins:
        // with records 2 and 7 alike, the key leads to 2.
        for (int i = d->xfs.size() - 1; i >= 0; --i)
            d->xfKeys.insert(d->xfKey(d->xfs.at(i)), i);
    }
    const QString key = d->xfKey(format);
    const auto it = d->xfKeys.constFind(key);
    if (it != d->xfKeys.constEnd())
        return it.value();
    // List and lookup must grow together, or a second search for this format would append it
    // again.
    d->xfs.append(format);
    d->xfKeys.insert(key, d->xfs.size() - 1);
    return d->xfs.size() - 1;
}

// Replaces the whole content by that of a style part. The sections are handled in the order they
// come, and cell records are resolved at once, against what has been read up to then.
bool Styles::loadFromXml(const QByteArray &data)
{
    d->numFmts.clear();
    d->fonts.clear();
    d->fills.clear();
    d->borders.clear();
    d->xfs.clear();
    d->xfKeys.clear();
    d->kept.clear();
    d->unknown.clear();
    QXmlStreamReader r(data);
    if (!r.readNextStartElement())
        return false;
    // Keeps the root element, with its prefix, for saveToXml, as the copied sections may depend on
    // the namespaces declared there.
    d->root.read(r);
    while (r.readNextStartElement()) {
        const QString name = r.name().toString();
        if (name == QLatin1String("numFmts")) {
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("numFmt"))
                    d->numFmts.insert(xml::attribute(r, QStringLiteral("numFmtId")).toInt(),
                                      xml::attribute(r, QStringLiteral("formatCode")));
                r.skipCurrentElement();
            }
        } else if (name == QLatin1String("fonts")) {
            // The child elements are taken in order whatever their name, since their position is
            // the number by which cell records refer to them.
            while (r.readNextStartElement())
                d->fonts.append(readFont(r));
        } else if (name == QLatin1String("fills")) {
            while (r.readNextStartElement())
                d->fills.append(readFill(r));
        } else if (name == QLatin1String("borders")) {
            while (r.readNextStartElement())
                d->borders.append(readBorder(r));
        } else if (name == QLatin1String("cellXfs")) {
            while (r.readNextStartElement())
                d->xfs.append(d->formatFromXf(r));
        } else if (name == QLatin1String("cellStyleXfs")) {
            // Named-style records are not taken apart, just copied and counted, so that saveToXml
            // can check style ids against them.
            const QByteArray copy = xml::copyElement(r);
            d->kept.insert(name, copy);
            // Counts opening tags in the copied text, plain or with a namespace prefix. The
            // character before xf keeps the section's own name and the end tags out of the count.
            d->cellStyleXfCount = copy.count("<xf ") + copy.count("<xf>") + copy.count(":xf ");
        } else if (name == QLatin1String("cellStyles") || name == QLatin1String("dxfs")
                   || name == QLatin1String("tableStyles") || name == QLatin1String("colors")
                   || name == QLatin1String("extLst")) {
            d->kept.insert(name, xml::copyElement(r));
        } else {
            d->unknown.append(xml::copyElement(r));
        }
    }
    if (r.hasError())
        return false;
    // Cell records mean nothing without fonts, and style number 0 must exist, so the default set
    // takes over and the caller is told.
    if (d->fonts.isEmpty() || d->xfs.isEmpty()) {
        d->setDefaults();
        return false;
    }
    // saveToXml writes number 0 for a format without fill or border properties, so an entry 0 has
    // to exist in both lists.
    if (d->fills.isEmpty())
        d->fills.append(Props());
    if (d->borders.isEmpty())
        d->borders.append(Props());
    return true;
}

QByteArray Styles::saveToXml()
{
    // Cell records first: new fonts, fills, borders and number formats
    // appear while they are worked out.
    QByteArray xfXml;
    {
        // The records go into a writer of their own because the sections they add to come earlier
        // in the part. It gets the same prefix, so the text fits into the main document later.
        xml::Writer w(d->root.prefix);
        // A copy, taken before the loop, as the font list may grow while the records are worked
        // out.
        const Props defaultFont = d->fonts.value(0);
        for (const Format &f : d->xfs) {
            Props font = group(f, 0);
            int fontId = 0;
            if (!font.isEmpty()) {
                // The font is first searched as it stands, so one that was loaded finds its own
                // entry even if it leaves out size or name.
                fontId = d->fonts.indexOf(font);
                if (fontId < 0) {
                    // A format that sets just bold would otherwise make a font without name and
                    // size. With the built-in defaults it becomes Calibri, 11 points, bold;
                    // properties of the format override those of font 0.
                    Props full = defaultFont;
                    for (auto it = font.cbegin(); it != font.cend(); ++it)
                        full.insert(it.key(), it.value());
                    fontId = d->componentIndex(d->fonts, full);
                }
            }
            const Props fill = group(f, 1);
            // Unlike fonts, fills and borders are stored with just the properties given, without
            // filling them up from entry 0.
            const int fillId = fill.isEmpty() ? 0 : d->componentIndex(d->fills, fill);
            const Props border = group(f, 2);
            const int borderId = border.isEmpty() ? 0 : d->componentIndex(d->borders, border);
            const int numFmtId = d->numberFormatId(f);
            int styleId = f.property(P_Xf_StyleId, 0).toInt();
            // A style id must point into cellStyleXfs: with three records, 0 to 2 are kept and 3
            // becomes 0. Without that section the bound is 1, which fits the single record written
            // further down.
            if (styleId >= qMax(1, d->cellStyleXfCount))
                styleId = 0;
            const Props align = group(f, 3);
            const Props protection = group(f, 5);

            w.start(QStringLiteral("xf"));
            w.attr(QStringLiteral("numFmtId"), numFmtId);
            w.attr(QStringLiteral("fontId"), fontId);
            w.attr(QStringLiteral("fillId"), fillId);
            w.attr(QStringLiteral("borderId"), borderId);
            w.attr(QStringLiteral("xfId"), styleId);
            if (f.property(P_Xf_QuotePrefix).toBool())
                w.attr(QStringLiteral("quotePrefix"), QStringLiteral("1"));
            // Number 0 of each component is the default, so the apply flags are set for other
            // numbers only. Alignment and protection have no number; their flags follow from
            // having properties.
            if (numFmtId)
                w.attr(QStringLiteral("applyNumberFormat"), QStringLiteral("1"));
            if (fontId)
                w.attr(QStringLiteral("applyFont"), QStringLiteral("1"));
            if (fillId)
                w.attr(QStringLiteral("applyFill"), QStringLiteral("1"));
            if (borderId)
                w.attr(QStringLiteral("applyBorder"), QStringLiteral("1"));
            if (!align.isEmpty())
                w.attr(QStringLiteral("applyAlignment"), QStringLiteral("1"));
            if (!protection.isEmpty())
                w.attr(QStringLiteral("applyProtection"), QStringLiteral("1"));
            // Just the properties present are written, including a flag stored as false, which
            // goes out as 0.
            if (!align.isEmpty()) {
                w.start(QStringLiteral("alignment"));
                if (align.contains(P_Align_Horizontal))
                    w.attr(QStringLiteral("horizontal"), nameIn(kHorizontal, align.value(P_Align_Horizontal).toInt()));
                if (align.contains(P_Align_Vertical))
                    w.attr(QStringLiteral("vertical"), nameIn(kVertical, align.value(P_Align_Vertical).toInt()));
                if (align.contains(P_Align_Rotation))
                    w.attr(QStringLiteral("textRotation"), align.value(P_Align_Rotation).toInt());
                if (align.contains(P_Align_Wrap))
                    w.attr(QStringLiteral("wrapText"), align.value(P_Align_Wrap).toBool() ? 1 : 0);
                if (align.contains(P_Align_Indent))
                    w.attr(QStringLiteral("indent"), align.value(P_Align_Indent).toInt());
                if (align.contains(P_Align_JustifyLastLine))
                    w.attr(QStringLiteral("justifyLastLine"), align.value(P_Align_JustifyLastLine).toBool() ? 1 : 0);
                if (align.contains(P_Align_Shrink))
                    w.attr(QStringLiteral("shrinkToFit"), align.value(P_Align_Shrink).toBool() ? 1 : 0);
                if (align.contains(P_Align_ReadingOrder))
                    w.attr(QStringLiteral("readingOrder"), align.value(P_Align_ReadingOrder).toInt());
                w.end();
            }
            if (!protection.isEmpty()) {
                w.start(QStringLiteral("protection"));
                if (protection.contains(P_Protection_Locked))
                    w.attr(QStringLiteral("locked"), protection.value(P_Protection_Locked).toBool() ? 1 : 0);
                if (protection.contains(P_Protection_Hidden))
                    w.attr(QStringLiteral("hidden"), protection.value(P_Protection_Hidden).toBool() ? 1 : 0);
                w.end();
            }
            w.end();
        }
        // By now numFmts, fonts, fills and borders are complete, so the counts and entries written
        // below agree with the numbers used in this text.
        xfXml = w.data();
    }

    xml::Writer w(d->root.prefix);
    w.declaration();
    // A loaded root goes back with what it declared, so prefixes in the copied sections still
    // resolve. A new style set gets the main namespace.
    if (d->root.isValid()) {
        d->root.writeStart(w);
    } else {
        w.start(QStringLiteral("styleSheet"));
        w.attr(QStringLiteral("xmlns"), QString::fromLatin1(xml::kMainNs));
    }
    // An empty section is left out. The sections from here on follow the order that the
    // spreadsheet schema fixes; readers may reject a part that mixes them up.
    if (!d->numFmts.isEmpty()) {
        w.start(QStringLiteral("numFmts"));
        w.attr(QStringLiteral("count"), d->numFmts.size());
        for (auto it = d->numFmts.cbegin(); it != d->numFmts.cend(); ++it) {
            w.start(QStringLiteral("numFmt"));
            w.attr(QStringLiteral("numFmtId"), it.key());
            w.attr(QStringLiteral("formatCode"), it.value());
            w.end();
        }
        w.end();
    }
    w.start(QStringLiteral("fonts"));
    w.attr(QStringLiteral("count"), d->fonts.size());
    for (const Props &p : d->fonts)
        writeFont(w, p);
    w.end();
    w.start(QStringLiteral("fills"));
    w.attr(QStringLiteral("count"), d->fills.size());
    for (const Props &p : d->fills)
        writeFill(w, p);
    w.end();
    w.start(QStringLiteral("borders"));
    w.attr(QStringLiteral("count"), d->borders.size());
    for (const Props &p : d->borders)
        writeBorder(w, p);
    w.end();
    // The copied section goes back as it was. Without one, a single record is written, because the
    // xfId of the cell records has to point at something.
    if (d->kept.contains(QStringLiteral("cellStyleXfs"))) {
        w.raw(d->kept.value(QStringLiteral("cellStyleXfs")));
    } else {
        w.start(QStringLiteral("cellStyleXfs"));
        w.attr(QStringLiteral("count"), 1);
        w.start(QStringLiteral("xf"));
        w.attr(QStringLiteral("numFmtId"), 0);
        w.attr(QStringLiteral("fontId"), 0);
        w.attr(QStringLiteral("fillId"), 0);
        w.attr(QStringLiteral("borderId"), 0);
        w.end();
        w.end();
    }
    w.start(QStringLiteral("cellXfs"));
    w.attr(QStringLiteral("count"), d->xfs.size());
    w.raw(xfXml);
    w.end();
    // The fallback names record 0 of cellStyleXfs as the Normal style, so it goes together with
    // the fallback above.
    if (d->kept.contains(QStringLiteral("cellStyles"))) {
        w.raw(d->kept.value(QStringLiteral("cellStyles")));
    } else {
        w.start(QStringLiteral("cellStyles"));
        w.attr(QStringLiteral("count"), 1);
        w.start(QStringLiteral("cellStyle"));
        w.attr(QStringLiteral("name"), QStringLiteral("Normal"));
        w.attr(QStringLiteral("xfId"), 0);
        w.attr(QStringLiteral("builtinId"), 0);
        w.end();
        w.end();
    }
    // The list gives the order of writing; iterating over kept would give alphabetical order, with
    // colors in front.
    for (const char *name : {"dxfs", "tableStyles", "colors"}) {
        if (d->kept.contains(QLatin1String(name)))
            w.raw(d->kept.value(QLatin1String(name)));
    }
    // Unknown elements go before extLst, which has to be the last child of the root.
    for (const QByteArray &fragment : d->unknown)
        w.raw(fragment);
    if (d->kept.contains(QStringLiteral("extLst")))
        w.raw(d->kept.value(QStringLiteral("extLst")));
    w.end();
    return w.data();
}

} // namespace QXlsx
