#pragma once

#include "zvsystem_global.h"

#include <QString>

// A PDF file drawn by a writer that tells nothing of bytes the system
// refused (Qt's PDF printer): read back before it is taken for whole.
namespace pdfoutput {

// Whether the PDF file at path is whole: it begins as a PDF, its last line
// is "%%EOF" and the cross-reference table its trailer points to stands at
// that offset. A file cut by a full disk misses its end; one that lost a
// block in its middle has its table elsewhere.
ZVSYSTEM_EXPORT bool isWhole(const QString &path);

// The system's reason for the bytes it refused in the directory of path,
// learnt by offering it more bytes of that file (one about to be dropped);
// empty when the system takes them.
ZVSYSTEM_EXPORT QString refusedReason(const QString &path);

} // namespace pdfoutput
