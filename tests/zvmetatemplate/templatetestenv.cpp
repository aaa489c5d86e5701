#include "templatetestenv.h"

#include "datahelper.h"
#include "dbutils.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objecthelperproxy.h"
#include "platformtestenv.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "translatorproxy.h"

namespace zvtemplatetest {

void initGlobals(int level)
{
    static bool done = false;
    // ZVTEMPLATE_TEST_ECHO_LOG=1 still echoes the captured lines, as ZV_TEST_ECHO_LOG does.
    zvtest::installLogCapture("ZVTEMPLATE_TEST_ECHO_LOG");
    zvtest::initCoreGlobals(level);
    if (done)
        return;
    done = true;
    if (!dataHelper)
        dataHelper = new DataHelper();
    createObjectHelper(QStringLiteral("s_content_meta"));
    objectHelper->init();
}

void setDataDirs(const QString &platformDir, const QString &appDir)
{
    globalProjectSettings.setDataDir(0, platformDir);
    globalProjectSettings.setDataDir(1, appDir);
}

bool openDemoDatabase(zvtest::TestDatabase &db, QString *error, bool fill)
{
    if (fill && !zvtest::createPlatformDatabase(db, true, error))
        return false;
    if (!zvtest::openConnection(db.name(), DBUtils::defaultConnectionName, error))
        return false;
    objectHelper->clearCache();
    objectHelper->clearObjectsCaches();
    objectHelper->prepareCache();
    createTranslator(false);
    if (!objectDataHelper)
        createObjectDataHelper();
    return true;
}

QStringList takeLogLines()
{
    return zvtest::takeLogLines();
}

} // namespace zvtemplatetest
