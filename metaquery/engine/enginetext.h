#pragma once

#include "zvmetaquery_global.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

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
// Decimal text of a number, as QString::number(value) gives it (without
// the locale machinery).
ZVMETAQUERY_EXPORT QString number(qint64 value);
ZVMETAQUERY_EXPORT QString number(quint64 value);
inline QString number(int value) { return number(qint64(value)); }
inline QString number(uint value) { return number(quint64(value)); }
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

ZVMETAQUERY_EXPORT bool containsText(const QStringList &items, const QString &text);

} // namespace mqtext
