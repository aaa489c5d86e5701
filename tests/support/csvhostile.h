#pragma once

// Values a hostile file or record brings to the CSV writers, and a reader
// that sees the cells as a spreadsheet program does (the text separators
// taken off, nothing else), to tell whether a formula is left in them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace csvhostile {

// One line each, without blanks around them (the exports collapse white
// space), no two alike.
inline QStringList values()
{
    return {
        QStringLiteral("=cmd|' /C calc'!A0"),
        QStringLiteral("@SUM(1+1)*cmd|' /C calc'!A0"),
        QStringLiteral("+1+2"),
        QStringLiteral("-2+3+cmd|' /C calc'!A0"),
        QStringLiteral("="),
        QStringLiteral("-5"),
        QStringLiteral("\"в кавычках\" и дальше"),
        QStringLiteral("\""),
        QStringLiteral("x\"y"),
        QStringLiteral("a;b"),
        QStringLiteral("a|;|b"),
        QStringLiteral("'=1+1"),
        QStringLiteral("'-"),
        QStringLiteral("''"),
        QStringLiteral("'"),
        QStringLiteral("'апостроф"),
        QStringLiteral("обычное"),
    };
}

// What only the writers that keep a value whole meet: line breaks, a
// leading TAB or CR, blanks around.
inline QStringList rawValues()
{
    return values() + QStringList{QStringLiteral("a\nb"), QStringLiteral("\t=1+1"), QStringLiteral("\r=1+1"),
                                  QStringLiteral(" =1+1 "), QStringLiteral("''=x"), QString()};
}

// The cells of a CSV text as a spreadsheet program reads them: a cell that
// begins with the quote runs to the closing quote (doubled quotes are one),
// anything else to the separator; rows end at LF (a CR before it dropped).
inline QList<QStringList> spreadsheetCells(const QString &text, const QString &separator,
                                           const QString &quote = QStringLiteral("\""))
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    int i = 0;
    const int n = text.size();
    bool rowOpen = false;
    while (i < n) {
        rowOpen = true;
        if (text.midRef(i, quote.size()) == quote) {
            i += quote.size();
            for (;;) {
                if (i >= n)
                    break;
                if (text.midRef(i, quote.size()) == quote) {
                    if (text.midRef(i + quote.size(), quote.size()) == quote) {
                        cell += quote;
                        i += 2 * quote.size();
                        continue;
                    }
                    i += quote.size();
                    break;
                }
                cell += text.at(i++);
            }
        }
        // Up to the separator or the end of the line.
        while (i < n && text.midRef(i, separator.size()) != separator && text.at(i) != QLatin1Char('\n')) {
            if (!(text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')))
                cell += text.at(i);
            ++i;
        }
        row << cell;
        cell.clear();
        if (i < n && text.midRef(i, separator.size()) == separator) {
            i += separator.size();
            if (i >= n)
                row << QString();
            continue;
        }
        ++i; // the line feed
        rows << row;
        row.clear();
        rowOpen = false;
    }
    if (rowOpen)
        rows << row;
    return rows;
}

// The first cell a spreadsheet would take for a formula (a plain number
// excepted when numbersAllowed), or a null text.
inline QString formulaCell(const QList<QStringList> &rows, bool numbersAllowed = false)
{
    for (const QStringList &row : rows)
        for (const QString &cell : row) {
            if (cell.isEmpty())
                continue;
            const QChar c = cell.at(0);
            if (c != QLatin1Char('=') && c != QLatin1Char('+') && c != QLatin1Char('-') && c != QLatin1Char('@')
                && c != QLatin1Char('\t') && c != QLatin1Char('\r'))
                continue;
            bool number = false;
            cell.toDouble(&number);
            if (!(numbersAllowed && number))
                return cell;
        }
    return QString();
}

} // namespace csvhostile
