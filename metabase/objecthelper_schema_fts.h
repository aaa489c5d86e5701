#pragma once

// The index of the full-text search's fragment match, shared by the schema's
// creation and its update scripts (next to MetaBaseStatements::ftsIndex).
#include <QString>

namespace metabaseschema {

// A column of the full-text search is found through two indexes: its words
// (GIN over its tsvector, ftsIndex) and any fragment of its text (GIN over
// its trigrams, for the search's ILIKE). The expression is the one the
// search compares (the column as text); the operator class comes with
// pg_trgm, in the content schema.
inline QString trigramIndex(const QString &schema, const QString &tableName, const QString &columnName)
{
    return QStringLiteral("CREATE INDEX trgm_index_%2_%3 ON %1.%2 USING GIN((CAST(%3 AS text)) s_content.gin_trgm_ops);")
        .arg(schema, tableName, columnName);
}

} // namespace metabaseschema
