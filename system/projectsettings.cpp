/*
 * Fills and converts the settings record that the process shares as globalProjectSettings. Values
 * come from a map, the machine-wide store, the command line and the user's session file, and each
 * loader writes over what it finds in the fields, so the order of the calls decides which source
 * wins. loadSettings resets most connection fields even when their keys are absent, and
 * loadSession replaces lastUser, so command-line values last only if loadCmdArgs runs after both.
 * Directories and file paths mostly pass through the facade's fixPath on their way in. Nothing
 * here takes a lock.
 */
#include "projectsettings.h"
#include "log.h"
#include "systemutils_p.h"
#include "zvconstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QScopedPointer>
#include <QSettings>
#include <QSysInfo>

// Built during static initialization from the member defaults alone. The map constructor calls
// zvFacade, so using it here would tie this object to the order in which other statics are built.
ProjectSettings globalProjectSettings;

// ---- UserInfo, HostInfo, DbSettings ------------------------------------------

void UserInfo::clear()
{
    *this = UserInfo();
}

// viewName, appPassword and the database login stay, yet isEmpty answers true afterwards, because
// it looks at appName alone.
void UserInfo::clearAppProperties()
{
    id = 0;
    appName.clear();
    isDefaultUser = false;
}

// A record with a database login but no application name counts as empty.
bool UserInfo::isEmpty() const
{
    return appName.isEmpty();
}

// Both passwords go into the map as plain text, so whoever logs or stores the map must take them
// out first.
QVariantMap UserInfo::toMap() const
{
    return QVariantMap{{QStringLiteral("id"), QVariant::fromValue<quint64>(id)},
                       {QStringLiteral("appName"), appName},
                       {QStringLiteral("userName"), userName},
                       {QStringLiteral("viewName"), viewName},
                       {QStringLiteral("password"), password},
                       {QStringLiteral("appPassword"), appPassword},
                       {QStringLiteral("isDefaultUser"), isDefaultUser}};
}

// getHost makes the same test to decide whether the machine has to be asked.
bool HostInfo::isEmpty() const
{
    return hostName.isEmpty();
}

QVariantMap DbSettings::toMap() const
{
    return QVariantMap{{QStringLiteral("dbName"), dbName},
                       {QStringLiteral("hostName"), hostName},
                       {QStringLiteral("port"), port},
                       {QStringLiteral("databaseName"), databaseName}};
}

// Takes the keys toMap writes; a new field has to be added to both. A missing key gives an empty
// text, and a missing or non-numeric port gives 0.
DbSettings DbSettings::fromMap(const QVariantMap &map)
{
    DbSettings s;
    s.dbName = map.value(QStringLiteral("dbName")).toString();
    s.hostName = map.value(QStringLiteral("hostName")).toString();
    s.port = map.value(QStringLiteral("port")).toInt();
    s.databaseName = map.value(QStringLiteral("databaseName")).toString();
    return s;
}

// ---- ProjectSettings: map form ------------------------------------------------

ProjectSettings::ProjectSettings(const QVariantMap &map)
{
    // Needs a working facade, since fromMap passes paths through it.
    fromMap(map);
}

// Absent keys reset their fields rather than leave them: useDefaultTemporaryDir starts as true,
// but a map without that key makes it false. Fields with no key here (appUuid, requestNumber,
// temporarySubDir, appVersion, user, lastUser, host) keep their values.
void ProjectSettings::fromMap(const QVariantMap &map)
{
    SystemUtils *su = zvFacade();
    auto str = [&map](const char *key) { return map.value(QLatin1String(key)).toString(); };
    // The older key of a field wins when the map holds it.
    auto alt = [&map](const char *key, const char *alternative) {
        // Presence decides, not content: with maxLogs 5 and logBookMaxCount 3 the result is 3, and
        // an empty groupName hides a filled commonGroupName.
        return map.contains(QLatin1String(alternative)) ? map.value(QLatin1String(alternative))
                                                         : map.value(QLatin1String(key));
    };

    projectName = str("projectName");
    packageName = str("packageName");
    productName = str("productName");
    driver = str("driver");
    hostName = str("hostName");
    port = map.value(QStringLiteral("port")).toInt();
    databaseName = str("databaseName");
    commonGroupName = alt("commonGroupName", "groupName").toString();
    developGroupName = str("developGroupName");
    platformGroupName = str("platformGroupName");
    userName = str("userName");
    password = str("password");
    loginServerAddr = str("loginServerAddr");
    loginServerTls = map.value(QStringLiteral("loginServerTls")).toBool();
    loginServerCaFile = su->fixPath(str("loginServerCaFile"));
    loginServerCertificateFile = su->fixPath(str("loginServerCertificateFile"));
    loginServerKeyFile = su->fixPath(str("loginServerKeyFile"));
    appServerUrl = str("appServerUrl");
    kerberosServiceName = str("kerberosServiceName");
    modeAuthorization = str("modeAuthorization");
    halcyonDataDir = su->fixPath(str("halcyonDataDir"));
    appDataDir = su->fixPath(str("appDataDir"));
    temporaryDir = su->fixPath(str("temporaryDir"));
    useDefaultTemporaryDir = map.value(QStringLiteral("useDefaultTemporaryDir")).toBool();
    postgresDir = su->fixPath(alt("postgresDir", "postgresClientDir").toString());
    exportExtension = str("exportExtension");
    archiveExtension = str("archiveExtension");
    // Kept as the map gives it, without comparing it with logLevels; toMap derives its number from
    // logLevels instead.
    logLevel = map.value(QStringLiteral("logLevel")).toInt();
    logLevels = str("logLevels");
    logFileName = su->fixPath(alt("logFileName", "logFileAbsoluteName").toString());
    maxLogs = alt("maxLogs", "logBookMaxCount").toInt();
    maxLogSize = alt("maxLogSize", "logBookMaxSize").toInt();
    // A plain text apart from the lastUser record, which is what setLastUserName and the session
    // methods work on.
    lastUserName = str("lastUserName");
}

// Writes the current key names and none of the older ones, so fromMap reads these values back
// through its first keys. Paths are fixed again here because the fields are public and some
// setters store a path as given. The connection password is part of the map.
QVariantMap ProjectSettings::toMap() const
{
    SystemUtils *su = zvFacade();
    QVariantMap map;
    map.insert(QStringLiteral("projectName"), projectName);
    map.insert(QStringLiteral("packageName"), packageName);
    map.insert(QStringLiteral("productName"), productName);
    map.insert(QStringLiteral("driver"), driver);
    map.insert(QStringLiteral("hostName"), hostName);
    map.insert(QStringLiteral("port"), port);
    map.insert(QStringLiteral("databaseName"), databaseName);
    map.insert(QStringLiteral("commonGroupName"), commonGroupName);
    map.insert(QStringLiteral("developGroupName"), developGroupName);
    map.insert(QStringLiteral("platformGroupName"), platformGroupName);
    map.insert(QStringLiteral("userName"), userName);
    map.insert(QStringLiteral("password"), password);
    map.insert(QStringLiteral("loginServerAddr"), loginServerAddr);
    map.insert(QStringLiteral("loginServerTls"), loginServerTls);
    map.insert(QStringLiteral("loginServerCaFile"), su->fixPath(loginServerCaFile));
    map.insert(QStringLiteral("loginServerCertificateFile"), su->fixPath(loginServerCertificateFile));
    map.insert(QStringLiteral("loginServerKeyFile"), su->fixPath(loginServerKeyFile));
    map.insert(QStringLiteral("appServerUrl"), appServerUrl);
    map.insert(QStringLiteral("kerberosServiceName"), kerberosServiceName);
    map.insert(QStringLiteral("modeAuthorization"), modeAuthorization);
    map.insert(QStringLiteral("halcyonDataDir"), su->fixPath(halcyonDataDir));
    map.insert(QStringLiteral("appDataDir"), su->fixPath(appDataDir));
    map.insert(QStringLiteral("logLevels"), logLevels);
    // The numeric level of the map form follows the level names.
    map.insert(QStringLiteral("logLevel"), Log::logLevelFromLogLevels(logLevels));
    map.insert(QStringLiteral("temporaryDir"), su->fixPath(temporaryDir));
    map.insert(QStringLiteral("useDefaultTemporaryDir"), useDefaultTemporaryDir);
    map.insert(QStringLiteral("postgresDir"), su->fixPath(postgresDir));
    map.insert(QStringLiteral("exportExtension"), exportExtension);
    map.insert(QStringLiteral("archiveExtension"), archiveExtension);
    map.insert(QStringLiteral("lastUserName"), lastUserName);
    map.insert(QStringLiteral("logFileName"), su->fixPath(logFileName));
    map.insert(QStringLiteral("maxLogs"), maxLogs);
    map.insert(QStringLiteral("maxLogSize"), maxLogSize);
    return map;
}

// ---- ProjectSettings: getters and setters --------------------------------------

QString ProjectSettings::getDataDir(int dataStorage) const
{
    return dataStorage == 0 ? halcyonDataDir : appDataDir;
}

// Not const because of the lazy fill. A host given to setHost with an empty hostName is replaced
// at the next call, its userName included.
HostInfo ProjectSettings::getHost()
{
    if (host.hostName.isEmpty())
        loadHost();
    return host;
}

// Counts up before returning, so a new record hands out 1 first. The counter is a plain integer:
// calls from several threads need a lock of the caller's.
quint64 ProjectSettings::getNextRequestNumber()
{
    return ++requestNumber;
}

void ProjectSettings::setAppServerExist(const QString &url, const QString &kerberosService)
{
    appServerUrl = url;
    kerberosServiceName = kerberosService;
    // A repeated call with the same url still changes the id.
    appUuid = zvFacade()->generateUuid().left(8);
}

// Splits the index as getDataDir does: 0 is one storage, while 1, 2 or -1 all reach appDataDir.
// The two methods must keep the same test.
void ProjectSettings::setDataDir(int dataStorage, const QString &path)
{
    if (dataStorage == 0)
        halcyonDataDir = zvFacade()->fixPath(path);
    else
        appDataDir = zvFacade()->fixPath(path);
}

void ProjectSettings::setTemporaryDir(const QString &path, bool useDefault)
{
    temporaryDir = zvFacade()->fixPath(path);
    useDefaultTemporaryDir = useDefault;
}

void ProjectSettings::setTemporarySubDir(const QString &value)
{
    temporarySubDir = zvFacade()->fixPath(value);
}

void ProjectSettings::setPostgresDir(const QString &path)
{
    postgresDir = zvFacade()->fixPath(path);
}

// Changes three fields in place and marks the user as the default one. loadSession, in contrast,
// puts in a fresh record whose mark is false.
void ProjectSettings::setLastUserName(const QString &name)
{
    lastUser.userName = name;
    lastUser.appName = name;
    lastUser.isDefaultUser = true;
}

void ProjectSettings::loadHost()
{
    // The same name QHostInfo::localHostName gives, without the network module.
    host.hostName = QSysInfo::machineHostName();
    host.userName = zvos::userName();
}

// ---- settings loading -------------------------------------------------------------

namespace {

// Reads keys of the machine-wide settings; without a store every key takes
// its default.
class SettingsReader
{
public:
    // The store stays the caller's and must outlive the reader. Null is a valid argument: has then
    // answers false.
    explicit SettingsReader(QSettings *settings) : m_settings(settings) {}

    // Tells a written key from an absent one, which value cannot do because it fills in a default.
    // A key written with an empty value counts as present, so an override group can blank a common
    // value.
    bool has(const QString &group, const char *key) const
    {
        return m_settings && m_settings->contains(path(group, key));
    }
    // The default stands in for an absent key, not for an empty one: a line "port=" gives an empty
    // text, which converts to 0 and not to 5432.
    QVariant value(const QString &group, const char *key, const QVariant &defaultValue = QString()) const
    {
        if (!m_settings)
            return defaultValue;
        const QVariant v = m_settings->value(path(group, key), defaultValue);
        // A comma outside quotes makes the INI reader split the value into a
        // list, which converts to an empty text: every key here is a single
        // value (a password, a path), so the parts are joined back.
        // Spaces after such a comma are gone already: the line says so.
        if (v.type() == QVariant::StringList) {
            // Names the key and leaves out its value, which may be a password.
            ZV_LOG(Log::Force) << "ProjectSettings::A comma outside double quotes in" << path(group, key)
                               << "(spaces after it are lost: write the value in double quotes)";
            // For example, an unquoted "ab, cd" arrives as the parts "ab" and "cd" and leaves as
            // "ab,cd".
            return v.toStringList().join(QLatin1Char(','));
        }
        return v;
    }
    QString text(const QString &group, const char *key, const QString &defaultValue = QString()) const
    {
        return value(group, key, defaultValue).toString();
    }

private:
    // An empty group addresses a key at the top level of the store: "AppVersion" stays as it is,
    // while group "Database" with "port" gives "Database/port".
    static QString path(const QString &group, const char *key)
    {
        return group.isEmpty() ? QString::fromLatin1(key) : group + QLatin1Char('/') + QLatin1String(key);
    }
    QSettings *m_settings;
};

// Level names win over the number: levelText is looked at when levelsText is empty. "16" gives 16,
// a text starting with "0x" goes to the hex parser, other text that is no number gives 0, and two
// empty texts give Log::Default.
int levelFromTexts(const QString &levelsText, const QString &levelText)
{
    int level = Log::Default;
    if (!levelsText.isEmpty()) {
        level = Log::logLevelFromLogLevels(levelsText);
        // A misspelt name switches every level on, bind values in full included.
        if (level == -1)
            ZV_LOG(Log::Force) << "ProjectSettings::Unknown name in logLevels, every level is on:" << levelsText;
    }
    else if (!levelText.isEmpty())
        level = levelText.startsWith(QLatin1String("0x")) ? Log::logLevelFromHex(levelText) : levelText.toInt();
    return level;
}

} // namespace

// Works in two rounds, connection first and system second, each reading the common group and then
// the override group. With an empty appName both names are the same, and the second pass repeats
// the first to the same result.
void ProjectSettings::loadSettings(const QString &organization, const QString &application, const QString &appName)
{
    SystemUtils *su = zvFacade();

    // Stays null under the no-registry argument. The reader then yields defaults: the host name
    // becomes empty, the port 5432, and both data directories are searched for.
    QScopedPointer<QSettings> store;
    if (!su->haveCmdArg(QLatin1String(zv::argNoRegistry), QLatin1String(zv::argNoRegistryShort))) {
        // System scope leaves the user's own settings out. The codec has to be set before the
        // first value is read; on Windows the native format is the registry, where it plays no
        // part.
        store.reset(new QSettings(QSettings::NativeFormat, QSettings::SystemScope, organization, application));
        // The file is written by hand in UTF-8; what QSettings writes itself
        // is escaped and reads the same either way.
        store->setIniCodec("UTF-8");
    }
    const SettingsReader reader(store.data());

    // The guards let this line run without a store and before the application object exists.
    ZV_LOG(Log::Force) << "ProjectSettings::Read settings from" << (store ? store->fileName() : QString())
                       << "current dir" << QDir::currentPath()
                       << (QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString());
    if (!appName.isEmpty())
        ZV_LOG(Log::Force) << "ProjectSettings::Using app name" << appName;

    // Read from the top level, so an override group cannot change it.
    const QString appVersionValue = reader.text(QString(), "AppVersion");
    ZV_LOG(Log::Force) << "ProjectSettings::setAppVersion " << appVersionValue;
    setAppVersion(appVersionValue);

    // ---- connection: the common group, then the override group's keys
    const QString dbGroup = QLatin1String(zv::settingsGroupDatabase);
    const QString dbOverride = appName + QLatin1String(zv::settingsGroupDatabase);
    // Pass 0 handles every key, the absent ones with their defaults; pass 1 touches the keys the
    // override group holds. With hostName=a and port=5433 in the common group and port=6000 in the
    // override, the result is host a and port 6000. Dropping the wanted test would let pass 1
    // reset the host to empty.
    for (int pass = 0; pass < 2; ++pass) {
        const QString group = pass == 0 ? dbGroup : dbOverride;
        auto wanted = [&](const char *key) { return pass == 0 || reader.has(group, key); };
        if (wanted("driver")) {
            const QString v = reader.text(group, "driver");
            ZV_LOG(Log::Force) << "ProjectSettings::setDBDriver " << v;
            setDbDriver(v);
        }
        if (wanted("databaseName")) {
            const QString v = reader.text(group, "databaseName");
            ZV_LOG(Log::Force) << "ProjectSettings::setDbDatabaseName " << v;
            setDbDatabaseName(v);
        }
        if (wanted("port")) {
            const int v = reader.value(group, "port", 5432).toInt();
            ZV_LOG(Log::Force) << "ProjectSettings::setDbPort " << v;
            setDbPort(v);
        }
        if (wanted("hostName")) {
            const QString v = reader.text(group, "hostName");
            ZV_LOG(Log::Force) << "ProjectSettings::setDbHostName " << v;
            setDbHostName(v);
        }
        if (wanted("userName")) {
            const QString v = reader.text(group, "userName");
            ZV_LOG(Log::Force) << "ProjectSettings::setDbUserName " << v;
            setDbUserName(v);
        }
        if (wanted("password")) {
            // The password is never written to the log.
            ZV_LOG(Log::Force) << "ProjectSettings::setDbPassword ";
            setDbPassword(reader.text(group, "password"));
        }
        if (wanted("commonGroupName")) {
            const QString v = reader.text(group, "commonGroupName");
            // The three group names differ from the keys above: an empty value is skipped, so the
            // field keeps its earlier content and an override cannot blank it.
            if (!v.isEmpty()) {
                ZV_LOG(Log::Force) << "ProjectSettings::setDbCommonGroupName " << v;
                setDbCommonGroupName(v);
            }
        }
        if (wanted("developGroupName")) {
            const QString v = reader.text(group, "developGroupName");
            if (!v.isEmpty()) {
                ZV_LOG(Log::Force) << "ProjectSettings::setDbDevelopGroupName " << v;
                setDbDevelopGroupName(v);
            }
        }
        if (wanted("platformGroupName")) {
            const QString v = reader.text(group, "platformGroupName");
            if (!v.isEmpty()) {
                ZV_LOG(Log::Force) << "ProjectSettings::setDbPlatformGroupName " << v;
                setDbPlatformGroupName(v);
            }
        }
    }

    // ---- system: the common group, then the override group's keys
    const QString sysGroup = QLatin1String(zv::settingsGroupSystem);
    const QString sysOverride = appName + QLatin1String(zv::settingsGroupSystem);
    // The log values are gathered over both passes and applied once after the loop, so the log is
    // not switched to the common group's file before an override has had its say.
    int level = Log::Default;
    QString logFile;
    int logCount = 5;
    int logSize = 10000000;
    for (int pass = 0; pass < 2; ++pass) {
        const QString group = pass == 0 ? sysGroup : sysOverride;
        auto wanted = [&](const char *key) { return pass == 0 || reader.has(group, key); };

        if (wanted("halcyonDataDir")) {
            // Only the common group knows the older key "dataDir".
            const QString fallback = pass == 0 ? reader.text(group, "dataDir") : QString();
            // The search order is halcyonDataDir, then dataDir, then findDataDir. Since a default
            // replaces an absent key alone, halcyonDataDir written empty skips dataDir and goes
            // straight to the search.
            QString dir = su->fixPath(reader.text(group, "halcyonDataDir", fallback));
            if (dir.isEmpty()) {
                ZV_LOG(Log::Force) << "ProjectSettings::halcyonDataDir is empty. Search data dir by package info";
                dir = su->findDataDir(0);
            }
            ZV_LOG(Log::Force) << "ProjectSettings::setDataDir for halcyon" << dir;
            // The path may pass through fixPath here for the second time and in setDataDir for the
            // third, so fixPath has to leave a fixed path unchanged.
            setDataDir(0, su->fixPath(dir));
        }
        if (wanted("appDataDir")) {
            QString dir = su->fixPath(reader.text(group, "appDataDir"));
            // An override that holds appDataDir with an empty value also starts the search, and
            // its result replaces the common group's directory.
            if (dir.isEmpty()) {
                ZV_LOG(Log::Force) << "ProjectSettings::appDataDir is empty. Search data dir by package info";
                dir = su->findDataDir(1);
            }
            ZV_LOG(Log::Force) << "ProjectSettings::setDataDir for app" << dir;
            setDataDir(1, su->fixPath(dir));
        }
        // Both texts come from one group, so the keys are not mixed: if the common group has
        // logLevels and the override has logLevel alone, the override's number decides although
        // names normally win.
        if (pass == 0 || reader.has(group, "logLevels") || reader.has(group, "logLevel"))
            level = levelFromTexts(reader.text(group, "logLevels"), reader.text(group, "logLevel"));
        // Trimmed so that a name of blanks counts as none. An empty name in the override cancels
        // the common one.
        if (wanted("logFileName"))
            logFile = reader.text(group, "logFileName").trimmed();
        if (wanted("maxLogs"))
            logCount = reader.value(group, "maxLogs", 5).toInt();
        if (wanted("maxLogSize"))
            logSize = reader.value(group, "maxLogSize", 10000000).toInt();
        if (wanted("tmpDir")) {
            const QString dir = reader.text(group, "tmpDir", QDir::tempPath());
            ZV_LOG(Log::Force) << "SystemUtils::setTemporaryDir" << dir;
            // The flag is read together with tmpDir from the same group: an override that names
            // tmpDir without the flag sets it to false, whatever the common group says. The
            // comparison is exact, so "True" and "1" also mean false.
            const bool useDefault = reader.text(group, "useDefaultTmpDir", QStringLiteral("false")) == QLatin1String("true");
            setTemporaryDir(su->fixPath(dir), useDefault);
        }
        if (wanted("postgresDir")) {
            // The default depends on the working directory at the time of loading: started in
            // /opt/app, it is /opt/app/psql.
            const QString dir = reader.text(group, "postgresDir", QDir::current().absolutePath() + QStringLiteral("/psql"));
            ZV_LOG(Log::Force) << "SystemUtils::setPostgresDir" << dir;
            setPostgresDir(su->fixPath(dir));
        }
        if (wanted("exportExtension")) {
            const QString v = reader.text(group, "exportExtension", QStringLiteral("zip"));
            ZV_LOG(Log::Force) << "SystemUtils::setExportExtension" << v;
            setExportExtension(v);
        }
        if (wanted("archiveExtension")) {
            const QString v = reader.text(group, "archiveExtension", QStringLiteral("sql"));
            ZV_LOG(Log::Force) << "SystemUtils::setArchiveExtension" << v;
            setArchiveExtension(v);
        }
        if (wanted("modeAuthorization")) {
            const QString v = reader.text(group, "modeAuthorization", QStringLiteral("db"));
            ZV_LOG(Log::Force) << "ProjectSettings::setModeAuthorization" << v;
            setModeAuthorization(v);
        }
        if (wanted("loginServerAddr")) {
            const QString v = reader.text(group, "loginServerAddr");
            ZV_LOG(Log::Force) << "ProjectSettings::setLoginServerAddr" << v;
            setLoginServerAddr(v);
        }
        if (wanted("loginServerTls")) {
            // Exactly "true" switches TLS on; "1", "yes" or "True" leave it off.
            const bool v = reader.text(group, "loginServerTls", QStringLiteral("false")) == QLatin1String("true");
            ZV_LOG(Log::Force) << "ProjectSettings::setLoginServerTls" << v;
            setLoginServerTls(v);
        }
        // The files' paths are logged, never their contents.
        if (wanted("loginServerCaFile")) {
            // Fixed here because the setter stores the text as given, unlike setDataDir and
            // setPostgresDir.
            const QString v = su->fixPath(reader.text(group, "loginServerCaFile"));
            ZV_LOG(Log::Force) << "ProjectSettings::setLoginServerCaFile" << v;
            setLoginServerCaFile(v);
        }
        if (wanted("loginServerCertificateFile")) {
            const QString v = su->fixPath(reader.text(group, "loginServerCertificateFile"));
            ZV_LOG(Log::Force) << "ProjectSettings::setLoginServerCertificateFile" << v;
            setLoginServerCertificateFile(v);
        }
        if (wanted("loginServerKeyFile")) {
            const QString v = su->fixPath(reader.text(group, "loginServerKeyFile"));
            ZV_LOG(Log::Force) << "ProjectSettings::setLoginServerKeyFile" << v;
            setLoginServerKeyFile(v);
        }
    }

    // The level and the file go straight to Log. The record's own logLevel, logLevels,
    // logFileName, maxLogs and maxLogSize keep what they held, so a later toMap does not show
    // these values.
    ZV_LOG(Log::Force) << "ProjectSettings::setLogLevel" << level;
    Log::setLogLevel(level);
    // Without a name the count and size have no use, and the log's destination is left alone.
    if (!logFile.isEmpty()) {
        ZV_LOG(Log::Force) << "ProjectSettings::setLogFileName" << logFile << "maxLogs" << logCount << "maxLogSize"
                           << logSize;
        Log::setLogFileName(logFile, logCount, logSize);
    }
}

// ---- command line and session file ---------------------------------------------------

void ProjectSettings::loadCmdArgs()
{
    // Needs the application object; without one Qt returns an empty list and the loop does
    // nothing.
    const QStringList args = QCoreApplication::arguments();
    // Looks at every neighbouring pair, moving by one and not by two, so a value is also tried as
    // an option: "-h -p 5433" sets the host to "-p" and the port to 5433. A trailing option
    // without a value is ignored, and of a repeated option the last one wins.
    for (int i = 0; i + 1 < args.size(); ++i) {
        const QString &option = args.at(i);
        const QString &value = args.at(i + 1);
        // Case matters: -p is the port and -P the password. Numbers are decimal: "--LL 16" sets
        // 16, while "--LL 0x10" does not convert and sets 0. --LFN passes the same count and size
        // that loadSettings takes as defaults.
        if (option == QLatin1String("-dr"))
            setDbDriver(value);
        else if (option == QLatin1String("-h"))
            setDbHostName(value);
        else if (option == QLatin1String("-p"))
            setDbPort(value.toInt());
        else if (option == QLatin1String("-d"))
            setDbDatabaseName(value);
        else if (option == QLatin1String("-U"))
            setDbUserName(value);
        else if (option == QLatin1String("-P"))
            setDbPassword(value);
        else if (option == QLatin1String("-LU"))
            setLastUserName(value);
        else if (option == QLatin1String("-LS"))
            setLoginServerAddr(value);
        else if (option == QLatin1String("--LL"))
            Log::setLogLevel(value.toInt());
        else if (option == QLatin1String("--LFN"))
            Log::setLogFileName(value, 5, 10000000);
    }
}

namespace {

// The session file, or empty while the user's local data directory is not
// known: the file must never land in the root directory.
QString sessionFilePath(SystemUtils *su)
{
    if (su->getUserAppLocalDataDirPath().isEmpty()) {
        ZV_LOG(Log::ErrorMessages) << "ProjectSettings::User data directory is not set, session file skipped";
        return QString();
    }
    return su->generateUserAppLocalDataDirPath(QLatin1String(zv::sessionFileName));
}

} // namespace

void ProjectSettings::loadSession(const QString &organization, const QString &projectName)
{
    SystemUtils *su = zvFacade();
    const QString path = sessionFilePath(su);
    // Without a path the map is empty and the code below still runs, so lastUser ends up empty
    // instead of keeping an earlier user.
    const QVariantMap sessions = path.isEmpty() ? QVariantMap() : su->variantMapFromJson(su->readTextFromFile(path));
    // "org" and "shop" look up "org.shop"; saveSession must build the key the same way. The
    // two-argument arg fills both places at once, so a "%2" inside the organization stays plain
    // text.
    const QVariantMap member = sessions.value(QStringLiteral("%1.%2").arg(organization, projectName)).toMap();
    const QString name = member.value(QLatin1String(zv::sessionLastUserName)).toString();
    // Starting from a fresh record drops the previous user's id, passwords and default mark.
    UserInfo last;
    last.appName = name;
    last.userName = name;
    lastUser = last;
}

void ProjectSettings::saveSession(const QString &organization, const QString &projectName)
{
    SystemUtils *su = zvFacade();
    const QString path = sessionFilePath(su);
    // sessionFilePath has already logged the reason.
    if (path.isEmpty())
        return;
    // The stored sessions are read again and changed in one place, so entries of other projects,
    // and other keys of this one, survive the write.
    QVariantMap sessions = su->variantMapFromJson(su->readTextFromFile(path));
    const QString key = QStringLiteral("%1.%2").arg(organization, projectName);
    QVariantMap member = sessions.value(key).toMap();
    // The application name is what gets saved, and loadSession later puts it into both appName and
    // userName. A userName that differs is not kept, and no password reaches the file.
    member.insert(QLatin1String(zv::sessionLastUserName), lastUser.appName);
    sessions.insert(key, member);
    su->writeTextToFile(path, su->variantMapToJson(sessions, true), true);
}
