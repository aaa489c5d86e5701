#pragma once

#include "zvdbviewer_global.h"
#include "baseguicontroller.h"
#include "objectproperty.h"

#include <QList>
#include <QSqlDriver>
#include <QVariantMap>

class ObjectWidget;
class QMenu;
class QAction;

// The application controller of the desktop program: the start-up from the
// translations to the registration among the active users, the main window
// built from its form ("mainWindow"), the menu bar of the user's
// subsystems, the window's actions and the way out through the exit
// question. The program's own controller derives from it.
class ZVDBVIEWER_EXPORT DBViewerBaseController : public BaseGuiController
{
    Q_OBJECT

public:
    DBViewerBaseController(QString platformVersion, QString projectVersion, QString organisation, QString product,
                           QString metaSchema, QObject *parent = nullptr);
    ~DBViewerBaseController() override;

    bool init() override;
    bool destroy() override;
    void execAction(QString action, QVariantMap params) override;
    void setCurrentUser(UserInfo user) override;
    bool createGui() override;
    void clearWindows();
    // The project's title and menu type, and the versions of the program
    // and the database compared. Equal versions leave the update check for
    // once the main window is up (startUpdateCheck); differing ones wait
    // for it, since an offered update that is not taken ends the start with
    // the warning.
    bool loadProjectSettings();
    bool checkHaveUpdates();
    // The check left by loadProjectSettings, without the wait dialog, from
    // the event loop; an offered update is asked about when its answer
    // comes. Nothing when none is left.
    void startUpdateCheck();
    // The session's row left by the start for once the main window is up,
    // written from the event loop (nothing when none is left).
    void writeActiveUserAfterWindow();
    bool isUpdateCheckPending() const { return updateCheckPending; }
    void fillUserNameLabelText(const UserInfo &user);
    // The warning (text and informative text) of the first version that
    // differs between the program and the database, or nothing.
    static QStringList versionWarning(const QString &programPlatform, const QString &dbPlatform,
                                      const QString &programMeta, const QString &dbMeta);
    virtual void loadWindowTitleProperty(ObjectPropertyList &properties);
    void readPositionSetting(ObjectPropertyList &properties);
    void readPositionSetting(ObjectPropertyList &properties, const QVariantMap &map);

    // Read access for the program's tests.
    ObjectWidget *getMainWindowObject() const { return mainWindowObjectWidget; }
    QString getMenuType() const { return menuType; }
    QString getProjectTitle() const { return projectTitle; }
    const QList<QMenu *> &getMenuList() const { return menuList; }

    static QString windowSettingsFileName();
    // Milliseconds until the restart question after a metabase rebuild comes
    // back (tests shorten it).
    static int rebuildQuestionInterval;

signals:
    void setUserName(QString userName);
    void loadDefaultCollections();
    void loadMenuBar(QList<QMenu *> mainMenuItems);
    void showBar();
    void mainWindowClosed(QVariantMap &sizeAndPosMap);
    void applyMainWindowPosition(QVariantMap sizeAndPosMap);
    void showHelp();

public slots:
    bool enableSecurity() override;
    bool enableDebugMode() override;
    bool enableUseScriptsFromFiles() override;
    bool enableSelectProject() override;
    bool enableSimpleMode() override;
    QString getSimpleModeName() override;
    bool showTemplatedMainWindow();
    void keyPressed(int key, int modifiers);

private slots:
    void executeObjectAction();
    void onExitButtonClicked(bool isShowExitDialog);
    void onExitButtonClicked();
    void onLogoutButtonClicked(bool isShowExitDialog, bool restartAfterExit);
    void onLogoutButtonClicked(bool isShowExitDialog);
    void onLogoutButtonClicked();
    void onInfoButtonClicked();
    void onHelpButtonClicked();
    void onChangeThemeActionTriggered();
    void onHideMenuBarActionTriggered();
    void notificationHandler(QString name, QSqlDriver::NotificationSource source, QVariantMap payload);
    void showExitQuestionOnMetaBaseCreated();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // LISTEN for the metabase's rebuild and the history's changes on the
    // default connection; true when both were taken.
    bool listenToNotifications();
    QMenu *createMenuBarAdditionalMenu(const QString &title);
    QList<QMenu *> getMenuBarMainSubsystemMenuList(DBSerial subsystemId);
    // An element of the menu's structure (tree: readSubsystemTree's answer)
    // with what is below it, if the user may view it.
    QMenu *createMenuBarSubsystemMenu(const ObjectHelper::SubsystemChildObjectInfo &entry, QMenu *parentMenu,
                                      QList<DBSerial> &visited,
                                      const QHash<DBSerial, QList<ObjectHelper::SubsystemChildObjectInfo>> &tree);
    // The data menu of the menu type "entities": one submenu per kind of
    // object of the metadata root, one entry per object of it the user may
    // view and that opens something (a list, a record, a report, a
    // procedure's plug-in or form; not an option or a type, which have no
    // form, nor a procedure of scripts run for another caller), no submenu
    // for a kind without such an object; false (and no menu) when the root
    // has no business logic.
    bool buildDataMenu();
    void applyThemeRoutineA();
    void applyUserTheme();
    void runBatchMode();
    void saveWindowSettings();

    QList<QMenu *> menuList;
    QString menuType;
    ObjectWidget *mainWindowObjectWidget = nullptr;
    bool rebuildQuestionStarted = false;
    bool updateCheckPending = false;
    // The notifications of the main window listened to while the login
    // window waited (on the connection an application login keeps).
    bool notificationsListened = false;
};
