#include "mailtestenv.h"

#include "businesslogichelper.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"

namespace zvmailtest {

bool startInstance(zvtest::TestDatabase &db, QString *error, int logLevel)
{
    zvtest::initObjectDataGlobals(logLevel);
    if (!zvtest::openObjectDataDemo(db, error))
        return false;
    objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
    objectDataHelper->init();
    objectDataHelper->loadOptions();
    if (!businessLogicHelper)
        createBusinessLogicHelper();
    // The demo's procedures (the mail daemon's among them) are script files
    // of the application storage.
    businessLogicHelper->setUseScriptsFromFiles(true);
    businessLogicHelper->init();
    return true;
}

} // namespace zvmailtest
