#pragma once

#include "zvdb_global.h"

#include <QString>

// Stored files (the database's large objects) fetched with the reason of a
// failure, for the callers that show it (the file field's boxes, the
// template filler, the exchange export). DBUtils::getFileFromDB answers
// the same without the reason.
namespace storedfile {

// The stored file oid written to filePath as its whole content, through
// the checked file writer on the connection's thread. False with the
// reason in error (when given): the file the database has not ("файл N не
// найден в базе данных"), the query's error, or the writer's ("Не удалось
// записать файл «…»: No space left on device"); nothing cut is then left
// under the name and a file there before stays as it was.
ZVDB_EXPORT bool fetch(quint32 oid, const QString &filePath, const QString &connectionName, QString *error);

} // namespace storedfile
