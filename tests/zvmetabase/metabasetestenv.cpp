/*
 * Prepares the process-wide helpers once per test process and hands the connection, demo database
 * and log calls straight on to zvtest, so the metabase tests work with one namespace.
 */
#include "metabasetestenv.h"

#include "datahelper.h"
#include "objecthelper.h"
#include "objecthelperproxy.h"
#include "platformtestenv.h"

namespace zvmetabasetest {

void initGlobals(int level)
{
    static bool done = false;
    // ZVMETABASE_TEST_ECHO_LOG=1 still echoes the captured lines, as ZV_TEST_ECHO_LOG does.
    zvtest::installLogCapture("ZVMETABASE_TEST_ECHO_LOG");
    // Runs on each call with the level given; the guard below covers just the creation of the
    // helpers.
    zvtest::initCoreGlobals(level);
    if (done)
        return;
    done = true;
    if (!dataHelper)
        dataHelper = new DataHelper();
    createObjectHelper(QStringLiteral("s_content_meta"));
    objectHelper->init();
}

bool openConnection(const QString &databaseName, const QString &connectionName, QString *error)
{
    return zvtest::openConnection(databaseName, connectionName, error);
}

bool openDemoDatabase(zvtest::TestDatabase &db, QString *error)
{
    return zvtest::openDemoDatabase(db, error);
}

QStringList takeLogLines()
{
    return zvtest::takeLogLines();
}

} // namespace zvmetabasetest
