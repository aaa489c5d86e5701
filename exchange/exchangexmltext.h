#pragma once

// Whether a text goes into an exchange file's character data as it is and
// comes back the same: every character one XML 1.0 document holds (TAB, LF,
// U+0020-U+D7FF, U+E000-U+FFFD, a surrogate only in a pair) and no CR (a
// reader makes CR LF and a lone CR an LF). A text that does not is written
// in Base64 (the value's attribute "base64", which the readers decode): the
// writers left such characters out or wrote them raw, and the file then
// lost them or could not be read at all.

#include <QString>

namespace exchangexml {

inline bool keepsAsText(const QString &text)
{
    const QChar *chars = text.constData();
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const ushort c = chars[i].unicode();
        if (c >= 0x20 && c < 0xD800)
            continue;
        if (c == 0x9 || c == 0xA || (c >= 0xE000 && c <= 0xFFFD))
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(chars[i + 1].unicode())) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

// An XML name: a letter or "_" first, then letters, digits, marks, ".",
// "-", "_", U+00B7; with prefix allowed, one ":" between two such names (as
// "xs:element": the exchange files use no namespaces in their element
// names), which a reader with namespaces takes.
inline bool isXmlName(const QString &name, bool prefix = false)
{
    if (name.isEmpty())
        return false;
    if (prefix) {
        const int colon = name.indexOf(QLatin1Char(':'));
        return colon < 0 ? isXmlName(name) : isXmlName(name.left(colon)) && isXmlName(name.mid(colon + 1));
    }
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        uint code = c.unicode();
        const bool first = i == 0;
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, name.at(i + 1));
            ++i;
        } else if (c.isSurrogate()) {
            return false;
        }
        const bool start = QChar::isLetter(code) || code == '_';
        if (first ? !start
                  : !(start || QChar::isDigit(code) || QChar::isMark(code) || code == '.' || code == '-'
                      || code == 0xB7))
            return false;
    }
    return true;
}

// The first character of the text XML cannot hold at all (CR aside, which
// it holds as a reference), as "U+XXXX"; empty when there is none.
inline QString firstUnholdable(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD))
            continue;
        return QStringLiteral("U+%1").arg(QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    return QString();
}

} // namespace exchangexml
