/*
 * Forwards the set-up calls of the template tests to the shared zvtest helpers and keeps no state
 * of its own; only initGlobals adds something, the name of its echo variable.
 */
#include "templatetestenv.h"

#include "objectdatatestenv.h"
#include "platformtestenv.h"

namespace zvtemplatetest {

void initGlobals(int level)
{
    // ZVTEMPLATE_TEST_ECHO_LOG=1 still echoes the captured lines, as ZV_TEST_ECHO_LOG does.
    zvtest::initObjectDataGlobals(level, "ZVTEMPLATE_TEST_ECHO_LOG");
}

void setDataDirs(const QString &platformDir, const QString &appDir)
{
    zvtest::setDataDirs(platformDir, appDir);
}

bool openDemoDatabase(zvtest::TestDatabase &db, QString *error, bool fill)
{
    return zvtest::openObjectDataDemo(db, error, fill);
}

QStringList takeLogLines()
{
    return zvtest::takeLogLines();
}

} // namespace zvtemplatetest
