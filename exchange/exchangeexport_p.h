#pragma once

// Shared by the export's files, not part of the library's interface.
namespace zvexchangeexport {

// Gives back the buffer the records' text of the last page written on this
// thread is kept in for the next page (the end of a stream export).
void releasePageTextBuffer();

} // namespace zvexchangeexport
