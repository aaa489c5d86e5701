#pragma once

#include "zvmetaquery_global.h"

#include <QString>

namespace zvmetaquery {

// The platform's own tables, by entity name: their rows are written by the
// platform alone (privileged), whatever rights a role was given on them:
// the user log and the record locks; and the users' role lines, written by
// an administrator alone. A meta query of a user without full access
// refuses to write them, as the guarded writers of the security library do
// (docs/zvsecurity.md "Where each right is asked, road by road").
ZVMETAQUERY_EXPORT bool isPlatformWrittenTable(const QString &entity);

} // namespace zvmetaquery
