#pragma once

#include "zvmetagui_global.h"

#include <QVariantMap>

// The type list that the web pages (report executor, report designer,
// query master) ask their page object for.
namespace zvweb {

enum class PageTypeForm {
    // id, uuid, alias, name_full, table_alias, table_entity, name_short
    Report,
    // id, uuid, alias, name_full, name_entity (the type's table alias)
    Query
};

// Orders entries by their full name ("name_full").
ZVMETAGUI_EXPORT bool typeEntryLess(const QVariantMap &type1, const QVariantMap &type2);

// The plain types the pages know by these ids under the keys "0", "1", ...
// (the report form: string and number; the query form: date, string and
// number), then every type of the type cache that has an id, a table, a
// uuid, an alias and a full name, ordered by full name (a stable order for
// equal names).
ZVMETAGUI_EXPORT QVariantMap pageTypesData(PageTypeForm form);

} // namespace zvweb
