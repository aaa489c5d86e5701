#pragma once

#include <QString>
#include <QStringList>

// The texts a data unit composes for its reads. They keep the option
// references ("@Option@") as written: the query executor fills them in and
// hides the values again in any message it shows.
namespace zvdataunittexts {

QString conditionsClause(const QStringList &whereConditions, const QStringList &groupByStrings,
                         const QStringList &sortOrders);

QString defaultCountText(const QString &tableTypeMetaAlias, const QString &tableMetaAlias);

} // namespace zvdataunittexts
