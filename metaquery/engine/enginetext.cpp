#include "enginetext.h"

namespace mqtext {

QString joinStrings(const QStringList &items, const QString &separator)
{
    return items.join(separator);
}

QString lastNamePart(const QString &text, QChar separator)
{
    const int at = text.lastIndexOf(separator);
    return at < 0 ? text : text.mid(at + 1);
}

void replaceAll(QString &text, const QString &what, const QString &with)
{
    if (what.isEmpty())
        return;
    // Each place of the mark's first character (a fast scan) is compared
    // with the whole mark; the search goes on after each replacement.
    const QChar first = what.at(0);
    int at = text.indexOf(first);
    while (at >= 0) {
        if (QStringView(text).mid(at).startsWith(QStringView(what))) {
            text.replace(at, what.size(), with);
            at = text.indexOf(first, at + with.size());
        } else {
            at = text.indexOf(first, at + 1);
        }
    }
}

void fillPlaceholders(QString &pattern, const QString &a1, const QString &a2, const QString &a3,
                      const QString &a4, const QString &a5, const QString &a6, const QString &a7)
{
    static const QString marks[] = {QStringLiteral("%1"), QStringLiteral("%2"), QStringLiteral("%3"),
                                    QStringLiteral("%4"), QStringLiteral("%5"), QStringLiteral("%6"),
                                    QStringLiteral("%7")};
    const QString *values[] = {&a1, &a2, &a3, &a4, &a5, &a6, &a7};
    // When no value holds a '%' and the pattern no "%%", every mark the
    // replacements below would meet is one of the pattern's own: one pass
    // over the pattern gives the same text.
    bool onePass = !pattern.contains(QLatin1String("%%"));
    for (int i = 0; i < 7 && onePass; ++i)
        onePass = !values[i]->contains(QLatin1Char('%'));
    if (onePass) {
        QString filled;
        filled.reserve(pattern.size() + 64);
        const QChar *units = pattern.constData();
        const int size = pattern.size();
        for (int at = 0; at < size; ++at) {
            const ushort c = units[at].unicode();
            if (c == '%' && at + 1 < size) {
                const ushort d = units[at + 1].unicode();
                if (d >= '1' && d <= '7' && !values[d - '1']->isEmpty()) {
                    filled += *values[d - '1'];
                    ++at;
                    continue;
                }
            }
            filled += units[at];
        }
        pattern = filled;
        return;
    }
    for (int i = 0; i < 7; ++i) {
        if (values[i]->isEmpty())
            continue;
        replaceAll(pattern, marks[i], *values[i]);
    }
}

QVector<QByteArray> splitString(const QByteArray &text, char separator)
{
    QVector<QByteArray> pieces;
    for (const QByteArray &piece : text.split(separator))
        if (!piece.isEmpty())
            pieces.append(piece);
    return pieces;
}

void removeDuplicates(QVector<QByteArray> &items)
{
    QVector<QByteArray> kept;
    for (const QByteArray &item : items)
        if (!kept.contains(item))
            kept.append(item);
    items = kept;
}

bool isAllDigits(const QString &text)
{
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

namespace {

// How many numbered names a thread keeps of each kind: statements of that
// many columns are rare, and the kept texts stay below about 1 MB a kind.
constexpr qint64 keptNumberedNames = 16384;

QString numberedName(QVector<QString> &kept, QLatin1String prefix, qint64 n)
{
    if (n < 0 || n >= keptNumberedNames)
        return prefix + number(n);
    if (n >= kept.size()) {
        kept.reserve(int(qMin(keptNumberedNames, qMax<qint64>(2 * kept.size(), n + 1))));
        while (kept.size() <= n)
            kept.append(prefix + number(qint64(kept.size())));
    }
    return kept.at(int(n));
}

} // namespace

QString fieldReferenceName(qint64 n)
{
    // Per thread: the texts' counts are atomic, so a model may go to
    // another thread, but the kept list itself is not shared.
    static thread_local QVector<QString> kept;
    return numberedName(kept, QLatin1String("f"), n);
}

QString selectColumnName(qint64 n)
{
    static thread_local QVector<QString> kept;
    return numberedName(kept, QLatin1String("field_"), n);
}

void trimSpaces(QString &text)
{
    auto isSpace = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
               || c == QLatin1Char('\v') || c == QLatin1Char('\f') || c == QLatin1Char('\r');
    };
    int begin = 0;
    int end = text.size();
    while (begin < end && isSpace(text.at(begin)))
        ++begin;
    while (end > begin && isSpace(text.at(end - 1)))
        --end;
    if (begin == 0 && end == text.size())
        return;
    text = text.mid(begin, end - begin);
}

void toUpperText(QString &text)
{
    for (QChar &c : text)
        c = c.toUpper();
}

QString upperCopy(const QString &text)
{
    QString copy = text;
    toUpperText(copy);
    return copy;
}

QByteArray toNarrow(const QString &text)
{
    QByteArray narrow;
    narrow.reserve(text.size());
    for (QChar c : text)
        narrow.append(char(c.unicode() & 0xff));
    return narrow;
}

QString toWide(const QByteArray &text)
{
    QString wide;
    wide.reserve(text.size());
    for (char c : text)
        wide.append(QChar(ushort(uchar(c))));
    return wide;
}

bool containsText(const QStringList &items, const QString &text)
{
    return items.contains(text);
}

} // namespace mqtext
