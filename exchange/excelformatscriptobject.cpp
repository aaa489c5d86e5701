/*
 * Lets scripts read and change a QXlsx cell format through plain numbers, texts and flags. The
 * methods work on one shared member, held, and pass their values on to it. Enumerations cross the
 * border as int in both directions, without a range check. Colors go in as a name or as
 * components, through namedColor or a QColor built on the spot, and come out as one number through
 * colorValue. The setters change the format at once, so where two of them touch the same property
 * the later call wins.
 */
#include "excelformatscriptobject.h"

#include <QColor>
#include <QScriptEngine>

// held is this object's own format, started from the one passed in; the setters change held and
// leave the caller's format as it was.
ExcelFormatScriptObject::ExcelFormatScriptObject(const QXlsx::Format &format) : held(format)
{
    setObjectName(QStringLiteral("ExcelFormatScriptObject"));
}

// Packs a color into one unsigned number, 0xAARRGGBB: opaque red is 0xFFFF0000, or 4294901760. The
// uint matters, since a signed int would show the same bits as -65536. An invalid color gives the
// same number as opaque black. The argument e serves just to supply the engine; without one the
// result is an invalid script value.
QScriptValue ExcelFormatScriptObject::colorValue(const QScriptValue &e, const QColor &color)
{
    if (!e.engine())
        return QScriptValue();
    return QScriptValue(e.engine(), uint(color.rgba()));
}

// Takes what QColor understands, such as "red", "#FF0000" or, with alpha in front, "#80FF0000". An
// unknown name raises no error in the script: the color comes out invalid and is passed on like
// that.
QColor ExcelFormatScriptObject::namedColor(const QString &name)
{
    QColor color;
    color.setNamedColor(name);
    return color;
}

// The size is a whole number here, so a script cannot ask for half sizes such as 10.5.
int ExcelFormatScriptObject::fontSize() const
{
    return held.fontSize();
}

void ExcelFormatScriptObject::setFontSize(int size)
{
    held.setFontSize(size);
}

bool ExcelFormatScriptObject::fontItalic() const
{
    return held.fontItalic();
}

void ExcelFormatScriptObject::setFontItalic(bool italic)
{
    held.setFontItalic(italic);
}

bool ExcelFormatScriptObject::fontStrikeOut() const
{
    return held.fontStrikeOut();
}

void ExcelFormatScriptObject::setFontStrikeOut(bool strikeOut)
{
    held.setFontStrikeOut(strikeOut);
}

// To copy a color to another format, a script splits the number n into components: n >>> 24 is
// alpha, (n >>> 16) & 255 red, (n >>> 8) & 255 green and n & 255 blue.
QScriptValue ExcelFormatScriptObject::fontColor(const QScriptValue &e) const
{
    return colorValue(e, held.fontColor());
}

void ExcelFormatScriptObject::setFontColor(const QString &color)
{
    held.setFontColor(namedColor(color));
}

// Components run from 0 to 255, with alpha 255 opaque. One value outside that range, say 256,
// makes the whole QColor invalid; it is not cut to the nearest limit. The same holds for the other
// setters that take components.
void ExcelFormatScriptObject::setFontColor(int red, int green, int blue, int alpha)
{
    held.setFontColor(QColor(red, green, blue, alpha));
}

// A separate overload for opaque colors: (255, 0, 0) has the same effect as (255, 0, 0, 255).
void ExcelFormatScriptObject::setFontColor(int red, int green, int blue)
{
    held.setFontColor(QColor(red, green, blue, 255));
}

bool ExcelFormatScriptObject::fontBold() const
{
    return held.fontBold();
}

void ExcelFormatScriptObject::setFontBold(bool bold)
{
    held.setFontBold(bold);
}

// Returned as int so that a script can compare it or hand it back to setFontScript unchanged.
int ExcelFormatScriptObject::fontScript() const
{
    return int(held.fontScript());
}

// The cast checks nothing: a number without an enumerator reaches the library as it is. The other
// setters that cast to a QXlsx enumeration behave the same way.
void ExcelFormatScriptObject::setFontScript(int script)
{
    held.setFontScript(QXlsx::Format::FontScript(script));
}

int ExcelFormatScriptObject::fontUnderline() const
{
    return int(held.fontUnderline());
}

void ExcelFormatScriptObject::setFontUnderline(int underline)
{
    held.setFontUnderline(QXlsx::Format::FontUnderline(underline));
}

bool ExcelFormatScriptObject::fontOutline() const
{
    return held.fontOutline();
}

void ExcelFormatScriptObject::setFontOutline(bool outline)
{
    held.setFontOutline(outline);
}

QString ExcelFormatScriptObject::fontName() const
{
    return held.fontName();
}

// The name is stored as text; nothing here looks whether such a font is installed.
void ExcelFormatScriptObject::setFontName(const QString &name)
{
    held.setFontName(name);
}

int ExcelFormatScriptObject::horizontalAlignment() const
{
    return int(held.horizontalAlignment());
}

// Horizontal and vertical alignment are separate enumerations, so the same number means different
// things in the two setters.
void ExcelFormatScriptObject::setHorizontalAlignment(int align)
{
    held.setHorizontalAlignment(QXlsx::Format::HorizontalAlignment(align));
}

int ExcelFormatScriptObject::verticalAlignment() const
{
    return int(held.verticalAlignment());
}

void ExcelFormatScriptObject::setVerticalAlignment(int align)
{
    held.setVerticalAlignment(QXlsx::Format::VerticalAlignment(align));
}

bool ExcelFormatScriptObject::textWrap() const
{
    return held.textWrap();
}

// The spelling follows the library's own setTextWarp, while the getter is textWrap; scripts call
// the setter by this name, so renaming it would break them.
void ExcelFormatScriptObject::setTextWarp(bool textWrap)
{
    held.setTextWarp(textWrap);
}

int ExcelFormatScriptObject::rotation() const
{
    return held.rotation();
}

// The number goes on as given, without being limited or wrapped around to a valid angle.
void ExcelFormatScriptObject::setRotation(int rotation)
{
    held.setRotation(rotation);
}

int ExcelFormatScriptObject::indent() const
{
    return held.indent();
}

void ExcelFormatScriptObject::setIndent(int indent)
{
    held.setIndent(indent);
}

bool ExcelFormatScriptObject::shrinkToFit() const
{
    return held.shrinkToFit();
}

void ExcelFormatScriptObject::setShrinkToFit(bool shink)
{
    held.setShrinkToFit(shink);
}

// Sets the left, right, top and bottom borders in one call, not the diagonal one. To give one side
// a different style, call this first and the setter of that side afterwards; the other way round
// this call overwrites it.
void ExcelFormatScriptObject::setBorderStyle(int style)
{
    held.setBorderStyle(QXlsx::Format::BorderStyle(style));
}

// Covers the same four sides as setBorderStyle, and the same order applies. The colors are read
// back side by side, as with leftBorderColor.
void ExcelFormatScriptObject::setBorderColor(const QString &color)
{
    held.setBorderColor(namedColor(color));
}

void ExcelFormatScriptObject::setBorderColor(int red, int green, int blue, int alpha)
{
    held.setBorderColor(QColor(red, green, blue, alpha));
}

void ExcelFormatScriptObject::setBorderColor(int red, int green, int blue)
{
    held.setBorderColor(QColor(red, green, blue, 255));
}

int ExcelFormatScriptObject::leftBorderStyle() const
{
    return int(held.leftBorderStyle());
}

// Changes this side alone; style and color of a side are separate properties, set by separate
// calls.
void ExcelFormatScriptObject::setLeftBorderStyle(int style)
{
    held.setLeftBorderStyle(QXlsx::Format::BorderStyle(style));
}

QScriptValue ExcelFormatScriptObject::leftBorderColor(const QScriptValue &e) const
{
    return colorValue(e, held.leftBorderColor());
}

void ExcelFormatScriptObject::setLeftBorderColor(const QString &color)
{
    held.setLeftBorderColor(namedColor(color));
}

void ExcelFormatScriptObject::setLeftBorderColor(int red, int green, int blue, int alpha)
{
    held.setLeftBorderColor(QColor(red, green, blue, alpha));
}

void ExcelFormatScriptObject::setLeftBorderColor(int red, int green, int blue)
{
    held.setLeftBorderColor(QColor(red, green, blue, 255));
}

int ExcelFormatScriptObject::rightBorderStyle() const
{
    return int(held.rightBorderStyle());
}

void ExcelFormatScriptObject::setRightBorderStyle(int style)
{
    held.setRightBorderStyle(QXlsx::Format::BorderStyle(style));
}

QScriptValue ExcelFormatScriptObject::rightBorderColor(const QScriptValue &e) const
{
    return colorValue(e, held.rightBorderColor());
}

void ExcelFormatScriptObject::setRightBorderColor(const QString &color)
{
    held.setRightBorderColor(namedColor(color));
}

void ExcelFormatScriptObject::setRightBorderColor(int red, int green, int blue, int alpha)
{
    held.setRightBorderColor(QColor(red, green, blue, alpha));
}

void ExcelFormatScriptObject::setRightBorderColor(int red, int green, int blue)
{
    held.setRightBorderColor(QColor(red, green, blue, 255));
}

int ExcelFormatScriptObject::topBorderStyle() const
{
    return int(held.topBorderStyle());
}

void ExcelFormatScriptObject::setTopBorderStyle(int style)
{
    held.setTopBorderStyle(QXlsx::Format::BorderStyle(style));
}

QScriptValue ExcelFormatScriptObject::topBorderColor(const QScriptValue &e) const
{
    return colorValue(e, held.topBorderColor());
}

void ExcelFormatScriptObject::setTopBorderColor(const QString &color)
{
    held.setTopBorderColor(namedColor(color));
}

void ExcelFormatScriptObject::setTopBorderColor(int red, int green, int blue, int alpha)
{
    held.setTopBorderColor(QColor(red, green, blue, alpha));
}

void ExcelFormatScriptObject::setTopBorderColor(int red, int green, int blue)
{
    held.setTopBorderColor(QColor(red, green, blue, 255));
}

int ExcelFormatScriptObject::bottomBorderStyle() const
{
    return int(held.bottomBorderStyle());
}

void ExcelFormatScriptObject::setBottomBorderStyle(int style)
{
    held.setBottomBorderStyle(QXlsx::Format::BorderStyle(style));
}

QScriptValue ExcelFormatScriptObject::bottomBorderColor(const QScriptValue &e) const
{
    return colorValue(e, held.bottomBorderColor());
}

void ExcelFormatScriptObject::setBottomBorderColor(const QString &color)
{
    held.setBottomBorderColor(namedColor(color));
}

void ExcelFormatScriptObject::setBottomBorderColor(int red, int green, int blue, int alpha)
{
    held.setBottomBorderColor(QColor(red, green, blue, alpha));
}

void ExcelFormatScriptObject::setBottomBorderColor(int red, int green, int blue)
{
    held.setBottomBorderColor(QColor(red, green, blue, 255));
}

int ExcelFormatScriptObject::diagonalBorderStyle() const
{
    return int(held.diagonalBorderStyle());
}

// Sets the look of the line; which of the two diagonals is drawn is a separate setting, made by
// setDiagonalBorderType.
void ExcelFormatScriptObject::setDiagonalBorderStyle(int style)
{
    held.setDiagonalBorderStyle(QXlsx::Format::BorderStyle(style));
}

int ExcelFormatScriptObject::diagonalBorderType() const
{
    return int(held.diagonalBorderType());
}

// Despite the parameter's name this number is a DiagonalBorderType, the direction of the line, and
// not a BorderStyle as in setDiagonalBorderStyle.
void ExcelFormatScriptObject::setDiagonalBorderType(int style)
{
    held.setDiagonalBorderType(QXlsx::Format::DiagonalBorderType(style));
}

QScriptValue ExcelFormatScriptObject::diagonalBorderColor(const QScriptValue &e) const
{
    return colorValue(e, held.diagonalBorderColor());
}

void ExcelFormatScriptObject::setDiagonalBorderColor(const QString &color)
{
    held.setDiagonalBorderColor(namedColor(color));
}

void ExcelFormatScriptObject::setDiagonalBorderColor(int red, int green, int blue, int alpha)
{
    held.setDiagonalBorderColor(QColor(red, green, blue, alpha));
}

void ExcelFormatScriptObject::setDiagonalBorderColor(int red, int green, int blue)
{
    held.setDiagonalBorderColor(QColor(red, green, blue, 255));
}

int ExcelFormatScriptObject::fillPattern() const
{
    return int(held.fillPattern());
}

// Decides how the two pattern colors are used, so it belongs together with the foreground and
// background setters below.
void ExcelFormatScriptObject::setFillPattern(int pattern)
{
    held.setFillPattern(QXlsx::Format::FillPattern(pattern));
}

QScriptValue ExcelFormatScriptObject::patternForegroundColor(const QScriptValue &e) const
{
    return colorValue(e, held.patternForegroundColor());
}

// In a solid fill this is the color the cell shows; the background color matters for patterns that
// leave gaps.
void ExcelFormatScriptObject::setPatternForegroundColor(const QString &color)
{
    held.setPatternForegroundColor(namedColor(color));
}

void ExcelFormatScriptObject::setPatternForegroundColor(int red, int green, int blue, int alpha)
{
    held.setPatternForegroundColor(QColor(red, green, blue, alpha));
}

void ExcelFormatScriptObject::setPatternForegroundColor(int red, int green, int blue)
{
    held.setPatternForegroundColor(QColor(red, green, blue, 255));
}

QScriptValue ExcelFormatScriptObject::patternBackgroundColor(const QScriptValue &e) const
{
    return colorValue(e, held.patternBackgroundColor());
}

// The second color of a pattern, not the visible color of a solidly filled cell.
void ExcelFormatScriptObject::setPatternBackgroundColor(const QString &color)
{
    held.setPatternBackgroundColor(namedColor(color));
}

void ExcelFormatScriptObject::setPatternBackgroundColor(int red, int green, int blue, int alpha)
{
    held.setPatternBackgroundColor(QColor(red, green, blue, alpha));
}

void ExcelFormatScriptObject::setPatternBackgroundColor(int red, int green, int blue)
{
    held.setPatternBackgroundColor(QColor(red, green, blue, 255));
}
