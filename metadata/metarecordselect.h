#pragma once

#include "datahelper.h"
#include "fieldinfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// The select a metabase unit's row is read with: the fields of its purpose
// in their order, each member of a complex field a column of its own
// ("<field><member number>"), a linked field with its view joined
// ("<field><member number>_view"). ObjectDataUnit::readMetaRecord reads one
// record with it, ObjectDataHelper::readMetaRecords the rows of many.
struct MetaRecordSelect
{
    QStringList selectList;
    QStringList joins;
    QStringList columnNames;
    // Per field of the list given, its members (none for a field without a
    // column name).
    QList<QList<FieldInfo>> membersOfFields;

    // "NATIVE SELECT <columns> FROM <the unit's select and the joins> WHERE
    // <the unit's table>.<its id> <idCondition>".
    QString text(const DataHelper::DataUnit &dataUnit, const QString &idCondition) const;
};

MetaRecordSelect metaRecordSelect(const QList<FieldInfo> &fields);
