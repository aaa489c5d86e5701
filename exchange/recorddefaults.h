#pragma once

#include "fieldinfo.h"
#include "zvexchange_global.h"

#include <QList>
#include <QPair>

class ObjectDataUnit;

// The fields of a data unit with the default values of a new record, made
// once for the many records of an import. A default made anew for every
// record (a generated uuid, the current date or time) is made again for
// each record that asks for its fields; the others (plain values, options,
// linked records, which a query finds) are made once.
class ZVEXCHANGE_EXPORT RecordDefaults
{
public:
    RecordDefaults() = default;
    explicit RecordDefaults(ObjectDataUnit *unit);

    // The fields as made once (a per-record default holds the value made
    // first): for looking fields up.
    const QList<FieldInfo> &fields() const { return defaults; }
    // The fields of one new record.
    QList<FieldInfo> forRecord() const;

private:
    QList<FieldInfo> defaults;
    // The position of each per-record default and its field as the unit
    // holds it (the default not yet made).
    QList<QPair<int, FieldInfo>> perRecord;
};
