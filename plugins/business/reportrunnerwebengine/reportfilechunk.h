#pragma once

// A chunk of a file that a report page writes for the user, added to the
// end of the file and checked: all its bytes taken and flushed. The page's
// file slots (the report's fileToUser, the dialog's writeDataToFile) write
// through it, so a disk that takes a chunk only in part (a full disk) never
// leaves a short file that passes for the whole report.

#include <QString>

class QByteArray;

namespace reportfilechunk {

enum class Outcome {
    Written,
    // The file could not be opened for appending: it stays as it was.
    NotOpened,
    // The file took the chunk only in part: it is removed, the user told.
    CutShort,
};

// Appends bytes to the file at path (creating it when missing). A chunk cut
// short removes the file and tells the user "Ошибка выгрузки отчета в Excel"
// with "Файл отчета "<name>" не записан: <the system's reason>"; logger
// names the caller in the log.
Outcome append(const QString &path, const QByteArray &bytes, const QString &name, const char *logger);

} // namespace reportfilechunk
