#pragma once

#include "zvmetadata_global.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// Builds a meta query from short texts and returns its rows, one map per row
// from output name to value; an empty list on any failure.
//   selectStr: "[type.]alias:field[->name],..." parts joined by ";" ("*" is
//              every field of the dictionary's data unit);
//   where:     a meta-query condition ("#" stands for "::");
//   joins:     "[joinType:]left.field=right.field" joined by ";";
//   order:     a meta-query order list.
ZVMETADATA_EXPORT QList<QVariantMap> simpleSqlSelect(const QString &selectStr, const QString &where,
                                                     const QString &joins, const QString &order, bool distinct);
