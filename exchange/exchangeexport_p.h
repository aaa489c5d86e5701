#pragma once

#include <QString>
#include <QVariantMap>

// Shared by the export's files, not part of the library's interface.
namespace zvexchangeexport {

// Runs a script of the rules as the body of "main" in an engine of its
// own with the globals; the answer is the text of the exception it ended
// in, empty when it ran to its end.
QString runScriptBody(const QString &script, const QVariantMap &globals);

// Gives back the buffer the records' text of the last page written on this
// thread is kept in for the next page (the end of a stream export).
void releasePageTextBuffer();

} // namespace zvexchangeexport
