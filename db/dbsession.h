#pragma once

#include "zvdb_global.h"

#include <QString>

// What a connection's session keeps between statements, and what the
// connections send.
namespace zvdb {

// Sets a setting of the session of the named connection ("set_config" for
// the session) unless the connection set it to this value already. A
// transaction that is rolled back or failed (which undoes what it set) and
// a new session (open, reconnection) make the value unknown again, so that
// it is sent the next time. False when the server refused it.
ZVDB_EXPORT bool setSessionSetting(const QString &name, const QString &value, const QString &connectionName);

// The statements all connections of the process sent to the server: each
// plain statement, transaction command, PREPARE and EXECUTE counts one; a
// statement the driver prepares counts three, the DEALLOCATE that ends it
// included. What the benches report per record.
ZVDB_EXPORT quint64 statementsSent();

// The operations the connections' threads carried out for their callers
// (each one a wait of the caller for that thread): what the benches report
// per record beside the statements.
ZVDB_EXPORT quint64 connectionThreadVisits();

} // namespace zvdb
