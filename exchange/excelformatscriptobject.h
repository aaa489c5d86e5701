/*
 * Declares a QObject wrapper through which a script edits one QXlsx format that the wrapper holds
 * by value. Qt's script engine exposes public slots by name, so the slot list is the script
 * interface, while format() is how C++ code gets the result. The excelHelper module wraps the
 * format of a cell, column or row in such an object, the script calls the setters, and the module
 * takes the format out again when that cell, column or row is written. Setters alone therefore
 * leave the workbook as it was.
 */
#pragma once

#include "zvexchange_global.h"

#include "xlsxformat.h"

#include <QMetaType>
#include <QObject>
#include <QScriptValue>
#include <QSharedPointer>

// One workbook cell format as scripts see it: a copy of the format whose
// slots read and change font, alignment, borders and fill. It changes no
// cell until a script writes it back through the excelHelper document.
// Colours are read as 32-bit ARGB numbers (the argument of a colour getter
// only names the engine to make the number in); they are written as a
// colour name or as red, green, blue and optionally alpha.
class ZVEXCHANGE_EXPORT ExcelFormatScriptObject : public QObject
{
    Q_OBJECT

public:
    // Without an argument the object starts from a default format. There is no parent parameter:
    // the lifetime comes from the script engine's ownership or from the shared pointer declared
    // below.
    explicit ExcelFormatScriptObject(const QXlsx::Format &format = QXlsx::Format());
    // Not a slot, so scripts do not see it. It returns a copy, so later setter calls do not reach
    // a format already taken out.
    QXlsx::Format format() const { return held; }

public slots:
    // From here on the slot names are what scripts call. Renaming a slot breaks scripts without
    // any compile error, since the engine looks it up by name at run time.
    int fontSize() const;
    void setFontSize(int size);
    bool fontItalic() const;
    void setFontItalic(bool italic);
    bool fontStrikeOut() const;
    void setFontStrikeOut(bool strikeOut);
    QScriptValue fontColor(const QScriptValue &e) const;
    void setFontColor(const QString &color);
    // Separate overloads instead of a default argument, so a call may pass three or four numbers;
    // the engine picks the overload by the arguments it is given.
    void setFontColor(int red, int green, int blue, int alpha);
    void setFontColor(int red, int green, int blue);
    bool fontBold() const;
    void setFontBold(bool bold);
    int fontScript() const;
    void setFontScript(int script);
    int fontUnderline() const;
    void setFontUnderline(int underline);
    bool fontOutline() const;
    void setFontOutline(bool outline);
    QString fontName() const;
    void setFontName(const QString &name);
    int horizontalAlignment() const;
    void setHorizontalAlignment(int align);
    int verticalAlignment() const;
    void setVerticalAlignment(int align);
    bool textWrap() const;
    // Scripts must use this spelling, which differs from the getter textWrap.
    void setTextWarp(bool textWrap);
    int rotation() const;
    void setRotation(int rotation);
    int indent() const;
    void setIndent(int indent);
    bool shrinkToFit() const;
    void setShrinkToFit(bool shink);
    void setBorderStyle(int style);
    void setBorderColor(const QString &color);
    void setBorderColor(int red, int green, int blue, int alpha);
    void setBorderColor(int red, int green, int blue);
    int leftBorderStyle() const;
    void setLeftBorderStyle(int style);
    QScriptValue leftBorderColor(const QScriptValue &e) const;
    void setLeftBorderColor(const QString &color);
    void setLeftBorderColor(int red, int green, int blue, int alpha);
    void setLeftBorderColor(int red, int green, int blue);
    int rightBorderStyle() const;
    void setRightBorderStyle(int style);
    QScriptValue rightBorderColor(const QScriptValue &e) const;
    void setRightBorderColor(const QString &color);
    void setRightBorderColor(int red, int green, int blue, int alpha);
    void setRightBorderColor(int red, int green, int blue);
    int topBorderStyle() const;
    void setTopBorderStyle(int style);
    QScriptValue topBorderColor(const QScriptValue &e) const;
    void setTopBorderColor(const QString &color);
    void setTopBorderColor(int red, int green, int blue, int alpha);
    void setTopBorderColor(int red, int green, int blue);
    int bottomBorderStyle() const;
    void setBottomBorderStyle(int style);
    QScriptValue bottomBorderColor(const QScriptValue &e) const;
    void setBottomBorderColor(const QString &color);
    void setBottomBorderColor(int red, int green, int blue, int alpha);
    void setBottomBorderColor(int red, int green, int blue);
    int diagonalBorderStyle() const;
    void setDiagonalBorderStyle(int style);
    int diagonalBorderType() const;
    void setDiagonalBorderType(int style);
    QScriptValue diagonalBorderColor(const QScriptValue &e) const;
    void setDiagonalBorderColor(const QString &color);
    void setDiagonalBorderColor(int red, int green, int blue, int alpha);
    void setDiagonalBorderColor(int red, int green, int blue);
    int fillPattern() const;
    void setFillPattern(int pattern);
    QScriptValue patternForegroundColor(const QScriptValue &e) const;
    void setPatternForegroundColor(const QString &color);
    void setPatternForegroundColor(int red, int green, int blue, int alpha);
    void setPatternForegroundColor(int red, int green, int blue);
    QScriptValue patternBackgroundColor(const QScriptValue &e) const;
    void setPatternBackgroundColor(const QString &color);
    void setPatternBackgroundColor(int red, int green, int blue, int alpha);
    void setPatternBackgroundColor(int red, int green, int blue);

private:
    static QScriptValue colorValue(const QScriptValue &e, const QColor &color);
    static QColor namedColor(const QString &name);

    // The only data member declared here, so copying it through format() takes along all that the
    // setters changed.
    QXlsx::Format held;
};

using ExcelFormatScriptObjectPointer = QSharedPointer<ExcelFormatScriptObject>;
// Both kinds of handle travel inside a QVariant: the bare pointer is one of the forms
// formatOfCellMap looks for, and the shared pointer is what getColumnFormat and getRowFormat hand
// out.
Q_DECLARE_METATYPE(ExcelFormatScriptObject *)
Q_DECLARE_METATYPE(ExcelFormatScriptObjectPointer)
