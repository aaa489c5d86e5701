#pragma once

#include "zvappcontrol_global.h"
#include "dbserial.h"
#include "projectsettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlDriver>
#include <QStringList>
#include <QVariantMap>

class BaseBusinessLogic;
class ObjectDataUnit;
class QTimer;

// The non-GUI base of every application controller. Its constructor creates
// the global helpers in their fixed order; it opens the database under the
// authorization mode of the settings, keeps the session's row among the
// active users, answers the call-backs of the lower libraries and sends the
// proxies' calls to an application server.
class ZVAPPCONTROL_EXPORT BaseAppController : public QObject
{
    Q_OBJECT

public:
    BaseAppController(QString platformVersion, QString projectVersion, QString organisation, QString product,
                      QString metaSchema, QObject *parent = nullptr);
    ~BaseAppController() override;

    virtual bool init();
    virtual bool initFinished();
    // As initFinished, but the session's row may wait for the main window:
    // when the login window's wait prepared it (its client address read)
    // and no subscription runs after the start (one could look at the
    // active users), the row is written by writePendingActiveUser instead,
    // once the window is up; destroy writes it first if it is still due,
    // so the session's rows keep their order (login, row, row gone, exit).
    bool initFinishedRowLater();
    // Writes the session's row left by initFinishedRowLater (nothing when
    // none is due).
    void writePendingActiveUser();
    bool isActiveUserPending() const { return activeUserPending; }
    virtual bool executeSubscriptionsAfterAppInit();
    virtual bool destroy();
    virtual bool destroyFinished();
    // A program's last step once its controller is done (after destroy, or
    // after a refused start): the database connections still open are
    // closed and every connection's thread has ended before the application
    // object goes. False when one did not end in time (logged).
    bool endThreads();
    virtual void execAction(QString action, QVariantMap params);
    virtual bool checkSettings();
    virtual void loadSettings(QString name);
    virtual void setGlobalVariables();
    virtual bool openDB();
    virtual void prepareForOpenDB();
    virtual bool canConnectToDB();
    virtual bool connectToDB(QVariantMap *errors);
    virtual bool reconnectToDB();
    virtual bool selectUser();
    virtual bool connectUser();
    virtual UserInfo getOSUser();
    virtual void setAppUsers(QStringList users, QVariantMap params);
    virtual UserInfo getNewUser(bool showDatabaseList, bool showLoginAndPassword);
    virtual UserInfo getCurrentUser();
    virtual void setCurrentUser(UserInfo user);

    // Read access for the derived controllers and the tests.
    DBSerial getActiveUserId() const { return activeUserId; }
    QTimer *getActiveUsersCheckTimer() const { return activeUsersCheckTimer; }
    BaseBusinessLogic *getAppBusinessLogic() const { return appBusinessLogic; }
    ObjectDataUnit *getUserLogDataUnit() const;
    // Not a slot: the derived controllers' slot indexes follow the base's.
    // Bounds of an application-server request: the wait for the answer
    // (ms, 120,000), the answer on the wire (64 MiB), a compressed answer
    // once expanded (64 MiB) and the values and keys of the answer's JSON
    // (2,000,000); values below 1 restore the defaults.
    static void setAppServerLimits(int timeoutMs, qint64 maxAnswerBytes, qint64 maxExpandedBytes,
                                   qint64 maxElements = 0);

public slots:
    virtual bool enableSecurity();
    virtual bool enableDebugMode();
    virtual bool enableUseScriptsFromFiles();
    virtual bool enableCheckLastConnectionErrors();
    // The user log's data unit of the controller's own queries (unique
    // object "forQueries"), made once and refreshed; the failed logins are
    // counted by one query of their own (getLastConnectionErrors).
    void checkAndRefreshUserLogDictObjectDataUnitForQueries();
    void checkAndRefreshActiveUsersDictObjectDataUnit();
    void getLastConnectionErrors(QString hostName, int *attempts);
    void hasDuplicateConnection(DBSerial userId, bool *result);
    virtual QObject *getObjectByObjectName(QString objectName);
    void isAppServerExist(bool *result);
    bool makeAppServerRequest(QObject *object, QString method, QVariantMap params, QVariant *result);

protected slots:
    void activeUsersCheckTimeout(bool isNotificationProcessing = false);
    void exit(bool isShowExitDialog = true);

private slots:
    void notificationHandlerForActiveUsers(QString name, QSqlDriver::NotificationSource source, QVariantMap payload);

protected:
    // Whether the connection the login window opens is the one the session
    // goes on: an application login without an application server (a
    // database or system login makes the user's own at the press), so what
    // the session listens to can be asked for while the login window waits.
    bool loginKeepsItsConnection() const;
    bool registerActiveUser();
    // What the session's row needs that does not depend on who logs in,
    // done ahead (the login window's wait): the stale open-document locks
    // released and the connection's client address read. The next
    // registerActiveUser takes them instead of doing them again.
    void prepareActiveUser();
    QDateTime serverDateTime();
    // Whether this session's row is in the active users; *read is false
    // when the read itself failed (the row then says nothing).
    bool activeUserRowThere(bool *read);

    QList<ProjectSettings> projectsSettings;
    QList<DbSettings> dbsSettings;
    QStringList appUsers;
    UserInfo newUser;
    UserInfo currentUser;
    QString platformVersion;
    QString projectVersion;
    QString organisation;
    QString product;
    QString currentProjectSettingsName;
    // The project's display name (the desktop program reads it from the
    // project settings): the exit question and the main window's title.
    QString projectTitle;
    QString currentDbName;
    QString lastDbName;
    BaseBusinessLogic *appBusinessLogic = nullptr;
    QPointer<ObjectDataUnit> activeUsersDataUnit;
    QPointer<ObjectDataUnit> userLogDataUnit;
    DBSerial activeUserId = 0;
    bool activeUserPrepared = false;
    // The session's row left for after the main window (initFinishedRowLater).
    bool activeUserPending = false;
    // "VersionChanged" listened to by prepareActiveUser (taken by the
    // session's row written next).
    bool versionChangesListened = false;
    QString preparedClientAddress;
    QTimer *activeUsersCheckTimer = nullptr;
    QTimer *notificationTimer = nullptr;
    QTimer *warningTimer = nullptr;
    QTimer *disconnectTimer = nullptr;

    // The account of the session's user as the database has it: whether
    // his row is there, how many roles he holds, a fingerprint of his
    // stored password and salt, his validity window. read is false when a
    // read failed (the account then says nothing).
    struct AccountState
    {
        quint64 userId = 0;
        bool read = false;
        bool exists = false;
        int roles = 0;
        QByteArray passwordPrint;
        QDateTime activeFrom;
        QDateTime activeTill;
    };
    AccountState readAccount(quint64 userId);
    // Why the account of the session's user no longer lets him in (his
    // roles gone, his validity window closed, his password changed since
    // the session began, his row deleted), empty while it does or when it
    // cannot be read.
    QString accountEndReason();
    // A change of the rights, the roles or the user's row announced: the
    // session ends as a deleted user's does when his account no longer
    // lets him in, else the user's rights are read again (the security
    // helper and the translator's). True when the session ends.
    bool accountChanged(bool reloadRights);
    // The account as the session began (registerActiveUser).
    AccountState sessionAccount;
    // The session's end decided (accountChanged): nothing more is judged.
    bool accountEnded = false;
};
