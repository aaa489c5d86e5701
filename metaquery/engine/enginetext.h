#pragma once

#include "zvmetaquery_global.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QStringBuilder>

#include <cstring>

#include <algorithm>

// Stateless text operations shared by the tokenizer, the parser, name
// resolution and the SQL generator. Wide texts are QString (UTF-16), narrow
// texts QByteArray holding ASCII kind names.
namespace mqtext {

ZVMETAQUERY_EXPORT QString joinStrings(const QStringList &items, const QString &separator);
ZVMETAQUERY_EXPORT QString lastNamePart(const QString &text, QChar separator);
ZVMETAQUERY_EXPORT void replaceAll(QString &text, const QString &what, const QString &with);
ZVMETAQUERY_EXPORT void fillPlaceholders(QString &pattern, const QString &a1,
                                         const QString &a2 = QString(), const QString &a3 = QString(),
                                         const QString &a4 = QString(), const QString &a5 = QString(),
                                         const QString &a6 = QString(), const QString &a7 = QString());
// The decimal digits of an integer, as QString::number(value) writes them
// (without the locale machinery). Joined into a string with "+" it is
// written in place, without a string of its own.
class Decimal
{
public:
    explicit Decimal(quint64 value) { write(value); }
    explicit Decimal(qint64 value)
    {
        write(value < 0 ? quint64(0) - quint64(value) : quint64(value));
        if (value < 0)
            digits[--at] = QLatin1Char('-');
    }
    const QChar *begin() const { return digits + at; }
    int size() const { return capacity - at; }
    operator QString() const { return QString(begin(), size()); }

private:
    void write(quint64 value)
    {
        do {
            digits[--at] = QChar(ushort('0' + value % 10));
            value /= 10;
        } while (value);
    }
    static constexpr int capacity = 24;
    QChar digits[capacity];
    int at = capacity;
};

inline Decimal number(qint64 value) { return Decimal(value); }
inline Decimal number(quint64 value) { return Decimal(value); }
inline Decimal number(int value) { return Decimal(qint64(value)); }
inline Decimal number(uint value) { return Decimal(quint64(value)); }
// The name "f<n>" the parser gives its n-th field reference, and the SQL
// name "field_<n>" of the n-th select column. Every statement names its
// references and columns from 0 up, so the texts of the first numbers are
// kept once for the process and shared by every model that uses them (two
// blocks less to make and free for each column of a statement; a long
// select list made and let go tens of thousands of them). Past the kept
// numbers, and for negative ones, the text is made as before.
ZVMETAQUERY_EXPORT QString fieldReferenceName(qint64 n);
ZVMETAQUERY_EXPORT QString selectColumnName(qint64 n);
ZVMETAQUERY_EXPORT QVector<QByteArray> splitString(const QByteArray &text, char separator);
ZVMETAQUERY_EXPORT void removeDuplicates(QVector<QByteArray> &items);
ZVMETAQUERY_EXPORT bool isAllDigits(const QString &text);
ZVMETAQUERY_EXPORT void trimSpaces(QString &text);
// Upper-cases unit by unit with the locale-independent Unicode mapping, so
// the length never changes and no process-wide locale is touched.
ZVMETAQUERY_EXPORT void toUpperText(QString &text);
ZVMETAQUERY_EXPORT QString upperCopy(const QString &text);
ZVMETAQUERY_EXPORT QByteArray toNarrow(const QString &text);
ZVMETAQUERY_EXPORT QString toWide(const QByteArray &text);

template <typename List, typename T>
bool containsSorted(const List &sorted, const T &value)
{
    return std::binary_search(sorted.cbegin(), sorted.cend(), value);
}

// A kind name (QByteArray) equal to a literal: the lengths first, then the
// bytes, inline (the comparison of the library is a call per name).
template <int N>
inline bool isName(const QByteArray &name, const char (&literal)[N])
{
    return name.size() == N - 1 && std::memcmp(name.constData(), literal, N - 1) == 0;
}

ZVMETAQUERY_EXPORT bool containsText(const QStringList &items, const QString &text);

} // namespace mqtext

template <>
struct QConcatenable<mqtext::Decimal>
{
    typedef mqtext::Decimal type;
    typedef QString ConvertTo;
    enum { ExactSize = true };
    static int size(const mqtext::Decimal &d) { return d.size(); }
    static inline void appendTo(const mqtext::Decimal &d, QChar *&out)
    {
        memcpy(static_cast<void *>(out), d.begin(), sizeof(QChar) * size_t(d.size()));
        out += d.size();
    }
};
