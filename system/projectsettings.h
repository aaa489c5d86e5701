#pragma once

#include "zvsystem_global.h"
#include "dbserial.h"

#include <QString>
#include <QVariantMap>

// One user: the application user and the database login behind it.
struct ZVSYSTEM_EXPORT UserInfo
{
    quint64 id = 0;
    QString appName;
    QString userName;
    QString viewName;
    QString password;
    QString appPassword;
    bool isDefaultUser = false;

    UserInfo() = default;

    void clear();
    // Only the application part: id, appName and isDefaultUser.
    void clearAppProperties();
    bool isEmpty() const;
    QVariantMap toMap() const;
};

// The local machine and the operating-system user running the process.
struct ZVSYSTEM_EXPORT HostInfo
{
    QString hostName;
    QString userName;

    HostInfo() = default;
    bool isEmpty() const;
};

// One entry of the database list.
struct ZVSYSTEM_EXPORT DbSettings
{
    QString dbName;
    QString hostName;
    int port = 0;
    QString databaseName;

    DbSettings() = default;
    QVariantMap toMap() const;
    static DbSettings fromMap(const QVariantMap &map);
};

// A project's settings: the connection, the data storages, the log, the
// temporary directory, the authorization mode, the application server and
// the users. The same record holds one entry of the project list.
struct ZVSYSTEM_EXPORT ProjectSettings
{
    QString projectName;
    QString packageName;
    QString productName;
    QString driver;
    QString hostName;
    int port = 0;
    QString databaseName;
    QString commonGroupName;
    QString developGroupName;
    QString platformGroupName;
    QString userName;
    QString password;
    QString loginServerAddr;
    // TLS of the login commands: the client's switch and the certificates
    // it trusts besides the system's (a PEM file), the server's certificate
    // and private key (PEM files). Paths only: the key itself is never kept
    // in the settings or the database.
    bool loginServerTls = false;
    QString loginServerCaFile;
    QString loginServerCertificateFile;
    QString loginServerKeyFile;
    QString appServerUrl;
    QString kerberosServiceName;
    QString appUuid;
    quint64 requestNumber = 0;
    QString modeAuthorization;
    QString halcyonDataDir;
    QString appDataDir;
    QString temporaryDir;
    bool useDefaultTemporaryDir = true;
    QString temporarySubDir;
    QString postgresDir;
    QString exportExtension;
    QString archiveExtension;
    int logLevel = 0;
    QString logLevels;
    QString logFileName;
    int maxLogs = 0;
    int maxLogSize = 0;
    QString lastUserName;
    QString appVersion;
    UserInfo user;
    UserInfo lastUser;
    HostInfo host;

    ProjectSettings() = default;
    explicit ProjectSettings(const QVariantMap &map);

    void fromMap(const QVariantMap &map);
    QVariantMap toMap() const;

    QString getProjectName() const { return projectName; }
    QString getDbDriver() const { return driver; }
    QString getDbHostName() const { return hostName; }
    int getDbPort() const { return port; }
    QString getDbDatabaseName() const { return databaseName; }
    QString getDbCommonGroupName() const { return commonGroupName; }
    QString getDbDevelopGroupName() const { return developGroupName; }
    QString getDbPlatformGroupName() const { return platformGroupName; }
    QString getDbUserName() const { return userName; }
    QString getDbPassword() const { return password; }
    QString getLoginServerAddr() const { return loginServerAddr; }
    bool getLoginServerTls() const { return loginServerTls; }
    QString getLoginServerCaFile() const { return loginServerCaFile; }
    QString getLoginServerCertificateFile() const { return loginServerCertificateFile; }
    QString getLoginServerKeyFile() const { return loginServerKeyFile; }
    QString getAppServerUrl() const { return appServerUrl; }
    QString getKerberosServiceName() const { return kerberosServiceName; }
    QString getAppUuid() const { return appUuid; }
    QString getModeAuthorization() const { return modeAuthorization; }
    // Index 0 is the platform storage; every other index the application storage.
    QString getDataDir(int dataStorage) const;
    QString getTemporaryDir() const { return temporaryDir; }
    bool getUseDefaultTemporaryDir() const { return useDefaultTemporaryDir; }
    QString getTemporarySubDir() const { return temporarySubDir; }
    QString getPostgresDir() const { return postgresDir; }
    QString getExportExtension() const { return exportExtension; }
    QString getArchiveExtension() const { return archiveExtension; }
    QString getAppVersion() const { return appVersion; }
    UserInfo getUser() const { return user; }
    UserInfo getLastUser() const { return lastUser; }
    // Fills the host record from the machine on first use.
    HostInfo getHost();
    quint64 getNextRequestNumber();

    void setDbDriver(const QString &value) { driver = value; }
    void setDbHostName(const QString &value) { hostName = value; }
    void setDbPort(int value) { port = value; }
    void setDbDatabaseName(const QString &value) { databaseName = value; }
    void setDbUserName(const QString &value) { userName = value; }
    void setDbPassword(const QString &value) { password = value; }
    void setDbCommonGroupName(const QString &value) { commonGroupName = value; }
    void setDbDevelopGroupName(const QString &value) { developGroupName = value; }
    void setDbPlatformGroupName(const QString &value) { platformGroupName = value; }
    void setLoginServerAddr(const QString &value) { loginServerAddr = value; }
    void setLoginServerTls(bool value) { loginServerTls = value; }
    void setLoginServerCaFile(const QString &value) { loginServerCaFile = value; }
    void setLoginServerCertificateFile(const QString &value) { loginServerCertificateFile = value; }
    void setLoginServerKeyFile(const QString &value) { loginServerKeyFile = value; }
    void setModeAuthorization(const QString &value) { modeAuthorization = value; }
    // Also gives the process a new application-server id (8 characters).
    void setAppServerExist(const QString &url, const QString &kerberosService);
    void setDataDir(int dataStorage, const QString &path);
    void setTemporaryDir(const QString &path, bool useDefault);
    void setTemporarySubDir(const QString &value);
    void setPostgresDir(const QString &path);
    void setExportExtension(const QString &value) { exportExtension = value; }
    void setArchiveExtension(const QString &value) { archiveExtension = value; }
    void setAppVersion(const QString &value) { appVersion = value; }
    void setUser(const UserInfo &value) { user = value; }
    void setUserAppName(const QString &value) { user.appName = value; }
    void setUserName(const QString &value) { user.userName = value; }
    void setUserViewName(const QString &value) { user.viewName = value; }
    void setUserPassword(const QString &value) { user.password = value; }
    void setUserAppPassword(const QString &value) { user.appPassword = value; }
    void setLastUser(const UserInfo &value) { lastUser = value; }
    void setLastUserName(const QString &name);
    void setHost(const HostInfo &value) { host = value; }

    void loadHost();

    // Reads the machine-wide settings (groups "Database" and "System" and
    // their overrides "<appName>Database", "<appName>System"), searches the
    // data storages that stay empty and applies the log settings.
    void loadSettings(const QString &organization, const QString &application, const QString &appName);
    // Applies the connection, last-user, login-server and log options of the
    // command line.
    void loadCmdArgs();
    // The last user of "<first>.<second>" in the user's session file.
    void loadSession(const QString &organization, const QString &projectName);
    void saveSession(const QString &organization, const QString &projectName);
};

ZVSYSTEM_EXPORT extern ProjectSettings globalProjectSettings;
