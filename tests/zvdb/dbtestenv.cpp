/*
 * Puts the database tests on top of the zvtest helpers: most calls are passed straight on, while
 * the project settings take host and port from the environment at each call, so they and the
 * connections opened here point at the same test server.
 */
#include "dbtestenv.h"

#include "platformtestenv.h"
#include "projectsettings.h"

namespace zvdbtest {

void initGlobals(int level)
{
    // ZVDB_TEST_ECHO_LOG=1 still echoes the captured lines, as ZV_TEST_ECHO_LOG does.
    zvtest::installLogCapture("ZVDB_TEST_ECHO_LOG");
    zvtest::initCoreGlobals(level);
}

void setProjectDatabase(const QString &databaseName)
{
    const zvtest::DbServer server = zvtest::DbServer::fromEnvironment();
    globalProjectSettings.setDbDriver(QStringLiteral("QPSQL"));
    globalProjectSettings.setDbHostName(server.host);
    globalProjectSettings.setDbPort(server.port);
    globalProjectSettings.setDbDatabaseName(databaseName);
}

bool openConnection(const QString &databaseName, const QString &connectionName, QString *errorStr)
{
    return zvtest::openConnection(databaseName, connectionName, errorStr);
}

QStringList takeLogLines()
{
    return zvtest::takeLogLines();
}

QStringList logLines()
{
    return zvtest::logLines();
}

QStringList psql(const zvtest::TestDatabase &db, const QString &sql)
{
    QString error;
    // The cast lets a const database be queried. A failed statement only leaves a warning, so a
    // test must check the rows it gets.
    const QStringList rows = const_cast<zvtest::TestDatabase &>(db).query(sql, &error);
    if (!error.isEmpty())
        qWarning("psql: %s", qPrintable(error));
    return rows;
}

} // namespace zvdbtest
