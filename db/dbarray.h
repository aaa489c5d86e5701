#pragma once

#include "zvdb_global.h"

#include <QString>
#include <QStringList>

namespace zvdb {

// The values as the input text of one PostgreSQL array ('{"a","b"}'), for
// a bound parameter the server reads as text[]: every element in double
// quotes, its quotes and backslashes escaped, so that no value can end its
// element or the array.
ZVDB_EXPORT QString textArrayLiteral(const QStringList &values);
// Appends one value to such a text as its element: in double quotes, its
// quotes and backslashes escaped.
ZVDB_EXPORT void appendQuotedArrayElement(QString &array, const QString &value);

} // namespace zvdb
