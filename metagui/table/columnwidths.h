#pragma once
// The first widths of a table's columns, judged from what the metadata says
// of each field (its kind and declared size) and from its caption, never
// from the cells: reading cells to measure them would load pages.

#include "zvmetagui_global.h"

#include "fieldinfo.h"

#include <QFontMetrics>
#include <QString>

namespace zvtable {

// How wide a column's values are, in characters of the kind the field
// holds: digits for numbers, dates and times, average letters for text.
struct ValueExtent
{
    int characters = 0;
    bool digits = false;
    // A flag: a check mark, no text.
    bool mark = false;
};

// The extent of a field's values from its edit type and the database type
// of its domain ("character varying(150)", "numeric(15,2)", "date", ...;
// empty when unknown).
ZVMETAGUI_EXPORT ValueExtent valueExtent(const QString &editType, const QString &dbType);

// The width of a column in pixels: wide enough for its caption (with room
// for the sort arrow) and for its values, at least minimumColumnWidth and at
// most maximumColumnWidth(cells).
ZVMETAGUI_EXPORT int columnWidth(const QString &editType, const QString &dbType, const QString &caption,
                                 const QFontMetrics &cells, const QFontMetrics &header);

// The room a column fitted to its values keeps beside the widest of them.
ZVMETAGUI_EXPORT int fitMargin();

// The room the buttons of a link's editor (choose from the list, choose,
// open, clear) take in a cell edited in place: a link column of a table
// whose rows are edited in place gets it beside the room for its text.
ZVMETAGUI_EXPORT int linkEditorButtonsWidth();

ZVMETAGUI_EXPORT int minimumColumnWidth();
ZVMETAGUI_EXPORT int maximumColumnWidth(const QFontMetrics &cells);

} // namespace zvtable
