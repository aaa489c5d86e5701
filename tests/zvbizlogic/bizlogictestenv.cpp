/*
 * Brings the global helper objects up in a fixed order so that tests can run business logic
 * without a GUI. Both start-up functions open a database first and then share one closing
 * sequence, which creates the template, logic and security helpers only when they are absent but
 * repeats user selection and cache loading on every call. The current user is kept in
 * globalProjectSettings, and rights are reloaded after it changes there. MessageRecorder hooks the
 * signals of systemUtils and answers questions in place of a person.
 */
#include "bizlogictestenv.h"

#include "businesslogichelper.h"
#include "datahelper.h"
#include "objectdatahelper.h"
#include "objectdatatestenv.h"
#include "objecttemplatehelper.h"
#include "projectsettings.h"
#include "securityhelper.h"
#include "systemutils.h"
#include "translator.h"
#include "usersettings.h"

namespace zvbizlogictest {

namespace {
bool finishStartUp(quint64 userId);
}

bool startUp(zvtest::TestDatabase &db, QString *error, quint64 userId, bool fill)
{
    // ZVBIZLOGIC_TEST_LOG_LEVEL (hexadecimal) widens the log for a look at a failure.
    bool ok = false;
    // An unset or malformed variable leaves ok false and the default mask applies; "ff" gives 255,
    // and an explicit "0" is used as 0.
    const int level = qEnvironmentVariable("ZVBIZLOGIC_TEST_LOG_LEVEL").toInt(&ok, 16);
    zvtest::initObjectDataGlobals(ok ? level : 0x000f0000, "ZVBIZLOGIC_TEST_ECHO_LOG");
    if (!zvtest::openObjectDataDemo(db, error, fill))
        return false;
    return finishStartUp(userId);
}

bool startUpOn(const QString &databaseName, QString *error, quint64 userId, const QString &login)
{
    bool ok = false;
    const int level = qEnvironmentVariable("ZVBIZLOGIC_TEST_LOG_LEVEL").toInt(&ok, 16);
    zvtest::initObjectDataGlobals(ok ? level : 0x000f0000, "ZVBIZLOGIC_TEST_ECHO_LOG");
    if (!zvtest::openObjectDataDatabase(databaseName, error))
        return false;
    // The login has to be stored before finishStartUp: setUser there reads this record back and
    // replaces only the id.
    UserInfo user = globalProjectSettings.getUser();
    user.appName = login;
    globalProjectSettings.setUser(user);
    return finishStartUp(userId);
}

namespace {
bool finishStartUp(quint64 userId)
{
    objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
    objectDataHelper->init();
    if (!objectTemplateHelper)
        createObjectTemplateHelper();
    if (!businessLogicHelper)
        createBusinessLogicHelper();
    businessLogicHelper->setUseScriptsFromFiles(true);
    objectTemplateHelper->setUseScriptsFromFiles(true);
    if (!securityHelper) {
        securityHelper = new SecurityHelper();
        securityHelper->init();
    }
    // Runs after the security helper exists, since setUser skips the rights refresh while that
    // pointer is null.
    setUser(userId);
    globalUserSettings.prepareCache();
    dataHelper->prepareCache();
    objectDataHelper->prepareCache();
    businessLogicHelper->deleteBusinessLogics();
    businessLogicHelper->init();
    return true;
}
} // namespace

void setUser(quint64 userId)
{
    // Read, change one member, write back: the other members, such as the login set by startUpOn,
    // survive a change of user.
    UserInfo user = globalProjectSettings.getUser();
    user.id = userId;
    globalProjectSettings.setUser(user);
    // The translator reads the rights of the user selected now; the
    // security helper's refresh follows it.
    objectTranslator->setAccessOn();
    if (securityHelper)
        securityHelper->refreshAccessInfo();
}

ObjectHelper::ObjectInfo dictionary(const QString &alias)
{
    return objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                          ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
}

void reloadMetadata()
{
    zvtest::reloadMetadata();
}

MessageRecorder::MessageRecorder()
{
    // A direct connection runs the slot inside the emit, so a question's answer is written through
    // the result pointer before the emitter goes on, and no event loop is needed.
    connect(systemUtils, &SystemUtils::showErrorMessageInGui, this, &MessageRecorder::error, Qt::DirectConnection);
    connect(systemUtils, &SystemUtils::showQuestionMessageInGui, this, &MessageRecorder::question,
            Qt::DirectConnection);
}

void MessageRecorder::error(QString text, QString informativeText, QString, QString, int, int)
{
    // A lone text is kept unchanged, so tests can look it up exactly; "a" with the informative
    // text "b" becomes "a|b".
    errors.append(informativeText.isEmpty() ? text : text + QLatin1Char('|') + informativeText);
}

void MessageRecorder::question(QString text, int *result, QString, QString, QString, QStringList, int, int, bool)
{
    questions.append(text);
    if (result)
        *result = answer;
}

} // namespace zvbizlogictest
