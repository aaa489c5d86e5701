#include "enginetext.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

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

// The texts of the first numbered names, made once for the process and
// never let go: each is a string header with its characters right after
// it, marked as static data (as a literal is), so a copy counts nothing
// up or down and no copy ever frees it. They are made a chunk of 512 at a
// time, as the numbers are first asked for, into one block each (kept
// names made one by one among the blocks of a model left the heap
// scattered for every model after it); 32 chunks at most, about 1.5 MB
// for both kinds together.
template <int Capacity>
class NumberedNames
{
public:
    static constexpr qint64 perChunk = 512;
    static constexpr qint64 chunks = 32;

    explicit NumberedNames(const char *prefix) : m_prefix(prefix) {}

    QString name(qint64 n)
    {
        if (n < 0 || n >= perChunk * chunks)
            return QLatin1String(m_prefix) + number(n);
        Entry *chunk = m_chunks[n / perChunk].load(std::memory_order_acquire);
        if (!chunk)
            chunk = make(int(n / perChunk));
        QStringDataPtr kept = {&chunk[n % perChunk].header};
        return QString(kept);
    }

private:
    struct Entry
    {
        QStringData header;
        char16_t chars[Capacity];
    };

    Entry *make(int c)
    {
        std::lock_guard<std::mutex> lock(m_making);
        if (Entry *made = m_chunks[c].load(std::memory_order_acquire))
            return made;
        auto *chunk = static_cast<Entry *>(::operator new(sizeof(Entry) * size_t(perChunk)));
        for (qint64 i = 0; i < perChunk; ++i) {
            const QString text = QLatin1String(m_prefix) + number(c * perChunk + i);
            Q_ASSERT(text.size() < Capacity);
            Entry *e = new (chunk + i) Entry;
            e->header.ref.atomic.storeRelaxed(-1);
            e->header.size = text.size();
            e->header.alloc = 0;
            e->header.capacityReserved = 0;
            e->header.offset = reinterpret_cast<char *>(e->chars) - reinterpret_cast<char *>(&e->header);
            std::memcpy(e->chars, text.utf16(), sizeof(char16_t) * size_t(text.size()));
            e->chars[text.size()] = 0;
        }
        m_chunks[c].store(chunk, std::memory_order_release);
        return chunk;
    }

    const char *m_prefix;
    std::atomic<Entry *> m_chunks[chunks] = {};
    std::mutex m_making;
};

} // namespace

QString fieldReferenceName(qint64 n)
{
    // "f16383" and its terminator.
    static NumberedNames<8> names("f");
    return names.name(n);
}

QString selectColumnName(qint64 n)
{
    // "field_16383" and its terminator.
    static NumberedNames<12> names("field_");
    return names.name(n);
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
