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

} // namespace zvdb
