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

} // namespace exchangexml
