#include "securitytestenv.h"

#include "objectdatatestenv.h"
#include "platformtestenv.h"

namespace zvsecuritytest {

void initGlobals(int level)
{
    // ZVSECURITY_TEST_ECHO_LOG=1 still echoes the captured lines, as ZV_TEST_ECHO_LOG does.
    zvtest::initObjectDataGlobals(level, "ZVSECURITY_TEST_ECHO_LOG");
}

void setDataDirs(const QString &platformDir, const QString &appDir)
{
    zvtest::setDataDirs(platformDir, appDir);
}

bool openDemoDatabase(zvtest::TestDatabase &db, QString *error)
{
    return zvtest::openObjectDataDemo(db, error);
}

QStringList takeLogLines()
{
    return zvtest::takeLogLines();
}

} // namespace zvsecuritytest
