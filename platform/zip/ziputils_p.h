#pragma once

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(zvzipLog)

namespace zvzip {

// Folder names inside an archive use "/" and have no leading or trailing
// separator.
QString normalizedFolder(const QString &folder);

// The path an entry name denotes below the target directory, with "." and
// empty segments dropped and ".." resolved; an empty string when the name is
// absolute (a leading separator or a drive letter) or climbs above the target
// directory; "." when it denotes the target directory itself. A trailing "/"
// (a directory entry) is kept.
QString safeRelativePath(const QString &entryName);

} // namespace zvzip
