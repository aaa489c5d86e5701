// The fixed style sheet of the data-unit and tables-compare workbooks and
// the element builders the model export shares.
#include "excelbase.h"

#include "excelbase_p.h"

#include <QFile>
#include <QTextStream>

// Builds one font record and appends it to parent. A font carries no id of its own: its place
// among the children of "fonts" is the fontId given to createXfElement, so callers must append
// fonts in the order in which they number them. colorAttribute names the way the color is given:
// "theme" with "1" takes it from the workbook's theme, "rgb" with "FFFFFFFF" states it outright.
void ExcelBase::createFontElement(QDomElement &parent, QDomDocument &document, const QString &size,
                                  const QString &colorAttribute, const QString &colorValue, const QString &name,
                                  const QString &family, const QString &scheme, bool bold, bool italic,
                                  bool underline)
{
    QDomElement font = document.createElement(QStringLiteral("font"));
    // An empty attribute name leaves the element bare, which is how the flags at the end are
    // written.
    auto child = [&](const QString &tag, const QString &attribute, const QString &value) {
        QDomElement element = document.createElement(tag);
        if (!attribute.isEmpty())
            element.setAttribute(attribute, value);
        font.appendChild(element);
    };
    child(QStringLiteral("sz"), QStringLiteral("val"), size);
    child(QStringLiteral("color"), colorAttribute, colorValue);
    child(QStringLiteral("name"), QStringLiteral("val"), name);
    child(QStringLiteral("family"), QStringLiteral("val"), family);
    // An empty scheme leaves the element out, because an empty "val" is not among the values the
    // format allows there.
    if (!scheme.isEmpty())
        child(QStringLiteral("scheme"), QStringLiteral("val"), scheme);
    // For "b", "i" and "u" the mere presence of the element switches the property on, so a false
    // flag must write nothing at all.
    if (bold)
        child(QStringLiteral("b"), QString(), QString());
    if (italic)
        child(QStringLiteral("i"), QString(), QString());
    if (underline)
        child(QStringLiteral("u"), QString(), QString());
    parent.appendChild(font);
}

// Appends one fill; like fonts, fills are referred to by their position in the parent. A solid
// pattern shows its foreground color, so that is where the color goes, while patterns passed with
// an empty color get no "fgColor".
void ExcelBase::createFillElement(QDomElement &parent, QDomDocument &document, const QString &patternType,
                                  const QString &color)
{
    QDomElement fill = document.createElement(QStringLiteral("fill"));
    QDomElement pattern = document.createElement(QStringLiteral("patternFill"));
    pattern.setAttribute(QStringLiteral("patternType"), patternType);
    if (!color.isEmpty()) {
        QDomElement foreground = document.createElement(QStringLiteral("fgColor"));
        foreground.setAttribute(QStringLiteral("rgb"), color);
        pattern.appendChild(foreground);
    }
    fill.appendChild(pattern);
    parent.appendChild(fill);
}

// Appends one border with its five sides in the order the schema prescribes: left, right, top,
// bottom, diagonal. Unlike the fills, whose colors are "rgb" values, the side colors are indexes
// into the palette.
void ExcelBase::createBorderElement(QDomElement &parent, QDomDocument &document, const QString &leftStyle,
                                    const QString &leftColor, const QString &rightStyle, const QString &rightColor,
                                    const QString &topStyle, const QString &topColor, const QString &bottomStyle,
                                    const QString &bottomColor, const QString &diagonalStyle,
                                    const QString &diagonalColor)
{
    QDomElement border = document.createElement(QStringLiteral("border"));
    const QList<QStringList> sides{{QStringLiteral("left"), leftStyle, leftColor},
                                   {QStringLiteral("right"), rightStyle, rightColor},
                                   {QStringLiteral("top"), topStyle, topColor},
                                   {QStringLiteral("bottom"), bottomStyle, bottomColor},
                                   {QStringLiteral("diagonal"), diagonalStyle, diagonalColor}};
    for (const QStringList &side : sides) {
        QDomElement element = document.createElement(side.at(0));
        // A side without a style stays in the border as an empty element and its color argument is
        // not read. With "thin" and "64" the side gets style="thin" and a "color" child with
        // indexed="64".
        if (!side.at(1).isEmpty()) {
            element.setAttribute(QStringLiteral("style"), side.at(1));
            QDomElement color = document.createElement(QStringLiteral("color"));
            color.setAttribute(QStringLiteral("indexed"), side.at(2));
            element.appendChild(color);
        }
        border.appendChild(element);
    }
    parent.appendChild(border);
}

// Appends one format record that joins a number format, a font, a fill and a border by their
// positions. The ids come as number format, font, fill, border, but the apply flags as border,
// font, fill, number format; all are strings, so the compiler does not notice a swap.
void ExcelBase::createXfElement(QDomElement &parent, QDomDocument &document, const QString &numFmtId,
                                const QString &fontId, const QString &fillId, const QString &borderId,
                                const QString &xfId, const QString &applyBorder, const QString &applyFont,
                                const QString &applyFill, const QString &applyNumberFormat,
                                const QString &applyAlignment, const QString &horizontal, const QString &vertical,
                                const QString &wrapText, const QString &indent)
{
    QDomElement xf = document.createElement(QStringLiteral("xf"));
    xf.setAttribute(QStringLiteral("numFmtId"), numFmtId);
    xf.setAttribute(QStringLiteral("fontId"), fontId);
    xf.setAttribute(QStringLiteral("fillId"), fillId);
    xf.setAttribute(QStringLiteral("borderId"), borderId);
    // An empty value means that the attribute is absent, not that it is "0". The records of
    // "cellStyleXfs" need this for xfId, as they are what an xfId points to and have none
    // themselves.
    auto optional = [&xf](const QString &name, const QString &value) {
        if (!value.isEmpty())
            xf.setAttribute(name, value);
    };
    optional(QStringLiteral("xfId"), xfId);
    optional(QStringLiteral("applyBorder"), applyBorder);
    optional(QStringLiteral("applyFont"), applyFont);
    optional(QStringLiteral("applyFill"), applyFill);
    optional(QStringLiteral("applyNumberFormat"), applyNumberFormat);
    // applyAlignment decides about the whole alignment block: when it is empty, horizontal,
    // vertical, wrapText and indent are dropped even if they are set.
    if (!applyAlignment.isEmpty()) {
        xf.setAttribute(QStringLiteral("applyAlignment"), applyAlignment);
        QDomElement alignment = document.createElement(QStringLiteral("alignment"));
        if (!horizontal.isEmpty()) {
            alignment.setAttribute(QStringLiteral("horizontal"), horizontal);
            // The indent counts from the side the text is aligned to, so it is written only
            // together with a horizontal alignment.
            if (!indent.isEmpty())
                alignment.setAttribute(QStringLiteral("indent"), indent);
        }
        if (!vertical.isEmpty())
            alignment.setAttribute(QStringLiteral("vertical"), vertical);
        if (!wrapText.isEmpty())
            alignment.setAttribute(QStringLiteral("wrapText"), wrapText);
        xf.appendChild(alignment);
    }
    parent.appendChild(xf);
}

// Appends one named style. Its xfId is a position in "cellStyleXfs", not in the "cellXfs" list
// from which cells take their style number.
void ExcelBase::createCellStyleElement(QDomElement &parent, QDomDocument &document, const QString &name,
                                       const QString &xfId, const QString &builtinId)
{
    QDomElement style = document.createElement(QStringLiteral("cellStyle"));
    style.setAttribute(QStringLiteral("name"), name);
    style.setAttribute(QStringLiteral("xfId"), xfId);
    style.setAttribute(QStringLiteral("builtinId"), builtinId);
    parent.appendChild(style);
}

// Puts the XML declaration into the document and returns the root, which is not yet part of the
// document. The caller fills the root and appends it itself, after the declaration.
QDomElement ExcelBase::createStyleSheetRoot(QDomDocument &document)
{
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"")));
    QDomElement root = document.createElement(QStringLiteral("styleSheet"));
    root.setAttribute(QStringLiteral("xmlns"), excelns::main);
    // The x14ac prefix has to be declared for the "x14ac:knownFonts" attribute that callers set on
    // "fonts"; "mc:Ignorable" lets a reader that does not know this extension skip it.
    root.setAttribute(QStringLiteral("xmlns:mc"), excelns::markupCompatibility);
    root.setAttribute(QStringLiteral("xmlns:x14ac"), excelns::x14ac);
    root.setAttribute(QStringLiteral("mc:Ignorable"), QStringLiteral("x14ac"));
    return root;
}

// Appends the closing sections of the style sheet. The schema fixes the order of the sections, so
// this must run after the caller has appended "cellXfs", and the four sections here must keep
// their sequence.
void ExcelBase::appendStyleSheetTail(QDomElement &root, QDomDocument &document)
{
    QDomElement cellStyles = document.createElement(QStringLiteral("cellStyles"));
    cellStyles.setAttribute(QStringLiteral("count"), 1);
    // The only named style refers to record 0 of "cellStyleXfs", so each style sheet that uses
    // this tail must have written at least that one record.
    createCellStyleElement(cellStyles, document, QStringLiteral("Обычный"), QStringLiteral("0"), QStringLiteral("0"));
    root.appendChild(cellStyles);

    QDomElement dxfs = document.createElement(QStringLiteral("dxfs"));
    dxfs.setAttribute(QStringLiteral("count"), 0);
    root.appendChild(dxfs);

    QDomElement tableStyles = document.createElement(QStringLiteral("tableStyles"));
    tableStyles.setAttribute(QStringLiteral("count"), 0);
    tableStyles.setAttribute(QStringLiteral("defaultTableStyle"), QStringLiteral("TableStyleMedium2"));
    tableStyles.setAttribute(QStringLiteral("defaultPivotStyle"), QStringLiteral("PivotStyleMedium9"));
    root.appendChild(tableStyles);

    QDomElement extList = document.createElement(QStringLiteral("extLst"));
    QDomElement ext = document.createElement(QStringLiteral("ext"));
    ext.setAttribute(QStringLiteral("uri"), QStringLiteral("{EB79DEF2-80B8-43e5-95BD-54CBDDF9020C}"));
    // The x14 prefix is declared on "ext" itself, because the root from createStyleSheetRoot does
    // not declare it and the slicer element below uses it.
    ext.setAttribute(QStringLiteral("xmlns:x14"), excelns::x14);
    QDomElement slicerStyles = document.createElement(QStringLiteral("x14:slicerStyles"));
    slicerStyles.setAttribute(QStringLiteral("defaultSlicerStyle"), QStringLiteral("SlicerStyleLight1"));
    ext.appendChild(slicerStyles);
    extList.appendChild(ext);
    root.appendChild(extList);
}

namespace excelstyles {

// The file is truncated on opening, so a longer earlier text leaves no remains behind the new one.
bool writeDocument(const QDomDocument &document, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream.setGenerateByteOrderMark(false);
    stream << document.toString(1);
    // The stream buffers its text. Without the flush a full disk would show up only when the
    // stream is destroyed, after the result has been decided.
    stream.flush();
    // The stream's status covers the writing of the text and the file's error the device below it;
    // both have to be clear for success.
    return stream.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
}

} // namespace excelstyles

// Writes the same style sheet whatever the arguments are: none of the three is read, and the
// target is stylesPartPath(). The sections refer to each other by position, so inserting a font,
// fill or border in the middle shifts every later number used in the cell style table; new ones
// belong at the end, with "count" raised.
bool ExcelBase::createStylesFile(const QString &path, const QList<FieldInfo> &fields,
                                 QList<QStandardItem *> headerItems)
{
    Q_UNUSED(path)
    Q_UNUSED(fields)
    Q_UNUSED(headerItems)
    QDomDocument document;
    QDomElement root = createStyleSheetRoot(document);

    // Fonts 0 to 5.
    QDomElement fonts = document.createElement(QStringLiteral("fonts"));
    // The count is written by hand and must equal the number of createFontElement calls below.
    fonts.setAttribute(QStringLiteral("count"), 6);
    fonts.setAttribute(QStringLiteral("x14ac:knownFonts"), 1);
    const QString theme = QStringLiteral("theme");
    const QString one = QStringLiteral("1");
    const QString two = QStringLiteral("2");
    // Font 0 is the workbook's default, Calibri 11 from the theme's minor set. Font 1 is the
    // larger 13 point one, font 2 is white, fonts 3 and 4 are the same Tahoma 10, and font 5 is
    // its bold form.
    createFontElement(fonts, document, QStringLiteral("11"), theme, one, QStringLiteral("Calibri"), two,
                      QStringLiteral("minor"), false, false, false);
    createFontElement(fonts, document, QStringLiteral("13"), theme, one, QStringLiteral("Calibri"), two, QString(),
                      false, false, false);
    createFontElement(fonts, document, QStringLiteral("11"), QStringLiteral("rgb"), QStringLiteral("FFFFFFFF"),
                      QStringLiteral("Calibri"), two, QString(), false, false, false);
    createFontElement(fonts, document, QStringLiteral("10"), theme, one, QStringLiteral("Tahoma"), two, QString(),
                      false, false, false);
    createFontElement(fonts, document, QStringLiteral("10"), theme, one, QStringLiteral("Tahoma"), two, QString(),
                      false, false, false);
    createFontElement(fonts, document, QStringLiteral("10"), theme, one, QStringLiteral("Tahoma"), two, QString(),
                      true, false, false);
    root.appendChild(fonts);

    // Fills 0 to 22.
    static const char *const fillColors[] = {"FF586169", "FFFFFFFF", "FFF5FBF7", "FFFFFFFF", "FFF5FBF7",
                                             "D5DEFF",   "E9EEFF",   "FFFFFF",   "FFFFFF",   "C8C8FF",
                                             "C8FFC8",   "FFC8C8",   "69602523", "B8CCE4",   "DCE6F1",
                                             "D8E4BC",   "EBF1DE",   "CCC0DA",   "E4DFEC",   "E6B8B7",
                                             "F2DCDB"};
    QDomElement fills = document.createElement(QStringLiteral("fills"));
    // 23 is the two pattern fills plus the 21 entries of fillColors.
    fills.setAttribute(QStringLiteral("count"), 23);
    // Excel reserves fills 0 and 1 for "none" and "gray125", so the colors start at 2:
    // fillColors[k] becomes fill k + 2. Cell style 2 with fill 2 thus gets fillColors[0],
    // "FF586169", and fill 13 is fillColors[11], "FFC8C8".
    createFillElement(fills, document, QStringLiteral("none"), QString());
    createFillElement(fills, document, QStringLiteral("gray125"), QString());
    for (const char *color : fillColors)
        createFillElement(fills, document, QStringLiteral("solid"), QString::fromLatin1(color));
    root.appendChild(fills);

    QDomElement borders = document.createElement(QStringLiteral("borders"));
    borders.setAttribute(QStringLiteral("count"), 2);
    // Border 0 has no lines on any side; border 1, appended next, has thin lines on the four outer
    // sides and no diagonal.
    createBorderElement(borders, document, QString(), QString(), QString(), QString(), QString(), QString(),
                        QString(), QString(), QString(), QString());
    const QString thin = QStringLiteral("thin");
    const QString indexed = QStringLiteral("64");
    createBorderElement(borders, document, thin, indexed, thin, indexed, thin, indexed, thin, indexed, QString(),
                        QString());
    root.appendChild(borders);

    QDomElement styleXfs = document.createElement(QStringLiteral("cellStyleXfs"));
    styleXfs.setAttribute(QStringLiteral("count"), 1);
    const QString zero = QStringLiteral("0");
    // The single base record, with everything at 0 and no xfId. The cell styles below point to it
    // with their xfId of 0.
    createXfElement(styleXfs, document, zero, zero, zero, zero, QString(), QString(), QString(), QString(), QString(),
                    QString(), QString(), QString(), QString(), QString());
    root.appendChild(styleXfs);

    // Cell styles 0 to 30: number format, font, fill, border and which of
    // border, font, fill and number format are applied.
    struct CellStyle
    {
        int numFmt, font, fill, border;
        bool border_, font_, fill_, numFmt_;
    };
    // A row's position in this table is the number a cell names as its style, so rows may be added
    // only at the end. Styles 9 to 16 come in pairs, one number format per pair (4, 14, 21, 22),
    // the first of a pair on font and fill 3, the second on font and fill 4. No "numFmts" section
    // is written, so only number formats built into Excel can be used here.
    static const CellStyle cellStyles[] = {
        {0, 0, 0, 0, false, false, false, false},  {0, 0, 0, 1, true, false, false, false},
        {0, 2, 2, 1, true, true, true, false},     {0, 3, 3, 1, true, true, true, false},
        {0, 4, 4, 1, true, true, true, false},     {0, 1, 0, 0, false, true, false, false},
        {0, 4, 7, 1, true, true, true, false},     {0, 4, 8, 1, true, true, true, false},
        {0, 4, 9, 1, true, true, true, false},     {4, 3, 3, 1, true, true, true, true},
        {4, 4, 4, 1, true, true, true, true},      {14, 3, 3, 1, true, true, true, true},
        {14, 4, 4, 1, true, true, true, true},     {21, 3, 3, 1, true, true, true, true},
        {21, 4, 4, 1, true, true, true, true},     {22, 3, 3, 1, true, true, true, true},
        {22, 4, 4, 1, true, true, true, true},     {0, 4, 10, 1, true, true, true, false},
        {0, 4, 11, 1, true, true, true, false},    {0, 4, 12, 1, true, true, true, false},
        {0, 4, 13, 1, true, true, true, false},    {0, 5, 11, 1, true, true, true, false},
        {0, 2, 14, 1, true, true, true, false},    {0, 4, 15, 1, true, true, true, false},
        {0, 4, 16, 1, true, true, true, false},    {0, 4, 17, 1, true, true, true, false},
        {0, 4, 18, 1, true, true, true, false},    {0, 4, 19, 1, true, true, true, false},
        {0, 4, 20, 1, true, true, true, false},    {0, 4, 21, 1, true, true, true, false},
        {0, 4, 22, 1, true, true, true, false}};
    QDomElement cellXfs = document.createElement(QStringLiteral("cellXfs"));
    // Must equal the number of rows in the table, 0 to 30.
    cellXfs.setAttribute(QStringLiteral("count"), 31);
    int number = 0;
    for (const CellStyle &style : cellStyles) {
        // Style 5, the one with the 13 point font 1, is the only one that is centered both ways
        // and wrapped. The test goes by position, so moving that row would give the alignment to
        // another style.
        const bool title = number == 5;
        // A false flag becomes an empty string, which createXfElement leaves out. Row 9, {4, 3, 3,
        // 1} with four true flags, gives numFmtId="4" fontId="3" fillId="3" borderId="1" and all
        // four apply attributes, but no alignment.
        createXfElement(cellXfs, document, QString::number(style.numFmt), QString::number(style.font),
                        QString::number(style.fill), QString::number(style.border), zero,
                        style.border_ ? one : QString(), style.font_ ? one : QString(), style.fill_ ? one : QString(),
                        style.numFmt_ ? one : QString(), title ? one : QString(),
                        title ? QStringLiteral("center") : QString(), title ? QStringLiteral("center") : QString(),
                        title ? one : QString(), QString());
        ++number;
    }
    root.appendChild(cellXfs);

    appendStyleSheetTail(root, document);
    document.appendChild(root);
    return excelstyles::writeDocument(document, stylesPartPath());
}
