/*
 * Splits C++ source into tokens, joins its string literals into whole texts, and offers the checks
 * and rewrites that turn one such text into a statement a server can PREPARE. extractTextsFromTree
 * feeds each file to extractTexts, which tokenizes it and then walks the tokens, taking one piece
 * after another for as long as a plain "+" links them. The remaining functions work on a single
 * text and keep no state between calls beyond constant patterns. isPlatformSql drops a NATIVE
 * prefix for itself, but singleStatement and bindsToParameters do not, so a caller strips it with
 * withoutNativePrefix first.
 */
#include "metasqlscan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace metasql {

namespace {

// Only string literals become Literal. Numbers and character literals become Other, so they end a
// run of literals and can never be joined into a text. Comments and preprocessor lines leave no
// token at all, so pieces on both sides of a comment still count as adjacent.
struct Token
{
    enum Kind { Literal, Identifier, Punct, Other };
    Kind kind = Other;
    QString text; // decoded contents for literals
    int line = 0;
};

// QChar::isLetter covers letters of all scripts, so a bind such as ":Код" is recognised as well as
// an ASCII one. Both the C++ tokenizer and the SQL bind scan rely on this.
bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Decodes the body of an ordinary (not raw) literal. Octal, hex and
// universal-character escapes give their code point; unknown escapes keep
// the character after the backslash.
QString decodeEscapes(const QString &body)
{
    QString out;
    out.reserve(body.size());
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        // A backslash that ends the body has nothing to escape and is kept as it stands; this test
        // also keeps the read of the next character in range.
        if (c != QLatin1Char('\\') || i + 1 >= body.size()) {
            out.append(c);
            continue;
        }
        const QChar e = body.at(++i);
        switch (e.unicode()) {
        case 'n': out.append(QLatin1Char('\n')); break;
        case 't': out.append(QLatin1Char('\t')); break;
        case 'r': out.append(QLatin1Char('\r')); break;
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
            int value = 0;
            int n = 0;
            // At most three octal digits belong to one escape. For "\101" value goes 1, 8, 65,
            // which is "A"; a fourth digit would be ordinary text.
            while (n < 3 && i < body.size() && body.at(i) >= QLatin1Char('0') && body.at(i) <= QLatin1Char('7')) {
                value = value * 8 + (body.at(i).unicode() - '0');
                ++i;
                ++n;
            }
            // The loop stops one past the last digit, and the for statement will advance again, so
            // step back or the character after the escape would be lost.
            --i;
            out.append(QChar(value));
            break;
        }
        case 'x': case 'u': case 'U': {
            const int maxDigits = e == QLatin1Char('x') ? 8 : (e == QLatin1Char('u') ? 4 : 8);
            int j = i + 1;
            QString digits;
            while (j < body.size() && digits.size() < maxDigits && QStringLiteral("0123456789abcdefABCDEF").contains(body.at(j)))
                digits.append(body.at(j++));
            const uint value = digits.toUInt(nullptr, 16);
            // A QChar holds 16 bits. A larger code point, such as that of "\U0001F600", has to go
            // through fromUcs4, which gives a surrogate pair.
            if (value > 0xFFFF)
                out.append(QString::fromUcs4(&value, 1));
            else
                out.append(QChar(ushort(value)));
            i = j - 1;
            break;
        }
        default:
            out.append(e);
        }
    }
    return out;
}

// One pass from left to right, where each branch consumes a whole construct and moves i past it.
// The order matters: comments, numbers and prefixed literals are tested before the plain quote and
// punctuation branches, which would otherwise misread their characters.
QList<Token> tokenize(const QString &s)
{
    QList<Token> tokens;
    int line = 1;
    int i = 0;
    const int n = s.size();
    // Reading past the end gives a null QChar, which equals none of the characters tested for, so
    // the lookaheads need no bounds checks of their own.
    auto at = [&](int k) { return k < n ? s.at(k) : QChar(); };
    while (i < n) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\n')) {
            ++line;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('/')) {
            // Stops at the newline without consuming it, so that the top of the main loop counts
            // the line.
            while (i < n && s.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
            i += 2;
            while (i < n && !(s.at(i) == QLatin1Char('*') && at(i + 1) == QLatin1Char('/'))) {
                if (s.at(i) == QLatin1Char('\n'))
                    ++line;
                ++i;
            }
            i += 2;
            continue;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && at(i + 1).isDigit())) {
            // Numbers, with digit separators (1'000) and exponents.
            int j = i + 1;
            while (j < n) {
                const QChar d = s.at(j);
                if (isIdentChar(d) || d == QLatin1Char('.'))
                    ++j;
                else if (d == QLatin1Char('\'') && isIdentChar(at(j + 1)))
                    j += 2;
                else if ((d == QLatin1Char('+') || d == QLatin1Char('-'))
                         && QStringLiteral("eEpP").contains(s.at(j - 1)))
                    ++j;
                else
                    break;
            }
            tokens.append({Token::Other, s.mid(i, j - i), line});
            i = j;
            continue;
        }
        if (isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentChar(s.at(j)))
                ++j;
            const QString word = s.mid(i, j - i);
            // These sets are compared with the whole word directly before a quote. An identifier
            // that merely ends in such a letter does not match and stays an ordinary token.
            static const QSet<QString> prefixes{QStringLiteral("u8"), QStringLiteral("u"), QStringLiteral("U"),
                                                QStringLiteral("L")};
            static const QSet<QString> rawPrefixes{QStringLiteral("R"), QStringLiteral("u8R"), QStringLiteral("uR"),
                                                   QStringLiteral("UR"), QStringLiteral("LR")};
            if (at(j) == QLatin1Char('"') && rawPrefixes.contains(word)) {
                // R"delim( ... )delim"
                const int open = s.indexOf(QLatin1Char('('), j + 1);
                // A raw literal without its "(" or its closing delimiter ends the whole scan, not
                // just this token; the tokens gathered so far are returned.
                if (open < 0)
                    break;
                const QString delimiter = s.mid(j + 1, open - j - 1);
                const QString close = QLatin1Char(')') + delimiter + QLatin1Char('"');
                const int end = s.indexOf(close, open + 1);
                if (end < 0)
                    break;
                const QString body = s.mid(open + 1, end - open - 1);
                // The body is taken without decoding escapes, since a backslash in a raw literal
                // is an ordinary character. The token gets the line where the literal opens, and
                // only then are the newlines of the body added.
                tokens.append({Token::Literal, body, line});
                line += body.count(QLatin1Char('\n'));
                i = end + close.size();
                continue;
            }
            if (at(j) == QLatin1Char('"') && prefixes.contains(word)) {
                i = j; // the literal follows; the prefix changes nothing here
                continue;
            }
            if (at(j) == QLatin1Char('\'') && prefixes.contains(word)) {
                i = j;
                continue;
            }
            tokens.append({Token::Identifier, word, line});
            i = j;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int j = i + 1;
            // The literal ends at the same kind of quote that opened it, so '"' is one character
            // literal and opens no string. A backslash skips the character after it, which keeps
            // \" from closing the literal. An unclosed literal stops at the line end.
            while (j < n && s.at(j) != c && s.at(j) != QLatin1Char('\n')) {
                if (s.at(j) == QLatin1Char('\\'))
                    ++j;
                ++j;
            }
            if (c == QLatin1Char('"'))
                tokens.append({Token::Literal, decodeEscapes(s.mid(i + 1, j - i - 1)), line});
            else
                tokens.append({Token::Other, s.mid(i, j - i + 1), line});
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('#')) {
            // A preprocessor line (with its continuations) holds no SQL; an
            // #include "file" would otherwise give a literal.
            while (i < n && s.at(i) != QLatin1Char('\n')) {
                // A backslash before the newline carries the directive on to the next line, so
                // both characters are passed and the line counted here. The final newline is left
                // for the main loop.
                if (s.at(i) == QLatin1Char('\\') && at(i + 1) == QLatin1Char('\n')) {
                    ++line;
                    ++i;
                }
                ++i;
            }
            continue;
        }
        // Punctuation: "+" alone is the join operator; "++" and "+=" are not.
        if (c == QLatin1Char('+') && (at(i + 1) == QLatin1Char('+') || at(i + 1) == QLatin1Char('='))) {
            tokens.append({Token::Punct, s.mid(i, 2), line});
            i += 2;
            continue;
        }
        // "::" is one token because piece() looks for it as a single step between "QString" and
        // the factory name.
        if (c == QLatin1Char(':') && at(i + 1) == QLatin1Char(':')) {
            tokens.append({Token::Punct, QStringLiteral("::"), line});
            i += 2;
            continue;
        }
        tokens.append({Token::Punct, QString(c), line});
        ++i;
    }
    return tokens;
}

// An index outside the list gives false, so callers may probe beyond the last token without
// checking first.
bool isPunct(const QList<Token> &t, int i, const char *p)
{
    return i >= 0 && i < t.size() && t.at(i).kind == Token::Punct && t.at(i).text == QLatin1String(p);
}

// A run of adjacent literals starting at i: its text and the index after it.
bool literalRun(const QList<Token> &t, int i, QString *text, int *next)
{
    // On failure text and next are left untouched, so callers may use them only after a true
    // result.
    if (i >= t.size() || t.at(i).kind != Token::Literal)
        return false;
    QString joined;
    int j = i;
    while (j < t.size() && t.at(j).kind == Token::Literal)
        joined += t.at(j++).text;
    *text = joined;
    *next = j;
    return true;
}

// A piece: a literal run, or Wrapper( literal run ) where Wrapper is one of
// the string wrappers (QString::fromUtf8 is "QString" "::" "fromUtf8").
bool piece(const QList<Token> &t, int i, QString *text, int *next, int *line)
{
    static const QSet<QString> wrappers{QStringLiteral("QStringLiteral"), QStringLiteral("QLatin1String"),
                                        QStringLiteral("QLatin1Literal"), QStringLiteral("QString"),
                                        QStringLiteral("QByteArrayLiteral"), QStringLiteral("QByteArray")};
    static const QSet<QString> factories{QStringLiteral("fromUtf8"), QStringLiteral("fromLatin1")};
    if (i < t.size() && t.at(i).kind == Token::Literal) {
        *line = t.at(i).line;
        return literalRun(t, i, text, next);
    }
    int k = i;
    // The factory form must be tried before the plain wrappers, as "QString" is in both. For
    // QString::fromUtf8("x") k moves by 3 to the "(", the literal is at k + 1, and next ends up
    // after the ")".
    if (k < t.size() && t.at(k).kind == Token::Identifier && t.at(k).text == QLatin1String("QString")
        && isPunct(t, k + 1, "::") && k + 2 < t.size() && factories.contains(t.at(k + 2).text))
        k += 3;
    else if (k < t.size() && t.at(k).kind == Token::Identifier && wrappers.contains(t.at(k).text))
        k += 1;
    else
        return false;
    if (!isPunct(t, k, "("))
        return false;
    int after = 0;
    QString inner;
    // The parentheses must hold literals and nothing else. QString() and QString("a", n) both fail
    // here.
    if (!literalRun(t, k + 1, &inner, &after) || !isPunct(t, after, ")"))
        return false;
    *text = inner;
    *next = after + 1;
    *line = t.at(k + 1).line;
    return true;
}

} // namespace

QList<SourceText> extractTexts(const QString &source, const QString &file)
{
    const QList<Token> t = tokenize(source);
    QList<SourceText> result;
    int i = 0;
    while (i < t.size()) {
        QString text;
        int next = 0;
        int line = 0;
        // After a failure only one token is skipped, so a literal inside a call that is no
        // wrapper, as in run("SELECT 1"), is still reached and taken by itself.
        if (!piece(t, i, &text, &next, &line)) {
            ++i;
            continue;
        }
        // A wrapped piece whose wrapper was not seen at i (e.g. the literal
        // inside QStringLiteral() reached directly) cannot happen: the wrapper
        // comes first in the token order and is consumed with its literal.
        while (isPunct(t, next, "+")) {
            QString more;
            int afterMore = 0;
            int moreLine = 0;
            // When no piece follows the "+", next still points at the "+" and the text ends there.
            // For "a" + where + "b" the scan goes on from that sign and later yields "b" as a
            // separate text.
            if (!piece(t, next + 1, &more, &afterMore, &moreLine))
                break;
            text += more;
            next = afterMore;
        }
        result.append({file, line, text});
        i = next;
    }
    return result;
}

QList<SourceText> extractTextsFromTree(const QString &root, const QStringList &dirs, QStringList *unreadable)
{
    QStringList paths;
    const QDir rootDir(root);
    for (const QString &dir : dirs) {
        QDirIterator it(rootDir.filePath(dir), QStringList{QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths.append(it.next());
    }
    // Sorting makes the order of the results independent of the order in which the file system
    // lists its entries.
    paths.sort();
    QList<SourceText> result;
    for (const QString &path : qAsConst(paths)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            // A file that cannot be opened is skipped and the rest are still read; its path is
            // reported only if the caller passed a list.
            if (unreadable)
                unreadable->append(path);
            continue;
        }
        result.append(extractTexts(QString::fromUtf8(f.readAll()), rootDir.relativeFilePath(path)));
    }
    return result;
}

QString withoutNativePrefix(const QString &text)
{
    // The word must be followed by a blank or the end, so "NATIVESELECT" is no prefix. One blank
    // is removed with the word and any further ones remain, so the result may start with blanks. A
    // text of "NATIVE" alone becomes empty.
    static const QRegularExpression native(QStringLiteral("^\\s*NATIVE(\\s|$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = native.match(text);
    return m.hasMatch() ? text.mid(m.capturedEnd(0)) : text;
}

bool isPlatformSql(const QString &text)
{
    // The group after the word demands a blank, a parenthesis or the end, which rejects "SELECTION
    // OF". Without the multiline option "^" matches only at the start of the whole text, not after
    // each newline.
    static const QRegularExpression start(QStringLiteral("^\\s*(SELECT|INSERT|UPDATE|DELETE|WITH)(\\s|\\(|$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression platform(
        QStringLiteral("\\b(s_meta|s_content_meta|s_service|s_content)\\s*\\.|%[1-9]|@[A-Za-z_]\\w*@"));
    const QString sql = withoutNativePrefix(text);
    return start.match(sql).hasMatch() && platform.match(sql).hasMatch();
}

QStringList placeholders(const QString &text)
{
    // The lookahead rejects a second digit, so "%12" is not reported as "%1".
    static const QRegularExpression re(QStringLiteral("%[1-9](?![0-9])|@[A-Za-z_]\\w*@"));
    QStringList result;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QString p = it.next().captured(0);
        if (!result.contains(p))
            result.append(p);
    }
    return result;
}

QStringList metaSchemaPlaceholders(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("(%[1-9])\\.[tf]_|(@metaschema@|@schema@)"));
    QStringList result;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Just one of the two groups takes part in a match. Group 1 leaves out the ".t_" or ".f_"
        // that identified it, so "%1.t_table" yields "%1", ready to be replaced by a schema name.
        const QString p = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        if (!result.contains(p))
            result.append(p);
    }
    return result;
}

// Copies the SQL from left to right. Quoted text, comments and dollar-quoted bodies are passed
// over whole before the colon is looked at, so a colon inside them never becomes a bind.
QString bindsToParameters(const QString &sql, QStringList *names)
{
    QString out;
    QStringList seen;
    const int n = sql.size();
    auto at = [&](int k) { return k < n ? sql.at(k) : QChar(); };
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // Quoted text and identifiers are copied as they stand.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    // A doubled quote stands for one quote inside the literal and does not close
                    // it: 'it''s :x' is copied as a single piece. Without a closing quote the rest
                    // of the text is copied.
                    if (at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('-') && at(i + 1) == QLatin1Char('-')) {
            int j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('$')) {
            // "\G" ties the match to offset i; without it the search could find a tag further on.
            // A tag cannot begin with a digit, so "$1" is no opening.
            static const QRegularExpression tag(QStringLiteral("\\G\\$([A-Za-z_]\\w*)?\\$"));
            const QRegularExpressionMatch m = tag.match(sql, i);
            // PostgreSQL allows "$" within an identifier, so a "$" right after an identifier
            // character does not open a quoted body.
            if (m.hasMatch() && !(i > 0 && isIdentChar(sql.at(i - 1)))) {
                const QString delimiter = m.captured(0);
                int j = sql.indexOf(delimiter, i + delimiter.size());
                j = j < 0 ? n : j + delimiter.size();
                out += sql.mid(i, j - i);
                i = j;
                continue;
            }
        }
        if (c == QLatin1Char(':')) {
            // Both colons of a cast are consumed together; otherwise the second one in
            // "x::integer" would look like the bind ":integer".
            if (at(i + 1) == QLatin1Char(':')) {
                out += QStringLiteral("::");
                i += 2;
                continue;
            }
            if (isIdentStart(at(i + 1)) && !(i > 0 && sql.at(i - 1) == QLatin1Char(':'))) {
                int j = i + 1;
                while (j < n && isIdentChar(sql.at(j)))
                    ++j;
                const QString name = sql.mid(i + 1, j - i - 1);
                // The position in seen gives the number, counted from 1. With ":id, :name, :id"
                // the list becomes id, name and the output "$1, $2, $1".
                int index = seen.indexOf(name);
                if (index < 0) {
                    seen.append(name);
                    index = seen.size() - 1;
                }
                out += QLatin1Char('$') + QString::number(index + 1);
                i = j;
                continue;
            }
        }
        out += c;
        ++i;
    }
    // The caller's list is replaced, not extended, and becomes empty when the SQL has no binds.
    if (names)
        *names = seen;
    return out;
}

QString singleStatement(const QString &sql)
{
    QString s = sql.trimmed();
    // Trimming after each removal also handles blanks between semicolons, as in "; ;".
    while (s.endsWith(QLatin1Char(';')))
        s = s.left(s.size() - 1).trimmed();
    // A semicolon left outside quotes means a second statement. The check
    // runs on the text with its literals blanked out.
    static const QRegularExpression quoted(QStringLiteral("'(?:[^']|'')*'|\"(?:[^\"]|\"\")*\""));
    // The blanked copy serves only the check; the returned statement keeps its literals. "UPDATE
    // s_content.x SET a = ';'" is blanked to "... a = ''", has no semicolon left and passes. Blank
    // input also gives an empty result, so callers cannot tell it from a second statement.
    QString blanked = s;
    blanked.replace(quoted, QStringLiteral("''"));
    if (blanked.contains(QLatin1Char(';')))
        return QString();
    return s;
}

} // namespace metasql
