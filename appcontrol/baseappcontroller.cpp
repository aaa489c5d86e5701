#include "baseappcontroller.h"

#include "basebusinesslogic.h"
#include "businesslogichelper.h"
#include "datahelper.h"
#include "dbthreadpool.h"
#include "dbutils.h"
#include "dbutilsproxy.h"
#include "exportimporthelper.h"
#include "httprequest.h"
#include "log.h"
#include "logmask.h"
#include "objectdatahelper.h"
#include "objectdataunit.h"
#include "objecthelper.h"
#include "objecthelperproxy.h"
#include "optionvalues.h"
#include "objecttemplatehelper.h"
#include "queryexecutor.h"
#include "scripthelper.h"
#ifdef ZVAPPCONTROL_WITH_SECURITY
#include "securityhelper.h"
#endif
#include "systemutils.h"
#include "translator.h"
#include "translatorcore.h"
#include "translatorproxy.h"
#include "usersettings.h"
#include "usershelper.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTime>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

const QString activeUsersAlias = QStringLiteral("АктивныеПользователи");
// The alias "VersionChanged" carries for a change of the rights tables, and
// the users' table whose row of the session's user is followed.
const QString accessRightsAlias = QStringLiteral("ПраваДоступа");
const QString usersAlias = QStringLiteral("Пользователи");
const QString versionChanged = QStringLiteral("VersionChanged");
const QString disconnectedText = QStringLiteral("Вы были отключены от базы администратором");
const QString dbErrorText = QStringLiteral("Ошибка соединения с базой данных");
const QString dbErrorInformative =
    QStringLiteral("Проверьте параметры подключения к базе данных, имя и пароль пользователя");
const QString cancelledLog = QStringLiteral("BaseAppController::User cancelled login");
// How long a program's end waits for the database threads (a statement
// of another thread still running on the server, at most).
constexpr int endThreadsMsecs = 10000;

void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (systemUtils)
        systemUtils->showLogMessage(message);
    if (logSilentMode)
        return;
    switch (type) {
    case QtDebugMsg:
    case QtWarningMsg:
    case QtCriticalMsg:
    case QtInfoMsg:
        fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        fflush(stderr);
        break;
    case QtFatalMsg:
        fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        fflush(stderr);
        abort();
    }
}

void showCritical(const QString &text, const QString &informative, const QString &detailed)
{
    if (systemUtils)
        systemUtils->showErrorMessage(text, informative, detailed, QString(), 0, 3);
}

ObjectDataUnit *contentDataUnit(const QString &alias, const ObjectHelper::ObjectInfo &uniqueInfo)
{
    if (!objectHelper || !objectDataHelper)
        return nullptr;
    const ObjectHelper::ObjectInfo object = objectHelper->getObjectByAlias(
        alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
        ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    if (object.isEmpty())
        return nullptr;
    return objectDataHelper->getContentDataUnit(object, ObjectHelper::ObjectInfo(), uniqueInfo);
}

} // namespace

BaseAppController::BaseAppController(QString _platformVersion, QString _projectVersion, QString _organisation,
                                     QString _product, QString metaSchema, QObject *parent)
    : QObject(parent),
      platformVersion(_platformVersion),
      projectVersion(_projectVersion),
      organisation(_organisation),
      product(_product)
{
    qRegisterMetaType<int *>("int*");
    qRegisterMetaType<bool *>("bool*");
    qRegisterMetaType<QVariant *>("QVariant*");
    qRegisterMetaType<DBSerial>("DBSerial");

    activeUsersCheckTimer = new QTimer();
    notificationTimer = new QTimer();
    warningTimer = new QTimer();
    disconnectTimer = new QTimer();

    if (!systemUtils)
        systemUtils = new SystemUtils();
    if (!scriptHelper)
        createScriptHelper();
    if (!dbUtils)
        createDBUtils();
    if (!dataHelper)
        dataHelper = new DataHelper();
    if (!objectHelper)
        createObjectHelper(metaSchema);
    if (!objectDataHelper)
        createObjectDataHelper();
    if (!objectTemplateHelper)
        createObjectTemplateHelper();
    if (!businessLogicHelper)
        createBusinessLogicHelper();
    if (!usersHelper)
        usersHelper = new UsersHelper();
    if (!exportImportHelper) {
        // The plain helper: export and import always run on this machine.
        exportImportHelper = new ExportImportHelper();
        exportImportHelper->init();
    }
    systemUtils->setUserAppLocalDataDirPath(organisation, product);

    connect(dbUtils, &DBUtils::getLastConnectionErrorsSignal, this, &BaseAppController::getLastConnectionErrors);
    connect(dbUtils, &DBUtils::hasDuplicateConnectionSignal, this, &BaseAppController::hasDuplicateConnection);
    connect(systemUtils, &SystemUtils::isAppServerExistInAppController, this, &BaseAppController::isAppServerExist);
    connect(systemUtils, &SystemUtils::makeAppServerRequestInAppController, this,
            &BaseAppController::makeAppServerRequest);
    connect(activeUsersCheckTimer, &QTimer::timeout, this, [this] { activeUsersCheckTimeout(); });
    connect(dbUtils, &DBUtils::reconnectedDB, this, [this] { activeUsersCheckTimeout(); });
    connect(notificationTimer, &QTimer::timeout, this, [this] { activeUsersCheckTimeout(); });
    connect(warningTimer, &QTimer::timeout, this, [this] { activeUsersCheckTimeout(); });
    connect(disconnectTimer, &QTimer::timeout, this, [this] { activeUsersCheckTimeout(); });
}

BaseAppController::~BaseAppController()
{
    activeUsersDataUnit.clear();
}

// ---- start-up and shutdown -------------------------------------------------------

bool BaseAppController::init()
{
    if (logFileName.isEmpty())
        qInstallMessageHandler(messageHandler);
    appBusinessLogic = new BaseBusinessLogic(ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo(), QString());
    return true;
}

bool BaseAppController::initFinished()
{
    if (!registerActiveUser())
        return false;
    return executeSubscriptionsAfterAppInit();
}

bool BaseAppController::initFinishedRowLater()
{
    const QString event = QStringLiteral("event_after_app_init");
    const bool subscribed =
        objectHelper && !objectHelper->getSubscriptionsOfSubscriber(ObjectHelper::ObjectInfo(), event).isEmpty();
    if (!activeUserPrepared || subscribed)
        return initFinished();
    activeUserPending = true;
    return executeSubscriptionsAfterAppInit();
}

void BaseAppController::writePendingActiveUser()
{
    if (!activeUserPending)
        return;
    activeUserPending = false;
    registerActiveUser();
}

bool BaseAppController::executeSubscriptionsAfterAppInit()
{
    if (!appBusinessLogic)
        return true;
    ObjectPropertyList properties;
    return appBusinessLogic
               ->executeSubscriptions(ObjectHelper::ObjectInfo(), QStringList{QStringLiteral("event_after_app_init")},
                                      properties)
               .result == QLatin1String("SUCCESS");
}

bool BaseAppController::destroy()
{
    // The user refused to restore a lost connection: one quiet try for a
    // session of the end, so that the session's row and this program's
    // record locks go now (otherwise the locks are noted for the next
    // start, and lapse meanwhile).
    if (dbUtils)
        dbUtils->reopenForTheEnd(DBUtils::defaultConnectionName);
    // A session ended before its row was written (the window closed at
    // once) writes it first: its rows are as for any other session.
    writePendingActiveUser();
    activeUsersCheckTimer->stop();
    checkAndRefreshActiveUsersDictObjectDataUnit();
    if (activeUsersDataUnit && activeUserId != 0) {
        notificationTimer->stop();
        warningTimer->stop();
        disconnectTimer->stop();
        disconnect(dbUtils, &DBUtils::notification, this, &BaseAppController::notificationHandlerForActiveUsers);
        dbUtils->unsubscribeFromNotification(versionChanged, DBUtils::defaultConnectionName);
        const ObjectOperationResult result =
            ObjectDataHelper::deleteObjectInternal(activeUsersDataUnit->getDataPurpose(), activeUserId, true);
        if (result.result == QLatin1String("SUCCESS"))
            ZV_LOG(Log::Messages) << "BaseAppController::Delete active user: ID =" << activeUserId;
        else
            ZV_LOG(Log::Messages) << "BaseAppController::Not delete active user: ID =" << activeUserId;
        activeUserId = 0;
    }
    if (objectDataHelper)
        objectDataHelper->unlockCurrentTableItems();
    if (!appBusinessLogic)
        return true;
    ObjectPropertyList properties;
    return appBusinessLogic
               ->executeSubscriptions(ObjectHelper::ObjectInfo(),
                                      QStringList{QStringLiteral("event_before_app_destroy")}, properties)
               .result == QLatin1String("SUCCESS");
}

bool BaseAppController::destroyFinished()
{
    if (businessLogicHelper) {
        delete businessLogicHelper;
        businessLogicHelper = nullptr;
    }
    if (appBusinessLogic) {
        delete appBusinessLogic;
        appBusinessLogic = nullptr;
    }
    globalUserSettings.disconnectUser();
    if (dbUtils)
        dbUtils->closeDB(DBUtils::defaultConnectionName);
    return true;
}

bool BaseAppController::endThreads()
{
    // A connection's thread still running its event loop when the
    // application object goes meets that object half destroyed: the host
    // crashed now and then at its orderly end, after its last log line.
    return !dbThreadPool || dbThreadPool->endThreads(endThreadsMsecs);
}

void BaseAppController::execAction(QString action, QVariantMap params)
{
    ZV_LOG(Log::Messages) << "BaseAppController::Exec action" << action << params;
}

void BaseAppController::exit(bool isShowExitDialog)
{
    Q_UNUSED(isShowExitDialog)
    QCoreApplication::exit(0);
}

// ---- settings and small operations -------------------------------------------------

bool BaseAppController::checkSettings()
{
    return !globalProjectSettings.getDbDriver().isEmpty() && !globalProjectSettings.getDbDatabaseName().isEmpty()
           && globalProjectSettings.getDbPort() > 0 && !globalProjectSettings.getDbHostName().isEmpty();
}

void BaseAppController::loadSettings(QString name)
{
    globalProjectSettings.loadSettings(organisation, product, name);
}

void BaseAppController::setGlobalVariables()
{
    systemUtils->setGlobalVariable(QStringLiteral("platformVersion"), platformVersion);
    systemUtils->setGlobalVariable(QStringLiteral("metaDataVersion"), projectVersion);
    systemUtils->setGlobalVariable(QStringLiteral("organization"), organisation);
    systemUtils->setGlobalVariable(QStringLiteral("product"), product);
    systemUtils->setGlobalVariable(QStringLiteral("projectName"), currentProjectSettingsName);
}

bool BaseAppController::connectToDB(QVariantMap *errors)
{
    QString errorText;
    if (dbUtils->openDB(newUser.userName, newUser.password, errorText, DBUtils::defaultConnectionName)) {
        globalProjectSettings.setDbUserName(newUser.userName);
        globalProjectSettings.setDbPassword(newUser.password);
        return true;
    }
    if (errors) {
        errors->insert(QStringLiteral("text"), dbErrorText);
        errors->insert(QStringLiteral("informativeText"), dbErrorInformative);
        errors->insert(QStringLiteral("detailedText"), errorText);
        return false;
    }
    showCritical(dbErrorText, dbErrorInformative, errorText);
    return false;
}

bool BaseAppController::reconnectToDB()
{
    // The settings now name another database: it is tried on a connection
    // of its own first, so a refused switch leaves the open connection as
    // it was and working (no statement of the program meets a closed
    // default connection and tries to reopen it).
    if (dbUtils->isConnected(DBUtils::defaultConnectionName)) {
        const QString checkError = dbUtils->checkDB(
            globalProjectSettings.getDbDriver(), globalProjectSettings.getDbHostName(),
            globalProjectSettings.getDbPort(), globalProjectSettings.getDbDatabaseName(), newUser.userName,
            newUser.password);
        if (!checkError.isEmpty()) {
            ZV_LOG(Log::ErrorMessages) << "BaseAppController::Reconnect refused, the connection stays"
                                       << globalProjectSettings.getDbDatabaseName();
            showCritical(dbErrorText, dbErrorInformative, checkError);
            return false;
        }
        dbUtils->closeDB(DBUtils::defaultConnectionName);
    }
    return connectToDB(nullptr);
}

bool BaseAppController::selectUser() { return true; }

bool BaseAppController::connectUser()
{
    globalUserSettings.connectUser(newUser, organisation, product);
    return true;
}

UserInfo BaseAppController::getOSUser()
{
    UserInfo user;
    const HostInfo host = globalProjectSettings.getHost();
    user.appName = host.userName;
    user.userName = host.userName;
    return user;
}

void BaseAppController::setAppUsers(QStringList users, QVariantMap params)
{
    Q_UNUSED(params)
    appUsers = users;
}

UserInfo BaseAppController::getNewUser(bool showDatabaseList, bool showLoginAndPassword)
{
    Q_UNUSED(showDatabaseList)
    Q_UNUSED(showLoginAndPassword)
    return newUser;
}

UserInfo BaseAppController::getCurrentUser() { return currentUser; }

void BaseAppController::setCurrentUser(UserInfo user) { currentUser = user; }

bool BaseAppController::enableSecurity() { return false; }
bool BaseAppController::enableDebugMode() { return false; }
bool BaseAppController::enableUseScriptsFromFiles() { return true; }
bool BaseAppController::enableCheckLastConnectionErrors() { return true; }

QObject *BaseAppController::getObjectByObjectName(QString objectName)
{
    const QList<QObject *> helpers{scriptHelper,       dbUtils,           objectHelper,         objectTranslator,
                                   objectDataHelper,   queryExecutor,     objectTemplateHelper, businessLogicHelper};
    for (QObject *helper : helpers) {
        if (helper && helper->objectName() == objectName)
            return helper;
    }
    return nullptr;
}

// ---- database opening ----------------------------------------------------------------

void BaseAppController::prepareForOpenDB() {}

bool BaseAppController::canConnectToDB() { return true; }

bool BaseAppController::openDB()
{
    const QString mode = globalProjectSettings.getModeAuthorization().isEmpty()
                             ? QStringLiteral("db")
                             : globalProjectSettings.getModeAuthorization();
    const QString loginServerAddr = globalProjectSettings.getLoginServerAddr();
    auto storedCredentials = [this] {
        newUser.userName = globalProjectSettings.getDbUserName();
        newUser.appName = globalProjectSettings.getDbUserName();
        newUser.password = globalProjectSettings.getDbPassword();
    };
    const bool haveStored =
        !globalProjectSettings.getDbUserName().isEmpty() && !globalProjectSettings.getDbPassword().isEmpty();

    if (mode == QLatin1String("db")) {
        prepareForOpenDB();
        if (haveStored) {
            storedCredentials();
            newUser = getNewUser(true, false);
            if (newUser.appName.isEmpty()) {
                ZV_LOG(Log::ErrorMessages) << cancelledLog;
                return false;
            }
            storedCredentials();
        } else {
            newUser.clear();
            newUser = getNewUser(true, true);
            if (newUser.appName.isEmpty()) {
                ZV_LOG(Log::ErrorMessages) << cancelledLog;
                return false;
            }
            return true;
        }
    } else if (mode == QLatin1String("app")) {
        if (!loginServerAddr.isEmpty()) {
            QStringList users;
            QVariantMap params;
            usersHelper->getUsers(loginServerAddr, users, params);
            // A server that hides its list answers with no login: the user
            // types his own. No answer at all is the failure.
            const bool listHidden = params.value(QStringLiteral("hideUserList")).toBool();
            if (users.isEmpty() && !listHidden) {
                showCritical(QStringLiteral("Ошибка соединения с сервером авторизации"),
                             QStringLiteral("Проверьте параметры подключения к серверу авторизации"),
                             QStringLiteral("Сервер авторизации по адресу %1 не отвечает").arg(loginServerAddr));
                ZV_LOG(Log::ErrorMessages) << "BaseAppController::Can't get users when in authorization mode" << mode;
                const QVariantMap error = usersHelper->getLastErrorMap();
                if (!error.isEmpty())
                    showCritical(error.value(QStringLiteral("text")).toString(),
                                 error.value(QStringLiteral("informativeText")).toString(),
                                 error.value(QStringLiteral("detailedText")).toString());
                return false;
            }
            setAppUsers(users, params);
            do {
                newUser.clear();
                newUser = getNewUser(false, true);
                if (newUser.appName.isEmpty()) {
                    ZV_LOG(Log::ErrorMessages) << cancelledLog;
                    return false;
                }
            } while (newUser.id == 0);
            usersHelper->close(loginServerAddr);
            // A login server that hands out no database account leaves the
            // connection to the account of this program's own settings (over
            // a local socket, a host that is a directory, the server may know
            // that account by the peer's and need no password).
            if (newUser.userName.isEmpty()
                && (haveStored
                    || (!globalProjectSettings.getDbUserName().isEmpty()
                        && globalProjectSettings.getDbHostName().startsWith(QLatin1Char('/'))))) {
                newUser.userName = globalProjectSettings.getDbUserName();
                newUser.password = globalProjectSettings.getDbPassword();
            }
        } else if (haveStored
                   || (!globalProjectSettings.getDbUserName().isEmpty()
                       && globalProjectSettings.getDbHostName().startsWith(QLatin1Char('/')))) {
            // The program's own database account; over a local socket (a
            // host that is a directory) the server may know the user by the
            // peer's account and need no password.
            storedCredentials();
        }
        prepareForOpenDB();
    } else if (mode == QLatin1String("os")) {
        prepareForOpenDB();
        newUser = getOSUser();
        newUser = getNewUser(true, false);
        if (newUser.appName.isEmpty()) {
            ZV_LOG(Log::ErrorMessages) << cancelledLog;
            return false;
        }
        newUser = getOSUser();
    }

    if (newUser.userName.isEmpty()) {
        showCritical(dbErrorText, dbErrorInformative, QStringLiteral("Имя пользователя не выбрано"));
        return false;
    }
    if (canConnectToDB())
        return connectToDB(nullptr);
    return true;
}

// ---- active users ------------------------------------------------------------------------

QDateTime BaseAppController::serverDateTime()
{
    return dbUtils ? dbUtils->getServerDateTime().toDateTime() : QDateTime();
}

void BaseAppController::checkAndRefreshActiveUsersDictObjectDataUnit()
{
    // The session's own row is the program's bookkeeping, kept whatever
    // rights the user's roles have on the dictionary: a unit of its own (not
    // the one an administrator's list shows) reads it without the access
    // conditions, and the writes of this session's row (and of no other) go
    // to the data helper's own statements in privileged mode, past the
    // guarded entries that would translate them under the user's rights.
    if (!activeUsersDataUnit) {
        activeUsersDataUnit = contentDataUnit(activeUsersAlias, ObjectHelper::ObjectInfo(QStringLiteral("ForSession")));
        if (activeUsersDataUnit)
            activeUsersDataUnit->setPrivilegeMode(true);
    }
    if (activeUsersDataUnit && !activeUsersDataUnit->isRefreshed())
        activeUsersDataUnit->refresh(false);
}

void BaseAppController::checkAndRefreshUserLogDictObjectDataUnitForQueries()
{
    if (!userLogDataUnit)
        userLogDataUnit = contentDataUnit(QStringLiteral("ЖурналДействийПользователей"),
                                          ObjectHelper::ObjectInfo(QStringLiteral("forQueries")));
    if (userLogDataUnit && !userLogDataUnit->isRefreshed())
        userLogDataUnit->refresh(false);
}

ObjectDataUnit *BaseAppController::getUserLogDataUnit() const
{
    return userLogDataUnit.data();
}

namespace {

// The client address of the default connection as the server sees it; a
// connection through the local socket has none: a session of this machine
// all the same. False when the read failed.
bool readClientAddress(QString *address)
{
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("NATIVE SELECT inet_client_addr from inet_client_addr()"), QueryExecutor::QueryParams(1, 1),
        true, QueryBindValueList(), QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    if (!result.result)
        return false;
    address->clear();
    if (!result.isEmpty())
        *address = result.getRecordValue(0, result.records.first()).toString();
    if (address->isEmpty())
        *address = QStringLiteral("local");
    return true;
}

} // namespace

void BaseAppController::prepareActiveUser()
{
    activeUserPrepared = false;
    versionChangesListened = false;
    if (objectDataHelper)
        objectDataHelper->unlockOldTableItems();
    if (queryExecutor && readClientAddress(&preparedClientAddress))
        activeUserPrepared = true;
    // The session's row is followed through "VersionChanged" once it is
    // written; the LISTEN goes now on the connection an application login
    // keeps (a database or system login makes the user's own at the press).
    // The handler is connected with the row, so nothing is handled sooner.
    if (activeUserPrepared && loginKeepsItsConnection())
        versionChangesListened = dbUtils->subscribeToNotification(versionChanged, DBUtils::defaultConnectionName);
}

bool BaseAppController::loginKeepsItsConnection() const
{
    return globalProjectSettings.getModeAuthorization() == QLatin1String("app")
           && !(systemUtils && systemUtils->isAppServerExist());
}

bool BaseAppController::registerActiveUser()
{
    const bool prepared = activeUserPrepared;
    activeUserPrepared = false;
    const bool listened = prepared && versionChangesListened;
    versionChangesListened = false;
    if (objectDataHelper && !prepared)
        objectDataHelper->unlockOldTableItems();
    checkAndRefreshActiveUsersDictObjectDataUnit();
    if (!activeUsersDataUnit)
        return true;

    QString address = preparedClientAddress;
    if (!prepared && !readClientAddress(&address))
        return false;

    const HostInfo host = globalProjectSettings.getHost();
    ObjectDataUnit *unit = activeUsersDataUnit;
    unit->setDataItemsCount(1, true);
    unit->setObjectFieldValue(QStringLiteral("Наименование"), host.userName, 0);
    unit->setObjectFieldValue(QStringLiteral("Пользователь"),
                              QVariant::fromValue<quint64>(globalProjectSettings.getUser().id), 0);
    unit->setObjectFieldValue(QStringLiteral("ИмяУзла"), host.hostName, 0);
    unit->setObjectFieldValue(QStringLiteral("АдресУзла"), address, 0);
    unit->setObjectFieldValue(QStringLiteral("ВремяПоследнегоОбновления"), QVariant(), 0);
    unit->setObjectFieldValue(QStringLiteral("ВремяОтключения"), QVariant(), 0);
    unit->setObjectFieldValue(QStringLiteral("СообщениеДляУведомления"), QString(), 0);
    unit->setObjectFieldValue(QStringLiteral("ПредупредитьЗа"), QVariant(), 0);
    unit->setObjectFieldValue(QStringLiteral("ТекстПредупреждения"), QString(), 0);
    unit->setObjectFieldValue(QStringLiteral("ВремяУведомления"), QVariant(), 0);
    quint64 id = 0;
    const ObjectOperationResult inserted =
        ObjectDataHelper::insertObjectInternal(unit->getDataPurpose(), id, unit->getObjectFieldsWithValues(0), true);
    if (inserted.result == QLatin1String("SUCCESS")) {
        activeUserId = id;
        ZV_LOG(Log::Messages) << "BaseAppController::Init active user: ID = " << activeUserId;
        sessionAccount = readAccount(globalProjectSettings.getUser().id);
        accountEnded = false;
        connect(dbUtils, &DBUtils::notification, this, &BaseAppController::notificationHandlerForActiveUsers,
                Qt::UniqueConnection);
        if (!listened)
            dbUtils->subscribeToNotification(versionChanged, DBUtils::defaultConnectionName);
        activeUsersCheckTimer->start();
    } else {
        ZV_LOG(Log::Messages) << "BaseAppController::Not init active user";
    }
    return true;
}

bool BaseAppController::activeUserRowThere(bool *read)
{
    *read = false;
    DataHelper::DataUnit *dataUnit = activeUsersDataUnit ? activeUsersDataUnit->getDataUnit() : nullptr;
    if (!queryExecutor || !dataUnit)
        return false;
    // The platform's own read (privileged), without a message of its own:
    // whatever failed was told by the reconnection already.
    const QueryExecutor::QueryResult result = queryExecutor->execQuery(
        QStringLiteral("SELECT COUNT(*) AS Количество FROM %1.%2 AS %2 WHERE %2.%3 = :currentActiveUserID")
            .arg(dataUnit->tableTypeMetaAlias, dataUnit->tableMetaAlias, dataUnit->tableIdMetaAlias),
        QueryExecutor::QueryParams(1, 1), true,
        QueryBindValueList{
            QueryBindValue(QStringLiteral("currentActiveUserID"), QVariant::fromValue<quint64>(activeUserId))},
        QueryBindValueList(), false, false, DBUtils::defaultConnectionName);
    if (!result.result || result.isEmpty())
        return false;
    *read = true;
    return result.getRecordValue(0).toInt() > 0;
}

void BaseAppController::activeUsersCheckTimeout(bool isNotificationProcessing)
{
    if (dbUtils->isReconnecting(DBUtils::defaultConnectionName))
        return;
    checkAndRefreshActiveUsersDictObjectDataUnit();
    if (!activeUsersDataUnit) {
        activeUsersCheckTimer->stop();
        return;
    }
    ObjectDataUnit *unit = activeUsersDataUnit;
    // Only the fields a check changes are written back: the others are the
    // administrator's (a disconnection time, a message set meanwhile), and
    // written back as read they would undo what he changed since.
    auto updateRow = [this, unit](const QStringList &changed) {
        QList<FieldInfo> written;
        for (const FieldInfo &field : unit->getObjectFieldsWithValues(0))
            if (changed.contains(field.fieldMetaAlias))
                written.append(field);
        ObjectDataHelper::updateObjectInternal(unit->getDataPurpose(), activeUserId, written, true);
    };
    auto show = [](const QString &text) {
        if (systemUtils)
            systemUtils->showInformationMessage(text, QString(), QString(), QString(), 0);
    };

    if (!systemUtils->getGlobalVariable(QStringLiteral("updatingDB")).toBool()) {
        unit->refresh(QStringList{QStringLiteral("АктивныеПользователи.Код = :currentActiveUserID")},
                      QueryBindValueList{QueryBindValue(QStringLiteral("currentActiveUserID"),
                                                        QVariant::fromValue<quint64>(activeUserId))},
                      QStringList(), QStringList(), QStringList(), true);
        if (unit->getDataItemsCount() == 0) {
            // A refresh that could not read the row (the database down, the
            // session being opened again, a lost transaction on it) is no
            // removal: the check waits for the database, the statements'
            // own reconnection brings the session back, and the next round
            // goes on. Only a row that a read finds gone ends the session.
            bool read = false;
            const bool there = activeUserRowThere(&read);
            if (!read) {
                ZV_LOG(Log::ErrorMessages)
                    << "BaseAppController::Active user's row not read, the check waits for the database: ID ="
                    << activeUserId;
                return;
            }
            if (there)
                return;
            if (activeUsersCheckTimer->isActive()) {
                activeUsersCheckTimer->stop();
                ZV_LOG(Log::Messages) << "BaseAppController::Disconnect user";
                show(disconnectedText);
                QCoreApplication::exit(0);
                return;
            }
        } else {
            const QDateTime now = serverDateTime();
            const QDateTime disconnectAt = unit->getObjectFieldValue(QStringLiteral("ВремяОтключения"), 0).toDateTime();
            const QString message = unit->getObjectFieldValue(QStringLiteral("СообщениеДляУведомления"), 0).toString();
            const QTime lead = unit->getObjectFieldValue(QStringLiteral("ПредупредитьЗа"), 0).toTime();
            const QString warning = unit->getObjectFieldValue(QStringLiteral("ТекстПредупреждения"), 0).toString();
            const QDateTime notifyAt = unit->getObjectFieldValue(QStringLiteral("ВремяУведомления"), 0).toDateTime();

            if (!message.isEmpty()) {
                if (notifyAt.isNull()) {
                    notificationTimer->stop();
                    show(message);
                    unit->setObjectFieldValue(QStringLiteral("СообщениеДляУведомления"), QString(), 0);
                    updateRow({QStringLiteral("СообщениеДляУведомления")});
                } else if (now < notifyAt) {
                    notificationTimer->start(int(qMin<qint64>(now.msecsTo(notifyAt), INT_MAX)));
                } else {
                    notificationTimer->stop();
                    show(message);
                    unit->setObjectFieldValue(QStringLiteral("СообщениеДляУведомления"), QString(), 0);
                    unit->setObjectFieldValue(QStringLiteral("ВремяУведомления"), QVariant(), 0);
                    updateRow({QStringLiteral("СообщениеДляУведомления"), QStringLiteral("ВремяУведомления")});
                }
            }

            if (warning.isEmpty() || disconnectAt.isNull()) {
                warningTimer->stop();
            } else {
                // A warning without a lead time is due at the disconnection itself.
                const int leadSeconds = lead.isValid() ? lead.hour() * 3600 + lead.minute() * 60 + lead.second() : 0;
                const QDateTime warnAt = now.addSecs(leadSeconds);
                if (warnAt < disconnectAt) {
                    warningTimer->start(int(qMin<qint64>(warnAt.msecsTo(disconnectAt), INT_MAX)));
                } else {
                    warningTimer->stop();
                    show(warning);
                    unit->setObjectFieldValue(QStringLiteral("ТекстПредупреждения"), QString(), 0);
                    unit->setObjectFieldValue(QStringLiteral("ПредупредитьЗа"), QVariant(), 0);
                    updateRow({QStringLiteral("ТекстПредупреждения"), QStringLiteral("ПредупредитьЗа")});
                }
            }

            // The account is asked at every round too: a change that no
            // notification told (a project whose users' table announces
            // nothing, a notification lost with a connection) ends the
            // session at the latest one period later.
            if (!isNotificationProcessing && accountChanged(false))
                return;
            if (disconnectAt.isNull() || now < disconnectAt) {
                if (disconnectAt.isNull())
                    disconnectTimer->stop();
                else
                    disconnectTimer->start(int(qMin<qint64>(now.msecsTo(disconnectAt), INT_MAX)));
                if (!isNotificationProcessing) {
                    // The heartbeat goes typed, one instant whatever the
                    // zone of the program and of the session.
                    unit->setObjectFieldValue(QStringLiteral("ВремяПоследнегоОбновления"), now, 0);
                    updateRow({QStringLiteral("ВремяПоследнегоОбновления")});
                }
            } else {
                activeUsersCheckTimer->stop();
                disconnectTimer->stop();
                if (disconnectAt.isValid()) {
                    if (!unit->isRefreshed())
                        unit->refresh(false);
                    const ObjectOperationResult deleted =
                        ObjectDataHelper::deleteObjectInternal(unit->getDataPurpose(), activeUserId, true);
                    if (deleted.result == QLatin1String("SUCCESS")) {
                        ZV_LOG(Log::Messages) << "BaseAppController::Delete active user: ID =" << activeUserId;
                        show(disconnectedText);
                    } else {
                        ZV_LOG(Log::Messages) << "BaseAppController::Not delete active user: ID =" << activeUserId;
                    }
                }
                QCoreApplication::exit(0);
                return;
            }
        }
    }

    const QVariant option =
        objectHelper ? objectHelper->getOptionValue(QStringLiteral("ТаймаутОбновленияАктивныеПользователи"), QVariant())
                     : QVariant();
    // 0, a negative value or a text would make the check run without a
    // pause or stop it: the default period then, and the log says so.
    bool unusable = false;
    const int interval = zvoptionvalues::activeUsersCheckInterval(option, &unusable);
    if (unusable)
        ZV_LOG(Log::ErrorMessages) << "BaseAppController::Option ТаймаутОбновленияАктивныеПользователи is no positive "
                                      "whole number of milliseconds:"
                                   << option.toString() << "- the check runs every" << interval << "ms";
    activeUsersCheckTimer->start(interval);
}

BaseAppController::AccountState BaseAppController::readAccount(quint64 userId)
{
    AccountState account;
    account.userId = userId;
    if (!queryExecutor || userId == 0)
        return account;
    bool hasFrom = false;
    bool hasTill = false;
    if (objectTranslator) {
        const DBTablePointer table = objectTranslator->getDBTable(usersAlias);
        if (!table)
            return account;
        hasFrom = table->containsField(QStringLiteral("АктивенС"));
        hasTill = table->containsField(QStringLiteral("АктивенПо"));
    }
    QStringList fields{QStringLiteral("Пароль"), QStringLiteral("Соль")};
    if (hasFrom)
        fields << QStringLiteral("АктивенС");
    if (hasTill)
        fields << QStringLiteral("АктивенПо");
    QStringList columns;
    for (const QString &field : qAsConst(fields))
        columns << QStringLiteral("Пользователи.%1 AS %1").arg(field);
    QueryExecutor::QueryResult row;
    {
        // The platform's own read (privileged): the digest and the salt go
        // into a fingerprint, never further.
        const UsersSecretsReading secrets;
        row = queryExecutor->execQuery(
            QStringLiteral("SELECT %1 FROM Справочник.Пользователи AS Пользователи WHERE Пользователи.Код = :userId")
                .arg(columns.join(QStringLiteral(", "))),
            QueryExecutor::QueryParams(3, fields), true,
            QueryBindValueList{QueryBindValue(QStringLiteral("userId"), QVariant::fromValue<quint64>(userId))},
            QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    }
    if (!row.result)
        return account;
    const QueryExecutor::QueryResult roles = queryExecutor->execQuery(
        QStringLiteral("NATIVE SELECT count(*) FROM s_service.access_roles_user_rel WHERE id_user = :userId"),
        QueryExecutor::QueryParams(1, 1), true,
        QueryBindValueList{QueryBindValue(QStringLiteral("userId"), QVariant::fromValue<quint64>(userId))},
        QueryBindValueList(), true, false, DBUtils::defaultConnectionName);
    if (!roles.result || roles.isEmpty())
        return account;
    account.read = true;
    account.roles = roles.getRecordValue(0, roles.records.first()).toInt();
    if (row.isEmpty())
        return account;
    const QVariant record = row.records.first();
    account.exists = true;
    QCryptographicHash print(QCryptographicHash::Sha256);
    print.addData(row.getRecordValue(QStringLiteral("Пароль"), record).toString().toUtf8());
    print.addData("\x1f", 1);
    print.addData(row.getRecordValue(QStringLiteral("Соль"), record).toString().toUtf8());
    account.passwordPrint = print.result();
    if (hasFrom)
        account.activeFrom = row.getRecordValue(QStringLiteral("АктивенС"), record).toDateTime();
    if (hasTill)
        account.activeTill = row.getRecordValue(QStringLiteral("АктивенПо"), record).toDateTime();
    return account;
}

QString BaseAppController::accountEndReason()
{
    if (!sessionAccount.read || !sessionAccount.exists)
        return QString();
    // The session's own user, whoever the program acts as meanwhile (a
    // task's scripts run as their setting's author).
    const AccountState now = readAccount(sessionAccount.userId);
    if (!now.read)
        return QString();
    if (!now.exists)
        return QStringLiteral("the user is deleted");
    if (sessionAccount.roles > 0 && now.roles == 0)
        return QStringLiteral("the user holds no role");
    // The password a session of mode "app" logged in with.
    if (globalProjectSettings.getModeAuthorization() == QLatin1String("app")
        && now.passwordPrint != sessionAccount.passwordPrint)
        return QStringLiteral("the user's password is changed");
    if (now.activeFrom.isValid() || now.activeTill.isValid()) {
        const QDateTime server = serverDateTime();
        if (server.isValid() && now.activeTill.isValid() && now.activeTill < server)
            return QStringLiteral("the user's validity window has closed");
        if (server.isValid() && now.activeFrom.isValid() && server < now.activeFrom)
            return QStringLiteral("the user's validity window has not begun");
    }
    return QString();
}

bool BaseAppController::accountChanged(bool reloadRights)
{
    if (accountEnded)
        return true;
    const QString reason = accountEndReason();
    if (!reason.isEmpty()) {
        // Ended as the session of a deleted user is: the message, and the
        // program's end, which lets the session's row go. His rights go
        // first: the message is a modal box under which the program's
        // timers and a list's refresh still run, and none of their
        // statements may pass as his any more.
        ZV_LOG(Log::Messages) << "BaseAppController::Disconnect user:" << reason;
        accountEnded = true;
        activeUsersCheckTimer->stop();
        notificationTimer->stop();
        warningTimer->stop();
        disconnectTimer->stop();
#ifdef ZVAPPCONTROL_WITH_SECURITY
        if (securityHelper) {
            securityHelper->withdrawAccessInfo();
            if (objectTranslator)
                objectTranslator->setAccessFromRows(globalProjectSettings.getUser().id, false,
                                                    Translator::AccessEntityRows());
        }
#endif
        if (systemUtils)
            systemUtils->showInformationMessage(disconnectedText, QString(), QString(), QString(), 0);
        QCoreApplication::exit(0);
        return true;
    }
    if (!reloadRights)
        return false;
#ifdef ZVAPPCONTROL_WITH_SECURITY
    // The rights as the login reads them: the security helper's, handed to
    // the translator (its own read with an application server).
    if (securityHelper) {
        ZV_LOG(Log::SecurityMessages) << "BaseAppController::Rights changed: the user's rights are read again";
        securityHelper->reloadAccessInfo();
        if (objectTranslator
            && ((systemUtils && systemUtils->isAppServerExist())
                || !securityHelper->shareAccessWithTranslator(objectTranslator)))
            objectTranslator->setAccessOn();
    }
#endif
    return false;
}

void BaseAppController::notificationHandlerForActiveUsers(QString name, QSqlDriver::NotificationSource source,
                                                          QVariantMap payload)
{
    Q_UNUSED(source)
    if (activeUserId == 0 || accountEnded || name != versionChanged)
        return;
    const QString alias = payload.value(QStringLiteral("alias")).toString();
    const quint64 userRow = payload.value(QStringLiteral("id_record")).toULongLong();
    if (alias == accessRightsAlias
        || (alias == usersAlias
            && (userRow == sessionAccount.userId || userRow == globalProjectSettings.getUser().id))) {
        accountChanged(true);
        return;
    }
    const QString operation = payload.value(QStringLiteral("operation")).toString();
    if (operation != QLatin1String("UPDATE") && operation != QLatin1String("DELETE"))
        return;
    if (payload.value(QStringLiteral("alias")).toString() != activeUsersAlias)
        return;
    if (payload.value(QStringLiteral("id_record")).toULongLong() != activeUserId)
        return;
    disconnect(dbUtils, &DBUtils::notification, this, &BaseAppController::notificationHandlerForActiveUsers);
    activeUsersCheckTimeout(true);
    connect(dbUtils, &DBUtils::notification, this, &BaseAppController::notificationHandlerForActiveUsers,
            Qt::UniqueConnection);
}

void BaseAppController::hasDuplicateConnection(DBSerial userId, bool *result)
{
    const QString option = QStringLiteral("ЗапрещенаОдновременнаяАвторизация");
    if (userId == 0 || !result || !objectHelper || !objectHelper->haveOption(option)
        || !objectHelper->getOptionValue(option, QVariant()).toBool())
        return;
    checkAndRefreshActiveUsersDictObjectDataUnit();
    if (!activeUsersDataUnit)
        return;
    activeUsersDataUnit->refresh(
        QStringList{QStringLiteral("АктивныеПользователи.Пользователь = :userId"),
                    QStringLiteral("АктивныеПользователи.ВремяПоследнегоОбновления > :dateTime"),
                    QStringLiteral("АктивныеПользователи.ИмяУзла != :hostAddress")},
        QueryBindValueList{QueryBindValue(QStringLiteral("userId"), QVariant::fromValue<quint64>(userId)),
                           QueryBindValue(QStringLiteral("dateTime"), serverDateTime().addSecs(-150)),
                           QueryBindValue(QStringLiteral("hostAddress"), globalProjectSettings.getHost().hostName)},
        QStringList(), QStringList(), QStringList(), true);
    if (activeUsersDataUnit->getDataItemsCount() > 0)
        *result = true;
}

void BaseAppController::getLastConnectionErrors(QString hostName, int *attempts)
{
    // The failures recorded for the machine they came from: this one's own
    // (no name given), or a remote client's, which a login server writes
    // under the client's address.
    const QString source = hostName.isEmpty() ? globalProjectSettings.getHost().hostName : hostName;
    if (!attempts || !enableCheckLastConnectionErrors())
        return;
    if (!queryExecutor)
        return;
    // One read of the window's rows of that machine, oldest first: the
    // login's own bookkeeping, so privileged (whoever is logged in, and
    // before anybody is, every row counts). The user log's table comes from
    // the translator's tables, so nothing is described afresh before the
    // stored object cache is loaded. Only the platform writes the log (no
    // user may, zvmetaquery::isPlatformWrittenTable), every row stamped with
    // the database's clock; a row dated after that clock is none of the
    // login's and counts for nothing (a few seconds allow for the clock
    // read here being older than a row just written).
    if (!objectTranslator)
        createTranslator(false);
    // The reading the rest of the login check takes as well (the user's
    // active dates): one read of the server's clock for the check.
    const QDateTime server = UsersHelper::serverNow();
    // The moments go as ISO texts with their zone (UTC): the column holds
    // moments with a zone, so the server reads them as the same instants,
    // and the statement goes as one (a moment bound as such is prepared:
    // PREPARE, EXECUTE and DEALLOCATE).
    const auto moment = [](const QDateTime &time) { return time.toUTC().toString(Qt::ISODateWithMs); };
    const QueryExecutor::QueryResult rows = queryExecutor->execQuery(
        QStringLiteral("SELECT Журнал.Действие AS Действие FROM Справочник.ЖурналДействийПользователей AS Журнал "
                       "WHERE Журнал.ДатаИВремя > :dateTime AND Журнал.ДатаИВремя <= :serverNow "
                       "AND Журнал.ИмяУзла = :localHostName "
                       "ORDER BY Журнал.ДатаИВремя ASC NULLS FIRST, Журнал.Код ASC"),
        QueryExecutor::QueryParams(3, QStringList{QStringLiteral("Действие")}), true,
        QueryBindValueList{QueryBindValue(QStringLiteral("dateTime"), moment(server.addSecs(-180))),
                           QueryBindValue(QStringLiteral("serverNow"), moment(server.addSecs(5))),
                           QueryBindValue(QStringLiteral("localHostName"), source)},
        QueryBindValueList(), false, false, DBUtils::defaultConnectionName);
    if (!rows.result)
        return;
    // The failures since the last login of the window count.
    int count = 0;
    for (const QVariant &row : rows.records) {
        const QString action = rows.getRecordValue(QStringLiteral("Действие"), row).toString();
        if (action == QStringLiteral("Вход в систему"))
            count = 0;
        else if (action == QStringLiteral("Ошибка входа в систему"))
            ++count;
    }
    *attempts = count;
}

// ---- application server ---------------------------------------------------------------------

namespace {
// The wait for one answer of the application server, and the answer's
// bounds on the wire, once expanded and in values: a value costs some fifty
// bytes as a variant, so the values bound the memory of a few bytes each
// that a compressed answer expands to.
const int defaultAppServerTimeoutMs = 120000;
const qint64 defaultAppServerMaxAnswer = qint64(64) * 1024 * 1024;
const qint64 defaultAppServerMaxExpanded = qint64(64) * 1024 * 1024;
const qint64 defaultAppServerMaxElements = HttpRequest::DefaultMaxAnswerElements;
int appServerRequestTimeoutMs = defaultAppServerTimeoutMs;
qint64 appServerMaxAnswerBytes = defaultAppServerMaxAnswer;
qint64 appServerMaxExpandedBytes = defaultAppServerMaxExpanded;
qint64 appServerMaxElements = defaultAppServerMaxElements;
} // namespace

void BaseAppController::setAppServerLimits(int timeoutMs, qint64 maxAnswerBytes, qint64 maxExpandedBytes,
                                           qint64 maxElements)
{
    appServerRequestTimeoutMs = timeoutMs > 0 ? timeoutMs : defaultAppServerTimeoutMs;
    appServerMaxAnswerBytes = maxAnswerBytes > 0 ? maxAnswerBytes : defaultAppServerMaxAnswer;
    appServerMaxExpandedBytes = maxExpandedBytes > 0 ? maxExpandedBytes : defaultAppServerMaxExpanded;
    appServerMaxElements = maxElements > 0 ? maxElements : defaultAppServerMaxElements;
}

void BaseAppController::isAppServerExist(bool *result)
{
    if (result)
        *result = !globalProjectSettings.getAppServerUrl().isEmpty();
}

bool BaseAppController::makeAppServerRequest(QObject *object, QString method, QVariantMap params, QVariant *result)
{
    if (globalProjectSettings.getAppServerUrl().isEmpty()) {
        QVariant value;
        if (!object || !systemUtils->execMethod(object, method, Q_ARG(QVariantMap, params), Q_RETURN_ARG(QVariant, value)))
            return false;
        if (result)
            *result = value;
        return true;
    }
    QVariantMap request;
    request.insert(QStringLiteral("on"), object ? object->objectName() : QString());
    request.insert(QStringLiteral("m"), method);
    request.insert(QStringLiteral("p"), params);
    request.insert(QStringLiteral("u"), globalProjectSettings.getAppUuid());
    request.insert(QStringLiteral("n"), globalProjectSettings.getNextRequestNumber());
    request.insert(QStringLiteral("c"), 1);
    const QString requestText = systemUtils->variantMapToJson(request, true);
    ZV_LOG(Log::NetCoreCommands) << "BaseAppController::Sending request" << request.value(QStringLiteral("n"));
    // Bounded, and without the values of secret fields.
    ZV_LOG(Log::NetFullCommands) << "BaseAppController::Request" << zvnet::logExcerpt(requestText, 4096);

    HttpRequest http(globalProjectSettings.getAppServerUrl());
    const QString server = HttpRequest::serverName(QUrl(globalProjectSettings.getAppServerUrl(), QUrl::TolerantMode));
    const QString service = globalProjectSettings.getKerberosServiceName();
    if (!service.isEmpty())
        http.setUseKerberos(true, service);
    // A server that never answers ends the wait after the time-out, and an
    // answer is taken up to its bounds, in bytes before and after its
    // expansion and in values before it becomes variants.
    http.setTimeout(appServerRequestTimeoutMs);
    http.setMaxAnswerSize(appServerMaxAnswerBytes);
    http.setMaxAnswerElements(appServerMaxElements);
    http.addParam(QStringLiteral("or"), requestText);
    QVariantMap answer = http.execute();
    // A refused answer is told to the user with the server and the reason:
    // what asked gets no result, and an empty list or form alone would not
    // say why. No answer at all (the server down, the wait over) stays a
    // plain failure, as before.
    const auto refuse = [&server](const QString &reason) {
        showCritical(QStringLiteral("Ответ сервера приложений %1 отклонён: %2").arg(server, reason), QString(),
                     QString());
        return false;
    };
    if (!http.refusal().isEmpty())
        return refuse(http.refusal());
    if (answer.contains(QStringLiteral("raw"))) {
        const QByteArray packed = QByteArray::fromBase64(answer.value(QStringLiteral("raw")).toString().toLatin1());
        answer.clear();
        bool expanded = false;
        QByteArray text = zvnet::boundedUncompress(packed, appServerMaxExpandedBytes, &expanded);
        if (!expanded) {
            ZV_LOG(Log::NetError) << "BaseAppController::Answer of the application server" << server
                                  << "refused (no answer, broken, or larger than" << appServerMaxExpandedBytes
                                  << "bytes expanded)";
            if (packed.isEmpty())
                return false;
            return refuse(QStringLiteral("после распаковки ответ длиннее %1 байт или поврежден")
                              .arg(appServerMaxExpandedBytes));
        }
        if (HttpRequest::jsonElementCount(text, appServerMaxElements) > appServerMaxElements) {
            ZV_LOG(Log::NetError) << "BaseAppController::Answer of the application server" << server
                                  << "refused (more than" << appServerMaxElements << "values)";
            return refuse(QStringLiteral("в ответе больше %1 значений").arg(appServerMaxElements));
        }
        {
            const QJsonDocument doc = QJsonDocument::fromJson(text);
            text.clear();
            if (doc.isObject())
                answer = doc.object().toVariantMap();
        }
    }
    ZV_LOG(Log::NetCoreCommands) << "BaseAppController::Received response" << answer.value(QStringLiteral("n"));
    ZV_LOG(Log::NetFullCommands) << "BaseAppController::Response"
                                 << zvnet::logExcerpt(systemUtils->variantMapToJson(answer, true), 4096);
    if (!answer.value(QStringLiteral("e")).toString().isEmpty())
        return false;
    if (result)
        *result = answer.value(QStringLiteral("r"));
    return true;
}
