/*
 * Filters text by UTF-16 code units: xmlCharLength measures one character, firstNonXml steps
 * through the text with it, and withoutNonXml builds a new string only when that scan finds
 * something to drop.
 */
#include "xmltext.h"

namespace XmlText {

bool isXmlChar(uint codePoint)
{
    return codePoint == 0x9 || codePoint == 0xA || codePoint == 0xD || (codePoint >= 0x20 && codePoint <= 0xD7FF)
           || (codePoint >= 0xE000 && codePoint <= 0xFFFD) || (codePoint >= 0x10000 && codePoint <= 0x10FFFF);
}

int xmlCharLength(const QString &text, int index)
{
    // The index must lie inside the text. U+1F600, stored as D83D DE00, gives 2 at its first unit
    // and 0 at its second.
    const ushort u = text.at(index).unicode();
    if (QChar::isHighSurrogate(u))
        return index + 1 < text.size() && QChar::isLowSurrogate(text.at(index + 1).unicode()) ? 2 : 0;
    if (QChar::isLowSurrogate(u))
        return 0;
    return isXmlChar(u) ? 1 : 0;
}

int firstNonXml(const QString &text)
{
    for (int i = 0; i < text.size();) {
        const int length = xmlCharLength(text, i);
        if (length == 0)
            return i;
        i += length;
    }
    return -1;
}

QString withoutNonXml(const QString &text)
{
    int i = firstNonXml(text);
    if (i < 0)
        return text;
    QString result;
    result.reserve(text.size());
    // The scan has already accepted everything before i, so that part is copied whole.
    result.append(text.constData(), i);
    while (i < text.size()) {
        const int length = xmlCharLength(text, i);
        if (length == 0) {
            // Skips one unit only: after a lone high surrogate, a following "A" is still examined
            // and kept.
            ++i;
            continue;
        }
        result.append(text.constData() + i, length);
        i += length;
    }
    return result;
}

QString withBreaksForXml(const QString &text)
{
    if (!text.contains(QChar(0x0B)) && !text.contains(QChar(0x0C)))
        return withoutNonXml(text);
    QString broken = text;
    broken.replace(QChar(0x0B), QLatin1Char('\n')).replace(QChar(0x0C), QLatin1Char('\n'));
    return withoutNonXml(broken);
}

} // namespace XmlText
