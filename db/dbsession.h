#pragma once

#include "zvdb_global.h"

#include <QList>
#include <QPair>
#include <QString>

class QSqlQuery;
class QSqlRecord;

// What a connection's session keeps between statements, and what the
// connections send.
namespace zvdb {

// Sets a setting of the session of the named connection ("set_config" for
// the session) unless the connection set it to this value already. A
// transaction that is rolled back or failed (which undoes what it set) and
// a new session (open, reconnection) make the value unknown again, so that
// it is sent the next time. False when the server refused it.
ZVDB_EXPORT bool setSessionSetting(const QString &name, const QString &value, const QString &connectionName);
// Several at once: those the session may lack go by one statement.
ZVDB_EXPORT bool setSessionSettings(const QList<QPair<QString, QString>> &settings, const QString &connectionName);

// The statements all connections of the process sent to the server: each
// plain statement, transaction command, PREPARE and EXECUTE, LISTEN and
// UNLISTEN counts one; a statement the driver prepares counts three, the
// DEALLOCATE that ends it included. Not counted: the driver's look-ups of
// the tables of an answer's columns (see columnsOf). What the benches
// report per record.
ZVDB_EXPORT quint64 statementsSent();

// The operations the connections' threads carried out for their callers
// (each one a wait of the caller for that thread): what the benches report
// per record beside the statements.
ZVDB_EXPORT quint64 connectionThreadVisits();
// Operations run on a session, handed over (a visit) or on the caller's
// own thread (DBConnection::runOnCallerThread).
ZVDB_EXPORT quint64 sessionRuns();

// How the GUI tells whether a wait dialog is there. A statement on the GUI
// thread runs on it (DBConnection::runOnCallerThread) only while its wait
// would have nothing to refresh: nothing takes the wait's refreshes
// (SystemUtils::refreshWaitDialogInGui), or this tells no dialog is there.
// Null: a wait with a taker of its refreshes needs them.
ZVDB_EXPORT void setWaitDialogProbe(bool (*probe)());

// The columns of a query's answer, their names and types, without the
// tables they come from: the driver asks the server for the name of each
// table a result's columns come from the first time it meets it (one
// statement per table), which a reader by column names does not need.
ZVDB_EXPORT QSqlRecord columnsOf(QSqlQuery &query);

// Made just before a statement runs: the next statement this thread runs
// leaves the tables of its answer's columns unnamed. Its reader takes the
// columns by columnsOf (or by position), never by QSqlQuery::record() or
// value(name), which would ask the server for those names from this
// thread, racing the connection's thread for its socket. Only that one
// statement is marked: what runs after it (a retry after a reconnection,
// anything an error message's event loop runs) has its tables named.
class ZVDB_EXPORT ColumnsOnlyRun
{
public:
    ColumnsOnlyRun();
    ~ColumnsOnlyRun();
    ColumnsOnlyRun(const ColumnsOnlyRun &) = delete;
    ColumnsOnlyRun &operator=(const ColumnsOnlyRun &) = delete;
    // Whether an operation of this name runs the marked statement (the
    // mark is then used up).
    static bool take(const QString &operationName);

private:
    bool m_before;
};

// Made just before a statement runs: the next statement this thread runs
// with its values written into the text goes as a run of a statement kept
// prepared on the connection's session under its text: its first run in a
// session goes as text, the second sends its PREPARE (inside a savepoint
// when a transaction runs, so that a text the server cannot prepare fails
// nothing: it then runs as before), and each run after is an EXECUTE with
// the values. For a statement sent again and again
// with other values (a table's one-record INSERT), whose parse and plan
// the server then makes once. Only a text whose every value is bound is
// kept (a quoted literal in it could be read once at the PREPARE: 'now').
// The connection forgets its kept statements with its session (a close, a
// reconnection: the new session has none) and lets one go whose run
// failed for another reason than the values (its DEALLOCATE sent outside
// a transaction); a table changed since is planned anew by the server.
class ZVDB_EXPORT KeptOnSessionRun
{
public:
    KeptOnSessionRun();
    ~KeptOnSessionRun();
    KeptOnSessionRun(const KeptOnSessionRun &) = delete;
    KeptOnSessionRun &operator=(const KeptOnSessionRun &) = delete;
    // Whether the statement run now is the marked one (the mark is then
    // used up).
    static bool take();

private:
    bool m_before;
};

// The statements kept prepared on the named connection's session (see
// KeptOnSessionRun), as its thread last left them.
ZVDB_EXPORT int keptOnSession(const QString &connectionName);

} // namespace zvdb
