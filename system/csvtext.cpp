#include "csvtext.h"

#include <QRegularExpression>

namespace CsvText {

namespace {

const QChar apostrophe(QLatin1Char('\''));

// An apostrophe the writer put in front: followed by a formula start or a
// second apostrophe.
bool carriesOwnApostrophe(const QString &value)
{
    return value.size() >= 2 && value.at(0) == apostrophe
           && (isFormulaStart(value.at(1)) || value.at(1) == apostrophe);
}

} // namespace

Column columnForType(const QString &editType)
{
    return editType == QLatin1String("integer") || editType == QLatin1String("float")
                   || editType == QLatin1String("rub")
               ? Column::Number
               : Column::Text;
}

QString defaultQuote()
{
    return QStringLiteral("\"");
}

bool isFormulaStart(QChar c)
{
    switch (c.unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        return true;
    default:
        return false;
    }
}

bool startsFormula(const QString &value)
{
    return !value.isEmpty() && isFormulaStart(value.at(0));
}

bool isPlainNumber(const QString &value)
{
    // Group separators: a blank, a no-break space, a narrow no-break space.
    static const QRegularExpression number(QStringLiteral(
        "^[+-]?\\d+(?:[ \\x{00A0}\\x{202F}]\\d+)*(?:[.,]\\d+)?(?:[eE][+-]?\\d+)?$"));
    return !value.isEmpty() && number.match(value).hasMatch();
}

QString cell(const QString &value, const QString &separator, const QString &quote, Column column)
{
    const QString q = quote.isEmpty() ? defaultQuote() : quote;
    const bool neutralised = (startsFormula(value) && !(column == Column::Number && isPlainNumber(value)))
                             || carriesOwnApostrophe(value);
    // A separator of several characters may also begin inside the value
    // and end in the separator that follows it ("Болт|;" before "|;|"): a
    // reader would part the line there. A byte-order mark in front is
    // dropped by the readers at the start of a text.
    const bool enclosed = neutralised || (!separator.isEmpty() && (value + separator).indexOf(separator) < value.size())
                          || value.contains(q) || value.contains(QLatin1Char('\n'))
                          || value.contains(QLatin1Char('\r')) || value.startsWith(QChar(0xFEFF));
    if (!enclosed)
        return value;
    QString inner = neutralised ? apostrophe + value : value;
    inner.replace(q, q + q);
    return q + inner + q;
}

QString line(const QStringList &values, const QString &separator, const QString &quote,
             const QList<Column> &columns)
{
    // A row of one empty value is no empty line, which every reader skips.
    if (values.size() == 1 && values.first().isEmpty())
        return (quote.isEmpty() ? defaultQuote() : quote).repeated(2);
    QStringList cells;
    cells.reserve(values.size());
    for (int i = 0; i < values.size(); ++i)
        cells << cell(values.at(i), separator, quote, columns.value(i, Column::Text));
    return cells.join(separator);
}

QString restore(const QString &unquoted)
{
    return carriesOwnApostrophe(unquoted) ? unquoted.mid(1) : unquoted;
}

} // namespace CsvText
