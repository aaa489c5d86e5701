/*
 * Turns a field's edit type, database type and caption into a first column width in pixels.
 * valueExtent picks a character count and a kind (mark, digits or text), trying the narrower
 * formats before the general ones. columnWidth measures that extent with the cell font and the
 * caption with the header font, takes the wider and clamps it. Nothing here keeps state or looks
 * at rows, so equal arguments and fonts give equal widths.
 */
#include "table/columnwidths.h"

#include <QRegularExpression>

namespace zvtable {

namespace {

// A text of undeclared length (a link's view, "text", a list's caption):
// about this many letters are shown before the user widens the column.
constexpr int looseTextCharacters = 28;
// The cell's own margins, and the header's margins with the sort arrow.
constexpr int cellPadding = 12;
constexpr int headerPadding = 28;

// The numbers in "name(a,b)" of a database type; empty without them.
QList<int> typeArguments(const QString &dbType)
{
    // The match is not anchored, so the parentheses may stand anywhere: "numeric(15,2)" gives 15
    // and 2, "character varying(150)" just 150.
    static const QRegularExpression pattern(QStringLiteral("\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
    const QRegularExpressionMatch match = pattern.match(dbType);
    QList<int> numbers;
    if (!match.hasMatch())
        return numbers;
    numbers << match.captured(1).toInt();
    if (!match.captured(2).isEmpty())
        numbers << match.captured(2).toInt();
    return numbers;
}

// Digits of a number with its group separators (and its decimal point).
int numberCharacters(int digits, int scale)
{
    // At least one digit stays before the decimal point: numeric(2,2) counts as 1 + 0 + 3 = 4
    // characters.
    const int whole = qMax(1, digits - scale);
    // One separator per full group of three after the first digit, then the point and the
    // decimals: (15,2) gives 13 + 4 + 3 = 20.
    return whole + (whole - 1) / 3 + (scale > 0 ? scale + 1 : 0);
}

} // namespace

ValueExtent valueExtent(const QString &editType, const QString &dbType)
{
    const QString db = dbType.trimmed().toLower();
    ValueExtent extent;
    if (editType == QLatin1String("bool") || db == QLatin1String("boolean")) {
        extent.mark = true;
        return extent;
    }
    // Holds for each return down to the reset below, where the text kinds begin.
    extent.digits = true;
    if (editType == QLatin1String("date") || db == QLatin1String("date")) {
        extent.characters = 10; // dd.MM.yyyy
        return extent;
    }
    // Must come before the time test, since "timestamp" also starts with "time" and would get 8
    // characters.
    if (editType == QLatin1String("timestamp") || editType == QLatin1String("datetime")
        || db.startsWith(QLatin1String("timestamp"))) {
        extent.characters = 19; // dd.MM.yyyy hh:mm:ss
        return extent;
    }
    if (editType == QLatin1String("time") || db.startsWith(QLatin1String("time"))) {
        extent.characters = 8; // hh:mm:ss
        return extent;
    }
    // A link shows the view of its record, so the size of its database type says nothing about the
    // width.
    const bool linked = FieldInfo::isLinkedType(editType);
    if (!linked) {
        if (db.startsWith(QLatin1String("numeric")) || db.startsWith(QLatin1String("decimal"))) {
            const QList<int> arguments = typeArguments(db);
            // value(1) yields 0 when no scale is declared: numeric(10) becomes 10 + 3 = 13
            // characters.
            extent.characters = arguments.isEmpty() ? numberCharacters(12, 2)
                                                    : numberCharacters(arguments.at(0), arguments.value(1));
            return extent;
        }
        if (db == QLatin1String("smallint"))
            extent.characters = numberCharacters(5, 0);
        else if (db == QLatin1String("integer") || db == QLatin1String("int"))
            extent.characters = numberCharacters(9, 0);
        else if (db == QLatin1String("bigint"))
            extent.characters = numberCharacters(12, 0);
        else if (db == QLatin1String("double precision") || db == QLatin1String("real"))
            extent.characters = 14;
        else if (editType == QLatin1String("integer"))
            extent.characters = numberCharacters(9, 0);
        else if (editType == QLatin1String("float") || editType == QLatin1String("rub"))
            extent.characters = numberCharacters(12, 2);
        // Zero means that no numeric type matched, and the field goes on as text.
        if (extent.characters > 0)
            return extent;
    }
    extent.digits = false;
    if (editType == QLatin1String("password")) {
        extent.characters = 6; // "******"
        return extent;
    }
    const QList<int> arguments = typeArguments(db);
    if (!linked && (db.startsWith(QLatin1String("character")) || db.startsWith(QLatin1String("varchar"))
                    || db.startsWith(QLatin1String("char")))
        && !arguments.isEmpty()) {
        // The declared length is passed on uncapped; columnWidth limits it.
        extent.characters = arguments.first();
        return extent;
    }
    extent.characters = looseTextCharacters;
    return extent;
}

int fitMargin()
{
    return cellPadding;
}

int linkEditorButtonsWidth()
{
    // Four tool buttons of 22 pixels with their frames.
    return 4 * 24;
}

int minimumColumnWidth()
{
    return 48;
}

int maximumColumnWidth(const QFontMetrics &cells)
{
    // The floor of 200 also keeps this bound above minimumColumnWidth, as qBound requires.
    return qMax(200, cells.averageCharWidth() * 32);
}

int columnWidth(const QString &editType, const QString &dbType, const QString &caption,
                const QFontMetrics &cells, const QFontMetrics &header)
{
    const ValueExtent extent = valueExtent(editType, dbType);
    int values = 0;
    if (extent.mark)
        values = cells.height() + cellPadding;
    else if (extent.digits)
        values = cells.horizontalAdvance(QString(extent.characters, QLatin1Char('0'))) + cellPadding;
    else
        values = cells.averageCharWidth() * extent.characters + cellPadding;
    // A caption of several lines is as wide as its longest line.
    int title = 0;
    for (const QString &line : caption.split(QLatin1Char('\n')))
        title = qMax(title, header.horizontalAdvance(line.trimmed()));
    title += headerPadding;
    // The upper bound wins over the caption too: with letters averaging 7 pixels, 150 characters
    // ask for 1062 and get 224.
    return qBound(minimumColumnWidth(), qMax(values, title), maximumColumnWidth(cells));
}

} // namespace zvtable
