#pragma once

#include <QRegularExpression>
#include <QString>

#include <initializer_list>

namespace zvdb {

// A name (of a schema, a table, a column, from the metadata or a document)
// that may stand in a statement's text as it is: an ASCII letter or an
// underscore, then letters, digits or underscores. Any other name (a quote,
// a space, a dot, a letter outside ASCII, a line end, nothing) never
// reaches the text. \A and \z hold the whole name: "$" would let one
// line feed at its end pass.
inline bool isPlainIdentifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z_][A-Za-z0-9_]*\\z"));
    return plain.match(name).hasMatch();
}

// Whether every one of the names is plain (isPlainIdentifier).
inline bool arePlainIdentifiers(std::initializer_list<QString> names)
{
    for (const QString &name : names) {
        if (!isPlainIdentifier(name))
            return false;
    }
    return true;
}

} // namespace zvdb
