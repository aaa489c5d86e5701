#pragma once
// What the template fillers share inside the plug-in: the XML text
// escapes and the marks that keep inserted values from being read again.

#include <QByteArray>
#include <QChar>
#include <QString>

namespace templatefill {

// Whether an XML part of a template's archive may be read: the template
// comes from outside, so each part passes the outside-XML rules first (no
// DTD at all, as package parts never carry one; bounded nesting and size;
// well-formed; at most MaxPartSize bytes, as a form's part is no data dump
// and the fillers hold each part several times over). False with the
// reason, in words for the user.
constexpr int MaxPartSize = 64 << 20;
bool checkPart(const QByteArray &xml, QString *reason);

// Text for an XML text node or attribute. XML 1.0 holds no control
// characters other than tab and line ends: a line break pasted from Word
// (U+000B) and a page break (U+000C) become a line feed (dropped, the two
// lines of a value ran together), the others are dropped.
inline QString xmlEscape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case 0x0B:
        case 0x0C: out += QLatin1Char('\n'); break;
        default:
            if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
                continue;
            out += c;
        }
    }
    return out;
}

// The five predefined entities back to their characters.
inline QString xmlUnescape(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    return text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

// Values a block writes are shielded from the document-wide pass that
// follows: their marks are swapped for characters of the private use area
// and given back once everything is filled.
const QChar shieldedHash(0xE000);
const QChar shieldedAt(0xE001);

inline QString shieldText(QString text)
{
    return text.replace(QLatin1Char('#'), shieldedHash).replace(QLatin1Char('@'), shieldedAt);
}

inline QString unshieldText(QString text)
{
    return text.replace(shieldedHash, QLatin1Char('#')).replace(shieldedAt, QLatin1Char('@'));
}

} // namespace templatefill
