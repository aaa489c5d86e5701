#pragma once

// The records of a table comparison, shared by the comparison model of
// zvtablescompare (ModelTableCompare keeps a QList<CompareField> and a
// QHash<int, TablesCompareModelRowsInfo>), the comparison frame and the
// workbook export of ExcelBase, which reads them through its const void*
// arguments. This header is the one definition: it needs nothing but
// QtCore, so the form library can include it without linking the
// comparison library that builds on it.

#include <QHash>
#include <QList>
#include <QString>

// The state of a compared row. The filter bit of a state is 1 << state:
// 1 identical, 2 changed, 4 only in the target, 8 only in the source; the
// mask 15 shows all four. A state outside 0..3 has no colours and passes
// every filter of the model (the export writes no such row).
enum CompareState : int
{
    StateNone = 0,     // identical record on both sides
    StateModified = 1, // same key on both sides, compared values differ
    StateAdded = 2,    // only in the right (target) table
    StateDelited = 3   // only in the left (source) table
};

// The role of a field in the comparison.
enum CompareFieldType : int
{
    FieldKey = 0,   // part of the row key ("KEY")
    FieldData = 1,  // compared value ("DATA")
    FieldUnused = 2 // shown only ("UNUSED")
};

// One field (column) of a compared table; the cells of a row follow the
// order of the fields.
struct CompareField
{
    // Header caption.
    QString name;
    // The field's alias: the script module's row keys are built from it.
    QString columnAlias;
    // A CompareFieldType.
    int type = FieldData;
    // Column width in pixels; the compare window fills it from its header
    // just before a workbook export (0 until then).
    int width = 0;
    // A key value is padded on the left with "0" to this length.
    int justified = 0;
    // Whether the field goes into the selection results of the frame.
    bool toResult = false;
    // Whether the field has a view column (and a workbook column).
    bool visibled = true;
};

// The comparison record of one data row of a model.
struct TablesCompareModelRowsInfo
{
    // A CompareState.
    int state = StateNone;
    // Returned for the user role: the state on the left model; on the right
    // model the data row of the left partner (or the display position of an
    // unpaired right row).
    int userValue = 0;
    // The data row of the partner row in the other model; -1 without one.
    int pairedRow = -1;
    // Display position (the key under which the model's displayOrder holds
    // the row).
    int position = 0;
    // Row number in the filtered view; -1 while the filter hides the row.
    int viewRow = -1;
    // An empty row the comparison appended opposite a row of the other side.
    bool isEmptyRow = false;
};

using CompareFieldList = QList<CompareField>;
using CompareRowInfos = QHash<int, TablesCompareModelRowsInfo>;

// Whether a row of the given state passes the filter mask (bits as above);
// states outside 0..3 pass.
inline bool compareStatePasses(int state, unsigned char filter)
{
    if (state < StateNone || state > StateDelited)
        return true;
    return (filter & (1u << state)) != 0;
}
