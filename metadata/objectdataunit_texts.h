#pragma once

#include <QString>
#include <QStringList>

// The texts a data unit composes for its reads. They keep the option
// references ("@Option@") as written: the query executor fills them in and
// hides the values again in any message it shows.
namespace zvdataunittexts {

// "WHERE" with each condition one bracketed term, so an OR inside a
// caller's condition does not reach past the ones the unit adds itself
// (a record's id, its own conditions, a page's key); empty when none.
QString whereClause(const QStringList &whereConditions);

QString conditionsClause(const QStringList &whereConditions, const QStringList &groupByStrings,
                         const QStringList &sortOrders);

QString defaultCountText(const QString &tableTypeMetaAlias, const QString &tableMetaAlias);

// The object purposes of a unit over one record of a table, and over a
// whole table (refresh and reloadDataUnit find their data unit by them).
bool isSingleRecordPurpose(const QString &purpose);
bool isTablePurpose(const QString &purpose);

} // namespace zvdataunittexts
