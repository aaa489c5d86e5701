#pragma once

#include "xlsxformat.h"

#include <QMap>
#include <QSharedData>

namespace QXlsx {

// Property ids, grouped by the style record they belong to: each hundred is
// one record (font, fill, border, alignment, number format, protection, and
// the cell record itself).
enum FormatProperty {
    P_Font_Name = 0,
    P_Font_Size,          // double
    P_Font_Bold,
    P_Font_Italic,
    P_Font_StrikeOut,
    P_Font_Condense,
    P_Font_Extend,
    P_Font_Outline,
    P_Font_Shadow,
    P_Font_Underline,     // Format::FontUnderline
    P_Font_Script,        // Format::FontScript
    P_Font_Color,         // colour spec text
    P_Font_Family,
    P_Font_Charset,
    P_Font_Scheme,
    P_Font_End,

    P_Fill_Pattern = 100, // Format::FillPattern
    P_Fill_FgColor,
    P_Fill_BgColor,
    P_Fill_Raw,           // a gradient fill kept as its XML
    P_Fill_End,

    P_Border_LeftStyle = 200,
    P_Border_LeftColor,
    P_Border_RightStyle,
    P_Border_RightColor,
    P_Border_TopStyle,
    P_Border_TopColor,
    P_Border_BottomStyle,
    P_Border_BottomColor,
    P_Border_DiagonalStyle,
    P_Border_DiagonalColor,
    P_Border_DiagonalType,
    P_Border_End,

    P_Align_Horizontal = 300,
    P_Align_Vertical,
    P_Align_Wrap,
    P_Align_Rotation,
    P_Align_Indent,
    P_Align_Shrink,
    P_Align_ReadingOrder,
    P_Align_JustifyLastLine,
    P_Align_End,

    P_NumFmt_Id = 400,
    P_NumFmt_Code,

    P_Protection_Locked = 500,
    P_Protection_Hidden,

    P_Xf_StyleId = 600,   // the cell style the record derives from
    P_Xf_QuotePrefix
};

inline int propertyGroup(int id) { return id / 100; }

class FormatPrivate : public QSharedData
{
public:
    QMap<int, QVariant> properties;
};

// The text of a built-in number format, empty for an index without one.
QString builtInNumberFormat(int index);
int builtInNumberFormatIndex(const QString &code);
bool isDateTimeFormatCode(const QString &code);

} // namespace QXlsx
