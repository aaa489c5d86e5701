#pragma once

#include "zvguicontrol_global.h"

#include "baseappcontroller.h"
#include "dbserial.h"
#include "fieldinfo.h"
#include "objecthelper.h"
#include "objectoperationresult.h"
#include "objectproperty.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTime>
#include <QVariantMap>

#include <functional>

class ObjectWidget;
class QTimer;

// The GUI layer of the application controller chain: it creates the GUI
// helpers, routes the operations that the forms, the scripts and the
// business logic raise to the business logic and the GUI logic, reads and
// writes the project and database lists, shows the login window and the
// project, database, about and theme dialogs, exits and restarts, and turns
// uniqueness and reference errors of the database into messages.
class ZVGUICONTROL_EXPORT BaseGuiController : public BaseAppController
{
    Q_OBJECT

public:
    BaseGuiController(QString platformVersion, QString projectVersion, QString organisation, QString product,
                      QString metaSchema, QObject *parent = nullptr);
    ~BaseGuiController() override;

    // ---- the controller chain ---------------------------------------------------------
    void setGlobalVariables() override;
    void prepareForOpenDB() override;
    bool canConnectToDB() override;
    bool connectToDB(QVariantMap *errors) override;
    bool selectUser() override;
    bool connectUser() override;
    void setAppUsers(QStringList users, QVariantMap params) override;
    // The login of the user who came in last (preselected in the login window).
    static QString lastUserName();
    // Qt's own texts (context menus of the editors, the buttons of standard
    // dialogs) in Russian, as the rest of the program: the Qt translations of
    // the system (qtbase_ru) installed into the application. False when they
    // cannot be loaded (the texts stay English).
    static bool installQtTranslations();
    UserInfo getNewUser(bool showDatabaseList, bool showLoginAndPassword) override;
    // Work that does not depend on who logs in (plug-ins, caches of the
    // metabase): done from the login window's event loop while it waits for
    // the user, one item a turn of the loop in the order added, so that the
    // window stays answering and a press is handled between two items.
    // What is left when no window waits is done by finishLoginWaitWork,
    // which the login calls before it needs any of it. The name is the
    // item's start-up phase.
    void addLoginWaitWork(const char *name, std::function<void()> work);
    void finishLoginWaitWork();
    // The items not done yet are not needed any more (no user came in).
    void dropLoginWaitWork() { loginWaitWork.clear(); }
    bool loginWaitWorkPending() const { return !loginWaitWork.isEmpty(); }
    virtual bool createGui();
    virtual bool createGuiFinished();
    virtual bool executeSubscriptionsAfterAppGuiCreated();
    bool showDebugWidgets() { return false; }
    void clearWindows();

    // ---- project list files --------------------------------------------------------------
    static ProjectSettings getDefaultProjectSettings();
    static ProjectSettings getProjectSettingsFromXml(const QDomElement &element);
    static void fillProjectsSettingsFromXml(QDomDocument &document, QList<ProjectSettings> &list);
    QDomElement getProjectSettingsSection(const ProjectSettings &settings, QDomDocument &document,
                                          bool withPassword = false);
    // The user's own list keeps the passwords in the credential store; an
    // exported project carries its password in the file. False when the file
    // could not be written (logged and shown).
    bool createNewProjectsFile(const QList<ProjectSettings> &list, const QString &fileName,
                               const QString &lastProjectName, bool exportFile = false);
    void fillProjectsSettingsFileNames(QString &fileName, QString &userFileName);
    QString getUserProjectsSettingsFileName();
    QList<ProjectSettings> getProjectsSettings() const { return projectsSettings; }
    QString getCurrentProjectSettingsName() const { return currentProjectSettingsName; }

    // ---- project selection ----------------------------------------------------------------
    QVariantList getExistingProjectsSettings();
    void setConnectionSettings(const ProjectSettings &settings);

    // ---- database list files ------------------------------------------------------------
    static DbSettings getDefaultDbSettings();
    static DbSettings getDbSettingsFromXml(const QDomElement &element);
    static void fillDbsSettingsFromXml(QDomDocument &document, QList<DbSettings> &list);
    QDomElement getDbSettingsSection(const DbSettings &settings, QDomDocument &document);
    bool createNewDbsFile(const QList<DbSettings> &list, const QString &fileName, const QString &lastName);
    void setDbsFileNameAndDataStorage(QString &fileName, QString &userFileName);
    bool fillDbsList();
    bool hasDbsList() const { return !dbsSettings.isEmpty(); }
    QList<DbSettings> getDbsSettings() const { return dbsSettings; }
    QString getCurrentDbName() const { return currentDbName; }
    QString getLastDbName() const { return lastDbName; }

    // ---- database choice ---------------------------------------------------------------------
    void showDbsList(const QString &name);
    void hideDbsFieldEdit();
    // The tree rows of the project dialog's list (the entries, then the
    // platform storage's offers in a group), its column and current row.
    static void appendProjectTreeProperties(ObjectPropertyList &properties, const QVariantList &entries,
                                            const QVariantList &existing, const QString &currentName);
    QVariantList getDbsRowList(const QList<DbSettings> &list, QVariantList &maps);
    QVariantList getDbsColumnList();

    // ---- login window --------------------------------------------------------------------------
    void showLoginWindow();
    void hideLoginWindow();
    void hideLoginAndSecretPairFieldEdits();
    void setLoginEnabled(bool enabled);
    ObjectWidget *getLoginWindow() const { return loginWindow; }
    UserInfo getNewUserValue() const { return newUser; }

    // ---- exit, dialogs ------------------------------------------------------------------------
    bool showExitDialog(const QString &text, bool isShowExitDialog);
    // The question before the program ends (autoCloseTime: the seconds its
    // default answer counts down, 0 for none); true when it may end.
    bool askBeforeExit(const QString &text, bool isShowExitDialog, int autoCloseTime);
    void showSelectThemeDialog();

    // ---- the credential store --------------------------------------------------------------
    // The password kept for a project of the user's own list; empty when
    // there is none or no store answers.
    static QString readStoredPassword(const QString &projectName);
    // Keeps (or, for an empty password, removes) the password; false when no
    // store took it.
    static bool storePassword(const QString &projectName, const QString &password);

signals:
    void userConnectionStarted(ObjectWidget *loginWindowObjectWidget);
    void userConnectionSuccess(ObjectWidget *loginWindowObjectWidget);
    void userConnectionFail(ObjectWidget *loginWindowObjectWidget, bool otherFlag, QVariantMap lastErrorMap);
    void userConnectionEnded();
    void userConnectionFinished();

public slots:
    virtual bool enableSelectProject();
    virtual bool enableSimpleMode();
    virtual QString getSimpleModeName();
    virtual QString getCmdProjectName();
    void checkUserDatabaseConnect(int role, QVariant data);
    void setImportProjectSettingsFromFileToDialog(int role, QVariant data);
    void exportProjectSettingsToFile(int role, QVariant data);
    void setDb(QString newDbName);
    void setUser(QString userName, QString password);
    void setConnectionEnded();
    bool selectProject(QString _projectName = QString());
    void setupDbs();

protected slots:
    void exit(bool isShowExitDialog = true, bool restartAfterExit = false);
    void execConsole();
    void refreshLoginWindow();
    void isWaitDialogNeeded(bool *result);

public slots:
    void execActionSlot(QString action, QVariantMap params = QVariantMap());
    void isOperationAvailableSlot(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                                  ObjectHelper::ObjectOperation operation, bool &result);
    void executeOperationSlot(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                              ObjectHelper::ObjectOperation operation, ObjectPropertyList properties,
                              ObjectOperationResult &result);
    void executeChildOperationSlot(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                                   ObjectHelper::ObjectOperation operation, ObjectPropertyList properties,
                                   ObjectOperationResult &result);
    void findObjectWidgetSlot(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                              QString objectWidgetClass, ObjectWidget **objectWidget);
    void executeGuiOperationSlot(ObjectHelper::ObjectInfo objectInfo, ObjectHelper::ObjectInfo parentObjectInfo,
                                 ObjectHelper::ObjectOperation operation, ObjectPropertyList properties,
                                 ObjectOperationResult &result);
    void refreshGuiLogicSlot(ObjectHelper::ObjectInfo objectInfo, ObjectPropertyList properties);
    void refreshGuiSlot(ObjectHelper::ObjectInfo objectInfo, ObjectPropertyList properties);
    void getSimpleSyntaxPropertiesSlot(ObjectPropertyList &properties, QString fileName,
                                       ObjectHelper::ObjectInfo objectInfo = ObjectHelper::ObjectInfo(),
                                       ObjectHelper::ObjectInfo parentObjectInfo = ObjectHelper::ObjectInfo());
    void showErrorMessageWithFindLinks(QString tableMetaAlias, QList<DBSerial> objectIds);
    void showErrorMessageWithUniques(QList<FieldInfo> fieldInfos, QMap<QString, QString> aliasFields,
                                     QVariantMap lastErrorStrings);

public:
    Q_INVOKABLE void about();

protected:
    ObjectWidget *loginWindow = nullptr;
    QTime lastLoginRefresh;
    QTimer *loginRefreshTimer = nullptr;
    bool connectionEnded = false;
    bool userEntered = false;
    // The login window was closed (deleted) while the login needed it.
    bool loginWindowClosed = false;
    QMetaObject::Connection loginWindowEnd;
    // The window deleted (closed by its title bar): see the definition.
    void loginWindowDestroyed();

private:
    // Makes, for the login window and the dialogs, the form of that class
    // and name with the given properties; null when it cannot be built.
    ObjectWidget *createDialog(const QString &objectClass, const QString &objectName,
                               const ObjectPropertyList &properties);
    QList<QMetaObject::Connection> loginConnections;
    void runLoginWaitWork();
    void scheduleLoginWaitWork();
    struct WaitWork
    {
        const char *name;
        std::function<void()> work;
    };
    QList<WaitWork> loginWaitWork;
    bool loginWaiting = false;
    bool appUsersJustRead = false;
    bool loginWaitScheduled = false;
};

Q_DECLARE_METATYPE(BaseGuiController *)
