// The desktop program's controller: start-up, main window, menus, actions,
// notifications and the way out.
#include "dbviewerbasecontroller.h"

#include "basebusinesslogic.h"
#include "boundedimage.h"
#include "businesslogichelper.h"
#include "compare.h"
#include "datahelper.h"
#include "dbutils.h"
#include "exchangedata.h"
#include "exportimporthelper.h"
#include "guihelper.h"
#include "guilogichelper.h"
#include "log.h"
#include "mailutils.h"
#include "navigation/baseobjectsource.h"
#include "objectbasetemplate.h"
#include "objectdataunit.h"
#include "querybindvalue.h"
#include "objectdatahelper.h"
#include "objecthelper.h"
#include "objecthelper_cachestore_units.h"
#include "objecthelper_structures.h"
#include "objectguihelper/objectguihelper.h"
#include "objects/objectbasecreator.h"
#include "objects/objectwidget.h"
#include "objecttemplatehelper.h"
#include "objecttemplateproperties.h"
#include "projectsettings.h"
#include "queryexecutor.h"
#include "scripthelper.h"
#include "startupphases.h"
#include "securityhelper.h"
#include "stylehelper.h"
#include "systemutils.h"
#include "updateclientgui.h"
#include "unzip.h"
#include "usersettings.h"
#include "usershelper.h"
#include "zvconstants.h"

#include <QAction>
#include <QScopeGuard>
#include <QSet>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMetaType>
#include <QPair>
#include <QPointer>
#include <QPixmap>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace {

QString codecText(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// With ZV_LOG_MENU naming a file, the start-up writes what the user gets
// into it: "label" and the name shown, then one "item" line per menu
// element with the titles of its menus and its own, separated by tabs, in
// menu order (a separator counts as a position, "-"). The road tests walk
// the menu by it.
void appendRoadLog(const QStringList &lines)
{
    static const QString path = qEnvironmentVariable("ZV_LOG_MENU");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    for (const QString &line : lines)
        file.write((line + QLatin1Char('\n')).toUtf8());
}

void menuLines(QMenu *menu, const QStringList &path, QStringList &lines)
{
    for (QAction *action : menu->actions()) {
        if (!action->isVisible())
            continue;
        const QString title = action->isSeparator() ? QStringLiteral("-") : action->text().remove(QLatin1Char('&'));
        if (QMenu *child = action->menu()) {
            lines << (QStringList{QStringLiteral("menu")} + path + QStringList{title}).join(QLatin1Char('\t'));
            menuLines(child, path + QStringList{title}, lines);
        } else {
            lines << (QStringList{QStringLiteral("item")} + path + QStringList{title}).join(QLatin1Char('\t'));
        }
    }
}

ObjectPropertyPointer valueProperty(const QString &name, const QVariant &value)
{
    return ObjectPropertyPointer(new ObjectQVariantProperty(name, value, false));
}

const char *const kMainWindowSignals[][2] = {
    {"onExitButtonClicked()", "1onExitButtonClicked()"},
    {"onLogoutButtonClicked()", "1onLogoutButtonClicked()"},
    {"onInfoButtonClicked()", "1onInfoButtonClicked()"},
    {"keyPressed(int,int)", "1keyPressed(int,int)"},
    {"virtualExecAction(QString,QVariantMap)", "1execActionSlot(QString,QVariantMap)"},
};

// The start of a session, from the user's connection until his main window
// is ready: the platform's own reads that his rights refuse show no box
// (see QuietAccessRefusals of the query executor).
std::unique_ptr<QueryExecutor::QueryExecutor::QuietAccessRefusals> sessionStartRefusals;

// A user who holds no role finds his menu empty: he is told so once, in
// place of the refusals of every read his start made.
void tellUserWithoutRoles()
{
    if (!securityHelper || securityHelper->isCurrentUserSuperUser() || !securityHelper->getUserRoles().isEmpty())
        return;
    const UserInfo user = globalProjectSettings.getUser();
    // The box shows rich text: the name is the administrator's text, shown as typed.
    const QString name = (user.viewName.isEmpty() ? user.appName : user.viewName).toHtmlEscaped();
    systemUtils->showInformationMessage(
        codecText("Пользователю «%1» не назначено ни одной роли.").arg(name),
        codecText("Разделы меню ему недоступны. Обратитесь к администратору, чтобы он назначил роль."), QString(),
        codecText("Информация"), 0);
}

const char *const kControllerSignals[] = {"setUserName(QString)",        "loadDefaultCollections()",
                                          "loadMenuBar(QList<QMenu*>)", "showBar()",
                                          "showHelp()",                  "mainWindowClosed(QVariantMap&)",
                                          "applyMainWindowPosition(QVariantMap)"};

} // namespace

DBViewerBaseController::DBViewerBaseController(QString platformVersion, QString projectVersion, QString organisation,
                                               QString product, QString metaSchema, QObject *parent)
    : BaseGuiController(platformVersion, projectVersion, organisation, product, metaSchema, parent)
{
    qRegisterMetaType<QList<QMenu *>>("QList<QMenu*>");
    if (!mailUtils)
        mailUtils = new MailUtils();
}

DBViewerBaseController::~DBViewerBaseController() = default;

// ---- switches ------------------------------------------------------------------------------------

bool DBViewerBaseController::enableSecurity()
{
    return true;
}

bool DBViewerBaseController::enableDebugMode()
{
    return false;
}

bool DBViewerBaseController::enableUseScriptsFromFiles()
{
    return true;
}

bool DBViewerBaseController::enableSelectProject()
{
    return true;
}

bool DBViewerBaseController::enableSimpleMode()
{
    return systemUtils->haveCmdArg(QStringLiteral("--simple-mode"), QStringLiteral("--sm"));
}

QString DBViewerBaseController::getSimpleModeName()
{
    if (enableSimpleMode())
        return systemUtils->getCmdArg(QStringLiteral("--simple-mode"), QStringLiteral("--sm"));
    return BaseGuiController::getSimpleModeName();
}

bool DBViewerBaseController::showTemplatedMainWindow()
{
    return true;
}

// ---- start-up ------------------------------------------------------------------------------------

namespace {

// What the theme's files are read from: the two storages (the descriptor
// naming the starting theme is the application storage's) and the themes
// set.
QStringList themeSourcesNow()
{
    return QStringList{systemUtils->getDataDir(0), systemUtils->getDataDir(1), systemUtils->getTheme(),
                       systemUtils->getDefaultTheme()};
}

// The sources the program's window icon (the theme's logo) was taken from.
QStringList &windowIconSources()
{
    static QStringList sources;
    return sources;
}

void setWindowIconOfTheme()
{
    QApplication::setWindowIcon(styleHelper->getWindowIcon(QStringLiteral("logo")));
    windowIconSources() = themeSourcesNow();
}

} // namespace

void DBViewerBaseController::applyThemeRoutineA()
{
    systemUtils->setStartingTheme();
    styleHelper->reloadAppTheme(systemUtils->getStartingTheme());
    setWindowIconOfTheme();
    styleHelper->setAppStyleSheet(QStringLiteral("app"));
}

void DBViewerBaseController::applyUserTheme()
{
    const QString themeKey = codecText("Тема");
    // The values the option caches were filled from a moment ago, else read.
    QVariantMap own;
    QVariantMap common;
    const quint64 userId = globalProjectSettings.getUser().id;
    const bool asRead = objectDataHelper->optionValuesAsRead(userId, &common, &own);
    if (!asRead)
        own = objectDataHelper->loadOptionsValues(userId, true);
    if (!own.value(themeKey).toString().isEmpty()) {
        systemUtils->setTheme(own.value(themeKey).toString(), QString());
        return;
    }
    if (!asRead)
        common = objectDataHelper->loadOptionsValues(0, true);
    if (!common.value(themeKey).toString().isEmpty()) {
        systemUtils->setTheme(common.value(themeKey).toString(), QString());
        return;
    }
    systemUtils->setTheme(systemUtils->getStartingTheme(), QString());
}

bool DBViewerBaseController::init()
{
    BaseAppController::init();

    auto *translator = new QTranslator(QCoreApplication::instance());
    const QString fileName = QStringLiteral("qt_") + QLocale::system().name();
    const QStringList directories{QLibraryInfo::location(QLibraryInfo::TranslationsPath),
                                  systemUtils->getEnv(QStringLiteral("QTDIR")) + QStringLiteral("/translations"),
                                  systemUtils->getDataDir(0),
                                  QDir::currentPath() + QStringLiteral("/translations")};
    bool translated = false;
    for (const QString &directory : directories) {
        if (translator->load(fileName, directory)) {
            translated = true;
            break;
        }
    }
    if (translated)
        QCoreApplication::installTranslator(translator);

    loadSettings(QString());
    zvstartup::phase("settings");
    systemUtils->clearShaderCache();
    guiHelper->init(QVariantMap());
    objectGuiHelper->preInit();
    zvstartup::phase("form creators");
    scriptHelper->init();
    exportImportHelper->init();
    zvstartup::phase("script helpers");
    applyThemeRoutineA();
    zvstartup::phase("theme");
    const QStringList firstThemeSources = themeSourcesNow();

    if (enableSelectProject() && !selectProject(getCmdProjectName()))
        return false;
    zvstartup::phase("project chosen");
    setGlobalVariables();
    // The chosen project's storage may bring a theme of its own; read from
    // the same places the theme would come out the same, 15-20 ms again.
    if (themeSourcesNow() != firstThemeSources)
        applyThemeRoutineA();
    zvstartup::phase("project's theme");
    if (!enableSimpleMode())
        showLoginWindow();
    dbUtils->init(true);
    globalProjectSettings.loadCmdArgs();
    globalProjectSettings.loadSession(organisation, product);
    if (getSimpleModeName() == QLatin1String("withoutMetadata"))
        return true;

    objectDataHelper->loadProjectSettings(QString());
    if (!openDB()) {
        ZV_LOG(Log::ErrorMessages) << "DBViewerBaseController::Can't login to database, exiting...";
        return false;
    }
    zvstartup::phase("database open");
    if (enableDebugMode())
        systemUtils->setDebugMode(true);
    if (enableUseScriptsFromFiles()) {
        businessLogicHelper->setUseScriptsFromFiles(true);
        guiLogicHelper->setUseScriptsFromFiles(true);
        objectTemplateHelper->setUseScriptsFromFiles(true);
        objectGuiHelper->setUseScriptsFromFiles(true);
    }
    objectHelper->init();
    // What the login needs that does not depend on who logs in is done from
    // the login window's event loop while it waits for the user, an item a
    // turn of the loop (BaseGuiController::addLoginWaitWork), and what is
    // left after the choice (no window waited, or the user was quicker)
    // before it is needed: the program's object units and the platform's
    // data units (a 115 KB file), the data helper's options and features,
    // the plug-ins, the data units, the metabase's objects and the object
    // cache from their stored forms. The window and its list of users need
    // none of it, nor does the user's check (its statements are its own);
    // with it loaded the login record and the rights find the units'
    // descriptions in the object cache instead of reading them.
    addLoginWaitWork("units read", [] {
        objectHelper->loadObjectUnitsFromFile(QStringLiteral("dbviewer_objects"));
        objectDataHelper->loadDataUnitsFromFile(QStringLiteral("platform_dataunits"));
    });
    addLoginWaitWork("data helper", [this] { objectDataHelper->init(product); });
    addLoginWaitWork("business logic plug-ins", [] { businessLogicHelper->init(); });
    addLoginWaitWork("form plug-ins", [] { objectGuiHelper->init(); });
    addLoginWaitWork("helpers and plug-ins", [] { guiLogicHelper->init(); });
    addLoginWaitWork("data units", [] {
        dataHelper->prepareCache();
        dataHelper->loadDataUnitsFromCache();
    });
    // The metabase's objects from their stored form while its tables are
    // unchanged (read afresh and stored otherwise, and from the application
    // server where there is one).
    addLoginWaitWork("metabase objects", [] { objectHelper->prepareCacheFromStore(); });
    addLoginWaitWork("object cache", [] { objectHelper->loadObjectCacheFromCache(); });
    // The object units' captions, aliases and children from their stored
    // form while the metabase tables they come from are unchanged (they
    // read the metabase only, the same for every user).
    // The exchange data's types (the mail helper's, made at the login).
    addLoginWaitWork("exchange data", [] { createExchangeData(); });
    addLoginWaitWork("object units' texts", [] {
        metacachestore::addObjectToCacheFromStore(*objectHelper, ObjectHelper::ObjectInfo(QStringLiteral("root")));
    });
    if (!enableSimpleMode())
        addLoginWaitWork("fonts", [] { guiHelper->loadFonts(); });
    addLoginWaitWork("session's row", [this] { prepareActiveUser(); });
    // The notifications the main window follows are listened to on the
    // connection the login window holds while it waits: an application
    // login keeps that connection (a database or system login makes the
    // user's own at the press, and listens after it). Nothing handles a
    // notification before the login is done, as before.
    notificationsListened = false;
    if (loginKeepsItsConnection())
        addLoginWaitWork("notifications", [this] { notificationsListened = listenToNotifications(); });
    const bool userSelected = selectUser();
    if (userSelected)
        finishLoginWaitWork();
    else
        dropLoginWaitWork();
    if (!userSelected) {
        ZV_LOG(Log::ErrorMessages) << "DBViewerBaseController::Can't select user, exiting...";
        return false;
    }
    zvstartup::phase("user selected");
    if (enableSecurity()) {
        securityHelper = new SecurityHelper();
        securityHelper->init();
    } else {
        securityHelper = nullptr;
    }
    if (!connectUser()) {
        ZV_LOG(Log::ErrorMessages) << "DBViewerBaseController::Can't connect user, exiting...";
        return false;
    }
    zvstartup::phase("user connected");
    sessionStartRefusals = std::make_unique<QueryExecutor::QueryExecutor::QuietAccessRefusals>();
    // After the data units and the metabase objects: the settings' registers
    // then find their data units and objects in the caches instead of
    // building them from the metabase (66 statements before, 4 ms now).
    globalUserSettings.prepareCache();
    zvstartup::phase("user settings");
    objectDataHelper->prepareCache();
    zvstartup::phase("metadata caches");
    mailUtils->init();
    if (enableSimpleMode())
        return true;

    // The script module "tablesCompare" (lives until the process ends).
    Compare::init();
    applyUserTheme();
    systemUtils->setDefaultTheme(systemUtils->getStartingTheme(), false);
    // The user's theme and storages the same as the login window's: the
    // program's icon is the logo set already (its file looked up and read
    // once).
    if (themeSourcesNow() != windowIconSources())
        setWindowIconOfTheme();
    styleHelper->setAppStyleSheet(QStringLiteral("app"));
    zvstartup::phase("fonts and theme");
    if (!loadProjectSettings())
        return false;
    zvstartup::phase("project settings");
    connect(dbUtils, SIGNAL(notification(QString,QSqlDriver::NotificationSource,QVariantMap)), this,
            SLOT(notificationHandler(QString,QSqlDriver::NotificationSource,QVariantMap)));
    if (!notificationsListened)
        listenToNotifications();
    notificationsListened = false;
    // The session's row is written once the main window is up (its INSERT,
    // with the row's foreign key and trigger, is the login's slowest
    // statement), unless a start-up subscription runs and may look for it.
    const bool finished = initFinishedRowLater();
    zvstartup::phase("start-up subscriptions");
    return finished;
}

bool DBViewerBaseController::listenToNotifications()
{
    const bool metaBase =
        dbUtils->subscribeToNotification(QStringLiteral("MetaBaseCreated"), DBUtils::defaultConnectionName);
    const bool history =
        dbUtils->subscribeToNotification(QStringLiteral("HistoryChanged"), DBUtils::defaultConnectionName);
    return metaBase && history;
}

// ---- project settings and the current user --------------------------------------------------------

bool DBViewerBaseController::loadProjectSettings()
{
    projectTitle = objectDataHelper->getProjectSetting(codecText("Наименование")).toString();
    if (projectTitle.isEmpty())
        projectTitle = codecText("Проект");
    menuType = objectDataHelper->getProjectSetting(codecText("ТипМеню")).toString();
    if (menuType.isEmpty())
        menuType = QStringLiteral("subsystems");
    // Both versions from the settings' row the title and the menu type were
    // just read from (no read of the row again for the second one); the
    // last read as a single setting leaves the row to be read afresh by the
    // next caller (the versions after an update, at the next login).
    const QString dbPlatform = objectDataHelper->getProjectSetting(codecText("ВерсияПлатформы")).toString().trimmed();
    const QString dbMeta = objectDataHelper->getOneProjectSetting(codecText("ВерсияМетаданных")).toString().trimmed();
    const QStringList warning = versionWarning(platformVersion, dbPlatform, projectVersion, dbMeta);
    // With equal versions nothing here depends on the check's answer: the
    // main window does not wait for it (nor for a server that is not there).
    updateCheckPending = warning.isEmpty();
    if (updateCheckPending)
        return true;
    if (checkHaveUpdates())
        return true;
    systemUtils->showWarningMessage(warning.value(0), warning.value(1), QString(), codecText("Внимание"), 0);
    return false;
}

QStringList DBViewerBaseController::versionWarning(const QString &programPlatform, const QString &dbPlatform,
                                                   const QString &programMeta, const QString &dbMeta)
{
    const auto number = [](const QString &version) { return systemUtils->versionId(version, true); };
    const auto build = [&](bool platform, const QString &program, const QString &db) {
        const bool older = number(db) < number(program);
        const QString undefined = codecText("не определена");
        const QString text = codecText(platform ? "Версия базы данных: <b>%1</b> %3 программы: <b>%2</b>"
                                                : "Версия базы данных <b>%1</b> %3 программы <b>%2</b>")
                                 .arg(db.isEmpty() ? undefined : db, program.isEmpty() ? undefined : program,
                                      codecText(older ? "устарела по сравнению с версией" : "новее, чем версия"));
        const QString informative =
            codecText("%1.\n\nДальнейшая работа невозможна, программа будет завершена.")
                .arg(codecText(older ? "Обновите базу данных до текущей версии программы"
                                     : "Обновите программу до текущей версии базы данных"));
        return QStringList{text, informative};
    };
    if (number(programPlatform) != number(dbPlatform))
        return build(true, programPlatform, dbPlatform);
    if (number(programMeta) != number(dbMeta))
        return build(false, programMeta, dbMeta);
    return QStringList();
}

bool DBViewerBaseController::checkHaveUpdates()
{
    ZV_LOG(Log::Messages) << "DBViewerBaseController::checkHaveUpdates() enter";
    UpdateClientHelper::check(organisation, product, QStringLiteral("dbviewer"), projectVersion);
    ZV_LOG(Log::Messages) << "UpdateClientHelper::check...";
    if (UpdateClientGui *client = UpdateClientHelper::inst()) {
        ZV_LOG(Log::Messages) << "UpdateClientHelper::check enter while";
        // A busy wait that keeps the GUI alive: the client's questions and
        // its wait dialog run meanwhile.
        while (client->inProgress) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QThread::msleep(1);
        }
        ZV_LOG(Log::Messages) << "UpdateClientHelper::check exit while";
    }
    ZV_LOG(Log::Messages) << "DBViewerBaseController::checkHaveUpdates() exit";
    const UpdateClientGui *client = UpdateClientHelper::inst();
    return !(client && client->updateResult != 0 && client->updateResult != -1);
}

void DBViewerBaseController::writeActiveUserAfterWindow()
{
    if (!isActiveUserPending())
        return;
    // From the event loop's second turn, as the update check: the first
    // one paints the main window.
    QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { writePendingActiveUser(); }); });
}

void DBViewerBaseController::startUpdateCheck()
{
    if (!updateCheckPending)
        return;
    updateCheckPending = false;
    // From the event loop's second turn: the first one paints the main
    // window (its posted events) and runs what the start queued after this;
    // the check (its client made, its connection to the update server
    // opened) comes after the window is on the screen.
    QTimer::singleShot(0, this, [this] {
        QTimer::singleShot(0, this, [this] {
            ZV_LOG(Log::Messages) << "DBViewerBaseController::update check after the main window";
            UpdateClientHelper::check(organisation, product, QStringLiteral("dbviewer"), projectVersion, false);
        });
    });
}

void DBViewerBaseController::fillUserNameLabelText(const UserInfo &user)
{
    if (user.appName.isNull()) {
        emit setUserName(user.appName);
        return;
    }
    const QString nameField = codecText("Наименование");
    const QString cardField = codecText("Визитка");
    // The row the login's check read for this very user (his name and card
    // with it): nothing is read again. Otherwise (a database or system
    // login, a login server's check) the user's own row is read.
    QVariantMap row = usersHelper ? usersHelper->checkedUserRow(user.appName, user.id) : QVariantMap();
    if (row.isEmpty()) {
        const QString users = codecText("Пользователи");
        const ObjectHelper::ObjectInfo dictionary =
            objectHelper->getObjectByAlias(users, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                           ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
        ObjectDataUnit *unit = objectDataHelper->getContentDataUnit(
            dictionary, ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo(QStringLiteral("ForUserAppName")));
        if (!unit)
            return;
        // The program shows whoever logged in, whatever his rights on the users
        // dictionary: the unit of its own reads the user's own row by his login
        // (a bind value: any name is compared whole) and only the two fields
        // shown, never the password's hash or salt.
        unit->setPrivilegeMode(true);
        unit->refresh(QStringList{users + codecText(".Логин = :userAppName")},
                      QueryBindValueList{QueryBindValue(QStringLiteral("userAppName"), user.appName)}, QStringList(),
                      QStringList(), QStringList{nameField, cardField}, true);
        if (unit->getDataItemsCount() == 0)
            return;
        row.insert(nameField, unit->getObjectFieldValue(nameField, 0));
        row.insert(cardField, unit->getObjectFieldValue(cardField, 0));
    }
    const QString card = row.value(cardField).toString();
    if (!card.isNull()) {
        // The card is the user's own text: past the bounds its plain text is
        // read without the HTML importer.
        BoundedTextDocument document;
        if (BoundedRichText::withinBounds(card))
            document.setHtml(card);
        else
            document.setPlainText(BoundedRichText::plainText(card));
        if (!document.toPlainText().isEmpty()) {
            appendRoadLog(QStringList{QStringLiteral("label\t%1").arg(document.toPlainText().simplified())});
            emit setUserName(card);
            return;
        }
    }
    const QString name = row.value(nameField).toString();
    if (!name.isNull()) {
        appendRoadLog(QStringList{QStringLiteral("label\t%1").arg(name)});
        // The card is HTML and the label takes rich text; the name is plain
        // text: escaped in a span of its own that keeps its blanks, it is
        // drawn as typed ("<b>" and "&" in it are characters, not markup, and
        // doubled or leading blanks are not folded).
        emit setUserName(QStringLiteral("<span style=\"white-space:pre-wrap\">%1</span>").arg(name.toHtmlEscaped()));
    }
}

void DBViewerBaseController::setCurrentUser(UserInfo user)
{
    BaseAppController::setCurrentUser(user);
    fillUserNameLabelText(user);
    zvstartup::phase("user's name");
    if (getCurrentUser().appName.isEmpty())
        return;
    if (menuType == QLatin1String("entities")) {
        if (!buildDataMenu())
            return;
    } else if (menuType == QLatin1String("subsystems") || menuType == QLatin1String("subsystems_tree")
               || menuType == QLatin1String("subsystems_menu")) {
        // The same root as the menu panels: "ПодсистемаМеню", else the
        // project's default menu subsystem.
        menuList.append(getMenuBarMainSubsystemMenuList(BaseObjectSource::menuSubsystemId()));
        systemUtils->refreshApplication();
    }
    if (systemUtils->isDebugMode()) {
        if (QMenu *debug = createMenuBarAdditionalMenu(codecText("Отладка")))
            menuList.append(debug);
    }
    QList<QMenu *> bar = menuList;
    if (QMenu *file = createMenuBarAdditionalMenu(codecText("Файл")))
        bar.prepend(file);
    if (QMenu *help = createMenuBarAdditionalMenu(codecText("Помощь")))
        bar.append(help);
    if (qEnvironmentVariableIsSet("ZV_LOG_MENU")) {
        QStringList lines;
        for (QMenu *menu : qAsConst(bar)) {
            const QString title = menu->title().remove(QLatin1Char('&'));
            lines << QStringLiteral("bar\t%1").arg(title);
            menuLines(menu, QStringList{title}, lines);
        }
        appendRoadLog(lines);
    }
    zvstartup::phase("menu bar read");
    emit loadMenuBar(bar);
}

namespace {

// Whether an object of the data menu has a form of its own: a template
// "<type>.<alias>.gui" among the storages' templates or in the templates
// dictionary. Without one, an object the platform's generic logic serves
// showed "Шаблон графического интерфейса не найден" (the options'
// "Опция.gui", the types') or ran a script written for another caller (the
// procedures the mail daemon runs around a journal message failed on their
// SQL).
bool hasFormOfItsOwn(BaseBusinessLogic *logic)
{
    if (!objectTemplateHelper || !systemUtils)
        return true;
    const QVariantMap params{{QStringLiteral("objectTypeAlias"), logic->fillObjectTypeAlias()},
                             {QStringLiteral("objectAlias"), logic->fillObjectAlias()}};
    if (params.value(QStringLiteral("objectAlias")).toString().isEmpty())
        return false;
    for (unsigned int kind : {0u, 1u}) {
        const QString path = objectTemplateHelper->generateTemplateFilePath(kind, QString(), params);
        if (!path.isEmpty() && systemUtils->findFile(path))
            return true;
    }
    QByteArray data;
    objectTemplateHelper->getTemplateDataFromDb(
        data, QString(), params,
        businessLogicHelper ? businessLogicHelper->getTemplatesDictObjectDataUnit() : QPointer<ObjectDataUnit>());
    return !data.isEmpty();
}

// A procedure is offered when the project's menu offers it (the menu
// structure starts it without a record) or it has a form of its own; the
// others are run by forms and lists for their records ("Передача в
// КОВАР" of the Form 1 list, a protocol's "Перестроить сущности
// информационной структуры") and opened alone only said that the record was
// missing. Any other object opens when its logic is one of its own kind (a
// table's list, a report), else with a form of its own.
bool opensSomething(BaseBusinessLogic *logic, const QSet<DBSerial> &menuProcedures)
{
    const ObjectHelper::ObjectInfo object = logic->getObjectInfo();
    if (object.objectPurpose == QLatin1String("procedure"))
        return menuProcedures.contains(object.objectId) || hasFormOfItsOwn(logic);
    const QByteArray logicClass = logic->metaObject()->className();
    if (logicClass != "BaseBusinessLogic" && logicClass != "MetaBusinessLogic")
        return true;
    return hasFormOfItsOwn(logic);
}

// The procedures the project's menu structure holds, below its root.
QSet<DBSerial> menuProcedureIds(ObjectHelper *helper)
{
    QSet<DBSerial> ids;
    if (!helper)
        return ids;
    const QHash<DBSerial, QList<ObjectHelper::SubsystemChildObjectInfo>> tree =
        readSubsystemTree(helper, BaseObjectSource::menuSubsystemId());
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        for (const ObjectHelper::SubsystemChildObjectInfo &entry : it.value()) {
            if (entry.objectInfo.objectPurpose == QLatin1String("procedure"))
                ids.insert(entry.objectInfo.objectId);
        }
    }
    return ids;
}

} // namespace

bool DBViewerBaseController::buildDataMenu()
{
    if (!businessLogicHelper || !objectHelper)
        return false;
    const ObjectHelper::ObjectInfo root(QStringLiteral("root"), 0, 0, QVariantMap());
    BaseBusinessLogic *rootLogic = businessLogicHelper->createBusinessLogic(root, ObjectHelper::ObjectInfo());
    if (!rootLogic) {
        ZV_LOG(Log::ErrorMessages) << "DBViewerBaseController::No business logic of the metadata root, no menus";
        return false;
    }
    auto *data = new QMenu(codecText("Данные"));
    const QSet<DBSerial> menuProcedures = menuProcedureIds(objectHelper);
    const QList<ObjectHelper::ObjectInfo> kinds = rootLogic->getChildInfos();
    for (const ObjectHelper::ObjectInfo &kind : kinds) {
        // A kind is shown with the objects of it the user may view and that
        // open something (a kind of object is no object the rights name).
        BaseBusinessLogic *kindLogic = businessLogicHelper->createBusinessLogic(kind, root);
        if (kindLogic) {
            const ObjectHelper::ObjectUnit unit = objectHelper->findObjectUnit(kindLogic->getObjectInfo());
            if (!unit.isEmpty()) {
                // The submenu belongs to the data menu: deleted with it.
                auto *submenu = new QMenu(unit.caption, data);
                const QVariant image = objectHelper->fillObjectImageData(
                    ObjectHelper::ObjectInfo(unit.purpose, 0, 0, QVariantMap()), true, false,
                    DBUtils::defaultConnectionName);
                if (guiHelper) {
                    const QImage picture = guiHelper->loadImageFromData(image, QString());
                    if (!picture.isNull())
                        submenu->setIcon(QIcon(QPixmap::fromImage(picture)));
                }
                for (const ObjectHelper::ObjectInfo &object : kindLogic->getChildInfos()) {
                    // Only what the user may open: the operation would refuse
                    // the rest anyway.
                    if (securityHelper && !securityHelper->isAccessCurrentUser(object, QStringLiteral("VIEW")))
                        continue;
                    // A logic some form holds already is asked, not deleted.
                    const bool live = businessLogicHelper->findBusinessLogic(object, kind, QString()) != nullptr;
                    BaseBusinessLogic *objectLogic = businessLogicHelper->createBusinessLogic(object, kind);
                    const bool opens = objectLogic && opensSomething(objectLogic, menuProcedures);
                    if (!live)
                        businessLogicHelper->deleteBusinessLogic(objectLogic);
                    if (!opens) {
                        ZV_LOG(Log::Messages) << "DBViewerBaseController::Not in the data menu (opens nothing)"
                                              << object.objectPurpose << object.objectId;
                        continue;
                    }
                    QAction *action = objectGuiHelper ? objectGuiHelper->createObjectAction(object) : nullptr;
                    if (!action)
                        continue;
                    action->setParent(submenu);
                    connect(action, SIGNAL(triggered()), this, SLOT(executeObjectAction()));
                    submenu->addAction(action);
                }
                // A kind none of whose objects opens anything is no menu
                // (the options, the types: they are edited in the metadata
                // editor, not opened here).
                if (!submenu->actions().isEmpty())
                    data->addMenu(submenu);
                else
                    delete submenu;
            }
        }
        businessLogicHelper->deleteBusinessLogic(kindLogic);
    }
    businessLogicHelper->deleteBusinessLogic(rootLogic);
    menuList.append(data);
    systemUtils->refreshApplication();
    return true;
}

// ---- menus ---------------------------------------------------------------------------------------

QList<QMenu *> DBViewerBaseController::getMenuBarMainSubsystemMenuList(DBSerial subsystemId)
{
    // The menu's whole structure in one read; each element is then decided
    // and made from it as the user's rights say.
    const QHash<DBSerial, QList<ObjectHelper::SubsystemChildObjectInfo>> tree =
        readSubsystemTree(objectHelper, subsystemId);
    // The menu panels of the window being built list the same structure.
    BaseObjectSource::setReadMenuTree(subsystemId, tree);
    QList<QMenu *> result;
    for (const ObjectHelper::SubsystemChildObjectInfo &entry : tree.value(subsystemId)) {
        QList<DBSerial> visited;
        if (QMenu *menu = createMenuBarSubsystemMenu(entry, nullptr, visited, tree))
            result.append(menu);
    }
    return result;
}

QMenu *DBViewerBaseController::createMenuBarSubsystemMenu(
    const ObjectHelper::SubsystemChildObjectInfo &entry, QMenu *parentMenu, QList<DBSerial> &visited,
    const QHash<DBSerial, QList<ObjectHelper::SubsystemChildObjectInfo>> &tree)
{
    if (securityHelper && !securityHelper->isAccessCurrentUser(entry.objectInfo, QStringLiteral("VIEW")))
        return nullptr;
    if (entry.objectInfo.objectPurpose == QLatin1String("subsystem")) {
        if (visited.contains(entry.objectInfo.objectId))
            return nullptr;
        const QList<ObjectHelper::SubsystemChildObjectInfo> children = tree.value(entry.objectInfo.objectId);
        if (children.isEmpty()) {
            QAction *action = objectGuiHelper->createObjectAction(entry);
            if (action && parentMenu)
                parentMenu->addAction(action);
            return nullptr;
        }
    QString title = entry.menuCaption;
        if (title.isEmpty())
            title = objectHelper->fillObjectCaption(entry.objectInfo, false);
        auto *menu = new QMenu(title, parentMenu);
        visited.append(entry.objectInfo.objectId);
        for (const ObjectHelper::SubsystemChildObjectInfo &child : children) {
            if (QMenu *sub = createMenuBarSubsystemMenu(child, menu, visited, tree))
                menu->addMenu(sub);
        }
        return menu;
    }
    QAction *action = objectGuiHelper->createObjectAction(entry);
    if (!action)
        return nullptr;
    action->setProperty("logicParams", entry.params);
    connect(action, SIGNAL(triggered()), this, SLOT(executeObjectAction()));
    if (parentMenu) {
        action->setParent(parentMenu);
        parentMenu->addAction(action);
    }
    return nullptr;
}

QMenu *DBViewerBaseController::createMenuBarAdditionalMenu(const QString &title)
{
    auto *menu = new QMenu(title);
    // The entries' icons are the theme's files, looked up in the storages
    // (three names an icon): they are set when the menu is first opened,
    // the only place they are drawn, in the theme of that moment.
    auto icons = std::make_shared<QList<QPair<QPointer<QAction>, QString>>>();
    auto addAction = [this, menu, icons](const char *text, const char *icon, const char *slot) {
        QAction *action = menu->addAction(codecText(text));
        action->setIconText(action->text());
        action->setToolTip(action->text());
        if (icon && styleHelper)
            icons->append(qMakePair(QPointer<QAction>(action), QString::fromLatin1(icon)));
        connect(action, SIGNAL(triggered()), this, slot);
        return action;
    };
    const auto setIcons = [icons] {
        for (const auto &entry : qAsConst(*icons)) {
            if (entry.first && styleHelper)
                styleHelper->setObjectIcon(entry.first, entry.second);
        }
        icons->clear();
    };
    connect(menu, &QMenu::aboutToShow, menu, setIcons);
    if (title == codecText("Отладка")) {
        QAction *onErrors = menu->addAction(codecText("Отображать отладчик скриптов при ошибках"));
        onErrors->setCheckable(true);
        onErrors->setChecked(true);
        connect(onErrors, SIGNAL(toggled(bool)), scriptHelper, SLOT(enableScriptDebuggerOnErrors(bool)));
        QAction *onExec = menu->addAction(codecText("Отображать отладчик скриптов при выполнении скрипта"));
        onExec->setCheckable(true);
        connect(onExec, SIGNAL(toggled(bool)), scriptHelper, SLOT(enableScriptDebuggerOnExec(bool)));
        scriptHelper->enableScriptDebuggerOnErrors(true);
        scriptHelper->enableScriptDebuggerOnExec(false);
    } else if (title == codecText("Файл")) {
        addAction("Изменить тему", "menu/change", SLOT(onChangeThemeActionTriggered()));
        addAction("Скрыть меню (вернуть: F2)", nullptr, SLOT(onHideMenuBarActionTriggered()));
        addAction("Завершение работы", "menu/exit", SLOT(onExitButtonClicked()));
    } else if (title == codecText("Помощь")) {
        addAction("Справка", "menu/help", SIGNAL(showHelp()));
        addAction("О Программе", "menu/info", SLOT(onInfoButtonClicked()));
    }
    return menu;
}

// ---- main window ---------------------------------------------------------------------------------

QString DBViewerBaseController::windowSettingsFileName()
{
    return systemUtils->generateUserAppLocalDataDirPath(QStringLiteral("zvdbviewer.conf"));
}

void DBViewerBaseController::readPositionSetting(ObjectPropertyList &properties)
{
    readPositionSetting(properties, systemUtils->variantMapFromJson(
                                        systemUtils->readTextFromFile(windowSettingsFileName(), QString())));
}

void DBViewerBaseController::readPositionSetting(ObjectPropertyList &properties, const QVariantMap &map)
{
    const QStringList keys{QStringLiteral("pos.x"), QStringLiteral("pos.y"), QStringLiteral("size.w"),
                           QStringLiteral("size.h")};
    for (const QString &key : keys) {
        if (!map.contains(key))
            return;
    }
    const int width = map.value(keys.at(2)).toInt();
    const int height = map.value(keys.at(3)).toInt();
    properties.append(ObjectPropertyPointer(new ObjectGeometryProperty(
        QStringLiteral("geometry"), map.value(keys.at(0)).toInt(), map.value(keys.at(1)).toInt(), width, height, false)));
    properties.append(valueProperty(QStringLiteral("width"), width));
    properties.append(valueProperty(QStringLiteral("height"), height));
}

void DBViewerBaseController::loadWindowTitleProperty(ObjectPropertyList &properties)
{
    QString user = globalProjectSettings.getUser().appName;
    if (user.isEmpty())
        user = codecText("нет пользователя");
    properties.append(valueProperty(QStringLiteral("windowTitle"),
                                    projectTitle + codecText(", пользователь - ") + user));
}

bool DBViewerBaseController::createGui()
{
    const auto startEnded = qScopeGuard([] { sessionStartRefusals.reset(); });
    BaseGuiController::createGui();
    if (systemUtils->haveCmdArg(QStringLiteral("--exec"), QStringLiteral("--e"))) {
        // A batch run has no main window: the check is waited for first.
        if (updateCheckPending) {
            updateCheckPending = false;
            checkHaveUpdates();
        }
        // A batch run's own statements show their refusals as ever.
        sessionStartRefusals.reset();
        writePendingActiveUser();
        runBatchMode();
        return false;
    }
    // The main window is built, filled and shown without the event loop
    // turning in between: the helpers' refreshes (the login window's, every
    // 50 ms) painted the half-built window and ran timers in the middle of
    // it (the active users' first check, two statements). It is painted
    // once, whole, from the event loop after.
    const QString refreshKey = QLatin1String(zv::globalRefreshApplicationMethodDisabled);
    const QVariant refreshBefore = systemUtils->getGlobalVariable(refreshKey);
    systemUtils->setGlobalVariable(refreshKey, true);
    const auto refreshAgain = qScopeGuard([&] { systemUtils->setGlobalVariable(refreshKey, refreshBefore); });
    auto *objectTemplate = new ObjectBaseTemplate();
    objectTemplate->setObjectType(QStringLiteral("widget"));
    if (menuType == QLatin1String("subsystems") || menuType == QLatin1String("entities")) {
        objectTemplate->setObjectClass(QStringLiteral("mainWindow"));
        objectTemplate->setObjectName(codecText("ГлавноеОкноПрограммы"));
    } else if (menuType == QLatin1String("subsystems_menu")) {
        objectTemplate->setObjectClass(QStringLiteral("mainWindowIerarhical"));
        objectTemplate->setObjectName(codecText("ГлавноеОкноПрограммыИерархическое"));
    } else if (menuType == QLatin1String("subsystems_tree")) {
        objectTemplate->setObjectClass(QStringLiteral("mainWindowTree"));
        objectTemplate->setObjectName(codecText("ГлавноеОкноПрограммыДерево"));
    }
    // The window's kept place, read once: the form's geometry and the
    // position applied once the window is up.
    const QVariantMap position =
        systemUtils->variantMapFromJson(systemUtils->readTextFromFile(windowSettingsFileName(), QString()));
    ObjectPropertyList properties;
    readPositionSetting(properties, position);
    loadWindowTitleProperty(properties);
    properties.append(valueProperty(QStringLiteral("viewerProduct"), product));
    properties.append(valueProperty(QStringLiteral("menuType"), menuType));
    mainWindowObjectWidget = ObjectWidgetCreator::createObjectWidget(objectTemplate, properties, nullptr, nullptr, true);
    zvstartup::phase("main window built");
    if (!mainWindowObjectWidget) {
        ZV_LOG(Log::ErrorMessages) << "DBViewerBaseController::Can't create main window" << menuType;
        // Nothing was built (or what was built is no window and went): the
        // template is still ours.
        ObjectBaseTemplate::deleteTree(objectTemplate);
    }
    objectGuiHelper->setMainObjectWidget(mainWindowObjectWidget);
    if (mainWindowObjectWidget && mainWindowObjectWidget->getWidget()) {
        for (const auto &row : kMainWindowSignals)
            mainWindowObjectWidget->connectVirtualSignal(QLatin1String(row[0]), this, QLatin1String(row[1]));
        for (const char *signal : kControllerSignals)
            mainWindowObjectWidget->connectToVirtualSignal(QLatin1String(signal), this,
                                                           QStringLiteral("2") + QLatin1String(signal));
        mainWindowObjectWidget->refreshWidget();
        mainWindowObjectWidget->showWidget();
        guiHelper->setApplicationMainWidget(mainWindowObjectWidget->getWidget());
        mainWindowObjectWidget->getWidget()->installEventFilter(this);
        if (mainWindowObjectWidget->getWidget()->window() != mainWindowObjectWidget->getWidget())
            mainWindowObjectWidget->getWidget()->window()->installEventFilter(this);
    }
    zvstartup::phase("main window shown");
    setCurrentUser(globalProjectSettings.getUser());
    zvstartup::phase("menus");
    emit loadDefaultCollections();
    BaseObjectSource::clearReadMenuTree();
    emit applyMainWindowPosition(position);
    hideLoginWindow();
    // A program without a main window could neither be used nor left: the
    // user is told and the start ends (exit code 1).
    if (!mainWindowObjectWidget || !mainWindowObjectWidget->getWidget()) {
        systemUtils->showWarningMessage(
            codecText("Не удалось построить главное окно программы для типа меню «%1».").arg(menuType),
            codecText("Проверьте настройку проекта «ТипМеню»: subsystems, entities, subsystems_menu или "
                      "subsystems_tree."),
            QString(), codecText("Внимание"), 0);
        return false;
    }
    const bool finished = createGuiFinished();
    if (finished) {
        writeActiveUserAfterWindow();
        startUpdateCheck();
    }
    zvstartup::phase("main window ready");
    sessionStartRefusals.reset();
    if (finished)
        tellUserWithoutRoles();
    return finished;
}

void DBViewerBaseController::runBatchMode()
{
    QString workDir;
    if (systemUtils->haveCmdArg(QStringLiteral("--zip"), QStringLiteral("--z"))) {
        const QString archive = systemUtils->getCmdArg(QStringLiteral("--zip"), QStringLiteral("--z"));
        ZV_LOG(Log::Messages) << "DBViewerBaseController::Extract zip file" << archive;
        workDir = systemUtils->makeUniqueTempDir();
        ZV_LOG(Log::Messages) << "DBViewerBaseController::Work dir" << workDir;
        // A script is not run over an archive that did not unpack whole: it
        // would find some of its files, or files of another run.
        if (!UnZip::zipDecompress(archive, workDir, QString())) {
            ZV_LOG(Log::ErrorMessages) << "DBViewerBaseController::Can't extract zip file" << archive
                                       << ", the script is not run";
            systemUtils->killUniqueTempDir(workDir);
            return;
        }
        systemUtils->changeDir(workDir);
    }
    const QString script = systemUtils->getCmdArg(QStringLiteral("--exec"), QStringLiteral("--e"));
    ZV_LOG(Log::Messages) << "DBViewerBaseController::Execute script from file" << script;
    const QVariant result = scriptHelper->evaluateScriptFromFile(script, false);
    if (!workDir.isEmpty()) {
        systemUtils->changeDir(QDir(QDir::currentPath() + QStringLiteral("/..")).absolutePath());
        systemUtils->killUniqueTempDir(workDir);
    }
    if (result == QVariant(QStringLiteral("SUCCESS")))
        ZV_LOG(Log::Messages) << "DBViewerBaseController::Execute script" << result.toString();
    else
        ZV_LOG(Log::ErrorMessages) << "DBViewerBaseController::Execute script error" << result.toString();
}

void DBViewerBaseController::clearWindows()
{
    BaseGuiController::clearWindows();
    for (QMenu *menu : qAsConst(menuList))
        delete menu;
    menuList.clear();
    delete mainWindowObjectWidget;
    mainWindowObjectWidget = nullptr;
    systemUtils->waitForChildProcessesFinished(10000);
}

// ---- actions -------------------------------------------------------------------------------------

void DBViewerBaseController::execAction(QString action, QVariantMap params)
{
    BaseAppController::execAction(action, params);
    if (action == QLatin1String("ShowSelectThemeDialog")) {
        showSelectThemeDialog();
        return;
    }
    if (action == QLatin1String("Exit")) {
        exit(params.value(QStringLiteral("isShowExitDialog"), true).toBool(), false);
        return;
    }
    if (action == QLatin1String("Logout")) {
        exit(params.value(QStringLiteral("isShowExitDialog"), true).toBool(),
             params.value(QStringLiteral("restartAfterExit"), true).toBool());
        return;
    }
    if (action == QLatin1String("About")) {
        about();
        return;
    }
    if (action == QLatin1String("Console")) {
        execConsole();
        return;
    }
    if (action == QLatin1String("Help")) {
        emit showHelp();
        return;
    }
    const ObjectHelper::ObjectInfo object(params.value(QStringLiteral("purpose")).toString(),
                                          params.value(QStringLiteral("param")).toULongLong(), 0);
    ObjectHelper::ObjectInfo parent;
    if (params.contains(QStringLiteral("parentPurpose")) && params.contains(QStringLiteral("parentParam")))
        parent = ObjectHelper::ObjectInfo(params.value(QStringLiteral("parentPurpose")).toString(),
                                          params.value(QStringLiteral("parentParam")).toULongLong(), 0);
    else
        parent = objectHelper->getObjectParent(object, DBUtils::defaultConnectionName);
    ObjectPropertyList properties;
    const QVariantMap logicParams = params.value(QStringLiteral("logicParams")).toMap();
    for (auto it = logicParams.cbegin(); it != logicParams.cend(); ++it) {
        auto *property = new ObjectQVariantProperty(it.key(), it.value(), true);
        property->logicParamProperty = true;
        properties.append(ObjectPropertyPointer(property));
    }
    const QString image = params.value(QStringLiteral("image")).toString();
    if (!image.isEmpty()
        && objectHelper->getOptionValue(codecText("ОтображатьУникальныеИконкиОбъектов"), QVariant()).toBool())
        properties.append(ObjectPropertyPointer(
            new ObjectQVariantProperty(QStringLiteral("windowImage"), params.value(QStringLiteral("image")), true)));
    ObjectOperationResult result(QStringLiteral("SUCCESS"), QString(), QString(), 3, 0);
    if (params.value(QStringLiteral("execChildLogic")).toBool()) {
        executeChildOperationSlot(object, parent, action, properties, result);
        return;
    }
    if (params.value(QStringLiteral("execScript")).toBool()) {
        scriptHelper->executeScriptFromFile(params.value(QStringLiteral("scriptFileName")).toString(),
                                            params.value(QStringLiteral("functionName")).toString(), QVariantMap(),
                                            logicParams, params.value(QStringLiteral("scriptArguments")).toList(),
                                            QVariantMap(), QString());
        return;
    }
    if (params.value(QStringLiteral("isFromFavorites")).toBool() && objectHelper->checkObjectIsItem(object)) {
        const QVariantMap record{{QStringLiteral("isNewRecordIdCorrect"), true},
                                 {QStringLiteral("recordId"), QVariant::fromValue(object.objectId)},
                                 {QStringLiteral("tableObjectInfo"), parent.toMap(true)}};
        if (!objectDataHelper->isTableRecordExists(record)) {
            systemUtils->showWarningMessage(codecText("Запись больше не существует"), QString(), QString(),
                                            QString(), 0);
            return;
        }
    }
    executeOperationSlot(object, parent, action, properties, result);
}

void DBViewerBaseController::executeObjectAction()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QVariantMap params{{QStringLiteral("purpose"), action->property("purpose")},
                             {QStringLiteral("param"), action->property("id")},
                             {QStringLiteral("execChildLogic"), action->property("execChildLogic")},
                             {QStringLiteral("logicParams"), action->property("logicParams")}};
    execAction(QStringLiteral("GET"), params);
}

void DBViewerBaseController::keyPressed(int key, int modifiers)
{
    switch (key) {
    case Qt::Key_QuoteLeft:
        execAction(QStringLiteral("Console"), QVariantMap());
        break;
    case Qt::Key_Escape:
    case Qt::Key_Back:
        onExitButtonClicked(true);
        break;
    case Qt::Key_F1:
        // The help of the main window in every menu type, as "Помощь →
        // Справка" shows it; the modifiers are not looked at (Shift+F1 is
        // help as well).
        emit showHelp();
        break;
    case Qt::Key_F2:
        // The menu bar hidden by "Скрыть меню" comes back (and goes again).
        emit showBar();
        break;
    default:
        break;
    }
}

bool DBViewerBaseController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Close) {
        onExitButtonClicked(true);
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void DBViewerBaseController::onInfoButtonClicked()
{
    execAction(QStringLiteral("About"), QVariantMap());
}

void DBViewerBaseController::onHelpButtonClicked()
{
    execAction(QStringLiteral("Help"), QVariantMap());
}

void DBViewerBaseController::onChangeThemeActionTriggered()
{
    execAction(QStringLiteral("ShowSelectThemeDialog"), QVariantMap());
}

void DBViewerBaseController::onHideMenuBarActionTriggered()
{
    emit showBar();
}

// ---- leaving -------------------------------------------------------------------------------------

void DBViewerBaseController::saveWindowSettings()
{
    QVariantMap map;
    emit mainWindowClosed(map);
    systemUtils->writeTextToFile(windowSettingsFileName(), systemUtils->variantMapToJson(map, true), true);
}

void DBViewerBaseController::onExitButtonClicked(bool isShowExitDialog)
{
    saveWindowSettings();
    execAction(QStringLiteral("Exit"), QVariantMap{{QStringLiteral("isShowExitDialog"), isShowExitDialog}});
}

void DBViewerBaseController::onExitButtonClicked()
{
    onExitButtonClicked(true);
}

void DBViewerBaseController::onLogoutButtonClicked(bool isShowExitDialog, bool restartAfterExit)
{
    saveWindowSettings();
    execAction(QStringLiteral("Logout"), QVariantMap{{QStringLiteral("isShowExitDialog"), isShowExitDialog},
                                                     {QStringLiteral("restartAfterExit"), restartAfterExit}});
}

void DBViewerBaseController::onLogoutButtonClicked(bool isShowExitDialog)
{
    onLogoutButtonClicked(isShowExitDialog, true);
}

void DBViewerBaseController::onLogoutButtonClicked()
{
    onLogoutButtonClicked(true, true);
}

bool DBViewerBaseController::destroy()
{
    // The shutdown answers what its last step answers, not what the
    // subscriptions to "event_before_app_destroy" answered.
    BaseAppController::destroy();
    clearWindows();
    return destroyFinished();
}

// ---- notifications -------------------------------------------------------------------------------

void DBViewerBaseController::notificationHandler(QString name, QSqlDriver::NotificationSource source,
                                                 QVariantMap payload)
{
    if (name == QLatin1String("MetaBaseCreated")) {
        ZV_LOG(Log::Messages) << "DBViewerBaseController::Received notification" << name << "payload" << payload
                              << "from" << int(source);
        if (!rebuildQuestionStarted) {
            rebuildQuestionStarted = true;
            showExitQuestionOnMetaBaseCreated();
        }
        return;
    }
    if (name != QLatin1String("HistoryChanged"))
        return;
    const QString alias = payload.value(QStringLiteral("alias")).toString();
    if (payload.value(QStringLiteral("operation")).toString() != QLatin1String("INSERT")
        || alias != codecText("Уведомления"))
        return;
    const ObjectHelper::ObjectInfo dictionary =
        objectHelper->getObjectByAlias(alias, ObjectHelper::ObjectInfo(QStringLiteral("dict_table")),
                                       ObjectHelper::ObjectInfo(QStringLiteral("dict_tables")));
    ObjectDataUnit *unit =
        objectDataHelper->getContentDataUnit(dictionary, ObjectHelper::ObjectInfo(), ObjectHelper::ObjectInfo());
    if (!unit)
        return;
    const quint64 recordId = payload.value(QStringLiteral("id_record")).toULongLong();
    unit->refresh(QStringList{QStringLiteral("%1.Код=%2").arg(alias).arg(recordId)}, QStringList(), QStringList(),
                  QStringList(), true);
    if (unit->getDataItemsCount() <= 0
        || unit->getObjectFieldValue(codecText("Получатель"), 0).toULongLong() != globalProjectSettings.getUser().id)
        return;
    const auto property = [](const char *propertyName, const QVariant &value) {
        return ObjectPropertyPointer(new ObjectQVariantProperty(QString::fromLatin1(propertyName), value, true));
    };
    const ObjectPropertyList properties{
        property("name", unit->getObjectFieldValue(codecText("Наименование"), 0).toString()),
        property("text", unit->getObjectFieldValue(codecText("Сообщение"), 0).toString()),
        property("type", QVariant::fromValue<quint64>(
                             unit->getObjectFieldValue(codecText("ТипУведомления"), 0).toULongLong())),
        property("attributes", unit->getObjectFieldValue(codecText("АтрибутыСобытия"), 0).toString()),
        property("id", QVariant::fromValue<quint64>(recordId))};
    const ObjectHelper::ObjectInfo procedure =
        objectHelper->getObjectByAlias(QStringLiteral("showNotification"),
                                       ObjectHelper::ObjectInfo(QStringLiteral("procedure")),
                                       ObjectHelper::ObjectInfo(QStringLiteral("procedures")));
    BaseBusinessLogic::executeOperation(procedure, ObjectHelper::ObjectInfo(QStringLiteral("procedures")),
                                        QStringLiteral("GET"), properties);
}

int DBViewerBaseController::rebuildQuestionInterval = 60000;

void DBViewerBaseController::showExitQuestionOnMetaBaseCreated()
{
    const int answer = systemUtils->showQuestionMessage(
        codecText("База данных была перестроена!"),
        codecText("Для продолжения корректной работы требуется перезапуск приложения\n"
                  "В случае продолжения работы данный вопрос будет задан через 1 минуту"),
        QString(), QString(),
        QStringList{codecText("Завершить программу#default"), codecText("Продолжить работу#escape")}, 0, 4, true);
    if (answer == 0)
        onExitButtonClicked(false);
    // The question comes back as promised while the program runs.
    QTimer::singleShot(rebuildQuestionInterval, this, SLOT(showExitQuestionOnMetaBaseCreated()));
}
