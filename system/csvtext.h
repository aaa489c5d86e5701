#pragma once

#include "zvsystem_global.h"

#include <QList>
#include <QString>
#include <QStringList>

// The one way the program writes a CSV cell, and the reader's half of it.
// Every CSV writer (the exchange exports, the data-unit export, the
// "csvHelper" CsvWriter) makes its lines here; every CSV reader undoes the
// cells through the record splitter of the exchange, which calls restore.
//
// A cell is enclosed in the text separator when it holds the separator (or
// ends with the beginning of one that would run on into the separator after
// it), the text separator or a line break, when it begins with a byte-order
// mark, or when it is neutralised; a text separator inside is doubled. Other
// cells are written as they are. A line of one empty cell is the two text
// separators (an empty line is no row to a reader).
//
// Spreadsheet programs take a cell that begins with "=", "+", "-" or "@"
// (and some a tab or a carriage return) for a formula, which may start
// programs ("=cmd|' /C calc'!A0"). Such a cell is neutralised: written with
// an apostrophe in front, inside the text separators ("'=1+1"), which a
// spreadsheet shows as the text it is. A value that itself begins with an
// apostrophe followed by one of those characters or by a second apostrophe
// gets the apostrophe too, so the writer's own apostrophe is always
// recognisable: restore drops the first character of a quoted cell when it
// is an apostrophe followed by one of = + - @ TAB CR or an apostrophe, and
// changes nothing else (an unquoted cell is never touched). A plain number
// in a numeric column ("-5", "-1 234,50") is no formula and stays a number.
namespace CsvText {

enum class Column { Text, Number };

// The column of a field by its edit type: integer, float and rub are
// numbers, the rest text.
ZVSYSTEM_EXPORT Column columnForType(const QString &editType);

// The text separator a writer uses when it is given none.
ZVSYSTEM_EXPORT QString defaultQuote();

// True for the characters a spreadsheet reads a formula from.
ZVSYSTEM_EXPORT bool isFormulaStart(QChar c);
// True when a spreadsheet would read the value as a formula.
ZVSYSTEM_EXPORT bool startsFormula(const QString &value);
// A number as the program writes it: an optional sign, digits (groups may
// be parted by blanks), an optional fraction after "." or "," and an
// optional exponent.
ZVSYSTEM_EXPORT bool isPlainNumber(const QString &value);

// One cell as it stands between the separators. An empty quote means the
// default one (a cell that needs enclosing is never left open).
ZVSYSTEM_EXPORT QString cell(const QString &value, const QString &separator,
                             const QString &quote = defaultQuote(), Column column = Column::Text);
// One line without its line break; columns missing from the list are text.
ZVSYSTEM_EXPORT QString line(const QStringList &values, const QString &separator,
                             const QString &quote = defaultQuote(), const QList<Column> &columns = {});

// The value of a quoted cell (its text separators already removed and its
// doubled ones undoubled) without the writer's neutralising apostrophe.
ZVSYSTEM_EXPORT QString restore(const QString &unquoted);

} // namespace CsvText
