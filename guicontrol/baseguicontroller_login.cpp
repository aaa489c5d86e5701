// The login window and the user selection, and the dialog builder.
#include "baseguicontroller.h"
#include "guicontrol_p.h"

#include "guihelper.h"
#include "log.h"
#include "objectbasetemplate.h"
#include "objectdatahelper.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"
#include "securityhelper.h"
#include "startupphases.h"
#include "systemutils.h"
#include "translator.h"
#include "translatorproxy.h"
#include "usershelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScriptEngine>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <future>

using namespace zvguicontrol;

namespace {

// The login of the last user who came in, per project, kept beside the
// user's local program data (a login is no secret; no password is kept).
QString lastUserFile()
{
    const QString dir = systemUtils ? systemUtils->getUserAppLocalDataDirPath(true) : QString();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/login.ini");
}

QString lastUserKey()
{
    const QString project = globalProjectSettings.getProjectName();
    return QStringLiteral("lastUser/%1").arg(project.isEmpty() ? QStringLiteral("default") : project)
        .replace(QLatin1Char(' '), QLatin1Char('_'));
}

// The login typed and pressed by the program itself, for the start-up bench
// and tests: ZV_STARTUP_LOGIN names the user, ZV_STARTUP_PASSWORD his
// password (both taken out of the environment once read, so no child
// process inherits them). The window's own button is clicked, so the login
// runs the same way as a user's.
struct StartupLogin
{
    QString user;
    QString password;
    bool given = false;
};

StartupLogin takeStartupLogin()
{
    static bool taken = false;
    StartupLogin login;
    if (taken || !qEnvironmentVariableIsSet("ZV_STARTUP_LOGIN"))
        return login;
    taken = true;
    login.user = qEnvironmentVariable("ZV_STARTUP_LOGIN");
    login.password = qEnvironmentVariable("ZV_STARTUP_PASSWORD");
    login.given = true;
    qunsetenv("ZV_STARTUP_LOGIN");
    qunsetenv("ZV_STARTUP_PASSWORD");
    return login;
}

void pressLogin(ObjectWidget *window, const StartupLogin &login)
{
    setFieldValue(findChildWidget(window, QStringLiteral("baseFieldEditFrame"), codecText("ПолеВводаЛогина")),
                  login.user);
    setFieldValue(findChildWidget(window, QStringLiteral("baseFieldEditFrame"), codecText("ПолеВводаПароля")),
                  login.password);
    ObjectWidget *button = findChildWidget(window, QStringLiteral("baseToolButton"), codecText("КнопкаВхода"));
    QWidget *widget = button ? button->getWidget() : nullptr;
    auto *clickable = qobject_cast<QAbstractButton *>(widget);
    if (!clickable && widget)
        clickable = widget->findChild<QAbstractButton *>();
    if (!clickable) {
        ZV_LOG(Log::ErrorMessages) << "BaseGuiController::No login button to press";
        return;
    }
    zvstartup::phase("login pressed");
    clickable->click();
}

// The last write of the login, done on a thread of its own: QSettings
// writes the file anew and syncs it (5-15 ms of the login's wall time on a
// busy disk), which nothing after the login waits for but the next read of
// it (lastUserName waits for it; the future's end waits at the exit).
std::future<void> &lastUserWrite()
{
    static std::future<void> write;
    return write;
}

void waitForLastUserWrite()
{
    if (lastUserWrite().valid())
        lastUserWrite().wait();
}

void rememberLastUser(const QString &login)
{
    const QString file = lastUserFile();
    if (file.isEmpty() || login.isEmpty())
        return;
    waitForLastUserWrite();
    const QString key = lastUserKey();
    lastUserWrite() = std::async(std::launch::async, [file, key, login] {
        QSettings settings(file, QSettings::IniFormat);
        settings.setValue(key, login);
    });
}

} // namespace

bool BaseGuiController::installQtTranslations()
{
    static QTranslator *installed = nullptr;
    if (installed)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QString path = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_ru"), path) || !QCoreApplication::installTranslator(translator)) {
        ZV_LOG(Log::Messages) << "BaseGuiController::No Qt translations in" << path;
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

QString BaseGuiController::lastUserName()
{
    // A name given at the start (-LU, the project's "lastUserName") wins.
    const QString given = globalProjectSettings.getLastUser().userName;
    if (!given.isEmpty())
        return given;
    const QString file = lastUserFile();
    if (file.isEmpty())
        return QString();
    waitForLastUserWrite();
    return QSettings(file, QSettings::IniFormat).value(lastUserKey()).toString();
}

ObjectWidget *BaseGuiController::createDialog(const QString &objectClass, const QString &objectName,
                                              const ObjectPropertyList &properties)
{
    auto *objectTemplate = new ObjectBaseTemplate();
    objectTemplate->setObjectType(QStringLiteral("widget"));
    objectTemplate->setObjectClass(objectClass);
    objectTemplate->setObjectName(objectName);
    ObjectWidget *dialog = ObjectWidgetCreator::createObjectWidget(objectTemplate, properties, nullptr, nullptr, true);
    if (!dialog) {
        ZV_LOG(Log::ErrorMessages) << "BaseGuiController::Can't create dialog" << objectClass << objectName;
        ObjectBaseTemplate::deleteTree(objectTemplate);
        return nullptr;
    }
    // The objects handed over as properties reach the form's scripts under
    // the property's name ("guiControllerQObject").
    QScriptEngine *engine = nullptr;
    for (const ObjectPropertyPointer &property : properties) {
        const auto objectProperty = qSharedPointerObjectCast<ObjectQObjectProperty>(property);
        if (!objectProperty || !objectProperty->object)
            continue;
        if (!engine)
            engine = dialog->getScriptEngine();
        if (engine && !engine->globalObject().property(objectProperty->name).isValid())
            engine->globalObject().setProperty(objectProperty->name,
                                               engine->newQObject(objectProperty->object.data(),
                                                                  QScriptEngine::QtOwnership));
    }
    return dialog;
}

void BaseGuiController::showLoginWindow()
{
    if (loginWindow) {
        // The window shown again (a new login after the last one ended)
        // starts with an empty password (as a refused one leaves it).
        if (ObjectWidget *password =
                findChildWidget(loginWindow, QStringLiteral("baseFieldEditFrame"), codecText("ПолеВводаПароля")))
            password->setValue(QStringLiteral("fieldEditCurrentValue"), QString(), QString());
        if (loginRefreshTimer)
            return; // still up
        loginWindow->setVisible(true);
        loginWindow->showWidget();
    } else {
        ObjectPropertyList properties;
        properties.append(
            ObjectPropertyPointer(new ObjectQObjectProperty(QStringLiteral("guiControllerQObject"), this, false)));
        loginWindow = createDialog(QStringLiteral("enterWindow"), codecText("ОкноВходаВКомплекс"), properties);
        loginWindowClosed = false;
        if (loginWindow) {
            // Closed by its title bar the form deletes itself: followed
            // here, so that nothing reaches it any more.
            loginWindowEnd = connect(loginWindow, &QObject::destroyed, this, [this] { loginWindowDestroyed(); });
            loginWindow->connectToVirtualSignal(QStringLiteral("userConnectionStarted(ObjectWidget*)"), this,
                                                QStringLiteral("2userConnectionStarted(ObjectWidget*)"));
            loginWindow->connectToVirtualSignal(QStringLiteral("userConnectionSuccess(ObjectWidget*)"), this,
                                                QStringLiteral("2userConnectionSuccess(ObjectWidget*)"));
            loginWindow->connectToVirtualSignal(QStringLiteral("userConnectionFail(ObjectWidget*,bool,QVariantMap)"),
                                                this, QStringLiteral("2userConnectionFail(ObjectWidget*,bool,QVariantMap)"));
            loginWindow->connectToVirtualSignal(QStringLiteral("userConnectionFinished()"), this,
                                                QStringLiteral("2userConnectionFinished()"));
            loginWindow->refreshWidget();
            maskSecretFields(loginWindow);
            loginWindow->showWidget();
            zvstartup::phase("login window shown");
        }
    }
    if (guiHelper) {
        loginConnections.append(connect(guiHelper, &GuiHelper::refreshGui, this, &BaseGuiController::refreshLoginWindow));
        loginConnections.append(
            connect(guiHelper, &GuiHelper::isWaitDialogNeeded, this, &BaseGuiController::isWaitDialogNeeded));
    }
    loginRefreshTimer = new QTimer();
    connect(loginRefreshTimer, &QTimer::timeout, this, &BaseGuiController::refreshLoginWindow);
    loginRefreshTimer->start(50);
    connectionEnded = false;
}

void BaseGuiController::refreshLoginWindow()
{
    const QTime now = QTime::currentTime();
    if (qAbs(lastLoginRefresh.msecsTo(now)) <= 50)
        return;
    lastLoginRefresh = now;
    QWidget *widget = loginWindow ? loginWindow->getWidget() : nullptr;
    if (widget) {
        if (sender() != loginRefreshTimer) {
            bool otherModal = false;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->isVisible() && top->windowModality() != Qt::NonModal && top != widget->window()) {
                    otherModal = true;
                    break;
                }
            }
            if (!otherModal)
                widget->raise();
        }
        widget->repaint();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void BaseGuiController::loginWindowDestroyed()
{
    // The window is gone (its close button deletes the form): the refresh
    // timer stops, and a wait for the user ends as cancelled (no user
    // entered), as "Отмена" ends it; the start-up then ends.
    loginWindow = nullptr;
    loginWindowClosed = true;
    if (loginRefreshTimer) {
        // Possibly inside its own timeout (its refresh runs the events).
        loginRefreshTimer->stop();
        loginRefreshTimer->deleteLater();
        loginRefreshTimer = nullptr;
    }
    for (const QMetaObject::Connection &connection : qAsConst(loginConnections))
        disconnect(connection);
    loginConnections.clear();
    if (!connectionEnded) {
        ZV_LOG(Log::Messages) << "BaseGuiController::Login window closed, the login is cancelled";
        userEntered = false;
        setConnectionEnded();
    }
}

void BaseGuiController::hideLoginWindow()
{
    delete loginRefreshTimer;
    loginRefreshTimer = nullptr;
    for (const QMetaObject::Connection &connection : qAsConst(loginConnections))
        disconnect(connection);
    loginConnections.clear();
    emit userConnectionFinished();
}

void BaseGuiController::hideLoginAndSecretPairFieldEdits()
{
    const struct {
        const char *box;
        const char *field;
        QString value;
    } pairs[] = {{"КомпоновщикВводаЛогина", "ПолеВводаЛогина", newUser.userName},
                 {"КомпоновщикВводаПароля", "ПолеВводаПароля", newUser.password}};
    for (const auto &pair : pairs) {
        ObjectWidget *box = findChildWidget(loginWindow, QStringLiteral("baseBoxLayout"), codecText(pair.box));
        if (!box)
            continue;
        box->addProperty(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("visible"), false, true)));
        box->setVisible(false);
        if (ObjectWidget *field = findChildWidget(loginWindow, QStringLiteral("baseFieldEditFrame"), codecText(pair.field)))
            setFieldValue(field, pair.value);
    }
}

void BaseGuiController::setLoginEnabled(bool enabled)
{
    ObjectWidget *button = findChildWidget(loginWindow, QStringLiteral("baseToolButton"), codecText("КнопкаВхода"));
    if (!button)
        return;
    button->addProperty(ObjectPropertyPointer(new ObjectQVariantProperty(QStringLiteral("enabled"), enabled, true)));
    button->setEnabled(enabled);
}

void BaseGuiController::setUser(QString userName, QString password)
{
    // The typed password is never logged.
    ZV_LOG(Log::Messages) << "BaseGuiController::Setting new user, candidat" << userName;
    userEntered = true;
    const QString mode = globalProjectSettings.getModeAuthorization();
    const QString loginServer = globalProjectSettings.getLoginServerAddr();
    if (mode == QLatin1String("db")) {
        newUser.userName = userName;
        newUser.appName = userName;
        newUser.password = password;
        newUser.appPassword = password;
        QVariantMap errors;
        if (connectToDB(&errors)) {
            rememberLastUser(userName);
            emit userConnectionSuccess(loginWindow);
        } else {
            newUser.clear();
            emit userConnectionFail(loginWindow, false, errors);
        }
    } else if (mode == QLatin1String("app")) {
        UserInfo candidate;
        candidate.userName = userName;
        candidate.appName = userName;
        candidate.password = password;
        candidate.appPassword = password;
        const UserInfo checked =
            usersHelper ? usersHelper->checkUser(candidate, mode, loginServer, QString(), true) : UserInfo();
        if (checked.id != 0) {
            zvstartup::phase("user checked");
            newUser = checked;
            rememberLastUser(userName);
            emit userConnectionSuccess(loginWindow);
        } else {
            emit userConnectionFail(loginWindow, false, usersHelper ? usersHelper->getLastErrorMap() : QVariantMap());
        }
        if (usersHelper)
            usersHelper->close(loginServer);
    } else if (mode == QLatin1String("os")) {
        QVariantMap errors;
        if (connectToDB(&errors))
            emit userConnectionSuccess(loginWindow);
        else
            emit userConnectionFail(loginWindow, false, errors);
    }
    ZV_LOG(Log::Messages) << "BaseGuiController::Setting new user ended, new user" << newUser.appName;
}

void BaseGuiController::setConnectionEnded()
{
    connectionEnded = true;
    emit userConnectionEnded();
}

UserInfo BaseGuiController::getNewUser(bool showDatabaseList, bool showLoginAndPassword)
{
    ZV_LOG(Log::Messages) << "BaseGuiController::Getting new user, current user" << newUser.appName;
    const bool usersJustRead = appUsersJustRead;
    appUsersJustRead = false;
    if (loginWindowClosed) {
        // The window was closed before its wait: nobody is there to enter.
        ZV_LOG(Log::Messages) << "BaseGuiController::Getting new user cancelled, the login window is closed";
        return UserInfo();
    }
    if (loginWindow && !connectionEnded) {
        if (!showDatabaseList || dbsSettings.isEmpty()) {
            hideDbsFieldEdit();
            showDatabaseList = false;
        }
        if (!showLoginAndPassword)
            hideLoginAndSecretPairFieldEdits();
        if (!showDatabaseList) {
            if (!showLoginAndPassword)
                return newUser;
            if (usersJustRead) {
                // The caller read the list a moment ago and set it.
            } else if (globalProjectSettings.getModeAuthorization() == QLatin1String("app")
                && globalProjectSettings.getLoginServerAddr().isEmpty() && usersHelper) {
                QStringList users;
                QVariantMap params;
                usersHelper->getUsers(QString(), users, params);
                setAppUsers(users, params);
            }
        }
        userEntered = false;
        emit userConnectionStarted(loginWindow);
        zvstartup::phase("login window ready");
        const StartupLogin startupLogin = takeStartupLogin();
        if (startupLogin.given && !connectionEnded) {
            // As a user presses: once the window's wait work is done and,
            // with ZV_STARTUP_PRESS_DELAY_MS, that many milliseconds later
            // (the work of other threads settled).
            QPointer<ObjectWidget> window(loginWindow);
            const int delay = qMax(0, qEnvironmentVariableIntValue("ZV_STARTUP_PRESS_DELAY_MS"));
            auto *poll = new QTimer(this);
            poll->setInterval(5);
            connect(poll, &QTimer::timeout, this, [this, poll, window, startupLogin, delay] {
                if (loginWaitWorkPending() && !connectionEnded)
                    return;
                poll->stop();
                poll->deleteLater();
                QTimer::singleShot(delay, this, [window, startupLogin] {
                    if (window)
                        pressLogin(window, startupLogin);
                });
            });
            poll->start();
        }
        if (!connectionEnded) {
            QEventLoop loop;
            connect(this, &BaseGuiController::userConnectionEnded, &loop, &QEventLoop::quit);
            loginWaiting = true;
            scheduleLoginWaitWork();
            loop.exec();
            loginWaiting = false;
        }
        if (!userEntered) {
            ZV_LOG(Log::Messages) << "BaseGuiController::Getting new user cancelled";
            return UserInfo();
        }
    }
    ZV_LOG(Log::Messages) << "BaseGuiController::Getting new user ended, new user" << newUser.appName;
    return newUser;
}

void BaseGuiController::addLoginWaitWork(const char *name, std::function<void()> work)
{
    loginWaitWork.append(WaitWork{name, std::move(work)});
    if (loginWaiting)
        scheduleLoginWaitWork();
}

void BaseGuiController::scheduleLoginWaitWork()
{
    if (loginWaitScheduled || loginWaitWork.isEmpty())
        return;
    loginWaitScheduled = true;
    QTimer::singleShot(0, this, &BaseGuiController::runLoginWaitWork);
}

void BaseGuiController::runLoginWaitWork()
{
    loginWaitScheduled = false;
    if (!loginWaiting || loginWaitWork.isEmpty())
        return;
    const WaitWork item = loginWaitWork.takeFirst();
    item.work();
    zvstartup::phase(item.name);
    if (loginWaitWork.isEmpty())
        zvstartup::phase("login window idle");
    else
        scheduleLoginWaitWork();
}

void BaseGuiController::finishLoginWaitWork()
{
    while (!loginWaitWork.isEmpty()) {
        const WaitWork item = loginWaitWork.takeFirst();
        item.work();
        zvstartup::phase(item.name);
    }
}

void BaseGuiController::setAppUsers(QStringList users, QVariantMap params)
{
    BaseAppController::setAppUsers(users, params);
    ObjectWidget *field = findChildWidget(loginWindow, QStringLiteral("baseFieldEditFrame"), codecText("ПолеВводаЛогина"));
    if (!field)
        return;
    // The logins are offered only where the project shows the list: before
    // anyone is authenticated, a window that has no word on it shows none.
    const bool listHidden = !params.contains(QStringLiteral("hideUserList"))
                            || params.value(QStringLiteral("hideUserList")).toBool();
    if (appUsers.isEmpty()) {
        field->setValue(QStringLiteral("fieldEditItems"), QString(), QStringLiteral("evl"));
        setFieldValue(field, QString());
    } else if (listHidden) {
        field->setValue(QStringLiteral("fieldEditItems"), QString(), QStringLiteral("evl"));
        // The login this machine came in with last stays offered: it is
        // its own, not the list.
        const QString last = lastUserName();
        if (appUsers.contains(last) && isSafeItem(last))
            setFieldValue(field, last);
    } else {
        QStringList items;
        for (int i = 0; i < appUsers.size(); ++i) {
            if (isSafeItem(appUsers.at(i)))
                items.append(QStringLiteral("%1#%2").arg(i).arg(appUsers.at(i)));
        }
        field->setValue(QStringLiteral("fieldEditItems"), QString(), items.join(QLatin1Char(';')));
        // The user who came in last is chosen already.
        const int last = appUsers.indexOf(lastUserName());
        if (last >= 0 && isSafeItem(appUsers.at(last)))
            setFieldValue(field, appUsers.at(last));
    }
    if (objectGuiHelper)
        objectGuiHelper->setObjectProperty(field, QStringLiteral("hideUserList"), listHidden);
}

bool BaseGuiController::selectUser()
{
    createTranslator(false);
    const QString mode = globalProjectSettings.getModeAuthorization();
    const QString loginServer = globalProjectSettings.getLoginServerAddr();
    if (mode == QLatin1String("db") || mode == QLatin1String("os")) {
        if (!enableSecurity())
            return true;
        if (usersHelper) {
            newUser = usersHelper->checkUser(newUser, mode, QString(), QString(), true);
            const QVariantMap errors = usersHelper->getLastErrorMap();
            if (!errors.isEmpty())
                systemUtils->showErrorMessage(errors.value(QStringLiteral("text")).toString(),
                                              errors.value(QStringLiteral("informativeText")).toString(),
                                              errors.value(QStringLiteral("detailedText")).toString(), QString(), 0, 3);
        }
        if (newUser.id == 0) {
            ZV_LOG(Log::ErrorMessages) << "BaseGuiController::No user selected in mode" << mode;
            return false;
        }
        return true;
    }
    if (mode == QLatin1String("app")) {
        if (!loginServer.isEmpty())
            return true;
        QStringList users;
        QVariantMap params;
        if (usersHelper)
            usersHelper->getUsers(QString(), users, params);
        if (users.isEmpty()) {
            ZV_LOG(Log::ErrorMessages) << "BaseGuiController::No users in mode" << mode;
            return false;
        }
        // The window shows this list: getNewUser does not read it again.
        setAppUsers(users, params);
        appUsersJustRead = true;
        newUser.clearAppProperties();
        newUser = getNewUser(true, true);
        if (newUser.appName.isEmpty()) {
            ZV_LOG(Log::ErrorMessages) << "BaseGuiController::No user selected in mode" << mode;
            return false;
        }
        return true;
    }
    return true;
}

bool BaseGuiController::canConnectToDB()
{
    return (systemUtils
            && systemUtils->haveCmdArg(QStringLiteral("--use-databaselist-off"), QStringLiteral("--u-dbsl-off")))
        || dbsSettings.isEmpty();
}

bool BaseGuiController::connectToDB(QVariantMap *errors)
{
    const bool result = BaseAppController::connectToDB(errors);
    if (result && !dbsSettings.isEmpty() && currentDbName != lastDbName) {
        lastDbName = currentDbName;
        QString fileName;
        QString userFileName;
        setDbsFileNameAndDataStorage(fileName, userFileName);
        createNewDbsFile(dbsSettings, userFileName, lastDbName);
    }
    return result;
}

bool BaseGuiController::connectUser()
{
    // The rights of the user logging in are read once: the previous ones are
    // dropped here, the login record's guarded write loads his (the user is
    // set before it), and they are read below only where nothing loaded them.
    const bool secured = enableSecurity();
    if (secured && securityHelper)
        securityHelper->forgetAccessInfo();
    BaseAppController::connectUser();
    if (objectTranslator)
        objectTranslator->setUseCacheQuery(true);
    if (secured) {
        // The translator takes the rights the rights helper read (one read of
        // the roles and the access rows for both); with an application
        // server, or none read, it reads its own.
        if (securityHelper)
            securityHelper->ensureAccessInfo();
        if (objectTranslator
            && ((systemUtils && systemUtils->isAppServerExist()) || !securityHelper
                || !securityHelper->shareAccessWithTranslator(objectTranslator)))
            objectTranslator->setAccessOn();
        if (objectDataHelper)
            objectDataHelper->loadAdditionalProjectSettings(product);
    }
    return true;
}
