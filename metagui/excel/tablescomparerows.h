#pragma once

#include <QString>

// The two records of a table comparison that the compare export reads.
// They stand in for the compare model's own until that model exists; the
// model must keep these members in this order.

// The compare state of one data row.
struct TablesCompareModelRowsInfo
{
    // 0 identical, 1 differing, 2 only in the target, 3 only in the source.
    int state = 0;
    // Not read by the export.
    int group = 0;
    // The row of the other table a differing row was compared with, or -1.
    int pairedRow = -1;
};

// One column of a compared table, in display order.
struct TablesCompareColumn
{
    QString caption;
    QString name;
    // 0 a key column, 1 data, 2 unused.
    int kind = 1;
    // Current width in pixels.
    int width = 100;
};
