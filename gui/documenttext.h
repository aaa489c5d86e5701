#pragma once

#include "zvgui_global.h"

#include <QString>

class QTextDocument;

// The text of an editor's document as the user typed it: paragraph and
// line breaks as "\n", every other character as it stands. The document's
// own plain text also turns each no-break space into a plain space, so a
// value read back from an editor (a sum written "1 000", a script that
// cleans no-break spaces out of imported data) was stored changed.
namespace DocumentText {

ZVGUI_EXPORT QString of(const QTextDocument *document);

} // namespace DocumentText
