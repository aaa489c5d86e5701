#pragma once

// Reading the fixed SQL texts out of C++ sources and making them ready for
// the server's PREPARE: the string literals of a file (adjacent pieces,
// QStringLiteral/QLatin1String wrappers and `+` of literals joined), which
// of them are SQL of the platform's schemas, the placeholders they carry and
// their ":name" binds turned into numbered parameters.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace metasql {

// One text as it stands in the source, after joining its pieces.
struct SourceText
{
    QString file; // relative to the source root, with '/'
    int line = 0; // line of its first piece
    QString text;
};

// The string literals of a C++ source text in the order they appear.
// Comments and character literals are skipped; escape sequences are decoded;
// adjacent literals are one text; a literal wrapped in QStringLiteral(),
// QLatin1String(), QString(), QString::fromUtf8() or QString::fromLatin1()
// counts as the literal, and wrapped or bare literals joined with `+` are one
// text. A `+` followed by anything else ends the text.
QList<SourceText> extractTexts(const QString &source, const QString &file = QString());

// Reads every *.cpp and *.h below root/dir for each dir (sorted by path).
QList<SourceText> extractTextsFromTree(const QString &root, const QStringList &dirs, QStringList *unreadable);

// The SQL of a text that the translator passes through unchanged: the text
// after a leading "NATIVE" (any case); other texts as they are.
QString withoutNativePrefix(const QString &text);

// True for a text that starts, after trimming and without a "NATIVE" prefix,
// with one of the statement words SELECT, INSERT, UPDATE, DELETE, WITH (any
// case, then a blank or an opening parenthesis) and names a platform schema
// ("s_meta.", "s_content_meta.", "s_service.", "s_content.") or carries a
// placeholder ("%1".."%9" or "@word@").
bool isPlatformSql(const QString &text);

// The "%1".."%9" placeholders and the "@word@" templates left in a text
// (each once, in order of first appearance).
QStringList placeholders(const QString &text);

// The placeholders that stand where a schema of the meta base belongs: a
// "%N" directly followed by ".t_" or ".f_" (a metabase table or function),
// and the templates "@metaschema@" and "@schema@".
QStringList metaSchemaPlaceholders(const QString &text);

// Replaces every ":name" bind (a name of letters, digits and '_') outside
// quoted literals, quoted identifiers, dollar-quoted bodies and comments
// with "$n", numbering names in order of first appearance; a repeated name
// gets its first number. "::type" casts are left alone. The names, in their
// number order, go to names when given.
QString bindsToParameters(const QString &sql, QStringList *names = nullptr);

// The statement without trailing semicolons and blanks; empty when another
// statement follows a semicolon (a PREPARE takes one statement).
QString singleStatement(const QString &sql);

} // namespace metasql
