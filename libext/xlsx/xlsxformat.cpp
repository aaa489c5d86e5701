/*
 * Keeps the look of a cell as a sparse map from property id to QVariant, with the typed getters
 * and setters as thin wrappers over property(), setProperty() and clearProperty(). A getter
 * supplies a default for an absent id without storing it, so reading leaves a format unchanged.
 * Copies share one data block until a non-const method runs on one of them. Two pairs of setters
 * keep related ids consistent: number format index against code text, and pattern fill against raw
 * fill. The free functions translate between built-in indexes and texts, and tell date codes from
 * plain numbers.
 */
#include "xlsxformat_p.h"
#include "xlsxxml_p.h"

#include <QHash>
#include <QRegularExpression>

namespace QXlsx {

namespace {

// The table is built on the first call and shared by both lookups. It has gaps: indexes such as 5
// or 27 have no text here.
const QHash<int, QString> &builtInFormats()
{
    static const QHash<int, QString> formats = {
        {0, QStringLiteral("General")},
        {1, QStringLiteral("0")},
        {2, QStringLiteral("0.00")},
        {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")},
        {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")},
        {11, QStringLiteral("0.00E+00")},
        {12, QStringLiteral("# ?/?")},
        {13, QStringLiteral("# ?\?/?\?")},
        {14, QStringLiteral("mm-dd-yy")},
        {15, QStringLiteral("d-mmm-yy")},
        {16, QStringLiteral("d-mmm")},
        {17, QStringLiteral("mmm-yy")},
        {18, QStringLiteral("h:mm AM/PM")},
        {19, QStringLiteral("h:mm:ss AM/PM")},
        {20, QStringLiteral("h:mm")},
        {21, QStringLiteral("h:mm:ss")},
        {22, QStringLiteral("m/d/yy h:mm")},
        {37, QStringLiteral("#,##0 ;(#,##0)")},
        {38, QStringLiteral("#,##0 ;[Red](#,##0)")},
        {39, QStringLiteral("#,##0.00;(#,##0.00)")},
        {40, QStringLiteral("#,##0.00;[Red](#,##0.00)")},
        {45, QStringLiteral("mm:ss")},
        {46, QStringLiteral("[h]:mm:ss")},
        {47, QStringLiteral("mmss.0")},
        {48, QStringLiteral("##0.0E+0")},
        {49, QStringLiteral("@")},
    };
    return formats;
}

} // namespace

QString builtInNumberFormat(int index)
{
    // value() yields an empty string for an index outside the table and does not add an entry.
    return builtInFormats().value(index);
}

// Reverse lookup by linear scan. The match is exact, including case and spaces; no text occurs
// twice in the table, so the unordered iteration cannot change the result.
int builtInNumberFormatIndex(const QString &code)
{
    const auto &formats = builtInFormats();
    for (auto it = formats.cbegin(); it != formats.cend(); ++it) {
        if (it.value() == code)
            return it.key();
    }
    // 0 cannot signal a miss, because it is the index of "General".
    return -1;
}

bool isDateTimeFormatCode(const QString &code)
{
    // Quoted text, escaped characters and bracketed colours or conditions
    // do not count; elapsed-time brackets such as [h] do.
    QString plain = code;
    // Literals go first, so that letters or semicolons inside them count neither as date fields
    // nor as section breaks: 0" days" becomes 0 and is not a date.
    plain.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"")));
    plain.remove(QRegularExpression(QStringLiteral("\\\\.")));
    // The lookahead spares brackets holding only h, m or s. [Red]0.00 becomes 0.00, whereas the d
    // of Red would otherwise make it a date; [h]:mm:ss stays whole.
    plain.remove(QRegularExpression(QStringLiteral("\\[(?![hHmMsS]+\\])[^\\]]*\\]")));
    // Only the first section decides (the one for positive numbers).
    plain = plain.section(QLatin1Char(';'), 0, 0);
    // One remaining date or time letter is enough. "General" and "0.00E+00" contain none of them.
    return plain.contains(QRegularExpression(QStringLiteral("[yYmMdDhHsS]")));
}

// The data block is allocated even for an empty format, so the other methods use d without a null
// check. The copy members and destructor are defined here because QSharedDataPointer needs the
// complete FormatPrivate, which the public header only declares.
Format::Format() : d(new FormatPrivate) {}
Format::Format(const Format &other) = default;
Format &Format::operator=(const Format &other) = default;
Format::~Format() = default;

bool Format::hasProperty(int id) const { return d->properties.contains(id); }

QVariant Format::property(int id, const QVariant &defaultValue) const
{
    return d->properties.value(id, defaultValue);
}

void Format::setProperty(int id, const QVariant &value)
{
    // An invalid QVariant means "unset", so it removes the entry and does not store an empty one.
    if (!value.isValid()) {
        clearProperty(id);
        return;
    }
    auto it = d->properties.constFind(id);
    // QVariant compares numbers across types, so int 11 equals double 11.0. The type check lets
    // such a write replace the stored value and its type.
    if (it != d->properties.constEnd() && it.value() == value && it.value().userType() == value.userType())
        return;
    d->properties.insert(id, value);
}

void Format::clearProperty(int id)
{
    if (d->properties.contains(id))
        d->properties.remove(id);
}

// QMap keys come out in ascending order, so the ids of one property group are adjacent.
QList<int> Format::propertyIds() const { return d->properties.keys(); }

QColor Format::colorProperty(int id) const
{
    return xml::colorFromSpec(property(id).toString());
}

// Passing an invalid QColor removes the colour from the format.
void Format::setColorProperty(int id, const QColor &color)
{
    if (color.isValid())
        setProperty(id, xml::specFromColor(color));
    else
        clearProperty(id);
}

int Format::numberFormatIndex() const
{
    if (hasProperty(P_NumFmt_Id))
        return property(P_NumFmt_Id).toInt();
    // A format that holds only a code text also reports 0 here, the same as one with no number
    // format.
    return 0;
}

void Format::setNumberFormatIndex(int format)
{
    setProperty(P_NumFmt_Id, format);
    // A leftover code would win over the new index, since numberFormat() and isDateTimeFormat()
    // look at the code first.
    clearProperty(P_NumFmt_Code);
}

QString Format::numberFormat() const
{
    if (hasProperty(P_NumFmt_Code))
        return property(P_NumFmt_Code).toString();
    return builtInNumberFormat(numberFormatIndex());
}

// "0.00" is stored as index 2 with no code, while "yyyy-mm-dd" is not in the table and is stored
// as text. Equal built-in formats therefore compare equal whichever setter was used.
void Format::setNumberFormat(const QString &format)
{
    const int builtIn = builtInNumberFormatIndex(format);
    if (builtIn >= 0) {
        setNumberFormatIndex(builtIn);
        return;
    }
    // Without this, numberFormatIndex() would go on reporting the previous index.
    clearProperty(P_NumFmt_Id);
    setProperty(P_NumFmt_Code, format);
}

bool Format::isDateTimeFormat() const
{
    if (hasProperty(P_NumFmt_Code))
        return isDateTimeFormatCode(property(P_NumFmt_Code).toString());
    // Without a code the index alone decides. The ranges reach beyond the text table: 30 counts as
    // a date although numberFormat() returns an empty string for it.
    const int id = numberFormatIndex();
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47)
        || (id >= 50 && id <= 58);
}

// The size is stored as a double and rounded only here, so 10.5 reads as 11 while font() still
// gets 10.5. An unset size reads as 0.
int Format::fontSize() const { return qRound(property(P_Font_Size, 0.0).toDouble()); }
void Format::setFontSize(int size) { setProperty(P_Font_Size, double(size)); }
bool Format::fontItalic() const { return property(P_Font_Italic, false).toBool(); }
void Format::setFontItalic(bool italic) { setProperty(P_Font_Italic, italic); }
bool Format::fontStrikeOut() const { return property(P_Font_StrikeOut, false).toBool(); }
void Format::setFontStrikeOut(bool strikeOut) { setProperty(P_Font_StrikeOut, strikeOut); }
QColor Format::fontColor() const { return colorProperty(P_Font_Color); }
void Format::setFontColor(const QColor &color) { setColorProperty(P_Font_Color, color); }
bool Format::fontBold() const { return property(P_Font_Bold, false).toBool(); }
void Format::setFontBold(bool bold) { setProperty(P_Font_Bold, bold); }
Format::FontScript Format::fontScript() const { return FontScript(property(P_Font_Script, 0).toInt()); }
void Format::setFontScript(FontScript script) { setProperty(P_Font_Script, int(script)); }
Format::FontUnderline Format::fontUnderline() const { return FontUnderline(property(P_Font_Underline, 0).toInt()); }
void Format::setFontUnderline(FontUnderline underline) { setProperty(P_Font_Underline, int(underline)); }
bool Format::fontOutline() const { return property(P_Font_Outline, false).toBool(); }
void Format::setFontOutline(bool outline) { setProperty(P_Font_Outline, outline); }
QString Format::fontName() const { return property(P_Font_Name).toString(); }
void Format::setFontName(const QString &name) { setProperty(P_Font_Name, name); }

// Family and size keep QFont's defaults when unset. Any underline style, double or accounting
// included, becomes a plain underline.
QFont Format::font() const
{
    QFont f;
    if (hasProperty(P_Font_Name))
        f.setFamily(fontName());
    const double size = property(P_Font_Size, 0.0).toDouble();
    if (size > 0)
        f.setPointSizeF(size);
    f.setBold(fontBold());
    f.setItalic(fontItalic());
    f.setUnderline(fontUnderline() != FontUnderlineNone);
    f.setStrikeOut(fontStrikeOut());
    return f;
}

void Format::setFont(const QFont &font)
{
    setFontName(font.family());
    // pointSizeF() is -1 for a font sized in pixels; the format then keeps the size it had.
    if (font.pointSizeF() > 0)
        setProperty(P_Font_Size, font.pointSizeF());
    // False values are stored too, so the format afterwards sets these properties explicitly and
    // differs from one that leaves them unset.
    setFontBold(font.bold());
    setFontItalic(font.italic());
    setFontUnderline(font.underline() ? FontUnderlineSingle : FontUnderlineNone);
    setFontStrikeOut(font.strikeOut());
}

Format::HorizontalAlignment Format::horizontalAlignment() const
{
    return HorizontalAlignment(property(P_Align_Horizontal, 0).toInt());
}
void Format::setHorizontalAlignment(HorizontalAlignment align) { setProperty(P_Align_Horizontal, int(align)); }
Format::VerticalAlignment Format::verticalAlignment() const
{
    // The default must be named: a plain 0 would mean AlignTop.
    return VerticalAlignment(property(P_Align_Vertical, int(AlignBottom)).toInt());
}
void Format::setVerticalAlignment(VerticalAlignment align) { setProperty(P_Align_Vertical, int(align)); }
bool Format::textWrap() const { return property(P_Align_Wrap, false).toBool(); }
void Format::setTextWrap(bool textWrap) { setProperty(P_Align_Wrap, textWrap); }
int Format::rotation() const { return property(P_Align_Rotation, 0).toInt(); }
void Format::setRotation(int rotation) { setProperty(P_Align_Rotation, rotation); }
int Format::indent() const { return property(P_Align_Indent, 0).toInt(); }
void Format::setIndent(int indent) { setProperty(P_Align_Indent, indent); }
bool Format::shrinkToFit() const { return property(P_Align_Shrink, false).toBool(); }
void Format::setShrinkToFit(bool shrink) { setProperty(P_Align_Shrink, shrink); }

// The diagonal border has its own setters and is left as it is.
void Format::setBorderStyle(BorderStyle style)
{
    setLeftBorderStyle(style);
    setRightBorderStyle(style);
    setTopBorderStyle(style);
    setBottomBorderStyle(style);
}

// An invalid colour clears all four sides. Unlike the fill colours, a border colour does not bring
// a style with it.
void Format::setBorderColor(const QColor &color)
{
    setLeftBorderColor(color);
    setRightBorderColor(color);
    setTopBorderColor(color);
    setBottomBorderColor(color);
}

Format::BorderStyle Format::leftBorderStyle() const { return BorderStyle(property(P_Border_LeftStyle, 0).toInt()); }
void Format::setLeftBorderStyle(BorderStyle style) { setProperty(P_Border_LeftStyle, int(style)); }
QColor Format::leftBorderColor() const { return colorProperty(P_Border_LeftColor); }
void Format::setLeftBorderColor(const QColor &color) { setColorProperty(P_Border_LeftColor, color); }
Format::BorderStyle Format::rightBorderStyle() const { return BorderStyle(property(P_Border_RightStyle, 0).toInt()); }
void Format::setRightBorderStyle(BorderStyle style) { setProperty(P_Border_RightStyle, int(style)); }
QColor Format::rightBorderColor() const { return colorProperty(P_Border_RightColor); }
void Format::setRightBorderColor(const QColor &color) { setColorProperty(P_Border_RightColor, color); }
Format::BorderStyle Format::topBorderStyle() const { return BorderStyle(property(P_Border_TopStyle, 0).toInt()); }
void Format::setTopBorderStyle(BorderStyle style) { setProperty(P_Border_TopStyle, int(style)); }
QColor Format::topBorderColor() const { return colorProperty(P_Border_TopColor); }
void Format::setTopBorderColor(const QColor &color) { setColorProperty(P_Border_TopColor, color); }
Format::BorderStyle Format::bottomBorderStyle() const { return BorderStyle(property(P_Border_BottomStyle, 0).toInt()); }
void Format::setBottomBorderStyle(BorderStyle style) { setProperty(P_Border_BottomStyle, int(style)); }
QColor Format::bottomBorderColor() const { return colorProperty(P_Border_BottomColor); }
void Format::setBottomBorderColor(const QColor &color) { setColorProperty(P_Border_BottomColor, color); }
Format::BorderStyle Format::diagonalBorderStyle() const { return BorderStyle(property(P_Border_DiagonalStyle, 0).toInt()); }
void Format::setDiagonalBorderStyle(BorderStyle style) { setProperty(P_Border_DiagonalStyle, int(style)); }
// Type and style are separate properties, so setting a diagonal style alone leaves this at
// DiagonalBorderNone.
Format::DiagonalBorderType Format::diagonalBorderType() const
{
    return DiagonalBorderType(property(P_Border_DiagonalType, 0).toInt());
}
void Format::setDiagonalBorderType(DiagonalBorderType type) { setProperty(P_Border_DiagonalType, int(type)); }
QColor Format::diagonalBorderColor() const { return colorProperty(P_Border_DiagonalColor); }
void Format::setDiagonalBorderColor(const QColor &color) { setColorProperty(P_Border_DiagonalColor, color); }

Format::FillPattern Format::fillPattern() const { return FillPattern(property(P_Fill_Pattern, 0).toInt()); }

void Format::setFillPattern(FillPattern pattern)
{
    setProperty(P_Fill_Pattern, int(pattern));
    // A raw gradient fill and a pattern exclude each other; the fill setters drop the raw XML.
    clearProperty(P_Fill_Raw);
}

QColor Format::patternForegroundColor() const { return colorProperty(P_Fill_FgColor); }

void Format::setPatternForegroundColor(const QColor &color)
{
    // The test is for presence, not value: an explicit PatternNone is kept. Clearing the colour
    // later leaves the solid pattern in place.
    if (color.isValid() && !hasProperty(P_Fill_Pattern))
        setProperty(P_Fill_Pattern, int(PatternSolid));
    setColorProperty(P_Fill_FgColor, color);
    clearProperty(P_Fill_Raw);
}

QColor Format::patternBackgroundColor() const { return colorProperty(P_Fill_BgColor); }

void Format::setPatternBackgroundColor(const QColor &color)
{
    if (color.isValid() && !hasProperty(P_Fill_Pattern))
        setProperty(P_Fill_Pattern, int(PatternSolid));
    setColorProperty(P_Fill_BgColor, color);
    clearProperty(P_Fill_Raw);
}

// Cells count as locked unless told otherwise, but setLocked(true) still stores an entry and makes
// an empty format non-empty.
bool Format::locked() const { return property(P_Protection_Locked, true).toBool(); }
void Format::setLocked(bool locked) { setProperty(P_Protection_Locked, locked); }
bool Format::hidden() const { return property(P_Protection_Hidden, false).toBool(); }
void Format::setHidden(bool hidden) { setProperty(P_Protection_Hidden, hidden); }

bool Format::isValid() const { return !isEmpty(); }
bool Format::isEmpty() const { return d->properties.isEmpty(); }

bool Format::operator==(const Format &other) const
{
    // Copies that still share their data compare equal without walking the map. Otherwise the
    // stored entries decide, so bold set to false differs from bold unset although fontBold()
    // returns false for both.
    return d == other.d || d->properties == other.d->properties;
}

} // namespace QXlsx
